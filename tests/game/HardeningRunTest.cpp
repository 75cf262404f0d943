// The executable against hostile and clumsy surroundings: folders it cannot use, damaged files,
// stores it must not overwrite.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "RunGame.h"

namespace fs = std::filesystem;

TEST(HardeningRunTest, FoldersThatCannotBeExaminedEndWithOneLineAndExitOne) {
  fs::path dir = FreshDir("unusable-folders");
  // The link points to itself, so resolving any path through it fails with the system's "Too many
  // levels of symbolic links".
  fs::create_directory_symlink(dir / "loop", dir / "loop");
  // Common Linux file systems allow 255 bytes in one name, so 300 characters are refused for the
  // name itself, not for the length of the path.
  const std::string longName(300, 'x');
  fs::create_directories(dir / "locked");
  fs::permissions(dir / "locked", fs::perms::none);
  struct Case {
    const char* Name;
    std::string Flags;
    std::string Path;
    std::string Reason;
    // Set for the cases that rest on permission bits, which must not run as root.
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
    // "--data-dir-unset" is a marker for this table and never reaches the game. It means no
    // --data-dir flag at all, with the default folder steered into the locked one through
    // XDG_DATA_HOME.
    if (flags == "--data-dir-unset") flags = "";
    // The string goes in front of the command, so each piece ends in a space. The variable has to
    // come before setpriv, as the shell takes assignments only ahead of the command word.
    std::string env =
        c.Flags == "--data-dir-unset" ? "XDG_DATA_HOME=" + (dir / "locked").string() + " " : "";
    // Permissions do not bind root: such a run plays as nobody.
    if (c.AsNobody && geteuid() == 0) env += "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    RunResult r = RunGameWithEnv(env, "--headless --frames 2 " + flags);
    // Newlines are counted over the whole error output, so a second message or a multi-line one
    // fails the case even when the right reason is in it.
    const auto lines = std::count(r.Err.begin(), r.Err.end(), '\n');
    EXPECT_EQ(r.Code, 1) << c.Name << ": " << r.Err;
    EXPECT_EQ(lines, 1) << c.Name << ": " << r.Err;
    EXPECT_NE(r.Err.find(c.Path), std::string::npos) << c.Name << ": " << r.Err;
    EXPECT_NE(r.Err.find(c.Reason), std::string::npos) << c.Name << ": " << r.Err;
  }
  // The bits are given back so that a user other than root can enter or delete the folder again.
  // The checks above are EXPECTs, so a failed case still gets here.
  fs::permissions(dir / "locked", fs::perms::owner_all);
}

namespace {

// A copy of the game's assets that a test may damage.
fs::path CopyOfAssets(const std::string& name) {
  // The copy goes one level below the fresh folder, which leaves the parent free for the run's
  // data folder beside the assets.
  fs::path dir = FreshDir(name) / "assets";
  fs::copy(ROADGUNNER_BUILD_ASSETS, dir, fs::copy_options::recursive);
  return dir;
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so the
// text is written out before a following run reads it.
void Write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

}  // namespace

TEST(HardeningRunTest, AScenethatCannotLoadEndsTheRunWithExitOne) {
  struct Case {
    const char* Name;
    const char* File;  // under the assets folder
    // An empty text means that the file is removed rather than written empty.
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
    // Each case takes a new copy, so the damage of one case cannot cause the failure expected from
    // the next.
    fs::path assets = CopyOfAssets("damaged-assets");
    if (c.Text.empty())
      fs::remove(assets / c.File);
    else
      Write(assets / c.File, c.Text);
    // The bike template gets a run that starts in a battle, while the other cases start the usual
    // way. The name is made a std::string because comparing two char pointers would compare
    // addresses.
    const std::string battle = std::string(c.File) == "templates/bike.json" ? "--battle 0:1 " : "";
    RunResult r = RunGame("--headless --seconds 600 " + battle + "--assets " + assets.string() +
                          " --data-dir " + (assets.parent_path() / "data").string());
    EXPECT_EQ(r.Code, 1) << c.Name << ": " << r.Err;
    // Both parts are required: the technical reason for the log reader and the plain sentence that
    // tells the player what is wrong.
    EXPECT_NE(r.Err.find("Scene load failed: "), std::string::npos) << c.Name << ": " << r.Err;
    EXPECT_NE(r.Err.find("The game files are damaged"), std::string::npos) << c.Name;
  }
}

// What is wrong is named where it is found: a folder is not "not valid JSON", and a missing
// layer list is not an unknown layer in the first scene.
TEST(HardeningRunTest, AFolderForASceneAndAMissingLayerListAreNamed) {
  struct Case {
    const char* Name;
    const char* File;
    // True puts a folder in the file's place, false leaves nothing there.
    bool Folder;
    std::string Line;
  };
  for (const Case& c : {Case{"a folder for a scene", "scenes/battle.json", true,
                             "scenes/battle.json: is a folder, not a file"},
                        Case{"no layer list", "layers.json", false,
                             "layers.json: missing (the physics layers every scene names)"}}) {
    fs::path assets = CopyOfAssets("named-assets");
    // The file must go first: create_directories cannot make a folder where a regular file of that
    // name exists.
    fs::remove(assets / c.File);
    if (c.Folder) fs::create_directories(assets / c.File);
    RunResult r = RunGame("--headless --seconds 30 --battle 0:1 --assets " + assets.string() +
                          " --data-dir " + (assets.parent_path() / "data").string());
    EXPECT_EQ(r.Code, 1) << c.Name << ": " << r.Err;
    EXPECT_NE(r.Err.find(c.Line), std::string::npos) << c.Name << ": " << r.Err;
    // The exit code is the same for every load failure, so these two checks rule out the
    // misleading messages by their text.
    EXPECT_EQ(r.Err.find("not valid JSON"), std::string::npos) << c.Name << ": " << r.Err;
    EXPECT_EQ(r.Err.find("unknown layer"), std::string::npos) << c.Name << ": " << r.Err;
  }
}

namespace {

// Counts the places where the part begins. The search moves on by one character, so overlapping
// matches count too: "aa" is found twice in "aaa". The part must not be empty, since an empty one
// matches at every position.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A file that cannot be opened gives an empty string, the same as an empty file. A test that
// compares two readings must therefore make sure that the first is not empty.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(HardeningRunTest, ASecondCopyOnTheSameDataFolderSaysSoAndExitsOne) {
  fs::path dir = FreshDir("locked-data");
  // This run creates the profile and the lock file. The open below has no O_CREAT, so without it
  // there would be nothing to lock.
  ASSERT_EQ(RunGame("--headless --frames 2 --data-dir " + dir.string()).Code, 0);
  const std::string before = ReadAll(dir / "profile.db");
  // The first copy, still running.
  const int fd = ::open((dir / "roadgunner.lock").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // The lock belongs to this open descriptor and lasts until it is closed, so the test process
  // stands in for the running game. LOCK_NB makes a lock held elsewhere fail at once instead of
  // hanging the test.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  // The refusal is checked with and without a window, as the two kinds of run could report it
  // differently.
  for (const char* mode : {"--headless --battle 0:2", "--window 540x960"}) {
    SCOPED_TRACE(mode);
    // The offscreen driver lets the window case run on a machine without a display.
    RunResult r = RunGameWithEnv("SDL_VIDEODRIVER=offscreen ",
                                 std::string(mode) + " --frames 5 --data-dir " + dir.string());
    EXPECT_EQ(r.Code, 1) << r.Err;
    const std::string line =
        "roadgunner: the game is already running with the data folder " + dir.string();
    // Equality, not a search: nothing else may be printed. The line must also reach the log in the
    // data folder, even though the other copy holds that folder.
    EXPECT_EQ(r.Err, line + "\n");
    EXPECT_NE(ReadAll(dir / "roadgunner.log").find(line), std::string::npos);
    // EXPECT_TRUE on the comparison keeps a failure from printing two binary databases, which
    // EXPECT_EQ would do.
    EXPECT_TRUE(ReadAll(dir / "profile.db") == before);
  }
  ::close(fd);
  // With the lock released the same folder must work again, so a refused start leaves nothing
  // behind that blocks the next one.
  EXPECT_EQ(RunGame("--headless --frames 2 --data-dir " + dir.string()).Code, 0);
}

TEST(HardeningRunTest, AnOutputPathThatIsAStoreIsRefused) {
  fs::path dir = FreshDir("store-outputs");
  fs::path data = dir / "data";
  ASSERT_EQ(RunGame("--headless --frames 2 --data-dir " + data.string()).Code, 0);
  // A second name for the profile, outside the data folder. Comparing path strings would not
  // recognise it.
  fs::create_symlink(data / "profile.db", dir / "link.db");
  const std::string profile = ReadAll(data / "profile.db");
  const std::string games = ReadAll(data / "games-service" / "games.db");
  // Two unreadable files would both read as empty and compare equal at the end, so the stores must
  // be shown to have content first.
  ASSERT_FALSE(profile.empty());
  ASSERT_FALSE(games.empty());
  // The list covers both stores, the profile's write-ahead log, a path spelled with an extra ".",
  // and the link. All of them must be refused before the output is opened, since opening for
  // writing would already truncate a store.
  const std::string cases[] = {
      "--trace " + (data / "profile.db").string(),
      "--log-file " + (data / "profile.db").string(),
      "--log-file " + (data / "profile.db-wal").string(),
      "--trace " + (data / "games-service" / "games.db").string(),
      "--trace " + (data / "." / "profile.db").string(),
      "--log-file " + (dir / "link.db").string(),
      "--record " + (data / "profile.db").string(),
  };
  for (const std::string& flags : cases) {
    RunResult r = RunGame("--headless --frames 2 --data-dir " + data.string() + " " + flags);
    EXPECT_EQ(r.Code, 2) << flags << ": " << r.Err;
    EXPECT_NE(r.Err.find("choose another file"), std::string::npos) << flags << ": " << r.Err;
  }
  // A shot needs a window: headless, --screenshot is refused before its path is looked at.
  RunResult shot = RunGame("--headless --frames 2 --data-dir " + data.string() + " --screenshot " +
                           (data / "profile.db").string() + " --at 1");
  EXPECT_EQ(shot.Code, 2) << shot.Err;
  EXPECT_NE(shot.Err.find("--screenshot needs a window"), std::string::npos) << shot.Err;
  // The stores are compared once after all the runs, so damage done by any one of them shows here.
  EXPECT_TRUE(ReadAll(data / "profile.db") == profile);
  EXPECT_TRUE(ReadAll(data / "games-service" / "games.db") == games);
}

TEST(HardeningRunTest, OutputsOnADeviceThatRefusesWritesSaySoOnce) {
  fs::path dir = FreshDir("refused-outputs");
  struct Case {
    std::string Flags;
    std::string Line;
  };
  // On Linux /dev/full can be opened but fails each write with "no space left". The failure
  // therefore appears only when data is written or flushed, not when the path is opened.
  const Case cases[] = {
      {"--log-file /dev/full", "roadgunner: cannot write the log file /dev/full: "},
      {"--trace /dev/full", "roadgunner: cannot write the trace file /dev/full: "},
      {"--record /dev/full", "cannot write the input file /dev/full"},
  };
  for (const Case& c : cases) {
    // A damaged profile gives the log lines to write.
    Write(dir / "profile.db", "not a database");
    RunResult r =
        RunGame("--headless --seconds 5 --battle 0:1 --data-dir " + dir.string() + " " + c.Flags);
    // A run that could not write what it was asked to does not end as if it had.
    EXPECT_EQ(r.Code, 1) << c.Flags << ": " << r.Err;
    // Exactly one: a message for each failed write would give many, and a swallowed error none.
    EXPECT_EQ(Count(r.Err, c.Line), 1u) << c.Flags << ": " << r.Err;
  }
}

TEST(HardeningRunTest, AReadOnlyDataFolderNamesThePermission) {
  fs::path dir = FreshDir("read-only-data");
  // The outer folder stays open to others, so that nobody can pass through it and the refusal
  // comes from the data folder alone.
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  fs::path data = dir / "data";
  fs::create_directories(data);
  // Read and enter without write: the folder can be examined, but no file can be created in it.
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
  // A database missing because it could not be created must not be reported as a file that was not
  // found, which would hide the permission problem.
  EXPECT_EQ(r.Err.find("No such file"), std::string::npos) << r.Err;
  fs::permissions(data, fs::perms::owner_all);
}

// A data folder on a small file system of its own, filled up; needs a mount namespace.
TEST(HardeningRunTest, AFullDiskIsNamedAndTheLostProgressEndsTheRunWithExitOne) {
  // Mounting needs root, and unshare can still be forbidden inside a container, so it is tried on
  // a harmless command first.
  if (geteuid() != 0 || std::system("unshare -m true 2>/dev/null") != 0)
    GTEST_SKIP() << "needs a private mount namespace";
  fs::path dir = FreshDir("full-disk");
  fs::create_directories(dir / "mnt");
  const std::string m = (dir / "mnt").string();
  // Only the data folder lies on the small disk. The games folder and the logs stay outside, so a
  // full disk hits the profile alone. The string ends in --log-file, so each use must append a
  // path first.
  const std::string run = std::string(ROADGUNNER_EXE) + " --headless --data-dir " + m +
                          "/data --games-dir " + (dir / "games").string() + " --log-file ";
  // Exit 99 means no mount and 98 a failed first run. df reports KiB and dd writes 4 KiB blocks,
  // so free / 4 - 9 leaves nine blocks: with 900 KiB free it writes 216 blocks and leaves 36 KiB.
  // After the battle run, fill2 takes what remains, so the last run starts on a completely full
  // disk.
  const std::string script =
      "mount -t tmpfs -o size=1m tmpfs " + m + " || exit 99\n" + run +
      (dir / "first.log").string() + " --frames 2 >/dev/null 2>&1 || exit 98\n" +
      // Room for the database's shared memory, not for a write of the progress.
      "free=$(df -k --output=avail " + m + " | tail -1)\n" + "dd if=/dev/zero of=" + m +
      "/fill bs=4096 count=$((free / 4 - 9)) 2>/dev/null\n" + run + (dir / "exit.log").string() +
      " --seconds 2 --battle 0:1 --trace " + (dir / "exit.jsonl").string() + " >/dev/null 2>" +
      (dir / "exit.err").string() + "\necho $? >" + (dir / "exit.code").string() + "\n" +
      "dd if=/dev/zero of=" + m + "/fill2 bs=4096 2>/dev/null\n" + run +
      (dir / "start.log").string() + " --frames 2 >/dev/null 2>" + (dir / "start.err").string() +
      "\necho $? >" + (dir / "start.code").string() + "\n";
  { std::ofstream(dir / "run.sh") << script; }
  // The mount exists only inside this shell's namespace and vanishes with it. What the checks
  // below read was therefore written outside the mount.
  const int status = std::system(("unshare -m sh " + (dir / "run.sh").string()).c_str());
  // The skip has to come before the assertion, which would report a machine that cannot mount as a
  // failure.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 99) GTEST_SKIP() << "cannot mount a tmpfs";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  const std::string exitErr = ReadAll(dir / "exit.err");
  // The script's echo writes the code with a newline, hence "1\n".
  EXPECT_EQ(ReadAll(dir / "exit.code"), "1\n") << exitErr;
  EXPECT_NE(exitErr.find("Could not save the progress of this run to " + m +
                         "/data/profile.db: the disk is full; not saved: CurentLevel"),
            std::string::npos)
      << exitErr;
  // Said on screen too, not only in the log.
  EXPECT_NE(ReadAll(dir / "exit.jsonl")
                .find(R"("event":"save_notice","shown":true,"text":"Your progress cannot be )"
                      R"(saved: the disk is full.\nFree some space on the device)"),
            std::string::npos);
  const std::string startErr = ReadAll(dir / "start.err");
  EXPECT_EQ(ReadAll(dir / "start.code"), "1\n") << startErr;
  EXPECT_NE(startErr.find("the disk is full"), std::string::npos) << startErr;
  // SQLite has separate errors for a full disk and for failed I/O. The general one would not tell
  // the player to free space.
  EXPECT_EQ(startErr.find("disk I/O error"), std::string::npos) << startErr;
}

// Nobody would close an interstitial here: a plain headless battle must play, not wait behind one.
TEST(HardeningRunTest, AHeadlessRunWithNoOneToPressPlaysWithoutAds) {
  fs::path dir = FreshDir("headless-ads");
  struct Case {
    std::string Flags;
    // Whether an interstitial is expected to cover the battle.
    bool Covered;
  };
  for (const Case& c : {Case{"", false}, Case{"--ads fill", true}}) {
    // Both cases begin with a new profile, so the second does not depend on what the first one
    // saved.
    fs::remove_all(dir / "data");
    RunResult r =
        RunGame("--headless --battle 0:1 --seconds 20 --data-dir " + (dir / "data").string() +
                " --trace " + (dir / "trace.jsonl").string() + " " + c.Flags);
    ASSERT_EQ(r.Code, 0) << c.Flags << ": " << r.Err;
    const std::string trace = ReadAll(dir / "trace.jsonl");
    // The comparison with Covered checks both directions: at least one ad shown with "--ads fill",
    // none without flags.
    EXPECT_EQ(Count(trace, R"("event":"ad","kind":"interstitial","action":"shown")") > 0, c.Covered)
        << c.Flags;
    // Behind a cover no game time passes, so no bike ever rides.
    EXPECT_EQ(Count(trace, R"("event":"bike",)") == 0, c.Covered) << c.Flags;
    // The notice belongs to the default alone. With ads asked for by flag it must not appear.
    EXPECT_EQ(Count(r.Err, "ads: off, as in every headless run with no one to press"),
              c.Flags.empty() ? 1u : 0u)
        << r.Err;
  }
}

// A small disk: a long session must keep saving (its log of changes may not outgrow the disk), and
// so must the next one.
TEST(HardeningRunTest, ASmallDiskKeepsSavingThroughALongSessionAndTheNext) {
  if (geteuid() != 0 || std::system("unshare -m true 2>/dev/null") != 0)
    GTEST_SKIP() << "needs a private mount namespace";
  fs::path dir = FreshDir("small-disk");
  fs::create_directories(dir / "mnt");
  const std::string m = (dir / "mnt").string();
  const std::string run = std::string(ROADGUNNER_EXE) + " --headless --fps 10 --data-dir " + m +
                          "/data --games-dir " + (dir / "games").string() + " --log-file ";
  // Builds the shell lines for one session, with its log, error output and exit code in files
  // named after it. A failed session does not stop the script, so the next one still runs and both
  // codes can be checked.
  const auto session = [&](const std::string& name, int seconds) {
    const std::string d = (dir / name).string();
    return run + d + ".log --seconds " + std::to_string(seconds) + " >/dev/null 2>" + d +
           ".err\necho $? >" + d + ".code\n";
  };
  // The copy takes profile.db* because the newest changes may still be in the -wal file beside the
  // database. It must happen inside the script, as the mount is gone once the shell ends.
  const std::string script = "mount -t tmpfs -o size=2m tmpfs " + m + " || exit 99\n" +
                             session("long", 900) + session("next", 30) + "cp " + m +
                             "/data/profile.db* " + dir.string() + "/ || exit 98\n";
  { std::ofstream(dir / "run.sh") << script; }
  const int status = std::system(("unshare -m sh " + (dir / "run.sh").string()).c_str());
  if (WIFEXITED(status) && WEXITSTATUS(status) == 99) GTEST_SKIP() << "cannot mount a tmpfs";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  for (const char* name : {"long", "next"}) {
    const std::string err = ReadAll(dir / (std::string(name) + ".err"));
    EXPECT_EQ(ReadAll(dir / (std::string(name) + ".code")), "0\n") << name << ": " << err;
    EXPECT_EQ(err.find("Could not save"), std::string::npos) << name << ": " << err;
  }
  // SQLite normally deletes the write-ahead log when the last connection closes, so its absence is
  // fine. If it is there, it may hold at most 512 KiB, a quarter of the 2 MiB disk.
  if (fs::exists(dir / "profile.db-wal")) {
    EXPECT_LE(fs::file_size(dir / "profile.db-wal"), 512u << 10);
  }
  // Both sessions' play time reached the disk.
  sqlite3* db = nullptr;
  // Opening the copy next to its -wal file lets SQLite read the changes that were not yet moved
  // into the main file.
  ASSERT_EQ(sqlite3_open((dir / "profile.db").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT value FROM profile WHERE key = 'TimePlayed'", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  // The sessions last 900 and 30 seconds, 930 together. The bound of 920 allows ten seconds of
  // loss, yet the long session alone cannot reach it, so both must have been saved.
  EXPECT_GE(sqlite3_column_int(st, 0), 920);
  // The statement must be finalized before the close, which otherwise returns SQLITE_BUSY and
  // leaves the connection open.
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// A profile the game may read but not write would lose the whole session: refused at the start.
TEST(HardeningRunTest, AReadOnlyProfileInAWritableFolderIsRefusedAtTheStart) {
  fs::path dir = FreshDir("read-only-profile");
  // Open to everyone, so that nobody can create the files here when the test itself runs as root.
  fs::permissions(dir, fs::perms::all);
  const std::string as =
      geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const std::string flags = "--headless --frames 2 --data-dir " + dir.string();
  // The first run uses the same user as the second, so the later refusal comes from the profile's
  // permission bits and not from a different owner.
  ASSERT_EQ(RunGameWithEnv(as, flags).Code, 0);
  // Only the database file loses its write bits. The folder stays writable, so a check of the
  // folder alone would not notice.
  fs::permissions(dir / "profile.db",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string logBefore = ReadAll(dir / "roadgunner.log");
  RunResult r = RunGameWithEnv(as, flags);
  EXPECT_EQ(r.Code, 1) << r.Err;
  EXPECT_NE(r.Err.find("Cannot write profile database " + (dir / "profile.db").string() +
                       ": the file is read-only"),
            std::string::npos)
      << r.Err;
  // The log in the writable folder could have grown, so an unchanged one shows that the run
  // stopped early.
  EXPECT_EQ(ReadAll(dir / "roadgunner.log"), logBefore) << "no frame may run";
  fs::permissions(dir / "profile.db", fs::perms::owner_all);
}

// Outputs that would clobber each other, and an input file that is a pipe or far too long.
TEST(HardeningRunTest, OutputsOnTheLogOrOnEachOtherAndAPipeToReplayAreRefused) {
  fs::path dir = FreshDir("clobbering-outputs");
  const std::string data = " --data-dir " + (dir / "data").string();
  const std::string log = (dir / "data" / "roadgunner.log").string();
  const std::string same = (dir / "same.jsonl").string();
  // A pipe with no writer blocks whoever opens it for reading, so the game has to look at the file
  // type before it opens the file.
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  const std::string huge = (dir / "huge.jsonl").string();
  // The first line is a JSON record, so the file must be turned down for its size and not for how
  // it begins.
  std::ofstream(huge) << "{\"t\":0,\"frame\":0.016}\n";
  // 300u << 20 is 314,572,800 bytes, above the 256 MiB limit named in the expected message.
  fs::resize_file(huge, 300u << 20);  // sparse: nothing is written
  struct Case {
    std::string Flags;
    int Code;
    std::string Line;
  };
  // The first two cases aim at the default log in the data folder, the third at a log moved by
  // --log-file. The fourth leaves the log alone and sets two outputs on one file.
  for (const Case& c : {Case{"--trace " + log, 2, "roadgunner: --trace " + log + " is the log"},
                        Case{"--record " + log, 2, "roadgunner: --record " + log + " is the log"},
                        Case{"--log-file " + same + " --trace " + same, 2, " is the log"},
                        Case{"--trace " + same + " --record " + same, 2, "are one file, " + same},
                        Case{"--replay " + (dir / "pipe").string(), 2,
                             (dir / "pipe").string() + ": cannot be read (not a regular file)"},
                        Case{"--replay " + huge, 2,
                             huge + ": 300 MiB, more than an input file may be (256 MiB)"}}) {
    // Should the game hang on the pipe, timeout kills it after 60 seconds and returns 124, so the
    // case fails on its code instead of stalling the suite.
    RunResult r = RunGameWithEnv("timeout 60 ", "--headless --frames 2" + data + " " + c.Flags);
    EXPECT_EQ(r.Code, c.Code) << c.Flags << ": " << r.Err;
    EXPECT_NE(r.Err.find(c.Line), std::string::npos) << c.Flags << ": " << r.Err;
  }
}
