/*
 * Writes a recorded run as lines of JSON and reads it back, plain or compressed with zlib. The
 * first line holds the state at the start, the second the profile, and the rest are answers and
 * frames, with each frame's input and answers after it. Encode packs what Text builds; Decode
 * unpacks within a size limit and hands the text to Parse, which fills its output only when the
 * whole record is good. ReplayLines turns the frames into InputFile lines for a replay. Text,
 * Parse and ReplayLines add up time from the header's UnscaledTime in the same way, so that their
 * sums agree to the last bit.
 */
#include "RunRecord.h"

#include <zlib.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "NumberText.h"

namespace {

using Json = nlohmann::json;
// Written as "run" in the header. ReadHeader refuses any other number, so raising it shuts out the
// records written before.
constexpr int kFormat = 1;

// Indexed by the value of GamesStatus, so the order must follow the enum. The names stand in
// written records: renaming one makes ReadAnswer refuse the records that hold the old name.
constexpr const char* kStatusNames[] = {"success",     "not_active",           "not_signed_in",
                                        "canceled",    "network_error",        "not_found",
                                        "bad_request", "saved_games_disabled", "failed"};

// Shortest text that reads back as the same double ("-0" would read back as the integer 0).
std::string Number(double v) {
  if (v == 0.0 && std::signbit(v)) return "-0.0";
  return NumberText::Shortest(v);
}
// Widening a float to double is exact, so the text gives the same float back: 0.1f goes out as
// 0.10000000149011612, not as 0.1.
std::string Number(float v) { return Number(static_cast<double>(v)); }

bool IsFinite(const Json& v) { return v.is_number() && std::isfinite(v.get<double>()); }

// A float field that must come back bit for bit: a double that is exactly a float.
bool ReadFloat(const Json& j, const char* key, float& out) {
  if (!j.contains(key) || !IsFinite(j[key])) return false;
  const double d = j[key].get<double>();
  // Well under the largest float, about 3.4e38, so the cast cannot overflow.
  if (std::abs(d) > 1e30) return false;
  out = static_cast<float>(d);
  return true;
}
bool ReadDouble(const Json& j, const char* key, double& out) {
  if (!j.contains(key) || !IsFinite(j[key])) return false;
  out = j[key].get<double>();
  return true;
}
bool ReadBool(const Json& j, const char* key, bool& out) {
  if (!j.contains(key) || !j[key].is_boolean()) return false;
  out = j[key].get<bool>();
  return true;
}
// A number written with a fraction, even 1.0, is no integer to the parser and is refused. Like the
// readers above, this one sets `out` only on success, so a caller's default survives a failure.
bool ReadInt(const Json& j, const char* key, int64_t& out) {
  if (!j.contains(key) || !j[key].is_number_integer()) return false;
  out = j[key].get<int64_t>();
  return true;
}

// Built in two parts: whole numbers, flags and texts through Json, then the floating-point values
// by hand through Number.
std::string Header(const RunRecord& r) {
  const Time& c = r.At.Clocks;
  const Input::State& p = r.At.Pointer;
  Json input = {{"held", p.PointerHeld},      {"was_held", p.WasHeld},     {"back", p.BackHeld},
                {"back_was", p.BackWasHeld},  {"back_taken", p.BackTaken}, {"pause", p.PauseHeld},
                {"pause_was", p.PauseWasHeld}};
  Json head = {{"run", kFormat},        {"version", r.Version},     {"seed", r.Seed},
               {"scene", r.Scene},      {"board", r.Board},         {"score", r.Score},
               {"frame", c.FrameCount}, {"clock", r.At.ClockTicks}, {"signed_in", r.At.SignedIn},
               {"input", input},        {"random", r.At.Generator}};
  std::string s = head.dump(-1, ' ', false, Json::error_handler_t::replace);
  // Takes off the closing brace so that the fields below join the same object; the last piece of
  // text closes it again.
  s.pop_back();
  // Numbers that must read back exactly go out as their shortest exact text.
  s += ",\"time\":" + Number(c.UnscaledTime) + ",\"game_time\":" + Number(r.At.GameTime) +
       ",\"scene_game_time\":" + Number(c.GameTime) + ",\"fixed_time\":" + Number(r.At.FixedTime) +
       ",\"step\":" + Number(r.At.Accumulator) + ",\"delta\":" + Number(c.DeltaTime) +
       ",\"unscaled_delta\":" + Number(c.UnscaledDeltaTime) +
       ",\"fixed_delta\":" + Number(c.FixedDeltaTime) + ",\"scale\":" + Number(c.TimeScale) +
       ",\"pointer\":[" + Number(p.Pointer.x) + "," + Number(p.Pointer.y) + "],\"steer\":[" +
       Number(p.Steer.x) + "," + Number(p.Steer.y) + "]}";
  return s;
}

// Fills `r` as it goes, so an error leaves it half set; Parse passes a record of its own and drops
// it then. In each check the test for presence and type comes before the read, because reading a
// missing key of a const Json is undefined and get throws on a wrong type. Extra fields are not
// refused here, unlike in the lines that follow the header.
std::optional<std::string> ReadHeader(const Json& j, RunRecord& r) {
  if (!j.is_object() || !j.contains("run")) return "not a run record";
  if (j["run"] != kFormat) return "a run record of a format this game does not read";
  int64_t seed = 0, scene = 0, score = 0;
  if (!j.contains("version") || !j["version"].is_string() ||
      j["version"].get<std::string>().empty() || j["version"].get<std::string>().size() > 64)
    return "the header needs \"version\"";
  r.Version = j["version"].get<std::string>();
  // Read as 64 bits and checked before the cast, so that a seed such as 4294967296 is refused and
  // does not wrap to 0.
  if (!ReadInt(j, "seed", seed) || seed < 0 || seed > 0xffffffffLL)
    return "the header needs \"seed\"";
  r.Seed = static_cast<uint32_t>(seed);
  if (!ReadInt(j, "scene", scene) || scene < 0 || scene > 10000)
    return "the header needs \"scene\"";
  r.Scene = static_cast<int>(scene);
  if (!j.contains("board") || !j["board"].is_string() || j["board"].get<std::string>().size() > 100)
    return "the header needs \"board\"";
  r.Board = j["board"].get<std::string>();
  if (!ReadInt(j, "score", score)) return "the header needs \"score\"";
  r.Score = score;
  Time& c = r.At.Clocks;
  if (!ReadInt(j, "frame", c.FrameCount) || c.FrameCount < 0) return "the header needs \"frame\"";
  if (!ReadInt(j, "clock", r.At.ClockTicks) || r.At.ClockTicks < 0)
    return "the header needs \"clock\"";
  if (!ReadBool(j, "signed_in", r.At.SignedIn)) return "the header needs \"signed_in\"";
  if (!ReadDouble(j, "time", c.UnscaledTime) || c.UnscaledTime < 0 ||
      !ReadDouble(j, "game_time", r.At.GameTime) || !ReadDouble(j, "scene_game_time", c.GameTime) ||
      !ReadDouble(j, "fixed_time", r.At.FixedTime) || !ReadDouble(j, "step", r.At.Accumulator) ||
      !ReadFloat(j, "delta", c.DeltaTime) || !ReadFloat(j, "unscaled_delta", c.UnscaledDeltaTime) ||
      !ReadFloat(j, "fixed_delta", c.FixedDeltaTime) || !ReadFloat(j, "scale", c.TimeScale))
    return "the header's clocks need numbers";
  // A time scale of 0 is accepted, a fixed step of 0 is not.
  if (!(c.FixedDeltaTime > 0.0f) || c.TimeScale < 0.0f || r.At.Accumulator < 0.0 ||
      r.At.Accumulator > 1.0)
    return "the header's clocks are out of range";
  if (!j.contains("random") || !j["random"].is_string() ||
      j["random"].get<std::string>().size() > 20000)
    return "the header needs \"random\"";
  r.At.Generator = j["random"].get<std::string>();
  Input::State& p = r.At.Pointer;
  // A missing "input" becomes a null value, which the is_object test below turns into the error.
  const Json& in = j.contains("input") ? j["input"] : Json();
  if (!in.is_object() || !ReadBool(in, "held", p.PointerHeld) ||
      !ReadBool(in, "was_held", p.WasHeld) || !ReadBool(in, "back", p.BackHeld) ||
      !ReadBool(in, "back_was", p.BackWasHeld) || !ReadBool(in, "back_taken", p.BackTaken) ||
      !ReadBool(in, "pause", p.PauseHeld) || !ReadBool(in, "pause_was", p.PauseWasHeld))
    return "the header needs \"input\"";
  for (const auto& [key, v] : {std::pair{"pointer", &p.Pointer}, std::pair{"steer", &p.Steer}}) {
    if (!j.contains(key) || !j[key].is_array() || j[key].size() != 2 || !IsFinite(j[key][0]) ||
        !IsFinite(j[key][1]) || std::abs(j[key][0].get<double>()) > 1e30 ||
        std::abs(j[key][1].get<double>()) > 1e30)
      return std::string("the header needs \"") + key + "\"";
    *v = {static_cast<float>(j[key][0].get<double>()), static_cast<float>(j[key][1].get<double>())};
  }
  return std::nullopt;
}

// The shape of each value keeps its type: an int32_t goes out as a bare number, a float as
// {"float":0.5}, a text as a JSON string. JSON has no NaN or infinity, so a float that is not
// finite goes out as null.
std::string ProfileLine(const RunRecord& r) {
  std::string s = "{\"profile\":{";
  bool first = true;
  for (const auto& [key, value] : r.Profile) {
    if (!first) s += ',';
    s.append(Json(key).dump(-1, ' ', false, Json::error_handler_t::replace)).append(":");
    first = false;
    if (const auto* i = std::get_if<int32_t>(&value))
      s += std::to_string(*i);
    else if (const auto* f = std::get_if<float>(&value))
      s += "{\"float\":" + (std::isfinite(*f) ? Number(*f) : std::string("null")) + "}";
    else
      s += Json(std::get<std::string>(value)).dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  return s + "}}";
}

// Tells the type from the shape ProfileLine gave the value. A bare 1.5 fits none of the three and
// is refused, since a float must come in its wrapper.
std::optional<std::string> ReadProfile(const Json& j, RunRecord& r) {
  if (!j.is_object() || j.size() != 1 || !j.contains("profile") || !j["profile"].is_object())
    return "the second line needs the \"profile\"";
  for (auto it = j["profile"].begin(); it != j["profile"].end(); ++it) {
    const Json& v = it.value();
    if (v.is_number_integer()) {
      const int64_t i = v.get<int64_t>();
      if (i < INT32_MIN || i > INT32_MAX) return "profile value \"" + it.key() + "\" is too large";
      r.Profile.emplace_back(it.key(), static_cast<int32_t>(i));
    } else if (v.is_object() && v.size() == 1 && v.contains("float")) {
      // A value the profile held as not a number goes back as one.
      float f = std::nanf("");
      if (!v["float"].is_null() && !ReadFloat(v, "float", f))
        return "profile value \"" + it.key() + "\" needs a float";
      r.Profile.emplace_back(it.key(), f);
    } else if (v.is_string()) {
      r.Profile.emplace_back(it.key(), v.get<std::string>());
    } else {
      return "profile value \"" + it.key() + "\" is not a number or a text";
    }
  }
  return std::nullopt;
}

// The status needs no escaping, as it is one of the fixed names; the other text goes through Json.
std::string AnswerLine(const RunRecord::Answer& a) {
  return "{\"answer\":" + Json(a.Of).dump(-1, ' ', false, Json::error_handler_t::replace) +
         ",\"status\":\"" + RunRecord::StatusName(a.Status) + "\"}";
}

// The caller must have seen that "answer" is there, as it is read without a check. A size of 2
// then leaves room for "status" and nothing else.
std::optional<std::string> ReadAnswer(const Json& j, RunRecord::Answer& a) {
  if (j.size() != 2 || !j["answer"].is_string() || !j.contains("status") ||
      !j["status"].is_string() || j["answer"].get<std::string>().size() > 64)
    return "an answer needs \"answer\" and \"status\"";
  auto status = RunRecord::StatusNamed(j["status"].get<std::string>());
  if (!status) return "an answer's \"status\" is not one the service gives";
  a.Of = j["answer"].get<std::string>();
  a.Status = *status;
  return std::nullopt;
}

}  // namespace

// A value past the table, or a negative one, which turns into a huge size_t, gives "failed".
const char* RunRecord::StatusName(GamesStatus status) {
  const auto i = static_cast<size_t>(status);
  return i < std::size(kStatusNames) ? kStatusNames[i] : "failed";
}

// The place in the table is the enum's value. An unknown name gives nothing and not Failed, so
// that ReadAnswer can refuse it.
std::optional<GamesStatus> RunRecord::StatusNamed(std::string_view name) {
  for (size_t i = 0; i < std::size(kStatusNames); ++i)
    if (name == kStatusNames[i]) return static_cast<GamesStatus>(i);
  return std::nullopt;
}

// Sets the record's keys only; a key the store holds besides them is not removed here.
void RunRecord::SetProfile(ProfileStore& profile) const {
  for (const auto& [key, value] : Profile) SetValue(profile, key, value);
}

void RunRecord::SetValue(ProfileStore& profile, const std::string& key,
                         const ProfileStore::Value& value) {
  if (const auto* i = std::get_if<int32_t>(&value))
    profile.SetInt(key, *i);
  else if (const auto* f = std::get_if<float>(&value))
    profile.SetFloat(key, *f);
  else
    profile.SetString(key, std::get<std::string>(value));
}

// A Frame stands for Count frames of equal length in a row, so the entries in Frames are not the
// number of frames.
int64_t RunRecord::FrameCount() const {
  int64_t n = 0;
  for (const Frame& f : Frames) n += f.Count;
  return n;
}

double RunRecord::Seconds() const {
  double t = 0.0;
  for (const Frame& f : Frames)
    for (int64_t i = 0; i < f.Count; ++i) t += static_cast<double>(f.Seconds);
  return t;
}

std::string RunRecord::Text() const {
  std::string s = Header(*this) + "\n" + ProfileLine(*this) + "\n";
  for (const Answer& a : OpeningAnswers) s += AnswerLine(a) + "\n";
  double t = At.Clocks.UnscaledTime;
  for (const Frame& f : Frames) {
    s += "{\"f\":" + Number(f.Seconds);
    // A count of 1 and an uncovered frame are left out, and Parse takes them as the defaults.
    // Three covered frames of 0.0625 s become {"f":0.0625,"n":3,"ad":true} and move t from 1 to
    // 1.1875.
    if (f.Count != 1) s += ",\"n\":" + std::to_string(f.Count);
    if (f.Covered) s += ",\"ad\":true";
    s += "}\n";
    // Added one frame at a time, never as Count times the length: each addition rounds, and Parse
    // compares the times exactly. In doubles, 0.1 added ten times gives 0.9999999999999999, not 1.
    for (int64_t i = 0; i < f.Count; ++i) t += static_cast<double>(f.Seconds);
    // A copy, stamped with the end of the last of the Count frames; the time kept in the record's
    // own line is not used.
    for (InputFile::Line line : f.Input) {
      line.T = t;
      s += InputFile::Format(line) + "\n";
    }
    for (const Answer& a : f.Answers) s += AnswerLine(a) + "\n";
  }
  return s;
}

// The first two lines are known by their place, the later ones by their fields: "answer", then
// "f", and what is left must be an input line. A blank line is an error here, while
// InputFile::Parse skips it.
std::optional<std::string> RunRecord::Parse(std::string_view text, RunRecord& out) {
  if (text.size() > kMaxTextBytes) return "the record is larger than a run record can be";
  RunRecord r;
  size_t number = 0;
  int64_t frames = 0;
  double t = 0.0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (++number > kMaxLines) return "the record has more lines than a run record can";
    auto fail = [&](const std::string& what) {
      return "line " + std::to_string(number) + ": " + what;
    };
    const Json j = Json::parse(raw, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
    if (number == 1) {
      if (auto error = ReadHeader(j, r)) return fail(*error);
      t = r.At.Clocks.UnscaledTime;
      continue;
    }
    if (number == 2) {
      if (auto error = ReadProfile(j, r)) return fail(*error);
      continue;
    }
    // Answers before the first frame belong to the opening, later ones to the newest frame.
    if (j.contains("answer")) {
      Answer a;
      if (auto error = ReadAnswer(j, a)) return fail(*error);
      (r.Frames.empty() ? r.OpeningAnswers : r.Frames.back().Answers).push_back(std::move(a));
      continue;
    }
    if (j.contains("f")) {
      Frame f;
      int64_t count = 1;
      if (!ReadFloat(j, "f", f.Seconds) || f.Seconds < 0.0f || f.Seconds > kMaxFrameSeconds)
        return fail("a frame's \"f\" needs its length, 0 to 0.1 s");
      if (j.contains("n") && (!ReadInt(j, "n", count) || count < 1 || count > (1 << 24)))
        return fail("a frame's \"n\" needs a count from 1 on");
      if (j.contains("ad") && !ReadBool(j, "ad", f.Covered))
        return fail("\"ad\" needs true or false");
      // Each contains adds 0 or 1, so the size must be that of the known fields: with "f" and "n"
      // it is 2, and a third field fails.
      if (j.size() != 1u + j.contains("n") + j.contains("ad"))
        return fail("unknown field in a frame");
      f.Count = count;
      frames += count;
      // Checked before the loop below, which runs once per frame: without the limit of 16777216
      // for the whole record, a few short lines could keep it busy for very long.
      if (frames > (int64_t{1} << 24)) return fail("more frames than a run record can hold");
      for (int64_t i = 0; i < count; ++i) t += static_cast<double>(f.Seconds);
      r.Frames.push_back(std::move(f));
      continue;
    }
    if (r.Frames.empty()) return fail("input before the first frame");
    InputFile::Line line;
    if (auto error = InputFile::ParseLine(raw, line)) return fail(*error);
    using Kind = InputFile::Line::Kind;
    // Frame lines come in the shorter "f" form here, and the clock stands in the header.
    if (line.What == Kind::Frame || line.What == Kind::Clock || line.What == Kind::Press)
      return fail("a run record holds no such input line");
    // An input line belongs to the frame above it and bears that frame's end.
    if (line.T != t) return fail("\"t\" is not the end of its frame");
    line.Number = static_cast<int>(number);
    r.Frames.back().Input.push_back(std::move(line));
  }
  // Catches an empty text and a header alone. A record with no frames after its profile is
  // accepted.
  if (number < 2) return "the record ends before its profile";
  out = std::move(r);
  return std::nullopt;
}

// Undoes the grouping: a Frame with a Count of 3 and one input line gives three frame lines and
// then the input. `covered` gets one entry for each frame line and none for input, so it is
// indexed by frame, not by line.
std::vector<InputFile::Line> RunRecord::ReplayLines(std::vector<bool>& covered) const {
  std::vector<InputFile::Line> lines;
  covered.clear();
  double t = At.Clocks.UnscaledTime;
  for (const Frame& f : Frames) {
    for (int64_t i = 0; i < f.Count; ++i) {
      t += static_cast<double>(f.Seconds);
      InputFile::Line frame;
      frame.What = InputFile::Line::Kind::Frame;
      frame.FrameSeconds = f.Seconds;
      frame.T = t;
      lines.push_back(frame);
      covered.push_back(f.Covered);
    }
    for (const InputFile::Line& line : f.Input) lines.push_back(line);
  }
  return lines;
}

std::vector<uint8_t> RunRecord::Encode() const {
  const std::string text = Text();
  // The most zlib may need for this much text, so the buffer is large enough; compress2 then sets
  // `size` to what it used. A failure gives an empty vector.
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()),
                static_cast<uLong>(text.size()), Z_BEST_COMPRESSION) != Z_OK)
    return {};
  out.resize(size);
  return out;
}

std::optional<std::string> RunRecord::Decode(std::string_view bytes, RunRecord& out) {
  if (bytes.size() > kMaxBytes) return "the record is larger than a run record can be";
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return "cannot unpack the record";
  // The cast only fits zlib's pointer type; inflate reads this buffer and does not write to it.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  std::string text;
  char chunk[1 << 15];
  int result = Z_OK;
  // Unpacked a piece at a time, so that a small bomb stops at the limit.
  while (result == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    result = inflate(&z, Z_NO_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END) break;
    text.append(chunk, sizeof chunk - z.avail_out);
    // Tested after each piece of at most 32768 bytes, so the text passes the limit by no more than
    // that before the work stops. The stream must be ended on this way out too, or its memory
    // leaks.
    if (text.size() > kMaxTextBytes) {
      inflateEnd(&z);
      return "the record unpacks to more than a run record can be";
    }
    // The input is used up and the last piece was not filled, so nothing more can come: the stream
    // was cut short. A full piece may leave output waiting, and the loop goes round again.
    if (result == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;
  }
  // Bytes after the end of the stream are refused as well as a stream that never ends.
  const bool whole = result == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  if (!whole) return "the record is not a whole compressed run record";
  return Parse(text, out);
}
