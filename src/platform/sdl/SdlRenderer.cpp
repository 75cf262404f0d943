/*
 * Paints a scene through an SDL renderer: world sprites from far to near, then interface objects,
 * then an optional text panel. Draw stores the view first, because the other steps convert
 * coordinates through it, then gathers both lists and hands their entries to the sprite and widget
 * methods. With a software renderer it also skips frames whose signature is unchanged, leaves out
 * hidden layers and blits copies made at the drawn size; otherwise SDL scales and turns the
 * textures while drawing. Vertex, index and tile lists are members reused as scratch space, so
 * their contents hold only until the next method refills them.
 */
#include "SdlRenderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

#include "Button.h"
#include "Camera.h"
#include "Engine.h"
#include "Image.h"
#include "RectLayout.h"
#include "SceneObject.h"
#include "SdlBlend.h"
#include "Slider.h"
#include "SpriteRenderer.h"
#include "Text.h"
#include "UiEvents.h"

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
// Past this many tiles a material is drawn as its colour: a mistaken tiling must not stall a frame.
constexpr float kMaxTiles = 4096.0f;
// A copy this large is taken for a picture drawn at one size (a backdrop, the road's tile).
constexpr int64_t kLargeCopyPixels = 256 * 1024;

// Clamping comes before the cast, so a value such as 1.2 gives 255 and does not wrap round.
// Rounding is to the nearest step: 0.5 gives 127.5 and so 128.
Uint8 Channel(float v) {
  return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

SDL_Color ToSdl(const Color& c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

// Scales the colour channels to 55 percent and keeps alpha, so a dimmed widget is darker but no
// more see-through. The product is computed as int, so 242 * 11 does not overflow a byte; 242
// becomes 133.
SDL_Color Dim(SDL_Color c, bool dim) {
  if (!dim) return c;
  auto half = [](Uint8 v) { return static_cast<Uint8>(v * 11 / 20); };
  return {half(c.r), half(c.g), half(c.b), c.a};
}

// SDL refuses texture coordinates outside 0..1, even by a rounding error.
SDL_FPoint Uv(float u, float v) { return {std::clamp(u, 0.0f, 1.0f), std::clamp(v, 0.0f, 1.0f)}; }

SDL_FPoint Add(SDL_FPoint a, SDL_FPoint b) { return {a.x + b.x, a.y + b.y}; }
SDL_FPoint Mul(SDL_FPoint a, float s) { return {a.x * s, a.y * s}; }

// The mods are state kept in the texture. Cached textures are shared between draws, so set them
// before each copy or the colour of the previous user shows.
void Modulate(SDL_Texture* texture, SDL_Color c) {
  SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(texture, c.a);
}

// FNV-1a over the bytes of what a frame draws.
class Hash {
 public:
  // Hashes the raw bytes of the value, hence the check that it is trivially copyable. Equality
  // here is equality of bytes: 0.0f and -0.0f hash differently, which costs at worst a needless
  // redraw.
  template <class T>
  void Add(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    Bytes(&value, sizeof value);
  }
  // The length goes in first, so that "ab" followed by "c" does not feed the same bytes as "a"
  // followed by "bc".
  void Add(const std::string& text) {
    Add(text.size());
    Bytes(text.data(), text.size());
  }
  uint64_t Value() const { return h_; }

 private:
  // The multiplication is meant to wrap modulo 2^64, which is well defined for unsigned integers.
  void Bytes(const void* data, size_t n) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h_ = (h_ ^ b[i]) * 1099511628211ull;
  }
  uint64_t h_ = 14695981039346656037ull;
};

// Slider colours at full strength; DrawSlider passes them through Dim.
constexpr SDL_Color kTrack{42, 49, 66, 255};
constexpr SDL_Color kTrackFill{242, 193, 78, 255};
constexpr SDL_Color kHandle{232, 236, 244, 255};
constexpr SDL_Color kHandleRim{11, 14, 20, 255};
}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, const AssetCatalog& assets, Log& log)
    : renderer_(renderer),
      textures_(renderer, assets, log),
      copies_(renderer),
      fonts_(renderer, log) {
  // When the query fails the flag stays false, and drawing takes the path that lets SDL do the
  // scaling and turning.
  SDL_RendererInfo info{};
  software_ = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

// The signature describes the scene and not the textures, so emptying the caches would not by
// itself make Draw see a difference. Textures are fetched again by name or text as the next
// drawing asks for them.
void SdlRenderer::ResetTextures() {
  Invalidate();
  textures_.Clear();
  copies_.Clear();
  fonts_.Clear();
}

// Logical y runs up and drawable y runs down, so the top left corner is taken from Min.x and
// Max.y. That keeps width and height positive.
SDL_FRect SdlRenderer::ToDrawable(const Rect& logical) const {
  Vector2 topLeft = view_.LogicalToDrawable({logical.Min.x, logical.Max.y});
  Vector2 bottomRight = view_.LogicalToDrawable({logical.Max.x, logical.Min.y});
  return {topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
}

// Returns false when the picture on screen is still right and nothing was drawn, true when a frame
// was painted. It does not present the frame itself.
bool SdlRenderer::Draw(Engine& engine, const Letterbox& view, const std::string& overlay) {
  view_ = view;
  const Letterbox::Area& vp = view_.Viewport();
  // The edges are rounded and the size is their difference. X 10.4 with width 100.2 gives edges 10
  // and 111, so 101 pixels; rounding the width alone would give 100 and lose the last column.
  int x0 = static_cast<int>(std::lround(vp.X)), y0 = static_cast<int>(std::lround(vp.Y));
  int x1 = static_cast<int>(std::lround(vp.X + vp.Width));
  int y1 = static_cast<int>(std::lround(vp.Y + vp.Height));
  const SDL_Rect clip{x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};

  // Both lists must be complete before Signature, which hashes them, and before the search for a
  // covering layer.
  CollectWorld(engine);
  ui_ = UiEvents::DrawOrder(engine.GetWorld());
  // A still screen (the garage while no one touches it) costs a hash a frame, not a picture.
  if (software_) {
    // The valid flag keeps the first frame from being compared with a signature that was not
    // computed yet.
    const uint64_t signature = Signature(overlay);
    if (drawnValid_ && signature == drawn_) return false;
    drawn_ = signature;
    drawnValid_ = true;
  }
  // In software every pixel costs: what the nearest layer covering the whole view hides is not
  // drawn. Under a full-screen panel nothing of the world, under the road no background.
  size_t worldFrom = 0, uiFrom = 0;
  // `world` is cleared only when an interface object hides the sprites. `covered` is set by either
  // kind of layer and also spares the background fill.
  bool world = true, covered = false;
  if (software_) {
    // Searched from the front backwards, so the first hit hides the most. With five objects and a
    // covering one at index 3, only 3 and 4 are drawn and no sprite at all.
    for (size_t i = ui_.size(); i-- > 0;) {
      if (UiCovers(*ui_[i], clip)) {
        uiFrom = i;
        world = false;
        covered = true;
        break;
      }
    }
    // Runs only if no interface object covers the view. A covering sprite hides the sprites before
    // it; the interface is still drawn from its start.
    for (size_t i = items_.size(); !covered && i-- > 0;) {
      if (SpriteCovers(*items_[i].Sprite, clip)) {
        worldFrom = i;
        covered = true;
      }
    }
  }

  SDL_RenderSetClipRect(renderer_, nullptr);
  // Without blending, the bar colour replaces what the last frame left there.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_Color bar = ToSdl(BarColor);
  SDL_SetRenderDrawColor(renderer_, bar.r, bar.g, bar.b, 255);
  if (software_) {
    // Only the bars: the view is filled below.
    const int w = view_.DrawableWidth(), h = view_.DrawableHeight();
    // Top and bottom strips take the full width, the side strips only the rows between, so none
    // overlap. A drawable of 800 x 600 with a view of 800 x 450 at y 75 gets two strips of 75
    // rows, and the side strips have no width and are skipped.
    const SDL_Rect bars[4] = {{0, 0, w, clip.y},
                              {0, clip.y + clip.h, w, h - clip.y - clip.h},
                              {0, clip.y, clip.x, clip.h},
                              {clip.x + clip.w, clip.y, w - clip.x - clip.w, clip.h}};
    for (const SDL_Rect& b : bars)
      if (b.w > 0 && b.h > 0) SDL_RenderFillRect(renderer_, &b);
  } else {
    // SDL clears the whole target whatever the clip is, so this paints the bars too.
    SDL_RenderClear(renderer_);
  }
  // Keeps sprites that reach past the view off the bars.
  SDL_RenderSetClipRect(renderer_, &clip);
  // A covering layer writes each pixel of the view itself, so the fill would be wasted.
  if (!covered) {
    SDL_Color back = ToSdl(BackgroundColor);
    SDL_SetRenderDrawColor(renderer_, back.r, back.g, back.b, 255);
    SDL_RenderFillRect(renderer_, &clip);
  }

  // Fills and untextured geometry take the renderer's blend mode, so the methods below count on
  // this one. That is why FillRect sets it again after an opaque fill.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  if (world)
    for (size_t i = worldFrom; i < items_.size(); ++i) DrawSprite(*items_[i].Sprite);
  for (size_t i = uiFrom; i < ui_.size(); ++i) DrawUiObject(*ui_[i]);
  SDL_RenderSetClipRect(renderer_, nullptr);
  if (!overlay.empty()) DrawOverlay(overlay);
  // Reached only by painted frames; a skipped frame returned earlier and does not count as a frame
  // for these caches.
  textures_.EndFrame();
  copies_.EndFrame();
  return true;
}

// Hashes the values the picture is made from, in draw order, so a change of order counts as well.
// A property that starts to influence drawing has to be added here too, or in software a change to
// it alone leaves the old picture standing.
uint64_t SdlRenderer::Signature(const std::string& overlay) const {
  Hash h;
  const Letterbox::Area& vp = view_.Viewport();
  h.Add(vp);
  h.Add(view_.DrawableWidth());
  h.Add(view_.DrawableHeight());
  h.Add(overlay);
  for (const WorldItem& item : items_) {
    const SpriteRenderer& sprite = *item.Sprite;
    const Transform& t = sprite.Object().GetTransform();
    h.Add(t.Position());
    h.Add(t.Rotation());
    h.Add(t.LossyScale());
    h.Add(sprite.Size);
    h.Add(sprite.Tint);
    h.Add(sprite.Picture.Name);
    if (const Material* m = sprite.Material.get()) {
      h.Add(m->Texture.Name);
      h.Add(m->Tiling);
      h.Add(m->MainTextureOffset);
    }
  }
  // Follows the conditions of DrawUiObject: no layout means nothing is drawn, and a disabled
  // component adds nothing, so switching one on or off changes the bytes that are hashed.
  for (const SceneObject* o : ui_) {
    auto* layout = o->GetComponent<RectLayout>();
    if (!layout) continue;
    h.Add(layout->ScreenRect());
    h.Add(o->GetTransform().Rotation());
    if (auto* image = o->GetComponent<Image>(); image && image->Enabled) {
      // The resolved colour is hashed rather than its parts. Fade and button state therefore count
      // only once they move an 8-bit channel, which is when the picture changes.
      h.Add(ImageColor(*image, *o));
      h.Add(image->Picture.Name);
      h.Add(image->Fill);
      h.Add(image->FillAmount);
      h.Add(image->PreserveAspect);
    }
    if (auto* slider = o->GetComponent<Slider>(); slider && slider->Enabled) {
      h.Add(slider->NormalizedValue());
      h.Add(slider->Interactable);
    }
    if (auto* text = o->GetComponent<Text>(); text && text->Enabled) {
      h.Add(text->Value);
      h.Add(text->Color);
      h.Add(text->FadeAlpha);
      h.Add(text->FontSize);
      h.Add(text->Bold);
      h.Add(text->Align);
    }
    // Marks the end of an object, so that values cannot shift from one object to its neighbour
    // unnoticed.
    h.Add('|');
  }
  return h.Value();
}

// Areas are in logical coordinates and go through the view stored by the last Draw, so call this
// after a Draw with the current view.
void SdlRenderer::DrawBoxes(const std::vector<WatchPause::Box>& boxes) {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  for (const WatchPause::Box& box : boxes) {
    const SDL_FRect rect = ToDrawable(box.Area);
    const SDL_Color fill = ToSdl(box.Fill);
    if (fill.a > 0) {
      SDL_SetRenderDrawColor(renderer_, fill.r, fill.g, fill.b, fill.a);
      SDL_RenderFillRectF(renderer_, &rect);
    }
    if (box.Label.empty()) continue;
    // A temporary Text lets DrawText do the fitting and placing; fields not set here keep their
    // defaults, alignment among them.
    Text label;
    label.Value = box.Label;
    label.FontSize = box.FontSize;
    label.Bold = box.Bold;
    label.Color = box.Ink;
    DrawText(label, rect);
  }
}

void SdlRenderer::DrawOverlay(const std::string& text) {
  const Letterbox::Area& vp = view_.Viewport();
  // Follows the view's scale but stops at 10 pixels: scale 2 gives 26, while scale 0.5 would give
  // 7 and is raised to 10.
  const int pixelSize = std::max(10, static_cast<int>(std::lround(13.0f * view_.Scale())));
  // Line by line, each at its own width: the panel is as wide as the longest line, a corner of
  // the screen rather than a strip over the game's top bar.
  std::vector<SdlFonts::Rendered> lines;
  int width = 0, height = 0;
  // A missing newline is turned into the text's end before 1 is added, so the last line ends the
  // loop. In "a\n\nb" the empty middle line has end equal to from and takes no height.
  for (size_t from = 0; from < text.size();) {
    const size_t end = std::min(text.find('\n', from), text.size());
    if (end > from) {
      SdlFonts::Rendered line =
          fonts_.Get(text.substr(from, end - from), pixelSize, false, 0, 0, Text::Alignment::Left);
      if (line.Texture) {
        lines.push_back(line);
        width = std::max(width, line.Width);
        height += line.Height;
      }
    }
    from = end + 1;
  }
  // With no usable line, for instance without a font, no empty panel is drawn.
  if (lines.empty()) return;
  const float pad = std::round(static_cast<float>(pixelSize) * 0.4f);
  const float x = std::round(vp.X + pad), y = std::round(vp.Y + pad);
  SDL_FRect panel{x, y, static_cast<float>(width) + 2 * pad, static_cast<float>(height) + 2 * pad};
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  FillRect(panel, {0, 0, 0, 176});
  float top = y + pad;
  for (const SdlFonts::Rendered& line : lines) {
    SDL_FRect dst{x + pad, top, static_cast<float>(line.Width), static_cast<float>(line.Height)};
    // String textures are cached and may still carry the colour of another draw, so plain white is
    // set explicitly.
    Modulate(line.Texture, {255, 255, 255, 255});
    SDL_RenderCopyF(renderer_, line.Texture, nullptr, &dst);
    top += static_cast<float>(line.Height);
  }
}

// Rebuilds the list from scratch. The entries hold plain pointers into the world, so they are good
// only while its objects stay alive.
void SdlRenderer::CollectWorld(Engine& engine) {
  items_.clear();
  const auto& objects = engine.GetWorld().Objects();
  for (size_t i = 0; i < objects.size(); ++i) {
    SceneObject* o = objects[i];
    if (o->IsDestroyed()) continue;
    auto* sprite = o->GetComponent<SpriteRenderer>();
    if (!sprite || !sprite->Enabled || !o->ActiveInHierarchy()) continue;
    items_.push_back({o->GetTransform().Position().z, sprite->SortingOrder, i, sprite});
  }
  // Far (large z) first, so nearer sprites cover them.
  std::sort(items_.begin(), items_.end(), [](const WorldItem& a, const WorldItem& b) {
    // Depth decides first, then the sorting order, where the higher one is drawn later and so on
    // top. The list position settles ties: std::sort is not stable, and without it equal sprites
    // could swap places between frames.
    if (a.Depth != b.Depth) return a.Depth > b.Depth;
    if (a.Order != b.Order) return a.Order < b.Order;
    return a.Index < b.Index;
  });
}

// Works out where a sprite lands on the drawable. On false there is nothing to see and `p` may be
// only partly filled, so callers must not read it.
bool SdlRenderer::Place(const SpriteRenderer& sprite, Placement& p) const {
  const Transform& t = sprite.Object().GetTransform();
  const Vector3 position = t.Position();
  const Vector3 scale = t.LossyScale();
  const float ppu = Camera::PixelsPerUnit * view_.Scale();
  // Signed: a negative scale flips.
  p.W = sprite.Size.x * scale.x * ppu;
  p.H = sprite.Size.y * scale.y * ppu;
  // A zero or non-finite size is refused here, which spares later steps from dividing by it or
  // rounding it to an integer.
  if (p.W == 0.0f || p.H == 0.0f || !std::isfinite(p.W) || !std::isfinite(p.H)) return false;
  p.Tint = ToSdl(sprite.Tint);
  if (p.Tint.a == 0) return false;
  const Vector2 c = view_.LogicalToDrawable(Camera::WorldToScreen(position.XY()));
  // Half the diagonal is the radius of a circle holding the sprite at whatever angle it has: 300 x
  // 400 gives 250. The test may keep a sprite that just misses the view, but does not drop a
  // visible one.
  const float reach = 0.5f * std::hypot(p.W, p.H);
  const Letterbox::Area& vp = view_.Viewport();
  if (c.x + reach < vp.X || c.x - reach > vp.X + vp.Width || c.y + reach < vp.Y ||
      c.y - reach > vp.Y + vp.Height)
    return false;
  p.Rotation = t.Rotation();
  const float radians = p.Rotation * kPi / 180.0f;
  const float cs = std::cos(radians), sn = std::sin(radians);
  // The object's axes on the drawable (y down), scaled to the sprite's size.
  p.AxisX = {cs * p.W, -sn * p.W};
  // With W 100, H 50 and a rotation of 90 degrees, AxisX is about (0, -100) and AxisY about (-50,
  // 0): a counter-clockwise quarter turn as seen on screen.
  p.AxisY = {-sn * p.H, -cs * p.H};
  p.Centre = {c.x, c.y};
  return true;
}

// Tells whether the sprite will write each pixel of the view with opaque colour. A false answer
// only costs extra drawing, but a wrong true would leave stale pixels, since Draw then skips the
// background. Sizes and rounding therefore have to stay the same as in DrawSprite and DrawTiled.
bool SdlRenderer::SpriteCovers(const SpriteRenderer& sprite, const SDL_Rect& clip) {
  Placement p;
  if (!Place(sprite, p) || p.Tint.a != 255) return false;
  if (sprite.Material && !sprite.Material->Texture.Empty()) {
    // Only upright sprites are drawn from the tile plan, so only for them does the plan describe
    // the pixels written.
    if (!Upright(p.AxisX, p.AxisY)) return false;
    // Half of both axes back from the centre is the bottom left corner, the origin that PlanTiles
    // expects.
    const SDL_FPoint origin = Add(p.Centre, Mul(Add(p.AxisX, p.AxisY), -0.5f));
    TilePlan plan;
    return TilesFit(*sprite.Material) &&
           PlanTiles(*sprite.Material, origin, p.AxisX.x, -p.AxisY.y, plan) && plan.Tile.Opaque &&
           plan.Whole && Contains(plan.Area, clip);
  }
  if (p.Rotation != 0.0f) return false;
  const float aw = std::abs(p.W), ah = std::abs(p.H);
  SdlSpriteCopies::Copy copy =
      CopyOf(sprite.Picture.Name, aw, ah, static_cast<int>(std::lround(aw)),
             static_cast<int>(std::lround(ah)), 0.0f, Flip(p));
  if (!copy.Texture || !copy.Opaque) return false;
  const SDL_Rect at{static_cast<int>(std::lround(p.Centre.x - copy.Width * 0.5f)),
                    static_cast<int>(std::lround(p.Centre.y - copy.Height * 0.5f)), copy.Width,
                    copy.Height};
  return Contains(at, clip);
}

// Tries the ways of drawing in turn: a tiled material, in software a copy at the drawn size, a
// texture scaled by SDL, and last a plain quad in the tint when no texture can be had.
void SdlRenderer::DrawSprite(const SpriteRenderer& sprite) {
  Placement p;
  if (!Place(sprite, p)) return;
  if (sprite.Material && !sprite.Material->Texture.Empty()) {
    DrawTiled(sprite, p.Centre, p.AxisX, p.AxisY, p.Tint);
    return;
  }
  const float aw = std::abs(p.W), ah = std::abs(p.H);
  const SDL_RendererFlip flip = Flip(p);
  // The engine turns counter-clockwise with y up; SDL turns clockwise with y down.
  if (software_) {
    SdlSpriteCopies::Copy copy =
        CopyOf(sprite.Picture.Name, aw, ah, static_cast<int>(std::lround(aw)),
               static_cast<int>(std::lround(ah)), -p.Rotation, flip);
    if (copy.Texture) {
      // Centred by the copy's own size rather than the sprite's, so the copy's middle stays on the
      // sprite's centre.
      DrawCopy(copy, p.Tint, static_cast<int>(std::lround(p.Centre.x - copy.Width * 0.5f)),
               static_cast<int>(std::lround(p.Centre.y - copy.Height * 0.5f)));
      return;
    }
  }
  // Asked for with positive sizes; the sign of W and H lives on only in `flip`.
  if (SDL_Texture* texture = textures_.Get(sprite.Picture.Name, aw, ah)) {
    Modulate(texture, p.Tint);
    SDL_FRect dst{p.Centre.x - aw * 0.5f, p.Centre.y - ah * 0.5f, aw, ah};
    SDL_RenderCopyExF(renderer_, texture, nullptr, &dst, -p.Rotation, nullptr, flip);
    return;
  }
  SDL_FPoint origin = Add(p.Centre, Mul(Add(p.AxisX, p.AxisY), -0.5f));
  Quad(nullptr, origin, p.AxisX, p.AxisY, p.Tint);
}

// A negative size means mirrored. Both flags can be set together, and the cast is needed because
// combining enumerators gives an int.
SDL_RendererFlip SdlRenderer::Flip(const Placement& p) {
  return static_cast<SDL_RendererFlip>((p.W < 0.0f ? SDL_FLIP_HORIZONTAL : 0) |
                                       (p.H < 0.0f ? SDL_FLIP_VERTICAL : 0));
}

// The comparison is exact on purpose. Rotation 0 gives a sine of exactly 0, while 360 degrees
// gives a tiny remainder and goes to the geometry, which can draw it at an angle. Mirrored sprites
// fail as well, because tile plans know no flips.
bool SdlRenderer::Upright(SDL_FPoint axisX, SDL_FPoint axisY) {
  return axisX.y == 0.0f && axisY.x == 0.0f && axisX.x > 0.0f && axisY.y < 0.0f;
}

// Shared edges count as contained.
bool SdlRenderer::Contains(const SDL_Rect& outer, const SDL_Rect& inner) {
  return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.w >= inner.x + inner.w &&
         outer.y + outer.h >= inner.y + inner.h;
}

// One cell is added per axis because an offset can cut one more: tiling 2.5 from offset 0.7 runs
// to 3.2 and touches four cells, 0 to 3. At the limit, 63 x 63 repeats give 64 * 64 = 4096 and
// still fit. Zero tiling is refused, so callers can divide by it afterwards.
bool SdlRenderer::TilesFit(const Material& m) {
  const float tx = std::abs(m.Tiling.x), ty = std::abs(m.Tiling.y);
  return tx > 0.0f && ty > 0.0f && (std::ceil(tx) + 1.0f) * (std::ceil(ty) + 1.0f) <= kMaxTiles;
}

// The raster size chooses the texture to start from, and width and height are the copy's size in
// pixels. An empty result means the picture has no texture. A copy of 512 x 512 just counts as
// large; the product is taken in 64 bits so that big sizes do not overflow.
SdlSpriteCopies::Copy SdlRenderer::CopyOf(const std::string& name, float rasterWidth,
                                          float rasterHeight, int width, int height, float degrees,
                                          SDL_RendererFlip flip) {
  // A large picture (a backdrop, the road's tile) is drawn at one size, upright: once its copy
  // is made, the picture rasterised for it is not kept beside it.
  const bool large = static_cast<int64_t>(width) * height >= kLargeCopyPixels &&
                     SdlSpriteCopies::Step(degrees) == 0;
  // Looked up before the texture is asked for. The texture was dropped once the copy existed, so
  // asking first would rasterise the large picture again for each draw.
  if (large)
    if (SdlSpriteCopies::Copy made = copies_.Find(name, width, height, degrees, flip); made.Texture)
      return made;
  SDL_Texture* texture = textures_.Get(name, rasterWidth, rasterHeight);
  if (!texture) return {};
  SdlSpriteCopies::Copy copy = copies_.Get(name, texture, width, height, degrees, flip);
  // Dropped only if the copy was made; otherwise the texture is still needed for the fallback.
  if (large && copy.Texture) textures_.Drop(name, rasterWidth, rasterHeight);
  return copy;
}

// Fetches the picture at the size of one repeat: a side of 600 pixels with tiling 3 asks for 200.
// Taking the length of each axis makes this independent of rotation. Null makes DrawTiled fall
// back to a plain quad.
SDL_Texture* SdlRenderer::TileTexture(const Material& m, SDL_FPoint axisX, SDL_FPoint axisY) {
  if (!TilesFit(m)) return nullptr;
  const float tx = std::abs(m.Tiling.x), ty = std::abs(m.Tiling.y);
  const float tileW = std::hypot(axisX.x, axisX.y) / tx, tileH = std::hypot(axisY.x, axisY.y) / ty;
  return textures_.Get(m.Texture.Name, tileW, tileH);
}

void SdlRenderer::DrawTiled(const SpriteRenderer& sprite, SDL_FPoint centre, SDL_FPoint axisX,
                            SDL_FPoint axisY, SDL_Color tint) {
  const Material& m = *sprite.Material;
  const float tx = std::abs(m.Tiling.x), ty = std::abs(m.Tiling.y);
  SDL_FPoint origin = Add(centre, Mul(Add(axisX, axisY), -0.5f));
  // Upright, in software: copies of one tile at its drawn size, a few large blits.
  if (software_ && Upright(axisX, axisY) && TilesFit(m)) {
    TilePlan plan;
    if (PlanTiles(m, origin, axisX.x, -axisY.y, plan)) {
      // Tinted may return another texture than the one it was given, so the blend mode has to be
      // set on its result.
      SDL_Texture* tile =
          Tinted(plan.Tile.Texture, plan.Tile.Tint, plan.Tile.Width, plan.Tile.Height, tint);
      SDL_SetTextureBlendMode(
          tile, plan.Tile.Opaque && tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      for (const auto& [src, dst] : tiles_) SDL_RenderCopy(renderer_, tile, &src, &dst);
      return;
    }
  }
  SDL_Texture* texture = TileTexture(m, axisX, axisY);
  if (!texture) {
    Quad(nullptr, origin, axisX, axisY, tint);
    return;
  }
  Modulate(texture, tint);
  vertices_.clear();
  indices_.clear();
  // The texture coordinate runs from the offset to offset + tiling across the sprite; it is cut
  // at whole repeats because SDL's geometry does not wrap.
  auto segments = [](float from, float span, auto&& emit) {
    // Calls `emit` once per piece, with its start and end as fractions of the sprite and as
    // texture coordinates within one repeat. Offset 0.25 with tiling 2 gives the pieces 0.25 to 1,
    // 1 to 2 and 2 to 2.25; the first spans 0 to 0.375 of the sprite. The small tolerance keeps
    // rounding errors from producing a sliver.
    float to = from + span;
    for (float a = from; a < to - 1e-6f;) {
      // A value a hair below a whole number counts as that number; otherwise the next cut would
      // lie almost on `a` and the loop would hardly advance.
      float cell = std::floor(a + 1e-6f);
      float b = std::min(to, cell + 1.0f);
      emit((a - from) / span, (b - from) / span, a - cell, b - cell);
      a = b;
    }
  };
  segments(m.MainTextureOffset.x, tx, [&](float px0, float px1, float u0, float u1) {
    segments(m.MainTextureOffset.y, ty, [&](float py0, float py1, float v0, float v1) {
      SDL_FPoint o = Add(origin, Add(Mul(axisX, px0), Mul(axisY, py0)));
      SDL_FPoint u = Mul(axisX, px1 - px0), v = Mul(axisY, py1 - py0);
      // Texture rows run top down; the sprite's v runs bottom up.
      SDL_FPoint uvs[4] = {Uv(u0, 1 - v0), Uv(u1, 1 - v0), Uv(u1, 1 - v1), Uv(u0, 1 - v1)};
      SDL_FPoint corners[4] = {o, Add(o, u), Add(Add(o, u), v), Add(o, v)};
      // Read before the four corners are added, so that the indices point at this piece's own
      // vertices.
      int base = static_cast<int>(vertices_.size());
      // The tint goes into the vertices because SDL's geometry ignores a texture's colour and
      // alpha mod.
      for (int i = 0; i < 4; ++i) vertices_.push_back({corners[i], tint, uvs[i]});
      for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
    });
  });
  SDL_RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()),
                     indices_.data(), static_cast<int>(indices_.size()));
}

// Returns a texture that is ready to copy in `color`, with its mods already set. In software a
// tinted copy spares SDL from multiplying each pixel at each draw. Without one the colour mod does
// the work.
SDL_Texture* SdlRenderer::Tinted(SDL_Texture* texture, SdlTint* tint, int width, int height,
                                 SDL_Color color) {
  constexpr SDL_Color kPlain{255, 255, 255, 255};
  if (software_ && tint && !SdlTint::IsPlain(color)) {
    if (SDL_Texture* baked = tint->Get(renderer_, texture, width, height, color, copies_.Frame())) {
      // The colour is already in the pixels of this copy, so a mod on top would apply it twice.
      Modulate(baked, kPlain);
      return baked;
    }
  }
  Modulate(texture, color);
  return texture;
}

void SdlRenderer::DrawCopy(const SdlSpriteCopies::Copy& copy, SDL_Color color, int x, int y) {
  // The blend mode also stays with the texture, so it is set both ways for each draw, and on the
  // texture that is really copied.
  SDL_Texture* texture = Tinted(copy.Texture, copy.Tint, copy.Width, copy.Height, color);
  // Opaque pixels need no blending: a straight copy of the rows.
  SDL_SetTextureBlendMode(texture,
                          copy.Opaque && color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  const SDL_Rect dst{x, y, copy.Width, copy.Height};
  SDL_RenderCopy(renderer_, texture, nullptr, &dst);
}

// Lays out the blits for an upright tiled sprite and leaves them in tiles_ as pairs of source and
// target. TilesFit must hold beforehand: it rules out division by zero and bounds the list. On
// false there is no copy of the exact tile size, tiles_ still holds old entries, and the caller
// must draw another way.
bool SdlRenderer::PlanTiles(const Material& m, SDL_FPoint bottomLeft, float width, float height,
                            TilePlan& plan) {
  const float tx = std::abs(m.Tiling.x), ty = std::abs(m.Tiling.y);
  const int tileW = static_cast<int>(std::lround(width / tx));
  const int tileH = static_cast<int>(std::lround(height / ty));
  // Rasterised at the size TileTexture asks for, upright.
  plan.Tile = CopyOf(m.Texture.Name, width / tx, height / ty, tileW, tileH, 0.0f, SDL_FLIP_NONE);
  if (!plan.Tile.Texture || plan.Tile.Width != tileW || plan.Tile.Height != tileH) return false;
  // As the geometry: segments cut at whole repeats; edges rounded once, so that neighbours meet
  // without a seam.
  const float fromX = m.MainTextureOffset.x, fromY = m.MainTextureOffset.y;
  // Lists the cut positions only: offset 0.9 with tiling 1.5 gives 0.9, 1, 2 and 2.4.
  auto edges = [](float from, float span, std::vector<float>& out) {
    out.clear();
    const float to = from + span;
    out.push_back(from);
    for (float a = std::floor(from + 1e-6f) + 1.0f; a < to - 1e-6f; a += 1.0f) out.push_back(a);
    out.push_back(to);
  };
  edges(fromX, tx, xs_);
  edges(fromY, ty, ys_);
  auto screenX = [&](float a) {
    return static_cast<int>(std::lround(bottomLeft.x + (a - fromX) / tx * width));
  };
  // Subtracts, because v grows upwards and drawable y downwards. The last entry of ys_ is
  // therefore the top edge.
  auto screenY = [&](float a) {
    return static_cast<int>(std::lround(bottomLeft.y - (a - fromY) / ty * height));
  };
  tiles_.clear();
  plan.Whole = true;
  const int left = screenX(xs_.front()), right = screenX(xs_.back());
  const int top = screenY(ys_.back()), bottom = screenY(ys_.front());
  plan.Area = {left, top, right - left, bottom - top};
  for (size_t i = 0; i + 1 < xs_.size(); ++i) {
    const float cell = std::floor(xs_[i] + 1e-6f);
    const int x0 = screenX(xs_[i]), x1 = screenX(xs_[i + 1]);
    // First texture column of the cell. It differs from 0 only where the sprite starts inside a
    // repeat: a start at 0.25 with a 200 pixel tile gives 50.
    const int u0 = static_cast<int>(std::lround((xs_[i] - cell) * static_cast<float>(tileW)));
    for (size_t j = 0; j + 1 < ys_.size(); ++j) {
      // For a top piece from 2 to 2.25 and a tile 100 pixels high, vTop becomes (1 - 0.25) * 100 =
      // 75, so the tile's bottom quarter is used.
      const float row = std::floor(ys_[j] + 1e-6f);
      const int yTop = screenY(ys_[j + 1]), yBottom = screenY(ys_[j]);
      // Texture rows run top down; v runs bottom up.
      const int vTop =
          static_cast<int>(std::lround((1.0f - (ys_[j + 1] - row)) * static_cast<float>(tileH)));
      // A cell can be a pixel larger than the tile. Width 1000 with tiling 3 has edges at 0, 333,
      // 667 and 1000 but a tile of 333, so the middle cell is 334 wide. The minimum keeps the
      // source inside the texture, and the blit stretches it by that pixel.
      SDL_Rect src{u0, vTop, std::min(x1 - x0, tileW - u0), std::min(yBottom - yTop, tileH - vTop)};
      SDL_Rect dst{x0, yTop, x1 - x0, yBottom - yTop};
      // A cell that rounds to no pixels leaves no gap, so Whole stays as it is.
      if (dst.w <= 0 || dst.h <= 0) continue;
      // A sliver with no texture left leaves its pixels to what is under the road.
      if (src.w <= 0 || src.h <= 0) {
        // Makes SpriteCovers answer false, so that whatever lies beneath is drawn and shows in the
        // gap.
        plan.Whole = false;
        continue;
      }
      tiles_.emplace_back(src, dst);
    }
  }
  return true;
}

// `u` and `v` are the edges leaving the origin to the right and upwards, so turned and mirrored
// quads work too. Without a texture the quad is plain colour.
void SdlRenderer::Quad(SDL_Texture* texture, SDL_FPoint origin, SDL_FPoint u, SDL_FPoint v,
                       SDL_Color color, SDL_FPoint uv0, SDL_FPoint uv1) {
  // origin is the bottom-left of the picture: texture row uv1.y.
  SDL_Vertex quad[4] = {{origin, color, Uv(uv0.x, uv1.y)},
                        {Add(origin, u), color, Uv(uv1.x, uv1.y)},
                        {Add(Add(origin, u), v), color, Uv(uv1.x, uv0.y)},
                        {Add(origin, v), color, Uv(uv0.x, uv0.y)}};
  static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(renderer_, texture, quad, 4, kIndices, 6);
}

void SdlRenderer::DrawUiObject(const SceneObject& o) {
  auto* layout = o.GetComponent<RectLayout>();
  if (!layout) return;
  SDL_FRect rect = ToDrawable(layout->ScreenRect());
  // Later steps divide by this width and height, for the aspect ratio and for the radial fill's
  // texture coordinates.
  if (rect.w <= 0.0f || rect.h <= 0.0f) return;
  // The order is the stacking within one object: image, slider, then text on top.
  if (auto* image = o.GetComponent<Image>(); image && image->Enabled) DrawImage(*image, o, rect);
  if (auto* slider = o.GetComponent<Slider>(); slider && slider->Enabled) DrawSlider(*slider, rect);
  if (auto* text = o.GetComponent<Text>(); text && text->Enabled) DrawText(*text, rect);
}

// Shared by Signature, UiCovers and DrawImage so that they agree on the colour. The fade is
// applied first and the button's tint on top of it.
SDL_Color SdlRenderer::ImageColor(const Image& image, const SceneObject& object) {
  Color c = image.Color;
  c.a *= image.FadeAlpha;
  if (auto* button = object.GetComponent<Button>(); button && button->Enabled)
    c = button->Tinted(c);
  return ToSdl(c);
}

// The interface counterpart of SpriteCovers, with the same duty to answer true only when the whole
// view is overwritten. Partly filled images are ruled out even at full amount.
bool SdlRenderer::UiCovers(const SceneObject& o, const SDL_Rect& clip) {
  auto* image = o.GetComponent<Image>();
  if (!image || !image->Enabled || image->Fill != Image::FillKind::None ||
      ImageColor(*image, o).a != 255)
    return false;
  auto* layout = o.GetComponent<RectLayout>();
  if (!layout) return false;
  const SDL_FRect r = ToDrawable(layout->ScreenRect());
  if (r.w <= 0.0f || r.h <= 0.0f) return false;
  const std::string& name = image->Picture.Name;
  if (name.empty()) {
    // The software renderer's fill keeps the whole pixels the rectangle starts in and spans.
    const SDL_Rect px{static_cast<int>(r.x), static_cast<int>(r.y),
                      std::max(static_cast<int>(r.w), 1), std::max(static_cast<int>(r.h), 1)};
    return Contains(px, clip);
  }
  // A picture covers when its copy, at the size and place DrawImage gives it, does.
  if (image->PreserveAspect || o.GetTransform().Rotation() != 0.0f) return false;
  const SDL_Rect px = PixelRect(r);
  // Asks for the same copy as DrawImage, with the same arguments, so the answer concerns the
  // pixels drawn later.
  SdlSpriteCopies::Copy copy = CopyOf(name, r.w, r.h, px.w, px.h, 0.0f, SDL_FLIP_NONE);
  return copy.Texture && copy.Opaque && Contains(px, clip);
}

// Rounds edges like the clip in Draw, so that rectangles sharing an edge meet without gap or
// overlap. A very thin one can come out with width or height 0.
SDL_Rect SdlRenderer::PixelRect(const SDL_FRect& r) {
  const int x0 = static_cast<int>(std::lround(r.x)), y0 = static_cast<int>(std::lround(r.y));
  return {x0, y0, static_cast<int>(std::lround(r.x + r.w)) - x0,
          static_cast<int>(std::lround(r.y + r.h)) - y0};
}

void SdlRenderer::DrawImage(const Image& image, const SceneObject& object, const SDL_FRect& area) {
  const SDL_Color color = ImageColor(image, object);
  if (color.a == 0) return;
  SDL_FRect r = area;
  const std::string& name = image.Picture.Name;
  if (image.PreserveAspect && !name.empty()) {
    float aspect = textures_.Aspect(name);
    // Fits the picture inside the area and centres it. An area of 200 x 100 with aspect 1 is too
    // wide, so the width becomes 100 and x moves by 50.
    if (r.w / r.h > aspect) {
      float w = r.h * aspect;
      r.x += (r.w - w) * 0.5f;
      r.w = w;
    } else {
      float h = r.w / aspect;
      r.y += (r.h - h) * 0.5f;
      r.h = h;
    }
  }
  if (image.Fill == Image::FillKind::None && !name.empty() && software_) {
    // Whole pixels from a copy at the drawn size: a plain blit instead of a filtered one.
    const SDL_Rect px = PixelRect(r);
    SdlSpriteCopies::Copy copy = CopyOf(name, r.w, r.h, px.w, px.h, 0.0f, SDL_FLIP_NONE);
    if (copy.Texture) {
      DrawCopy(copy, color, px.x, px.y);
      return;
    }
  }
  SDL_Texture* texture = name.empty() ? nullptr : textures_.Get(name, r.w, r.h);
  if (texture) Modulate(texture, color);
  const float f = std::clamp(image.FillAmount, 0.0f, 1.0f);
  const SDL_FPoint bottomLeft{r.x, r.y + r.h};
  switch (image.Fill) {
    case Image::FillKind::None:
      // Without a texture, whether unnamed or not available, the area is filled with the colour.
      if (texture) {
        // A turned widget (a spinner) turns about its centre; y is down on screen.
        const float angle = object.GetTransform().Rotation();
        if (angle != 0.0f)
          SDL_RenderCopyExF(renderer_, texture, nullptr, &r, -angle, nullptr, SDL_FLIP_NONE);
        else
          SDL_RenderCopyF(renderer_, texture, nullptr, &r);
      } else {
        FillRect(r, color);
      }
      break;
    case Image::FillKind::Horizontal:
      // Quad and texture are cut by the same share, so the picture is uncovered and not squeezed:
      // 0.25 of 200 pixels draws 50 pixels with u from 0 to 0.25.
      if (f > 0.0f) Quad(texture, bottomLeft, {r.w * f, 0}, {0, -r.h}, color, {0, 0}, {f, 1});
      break;
    case Image::FillKind::Vertical:
      // Grows from the bottom: a fill of 0.25 shows the texture from v 0.75 to 1, its lowest
      // quarter.
      if (f > 0.0f) Quad(texture, bottomLeft, {r.w, 0}, {0, -r.h * f}, color, {0, 1 - f}, {1, 1});
      break;
    case Image::FillKind::Radial:
      if (f > 0.0f) RadialFill(texture, r, f, color);
      break;
  }
}

// Builds a triangle fan round the centre whose rim follows the rectangle. Half of a square has rim
// angles of 0, 45, 135 and 180 degrees, which makes three triangles.
void SdlRenderer::RadialFill(SDL_Texture* texture, const SDL_FRect& r, float amount,
                             SDL_Color color) {
  const float hw = r.w * 0.5f, hh = r.h * 0.5f;
  const SDL_FPoint c{r.x + hw, r.y + hh};
  const float end = amount * 2.0f * kPi;
  // Clockwise from the top; the corners are where the boundary turns, so they bound the fan.
  const float corner = std::atan2(hw, hh);
  // Six suffice: the start, up to four corners and the end.
  float angles[6];
  int n = 0;
  angles[n++] = 0.0f;
  for (float a : {corner, kPi - corner, kPi + corner, 2.0f * kPi - corner})
    if (a < end) angles[n++] = a;
  angles[n++] = end;
  auto vertex = [&](SDL_FPoint p) {
    return SDL_Vertex{p, color, Uv((p.x - r.x) / r.w, (p.y - r.y) / r.h)};
  };
  vertices_.clear();
  indices_.clear();
  vertices_.push_back(vertex(c));
  for (int i = 0; i < n; ++i) {
    // Angle 0 points up and a quarter turn points right, which is clockwise with y down.
    float dx = std::sin(angles[i]), dy = -std::cos(angles[i]);
    // Distance from the centre to the rectangle's side in this direction, the nearer of the two
    // candidates. A direction parallel to a pair of sides does not meet them, so the huge value
    // leaves the choice to the other pair.
    float reach = std::min(std::abs(dx) > 1e-6f ? hw / std::abs(dx) : 1e30f,
                           std::abs(dy) > 1e-6f ? hh / std::abs(dy) : 1e30f);
    vertices_.push_back(vertex({c.x + dx * reach, c.y + dy * reach}));
    // The centre is vertex 0, so angle i sits at vertex i + 1 and each triangle joins it to the
    // one before.
    if (i > 0) indices_.insert(indices_.end(), {0, i, i + 1});
  }
  SDL_RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()),
                     indices_.data(), static_cast<int>(indices_.size()));
}

void SdlRenderer::DrawText(const Text& text, const SDL_FRect& rect) {
  if (text.Value.empty()) return;
  Color c = text.Color;
  c.a *= text.FadeAlpha;
  const SDL_Color color = ToSdl(c);
  if (color.a == 0) return;
  // The size is scaled to drawable pixels and so is the box, so wrapping and shrinking are decided
  // at the size really drawn.
  const int pixelSize = static_cast<int>(std::lround(text.FontSize * view_.Scale()));
  SdlFonts::Rendered drawn =
      fonts_.Get(text.Value, pixelSize, text.Bold, static_cast<int>(std::lround(rect.w)),
                 static_cast<int>(std::lround(rect.h)), text.Align);
  if (!drawn.Texture) return;
  // Centred unless the alignment says otherwise.
  float x = rect.x + (rect.w - static_cast<float>(drawn.Width)) * 0.5f;
  if (text.Align == Text::Alignment::Left) x = rect.x;
  if (text.Align == Text::Alignment::Right) x = rect.x + rect.w - static_cast<float>(drawn.Width);
  float y = rect.y + (rect.h - static_cast<float>(drawn.Height)) * 0.5f;
  // Whole pixels keep the glyphs as sharp as they were rasterised.
  SDL_FRect dst{std::round(x), std::round(y), static_cast<float>(drawn.Width),
                static_cast<float>(drawn.Height)};
  SDL_RenderCopyF(renderer_, Tinted(drawn.Texture, drawn.Tint, drawn.Width, drawn.Height, color),
                  nullptr, &dst);
}

void SdlRenderer::FillRect(const SDL_FRect& r, SDL_Color color) {
  // See-through, in software: SDL blends a fill a pixel at a time, which under the scene's fade
  // is the whole view; our blend draws the same pixels four at a time.
  if (software_ && color.a != 255 && !SDL_GetRenderTarget(renderer_)) {
    // Only when drawing goes to the window itself, because the blend writes straight to the
    // window's surface.
    if (SDL_Window* window = SDL_RenderGetWindow(renderer_)) {
      // Drawn where SDL's fill would be: the whole pixels it starts in and spans, in the clip.
      const SDL_Rect px{static_cast<int>(r.x), static_cast<int>(r.y),
                        std::max(static_cast<int>(r.w), 1), std::max(static_cast<int>(r.h), 1)};
      SDL_Rect clip{}, area = px, viewport{};
      SDL_RenderGetViewport(renderer_, &viewport);
      if (SDL_RenderIsClipEnabled(renderer_)) SDL_RenderGetClipRect(renderer_, &clip);
      // SDL's rectangles are relative to the viewport but the surface starts at the window's
      // corner; the two agree only for a viewport at the origin.
      if (viewport.x == 0 && viewport.y == 0) {
        // `clip` stays empty while clipping is off, and then the rectangle is used whole. If there
        // is a clip and it misses the rectangle, there is nothing to draw.
        if (!SDL_RectEmpty(&clip) && !SDL_IntersectRect(&px, &clip, &area)) return;
        // What SDL has queued lands first.
        SDL_RenderFlush(renderer_);
        // On false the ordinary SDL fill below does the work.
        if (SdlBlend::Fill(SDL_GetWindowSurface(window), area, color)) return;
      }
    }
  }
  // Opaque: written, not blended, which is the same pixels at a fraction of the cost.
  if (color.a == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
  SDL_RenderFillRectF(renderer_, &r);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

// A square bar has both end centres in the same place, so the two half circles close into a
// circle.
void SdlRenderer::FillCircle(SDL_FPoint centre, float radius, SDL_Color color) {
  FillRoundBar({centre.x - radius, centre.y - radius, 2 * radius, 2 * radius}, color);
}

void SdlRenderer::FillRoundBar(const SDL_FRect& r, SDL_Color color) {
  // A stadium: the rectangle with half circles for ends, as one convex fan so that a
  // translucent colour blends once.
  const float radius = std::min(r.w, r.h) * 0.5f;
  // Expects a bar at least as wide as it is tall; a taller one comes out as a circle of its width
  // at mid-height.
  if (radius <= 0.0f) return;
  // Segments per half circle grow with the radius within bounds: radius 8 gets 6, radius 20 gets
  // 10 and radius 100 gets 32.
  const int steps = std::clamp(static_cast<int>(radius / 2.0f), 6, 32);
  const SDL_FPoint left{r.x + radius, r.y + r.h * 0.5f};
  const SDL_FPoint right{r.x + r.w - radius, r.y + r.h * 0.5f};
  vertices_.clear();
  indices_.clear();
  vertices_.push_back({{(left.x + right.x) * 0.5f, left.y}, color, {0, 0}});
  auto arc = [&](SDL_FPoint c, float from) {
    for (int i = 0; i <= steps; ++i) {
      float a = from + kPi * static_cast<float>(i) / static_cast<float>(steps);
      vertices_.push_back(
          {{c.x + radius * std::cos(a), c.y + radius * std::sin(a)}, color, {0, 0}});
    }
  };
  // The right end runs from top to bottom and the left end from bottom to top, so the points form
  // one ring in order, and the straight sides appear between the arcs.
  arc(right, -kPi * 0.5f);
  arc(left, kPi * 0.5f);
  const int ring = static_cast<int>(vertices_.size()) - 1;
  // The modulo closes the ring: with 22 rim points the last triangle joins point 22 to point 1.
  for (int i = 1; i <= ring; ++i) indices_.insert(indices_.end(), {0, i, i % ring + 1});
  SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()),
                     indices_.data(), static_cast<int>(indices_.size()));
}

// Paints from back to front: track, filled part, rim, handle. The value is clamped, so the handle
// cannot leave the track.
void SdlRenderer::DrawSlider(const Slider& slider, const SDL_FRect& r) {
  const bool dim = !slider.Interactable;
  const float value = std::clamp(slider.NormalizedValue(), 0.0f, 1.0f);
  const float radius = std::min(r.h * 0.5f, r.w * 0.5f);
  const float trackH = std::max(4.0f, r.h * 0.3f);
  const float cy = r.y + r.h * 0.5f;
  // The handle stays inside the rectangle at both ends.
  const float left = r.x + radius, right = r.x + r.w - radius;
  // For a rectangle of 200 x 20 the radius is 10, so the handle's centre runs from 10 to 190 and
  // lies at 100 for a value of 0.5.
  const float hx = left + (right - left) * value;
  FillRoundBar({r.x, cy - trackH * 0.5f, r.w, trackH}, Dim(kTrack, dim));
  if (hx > r.x) FillRoundBar({r.x, cy - trackH * 0.5f, hx - r.x, trackH}, Dim(kTrackFill, dim));
  FillCircle({hx, cy}, radius, Dim(kHandleRim, dim));
  // The smaller disc leaves a ring of the rim colour visible, 1.8 pixels wide at radius 10.
  FillCircle({hx, cy}, radius * 0.82f, Dim(kHandle, dim));
}
