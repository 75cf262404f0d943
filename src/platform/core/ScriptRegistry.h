#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

#include "ScriptClass.h"

/// Script classes by name, filled at start-up before anything loads; read-only afterwards, so
/// the background loader may read it.
class ScriptRegistry {
 public:
  /// T declares its fields with `static void Describe(ScriptClassBuilder<T>&)`.
  template <class T>
  void Register(const std::string& name) {
    auto c = std::make_unique<ScriptClass>(name, std::type_index(typeid(T)),
                                           [] { return std::make_unique<T>(); });
    // A class that keeps the base's empty hook has nothing for the frame loop to call.
    c->HasOnFrame = !std::is_same_v<decltype(&T::OnFrame), decltype(&SceneScript::OnFrame)>;
    c->HasOnFixedStep =
        !std::is_same_v<decltype(&T::OnFixedStep), decltype(&SceneScript::OnFixedStep)>;
    if constexpr (requires { T::HotBytes; }) {
      // With 4-byte pointers (the browser's) a class may be smaller than its share: all hot.
      static_assert(sizeof(void*) < 8 || T::HotBytes <= sizeof(T),
                    "HotBytes is a share of the instance");
      c->HotBytes = std::min(T::HotBytes, sizeof(T));
    } else
      c->HotBytes = sizeof(T);
    ScriptClassBuilder<T> builder(*c);
    T::Describe(builder);
    classes_[name] = std::move(c);
  }
  const ScriptClass* Find(const std::string& name) const;
  size_t Count() const { return classes_.size(); }

 private:
  std::map<std::string, std::unique_ptr<ScriptClass>> classes_;
};
