/*
 * Turns the JSON text of a scene or template into an ObjectTree whose nodes hold component
 * prototypes, script setters and listener bindings. ParseGuarded builds the JSON under a nesting
 * limit, then ParseObject walks it depth first, expanding placed templates on the way and adding
 * one entry each to Nodes, sources_ and scopes_, so one index means the same object in all three.
 * PrepareScripts must come after that walk and while the JSON is still alive, because it goes back
 * through sources_ for scripts and listeners. Context carries the current place in the file into
 * the readers, for their messages and lookups.
 */
#include "SceneParser.h"

#include <set>
#include <span>
#include <string_view>

#include "AssetCatalog.h"
#include "AudioListener.h"
#include "AudioSource.h"
#include "Body2D.h"
#include "Button.h"
#include "Canvas.h"
#include "Collider2D.h"
#include "FieldCodec.h"
#include "Image.h"
#include "LoadError.h"
#include "RectLayout.h"
#include "ScriptRegistry.h"
#include "Slider.h"
#include "SpriteRenderer.h"
#include "Text.h"

using Json = nlohmann::ordered_json;

// Field readers see one object and one field at a time; messages say which.
class SceneParser::Context : public PrepareContext {
 public:
  // The default scope is empty and leaves paths as written. The first pass relies on that, since
  // it resolves no object paths; the second pass hands in the scope stored for the node.
  Context(const SceneParser& parser, std::string path, std::string field, PathScope scope = {})
      : parser_(parser),
        path_(std::move(path)),
        field_(std::move(field)),
        scope_(std::move(scope)) {}

  // Empty parts are left out. File "a.json", path "Root/Play" and field "Button" give "a.json:
  // Root/Play: Button: ", while an empty path and field give just "a.json: ".
  std::string Where() const override {
    return parser_.file_ + (path_.empty() ? "" : ": " + path_) + ": " +
           (field_.empty() ? "" : field_ + ": ");
  }
  // Maps the written path through the scope, then searches the nodes in order, so of two objects
  // with the same path the first one wins. The index it returns is a position in tree_->Nodes. The
  // failure message quotes the path as written in the file, not the mapped one.
  int ResolvePath(const std::string& written) const override {
    std::string path = scope_.Map(written);
    const auto& nodes = parser_.tree_->Nodes;
    for (size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i].Path == path) return static_cast<int>(i);
    Fail("no object \"" + written + "\" in this file");
  }
  // Compares exact types, so a class derived from the wanted one does not match, Graphic being the
  // exception below. The answer for script classes depends on the first loop of PrepareScripts
  // having filled def.Scripts for the whole tree.
  bool NodeHas(int node, std::type_index type) const override {
    const ObjectDef& def = parser_.tree_->Nodes[static_cast<size_t>(node)];
    for (const auto& p : def.Prototypes) {
      const Component& prototype = *p;
      if (std::type_index(typeid(prototype)) == type) return true;
    }
    // The widget bases: a field of type Graphic takes an Image or a Text.
    if (type == std::type_index(typeid(Graphic)))
      for (const auto& p : def.Prototypes)
        if (dynamic_cast<const Graphic*>(p.get())) return true;
    for (const auto& s : def.Scripts)
      if (s.Class->Type == type) return true;
    return false;
  }
  // The catalog's error knows nothing of the object that asked for the template, so it is caught
  // here and raised again with this context's place in front. FindSound and FindMaterial do the
  // same.
  Template LoadTemplate(const std::string& name) const override {
    try {
      return parser_.catalog_.LoadTemplate(name);
    } catch (const LoadError& e) {
      Fail(std::string("template \"") + name + "\": " + e.what());
    }
  }
  Sprite FindSprite(const std::string& name) const override {
    // Sprite{name} is built from the name alone, so a missing sprite has to be caught here, where
    // the object and field can still be named.
    if (!parser_.catalog_.HasSprite(name)) Fail("no sprite \"" + name + "\"");
    return Sprite{name};
  }
  Sound FindSound(const std::string& name) const override {
    try {
      return parser_.catalog_.FindSound(name);
    } catch (const LoadError& e) {
      Fail(e.what());
    }
  }
  std::shared_ptr<Material> FindMaterial(const std::string& name) const override {
    try {
      return parser_.catalog_.FindMaterial(name);
    } catch (const LoadError& e) {
      Fail(e.what());
    }
  }

 private:
  const SceneParser& parser_;
  std::string path_;
  std::string field_;
  PathScope scope_;
};

// With From "Panel" and To "Root/Shop", "Panel" becomes "Root/Shop" and "Panel/Buy" becomes
// "Root/Shop/Buy". "Panels/Buy" stays as it is, because the character after the prefix must be
// "/". An empty From means no template instance is involved.
std::string SceneParser::PathScope::Map(const std::string& path) const {
  if (From.empty()) return path;
  if (path == From) return To;
  if (path.size() > From.size() && path.compare(0, From.size(), From) == 0 &&
      path[From.size()] == '/')
    return To + path.substr(From.size());
  return path;
}

namespace {

// Every key of a component or object must be one the loader knows: a typo is an error, not a
// silently ignored value.
void CheckKeys(const Json& j, std::span<const char* const> allowed, const PrepareContext& ctx,
               const std::string& what) {
  if (!j.is_object()) ctx.Fail(what + ": expected an object");
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (const char* a : allowed) known = known || it.key() == a;
    if (!known) ctx.Fail(what + ": unknown key \"" + it.key() + "\"");
  }
}

// Lets callers pass a braced list of keys. The span refers to the list's own storage, which lives
// until the call returns.
void CheckKeys(const Json& j, std::initializer_list<const char*> allowed, const PrepareContext& ctx,
               const std::string& what) {
  CheckKeys(j, std::span<const char* const>(allowed.begin(), allowed.size()), ctx, what);
}

// The fallback covers a missing key alone: a key present with null still goes to the codec.
// Prepare checks the value and gives back a callable, which is run at once here, whereas script
// fields keep theirs as setters for later.
template <class V>
V Read(const Json& j, const char* key, V fallback, const PrepareContext& ctx) {
  auto it = j.find(key);
  if (it == j.end()) return fallback;
  // Plain values ignore the context: they are the same for every instance.
  BindContext none({});
  return FieldCodec<V>::Prepare(*it, ctx)(none);
}

// Accepts [x, y, z] as well, since ParseVector does, and drops the z.
Vector2 Read2(const Json& j, const char* key, Vector2 fallback, const PrepareContext& ctx) {
  auto it = j.find(key);
  return it == j.end() ? fallback : ParseVector(*it, ctx).XY();
}

std::unique_ptr<Component> ReadSpriteRenderer(const Json& c, const PrepareContext& ctx) {
  auto r = std::make_unique<SpriteRenderer>();
  r->Picture = Read<Sprite>(c, "sprite", Sprite{}, ctx);
  r->Tint = Read<Color>(c, "color", Color::White(), ctx);
  // Passing the member itself as the fallback keeps the component's own default when the key is
  // missing. The other readers use the same pattern.
  r->Size = Read2(c, "size", r->Size, ctx);
  r->SortingOrder = Read<int>(c, "order", 0, ctx);
  r->Material = Read<std::shared_ptr<Material>>(c, "material", nullptr, ctx);
  return r;
}

std::unique_ptr<Component> ReadBody2D(const Json& c, const PrepareContext& ctx) {
  auto b = std::make_unique<Body2D>();
  b->Velocity = Read2(c, "velocity", {}, ctx);
  b->AngularVelocity = Read<float>(c, "angularVelocity", 0.0f, ctx);
  return b;
}

std::unique_ptr<Component> ReadCollider2D(const Json& c, const PrepareContext& ctx) {
  auto col = std::make_unique<Collider2D>();
  std::string shape = Read<std::string>(c, "shape", "box", ctx);
  if (shape != "box" && shape != "circle") ctx.Fail("shape must be \"box\" or \"circle\"");
  // Safe to treat anything but "box" as a circle, as the check above has already refused other
  // words. Size and radius are both read whatever the shape.
  col->Shape = shape == "box" ? Collider2D::ShapeKind::Box : Collider2D::ShapeKind::Circle;
  col->Size = Read2(c, "size", col->Size, ctx);
  col->Radius = Read<float>(c, "radius", col->Radius, ctx);
  col->Offset = Read2(c, "offset", {}, ctx);
  return col;
}

std::unique_ptr<Component> ReadAudioSource(const Json& c, const PrepareContext& ctx) {
  auto a = std::make_unique<AudioSource>();
  a->Clip = Read<Sound>(c, "clip", Sound{}, ctx);
  a->Loop = Read<bool>(c, "loop", false, ctx);
  a->PlayOnAwake = Read<bool>(c, "playOnAwake", false, ctx);
  a->Volume = Read<float>(c, "volume", 1.0f, ctx);
  a->Mute = Read<bool>(c, "mute", false, ctx);
  return a;
}

std::unique_ptr<Component> ReadAudioListener(const Json&, const PrepareContext&) {
  return std::make_unique<AudioListener>();
}

std::unique_ptr<Component> ReadCanvas(const Json& c, const PrepareContext& ctx) {
  auto cv = std::make_unique<Canvas>();
  cv->SortOrder = Read<int>(c, "sortOrder", 0, ctx);
  return cv;
}

std::unique_ptr<Component> ReadRectLayout(const Json& c, const PrepareContext& ctx) {
  auto r = std::make_unique<RectLayout>();
  r->AnchorMin = Read2(c, "anchorMin", r->AnchorMin, ctx);
  r->AnchorMax = Read2(c, "anchorMax", r->AnchorMax, ctx);
  r->Pivot = Read2(c, "pivot", r->Pivot, ctx);
  r->AnchoredPosition = Read2(c, "position", {}, ctx);
  r->SizeDelta = Read2(c, "size", r->SizeDelta, ctx);
  return r;
}

std::unique_ptr<Component> ReadImage(const Json& c, const PrepareContext& ctx) {
  auto im = std::make_unique<Image>();
  im->Picture = Read<Sprite>(c, "sprite", Sprite{}, ctx);
  im->Color = Read<Color>(c, "color", Color::White(), ctx);
  std::string fill = Read<std::string>(c, "fill", "none", ctx);
  // The word must match exactly, case included. A missing key reads as "none", so it never reaches
  // the failure branch.
  if (fill == "none")
    im->Fill = Image::FillKind::None;
  else if (fill == "horizontal")
    im->Fill = Image::FillKind::Horizontal;
  else if (fill == "vertical")
    im->Fill = Image::FillKind::Vertical;
  else if (fill == "radial")
    im->Fill = Image::FillKind::Radial;
  else
    ctx.Fail("fill must be none, horizontal, vertical or radial");
  im->SetFillAmount(Read<float>(c, "fillAmount", 1.0f, ctx));
  im->RaycastTarget = Read<bool>(c, "raycastTarget", true, ctx);
  im->PreserveAspect = Read<bool>(c, "preserveAspect", false, ctx);
  return im;
}

std::unique_ptr<Component> ReadText(const Json& c, const PrepareContext& ctx) {
  auto t = std::make_unique<Text>();
  t->Value = Read<std::string>(c, "text", "", ctx);
  t->Color = Read<Color>(c, "color", Color::White(), ctx);
  t->FontSize = Read<float>(c, "fontSize", t->FontSize, ctx);
  std::string align = Read<std::string>(c, "align", "center", ctx);
  if (align == "left")
    t->Align = Text::Alignment::Left;
  else if (align == "center")
    t->Align = Text::Alignment::Center;
  else if (align == "right")
    t->Align = Text::Alignment::Right;
  else
    ctx.Fail("align must be left, center or right");
  t->Bold = Read<bool>(c, "bold", false, ctx);
  // Text defaults to false here, while ReadImage defaults the same key to true.
  t->RaycastTarget = Read<bool>(c, "raycastTarget", false, ctx);
  return t;
}

// The listeners ("onClick", "onValueChanged") are read in the second pass, once every object
// exists.
std::unique_ptr<Component> ReadButton(const Json& c, const PrepareContext& ctx) {
  auto b = std::make_unique<Button>();
  b->Interactable = Read<bool>(c, "interactable", true, ctx);
  b->DisabledTint = Read<Color>(c, "disabledTint", b->DisabledTint, ctx);
  b->Key = Read<std::string>(c, "key", std::string(), ctx);
  if (b->Key != "" && b->Key != "back" && b->Key != "pause")
    ctx.Fail("unknown key \"" + b->Key + "\" (expected \"back\" or \"pause\")");
  return b;
}

std::unique_ptr<Component> ReadSlider(const Json& c, const PrepareContext& ctx) {
  auto s = std::make_unique<Slider>();
  s->MinValue = Read<float>(c, "min", 0.0f, ctx);
  s->MaxValue = Read<float>(c, "max", 1.0f, ctx);
  // The range is stored before the value goes through the setter, so the setter sees the slider's
  // final limits and not its defaults.
  s->SetValueWithoutNotify(Read<float>(c, "value", 0.0f, ctx));
  s->Interactable = Read<bool>(c, "interactable", true, ctx);
  return s;
}

// A kind of component a file may hold: its name there, the keys it may have ("enabled" is
// every kind's, read after the reader) and its reader. A new kind is a new row.
struct ComponentKind {
  std::string_view Name;
  // Must also list keys the reader itself ignores, such as "onClick" and "onValueChanged", which
  // PrepareScripts reads later; without them CheckKeys would reject the file.
  std::vector<const char*> Keys;
  std::unique_ptr<Component> (*Read)(const Json&, const PrepareContext&);
};

// Returns null for an unknown name, and the caller reports it. The table is static, so the
// returned pointer stays valid for the rest of the program. Names are compared exactly.
const ComponentKind* FindComponentKind(std::string_view name) {
  static const ComponentKind kinds[] = {
      {"SpriteRenderer",
       {"enabled", "sprite", "color", "size", "order", "material"},
       ReadSpriteRenderer},
      {"Body2D", {"enabled", "velocity", "angularVelocity"}, ReadBody2D},
      {"Collider2D", {"enabled", "shape", "size", "radius", "offset"}, ReadCollider2D},
      {"AudioSource",
       {"enabled", "clip", "loop", "playOnAwake", "volume", "mute"},
       ReadAudioSource},
      {"AudioListener", {"enabled"}, ReadAudioListener},
      {"Canvas", {"enabled", "sortOrder"}, ReadCanvas},
      {"RectLayout",
       {"enabled", "anchorMin", "anchorMax", "pivot", "position", "size"},
       ReadRectLayout},
      {"Image",
       {"enabled", "sprite", "color", "fill", "fillAmount", "raycastTarget", "preserveAspect"},
       ReadImage},
      {"Text",
       {"enabled", "text", "color", "fontSize", "align", "bold", "raycastTarget"},
       ReadText},
      {"Button", {"enabled", "interactable", "disabledTint", "onClick", "key"}, ReadButton},
      {"Slider", {"enabled", "min", "max", "value", "interactable", "onValueChanged"}, ReadSlider},
  };
  for (const ComponentKind& kind : kinds)
    if (kind.Name == name) return &kind;
  return nullptr;
}

// A listener entry: {"object": path, "script": class, "operation": name, "argument": value}.
ObjectBinding PrepareCall(const Json& entry, const PrepareContext& ctx, const AssetCatalog& catalog,
                          bool takesFloat,
                          std::function<void(SceneObject&, std::function<void(float)>)> attach) {
  CheckKeys(entry, {"object", "script", "operation", "argument"}, ctx, "listener");
  if (!entry.contains("object") || !entry.contains("script") || !entry.contains("operation"))
    ctx.Fail("listener: needs \"object\", \"script\" and \"operation\"");
  // The path goes through the scope of the object that holds the listener, so a listener inside a
  // placed template finds the objects of its own instance.
  int node = ctx.ResolvePath(field_detail::String(entry["object"], ctx));
  const std::string className = field_detail::String(entry["script"], ctx);
  const ScriptClass* cls = catalog.Registry().Find(className);
  if (!cls) ctx.Fail("listener: unknown script \"" + className + "\"");
  // Checked now so that a listener naming a script its target lacks fails while loading, with its
  // place in the file, and does not turn into a call that silently finds nothing.
  if (!ctx.NodeHas(node, cls->Type)) ctx.Fail("listener: the object has no " + className);
  const std::string opName = field_detail::String(entry["operation"], ctx);
  const ScriptClass::OperationInfo* op = cls->FindOperation(opName);
  if (!op) ctx.Fail("listener: " + className + " has no operation \"" + opName + "\"");

  ScriptClass::Argument arg;
  // Set when the operation takes a float, the entry gives no argument and the event supplies a
  // value. A slider listener without "argument" then passes on the slider's current value at each
  // change; with "argument": 0.5 it passes 0.5 whatever the slider says.
  bool dynamicFloat = false;
  auto a = entry.find("argument");
  switch (op->Kind) {
    case ScriptClass::ArgumentKind::None:
      if (a != entry.end()) ctx.Fail("listener: " + opName + " takes no argument");
      break;
    case ScriptClass::ArgumentKind::Int:
      // A number written as 2.0 is stored as a floating value by the JSON library, so it is
      // refused here; it has to be written as 2.
      if (a == entry.end() || !a->is_number_integer())
        ctx.Fail("listener: " + opName + " needs an integer argument");
      arg = field_detail::Int(*a, ctx);
      break;
    case ScriptClass::ArgumentKind::Bool:
      if (a == entry.end() || !a->is_boolean())
        ctx.Fail("listener: " + opName + " needs a true or false argument");
      arg = a->get<bool>();
      break;
    case ScriptClass::ArgumentKind::Float:
      if (a == entry.end()) {
        if (!takesFloat) ctx.Fail("listener: " + opName + " needs a number argument");
        dynamicFloat = true;
      } else {
        arg = field_detail::Number(*a, ctx);
      }
      break;
  }
  std::type_index type = cls->Type;
  const ScriptClass::OperationInfo* opPtr = op;
  // Everything is captured by value because the JSON entry and the context are gone by the time
  // the binding runs. opPtr is the exception: it points into the script class, so the catalog's
  // registry must outlive the tree and the listeners made from it.
  return [node, type, opPtr, arg, dynamicFloat, attach](SceneObject& self, BindContext& b) {
    // The node index is turned into an object through the BindContext, so each instance made from
    // the tree calls its own target and not one shared object.
    ObjectRef target = b.Object(node)->Ref();
    attach(self, [target, type, opPtr, arg, dynamicFloat](float value) {
      // The target is looked up at each call and not held as a raw pointer. If the reference
      // yields no object, the event does nothing.
      SceneObject* o = target.Get();
      if (!o) return;
      for (auto* s : o->GetComponents<SceneScript>())
        if (std::type_index(typeid(*s)) == type) {
          opPtr->Call(*s, dynamicFloat ? ScriptClass::Argument(value) : arg);
          return;
        }
    });
  };
}

}  // namespace

// Takes a hex string or an array of three or four numbers. Hex pairs are scaled to 0..1, whereas
// array numbers are taken as they stand, so [1, 0.5, 0] is already on the final scale. Alpha is 1
// when left out in either form.
Color ParseColor(const nlohmann::json& j, const PrepareContext& ctx) {
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    // Length and digits are checked before any conversion, so std::stoi below always gets two hex
    // digits and cannot throw.
    bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
              s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
    if (!ok) ctx.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\", got \"" + s + "\"");
    // "#ff8000" gives 255/255 = 1 for red, 128/255 or about 0.5 for green and 0 for blue. The
    // offsets 1, 3, 5 and 7 skip the "#".
    auto byte = [&](size_t at) { return std::stoi(s.substr(at, 2), nullptr, 16) / 255.0f; };
    return Color{byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    Color c;
    c.r = field_detail::Number(j[0], ctx);
    c.g = field_detail::Number(j[1], ctx);
    c.b = field_detail::Number(j[2], ctx);
    c.a = j.size() == 4 ? field_detail::Number(j[3], ctx) : 1.0f;
    return c;
  }
  ctx.Fail("expected a colour");
}

// A missing third number becomes 0, which suits positions; ParseObject corrects it for scales.
Vector3 ParseVector(const nlohmann::json& j, const PrepareContext& ctx) {
  if (!j.is_array() || j.size() < 2 || j.size() > 3) ctx.Fail("expected [x, y] or [x, y, z]");
  return {field_detail::Number(j[0], ctx), field_detail::Number(j[1], ctx),
          j.size() == 3 ? field_detail::Number(j[2], ctx) : 0.0f};
}

// The catalog is kept by reference and must outlive the parser. The file name is used in messages
// and stored in the tree.
SceneParser::SceneParser(AssetCatalog& catalog, std::string fileName)
    : catalog_(catalog), file_(std::move(fileName)) {}

void SceneParser::Fail(const std::string& path, const std::string& message) const {
  throw LoadError(file_ + (path.empty() ? "" : ": " + path) + ": " + message);
}

namespace {

// Files nest far less than this; a hostile one must not exhaust the stack of the copies and
// readers that walk the values.
constexpr int kMaxJsonDepth = 256;

// Builds the document as the library would, but stops at kMaxJsonDepth and keeps where a number
// beyond a double's range was met, which the library reports without a position.
class GuardedBuilder {
 public:
  using Dom = nlohmann::detail::json_sax_dom_parser<Json>;
  // The second argument makes the library's builder throw on errors, which ParseGuarded catches.
  // Just the two cases handled here, depth and overflow, end the parse by returning false.
  explicit GuardedBuilder(Json& out) : dom_(out, true) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(Json::number_float_t v, const Json::string_t& s) {
    return dom_.number_float(v, s);
  }
  bool string(Json::string_t& v) { return dom_.string(v); }
  bool binary(Json::binary_t& v) { return dom_.binary(v); }
  bool key(Json::string_t& v) { return dom_.key(v); }
  // Deeper runs first, so the level that breaks the limit is never built. Objects and arrays share
  // one counter, and each end call takes its level off again.
  bool start_object(std::size_t n) { return Deeper() && dom_.start_object(n); }
  bool end_object() { return --depth_, dom_.end_object(); }
  bool start_array(std::size_t n) { return Deeper() && dom_.start_array(n); }
  bool end_array() { return --depth_, dom_.end_array(); }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
    // 406 is the library's id for a number out of range. Position and token are kept for
    // ParseGuarded to patch, and false stops the parse without an exception.
    if (e.id == 406) {
      overflowAt = position;
      overflowToken = token;
      return false;
    }
    return dom_.parse_error(position, token, e);
  }

  bool tooDeep = false;
  std::size_t overflowAt = 0;
  std::string overflowToken;

 private:
  bool Deeper() {
    // Level 256 is still accepted and level 257 stops the parse.
    if (++depth_ <= kMaxJsonDepth) return true;
    tooDeep = true;
    return false;
  }
  Dom dom_;
  int depth_ = 0;
};

// Throws std::runtime_error with the reason.
Json ParseGuarded(const std::string& text) {
  std::string patched;
  const std::string* source = &text;
  // Each pass swaps one number too large for a double for the largest one, so the reader of its
  // field reports it with the object and the field.
  for (int pass = 0; pass < 64; ++pass) {
    Json out;
    GuardedBuilder builder(out);
    try {
      if (Json::sax_parse(*source, &builder)) return out;
    } catch (const nlohmann::json::exception& e) {
      throw std::runtime_error(std::string("not valid JSON: ") + e.what());
    }
    if (builder.tooDeep)
      throw std::runtime_error("values nested deeper than " + std::to_string(kMaxJsonDepth) +
                               " levels");
    const std::string& token = builder.overflowToken;
    // The reported position lies at or after the token, so searching backwards from it finds the
    // occurrence that was just read and not a later one with the same digits.
    const std::size_t at =
        token.empty() ? std::string::npos : source->rfind(token, builder.overflowAt);
    if (at == std::string::npos) break;
    // The copy is made at the first patch; later passes go on editing it, so earlier replacements
    // are kept and the caller's text stays untouched.
    if (source != &patched) patched = text;
    source = &patched;
    patched.replace(at, token.size(),
                    token[0] == '-' ? "-1.7976931348623157e308" : "1.7976931348623157e308");
  }
  throw std::runtime_error("not valid JSON: numbers too large to read");
}

}  // namespace

// Gives the plain reason from ParseGuarded the file name and the LoadError type that callers
// expect. There is no object path yet, hence the empty one.
Json SceneParser::ParseJson(const std::string& text) const {
  try {
    return ParseGuarded(text);
  } catch (const std::runtime_error& e) {
    Fail("", e.what());
  }
}

std::shared_ptr<ObjectTree> SceneParser::ParseScene(const std::string& text) {
  // sources_ will hold pointers into this value, so it must stay in place and unchanged until
  // PrepareScripts has returned.
  Json j = ParseJson(text);
  Context ctx(*this, "", "");
  CheckKeys(j, {"objects"}, ctx, "scene");
  if (!j.contains("objects") || !j["objects"].is_array())
    Fail("", "a scene needs an \"objects\" array");
  tree_ = std::make_shared<ObjectTree>();
  tree_->File = file_;
  // Top objects have parent -1, an empty parent path and scope, no template around them, and count
  // as level 1.
  for (const auto& o : j["objects"]) ParseObject(o, -1, "", {}, 0, 1);
  PrepareScripts();
  return tree_;
}

std::shared_ptr<ObjectTree> SceneParser::ParseTemplate(const std::string& text) {
  Json j = ParseJson(text);
  Context ctx(*this, "", "");
  CheckKeys(j, {"object"}, ctx, "template");
  if (!j.contains("object")) Fail("", "a template needs an \"object\"");
  tree_ = std::make_shared<ObjectTree>();
  tree_->File = file_;
  // Read with an empty scope, so references in the template stand as written. They are moved when
  // the template is placed in another file, through ParseTemplateInstance.
  ParseObject(j["object"], -1, "", {}, 0, 1);
  PrepareScripts();
  return tree_;
}

// Loads the template's JSON, lays the instance's own keys over its top object and reads the result
// as an ordinary object. The outer scope is not passed in, because the keys allowed here hold no
// object paths.
void SceneParser::ParseTemplateInstance(const Json& j, int parent, const std::string& parentPath,
                                        int depth, int level) {
  Context pre(*this, parentPath, "");
  CheckKeys(j, {"template", "name", "tag", "active", "position", "rotation", "scale"}, pre,
            "template instance");
  std::string name = field_detail::String(j["template"], pre);
  // A template placed directly in a scene arrives with depth 0 and its contents are read with
  // depth 1, so nine can sit inside one another and the tenth is refused. This also stops a
  // template that contains itself, and it stands before the text is loaded.
  if (depth > 8) pre.Fail("templates nested too deep at \"" + name + "\"");
  std::string text;
  try {
    text = catalog_.TemplateText(name);
  } catch (const LoadError& e) {
    pre.Fail(std::string("template \"") + name + "\": " + e.what());
  }
  Json file;
  try {
    file = ParseGuarded(text);
  } catch (const std::runtime_error& e) {
    pre.Fail("template \"" + name + "\": " + e.what());
  }
  if (!file.is_object() || !file.contains("object") || !file["object"].is_object() ||
      !file["object"].contains("name") || !file["object"]["name"].is_string())
    pre.Fail("template \"" + name + "\" has no named \"object\"");
  // A copy on the heap: sources_ keeps its address until the second pass, the local file value
  // dies with this call, and growing instances_ moves the pointers but not the JSON they own.
  auto inst = std::make_unique<Json>(file["object"]);
  // Must be taken before the overrides below, since the template's references use the original top
  // name and the instance may replace it.
  std::string from = (*inst)["name"].get<std::string>();
  for (const char* key : {"name", "tag", "active", "position", "rotation", "scale"})
    if (j.contains(key)) (*inst)[key] = j[key];
  // A name that is not a string gives an empty one here; ParseObject then rejects the object
  // before the scope is used.
  std::string instName = (*inst)["name"].is_string() ? (*inst)["name"].get<std::string>() : "";
  // Template top "Panel" placed as "Shop" under "Root" gives From "Panel" and To "Root/Shop", so
  // its reference "Panel/Buy" finds "Root/Shop/Buy".
  PathScope scope{from, parentPath.empty() ? instName : parentPath + "/" + instName};
  const Json& ref = *inst;
  instances_.push_back(std::move(inst));
  ParseObject(ref, parent, parentPath, scope, depth + 1, level);
}

void SceneParser::ParseObject(const Json& j, int parent, const std::string& parentPath,
                              const PathScope& scope, int depth, int level) {
  // The object has no known name yet, so faults up to that point are reported at its parent's
  // path.
  Context pre(*this, parentPath, "");
  if (!j.is_object()) pre.Fail("expected an object");
  if (j.contains("template")) {
    ParseTemplateInstance(j, parent, parentPath, depth, level);
    return;
  }
  if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
    pre.Fail("every object needs a \"name\"");
  std::string name = j["name"].get<std::string>();
  // The slash separates names in a path, so a name holding one would make paths ambiguous.
  if (name.find('/') != std::string::npos) pre.Fail("object names cannot hold \"/\": " + name);
  std::string path = parentPath.empty() ? name : parentPath + "/" + name;
  Context ctx(*this, path, "");
  CheckKeys(j,
            {"name", "tag", "layer", "active", "position", "rotation", "scale", "components",
             "scripts", "children"},
            ctx, "object");

  // Nodes, sources_ and scopes_ must grow together, because PrepareScripts uses one index for all
  // three. A parent gets its index before its children, so it stands ahead of them in Nodes.
  int index = static_cast<int>(tree_->Nodes.size());
  tree_->Nodes.emplace_back();
  sources_.push_back(&j);
  scopes_.push_back(scope);
  {
    // This reference is good only until Nodes grows again, so it is kept in its own block that
    // ends before the children are read. Code after the block goes through the index.
    ObjectDef& def = tree_->Nodes.back();
    def.Name = name;
    def.Path = path;
    def.Parent = parent;
    def.Tag = Read<std::string>(j, "tag", "", ctx);
    def.Active = Read<bool>(j, "active", true, ctx);
    def.Rotation = Read<float>(j, "rotation", 0.0f, ctx);
    if (j.contains("position")) def.Position = ParseVector(j["position"], ctx);
    if (j.contains("scale")) {
      def.Scale = ParseVector(j["scale"], ctx);
      // ParseVector fills a missing z with 0, which would flatten the object; scale [2, 3] must
      // become (2, 3, 1).
      if (j["scale"].size() == 2) def.Scale.z = 1.0f;
    }
    if (j.contains("layer")) {
      std::string layer = Read<std::string>(j, "layer", "", ctx);
      def.Layer = catalog_.LayerNumber(layer);
      if (def.Layer < 0) ctx.Fail("unknown layer \"" + layer + "\"");
    }
    if (j.contains("components")) ParseComponents(j["components"], def);
    // Just the shape is checked here. The entries wait for PrepareScripts, as they may refer to
    // objects not read yet.
    if (j.contains("scripts") && !j["scripts"].is_array()) ctx.Fail("\"scripts\" must be an array");
  }
  if (parent >= 0)
    tree_->Nodes[static_cast<size_t>(parent)].Children.push_back(index);
  else
    tree_->Roots.push_back(index);

  if (j.contains("children")) {
    if (!j["children"].is_array()) ctx.Fail("\"children\" must be an array");
    // The top object is level 1, so one at level 64 may have an empty "children" but no child. The
    // level also runs on through placed templates, which bounds the recursion together with their
    // depth limit.
    if (!j["children"].empty() && level >= kMaxObjectLevels)
      ctx.Fail("children nested deeper than " + std::to_string(kMaxObjectLevels) + " levels");
    for (const auto& c : j["children"]) ParseObject(c, index, path, scope, depth, level + 1);
  }
}

// Components are keyed by kind, and the ordered JSON keeps the file's order, so Prototypes follows
// that order too.
void SceneParser::ParseComponents(const Json& j, ObjectDef& def) {
  Context ctx(*this, def.Path, "");
  if (!j.is_object()) ctx.Fail("\"components\" must be an object");
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& type = it.key();
    const Json& c = it.value();
    const ComponentKind* kind = FindComponentKind(type);
    if (!kind) ctx.Fail("unknown component \"" + type + "\"");
    Context cctx(*this, def.Path, type);
    CheckKeys(c, kind->Keys, cctx, type);
    std::unique_ptr<Component> made = kind->Read(c, cctx);
    // Read here for every kind, so that the single readers need not repeat it.
    made->Enabled = Read<bool>(c, "enabled", true, cctx);
    def.Prototypes.push_back(std::move(made));
  }
}

void SceneParser::PrepareScripts() {
  // Pass two: every object exists, so references can be checked against the whole file.
  // Classes first, so that a field may name a script on any object of the file.
  for (size_t i = 0; i < tree_->Nodes.size(); ++i) {
    const Json& j = *sources_[i];
    if (!j.contains("scripts")) continue;
    for (const auto& s : j["scripts"]) {
      Context ctx(*this, tree_->Nodes[i].Path, "");
      CheckKeys(s, {"class", "fields"}, ctx, "script");
      if (!s.contains("class") || !s["class"].is_string()) ctx.Fail("a script needs a \"class\"");
      std::string className = s["class"].get<std::string>();
      const ScriptClass* cls = catalog_.Registry().Find(className);
      if (!cls) ctx.Fail("unknown script \"" + className + "\"");
      // Setters stay empty for now; the second loop fills them by position, so both loops must
      // walk the "scripts" array in the same order.
      tree_->Nodes[i].Scripts.push_back({cls, {}});
    }
  }
  for (size_t i = 0; i < tree_->Nodes.size(); ++i) {
    const Json& j = *sources_[i];
    const std::string path = tree_->Nodes[i].Path;
    if (j.contains("scripts")) {
      size_t n = 0;
      for (const auto& s : j["scripts"]) {
        const ScriptClass* cls = tree_->Nodes[i].Scripts[n].Class;
        const std::string& className = cls->Name;
        std::vector<FieldSetter> setters;
        Context ctx(*this, path, className, scopes_[i]);
        if (s.contains("fields")) {
          if (!s["fields"].is_object()) ctx.Fail("\"fields\" must be an object");
          std::set<std::string> seen;
          for (auto f = s["fields"].begin(); f != s["fields"].end(); ++f) {
            Context fctx(*this, path, className + "." + f.key(), scopes_[i]);
            const ScriptClass::FieldInfo* info = cls->FindField(f.key());
            if (!info) fctx.Fail("unknown field");
            // Prepare takes the library's default JSON type, while the file is held in the ordered
            // one, so the value is converted first.
            nlohmann::json plain = f.value();
            setters.push_back(info->Prepare(plain, fctx));
          }
        }
        tree_->Nodes[i].Scripts[n++].Setters = std::move(setters);
      }
    }
    if (!j.contains("components")) continue;
    const Json& comps = j["components"];
    // These two kinds have events to listen to. Their prototypes were made in the first pass; this
    // adds the bindings.
    for (const char* kind : {"Button", "Slider"}) {
      if (!comps.contains(kind)) continue;
      bool isButton = std::string(kind) == "Button";
      const char* key = isButton ? "onClick" : "onValueChanged";
      if (!comps[kind].contains(key)) continue;
      Context ctx(*this, path, std::string(kind) + "." + key, scopes_[i]);
      const Json& list = comps[kind][key];
      if (!list.is_array()) ctx.Fail("expected an array of listeners");
      for (const auto& entry : list) {
        // The two lambdas have different types, so the first is wrapped in std::function to give
        // the conditional one common type.
        auto attach =
            isButton
                ? std::function<void(SceneObject&, std::function<void(float)>)>(
                      [](SceneObject& self, std::function<void(float)> call) {
                        // A click carries no value. The 0.0f is never used, because PrepareCall
                        // gets takesFloat false for buttons and so insists on a written argument
                        // for a float operation.
                        self.GetComponent<Button>()->OnClick.AddListener([call] { call(0.0f); });
                      })
                : [](SceneObject& self, std::function<void(float)> call) {
                    self.GetComponent<Slider>()->OnValueChanged.AddListener(call);
                  };
        tree_->Nodes[i].Bindings.push_back(PrepareCall(entry, ctx, catalog_, !isButton, attach));
      }
    }
  }
}
