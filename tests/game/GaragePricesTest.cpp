// The garage's prices against the scene that shows them: every price tag the scene script
// writes must say what the shop charges.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "SceneJson.h"
#include "menu/GaragePrices.h"
#include "menu/GarageStats.h"

namespace {

using Paid = GaragePrices::Paid;

std::string TextAt(const nlohmann::json& scene, const std::string& path) {
  return TextOf(FindAt(scene, path));
}

// A path with no object gives an empty string, which matches neither icon name, so a missing tag
// fails the comparison instead of dereferencing null. An object that is there but lacks an Image
// sprite makes at() throw, which also fails the test.
std::string IconAt(const nlohmann::json& scene, const std::string& path) {
  const nlohmann::json* o = FindAt(scene, path);
  return o ? o->at("components").at("Image").at("sprite").get<std::string>() : "";
}

const char* Icon(Paid paid) { return paid == Paid::Gems ? "icon_gem" : "icon_currency"; }

}  // namespace

TEST(GaragePricesTest, TheSceneShowsWhatTheGarageCharges) {
  const nlohmann::json scene = LoadAssetJson("scenes/menu.json");
  const std::string page = "Canvas/Pages/";

  // The number in the scene name is the index in the array, so ShopPage/Car1 is held against
  // Cars[1]. Car 0 is left out of the check.
  for (size_t car = 1; car < GaragePrices::Cars.size(); ++car) {
    const std::string tag = page + "ShopPage/Car" + std::to_string(car) + "/Price/Tag/";
    // Car and gun prices are compared as plain digits, the other prices through Grouped: 2500 must
    // read "2500" on a car but "2,500" on an offer.
    EXPECT_EQ(TextAt(scene, tag + "Amount"), std::to_string(GaragePrices::Cars[car].Amount));
    EXPECT_EQ(IconAt(scene, tag + "Icon"), Icon(GaragePrices::Cars[car].In));
  }
  // Offers count from 0, unlike cars, so Offer0 shows StatPacks[0].
  for (size_t o = 0; o < GaragePrices::StatPacks.size(); ++o) {
    const GaragePrices::StatPack& pack = GaragePrices::StatPacks[o];
    const std::string offer = page + "ShopPage/Offer" + std::to_string(o) + "/";
    EXPECT_EQ(TextAt(scene, offer + "Amount"), "+" + std::to_string(pack.Points));
    EXPECT_EQ(TextAt(scene, offer + "Price/Tag/Amount"), GaragePrices::Grouped(pack.Cost.Amount));
    EXPECT_EQ(IconAt(scene, offer + "Price/Tag/Icon"), Icon(pack.Cost.In));
  }
  // The order matters: Trade[0] is what the player gives and Trade[1] what the player gets.
  const char* const sides[] = {"Give", "Get"};
  for (size_t side = 0; side < 2; ++side) {
    const std::string at = page + "ShopPage/Trade/" + sides[side] + "/";
    EXPECT_EQ(TextAt(scene, at + "Amount"),
              GaragePrices::Grouped(GaragePrices::Trade[side].Amount));
    EXPECT_EQ(IconAt(scene, at + "Icon"), Icon(GaragePrices::Trade[side].In));
  }
  // Guns 0 and 1 are not checked, and for the others only the amount is compared, not an icon.
  for (size_t gun = 2; gun < GaragePrices::Guns.size(); ++gun)
    EXPECT_EQ(TextAt(scene, page + "ArmoryPage/GunSlots/Gun" + std::to_string(gun) +
                                "/Image/Icon/PriceText"),
              std::to_string(GaragePrices::Guns[gun].Amount));
  for (const GarageStats::Stat& stat : GarageStats::All)
    for (size_t level = 1; level <= GaragePrices::BoostLevels.size(); ++level) {
      // Level names start at 1 and the array at 0, so Level1 reads BoostLevels[0]. The price
      // depends on the level alone, so every stat must show the same one.
      const GaragePrices::Price& price = GaragePrices::BoostLevels[level - 1];
      const std::string at = page + "BoostsPage/Boost" + std::string(stat.Name) + "/Level" +
                             std::to_string(level) + "/Price/";
      EXPECT_EQ(TextAt(scene, at + "Amount"), GaragePrices::Grouped(price.Amount));
      EXPECT_EQ(IconAt(scene, at + "Icon"), Icon(price.In));
    }
}

TEST(GaragePricesTest, AmountsAreGroupedByThousands) {
  // The values sit on the edges of grouping: 1000 is the first with a comma, 1234567 needs two,
  // and -250 must not gain one between the sign and the digits.
  const std::pair<int, const char*> cases[] = {
      {0, "0"},          {200, "200"},           {1000, "1,000"},   {2500, "2,500"},
      {10000, "10,000"}, {1234567, "1,234,567"}, {-2500, "-2,500"}, {-250, "-250"}};
  for (auto [amount, text] : cases) EXPECT_EQ(GaragePrices::Grouped(amount), text) << amount;
}
