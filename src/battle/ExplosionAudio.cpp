#include "battle/ExplosionAudio.h"

#include "SceneObject.h"
#include "services/AudioHandler.h"

void ExplosionAudio::OnStarted() {
  Audio = Object().GetComponent<AudioSource>();
  if (!AudioHandler::AudioCanPlay) return;
  if (Audio) Audio->Play();
  AudioHandler::AudioCanPlay = false;
}
