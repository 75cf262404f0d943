#include "profile/SaveRecord.h"

#include <charconv>
#include <string_view>

#include "profile/ProfileKeys.h"
#include "profile/ShotKinds.h"

namespace {

// Every place of the group of unlock flags holds one kind's, and no kind claims a place beyond
// it: a new kind must not change the record's format.
constexpr bool KindsFillTheGroup() {
  for (int slot = 0; slot < SaveRecord::kGroupSize; ++slot) {
    int holders = 0;
    for (const ShotKinds::Kind& k : ShotKinds::All) holders += k.RecordSlot == slot ? 1 : 0;
    if (holders != 1) return false;
  }
  for (const ShotKinds::Kind& k : ShotKinds::All)
    if (k.RecordSlot != ShotKinds::kNoSlot &&
        (k.RecordSlot < 0 || k.RecordSlot >= SaveRecord::kGroupSize))
      return false;
  return true;
}
static_assert(KindsFillTheGroup());

enum class Kind { Integer, Decimal, Text, Group };

struct Field {
  Kind Form;
  // One key, or six for a group.
  std::vector<std::string> Keys;
};

const std::vector<Field>& Fields() {
  static const std::vector<Field> fields = [] {
    auto one = [](Kind k, const auto& key) { return Field{k, {key.Name}}; };
    auto indexed = [](const IndexedIntKey& key, int i) {
      return Field{Kind::Integer, {key.Name(i)}};
    };
    auto group = [](const IndexedIntKey& key) {
      Field f{Kind::Group, {}};
      for (int i = 0; i < SaveRecord::kGroupSize; ++i) f.Keys.push_back(key.Name(i));
      return f;
    };
    // The unlock flags in the places the kind table gives them.
    auto kinds = [] {
      Field f{Kind::Group, {}};
      for (int slot = 0; slot < SaveRecord::kGroupSize; ++slot)
        f.Keys.push_back(ProfileKeys::Projectile.Name(ShotKinds::KindInSlot(slot)));
      return f;
    };
    const Kind I = Kind::Integer;
    return std::vector<Field>{
        one(I, ProfileKeys::TimePlayed),
        one(Kind::Decimal, ProfileKeys::MusicVolume),
        one(Kind::Decimal, ProfileKeys::EffectsVolume),
        one(I, ProfileKeys::Music),
        one(I, ProfileKeys::Effects),
        one(I, ProfileKeys::CurentLevel),
        one(Kind::Text, ProfileKeys::UnlockedLevels),
        indexed(ProfileKeys::Achievement, 1),
        indexed(ProfileKeys::Achievement, 2),
        indexed(ProfileKeys::Achievement, 3),
        indexed(ProfileKeys::Achievement, 4),
        indexed(ProfileKeys::Achievement, 5),
        one(I, ProfileKeys::StatsToSpend),
        one(I, ProfileKeys::Speed),
        one(I, ProfileKeys::Power),
        one(I, ProfileKeys::Health),
        one(I, ProfileKeys::Armor),
        group(ProfileKeys::Gun),
        group(ProfileKeys::ProjectileForGun),
        kinds(),
        one(I, ProfileKeys::Currency),
        one(I, ProfileKeys::Gems),
        one(I, ProfileKeys::Energy),
        one(I, ProfileKeys::BoostSpeed),
        one(I, ProfileKeys::BoostPower),
        one(I, ProfileKeys::BoostHealth),
        one(I, ProfileKeys::BoostArmor),
        one(I, ProfileKeys::GameMode),
        one(I, ProfileKeys::UnlockedGameModes),
        one(I, ProfileKeys::Cars),
        one(I, ProfileKeys::Car1),
        one(I, ProfileKeys::Car2),
        one(Kind::Text, ProfileKeys::SavedTime),
        one(Kind::Text, ProfileKeys::SavedTimeVIP),
        one(I, ProfileKeys::VIP1),
        one(I, ProfileKeys::VIP2),
    };
  }();
  return fields;
}

void AppendInteger(std::string& out, int32_t value) {
  char buffer[16];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;
  out.append(buffer, end);
}

// Pieces of `text` between `separator`s, empty ones kept.
std::vector<std::string_view> Split(std::string_view text, char separator) {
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

std::string Quoted(std::string_view piece) {
  constexpr size_t kShown = 40;
  std::string shown(piece.substr(0, kShown));
  return "\"" + shown + (piece.size() > kShown ? "...\"" : "\"");
}

}  // namespace

std::string SaveRecord::FormatDecimal(float value) {
  char buffer[32];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 7);
  (void)ec;
  return std::string(buffer, end);
}

bool SaveRecord::ParseDecimal(std::string_view text, float& out) {
  std::string dotted(text);
  for (char& c : dotted)
    if (c == ',') c = '.';
  if (dotted.empty()) return false;
  const char* end = dotted.data() + dotted.size();
  float value = 0.0f;
  auto [ptr, ec] = std::from_chars(dotted.data(), end, value, std::chars_format::general);
  if (ec != std::errc() || ptr != end) return false;
  out = value;
  return true;
}

bool SaveRecord::ParseInteger(std::string_view text, int32_t& out) {
  const char* end = text.data() + text.size();
  int32_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return false;
  out = value;
  return true;
}

std::string SaveRecord::Write(const ProfileStore& profile) {
  std::string out;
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
      case Kind::Text:
        out += profile.GetString(f.Keys[0]);
        break;
      case Kind::Group:
        for (size_t i = 0; i < f.Keys.size(); ++i) {
          if (i > 0) out += '|';
          AppendInteger(out, profile.GetInt(f.Keys[i]));
        }
        break;
    }
  }
  return out;
}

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
    const Field& f = fields[k];
    const std::string_view piece = pieces[k];
    auto where = [&] { return "field " + std::to_string(k + 1) + " (" + f.Keys[0] + ")"; };
    switch (f.Form) {
      case Kind::Integer: {
        int32_t v = 0;
        if (!ParseInteger(piece, v)) {
          why = where() + " is " + Quoted(piece) + ", not a whole number";
          return std::nullopt;
        }
        values.push_back({&f.Keys[0], v});
        break;
      }
      case Kind::Decimal: {
        float v = 0.0f;
        if (!ParseDecimal(piece, v)) {
          why = where() + " is " + Quoted(piece) + ", not a number";
          return std::nullopt;
        }
        values.push_back({&f.Keys[0], v});
        break;
      }
      case Kind::Text:
        values.push_back({&f.Keys[0], std::string(piece)});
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
            why = "field " + std::to_string(k + 1) + " (" + f.Keys[i] + ") is " + Quoted(piece) +
                  ", whose piece " + std::to_string(i + 1) + " is not a whole number";
            return std::nullopt;
          }
          values.push_back({&f.Keys[i], v});
        }
        break;
      }
    }
  }
  return values;
}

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
  if (!ParseInteger(std::string_view(record).substr(0, record.find('*')), v)) return std::nullopt;
  return v;
}
