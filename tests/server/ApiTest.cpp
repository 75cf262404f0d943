/*
 * Sends requests to the server's API as signed-in devices and checks the status, body and headers
 * that come back. A test builds an ApiHarness on a store of its own, signs devices in for access
 * tokens, and passes those tokens to Call, so state built by early requests is what later ones are
 * judged against. Time is the harness's `now`, in milliseconds, which moves when a test adds to
 * it; access tokens are refused after an hour, so a test that jumps further signs in again before
 * it goes on. The error-code test stands apart and needs no store, and the last one sends requests
 * from several threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "Api.h"
#include "ApiError.h"
#include "ServerTestSupport.h"

namespace {

using nlohmann::json;
using servertest::ApiHarness;
using servertest::kAchievement;
using servertest::kBoard;

// Empty on purpose: TEST_P ties tests to a fixture by its name, and this name gives
// SERVER_BACKENDS a suite of its own to set up with the stores.
class ApiTest : public servertest::BackendTest {};
SERVER_BACKENDS(ApiTest);

// The tests append "/me", "/around-me" or a query string to this, so it must end without a slash
// or a question mark.
const std::string kScores = std::string("/v1/leaderboards/") + kBoard + "/scores";
const std::string kProgress = std::string("/v1/achievements/") + kAchievement + "/progress";

// Throws when the body is not JSON or lacks error.code, so a reply of the wrong shape fails the
// test instead of passing as an empty code.
std::string ErrorCode(const HttpResponse& r) {
  return json::parse(r.Body).at("error").at("code").get<std::string>();
}

// Takes the answer of a refresh as well as of a sign-in, since both carry access_token. A refused
// sign-in has no such key, and at() throws.
std::string Token(const json& signIn) { return signIn.at("access_token").get<std::string>(); }

// Writes the CWSave slot of whichever account owns `token`. An empty `ifMatch` leaves the header
// out altogether, which the server treats as a writer that never read the slot; otherwise pass the
// ETag with its quotes, as in "\"1\"".
HttpResponse PutSlot(ApiHarness& api, const std::string& token, const std::string& data,
                     int64_t playedMs, const std::string& ifMatch = "") {
  std::map<std::string, std::string> headers{{"x-played-time-ms", std::to_string(playedMs)},
                                             {"x-description", "Saved at noon"}};
  if (!ifMatch.empty()) headers["if-match"] = ifMatch;
  return api.Call("PUT", "/v1/slots/CWSave/data", token, data, headers);
}

TEST_P(ApiTest, AnAccountReachesOnlyItsOwnSlotsAndAchievements) {
  ApiHarness api(NewBackend());
  std::string a = Token(api.SignIn("device-aaaa"));
  std::string b = Token(api.SignIn("device-bbbb"));
  ASSERT_EQ(PutSlot(api, a, "A's profile", 1000).Status, 201);
  ASSERT_EQ(api.Call("POST", kProgress, a, R"({"value":100,"request_id":"a1"})").Status, 200);

  // A's slot exists by now, yet B gets the 404 of a slot that was never written.
  EXPECT_EQ(api.Call("GET", "/v1/slots/CWSave/data", b).Status, 404);
  EXPECT_EQ(api.Json(api.Call("GET", "/v1/slots", b))["slots"].size(), 0u);
  EXPECT_FALSE(api.Json(api.Call("GET", "/v1/achievements", b))["achievements"][0]["unlocked"]);
  // B writing "its" CWSave makes a slot of B's own; A's stays as it was.
  ASSERT_EQ(PutSlot(api, b, "B's profile", 99999).Status, 201);
  // B claimed 99999 ms of play against A's 1000. Had the two shared one slot, the longer time
  // would have won and B's bytes would be read here.
  EXPECT_EQ(api.Call("GET", "/v1/slots/CWSave/data", a).Body, "A's profile");
  // An account id in the body is not looked at.
  auto r = api.Call("POST", kProgress, b, R"({"value":100,"request_id":"b1","account_id":1})");
  // Ids are expected to count up from 1 in order of sign-in, so B is 2 and the account_id of 1 in
  // the body names A.
  EXPECT_EQ(r.AccountId, 2);
}

TEST_P(ApiTest, TokensAreCheckedAndRefreshRotatesOnceAndRevokesOnReuse) {
  ApiHarness api(NewBackend());
  json first = api.SignIn("device-aaaa");
  std::string access = Token(first);
  // An empty token, one that was never issued, and a real one with a character added: a token must
  // match whole, not just by its beginning.
  for (const std::string& bad : {std::string(""), std::string("nonsense"), access + "x"}) {
    auto r = api.Call("GET", "/v1/slots", bad);
    EXPECT_EQ(r.Status, 401) << bad;
    EXPECT_EQ(ErrorCode(r), "not_signed_in");
  }
  // A refresh token is not an access token.
  EXPECT_EQ(api.Call("GET", "/v1/slots", first["refresh_token"]).Status, 401);

  // Kept in a variable because the same spent token is sent a second time below.
  json body{{"refresh_token", first["refresh_token"]}};
  auto renewed = api.Call("POST", "/v1/auth/refresh", "", body.dump());
  ASSERT_EQ(renewed.Status, 200);
  std::string access2 = Token(api.Json(renewed));
  // Shows the new token working before the reuse. The clock does not move in between, so the 401
  // that follows can only come from the revocation.
  EXPECT_EQ(api.Call("GET", "/v1/slots", access2).Status, 200);
  // The spent token again: the whole family goes, the new access token with it.
  EXPECT_EQ(api.Call("POST", "/v1/auth/refresh", "", body.dump()).Status, 401);
  EXPECT_EQ(api.Call("GET", "/v1/slots", access2).Status, 401);
  // The refresh token from the renewal was never used itself, but it belongs to the same family
  // and is revoked too.
  EXPECT_EQ(api.Call("POST", "/v1/auth/refresh", "",
                     json{{"refresh_token", api.Json(renewed)["refresh_token"]}}.dump())
                .Status,
            401);

  // Revoking a family does not lock the device out: signing in with its secret starts afresh.
  std::string access3 = Token(api.SignIn("device-aaaa"));
  // Exactly one hour, in milliseconds. The token is already refused at that instant, not one tick
  // later.
  api.now += 3600 * 1000;
  EXPECT_EQ(api.Call("GET", "/v1/slots", access3).Status, 401);  // expired
}

TEST_P(ApiTest, ADeviceNeedsItsSecretAndALinkCodeJoinsASecondDeviceOnce) {
  ApiHarness api(NewBackend());
  json a = api.SignIn("device-aaaa");
  // The flood test below signs new devices in with a secret of this same shape, so the 401 is for
  // the mismatch with the stored secret and not for the format.
  auto wrong =
      api.Call("POST", "/v1/auth/device", "",
               json{{"device_id", "device-aaaa"}, {"device_secret", std::string(43, 'w')}}.dump());
  EXPECT_EQ(wrong.Status, 401);

  auto code = api.Json(api.Call("POST", "/v1/me/link-code", Token(a)));
  std::string text = code["code"];
  EXPECT_EQ(code["expires_in"], 600);
  // The code matters only on a device's first sign-in: device-phone2 is unknown so far and lands
  // in A's account instead of getting a new one.
  json joined = api.SignIn("device-phone2", text);
  EXPECT_EQ(joined["account_id"], a["account_id"]);
  // Used up; and an existing device cannot hop accounts with a code.
  auto again = api.Call("POST", "/v1/auth/device", "",
                        json{{"device_id", "device-phone3"},
                             {"device_secret", ApiHarness::SecretOf("device-phone3")},
                             {"link_code", text}}
                            .dump());
  // Device-phone3 is new and its secret is its own, which leaves the spent code as the reason for
  // the 404.
  EXPECT_EQ(again.Status, 404);
  std::string fresh = api.Json(api.Call("POST", "/v1/me/link-code", Token(a)))["code"];
  auto hop = api.Call("POST", "/v1/auth/device", "",
                      json{{"device_id", "device-aaaa"},
                           {"device_secret", ApiHarness::SecretOf("device-aaaa")},
                           {"link_code", fresh}}
                          .dump());
  // Refused although the secret is right and the code even leads to the account the device already
  // has: a known device may not bring a code at all.
  EXPECT_EQ(hop.Status, 409);
  // One second past the 600 that expires_in promised. An expired code is answered with the same
  // 404 as a used one.
  api.now += 601 * 1000;
  auto late = api.Call("POST", "/v1/auth/device", "",
                       json{{"device_id", "device-phone4"},
                            {"device_secret", ApiHarness::SecretOf("device-phone4")},
                            {"link_code", fresh}}
                           .dump());
  EXPECT_EQ(late.Status, 404);
}

TEST_P(ApiTest, LeaderboardPagesNeverRepeatOrDropAPlayerAmongTies) {
  ApiHarness api(NewBackend());
  std::vector<std::string> tokens;
  for (int i = 0; i < 23; ++i) {
    tokens.push_back(Token(api.SignIn("device-" + std::to_string(1000 + i))));
    // `now` stays put before reports 0, 3, 6 and so on, so player 3 reports in the same
    // millisecond as player 2.
    api.now += (i % 3 == 0) ? 0 : 1;  // some reports at the same millisecond
    // Scores cycle through 0, 40, 80 and 120. With 23 players, five have 120 and six have each of
    // the others, so groups of ties are larger than a page of five and are split across page
    // borders.
    json s{{"score", (i % 4) * 40}, {"request_id", "r" + std::to_string(i)}};
    ASSERT_EQ(api.Call("POST", kScores, tokens.back(), s.dump()).Status, 200);
  }
  std::set<std::string> seen;
  int64_t expectedRank = 1;
  // The largest value there is, so the first entry passes the comparison whatever its score.
  int64_t lastScore = INT64_MAX;
  std::string cursor;
  // 23 players at five a page need five pages, the last with three entries. The bound of ten ends
  // the loop if a cursor never runs out.
  for (int pages = 0; pages < 10; ++pages) {
    std::string target = kScores + "?limit=5" + (cursor.empty() ? "" : "&cursor=" + cursor);
    json page = api.Json(api.Call("GET", target, tokens[0]));
    for (const auto& e : page["entries"]) {
      // insert() reports false for a name already seen, which catches a player repeated on a later
      // page. The count of 23 after the loop catches a dropped one.
      EXPECT_TRUE(seen.insert(e["display_name"]).second) << e;
      // Ranks run on by one across pages and through ties: players with equal scores do not share
      // a rank.
      EXPECT_EQ(e["rank"], expectedRank++);
      EXPECT_LE(e["score"].get<int64_t>(), lastScore);
      lastScore = e["score"];
    }
    if (page["next_cursor"].is_null()) break;
    cursor = page["next_cursor"];
  }
  EXPECT_EQ(seen.size(), 23u);

  json me = api.Json(api.Call("GET", kScores + "/me", tokens[3]));  // score 120, one of the best
  EXPECT_EQ(me["score"], 120);
  // Players 3, 7, 11, 15 and 19 have 120, so whatever the order among ties the rank is at most 5;
  // the bound leaves one to spare.
  EXPECT_LE(me["rank"].get<int>(), 6);
  // Player 0 has score 0 like five others. The three rows expected here put it after all of them,
  // at rank 23.
  json around = api.Json(api.Call("GET", kScores + "/around-me?limit=2", tokens[0]));
  EXPECT_EQ(around["entries"].size(), 3u);  // last place: two above, none below
  EXPECT_TRUE(around["entries"][2]["me"]);
}

TEST_P(ApiTest, PeriodsFollowTheServersUtcClock) {
  ApiHarness api(NewBackend());
  std::string a = Token(api.SignIn("device-aaaa"));
  ASSERT_EQ(api.Call("POST", kScores, a, R"({"score":400,"request_id":"w1"})").Status, 200);
  // The starting clock is therefore Wednesday noon UTC: 13 hours cross midnight but not the end of
  // the week.
  api.now += 13 * 3600 * 1000;  // Thursday 01:00: a new day, the same week
  // The jump has outlived the hour of the old access token. The device is the same, so the account
  // and its scores are too.
  a = Token(api.SignIn("device-aaaa"));
  EXPECT_EQ(api.Call("GET", kScores + "/me?span=daily", a).Status, 404);
  EXPECT_EQ(api.Json(api.Call("GET", kScores + "/me?span=weekly", a))["score"], 400);
  ASSERT_EQ(api.Call("POST", kScores, a, R"({"score":100,"request_id":"w2"})").Status, 200);
  EXPECT_EQ(api.Json(api.Call("GET", kScores + "/me?span=daily", a))["score"], 100);
  // 100 is the best of the new day but not of the week, where the 400 of the day before still
  // stands. Each span keeps its own best.
  EXPECT_EQ(api.Json(api.Call("GET", kScores + "/me?span=weekly", a))["score"], 400);
  api.now += 4 * 86400 * 1000;  // Monday: a new week
  a = Token(api.SignIn("device-aaaa"));
  EXPECT_EQ(api.Call("GET", kScores + "/me?span=weekly", a).Status, 404);
  // Without a span the best of all time is asked for, and that does not end with the week.
  EXPECT_EQ(api.Json(api.Call("GET", kScores + "/me", a))["score"], 400);
}

TEST_P(ApiTest, ARetriedRequestIdCountsOnce) {
  ApiHarness api(NewBackend());
  std::string a = Token(api.SignIn("device-aaaa"));
  auto first = api.Json(api.Call("POST", kScores, a, R"({"score":40,"request_id":"same"})"));
  // The retry carries a higher score than the first report. A lower one would leave the best at 40
  // even if it were counted.
  auto retry = api.Json(api.Call("POST", kScores, a, R"({"score":800,"request_id":"same"})"));
  EXPECT_FALSE(first["duplicate"]);
  EXPECT_TRUE(retry["duplicate"]);
  EXPECT_EQ(api.Json(api.Call("GET", kScores + "/me", a))["score"], 40);
}

// Each keyed write once, then its retry, the key with another request, and another account's use
// of the same key.
TEST_P(ApiTest, AKeyedWriteIsAppliedOnceAndItsRetryGetsTheFirstAnswer) {
  ApiHarness api(NewBackend());
  std::string a = Token(api.SignIn("device-aaaa"));
  std::string b = Token(api.SignIn("device-bbbb"));
  // Body is sent twice under one key; Other goes to the same target under that key but with
  // different content. Where there is a request_id, Other has a new one, so it is the key that
  // refuses it and not the repeated id.
  struct Case {
    std::string Method, Target, Body, Other;
    std::map<std::string, std::string> Headers;
    int Status;
  };
  const std::map<std::string, std::string> slot{{"x-played-time-ms", "100"}};
  const Case cases[] = {
      {"PUT", "/v1/slots/CWSave/data", "first save", "another save", slot, 201},
      {"POST",
       kScores,
       R"({"score":40,"request_id":"s1"})",
       R"({"score":41,"request_id":"s2"})",
       {},
       200},
      {"POST",
       kProgress,
       R"({"value":100,"request_id":"p1"})",
       R"({"value":50,"request_id":"p2"})",
       {},
       200},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Target);
    auto headers = c.Headers;
    // Gives key-0, key-1 and key-2 in the order of `cases`. The late retry further down names
    // key-0 outright, so the slot write has to stay first.
    headers["idempotency-key"] = "key-" + std::to_string(n++);
    auto first = api.Call(c.Method, c.Target, a, c.Body, headers);
    ASSERT_EQ(first.Status, c.Status) << first.Body;
    api.now += 1000;  // a retry later on: the first answer, not a new one
    auto retry = api.Call(c.Method, c.Target, a, c.Body, headers);
    EXPECT_EQ(retry.Status, first.Status);
    EXPECT_EQ(retry.Body, first.Body);
    auto other = api.Call(c.Method, c.Target, a, c.Other, headers);
    EXPECT_EQ(other.Status, 409);
    // A slot conflict is a 409 as well; the text tells that this one is about the key.
    EXPECT_NE(other.Body.find("Idempotency-Key"), std::string::npos) << other.Body;
    // Keys are each account's own.
    EXPECT_EQ(api.Call(c.Method, c.Target, b, c.Body, headers).Status, c.Status);
  }
  // Applied once: one version, and the score the first one.
  EXPECT_EQ(api.Json(api.Call("GET", "/v1/slots/CWSave", a))["version"], 1);
  EXPECT_EQ(api.Call("GET", "/v1/slots/CWSave/data", a).Body, "first save");
  // The refused request carried 41, which would be the best here had it been stored.
  EXPECT_EQ(api.Json(api.Call("GET", kScores + "/me", a))["score"], 40);

  // A retry after the key expired meets the slot's own rule instead: the stored slot stays.
  api.now += 25LL * 3600 * 1000;
  // The jump of 25 hours has outlived the access token as well as the key.
  a = Token(api.SignIn("device-aaaa"));
  auto late = api.Call("PUT", "/v1/slots/CWSave/data", a, "first save",
                       {{"x-played-time-ms", "100"}, {"idempotency-key", "key-0"}});
  // The played time of 100 equals the stored one and there is no If-Match. An equal time does not
  // win, so the slot stays at version 1.
  EXPECT_EQ(late.Status, 409);
  EXPECT_EQ(api.Json(late)["slot"]["version"], 1);
  // Played time 200 would beat the stored 100, so the 400 is for the space in the key.
  EXPECT_EQ(api.Call("PUT", "/v1/slots/CWSave/data", a, "x",
                     {{"x-played-time-ms", "200"}, {"idempotency-key", "no spaces"}})
                .Status,
            400);
}

TEST_P(ApiTest, SlotConflictsAreDecidedByTheLongerPlayedTime) {
  ApiHarness api(NewBackend());
  std::string phone1 = Token(api.SignIn("device-aaaa"));
  ASSERT_EQ(PutSlot(api, phone1, "v1", 1000).Status, 201);
  auto meta = api.Call("GET", "/v1/slots/CWSave", phone1);
  // The ETag is the version number in quotes, and it is the first header of the answer. It goes
  // back unchanged as If-Match.
  ASSERT_EQ(meta.Headers.at(0), (std::pair<std::string, std::string>{"ETag", "\"1\""}));
  ASSERT_EQ(PutSlot(api, phone1, "v2", 2000, "\"1\"").Status, 200);

  // A second writer that read version 1 and played less: it loses, and learns what is stored.
  auto lost = PutSlot(api, phone1, "stale", 1500, "\"1\"");
  EXPECT_EQ(lost.Status, 409);
  EXPECT_EQ(ErrorCode(lost), "conflict");
  // The refusal carries the stored slot's details, so the loser can see version 2 and its 2000 ms
  // without another request.
  EXPECT_EQ(api.Json(lost)["slot"]["version"], 2);
  EXPECT_EQ(api.Json(lost)["slot"]["played_time_ms"], 2000);
  EXPECT_EQ(api.Call("GET", "/v1/slots/CWSave/data", phone1).Body, "v2");

  // One that played longer wins although its version is stale.
  auto won = PutSlot(api, phone1, "longer", 5000, "\"1\"");
  EXPECT_EQ(won.Status, 200);
  EXPECT_EQ(api.Json(won)["version"], 3);
  auto data = api.Call("GET", "/v1/slots/CWSave/data", phone1);
  EXPECT_EQ(data.Body, "longer");
  EXPECT_EQ(data.ContentType, "application/octet-stream");

  // No If-Match on an existing slot is a write from someone who never read it.
  EXPECT_EQ(PutSlot(api, phone1, "blind", 10, "").Status, 409);
  // If-Match 3 still fits, which shows that the refused writes before it used up no version
  // number.
  ASSERT_EQ(PutSlot(api, phone1, "v4", 6000, "\"3\"").Status, 200);
  auto versions = api.Json(api.Call("GET", "/v1/slots/CWSave/versions", phone1))["versions"];
  // Four writes were accepted and the newest three are kept: 4, 3 and 2. Version 1 is gone, hence
  // the 404 below.
  ASSERT_EQ(versions.size(), 3u);
  EXPECT_EQ(api.Call("GET", "/v1/slots/CWSave/versions/2/data", phone1).Body, "v2");
  EXPECT_EQ(api.Call("GET", "/v1/slots/CWSave/versions/1/data", phone1).Status, 404);
}

// Each refused with a clear error and nothing stored.
TEST_P(ApiTest, BadInputIsRefusedAndStoresNothing) {
  ApiHarness api(NewBackend());
  std::string a = Token(api.SignIn("device-aaaa"));
  // `what` names the case in a failure message, as several cases share a target and a status.
  struct Case {
    const char* what;
    std::string method, target, body;
    std::map<std::string, std::string> headers;
    int status;
  };
  const std::map<std::string, std::string> slotHeaders{{"x-played-time-ms", "10"}};
  // A case should break one rule and be right otherwise, or its status proves nothing. For
  // example, 4000 and 4000000000 are both multiples of 4, so they are refused for their size and
  // not by the rule that stops 6.
  const Case cases[] = {
      {"malformed JSON", "POST", kScores, R"({"score": 4,)", {}, 400},
      {"not an object", "POST", kScores, "[4]", {}, 400},
      {"score as text", "POST", kScores, R"({"score":"4","request_id":"x"})", {}, 400},
      {"score as float", "POST", kScores, R"({"score":4.5,"request_id":"x"})", {}, 400},
      {"no request id", "POST", kScores, R"({"score":4})", {}, 400},
      {"not a multiple of 4", "POST", kScores, R"({"score":6,"request_id":"x"})", {}, 400},
      {"negative", "POST", kScores, R"({"score":-4,"request_id":"x"})", {}, 400},
      {"too much for the run",
       "POST",
       kScores,
       R"({"score":4000,"request_id":"x","run_seconds":10})",
       {},
       400},
      {"too much for any run",
       "POST",
       kScores,
       R"({"score":4000000000,"request_id":"x"})",
       {},
       400},
      {"unknown board",
       "POST",
       "/v1/leaderboards/nope/scores",
       R"({"score":4,"request_id":"x"})",
       {},
       404},
      {"SQL in a request id",
       "POST",
       kScores,
       R"({"score":4,"request_id":"x'; DROP TABLE best_scores;--"})",
       {},
       400},
      {"progress over 100", "POST", kProgress, R"({"value":101,"request_id":"x"})", {}, 400},
      {"unknown achievement",
       "POST",
       "/v1/achievements/x'--/progress",
       R"({"value":1,"request_id":"x"})",
       {},
       404},
      {"SQL in a slot name", "PUT", "/v1/slots/CW'%3B%20DROP%20TABLE%20slot_versions/data", "d",
       slotHeaders, 400},
      {"slot without played time", "PUT", "/v1/slots/CWSave/data", "d", {}, 400},
      {"played time not a number",
       "PUT",
       "/v1/slots/CWSave/data",
       "d",
       {{"x-played-time-ms", "1e3"}},
       400},
      {"bad If-Match",
       "PUT",
       "/v1/slots/CWSave/data",
       "d",
       {{"x-played-time-ms", "1"}, {"if-match", "W/x"}},
       400},
      {"bad cursor", "GET", kScores + "?cursor=1_2", "", {}, 400},
      {"bad span", "GET", kScores + "?span=monthly", "", {}, 400},
      {"page too large", "GET", kScores + "?limit=1000", "", {}, 400},
      {"no such route", "GET", "/v1/admin", "", {}, 404},
  };
  for (const Case& c : cases) {
    auto r = api.Call(c.method, c.target, a, c.body, c.headers);
    EXPECT_EQ(r.Status, c.status) << c.what << ": " << r.Body;
    EXPECT_FALSE(json::parse(r.Body)["error"]["message"].get<std::string>().empty()) << c.what;
  }
  // Reads back what the refused requests aimed at: no score, no slot and no progress.
  EXPECT_EQ(api.Call("GET", kScores + "/me", a).Status, 404);
  EXPECT_EQ(api.Json(api.Call("GET", "/v1/slots", a))["slots"].size(), 0u);
  EXPECT_EQ(api.Json(api.Call("GET", "/v1/achievements", a))["achievements"][0]["progress"], 0);
  auto signIn =
      api.Call("POST", "/v1/auth/device", "", R"({"device_id":"short","device_secret":"s"})");
  EXPECT_EQ(signIn.Status, 400);
}

TEST_P(ApiTest, FloodsAreHeldToTheLimitsWithRetryAfter) {
  Api::Settings limits = ApiHarness::Lenient();
  // Chosen so that one limit is met at a time: the sign-in and the 15 reads make 16 requests,
  // under the address's 30 but over the account's 10.
  limits.PerAddressPerMinute = 30;
  limits.PerAccountPerMinute = 10;
  limits.SignInPerAddressPerMinute = 3;
  ApiHarness api(NewBackend(), limits);
  std::string a = Token(api.SignIn("device-aaaa"));
  int ok = 0, limited = 0;
  HttpResponse last;
  for (int i = 0; i < 15; ++i) {
    // The clock stands still in this loop, so nothing refills: the first ten pass and the other
    // five are refused, the last among them.
    last = api.Call("GET", "/v1/slots", a);
    (last.Status == 200 ? ok : limited)++;
  }
  EXPECT_EQ(ok, 10);  // the account's limit bites before the address's
  EXPECT_EQ(last.Status, 429);
  EXPECT_EQ(ErrorCode(last), "rate_limited");
  ASSERT_EQ(last.Headers.at(0).first, "Retry-After");
  // stoi throws unless the value begins with a number. At least 1, as 0 would tell the client to
  // come back at once.
  EXPECT_GE(std::stoi(last.Headers.at(0).second), 1);

  // Sign-ins from one address, each a new device: the sign-in limit.
  int signIns = 0;
  for (int i = 0; i < 6; ++i) {
    json body{{"device_id", "flood-" + std::to_string(1000 + i)},
              {"device_secret", std::string(43, 'f')}};
    // Adds 1 for each sign-in let through. The address is another one than before, so the sign-in
    // at the top has not used up any of its three.
    signIns += api.Call("POST", "/v1/auth/device", "", body.dump(), {}, "10.0.0.9").Status == 200;
  }
  EXPECT_EQ(signIns, 3);
  api.now += 60 * 1000;  // a minute later the bucket has refilled
  EXPECT_EQ(api.Call("GET", "/v1/slots", a).Status, 200);
}

TEST_P(ApiTest, ARestartedServerKeepsTokensScoresAndRanks) {
  ApiHarness api(NewBackend());
  json a = api.SignIn("device-aaaa");
  std::string b = Token(api.SignIn("device-bbbb"));
  // Both accounts use request_id "1" and both scores count: ids are told apart by account.
  api.Call("POST", kScores, Token(a), R"({"score":80,"request_id":"1"})");
  api.Call("POST", kScores, b, R"({"score":120,"request_id":"1"})");
  ASSERT_EQ(PutSlot(api, b, "profile", 10).Status, 201);
  api.Restart();
  // A's access token dates from before the restart. B's 120 is above A's 80, so A is second.
  EXPECT_EQ(api.Json(api.Call("GET", kScores + "/me", Token(a)))["rank"], 2);
  EXPECT_EQ(api.Json(api.Call("GET", kScores + "/me?span=daily", b))["rank"], 1);
  EXPECT_EQ(api.Call("GET", "/v1/slots/CWSave/data", b).Body, "profile");
  auto refreshed =
      api.Call("POST", "/v1/auth/refresh", "", json{{"refresh_token", a["refresh_token"]}}.dump());
  EXPECT_EQ(refreshed.Status, 200);
}

}  // namespace

// What travels: each code's name and status read back as that code, and a status no code has
// (a proxy's) as the nearest kind.
TEST(ApiErrorTest, EachCodesNameAndStatusReadBackAsItself) {
  using Code = ApiError::Code;
  const std::pair<Code, int> codes[] = {{Code::BadRequest, 400}, {Code::NotSignedIn, 401},
                                        {Code::NotFound, 404},   {Code::Conflict, 409},
                                        {Code::TooLarge, 413},   {Code::RateLimited, 429},
                                        {Code::Failed, 500}};
  std::set<std::string> names;
  for (auto [code, status] : codes) {
    EXPECT_EQ(ApiError::HttpStatusOf(code), status);
    EXPECT_EQ(ApiError::CodeOfStatus(status), code) << status;
    EXPECT_EQ(ApiError::CodeNamed(ApiError::NameOf(code)), code) << ApiError::NameOf(code);
    names.insert(ApiError::NameOf(code));
    const json body = json::parse(ApiError(code, "why").Body());
    // Compares the whole object, so a field added to the error body fails here as well.
    EXPECT_EQ(body, (json{{"error", {{"code", ApiError::NameOf(code)}, {"message", "why"}}}}));
  }
  EXPECT_EQ(names.size(), std::size(codes));
  EXPECT_EQ(ApiError::CodeNamed("teapot"), std::nullopt);
  // An unlisted status in the 400s counts as the request's fault; other unlisted ones, a redirect
  // included, read as Failed.
  EXPECT_EQ(ApiError::CodeOfStatus(418), Code::BadRequest);
  EXPECT_EQ(ApiError::CodeOfStatus(502), Code::Failed);
  EXPECT_EQ(ApiError::CodeOfStatus(302), Code::Failed);
}

namespace {

// Requests from many threads at once: on a thread-safe store they run side by side, and no
// offer to the ranks is lost between a store write and the next read.
TEST_P(ApiTest, ConcurrentSubmitsAllReachTheRanks) {
  // Reopening the unnamed namespace reaches the ApiTest declared above, since within one source
  // file it is the same namespace.
  ApiHarness api(NewBackend());
  constexpr int kThreads = 8, kEach = 12;
  std::vector<std::string> tokens;
  for (int i = 0; i < kThreads; ++i)
    tokens.push_back(Token(api.SignIn("device-c" + std::to_string(1000 + i))));
  std::vector<std::thread> threads;
  std::atomic<int> failed{0};
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop goes on changing it; the rest is by reference and
    // outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int n = 1; n <= kEach; ++n) {
        // Scores never tie and rise with n: thread 0 starts at 4 * 8 = 32 and thread 7 ends at 4 *
        // (12 * 8 + 7) = 412. All are multiples of 4, as the board demands.
        json s{{"score", 4 * (n * kThreads + t)}, {"request_id", "c" + std::to_string(n)}};
        if (api.Call("POST", kScores, tokens[t], s.dump()).Status != 200) ++failed;
        if (api.Call("GET", kScores + "?limit=3", tokens[t]).Status != 200) ++failed;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failed, 0);
  json page = api.Json(api.Call("GET", kScores + "?limit=100", tokens[0]));
  // One row for each player, not for each of the 96 reports.
  ASSERT_EQ(page["entries"].size(), static_cast<size_t>(kThreads));
  for (int r = 0; r < kThreads; ++r) {
    // Each thread's best is its last report; the highest thread index is first.
    EXPECT_EQ(page["entries"][r]["score"], 4 * (kEach * kThreads + kThreads - 1 - r)) << r;
  }
}

}  // namespace
