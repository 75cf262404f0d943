-- Accounts, the devices bound to them, and tokens: secrets and tokens are stored as hashes only.
CREATE TABLE accounts (
  id BIGSERIAL PRIMARY KEY,
  display_name TEXT NOT NULL,
  created_at BIGINT NOT NULL
);
CREATE TABLE devices (
  device_id TEXT PRIMARY KEY,
  account_id BIGINT NOT NULL REFERENCES accounts(id),
  secret_hash TEXT NOT NULL,
  created_at BIGINT NOT NULL
);
CREATE INDEX devices_account ON devices(account_id);
CREATE TABLE tokens (
  hash TEXT PRIMARY KEY,
  kind SMALLINT NOT NULL,
  account_id BIGINT NOT NULL REFERENCES accounts(id),
  family TEXT NOT NULL,
  expires_at BIGINT NOT NULL,
  spent BOOLEAN NOT NULL DEFAULT false
);
CREATE INDEX tokens_family ON tokens(family);
CREATE INDEX tokens_expiry ON tokens(expires_at);
CREATE TABLE link_codes (
  hash TEXT PRIMARY KEY,
  account_id BIGINT NOT NULL REFERENCES accounts(id),
  expires_at BIGINT NOT NULL
);

-- The best score of each account in each period of each span (0 all time, 1 weekly, 2 daily).
CREATE TABLE best_scores (
  board TEXT NOT NULL,
  span SMALLINT NOT NULL,
  period_start BIGINT NOT NULL,
  account_id BIGINT NOT NULL REFERENCES accounts(id),
  score BIGINT NOT NULL,
  submitted_at BIGINT NOT NULL,
  PRIMARY KEY (board, span, period_start, account_id)
);

-- Request ids already applied, so that a retried report counts once.
CREATE TABLE requests (
  account_id BIGINT NOT NULL,
  request_id TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  PRIMARY KEY (account_id, request_id)
);

CREATE TABLE achievements (
  account_id BIGINT NOT NULL REFERENCES accounts(id),
  achievement_id TEXT NOT NULL,
  progress INTEGER NOT NULL,
  unlocked_at BIGINT,
  PRIMARY KEY (account_id, achievement_id)
);

-- Every kept version of each saved game; the highest version is the current one.
CREATE TABLE slot_versions (
  account_id BIGINT NOT NULL REFERENCES accounts(id),
  name TEXT NOT NULL,
  version BIGINT NOT NULL,
  data BYTEA NOT NULL,
  played_time_ms BIGINT NOT NULL,
  description TEXT NOT NULL,
  updated_at BIGINT NOT NULL,
  PRIMARY KEY (account_id, name, version)
);
