-- Every score report as it arrived, kept for disputes and cheating reviews: rows are only added.
CREATE TABLE score_reports (
  id BIGSERIAL PRIMARY KEY,
  account_id BIGINT NOT NULL REFERENCES accounts(id),
  board TEXT NOT NULL,
  request_id TEXT NOT NULL,
  score BIGINT NOT NULL,
  reported_at BIGINT NOT NULL
);
CREATE INDEX score_reports_account ON score_reports(account_id, reported_at);
