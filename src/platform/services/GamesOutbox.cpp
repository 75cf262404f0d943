/*
 * Reads the saved reports from a JSON Lines file when constructed, then rewrites that whole file
 * from memory after each Add or Remove, so a line dropped while reading also leaves the file at
 * the next change.
 */
#include "GamesOutbox.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

GamesOutbox::GamesOutbox(std::filesystem::path folder) : file_(std::move(folder) / "outbox.jsonl") {
  std::ifstream in(file_);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before blank lines are skipped, so the number in a problem note is the line's place
    // in the file.
    ++number;
    if (line.empty()) continue;
    // The `false` turns off parse exceptions: bad JSON comes back as a discarded value. A missing
    // key or wrong type still throws, from at() or get(), inside the try.
    auto j = nlohmann::json::parse(line, nullptr, false);
    try {
      if (j.is_discarded()) throw std::runtime_error("not JSON");
      reports_.push_back({j.at("kind").get<std::string>(), j.at("id").get<std::string>(),
                          j.at("value").get<int64_t>(), j.at("request_id").get<std::string>(),
                          j.value("run", std::string())});
    } catch (const std::exception& e) {
      problems_.push_back(file_.string() + ":" + std::to_string(number) + ": dropped: " + e.what());
    }
  }
}

void GamesOutbox::Add(const Report& report) {
  reports_.push_back(report);
  Save();
}

void GamesOutbox::Remove(const std::vector<std::string>& sent) {
  std::erase_if(reports_, [&](const Report& r) {
    return std::find(sent.begin(), sent.end(), r.RequestId) != sent.end();
  });
  Save();
}

void GamesOutbox::Save() {
  std::filesystem::path next = file_;
  next += ".tmp";
  {
    std::ofstream out(next, std::ios::trunc);
    for (const Report& r : reports_) {
      nlohmann::json line{
          {"kind", r.Kind}, {"id", r.Id}, {"value", r.Value}, {"request_id", r.RequestId}};
      if (!r.Run.empty()) line["run"] = r.Run;
      out << line.dump() << "\n";
    }
    // The last of it is written by the close: a full disk shows there, and a short file must
    // not go over the whole one.
    out.close();
    if (!out) throw std::runtime_error(next.string() + ": cannot write the outbox");
  }
  // The stream is closed by now, so the rename moves a finished file.
  std::filesystem::rename(next, file_);
}
