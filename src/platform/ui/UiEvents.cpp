/*
 * Routes pointer and key input to buttons and sliders. DrawOrder flattens the active canvases into
 * a back-to-front list, HitTest searches it from the front, and the callers climb from the object
 * hit to the nearest enabled control. Update remembers that control between frames, in pressed_
 * for a button or dragging_ for a slider, until the release clears both. Hovering is worked out
 * last, after any click has run.
 */
#include "UiEvents.h"

#include <algorithm>

#include "Button.h"
#include "Canvas.h"
#include "Graphic.h"
#include "Input.h"
#include "RectLayout.h"
#include "SceneObject.h"
#include "Slider.h"
#include "World.h"

namespace {
void Collect(SceneObject* o, std::vector<SceneObject*>& out) {
  // Returning before the children are visited hides the whole subtree of an inactive or destroyed
  // object.
  if (o->IsDestroyed() || !o->ActiveSelf()) return;
  out.push_back(o);
  for (SceneObject* c : o->Children()) Collect(c, out);
}

bool Inside(SceneObject* o, Vector2 p) {
  auto* layout = o->GetComponent<RectLayout>();
  return layout && layout->ScreenRect().Contains(p);
}
}  // namespace

std::vector<SceneObject*> UiEvents::DrawOrder(const World& world) {
  std::vector<std::pair<int, SceneObject*>> canvases;
  for (SceneObject* o : world.Objects())
    if (auto* c = o->GetComponent<Canvas>();
        c && c->Enabled && !o->IsDestroyed() && o->ActiveInHierarchy())
      canvases.push_back({c->SortOrder, o});
  // A stable sort keeps canvases of equal SortOrder in the world's order, so what is on top does
  // not vary between calls.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<SceneObject*> out;
  for (auto& [order, o] : canvases) Collect(o, out);
  return out;
}

SceneObject* UiEvents::HitTest(const World& world, Vector2 screen) {
  auto order = DrawOrder(world);
  // Backwards, because what is drawn last lies on top.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    auto* g = (*it)->GetComponent<Graphic>();
    // A slider draws its own track and handle, so it takes presses without a graphic of its own.
    auto* s = (*it)->GetComponent<Slider>();
    bool takes = (g && g->Enabled && g->RaycastTarget) || (s && s->Enabled);
    if (takes && Inside(*it, screen)) return *it;
  }
  return nullptr;
}

bool UiEvents::ClickKey(const World& world, const std::string& key) {
  auto order = DrawOrder(world);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    auto* b = (*it)->GetComponent<Button>();
    if (!b || !b->Enabled || !b->Interactable || b->Key != key) continue;
    auto* layout = (*it)->GetComponent<RectLayout>();
    if (!layout) continue;
    // A button under a pop-up's backdrop is out of reach for the key as for a finger.
    for (SceneObject* o = HitTest(world, layout->ScreenRect().Center()); o; o = o->Parent()) {
      if (o == *it) {
        b->Click();
        return true;
      }
      // Another enabled button nearer to the hit object would take the press, so this one is out
      // of reach and the search moves on to the next candidate.
      if (auto* other = o->GetComponent<Button>(); other && other->Enabled) break;
    }
  }
  return false;
}

void UiEvents::Update(World& world, Input& input) {
  // The back press is consumed only when a button took it; otherwise it stays in the input.
  if (input.BackPressed() && ClickKey(world, "back")) input.TakeBack();
  if (input.PausePressed()) ClickKey(world, "pause");
  Vector2 p = input.PointerPosition();
  if (input.PointerPressed()) {
    pressed_ = {};
    dragging_ = {};
    for (SceneObject* o = HitTest(world, p); o; o = o->Parent()) {
      if (auto* b = o->GetComponent<Button>(); b && b->Enabled) {
        if (b->Interactable) {
          pressed_ = ComponentRef<Button>(o->Ref(), b);
          b->Pressed = true;
        }
        // Stops even when the button is not interactable, so a disabled button absorbs the press
        // and no control further up gets it.
        break;
      }
      if (auto* s = o->GetComponent<Slider>(); s && s->Enabled) {
        if (s->Interactable) dragging_ = ComponentRef<Slider>(o->Ref(), s);
        break;
      }
    }
  }
  // Also runs in the frame of the press, so the value jumps to the pointer at once. On a slider
  // 200 wide starting at x 100, a pointer at 150 gives 0.25; past the ends the fraction is
  // clamped.
  if (Slider* s = dragging_.Get(); s && input.PointerHeld() && s->Interactable) {
    if (auto* layout = s->Object().GetComponent<RectLayout>()) {
      Rect r = layout->ScreenRect();
      float w = r.Size().x;
      if (w > 0.0f) s->SetNormalizedValue((p.x - r.Min.x) / w);
    }
  }
  // A pressed button looks pressed while the pointer is over it, as the release would click it.
  if (Button* b = pressed_.Get(); b && input.PointerHeld()) b->Pressed = Inside(&b->Object(), p);
  if (input.PointerReleased()) {
    if (Button* b = pressed_.Get()) {
      // Cleared before Click, as a listener may destroy the button; nothing touches it afterwards.
      b->Pressed = false;
      if (Inside(&b->Object(), p)) b->Click();
    }
    pressed_ = {};
    dragging_ = {};
  }
  Hover(world, input);
}

void UiEvents::Hover(World& world, const Input& input) {
  ComponentRef<Button> now;
  if (input.Hovering()) {
    for (SceneObject* o = HitTest(world, input.PointerPosition()); o; o = o->Parent()) {
      if (auto* b = o->GetComponent<Button>(); b && b->Enabled) {
        if (b->Interactable) now = ComponentRef<Button>(o->Ref(), b);
        break;
      }
      // A slider in between ends the climb as it does for a press, so a button behind it is not
      // shown as hovered.
      if (auto* s = o->GetComponent<Slider>(); s && s->Enabled) break;
    }
  }
  // Compares the live objects, so the flags change only when the pointer moves on to another
  // button or off one.
  if (now.Get() == hovered_.Get()) return;
  if (Button* b = hovered_.Get()) b->Hovered = false;
  if (Button* b = now.Get()) b->Hovered = true;
  hovered_ = now;
}
