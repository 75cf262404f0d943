/*
 * Forwards a script's requests to its object's engine and world. The service getters keep no
 * pointer of their own: each call starts at Object() and goes through its engine, so a script must
 * be attached to an object before it uses them.
 */
#include "SceneScript.h"

#include "Engine.h"
#include "SceneObject.h"
#include "World.h"

Engine& SceneScript::GetEngine() const { return Object().GetEngine(); }
const Time& SceneScript::GetTime() const { return GetEngine().GetTime(); }
Input& SceneScript::GetInput() const { return GetEngine().GetInput(); }
Random& SceneScript::GetRandom() const { return GetEngine().GetRandom(); }
Log& SceneScript::GetLog() const { return GetEngine().GetLog(); }
Trace& SceneScript::GetTrace() const { return GetEngine().GetTrace(); }
ProfileStore& SceneScript::GetProfile() const { return GetEngine().GetProfile(); }
Clock& SceneScript::GetClock() const { return GetEngine().GetClock(); }
App& SceneScript::GetApp() const { return GetEngine().GetApp(); }
SceneManager& SceneScript::GetScenes() const { return GetEngine().GetScenes(); }
World& SceneScript::GetWorld() const { return Object().GetWorld(); }
ObjectRef SceneScript::Self() const { return Object().Ref(); }

// The routine is handed over with a reference to this script's object, which reads as none once
// that object is destroyed.
void SceneScript::StartRoutine(Routine routine) {
  GetEngine().StartRoutine(std::move(routine), Self());
}

SceneObject* SceneScript::Instantiate(const Template& tmpl, Vector3 position, float rotation) {
  return GetEngine().Instantiate(tmpl, position, rotation);
}

void SceneScript::Destroy(SceneObject& object) { GetWorld().Destroy(object); }

void SceneScript::Destroy(SceneObject& object, float delaySeconds) {
  GetWorld().Destroy(object, delaySeconds);
}
