// Sections:
//   ScriptRegistry - the script names and their makers
//   Loader - reading prefabs and building their objects

#include "engine/prefab/Prefab.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>

#include <cxxabi.h>

#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/FileText.h"
#include "engine/Singletons.h"
#include "engine/prefab/PrefabJson.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GifPlayer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/TextEffect.h"

namespace engine {

using ojson = nlohmann::ordered_json;

// --- ScriptRegistry ------------------------------------------------------------------------

namespace {
// Two maps behind the public registry calls. byType gives a name and byName gives the ClassInfo,
// so a lookup by C++ type takes two steps and both maps must agree. byName is a std::map, so the
// ClassInfo addresses handed out by Add and Find stay valid while other classes are added, and
// Names comes out sorted.
struct Registry {
  std::map<std::string, ScriptRegistry::ClassInfo> byName;
  std::unordered_map<std::type_index, std::string> byType;
};
// Built on first use, so a static initialiser in another source file may register a script before
// this file's own statics would have been set up.
Registry& Reg() {
  static Registry r;
  return r;
}
// Runs the remap steps recorded for the clone's dynamic type, passing the remap through to them. A
// type that was not registered is left as it is.
void RemapHook(Component& clone, const ObjectRemap& remap) {
  if (const auto* info = ScriptRegistry::Find(std::type_index(typeid(clone))))
    for (auto& r : info->remaps) r(clone, remap);
}
// Copies the registered fields one by one. The result is true when that covers everything
// registered: false means either that the type is unknown or that some field is set by a function
// and so has no copy step.
bool CopyFieldsHook(const Component& from, Component& to) {
  const auto* info = ScriptRegistry::Find(std::type_index(typeid(from)));
  if (!info) return false;
  for (auto& c : info->copies) c(from, to);
  return info->setOnly.empty();
}

// Depth first, in child order, and go itself is not tested. A child's whole subtree is searched
// before its next sibling: with children Panel (holding Title) and then Title, the one inside
// Panel is returned. FinishScripts counts names because of this.
GameObject* FindDescendant(GameObject* go, const std::string& name) {
  for (auto& child : go->transform()->children()) {
    if (child->name() == name) return child.get();
    if (GameObject* g = FindDescendant(child.get(), name)) return g;
  }
  return nullptr;
}
}  // namespace

// An empty key means no sprite and gives null without asking Sprites.
std::shared_ptr<Sprite> ScriptRegistry::LoadSprite(const std::string& key) {
  return key.empty() ? nullptr : Sprites::Load(key);
}

// Empty text means the class can be cloned: it has a copy constructor, or nothing in it is set by
// a function. AddComponents asks this before it creates the script, so the build stops with a
// message instead of later clones silently losing a value.
std::string ScriptRegistry::ClassInfo::CloneProblem() const {
  if (copyable || setOnly.empty()) return {};
  return name + " has no copy constructor, so clones get its registered fields one by one, but '" + setOnly.front() +
         "' is set by a function that a clone can't repeat; register it with Field";
}

// Linear search in registration order; null tells the caller that the field is not registered.
// FinishScripts tries FindRecords first, so a name present in both lists is handled as a record
// field.
const ScriptRegistry::Setter* ScriptRegistry::ClassInfo::FindField(const std::string& f) const {
  for (auto& [n, s] : fields)
    if (n == f) return &s;
  return nullptr;
}

const ScriptRegistry::RecordSetter* ScriptRegistry::ClassInfo::FindRecords(const std::string& f) const {
  for (auto& [n, s] : records)
    if (n == f) return &s;
  return nullptr;
}

// Registers a class, or replaces it: an existing entry of that name is reset to an empty
// ClassInfo, so its old fields and binds are gone. The returned pointer is for the caller to fill
// in further. If one type is added under two names, the later name is what lookups by type find.
ScriptRegistry::ClassInfo* ScriptRegistry::Add(const std::string& name, std::type_index type, Factory f) {
  // Component holds these as plain hooks, so its code need not know the registry. Setting them
  // again on each Add does no harm, since the values are the same.
  Component::cloneRemapHook = &RemapHook;
  Component::cloneFieldsHook = &CopyFieldsHook;
  auto& info = Reg().byName[name];
  info = ClassInfo{};
  info.name = name;
  info.factory = std::move(f);
  Reg().byType[type] = name;
  return &info;
}

const ScriptRegistry::ClassInfo* ScriptRegistry::Find(const std::string& name) {
  auto it = Reg().byName.find(name);
  return it == Reg().byName.end() ? nullptr : &it->second;
}

// Goes from type to name to entry. The type must be the dynamic one, which is why callers pass
// typeid of a dereferenced component and not of a base class.
const ScriptRegistry::ClassInfo* ScriptRegistry::Find(const std::type_index& type) {
  auto it = Reg().byType.find(type);
  return it == Reg().byType.end() ? nullptr : Find(it->second);
}

std::vector<std::string> ScriptRegistry::Names() {
  std::vector<std::string> out;
  for (auto& [n, i] : Reg().byName) out.push_back(n);
  return out;
}

// Invalidates the ClassInfo pointers handed out by Add and Find. The clone hooks stay installed
// and then find nothing, so they do nothing or return false.
void ScriptRegistry::Clear() {
  Reg().byName.clear();
  Reg().byType.clear();
}

// Gives the readable class name without a leading engine namespace: engine::Button becomes Button,
// since "engine::" is 8 characters long. A prefix further inside the name, as in a template
// argument, stays.
std::string ScriptRegistry::TypeName(const std::type_info& t) {
  int status = 0;
  // The demangler allocates the buffer with malloc and passes ownership to the caller, hence the
  // std::free below. On failure d is null, the raw name is used instead, and freeing null is
  // harmless.
  char* d = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
  std::string n = (status == 0 && d) ? d : t.name();
  std::free(d);
  if (n.rfind("engine::", 0) == 0) n = n.substr(8);
  return n;
}

// Binds widget fields by child name alone, for a component that has no JSON definition. It stops
// at the first bind that fails, and the fields bound before it stay bound. A type that is not
// registered has nothing to bind and counts as success.
bool ScriptRegistry::BindFields(Component& c, std::string& error, const std::string& prefabName) {
  const ClassInfo* info = Find(std::type_index(typeid(c)));
  if (!info) return true;
  for (auto& b : info->binds) {
    GameObject* target = FindDescendant(c.gameObject(), b.field);
    // target may be null here; the bind function decides whether that is acceptable, and the
    // message then tells a missing child from a child without the widget.
    if (!b.bind(c, target)) {
      error = (prefabName.empty() ? std::string() : "Prefab '" + prefabName + "': ") + info->name + "." + b.field +
              " needs a " + b.widgetType + " on a child named '" + b.field + "' of '" + c.gameObject()->name() + "'" +
              (target ? " (the child has none)" : " (no such child)");
      return false;
    }
  }
  return true;
}

// --- Loader --------------------------------------------------------------------------------

namespace {

// State shared by one whole build, nested prefabs included. BuildRoot appends to the three work
// lists, runs the part it added and cuts the lists back, so a nested build leaves the outer
// prefab's pending work alone. prefab, stack, root and depth likewise describe the innermost
// prefab being built and are put back afterwards.
struct Ctx {
  std::string prefab;
  std::vector<std::string> stack;  // nested prefab keys being built, for cycles
  GameObject* root = nullptr;
  std::string error;
  std::vector<std::function<bool()>> deferred;               // references by path, once the tree exists
  std::vector<std::function<bool()>> late;                   // values that depend on references
  std::vector<std::pair<Component*, const ojson*>> scripts;  // into a document that outlives the build
  int depth = 0;                                             // objects open on the way down, nested prefabs included
  // Keeps the first error, since later ones tend to follow from it, and returns false so that a
  // caller can report and leave in one statement.
  bool Fail(const std::string& msg) {
    if (error.empty()) error = "Prefab '" + prefab + "': " + msg;
    return false;
  }
};

// The quoted path from the topmost parent down, for messages, such as 'Page/Header/Title'. A
// nested prefab is built detached, so until it is adopted its paths begin at its own root.
std::string Where(const GameObject& go) {
  std::string p = go.name();
  for (Transform* t = go.transform()->parent(); t; t = t->parent()) p = t->gameObject()->name() + "/" + p;
  return "'" + p + "'";
}

// The readers from here on share one contract: they return false for a value of the wrong shape
// and leave the message to the caller, who knows the property name.
bool Vec2(const ojson& v, Vector2& out) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
  out = {v[0].get<float>(), v[1].get<float>()};
  return true;
}
bool Vec4(const ojson& v, Vector4& out) {
  if (!v.is_array() || v.size() != 4) return false;
  for (auto& e : v)
    if (!e.is_number()) return false;
  out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
  return true;
}
// Takes either text, parsed as an HTML colour, or a list of three or four numbers. With three the
// alpha is 1, so [1, 0, 0] is opaque red.
bool Col(const ojson& v, Color& out) {
  if (v.is_string()) return Color::TryParseHtmlString(v.get<std::string>().c_str(), out);
  if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return false;
  for (auto& e : v)
    if (!e.is_number()) return false;
  out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v.size() == 4 ? v[3].get<float>() : 1.0f};
  return true;
}
// An enum is written by name or by index, and the order of names must match the enumerator values
// from 0 upwards. With {"None", "Mark", "SkipMarked"}, both "Mark" and 1 give the value 1, while 3
// is refused. A reordered or extended enum needs its lists here changed with it.
template <class E>
bool Enum(const ojson& v, std::initializer_list<const char*> names, E& out) {
  if (v.is_number_integer()) {
    int64_t i = v.get<int64_t>();
    if (i < 0 || i >= static_cast<int64_t>(names.size())) return false;
    out = static_cast<E>(i);
    return true;
  }
  if (!v.is_string()) return false;
  int32_t i = 0;
  for (const char* n : names) {
    if (v.get<std::string>() == n) {
      out = static_cast<E>(i);
      return true;
    }
    ++i;
  }
  return false;
}
// Accepts any JSON number and converts it to T, so a fraction written to an integer field is cut
// off: 2.7 becomes 2. Padding, by contrast, insists on integers.
template <class T>
bool Num(const ojson& v, T& out) {
  if (!v.is_number()) return false;
  out = v.get<T>();
  return true;
}
bool Bool(const ojson& v, bool& out) {
  if (!v.is_boolean()) return false;
  out = v.get<bool>();
  return true;
}
bool Str(const ojson& v, std::string& out) {
  if (!v.is_string()) return false;
  out = v.get<std::string>();
  return true;
}
// Watched fields read through a plain value, written once when the value is good.
template <class W, class F>
bool Through(W& field, F read) {
  // Reading into a copy means that a bad value leaves the field as it was, and a good one is
  // assigned once, so the watcher sees a single write.
  auto value = static_cast<std::decay_t<decltype(field.get())>>(field);
  if (!read(value)) return false;
  field = value;
  return true;
}
bool Vec2(const ojson& v, WatchedVector2& out) {
  return Through(out, [&](Vector2& t) { return Vec2(v, t); });
}
bool Col(const ojson& v, WatchedColor& out) {
  return Through(out, [&](Color& t) { return Col(v, t); });
}
bool Bool(const ojson& v, Watched<bool>& out) {
  return Through(out, [&](bool& t) { return Bool(v, t); });
}
template <class T>
bool Num(const ojson& v, Watched<T>& out) {
  return Through(out, [&](T& t) { return Num(v, t); });
}
template <class E>
bool Enum(const ojson& v, std::initializer_list<const char*> names, Watched<E>& out) {
  return Through(out, [&](E& t) { return Enum(v, names, t); });
}
bool Str(const ojson& v, WatchedString& out) {
  std::string t;
  if (!Str(v, t)) return false;
  out = std::move(t);
  return true;
}
// Two forms: a list of four integers, or an object naming some of the sides. In the object form
// the sides left out keep their present values, and an unknown side name is refused.
bool Padding(const ojson& v, RectOffset& p) {
  if (v.is_array() && v.size() == 4) {  // left, right, top, bottom
    for (auto& e : v)
      if (!e.is_number_integer()) return false;
    p = {v[0].get<int32_t>(), v[1].get<int32_t>(), v[2].get<int32_t>(), v[3].get<int32_t>()};
    return true;
  }
  if (!v.is_object()) return false;
  for (auto& [k, e] : v.items()) {
    if (!e.is_number_integer()) return false;
    int32_t n = e.get<int32_t>();
    if (k == "left")
      p.left = n;
    else if (k == "right")
      p.right = n;
    else if (k == "top")
      p.top = n;
    else if (k == "bottom")
      p.bottom = n;
    else
      return false;
  }
  return true;
}

// An empty path or "." is the object itself, "/" is the root of the prefab being built, "/A/B" is
// searched from that root, and "A/B" from the given object. Null means nothing was found. The
// answer depends on ctx.root, so it has to be called while the right prefab is current.
GameObject* ResolvePath(Ctx& ctx, GameObject& from, const std::string& path) {
  if (path.empty() || path == ".") return &from;
  if (path[0] == '/') {
    if (path == "/") return ctx.root;
    Transform* t = ctx.root->transform()->Find(path.substr(1));
    return t ? t->gameObject() : nullptr;
  }
  Transform* t = from.transform()->Find(path);
  return t ? t->gameObject() : nullptr;
}

// A reference to another object's component, by path from this object ("/" from the prefab root).
template <class W, class Slot>
bool RefField(Ctx& ctx, GameObject& go, const std::string& prop, const ojson& v, Slot& slot) {
  // The text is checked at once, but whether the path leads anywhere is known when the deferred
  // step runs, so a wrong path fails the build later than a wrong type does.
  std::string path;
  if (!Str(v, path)) return false;
  Slot* target = &slot;
  GameObject* self = &go;
  // The target may be a later sibling or a child that has not been created yet, so the lookup
  // waits until BuildRoot has the whole tree. The closure keeps the address of the slot, which
  // must therefore stay put until then: a member of a heap component, or a slot kept alive by
  // another closure.
  ctx.deferred.push_back([&ctx, self, path, target, prop] {
    GameObject* g = ResolvePath(ctx, *self, path);
    W* w = nullptr;
    if (g) {
      if constexpr (std::is_same_v<W, RectTransform>)
        w = g->rectTransform();
      else
        w = g->GetComponent<W>();
    }
    if (!w)
      return ctx.Fail("'" + prop + "' of " + Where(*self) + " refers to '" + path + "', which " +
                      (g ? "lacks the component" : "does not exist"));
    *target = w;
    return true;
  });
  return true;
}

using PropFn = std::function<bool(Ctx&, GameObject&, Component&, const std::string&, const ojson&)>;
// How one built-in component type is made and how one of its properties is set. set casts to the
// concrete class unchecked, so it must be given a component that came from create of the same
// entry.
struct TypeDef {
  std::function<Component*(GameObject&)> create;
  PropFn set;
};

// Two answers in one call: the return value says whether the key belongs to Graphic, and ok
// whether its value was good. A caller tries this first and goes on to its own keys on false. The
// other property functions follow the same scheme.
bool GraphicProp(Graphic& g, const std::string& k, const ojson& v, bool& ok) {
  if (k == "color")
    ok = Col(v, g.color);
  else if (k == "raycastTarget")
    ok = Bool(v, g.raycastTarget);
  else if (k == "raycastPadding")
    ok = Vec4(v, g.raycastPadding);
  else if (k == "stencil")
    ok = Enum(v, {"None", "Mark", "SkipMarked"}, g.stencil);
  else
    return false;
  return true;
}

// Properties shared by the widgets that derive from Selectable. interactable goes through its
// setter, so the value is read into a local first and passed on only when it was good.
bool SelectableProp(Ctx& ctx, GameObject& go, Selectable& s, const std::string& k, const ojson& v, bool& ok) {
  if (k == "interactable") {
    bool b;
    ok = Bool(v, b);
    if (ok) s.set_interactable(b);
  } else if (k == "transition") {
    ok = Enum(v, {"None", "ColorTint", "SpriteSwap", "Animation"}, s.transition);
  } else if (k == "targetGraphic") {
    ok = RefField<Graphic>(ctx, go, k, v, s.targetGraphic);
  } else if (k == "normalColor") {
    ok = Col(v, s.colors.normalColor);
  } else if (k == "pressedColor") {
    ok = Col(v, s.colors.pressedColor);
  } else if (k == "disabledColor") {
    ok = Col(v, s.colors.disabledColor);
  } else if (k == "highlightedColor") {
    ok = Col(v, s.colors.highlightedColor);
  } else {
    return false;
  }
  return true;
}

// Wraps a typed property function into a TypeDef. The two failure kinds become two messages: false
// from fn is an unknown property, and true with ok set to false is a bad value, quoted as written
// in the JSON.
template <class T>
TypeDef Def(std::function<bool(Ctx&, GameObject&, T&, const std::string&, const ojson&, bool&)> fn) {
  return {[](GameObject& go) -> Component* { return go.AddComponent<T>(); },
          [fn](Ctx& ctx, GameObject& go, Component& c, const std::string& k, const ojson& v) {
            bool ok = true;
            if (!fn(ctx, go, static_cast<T&>(c), k, v, ok))
              return ctx.Fail("unknown property '" + k + "' of a component on " + Where(go));
            if (!ok) return ctx.Fail("bad value for '" + k + "' on " + Where(go) + ": " + v.dump());
            return true;
          }};
}

// The table of built-in components, made once at first use and constant after that. Its keys are
// the "type" values of a prefab, and a new component type is added with one more entry.
const std::map<std::string, TypeDef>& Types() {
  static const std::map<std::string, TypeDef> types = [] {
    std::map<std::string, TypeDef> t;
    t["Canvas"] = Def<Canvas>([](Ctx& ctx, GameObject& go, Canvas& c, const std::string& k, const ojson& v, bool& ok) {
      if (k == "sortingOrder") {
        // Canvas takes this value through a setter and not a field, so it passes through a local.
        int32_t n = 0;
        ok = Num(v, n);
        c.set_sortingOrder(n);
      } else if (k == "overrideSorting")
        ok = Bool(v, c.overrideSorting);
      else if (k == "renderMode")
        ok = Enum(v, {"ScreenSpaceOverlay", "ScreenSpaceCamera", "WorldSpace"}, c.renderMode);
      else if (k == "planeDistance")
        ok = Num(v, c.planeDistance);
      else if (k == "worldCamera")
        ok = RefField<Camera>(ctx, go, k, v, c.worldCamera);
      else
        return false;
      return true;
    });
    t["CanvasScaler"] =
        Def<CanvasScaler>([](Ctx&, GameObject&, CanvasScaler& c, const std::string& k, const ojson& v, bool& ok) {
          if (k == "uiScaleMode")
            ok = Enum(v, {"ConstantPixelSize", "ScaleWithScreenSize", "ConstantPhysicalSize"}, c.uiScaleMode);
          else if (k == "referenceResolution")
            ok = Vec2(v, c.referenceResolution);
          else if (k == "screenMatchMode")
            ok = Enum(v, {"MatchWidthOrHeight", "Expand", "Shrink"}, c.screenMatchMode);
          else if (k == "matchWidthOrHeight")
            ok = Num(v, c.matchWidthOrHeight);
          else if (k == "scaleFactor")
            ok = Num(v, c.scaleFactor);
          else
            return false;
          return true;
        });
    t["CanvasGroup"] =
        Def<CanvasGroup>([](Ctx&, GameObject&, CanvasGroup& c, const std::string& k, const ojson& v, bool& ok) {
          if (k == "alpha") {
            float a = 1;
            ok = Num(v, a);
            c.set_alpha(a);
          } else if (k == "interactable" || k == "ignoreParentGroups") {
            bool b = true;
            ok = Bool(v, b);
            if (k == "interactable")
              c.set_interactable(b);
            else
              c.set_ignoreParentGroups(b);
          } else if (k == "blocksRaycasts")
            ok = Bool(v, c.blocksRaycasts);
          else
            return false;
          return true;
        });
    // Has no properties of its own, so a key other than "type" and "enabled", which AddComponents
    // handles itself, is reported as unknown.
    t["GraphicRaycaster"] = Def<GraphicRaycaster>(
        [](Ctx&, GameObject&, GraphicRaycaster&, const std::string&, const ojson&, bool&) { return false; });
    t["Camera"] = Def<Camera>([](Ctx&, GameObject&, Camera& c, const std::string& k, const ojson& v, bool& ok) {
      if (k == "orthographicSize")
        ok = Num(v, c.orthographicSize);
      else if (k == "backgroundColor")
        ok = Col(v, c.backgroundColor);
      else if (k == "depth")
        ok = Num(v, c.depth);
      else
        return false;
      return true;
    });
    t["Image"] = Def<Image>([](Ctx& ctx, GameObject&, Image& c, const std::string& k, const ojson& v, bool& ok) {
      if (GraphicProp(c, k, v, ok)) return true;
      // The image type is written as "imageType" in a prefab, because AddComponents takes "type"
      // as the name of the component and does not pass it on.
      if (k == "sprite") {
        std::string key;
        ok = Str(v, key);
        // An empty key clears the sprite and is not an error.
        if (ok) c.sprite = key.empty() ? nullptr : Sprites::Load(key);
      } else if (k == "type" || k == "imageType")
        ok = Enum(v, {"Simple", "Sliced", "Tiled", "Filled"}, c.type);
      else if (k == "fillMethod")
        ok = Enum(v, {"Horizontal", "Vertical", "Radial90", "Radial180", "Radial360"}, c.fillMethod);
      else if (k == "fillOrigin")
        ok = Num(v, c.fillOrigin);
      else if (k == "fillAmount") {
        float a = 1;
        ok = Num(v, a);
        c.set_fillAmount(a);
      } else if (k == "fillClockwise")
        ok = Bool(v, c.fillClockwise);
      else if (k == "fillCenter")
        ok = Bool(v, c.fillCenter);
      else if (k == "preserveAspect")
        ok = Bool(v, c.preserveAspect);
      else if (k == "pixelsPerUnitMultiplier")
        ok = Num(v, c.pixelsPerUnitMultiplier);
      else if (k == "nativeSize") {
        // The native size comes from the sprite, and "sprite" may be written after "nativeSize",
        // so the call waits for the late steps. False adds no step and leaves the size from
        // "rect".
        bool b = false;
        ok = Bool(v, b);
        Image* img = &c;
        if (b)
          ctx.late.push_back([img] {
            img->SetNativeSize();
            return true;
          });
      } else
        return false;
      return true;
    });
    t["RawImage"] = Def<RawImage>([](Ctx&, GameObject&, RawImage& c, const std::string& k, const ojson& v, bool& ok) {
      if (GraphicProp(c, k, v, ok)) return true;
      if (k == "texture") {
        std::string key;
        ok = Str(v, key);
        if (ok && !key.empty()) c.texture = Sprites::Load(key)->texture;
      } else if (k == "uvRect") {
        Vector4 r;
        ok = Vec4(v, r);
        c.uvRect = Rect(r.x, r.y, r.z, r.w);
      } else
        return false;
      return true;
    });
    t["Text"] = Def<Text>([](Ctx&, GameObject&, Text& c, const std::string& k, const ojson& v, bool& ok) {
      if (GraphicProp(c, k, v, ok)) return true;
      if (k == "text")
        ok = Str(v, c.text);
      else if (k == "fontSize")
        ok = Num(v, c.fontSize);
      else if (k == "lineSpacing")
        ok = Num(v, c.lineSpacing);
      else if (k == "alignment")
        ok = Enum(v,
                  {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight", "LowerLeft",
                   "LowerCenter", "LowerRight"},
                  c.alignment);
      else if (k == "horizontalOverflow")
        ok = Enum(v, {"Wrap", "Overflow"}, c.horizontalOverflow);
      else if (k == "verticalOverflow")
        ok = Enum(v, {"Truncate", "Overflow"}, c.verticalOverflow);
      else if (k == "richText" || k == "supportRichText")
        ok = Bool(v, c.supportRichText);
      else if (k == "fontStyle")
        ok = Enum(v, {"Normal", "Bold", "Italic", "BoldAndItalic"}, c.fontStyle);
      else
        return false;
      return true;
    });
    t["Button"] = Def<Button>([](Ctx& ctx, GameObject& go, Button& c, const std::string& k, const ojson& v, bool& ok) {
      return SelectableProp(ctx, go, c, k, v, ok);
    });
    t["Toggle"] = Def<Toggle>([](Ctx& ctx, GameObject& go, Toggle& c, const std::string& k, const ojson& v, bool& ok) {
      if (SelectableProp(ctx, go, c, k, v, ok)) return true;
      if (k == "isOn") {
        // Late, so the toggle's state is set after its references, such as "graphic", have been
        // resolved, wherever they stand in the file. The WithoutNotify call keeps listeners from
        // being told about a value that is just being loaded.
        bool b = true;
        ok = Bool(v, b);
        Toggle* tg = &c;
        ctx.late.push_back([tg, b] {
          tg->SetIsOnWithoutNotify(b);
          return true;
        });
      } else if (k == "graphic")
        ok = RefField<Graphic>(ctx, go, k, v, c.graphic);
      else if (k == "group") {
        // Joined late, through set_group, so the group learns of its member.
        auto slot = std::make_shared<ToggleGroup*>(nullptr);
        // The deferred step writes through the raw address of *slot. The late closure below holds
        // the shared pointer, and late steps run after the deferred ones, so the slot is still
        // alive both when it is written and when it is read.
        ok = RefField<ToggleGroup>(ctx, go, k, v, *slot);
        Toggle* tg = &c;
        ctx.late.push_back([tg, slot] {
          if (*slot) tg->set_group(*slot);
          return true;
        });
      } else
        return false;
      return true;
    });
    t["ToggleGroup"] =
        Def<ToggleGroup>([](Ctx&, GameObject&, ToggleGroup& c, const std::string& k, const ojson& v, bool& ok) {
          if (k == "allowSwitchOff")
            ok = Bool(v, c.allowSwitchOff);
          else
            return false;
          return true;
        });
    t["Slider"] = Def<Slider>([](Ctx& ctx, GameObject& go, Slider& c, const std::string& k, const ojson& v, bool& ok) {
      if (SelectableProp(ctx, go, c, k, v, ok)) return true;
      if (k == "minValue")
        ok = Num(v, c.minValue);
      else if (k == "maxValue")
        ok = Num(v, c.maxValue);
      else if (k == "wholeNumbers")
        ok = Bool(v, c.wholeNumbers);
      else if (k == "direction")
        ok = Enum(v, {"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"}, c.direction);
      else if (k == "fillRect")
        ok = RefField<RectTransform>(ctx, go, k, v, c.fillRect);
      else if (k == "handleRect")
        ok = RefField<RectTransform>(ctx, go, k, v, c.handleRect);
      else if (k == "value") {
        // Late, so that minValue, maxValue, wholeNumbers and the rects count even when they are
        // written below "value" in the file.
        float f = 0;
        ok = Num(v, f);
        Slider* s = &c;
        ctx.late.push_back([s, f] {
          s->SetValueWithoutNotify(f);
          return true;
        });
      } else
        return false;
      return true;
    });
    t["Scrollbar"] =
        Def<Scrollbar>([](Ctx& ctx, GameObject& go, Scrollbar& c, const std::string& k, const ojson& v, bool& ok) {
          if (SelectableProp(ctx, go, c, k, v, ok)) return true;
          if (k == "direction")
            ok = Enum(v, {"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"}, c.direction);
          else if (k == "handleRect")
            ok = RefField<RectTransform>(ctx, go, k, v, c.handleRect);
          else if (k == "numberOfSteps")
            ok = Num(v, c.numberOfSteps);
          else if (k == "size" || k == "value") {
            // size and value share one late step kind. Both wait until the references are
            // resolved, and they run in the order in which the file lists them.
            float f = 0;
            ok = Num(v, f);
            Scrollbar* s = &c;
            bool isSize = k == "size";
            ctx.late.push_back([s, f, isSize] {
              if (isSize)
                s->set_size(f);
              else
                s->SetValueWithoutNotify(f);
              return true;
            });
          } else
            return false;
          return true;
        });
    t["ScrollRect"] =
        Def<ScrollRect>([](Ctx& ctx, GameObject& go, ScrollRect& c, const std::string& k, const ojson& v, bool& ok) {
          if (k == "content")
            ok = RefField<RectTransform>(ctx, go, k, v, c.content);
          else if (k == "viewport")
            ok = RefField<RectTransform>(ctx, go, k, v, c.viewport);
          else if (k == "horizontal")
            ok = Bool(v, c.horizontal);
          else if (k == "vertical")
            ok = Bool(v, c.vertical);
          else if (k == "movementType")
            ok = Enum(v, {"Unrestricted", "Elastic", "Clamped"}, c.movementType);
          else if (k == "elasticity")
            ok = Num(v, c.elasticity);
          else if (k == "inertia")
            ok = Bool(v, c.inertia);
          else if (k == "decelerationRate")
            ok = Num(v, c.decelerationRate);
          else if (k == "scrollSensitivity")
            ok = Num(v, c.scrollSensitivity);
          else if (k == "horizontalScrollbar")
            ok = RefField<Scrollbar>(ctx, go, k, v, c.horizontalScrollbar);
          else if (k == "verticalScrollbar")
            ok = RefField<Scrollbar>(ctx, go, k, v, c.verticalScrollbar);
          else
            return false;
          return true;
        });
    t["Dropdown"] =
        Def<Dropdown>([](Ctx& ctx, GameObject& go, Dropdown& c, const std::string& k, const ojson& v, bool& ok) {
          if (SelectableProp(ctx, go, c, k, v, ok)) return true;
          // The texts are appended to whatever options the component already has, each without a
          // sprite. One entry that is not text makes the whole value bad.
          if (k == "options") {
            ok = v.is_array();
            if (ok)
              for (auto& o : v) {
                if (!o.is_string()) {
                  ok = false;
                  break;
                }
                c.options.push_back({o.get<std::string>(), nullptr});
              }
          } else if (k == "captionText")
            ok = RefField<Text>(ctx, go, k, v, c.captionText);
          else if (k == "itemText")
            ok = RefField<Text>(ctx, go, k, v, c.itemText);
          else if (k == "value") {
            // Late, because the value is an index into options, which may come after it in the
            // file.
            int32_t n = 0;
            ok = Num(v, n);
            Dropdown* d = &c;
            ctx.late.push_back([d, n] {
              d->SetValueWithoutNotify(n);
              return true;
            });
          } else
            return false;
          return true;
        });
    t["Mask"] = Def<Mask>([](Ctx&, GameObject&, Mask& c, const std::string& k, const ojson& v, bool& ok) {
      if (k == "showMaskGraphic")
        ok = Bool(v, c.showMaskGraphic);
      else
        return false;
      return true;
    });
    t["RectMask2D"] =
        Def<RectMask2D>([](Ctx&, GameObject&, RectMask2D&, const std::string&, const ojson&, bool&) { return false; });
    // One property function for the horizontal and the vertical group, written against their
    // common base class. The two entries below only adapt the component type.
    auto hv = [](Ctx&, GameObject&, HorizontalOrVerticalLayoutGroup& c, const std::string& k, const ojson& v,
                 bool& ok) {
      if (k == "padding")
        ok = Padding(v, c.padding);
      else if (k == "spacing")
        ok = Num(v, c.spacing);
      else if (k == "childAlignment")
        ok = Enum(v,
                  {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight", "LowerLeft",
                   "LowerCenter", "LowerRight"},
                  c.childAlignment);
      else if (k == "childControlWidth")
        ok = Bool(v, c.childControlWidth);
      else if (k == "childControlHeight")
        ok = Bool(v, c.childControlHeight);
      else if (k == "childForceExpandWidth")
        ok = Bool(v, c.childForceExpandWidth);
      else if (k == "childForceExpandHeight")
        ok = Bool(v, c.childForceExpandHeight);
      else if (k == "reverseArrangement")
        ok = Bool(v, c.reverseArrangement);
      else
        return false;
      return true;
    };
    t["HorizontalLayoutGroup"] =
        Def<HorizontalLayoutGroup>([hv](Ctx& x, GameObject& g, HorizontalLayoutGroup& c, const std::string& k,
                                        const ojson& v, bool& ok) { return hv(x, g, c, k, v, ok); });
    t["VerticalLayoutGroup"] =
        Def<VerticalLayoutGroup>([hv](Ctx& x, GameObject& g, VerticalLayoutGroup& c, const std::string& k,
                                      const ojson& v, bool& ok) { return hv(x, g, c, k, v, ok); });
    t["GridLayoutGroup"] =
        Def<GridLayoutGroup>([](Ctx&, GameObject&, GridLayoutGroup& c, const std::string& k, const ojson& v, bool& ok) {
          // Unlike the horizontal and vertical groups, where spacing is one number, the grid takes
          // a pair, for example [8, 4].
          if (k == "padding")
            ok = Padding(v, c.padding);
          else if (k == "cellSize")
            ok = Vec2(v, c.cellSize);
          else if (k == "spacing")
            ok = Vec2(v, c.spacing);
          else if (k == "startCorner")
            ok = Enum(v, {"UpperLeft", "UpperRight", "LowerLeft", "LowerRight"}, c.startCorner);
          else if (k == "startAxis")
            ok = Enum(v, {"Horizontal", "Vertical"}, c.startAxis);
          else if (k == "childAlignment")
            ok = Enum(v,
                      {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
                       "LowerLeft", "LowerCenter", "LowerRight"},
                      c.childAlignment);
          else if (k == "constraint")
            ok = Enum(v, {"Flexible", "FixedColumnCount", "FixedRowCount"}, c.constraint);
          else if (k == "constraintCount")
            ok = Num(v, c.constraintCount);
          else
            return false;
          return true;
        });
    t["ContentSizeFitter"] = Def<ContentSizeFitter>(
        [](Ctx&, GameObject&, ContentSizeFitter& c, const std::string& k, const ojson& v, bool& ok) {
          if (k == "horizontalFit")
            ok = Enum(v, {"Unconstrained", "MinSize", "PreferredSize"}, c.horizontalFit);
          else if (k == "verticalFit")
            ok = Enum(v, {"Unconstrained", "MinSize", "PreferredSize"}, c.verticalFit);
          else
            return false;
          return true;
        });
    t["LayoutElement"] =
        Def<LayoutElement>([](Ctx&, GameObject&, LayoutElement& c, const std::string& k, const ojson& v, bool& ok) {
          if (k == "ignoreLayout")
            ok = Bool(v, c.ignoreLayout_);
          else if (k == "minWidth")
            ok = Num(v, c.minWidth_);
          else if (k == "minHeight")
            ok = Num(v, c.minHeight_);
          else if (k == "preferredWidth")
            ok = Num(v, c.preferredWidth_);
          else if (k == "preferredHeight")
            ok = Num(v, c.preferredHeight_);
          else if (k == "flexibleWidth")
            ok = Num(v, c.flexibleWidth_);
          else if (k == "flexibleHeight")
            ok = Num(v, c.flexibleHeight_);
          else if (k == "layoutPriority")
            ok = Num(v, c.layoutPriority_);
          else
            return false;
          return true;
        });
    t["GifPlayer"] =
        Def<GifPlayer>([](Ctx& ctx, GameObject&, GifPlayer& c, const std::string& k, const ojson& v, bool& ok) {
          if (k == "loop")
            ok = Bool(v, c.loop);
          else if (k == "playOnAwake")
            ok = Bool(v, c.playOnAwake);
          else if (k == "file") {
            // The file is given relative to the streaming assets folder. An absolute path or one
            // with a ".." part is refused, even if it would end up inside the folder again, as
            // "a/../b.gif" would.
            std::string rel;
            ok = Str(v, rel);
            std::filesystem::path p(rel);
            bool inside = ok && !p.is_absolute();
            for (auto& part : p)
              if (part == "..") inside = false;
            // The comma expression sets ok to false and returns true: the key is known but its
            // value is bad, which Def turns into the "bad value" message.
            if (!inside) return ok = false, true;
            GifPlayer* g = &c;
            std::string full = (std::filesystem::path(Application::streamingAssetsPath()) / p).string();
            // Loading waits until the tree and its references are in place, so loop and
            // playOnAwake are set by then. A file that can't be read fails the whole prefab.
            ctx.late.push_back([g, full, &ctx] {
              if (!g->Load(full)) return ctx.Fail("can't read the animation '" + full + "'");
              return true;
            });
          } else
            return false;
          return true;
        });
    // Text shadow and outline: colour, effectDistance.
    auto effect = [](Ctx&, GameObject&, Shadow& c, const std::string& k, const ojson& v, bool& ok) {
      if (GraphicProp(c, k, v, ok)) return true;
      if (k == "effectColor")
        ok = Col(v, c.color);
      else if (k == "effectDistance")
        ok = Vec2(v, c.effectDistance);
      else
        return false;
      return true;
    };
    t["Shadow"] = Def<Shadow>(effect);
    t["Outline"] = Def<Outline>([effect](Ctx& ctx, GameObject& go, Outline& c, const std::string& k, const ojson& v,
                                         bool& ok) { return effect(ctx, go, c, k, v, ok); });
    return t;
  }();
  return types;
}

// Applies the "rect" object. ordered_json keeps the order of the file, so the values are applied
// as written; that matters for values acting on the same rectangle, such as sizeDelta and the
// offsets. An object without a RectTransform takes scale, rotation and position, and a UI object
// takes anchoredPosition in place of position.
bool ApplyRect(Ctx& ctx, GameObject& go, const ojson& r) {
  if (!r.is_object()) return ctx.Fail("'rect' of " + Where(go) + " must be an object");
  RectTransform* rt = go.rectTransform();
  Transform* t = go.transform();
  for (auto& [k, v] : r.items()) {
    bool ok = true;
    Vector2 p;
    if (k == "scale") {
      // Scale and position are given as pairs: z becomes 1 for scale and 0 for position. Rotation
      // is one number, in degrees about z.
      ok = Vec2(v, p);
      if (ok) t->set_localScale({p.x, p.y, 1});
    } else if (k == "rotation") {
      float z = 0;
      ok = Num(v, z);
      t->set_localEulerAngles({0, 0, z});
    } else if (k == "position" && !rt) {
      ok = Vec2(v, p);
      if (ok) t->set_localPosition({p.x, p.y, 0});
    } else if (!rt) {
      return ctx.Fail("'" + k + "' needs a UI object, but " + Where(go) + " has \"ui\": false");
    } else if (k == "anchorMin")
      ok = Vec2(v, rt->anchorMin);
    else if (k == "anchorMax")
      ok = Vec2(v, rt->anchorMax);
    else if (k == "anchors") {  // shorthand: both anchors at once
      ok = Vec2(v, p);
      rt->anchorMin = rt->anchorMax = p;
    } else if (k == "pivot")
      ok = Vec2(v, rt->pivot);
    else if (k == "anchoredPosition")
      ok = Vec2(v, rt->anchoredPosition);
    else if (k == "sizeDelta")
      ok = Vec2(v, rt->sizeDelta);
    else if (k == "offsetMin" || k == "offsetMax") {
      ok = Vec2(v, p);
      if (ok) k == "offsetMin" ? rt->set_offsetMin(p) : rt->set_offsetMax(p);
    } else
      return ctx.Fail("unknown rect value '" + k + "' on " + Where(go));
    if (!ok) return ctx.Fail("bad rect value '" + k + "' on " + Where(go) + ": " + v.dump());
  }
  return true;
}

std::unique_ptr<GameObject> BuildNested(Ctx& ctx, const std::string& key);

// Declared ahead because the functions call each other in a circle: BuildInto reaches AddChildren,
// which calls BuildInto again for a plain child and BuildNested for a prefab.
bool BuildInto(Ctx& ctx, const ojson& node, GameObject& go);

// The settings that a plain object and a nested prefab's place in its parent have in common. name
// and active are left to the callers, which treat them differently in the two cases.
bool ApplyCommon(Ctx& ctx, const ojson& node, GameObject& go) {
  if (node.contains("tag")) {
    std::string tag;
    if (!Str(node["tag"], tag)) return ctx.Fail("'tag' of " + Where(go) + " must be text");
    go.set_tag(tag);
  }
  if (node.contains("layer")) {
    int32_t l = 0;
    if (!Num(node["layer"], l)) return ctx.Fail("'layer' of " + Where(go) + " must be a number");
    go.set_layer(l);
  }
  if (node.contains("rect") && !ApplyRect(ctx, go, node["rect"])) return false;
  return true;
}

// Builds the children in file order, which becomes their order under go. A child with a "prefab"
// key is built from that prefab's file; the others are built from the JSON given here.
bool AddChildren(Ctx& ctx, const ojson& node, GameObject& go) {
  if (!node.contains("children")) return true;
  const ojson& kids = node["children"];
  if (!kids.is_array()) return ctx.Fail("'children' of " + Where(go) + " must be a list");
  for (auto& child : kids) {
    if (!child.is_object()) return ctx.Fail("a child of " + Where(go) + " is not an object");
    if (child.contains("prefab")) {
      std::string key;
      if (!Str(child["prefab"], key)) return ctx.Fail("'prefab' under " + Where(go) + " must be a key");
      // Comes back complete: its references are resolved and its scripts finished against its own
      // root, before the name or the other overrides below are applied. Renaming it therefore
      // can't break lookups inside it.
      auto nested = BuildNested(ctx, key);
      if (!nested) return false;
      // The parent may change how the nested prefab sits in it but not its content. A key such as
      // "children" is refused and not ignored.
      for (auto& [k, v] : child.items())
        if (k != "prefab" && k != "name" && k != "active" && k != "rect" && k != "tag" && k != "layer")
          return ctx.Fail("a nested prefab under " + Where(go) +
                          " can only change name, active, rect, tag and layer, not '" + k + "'");
      if (child.contains("name")) {
        std::string n;
        if (!Str(child["name"], n)) return ctx.Fail("'name' under " + Where(go) + " must be text");
        nested->set_name(n);
      }
      // Starts from the state the nested prefab gave itself, so leaving out "active" here keeps
      // that state.
      bool active = nested->activeSelf();
      if (child.contains("active") && !Bool(child["active"], active)) return ctx.Fail("'active' must be true or false");
      nested->SetActive(active);
      // The parent takes ownership, and raw stays usable because it points to the same object.
      GameObject* raw = go.transform()->Adopt(std::move(nested));
      // Applied on top of the nested prefab's own tag, layer and rect: only the keys written here
      // change. Being adopted already, the object appears in error messages with its full path.
      if (!ApplyCommon(ctx, child, *raw)) return false;
      continue;
    }
    std::string name = "GameObject";
    if (child.contains("name") && !Str(child["name"], name))
      return ctx.Fail("'name' under " + Where(go) + " must be text");
    bool ui = true;
    if (child.contains("ui") && !Bool(child["ui"], ui)) return ctx.Fail("'ui' must be true or false");
    // The child is attached to its parent from the start, which owns it, so on failure it goes
    // away together with the tree.
    GameObject* c = GameObject::CreateChild(go.transform(), name, ui);
    if (!BuildInto(ctx, child, *c)) return false;
  }
  return true;
}

// Creates the components in file order. Built-in types get their properties at once, with
// references deferred; scripts are merely created and noted, and FinishScripts fills them in when
// the tree is complete.
bool AddComponents(Ctx& ctx, const ojson& node, GameObject& go) {
  if (!node.contains("components")) return true;
  const ojson& comps = node["components"];
  if (!comps.is_array()) return ctx.Fail("'components' of " + Where(go) + " must be a list");
  for (auto& c : comps) {
    if (!c.is_object()) return ctx.Fail("a component of " + Where(go) + " is not an object");
    if (c.contains("script")) {
      std::string cls;
      if (!Str(c["script"], cls)) return ctx.Fail("'script' on " + Where(go) + " must be a class name");
      const ScriptRegistry::ClassInfo* info = ScriptRegistry::Find(cls);
      if (!info) return ctx.Fail("script class '" + cls + "' on " + Where(go) + " is not registered");
      // Checked before the factory runs: a loaded prefab serves as a template to be cloned, so a
      // script that would lose values in a clone is refused here.
      if (std::string why = info->CloneProblem(); !why.empty()) return ctx.Fail(why);
      Component* comp = info->factory(go);
      // Keeps a pointer into the JSON document and no copy. The document must therefore outlive
      // FinishScripts, which the callers of BuildRoot see to.
      ctx.scripts.emplace_back(comp, &c);
      continue;
    }
    std::string type;
    if (!c.contains("type") || !Str(c["type"], type))
      return ctx.Fail("a component of " + Where(go) + " has no \"type\"");
    auto it = Types().find(type);
    if (it == Types().end()) return ctx.Fail("unknown component type '" + type + "' on " + Where(go));
    Component* comp = it->second.create(go);
    for (auto& [k, v] : c.items()) {
      if (k == "type") continue;
      if (k == "enabled") {
        bool e = true;
        // Enabling is a feature of Behaviour, so "enabled" on a component of another kind is an
        // error, as is a value that is not true or false.
        auto* b = dynamic_cast<Behaviour*>(comp);
        if (!b || !Bool(v, e)) return ctx.Fail("bad 'enabled' on " + Where(go));
        b->set_enabled(e);
        continue;
      }
      if (!it->second.set(ctx, go, *comp, k, v)) return false;
    }
  }
  return true;
}

// Deeper than any layout needs; a tree past it is refused before it can exhaust the stack.
constexpr int kMaxPrefabDepth = 64;

bool BuildIntoChecked(Ctx& ctx, const ojson& node, GameObject& go);

// Guards the recursion. With a limit of 64, the root enters at depth 0 and the 64th level at depth
// 63; the 65th finds depth 64 and is refused. Nested prefabs go on counting from their parent's
// depth. The counter is lowered after a failure too, so it stays balanced.
bool BuildInto(Ctx& ctx, const ojson& node, GameObject& go) {
  if (ctx.depth >= kMaxPrefabDepth)
    return ctx.Fail("objects nested more than " + std::to_string(kMaxPrefabDepth) + " levels deep at " + Where(go));
  ++ctx.depth;
  bool ok = BuildIntoChecked(ctx, node, go);
  --ctx.depth;
  return ok;
}

bool BuildIntoChecked(Ctx& ctx, const ojson& node, GameObject& go) {
  // A key outside this list fails the build, so a misspelt "childern" is reported and does not
  // quietly drop a subtree. A new object key has to be added here as well as handled below.
  static const char* known[] = {"name", "ui", "active", "tag", "layer", "rect", "components", "children"};
  for (auto& [k, v] : node.items()) {
    bool ok = false;
    for (const char* n : known) ok = ok || k == n;
    if (!ok) return ctx.Fail("unknown key '" + k + "' on " + Where(go));
  }
  if (!ApplyCommon(ctx, node, go)) return false;
  if (!AddComponents(ctx, node, go)) return false;
  if (!AddChildren(ctx, node, go)) return false;
  // Set last, once the components and children exist, so the object is active or not as a whole.
  // Without the key the state is left as it was created.
  if (node.contains("active")) {
    bool a = true;
    if (!Bool(node["active"], a)) return ctx.Fail("'active' of " + Where(go) + " must be true or false");
    go.SetActive(a);
  }
  return true;
}

// A field's value as the setters take it: the same value with its members sorted (what a round trip
// through its text gives, without the text).
nlohmann::json Plain(const ojson& v) {
  switch (v.type()) {
    case ojson::value_t::object: {
      nlohmann::json out = nlohmann::json::object();
      for (auto& [k, m] : v.items()) out.emplace(k, Plain(m));
      return out;
    }
    case ojson::value_t::array: {
      nlohmann::json out = nlohmann::json::array();
      // Works on the array inside out directly, so that its space can be reserved and the elements
      // added without a type check for each.
      auto& list = out.get_ref<nlohmann::json::array_t&>();
      list.reserve(v.size());
      for (auto& m : v) list.push_back(Plain(m));
      return out;
    }
    case ojson::value_t::string:
      return v.get_ref<const std::string&>();
    case ojson::value_t::boolean:
      return v.get<bool>();
    case ojson::value_t::number_integer:
      return v.get<int64_t>();
    case ojson::value_t::number_unsigned:
      return v.get<uint64_t>();
    case ojson::value_t::number_float:
      return v.get<double>();
    case ojson::value_t::binary:
      return nlohmann::json::parse(v.dump());
    // Both end up as a JSON null, so it is for the field's setter to accept or refuse it.
    case ojson::value_t::discarded:
    case ojson::value_t::null:
      return nullptr;
  }
  return nullptr;
}

// Second half of the script work: for each noted script it sets "enabled" and the fields, then
// binds the widgets. It runs when the tree is complete, since record fields and binds look up
// other objects. A script that comes later in the list is still without its values while an
// earlier one is being filled in.
bool FinishScripts(Ctx& ctx) {
  for (auto& [comp, defp] : ctx.scripts) {
    const ojson& def = *defp;
    const ScriptRegistry::ClassInfo* info = ScriptRegistry::Find(std::type_index(typeid(*comp)));
    GameObject& go = *comp->gameObject();
    for (auto& [k, v] : def.items()) {
      if (k == "script") continue;
      if (k == "enabled") {
        bool e = true;
        auto* b = dynamic_cast<Behaviour*>(comp);
        if (!b || !Bool(v, e)) return ctx.Fail("bad 'enabled' on " + Where(go));
        b->set_enabled(e);
      } else if (k == "fields") {
        if (!v.is_object()) return ctx.Fail("'fields' of " + info->name + " on " + Where(go) + " must be an object");
        for (auto& [f, fv] : v.items()) {
          // Record fields are tried first. Their setter also gets a path resolver, relative to the
          // script's object, and fills in its own reason on failure, which goes into the message.
          if (const ScriptRegistry::RecordSetter* rs = info->FindRecords(f)) {
            std::string why;
            auto resolve = [&ctx, &go](const std::string& p) { return ResolvePath(ctx, go, p); };
            if (!(*rs)(*comp, Plain(fv), resolve, why))
              return ctx.Fail(info->name + "." + f + " on " + Where(go) + ": " + why);
            continue;
          }
          const ScriptRegistry::Setter* s = info->FindField(f);
          if (!s) return ctx.Fail(info->name + " has no registered field '" + f + "' (on " + Where(go) + ")");
          if (!(*s)(*comp, Plain(fv)))
            return ctx.Fail("bad value for " + info->name + "." + f + " on " + Where(go) + ": " + fv.dump());
        }
      } else if (k != "bind") {
        return ctx.Fail("unknown key '" + k + "' of script " + info->name + " on " + Where(go));
      }
    }
    // Widgets by child name; "bind" may point a field at another path.
    const ojson* paths = def.contains("bind") ? &def["bind"] : nullptr;
    if (paths && !paths->is_object()) return ctx.Fail("'bind' of " + info->name + " must be an object");
    // How often each name occurs under this object, counted once: a field bound by a name that occurs
    // twice would take whichever comes first (a nested prefab's own widget, say) without a word.
    std::unordered_map<std::string, int32_t> names;
    bool counted = false;
    // Counts on first need, so a script whose fields are all bound by path skips the walk. The
    // walk covers what FindDescendant searches: everything below go, nested prefabs included, but
    // not go itself.
    auto occurrences = [&](const std::string& name) {
      if (!counted) {
        counted = true;
        std::function<void(GameObject*)> walk = [&](GameObject* g) {
          for (auto& child : g->transform()->children()) {
            ++names[child->name()];
            walk(child.get());
          }
        };
        walk(&go);
      }
      auto it = names.find(name);
      return it == names.end() ? 0 : it->second;
    };
    for (auto& b : info->binds) {
      if (b.bindList) {
        // A list field has no child name to fall back on, so without an entry in "bind" it stays
        // as the script made it.
        if (!paths || !paths->contains(b.field)) continue;
        const ojson& list = (*paths)[b.field];
        if (!list.is_array()) return ctx.Fail("bind paths for the list " + b.field + " must be a list of texts");
        // Filled in the order of the paths, so that is the order in which the script receives its
        // widgets. An empty list reaches bindList as an empty vector.
        std::vector<GameObject*> targets;
        for (auto& pv : list) {
          std::string p;
          if (!Str(pv, p)) return ctx.Fail("bind paths for the list " + b.field + " must be a list of texts");
          GameObject* t = ResolvePath(ctx, go, p);
          if (!t) return ctx.Fail(info->name + "." + b.field + " needs an object at '" + p + "' of " + Where(go));
          targets.push_back(t);
        }
        if (!b.bindList(*comp, targets))
          return ctx.Fail(info->name + "." + b.field + " needs a " + b.widgetType + " on every object it lists (on " +
                          Where(go) + ")");
        continue;
      }
      GameObject* target = nullptr;
      std::string how;
      // An explicit path wins and skips the duplicate check, since it already says which object is
      // meant.
      if (paths && paths->contains(b.field)) {
        std::string p;
        if (!Str((*paths)[b.field], p)) return ctx.Fail("bind path for " + b.field + " must be text");
        target = ResolvePath(ctx, go, p);
        how = "at '" + p + "'";
      } else {
        target = FindDescendant(&go, b.field);
        how = "on a child named '" + b.field + "'";
        // An optional widget may be missing when looked up by name. If "bind" gives a path for it,
        // that path goes on to b.bind even when nothing was found.
        if (!target && b.optional) continue;
        // With Title both on the object and inside a nested card below it, the count is 2 and the
        // build fails, asking for a path, where the search alone would have taken the first one.
        if (target && occurrences(b.field) > 1)
          return ctx.Fail(info->name + "." + b.field + " is bound by name, but '" + b.field + "' occurs " +
                          std::to_string(occurrences(b.field)) + " times under " + Where(go) +
                          "; give it a path in \"bind\"");
      }
      if (!b.bind(*comp, target))
        return ctx.Fail(info->name + "." + b.field + " needs a " + b.widgetType + " " + how + " of " + Where(go) +
                        (target ? ", which has none" : ", which is missing"));
    }
    // Looks from the other side: each name written in "bind" must be a field the class registered,
    // so a misspelt name is reported and not ignored.
    if (paths)
      for (auto& [f, pv] : paths->items()) {
        bool known = false;
        for (auto& b : info->binds) known = known || b.field == f;
        if (!known) return ctx.Fail(info->name + " has no widget field '" + f + "' to bind");
      }
  }
  return true;
}

// Builds one prefab, outer or nested, in fixed stages: objects and components, then references,
// then values that depend on references, then scripts. Each stage relies on the one before, and
// the first failure skips the rest. Null means failure, with the reason in ctx.error.
std::unique_ptr<GameObject> BuildRoot(Ctx& ctx, const ojson& doc) {
  if (doc.is_discarded()) {
    ctx.Fail("the file is not valid JSON");
    return nullptr;
  }
  if (!doc.is_object()) {
    ctx.Fail("the top level must be an object");
    return nullptr;
  }
  // Without a "name" the root is called after the prefab itself.
  std::string name = ctx.prefab;
  if (doc.contains("name") && !Str(doc["name"], name)) {
    ctx.Fail("'name' must be text");
    return nullptr;
  }
  bool ui = true;
  if (doc.contains("ui") && !Bool(doc["ui"], ui)) {
    ctx.Fail("'ui' must be true or false");
    return nullptr;
  }
  auto root = GameObject::CreateDetached(name, ui);
  GameObject* saveRoot = ctx.root;
  // Marks where this prefab's own work starts in the shared lists. If the outer prefab has 3
  // deferred references and a nested one adds 2, the nested build runs entries 3 and 4 and cuts
  // the list back to 3, leaving the outer ones for the outer root.
  size_t deferredStart = ctx.deferred.size(), lateStart = ctx.late.size(), scriptStart = ctx.scripts.size();
  ctx.root = root.get();
  bool ok = BuildInto(ctx, doc, *root);
  // References resolve against this prefab's own root, so nested prefabs keep their meaning.
  for (size_t i = deferredStart; ok && i < ctx.deferred.size(); ++i) ok = ctx.deferred[i]();
  // Must follow the references: a toggle's group step, for one, reads the slot that a deferred
  // step filled.
  for (size_t i = lateStart; ok && i < ctx.late.size(); ++i) ok = ctx.late[i]();
  if (ok) {
    // FinishScripts goes through the whole of ctx.scripts, so the list is swapped for this
    // prefab's part while it runs. The scripts of nested prefabs were finished during BuildInto,
    // before those of the prefab around them.
    std::vector<std::pair<Component*, const ojson*>> mine(ctx.scripts.begin() + static_cast<long>(scriptStart),
                                                          ctx.scripts.end());
    auto saved = std::move(ctx.scripts);
    ctx.scripts = std::move(mine);
    ok = FinishScripts(ctx);
    ctx.scripts = std::move(saved);
    ctx.scripts.resize(scriptStart);
  }
  // Done after a failure too, so no closure is left pointing into the tree that is destroyed when
  // null is returned.
  ctx.deferred.resize(deferredStart);
  ctx.late.resize(lateStart);
  ctx.root = saveRoot;
  if (!ok) return nullptr;
  return root;
}

// The plain reader first; nlohmann reads (and refuses) anything else.
ojson ParseText(const std::string& text) {
  ojson doc;
  if (ReadPrefabJson(text, doc)) return doc;
  // The last argument turns exceptions off: bad text gives a discarded value, which BuildRoot
  // reports as invalid JSON.
  return ojson::parse(text, nullptr, false);
}

// A parsed document emptied as it goes (see TearDownJson).
struct Parse {
  ojson doc;
  explicit Parse(const std::string& text) : doc(ParseText(text)) {}
  ~Parse() { TearDownJson(doc); }
};

std::unique_ptr<GameObject> BuildRoot(Ctx& ctx, const std::string& text) {
  // Held for the whole build, because ctx.scripts points into the document until the scripts are
  // finished.
  Parse parse(text);
  return BuildRoot(ctx, parse.doc);
}

std::string ReadFile(const std::string& path, bool& ok) {
  std::string text;
  ok = ReadWholeFile(path, text);
  return text;
}

// Nested prefab files used more than once are parsed once a run: a card repeated on every shelf
// of a page is parsed twice, not once a shelf; a page nested once keeps no parse in memory (about
// three times its text). The file is still read each time and its text compared, so an edited file
// is parsed again; the kept text is bounded.
struct ParsedFiles {
  // One file by path. The source text is kept beside the parse so that a changed file is noticed
  // by comparing content.
  struct Entry {
    std::string text;
    std::shared_ptr<const ojson> doc;  // null: used once so far, nothing kept
  };
  static constexpr size_t kBudget = size_t(256) << 10;  // bytes of source text
  std::mutex m;
  std::unordered_map<std::string, Entry> byPath;
  // Sum of the sizes of the kept texts. Entries seen once hold no text and add nothing, so erasing
  // or clearing entries must keep this in step.
  size_t bytes = 0;
  bool registered = false;
  void Clear() {
    std::lock_guard lock(m);
    byPath.clear();
    bytes = 0;
  }
};
// Signs up with SingletonRegistry on first use. The registered callback empties the cache and
// resets the flag, so the next use signs up again.
ParsedFiles& Parsed() {
  static ParsedFiles* p = new ParsedFiles;  // outlives the prefabs destroyed at exit
  if (!p->registered) {
    p->registered = true;
    SingletonRegistry::Register(p, [] {
      Parsed().Clear();
      Parsed().registered = false;
    });
  }
  return *p;
}

// Null when the file can't be read; a document that is not JSON comes back discarded.
std::shared_ptr<const ojson> ParsedNested(const std::string& path) {
  bool ok;
  std::string text = ReadFile(path, ok);
  if (!ok) return nullptr;
  ParsedFiles& files = Parsed();
  bool again = false;
  {
    std::lock_guard lock(files.m);
    auto it = files.byPath.find(path);
    if (it != files.byPath.end() && it->second.doc && it->second.text == text) return it->second.doc;
    again = it != files.byPath.end();
    if (!again) files.byPath[path];  // seen once
  }
  // Parsed outside the lock, so a large file does not hold up other users of the cache. The custom
  // deleter empties the document with TearDownJson first; the const_cast is allowed because the
  // object was created non-const.
  std::shared_ptr<const ojson> doc(new ojson(ParseText(text)), [](const ojson* d) {
    TearDownJson(*const_cast<ojson*>(d));
    delete d;
  });
  if (!again) return doc;
  std::lock_guard lock(files.m);
  // The entry is looked up again because the cache may have changed while the lock was released.
  // Its old size is taken off first, so an edited file is not counted twice.
  if (auto it = files.byPath.find(path); it != files.byPath.end()) {
    files.bytes -= it->second.text.size();
    files.byPath.erase(it);
  }
  // Over budget, the whole cache is dropped and not just the oldest part. With 200 KB held and 100
  // KB to add, 300 KB exceeds 256 KB, so everything goes and the count starts again at 100 KB.
  // Files dropped this way count as unseen again.
  if (files.bytes + text.size() > ParsedFiles::kBudget) {
    files.byPath.clear();
    files.bytes = 0;
  }
  files.bytes += text.size();
  files.byPath[path] = {std::move(text), doc};
  return doc;
}

// Builds the prefab named by key as part of the build in progress, sharing its Ctx. The result is
// detached, and the caller adopts it.
std::unique_ptr<GameObject> BuildNested(Ctx& ctx, const std::string& key) {
  std::string path = PrefabLoader::PathForKey(key);
  if (path.empty()) {
    ctx.Fail("'" + key + "' is not a valid prefab key");
    return nullptr;
  }
  // stack holds the prefabs now open, from the outermost in, so a nesting b that nests a again is
  // caught. Using one prefab several times side by side is fine, since its key is popped after
  // each build.
  for (auto& k : ctx.stack)
    if (k == key) {
      ctx.Fail("nested prefab '" + key + "' contains itself");
      return nullptr;
    }
  // This local pointer keeps the document alive until BuildRoot is done with the script
  // definitions in it.
  std::shared_ptr<const ojson> doc = ParsedNested(path);
  if (!doc) {
    ctx.Fail("nested prefab '" + key + "' has no file " + path);
    return nullptr;
  }
  std::string outer = ctx.prefab;
  ctx.stack.push_back(key);
  ctx.prefab = key;
  auto go = BuildRoot(ctx, *doc);
  ctx.prefab = outer;
  ctx.stack.pop_back();
  // Adds the chain of prefabs to the message. If A nests B, which nests C, an error in C reads:
  // Prefab 'A' (nested): Prefab 'B' (nested): Prefab 'C': and then the reason. An error already
  // starting with the outer name is left alone.
  if (!go && ctx.error.find("Prefab '" + outer + "'") != 0) ctx.error = "Prefab '" + outer + "' (nested): " + ctx.error;
  return go;
}

// Finished prefabs by key, owned here and used as originals for cloning. Each is held through a
// unique_ptr, so pointers from Load stay valid as the map grows.
struct TemplateCache {
  std::map<std::string, std::unique_ptr<GameObject>> templates;
  bool registered = false;
};
TemplateCache& Templates() {
  static TemplateCache c;
  if (!c.registered) {
    c.registered = true;
    // On the registry's callback the templates are destroyed and the flag is reset, so the cache
    // can be used and registered again afterwards.
    SingletonRegistry::Register(&c, [] {
      Templates().templates.clear();
      Templates().registered = false;
    });
  }
  return c;
}

}  // namespace

std::unique_ptr<GameObject> PrefabLoader::BuildFromJson(const std::string& text, const std::string& prefabName,
                                                        std::string& error) {
  Ctx ctx;
  ctx.prefab = prefabName;
  // The prefab's own name opens the stack, so nesting itself directly is caught as well. That
  // works when prefabName is the key, as Load passes it.
  ctx.stack.push_back(prefabName);
  auto go = BuildRoot(ctx, text);
  // Overwrites whatever error held before. A failure is logged here, so callers need not log it a
  // second time.
  error = ctx.error;
  if (!go) Debug::LogError(error);
  return go;
}

std::unique_ptr<GameObject> PrefabLoader::BuildFromFile(const std::string& path, std::string& error) {
  bool ok;
  std::string text = ReadFile(path, ok);
  // Named after the file without folder or extension: ui/Shop.json becomes Shop.
  std::string name = std::filesystem::path(path).stem().string();
  if (!ok) {
    error = "Prefab '" + name + "': can't read " + path;
    Debug::LogError(error);
    return nullptr;
  }
  return BuildFromJson(text, name, error);
}

// Turns a key such as ui/Shop into a file below the prefabs folder. Empty text means a bad key: an
// empty or absolute one, or one with a "." or ".." part, which also prevents one file from having
// several spellings as a cache key.
std::string PrefabLoader::PathForKey(const std::string& key) {
  if (key.empty()) return {};
  std::filesystem::path p(key);
  if (p.is_absolute()) return {};
  for (auto& part : p)
    if (part == ".." || part == ".") return {};
  // The extension is appended as text and not set with replace_extension, which would turn a key
  // like shop.v2 into shop.json.
  return (std::filesystem::path(Application::streamingAssetsPath()) / "prefabs" / (key + ".json")).string();
}

// Returns the cached template or builds and stores it. The cache owns the result, so the pointer
// is good until ClearCache or the registry's callback. Failures are not stored, so the next call
// reads the file again. error may be null and is written on failure alone.
const GameObject* PrefabLoader::Load(const std::string& key, std::string* error) {
  auto& c = Templates();
  if (auto it = c.templates.find(key); it != c.templates.end()) return it->second.get();
  std::string path = PathForKey(key), err;
  if (path.empty()) {
    err = "Prefab '" + key + "': not a valid key";
    Debug::LogError(err);
    if (error) *error = err;
    return nullptr;
  }
  bool ok;
  std::string text = ReadFile(path, ok);
  if (!ok) {
    err = "Prefab '" + key + "': no file " + path;
    Debug::LogError(err);
    if (error) *error = err;
    return nullptr;
  }
  // BuildFromJson logs its own failures, which is why this branch just passes the message on,
  // unlike the two above.
  auto go = BuildFromJson(text, key, err);
  if (!go) {
    if (error) *error = err;
    return nullptr;
  }
  GameObject* raw = go.get();
  c.templates[key] = std::move(go);
  return raw;
}

// Clones the template under parent, so the file is read and built on the first use of a key and
// reused after that. Null when the prefab can't be loaded, with the reason in error if one was
// given.
GameObject* PrefabLoader::Instantiate(const std::string& key, Transform* parent, std::string* error) {
  const GameObject* t = Load(key, error);
  return t ? GameObject::Instantiate(*t, parent) : nullptr;
}

// Lists the keys in the form Load takes: prefabs/ui/Shop.json gives ui/Shop, with forward slashes
// on every platform. A missing folder gives an empty list. The files are not opened, so a listed
// key may still fail to load.
std::vector<std::string> PrefabLoader::AllKeys() {
  std::vector<std::string> keys;
  std::filesystem::path dir = std::filesystem::path(Application::streamingAssetsPath()) / "prefabs";
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return keys;
  for (auto& e : std::filesystem::recursive_directory_iterator(dir, ec)) {
    if (!e.is_regular_file() || e.path().extension() != ".json") continue;
    std::filesystem::path rel = std::filesystem::relative(e.path(), dir, ec);
    rel.replace_extension();
    keys.push_back(rel.generic_string());
  }
  // Directory iteration has no fixed order, so sorting makes the result repeatable.
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Drops both the built templates and the kept parses, so the next Load builds from the files
// again. Template pointers obtained from Load are invalid after this.
void PrefabLoader::ClearCache() {
  Templates().templates.clear();
  Parsed().Clear();
}

}  // namespace engine
