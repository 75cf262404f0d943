#pragma once

#include "Routine.h"
#include "Vector3.h"

class App;
class AdsClient;
class AssetCatalog;
class AudioSource;
class Clock;
class Engine;
class GamesService;
class Input;
class Log;
class ObjectRef;
class ProfileStore;
class RunObjects;
class Random;
class SceneManager;
class SceneObject;
class Template;
class Trace;
class World;
struct Time;

/// The engine as the code below it reaches it: the world, scripts, scene loading and the
/// services get their parts through this, so they need the engine's parts only by name.
/// The engine implements it; the world hands it to every object.
class EngineContext {
 public:
  virtual Engine& GetEngine() = 0;
  virtual Time& GetTime() = 0;
  virtual Input& GetInput() = 0;
  virtual Random& GetRandom() = 0;
  virtual Log& GetLog() = 0;
  virtual Trace& GetTrace() = 0;
  virtual World& GetWorld() = 0;
  virtual SceneManager& GetScenes() = 0;
  virtual AssetCatalog& GetAssets() = 0;
  virtual ProfileStore& GetProfile() = 0;
  virtual Clock& GetClock() = 0;
  virtual App& GetApp() = 0;
  virtual GamesService& GetGames() = 0;
  virtual AdsClient& GetAds() = 0;
  /// What the game keeps for the whole run (see RunObjects).
  virtual RunObjects& GetRunObjects() = 0;

  /// A template's objects in the active scene at a position and rotation; OnCreated has run.
  virtual SceneObject* Instantiate(const Template& tmpl, Vector3 position, float rotation) = 0;
  virtual void StartRoutine(Routine routine, ObjectRef owner) = 0;
  /// Frees objects destroyed so far, now; the scene change uses it.
  virtual void FreeDestroyedNow() = 0;
  /// A sound source began to play: the frame loop advances it from now until it stops.
  virtual void SoundStarted(AudioSource& source) = 0;

 protected:
  EngineContext() = default;
  ~EngineContext() = default;
};
