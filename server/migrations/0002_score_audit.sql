-- Every score report as it arrived, kept for disputes and cheating reviews: rows are only added.
CREATE TABLE score_reports (
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  board TEXT NOT NULL,
  request_id TEXT NOT NULL,
  score INTEGER NOT NULL,
  reported_at INTEGER NOT NULL
);
CREATE INDEX score_reports_account ON score_reports(account_id, reported_at);
