-- Runs sent with scores, for the verifier to play again: the queue (state 0) and, once played,
-- the audit of what was verified (1) or refused (2) and why. A ranked score names its run.
CREATE TABLE runs (
  id BIGSERIAL PRIMARY KEY,
  account_id BIGINT NOT NULL REFERENCES accounts(id),
  board TEXT NOT NULL,
  request_id TEXT NOT NULL,
  score BIGINT NOT NULL,
  record BYTEA NOT NULL,
  state SMALLINT NOT NULL DEFAULT 0,
  reason TEXT NOT NULL DEFAULT '',
  submitted_at BIGINT NOT NULL,
  done_at BIGINT NOT NULL DEFAULT 0,
  UNIQUE (account_id, request_id)
);
CREATE INDEX runs_queue ON runs(state, id);
CREATE INDEX runs_account ON runs(account_id, board, id);
ALTER TABLE best_scores ADD COLUMN run_id BIGINT NOT NULL DEFAULT 0;
