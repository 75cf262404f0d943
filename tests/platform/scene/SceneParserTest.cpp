// Scene and template files: what loads, and the messages for what does not.
#include <gtest/gtest.h>

#include "AudioListener.h"
#include "AudioSource.h"
#include "Body2D.h"
#include "Button.h"
#include "Canvas.h"
#include "Collider2D.h"
#include "Image.h"
#include "LoadError.h"
#include "RectLayout.h"
#include "ScriptClass.h"
#include "Slider.h"
#include "SpriteRenderer.h"
#include "TestEngine.h"
#include "Text.h"

namespace {

// A script with one field of each kind the tests need (a number, a reference to a component, a
// reference to another script) and operations taking nothing, an integer and a float. The
// operations do nothing, since only their binding is tested.
class Target : public SceneScript {
 public:
  // The quoted names are the ones scene files must use; a field spelled "Lvl" or an operation
  // "Jump" is refused because it is not listed here.
  static void Describe(ScriptClassBuilder<Target>& c) {
    c.Field("Level", &Target::Level)
        .Field("Bar", &Target::Bar)
        .Field("Other", &Target::Other)
        .Operation("Press", &Target::Press)
        .Operation("Pick", &Target::Pick)
        .Operation("Volume", &Target::Volume);
  }
  int Level = 0;
  ComponentRef<Image> Bar;
  ComponentRef<Target> Other;
  void Press() {}
  void Pick(int) {}
  void Volume(float) {}
};

void Register(ScriptRegistry& r) { r.Register<Target>("Target"); }

// `fields` goes inside the braces of T's fields, so it is bare pairs such as "Level": 4. `extra`
// follows T's closing brace in the objects list, so it must begin with a comma. Canvas/Bar carries
// an Image for references to point at.
std::string Scene(const std::string& fields, const std::string& extra = "") {
  return R"({"objects": [
    {"name": "Canvas", "children": [{"name": "Bar", "components": {"Image": {"fill": "horizontal"}}}]},
    {"name": "T", "scripts": [{"class": "Target", "fields": {)" +
         fields + R"(}}]})" + extra + "]}";
}

// Finds a component by the object's full path and the component's type, or gives null if either is
// missing. The result belongs to `tree`, which must outlive it.
template <class C>
const C* Prototype(const ObjectTree& tree, const std::string& path) {
  for (const ObjectDef& def : tree.Nodes) {
    if (def.Path != path) continue;
    for (const auto& p : def.Prototypes)
      if (auto* c = dynamic_cast<const C*>(p.get())) return c;
  }
  return nullptr;
}

}  // namespace

TEST(SceneParserTest, EveryComponentKindReadsItsKeys) {
  TestEngine t(Register);
  // Everything is checked on the parsed prototypes, with no scene opened. Pairs such as anchorMin
  // have unequal halves, so swapped coordinates would show.
  auto tree = t.Assets->ParseScene(R"({"objects": [
      {"name": "S", "components": {"SpriteRenderer": {"color": "#ff0000", "size": [2, 3],
          "order": 4, "enabled": false}}},
      {"name": "B", "components": {"Body2D": {"velocity": [1, 2], "angularVelocity": 3}}},
      {"name": "C", "components": {"Collider2D": {"shape": "circle", "radius": 0.5,
          "offset": [1, 1], "size": [4, 5]}}},
      {"name": "A", "components": {"AudioSource": {"loop": true, "playOnAwake": true,
          "volume": 0.25, "mute": true}, "AudioListener": {}}},
      {"name": "U", "components": {"Canvas": {"sortOrder": 7}, "RectLayout": {
          "anchorMin": [0.1, 0.2], "anchorMax": [0.3, 0.4], "pivot": [0, 1],
          "position": [5, 6], "size": [7, 8]}}},
      {"name": "I", "components": {"Image": {"fill": "radial", "fillAmount": 0.5,
          "raycastTarget": false, "preserveAspect": true}}},
      {"name": "T", "components": {"Text": {"text": "hi", "fontSize": 20, "align": "right",
          "bold": true, "raycastTarget": true}}},
      {"name": "K", "components": {"Button": {"interactable": false, "key": "pause"},
          "Slider": {"min": 1, "max": 3, "value": 2, "interactable": false}}}]})",
                                   "test.json");
  const auto* sprite = Prototype<SpriteRenderer>(*tree, "S");
  // Each pointer is asserted before use: a missing component ends the test here instead of being
  // read through null.
  ASSERT_NE(sprite, nullptr);
  EXPECT_FALSE(sprite->Enabled);
  // The colour #ff0000 has 00 for green, hence zero.
  EXPECT_EQ(sprite->Tint.g, 0.0f);
  EXPECT_EQ(sprite->Size, (Vector2{2, 3}));
  EXPECT_EQ(sprite->SortingOrder, 4);
  const auto* body = Prototype<Body2D>(*tree, "B");
  ASSERT_NE(body, nullptr);
  // B's file does not mention "enabled", so this checks that a component is on by default.
  EXPECT_TRUE(body->Enabled);
  EXPECT_EQ(body->Velocity, (Vector2{1, 2}));
  EXPECT_EQ(body->AngularVelocity, 3.0f);
  const auto* collider = Prototype<Collider2D>(*tree, "C");
  ASSERT_NE(collider, nullptr);
  EXPECT_EQ(collider->Shape, Collider2D::ShapeKind::Circle);
  EXPECT_EQ(collider->Radius, 0.5f);
  EXPECT_EQ(collider->Offset, (Vector2{1, 1}));
  // A circle still keeps the size it was given, though its shape is set by a radius.
  EXPECT_EQ(collider->Size, (Vector2{4, 5}));
  const auto* source = Prototype<AudioSource>(*tree, "A");
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(source->Loop && source->PlayOnAwake && source->Mute);
  // 0.25 is exact in binary, as are the 0.5 values above and below, so plain equality is enough.
  EXPECT_EQ(source->Volume, 0.25f);
  // The listener is given no keys, so its presence beside the source on the same object is all
  // there is to check.
  EXPECT_NE(Prototype<AudioListener>(*tree, "A"), nullptr);
  const auto* canvas = Prototype<Canvas>(*tree, "U");
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->SortOrder, 7);
  const auto* rect = Prototype<RectLayout>(*tree, "U");
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->AnchorMin, (Vector2{0.1f, 0.2f}));
  EXPECT_EQ(rect->AnchorMax, (Vector2{0.3f, 0.4f}));
  EXPECT_EQ(rect->Pivot, (Vector2{0, 1}));
  EXPECT_EQ(rect->AnchoredPosition, (Vector2{5, 6}));
  EXPECT_EQ(rect->SizeDelta, (Vector2{7, 8}));
  const auto* image = Prototype<Image>(*tree, "I");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Fill, Image::FillKind::Radial);
  EXPECT_EQ(image->FillAmount, 0.5f);
  EXPECT_FALSE(image->RaycastTarget);
  EXPECT_TRUE(image->PreserveAspect);
  const auto* text = Prototype<Text>(*tree, "T");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Value, "hi");
  EXPECT_EQ(text->FontSize, 20.0f);
  EXPECT_EQ(text->Align, Text::Alignment::Right);
  EXPECT_TRUE(text->Bold && text->RaycastTarget);
  const auto* button = Prototype<Button>(*tree, "K");
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->Interactable);
  EXPECT_EQ(button->Key, "pause");
  // Button and Slider sit on one object and both have "interactable"; each must read its own.
  const auto* slider = Prototype<Slider>(*tree, "K");
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->MinValue, 1.0f);
  EXPECT_EQ(slider->MaxValue, 3.0f);
  // 2 lies between the limits 1 and 3, so the answer does not depend on how a value outside them
  // is treated.
  EXPECT_EQ(slider->Value(), 2.0f);
  EXPECT_FALSE(slider->Interactable);
}

// Besides unknown keys, the table holds known keys with a bad value ("star", "justify", "menu"), a
// component that is not an object, and a number where a boolean belongs: 1 does not count as true.
TEST(SceneParserTest, EachComponentKindRefusesWhatItDoesNotKnow) {
  TestEngine t(Register);
  struct Case {
    const char* Components;
    const char* Expected;
  };
  // A key that is another kind's is still unknown to this one.
  const Case cases[] = {
      {R"("SpriteRenderer": {"radius": 1})",
       "test.json: A: SpriteRenderer: SpriteRenderer: unknown key \"radius\""},
      {R"("Body2D": {"size": [1, 1]})", "test.json: A: Body2D: Body2D: unknown key \"size\""},
      {R"("Collider2D": {"shape": "star"})",
       "test.json: A: Collider2D: shape must be \"box\" or \"circle\""},
      {R"("AudioSource": {"clips": "x"})",
       "test.json: A: AudioSource: AudioSource: unknown key \"clips\""},
      {R"("AudioListener": {"volume": 1})",
       "test.json: A: AudioListener: AudioListener: unknown key \"volume\""},
      {R"("Canvas": 3)", "test.json: A: Canvas: Canvas: expected an object"},
      {R"("RectLayout": {"anchor": [0, 0]})",
       "test.json: A: RectLayout: RectLayout: unknown key \"anchor\""},
      {R"("Text": {"align": "justify"})",
       "test.json: A: Text: align must be left, center or right"},
      {R"("Button": {"key": "menu"})",
       "test.json: A: Button: unknown key \"menu\" (expected \"back\" or \"pause\")"},
      {R"("Slider": {"onClick": []})", "test.json: A: Slider: Slider: unknown key \"onClick\""},
      {R"("Image": {"enabled": 1})", "test.json: A: Image: expected true or false"},
  };
  for (const Case& c : cases) {
    // The case's text becomes the components of one object named A, which is why each expected
    // message begins with test.json: A.
    const std::string text =
        std::string(R"({"objects": [{"name": "A", "components": {)") + c.Components + "}}]}";
    try {
      t.Assets->ParseScene(text, "test.json");
      // Reached only if parsing did not throw. It records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << "loaded: " << c.Components;
    } catch (const LoadError& e) {
      // Searching backwards from position 0 can match only at the very start, so this means
      // "begins with". The message may go on after the expected part.
      EXPECT_EQ(std::string(e.what()).rfind(c.Expected, 0), 0u)
          << "message: " << e.what() << "\nexpected to start with: " << c.Expected;
    }
  }
}

// T names U, which stands after it in the file, so references can be settled only when the objects
// below are known too.
TEST(SceneParserTest, ReferencesResolveAcrossTheFileAndAnySpelling) {
  TestEngine t(Register);
  t.Open(Scene(R"("Level": 4, "Bar": "Canvas/Bar", "Other": "U")",
               R"(, {"name": "U", "scripts": [{"class": "Target"}]})"));
  auto* target = t.Find("T")->GetComponent<Target>();
  EXPECT_EQ(target->Level, 4);
  ASSERT_TRUE(target->Bar);
  // Horizontal is the fill that Scene gives Canvas/Bar, which shows that the reference reached
  // that Image.
  EXPECT_EQ(target->Bar->Fill, Image::FillKind::Horizontal);
  EXPECT_EQ(target->Other.Object(), t.Find("U")) << "a field may name a script further down";
}

// A fault in a nested object is reported by its whole path, as in P/C, and a fault in a script's
// field by class and field, as in Target.Level.
TEST(SceneParserTest, FaultsNameTheFileAndTheObject) {
  TestEngine t(Register);
  struct Case {
    std::string Text;
    std::string Expected;
  };
  // The cases go step by step through a reference. Canvas/Missing has no object; T exists but has
  // no Image for Bar. Likewise the first onClick fails because its file has no T, while the two
  // built with Scene do have one and so get as far as the operation: Pick lacks its integer, and
  // Jump does not exist.
  const Case cases[] = {
      {"{ not json", "test.json: not valid JSON"},
      {R"({"objects": [{"name": "A", "scripts": [{"class": "Nope"}]}]})",
       "test.json: A: unknown script \"Nope\""},
      {Scene(R"("Lvl": 1)"), "test.json: T: Target.Lvl: unknown field"},
      {Scene(R"("Level": "four")"), "test.json: T: Target.Level: expected an integer, got string"},
      {Scene(R"("Level": 1.5)"), "test.json: T: Target.Level: expected an integer"},
      {Scene(R"("Bar": "Canvas/Missing")"),
       "test.json: T: Target.Bar: no object \"Canvas/Missing\""},
      {Scene(R"("Bar": "T")"), "test.json: T: Target.Bar: object \"T\" has no component"},
      {R"({"objects": [{"name": "A", "components": {"Sprite": {}}}]})",
       "test.json: A: unknown component \"Sprite\""},
      {R"({"objects": [{"name": "P", "children": [{"name": "C", "components": {"Image": {"fill": "up"}}}]}]})",
       "test.json: P/C: Image: fill must be"},
      {R"({"objects": [{"name": "A", "colour": 1}]})",
       "test.json: A: object: unknown key \"colour\""},
      {R"({"objects": [{"name": "B", "components": {"Button": {"onClick": [
          {"object": "T", "script": "Target", "operation": "Pick"}]}}}]})",
       "test.json: B: Button.onClick: no object \"T\""},
      {Scene("", R"(, {"name": "B", "components": {"Button": {"onClick": [
          {"object": "T", "script": "Target", "operation": "Pick"}]}}})"),
       "test.json: B: Button.onClick: listener: Pick needs an integer argument"},
      {Scene("", R"(, {"name": "B", "components": {"Button": {"onClick": [
          {"object": "T", "script": "Target", "operation": "Jump"}]}}})"),
       "test.json: B: Button.onClick: listener: Target has no operation \"Jump\""},
  };
  for (const auto& c : cases) {
    try {
      t.Assets->ParseScene(c.Text, "test.json");
      ADD_FAILURE() << "loaded: " << c.Text;
    } catch (const LoadError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.Expected, 0), 0u)
          << "message: " << e.what() << "\nexpected to start with: " << c.Expected;
    }
  }
}

// The second file differs from the first only in giving a boolean for an integer, so the load
// fails on a field after the objects around it have proved readable.
TEST(SceneParserTest, AFailedLoadLeavesTheOpenSceneAlone) {
  TestEngine t(Register);
  t.Open(Scene(R"("Level": 2)"));
  EXPECT_THROW(t.Open(Scene(R"("Level": true)")), LoadError);
  ASSERT_NE(t.Find("T"), nullptr);
  // The value 2 comes from the first file; a new Target would start at 0, so this also rules out a
  // half-loaded replacement.
  EXPECT_EQ(t.Find("T")->GetComponent<Target>()->Level, 2);
}

// Inside the template its root is called Car, but the scene places it as PlayerCar under Road. The
// template's "Car/Gauge" must follow the rename and end at Road/PlayerCar/Gauge.
TEST(SceneParserTest, ATemplatePlacedInASceneKeepsItsOwnReferences) {
  TestEngine t(Register);
  // The template has to be added before the scene is opened, since the scene asks for it by name.
  t.Assets->AddInlineTemplate("car", R"({"object": {"name": "Car", "position": [0, -3],
      "scripts": [{"class": "Target", "fields": {"Bar": "Car/Gauge", "Level": 1}}],
      "children": [{"name": "Gauge", "components": {"Image": {}}}]}})");
  t.Open(R"({"objects": [
      {"name": "Road", "children": [{"template": "car", "name": "PlayerCar", "position": [1, 2]}]},
      {"name": "Director", "scripts": [{"class": "Target", "fields": {"Other": "Road/PlayerCar"}}]}]})");
  SceneObject* car = t.Find("Road/PlayerCar");
  ASSERT_NE(car, nullptr);
  // The position in the scene replaces the template's [0, -3] and is not added to it, which would
  // give y = -1. Two numbers leave z at 0.
  EXPECT_EQ(car->GetTransform().Position(), (Vector3{1, 2, 0}));
  auto* target = car->GetComponent<Target>();
  EXPECT_EQ(target->Bar.Object(), t.Find("Road/PlayerCar/Gauge"));
  // From outside, the placed object is reached by its name in the scene, not by the template's.
  EXPECT_EQ(t.Find("Director")->GetComponent<Target>()->Other.Object(), car);
  EXPECT_THROW(t.Assets->ParseScene(R"({"objects": [{"template": "truck"}]})", "x.json"),
               LoadError);
}

TEST(SceneParserTest, NumbersOutOfRangeAreLoadErrorsNamingTheField) {
  TestEngine t(Register);
  // Adding the template does not report the bad radius: this call stands outside any try block.
  // The error comes when a scene places the template, and then names the object there, P/W.
  t.Assets->AddInlineTemplate("wheel", R"({"object": {"name": "W", "components": {
      "Collider2D": {"shape": "circle", "radius": -1e999}}}})");
  struct Case {
    std::string Text;
    std::string Expected;
  };
  // The radius is passed as text, because numbers such as 1e400 do not fit in a double and could
  // not be handed over as one.
  auto collider = [](const std::string& radius) {
    return R"({"objects": [{"name": "P", "children": [{"name": "C", "components":
        {"Collider2D": {"shape": "circle", "radius": )" +
           radius + "}}}]}]}";
  };
  // 1e400 is too large even for a double, while 1e39 fits one but not a float. 2147483648 is 2^31,
  // one past the largest int, and -2147483649 is one below the smallest. 18446744073709551615 is
  // 2^64 - 1, past any signed 64-bit integer, and must be printed as written, not as -1.
  // 4294967296 is 2^32, which cut to 32 bits would pass for 0.
  const Case cases[] = {
      {collider("1e400"), "test.json: P/C: Collider2D: number out of range"},
      {collider("-1e400"), "test.json: P/C: Collider2D: number out of range"},
      {collider("1e39"), "test.json: P/C: Collider2D: number out of range"},
      {Scene(R"("Level": 2147483648)"),
       "test.json: T: Target.Level: integer 2147483648 is out of range"},
      {Scene(R"("Level": -2147483649)"),
       "test.json: T: Target.Level: integer -2147483649 is out of range"},
      {Scene(R"("Level": 18446744073709551615)"),
       "test.json: T: Target.Level: integer 18446744073709551615 is out of range"},
      {Scene("", R"(, {"name": "B", "components": {"Button": {"onClick": [
          {"object": "T", "script": "Target", "operation": "Pick", "argument": 4294967296}]}}})"),
       "test.json: B: Button.onClick: integer 4294967296 is out of range"},
      {R"({"objects": [{"name": "P", "children": [{"template": "wheel"}]}]})",
       "test.json: P/W: Collider2D: number out of range"},
  };
  for (const auto& c : cases) {
    try {
      t.Assets->ParseScene(c.Text, "test.json");
      ADD_FAILURE() << "loaded: " << c.Text;
    } catch (const LoadError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.Expected, 0), 0u)
          << "message: " << e.what() << "\nexpected to start with: " << c.Expected;
    }
  }
  // The edges themselves still load.
  EXPECT_NO_THROW(t.Assets->ParseScene(Scene(R"("Level": -2147483648)"), "test.json"));
  // The largest float is about 3.4028e38, so this radius is just inside.
  EXPECT_NO_THROW(t.Assets->ParseScene(collider("3.4e38"), "test.json"));
}

TEST(SceneParserTest, DeepNestingIsALoadErrorNotACrash) {
  TestEngine t(Register);
  // Each level adds an object and its children list, so n levels of children make 2n + 2 levels of
  // JSON, counting the outer object and its list.
  auto nested = [](int levels) {
    std::string text = R"({"objects": [)";
    for (int i = 0; i < levels; ++i) text += R"({"name": "n", "children": [)";
    for (int i = 0; i < levels; ++i) text += "]}";
    return text + "]}";
  };
  struct Case {
    std::string Text;
    std::string Expected;  // empty: loads
  };
  // Two limits are at work. nested(60) is 122 JSON levels and passes both. nested(65) is 132,
  // under 256, so it is the limit of 64 on children that stops it. nested(20000) is 40002 and
  // meets the JSON limit first, as do the 100000 brackets in a single field, which hold no objects
  // at all.
  const Case cases[] = {
      {nested(60), ""},
      {nested(65), "test.json: n/n/n/n/n"},
      {nested(20000), "test.json: values nested deeper than 256 levels"},
      {Scene(R"("Level": )" + std::string(100000, '[') + std::string(100000, ']')),
       "test.json: values nested deeper than 256 levels"},
  };
  for (const auto& c : cases) {
    try {
      t.Assets->ParseScene(c.Text, "test.json");
      // Only the start of the text is shown, since the deep cases run to hundreds of thousands of
      // characters.
      EXPECT_TRUE(c.Expected.empty()) << "loaded: " << c.Text.substr(0, 80);
    } catch (const LoadError& e) {
      // An empty expectation counts as a match at the start of any message, so the check below
      // would let a wrongly refused file through; this one does not.
      EXPECT_FALSE(c.Expected.empty()) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind(c.Expected, 0), 0u) << e.what();
      // Picks out the nested(65) case, whose text is 1900 characters; the other two failing texts
      // are far longer. Its expected start is only the beginning of a long path, so the reason is
      // looked for separately.
      if (c.Text.size() < 2000) {
        EXPECT_NE(std::string(e.what()).find("children nested deeper than 64 levels"),
                  std::string::npos)
            << e.what();
      }
    }
  }
}
