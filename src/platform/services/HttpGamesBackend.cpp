/*
 * Carries the games service's calls to an HTTP server and turns the answers into GamesStatus
 * values. SignIn loads or makes the device's credentials, trades them for tokens through
 * Authenticate and then sends the waiting reports; Call needs that access token, so signing in
 * comes first. Requests go through Send, which uses one curl handle and leaves its failure text in
 * error_, so two calls must not overlap. Call adds the token and the refresh, StatusOf maps the
 * reply, and the public methods read its body. Several of them parse a successful reply with
 * throwing json calls, so a malformed one leaves them as an exception.
 */
#include "HttpGamesBackend.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

#include "ApiError.h"
#include "ApiLimits.h"
#include "Base64.h"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {
// libcurl calls this for each piece of the body, so it appends; returning any size but the one
// given makes the transfer fail.
size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// Gets one header line at a time. Names are stored in lower case because HTTP ignores their case,
// and a repeated name keeps its last value. A line without a colon, such as the blank one at the
// end, is skipped but still counted as taken.
size_t CollectHeader(char* data, size_t size, size_t count, void* out) {
  std::string line(data, size * count);
  size_t colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
    (*static_cast<std::map<std::string, std::string>*>(out))[name] = value;
  }
  return size * count;
}

/// 256 bits from the system's generator, as base64url: the device's secret, not a game draw.
std::string NewSecret(size_t bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::random_device device;
  // The length rounds up to whole characters: 32 bytes are 256 bits, and (256 + 5) / 6 gives 43
  // characters; 18 bytes give 24.
  std::string out;
  // 6 bits a character.
  for (size_t i = 0; i < (bytes * 8 + 5) / 6; ++i) out += kDigits[device() % 64];
  return out;
}

// libcurl asks this about once a second while it waits, and more often while bytes flow.
int GiveUpWhenAbandoned(void* abandoned, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // Anything but 0 makes curl_easy_perform stop with an error, which Send reports as Status 0 and
  // StatusOf as NetworkError.
  return static_cast<std::atomic<bool>*>(abandoned)->load() ? 1 : 0;
}

// Turns control bytes into spaces, since a line break inside a value would end the header early:
// "a", newline, "b" is sent as "a b".
std::string Escape(const std::string& header) {
  std::string out;
  for (char c : header) out += (static_cast<unsigned char>(c) < 0x20) ? ' ' : c;
  return out;
}
}  // namespace

HttpGamesBackend::HttpGamesBackend(Settings settings)
    : settings_(std::move(settings)), outbox_(settings_.Folder) {
  // The global setup must come before the first handle. If no handle can be made, curl_ stays null
  // and Send fails each request with a message.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  curl_ = curl_easy_init();
  while (!settings_.Url.empty() && settings_.Url.back() == '/') settings_.Url.pop_back();
}

HttpGamesBackend::~HttpGamesBackend() {
  curl_easy_cleanup(static_cast<CURL*>(curl_));
  curl_global_cleanup();
}

// Status stays 0, with the reason in error_, when no complete answer came. Any HTTP status, 4xx
// and 5xx included, counts as an answer here and leaves error_ alone; StatusOf judges it.
HttpGamesBackend::Answer HttpGamesBackend::Send(const std::string& method, const std::string& path,
                                                const std::string& body,
                                                const std::map<std::string, std::string>& headers,
                                                bool withToken) {
  Answer answer;
  CURL* curl = static_cast<CURL*>(curl_);
  if (!curl) {
    error_ = "libcurl did not start";
    return answer;
  }
  // Checked before each send, so the retry in Call and the rest of a flush stop too. A request
  // already under way is ended by the progress callback.
  if (abandoned_) {
    error_ = method + " " + path + ": not sent, the game is closing";
    return answer;
  }
  // Clears the options of the previous request, among them pointers into an Answer that may be
  // gone, but keeps open connections for reuse.
  curl_easy_reset(curl);
  std::string url = settings_.Url + path;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, settings_.ConnectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, settings_.TimeoutMs);
  // Without this, libcurl may use signals for its timeouts, which does not go with threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // The progress callback is called only when progress is switched on.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, GiveUpWhenAbandoned);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &abandoned_);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.Body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer.Headers);
  if (method != "GET") {
    // libcurl does not copy these bytes, so `body` has to live until the transfer ends. The
    // explicit size lets slot data contain zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  }
  curl_slist* list = nullptr;
  // An empty Expect removes the "100-continue" that libcurl may add for large bodies, and the wait
  // for the server's go-ahead with it.
  list = curl_slist_append(list, "Expect:");
  // The PUT of a slot brings its own Content-Type, so adding this one would send two.
  if (method != "PUT") list = curl_slist_append(list, "Content-Type: application/json");
  for (const auto& [name, value] : headers)
    list = curl_slist_append(list, (name + ": " + Escape(value)).c_str());
  if (withToken && !access_.empty())
    list = curl_slist_append(list, ("Authorization: Bearer " + access_).c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  CURLcode rc = curl_easy_perform(curl);
  curl_slist_free_all(list);
  if (rc != CURLE_OK) {
    error_ = method + " " + path + ": " + curl_easy_strerror(rc);
    answer.Status = 0;
    return answer;
  }
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.Status);
  return answer;
}

// Sets error_ for an HTTP failure only: for Status 0, Send has already written the reason, and a
// success leaves the old text.
GamesStatus HttpGamesBackend::StatusOf(const Answer& answer) {
  if (answer.Status == 0) return GamesStatus::NetworkError;
  if (answer.Status >= 200 && answer.Status < 300) return GamesStatus::Success;
  ApiError::Code code = ApiError::CodeOfStatus(static_cast<int>(answer.Status));
  // An error can come with any body, so this parse must not throw. A code named in the JSON error
  // object outranks the one derived from the HTTP status.
  auto j = json::parse(answer.Body, nullptr, false);
  std::string message;
  if (!j.is_discarded() && j.is_object() && j.contains("error") && j["error"].is_object()) {
    if (auto named = ApiError::CodeNamed(j["error"].value("code", ""))) code = *named;
    message = j["error"].value("message", "");
  }
  error_ = "the games server answered " + std::to_string(answer.Status) +
           (message.empty() ? "" : ": " + message);
  switch (code) {
    case ApiError::Code::BadRequest:
    case ApiError::Code::TooLarge:
      return GamesStatus::BadRequest;
    case ApiError::Code::NotSignedIn:
      return GamesStatus::NotSignedIn;
    case ApiError::Code::NotFound:
      return GamesStatus::NotFound;
    // Treated like a lost connection, so that a report goes to the outbox and is tried again
    // later.
    case ApiError::Code::RateLimited:
      return GamesStatus::NetworkError;
    case ApiError::Code::Conflict:
    case ApiError::Code::Failed:
      return GamesStatus::Failed;
  }
  return GamesStatus::Failed;
}

// Without an access token nothing is sent. The retry passes the same headers, so the
// Idempotency-Key is unchanged, while Send picks up the new token. If the refresh fails, the first
// 401 is what gets mapped.
GamesStatus HttpGamesBackend::Call(const std::string& method, const std::string& path,
                                   const std::string& body,
                                   const std::map<std::string, std::string>& headers,
                                   Answer& answer) {
  if (access_.empty()) return GamesStatus::NotSignedIn;
  answer = Send(method, path, body, headers, true);
  if (answer.Status == 401 && Refresh()) answer = Send(method, path, body, headers, true);
  return StatusOf(answer);
}

bool HttpGamesBackend::Refresh() {
  if (refresh_.empty()) return false;
  Answer a = Send("POST", "/v1/auth/refresh", json{{"refresh_token", refresh_}}.dump(), {}, false);
  // A refresh token is spent by one attempt, whatever comes of it. After a failed request the
  // access token goes too, and Call answers NotSignedIn until the next sign-in.
  refresh_.clear();
  if (StatusOf(a) != GamesStatus::Success) {
    access_.clear();
    return false;
  }
  auto j = json::parse(a.Body, nullptr, false);
  if (j.is_discarded() || !j.contains("access_token")) return false;
  access_ = j.value("access_token", "");
  refresh_ = j.value("refresh_token", "");
  return true;
}

// False for a file that is absent, unreadable as JSON or lacking either value; SignIn then makes
// new credentials and writes over it.
bool HttpGamesBackend::LoadDevice() {
  std::ifstream in(settings_.Folder / "device.json");
  if (!in) return false;
  auto j = json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  deviceId_ = j.value("device_id", "");
  secret_ = j.value("device_secret", "");
  return !deviceId_.empty() && !secret_.empty();
}

// Writes a temporary file beside the real one and renames it over, so a failure on the way leaves
// the old device.json whole. A folder that could not be made shows up when the write fails.
bool HttpGamesBackend::SaveDevice() {
  std::error_code ec;
  fs::create_directories(settings_.Folder, ec);
  fs::path file = settings_.Folder / "device.json";
  fs::path next = file;
  next += ".tmp";
  {
    // Owner-only from the start: the secret is the account.
    std::ofstream(next, std::ios::trunc).close();
    ::chmod(next.c_str(), S_IRUSR | S_IWUSR);
    std::ofstream out(next, std::ios::trunc);
    out << json{{"device_id", deviceId_}, {"device_secret", secret_}}.dump() << "\n";
    // Written at the close: a full disk shows there, and an empty file must not go over the
    // account's credentials.
    out.close();
    if (!out) return false;
  }
  fs::rename(next, file, ec);
  return !ec;
}

// Trades the credentials in memory for tokens and leaves the file alone. With a link code, the
// request also asks to bind this device to that code's account.
GamesStatus HttpGamesBackend::Authenticate(const std::string& linkCode) {
  json body{{"device_id", deviceId_}, {"device_secret", secret_}};
  if (!linkCode.empty()) body["link_code"] = linkCode;
  Answer a = Send("POST", "/v1/auth/device", body.dump(), {}, false);
  GamesStatus status = StatusOf(a);
  if (status != GamesStatus::Success) return status;
  auto j = json::parse(a.Body, nullptr, false);
  if (j.is_discarded() || !j.contains("access_token")) return GamesStatus::Failed;
  access_ = j.value("access_token", "");
  refresh_ = j.value("refresh_token", "");
  return GamesStatus::Success;
}

// `returning` tells whether the file held credentials, not whether the server knows them: a first
// sign-in that saves but finds no network is a returning one next time.
GamesStatus HttpGamesBackend::SignIn(bool& returning) {
  returning = LoadDevice();
  if (!returning) {
    deviceId_ = "d-" + NewSecret(18);
    secret_ = NewSecret(32);
    // Saved before the server hears of them; otherwise a failed write could leave an account whose
    // secret is lost.
    if (!SaveDevice()) {
      error_ = (settings_.Folder / "device.json").string() + ": cannot be written";
      return GamesStatus::Failed;
    }
  }
  GamesStatus status = Authenticate("");
  // Only now is there a token for the waiting reports. How they fare does not change the result of
  // the sign-in.
  if (status == GamesStatus::Success) FlushOutbox();
  return status;
}

// The reverse order of SignIn: the file is replaced only after the server took the code, so a
// refused code keeps the old account on disk, and the next SignIn loads it again.
GamesStatus HttpGamesBackend::Join(const std::string& code) {
  deviceId_ = "d-" + NewSecret(18);
  secret_ = NewSecret(32);
  GamesStatus status = Authenticate(code);
  if (status == GamesStatus::Success && !SaveDevice()) return GamesStatus::Failed;
  return status;
}

// Signs in first because Call needs a token; on a new folder that also creates the device.
GamesStatus HttpGamesBackend::LinkCode(std::string& code) {
  bool returning = false;
  GamesStatus status = SignIn(returning);
  if (status != GamesStatus::Success) return status;
  Answer a;
  status = Call("POST", "/v1/me/link-code", "{}", {}, a);
  if (status == GamesStatus::Success) code = json::parse(a.Body).value("code", "");
  return status;
}

// Sends one report, new or waiting, and never touches the outbox itself; its callers decide what
// to keep. Any Kind but "score" goes out as achievement progress. `unlocked` is null for a flush
// and is written only on success.
GamesStatus HttpGamesBackend::Report(const GamesOutbox::Report& report, bool* unlocked) {
  Answer a;
  GamesStatus status;
  // Every send of a report, from the outbox too, carries its request id as its key: a retry of
  // one that landed gets the first answer.
  const std::map<std::string, std::string> key{{"Idempotency-Key", report.RequestId}};
  if (report.Kind == "score") {
    json body{{"score", report.Value}, {"request_id", report.RequestId}};
    if (!report.Run.empty()) body["run"] = report.Run;
    status = Call("POST", "/v1/leaderboards/" + report.Id + "/scores", body.dump(), key, a);
  } else {
    status = Call("POST", "/v1/achievements/" + report.Id + "/progress",
                  json{{"value", report.Value}, {"request_id", report.RequestId}}.dump(), key, a);
    if (status == GamesStatus::Success && unlocked) {
      *unlocked = json::parse(a.Body).value("newly_unlocked", false);
    }
  }
  return status;
}

// Sends in stored order and stops at the first report worth retrying. With Success, NotFound,
// NetworkError for three reports, the first two are removed and the third stays with all after it.
void HttpGamesBackend::FlushOutbox() {
  std::vector<std::string> done;
  for (const auto& report : outbox_.Reports()) {
    GamesStatus status = Report(report, nullptr);
    // Refused for good (a bad or unknown report) is done as well: retrying cannot help it.
    if (status == GamesStatus::NetworkError || status == GamesStatus::NotSignedIn ||
        status == GamesStatus::Failed) {
      break;
    }
    done.push_back(report.RequestId);
  }
  // Removed after the loop, so the list does not change while it is being walked.
  if (!done.empty()) outbox_.Remove(done);
}

GamesStatus HttpGamesBackend::ReportScore(const std::string& board, int64_t score,
                                          const std::string& requestId, const std::string& run) {
  // The run is encoded because json's dump throws on text that is not valid UTF-8.
  GamesOutbox::Report report{"score", board, score, requestId,
                             run.empty() ? "" : Base64::Encode(run)};
  GamesStatus status = Report(report, nullptr);
  // The report waits with the same request id, so it does not count twice if this send did land.
  // The caller still gets the failure.
  if (status == GamesStatus::NetworkError || status == GamesStatus::Failed) outbox_.Add(report);
  return status;
}

GamesStatus HttpGamesBackend::ReportProgress(const std::string& id, int percent,
                                             const std::string& requestId, bool& unlocked) {
  GamesOutbox::Report report{"achievement", id, percent, requestId, {}};
  GamesStatus status = Report(report, &unlocked);
  if (status == GamesStatus::NetworkError || status == GamesStatus::Failed) outbox_.Add(report);
  return status;
}

// Makes two requests, the board and then the player's own score. If the second fails, `out.Top` is
// already filled although the status is an error.
GamesStatus HttpGamesBackend::TopScores(const std::string& board, int limit, Board& out) {
  Answer a;
  GamesStatus status = Call(
      "GET", "/v1/leaderboards/" + board + "/scores?limit=" + std::to_string(limit), "", {}, a);
  if (status != GamesStatus::Success) return status;
  const json page = json::parse(a.Body);
  for (const auto& e : page.at("entries")) {
    // The type of the default decides the type read: with a plain 0, a large score would be cut to
    // an int.
    out.Top.push_back({e.value("rank", int64_t{0}), e.value("display_name", ""),
                       e.value("score", int64_t{0}), e.value("submitted_at", ""),
                       e.value("verified", false), e.value("entry", "")});
  }
  Answer me;
  GamesStatus mine = Call("GET", "/v1/leaderboards/" + board + "/scores/me", "", {}, me);
  if (mine == GamesStatus::Success) {
    const json j = json::parse(me.Body);
    out.Best = j.value("score", int64_t{0});
    // Only a server that verifies says how the player's runs fared.
    if (j.contains("latest_run") && j["latest_run"].is_object()) {
      out.BestVerified = j.value("verified", false);
      out.BestState = j["latest_run"].value("verification", "");
    }
  }
  // NotFound here means the player has no score on the board, which is no failure; `out.Best` is
  // then left as it was.
  return mine == GamesStatus::NotFound ? GamesStatus::Success : mine;
}

GamesStatus HttpGamesBackend::ReadRun(const std::string& board, const std::string& entry,
                                      std::string& record) {
  // The names come from the server's own answers; anything else in a path is refused here.
  auto plain = [](const std::string& name) {
    // Letters, digits, '-' and '_', 1 to 100 of them: "week-1" passes, while "a/b" would change
    // the path and is refused before any request.
    return !name.empty() && name.size() <= 100 &&
           std::all_of(name.begin(), name.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
  };
  if (!plain(board) || !plain(entry)) return GamesStatus::BadRequest;
  Answer a;
  GamesStatus status =
      Call("GET", "/v1/leaderboards/" + board + "/scores/" + entry + "/run", "", {}, a);
  if (status == GamesStatus::Success) record = std::move(a.Body);
  return status;
}

GamesStatus HttpGamesBackend::Achievements(std::vector<AchievementState>& out) {
  Answer a;
  GamesStatus status = Call("GET", "/v1/achievements", "", {}, a);
  if (status != GamesStatus::Success) return status;
  const json list = json::parse(a.Body);
  for (const auto& e : list.at("achievements")) {
    out.push_back({e.value("id", ""), e.value("progress", 0), e.value("unlocked", false)});
  }
  return status;
}

namespace {
void ReadMeta(const json& j, GamesBackend::SlotState& out) {
  out.Exists = true;
  out.Description = j.value("description", "");
  out.PlayedTimeMs = j.value("played_time_ms", int64_t{0});
  out.ModifiedAt = j.value("updated_at", "");
  // Kept in quotes, as an HTTP entity tag is written, so CommitSlot can send it back unchanged in
  // If-Match: version 7 becomes "7" with its quotes.
  out.Version = "\"" + std::to_string(j.value("version", int64_t{0})) + "\"";
}
}  // namespace

// A slot the server does not have is a success with `out` untouched, so Exists keeps the value the
// caller gave it.
GamesStatus HttpGamesBackend::FindSlot(const std::string& name, SlotState& out) {
  Answer a;
  GamesStatus status = Call("GET", "/v1/slots/" + name, "", {}, a);
  if (status == GamesStatus::NotFound) return GamesStatus::Success;  // a new slot
  if (status == GamesStatus::Success) ReadMeta(json::parse(a.Body), out);
  return status;
}

GamesStatus HttpGamesBackend::ReadSlot(const std::string& name, std::vector<uint8_t>& data) {
  Answer a;
  GamesStatus status = Call("GET", "/v1/slots/" + name + "/data", "", {}, a);
  // No slot, no data: `data` stays as the caller passed it.
  if (status == GamesStatus::NotFound) return GamesStatus::Success;
  if (status == GamesStatus::Success) data.assign(a.Body.begin(), a.Body.end());
  return status;
}

// Success does not prove that `data` was stored: the server may have kept a longer-played version.
// `answer` describes the slot that stands in either case.
GamesStatus HttpGamesBackend::CommitSlot(const std::string& name, const SlotState& read,
                                         const SlotUpdate& update, std::vector<uint8_t> data,
                                         SlotState& answer) {
  // Exactly the limit is still sent; one byte more is refused without a request.
  if (data.size() > ApiLimits::kSlotBytes) return GamesStatus::BadRequest;
  // What the update leaves out is filled from the slot as it was read: no new time and 5000 ms
  // read sends 5000, and with neither it sends 0.
  std::map<std::string, std::string> headers{
      {"X-Played-Time-Ms",
       std::to_string(update.PlayedTimeMs.value_or(read.PlayedTimeMs.value_or(0)))},
      {"X-Description", update.Description.value_or(read.Description)},
      {"Content-Type", "application/octet-stream"},
      // One key a commit, for each of its sends.
      {"Idempotency-Key", "slot-" + NewSecret(18)}};
  // Without the longest-played rule the commit always wins: write over whatever is there.
  if (!update.LongestPlaytimeWins) {
    headers["If-Match"] = "*";
  } else if (read.Exists) {
    // Ties the write to the version that was read. A slot that did not exist has no version, so no
    // If-Match is sent.
    headers["If-Match"] = read.Version;
  }
  Answer a;
  GamesStatus status =
      Call("PUT", "/v1/slots/" + name + "/data", std::string(data.begin(), data.end()), headers, a);
  if (status == GamesStatus::Success) {
    ReadMeta(json::parse(a.Body), answer);
  } else if (a.Status == 409) {
    // The stored version played longer: it stays, and the answer says what it is.
    auto j = json::parse(a.Body, nullptr, false);
    // A 409 that does not describe the stored slot falls through and keeps its error status.
    if (!j.is_discarded() && j.contains("slot")) {
      ReadMeta(j["slot"], answer);
      return GamesStatus::Success;
    }
  }
  return status;
}
