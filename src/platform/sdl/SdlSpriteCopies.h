#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "SdlDeleter.h"
#include "SdlTint.h"

/// For SDL's software renderer: sprites kept at the exact size and turn they are drawn at, so
/// that a frame draws each with a plain copy. That renderer scales with a filter and turns by
/// building a turned copy on every draw, which costs many times a copy; most sprites keep their
/// size and face one of a few directions, so the copies are reused frame after frame. Turns
/// are kept in whole-degree steps.
class SdlSpriteCopies {
 public:
  struct Copy {
    SDL_Texture* Texture = nullptr;
    int Width = 0;
    int Height = 0;
    /// Every pixel fully covered: drawn without blending when the colour is opaque too.
    bool Opaque = false;
    /// The copy in a colour, kept while the copy is.
    SdlTint* Tint = nullptr;
  };

  explicit SdlSpriteCopies(SDL_Renderer* renderer) : renderer_(renderer) {}

  /// `source` (the picture `name`) at `width` x `height` whole pixels, turned clockwise by
  /// `degrees` (rounded to a whole step) and flipped; the copy's box holds the turned picture.
  /// Null when no copy can be made. Colour and alpha mods are the caller's to set.
  Copy Get(const std::string& name, SDL_Texture* source, int width, int height, float degrees,
           SDL_RendererFlip flip);
  /// The copy Get would give, when it is already made; none (a null Texture) when not.
  Copy Find(const std::string& name, int width, int height, float degrees, SDL_RendererFlip flip);
  /// Ends a frame: frees the copies that nothing has drawn for a while.
  void EndFrame();
  void Clear() { copies_.clear(); }
  size_t Count() const { return copies_.size(); }
  /// Frames ended so far: the drawn frames' count, which tinted copies go by too.
  int64_t Frame() const { return frame_; }

  /// The whole-degree step, 0 to 359, that a clockwise turn is kept at.
  static int Step(float degrees);

 private:
  struct Entry {
    TextureHandle Texture;
    int Width = 0;
    int Height = 0;
    bool Opaque = false;
    int64_t LastUsed = 0;
    SdlTint Tint;
  };
  SDL_Renderer* renderer_;
  int64_t frame_ = 0;
  std::map<std::tuple<std::string, int, int, int, int>, Entry> copies_;
};
