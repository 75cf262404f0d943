#pragma once

#include <cstddef>

#include "Body2D.h"
#include "OwnComponent.h"
#include "ScriptClass.h"
#include "Template.h"

/// A player shot of kind 2: after 0.5 s of flight it splits into two halves 10 degrees apart;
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
  int WeaponNumber = 2;
  float Speed = 5.0f;
  float LifeTimePreSplit = 0.5f;
  bool WeaponSplit = false;
  OwnComponent<Body2D> RB2D;

  void Explode();
  // Makes one half, turned by `turn` degrees from this shot's course.
  void MakeHalf(float turn);

 public:
  // Cold: read only when a shot hits or splits; the fields each frame reads come first.
  Template Explosion;
  /// The halves; they carry this class too.
  Template SplittingWeaponTemplate;
};
