/*
 * Draws one frame: the bars, the viewport's background, the world's sprites from far to near, then
 * the widgets over them. Draw stores the letterbox in view_, which the other methods read to turn
 * logical units into drawable pixels, so DrawOverlay needs a Draw before it. Textures come from
 * textures_, strings from fonts_, and a software renderer also takes ready-sized copies from
 * copies_ to blit without filtering. vertices_ and indices_ are scratch buffers that a shape
 * clears, fills and submits before the next one starts.
 */
#include "SdlRenderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Button.h"
#include "Camera.h"
#include "Engine.h"
#include "Image.h"
#include "RectLayout.h"
#include "SceneObject.h"
#include "Slider.h"
#include "SpriteRenderer.h"
#include "Text.h"
#include "UiEvents.h"

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
// Past this many tiles a material is drawn as its colour: a mistaken tiling must not stall a frame.
constexpr float kMaxTiles = 4096.0f;

Uint8 Channel(float v) {
  return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

SDL_Color ToSdl(const Color& c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

// Takes the colour to 55 percent and keeps the alpha: 200 becomes 200 * 11 / 20 = 110. The product
// is computed as int, so it does not overflow a byte.
SDL_Color Dim(SDL_Color c, bool dim) {
  if (!dim) return c;
  auto half = [](Uint8 v) { return static_cast<Uint8>(v * 11 / 20); };
  return {half(c.r), half(c.g), half(c.b), c.a};
}

// SDL refuses texture coordinates outside 0..1, even by a rounding error.
SDL_FPoint Uv(float u, float v) { return {std::clamp(u, 0.0f, 1.0f), std::clamp(v, 0.0f, 1.0f)}; }

SDL_FPoint Add(SDL_FPoint a, SDL_FPoint b) { return {a.x + b.x, a.y + b.y}; }
SDL_FPoint Mul(SDL_FPoint a, float s) { return {a.x * s, a.y * s}; }

// Colour and alpha mod stay on a texture after the draw, and cached textures are shared between
// draws, so both must be set before a copy.
void Modulate(SDL_Texture* texture, SDL_Color c) {
  SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(texture, c.a);
}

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
  // If the query fails, the renderer counts as accelerated and the copies are not used.
  SDL_RendererInfo info{};
  software_ = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

// All three caches hold textures tied to the renderer, so they go together; later draws fill them
// again.
void SdlRenderer::ResetTextures() {
  textures_.Clear();
  copies_.Clear();
  fonts_.Clear();
}

// Logical y runs up and drawable y down, so the top left corner comes from Min.x and Max.y, and
// the height comes out positive.
SDL_FRect SdlRenderer::ToDrawable(const Rect& logical) const {
  Vector2 topLeft = view_.LogicalToDrawable({logical.Min.x, logical.Max.y});
  Vector2 bottomRight = view_.LogicalToDrawable({logical.Max.x, logical.Min.y});
  return {topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
}

void SdlRenderer::Draw(Engine& engine, const Letterbox& view) {
  view_ = view;
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_Color bar = ToSdl(BarColor);
  SDL_SetRenderDrawColor(renderer_, bar.r, bar.g, bar.b, 255);
  SDL_RenderClear(renderer_);

  const Letterbox::Area& vp = view_.Viewport();
  // Rounds the edges, not the width: X 10.4 and Width 100.4 give edges 10 and 111, a clip 101
  // wide, where rounding the width alone would lose a column.
  int x0 = static_cast<int>(std::lround(vp.X)), y0 = static_cast<int>(std::lround(vp.Y));
  int x1 = static_cast<int>(std::lround(vp.X + vp.Width));
  int y1 = static_cast<int>(std::lround(vp.Y + vp.Height));
  SDL_Rect clip{x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
  SDL_RenderSetClipRect(renderer_, &clip);
  SDL_Color back = ToSdl(BackgroundColor);
  SDL_SetRenderDrawColor(renderer_, back.r, back.g, back.b, 255);
  SDL_RenderFillRect(renderer_, &clip);

  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  DrawWorld(engine);
  DrawUi(engine);
  // The clip stays on the renderer until it is changed, so it is lifted for what is drawn next,
  // such as the overlay.
  SDL_RenderSetClipRect(renderer_, nullptr);
  textures_.EndFrame();
  copies_.EndFrame();
}

void SdlRenderer::DrawOverlay(const std::string& text) {
  const Letterbox::Area& vp = view_.Viewport();
  // The font size is 13 logical units, but at least 10 pixels: a scale of 2 gives 26, and the
  // padding below is then round(10.4) = 10.
  const int pixelSize = std::max(10, static_cast<int>(std::lround(13.0f * view_.Scale())));
  SdlFonts::Rendered drawn = fonts_.Get(text, pixelSize, false, static_cast<int>(vp.Width),
                                        static_cast<int>(vp.Height), Text::Alignment::Left);
  if (!drawn.Texture) return;
  const float pad = std::round(static_cast<float>(pixelSize) * 0.4f);
  const float x = std::round(vp.X + pad), y = std::round(vp.Y + pad);
  SDL_FRect panel{x, y, static_cast<float>(drawn.Width) + 2 * pad,
                  static_cast<float>(drawn.Height) + 2 * pad};
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 176);
  SDL_RenderFillRectF(renderer_, &panel);
  SDL_FRect dst{x + pad, y + pad, static_cast<float>(drawn.Width),
                static_cast<float>(drawn.Height)};
  Modulate(drawn.Texture, {255, 255, 255, 255});
  SDL_RenderCopyF(renderer_, drawn.Texture, nullptr, &dst);
}

// Gathers the visible sprites into items_ and sorts them by depth, then sorting order, then place
// in the object list. The last key tells any two items apart, so std::sort, which is not stable,
// still gives equal sprites the same order in each frame.
void SdlRenderer::DrawWorld(Engine& engine) {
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
    if (a.Depth != b.Depth) return a.Depth > b.Depth;
    if (a.Order != b.Order) return a.Order < b.Order;
    return a.Index < b.Index;
  });
  for (const WorldItem& item : items_) DrawSprite(*item.Sprite);
}

// Picks one of three ways to draw: a material with a texture is tiled, else the picture is drawn
// if its texture can be had, else a flat quad in the tint.
void SdlRenderer::DrawSprite(const SpriteRenderer& sprite) {
  const Transform& t = sprite.Object().GetTransform();
  const Vector3 position = t.Position();
  const Vector3 scale = t.LossyScale();
  const float ppu = Camera::PixelsPerUnit * view_.Scale();
  // Signed: a negative scale flips.
  const float w = sprite.Size.x * scale.x * ppu, h = sprite.Size.y * scale.y * ppu;
  if (w == 0.0f || h == 0.0f || !std::isfinite(w) || !std::isfinite(h)) return;
  const SDL_Color tint = ToSdl(sprite.Tint);
  if (tint.a == 0) return;
  const Vector2 c = view_.LogicalToDrawable(Camera::WorldToScreen(position.XY()));
  // Half the diagonal reaches the corners at any rotation, so the test needs no angle: a 30 by 40
  // sprite has reach 25. It may keep a sprite just outside the viewport but does not drop a
  // visible one.
  const float reach = 0.5f * std::hypot(w, h);
  const Letterbox::Area& vp = view_.Viewport();
  if (c.x + reach < vp.X || c.x - reach > vp.X + vp.Width || c.y + reach < vp.Y ||
      c.y - reach > vp.Y + vp.Height)
    return;

  const float rotation = t.Rotation();
  const float radians = rotation * kPi / 180.0f;
  const float cs = std::cos(radians), sn = std::sin(radians);
  // The object's axes on the drawable (y down), scaled to the sprite's size.
  const SDL_FPoint axisX{cs * w, -sn * w};
  // Unturned, axisX is (w, 0) and axisY is (0, -h), up the screen; at 90 degrees they are (0, -w)
  // and (-h, 0), a counter-clockwise turn.
  const SDL_FPoint axisY{-sn * h, -cs * h};
  const SDL_FPoint centre{c.x, c.y};

  if (sprite.Material && !sprite.Material->Texture.Empty()) {
    DrawTiled(sprite, centre, axisX, axisY, tint);
    return;
  }
  // Size and sign part here: the texture is asked for at a positive size, and the sign becomes the
  // flip.
  const float aw = std::abs(w), ah = std::abs(h);
  if (SDL_Texture* texture = textures_.Get(sprite.Picture.Name, aw, ah)) {
    const auto flip = static_cast<SDL_RendererFlip>((w < 0.0f ? SDL_FLIP_HORIZONTAL : 0) |
                                                    (h < 0.0f ? SDL_FLIP_VERTICAL : 0));
    // The engine turns counter-clockwise with y up; SDL turns clockwise with y down.
    if (software_) {
      // The turn and flip are already in the copy, so DrawCopy blits it upright, centred by the
      // copy's own size and not by aw and ah. Without a copy the filtered draw below takes over.
      SdlSpriteCopies::Copy copy =
          copies_.Get(sprite.Picture.Name, texture, static_cast<int>(std::lround(aw)),
                      static_cast<int>(std::lround(ah)), -rotation, flip);
      if (copy.Texture) {
        DrawCopy(copy, tint, static_cast<int>(std::lround(c.x - copy.Width * 0.5f)),
                 static_cast<int>(std::lround(c.y - copy.Height * 0.5f)));
        return;
      }
    }
    Modulate(texture, tint);
    SDL_FRect dst{c.x - aw * 0.5f, c.y - ah * 0.5f, aw, ah};
    SDL_RenderCopyExF(renderer_, texture, nullptr, &dst, -rotation, nullptr, flip);
    return;
  }
  // Half of both axes back from the centre is the bottom left corner: 100 by 50 at (200, 200),
  // unturned, starts at (150, 225). A quad, unlike a filled rectangle, can be turned.
  SDL_FPoint origin = Add(centre, Mul(Add(axisX, axisY), -0.5f));
  Quad(nullptr, origin, axisX, axisY, tint);
}

void SdlRenderer::DrawTiled(const SpriteRenderer& sprite, SDL_FPoint centre, SDL_FPoint axisX,
                            SDL_FPoint axisY, SDL_Color tint) {
  const Material& m = *sprite.Material;
  const float tx = std::abs(m.Tiling.x), ty = std::abs(m.Tiling.y);
  SDL_FPoint origin = Add(centre, Mul(Add(axisX, axisY), -0.5f));
  SDL_Texture* texture = nullptr;
  // A span of tx touches at most ceil(tx) + 1 cells: 2.5 repeats from offset 0.8 run to 3.3 and
  // touch cells 0 to 3. The product bounds the tile count, and the tests for zero keep the
  // divisions below valid.
  if (tx > 0.0f && ty > 0.0f && (std::ceil(tx) + 1.0f) * (std::ceil(ty) + 1.0f) <= kMaxTiles) {
    float tileW = std::hypot(axisX.x, axisX.y) / tx, tileH = std::hypot(axisY.x, axisY.y) / ty;
    texture = textures_.Get(m.Texture.Name, tileW, tileH);
  }
  if (!texture) {
    Quad(nullptr, origin, axisX, axisY, tint);
    return;
  }
  // Upright, in software: copies of one tile at its drawn size, a few large blits.
  if (software_ && axisX.y == 0.0f && axisY.x == 0.0f && axisX.x > 0.0f && axisY.y < 0.0f &&
      DrawTiledCopies(m, texture, origin, axisX.x, -axisY.y, tint))
    return;
  // Left for the geometry: turned or flipped sprites, accelerated renderers, and tiles whose copy
  // did not come in the wanted size.
  Modulate(texture, tint);
  vertices_.clear();
  indices_.clear();
  // The texture coordinate runs from the offset to offset + tiling across the sprite; it is cut
  // at whole repeats because SDL's geometry does not wrap.
  auto segments = [](float from, float span, auto&& emit) {
    // Example: from 0.25 with span 1.5 gives the pieces 0.25..1 and 1..1.75, emitted as (0, 0.5,
    // 0.25, 1) and (0.5, 1, 0, 0.75): the place on the sprite, then the place in the texture.
    float to = from + span;
    for (float a = from; a < to - 1e-6f;) {
      // The small margin puts a value that rounding left just under a whole number into the next
      // cell; otherwise a sliver of almost no width would be emitted.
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
      // Each piece has its own four corners, since neighbours meet at different texture
      // coordinates and cannot share vertices.
      int base = static_cast<int>(vertices_.size());
      for (int i = 0; i < 4; ++i) vertices_.push_back({corners[i], tint, uvs[i]});
      for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
    });
  });
  SDL_RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()),
                     indices_.data(), static_cast<int>(indices_.size()));
}

// Draws at whole pixels and at the copy's own size, so nothing is scaled. The blend mode stays on
// the texture, so it is chosen anew for each draw.
void SdlRenderer::DrawCopy(const SdlSpriteCopies::Copy& copy, SDL_Color color, int x, int y) {
  Modulate(copy.Texture, color);
  // Opaque pixels need no blending: a straight copy of the rows.
  SDL_SetTextureBlendMode(copy.Texture,
                          copy.Opaque && color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  const SDL_Rect dst{x, y, copy.Width, copy.Height};
  SDL_RenderCopy(renderer_, copy.Texture, nullptr, &dst);
}

// Draws an upright, unflipped tiling from one tile made at its drawn size. Returns false, before
// anything is drawn, when no copy of exactly that size is to be had, and DrawTiled then goes on to
// its geometry.
bool SdlRenderer::DrawTiledCopies(const Material& m, SDL_Texture* texture, SDL_FPoint bottomLeft,
                                  float width, float height, SDL_Color tint) {
  const float tx = std::abs(m.Tiling.x), ty = std::abs(m.Tiling.y);
  const int tileW = static_cast<int>(std::lround(width / tx));
  const int tileH = static_cast<int>(std::lround(height / ty));
  SdlSpriteCopies::Copy tile =
      copies_.Get(m.Texture.Name, texture, tileW, tileH, 0.0f, SDL_FLIP_NONE);
  if (!tile.Texture || tile.Width != tileW || tile.Height != tileH) return false;
  Modulate(tile.Texture, tint);
  SDL_SetTextureBlendMode(tile.Texture,
                          tile.Opaque && tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  // As the geometry below: segments cut at whole repeats; edges rounded once, so that
  // neighbours meet without a seam.
  const float fromX = m.MainTextureOffset.x, fromY = m.MainTextureOffset.y;
  // Lists the cuts: from 0.25 with span 1.5 gives 0.25, 1 and 1.75.
  auto edges = [](float from, float span, std::vector<float>& out) {
    out.clear();
    const float to = from + span;
    out.push_back(from);
    for (float a = std::floor(from + 1e-6f) + 1.0f; a < to - 1e-6f; a += 1.0f) out.push_back(a);
    out.push_back(to);
  };
  std::vector<float> xs, ys;
  edges(fromX, tx, xs);
  edges(fromY, ty, ys);
  auto screenX = [&](float a) {
    return static_cast<int>(std::lround(bottomLeft.x + (a - fromX) / tx * width));
  };
  auto screenY = [&](float a) {
    return static_cast<int>(std::lround(bottomLeft.y - (a - fromY) / ty * height));
  };
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    const float cell = std::floor(xs[i] + 1e-6f);
    const int x0 = screenX(xs[i]), x1 = screenX(xs[i + 1]);
    // The first source column: a piece that starts at 0.25 of a 40 pixel tile begins at column 10.
    const int u0 = static_cast<int>(std::lround((xs[i] - cell) * static_cast<float>(tileW)));
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
      const float row = std::floor(ys[j] + 1e-6f);
      const int yTop = screenY(ys[j + 1]), yBottom = screenY(ys[j]);
      // Texture rows run top down; v runs bottom up.
      const int vTop =
          static_cast<int>(std::lround((1.0f - (ys[j + 1] - row)) * static_cast<float>(tileH)));
      // Rounded edges can make a piece a pixel wider than the tile: 3 tiles over 100 pixels give
      // tileW 33 and edges 0, 33, 67, 100. The source is capped at the tile's end, and the 34
      // pixel piece is stretched from 33.
      SDL_Rect src{u0, vTop, std::min(x1 - x0, tileW - u0), std::min(yBottom - yTop, tileH - vTop)};
      SDL_Rect dst{x0, yTop, x1 - x0, yBottom - yTop};
      if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) continue;
      SDL_RenderCopy(renderer_, tile.Texture, &src, &dst);
    }
  }
  return true;
}

// Draws a parallelogram with edges u and v from origin; a null texture gives flat colour. uv0 is
// the top left and uv1 the bottom right of the part of the texture to show.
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

// Draws the widgets in the order UiEvents gives. Within one object the image comes first, then the
// slider, then the text, so a label lies on its own background. Objects without a layout or with
// an empty rectangle are skipped.
void SdlRenderer::DrawUi(Engine& engine) {
  for (SceneObject* o : UiEvents::DrawOrder(engine.GetWorld())) {
    auto* layout = o->GetComponent<RectLayout>();
    if (!layout) continue;
    SDL_FRect rect = ToDrawable(layout->ScreenRect());
    if (rect.w <= 0.0f || rect.h <= 0.0f) continue;
    if (auto* image = o->GetComponent<Image>(); image && image->Enabled)
      DrawImage(*image, *o, rect);
    if (auto* slider = o->GetComponent<Slider>(); slider && slider->Enabled)
      DrawSlider(*slider, rect);
    if (auto* text = o->GetComponent<Text>(); text && text->Enabled) DrawText(*text, rect);
  }
}

void SdlRenderer::DrawImage(const Image& image, const SceneObject& object, const SDL_FRect& area) {
  Color c = image.Color;
  c.a *= image.FadeAlpha;
  if (auto* button = object.GetComponent<Button>(); button && button->Enabled)
    c = button->Tinted(c);
  const SDL_Color color = ToSdl(c);
  if (color.a == 0) return;
  SDL_FRect r = area;
  const std::string& name = image.Picture.Name;
  // Shrinks the rectangle to the picture's ratio of width to height and centres it: 200 by 100
  // with aspect 1 becomes 100 by 100, moved right by 50.
  if (image.PreserveAspect && !name.empty()) {
    float aspect = textures_.Aspect(name);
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
  SDL_Texture* texture = name.empty() ? nullptr : textures_.Get(name, r.w, r.h);
  if (texture) Modulate(texture, color);
  const float f = std::clamp(image.FillAmount, 0.0f, 1.0f);
  const SDL_FPoint bottomLeft{r.x, r.y + r.h};
  switch (image.Fill) {
    case Image::FillKind::None:
      if (texture && software_) {
        // Whole pixels from a copy at the drawn size: a plain blit instead of a filtered one.
        const SDL_Rect px{
            static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)),
            static_cast<int>(std::lround(r.x + r.w)) - static_cast<int>(std::lround(r.x)),
            static_cast<int>(std::lround(r.y + r.h)) - static_cast<int>(std::lround(r.y))};
        SdlSpriteCopies::Copy copy = copies_.Get(name, texture, px.w, px.h, 0.0f, SDL_FLIP_NONE);
        if (copy.Texture) {
          DrawCopy(copy, color, px.x, px.y);
          break;
        }
      }
      if (texture) {
        // A turned widget (a spinner) turns about its centre; y is down on screen.
        const float angle = object.GetTransform().Rotation();
        if (angle != 0.0f)
          SDL_RenderCopyExF(renderer_, texture, nullptr, &r, -angle, nullptr, SDL_FLIP_NONE);
        else
          SDL_RenderCopyF(renderer_, texture, nullptr, &r);
      } else {
        SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
        SDL_RenderFillRectF(renderer_, &r);
      }
      break;
    case Image::FillKind::Horizontal:
      // Cuts the texture along with the rectangle, so the picture is uncovered, not squeezed: f =
      // 0.25 draws the left quarter with u from 0 to 0.25.
      if (f > 0.0f) Quad(texture, bottomLeft, {r.w * f, 0}, {0, -r.h}, color, {0, 0}, {f, 1});
      break;
    case Image::FillKind::Vertical:
      // Grows from the bottom: f = 0.25 shows the texture's rows from 0.75 to 1.
      if (f > 0.0f) Quad(texture, bottomLeft, {r.w, 0}, {0, -r.h * f}, color, {0, 1 - f}, {1, 1});
      break;
    case Image::FillKind::Radial:
      if (f > 0.0f) RadialFill(texture, r, f, color);
      break;
  }
}

// Builds a fan about the centre whose rim follows the rectangle. The rim points are the start, the
// corners passed so far and the end, since the boundary between them is straight.
void SdlRenderer::RadialFill(SDL_Texture* texture, const SDL_FRect& r, float amount,
                             SDL_Color color) {
  const float hw = r.w * 0.5f, hh = r.h * 0.5f;
  const SDL_FPoint c{r.x + hw, r.y + hh};
  const float end = amount * 2.0f * kPi;
  // Clockwise from the top; the corners are where the boundary turns, so they bound the fan.
  const float corner = std::atan2(hw, hh);
  // Room for the start, four corners and the end. On a square, a quarter fill ends at 90 degrees
  // with one corner at 45 before it, so n is 3 and two triangles follow.
  float angles[6];
  int n = 0;
  angles[n++] = 0.0f;
  for (float a : {corner, kPi - corner, kPi + corner, 2.0f * kPi - corner})
    if (a < end) angles[n++] = a;
  angles[n++] = end;
  // The texture coordinate follows the point's place in the rectangle, so the picture stays still
  // while the fill moves over it.
  auto vertex = [&](SDL_FPoint p) {
    return SDL_Vertex{p, color, Uv((p.x - r.x) / r.w, (p.y - r.y) / r.h)};
  };
  vertices_.clear();
  indices_.clear();
  vertices_.push_back(vertex(c));
  for (int i = 0; i < n; ++i) {
    float dx = std::sin(angles[i]), dy = -std::cos(angles[i]);
    // The distance along the ray to the side it meets first; 1e30 stands for a pair of sides the
    // ray runs parallel to. With hw 50 and hh 30, 90 degrees gives 50.
    float reach = std::min(std::abs(dx) > 1e-6f ? hw / std::abs(dx) : 1e30f,
                           std::abs(dy) > 1e-6f ? hh / std::abs(dy) : 1e30f);
    vertices_.push_back(vertex({c.x + dx * reach, c.y + dy * reach}));
    // Vertex 0 is the centre and rim point i is vertex i + 1, so this triangle joins rim points i
    // - 1 and i.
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
  // Rasterises at the size in drawable pixels, so the texture is drawn one to one: FontSize 20 at
  // scale 1.5 asks for 30.
  const int pixelSize = static_cast<int>(std::lround(text.FontSize * view_.Scale()));
  SdlFonts::Rendered drawn =
      fonts_.Get(text.Value, pixelSize, text.Bold, static_cast<int>(std::lround(rect.w)),
                 static_cast<int>(std::lround(rect.h)), text.Align);
  if (!drawn.Texture) return;
  float x = rect.x + (rect.w - static_cast<float>(drawn.Width)) * 0.5f;
  if (text.Align == Text::Alignment::Left) x = rect.x;
  if (text.Align == Text::Alignment::Right) x = rect.x + rect.w - static_cast<float>(drawn.Width);
  float y = rect.y + (rect.h - static_cast<float>(drawn.Height)) * 0.5f;
  // Whole pixels keep the glyphs as sharp as they were rasterised.
  SDL_FRect dst{std::round(x), std::round(y), static_cast<float>(drawn.Width),
                static_cast<float>(drawn.Height)};
  Modulate(drawn.Texture, color);
  SDL_RenderCopyF(renderer_, drawn.Texture, nullptr, &dst);
}

// A bar as long as it is high has both ends at one centre, which makes a circle.
void SdlRenderer::FillCircle(SDL_FPoint centre, float radius, SDL_Color color) {
  FillRoundBar({centre.x - radius, centre.y - radius, 2 * radius, 2 * radius}, color);
}

void SdlRenderer::FillRoundBar(const SDL_FRect& r, SDL_Color color) {
  // A stadium: the rectangle with half circles for ends, as one convex fan so that a
  // translucent colour blends once.
  const float radius = std::min(r.w, r.h) * 0.5f;
  if (radius <= 0.0f) return;
  // Segments for each half circle grow with the radius: 20 pixels give 10, within 6 to 32.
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
  // With y down, -90 degrees is the top: the right end runs from top to bottom, then the left from
  // bottom to top, so the points go once round the outline.
  arc(right, -kPi * 0.5f);
  arc(left, kPi * 0.5f);
  const int ring = static_cast<int>(vertices_.size()) - 1;
  // The modulo closes the ring: with 6 steps there are 14 rim points, and 14 % 14 + 1 leads back
  // to vertex 1.
  for (int i = 1; i <= ring; ++i) indices_.insert(indices_.end(), {0, i, i % ring + 1});
  SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()),
                     indices_.data(), static_cast<int>(indices_.size()));
}

// Draws the track, the filled part, then the handle on top. On 200 by 40 at x = 0 the radius is
// 20, so the handle's centre runs from 20 to 180 and stands at 100 for value 0.5.
void SdlRenderer::DrawSlider(const Slider& slider, const SDL_FRect& r) {
  const bool dim = !slider.Interactable;
  const float value = std::clamp(slider.NormalizedValue(), 0.0f, 1.0f);
  const float radius = std::min(r.h * 0.5f, r.w * 0.5f);
  const float trackH = std::max(4.0f, r.h * 0.3f);
  const float cy = r.y + r.h * 0.5f;
  // The handle stays inside the rectangle at both ends.
  const float left = r.x + radius, right = r.x + r.w - radius;
  const float hx = left + (right - left) * value;
  FillRoundBar({r.x, cy - trackH * 0.5f, r.w, trackH}, Dim(kTrack, dim));
  if (hx > r.x) FillRoundBar({r.x, cy - trackH * 0.5f, hx - r.x, trackH}, Dim(kTrackFill, dim));
  // The smaller circle on top leaves a rim of 18 percent of the radius.
  FillCircle({hx, cy}, radius, Dim(kHandleRim, dim));
  FillCircle({hx, cy}, radius * 0.82f, Dim(kHandle, dim));
}
