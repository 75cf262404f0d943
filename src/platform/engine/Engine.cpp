#include "Engine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "AdsClient.h"
#include "AssetCatalog.h"
#include "AudioSource.h"
#include "Body2D.h"
#include "Clock.h"
#include "Collider2D.h"
#include "FrontEnd.h"
#include "GamesService.h"
#include "Graphic.h"
#include "Prefetch.h"
#include "ProfileStore.h"
#include "SceneScript.h"
#include "ScriptClass.h"

namespace {
// The passes visit components in creation order, which is not their order in memory: each asks
// for the component 2 * Ahead places ahead and for the object of the one Ahead places ahead
// (whose component has arrived by then), so the wait for memory overlaps the work. Passes that
// do little for each item look further ahead (Prefetch.h). The list may grow, and move, during a
// pass, so it is read afresh each time.
template <size_t Ahead, class T>
void FetchAhead(const std::vector<T*>& list, size_t i) {
  if (i + 2 * Ahead >= list.size()) return;
  T* const* items = list.data();
  Prefetch(items[i + 2 * Ahead]);
  // A script whose frame hooks reach into a second line has that one asked for too, once its
  // first line, which names its class, has come.
  if constexpr (std::is_same_v<T, SceneScript>) {
    const auto* script = reinterpret_cast<const char*>(items[i + Ahead]);
    const ScriptClass* c = items[i + Ahead]->Class();
    if (c && reinterpret_cast<uintptr_t>(script) % kCacheLine + c->HotBytes > kCacheLine)
      Prefetch(script + kCacheLine);
  }
  // The object's head line, which every pass reads.
  Prefetch(&items[i + Ahead]->Object());
}

// Past this many catch-up steps in one frame the rest is dropped, so a stall never snowballs.
constexpr int kMaxFixedStepsPerFrame = 8;

const char* TypeName(ProfileStore::ValueType t) {
  switch (t) {
    case ProfileStore::ValueType::Int:
      return "int";
    case ProfileStore::ValueType::Float:
      return "float";
    default:
      return "string";
  }
}
}  // namespace

Engine::Engine(AssetCatalog& assets, ProfileStore& profile, Clock& clock, Settings settings)
    : assets_(assets),
      profile_(profile),
      clock_(clock),
      random_(settings.Seed),
      world_(*this),
      scenes_(*this, assets) {
  // The kinds the frame loop steps; the world itself knows no component type but scripts.
  world_.Track<Body2D>();
  world_.Track<Collider2D>();
  world_.Track<AudioSource>();
  seed_ = settings.Seed;
  scenes_.SetDeterministic(settings.DeterministicLoads);
  scenes_.SetOpeningHook([this](int buildIndex) { runs_.SceneOpening(*this, buildIndex); });
  games_ = std::make_unique<GamesService>(*this, GamesService::Settings{});
  games_->SetAnswerObserver(
      [this](const std::string& of, GamesStatus status) { runs_.Answered(of, status); });
  AdsClient::Settings quietAds;
  quietAds.Mode = AdsClient::Fill::Off;
  ads_ = std::make_unique<AdsClient>(*this, quietAds);
  for (auto [a, b] : assets.IgnoredLayerPairs())
    triggers_.SetLayersCollide(static_cast<uint32_t>(a), static_cast<uint32_t>(b), false);
  profile_.SetWriteObserver([this](const std::string& key, ProfileStore::ValueType type,
                                   const std::variant<int32_t, float, std::string>& value) {
    if (!trace_.Enabled()) return;
    Trace::Fields f{{"key", key}, {"type", TypeName(type)}};
    std::visit([&](const auto& v) { f["value"] = v; }, value);
    trace_.Emit("profile", f);
  });
}

Engine::~Engine() { profile_.SetWriteObserver(nullptr); }

void Engine::SetTimeScale(float scale) {
  scale = std::max(0.0f, scale);
  if (scale == time_.TimeScale) return;
  time_.TimeScale = scale;
  // A pause may be the last thing a player does before the phone kills the game.
  if (scale == 0.0f) flushNow_ = true;
  if (trace_.Enabled()) trace_.Emit("time_scale", {{"value", scale}});
}

void Engine::Frame(float unscaledDeltaSeconds) {
  float dt = std::max(0.0f, unscaledDeltaSeconds);
  time_.FrameCount += 1;
  time_.UnscaledDeltaTime = dt;
  time_.UnscaledTime += dt;
  const bool covered = ads_->Covering() || coverNext_;
  coverNext_ = false;
  runs_.FrameBegins(*this, dt, covered);
  if (covered) {
    trace_.SetFrame(time_.FrameCount, time_.UnscaledTime);
    CoveredFrame();
    return;
  }
  time_.DeltaTime = dt * time_.TimeScale;
  gameTime_ += static_cast<double>(time_.DeltaTime);
  time_.GameTime = gameTime_;
  trace_.SetFrame(time_.FrameCount, time_.UnscaledTime);

  scenes_.ApplyPending();
  games_->Update();
  ads_->Update();
  RunStarts();
  ui_.Update(world_, input_);

  accumulator_ += static_cast<double>(time_.DeltaTime);
  int steps = 0;
  const double fixed = time_.FixedDeltaTime;
  while (accumulator_ + 1e-9 >= fixed && steps < kMaxFixedStepsPerFrame) {
    accumulator_ -= fixed;
    ++steps;
    RunFixedStep();
  }
  if (steps == kMaxFixedStepsPerFrame) accumulator_ = std::min(accumulator_, fixed);

  RunHook(world_.FrameScripts(), &SceneScript::OnFrame);

  routines_.Update(time_);
  tweens_.Update(time_);
  size_t stillSounding = 0;
  for (size_t i = 0; i < sounding_.size(); ++i) {
    // A source whose object is destroyed never plays again.
    AudioSource* s = sounding_[i].Get();
    if (!s) continue;
    s->Advance(dt);
    if (s->IsPlaying())
      sounding_[stillSounding++] = sounding_[i];
    else
      s->listed_ = false;
  }
  sounding_.resize(stillSounding);
  if (frontEnd_) frontEnd_->Present(*this);

  world_.ExpireDelayed(time_.GameTime);
  FreeDestroyedNow();
  FlushProfile();
  input_.EndFrame();
}

void Engine::CoveredFrame() {
  // Only the advertisement runs: its events, its close button and its drawing.
  time_.DeltaTime = 0.0f;
  ads_->Update();
  ui_.Update(world_, input_);
  if (frontEnd_) frontEnd_->Present(*this);
  FreeDestroyedNow();
  FlushProfile();
  input_.EndFrame();
}

void Engine::FlushProfile() {
  if (flushNow_) {
    flushNow_ = false;
    profile_.Flush();
  } else {
    profile_.FlushDue(time_.UnscaledTime);
  }
  saveNotice_.Update(*this);
}

void Engine::RunHook(const std::vector<SceneScript*>& scripts, void (SceneScript::*hook)()) {
  // Scripts created during the pass have not started; they join on a later frame. The list may
  // grow meanwhile, so it is indexed afresh each time.
  for (size_t i = 0, n = scripts.size(); i < n; ++i) {
    FetchAhead<kAheadHooks>(scripts, i);
    SceneScript* s = scripts[i];
    if (!s->started_ || !s->Enabled) continue;
    SceneObject& o = s->Object();
    if (o.IsDestroyed() || !o.ActiveInHierarchy()) continue;
    (s->*hook)();
  }
}

void Engine::RunStarts() {
  auto& pending = world_.PendingStarts();
  // Scripts created by an OnStarted are started in the same pass.
  for (size_t i = 0; i < pending.size(); ++i) {
    World::PendingStart p = pending[i];
    SceneObject* o = p.Object.Get();
    if (!o) {
      pending[i].Script = nullptr;
      continue;
    }
    if (!o->ActiveInHierarchy() || !p.Script->Enabled) continue;
    world_.PendingStarts()[i].Script = nullptr;
    world_.MarkStarted(*p.Script);
    p.Script->OnStarted();
  }
  std::erase_if(world_.PendingStarts(), [](const World::PendingStart& p) { return !p.Script; });
}

void Engine::RunFixedStep() {
  Time frame = time_;
  fixedTime_ += time_.FixedDeltaTime;
  time_.DeltaTime = time_.FixedDeltaTime;
  time_.GameTime = fixedTime_;
  RunHook(world_.FixedStepScripts(), &SceneScript::OnFixedStep);
  StepBodies(time_.FixedDeltaTime);
  StepTriggers();
  time_.DeltaTime = frame.DeltaTime;
  time_.GameTime = frame.GameTime;
}

void Engine::StepBodies(float dt) {
  const auto& bodies = world_.Tracked<Body2D>();
  for (size_t i = 0; i < bodies.size(); ++i) {
    FetchAhead<kAheadBodies>(bodies, i);
    Body2D* b = bodies[i];
    SceneObject& o = b->Object();
    if (!b->Enabled || o.IsDestroyed() || !o.ActiveInHierarchy()) continue;
    Transform& t = o.GetTransform();
    if (b->Velocity.x != 0.0f || b->Velocity.y != 0.0f)
      t.Translate(Vector3{b->Velocity.x * dt, b->Velocity.y * dt, 0.0f});
    if (b->AngularVelocity != 0.0f) t.LocalRotation += b->AngularVelocity * dt;
  }
}

void Engine::StepTriggers() {
  proxies_.clear();
  proxyOwners_.clear();
  const auto& colliders = world_.Tracked<Collider2D>();
  // The serials come from beside the list: the object's own copy lies outside the cache line
  // that the rest of this pass reads.
  const auto& serials = world_.TrackedSerials<Collider2D>();
  for (size_t i = 0; i < colliders.size(); ++i) {
    FetchAhead<kAheadColliders>(colliders, i);
    Collider2D* c = colliders[i];
    SceneObject& o = c->Object();
    if (!c->Enabled || o.IsDestroyed() || !o.AllScriptsStarted() || !o.ActiveInHierarchy())
      continue;
    const Transform& t = o.GetTransform();
    // TransformPoint's sums, with each walk up the parents made once; an offset of zero moves
    // nothing, so it needs no turning.
    const Vector3 scale = t.LossyScale();
    const float rot = t.Rotation();
    const Vector3 at = t.Position();
    Vector2 centre = at.XY();
    if (c->Offset.x != 0.0f || c->Offset.y != 0.0f) {
      const Vector2 turned = Vector2{c->Offset.x * scale.x, c->Offset.y * scale.y}.Rotated(rot);
      centre = {at.x + turned.x, at.y + turned.y};
    }
    // Built in place: a proxy filled on the stack and copied in stalls on its own stores.
    TriggerProxy& p = proxies_.emplace_back();
    // Serial order is creation order, so ids grow along the list and dispatch is replayable.
    p.Id = serials[i];
    p.Layer = static_cast<uint32_t>(o.Layer);
    p.Center = centre;
    p.Rotation = rot;
    if (c->Shape == Collider2D::ShapeKind::Box) {
      p.Shape = TriggerProxy::ShapeKind::Box;
      p.HalfExtents = {std::abs(c->Size.x * scale.x) * 0.5f, std::abs(c->Size.y * scale.y) * 0.5f};
    } else {
      p.Shape = TriggerProxy::ShapeKind::Circle;
      p.Radius = c->Radius * std::max(std::abs(scale.x), std::abs(scale.y));
    }
    // The handle is in the line just read; the contacts need nothing else of the list.
    proxyOwners_.push_back(o.Handle());
  }
  if (triggers_.Step(proxies_).empty()) return;
  auto owner = [&](uint32_t proxy) { return ObjectRef(&world_, proxyOwners_[proxy]); };
  // The scripts are taken before the first call: a handler may add components.
  auto deliver = [this](const ObjectRef& to, const ObjectRef& from) {
    SceneObject* target = to.Get();
    if (!target || !target->ActiveInHierarchy()) return;
    contactScripts_.clear();
    target->ForEachScript([this](SceneScript& s) { contactScripts_.push_back(&s); });
    for (auto* s : contactScripts_) {
      // Checked again before each call: an earlier handler may have destroyed either side.
      SceneObject* other = from.Get();
      if (!other || !to.Get() || !target->ActiveInHierarchy()) return;
      if (s->Enabled && s->Started()) s->OnContact(*other);
    }
  };
  // The handles were taken with the shapes, so a handler that frees objects (a scene opened at
  // once) leaves each reading as none, never as another object. The list of pairs is kept from
  // step to step: a large block asked of the heap each step made it tidy all its freed small
  // blocks each time.
  contactPairs_.clear();
  for (auto [a, b] : triggers_.BeganAt()) contactPairs_.emplace_back(owner(a), owner(b));
  // A hit reaches objects that the frame has left cold (a shot is last read by the proxies
  // pass): their lines are asked for kAheadContacts pairs ahead, their component arrays one pair
  // later and their scripts one later still, so that the waits overlap the handlers' work.
  auto ask = [&](size_t k, size_t stage) {
    if (k >= contactPairs_.size()) return;
    for (const ObjectRef* r : {&contactPairs_[k].first, &contactPairs_[k].second}) {
      const SceneObject* o = r->Get();
      if (!o) continue;
      if (stage == 0)
        o->PrefetchWhole();
      else if (stage == 1)
        o->PrefetchComponentArray();
      else
        o->PrefetchScripts();
    }
  };
  static_assert(kAheadContacts >= 3, "each of the three stages asks for a pair still ahead");
  for (size_t k = 0; k < kAheadContacts; ++k)
    for (size_t stage = 0; stage < 3 && stage < kAheadContacts - k; ++stage) ask(k, stage);
  for (size_t k = 0; k < contactPairs_.size(); ++k) {
    for (size_t stage = 0; stage < 3; ++stage) ask(k + kAheadContacts - stage, stage);
    const auto& [ra, rb] = contactPairs_[k];
    deliver(ra, rb);
    deliver(rb, ra);
  }
}

SceneObject* Engine::Instantiate(const Template& tmpl, Vector3 position, float rotation) {
  if (tmpl.Empty()) {
    log_.Error("Instantiate: the template is not set");
    return nullptr;
  }
  int scene = scenes_.ActiveScene().Id;
  World::Placement at{position, rotation};
  return world_.Instantiate(*tmpl.Tree(), scene < 0 ? SceneManager::PersistentSceneId : scene, -1,
                            &at);
}

void Engine::SetGames(std::unique_ptr<GamesService> games) {
  if (!games) return;
  games_ = std::move(games);
  games_->SetAnswerObserver(
      [this](const std::string& of, GamesStatus status) { runs_.Answered(of, status); });
}

RunRecord::Start Engine::PickUpPoint() const {
  RunRecord::Start s;
  s.Clocks = time_;
  s.GameTime = gameTime_;
  s.FixedTime = fixedTime_;
  s.Accumulator = accumulator_;
  s.Pointer = input_.GetState();
  s.Generator = random_.SaveState();
  s.ClockTicks = clock_.Now().ToUtcTicks();
  s.SignedIn = games_->IsSignedIn();
  return s;
}

bool Engine::PickUp(const RunRecord::Start& start) {
  if (!random_.LoadState(start.Generator)) return false;
  time_ = start.Clocks;
  gameTime_ = start.GameTime;
  fixedTime_ = start.FixedTime;
  accumulator_ = start.Accumulator;
  input_.SetState(start.Pointer);
  clock_.SetUtcNow(start.ClockTicks);
  return true;
}

void Engine::SetAds(std::unique_ptr<AdsClient> ads) {
  if (ads) ads_ = std::move(ads);
}

void Engine::StartRoutine(Routine routine, ObjectRef owner) {
  routines_.Start(std::move(routine), owner, time_);
}

void Engine::FadeAlpha(Graphic& graphic, float target, float duration, bool ignoreTimeScale) {
  tweens_.FadeAlpha(ComponentRef<Graphic>(graphic.Object().Ref(), &graphic), target, duration,
                    ignoreTimeScale);
}

void Engine::SoundStarted(AudioSource& source) {
  sounding_.emplace_back(source.Object().Ref(), &source);
}

void Engine::FreeDestroyedNow() {
  routines_.DropOrphans();
  world_.FreeDestroyed();
}

void Engine::Shutdown() {
  // Copied first: a hook may destroy or create objects.
  std::vector<ObjectRef> objects;
  for (SceneObject* o : world_.Objects())
    if (!o->IsDestroyed()) objects.push_back(o->Ref());
  for (const ObjectRef& ref : objects) {
    SceneObject* o = ref.Get();
    if (!o) continue;
    std::vector<SceneScript*> scripts;
    o->ForEachScript([&](SceneScript& s) {
      if (s.Started()) scripts.push_back(&s);
    });
    for (SceneScript* s : scripts)
      if (ref.Get()) s->OnQuitting();
  }
  profile_.Flush();
}
