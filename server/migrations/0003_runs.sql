-- Runs sent with scores, for the verifier to play again: the queue (state 0) and, once played,
-- the audit of what was verified (1) or refused (2) and why. A ranked score names its run.
CREATE TABLE runs (
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  board TEXT NOT NULL,
  request_id TEXT NOT NULL,
  score INTEGER NOT NULL,
  record BLOB NOT NULL,
  state INTEGER NOT NULL DEFAULT 0,
  reason TEXT NOT NULL DEFAULT '',
  submitted_at INTEGER NOT NULL,
  done_at INTEGER NOT NULL DEFAULT 0,
  UNIQUE (account_id, request_id)
);
CREATE INDEX runs_queue ON runs(state, id);
CREATE INDEX runs_account ON runs(account_id, board, id);
ALTER TABLE best_scores ADD COLUMN run_id INTEGER NOT NULL DEFAULT 0;
