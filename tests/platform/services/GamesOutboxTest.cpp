// The reports the games server has not taken yet: kept across runs, a damaged line dropped
// alone, and a write that fails leaving the file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "GamesOutbox.h"

namespace fs = std::filesystem;

namespace {

fs::path Folder(const std::string& name) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("games-outbox-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

}  // namespace

TEST(GamesOutboxTest, ReportsOutliveTheRunAndADamagedLineGoesAlone) {
  const fs::path dir = Folder("lines");
  {
    GamesOutbox outbox(dir);
    outbox.Add({"score", "board", 120, "rq1", "cnVu"});
    outbox.Add({"achievement", "a1", 50, "rq2", ""});
  }
  {
    std::ofstream(dir / "outbox.jsonl", std::ios::app) << "{\"kind\": \"score\"}\nnot json\n";
    GamesOutbox outbox(dir);
    ASSERT_EQ(outbox.Reports().size(), 2u);
    EXPECT_EQ(outbox.Reports()[0].Run, "cnVu");
    EXPECT_EQ(outbox.Reports()[1].Value, 50);
    ASSERT_EQ(outbox.Problems().size(), 2u);
    EXPECT_NE(outbox.Problems()[1].find("outbox.jsonl:4: dropped"), std::string::npos)
        << outbox.Problems()[1];
    outbox.Remove({"rq1"});
  }
  GamesOutbox again(dir);
  ASSERT_EQ(again.Reports().size(), 1u);
  EXPECT_EQ(again.Reports()[0].RequestId, "rq2");
  EXPECT_TRUE(again.Problems().empty()) << "the rewrite drops what could not be read";
}

TEST(GamesOutboxTest, AWriteThatFailsLeavesTheFileAsItWas) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to fill a disk with";
  const fs::path dir = Folder("full");
  GamesOutbox outbox(dir);
  outbox.Add({"score", "board", 120, "rq1", ""});
  // The disk is full under the next write: its temporary file takes nothing.
  fs::create_symlink("/dev/full", dir / "outbox.jsonl.tmp");
  EXPECT_THROW(outbox.Add({"achievement", "a1", 50, "rq2", ""}), std::runtime_error);
  ASSERT_FALSE(fs::is_symlink(dir / "outbox.jsonl")) << "the failed write went over the file";
  fs::remove(dir / "outbox.jsonl.tmp");
  GamesOutbox reread(dir);
  ASSERT_EQ(reread.Reports().size(), 1u);
  EXPECT_EQ(reread.Reports()[0].RequestId, "rq1");
}
