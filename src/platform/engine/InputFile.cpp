/*
 * Turns JSON lines of input into Line values and back. Parse cuts a text into lines, ReadLine
 * checks the JSON object on each and fills a Line, and Parse then holds the times to their order.
 * Read puts file checks in front of Parse, ParseLine does the work for a single line, and Format
 * goes the other way. Errors come back as text, and the caller's output is assigned only after the
 * last check has passed.
 */
#include "InputFile.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "NumberText.h"

namespace {

using Json = nlohmann::json;

bool IsSeconds(const Json& v) {
  return v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() >= 0.0;
}

// The largest float is about 3.4e38, so a magnitude under 1e30 passes the later cast without
// overflow.
bool IsCoordinate(const Json& v) {
  return v.is_number() && std::isfinite(v.get<double>()) &&
         std::abs(v.get<double>()) < 1e30;  // stays a finite float
}

// The message for a line's content, or nothing when it is good.
std::optional<std::string> ReadLine(const Json& j, InputFile::Line& line) {
  using Kind = InputFile::Line::Kind;
  if (!j.is_object()) return "not a JSON object";
  if (!j.contains("t")) return "needs \"t\", the time in seconds";
  if (!IsSeconds(j["t"])) return "\"t\" needs a number of seconds from 0 on";
  line.T = j["t"].get<double>();

  // Exactly one kind may stand on a line, or the order of the branches below would pick one and
  // hide the other: a line with both "key" and "steer" counts 2 and is refused. The last branch
  // relies on this too: with no other kind there, "frame" must be.
  int kinds = 0;
  for (const char* k : {"pointer", "key", "steer", "press", "frame", "clock"})
    kinds += j.contains(k) ? 1 : 0;
  if (kinds != 1)
    return "needs one of \"pointer\", \"key\", \"steer\", \"press\", \"frame\" or \"clock\"";

  std::vector<std::string_view> allowed;
  if (j.contains("pointer")) {
    const Json& p = j["pointer"];
    if (p == "down")
      line.What = Kind::PointerDown;
    else if (p == "move")
      line.What = Kind::PointerMove;
    else if (p == "up")
      line.What = Kind::PointerUp;
    else
      return "\"pointer\" needs \"down\", \"move\" or \"up\"";
    bool hasX = j.contains("x"), hasY = j.contains("y");
    // A down or a move needs both coordinates; an up takes both or neither. An up with only "x"
    // enters through hasX and fails on the missing "y", while an up with neither passes and leaves
    // HasPosition false.
    if ((line.What != Kind::PointerUp || hasX || hasY) && !(hasX && hasY))
      return "\"pointer\": \"" + p.get<std::string>() + "\" needs \"x\" and \"y\"";
    if (hasX) {
      if (!IsCoordinate(j["x"]) || !IsCoordinate(j["y"])) return "\"x\" and \"y\" need numbers";
      line.Position = {static_cast<float>(j["x"].get<double>()),
                       static_cast<float>(j["y"].get<double>())};
      line.HasPosition = true;
    }
    allowed = {"t", "pointer", "x", "y"};
  } else if (j.contains("key")) {
    const bool back = j["key"] == "back";
    if (!back && j["key"] != "pause") return "\"key\" needs \"back\" or \"pause\"";
    if (!j.contains("down") || !j["down"].is_boolean())
      return "\"key\" needs \"down\": true or false";
    const bool down = j["down"].get<bool>();
    line.What =
        back ? (down ? Kind::BackDown : Kind::BackUp) : (down ? Kind::PauseDown : Kind::PauseUp);
    allowed = {"t", "key", "down"};
  } else if (j.contains("steer")) {
    const Json& d = j["steer"];
    // Each axis is limited on its own, so [1,1] passes although it is longer than 1.
    auto axis = [](const Json& v) {
      return v.is_number() && v.get<double>() >= -1.0 && v.get<double>() <= 1.0;
    };
    if (!d.is_array() || d.size() != 2 || !axis(d[0]) || !axis(d[1]))
      return "\"steer\" needs [x, y], each from -1 to 1";
    line.What = Kind::Steer;
    line.Steer = {static_cast<float>(d[0].get<double>()), static_cast<float>(d[1].get<double>())};
    allowed = {"t", "steer"};
  } else if (j.contains("press")) {
    if (!j["press"].is_string() || j["press"].get<std::string>().empty())
      return "\"press\" needs an object path such as \"Canvas/TabBar/ShopButton\"";
    line.What = Kind::Press;
    line.Path = j["press"].get<std::string>();
    allowed = {"t", "press"};
  } else if (j.contains("clock")) {
    const Json& c = j["clock"];
    // A whole number from 2^63 to 2^64-1 is parsed as unsigned and turns negative in int64_t, so
    // the test against 0 refuses it too; a larger one is parsed as a double and is no integer
    // here.
    if (!c.is_number_integer() || c.get<int64_t>() < 0)
      return "\"clock\" needs the device clock in whole ticks from 0 on";
    line.What = Kind::Clock;
    line.UtcTicks = c.get<int64_t>();
    allowed = {"t", "clock"};
  } else {
    if (!IsSeconds(j["frame"])) return "\"frame\" needs a number of seconds from 0 on";
    // Kept as a float: a larger one would turn infinite and never write back as a number.
    if (!(j["frame"].get<double>() < 1e30)) return "\"frame\" needs a number of seconds under 1e30";
    line.What = Kind::Frame;
    line.FrameSeconds = static_cast<float>(j["frame"].get<double>());
    allowed = {"t", "frame"};
  }
  // The branch taken has listed its fields, so a stray or misspelt one is an error and not
  // silently dropped: {"t":1,"steer":[0,0],"x":5} fails on "x".
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (std::string_view a : allowed) known = known || it.key() == a;
    if (!known) return "unknown field \"" + it.key() + "\"";
  }
  return std::nullopt;
}

// Shortest text that reads back as the same double.
std::string Number(double v) {
  // "-0" would read back as the integer 0.
  if (v == 0.0 && std::signbit(v)) return "-0.0";
  return NumberText::Shortest(v);
}

}  // namespace

std::optional<std::string> InputFile::Parse(std::string_view text, const std::string& name,
                                            std::vector<Line>& out) {
  std::vector<Line> lines;
  int number = 0;
  double last = 0.0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Blank lines count too, so that the number in a message is the line's place in the file.
    ++number;
    if (raw.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    // With false as the last argument, a syntax error gives a discarded value instead of an
    // exception.
    Json j = Json::parse(raw, nullptr, false);
    Line line;
    line.Number = number;
    auto error =
        j.is_discarded() ? std::optional<std::string>("not a JSON object") : ReadLine(j, line);
    // Equal times pass, as a frame line and the input of that frame share one. After 0.016, a line
    // at 0.015 is refused.
    if (!error && line.T < last)
      error = "\"t\" goes back: " + Number(line.T) + " after " + Number(last);
    if (error) return name + ": line " + std::to_string(number) + ": " + *error;
    last = line.T;
    lines.push_back(std::move(line));
  }
  out = std::move(lines);
  return std::nullopt;
}

// Leaves Number at 0 and knows nothing of earlier lines: the caller numbers the line and checks
// its time, as RunRecord::Parse does.
std::optional<std::string> InputFile::ParseLine(std::string_view text, Line& out) {
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) return "not a JSON object";
  Line line;
  if (auto error = ReadLine(j, line)) return error;
  out = std::move(line);
  return std::nullopt;
}

std::optional<std::string> InputFile::Read(const std::filesystem::path& file,
                                           std::vector<Line>& out) {
  // Looked at before it is opened: opening a pipe waits for a writer that may never come.
  std::error_code ec;
  // Given an error code, these calls return false on failure and do not throw. The second one only
  // picks the message: a folder exists but is no regular file, while a missing file gets no
  // addition.
  if (!std::filesystem::is_regular_file(file, ec))
    return file.string() + ": cannot be read" +
           (std::filesystem::exists(file, ec) ? " (not a regular file)" : "");
  // Read whole, and its lines kept several times their text's size: a file far longer than any
  // recording would take the memory before a line of it is looked at.
  if (const uintmax_t bytes = std::filesystem::file_size(file, ec); !ec && bytes > kMaxFileBytes)
    return file.string() + ": " + std::to_string(bytes >> 20) +
           " MiB, more than an input file may be (" + std::to_string(kMaxFileBytes >> 20) + " MiB)";
  std::ifstream in(file, std::ios::binary);
  if (!in) return file.string() + ": cannot be read";
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return file.string() + ": cannot be read";
  return Parse(text, file.string(), out);
}

// The text is put together by hand so that the floating-point values go through Number. A BackDown
// at 0.5 becomes {"t":0.5,"key":"back","down":true}.
std::string InputFile::Format(const Line& line) {
  using Kind = Line::Kind;
  std::string s = "{\"t\":" + Number(line.T) + ",";
  // A float goes out as its exact double value, so that it reads back bit for bit.
  auto position = [&] {
    return ",\"x\":" + Number(static_cast<double>(line.Position.x)) +
           ",\"y\":" + Number(static_cast<double>(line.Position.y));
  };
  switch (line.What) {
    case Kind::PointerDown:
      return s + "\"pointer\":\"down\"" + position() + "}";
    case Kind::PointerMove:
      return s + "\"pointer\":\"move\"" + position() + "}";
    case Kind::PointerUp:
      return s + "\"pointer\":\"up\"" + (line.HasPosition ? position() : "") + "}";
    case Kind::BackDown:
      return s + "\"key\":\"back\",\"down\":true}";
    case Kind::BackUp:
      return s + "\"key\":\"back\",\"down\":false}";
    case Kind::PauseDown:
      return s + "\"key\":\"pause\",\"down\":true}";
    case Kind::PauseUp:
      return s + "\"key\":\"pause\",\"down\":false}";
    case Kind::Steer:
      return s + "\"steer\":[" + Number(static_cast<double>(line.Steer.x)) + "," +
             Number(static_cast<double>(line.Steer.y)) + "]}";
    case Kind::Press:
      // The path goes through Json for its quotes and escapes; the replace handler puts U+FFFD for
      // bytes that are not UTF-8, where the default would throw.
      return s +
             "\"press\":" + Json(line.Path).dump(-1, ' ', false, Json::error_handler_t::replace) +
             "}";
    case Kind::Clock:
      return s + "\"clock\":" + std::to_string(line.UtcTicks) + "}";
    case Kind::Frame:
      break;
  }
  return s + "\"frame\":" + Number(static_cast<double>(line.FrameSeconds)) + "}";
}
