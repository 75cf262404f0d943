// A replayed press goes in at a widget's centre, found by object path, and through the normal UI
// routing; paths resolve in the scenes loaded at that moment.
#include <gtest/gtest.h>

#include "InputReplay.h"
#include "ScriptClass.h"
#include "TestEngine.h"

namespace {

// A global, because the engine creates the Shop and the test holds no pointer to it. SetUp empties
// it, and a test with several plays must empty it again before each play it checks on its own.
std::vector<std::string> calls;

class Shop : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<Shop>& c) { c.Operation("Buy", &Shop::Buy); }
  void Buy(int item) { calls.push_back("Buy " + std::to_string(item)); }
};

void Register(ScriptRegistry& r) { r.Register<Shop>("Shop"); }

std::string Button(const std::string& name, int x, int y, int item, const std::string& more = "") {
  return R"({"name": ")" + name + R"(", "components": {"RectLayout": {"position": [)" +
         std::to_string(x) + ", " + std::to_string(y) +
         R"(], "size": [200, 100]}, "Image": {}, "Button": {"onClick": [{"object": "Logic", "script": "Shop", "operation": "Buy", "argument": )" +
         std::to_string(item) + "}]}}" + more + "}";
}

// Buttons on a full-screen canvas; a lock cover over "Locked"; two objects named "Twin".
const std::string kScene = R"({"objects": [
  {"name": "Logic", "scripts": [{"class": "Shop"}]},
  {"name": "Canvas", "components": {"Canvas": {}, "RectLayout": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}},
   "children": [)" + Button("Open", -300, 600, 1) +
                           ", " + Button("Locked", 300, 600, 2) + R"(,
    {"name": "Cover", "components": {"RectLayout": {"position": [300, 600], "size": [200, 100]}, "Image": {}}},
    )" + Button("Twin", -300, 0, 3) +
                           ", " + Button("Twin", 300, 0, 4) + R"(,
    {"name": "Page", "children": [)" +
                           Button("Deep", 0, -600, 5) + R"(]},
    {"name": "Hidden", "active": false, "children": [)" +
                           Button("Inside", 0, -300, 6) + R"(]}
  ]}]})";

class InputReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    t.Open(kScene);
    t.Frames(1);
  }
  // Plays `file` at 60 frames a second for a second; the first error stops it.
  std::optional<std::string> Play(const std::string& file) {
    std::vector<InputFile::Line> lines;
    if (auto error = InputFile::Parse(file, "f.jsonl", lines)) return error;
    InputReplay replay(std::move(lines), "f.jsonl");
    for (int i = 0; i < 60; ++i) {
      // The replay may change the frame's length, so the returned dt, not the nominal 1/60, serves
      // both calls below. Apply gets the time at which the coming frame ends, so input due within
      // that frame is in place before the frame runs.
      float dt = replay.NextFrameSeconds(1.0f / 60.0f);
      if (auto error = replay.Apply(*t.Game, t.Game->GetTime().UnscaledTime + dt)) return error;
      t.Game->Frame(dt);
    }
    return std::nullopt;
  }
  // Register is handed over at construction, so the class "Shop" is known before SetUp opens the
  // scene that names it.
  TestEngine t{Register};
};

}  // namespace

TEST_F(InputReplayTest, APressGoesThroughTheUiAtTheWidgetsCentre) {
  struct Case {
    const char* Path;
    std::vector<std::string> Calls;
  };
  const Case cases[] = {
      {"Canvas/Open", {"Buy 1"}},
      {"Canvas/Locked", {}},  // the cover over it takes the press
      {"Canvas/Cover", {}},
      {"Canvas/Twin", {"Buy 3"}},  // the first of two in file order
      {"Canvas/Page/Deep", {"Buy 5"}},
  };
  for (const Case& c : cases) {
    calls.clear();
    EXPECT_FALSE(Play(std::string(R"({"t":0.2,"press":")") + c.Path + "\"}"));
    EXPECT_EQ(calls, c.Calls) << c.Path;
    // The file holds no "up" line, so the replay itself must let go within the second that Play
    // runs. A pointer left down would spoil the next case, which uses the same game.
    EXPECT_FALSE(t.Game->GetInput().PointerHeld()) << c.Path << ": released after the press";
  }
}

TEST_F(InputReplayTest, APathWithNoShownWidgetIsAnErrorNamingLineTimeAndPath) {
  struct Case {
    const char* Path;
    const char* Message;
  };
  const Case cases[] = {
      {"Canvas/Nope", R"(no object "Canvas/Nope" in the loaded scenes)"},
      {"Nope", R"(no object "Nope" in the loaded scenes)"},
      {"Canvas//Open", R"(no object "Canvas//Open" in the loaded scenes)"},
      {"Canvas/Hidden/Inside", R"("Canvas/Hidden/Inside" is hidden)"},
      {"Logic", R"("Logic" has no RectLayout)"},
  };
  for (const Case& c : cases) {
    std::string file = std::string(R"({"t":0.1,"pointer":"move","x":1,"y":1})") + "\n" +
                       R"({"t":0.25,"press":")" + c.Path + "\"}";
    EXPECT_EQ(Play(file).value_or("(none)"),
              std::string("f.jsonl: line 2: press at 0.25 s: ") + c.Message);
  }
  EXPECT_TRUE(calls.empty());
}

TEST_F(InputReplayTest, ADownAndAnUpAtOneTimeStillClick) {
  // On a 1080 by 1920 screen with y upward, Open's centre is 540 - 300 = 240 and 960 + 600 = 1560.
  // Merging input of equal times into its last state would lose the down, and with it "Buy 1".
  EXPECT_FALSE(Play(R"({"t":0.5,"pointer":"down","x":240,"y":1560}
{"t":0.5,"pointer":"up"}
{"t":0.5,"press":"Canvas/Twin"})"));
  EXPECT_EQ(calls, (std::vector<std::string>{"Buy 1", "Buy 3"}));
}

TEST_F(InputReplayTest, PathsResolveInTheActiveSceneFirstThenTheOthersThenTheKeptOne) {
  SceneManager& scenes = t.Game->GetScenes();
  const int first = scenes.ActiveScene().Id;
  SceneObject* kept = &t.Game->GetWorld().CreateObject("Kept", first);
  scenes.KeepAcrossScenes(*kept);
  t.Game->GetWorld().CreateObject("Twin", SceneManager::PersistentSceneId);
  // An additive scene: not active, so its "Canvas" comes after the first scene's.
  auto tree = t.Assets->ParseScene(
      R"({"objects": [{"name": "Canvas", "children": [{"name": "Twin"}, {"name": "Extra"}]},
                     {"name": "Kept"}]})",
      "extra.json");
  scenes.OpenTree(tree, 2, SceneManager::LoadMode::Additive);
  // If the additive scene had become active, the search order below would be reversed.
  ASSERT_EQ(scenes.ActiveScene().Id, first);
  const int extra = scenes.LoadedScenes().back().Id;

  struct Case {
    const char* Path;
    int Scene;
  };
  // The first scene's Canvas has no Extra, so the search must go on to the next scene's Canvas.
  // "Kept" is in both the extra and the persistent scene, and the extra one wins. "Twin" is a root
  // only in the persistent scene, whose id is 0; children of that name don't match a bare path.
  const Case cases[] = {
      {"Canvas/Twin", first}, {"Canvas/Extra", extra}, {"Kept", extra}, {"Twin", 0}};
  for (const Case& c : cases) {
    SceneObject* o = scenes.FindByPath(c.Path);
    ASSERT_TRUE(o) << c.Path;
    EXPECT_EQ(o->SceneId(), c.Scene) << c.Path;
  }
  // Two Twins share the first scene's id, so the object itself is compared too.
  EXPECT_EQ(scenes.FindByPath("Canvas/Twin"), t.Find("Canvas/Twin"));
}
