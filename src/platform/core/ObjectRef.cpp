/*
 * Looks the handle up in its world at each call; without a world the result is null.
 */
#include "ObjectRef.h"

#include "World.h"

SceneObject* ObjectRef::Get() const { return world_ ? world_->Resolve(handle_) : nullptr; }
