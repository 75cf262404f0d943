// The save record: the profile as one line of text, written and read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ProfileStore.h"
#include "profile/SaveRecord.h"

namespace {

// Empty pieces are kept, so the result has one piece more than there are separators: "3**0" gives
// "3", "" and "0", and an empty text gives a single empty piece. The tests below rely on this to
// reach a field by its index even when fields before it are empty.
std::vector<std::string> Split(const std::string& s, char sep) {
  // Starts with one empty piece, so back() is valid before any separator has been seen.
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == sep)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

// Every key of the record with a value of its own, so a swapped pair shows.
void FillDistinct(ProfileStore& p) {
  const char* ints[] = {"TimePlayed",
                        "Music",
                        "Effects",
                        "CurentLevel",
                        "Achievement1",
                        "Achievement2",
                        "Achievement3",
                        "Achievement4",
                        "Achievement5",
                        "StatsToSpend",
                        "Speed",
                        "Power",
                        "Health",
                        "Armor",
                        "Currency",
                        "Gems",
                        "Energy",
                        "BoostSpeed",
                        "BoostPower",
                        "BoostHealth",
                        "BoostArmor",
                        "GameMode",
                        "UnlockedGameModes",
                        "Cars",
                        "Car1",
                        "Car2",
                        "VIP1",
                        "VIP2"};
  // The 28 names take 100 to 127 and the three groups of six take 128 to 145, so Gun0 is 128 and
  // Projectile5 is 145. No two keys share a number.
  int v = 100;
  for (const char* k : ints) p.SetInt(k, v++);
  for (const char* prefix : {"Gun", "ProjectileForGun", "Projectile"})
    for (int i = 0; i < 6; ++i) p.SetInt(prefix + std::to_string(i), v++);
  // Replaces the 114 given by the loop, so that a minus sign has to survive the round trip too.
  p.SetInt("Currency", -42);
  p.SetFloat("MusicVolume", 0.8f);
  // More digits than the record keeps: it is written as 0.1234568, which is why the round trip
  // compares this key apart from the others.
  p.SetFloat("EffectsVolume", 0.123456789f);
  p.SetString("UnlockedLevels", "1|1|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0");
  // The two times differ by one in the last digit and are far beyond 32 bits. Passing them through
  // a double would make them equal, so they have to travel as text.
  p.SetString("SavedTime", "-8584000000000000000");
  p.SetString("SavedTimeVIP", "-8583999999999999999");
}

}  // namespace

TEST(SaveRecordTest, FieldsInOrderWithTheirTextForms) {
  auto p = ProfileStore::InMemory();
  p->SetInt("TimePlayed", 812);
  p->SetFloat("MusicVolume", 0.8f);
  p->SetFloat("EffectsVolume", 0.75f);
  p->SetInt("Music", 1);
  p->SetInt("Effects", 1);
  p->SetInt("CurentLevel", 3);
  p->SetInt("Gun0", 1);
  p->SetInt("Gun1", 2);
  p->SetInt("Currency", -5);
  p->SetString("SavedTime", "-8584000000000000000");
  const std::string r = SaveRecord::Write(*p);
  // rfind from position 0 can match only at the very start, so this is a prefix check. The two
  // stars after the 3 enclose the empty UnlockedLevels field: a string that was never set is
  // written as nothing, while an unset number is written as 0.
  EXPECT_EQ(r.rfind("812*0.8*0.75*1*1*3**", 0), 0u) << r;
  const auto f = Split(r, '*');
  ASSERT_EQ(f.size(), 36u) << r;
  // A group is one field with its six values joined by bars. Only Gun0 and Gun1 were set, and the
  // other four still take their places as 0.
  EXPECT_EQ(f[17], "1|2|0|0|0|0");
  EXPECT_EQ(f[18], "0|0|0|0|0|0");
  EXPECT_EQ(f[20], "-5");
  EXPECT_EQ(f[32], "-8584000000000000000");
  EXPECT_EQ(f[33], "") << "no SavedTimeVIP: an empty field";
  EXPECT_EQ(SaveRecord::FormatDecimal(1.0f), "1");
  EXPECT_EQ(SaveRecord::FormatDecimal(0.123456789f), "0.1234568") << "seven digits at most";
  EXPECT_EQ(*SaveRecord::PlayTime(r), 812);
}

TEST(SaveRecordTest, EveryValueComesBackUnderItsKey) {
  auto from = ProfileStore::InMemory();
  FillDistinct(*from);
  const std::string record = SaveRecord::Write(*from);
  auto to = ProfileStore::InMemory();
  std::string why;
  // Reading checks form, not range: Speed is 110 here, which Check would refuse as above 50, yet
  // the record reads.
  auto values = SaveRecord::Read(record, why);
  ASSERT_TRUE(values) << why;
  EXPECT_EQ(values->size(), static_cast<size_t>(SaveRecord::kValueCount));
  SaveRecord::Store(*values, *to);
  // The loop below walks only the keys of the source, so a key that Store added by mistake would
  // show up only here.
  EXPECT_EQ(to->Keys(), from->Keys());
  for (const std::string& k : from->Keys()) {
    // Each key is asked for as all three types, with the same fallbacks on both sides, so the two
    // stores must answer alike whichever type is wanted.
    EXPECT_EQ(to->GetInt(k, 7), from->GetInt(k, 7)) << k;
    EXPECT_EQ(to->GetString(k, "x"), from->GetString(k, "x")) << k;
    if (k != "EffectsVolume") {
      EXPECT_EQ(to->GetFloat(k, 7.0f), from->GetFloat(k, 7.0f)) << k;
    }
  }
  EXPECT_FLOAT_EQ(to->GetFloat("EffectsVolume"), 0.1234568f);
  // Digits are lost only on the first write: 0.1234568 read back is written as 0.1234568 again, so
  // the record stays the same from then on.
  EXPECT_EQ(SaveRecord::Write(*to), record);

  // The device-only keys stay as they are.
  to->SetInt("RateGame", 1);
  to->SetString("24HourTimerStartTime", "-1");
  // Stores over a profile that already holds keys outside the record, to show that Store does not
  // clear what it does not carry.
  SaveRecord::Store(*SaveRecord::Read(record, why), *to);
  EXPECT_EQ(to->GetInt("RateGame"), 1);
  EXPECT_EQ(to->GetString("24HourTimerStartTime"), "-1");
}

TEST(SaveRecordTest, ExtraFieldsAndPiecesAreIgnored) {
  auto from = ProfileStore::InMemory();
  FillDistinct(*from);
  auto f = Split(SaveRecord::Write(*from), '*');
  // The gun group now has eight pieces, 128 to 133 and then two nines. Only the first six have
  // keys to go to.
  f[17] += "|9|9";
  std::string record;
  for (size_t i = 0; i < f.size(); ++i) record += (i ? "*" : "") + f[i];
  record += "*extra*more";
  std::string why;
  auto values = SaveRecord::Read(record, why);
  ASSERT_TRUE(values) << why;
  auto to = ProfileStore::InMemory();
  SaveRecord::Store(*values, *to);
  // Writing both profiles again compares every field at once: a stray 9 that had reached a key of
  // the record would change the text.
  EXPECT_EQ(SaveRecord::Write(*to), SaveRecord::Write(*from));
}

TEST(SaveRecordTest, DecimalsReadWithAPointOrAComma) {
  struct Case {
    const char* Text;
    bool Reads;
    float Value;
  };
  // The whole text has to be a number: a second point or a trailing space fails it, even though
  // "0.7" or "0.75" could be read from the front.
  const Case cases[] = {{"0.75", true, 0.75f}, {"0,75", true, 0.75f},  {"1", true, 1.0f},
                        {"-0.5", true, -0.5f}, {"1e-3", true, 0.001f}, {"", false, 0},
                        {"0.7.5", false, 0},   {"abc", false, 0},      {"0.75 ", false, 0}};
  for (const Case& c : cases) {
    float v = -1.0f;
    EXPECT_EQ(SaveRecord::ParseDecimal(c.Text, v), c.Reads) << c.Text;
    if (c.Reads) {
      EXPECT_FLOAT_EQ(v, c.Value) << c.Text;
    }
  }
}

TEST(SaveRecordTest, ADamagedRecordIsRejectedWhole) {
  auto base = ProfileStore::InMemory();
  FillDistinct(*base);
  const auto good = Split(SaveRecord::Write(*base), '*');
  auto join = [](const std::vector<std::string>& f) {
    std::string r;
    for (size_t i = 0; i < f.size(); ++i) r += (i ? "*" : "") + f[i];
    return r;
  };
  // The index counts from 0 but the messages count from 1, so with(18, ...) is reported as field
  // 19.
  auto with = [&](size_t field, const std::string& text) {
    auto f = good;
    f[field] = text;
    return join(f);
  };
  struct Case {
    const char* Name;
    std::string Record;
    const char* Why;
  };
  // Each record differs from a good one in a single way, apart from the empty one, which splits
  // into one empty field. A bad piece is reported under its own key, so x in third place names
  // Projectile2, while a group that is too short names its first key. 2147483648 is one more than
  // a 32-bit integer holds.
  const Case cases[] = {
      {"empty", "", "1 fields"},
      {"35 fields", join(std::vector<std::string>(good.begin(), good.end() - 1)), "35 fields"},
      {"a short group", with(18, "0|0|0|0|0"), "field 19 (ProjectileForGun0)"},
      {"a group piece", with(19, "1|0|x|0|0|0"), "Projectile2"},
      {"an empty group piece", with(17, "1|1||0|0|0"), "Gun2"},
      {"an integer", with(13, "fast"), "field 14 (Speed)"},
      {"an empty integer", with(0, ""), "field 1 (TimePlayed)"},
      {"beyond 32 bits", with(20, "2147483648"), "field 21 (Currency)"},
      {"a decimal", with(1, "loud"), "field 2 (MusicVolume)"},
      {"a last integer", with(35, "1.5"), "field 36 (VIP2)"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(SaveRecord::Read(c.Record, why)) << c.Name;
    EXPECT_NE(why.find(c.Why), std::string::npos) << c.Name << ": " << why;
  }
}

namespace {
// A record as this game writes it for a player some way into the campaign.
std::unique_ptr<ProfileStore> Played() {
  // Several values sit at the top of what Check accepts, such as Speed 50, ProjectileForGun0 5 and
  // Currency 2147483647, so a limit set one too low would refuse this record. The empty
  // SavedTimeVIP has to pass as well.
  auto p = ProfileStore::InMemory();
  p->SetInt("TimePlayed", 5000);
  p->SetFloat("MusicVolume", 0.75f);
  p->SetFloat("EffectsVolume", 1.0f);
  p->SetInt("Music", 1);
  p->SetInt("CurentLevel", 10);
  p->SetString("UnlockedLevels", "1|1|1|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0");
  p->SetInt("Speed", 50);
  p->SetInt("Gun0", 1);
  p->SetInt("ProjectileForGun0", 5);
  p->SetInt("Projectile0", 1);
  p->SetInt("Currency", 2147483647);
  p->SetInt("BoostArmor", 3);
  p->SetInt("GameMode", 3);
  p->SetInt("UnlockedGameModes", 3);
  p->SetInt("Cars", 2);
  p->SetString("SavedTime", "5247030730774597632");
  p->SetString("SavedTimeVIP", "");
  return p;
}
}  // namespace

// Values that read may still be ones no profile holds: the whole record is refused, naming the
// first, and nothing of it is stored.
TEST(SaveRecordTest, AValueTheProfileCannotHoldRefusesTheWholeRecord) {
  const auto good = Split(SaveRecord::Write(*Played()), '*');
  auto with = [&](size_t field, const std::string& text) {
    auto f = good;
    f[field] = text;
    std::string r;
    for (size_t i = 0; i < f.size(); ++i) r += (i ? "*" : "") + f[i];
    return r;
  };
  std::string why;
  // Field 0 already holds 5000, so this is the unchanged record. It has to pass, or the refusals
  // below would not prove anything about the field each case replaces.
  ASSERT_TRUE(SaveRecord::Read(with(0, "5000"), why));
  EXPECT_TRUE(SaveRecord::Check(*SaveRecord::Read(with(0, "5000"), why), why)) << why;
  struct Case {
    size_t Field;
    std::string Text;
    const char* Why;
  };
  // The expected texts are fragments of the message, and some give only the field. For a group,
  // the number is that of the whole field and the name is that of the piece: the 2 in third place
  // of field 18 is reported as Gun2.
  const Case cases[] = {
      {0, "2147483647", "field 1 (TimePlayed) is 2147483647, outside 0 to 315360000"},
      {0, "-1", "field 1 (TimePlayed) is -1"},
      {1, "nan", "field 2 (MusicVolume) is nan, outside 0 to 1"},
      {2, "inf", "field 3 (EffectsVolume) is inf"},
      {1, "1e30", "field 2 (MusicVolume) is 1e+30"},
      {1, "-0.5", "field 2 (MusicVolume) is -0.5"},
      {3, "2", "field 4 (Music) is 2, outside 0 to 1"},
      {5, "11", "field 6 (CurentLevel)"},
      {6, "garbage", "field 7 (UnlockedLevels) is \"garbage\", not 31 won-level flags"},
      {6, "1|1|0", "field 7 (UnlockedLevels)"},
      {6, "2|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0", "field 7"},
      {7, "-2147483648", "field 8 (Achievement1)"},
      {12, "-1", "field 13 (StatsToSpend) is -1, outside 0 to 2147483647"},
      {13, "51", "field 14 (Speed) is 51, outside 0 to 50"},
      {17, "1|1|2|0|0|0", "field 18 (Gun2) is 2"},
      {18, "0|6|0|0|0|0", "field 19 (ProjectileForGun1) is 6, outside 0 to 5"},
      {20, "-1", "field 21 (Currency) is -1"},
      {21, "-2147483648", "field 22 (Gems)"},
      {22, "-3", "field 23 (Energy)"},
      {23, "4", "field 24 (BoostSpeed)"},
      {27, "4", "field 28 (GameMode)"},
      {29, "3", "field 30 (Cars)"},
      {32, "soon", "field 33 (SavedTime) is \"soon\", not a date and time"},
      {33, "12ab", "field 34 (SavedTimeVIP)"},
      {35, "2", "field 36 (VIP2)"},
  };
  for (const Case& c : cases) {
    const std::string record = with(c.Field, c.Text);
    auto values = SaveRecord::Read(record, why);
    // The value must get through Read first, so that the refusal is known to come from Check.
    ASSERT_TRUE(values) << c.Text << ": it reads, " << why;
    // Emptied so that the text searched below can only have come from Check.
    why.clear();
    EXPECT_FALSE(SaveRecord::Check(*values, why)) << c.Field << " " << c.Text;
    EXPECT_NE(why.find(c.Why), std::string::npos) << c.Text << ": " << why;
  }
}
