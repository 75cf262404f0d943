#pragma once

#include <array>
#include <string_view>

/// The garage's pages. The numbers are the indices of Menu's Menus list and MenuButtonImages
/// tabs, and the trace's `menu_page`.
enum class MenuPage { Car, Shop, Options, Armory, Boosts, LevelSelect };

struct MenuPages {
  static constexpr int Count = 6;
  /// Every page but the level select has a tab, in page order.
  static constexpr int Tabs = 5;

  // tools/make_menu.py reads these names: the scene's page object is the name + "Page", its tab
  // the name + "Tab", and the operation that opens it the name (the level select's is
  // "StartGame").
  static constexpr std::array<std::string_view, 6> Names{
      "Car", "Shop", "Options", "Armory", "Boosts", "LevelSelect",
  };
  static_assert(Names.size() == Count);

  static constexpr int Number(MenuPage page) { return static_cast<int>(page); }
  static constexpr std::string_view Name(MenuPage page) { return Names[static_cast<size_t>(page)]; }
};
