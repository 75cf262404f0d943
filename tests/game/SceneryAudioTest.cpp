// The road scroll, timed removal, the explosion sound gate, and the music and effects controllers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AudioSource.h"
#include "GameScripts.h"
#include "SceneObject.h"
#include "SpriteRenderer.h"
#include "TestEngine.h"
#include "services/AudioHandler.h"

namespace {

// Each test opens a small JSON scene in a TestEngine, runs it a counted number of frames of 1/60
// s, and reads the result from components. The explosion tests spawn player_explosion beside an
// AudioHandler and see which sources play after a frame. The music and effects tests write
// switches and volumes to the profile, then run at least one frame before looking, because the
// controllers pick up a change during a frame. Time scale 0 stands for a paused game.
const char* kRoad = R"({ "objects": [
  { "name": "Road", "position": [0, 0, 1],
    "components": { "SpriteRenderer": { "size": [5.85, 10.4], "material": "road3" } },
    "scripts": [ { "class": "BackgroundScroll", "fields": { "Speed": 1 } } ] } ] })";

const char* kGate = R"({ "objects": [
  { "name": "AudioHandler", "scripts": [ { "class": "AudioHandler" } ] } ] })";

// A music source and an effects source that plays on, each under its controller.
const char* kPlayers = R"({ "objects": [
  { "name": "Music", "components": { "AudioSource": { "clip": "music", "loop": true, "playOnAwake": true } },
    "scripts": [ { "class": "MusicControl", "fields": { "MusicAudio": "Music" } } ] },
  { "name": "Effects", "components": { "AudioSource": { "clip": "music", "loop": true, "playOnAwake": true } },
    "scripts": [ { "class": "EffectsControl", "fields": { "EffectsAudio": "Effects" } } ] } ] })";

class SceneryAudioTest : public ::testing::Test {
 protected:
  // Callers take a Ref() before they run frames, because the object is removed about a second
  // after it is made and the ref then tests false.
  SceneObject* Explode() {
    return t.Game->Instantiate(t.Assets->LoadTemplate("player_explosion"), {0.0f, 0.0f, -1.0f},
                               0.0f);
  }
  // An explosion made now, and whether its sound started on its first frame.
  bool ExplosionSounds() {
    ObjectRef e = Explode()->Ref();
    // Each call uses up one frame, so loops over this method double as a frame counter.
    t.Frames(1);
    return e && e->GetComponent<AudioSource>()->IsPlaying();
  }
  AudioSource* Source(const char* name) { return t.Find(name)->GetComponent<AudioSource>(); }

  TestEngine t{RegisterGameScripts, true};
};

}  // namespace

TEST_F(SceneryAudioTest, TheRoadScrollsOneTextureLengthASecondOfGameTime) {
  t.Open(kRoad);
  t.Frames(600);
  // 600 frames are 10 s, so Speed 1 gives an offset of 10; it keeps growing and is not wrapped
  // into 0..1. The copy keeps the value from before the pause for the comparison below.
  const Vector2 offset =
      t.Find("Road")->GetComponent<SpriteRenderer>()->Material->MainTextureOffset;
  EXPECT_FLOAT_EQ(offset.x, 0.0f);
  EXPECT_NEAR(offset.y, 10.0f, 0.02f) << "within one fixed step";

  t.Game->SetTimeScale(0.0f);
  t.Frames(120);
  EXPECT_EQ(t.Find("Road")->GetComponent<SpriteRenderer>()->Material->MainTextureOffset.y, offset.y)
      << "a paused battle's road stands still";
}

TEST_F(SceneryAudioTest, AnEffectIsGoneOneSecondAfterItIsMade) {
  t.Open(kGate);
  ObjectRef e = Explode()->Ref();
  // 59 frames are 0.983 s and the two further ones make 1.017 s. Frame 60 falls on the limit
  // itself, where rounding could decide, so it is not checked.
  t.Frames(59);
  EXPECT_TRUE(e) << "still there just before the second is up";
  t.Frames(2);
  EXPECT_FALSE(e);
}

TEST_F(SceneryAudioTest, TwoExplosionsInOneFrameMakeOneSound) {
  t.Open(kGate);
  ObjectRef a = Explode()->Ref();
  ObjectRef b = Explode()->Ref();
  t.Frames(1);
  // The first one made gets the sound; the second finds the gate shut in the same frame.
  EXPECT_TRUE(a->GetComponent<AudioSource>()->IsPlaying());
  EXPECT_FALSE(b->GetComponent<AudioSource>()->IsPlaying());
}

TEST_F(SceneryAudioTest, TwoGamesInOneProcessHaveAGateEach) {
  TestEngine other{RegisterGameScripts, true};
  t.Open(kGate);
  other.Open(kGate);
  ObjectRef here = Explode()->Ref();
  ObjectRef there =
      other.Game->Instantiate(other.Assets->LoadTemplate("player_explosion"), {}, 0.0f)->Ref();
  // This game sounds first, so a gate shared through a static would already be shut when the other
  // game runs its frame.
  t.Frames(1);
  other.Frames(1);
  EXPECT_TRUE(here->GetComponent<AudioSource>()->IsPlaying());
  EXPECT_TRUE(there->GetComponent<AudioSource>()->IsPlaying()) << "not silenced by the other game";
}

TEST_F(SceneryAudioTest, TheGateReopensAfterATenthOfAGameSecondAndNotWhilePaused) {
  t.Open(kGate);
  // Two sounds come before the pause because the first does not start the long wait. The second, a
  // frame later, is the one the 0.1 s is counted from.
  ASSERT_TRUE(ExplosionSounds());
  // The scene's first sound holds the gate for its own frame only.
  ASSERT_TRUE(ExplosionSounds());

  // Paused: the countdown does not run, however long.
  t.Game->SetTimeScale(0.0f);
  // Sixty frames would be a full second if time ran, ten times the wait, so a countdown on
  // unscaled time would open the gate here.
  for (int i = 0; i < 60; ++i) EXPECT_FALSE(ExplosionSounds()) << "paused frame " << i;
  t.Game->SetTimeScale(1.0f);

  // Running: silent until 0.1 s of game time after the last sound, then open again.
  int frames = 0;
  while (!ExplosionSounds() && frames < 60) ++frames;
  // 0.1 s is 6 frames of 1/60 s, with one frame allowed either way for rounding. If the gate
  // stayed shut, the loop would end at 60 and fail the upper bound.
  EXPECT_GE(frames, 5);
  EXPECT_LE(frames, 7);
}

TEST_F(SceneryAudioTest, MusicOffAndOnResumesWhereItStopped) {
  t.Profile->SetInt("Music", 1);
  t.Profile->SetFloat("MusicVolume", 0.8f);
  t.Open(kPlayers);
  t.Frames(60);
  AudioSource* music = Source("Music");
  ASSERT_TRUE(music->IsPlaying());
  EXPECT_FLOAT_EQ(music->Volume, 0.8f);

  t.Profile->SetInt("Music", 0);
  t.Frames(1);
  const float stoppedAt = music->PlaybackTime();
  EXPECT_FALSE(music->IsPlaying());
  t.Frames(120);
  EXPECT_EQ(music->PlaybackTime(), stoppedAt);

  t.Profile->SetInt("Music", 1);
  t.Frames(1);
  EXPECT_TRUE(music->IsPlaying());
  // The one play counted is the start on awake; a restart would make it 2. The position below is a
  // single frame past the stop, since the source resumes in the frame that sees the switch.
  EXPECT_EQ(music->PlayCount(), 1) << "resumed, not restarted";
  EXPECT_NEAR(music->PlaybackTime(), stoppedAt + 1.0f / 60.0f, 1e-4);
}

TEST_F(SceneryAudioTest, EffectsOffAndOnMuteASourceThatPlaysOn) {
  t.Profile->SetInt("Effects", 1);
  t.Profile->SetFloat("EffectsVolume", 0.6f);
  t.Open(kPlayers);
  t.Frames(1);
  AudioSource* effects = Source("Effects");
  EXPECT_FALSE(effects->Mute);
  EXPECT_FLOAT_EQ(effects->Volume, 0.6f);

  t.Profile->SetInt("Effects", 0);
  t.Frames(1);
  EXPECT_TRUE(effects->Mute);
  const float mutedAt = effects->PlaybackTime();
  t.Frames(60);
  EXPECT_TRUE(effects->IsPlaying()) << "muted, not paused";
  // 60 frames add about 1 s of playback, so 0.9 leaves room for rounding while a paused source
  // would add nothing.
  EXPECT_GT(effects->PlaybackTime(), mutedAt + 0.9f);

  t.Profile->SetFloat("EffectsVolume", 0.3f);
  t.Profile->SetInt("Effects", 1);
  t.Frames(1);
  EXPECT_FALSE(effects->Mute);
  EXPECT_FLOAT_EQ(effects->Volume, 0.3f);
  EXPECT_EQ(effects->PlayCount(), 1);
}

TEST_F(SceneryAudioTest, ASwitchValueOtherThanZeroOrOneLeavesThePauseOrMuteAlone) {
  struct Case {
    const char* Name;
    bool StartOn;  // the switch before it becomes 2
  };
  for (const Case c : {Case{"off", false}, Case{"on", true}}) {
    // A new engine for each case keeps the profile and the sources of one from reaching the next.
    TestEngine e{RegisterGameScripts, true};
    e.Profile->SetInt("Music", c.StartOn ? 1 : 0);
    e.Profile->SetInt("Effects", c.StartOn ? 1 : 0);
    e.Profile->SetFloat("MusicVolume", 1.0f);
    e.Profile->SetFloat("EffectsVolume", 1.0f);
    e.Open(kPlayers);
    e.Frames(2);
    AudioSource* music = e.Find("Music")->GetComponent<AudioSource>();
    AudioSource* effects = e.Find("Effects")->GetComponent<AudioSource>();
    ASSERT_EQ(music->IsPlaying(), c.StartOn) << c.Name;
    ASSERT_EQ(effects->Mute, !c.StartOn) << c.Name;

    // Starting from both states shows that 2 is not simply read as on or off. The volumes change
    // along with the switches to prove that the controllers still run, as a stopped controller
    // would also leave pause and mute alone.
    e.Profile->SetInt("Music", 2);
    e.Profile->SetInt("Effects", 2);
    e.Profile->SetFloat("MusicVolume", 0.25f);
    e.Profile->SetFloat("EffectsVolume", 0.5f);
    e.Frames(30);
    EXPECT_EQ(music->IsPlaying(), c.StartOn) << c.Name;
    EXPECT_EQ(effects->Mute, !c.StartOn) << c.Name;
    EXPECT_FLOAT_EQ(music->Volume, 0.25f) << c.Name;
    EXPECT_FLOAT_EQ(effects->Volume, 0.5f) << c.Name;
  }
}
