/*
 * Counts down only while AudioCanPlay is cleared; on running out it sets the flag again and
 * refills the timer.
 */
#include "services/AudioHandler.h"

#include "Engine.h"
#include "RunObjects.h"
#include "Time.h"

AudioHandler::RunShared& AudioHandler::Run(EngineContext& engine) {
  return engine.GetRunObjects().Get<RunShared>();
}

void AudioHandler::OnFrame() {
  bool& canPlay = Run(GetEngine()).AudioCanPlay;
  if (AudioTimerTemp > 0.0f && !canPlay) {
    AudioTimerTemp -= GetTime().DeltaTime;
  } else if (!canPlay) {
    canPlay = true;
    AudioTimerTemp = AudioTimer;
  }
}
