#pragma once
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Math.h"

namespace engine {

class Sprite;

// Script components by registered class name, with their scalar fields and widget bindings.
//
//   ScriptRegistry::Register<UI_Shop>("UI_Shop")
//       .Field("pageCount", &UI_Shop::pageCount)     // bool, ints, floats, text, enums
//       .Bind("btn_close", &UI_Shop::btn_close);     // Button* bound to the descendant "btn_close"
class ScriptRegistry {
 public:
  using Factory = std::function<Component*(GameObject&)>;
  using Setter = std::function<bool(Component&, const nlohmann::json&)>;
  // Finds the widget for a field and stores it; false when nothing fitting exists.
  using Binder = std::function<bool(Component&, GameObject* target)>;
  using Remapper = std::function<void(Component&, const ObjectRemap&)>;
  using Copier = std::function<void(const Component& from, Component& to)>;

  // Binds a list field from the objects at the paths a prefab gives.
  using ListBinder = std::function<bool(Component&, const std::vector<GameObject*>& targets)>;
  struct BindSpec {
    std::string field;
    std::string widgetType;  // for messages
    Binder bind;
    bool optional = false;  // nothing named so: the field stays empty
    ListBinder bindList;    // set for list fields, which are bound only from "bind" paths
  };
  // Resolves a path from the script's object (a leading '/' from the prefab root); null when absent.
  using PathResolver = std::function<GameObject*(const std::string& path)>;
  // Sets a list of records from a prefab value; false with `why` set when it does not fit.
  using RecordSetter = std::function<bool(Component&, const nlohmann::json&, const PathResolver&, std::string& why)>;
  struct ClassInfo {
    std::string name;
    Factory factory;
    std::vector<std::pair<std::string, Setter>> fields;
    std::vector<std::pair<std::string, RecordSetter>> records;
    std::vector<BindSpec> binds;
    std::vector<Remapper> remaps;
    // A class without a copy constructor (it holds a Subscription, say) is cloned by default
    // construction and then every registered field, one by one.
    bool copyable = true;
    std::vector<Copier> copies;
    std::vector<std::string> setOnly;  // fields set by a function: a field-by-field clone can't carry them
    const Setter* FindField(const std::string& f) const;
    const RecordSetter* FindRecords(const std::string& f) const;
    // Empty when a clone keeps every registered field; otherwise why it can't.
    std::string CloneProblem() const;
  };

  // The members of a record kept in a list field: scalars by value, widgets by path.
  //   Record<UI_NA_Data>().Widget("mRectTransform_", &UI_NA_Data::mRectTransform_)
  //                       .Field("mAdapterType_", &UI_NA_Data::mAdapterType_)
  template <class R>
  class Record {
   public:
    template <class M>
    Record& Field(const std::string& name, M R::*member) {
      members_.push_back(
          {name,
           {},
           [member](R& r, const nlohmann::json& v, const PathResolver&) { return AssignScalar(r.*member, v); },
           nullptr});
      return *this;
    }
    // A raw pointer to a component, GameObject, Transform or RectTransform; the value is a path.
    template <class W>
    Record& Widget(const std::string& name, W* R::*member) {
      members_.push_back({name, WidgetName<W>(),
                          [member](R& r, const nlohmann::json& v, const PathResolver& resolve) {
                            if (!v.is_string()) return false;
                            W* w = Resolve<W>(resolve(v.get<std::string>()));
                            r.*member = w;
                            return w != nullptr;
                          },
                          [member](R& r, const ObjectRemap& m) { r.*member = m(r.*member); }});
      return *this;
    }
    // A list of objects; members left out keep their defaults.
    bool Parse(const nlohmann::json& v, const PathResolver& resolve, std::vector<R>& out, std::string& why) const {
      if (!v.is_array()) {
        why = "must be a list of records";
        return false;
      }
      std::vector<R> list;
      for (size_t i = 0; i < v.size(); ++i) {
        const nlohmann::json& e = v[i];
        std::string at = "record " + std::to_string(i);
        if (!e.is_object()) {
          why = at + " must be an object";
          return false;
        }
        R r{};
        for (auto& [k, mv] : e.items()) {
          const Member* m = nullptr;
          for (auto& mm : members_)
            if (mm.name == k) m = &mm;
          if (!m) {
            why = at + " has no member '" + k + "'";
            return false;
          }
          if (!m->set(r, mv, resolve)) {
            why = at + "." + k +
                  (m->widgetType.empty() ? " has a bad value " + mv.dump()
                                         : " needs a " + m->widgetType + " at " + mv.dump());
            return false;
          }
        }
        list.push_back(std::move(r));
      }
      out = std::move(list);
      return true;
    }
    void Remap(R& r, const ObjectRemap& m) const {
      for (auto& mm : members_)
        if (mm.remap) mm.remap(r, m);
    }

   private:
    struct Member {
      std::string name;
      std::string widgetType;  // empty for scalars
      std::function<bool(R&, const nlohmann::json&, const PathResolver&)> set;
      std::function<void(R&, const ObjectRemap&)> remap;
    };
    std::vector<Member> members_;
  };

  template <class T>
  class Entry {
   public:
    explicit Entry(ClassInfo* info) : info_(info) {}
    // A member of T or of one of its bases.
    template <class M, class B>
      requires std::is_base_of_v<B, T>
    Entry& Field(const std::string& name, M B::*member) {
      info_->fields.emplace_back(name, [member](Component& c, const nlohmann::json& v) {
        return AssignScalar(static_cast<T&>(c).*member, v);
      });
      info_->copies.push_back([member](const Component& from, Component& to) {
        static_cast<T&>(to).*member = static_cast<const T&>(from).*member;
      });
      return *this;
    }
    // Only for classes with a copy constructor: a clone of any other could not carry the value.
    Entry& Setter(const std::string& name, std::function<bool(T&, const nlohmann::json&)> fn) {
      info_->fields.emplace_back(name,
                                 [fn](Component& c, const nlohmann::json& v) { return fn(static_cast<T&>(c), v); });
      info_->setOnly.push_back(name);
      return *this;
    }
    // Raw pointer or Ref to a component type, GameObject, Transform or RectTransform.
    template <class W>
    Entry& Bind(const std::string& name, W* T::*member) {
      info_->binds.push_back({name, WidgetName<W>(),
                              [member](Component& c, GameObject* target) {
                                W* w = Resolve<W>(target);
                                static_cast<T&>(c).*member = w;
                                return w != nullptr;
                              },
                              false, nullptr});
      info_->copies.push_back([member](const Component& from, Component& to) {
        static_cast<T&>(to).*member = static_cast<const T&>(from).*member;
      });
      info_->remaps.push_back([member](Component& c, const ObjectRemap& m) {
        auto& f = static_cast<T&>(c).*member;
        f = m(f);
      });
      return *this;
    }
    template <class W>
    Entry& Bind(const std::string& name, Ref<W> T::*member) {
      info_->binds.push_back({name, WidgetName<W>(),
                              [member](Component& c, GameObject* target) {
                                W* w = Resolve<W>(target);
                                static_cast<T&>(c).*member = Ref<W>(w);
                                return w != nullptr;
                              },
                              false, nullptr});
      info_->copies.push_back([member](const Component& from, Component& to) {
        static_cast<T&>(to).*member = static_cast<const T&>(from).*member;
      });
      info_->remaps.push_back([member](Component& c, const ObjectRemap& m) {
        auto& f = static_cast<T&>(c).*member;
        f = m(f);
      });
      return *this;
    }

    // Like Bind, for a widget an asset may leave out: with no such child the field stays empty.
    template <class M>
    Entry& BindOptional(const std::string& name, M T::*member) {
      Bind(name, member);
      info_->binds.back().optional = true;
      return *this;
    }
    // A list of widgets, from "bind": {"Pages": ["Page0", "Page1"]}; left as it is when not given.
    template <class W>
    Entry& BindList(const std::string& name, std::vector<Ref<W>> T::*member) {
      BindSpec spec{name, WidgetName<W>(), nullptr, true, nullptr};
      spec.bindList = [member](Component& c, const std::vector<GameObject*>& targets) {
        std::vector<Ref<W>> out;
        for (GameObject* t : targets) {
          W* w = Resolve<W>(t);
          if (!w) return false;
          out.emplace_back(w);
        }
        static_cast<T&>(c).*member = std::move(out);
        return true;
      };
      info_->binds.push_back(std::move(spec));
      info_->copies.push_back([member](const Component& from, Component& to) {
        static_cast<T&>(to).*member = static_cast<const T&>(from).*member;
      });
      info_->remaps.push_back([member](Component& c, const ObjectRemap& m) {
        for (auto& f : static_cast<T&>(c).*member) f = m(f);
      });
      return *this;
    }
    template <class W>
    Entry& BindList(const std::string& name, std::vector<W*> T::*member) {
      BindSpec spec{name, WidgetName<W>(), nullptr, true, nullptr};
      spec.bindList = [member](Component& c, const std::vector<GameObject*>& targets) {
        std::vector<W*> out;
        for (GameObject* t : targets) {
          W* w = Resolve<W>(t);
          if (!w) return false;
          out.push_back(w);
        }
        static_cast<T&>(c).*member = std::move(out);
        return true;
      };
      info_->binds.push_back(std::move(spec));
      info_->copies.push_back([member](const Component& from, Component& to) {
        static_cast<T&>(to).*member = static_cast<const T&>(from).*member;
      });
      info_->remaps.push_back([member](Component& c, const ObjectRemap& m) {
        for (auto& f : static_cast<T&>(c).*member) f = m(f);
      });
      return *this;
    }

    // A list of records, given in "fields" as objects whose widget members are paths from this
    // object: "mAdaptDatas_": [{"mRectTransform_": "Top/Bar", "mAdapterType_": 1}].
    template <class R>
    Entry& Records(const std::string& name, std::vector<R> T::*member, Record<R> record) {
      auto rec = std::make_shared<const Record<R>>(std::move(record));
      info_->records.emplace_back(
          name, [member, rec](Component& c, const nlohmann::json& v, const PathResolver& resolve, std::string& why) {
            return rec->Parse(v, resolve, static_cast<T&>(c).*member, why);
          });
      info_->copies.push_back([member](const Component& from, Component& to) {
        static_cast<T&>(to).*member = static_cast<const T&>(from).*member;
      });
      info_->remaps.push_back([member, rec](Component& c, const ObjectRemap& m) {
        for (auto& r : static_cast<T&>(c).*member) rec->Remap(r, m);
      });
      return *this;
    }

   private:
    ClassInfo* info_;
  };

  template <class T>
  static Entry<T> Register(const std::string& name) {
    static_assert(std::is_base_of_v<Component, T>);
    static_assert(std::is_copy_constructible_v<T> || std::is_default_constructible_v<T>,
                  "a script is cloned by its copy constructor, or default-constructed and then given its fields");
    ClassInfo* info =
        Add(name, std::type_index(typeid(T)), [](GameObject& go) -> Component* { return go.AddComponent<T>(); });
    info->copyable = std::is_copy_constructible_v<T>;
    return Entry<T>(info);
  }
  static const ClassInfo* Find(const std::string& name);
  static const ClassInfo* Find(const std::type_index& type);
  static std::vector<std::string> Names();
  // Binds the widget fields of a registered component from its object's descendants; false with a
  // message naming the field and the missing child.
  static bool BindFields(Component& c, std::string& error, const std::string& prefabName = {});
  static void Clear();

  // Stores a JSON scalar into a field of a known type; false when the value does not fit.
  template <class M>
  static bool AssignScalar(M& out, const nlohmann::json& v) {
    if constexpr (std::is_same_v<M, bool>) {
      if (!v.is_boolean()) return false;
      out = v.get<bool>();
    } else if constexpr (std::is_enum_v<M>) {
      if (!v.is_number_integer()) return false;
      out = static_cast<M>(v.get<int64_t>());
    } else if constexpr (std::is_integral_v<M>) {
      if (!v.is_number_integer()) return false;
      out = static_cast<M>(v.get<int64_t>());
    } else if constexpr (std::is_floating_point_v<M>) {
      if (!v.is_number()) return false;
      out = static_cast<M>(v.get<double>());
    } else if constexpr (std::is_same_v<M, std::string>) {
      if (!v.is_string()) return false;
      out = v.get<std::string>();
    } else if constexpr (requires { FromPrefabJson(out, v); }) {
      // A type of its own reads itself: `bool FromPrefabJson(M&, const nlohmann::json&)`, found
      // beside the type.
      return FromPrefabJson(out, v);
    } else if constexpr (std::is_same_v<M, Vector2> || std::is_same_v<M, Vector3>) {
      constexpr size_t n = std::is_same_v<M, Vector2> ? 2 : 3;
      if (!v.is_array() || v.size() != n) return false;
      float f[3] = {0, 0, 0};
      for (size_t i = 0; i < n; ++i) {
        if (!v[i].is_number()) return false;
        f[i] = v[i].get<float>();
      }
      if constexpr (n == 2)
        out = Vector2{f[0], f[1]};
      else
        out = Vector3{f[0], f[1], f[2]};
    } else if constexpr (std::is_same_v<M, Color>) {
      if (v.is_string()) return Color::TryParseHtmlString(v.get<std::string>().c_str(), out);
      if (!v.is_array() || v.size() != 4) return false;
      for (auto& c : v)
        if (!c.is_number()) return false;
      out = Color(v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>());
    } else if constexpr (std::is_same_v<M, std::shared_ptr<Sprite>>) {
      // A sprite key, drawn as an Image's sprite key is; null clears it.
      if (v.is_null()) {
        out = nullptr;
        return true;
      }
      if (!v.is_string()) return false;
      out = LoadSprite(v.get<std::string>());
    } else if constexpr (IsVector<M>::value) {
      if (!v.is_array()) return false;
      M list;
      for (auto& e : v) {
        typename M::value_type item{};
        if (!AssignScalar(item, e)) return false;
        list.push_back(std::move(item));
      }
      out = std::move(list);
    } else {
      static_assert(sizeof(M) == 0,
                    "only scalars, vectors, colours, sprites and lists of them can be set from a prefab");
    }
    return true;
  }

 private:
  template <class X>
  struct IsVector : std::false_type {};
  template <class X, class A>
  struct IsVector<std::vector<X, A>> : std::true_type {};
  static std::shared_ptr<Sprite> LoadSprite(const std::string& key);
  static ClassInfo* Add(const std::string& name, std::type_index type, Factory f);
  template <class W>
  static W* Resolve(GameObject* go) {
    if (!go) return nullptr;
    if constexpr (std::is_same_v<W, GameObject>)
      return go;
    else if constexpr (std::is_same_v<W, Transform>)
      return go->transform();
    else if constexpr (std::is_same_v<W, RectTransform>)
      return go->rectTransform();
    else
      return go->GetComponent<W>();
  }
  template <class W>
  static std::string WidgetName() {
    if constexpr (std::is_same_v<W, GameObject>)
      return "GameObject";
    else if constexpr (std::is_same_v<W, Transform>)
      return "Transform";
    else if constexpr (std::is_same_v<W, RectTransform>)
      return "RectTransform";
    else
      return TypeName(typeid(W));
  }
  static std::string TypeName(const std::type_info& t);
};

// Layouts as data: a JSON tree of objects with rect values, engine components and script
// components (see README.md beside this file). Templates are detached; Instantiate clones them.
class PrefabLoader {
 public:
  static std::unique_ptr<GameObject> BuildFromJson(const std::string& jsonText, const std::string& prefabName,
                                                   std::string& error);
  static std::unique_ptr<GameObject> BuildFromFile(const std::string& path, std::string& error);
  // assets/prefabs/<KEY>.json; empty for keys that would leave that folder.
  static std::string PathForKey(const std::string& key);
  // Cached template by key; null with `error` set when it can't be built.
  static const GameObject* Load(const std::string& key, std::string* error = nullptr);
  static GameObject* Instantiate(const std::string& key, Transform* parent = nullptr, std::string* error = nullptr);
  // Keys of every prefab file (for tests and tools).
  static std::vector<std::string> AllKeys();
  static void ClearCache();
};

}  // namespace engine
