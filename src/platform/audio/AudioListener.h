#pragma once

#include "Component.h"

/// Where sound is heard; a scene switches its own off when another takes over.
class AudioListener : public CopyableComponent<AudioListener> {};
