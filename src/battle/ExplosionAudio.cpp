#include "battle/ExplosionAudio.h"

#include "Engine.h"
#include "SceneObject.h"
#include "services/AudioHandler.h"

void ExplosionAudio::OnStarted() {
  // Most explosions are silenced by the one just before; those never look for their source,
  // whose component lines have gone cold since the hit made them.
  bool& canPlay = AudioHandler::Run(GetEngine()).AudioCanPlay;
  if (!canPlay) return;
  Audio = Object().GetComponent<AudioSource>();
  if (Audio) Audio->Play();
  canPlay = false;
}
