#pragma once

#include <string>

#include "ScriptClass.h"

/// The rate prompt's panel in the garage: its three answers. Whether the panel shows is decided
/// by the menu when it opens.
class RateGame : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<RateGame>& c) {
    c.Operation("Buttons", &RateGame::Buttons);
  }

  /// The store page of the game, the only link the game opens.
  static constexpr const char* StoreLinkPrefix = "market://details?id=";

  void OnCreated() override;
  /// 0 rate now, 1 never, 2 not now; anything else leaves the panel up.
  void Buttons(int i);

 private:
  const std::string AppURL = std::string(StoreLinkPrefix) + "net.roadgunner.game";
};
