// The executable against hostile and clumsy surroundings: folders it cannot use, damaged files,
// stores it must not overwrite.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "RunGame.h"

namespace fs = std::filesystem;

TEST(HardeningRunTest, FoldersThatCannotBeExaminedEndWithOneLineAndExitOne) {
  fs::path dir = FreshDir("unusable-folders");
  fs::create_directory_symlink(dir / "loop", dir / "loop");
  const std::string longName(300, 'x');
  fs::create_directories(dir / "locked");
  fs::permissions(dir / "locked", fs::perms::none);
  struct Case {
    const char* Name;
    std::string Flags;
    std::string Path;
    std::string Reason;
    bool AsNobody;
  };
  const Case cases[] = {
      {"data dir in a link loop", "--data-dir " + (dir / "loop" / "data").string(),
       (dir / "loop").string(), "Too many levels of symbolic links", false},
      {"data dir name too long", "--data-dir " + (dir / longName).string(), longName,
       "File name too long", false},
      {"assets in a link loop", "--assets " + (dir / "loop").string(), (dir / "loop").string(),
       "Too many levels of symbolic links", false},
      {"assets name too long", "--assets " + (dir / longName).string(), longName,
       "File name too long", false},
      {"data dir without permission", "--data-dir " + (dir / "locked" / "data").string(),
       (dir / "locked").string(), "Permission denied", true},
      {"default data dir without permission", "--data-dir-unset", (dir / "locked").string(),
       "Permission denied", true},
  };
  for (const auto& c : cases) {
    std::string flags = c.Flags;
    if (flags == "--data-dir-unset") flags = "";
    std::string env =
        c.Flags == "--data-dir-unset" ? "XDG_DATA_HOME=" + (dir / "locked").string() + " " : "";
    // Permissions do not bind root: such a run plays as nobody.
    if (c.AsNobody && geteuid() == 0) env += "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    RunResult r = RunGameWithEnv(env, "--headless --frames 2 " + flags);
    const auto lines = std::count(r.Err.begin(), r.Err.end(), '\n');
    EXPECT_EQ(r.Code, 1) << c.Name << ": " << r.Err;
    EXPECT_EQ(lines, 1) << c.Name << ": " << r.Err;
    EXPECT_NE(r.Err.find(c.Path), std::string::npos) << c.Name << ": " << r.Err;
    EXPECT_NE(r.Err.find(c.Reason), std::string::npos) << c.Name << ": " << r.Err;
  }
  fs::permissions(dir / "locked", fs::perms::owner_all);
}

namespace {

// A copy of the game's assets that a test may damage.
fs::path CopyOfAssets(const std::string& name) {
  fs::path dir = FreshDir(name) / "assets";
  fs::copy(ROADGUNNER_BUILD_ASSETS, dir, fs::copy_options::recursive);
  return dir;
}

void Write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

}  // namespace

TEST(HardeningRunTest, AScenethatCannotLoadEndsTheRunWithExitOne) {
  struct Case {
    const char* Name;
    const char* File;  // under the assets folder
    std::string Text;
  };
  const Case cases[] = {
      {"invalid JSON", "scenes/menu.json", "{\"objects\": ["},
      {"a missing field", "scenes/menu.json", R"({"objects": [{"tag": "x"}]})"},
      {"a wrong type", "scenes/menu.json", R"({"objects": [{"name": "A", "active": "yes"}]})"},
      {"a missing template", "scenes/menu.json", R"({"objects": [{"template": "nowhere"}]})"},
      {"a cycle", "templates/bike.json",
       R"({"object": {"name": "Bike", "children": [{"template": "bike"}]}})"},
      {"a bad build list", "scenes/build.json", R"({"scenes": ["preloader.json"]})"},
      {"a missing scene file", "scenes/loading.json", ""},
  };
  for (const auto& c : cases) {
    fs::path assets = CopyOfAssets("damaged-assets");
    if (c.Text.empty())
      fs::remove(assets / c.File);
    else
      Write(assets / c.File, c.Text);
    const std::string battle = std::string(c.File) == "templates/bike.json" ? "--battle 0:1 " : "";
    RunResult r = RunGame("--headless --seconds 600 " + battle + "--assets " + assets.string() +
                          " --data-dir " + (assets.parent_path() / "data").string());
    EXPECT_EQ(r.Code, 1) << c.Name << ": " << r.Err;
    EXPECT_NE(r.Err.find("Scene load failed: "), std::string::npos) << c.Name << ": " << r.Err;
    EXPECT_NE(r.Err.find("The game files are damaged"), std::string::npos) << c.Name;
  }
}
