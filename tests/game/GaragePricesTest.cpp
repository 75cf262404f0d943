// The garage's prices against the scene that shows them: every price tag the scene script
// writes must say what the shop charges.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "menu/GaragePrices.h"
#include "menu/GarageStats.h"

namespace {

using Paid = GaragePrices::Paid;

// The object at `path` ("Canvas/Pages/ShopPage/Car1") of the garage scene, by child names.
const nlohmann::json& At(const nlohmann::json& scene, const std::string& path) {
  static const nlohmann::json none;
  const nlohmann::json* level = &scene.at("objects");
  const nlohmann::json* found = &none;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = std::min(path.find('/', start), path.size());
    const std::string name = path.substr(start, slash - start);
    found = &none;
    for (const auto& o : *level)
      if (o.value("name", "") == name) found = &o;
    if (found->is_null() || slash == path.size()) break;
    level = found->contains("children") ? &found->at("children") : &none;
    if (level->is_null()) return none;
    start = slash + 1;
  }
  EXPECT_FALSE(found->is_null()) << path;
  return *found;
}

std::string TextAt(const nlohmann::json& scene, const std::string& path) {
  const nlohmann::json& o = At(scene, path);
  return o.is_null() ? "" : o.at("components").at("Text").at("text").get<std::string>();
}

std::string IconAt(const nlohmann::json& scene, const std::string& path) {
  const nlohmann::json& o = At(scene, path);
  return o.is_null() ? "" : o.at("components").at("Image").at("sprite").get<std::string>();
}

const char* Icon(Paid paid) { return paid == Paid::Gems ? "icon_gem" : "icon_currency"; }

}  // namespace

TEST(GaragePricesTest, TheSceneShowsWhatTheGarageCharges) {
  std::ifstream in(std::filesystem::path(ROADGUNNER_BUILD_ASSETS) / "scenes/menu.json");
  const nlohmann::json scene = nlohmann::json::parse(in);
  const std::string page = "Canvas/Pages/";

  for (size_t car = 1; car < GaragePrices::Cars.size(); ++car) {
    const std::string tag = page + "ShopPage/Car" + std::to_string(car) + "/Price/Tag/";
    EXPECT_EQ(TextAt(scene, tag + "Amount"), std::to_string(GaragePrices::Cars[car].Amount));
    EXPECT_EQ(IconAt(scene, tag + "Icon"), Icon(GaragePrices::Cars[car].In));
  }
  for (size_t o = 0; o < GaragePrices::StatPacks.size(); ++o) {
    const GaragePrices::StatPack& pack = GaragePrices::StatPacks[o];
    const std::string offer = page + "ShopPage/Offer" + std::to_string(o) + "/";
    EXPECT_EQ(TextAt(scene, offer + "Amount"), "+" + std::to_string(pack.Points));
    EXPECT_EQ(TextAt(scene, offer + "Price/Tag/Amount"), GaragePrices::Grouped(pack.Cost.Amount));
    EXPECT_EQ(IconAt(scene, offer + "Price/Tag/Icon"), Icon(pack.Cost.In));
  }
  const char* const sides[] = {"Give", "Get"};
  for (size_t side = 0; side < 2; ++side) {
    const std::string at = page + "ShopPage/Trade/" + sides[side] + "/";
    EXPECT_EQ(TextAt(scene, at + "Amount"),
              GaragePrices::Grouped(GaragePrices::Trade[side].Amount));
    EXPECT_EQ(IconAt(scene, at + "Icon"), Icon(GaragePrices::Trade[side].In));
  }
  for (size_t gun = 2; gun < GaragePrices::Guns.size(); ++gun)
    EXPECT_EQ(TextAt(scene, page + "ArmoryPage/GunSlots/Gun" + std::to_string(gun) +
                                "/Image/Icon/PriceText"),
              std::to_string(GaragePrices::Guns[gun].Amount));
  for (const GarageStats::Stat& stat : GarageStats::All)
    for (size_t level = 1; level <= GaragePrices::BoostLevels.size(); ++level) {
      const GaragePrices::Price& price = GaragePrices::BoostLevels[level - 1];
      const std::string at = page + "BoostsPage/Boost" + std::string(stat.Name) + "/Level" +
                             std::to_string(level) + "/Price/";
      EXPECT_EQ(TextAt(scene, at + "Amount"), GaragePrices::Grouped(price.Amount));
      EXPECT_EQ(IconAt(scene, at + "Icon"), Icon(price.In));
    }
}

TEST(GaragePricesTest, AmountsAreGroupedByThousands) {
  const std::pair<int, const char*> cases[] = {
      {0, "0"},          {200, "200"},           {1000, "1,000"},   {2500, "2,500"},
      {10000, "10,000"}, {1234567, "1,234,567"}, {-2500, "-2,500"}, {-250, "-250"}};
  for (auto [amount, text] : cases) EXPECT_EQ(GaragePrices::Grouped(amount), text) << amount;
}
