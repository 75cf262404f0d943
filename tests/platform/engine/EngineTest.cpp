// Hook order, object lifetime and handles, templates, fixed steps and routines.
#include <gtest/gtest.h>

#include "AudioSource.h"
#include "Body2D.h"
#include "OwnComponent.h"
#include "SceneManager.h"
#include "SceneObject.h"
#include "ScriptClass.h"
#include "TestEngine.h"
#include "Text.h"

namespace {

// Runs small scenes in a whole engine, frame by frame, and compares what the scripts did with an
// expected list. Scenes and templates are written as JSON; the class names in them are looked up
// among the scripts registered when the TestEngine is made. Hooks append a line to this journal,
// and Take hands the lines over and empties it, so a check sees just what happened since the last
// one. The journal is shared by all engines in the process, so leftovers must be cleared before a
// test counts on its contents. Frames without a length advance 1/60 s each.
std::vector<std::string> journal;

// The script that most scenes here carry. Its hooks write "Label:hook" to the journal, which is
// how a test tells the objects apart, and its fields cover the kinds a scene can fill in: text,
// object, template, component, number and list.
class Recorder : public SceneScript {
 public:
  // These are the names that the "fields" part of the JSON uses. DestroyPartnerOnFrame and
  // RanAfterDestroy are not bound, so tests reach them from C++ only.
  static void Describe(ScriptClassBuilder<Recorder>& c) {
    c.Field("Label", &Recorder::Label)
        .Field("Partner", &Recorder::Partner)
        .Field("Spawn", &Recorder::Spawn)
        .Field("Note", &Recorder::Note)
        .Field("Count", &Recorder::Count)
        .Field("Speeds", &Recorder::Speeds);
  }
  std::string Label;
  ObjectRef Partner;
  Template Spawn;
  ComponentRef<Text> Note;
  int Count = 0;
  std::vector<float> Speeds;

  void OnCreated() override {
    journal.push_back(Label + ":Created@" + std::to_string(Object().GetTransform().Position().x));
  }
  void OnStarted() override { journal.push_back(Label + ":Started"); }
  void OnFixedStep() override { journal.push_back(Label + ":Fixed"); }
  void OnFrame() override {
    journal.push_back(Label + ":Frame");
    // Works once: the flag is cleared at the end, so later frames destroy nothing. RanAfterDestroy
    // is set after the call to prove that destroying another object does not cut the running hook
    // short.
    if (DestroyPartnerOnFrame) {
      if (SceneObject* p = Partner.Get()) Destroy(*p);
      RanAfterDestroy = true;
      DestroyPartnerOnFrame = false;
    }
  }
  bool DestroyPartnerOnFrame = false;
  bool RanAfterDestroy = false;

  // A coroutine of the script itself: after the wait it reads Label through this, so it must not
  // be resumed once the script is freed. RoutineEndsWithItsObject covers that case.
  Routine WaitThenMark(bool real, double seconds) {
    journal.push_back(Label + ":RoutineStart");
    if (real)
      co_await WaitRealSeconds(seconds);
    else
      co_await WaitGameSeconds(seconds);
    journal.push_back(Label + ":RoutineDone");
  }
  void Run(Routine r) { StartRoutine(std::move(r)); }
};

void Register(ScriptRegistry& r) { r.Register<Recorder>("Recorder"); }

// A names B as its partner although B comes later in the file, so references have to be bound
// after the objects are made. B and its child share the tag Enemy, which gives two tagged objects
// that go together.
const char* kTwoRecorders = R"({
  "objects": [
    { "name": "A", "scripts": [ { "class": "Recorder", "fields": { "Label": "A", "Partner": "B" } } ] },
    { "name": "B", "tag": "Enemy", "position": [2, 0],
      "scripts": [ { "class": "Recorder", "fields": { "Label": "B" } } ],
      "children": [ { "name": "Child", "tag": "Enemy" } ] },
    { "name": "Hidden", "active": false,
      "scripts": [ { "class": "Recorder", "fields": { "Label": "H" } } ] }
  ]
})";

// Passes a null object through, so the result of a failed Find can be handed in directly.
Recorder* ScriptOf(SceneObject* o) { return o ? o->GetComponent<Recorder>() : nullptr; }

std::vector<std::string> Take() {
  auto out = journal;
  journal.clear();
  return out;
}

// A new engine is made for each test. SetUp runs after t is built, so it also drops lines written
// by objects that an earlier test destroyed on its way out, such as the second engine's Tally.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { journal.clear(); }
  TestEngine t{Register};
};

}  // namespace

TEST_F(EngineTest, HooksRunInTheDocumentedOrder) {
  t.Open(kTwoRecorders);
  // OnCreated runs at once, in file order, hidden objects included.
  EXPECT_EQ(Take(), (std::vector<std::string>{"A:Created@0.000000", "B:Created@2.000000",
                                              "H:Created@0.000000"}));
  // 1/50 s: starts, then exactly one fixed step, then the frame hooks; the hidden one runs none.
  t.Frames(1, 0.02f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"A:Started", "B:Started", "A:Fixed", "B:Fixed",
                                              "A:Frame", "B:Frame"}));
  SceneObject* hidden = nullptr;
  for (SceneObject* o : t.Game->GetWorld().Objects())
    if (o->Name() == "Hidden") hidden = o;
  ASSERT_NE(hidden, nullptr);
  // Only H still has its start to come, and it runs before any frame hook, so "H:Started" precedes
  // "A:Frame". A frame of 0 s adds no game time, hence no Fixed lines.
  hidden->SetActive(true);
  t.Frames(1, 0.0f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"H:Started", "A:Frame", "B:Frame", "H:Frame"}));
}

TEST_F(EngineTest, DestroyedObjectReadsAsNoneAtOnceAndIsFreedAtTheEndOfTheFrame) {
  t.Open(kTwoRecorders);
  t.Frames(1);
  Recorder* a = ScriptOf(t.Find("A"));
  // Both handles are taken while B lives, since the child can be reached only through its parent
  // here.
  ObjectRef b = a->Partner;
  ObjectRef child = b->FindChild("Child")->Ref();
  ASSERT_TRUE(b);
  EXPECT_EQ(t.Game->GetWorld().FindObjectsWithTag("Enemy").size(), 2u);
  a->DestroyPartnerOnFrame = true;
  // Drops the lines of the first frame. They hold a "B:Frame" of their own, which would spoil the
  // count below.
  Take();
  t.Frames(1);
  // The hook went on after the destroy call; B ran no hook after being destroyed in A's frame.
  EXPECT_TRUE(a->RanAfterDestroy);
  auto j = Take();
  EXPECT_EQ(std::count(j.begin(), j.end(), "B:Frame"), 0);
  EXPECT_FALSE(b);
  EXPECT_FALSE(child) << "children go with their parent";
  EXPECT_EQ(t.Game->GetWorld().FindObjectsWithTag("Enemy").size(), 0u);
  EXPECT_EQ(t.Find("B"), nullptr);
  // A reused slot does not bring the old handle back.
  for (int i = 0; i < 4; ++i) t.Game->GetWorld().CreateObject("New", 1);
  // B and its child left two places, so four new objects are enough to take both again if places
  // are reused.
  EXPECT_FALSE(b);
}

TEST_F(EngineTest, DestroyInsideAHookKeepsTheObjectUsableUntilTheFrameEnds) {
  class SelfDestroyer : public SceneScript {
   public:
    static void Describe(ScriptClassBuilder<SelfDestroyer>&) {}
    void OnFrame() override {
      Destroy(Object());
      // The rest of the hook runs on a live object that already reads as none.
      journal.push_back("after:" + Object().Name() + (Self() ? ":alive" : ":none"));
    }
  };
  TestEngine e([](ScriptRegistry& r) { r.Register<SelfDestroyer>("SelfDestroyer"); });
  e.Open(R"({"objects":[{"name":"S","scripts":[{"class":"SelfDestroyer"}]}]})");
  // Three frames run but one line is expected: the object is gone after the first, so its hook
  // does not run again.
  e.Frames(3);
  EXPECT_EQ(Take(), (std::vector<std::string>{"after:S:none"}));
  EXPECT_EQ(e.Game->GetWorld().ObjectCount(), 0u);
}

// A script's own component, reached without a handle, reads as a handle would: there while the
// object lives, none from the moment it is destroyed (its memory still lasts the frame), none
// when the object has no such component.
TEST_F(EngineTest, OwnComponentReadsAsNoneOnceItsObjectIsDestroyed) {
  class Holder : public SceneScript {
   public:
    static void Describe(ScriptClassBuilder<Holder>&) {}
    // Bound once, before the first OnFrame. Bare has no Body2D, so its Body reads as none from the
    // start.
    void OnStarted() override { Body.Bind(*this); }
    void OnFrame() override {
      journal.push_back(Object().Name() + (Body ? ":body" : ":none"));
      if (Body && Object().Name() == "Once") {
        // Body is used before the destroy and tested again after it, within the same hook:
        // "Once:body" must be followed by "Once:none".
        Body->Velocity = {1.0f, 0.0f};
        Destroy(Object());
        journal.push_back(Object().Name() + (Body.Get() ? ":body" : ":none"));
      }
    }
    OwnComponent<Body2D> Body;
  };
  TestEngine e([](ScriptRegistry& r) { r.Register<Holder>("Holder"); });
  e.Open(R"({"objects":[
    {"name":"Once","components":{"Body2D":{}},"scripts":[{"class":"Holder"}]},
    {"name":"Kept","components":{"Body2D":{}},"scripts":[{"class":"Holder"}]},
    {"name":"Bare","scripts":[{"class":"Holder"}]}]})");
  e.Frames(2);
  // The first four lines are frame one. In frame two Once no longer exists, which leaves Kept and
  // Bare.
  EXPECT_EQ(Take(), (std::vector<std::string>{"Once:body", "Once:none", "Kept:body", "Bare:none",
                                              "Kept:body", "Bare:none"}));
}

// The audio pass advances the sources that play, each until its clip ends (click: 0.05 s) or,
// looping, around again; a paused one waits, one played again after it stopped goes on again,
// and one whose object is destroyed while it plays is let go.
TEST_F(EngineTest, SoundsAdvanceWhilePlayingAndStopAtTheirEnd) {
  // The real assets, for the clip's length.
  TestEngine e(Register, true);
  e.Open(R"({"objects":[
    {"name":"Click","components":{"AudioSource":{"clip":"click"}}},
    {"name":"Loop","components":{"AudioSource":{"clip":"click","loop":true,"playOnAwake":true}}},
    {"name":"Gone","components":{"AudioSource":{"clip":"click","playOnAwake":true}}}]})");
  auto* click = e.Find("Click")->GetComponent<AudioSource>();
  auto* loop = e.Find("Loop")->GetComponent<AudioSource>();
  // The steps below count on this range: two frames of 0.02 s must fit in the clip and a third
  // must run past its end.
  ASSERT_GT(click->Clip.Length, 0.04f);
  ASSERT_LT(click->Clip.Length, 0.06f);
  // Destroyed before the first frame, with playOnAwake set, so the audio pass meets a source whose
  // object has gone.
  e.Game->GetWorld().Destroy(*e.Find("Gone"));
  e.Frames(1, 0.02f);
  EXPECT_FALSE(click->IsPlaying());
  EXPECT_EQ(click->PlaybackTime(), 0.0f);
  EXPECT_NEAR(loop->PlaybackTime(), 0.02f, 1e-5f);

  struct Step {
    const char* what;
    void (*act)(AudioSource&);
    bool playing;
    float at;
  };
  // Each time is the one after the step's frame. From 0.02 the pause holds it there for two
  // frames, resuming gives 0.04, and 0.06 would pass the end at 0.05, so playback stops and the
  // time returns to 0. Play then starts over and reaches 0.02.
  const Step steps[] = {
      {"played", [](AudioSource& s) { s.Play(); }, true, 0.02f},
      {"paused", [](AudioSource& s) { s.Pause(); }, false, 0.02f},
      {"still paused", [](AudioSource&) {}, false, 0.02f},
      {"resumed", [](AudioSource& s) { s.UnPause(); }, true, 0.04f},
      {"past its end", [](AudioSource&) {}, false, 0.0f},
      {"played again", [](AudioSource& s) { s.Play(); }, true, 0.02f},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act(*click);
    e.Frames(1, 0.02f);
    EXPECT_EQ(click->IsPlaying(), step.playing);
    EXPECT_NEAR(click->PlaybackTime(), step.at, 1e-5f);
  }
  // Seven frames of 0.02 s: 0.14 s, twice around the clip and 0.04 s into the third time.
  EXPECT_TRUE(loop->IsPlaying());
  EXPECT_NEAR(loop->PlaybackTime(), 0.14f - 2.0f * click->Clip.Length, 1e-4f);
}

// A contact handler that opens a scene at once frees every object of the old one in the middle
// of the contacts: the contacts still to come find their objects gone, whatever the new scene
// holds.
TEST_F(EngineTest, ContactsAfterAHandlerFreedTheSceneFindTheirObjectsGone) {
  // Static because a local class may not use its function's automatic variables.
  static std::shared_ptr<const ObjectTree> next;
  class Opener : public SceneScript {
   public:
    static void Describe(ScriptClassBuilder<Opener>&) {}
    void OnContact(SceneObject& other) override {
      journal.push_back(Object().Name() + ":" + other.Name());
      // The names are written first and the call comes last, as opening the scene frees this
      // script and both objects. Nothing of them may be touched afterwards.
      if (Object().Name() == "A") GetScenes().OpenTree(next, 2, SceneManager::LoadMode::Single);
    }
  };
  TestEngine e([](ScriptRegistry& r) { r.Register<Opener>("Opener"); });
  next = e.Assets->ParseScene(
      R"({"objects":[{"name":"New","components":{"Collider2D":{"shape":"circle"}}}]})", "n.json");
  const std::string trigger =
      R"("components":{"Collider2D":{"shape":"circle"}},"scripts":[{"class":"Opener"}])";
  // None of the three has a position, so all circles lie on one spot and every pair touches: A
  // with B, A with C, B with C. Only the first contact may be reported.
  e.Open(R"({"objects":[{"name":"A",)" + trigger + R"(},{"name":"B",)" + trigger +
         R"(},{"name":"C",)" + trigger + "}]}");
  e.Frames(3);
  // Lets go of the tree, which a static would otherwise hold until the program ends.
  next.reset();
  EXPECT_EQ(Take(), (std::vector<std::string>{"A:B"}));
  EXPECT_NE(e.Find("New"), nullptr);
  EXPECT_EQ(e.Find("A"), nullptr);
}

// Contacts reach each of an object's scripts in the order they were added, wherever they sit
// among its other components: among the first 64, and past them.
TEST_F(EngineTest, ContactsReachEveryScriptInOrderWhereverItSits) {
  class Hit : public SceneScript {
   public:
    static void Describe(ScriptClassBuilder<Hit>& c) { c.Field("Label", &Hit::Label); }
    std::string Label;
    void OnContact(SceneObject& other) override { journal.push_back(Label + ":" + other.Name()); }
  };
  TestEngine e([](ScriptRegistry& r) { r.Register<Hit>("Hit"); });
  // Builds one object's JSON and labels its script with the name and a 1, so object("A") carries
  // "A1".
  const auto object = [](const char* name) {
    return std::string(R"({"name":")") + name +
           R"(","components":{"Collider2D":{"shape":"circle"}},"scripts":[{"class":"Hit",)" +
           R"("fields":{"Label":")" + name + R"(1"}}]})";
  };
  e.Open(R"({"objects":[)" + object("A") + "," + object("B") + "]}");
  SceneObject* a = e.Find("A");
  ASSERT_NE(a, nullptr);
  const auto add = [](SceneObject& o, const char* label) { o.AddComponent<Hit>().Label = label; };
  a->AddComponent<Body2D>();
  add(*a, "A2");
  // Pushes the next script past the first 64 components, while A1 and A2 stay within them.
  for (int i = 0; i < 64; ++i) a->AddComponent<Body2D>();
  add(*a, "A3");
  e.Frames(3);
  // One contact is told to all of A's scripts before B's, and it is told once although three
  // frames ran.
  EXPECT_EQ(Take(), (std::vector<std::string>{"A1:B", "A2:B", "A3:B", "B1:A"}));
}

TEST_F(EngineTest, DelayedDestroyFollowsGameTime) {
  t.Open(kTwoRecorders);
  SceneObject* b = t.Find("B");
  ObjectRef ref = b->Ref();
  t.Game->GetWorld().Destroy(*b, 1.0f);
  // 59 frames are 0.983 s, just short of the delay. The 120 paused frames must add nothing, so the
  // single frame after them completes the second.
  t.Frames(59);
  EXPECT_TRUE(ref);
  t.Game->SetTimeScale(0.0f);
  t.Frames(120);
  EXPECT_TRUE(ref) << "a paused game keeps its timed objects";
  t.Game->SetTimeScale(1.0f);
  t.Frames(1);
  EXPECT_FALSE(ref);
}

// Many timed objects, asked in no order of their times, each go at its own time; one destroyed
// sooner, or asked twice, is no trouble.
TEST_F(EngineTest, DelayedDestroysGoEachAtItsOwnTime) {
  t.Open(R"({"objects": []})");
  World& world = t.Game->GetWorld();
  const std::vector<float> delays{0.5f, 0.1f, 0.3f, 0.1f, 0.9f, 0.2f};
  std::vector<ObjectRef> refs;
  for (float d : delays) {
    SceneObject& o = world.CreateObject("Timed", t.Game->GetScenes().ActiveScene().Id);
    refs.push_back(o.Ref());
    world.Destroy(o, d);
  }
  // Object 2 goes now instead of at 0.3 s, and object 4 gets a second, earlier time. The loop runs
  // to 1 s, past their first times of 0.3 and 0.9, so those moments are covered too.
  world.Destroy(*refs[2].Get());
  world.Destroy(*refs[4].Get(), 0.25f);
  for (int frame = 1; frame <= 60; ++frame) {
    t.Frames(1);
    const float now = static_cast<float>(frame) / 60.0f;
    for (size_t i = 0; i < delays.size(); ++i) {
      const float due = i == 2 ? 0.0f : i == 4 ? 0.25f : delays[i];
      // The small margin settles frames that fall on a due time, where float rounding could go
      // either way. At frame 30 now is 0.5, and object 0, due at 0.5, must already be gone.
      EXPECT_EQ(static_cast<bool>(refs[i]), now + 1e-4f < due) << "object " << i << " at " << now;
    }
  }
}

TEST_F(EngineTest, TemplateInstanceIsPlacedBeforeItsHooksAndBindsItsOwnReferences) {
  auto tmpl = t.Assets->ParseTemplate(R"({"object": {"name": "Shot",
      "scripts": [{"class": "Recorder", "fields": {"Label": "T", "Partner": "Shot/Tip",
                   "Note": "Shot/Label", "Count": 3, "Speeds": [1, 2.5]}}],
      "children": [{"name": "Tip", "position": [0, 1]},
                   {"name": "Label", "components": {"Text": {"text": "hi"}}}]}})",
                                      "shot.json");
  t.Open(R"({"objects": []})");
  Template shot(tmpl);
  SceneObject* a = t.Game->Instantiate(shot, {1.5f, 0, 0}, 90.0f);
  SceneObject* b = t.Game->Instantiate(shot, {-1, 0, 0}, 0.0f);
  // No frame has run yet: OnCreated ran inside Instantiate, and x is already the value passed in.
  // The starts wait for the first frame.
  EXPECT_EQ(Take(), (std::vector<std::string>{"T:Created@1.500000", "T:Created@-1.000000"}));
  Recorder* ra = ScriptOf(a);
  // "Shot/Tip" is the same text in both instances, yet each must find its own child and not the
  // other's.
  EXPECT_EQ(ra->Partner.Get(), a->FindChild("Tip"));
  EXPECT_EQ(ScriptOf(b)->Partner.Get(), b->FindChild("Tip"));
  EXPECT_EQ(ra->Note->Value, "hi");
  EXPECT_EQ(ra->Count, 3);
  EXPECT_EQ(ra->Speeds, (std::vector<float>{1.0f, 2.5f}));
  // The child turned with its parent: (0, 1) rotated by 90 degrees is (-1, 0).
  Vector3 tip = a->FindChild("Tip")->GetTransform().Position();
  // The turned offset (-1, 0) is added to the parent's x of 1.5, which gives 0.5.
  EXPECT_NEAR(tip.x, 0.5f, 1e-5);
  EXPECT_NEAR(tip.y, 0.0f, 1e-5);
  t.Frames(1, 0.0f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"T:Started", "T:Started", "T:Frame", "T:Frame"}));
}

TEST_F(EngineTest, ReparentingKeepsTheWorldPlacement) {
  t.Open(R"({"objects": [
      {"name": "P", "position": [1, 2], "rotation": 90, "scale": [2, 2]},
      {"name": "C", "position": [3, 2], "rotation": 45}]})");
  SceneObject* p = t.Find("P");
  SceneObject* c = t.Find("C");
  // To stay put, C needs new local values. Its offset from P is (2, 0); turned back by 90 degrees
  // that is (0, -2), and divided by the scale of 2 it is (0, -1). The local rotation becomes -45
  // and the local scale 0.5.
  c->SetParent(p);
  Vector3 pos = c->GetTransform().Position();
  EXPECT_NEAR(pos.x, 3.0f, 1e-5);
  EXPECT_NEAR(pos.y, 2.0f, 1e-5);
  EXPECT_NEAR(c->GetTransform().Rotation(), 45.0f, 1e-4);
  EXPECT_NEAR(c->GetTransform().LossyScale().x, 1.0f, 1e-5);
  EXPECT_EQ(t.Find("P/C"), c);
  // With no parent C is at the top level again, and its world position must survive this direction
  // as well.
  c->SetParent(nullptr);
  EXPECT_NEAR(c->GetTransform().Position().x, 3.0f, 1e-5);
}

TEST_F(EngineTest, FixedStepsFollowTheTimeScale) {
  t.Open(R"({"objects": [{"name": "Mover", "components": {"Body2D": {"velocity": [0, 1]}}}]})");
  struct Case {
    float Scale;
    int Frames;
    float ExpectedY;
  };
  // 50 steps a second of game time; at 0 none run, so the body does not move.
  for (Case c : {Case{1.0f, 60, 1.0f}, Case{0.5f, 120, 1.0f}, Case{0.0f, 120, 0.0f}}) {
    SceneObject* m = t.Find("Mover");
    // Puts the body back at the start, so each case measures its own distance. The velocity stays
    // at 1 a second: 120 frames at scale 0.5 are one second of game time, or 50 steps of 0.02.
    m->GetTransform().LocalPosition = {};
    t.Game->SetTimeScale(c.Scale);
    t.Frames(c.Frames);
    EXPECT_NEAR(m->GetTransform().Position().y, c.ExpectedY, 1e-4) << "scale " << c.Scale;
  }
  auto scales = t.Game->GetTrace().Events("time_scale");
  // Three scales are set but two events are expected: the first case sets 1, which is the scale
  // already, and that is no change. The second event is therefore the 0.
  ASSERT_EQ(scales.size(), 2u);
  EXPECT_EQ(scales[1]["value"], 0.0);
}

TEST_F(EngineTest, RoutinesWaitInRealOrGameTime) {
  t.Open(kTwoRecorders);
  t.Frames(1);
  Recorder* a = ScriptOf(t.Find("A"));
  Recorder* b = ScriptOf(t.Find("B"));
  // Game time stands still before either routine begins, so the two differ only in the clock they
  // wait on.
  t.Game->SetTimeScale(0.0f);
  Take();
  a->Run(a->WaitThenMark(true, 1.0));
  b->Run(b->WaitThenMark(false, 1.0));
  // The routine runs at once up to its first wait.
  EXPECT_EQ(Take(), (std::vector<std::string>{"A:RoutineStart", "B:RoutineStart"}));
  t.Frames(59);
  auto j = Take();
  EXPECT_EQ(std::count(j.begin(), j.end(), "A:RoutineDone"), 0);
  t.Frames(1);
  j = Take();
  EXPECT_EQ(std::count(j.begin(), j.end(), "A:RoutineDone"), 1) << "real time runs at scale 0";
  t.Frames(300);
  j = Take();
  EXPECT_EQ(std::count(j.begin(), j.end(), "B:RoutineDone"), 0) << "game time does not";
  t.Game->SetTimeScale(1.0f);
  // B's wait has used up none of its second so far, so it needs a full 60 frames from here.
  t.Frames(60);
  j = Take();
  EXPECT_EQ(std::count(j.begin(), j.end(), "B:RoutineDone"), 1);
}

TEST_F(EngineTest, RoutineEndsWithItsObject) {
  t.Open(kTwoRecorders);
  t.Frames(1);
  Recorder* b = ScriptOf(t.Find("B"));
  b->Run(b->WaitThenMark(false, 0.5));
  t.Game->GetWorld().Destroy(*t.Find("B"));
  // One second of game time, twice the wait, so a routine that had outlived B would have written
  // its line by now.
  t.Frames(60);
  auto j = Take();
  EXPECT_EQ(std::count(j.begin(), j.end(), "B:RoutineDone"), 0);
  // The routine must be dropped from the list as well, not just kept from going on.
  EXPECT_EQ(t.Game->GetRoutines().Count(), 0u);
}

TEST_F(EngineTest, KeptObjectsSurviveASceneChange) {
  t.Open(kTwoRecorders);
  SceneObject* a = t.Find("A");
  t.Game->GetScenes().KeepAcrossScenes(*a);
  ObjectRef keptRef = a->Ref();
  ObjectRef goneRef = t.Find("B")->Ref();
  // Opens a second scene under build index 2. A was marked to be kept and lives on, while B goes
  // with the old scene.
  t.Open(R"({"objects": [{"name": "Other"}]})", 2);
  EXPECT_TRUE(keptRef);
  EXPECT_FALSE(goneRef);
  EXPECT_NE(t.Find("Other"), nullptr);
  EXPECT_EQ(t.Game->GetScenes().ActiveBuildIndex(), 2);
}

namespace {
// A plain type with no tie to the engine. Its destructor writes to the journal, which shows when
// the engine lets it go.
struct Tally {
  int Count = 0;
  ~Tally() { journal.push_back("Tally gone"); }
};
struct Flag {
  bool Set = false;
  ~Flag() { journal.push_back("Flag gone"); }
};
}  // namespace

TEST_F(EngineTest, EachEngineKeepsItsOwnRunObjectsUntilItGoes) {
  TestEngine other{Register};
  RunObjects& run = t.Game->GetRunObjects();
  // Asking with Has must not make the object; the first Get does, with its default values.
  EXPECT_FALSE(run.Has<Tally>());
  run.Get<Tally>().Count = 3;
  EXPECT_EQ(run.Get<Tally>().Count, 3) << "one per type, the same each time";
  EXPECT_TRUE(run.Has<Tally>());
  EXPECT_FALSE(run.Has<Flag>());
  EXPECT_EQ(other.Game->GetRunObjects().Get<Tally>().Count, 0) << "not shared between engines";
  // Flag is made after Tally, which fixes the order expected at the end.
  run.Get<Flag>().Set = true;
  EXPECT_TRUE(t.Game->GetRunObjects().Get<Flag>().Set);
  journal.clear();
  // Ends the engine while the fixture still stands; run refers into it and must not be used after
  // this. The other engine lives on, so its own Tally adds no line here.
  t.Game.reset();
  EXPECT_EQ(Take(), (std::vector<std::string>{"Flag gone", "Tally gone"})) << "the last made first";
}
