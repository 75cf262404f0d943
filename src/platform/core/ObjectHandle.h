#pragma once

#include <cstdint>

/// Names a scene object by slot and generation; generation 0 is "none".
struct ObjectHandle {
  uint32_t Slot = 0;
  uint32_t Generation = 0;
  constexpr bool operator==(const ObjectHandle&) const = default;
};
