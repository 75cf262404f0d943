-- Accounts, the devices bound to them, and tokens: secrets and tokens are stored as hashes only.
CREATE TABLE accounts (
  id INTEGER PRIMARY KEY,
  display_name TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE devices (
  device_id TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  secret_hash TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE tokens (
  hash TEXT PRIMARY KEY,
  kind INTEGER NOT NULL,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  family TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  spent INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX tokens_family ON tokens(family);
CREATE INDEX tokens_expiry ON tokens(expires_at);
CREATE TABLE link_codes (
  hash TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  expires_at INTEGER NOT NULL
);

-- The best score of each account in each period of each span (0 all time, 1 weekly, 2 daily).
CREATE TABLE best_scores (
  board TEXT NOT NULL,
  span INTEGER NOT NULL,
  period_start INTEGER NOT NULL,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  score INTEGER NOT NULL,
  submitted_at INTEGER NOT NULL,
  PRIMARY KEY (board, span, period_start, account_id)
) WITHOUT ROWID;

-- Request ids already applied, so that a retried report counts once.
CREATE TABLE requests (
  account_id INTEGER NOT NULL,
  request_id TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (account_id, request_id)
) WITHOUT ROWID;

CREATE TABLE achievements (
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  achievement_id TEXT NOT NULL,
  progress INTEGER NOT NULL,
  unlocked_at INTEGER,
  PRIMARY KEY (account_id, achievement_id)
) WITHOUT ROWID;

-- Every kept version of each saved game; the highest version is the current one.
CREATE TABLE slot_versions (
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  name TEXT NOT NULL,
  version INTEGER NOT NULL,
  data BLOB NOT NULL,
  played_time_ms INTEGER NOT NULL,
  description TEXT NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (account_id, name, version)
);
