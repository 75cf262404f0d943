// The executable against hostile and clumsy surroundings: folders it cannot use, damaged files,
// stores it must not overwrite.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "RunGame.h"

namespace fs = std::filesystem;

// Runs the executable amid damaged or unusable files and checks how it ends: the exit code, the
// text on the error stream and, for existing stores, their bytes. Several tests keep a table of
// cases and start the game once per case, adding the case to the failure message. Small helpers
// write, read and copy the files around those runs, while FreshDir gives each test its folder.
// Where permission bits matter, a test started as root hands the run to another user, and it opens
// the folder again at the end.
TEST(HardeningRunTest, FoldersThatCannotBeExaminedEndWithOneLineAndExitOne) {
  fs::path dir = FreshDir("unusable-folders");
  // The link points at itself, so resolving a path through it fails on Linux with the loop error
  // that the table expects.
  fs::create_directory_symlink(dir / "loop", dir / "loop");
  // Linux file systems commonly allow 255 bytes for one name, so 300 characters cannot be created
  // or looked up.
  const std::string longName(300, 'x');
  fs::create_directories(dir / "locked");
  fs::permissions(dir / "locked", fs::perms::none);
  struct Case {
    const char* Name;
    std::string Flags;
    // The part of the path that the message must contain. For a folder below the link or below the
    // locked folder, this is the parent, so a message with the longer path matches too.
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
    // The word --data-dir-unset is a marker within this table and does not reach the game. It
    // becomes no flag at all, and XDG_DATA_HOME then leads the default data folder into the locked
    // one.
    if (flags == "--data-dir-unset") flags = "";
    // The assignment has to stand before setpriv in the prefix: after it, setpriv would take the
    // assignment for the program to run.
    std::string env =
        c.Flags == "--data-dir-unset" ? "XDG_DATA_HOME=" + (dir / "locked").string() + " " : "";
    // Permissions do not bind root: such a run plays as nobody.
    if (c.AsNobody && geteuid() == 0) env += "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    RunResult r = RunGameWithEnv(env, "--headless --frames 2 " + flags);
    // One newline means one complete line, so a second message or a warning beside the expected
    // one fails the case.
    const auto lines = std::count(r.Err.begin(), r.Err.end(), '\n');
    EXPECT_EQ(r.Code, 1) << c.Name << ": " << r.Err;
    EXPECT_EQ(lines, 1) << c.Name << ": " << r.Err;
    EXPECT_NE(r.Err.find(c.Path), std::string::npos) << c.Name << ": " << r.Err;
    EXPECT_NE(r.Err.find(c.Reason), std::string::npos) << c.Name << ": " << r.Err;
  }
  // A folder without permission bits cannot be listed by an ordinary user, which could stop a
  // later clean-up. The checks above do not return on failure, so this line is reached after a
  // failed case too.
  fs::permissions(dir / "locked", fs::perms::owner_all);
}

namespace {

// A copy of the game's assets that a test may damage.
fs::path CopyOfAssets(const std::string& name) {
  // The copy sits one level below the fresh folder, which lets the caller put a data folder beside
  // it through parent_path().
  fs::path dir = FreshDir(name) / "assets";
  fs::copy(ROADGUNNER_BUILD_ASSETS, dir, fs::copy_options::recursive);
  return dir;
}

// The temporary stream replaces the old content and closes at the end of the statement, so a game
// started next reads the full text.
void Write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

}  // namespace

TEST(HardeningRunTest, AScenethatCannotLoadEndsTheRunWithExitOne) {
  struct Case {
    const char* Name;
    const char* File;  // under the assets folder
    // The new content of the file; an empty text means that the file is removed, not emptied.
    std::string Text;
  };
  // The cases fail at different steps, from parsing through fields and types to templates and the
  // scene list. The bike template names itself as its own child, so expanding it would never end.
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
    // Each case begins with a new copy, so the damage of the case before cannot cause its failure.
    fs::path assets = CopyOfAssets("damaged-assets");
    if (c.Text.empty())
      fs::remove(assets / c.File);
    else
      Write(assets / c.File, c.Text);
    // The bike template is needed in a battle, so that case starts in one. The other cases damage
    // files that a run meets without this flag.
    const std::string battle = std::string(c.File) == "templates/bike.json" ? "--battle 0:1 " : "";
    RunResult r = RunGame("--headless --seconds 600 " + battle + "--assets " + assets.string() +
                          " --data-dir " + (assets.parent_path() / "data").string());
    EXPECT_EQ(r.Code, 1) << c.Name << ": " << r.Err;
    EXPECT_NE(r.Err.find("Scene load failed: "), std::string::npos) << c.Name << ": " << r.Err;
    EXPECT_NE(r.Err.find("The game files are damaged"), std::string::npos) << c.Name;
  }
}

namespace {

// Moves on by one character after a match, so overlapping matches count as well: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A file that cannot be opened gives an empty string, the same as an empty file. Two such readings
// would compare as equal, so a caller may have to check first that there is content.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(HardeningRunTest, ASecondCopyOnTheSameDataFolderSaysSoAndExitsOne) {
  fs::path dir = FreshDir("locked-data");
  // This run creates the profile and the lock file. The open below has no O_CREAT and relies on
  // that.
  ASSERT_EQ(RunGame("--headless --frames 2 --data-dir " + dir.string()).Code, 0);
  const std::string before = ReadAll(dir / "profile.db");
  // The first copy, still running.
  const int fd = ::open((dir / "roadgunner.lock").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // The lock belongs to this open of the file, so the game's own open of it meets a conflict.
  // LOCK_NB makes the test fail at once, not hang, if another process holds the lock.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  // Both a headless battle and a window must be turned away; the offscreen video driver lets the
  // window case run without a display.
  for (const char* mode : {"--headless --battle 0:2", "--window 540x960"}) {
    SCOPED_TRACE(mode);
    RunResult r = RunGameWithEnv("SDL_VIDEODRIVER=offscreen ",
                                 std::string(mode) + " --frames 5 --data-dir " + dir.string());
    EXPECT_EQ(r.Code, 1) << r.Err;
    const std::string line =
        "roadgunner: the game is already running with the data folder " + dir.string();
    // The whole error stream is compared, so nothing may stand beside this line.
    EXPECT_EQ(r.Err, line + "\n");
    EXPECT_NE(ReadAll(dir / "roadgunner.log").find(line), std::string::npos);
    // Comparing inside EXPECT_TRUE keeps the bytes of the database out of a failure message.
    EXPECT_TRUE(ReadAll(dir / "profile.db") == before);
  }
  ::close(fd);
  // Closing the descriptor released the lock. The file itself is still there, so its presence
  // alone must not keep the game out.
  EXPECT_EQ(RunGame("--headless --frames 2 --data-dir " + dir.string()).Code, 0);
}

TEST(HardeningRunTest, AnOutputPathThatIsAStoreIsRefused) {
  fs::path dir = FreshDir("store-outputs");
  fs::path data = dir / "data";
  ASSERT_EQ(RunGame("--headless --frames 2 --data-dir " + data.string()).Code, 0);
  fs::create_symlink(data / "profile.db", dir / "link.db");
  const std::string profile = ReadAll(data / "profile.db");
  const std::string games = ReadAll(data / "games-service" / "games.db");
  ASSERT_FALSE(profile.empty());
  ASSERT_FALSE(games.empty());
  // The same stores are reached by several spellings: directly, through a "." in the path and
  // through a link outside the data folder. Comparing path strings would miss the last two. The
  // -wal name is the write-ahead log that SQLite keeps beside a database.
  const std::string cases[] = {
      "--trace " + (data / "profile.db").string(),
      "--log-file " + (data / "profile.db").string(),
      "--log-file " + (data / "profile.db-wal").string(),
      "--trace " + (data / "games-service" / "games.db").string(),
      "--trace " + (data / "." / "profile.db").string(),
      "--log-file " + (dir / "link.db").string(),
      "--screenshot " + (data / "profile.db").string() + " --at 1",
      "--record " + (data / "profile.db").string(),
  };
  for (const std::string& flags : cases) {
    RunResult r = RunGame("--headless --frames 2 --data-dir " + data.string() + " " + flags);
    EXPECT_EQ(r.Code, 2) << flags << ": " << r.Err;
    EXPECT_NE(r.Err.find("choose another file"), std::string::npos) << flags << ": " << r.Err;
  }
  // Compared after all the refused runs, so a refusal must also come before the game changes a
  // store in its ordinary start.
  EXPECT_TRUE(ReadAll(data / "profile.db") == profile);
  EXPECT_TRUE(ReadAll(data / "games-service" / "games.db") == games);
}

TEST(HardeningRunTest, OutputsOnADeviceThatRefusesWritesSaySoOnce) {
  fs::path dir = FreshDir("refused-outputs");
  struct Case {
    std::string Flags;
    std::string Line;
  };
  // /dev/full opens normally and fails on writing with "No space left on device", so the error
  // shows up only once there is something to write.
  const Case cases[] = {
      {"--log-file /dev/full", "roadgunner: cannot write the log file /dev/full: "},
      {"--trace /dev/full", "roadgunner: cannot write the trace file /dev/full: "},
  };
  for (const Case& c : cases) {
    // A damaged profile gives the log lines to write.
    Write(dir / "profile.db", "not a database");
    RunResult r =
        RunGame("--headless --seconds 5 --battle 0:1 --data-dir " + dir.string() + " " + c.Flags);
    // A lost log or trace is reported but does not make the run a failure.
    EXPECT_EQ(r.Code, 0) << c.Flags << ": " << r.Err;
    EXPECT_EQ(Count(r.Err, c.Line), 1u) << c.Flags << ": " << r.Err;
    EXPECT_NE(r.Err.find("No space left on device"), std::string::npos) << r.Err;
  }
}

TEST(HardeningRunTest, AReadOnlyDataFolderNamesThePermission) {
  fs::path dir = FreshDir("read-only-data");
  // The parent stays open to everyone, so the other user can reach the data folder and the refusal
  // comes from that folder alone.
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  fs::path data = dir / "data";
  fs::create_directories(data);
  fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  // Permissions do not bind root: the run plays as nobody.
  const std::string as =
      geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  RunResult r = RunGameWithEnv(as, "--headless --frames 2 --data-dir " + data.string());
  EXPECT_EQ(r.Code, 1) << r.Err;
  EXPECT_NE(r.Err.find(data.string()), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("Permission denied"), std::string::npos) << r.Err;
  // The message must give the cause, not a file that is missing because it could not be created.
  EXPECT_EQ(r.Err.find("No such file"), std::string::npos) << r.Err;
  fs::permissions(data, fs::perms::owner_all);
}

// A data folder on a small file system of its own, filled up; needs a mount namespace.
TEST(HardeningRunTest, AFullDiskIsNamedAndTheLostProgressEndsTheRunWithExitOne) {
  // Mounts made in a private namespace vanish with its last process, so the script needs no
  // unmount, even when it stops early.
  if (geteuid() != 0 || std::system("unshare -m true 2>/dev/null") != 0)
    GTEST_SKIP() << "needs a private mount namespace";
  fs::path dir = FreshDir("full-disk");
  fs::create_directories(dir / "mnt");
  const std::string m = (dir / "mnt").string();
  // The logs and the games folder lie outside the small file system, so they can still be written
  // when it is full.
  const std::string run = std::string(ROADGUNNER_EXE) + " --headless --data-dir " + m +
                          "/data --games-dir " + (dir / "games").string() + " --log-file ";
  // Three runs: one creates the stores, one loses its progress, one starts on a full disk. The
  // first fill leaves 9 blocks of 4 KiB: with 900 KiB free, 900 / 4 - 9 = 216 blocks are written
  // and 36 KiB remain. The second fill has no count and writes until nothing is left.
  const std::string script =
      "mount -t tmpfs -o size=1m tmpfs " + m + " || exit 99\n" + run +
      (dir / "first.log").string() + " --frames 2 >/dev/null 2>&1 || exit 98\n" +
      // Room for the database's shared memory, not for a write of the progress.
      "free=$(df -k --output=avail " + m + " | tail -1)\n" + "dd if=/dev/zero of=" + m +
      "/fill bs=4096 count=$((free / 4 - 9)) 2>/dev/null\n" + run + (dir / "exit.log").string() +
      " --seconds 2 --battle 0:1 >/dev/null 2>" + (dir / "exit.err").string() + "\necho $? >" +
      (dir / "exit.code").string() + "\n" + "dd if=/dev/zero of=" + m +
      "/fill2 bs=4096 2>/dev/null\n" + run + (dir / "start.log").string() +
      " --frames 2 >/dev/null 2>" + (dir / "start.err").string() + "\necho $? >" +
      (dir / "start.code").string() + "\n";
  { std::ofstream(dir / "run.sh") << script; }
  const int status = std::system(("unshare -m sh " + (dir / "run.sh").string()).c_str());
  if (WIFEXITED(status) && WEXITSTATUS(status) == 99) GTEST_SKIP() << "cannot mount a tmpfs";
  // The script ends with an echo, so it returns 0 whatever the later two runs did; their codes are
  // read from files. A status of 98 means that the first run failed, and that is an error, not a
  // reason to skip.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  const std::string exitErr = ReadAll(dir / "exit.err");
  EXPECT_EQ(ReadAll(dir / "exit.code"), "1\n") << exitErr;
  EXPECT_NE(exitErr.find("Could not save the progress of this run to " + m +
                         "/data/profile.db: the disk is full; not saved: CurentLevel"),
            std::string::npos)
      << exitErr;
  const std::string startErr = ReadAll(dir / "start.err");
  EXPECT_EQ(ReadAll(dir / "start.code"), "1\n") << startErr;
  EXPECT_NE(startErr.find("the disk is full"), std::string::npos) << startErr;
  // "disk I/O error" is SQLite's general text and would hide that the disk is full.
  EXPECT_EQ(startErr.find("disk I/O error"), std::string::npos) << startErr;
}
