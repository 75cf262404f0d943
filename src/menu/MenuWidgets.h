#pragma once

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "Button.h"
#include "ComponentRef.h"
#include "Image.h"
#include "ObjectRef.h"
#include "SceneObject.h"
#include "Text.h"

// Small null-safe steps the garage's pages repeat on their widgets. A reference the scene left
// unset, or an array shorter than the page expects, makes the step do nothing.
namespace menu_widgets {

template <class T>
const T* At(const std::vector<T>& items, int index) {
  if (index < 0 || static_cast<size_t>(index) >= items.size()) return nullptr;
  return &items[static_cast<size_t>(index)];
}

inline SceneObject* Get(const ObjectRef& o) { return o.Get(); }
inline SceneObject* Get(const ObjectRef* o) { return o ? o->Get() : nullptr; }

inline void SetShown(SceneObject* o, bool shown) {
  if (o) o->SetActive(shown);
}
inline void SetShown(const ObjectRef& o, bool shown) { SetShown(o.Get(), shown); }

inline SceneObject* Child(SceneObject* o, std::string_view path) {
  return o ? o->FindChild(path) : nullptr;
}

inline Image* ImageOf(SceneObject* o) { return o ? o->GetComponent<Image>() : nullptr; }

inline void Tint(Image* image, const Color& color) {
  if (image) image->Color = color;
}
inline void Tint(SceneObject* o, const Color& color) { Tint(ImageOf(o), color); }
inline void Tint(const ComponentRef<Image>* image, const Color& color) {
  if (image) Tint(image->Get(), color);
}

inline void SetImageEnabled(SceneObject* o, bool enabled) {
  if (Image* i = ImageOf(o)) i->Enabled = enabled;
}

inline void SetPressable(SceneObject* o, bool pressable) {
  if (Button* b = o ? o->GetComponent<Button>() : nullptr) b->Interactable = pressable;
}

inline void SetText(Text* text, const std::string& value) {
  if (text) text->Value = value;
}
inline void SetText(const ComponentRef<Text>& text, const std::string& value) {
  SetText(text.Get(), value);
}

/// A balance or counter plus an amount, held at the int range instead of wrapping.
inline int AddClamped(int value, long long amount) {
  const long long sum = static_cast<long long>(value) + amount;
  if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(sum);
}

}  // namespace menu_widgets
