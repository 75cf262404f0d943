#pragma once

#include "ScriptClass.h"

/// The advertising client's full-screen interstitial, from its template; its close button is
/// bound to Close.
class AdScreen : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<AdScreen>& c);
  /// The player dismisses the advertisement; the game is back.
  void Close();
};
