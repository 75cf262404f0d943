#pragma once

#include <string>

#include "Vector2.h"

/// A picture, by its name under assets/sprites (the file stem).
struct Sprite {
  std::string Name;
  bool operator==(const Sprite&) const = default;
  bool Empty() const { return Name.empty(); }
};

/// A sound clip, by its name under assets/sounds; Length is 0 when unknown.
struct Sound {
  std::string Name;
  float Length = 0.0f;
  bool operator==(const Sound&) const = default;
};

/// A shared surface: its texture repeats, and the offset scrolls it (the road).
struct Material {
  std::string Name;
  Sprite Texture;
  Vector2 Tiling{1.0f, 1.0f};
  Vector2 MainTextureOffset;
};
