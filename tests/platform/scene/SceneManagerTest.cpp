// Loading scenes at once and in the background, held activation, additive mode and unloading.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "TestEngine.h"

namespace fs = std::filesystem;

namespace {

// Makes missing parent folders first, so MakeAssets can write files in any order.
void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// Each test gets a new fixture and so a new engine and an empty trace; SetUp then opens scene 0,
// which the tests take as their starting point.
class SceneManagerTest : public ::testing::Test {
 protected:
  // Static because it runs while the fixture's own members are still being built, to supply the
  // engine's folder.
  static fs::path MakeAssets() {
    // One folder per test: ctest runs them side by side.
    fs::path root = fs::path(::testing::TempDir()) /
                    ("scene-manager-" +
                     std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root);
    // The order here gives the build indexes the tests use: 0 is first, 1 second and 2 broken; 9
    // names nothing.
    Write(root / "scenes" / "build.json",
          R"({"scenes": ["first.json", "second.json", "broken.json"]})");
    Write(root / "layers.json", R"({"layers": ["Default"]})");
    Write(root / "scenes" / "first.json", R"({"objects": [{"name": "FirstThing"}]})");
    Write(root / "scenes" / "second.json", R"({"objects": [{"name": "SecondThing"}]})");
    // The file is valid JSON, but its script class is not registered, so the load fails on content
    // rather than syntax.
    Write(root / "scenes" / "broken.json",
          R"({"objects": [{"name": "X", "scripts": [{"class": "Nope"}]}]})");
    return root;
  }
  // A load takes effect only with the next frame, so without this frame the tests would begin with
  // no FirstThing.
  void SetUp() override {
    t.Game->GetScenes().LoadScene(0);
    t.Frames(1);
  }
  // Gives the build indexes from the trace in order. SetUp's own load is among them, so expected
  // lists begin with 0.
  std::vector<int> SceneEvents() {
    std::vector<int> out;
    for (const auto& e : t.Game->GetTrace().Events("scene")) out.push_back(e["index"].get<int>());
    return out;
  }
  TestEngine t{[](ScriptRegistry&) {}, false, MakeAssets()};
  SceneManager& scenes() { return t.Game->GetScenes(); }
};

}  // namespace

TEST_F(SceneManagerTest, LoadAtOnceTakesEffectAtTheStartOfTheNextFrame) {
  scenes().LoadScene(1);
  EXPECT_NE(t.Find("FirstThing"), nullptr) << "the caller's frame runs to its end";
  t.Frames(1);
  EXPECT_EQ(t.Find("FirstThing"), nullptr);
  EXPECT_NE(t.Find("SecondThing"), nullptr);
  EXPECT_EQ(SceneEvents(), (std::vector<int>{0, 1}));
}

// Five frames are more than the load needs, so staying at 0.9 shows that the hold, not lack of
// time, stops it. One frame after release finishes it.
TEST_F(SceneManagerTest, HeldActivationStopsAtNinetyPercent) {
  auto op = scenes().LoadSceneAsync(1);
  op->SetAllowSceneActivation(false);
  t.Frames(5);
  EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
  EXPECT_FALSE(op->IsDone());
  EXPECT_EQ(scenes().ActiveBuildIndex(), 0);
  EXPECT_NE(t.Find("FirstThing"), nullptr);
  op->SetAllowSceneActivation(true);
  t.Frames(1);
  EXPECT_TRUE(op->IsDone());
  EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
  EXPECT_EQ(scenes().ActiveBuildIndex(), 1);
  EXPECT_EQ(t.Find("FirstThing"), nullptr);
}

TEST_F(SceneManagerTest, AdditiveLoadOpensBesideAndUnloadByNameRemoves) {
  auto op = scenes().LoadSceneAsync(1, SceneManager::LoadMode::Additive);
  t.Frames(1);
  ASSERT_TRUE(op->IsDone());
  EXPECT_NE(t.Find("FirstThing"), nullptr);
  EXPECT_NE(t.Find("SecondThing"), nullptr);
  EXPECT_EQ(scenes().ActiveBuildIndex(), 0) << "the loader's scene stays active";
  EXPECT_EQ(scenes().LoadedScenes().size(), 2u);
  // Unloading also waits for a frame. Once the active scene is gone, the one left becomes active,
  // and the trace gains no further scene event from it.
  auto unload = scenes().UnloadSceneAsync("first");
  t.Frames(1);
  EXPECT_TRUE(unload->IsDone());
  EXPECT_EQ(t.Find("FirstThing"), nullptr);
  EXPECT_EQ(scenes().ActiveBuildIndex(), 1);
  EXPECT_EQ(SceneEvents(), (std::vector<int>{0, 1}));
}

TEST_F(SceneManagerTest, ABrokenSceneIsReportedAndNeverCompletes) {
  auto op = scenes().LoadSceneAsync(2);
  t.Frames(3);
  EXPECT_FALSE(op->IsDone());
  EXPECT_NE(op->Error().find("scenes/broken.json: X: unknown script"), std::string::npos);
  EXPECT_TRUE(t.Game->GetLog().HasLine("Scene load failed: " + op->Error()));
  EXPECT_NE(t.Find("FirstThing"), nullptr);
  // An index outside the build list still gives back an operation that can be asked, not null.
  auto bad = scenes().LoadSceneAsync(9);
  EXPECT_FALSE(bad->IsDone());
}

TEST_F(SceneManagerTest, BackgroundLoadsRunBesideTheFrameLoop) {
  // Without the replayable mode the frames go on while the loader works; the load still ends.
  scenes().SetDeterministic(false);
  auto op = scenes().LoadSceneAsync(1);
  op->SetAllowSceneActivation(false);
  // The wait is bounded: a load that never arrives ends the loop after 5000 turns of at least a
  // millisecond each and fails the check below instead of hanging. Activation is held, so progress
  // cannot pass 0.9 unseen.
  for (int i = 0; i < 5000 && op->Progress() < 0.9f; ++i) {
    t.Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
  op->SetAllowSceneActivation(true);
  t.Frames(1);
  EXPECT_TRUE(op->IsDone());
}
