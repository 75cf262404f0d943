-- What the role that server instances connect as may do: read and write the rows of the games
-- service, add to the score audit but never change or delete it, and nothing of the schema. The
-- database's owner applies the migrations (roadgunner-server --migrate) and then this file
-- (again after each migration that adds a table). The role is the operator's to make:
--   CREATE ROLE roadgunner_app LOGIN PASSWORD '...';
GRANT USAGE ON SCHEMA public TO roadgunner_app;
GRANT SELECT ON schema_migrations TO roadgunner_app;
GRANT SELECT, INSERT, UPDATE, DELETE ON accounts, devices, tokens, link_codes, best_scores,
  requests, achievements, slot_versions, kept_answers TO roadgunner_app;
GRANT SELECT, INSERT ON score_reports TO roadgunner_app;
GRANT SELECT, INSERT, UPDATE ON runs TO roadgunner_app;
GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO roadgunner_app;
