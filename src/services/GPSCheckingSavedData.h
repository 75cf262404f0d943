#pragma once

#include "ScriptClass.h"

/// The cloud check's status overlay: its image spins, one turn a second of game time.
class GPSCheckingSavedData : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<GPSCheckingSavedData>& c);

  ObjectRef LoadingImage;

  void OnFrame() override;
};
