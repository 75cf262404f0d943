#pragma once

#include "Component.h"
#include "ComponentRef.h"
#include "Routine.h"
#include "Vector3.h"

class App;
class AssetCatalog;
class Clock;
class Engine;
class Input;
class Log;
class ProfileStore;
class Random;
class SceneManager;
class ScriptClass;
class Template;
class Trace;
class World;
struct Time;

/// The base of every game class: a component whose hooks the engine calls on the frame loop.
/// A script reaches the engine's services through its object, never through globals.
class SceneScript : public Component {
 public:
  /// The object was created or loaded; its fields are set and its references resolved.
  virtual void OnCreated() {}
  /// Before the object's first frame (and first fixed step), once it is shown.
  virtual void OnStarted() {}
  virtual void OnFrame() {}
  virtual void OnFixedStep() {}
  /// Another trigger collider began to overlap this object's.
  virtual void OnContact(SceneObject& other) { (void)other; }
  /// The application is ending (the player quit or closed the window, or the run is over):
  /// the last moment to hand on what must outlive it. Called once, before the profile's last
  /// save, for the started scripts of the objects still there; keep it short.
  virtual void OnQuitting() {}

  bool Started() const { return started_; }
  const ScriptClass* Class() const { return class_; }
  SceneScript* AsScript() final { return this; }

 protected:
  Engine& GetEngine() const;
  const Time& GetTime() const;
  Input& GetInput() const;
  Random& GetRandom() const;
  Log& GetLog() const;
  Trace& GetTrace() const;
  ProfileStore& GetProfile() const;
  Clock& GetClock() const;
  App& GetApp() const;
  SceneManager& GetScenes() const;
  World& GetWorld() const;

  ObjectRef Self() const;
  void StartRoutine(Routine routine);
  /// New object from a template, in the active scene; its OnCreated has run when this returns.
  SceneObject* Instantiate(const Template& tmpl, Vector3 position, float rotation);
  /// Takes effect at the end of the frame; the object reads as none from now on.
  void Destroy(SceneObject& object);
  void Destroy(SceneObject& object, float delaySeconds);

 private:
  friend class World;
  friend class Engine;
  bool started_ = false;
  const ScriptClass* class_ = nullptr;
};
