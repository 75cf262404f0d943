#pragma once

#include "Assets.h"
#include "Component.h"

/// A sound player. The engine keeps its state; the front end makes it heard.
class AudioSource final : public CopyableComponent<AudioSource> {
 private:
  // The state the audio pass reads, first, beside the component's own fields.
  bool playing_ = false;
  bool paused_ = false;
  // In the engine's list of the sources that play, which the audio pass walks.
  bool listed_ = false;
  float position_ = 0.0f;
  int playCount_ = 0;

 public:
  bool Loop = false;
  bool PlayOnAwake = false;
  bool Mute = false;
  float Volume = 1.0f;
  Sound Clip;

  void Play();
  void Stop();
  void Pause();
  /// Goes on from where Pause stopped; starts the clip when it was never played.
  void UnPause();
  bool IsPlaying() const { return playing_; }
  bool IsPaused() const { return paused_; }
  /// Seconds into the clip.
  float PlaybackTime() const { return position_; }
  /// Times Play was called; lets the front end notice a restart.
  int PlayCount() const { return playCount_; }

  /// Engine: advances the clip by real seconds.
  void Advance(float seconds);
  /// Plays on awake.
  void OnInstantiated() override;

 private:
  friend class Engine;
  void List();
};
