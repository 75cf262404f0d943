// Input files: what a line may say, what a bad one is told, and a recording that plays back
// frame for frame.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "InputFile.h"
#include "InputRecorder.h"
#include "InputReplay.h"
#include "TestEngine.h"

namespace {

using Kind = InputFile::Line::Kind;

// Runs one line of text through the parser for the tests that need it read well. The checks are
// EXPECT because gtest's ASSERT macros only work in functions that return void. So the code goes
// on after a failure, and an empty result has to give a default Line instead of indexing an empty
// vector.
InputFile::Line ParseOne(const std::string& text) {
  std::vector<InputFile::Line> lines;
  auto error = InputFile::Parse(text, "f.jsonl", lines);
  EXPECT_FALSE(error) << text << ": " << error.value_or("");
  EXPECT_EQ(lines.size(), 1u) << text;
  return lines.empty() ? InputFile::Line{} : lines[0];
}

// Compares the stored bytes, so -0.0f and 0.0f count as different, though == calls them equal. The
// round trip and recording tests need this to notice a lost sign or a last digit rounded away.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(InputFileTest, GoodLinesReadAsTheirKind) {
  // The last three fields have defaults, so a row names them only when its kind uses them: the
  // press row stops at Path, while the frame and steer rows must fill the ones before their own.
  struct Case {
    const char* Text;
    Kind What;
    double T;
    bool HasPosition;
    Vector2 Position;
    const char* Path = "";
    float Frame = 0.0f;
    Vector2 Steer = {};
  };
  // Besides the plain forms, the rows hold a release with and without a position, a point with a
  // fraction and a negative coordinate, and a last row with leading blanks, "frame" ahead of "t"
  // and a trailing carriage return, as a file with Windows line ends would have.
  const Case cases[] = {
      {R"({"t":1.0,"pointer":"down","x":540,"y":960})", Kind::PointerDown, 1.0, true, {540, 960}},
      {R"({"t":1.1,"pointer":"move","x":0.5,"y":-3})", Kind::PointerMove, 1.1, true, {0.5f, -3}},
      {R"({"t":1.2,"pointer":"up"})", Kind::PointerUp, 1.2, false, {}},
      {R"({"t":1.3,"pointer":"up","x":1,"y":2})", Kind::PointerUp, 1.3, true, {1, 2}},
      {R"({"t":2,"key":"back","down":true})", Kind::BackDown, 2.0, false, {}},
      {R"({"t":2,"key":"back","down":false})", Kind::BackUp, 2.0, false, {}},
      {R"({"t":2,"key":"pause","down":true})", Kind::PauseDown, 2.0, false, {}},
      {R"({"t":2,"key":"pause","down":false})", Kind::PauseUp, 2.0, false, {}},
      {R"({"t":3,"steer":[0.5,-1]})", Kind::Steer, 3.0, false, {}, "", 0.0f, {0.5f, -1.0f}},
      {R"({"t": 4.0, "press": "Canvas/TabBar/ShopButton"})",
       Kind::Press,
       4.0,
       false,
       {},
       "Canvas/TabBar/ShopButton"},
      {"  {\"frame\":0.016, \"t\":0}\r", Kind::Frame, 0.0, false, {}, "", 0.016f},
  };
  for (const Case& c : cases) {
    InputFile::Line l = ParseOne(c.Text);
    EXPECT_EQ(l.What, c.What) << c.Text;
    EXPECT_EQ(l.T, c.T) << c.Text;
    EXPECT_EQ(l.HasPosition, c.HasPosition) << c.Text;
    // Position is compared only where the row says there is one; what the field holds otherwise is
    // left open here.
    if (c.HasPosition) {
      EXPECT_EQ(l.Position, c.Position) << c.Text;
    }
    EXPECT_EQ(l.Path, c.Path) << c.Text;
    EXPECT_EQ(l.FrameSeconds, c.Frame) << c.Text;
    EXPECT_EQ(l.Steer, c.Steer) << c.Text;
    // Line numbers count from 1, and each text here is a single line.
    EXPECT_EQ(l.Number, 1) << c.Text;
  }
}

TEST(InputFileTest, ABadLineIsNamedByFileAndLineAndReadsNothing) {
  struct Case {
    const char* Text;
    const char* Message;
  };
  // Messages are matched word for word, so a change of wording in the parser has to be made here
  // too. A line with two kinds, such as "pointer" and "press", gets the same message as a line
  // with none. The value 1e300 is a valid double but far beyond the range of a float, and it is
  // refused as if it were no number.
  const Case cases[] = {
      {R"({"pointer":"up"})", R"(needs "t", the time in seconds)"},
      {R"({"t":-1,"pointer":"up"})", R"("t" needs a number of seconds from 0 on)"},
      {R"({"t":"1","pointer":"up"})", R"("t" needs a number of seconds from 0 on)"},
      {R"({"t":1})", R"(needs one of "pointer", "key", "steer", "press", "frame" or "clock")"},
      {R"({"t":1,"pointer":"up","press":"A"})",
       R"(needs one of "pointer", "key", "steer", "press", "frame" or "clock")"},
      {R"({"t":1,"pointer":"left","x":1,"y":1})", R"("pointer" needs "down", "move" or "up")"},
      {R"({"t":1,"pointer":"down","x":540})", R"("pointer": "down" needs "x" and "y")"},
      {R"({"t":1,"pointer":"move"})", R"("pointer": "move" needs "x" and "y")"},
      {R"({"t":1,"pointer":"up","y":5})", R"("pointer": "up" needs "x" and "y")"},
      {R"({"t":1,"pointer":"down","x":"a","y":1})", R"("x" and "y" need numbers)"},
      {R"({"t":1,"pointer":"down","x":1,"y":1e300})", R"("x" and "y" need numbers)"},
      {R"({"t":1,"pointer":"up","button":2})", R"(unknown field "button")"},
      {R"({"t":1,"key":"escape","down":true})", R"("key" needs "back" or "pause")"},
      {R"({"t":1,"key":"pause","down":"yes"})", R"("key" needs "down": true or false)"},
      {R"({"t":1,"steer":[1.5,0]})", R"("steer" needs [x, y], each from -1 to 1)"},
      {R"({"t":1,"steer":[0]})", R"("steer" needs [x, y], each from -1 to 1)"},
      {R"({"t":1,"steer":{"x":0,"y":1}})", R"("steer" needs [x, y], each from -1 to 1)"},
      {R"({"t":1,"steer":[0,1],"x":0})", R"(unknown field "x")"},
      {R"({"t":1,"key":"back"})", R"("key" needs "down": true or false)"},
      {R"({"t":1,"key":"back","down":1})", R"("key" needs "down": true or false)"},
      {R"({"t":1,"key":"back","down":true,"x":3})", R"(unknown field "x")"},
      {R"({"t":1,"press":""})",
       R"("press" needs an object path such as "Canvas/TabBar/ShopButton")"},
      {R"({"t":1,"press":["Canvas"]})",
       R"("press" needs an object path such as "Canvas/TabBar/ShopButton")"},
      {R"({"t":1,"frame":-0.1})", R"("frame" needs a number of seconds from 0 on)"},
      {R"({"t":1,"frame":1e70})", R"("frame" needs a number of seconds under 1e30)"},
      {R"({"t":1,"pointer":"up")", "not a JSON object"},
      {"[1, 2]", "not a JSON object"},
      {"pointer down 540 960", "not a JSON object"},
  };
  for (const Case& c : cases) {
    // A good line and a blank one before it: the message counts file lines.
    std::string text = std::string("{\"t\":0,\"pointer\":\"up\"}\n\n") + c.Text + "\n";
    // Starts with one element so that a change shows: if the parser added the good first line
    // before failing on the third, the size would be 2, and if it cleared the vector first, 0.
    std::vector<InputFile::Line> lines(1);
    auto error = InputFile::Parse(text, "f.jsonl", lines);
    // An error that is absent turns into "(none)", so a bad line that was accepted fails with a
    // readable difference.
    EXPECT_EQ(error.value_or("(none)"), std::string("f.jsonl: line 3: ") + c.Message) << c.Text;
    EXPECT_EQ(lines.size(), 1u) << "a failed read leaves the caller's lines";
  }
}

TEST(InputFileTest, TimesMayNotGoBack) {
  std::vector<InputFile::Line> lines;
  // The second line repeats the time 2 and is accepted, since several inputs may share one moment;
  // only the third, 1.5 after 2, is refused.
  auto error = InputFile::Parse(
      "{\"t\":2,\"pointer\":\"up\"}\n{\"t\":2,\"frame\":0.5}\n{\"t\":1.5,\"pointer\":\"up\"}",
      "f.jsonl", lines);
  EXPECT_EQ(error.value_or(""), R"(f.jsonl: line 3: "t" goes back: 1.5 after 2)");
}

TEST(InputFileTest, AMissingFileCannotBeRead) {
  std::vector<InputFile::Line> lines;
  auto missing = std::filesystem::path(::testing::TempDir()) / "no-such-input.jsonl";
  // The message begins with the whole path and has no line number, as no line was reached.
  EXPECT_EQ(InputFile::Read(missing, lines).value_or(""), missing.string() + ": cannot be read");
}

TEST(InputFileTest, FormattedLinesReadBackBitForBit) {
  // Builds a Line directly, without the parser, so that Format gets values whose exact bits are
  // known. The optional arguments come in the order position, path, frame, steer, so a steer row
  // must spell out the ones before it.
  auto line = [](Kind what, double t, Vector2 at = {}, bool hasAt = false, std::string path = "",
                 float frame = 0.0f, Vector2 steer = {}) {
    InputFile::Line l;
    l.Steer = steer;
    l.What = what;
    l.T = t;
    l.Position = at;
    l.HasPosition = hasAt;
    l.Path = std::move(path);
    l.FrameSeconds = frame;
    return l;
  };
  // Values that a short decimal print would spoil: 0.1 + 0.2 is 0.30000000000000004 as a double,
  // thirds have no finite decimal form, and -0.0f must keep its sign. The press path holds quotes
  // and a backslash, which JSON text has to escape.
  const InputFile::Line cases[] = {
      line(Kind::PointerDown, 0.1 + 0.2, {333.333f, 1919.99f}, true),
      line(Kind::PointerMove, 1e-7, {-0.0001f, 1e-30f}, true),
      line(Kind::PointerMove, 2.0, {-0.0f, 0.0f}, true),
      line(Kind::PointerUp, 3.0, {}, false),
      line(Kind::PointerUp, 3.0, {1.0f / 3.0f, 2.0f / 3.0f}, true),
      line(Kind::BackDown, 12345.678901234567),
      line(Kind::BackUp, 12345.678901234568),
      line(Kind::PauseDown, 5.0),
      line(Kind::PauseUp, 5.5),
      line(Kind::Steer, 6.0, {}, false, "", 0.0f, {0.70710677f, -0.70710677f}),
      line(Kind::Press, 4.0, {}, false, "Canvas/Say \"hi\"/\\Odd"),
      line(Kind::Frame, 7.0, {}, false, "", 1.0f / 60.0f),
      line(Kind::Frame, 7.1, {}, false, "", 1e-7f),
  };
  for (const auto& c : cases) {
    std::string text = InputFile::Format(c);
    InputFile::Line back = ParseOne(text);
    EXPECT_EQ(back.What, c.What) << text;
    EXPECT_EQ(back.T, c.T) << text;
    EXPECT_EQ(back.HasPosition, c.HasPosition) << text;
    EXPECT_TRUE(SameBits(back.Position.x, c.Position.x) && SameBits(back.Position.y, c.Position.y))
        << text;
    EXPECT_EQ(back.Path, c.Path) << text;
    EXPECT_TRUE(SameBits(back.FrameSeconds, c.FrameSeconds)) << text;
    EXPECT_TRUE(SameBits(back.Steer.x, c.Steer.x) && SameBits(back.Steer.y, c.Steer.y)) << text;
  }
  // The round trip alone would accept any spelling the parser can read, so this pins the text
  // itself: the order of the fields, no blanks, and whole numbers without a decimal point.
  EXPECT_EQ(InputFile::Format(line(Kind::PointerDown, 1.0, {540, 960}, true)),
            R"({"t":1,"pointer":"down","x":540,"y":960})");
}

// What a window might report over some frames of uneven length; the recording, played into a
// fresh engine, gives every frame its length and exactly that input.
TEST(InputFileTest, ARecordingPlaysBackFrameForFrame) {
  struct Frame {
    float Dt;
    bool Held;
    Vector2 At;
    bool Back;
    bool Pause = false;
    Vector2 Steer = {};
  };
  // Covers a pointer that moves while not held, a press one frame long, a drag over three frames,
  // a frame of zero length, keys that overlap, and a steer value held for two frames before it
  // returns to zero.
  const Frame frames[] = {
      {0.016f, false, {0, 0}, false},
      {0.017f, false, {10, 20}, false},
      {1e-7f, true, {10, 20}, true},  // a tap, with the back key in the same frame
      {0.0169f, false, {10, 20}, true},
      {0.1f, true, {500.25f, 700.5f}, false},
      {0.0161f, true, {501, 699}, false},
      {0.0f, true, {502, 698}, false},
      {0.033f, false, {640, 480}, false, true, {1, 0}},
      {0.016f, false, {640, 480}, true, true, {0.6f, -0.8f}},
      {0.016f, false, {640, 480}, false, false, {0.6f, -0.8f}},
      {0.016f, false, {640, 480}, false, false, {0, 0}},
  };
  std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "recording.jsonl";
  {
    // This engine and the recorder live only in this block, so both are gone before the file is
    // read below.
    TestEngine t([](ScriptRegistry&) {});
    InputRecorder recorder;
    ASSERT_TRUE(recorder.Open(file));
    Input& input = t.Game->GetInput();
    for (const Frame& f : frames) {
      input.SetPointer(f.Held, f.At);
      input.SetBack(f.Back);
      input.SetPauseKey(f.Pause);
      input.SetSteer(f.Steer);
      // Captured after the input is set but before the frame runs, so UnscaledTime has not moved
      // on yet and the frame's length is added by hand. The replay below passes Apply the same
      // sum; the two must stay alike, or inputs would land in a different frame.
      ASSERT_TRUE(recorder.Capture(input, t.Game->GetTime().UnscaledTime + f.Dt, f.Dt));
      t.Game->Frame(f.Dt);
    }
  }
  std::vector<InputFile::Line> lines;
  ASSERT_FALSE(InputFile::Read(file, lines));
  InputReplay replay(std::move(lines), "recording.jsonl");
  TestEngine t([](ScriptRegistry&) {});
  const Input& input = t.Game->GetInput();
  int n = 0;
  for (const Frame& f : frames) {
    ASSERT_FALSE(replay.RecordingOver()) << "frame " << n;
    // The fallback of 1 s matches no recorded length, so a replay that used it instead of the
    // recording would fail the next check.
    float dt = replay.NextFrameSeconds(1.0f);
    EXPECT_TRUE(SameBits(dt, f.Dt)) << "frame " << n;
    // Apply reports a problem through its result, so a false one means the input went in. The
    // state is then checked before Frame runs, the same point at which the recorder captured it.
    ASSERT_FALSE(replay.Apply(*t.Game, t.Game->GetTime().UnscaledTime + dt));
    EXPECT_EQ(input.PointerHeld(), f.Held) << "frame " << n;
    EXPECT_EQ(input.PointerPosition(), f.At) << "frame " << n;
    EXPECT_EQ(input.BackHeld(), f.Back) << "frame " << n;
    EXPECT_EQ(input.PauseKeyHeld(), f.Pause) << "frame " << n;
    EXPECT_EQ(input.Steer(), f.Steer) << "frame " << n;
    t.Game->Frame(dt);
    ++n;
  }
  EXPECT_TRUE(replay.RecordingOver());
  EXPECT_EQ(replay.NextFrameSeconds(0.5f), 0.5f) << "past the recording, the run's own frames";
}

TEST(InputFileTest, AClockLineGivesTheReplayItsStartAndIsNoInput) {
  // The tick count is far above what 32 bits can hold, and it must come back as the same digits,
  // with no exponent, when formatted.
  InputFile::Line l = ParseOne(R"({"t":0,"clock":639000000000000000})");
  EXPECT_EQ(l.What, Kind::Clock);
  EXPECT_EQ(l.UtcTicks, 639000000000000000);
  EXPECT_EQ(InputFile::Format(l), R"({"t":0,"clock":639000000000000000})");
  // A negative count, a fraction, a text and an extra field; here only the refusal matters, not
  // its wording.
  for (const char* bad : {R"({"t":0,"clock":-1})", R"({"t":0,"clock":1.5})",
                          R"({"t":0,"clock":"now"})", R"({"t":0,"clock":1,"x":2})"}) {
    std::vector<InputFile::Line> lines;
    EXPECT_TRUE(InputFile::Parse(bad, "f.jsonl", lines)) << bad;
  }

  std::vector<InputFile::Line> lines;
  // Both lines stand at time 0, which is allowed because times may repeat. The clock line comes
  // first and must not use up a frame: the first length asked for is 0.25, not the fallback of 1.
  ASSERT_FALSE(InputFile::Parse(
      "{\"t\":0,\"clock\":639000000000000000}\n{\"t\":0,\"frame\":0.25}\n", "f.jsonl", lines));
  InputReplay replay(lines, "f.jsonl");
  EXPECT_EQ(replay.StartClock(), 639000000000000000);
  EXPECT_EQ(replay.NextFrameSeconds(1.0f), 0.25f) << "the first frame is the recorded one";
  // With no clock line there is no start time at all, which a caller can tell apart from a clock
  // of 0.
  EXPECT_FALSE(InputReplay({}, "none").StartClock());
}
