#pragma once

#include <string>
#include <vector>

/// A schema step from server/migrations, built into the binary: "NNNN_name.sql", applied in
/// order of NNNN, each once.
struct Migration {
  int Version = 0;
  std::string Name;
  std::string Sql;
};

/// Every migration of the embedded store, in order.
const std::vector<Migration>& AllMigrations();
/// Every migration of the PostgreSQL store, in order; its versions step with the embedded ones.
const std::vector<Migration>& PostgresMigrations();
