/*
 * Forwards a script's requests for engine services to the EngineContext, reached through the
 * script's object and that object's World. Destruction and the script's own reference skip the
 * context and go to the World or the object. Everything here needs an attached script:
 * SceneObject::AddComponent sets the owner only after construction, so a script's constructor is
 * too early for these calls.
 */
#include "SceneScript.h"

#include "EngineContext.h"
#include "SceneObject.h"
#include "World.h"

namespace {
EngineContext& ContextOf(const SceneScript& script) {
  return script.Object().GetWorld().GetContext();
}
}  // namespace

Engine& SceneScript::GetEngine() const { return ContextOf(*this).GetEngine(); }
const Time& SceneScript::GetTime() const { return ContextOf(*this).GetTime(); }
Input& SceneScript::GetInput() const { return ContextOf(*this).GetInput(); }
Random& SceneScript::GetRandom() const { return ContextOf(*this).GetRandom(); }
Log& SceneScript::GetLog() const { return ContextOf(*this).GetLog(); }
Trace& SceneScript::GetTrace() const { return ContextOf(*this).GetTrace(); }
ProfileStore& SceneScript::GetProfile() const { return ContextOf(*this).GetProfile(); }
Clock& SceneScript::GetClock() const { return ContextOf(*this).GetClock(); }
App& SceneScript::GetApp() const { return ContextOf(*this).GetApp(); }
SceneManager& SceneScript::GetScenes() const { return ContextOf(*this).GetScenes(); }
World& SceneScript::GetWorld() const { return Object().GetWorld(); }
ObjectRef SceneScript::Self() const { return Object().Ref(); }

// The object's reference goes along with the routine, so the context knows which object it belongs
// to.
void SceneScript::StartRoutine(Routine routine) {
  ContextOf(*this).StartRoutine(std::move(routine), Self());
}

SceneObject* SceneScript::Instantiate(const Template& tmpl, Vector3 position, float rotation) {
  return ContextOf(*this).Instantiate(tmpl, position, rotation);
}

void SceneScript::Destroy(SceneObject& object) { GetWorld().Destroy(object); }

void SceneScript::Destroy(SceneObject& object, float delaySeconds) {
  GetWorld().Destroy(object, delaySeconds);
}
