#pragma once

#include <cstddef>
#include <memory>

#include "Assets.h"
#include "Color.h"
#include "Component.h"
#include "Prefetch.h"

/// Draws a sprite, or the material's repeating texture when it has one, centred on the object.
class SpriteRenderer final : public CopyableComponent<SpriteRenderer> {
 public:
  // First, so that destroying a renderer reads only its first cache line: a shot's renderer is
  // otherwise untouched from its copy to its end, and the end of a large battle finds it cold.
  /// Shared with every renderer that uses the same material; null for a plain sprite.
  std::shared_ptr<::Material> Material;
  Sprite Picture;
  Color Tint;
  /// Size in world units at scale 1.
  Vector2 Size{1.0f, 1.0f};
  /// Draw order among sprites of equal depth; larger is drawn later.
  int SortingOrder = 0;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(SpriteRenderer, Material) + sizeof(SpriteRenderer::Material) <= kCacheLine,
              "destroying a renderer reads its material: it stays in the first line");
#pragma GCC diagnostic pop
