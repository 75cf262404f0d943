#pragma once

#include "ScriptClass.h"

/// The first scene's only script: readies the device, writes the first-run profile and opens
/// the menu through the loading screen.
class Preloader : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<Preloader>&) {}
  void OnStarted() override;
};
