/*
 * Counts a pause down in game time, then raises the shared flag and refills it.
 */
#include "services/AudioHandler.h"

#include "Time.h"

bool AudioHandler::AudioCanPlay = true;

void AudioHandler::OnFrame() {
  if (AudioTimerTemp > 0.0f && !AudioCanPlay) {
    AudioTimerTemp -= GetTime().DeltaTime;
  } else if (!AudioCanPlay) {
    AudioCanPlay = true;
    AudioTimerTemp = AudioTimer;
  }
}
