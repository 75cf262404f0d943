// The assets folder's own files (the build list, the physics layers, materials, sounds): what
// they may say, and the message for what they may not, given when the folder is opened.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "AssetCatalog.h"
#include "LoadError.h"
#include "ScriptRegistry.h"

namespace fs = std::filesystem;

namespace {

// Parent folders are made first, so a case can name a file in a folder that is not there yet, such
// as materials/m.json. An existing file is emptied before writing, which is how a case replaces a
// default file.
void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A folder that opens; each case then puts one file in.
fs::path SmallAssets() {
  // The running test's name goes into the path, so two tests of this suite do not share a folder.
  const fs::path root =
      fs::path(::testing::TempDir()) /
      ("asset-catalog-" +
       std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  // Each case of a table gets the same path back, so whatever the case before left must go first.
  fs::remove_all(root);
  Write(root / "scenes" / "build.json", R"({"scenes": ["first.json"]})");
  Write(root / "scenes" / "first.json", R"({"objects": [{"name": "A"}]})");
  Write(root / "layers.json", R"({"layers": ["Default", "UI"]})");
  Write(root / "sprites" / "road.svg", R"(<svg width="8" height="8"/>)");
  return root;
}

// One file to put over the small folder, and what opening it must give.
struct FileCase {
  const char* Name;
  const char* File;  // under the folder
  std::string Text;
  std::string Error;  // empty: the folder opens
};

// Opens the folder with `c`'s file in it: it opens, or its message says `c.Error`.
void ExpectOpening(const FileCase& c) {
  // The defaults are laid down first and the case's file second; the other way round the case's
  // file would be wiped.
  const fs::path root = SmallAssets();
  Write(root / c.File, c.Text);
  const ScriptRegistry registry;
  std::string error;
  try {
    // Construction alone is the step under test. An exception other than LoadError is not caught
    // here and fails the test.
    AssetCatalog assets(root, registry);
  } catch (const LoadError& e) {
    error = e.what();
  }
  // An empty text is found in every string, so the search below would pass on any error; the
  // opening case needs its own exact check.
  if (c.Error.empty()) {
    EXPECT_EQ(error, "") << c.Name;
  } else {
    EXPECT_NE(error.find(c.Error), std::string::npos) << c.Name << ": " << error;
  }
}

}  // namespace

// The first case lists later.json, which SmallAssets does not write, and the folder still opens:
// names are checked here, not whether the files exist.
TEST(AssetCatalogTest, TheBuildListNamesScenesOfTheScenesFolderOnly) {
  const FileCase cases[] = {
      {"two scenes", "scenes/build.json", R"({"scenes": ["first.json", "later.json"]})", ""},
      {"no scene", "scenes/build.json", R"({"scenes": []})", "build.json: lists no scene"},
      {"a folder up", "scenes/build.json", R"({"scenes": ["../layers.json"]})",
       "\"../layers.json\" is not the name of a scene file in the scenes folder"},
      {"an absolute path", "scenes/build.json", R"({"scenes": ["first.json", "/etc/passwd"]})",
       "\"/etc/passwd\" is not the name of a scene file"},
      {"a hidden name", "scenes/build.json", R"({"scenes": [".first.json"]})",
       "\".first.json\" is not the name"},
      {"itself", "scenes/build.json", R"({"scenes": ["build.json"]})",
       "\"build.json\" is not the name"},
      {"an empty name", "scenes/build.json", R"({"scenes": [""]})", "\"\" is not the name"},
  };
  for (const FileCase& c : cases) ExpectOpening(c);
}

// The repeated name need not stand next to its first use: in "twice" UI comes second and fourth.
TEST(AssetCatalogTest, EveryLayerHasANameOfItsOwn) {
  const FileCase cases[] = {
      {"distinct", "layers.json", R"({"layers": ["Default", "UI", "Shots"]})", ""},
      {"twice", "layers.json", R"({"layers": ["Default", "UI", "Shots", "UI"]})",
       "layers.json: layer \"UI\" is named twice"},
      {"twice at once", "layers.json", R"({"layers": ["Default", "Default"]})",
       "layer \"Default\" is named twice"},
      {"none", "layers.json", R"({"layers": []})", "1 to 32 layers"},
  };
  for (const FileCase& c : cases) ExpectOpening(c);
}

// A float ends near 3.4e38, so 3e38 loads, while 1e39 is refused although a double could hold it.
TEST(AssetCatalogTest, AMaterialTilesByTwoFiniteNumbers) {
  struct Case {
    const char* Name;
    std::string Text;
    std::string Error;  // empty: it loads
  };
  const Case cases[] = {
      {"plain", R"({"texture": "road"})", ""},
      {"tiled", R"({"texture": "road", "tiling": [0.5, 3e38]})", ""},
      {"past a float", R"({"texture": "road", "tiling": [1e39, 1]})",
       "tiling is two numbers of at most 3.4e38"},
      {"one number", R"({"texture": "road", "tiling": [2]})", "tiling is two numbers"},
      {"three numbers", R"({"texture": "road", "tiling": [2, 2, 2]})", "tiling is two numbers"},
      {"text", R"({"texture": "road", "tiling": ["2", 2]})", "tiling is two numbers"},
      {"an object", R"({"texture": "road", "tiling": {"x": 2}})", "tiling is two numbers"},
      {"no such sprite", R"({"texture": "grass"})", "no sprite \"grass\""},
  };
  for (const Case& c : cases) {
    const fs::path root = SmallAssets();
    Write(root / "materials" / "m.json", c.Text);
    const ScriptRegistry registry;
    // The catalog is built outside the try block: a bad material must not stop the folder from
    // opening, only the lookup of that material.
    AssetCatalog assets(root, registry);
    try {
      const auto material = assets.FindMaterial("m");
      // Reached only when the lookup did not throw, so a case that expects an error fails here.
      EXPECT_EQ(c.Error, "") << c.Name;
    } catch (const LoadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Error), std::string::npos)
          << c.Name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("m.json"), std::string::npos) << c.Name;
      // With an empty expected text the search above passes on any message, so this line is what
      // fails a material that should have loaded.
      EXPECT_FALSE(c.Error.empty()) << c.Name;
    }
  }
}
