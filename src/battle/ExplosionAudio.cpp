#include "battle/ExplosionAudio.h"

#include "SceneObject.h"
#include "services/AudioHandler.h"

void ExplosionAudio::OnStarted() {
  // Most explosions are silenced by the one just before; those never look for their source,
  // whose component lines have gone cold since the hit made them.
  if (!AudioHandler::AudioCanPlay) return;
  Audio = Object().GetComponent<AudioSource>();
  if (Audio) Audio->Play();
  AudioHandler::AudioCanPlay = false;
}
