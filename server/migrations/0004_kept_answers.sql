-- The first answer to each write sent with an Idempotency-Key, so that a retry of it gets that
-- answer again instead of being applied twice; each expires a day after it was kept.
CREATE TABLE kept_answers (
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  request_key TEXT NOT NULL,
  fingerprint TEXT NOT NULL,
  status INTEGER NOT NULL,
  headers TEXT NOT NULL,
  body TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  PRIMARY KEY (account_id, request_key)
);
CREATE INDEX kept_answers_expiry ON kept_answers(expires_at);
