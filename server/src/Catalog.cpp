/*
 * Turns catalog JSON text into lists of achievements and leaderboards, looks entries up by id, and
 * checks scores against a leaderboard's rule. Parse rejects a rule that Implausible could not
 * compute with, so the check relies on boards that came through it. Lookups scan the lists in
 * order, and Json writes back ids and names only.
 */
#include "Catalog.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

extern const char* const kDefaultCatalogJson;

Catalog Catalog::Parse(const std::string& text) {
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(std::string("the catalog is not JSON: ") + e.what());
  }
  Catalog c;
  // Only JSON errors are reworded here; the runtime_error for a bad rule passes through with its
  // own message.
  try {
    for (const auto& a : j.at("achievements")) {
      c.Achievements.push_back({a.at("id").get<std::string>(), a.at("name").get<std::string>()});
    }
    for (const auto& l : j.at("leaderboards")) {
      Leaderboard b{l.at("id").get<std::string>(), l.at("name").get<std::string>()};
      // The defaults stand in for absent keys only; a value of the wrong type still throws.
      b.MultipleOf = l.value("score_multiple_of", int64_t{1});
      b.MaxPointsPerSecond = l.value("max_points_per_second", int64_t{0});
      b.MaxRunSeconds = l.value("max_run_seconds", int64_t{0});
      // Zero is refused for the multiple because Implausible takes a remainder by it.
      if (b.MultipleOf < 1 || b.MaxPointsPerSecond < 0 || b.MaxRunSeconds < 0) {
        throw std::runtime_error("leaderboard " + b.Id + ": the score rule has a negative value");
      }
      c.Leaderboards.push_back(std::move(b));
    }
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(std::string("the catalog lacks a field or has a wrong type: ") +
                             e.what());
  }
  return c;
}

Catalog Catalog::Default() { return Parse(kDefaultCatalogJson); }

// The pointer goes into the vector, so it holds only while the list is unchanged.
const Catalog::Achievement* Catalog::FindAchievement(const std::string& id) const {
  for (const auto& a : Achievements) {
    if (a.Id == id) return &a;
  }
  return nullptr;
}

const Catalog::Leaderboard* Catalog::FindLeaderboard(const std::string& id) const {
  for (const auto& l : Leaderboards) {
    if (l.Id == id) return &l;
  }
  return nullptr;
}

std::string Catalog::Implausible(const Leaderboard& board, int64_t score, int64_t runSeconds) {
  if (score < 0) return "a score is never negative";
  if (score % board.MultipleOf != 0) {
    return "a score on this leaderboard is a multiple of " + std::to_string(board.MultipleOf);
  }
  if (board.MaxPointsPerSecond > 0) {
    // With 10 points a second and a 60 s maximum, a reported 90 s counts as 60, so 600 passes and
    // 601 does not.
    int64_t seconds = runSeconds > 0 ? runSeconds : board.MaxRunSeconds;
    if (board.MaxRunSeconds > 0 && seconds > board.MaxRunSeconds) seconds = board.MaxRunSeconds;
    if (seconds > 0 && score > seconds * board.MaxPointsPerSecond) {
      return "a run of " + std::to_string(seconds) + " s scores at most " +
             std::to_string(seconds * board.MaxPointsPerSecond);
    }
  }
  return {};
}

std::string Catalog::Json() const {
  // Starting from arrays makes an empty list come out as [] rather than null.
  nlohmann::json j{{"achievements", nlohmann::json::array()},
                   {"leaderboards", nlohmann::json::array()}};
  for (const auto& a : Achievements) j["achievements"].push_back({{"id", a.Id}, {"name", a.Name}});
  for (const auto& l : Leaderboards) j["leaderboards"].push_back({{"id", l.Id}, {"name", l.Name}});
  return j.dump();
}
