#pragma once

#include <filesystem>
#include <list>
#include <map>
#include <string>
#include <unordered_map>

#include "SdlDeleter.h"
#include "SdlTint.h"
#include "Text.h"

class Log;

/// Rendered strings as textures, in white so that one texture serves every colour and fade
/// (colour comes from the texture's colour mod, or a tinted copy). Least recently used strings are
/// dropped past a bound.
class SdlFonts {
 public:
  struct Rendered {
    SDL_Texture* Texture = nullptr;
    int Width = 0;
    int Height = 0;
    /// The string in a colour, kept while the string is.
    SdlTint* Tint = nullptr;
  };

  /// Opens the fonts: ROADGUNNER_FONT when set, else DejaVu Sans and Sans Bold.
  SdlFonts(SDL_Renderer* renderer, Log& log, size_t capacity = 256);

  /// `text` at `pixelSize`, fitted to a box of `boxWidth` x `boxHeight` pixels: wrapped at spaces
  /// when too wide and the lines fit the height, else made smaller to fit the width. A null
  /// texture when there is no font or nothing to draw.
  Rendered Get(const std::string& text, int pixelSize, bool bold, int boxWidth, int boxHeight,
               Text::Alignment align);
  /// Frees every texture (the renderer lost them).
  void Clear();
  size_t Count() const { return lru_.size(); }
  bool HasFont() const { return !regular_.empty(); }

 private:
  struct Entry {
    std::string Key;
    TextureHandle Texture;
    int Width = 0;
    int Height = 0;
    SdlTint Tint;
  };
  TTF_Font* Font(int pixelSize, bool bold);
  Rendered Make(const std::string& key, const std::string& text, int pixelSize, bool bold,
                int boxWidth, int boxHeight, Text::Alignment align);

  SDL_Renderer* renderer_;
  Log& log_;
  size_t capacity_;
  std::filesystem::path regular_;
  std::filesystem::path bold_;
  bool syntheticBold_ = false;
  std::map<std::pair<int, bool>, FontHandle> fonts_;
  std::list<Entry> lru_;
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};
