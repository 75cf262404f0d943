/*
 * Answers the games API. Handle matches a request to a route, applies the rate limits, checks the
 * bearer token and runs the route's handler, through RunOnce when the request carries an
 * idempotency key. Helpers and handlers throw ApiError for bad input, and Handle turns what is
 * thrown into an answer. Scores go to the store and then to the ranks kept beside it, at once in
 * SubmitScore or, when runs are verified, later through TakeQueuedRun and FinishRun. namesMutex_
 * guards the name cache and the time of the last token clean-up.
 */
#include "Api.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "ApiError.h"
#include "ApiLimits.h"
#include "Base64.h"
#include "Periods.h"
#include "RunQueue.h"
#include "Secrets.h"
#include "StoreUnavailable.h"

using nlohmann::json;
using Code = ApiError::Code;

namespace {
// Each accepted score is reported and ranked once for each of these spans, so a span added here
// also needs its name in Periods.
constexpr std::array<Span, 3> kSpans{Span::AllTime, Span::Weekly, Span::Daily};
constexpr size_t kLinkCodeLength = 8;
constexpr int kStoreRetrySeconds = 1;
/// How long the answer to a keyed write is kept for its retries.
constexpr int64_t kKeptAnswerMs = 24LL * 3600 * 1000;

/// Ids, names and request ids: letters, digits and "-._~" (what a path segment holds unescaped).
bool IsName(const std::string& s, size_t min, size_t max) {
  // Both bounds are inclusive and count bytes. The loop passes an empty string, so it is a minimum
  // of 1 or more that turns it away.
  if (s.size() < min || s.size() > max) return false;
  for (char c : s) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '.' || c == '_' || c == '~';
    if (!ok) return false;
  }
  return true;
}

// A state other than the two final ones reads as "queued", which is also what QueueRun reports for
// a run it cannot find again.
const char* RunStateName(Store::RunState state) {
  switch (state) {
    case Store::RunState::Verified:
      return "verified";
    case Store::RunState::Refused:
      return "refused";
    default:
      return "queued";
  }
}

// Accepts a decimal number only if it fills the whole string: "12x" stops early, while "+5", " 5"
// and values beyond 64 bits fail in from_chars. A minus sign is accepted, so callers check the
// range themselves.
std::optional<int64_t> ParseInt(const std::string& s) {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

json ParseObject(const std::string& body) {
  // The false turns parse exceptions off, so malformed text comes back as a discarded value and is
  // answered with 400; a json exception would end as a 500 in Handle.
  json j = json::parse(body, nullptr, false);
  if (j.is_discarded()) throw ApiError(Code::BadRequest, "the body is not JSON");
  if (!j.is_object()) throw ApiError(Code::BadRequest, "the body is not a JSON object");
  return j;
}

// Reads a required field that must pass IsName. A missing field and one of another type get the
// same 400, and the message names the field for the client.
std::string StringField(const json& j, const char* name, size_t min, size_t max) {
  auto it = j.find(name);
  if (it == j.end() || !it->is_string()) {
    throw ApiError(Code::BadRequest, std::string("\"") + name + "\" must be a string");
  }
  std::string v = it->get<std::string>();
  if (!IsName(v, min, max)) {
    throw ApiError(Code::BadRequest, std::string("\"") + name + "\" must be " +
                                         std::to_string(min) + " to " + std::to_string(max) +
                                         " letters, digits or -._~");
  }
  return v;
}

int64_t IntField(const json& j, const char* name, int64_t min, int64_t max) {
  auto it = j.find(name);
  // The type as written counts: 5 passes, while 5.0 is a floating-point number to the parser and
  // is refused.
  if (it == j.end() || !it->is_number_integer()) {
    throw ApiError(Code::BadRequest, std::string("\"") + name + "\" must be an integer");
  }
  int64_t v = it->get<int64_t>();
  // An unsigned number above the int64 range turns negative in the conversion, and the callers'
  // minimums of 0 or 1 refuse it here.
  if (v < min || v > max) {
    throw ApiError(Code::BadRequest, std::string("\"") + name + "\" must be from " +
                                         std::to_string(min) + " to " + std::to_string(max));
  }
  return v;
}

HttpResponse Json(const json& body, int status = 200) {
  HttpResponse r;
  r.Status = status;
  r.Body = body.dump();
  return r;
}

// Version 3 becomes "3" with the quotes included, as HTTP wants entity tags; PutSlotData takes the
// quotes off again when the tag returns in If-Match.
std::string ETagOf(int64_t version) { return "\"" + std::to_string(version) + "\""; }

json SlotJson(const Store::SlotMeta& m) {
  return {{"name", m.Name},
          {"version", m.Version},
          {"played_time_ms", m.PlayedTimeMs},
          {"description", m.Description},
          {"size", m.Size},
          {"updated_at", Periods::Iso(m.UpdatedAt)}};
}

// Names the last entry of a page by its three values, such as 900_5000_42 for score 900, submitted
// at 5000, account 42. DecodeCursor reads the same order, so the two must change together.
std::string EncodeCursor(const RankIndex::Entry& e) {
  return std::to_string(e.Score) + "_" + std::to_string(e.SubmittedAt) + "_" +
         std::to_string(e.AccountId);
}

std::optional<RankIndex::Entry> DecodeCursor(const std::string& text) {
  size_t a = text.find('_');
  // Without a first underscore b becomes npos as well, so the one check below covers a missing
  // first or second separator.
  size_t b = a == std::string::npos ? a : text.find('_', a + 1);
  if (b == std::string::npos) throw ApiError(Code::BadRequest, "the cursor is not one of ours");
  auto score = ParseInt(text.substr(0, a));
  auto at = ParseInt(text.substr(a + 1, b - a - 1));
  // Takes all the rest of the text, so a third underscore ends up in this part and ParseInt
  // refuses it.
  auto account = ParseInt(text.substr(b + 1));
  if (!score || !at || !account) throw ApiError(Code::BadRequest, "the cursor is not one of ours");
  return RankIndex::Entry{*score, *at, *account};
}

// A missing limit gives the caller's fallback. One outside 1 to 100 is refused rather than
// clamped, so the client learns of it, and what passes fits an int.
int PageSize(const HttpRequest& request, int fallback) {
  auto it = request.Query.find("limit");
  if (it == request.Query.end()) return fallback;
  auto v = ParseInt(it->second);
  if (!v || *v < 1 || *v > ApiLimits::kMaxPageSize) {
    throw ApiError(Code::BadRequest,
                   "limit must be from 1 to " + std::to_string(ApiLimits::kMaxPageSize));
  }
  return static_cast<int>(*v);
}

Span SpanOf(const HttpRequest& request) {
  auto it = request.Query.find("span");
  if (it == request.Query.end()) return Span::AllTime;
  auto span = Periods::SpanNamed(it->second);
  if (!span) throw ApiError(Code::BadRequest, "span must be all_time, weekly or daily");
  return *span;
}
/// What a keyed write asked for: the same key with anything else is another request.
std::string Fingerprint(const HttpRequest& request) {
  std::string text;
  // The length in front keeps neighbouring parts apart: "ab" and "c" give 2:ab1:c, while "a" and
  // "bc" give 1:a2:bc, so shifting bytes between parts changes the hash.
  auto add = [&](const std::string& part) { text += std::to_string(part.size()) + ":" + part; };
  add(request.Method);
  add(request.Path);
  for (const char* name : {"if-match", "x-played-time-ms", "x-description"}) {
    const std::string* value = request.Header(name);
    // The "=" tells a header sent empty from one not sent at all, which adds an empty part.
    // PutSlotData treats these headers differently when they are absent, so the fingerprint has to
    // as well.
    add(value ? "=" + *value : "");
  }
  add(request.Body);
  return Secrets::Hash(text);
}

// Completes what RunOnce began: account, key, fingerprint and expiry come in with keep, and the
// answer's status, headers and body are added. The headers become a JSON array of pairs, the form
// Replay reads.
Store::KeptAnswer KeptAnswerOf(Store::KeptAnswer keep, const HttpResponse& answer) {
  keep.Status = answer.Status;
  keep.Headers = json(answer.Headers).dump();
  keep.Body = answer.Body;
  return keep;
}

// Rebuilds a kept answer without running the handler. Headers that do not parse to an array are
// left out, and the added header lets the client tell a replay from a first answer.
HttpResponse Replay(const Store::KeptAnswer& kept) {
  HttpResponse r;
  r.Status = kept.Status;
  r.Body = kept.Body;
  json headers = json::parse(kept.Headers, nullptr, false);
  if (headers.is_array())
    r.Headers = headers.get<std::vector<std::pair<std::string, std::string>>>();
  r.Headers.emplace_back("Idempotent-Replayed", "true");
  return r;
}
}  // namespace

/// One request on its way through a handler.
struct Api::Call {
  // Held by reference, so the request has to outlive the call; Handle keeps the call on its own
  // stack for that time.
  const HttpRequest& Request;
  // The path's parts that stood at a {...} in the pattern, left to right. Handlers read them by
  // position, so reordering a pattern's placeholders breaks its handler.
  std::vector<std::string> Params;
  // Read from the clock once per request, in milliseconds, so that the limits, expiry checks,
  // periods and timestamps of one request agree even across midnight.
  int64_t Now = 0;
  // 0 means no account: Handle skips the per-account limit for it. SignInDevice and Refresh set it
  // themselves, since their routes are not authenticated.
  int64_t AccountId = 0;
  /// Set while a keyed write runs and its answer is not yet kept: its key, request and expiry.
  std::optional<Store::KeptAnswer> Keep = std::nullopt;
};

int64_t Api::SystemClock() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Builds its own in-memory ranks over the store, for an Api that shares them with nobody.
Api::Api(Store& store, Catalog catalog, Settings settings, Clock clock)
    : Api(store, std::make_unique<MemoryRanks>(store), nullptr, std::move(catalog), settings,
          std::move(clock)) {}

// Uses ranks owned by the caller. Only a reference is kept, so they have to outlive this object.
Api::Api(Store& store, Ranks& ranks, Catalog catalog, Settings settings, Clock clock)
    : Api(store, nullptr, &ranks, std::move(catalog), settings, std::move(clock)) {}

// One of own and shared is given and the other is null. ranks_ may bind to what ownRanks_ holds,
// so ownRanks_ must be declared before ranks_ in the class: members are initialised in declaration
// order, whatever the order of this list.
Api::Api(Store& store, std::unique_ptr<MemoryRanks> own, Ranks* shared, Catalog catalog,
         Settings settings, Clock clock)
    : store_(store),
      catalog_(std::move(catalog)),
      settings_(settings),
      clock_(std::move(clock)),
      perAddress_(settings.PerAddressPerMinute),
      perAccount_(settings.PerAccountPerMinute),
      signIns_(settings.SignInPerAddressPerMinute),
      ownRanks_(std::move(own)),
      ranks_(shared ? *shared : *ownRanks_) {
  // Names are not read in at start: every account is "Player N" as its store named it, and at
  // ten million accounts the copy cost each instance 700 MB and a minute's start.
  int64_t now = clock_();
  // Prepares the periods current at start. Later ones, such as the next day's, are prepared by
  // SubmitScore and FinishRun when a score arrives.
  for (const auto& board : catalog_.Leaderboards) {
    for (Span span : kSpans) ranks_.Prepare(PeriodOf(board.Id, span, now));
  }
}

// The labels keep the three limiters apart in the shared counts; the address and sign-in limiters
// both use the remote address as their key.
void Api::ShareLimits(RateLimiter::Shared& shared) {
  perAddress_.Share(shared, "address");
  perAccount_.Share(shared, "account");
  signIns_.Share(shared, "sign-in");
}

// Each row gives the method, pattern, body limit, whether a token is needed, the handler and,
// last, whether an idempotency key is honoured. Match takes the first row that fits, but no two
// patterns here fit the same path, so their order is free. The table is built once, so pointers
// into it stay valid.
const std::vector<Api::Route>& Api::Routes() {
  constexpr size_t kJson = ApiLimits::kJsonBody;
  constexpr size_t kAuth = ApiLimits::kAuthBody;
  static const std::vector<Route> routes{
      {"POST", "/v1/auth/device", kAuth, false, &Api::SignInDevice},
      {"POST", "/v1/auth/refresh", kAuth, false, &Api::Refresh},
      {"POST", "/v1/me/link-code", kAuth, true, &Api::LinkCode},
      {"GET", "/v1/catalog", 0, true, &Api::GetCatalog},
      {"POST", "/v1/leaderboards/{id}/scores", ApiLimits::kScoreBody, true, &Api::SubmitScore,
       true},
      {"GET", "/v1/leaderboards/{id}/scores", 0, true, &Api::ListScores},
      {"GET", "/v1/leaderboards/{id}/scores/around-me", 0, true, &Api::ScoresAroundMe},
      {"GET", "/v1/leaderboards/{id}/scores/me", 0, true, &Api::MyScore},
      {"GET", "/v1/leaderboards/{id}/scores/{entry}/run", 0, true, &Api::GetRun},
      {"GET", "/v1/achievements", 0, true, &Api::ListAchievements},
      {"POST", "/v1/achievements/{id}/progress", kJson, true, &Api::ReportProgress, true},
      {"GET", "/v1/slots", 0, true, &Api::ListSlots},
      {"GET", "/v1/slots/{name}", 0, true, &Api::GetSlot},
      {"GET", "/v1/slots/{name}/data", 0, true, &Api::GetSlotData},
      {"PUT", "/v1/slots/{name}/data", ApiLimits::kSlotBytes, true, &Api::PutSlotData, true},
      {"GET", "/v1/slots/{name}/versions", 0, true, &Api::ListSlotVersions},
      {"GET", "/v1/slots/{name}/versions/{version}/data", 0, true, &Api::GetSlotVersionData},
      {"GET", "/v1/health", 0, false, &Api::Health},
  };
  return routes;
}

const Api::Route* Api::Match(const std::string& method, const std::string& path,
                             std::vector<std::string>* params) {
  auto split = [](const std::string& s) {
    std::vector<std::string> parts;
    // Starts past the leading slash, which Match checks first. A trailing slash yields one more,
    // empty part: "/v1/slots/" splits into "v1", "slots" and "", fits /v1/slots/{name}, and is
    // then refused by SlotName.
    size_t start = 1;
    while (start <= s.size()) {
      size_t end = s.find('/', start);
      if (end == std::string::npos) end = s.size();
      parts.push_back(s.substr(start, end - start));
      start = end + 1;
    }
    return parts;
  };
  if (path.empty() || path[0] != '/') return nullptr;
  std::vector<std::string> parts = split(path);
  for (const Route& route : Routes()) {
    if (method != route.Method) continue;
    std::vector<std::string> pattern = split(route.Pattern);
    if (pattern.size() != parts.size()) continue;
    std::vector<std::string> found;
    bool ok = true;
    for (size_t i = 0; i < parts.size() && ok; ++i) {
      if (pattern[i].front() == '{') {
        found.push_back(parts[i]);
      } else {
        ok = pattern[i] == parts[i];
      }
    }
    if (!ok) continue;
    // Filled only on a match, so a failed look-up leaves the caller's list alone. BodyLimit passes
    // null because it needs no parameters.
    if (params) *params = std::move(found);
    return &route;
  }
  return nullptr;
}

// An unknown route gets 0, the same as the GET routes, so neither has room for a body.
size_t Api::BodyLimit(const std::string& method, const std::string& path) const {
  const Route* route = Match(method, path, nullptr);
  return route ? route->BodyLimit : 0;
}

HttpResponse Api::Refusal(int status, const std::string& message) const {
  HttpResponse r;
  r.Status = status;
  // The status sent and the code in the body can differ in detail: 503 has no code of its own, so
  // its body says "failed" while the status stays 503.
  r.Body = ApiError(ApiError::CodeOfStatus(status), message).Body();
  return r;
}

// The address limit comes before Authenticate, so a client over it costs no token look-up in the
// store. The account limit has to come after, since the account is known only then.
HttpResponse Api::Handle(const HttpRequest& request) {
  std::vector<std::string> params;
  const Route* route = Match(request.Method, request.Path, &params);
  Call call{request, std::move(params), clock_(), 0};
  HttpResponse response;
  try {
    if (!route) throw ApiError(Code::NotFound, "no route " + request.Method + " " + request.Path);
    // Take gives 0 when the request may pass and otherwise the wait that goes out as Retry-After.
    // The variable stays in scope in the else branches, which reuse it for the other two limiters.
    if (int64_t wait = perAddress_.Take(request.RemoteAddress, call.Now)) {
      response = Refusal(429, "too many requests from this address");
      response.Headers.emplace_back("Retry-After", std::to_string(wait));
    } else if (!route->SignedIn && route->BodyLimit > 0 &&
               (wait = signIns_.Take(request.RemoteAddress, call.Now))) {
      // This stricter limit is for the two auth routes open without a token. The health route
      // needs no token either, but its body limit is 0, which keeps it out.
      response = Refusal(429, "too many sign-ins from this address");
      response.Headers.emplace_back("Retry-After", std::to_string(wait));
    } else {
      if (route->SignedIn) call.AccountId = Authenticate(request, call.Now);
      if (call.AccountId != 0 &&
          (wait = perAccount_.Take(std::to_string(call.AccountId), call.Now))) {
        response = Refusal(429, "too many requests from this account");
        response.Headers.emplace_back("Retry-After", std::to_string(wait));
      } else if (route->Keyed && request.Header("idempotency-key")) {
        // Without the header a keyed route runs directly, and its answer is not kept.
        response = RunOnce(call, *route);
      } else {
        response = (this->*route->Run)(call);
      }
      // Clears expired tokens at most once an hour, after a handler has returned. The time is
      // claimed under the lock, so of several requests arriving together one prunes, and the store
      // call runs outside the lock so that name look-ups need not wait for it.
      bool prune = false;
      {
        std::lock_guard names(namesMutex_);
        prune = call.Now - lastPrune_ > 3600 * 1000;
        if (prune) lastPrune_ = call.Now;
      }
      if (prune) store_.DropExpiredTokens(call.Now);
    }
  } catch (const ApiError& e) {
    response = Refusal(e.HttpStatus(), e.what());
  } catch (const StoreUnavailable& e) {
    // Nothing was acknowledged: the client may send the same request again (its request id
    // keeps a report from counting twice).
    std::fprintf(stderr, "roadgunner-server: %s %s: %s\n", request.Method.c_str(),
                 route ? route->Pattern : "?", e.what());
    response = Refusal(503, "the store is unavailable; try again shortly");
    response.Headers.emplace_back("Retry-After", std::to_string(kStoreRetrySeconds));
  } catch (const std::exception& e) {
    // The store's own words stay in the server's log; the client learns only that it failed.
    std::fprintf(stderr, "roadgunner-server: %s %s failed: %s\n", request.Method.c_str(),
                 route ? route->Pattern : "?", e.what());
    response = Refusal(500, "the server failed; try again later");
  }
  // Set on refusals too. The route is the pattern rather than the path asked for, and the account
  // stays 0 if the request ended before one was known.
  response.Route = route ? route->Pattern : "?";
  response.AccountId = call.AccountId;
  return response;
}

// Returns the account behind the bearer token or throws a 401. The store knows tokens by their
// hash, so the token is hashed before the look-up.
int64_t Api::Authenticate(const HttpRequest& request, int64_t now) {
  const std::string* header = request.Header("authorization");
  constexpr std::string_view kBearer = "Bearer ";
  // compare copes with a header shorter than the prefix: "Bear" differs from "Bearer " and is
  // refused, so the substr below starts within the string.
  if (!header || header->compare(0, kBearer.size(), kBearer) != 0) {
    throw ApiError(Code::NotSignedIn, "sign in first: Authorization: Bearer TOKEN");
  }
  std::optional<Store::Token> token =
      store_.FindToken(Secrets::Hash(header->substr(kBearer.size())));
  // A refresh token is refused here even while valid; it is good only for Refresh.
  if (!token || token->Kind != Store::TokenKind::Access) {
    throw ApiError(Code::NotSignedIn, "the token is not valid");
  }
  // A token is already expired at the very millisecond of its expiry; Refresh uses the same rule.
  if (token->ExpiresAt <= now) throw ApiError(Code::NotSignedIn, "the token has expired");
  return token->AccountId;
}

// Makes an access and a refresh token of one family. The store gets their hashes and only the
// answer holds the tokens themselves, so they cannot be read back later. The family ties together
// all tokens descended from one sign-in, which is what Refresh revokes.
HttpResponse Api::IssueTokens(int64_t accountId, const std::string& family, int64_t now) {
  std::string access = Secrets::RandomToken();
  std::string refresh = Secrets::RandomToken();
  // The lifetimes are set in seconds and the clock runs in milliseconds, hence the factor of 1000.
  store_.PutToken({Secrets::Hash(access), Store::TokenKind::Access, accountId, family,
                   now + settings_.AccessTokenSeconds * 1000, false});
  store_.PutToken({Secrets::Hash(refresh), Store::TokenKind::Refresh, accountId, family,
                   now + settings_.RefreshTokenSeconds * 1000, false});
  HttpResponse r = Json({{"account_id", accountId},
                         {"access_token", access},
                         {"expires_in", settings_.AccessTokenSeconds},
                         {"refresh_token", refresh},
                         {"display_name", NameOf(accountId)}});
  r.AccountId = accountId;
  return r;
}

// Falls back to "Player N" for an account not in the cache, which SignInDevice fills when it
// creates an account. Takes namesMutex_ itself, so it must not be called with that lock held.
std::string Api::NameOf(int64_t accountId) {
  std::lock_guard lock(namesMutex_);
  auto it = names_.find(accountId);
  return it == names_.end() ? "Player " + std::to_string(accountId) : it->second;
}

// Signs in by one of three ways: a known device with its secret enters its account, a new device
// with a link code joins the account that made the code, and a new device without one gets a new
// account.
HttpResponse Api::SignInDevice(Call& call) {
  json body = ParseObject(call.Request.Body);
  std::string deviceId = StringField(body, "device_id", 8, 64);
  std::string secret = StringField(body, "device_secret", 43, 128);
  std::string secretHash = Secrets::Hash(secret);
  std::optional<std::string> linkCode;
  if (body.contains("link_code")) {
    linkCode = StringField(body, "link_code", kLinkCodeLength, kLinkCodeLength);
    // The code is looked up by its hash, which differs with case, so "ab12cd34" is raised to
    // "AB12CD34" first and may be typed either way.
    for (char& c : *linkCode) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  std::optional<Store::Device> device = store_.FindDevice(deviceId);
  int64_t accountId = 0;
  if (device) {
    // Checked before the link code, so that the conflict below, which tells that the device has an
    // account, reaches only a caller with the right secret.
    if (!Secrets::Equal(device->SecretHash, secretHash)) {
      throw ApiError(Code::NotSignedIn, "this device id belongs to another secret");
    }
    if (linkCode) {
      throw ApiError(Code::Conflict,
                     "this device already has an account; join from a new device id");
    }
    accountId = device->AccountId;
  } else if (linkCode) {
    std::optional<int64_t> account = store_.TakeLinkCode(Secrets::Hash(*linkCode), call.Now);
    if (!account) throw ApiError(Code::NotFound, "the link code is unknown, used or expired");
    store_.AddDevice(*account, deviceId, secretHash, call.Now);
    accountId = *account;
  } else {
    Store::Account account = store_.CreateAccount(deviceId, secretHash, call.Now);
    // Locked only after the store has answered, so that creating an account does not hold up name
    // look-ups.
    std::lock_guard lock(namesMutex_);
    names_[account.Id] = account.DisplayName;
    accountId = account.Id;
  }
  call.AccountId = accountId;
  // Each sign-in starts a family of its own, so revoking one leaves the account's other sign-ins
  // alone.
  return IssueTokens(accountId, Secrets::RandomToken(16), call.Now);
}

// Trades a refresh token for a new pair of the same family; each refresh token works once.
HttpResponse Api::Refresh(Call& call) {
  json body = ParseObject(call.Request.Body);
  std::string refresh = StringField(body, "refresh_token", 43, 128);
  std::string hash = Secrets::Hash(refresh);
  std::optional<Store::Token> token = store_.FindToken(hash);
  // An expired token stops here, before it is spent, so sending an old one again does not revoke
  // the family.
  if (!token || token->Kind != Store::TokenKind::Refresh || token->ExpiresAt <= call.Now) {
    throw ApiError(Code::NotSignedIn, "the refresh token is not valid; sign in again");
  }
  // Another request may spend the token after FindToken read it, so the result of SpendToken
  // decides and not the token found above.
  if (!store_.SpendToken(hash)) {
    // A spent token came back: someone holds a copy. Nothing of this sign-in is trusted now.
    store_.RevokeFamily(token->Family);
    throw ApiError(Code::NotSignedIn, "the refresh token was already used; sign in again");
  }
  call.AccountId = token->AccountId;
  return IssueTokens(token->AccountId, token->Family, call.Now);
}

// Gives a signed-in player a short code that SignInDevice accepts from another device. Only its
// hash is stored, so the answer is the one place to read the code.
HttpResponse Api::LinkCode(Call& call) {
  std::string code = Secrets::RandomCode(kLinkCodeLength);
  store_.PutLinkCode(Secrets::Hash(code), call.AccountId,
                     call.Now + settings_.LinkCodeSeconds * 1000);
  return Json({{"code", code}, {"expires_in", settings_.LinkCodeSeconds}});
}

HttpResponse Api::GetCatalog(Call&) {
  HttpResponse r;
  r.Body = catalog_.Json();
  return r;
}

// Turns an unknown id into a 404, so handlers can use the board it returns without a check of
// their own.
const Catalog::Leaderboard& Api::FindBoard(const std::string& id) const {
  const Catalog::Leaderboard* board = catalog_.FindLeaderboard(id);
  if (!board) throw ApiError(Code::NotFound, "no leaderboard has that id");
  return *board;
}

// A period is named by its start, so two moments in the same day give the same daily period and
// reach the same ranking.
Ranks::Period Api::PeriodOf(const std::string& board, Span span, int64_t now) {
  return {board, span, Periods::StartOf(span, now)};
}

// Takes a score and answers with the player's all-time best and rank. Without verification it is
// stored and ranked at once; with it, QueueRun only files the run and ranking waits for FinishRun.
HttpResponse Api::SubmitScore(Call& call) {
  const Catalog::Leaderboard& board = FindBoard(call.Params[0]);
  json body = ParseObject(call.Request.Body);
  // Up to 2^53 a double holds each whole number exactly, so a client that reads JSON numbers as
  // doubles loses nothing.
  int64_t score = IntField(body, "score", 0, int64_t{1} << 53);
  std::string requestId = StringField(body, "request_id", 1, 64);
  // A time that is given must be at least 1, which leaves 0 free to mean that none was sent.
  int64_t runSeconds =
      body.contains("run_seconds") ? IntField(body, "run_seconds", 1, int64_t{1} << 31) : 0;
  if (std::string why = Catalog::Implausible(board, score, runSeconds); !why.empty()) {
    throw ApiError(Code::BadRequest, "implausible score: " + why);
  }
  if (settings_.VerifyRuns) return QueueRun(call, board, body, score, requestId);
  Store::ScoreReport report{call.AccountId, board.Id, requestId, score, call.Now, {}};
  for (Span span : kSpans) report.Periods.emplace_back(span, Periods::StartOf(span, call.Now));
  // Make sure each period is held before the store changes under it.
  for (Span span : kSpans) ranks_.Prepare(PeriodOf(board.Id, span, call.Now));
  // False when this request id was already reported. The offers are then skipped, and the answer
  // shows where the player stands, marked as a duplicate.
  bool fresh = store_.ReportScore(report);
  bool improved = false;
  if (fresh) {
    for (Span span : kSpans) {
      bool better =
          ranks_.Offer(PeriodOf(board.Id, span, call.Now), {score, call.Now, call.AccountId});
      // Only the all-time result is told: a score that is the best of the day but not of all time
      // is ranked for the day and still answers improved as false.
      if (span == Span::AllTime) improved = better;
    }
  }
  // Read after the offers so that the answer counts this score. A rank of 0 means none.
  auto [best, rank] = BestAndRank(PeriodOf(board.Id, Span::AllTime, call.Now), call.AccountId);
  return Json({{"best", best ? best->Score : score},
               {"rank", rank.value_or(0)},
               {"improved", improved},
               {"duplicate", !fresh}});
}

HttpResponse Api::ListScores(Call& call) {
  const Catalog::Leaderboard& board = FindBoard(call.Params[0]);
  Span span = SpanOf(call.Request);
  int limit = PageSize(call.Request, 10);
  std::optional<RankIndex::Entry> after;
  if (auto it = call.Request.Query.find("cursor"); it != call.Request.Query.end()) {
    after = DecodeCursor(it->second);
  }
  Ranks::Period period = PeriodOf(board.Id, span, call.Now);
  // One more than asked tells whether another page follows.
  auto [page, rank] = ranks_.RankedPage(period, after, limit + 1);
  // With a limit of 10, 11 entries are asked for. If 11 come, the last is dropped and the cursor
  // is made from the tenth, after which the next page starts.
  bool more = static_cast<int>(page.size()) > limit;
  if (more) page.pop_back();
  json entries = EntriesJson(period, page, rank, 0);
  return Json({{"entries", entries},
               {"span", Periods::NameOf(span)},
               {"next_cursor", more ? json(EncodeCursor(page.back())) : json(nullptr)}});
}

HttpResponse Api::ScoresAroundMe(Call& call) {
  const Catalog::Leaderboard& board = FindBoard(call.Params[0]);
  Span span = SpanOf(call.Request);
  int around = PageSize(call.Request, 5);
  Ranks::Period period = PeriodOf(board.Id, span, call.Now);
  // An empty Rank means the player has no entry in this period. First is the rank of the first
  // entry returned, from which EntriesJson counts on.
  Ranks::Around near = ranks_.Surrounding(period, call.AccountId, around);
  if (!near.Rank)
    throw ApiError(Code::NotFound, "you have no score on this leaderboard in that span");
  json entries = EntriesJson(period, near.Entries, near.First, call.AccountId);
  return Json({{"entries", entries}, {"rank", *near.Rank}, {"span", Periods::NameOf(span)}});
}

// Shows the player's ranked best in the span and, where runs are verified, their newest run
// whatever its state. It is a 404 only when there is neither.
HttpResponse Api::MyScore(Call& call) {
  const Catalog::Leaderboard& board = FindBoard(call.Params[0]);
  Span span = SpanOf(call.Request);
  Ranks::Period period = PeriodOf(board.Id, span, call.Now);
  auto [entry, rank] = BestAndRank(period, call.AccountId);
  // The player's own newest run, verified or not: what they sent is theirs to see.
  auto latest = settings_.VerifyRuns ? store_.LatestRun(call.AccountId, board.Id) : std::nullopt;
  if (!entry && !latest)
    throw ApiError(Code::NotFound, "you have no score on this leaderboard in that span");
  json answer{{"display_name", NameOf(call.AccountId)}, {"span", Periods::NameOf(span)}};
  if (entry) {
    answer["rank"] = rank.value_or(0);
    answer["score"] = entry->Score;
    answer["submitted_at"] = Periods::Iso(entry->SubmittedAt);
    // Asks about one account, so a non-empty result for it means a verified run is behind the
    // ranked score.
    const auto runs = store_.RunsOf(board.Id, span, period.Start, {call.AccountId});
    answer["verified"] = runs.count(call.AccountId) > 0;
  } else {
    // Nothing ranked: the claimed score, marked as not verified.
    answer["rank"] = 0;
    answer["score"] = latest->Score;
    answer["submitted_at"] = Periods::Iso(latest->SubmittedAt);
    answer["verified"] = false;
  }
  if (latest) {
    answer["latest_run"] = {{"run", std::to_string(latest->Id)},
                            {"score", latest->Score},
                            {"verification", RunStateName(latest->State)},
                            {"reason", latest->Reason}};
  }
  return Json(answer);
}

// Lists the entries with consecutive ranks from firstRank: 11 gives 11, 12, 13, so page must be an
// unbroken stretch of the ranking.
json Api::EntriesJson(const Ranks::Period& period, const std::vector<Ranks::Entry>& page,
                      int64_t firstRank, int64_t me) {
  std::vector<int64_t> accounts;
  for (const auto& e : page) accounts.push_back(e.AccountId);
  // One look-up for the page: which of its entries a verified run is behind.
  const auto runs = store_.RunsOf(period.Board, period.Which, period.Start, accounts);
  json entries = json::array();
  int64_t rank = firstRank;
  for (const auto& e : page) {
    json entry{{"rank", rank++},
               {"display_name", NameOf(e.AccountId)},
               {"score", e.Score},
               {"submitted_at", Periods::Iso(e.SubmittedAt)}};
    // ListScores passes 0 for me and its entries go without this field; ScoresAroundMe passes the
    // caller's account.
    if (me != 0) entry["me"] = e.AccountId == me;
    auto run = runs.find(e.AccountId);
    entry["verified"] = run != runs.end();
    // The run's id, sent as a string, is what GetRun takes as {entry}; an entry without it has no
    // run to watch.
    if (run != runs.end()) entry["entry"] = std::to_string(run->second);
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Files a run for verification and answers before the verdict, so best and rank are those held so
// far and improved is false. The worker's calls to TakeQueuedRun and FinishRun do the rest.
HttpResponse Api::QueueRun(Call& call, const Catalog::Leaderboard& board, const json& body,
                           int64_t score, const std::string& requestId) {
  Store::Run run;
  run.AccountId = call.AccountId;
  run.Board = board.Id;
  run.RequestId = requestId;
  run.Score = score;
  run.SubmittedAt = call.Now;
  if (auto it = body.find("run"); it != body.end()) {
    if (!it->is_string()) throw ApiError(Code::BadRequest, "\"run\" must be the record in base64");
    auto record = Base64::Decode(it->get<std::string>());
    if (!record) throw ApiError(Code::BadRequest, "\"run\" must be the record in base64");
    // Limits the decoded bytes. A record of the full 512 KiB takes about 683 KiB as base64, which
    // still fits the route's 768 KiB body.
    if (record->size() > ApiLimits::kRunBytes) {
      throw ApiError(Code::BadRequest,
                     "a run record is at most " + std::to_string(ApiLimits::kRunBytes) + " bytes");
    }
    run.Record = std::move(*record);
  }
  bool fresh = false;
  // The id is valid for a repeated request too and then names the run filed the first time; fresh
  // tells the two apart.
  const int64_t id = store_.AddRun(run, fresh);
  // Without its record a score cannot be played again: it goes to the audit and no further.
  if (fresh && run.Record.empty()) {
    store_.FinishRun(id, Store::RunState::Refused, "sent without its run record", call.Now);
  } else if (fresh && queue_) {
    // Only a nudge: the run is already in the store, where TakeQueuedRun finds it, so having no
    // queue set loses nothing.
    queue_->Wake();
  }
  auto [best, rank] = BestAndRank(PeriodOf(board.Id, Span::AllTime, call.Now), call.AccountId);
  // Read back because the state may have moved on: the run may just have been refused above, or a
  // duplicate may have been verified long ago.
  auto state = store_.FindRun(id, false);
  return Json({{"best", best ? best->Score : 0},
               {"rank", rank.value_or(0)},
               {"improved", false},
               {"duplicate", !fresh},
               {"run", std::to_string(id)},
               {"verification", RunStateName(state ? state->State : Store::RunState::Queued)}});
}

std::pair<std::optional<Ranks::Entry>, std::optional<int64_t>> Api::BestAndRank(
    const Ranks::Period& period, int64_t accountId) {
  return ranks_.EntryAndRank(period, accountId);
}

std::optional<Store::Run> Api::TakeQueuedRun() { return store_.NextQueuedRun(); }

// Records the verdict on a queued run. A refused run keeps its reason and touches no ranking; a
// verified one is reported as a score, marked, and offered to the ranks.
void Api::FinishRun(const Store::Run& run, const RunVerifier::Outcome& outcome) {
  const int64_t now = clock_();
  if (!outcome.Verified) {
    store_.FinishRun(run.Id, Store::RunState::Refused, outcome.Reason, now);
    return;
  }
  // Ranked in the periods it was played in, under a request id of its own.
  Store::ScoreReport report{run.AccountId, run.Board,       "run-" + std::to_string(run.Id),
                            run.Score,     run.SubmittedAt, {},
                            run.Id};
  for (Span span : kSpans) {
    // The store counts the run in the periods of its submission, while the ranks are prepared for
    // the current ones. A run sent just before a day ends and verified just after it counts for
    // the old day and is not offered to the new one.
    report.Periods.emplace_back(span, Periods::StartOf(span, run.SubmittedAt));
    ranks_.Prepare(PeriodOf(run.Board, span, now));
  }
  // The request id is made from the run's id, so finishing the same run twice reports one score.
  // The report comes before the Verified mark, so a run is not shown as verified while its score
  // is still missing from the store.
  const bool fresh = store_.ReportScore(report);
  store_.FinishRun(run.Id, Store::RunState::Verified, "", now);
  if (!fresh) return;
  for (Span span : kSpans) {
    // A period that has ended since is the store's alone.
    if (Periods::StartOf(span, now) == Periods::StartOf(span, run.SubmittedAt))
      ranks_.Offer(PeriodOf(run.Board, span, now), {run.Score, run.SubmittedAt, run.AccountId});
  }
}

// Sends a verified run's record as raw bytes. A malformed id, an unknown run, one of another board
// and one not verified all get the same 404, so the answer does not tell which it was.
HttpResponse Api::GetRun(Call& call) {
  const Catalog::Leaderboard& board = FindBoard(call.Params[0]);
  auto id = ParseInt(call.Params[1]);
  auto run = id ? store_.FindRun(*id, true) : std::nullopt;
  // Only what was verified is anyone's to watch.
  if (!run || run->Board != board.Id || run->State != Store::RunState::Verified)
    throw ApiError(Code::NotFound, "no verified run of that entry on this leaderboard");
  HttpResponse r;
  r.ContentType = "application/octet-stream";
  r.Body = std::move(run->Record);
  return r;
}

// Follows the catalog's order and includes achievements the player has not begun, with progress 0.
// What the store holds under an id no longer in the catalog is left out.
HttpResponse Api::ListAchievements(Call& call) {
  std::map<std::string, Store::Achievement> held;
  for (auto& a : store_.Achievements(call.AccountId)) held[a.Id] = a;
  json list = json::array();
  for (const auto& c : catalog_.Achievements) {
    // The count check comes first because operator[] would add a missing id. The pointer leads
    // into the local map, so it is good for this method only.
    const Store::Achievement* a = held.count(c.Id) ? &held[c.Id] : nullptr;
    bool unlocked = a && a->UnlockedAt;
    list.push_back(
        {{"id", c.Id},
         {"name", c.Name},
         {"progress", a ? a->Progress : 0},
         {"unlocked", unlocked},
         {"unlocked_at", unlocked ? json(Periods::Iso(*a->UnlockedAt)) : json(nullptr)}});
  }
  return Json({{"achievements", list}});
}

HttpResponse Api::ReportProgress(Call& call) {
  const Catalog::Achievement* achievement = catalog_.FindAchievement(call.Params[0]);
  if (!achievement) throw ApiError(Code::NotFound, "no achievement has that id");
  json body = ParseObject(call.Request.Body);
  int progress = static_cast<int>(IntField(body, "value", 0, 100));
  std::string requestId = StringField(body, "request_id", 1, 64);
  Store::Achievement a =
      store_.ReportProgress(call.AccountId, achievement->Id, progress, requestId, call.Now);
  // An unlock counts as new when its time is this request's own. A repeat at a later time sees the
  // earlier time and reports newly_unlocked as false.
  bool unlocked = a.UnlockedAt.has_value();
  return Json({{"id", a.Id},
               {"progress", a.Progress},
               {"unlocked", unlocked},
               {"unlocked_at", unlocked ? json(Periods::Iso(*a.UnlockedAt)) : json(nullptr)},
               {"newly_unlocked", unlocked && *a.UnlockedAt == call.Now}});
}

namespace {
// Checks the {name} part of the path, which the slot routes have as their first parameter. The
// reference returned leads into the call's Params and lasts as long as they do.
const std::string& SlotName(const std::vector<std::string>& params) {
  if (!IsName(params[0], 1, 100)) {
    throw ApiError(Code::BadRequest, "a slot name is 1 to 100 letters, digits or -._~");
  }
  return params[0];
}

HttpResponse SlotAnswer(const Store::SlotMeta& meta, int status = 200) {
  HttpResponse r = Json(SlotJson(meta), status);
  r.Headers.emplace_back("ETag", ETagOf(meta.Version));
  return r;
}
}  // namespace

HttpResponse Api::ListSlots(Call& call) {
  json list = json::array();
  for (const auto& m : store_.Slots(call.AccountId)) list.push_back(SlotJson(m));
  return Json({{"slots", list}});
}

HttpResponse Api::GetSlot(Call& call) {
  auto meta = store_.FindSlot(call.AccountId, SlotName(call.Params));
  if (!meta) throw ApiError(Code::NotFound, "no slot of that name");
  return SlotAnswer(*meta);
}

// Reads the slot's current version and then the data of exactly that version, so the ETag belongs
// to the bytes sent even if a new version is written in between.
HttpResponse Api::GetSlotData(Call& call) {
  const std::string& name = SlotName(call.Params);
  auto meta = store_.FindSlot(call.AccountId, name);
  auto data = meta ? store_.SlotData(call.AccountId, name, meta->Version) : std::nullopt;
  if (!meta || !data) throw ApiError(Code::NotFound, "no slot of that name");
  HttpResponse r;
  r.ContentType = "application/octet-stream";
  r.Body.assign(data->begin(), data->end());
  r.Headers.emplace_back("ETag", ETagOf(meta->Version));
  r.Headers.emplace_back("X-Played-Time-Ms", std::to_string(meta->PlayedTimeMs));
  r.Headers.emplace_back("X-Description", meta->Description);
  return r;
}

// Writes a new version of a slot if the client saw the current one or has played longer. It finds
// the current version, compares If-Match, settles a conflict by played time, and has PutSlot write
// only if that version still stands.
HttpResponse Api::PutSlotData(Call& call) {
  const std::string& name = SlotName(call.Params);
  const std::string* played = call.Request.Header("x-played-time-ms");
  std::optional<int64_t> playedMs = played ? ParseInt(*played) : std::nullopt;
  // Covers a missing header as well as one that does not parse, since both leave playedMs empty.
  if (!playedMs || *playedMs < 0) {
    throw ApiError(Code::BadRequest, "X-Played-Time-Ms must give the played time in milliseconds");
  }
  std::string description;
  if (const std::string* d = call.Request.Header("x-description")) description = *d;
  if (description.size() > ApiLimits::kDescriptionBytes) {
    throw ApiError(Code::BadRequest, "X-Description is at most " +
                                         std::to_string(ApiLimits::kDescriptionBytes) + " bytes");
  }
  for (unsigned char c : description) {
    // GetSlotData sends the description back as a header, where a line break would end the line.
    // The unsigned char matters: bytes from 0x80 up, as in UTF-8 text, would be negative as a
    // signed char and be refused.
    if (c < 0x20 || c == 0x7f)
      throw ApiError(Code::BadRequest, "X-Description has a control character");
  }
  std::optional<Store::SlotMeta> current = store_.FindSlot(call.AccountId, name);
  // 0 stands for a slot that does not exist yet, so its first version is 1.
  int64_t version = current ? current->Version : 0;
  // A mismatch alone does not refuse the write. With version 4 stored at 9000 ms, a client sending
  // "3" and 8000 or 9000 ms gets the 409, while one sending 9500 ms goes on to write version 5.
  bool matches = false;
  if (const std::string* ifMatch = call.Request.Header("if-match")) {
    std::string tag = *ifMatch;
    if (tag.size() >= 2 && tag.front() == '"' && tag.back() == '"')
      tag = tag.substr(1, tag.size() - 2);
    if (tag == "*") {
      matches = current.has_value();
    } else {
      auto v = ParseInt(tag);
      if (!v) throw ApiError(Code::BadRequest, "If-Match must be the ETag read");
      matches = *v == version;
    }
  } else {
    // Without If-Match the client claims to know of no slot, which is right only if there is none.
    matches = !current;
  }
  // Changed since it was read: the version with the longer played time stays.
  if (!matches && current && *playedMs <= current->PlayedTimeMs) {
    // Returned rather than thrown, because the body also carries the stored slot for the client to
    // compare, which Refusal has no place for.
    json body = ApiError(Code::Conflict, "the stored slot has played longer; it stays").Json();
    body["slot"] = SlotJson(*current);
    HttpResponse r = Json(body, ApiError::HttpStatusOf(Code::Conflict));
    r.Headers.emplace_back("ETag", ETagOf(current->Version));
    return r;
  }
  Store::SlotWrite write{std::vector<uint8_t>(call.Request.Body.begin(), call.Request.Body.end()),
                         *playedMs, description, call.Now};
  if (call.Keep) {
    // The answer is known before the write, and kept in its transaction: a retry after a commit
    // whose answer was lost finds it.
    Store::SlotMeta landed{
        name,    version + 1, *playedMs, description, static_cast<int64_t>(write.Data.size()),
        call.Now};
    // A retry gets this answer and the first request the one built from meta below, so landed has
    // to foretell what PutSlot returns: the next version, the same size and time.
    write.Answer = KeptAnswerOf(*call.Keep, SlotAnswer(landed, current ? 200 : 201));
  }
  // Passes the version seen above as the one to replace. No result means another write came
  // between the look-up and this one, and the client has to read again.
  auto meta = store_.PutSlot(call.AccountId, name, version, write, ApiLimits::kSlotVersionsKept);
  if (!meta) throw ApiError(Code::Conflict, "the slot changed meanwhile; read it again");
  // Tells RunOnce that the answer was kept along with the write, so it does not keep it a second
  // time.
  call.Keep.reset();
  return SlotAnswer(*meta, current ? 200 : 201);
}

HttpResponse Api::ListSlotVersions(Call& call) {
  json list = json::array();
  for (const auto& m : store_.SlotVersions(call.AccountId, SlotName(call.Params))) {
    list.push_back(SlotJson(m));
  }
  return Json({{"versions", list}});
}

// Reads an earlier version by number, as long as it is among the few kept. The ETag is that
// version's own, so it matches in a later If-Match only while the version is still the current
// one.
HttpResponse Api::GetSlotVersionData(Call& call) {
  const std::string& name = SlotName(call.Params);
  auto version = ParseInt(call.Params[1]);
  if (!version || *version < 1)
    throw ApiError(Code::BadRequest, "a version is a whole number from 1");
  auto data = store_.SlotData(call.AccountId, name, *version);
  if (!data) throw ApiError(Code::NotFound, "no such version of that slot is kept");
  HttpResponse r;
  r.ContentType = "application/octet-stream";
  r.Body.assign(data->begin(), data->end());
  r.Headers.emplace_back("ETag", ETagOf(*version));
  return r;
}

// Runs a keyed write once for an account and key. A kept answer to the same request is replayed,
// the same key with a different request is a conflict, and otherwise the handler runs and its
// answer is kept for 24 hours.
HttpResponse Api::RunOnce(Call& call, const Route& route) {
  const std::string& key = *call.Request.Header("idempotency-key");
  if (!IsName(key, 1, 100)) {
    throw ApiError(Code::BadRequest, "Idempotency-Key must be 1 to 100 letters, digits or -._~");
  }
  std::string fingerprint = Fingerprint(call.Request);
  if (auto kept = store_.FindAnswer(call.AccountId, key, call.Now)) {
    if (kept->Fingerprint != fingerprint) {
      throw ApiError(Code::Conflict,
                     "this Idempotency-Key came with another request; a new request needs a new "
                     "key");
    }
    return Replay(*kept);
  }
  // Status, headers and body are blanks until KeptAnswerOf fills them. It is set before the
  // handler runs so that PutSlotData can store the answer together with its write.
  call.Keep =
      Store::KeptAnswer{call.AccountId, key, fingerprint, 0, "", "", call.Now + kKeptAnswerMs};
  // Score and progress reports leave Keep set, and their answer is stored in a step of its own
  // below. If that step fails, a retry runs the handler again, and the request id in the body
  // marks it as a repeat.
  HttpResponse response = (this->*route.Run)(call);
  // Refusals are thrown and not kept: they wrote nothing, so a retry may as well run again.
  if (call.Keep) store_.KeepAnswer(KeptAnswerOf(*call.Keep, response));
  return response;
}

HttpResponse Api::Health(Call&) { return Json({{"status", "ok"}}); }
