#pragma once

#include "Component.h"

/// The root of a UI tree drawn over the world, on the logical screen. Higher SortOrder is on top.
class Canvas : public CopyableComponent<Canvas> {
 public:
  int SortOrder = 0;
};
