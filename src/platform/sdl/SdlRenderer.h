#pragma once

#include <string>
#include <vector>

#include "Color.h"
#include "Letterbox.h"
#include "Rect.h"
#include "SdlDeleter.h"
#include "SdlFonts.h"
#include "SdlSpriteCopies.h"
#include "SdlTextures.h"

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

  /// Draws everything the engine shows now; does not present.
  void Draw(Engine& engine, const Letterbox& view);
  /// Lines of text on a dark panel at the top left of the picture, over everything.
  void DrawOverlay(const std::string& text);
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
  void DrawWorld(Engine& engine);
  void DrawSprite(const SpriteRenderer& sprite);
  void DrawTiled(const SpriteRenderer& sprite, SDL_FPoint centre, SDL_FPoint axisX,
                 SDL_FPoint axisY, SDL_Color tint);
  /// A sprite copy with its top left at whole pixel (x, y).
  void DrawCopy(const SdlSpriteCopies::Copy& copy, SDL_Color color, int x, int y);
  /// The upright tiled sprite as copies of one tile; false when no tile copy can be made.
  bool DrawTiledCopies(const Material& material, SDL_Texture* texture, SDL_FPoint bottomLeft,
                       float width, float height, SDL_Color tint);
  void DrawUi(Engine& engine);
  void DrawImage(const Image& image, const SceneObject& object, const SDL_FRect& rect);
  void DrawText(const Text& text, const SDL_FRect& rect);
  void DrawSlider(const Slider& slider, const SDL_FRect& rect);

  /// A parallelogram: `origin` is a corner, `u` and `v` its edges; uv spans the texture part.
  void Quad(SDL_Texture* texture, SDL_FPoint origin, SDL_FPoint u, SDL_FPoint v, SDL_Color color,
            SDL_FPoint uv0 = {0, 0}, SDL_FPoint uv1 = {1, 1});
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
  std::vector<WorldItem> items_;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
};
