#include "AudioSource.h"

void AudioSource::Play() {
  playing_ = true;
  paused_ = false;
  position_ = 0.0f;
  ++playCount_;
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
}

void AudioSource::Advance(float seconds) {
  if (!playing_) return;
  position_ += seconds;
  if (Clip.Length <= 0.0f) return;
  if (Loop) {
    while (position_ >= Clip.Length) position_ -= Clip.Length;
  } else if (position_ >= Clip.Length) {
    Stop();
  }
}

void AudioSource::OnInstantiated() {
  if (PlayOnAwake && Enabled) Play();
}
