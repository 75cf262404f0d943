#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "FieldCodec.h"
#include "ObjectTree.h"
#include "SceneScript.h"

/// What the loader knows of a script class: how to make one, its editor fields by name and the
/// operations a button or slider may call.
class ScriptClass {
 public:
  using Argument = std::variant<std::monostate, int, bool, float>;
  enum class ArgumentKind { None, Int, Bool, Float };

  struct FieldInfo {
    std::string Name;
    std::function<FieldSetter(const nlohmann::json&, const PrepareContext&)> Prepare;
  };
  struct OperationInfo {
    std::string Name;
    ArgumentKind Kind = ArgumentKind::None;
    std::function<void(SceneScript&, const Argument&)> Call;
  };

  ScriptClass(std::string name, std::type_index type,
              std::function<std::unique_ptr<SceneScript>()> make)
      : Name(std::move(name)), Type(type), Make(std::move(make)) {}

  std::string Name;
  std::type_index Type;
  std::function<std::unique_ptr<SceneScript>()> Make;
  /// Whether the class has its own OnFrame / OnFixedStep: the frame loop visits only those.
  bool HasOnFrame = true;
  bool HasOnFixedStep = true;
  /// How far into an instance its frame hooks read: the hook pass asks for a script's second
  /// cache line only when they reach into it. The instance's size unless the class declares
  /// `static constexpr size_t HotBytes` (its fields past that are read only on rarer events).
  size_t HotBytes = 0;
  std::vector<FieldInfo> Fields;
  std::vector<OperationInfo> Operations;

  const FieldInfo* FindField(const std::string& name) const;
  const OperationInfo* FindOperation(const std::string& name) const;
};

/// Declares a script class's fields and operations, once, next to the class.
template <class T>
class ScriptClassBuilder {
 public:
  explicit ScriptClassBuilder(ScriptClass& c) : class_(c) {}

  template <class V>
  ScriptClassBuilder& Field(std::string name, V T::*member) {
    class_.Fields.push_back(
        {std::move(name),
         [member](const nlohmann::json& j, const PrepareContext& ctx) -> FieldSetter {
           FieldMaker<V> make = FieldCodec<V>::Prepare(j, ctx);
           return [member, make](SceneScript& s, BindContext& b) {
             static_cast<T&>(s).*member = make(b);
           };
         }});
    return *this;
  }

  ScriptClassBuilder& Operation(std::string name, void (T::*op)()) {
    class_.Operations.push_back(
        {std::move(name), ScriptClass::ArgumentKind::None,
         [op](SceneScript& s, const ScriptClass::Argument&) { (static_cast<T&>(s).*op)(); }});
    return *this;
  }
  ScriptClassBuilder& Operation(std::string name, void (T::*op)(int)) {
    return Add(std::move(name), ScriptClass::ArgumentKind::Int, op);
  }
  ScriptClassBuilder& Operation(std::string name, void (T::*op)(bool)) {
    return Add(std::move(name), ScriptClass::ArgumentKind::Bool, op);
  }
  ScriptClassBuilder& Operation(std::string name, void (T::*op)(float)) {
    return Add(std::move(name), ScriptClass::ArgumentKind::Float, op);
  }
  /// An operation that calls `op` with `bound`; the scene passes nothing. For a family of
  /// buttons that differ only by what they pass (a car's number, a boost and its level), so that
  /// each needs no function of its own.
  template <class A>
  ScriptClassBuilder& Operation(std::string name, void (T::*op)(A),
                                std::type_identity_t<std::decay_t<A>> bound) {
    class_.Operations.push_back(
        {std::move(name), ScriptClass::ArgumentKind::None,
         [op, bound = std::move(bound)](SceneScript& s, const ScriptClass::Argument&) {
           (static_cast<T&>(s).*op)(bound);
         }});
    return *this;
  }

 private:
  template <class A>
  ScriptClassBuilder& Add(std::string name, ScriptClass::ArgumentKind kind, void (T::*op)(A)) {
    class_.Operations.push_back(
        {std::move(name), kind, [op](SceneScript& s, const ScriptClass::Argument& arg) {
           const A* a = std::get_if<A>(&arg);
           (static_cast<T&>(s).*op)(a ? *a : A{});
         }});
    return *this;
  }

  ScriptClass& class_;
};
