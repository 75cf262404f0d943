/*
 * Keeps the playback state of one sound source. Play and UnPause enter it in the engine's list
 * through List, and Advance moves its position until the clip ends or loops. Pause keeps the
 * position for UnPause, while Stop resets it.
 */
#include "AudioSource.h"

#include <cstddef>

#include "EngineContext.h"
#include "Prefetch.h"
#include "SceneObject.h"
#include "World.h"

void AudioSource::List() {
  // The flag prevents a second entry in the list; Stop and Pause leave it set.
  if (listed_ || !HasObject()) return;
  listed_ = true;
  Object().GetWorld().GetContext().SoundStarted(*this);
}

void AudioSource::Play() {
  playing_ = true;
  paused_ = false;
  position_ = 0.0f;
  ++playCount_;
  List();
}

void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  position_ = 0.0f;
}

void AudioSource::Pause() {
  if (!playing_) return;
  playing_ = false;
  paused_ = true;
}

void AudioSource::UnPause() {
  if (playing_) return;
  if (!paused_) {
    Play();
    return;
  }
  playing_ = true;
  paused_ = false;
  List();
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
void AudioSource::Advance(float seconds) {
  static_assert(offsetof(AudioSource, playing_) == offsetof(Component, Enabled) + 1 &&
                    offsetof(AudioSource, playCount_) + sizeof(playCount_) <= kCacheLine,
                "the state the audio pass reads fills the padding after the component's fields, "
                "in the first line");
  if (!playing_) return;
  position_ += seconds;
  // With an unknown length the position just counts on. Returning here also keeps the loop below
  // from subtracting zero forever.
  if (Clip.Length <= 0.0f) return;
  if (Loop) {
    while (position_ >= Clip.Length) position_ -= Clip.Length;
  } else if (position_ >= Clip.Length) {
    Stop();
  }
}

#pragma GCC diagnostic pop

void AudioSource::OnInstantiated() {
  // A copy starts outside the list, whatever its original was in.
  listed_ = false;
  if (PlayOnAwake && Enabled)
    Play();
  else if (playing_)
    List();
}
