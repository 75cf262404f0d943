/*
 * Converts the profile to one line of text and back, driven by a single ordered table of fields
 * that Write, Read and Check all walk in step. Loading runs in three stages: Read turns the text
 * into typed values, Check holds them against the table's bounds, and Store puts them into the
 * profile. Read and Check leave the profile untouched, so a record refused by either changes
 * nothing. The stages do not call one another, so their order is up to the caller.
 */
#include "profile/SaveRecord.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>

#include "DateTime.h"
#include "NumberText.h"
#include "profile/GameModes.h"
#include "profile/ProfileKeys.h"
#include "profile/ProfileLimits.h"
#include "profile/ShotKinds.h"
#include "profile/UnlockedLevels.h"

namespace {

// Every place of the group of unlock flags holds one kind's, and no kind claims a place beyond
// it: a new kind must not change the record's format.
constexpr bool KindsFillTheGroup() {
  for (int slot = 0; slot < SaveRecord::kGroupSize; ++slot) {
    int holders = 0;
    for (const ShotKinds::Kind& k : ShotKinds::All) holders += k.RecordSlot == slot ? 1 : 0;
    // With no holder, KindInSlot would return kNoSlot and the field table would name a key
    // "Projectile-1". With two, the higher-numbered kind's flag would never be written.
    if (holders != 1) return false;
  }
  // The loop above asks about places 0 to 5 alone, so a kind claiming place 6 would slip past it.
  // This one catches that, and lets kNoSlot through.
  for (const ShotKinds::Kind& k : ShotKinds::All)
    if (k.RecordSlot != ShotKinds::kNoSlot &&
        (k.RecordSlot < 0 || k.RecordSlot >= SaveRecord::kGroupSize))
      return false;
  return true;
}
static_assert(KindsFillTheGroup());

// Decides how a field is spelled and which getter of the profile Write uses. A Group is several
// integers in one field; the other forms hold one value.
enum class Kind { Integer, Decimal, Text, Group };
// What a text field must read as.
enum class TextForm { WonLevels, Stamp };

// Upper bound for counts that have no limit of their own, such as Currency and Gems.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// One field of the record: its spelling, the keys it is stored under and the values Check accepts.
struct Field {
  Kind Form;
  // One key, or six for a group.
  std::vector<std::string> Keys;
  // What the profile may hold there: integers (and a group's each) from Min to Max, decimals
  // from 0 to 1, texts of their form.
  int32_t Min = 0;
  int32_t Max = kMax;
  // Matters for text fields alone; for the other forms it is a filler that Check does not look at.
  TextForm Text = TextForm::Stamp;
};

// The order of the rows is the record's format: moving one would make existing records read into
// the wrong keys. The number of rows has to match kFieldCount, because Read tests the piece count
// against that constant and then indexes the pieces by row.
const std::vector<Field>& Fields() {
  static const std::vector<Field> fields = [] {
    auto one = [](Kind k, const auto& key, int32_t min = 0, int32_t max = kMax) {
      return Field{k, {key.Name}, min, max};
    };
    // The two zeros fill Min and Max, which are not consulted for texts.
    auto text = [](const StringKey& key, TextForm form) {
      return Field{Kind::Text, {key.Name}, 0, 0, form};
    };
    auto flag = [](const IntKey& key) { return Field{Kind::Integer, {key.Name}, 0, 1}; };
    auto indexed = [](const IndexedIntKey& key, int i) {
      return Field{Kind::Integer, {key.Name(i)}, 0, 1};
    };
    // Keys are numbered from 0 up to the format's six, not from the key's own First and Count.
    // That suits Gun and ProjectileForGun, which both run from 0 to 5.
    auto group = [](const IndexedIntKey& key, int32_t max) {
      Field f{Kind::Group, {}, 0, max};
      for (int i = 0; i < SaveRecord::kGroupSize; ++i) f.Keys.push_back(key.Name(i));
      return f;
    };
    // The unlock flags in the places the kind table gives them.
    auto kinds = [] {
      Field f{Kind::Group, {}, 0, 1};
      // Goes by place in the record, not by weapon number. The assertion above guarantees a kind
      // for each place; with the present table, place 3 gives kind 3 and the key "Projectile3".
      for (int slot = 0; slot < SaveRecord::kGroupSize; ++slot)
        f.Keys.push_back(ProfileKeys::Projectile.Name(ShotKinds::KindInSlot(slot)));
      return f;
    };
    const Kind I = Kind::Integer;
    // TimePlayed has to stay first, since PlayTime reads the text before the first "*" without
    // consulting this table.
    return std::vector<Field>{
        one(I, ProfileKeys::TimePlayed, 0, ProfileLimits::kPlayTimeMaxSeconds),
        one(Kind::Decimal, ProfileKeys::MusicVolume),
        one(Kind::Decimal, ProfileKeys::EffectsVolume),
        flag(ProfileKeys::Music),
        flag(ProfileKeys::Effects),
        one(I, ProfileKeys::CurentLevel, 0, GameModes::LevelsPerMode),
        text(ProfileKeys::UnlockedLevels, TextForm::WonLevels),
        indexed(ProfileKeys::Achievement, 1),
        indexed(ProfileKeys::Achievement, 2),
        indexed(ProfileKeys::Achievement, 3),
        indexed(ProfileKeys::Achievement, 4),
        indexed(ProfileKeys::Achievement, 5),
        one(I, ProfileKeys::StatsToSpend),
        one(I, ProfileKeys::Speed, 0, ProfileLimits::kStatMax),
        one(I, ProfileKeys::Power, 0, ProfileLimits::kStatMax),
        one(I, ProfileKeys::Health, 0, ProfileLimits::kStatMax),
        one(I, ProfileKeys::Armor, 0, ProfileLimits::kStatMax),
        group(ProfileKeys::Gun, 1),
        group(ProfileKeys::ProjectileForGun, ShotKinds::Count - 1),
        kinds(),
        one(I, ProfileKeys::Currency),
        one(I, ProfileKeys::Gems),
        one(I, ProfileKeys::Energy),
        one(I, ProfileKeys::BoostSpeed, 0, ProfileLimits::kBoostMax),
        one(I, ProfileKeys::BoostPower, 0, ProfileLimits::kBoostMax),
        one(I, ProfileKeys::BoostHealth, 0, ProfileLimits::kBoostMax),
        one(I, ProfileKeys::BoostArmor, 0, ProfileLimits::kBoostMax),
        one(I, ProfileKeys::GameMode, 0, GameModes::Extreme),
        one(I, ProfileKeys::UnlockedGameModes, 0, GameModes::Extreme),
        one(I, ProfileKeys::Cars, 0, 2),
        flag(ProfileKeys::Car1),
        flag(ProfileKeys::Car2),
        text(ProfileKeys::SavedTime, TextForm::Stamp),
        text(ProfileKeys::SavedTimeVIP, TextForm::Stamp),
        flag(ProfileKeys::VIP1),
        flag(ProfileKeys::VIP2),
    };
  }();
  return fields;
}

// The longest int32_t, -2147483648, takes 11 characters, so the buffer cannot run out and the
// error code can be dropped. to_chars adds no terminator, hence the append by range.
void AppendInteger(std::string& out, int32_t value) {
  char buffer[16];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;
  out.append(buffer, end);
}

// Pieces of `text` between `separator`s, empty ones kept.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  // The pieces are views into `text`, which has to outlive them. There is one more piece than
  // there are separators: "1||0" gives "1", "" and "0", and an empty text gives one empty piece.
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// For messages only: a long piece is cut to its first 40 characters and marked with dots, so a
// damaged record cannot flood the text.
std::string Quoted(std::string_view piece) {
  constexpr size_t kShown = 40;
  std::string shown(piece.substr(0, kShown));
  return "\"" + shown + (piece.size() > kShown ? "...\"" : "\"");
}

std::string Range(const Field& f) { return std::to_string(f.Min) + " to " + std::to_string(f.Max); }

// Stored as it is, a damaged text would wipe the won levels or stop a timer.
bool TextReads(TextForm form, std::string_view piece) {
  const std::string text(piece);
  if (form == TextForm::Stamp) {
    // Empty is what a device without the key writes; the timer starts it again from now.
    DateTime stamp;
    return text.empty() || DateTime::TryParseBinaryText(text, stamp);
  }
  // Parse tells of damage through its second argument and still returns flags, so both are looked
  // at: an undamaged text also fails if one of its flags is neither 0 nor 1.
  bool damaged = false;
  const UnlockedLevels::Flags flags = UnlockedLevels::Parse(text, &damaged);
  if (damaged) return false;
  for (int flag : flags)
    if (flag != 0 && flag != 1) return false;
  return true;
}

}  // namespace

std::string SaveRecord::FormatDecimal(float value) { return NumberText::General(value, 7); }

// Works on a copy in which each comma becomes a dot, so "0,75" reads as 0.75. The range is not
// judged here; Check does that.
bool SaveRecord::ParseDecimal(std::string_view text, float& out) {
  std::string dotted(text);
  for (char& c : dotted)
    if (c == ',') c = '.';
  if (dotted.empty()) return false;
  return NumberText::Parse(dotted, out);
}

// The whole text must be one number that fits. "12a" fails because reading stops at the "a",
// 2147483648 because it overflows, and " 5" or "+5" because from_chars skips neither blanks nor a
// plus. "-3" does read, and is left to Check's lower bound.
bool SaveRecord::ParseInteger(std::string_view text, int32_t& out) {
  const char* end = text.data() + text.size();
  int32_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return false;
  // Set on success alone, so a failed read leaves the caller's value as it was.
  out = value;
  return true;
}

std::string SaveRecord::Write(const ProfileStore& profile) {
  std::string out;
  // A starting capacity to save regrowth, not a limit on the record's length.
  out.reserve(256);
  bool first = true;
  for (const Field& f : Fields()) {
    if (!first) out += '*';
    first = false;
    switch (f.Form) {
      case Kind::Integer:
        AppendInteger(out, profile.GetInt(f.Keys[0]));
        break;
      case Kind::Decimal:
        out += FormatDecimal(profile.GetFloat(f.Keys[0]));
        break;
      // Texts go in without escaping. The bars within the won levels survive the way back because
      // Read splits on "|" in group fields alone.
      case Kind::Text:
        out += profile.GetString(f.Keys[0]);
        break;
      case Kind::Group:
        // Bars stand between values, with none at the end: the guns of a first run come out as
        // "1|1|0|0|0|0".
        for (size_t i = 0; i < f.Keys.size(); ++i) {
          if (i > 0) out += '|';
          AppendInteger(out, profile.GetInt(f.Keys[i]));
        }
        break;
    }
  }
  return out;
}

// Stops at the first piece that does not read and returns none of the values before it. Only the
// form is tested here, so a Speed of 900 passes.
std::optional<SaveRecord::Values> SaveRecord::Read(const std::string& record, std::string& why) {
  const std::vector<std::string_view> pieces = Split(record, '*');
  if (pieces.size() < static_cast<size_t>(kFieldCount)) {
    why = "it has " + std::to_string(pieces.size()) + " fields, not " + std::to_string(kFieldCount);
    return std::nullopt;
  }
  Values values;
  values.reserve(kValueCount);
  const std::vector<Field>& fields = Fields();
  for (size_t k = 0; k < fields.size(); ++k) {
    // Has to be a reference: the entries keep pointers to this field's key strings. Those live in
    // the static table, so they stay valid after the return, while pointers into a copy would
    // dangle.
    const Field& f = fields[k];
    const std::string_view piece = pieces[k];
    // A lambda, so the text is built only on failure. Numbers count from 1: k of 5 gives "field 6
    // (CurentLevel)".
    auto where = [&] { return "field " + std::to_string(k + 1) + " (" + f.Keys[0] + ")"; };
    switch (f.Form) {
      case Kind::Integer: {
        int32_t v = 0;
        if (!ParseInteger(piece, v)) {
          why = where() + " is " + Quoted(piece) + ", not a whole number";
          return std::nullopt;
        }
        values.emplace_back(&f.Keys[0], v);
        break;
      }
      case Kind::Decimal: {
        float v = 0.0f;
        if (!ParseDecimal(piece, v)) {
          why = where() + " is " + Quoted(piece) + ", not a number";
          return std::nullopt;
        }
        values.emplace_back(&f.Keys[0], v);
        break;
      }
      case Kind::Text:
        // Taken as it stands; whether it reads as flags or as a stamp is Check's question.
        values.emplace_back(&f.Keys[0], std::string(piece));
        break;
      case Kind::Group: {
        const std::vector<std::string_view> parts = Split(piece, '|');
        if (parts.size() < static_cast<size_t>(kGroupSize)) {
          why = where() + " is " + Quoted(piece) + ", a group of " + std::to_string(parts.size()) +
                ", not " + std::to_string(kGroupSize);
          return std::nullopt;
        }
        for (size_t i = 0; i < f.Keys.size(); ++i) {
          int32_t v = 0;
          if (!ParseInteger(parts[i], v)) {
            // Names the key of the failing piece instead of the group's first: a bad third gun
            // flag is reported under field 18 as Gun2, piece 3.
            why = "field " + std::to_string(k + 1) + " (" + f.Keys[i] + ") is " + Quoted(piece) +
                  ", whose piece " + std::to_string(i + 1) + " is not a whole number";
            return std::nullopt;
          }
          values.emplace_back(&f.Keys[i], v);
        }
        break;
      }
    }
  }
  return values;
}

bool SaveRecord::Check(const Values& values, std::string& why) {
  // Runs over single values while k runs over fields, and a group moves it on by six. The Gun
  // group, field 18, covers values 17 to 22, so ProjectileForGun starts at 23.
  size_t next = 0;
  const std::vector<Field>& fields = Fields();
  for (size_t k = 0; k < fields.size(); ++k) {
    const Field& f = fields[k];
    for (const std::string& key : f.Keys) {
      if (next >= values.size()) {
        why = "it holds " + std::to_string(values.size()) + " values, not " +
              std::to_string(kValueCount);
        return false;
      }
      // Values are matched to keys by position, not by the entry's own Key, so they have to be in
      // the order Read gave them.
      const ProfileStore::Value& value = values[next++].Value;
      const std::string where = "field " + std::to_string(k + 1) + " (" + key + ") is ";
      if (const auto* i = std::get_if<int32_t>(&value)) {
        // Both bounds are allowed: a Speed of 50 passes, while 51 gives "field 14 (Speed) is 51,
        // outside 0 to 50".
        if (*i < f.Min || *i > f.Max) {
          why = where + std::to_string(*i) + ", outside " + Range(f);
          return false;
        }
      } else if (const auto* d = std::get_if<float>(&value)) {
        // NaN fails every comparison, so inside is asked for rather than outside.
        if (!(*d >= 0.0f && *d <= 1.0f)) {
          why = where + FormatDecimal(*d) + ", outside 0 to 1";
          return false;
        }
      } else if (const auto& text = std::get<std::string>(value); !TextReads(f.Text, text)) {
        why = where + Quoted(text) + ", not " +
              (f.Text == TextForm::WonLevels ? "31 won-level flags of 0 or 1" : "a date and time");
        return false;
      }
    }
  }
  return true;
}

// Tests nothing, so range checks have to come before this call. Each value's type picks the
// setter; keys outside the record keep what they hold.
void SaveRecord::Store(const Values& values, ProfileStore& profile) {
  for (const Entry& e : values) {
    if (const auto* i = std::get_if<int32_t>(&e.Value))
      profile.SetInt(*e.Key, *i);
    else if (const auto* f = std::get_if<float>(&e.Value))
      profile.SetFloat(*e.Key, *f);
    else
      profile.SetString(*e.Key, std::get<std::string>(e.Value));
  }
}

std::optional<int32_t> SaveRecord::PlayTime(const std::string& record) {
  int32_t v = 0;
  // Without a "*", find returns npos and the whole text is taken, so both "120" and "120*0.75"
  // give 120. Neither the remaining fields nor the ten-year limit is looked at.
  if (!ParseInteger(std::string_view(record).substr(0, record.find('*')), v)) return std::nullopt;
  return v;
}
