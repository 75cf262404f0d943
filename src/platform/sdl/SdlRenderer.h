#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Color.h"
#include "Letterbox.h"
#include "Rect.h"
#include "SdlDeleter.h"
#include "SdlFonts.h"
#include "SdlSpriteCopies.h"
#include "SdlTextures.h"
#include "SdlTint.h"
#include "WatchPause.h"

class Engine;
class Image;
struct Material;
class SceneObject;
class Slider;
class SpriteRenderer;
class Text;

/// Draws a frame of the engine's scenes: the world's sprites in depth order, then the UI, inside
/// the letterbox; the bars around it in a dark colour.
class SdlRenderer {
 public:
  SdlRenderer(SDL_Renderer* renderer, const AssetCatalog& assets, Log& log);

  /// Draws everything the engine shows now and `overlay` over it (none when empty); does not
  /// present. In software, a frame that would draw what the last one drew draws nothing and
  /// returns false: the picture is already there.
  bool Draw(Engine& engine, const Letterbox& view, const std::string& overlay = {});
  /// Boxes and their labels over the picture drawn last (a pause panel).
  void DrawBoxes(const std::vector<WatchPause::Box>& boxes);
  /// The next Draw draws whatever it shows (the picture was lost, or is to be read back).
  void Invalidate() { drawnValid_ = false; }
  /// Frees the textures (the renderer lost them, or the window changed device).
  void ResetTextures();

  /// Drawn where the window is wider or taller than 9:16.
  static constexpr Color BarColor{7 / 255.0f, 9 / 255.0f, 13 / 255.0f, 1.0f};
  /// Behind the world, where nothing else is drawn.
  static constexpr Color BackgroundColor{11 / 255.0f, 14 / 255.0f, 20 / 255.0f, 1.0f};

 private:
  struct WorldItem {
    float Depth;
    int Order;
    size_t Index;
    SpriteRenderer* Sprite;
  };
  /// Where a sprite lands on the drawable: its centre, its axes scaled to its size (signed
  /// width and height flip), its colour and its turn in degrees.
  struct Placement {
    SDL_FPoint Centre{}, AxisX{}, AxisY{};
    float W = 0, H = 0, Rotation = 0;
    SDL_Color Tint{};
  };
  /// The tile copy of an upright tiled sprite and the part of the drawable its blits (tiles_)
  /// cover; Whole when no gap is left inside Area.
  struct TilePlan {
    SdlSpriteCopies::Copy Tile;
    SDL_Rect Area{};
    bool Whole = false;
  };
  void CollectWorld(Engine& engine);
  /// What this frame would draw, as a hash of everything drawing reads.
  uint64_t Signature(const std::string& overlay) const;
  /// Lines of text on a dark panel at the top left of the picture, over everything.
  void DrawOverlay(const std::string& text);
  /// False when the sprite draws nothing (no size, no alpha, out of view).
  bool Place(const SpriteRenderer& sprite, Placement& p) const;
  /// Whether the sprite, drawn, leaves no pixel of `clip` showing what is under it.
  bool SpriteCovers(const SpriteRenderer& sprite, const SDL_Rect& clip);
  bool UiCovers(const SceneObject& object, const SDL_Rect& clip);
  void DrawSprite(const SpriteRenderer& sprite);
  void DrawTiled(const SpriteRenderer& sprite, SDL_FPoint centre, SDL_FPoint axisX,
                 SDL_FPoint axisY, SDL_Color tint);
  /// Whether the material's repeats are few enough to draw as tiles.
  static bool TilesFit(const Material& material);
  SDL_Texture* TileTexture(const Material& material, SDL_FPoint axisX, SDL_FPoint axisY);
  /// The copy of picture `name` at `width` x `height`, turned and flipped, made from the picture
  /// rasterised for `rasterWidth` x `rasterHeight` pixels; none when no copy can be made.
  SdlSpriteCopies::Copy CopyOf(const std::string& name, float rasterWidth, float rasterHeight,
                               int width, int height, float degrees, SDL_RendererFlip flip);
  /// The texture to blit for `color`: its baked copy when there is one (no mod left to apply),
  /// else `texture` with the colour and alpha mods set.
  SDL_Texture* Tinted(SDL_Texture* texture, SdlTint* tint, int width, int height, SDL_Color color);
  /// A sprite copy with its top left at whole pixel (x, y).
  void DrawCopy(const SdlSpriteCopies::Copy& copy, SDL_Color color, int x, int y);
  /// The upright tiled sprite as copies of one tile, into tiles_; false when no tile copy can be
  /// made.
  bool PlanTiles(const Material& material, SDL_FPoint bottomLeft, float width, float height,
                 TilePlan& plan);
  void DrawUiObject(const SceneObject& object);
  void DrawImage(const Image& image, const SceneObject& object, const SDL_FRect& rect);
  void DrawText(const Text& text, const SDL_FRect& rect);
  void DrawSlider(const Slider& slider, const SDL_FRect& rect);
  static SDL_Color ImageColor(const Image& image, const SceneObject& object);
  static SDL_RendererFlip Flip(const Placement& p);
  static bool Upright(SDL_FPoint axisX, SDL_FPoint axisY);
  static bool Contains(const SDL_Rect& outer, const SDL_Rect& inner);
  /// The whole pixels a rectangle's rounded edges enclose.
  static SDL_Rect PixelRect(const SDL_FRect& r);

  /// A parallelogram: `origin` is a corner, `u` and `v` its edges; uv spans the texture part.
  void Quad(SDL_Texture* texture, SDL_FPoint origin, SDL_FPoint u, SDL_FPoint v, SDL_Color color,
            SDL_FPoint uv0 = {0, 0}, SDL_FPoint uv1 = {1, 1});
  /// A rectangle in `color`, blended unless opaque.
  void FillRect(const SDL_FRect& rect, SDL_Color color);
  void FillCircle(SDL_FPoint centre, float radius, SDL_Color color);
  void FillRoundBar(const SDL_FRect& rect, SDL_Color color);
  void RadialFill(SDL_Texture* texture, const SDL_FRect& rect, float amount, SDL_Color color);
  SDL_FRect ToDrawable(const Rect& logical) const;

  SDL_Renderer* renderer_;
  // SDL's software renderer: sprites are drawn from copies at their size and turn.
  bool software_ = false;
  SdlTextures textures_;
  SdlSpriteCopies copies_;
  SdlFonts fonts_;
  Letterbox view_;
  uint64_t drawn_ = 0;
  bool drawnValid_ = false;
  std::vector<WorldItem> items_;
  std::vector<SceneObject*> ui_;
  std::vector<std::pair<SDL_Rect, SDL_Rect>> tiles_;
  std::vector<float> xs_, ys_;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
};
