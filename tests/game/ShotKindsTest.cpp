// The kind table against the data that names kinds: the shot templates, the car's template
// list and the garage scene, each of which must put a kind where its number says.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "SceneJson.h"
#include "profile/ShotKinds.h"

namespace {

// Walks the kind table from 0 to Count - 1 and compares each entry with what the JSON assets hold
// under the same number, so a kind moved in one place only is caught. ScriptFields gives the tests
// their way in: it returns the fields of an object's first script of the given class, as a
// reference into the loaded document, which must therefore outlive it. A missing class is recorded
// as a failure and yields an empty object, on which a later at() throws.
const nlohmann::json& ScriptFields(const nlohmann::json& o, const std::string& cls) {
  for (const auto& s : o.at("scripts"))
    if (s.at("class") == cls) return s.at("fields");
  ADD_FAILURE() << "no " << cls;
  // Static, because a reference to a plain local would dangle after the return.
  static const nlohmann::json none = nlohmann::json::object();
  return none;
}

}  // namespace

TEST(ShotKindsTest, EveryKindsTemplateCarriesItsClassAndTheCarListsItAtItsNumber) {
  const nlohmann::json car = LoadAssetJson("templates/player_car.json");
  const nlohmann::json& list = ScriptFields(car.at("object"), "PlayerCar").at("Projectile");
  // Fatal, since indexing a const JSON array past its end is undefined.
  ASSERT_EQ(list.size(), static_cast<size_t>(ShotKinds::Count));
  for (int k = 0; k < ShotKinds::Count; ++k) {
    const ShotKinds::Kind& kind = *ShotKinds::Find(k);
    SCOPED_TRACE("kind " + std::to_string(k));
    EXPECT_EQ(list[static_cast<size_t>(k)], std::string(kind.Template));
    const nlohmann::json shot = LoadAssetJson("templates/" + std::string(kind.Template) + ".json");
    // A missing class fails inside ScriptFields; a missing key throws and is caught here, so the
    // remaining kinds are still checked.
    EXPECT_NO_THROW(ScriptFields(shot.at("object"), std::string(kind.Class)));
  }
}

TEST(ShotKindsTest, TheArmoryShowsEachKindsPictureNameAndPriceAtItsNumber) {
  const nlohmann::json scene = LoadAssetJson("scenes/menu.json");
  const nlohmann::json* canvas = FindAt(scene, "Canvas");
  const nlohmann::json* menu = FindAt(scene, "Menu");
  ASSERT_TRUE(canvas && menu);
  const nlohmann::json& sprites = ScriptFields(*menu, "Menu").at("ProjectileSprites");
  ASSERT_EQ(sprites.size(), static_cast<size_t>(ShotKinds::Count));
  const nlohmann::json* page = FindNamed(*canvas, "ArmoryPage");
  const nlohmann::json* popup = FindNamed(*canvas, "Window1");
  ASSERT_TRUE(page && popup);
  for (int k = 0; k < ShotKinds::Count; ++k) {
    const ShotKinds::Kind& kind = *ShotKinds::Find(k);
    SCOPED_TRACE("kind " + std::to_string(k));
    EXPECT_EQ(sprites[static_cast<size_t>(k)], std::string(kind.Picture));
    // The page and the popup each have their own button for a kind, and both must agree with the
    // table.
    for (const nlohmann::json* where : {page, popup}) {
      const nlohmann::json* button = FindNamed(*where, "Projectile" + std::to_string(k));
      ASSERT_TRUE(button);
      EXPECT_EQ(TextOf(FindNamed(*button, "Name")), kind.Name);
      if (k == 0) continue;  // never sold: no price
      const nlohmann::json* locked = FindNamed(*button, "LockedImage");
      ASSERT_TRUE(locked);
      EXPECT_EQ(TextOf(FindNamed(*locked, "Text")), std::to_string(kind.Price));
    }
  }
}

TEST(ShotKindsTest, QuestionsNumbersAndRecordSlots) {
  const char* const questions[] = {"Unlock Normal?",      "Unlock Penetrator?", "Unlock Splitter?",
                                   "Unlock Sticky Icky?", "Unlock Grower?",     "Unlock Seeker?"};
  // The texts above stand in kind order and are indexed unchecked, so there must be one for each
  // number below Count.
  for (int k = 0; k < ShotKinds::Count; ++k) {
    EXPECT_EQ(ShotKinds::Question(k), questions[k]);
    EXPECT_EQ(ShotKinds::KindInSlot(k), k);
  }
  // -1 and Count are the nearest numbers outside the table: Find answers null and Question an
  // empty text.
  EXPECT_EQ(ShotKinds::Find(-1), nullptr);
  EXPECT_EQ(ShotKinds::Find(ShotKinds::Count), nullptr);
  EXPECT_EQ(ShotKinds::Question(ShotKinds::Count), "");
  // Checked while compiling, so a changed number for this class stops the build.
  static_assert(ShotKinds::NumberOf("ProjectileSticky") == 3);
}
