/*
 * Reads scene-file fields in two stages. While a file loads, a type's Prepare checks the JSON
 * value and turns it into a maker; at each instantiation the maker gets the BindContext and
 * returns the C++ value. Plain values and assets are settled at load and only copied later, object
 * and component references keep a node number to look up among the new objects, and arrays hold
 * one maker for each element. Bad input ends in PrepareContext::Fail, which throws, so no maker
 * has JSON left to check. A type without a specialization does not compile, as the primary
 * template has no body.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "Assets.h"
#include "Color.h"
#include "ComponentRef.h"
#include "ObjectTree.h"
#include "PrepareContext.h"
#include "SceneObject.h"
#include "Template.h"
#include "Vector3.h"

/// Turns a field's value in a scene file into a maker of the C++ value, checked at load time.
/// References are kept as node numbers and resolved per instance.
template <class V, class Enable = void>
struct FieldCodec;

// One maker serves every instance made from the file, so it may run many times and must not use up
// what it captured. std::function also requires those captures to be copyable.
template <class V>
using FieldMaker = std::function<V(BindContext&)>;

namespace field_detail {
template <class V>
FieldMaker<V> Constant(V v) {
  // Each call returns a fresh copy: instances get strings of their own, but copies of a shared_ptr
  // lead to the same object.
  return [v](BindContext&) { return v; };
}
/// A number within a float's range; none for anything else. Not a quiet infinity: every float
/// the game reads from a file wants a finite value.
inline std::optional<float> FiniteFloat(const nlohmann::json& j) {
  if (!j.is_number()) return std::nullopt;
  const double value = j.get<double>();
  // Compared before narrowing, since a double beyond float's range has no defined conversion: 1e39
  // gives none. The negated form turns away a NaN too, for which every comparison is false.
  if (!(std::abs(value) <= static_cast<double>(std::numeric_limits<float>::max())))
    return std::nullopt;
  return static_cast<float>(value);
}
// Integers count as numbers here, so 3 reads as 3.0f. With the type tested first, an empty result
// can only mean the range, and each failure gets its own message.
inline float Number(const nlohmann::json& j, const PrepareContext& ctx) {
  if (!j.is_number()) ctx.Fail("expected a number, got " + std::string(j.type_name()));
  const auto value = FiniteFloat(j);
  if (!value) ctx.Fail("number out of range (the largest is 3.4e38)");
  return *value;
}
inline int Int(const nlohmann::json& j, const PrepareContext& ctx) {
  // A number written with a fraction is refused even when it is whole: 2.0 is stored as a float,
  // not as an integer.
  if (!j.is_number_integer()) ctx.Fail("expected an integer, got " + std::string(j.type_name()));
  constexpr int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  // The parser stores non-negative integers as unsigned, and one above the int64 range would turn
  // negative if read as signed, so each kind is compared in its own type. 3000000000 is unsigned
  // and above 2147483647, so it fails; -5 takes the signed branch and passes.
  const bool fits = j.is_number_unsigned() ? j.get<uint64_t>() <= static_cast<uint64_t>(hi)
                                           : j.get<int64_t>() >= lo && j.get<int64_t>() <= hi;
  if (!fits)
    ctx.Fail("integer " + j.dump() + " is out of range (" + std::to_string(lo) + " to " +
             std::to_string(hi) + ")");
  return j.get<int>();
}
// By value: callers may hand in a converted temporary.
inline std::string String(const nlohmann::json& j, const PrepareContext& ctx) {
  if (!j.is_string()) ctx.Fail("expected a string, got " + std::string(j.type_name()));
  return j.get<std::string>();
}
}  // namespace field_detail

template <>
struct FieldCodec<int> {
  static FieldMaker<int> Prepare(const nlohmann::json& j, const PrepareContext& ctx) {
    return field_detail::Constant(field_detail::Int(j, ctx));
  }
};

template <>
struct FieldCodec<float> {
  static FieldMaker<float> Prepare(const nlohmann::json& j, const PrepareContext& ctx) {
    return field_detail::Constant(field_detail::Number(j, ctx));
  }
};

template <>
struct FieldCodec<bool> {
  static FieldMaker<bool> Prepare(const nlohmann::json& j, const PrepareContext& ctx) {
    if (!j.is_boolean()) ctx.Fail("expected true or false, got " + std::string(j.type_name()));
    return field_detail::Constant(j.get<bool>());
  }
};

template <>
struct FieldCodec<std::string> {
  static FieldMaker<std::string> Prepare(const nlohmann::json& j, const PrepareContext& ctx) {
    return field_detail::Constant(field_detail::String(j, ctx));
  }
};

/// Colours are [r, g, b] or [r, g, b, a] (0 to 1) or "#rrggbb" / "#rrggbbaa".
Color ParseColor(const nlohmann::json& j, const PrepareContext& ctx);
Vector3 ParseVector(const nlohmann::json& j, const PrepareContext& ctx);

template <>
struct FieldCodec<Color> {
  static FieldMaker<Color> Prepare(const nlohmann::json& j, const PrepareContext& ctx) {
    return field_detail::Constant(ParseColor(j, ctx));
  }
};

template <>
struct FieldCodec<Vector3> {
  static FieldMaker<Vector3> Prepare(const nlohmann::json& j, const PrepareContext& ctx) {
    return field_detail::Constant(ParseVector(j, ctx));
  }
};

template <>
struct FieldCodec<Vector2> {
  // Shares the Vector3 parser, so it accepts the same forms and reports the same errors; z is
  // dropped.
  static FieldMaker<Vector2> Prepare(const nlohmann::json& j, const PrepareContext& ctx) {
    return field_detail::Constant(ParseVector(j, ctx).XY());
  }
};

/// An object of the same file, by path; null leaves it none.
template <>
struct FieldCodec<ObjectRef> {
  static FieldMaker<ObjectRef> Prepare(const nlohmann::json& j, const PrepareContext& ctx) {
    if (j.is_null()) return field_detail::Constant(ObjectRef());
    // The path is looked up once, at load, where an unknown one still fails with the field's name.
    // The maker only indexes by node, so the tree's objects must all exist before it runs.
    int node = ctx.ResolvePath(field_detail::String(j, ctx));
    return [node](BindContext& b) { return b.Object(node)->Ref(); };
  }
};

/// A component of an object of the same file, by the object's path; the object must have one.
template <class C>
struct FieldCodec<ComponentRef<C>> {
  static FieldMaker<ComponentRef<C>> Prepare(const nlohmann::json& j, const PrepareContext& ctx) {
    if (j.is_null()) return field_detail::Constant(ComponentRef<C>());
    const std::string path = field_detail::String(j, ctx);
    int node = ctx.ResolvePath(path);
    // Tested at load, while the path is at hand for the message; the maker does not look at
    // whether GetComponent found anything.
    if (!ctx.NodeHas(node, std::type_index(typeid(C))))
      ctx.Fail("object \"" + path + "\" has no component of the type this field needs");
    return [node](BindContext& b) {
      SceneObject* o = b.Object(node);
      return ComponentRef<C>(o->Ref(), o->template GetComponent<C>());
    };
  }
};

template <>
struct FieldCodec<Template> {
  static FieldMaker<Template> Prepare(const nlohmann::json& j, const PrepareContext& ctx) {
    if (j.is_null()) return field_detail::Constant(Template());
    return field_detail::Constant(ctx.LoadTemplate(field_detail::String(j, ctx)));
  }
};

template <>
struct FieldCodec<Sprite> {
  static FieldMaker<Sprite> Prepare(const nlohmann::json& j, const PrepareContext& ctx) {
    if (j.is_null()) return field_detail::Constant(Sprite());
    return field_detail::Constant(ctx.FindSprite(field_detail::String(j, ctx)));
  }
};

template <>
struct FieldCodec<Sound> {
  static FieldMaker<Sound> Prepare(const nlohmann::json& j, const PrepareContext& ctx) {
    if (j.is_null()) return field_detail::Constant(Sound());
    return field_detail::Constant(ctx.FindSound(field_detail::String(j, ctx)));
  }
};

template <>
struct FieldCodec<std::shared_ptr<Material>> {
  // All instances share the one Material found at load, so a change made through one of them shows
  // in the others.
  static FieldMaker<std::shared_ptr<Material>> Prepare(const nlohmann::json& j,
                                                       const PrepareContext& ctx) {
    if (j.is_null()) return field_detail::Constant(std::shared_ptr<Material>());
    return field_detail::Constant(ctx.FindMaterial(field_detail::String(j, ctx)));
  }
};

template <class E>
struct FieldCodec<std::vector<E>> {
  // Elements go through their own codec, so arrays may nest or hold references, and one bad
  // element fails the whole field. An empty array gives an empty vector, but null is refused,
  // unlike for a reference.
  static FieldMaker<std::vector<E>> Prepare(const nlohmann::json& j, const PrepareContext& ctx) {
    if (!j.is_array()) ctx.Fail("expected an array, got " + std::string(j.type_name()));
    std::vector<FieldMaker<E>> makers;
    for (const auto& e : j) makers.push_back(FieldCodec<E>::Prepare(e, ctx));
    return [makers](BindContext& b) {
      std::vector<E> out;
      out.reserve(makers.size());
      for (const auto& m : makers) out.push_back(m(b));
      return out;
    };
  }
};
