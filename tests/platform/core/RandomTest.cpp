// The game's generator draws std::mt19937's numbers, and its state text reads the same in the
// browser's build and the native one (GCC's form of a std::mt19937), so that a run record made
// in either plays in the other and the records written before still read.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "Random.h"

namespace {

// Value() as it reads a draw: what the game's chance tables see.
float ValueOf(uint32_t draw) {
  return static_cast<float>(static_cast<double>(draw) / 4294967295.0);
}

}  // namespace

TEST(RandomTest, DrawsTheReferenceTwistersNumbersAndPicksUpFromItsStateAnywhere) {
  for (uint32_t seed : {1u, 5u, 20261223u}) {
    SCOPED_TRACE(seed);
    Random r(seed);
    std::mt19937 reference(seed);
    // Across several blocks of 624 words, and a state saved part way through one.
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(r.Value(), ValueOf(reference())) << i;
    Random picked(99);
    ASSERT_TRUE(picked.LoadState(r.SaveState()));
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(picked.Value(), ValueOf(reference())) << i;
#ifdef __GLIBCXX__
    // Byte for byte the text the game wrote when the state was std::mt19937's own.
    std::ostringstream text;
    text << reference;
    EXPECT_EQ(picked.SaveState(), text.str());
#endif
  }
}

TEST(RandomTest, AStateThatDoesNotReadChangesNothing) {
  Random good(7);
  good.Value();
  const std::string state = good.SaveState();
  const std::string words = state.substr(0, state.rfind(' '));
  const struct {
    const char* What;
    std::string Text;
  } cases[] = {
      {"empty", ""},
      {"too few words", "1 2 3"},
      {"a position past the block", words + " 625"},
      {"a word past 32 bits", "4294967296 " + state.substr(state.find(' ') + 1)},
      {"a negative word", "-1 " + state.substr(state.find(' ') + 1)},
      {"something after it", state + " 0"},
  };
  for (const auto& c : cases) {
    Random r(7);
    r.Value();
    EXPECT_FALSE(r.LoadState(c.Text)) << c.What;
    EXPECT_EQ(r.SaveState(), state) << c.What;
  }
}

TEST(RandomTest, RangesFollowTheGameRules) {
  Random r(42);
  EXPECT_EQ(r.Range(5, 5), 5);
  EXPECT_EQ(r.Range(7, 3), 7);
  bool sawMin = false, sawMaxMinusOne = false;
  for (int i = 0; i < 2000; ++i) {
    int v = r.Range(0, 4);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 4);
    sawMin |= v == 0;
    sawMaxMinusOne |= v == 3;
    float f = r.Range(0.5f, 1.5f);
    ASSERT_GE(f, 0.5f);
    ASSERT_LE(f, 1.5f);
  }
  EXPECT_TRUE(sawMin && sawMaxMinusOne);
  Random again(42);
  EXPECT_EQ(again.Range(5, 5), 5);  // no draw for an empty range...
  Random fresh(42);
  EXPECT_EQ(again.Range(0, 1000), fresh.Range(0, 1000)) << "...so the sequences stay aligned";
}
