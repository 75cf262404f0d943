#pragma once

#include <cstddef>

#include "ScriptClass.h"
#include "Template.h"
#include "enemies/PlayerShot.h"
#include "profile/ShotKinds.h"

/// A player shot that splits after 0.5 s of flight into two halves 10 degrees apart;
/// the halves never split.
class ProjectileSplitting : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<ProjectileSplitting>& c);

  void OnStarted() override;
  void OnFrame() override;
  void OnContact(SceneObject& other) override;
  // A frame reads the fields before the templates, all in the block's first cache line.
  static constexpr size_t HotBytes = 64;

 private:
  PlayerShot Frame{ShotKinds::NumberOf("ProjectileSplitting")};
  float LifeTimePreSplit = 0.5f;
  bool WeaponSplit = false;

  // Makes one half, turned by `turn` degrees from this shot's course.
  void MakeHalf(float turn);

 public:
  // Cold: read only when a shot hits or splits; the fields each frame reads come first.
  Template Explosion;
  /// The halves; they carry this class too.
  Template SplittingWeaponTemplate;
};
