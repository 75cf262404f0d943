// A windowed run's recording (frames of uneven length, background loads) replays headless to the
// same trace. The window's input comes from a replay here, since the offscreen driver has no
// player; the recorder reads the input layer either way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "RunGame.h"

namespace fs = std::filesystem;

TEST(SdlRecordTest, AWindowedRecordingReplaysHeadlessToTheSameTrace) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  fs::path dir = FreshDir("sdl-record");
  std::ofstream(dir / "hand.jsonl") << R"({"t":0.5,"pointer":"down","x":150,"y":500}
{"t":2.8,"pointer":"move","x":900,"y":700}
{"t":3.5,"key":"back","down":true}
{"t":3.6,"key":"back","down":false}
)";
  auto read = [&](const char* f) {
    std::ifstream in(dir / f);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  RunResult windowed =
      RunGame("--battle 0:1 --seconds 4 --ads off --data-dir " + (dir / "w").string() +
              " --trace " + (dir / "w.trace").string() + " --replay " +
              (dir / "hand.jsonl").string() + " --record " + (dir / "rec.jsonl").string());
  if (windowed.Code == 1 && windowed.Err.find("no window") != std::string::npos)
    GTEST_SKIP() << windowed.Err;
  ASSERT_EQ(windowed.Code, 0) << windowed.Err;
  RunResult headless =
      RunGame("--headless --battle 0:1 --ads off --data-dir " + (dir / "h").string() + " --trace " +
              (dir / "h.trace").string() + " --replay " + (dir / "rec.jsonl").string());
  ASSERT_EQ(headless.Code, 0) << headless.Err;
  EXPECT_EQ(read("h.trace"), read("w.trace"));
  EXPECT_NE(read("w.trace").find(R"("event":"scene","index":2)"), std::string::npos);
  EXPECT_NE(read("w.trace").find(R"("event":"time_scale","value":0.0)"), std::string::npos);
}
