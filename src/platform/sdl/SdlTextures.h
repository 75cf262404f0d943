#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "SdlDeleter.h"

class AssetCatalog;
class Log;

/// The sprites as textures, rasterised at about the size they are shown (SVG) or as stored (PNG).
/// Sizes are rounded up to steps, so a resize re-rasterises only when it crosses a step.
class SdlTextures {
 public:
  SdlTextures(SDL_Renderer* renderer, const AssetCatalog& assets, Log& log);

  /// The picture for at least `pixelWidth` x `pixelHeight`; null when the sprite has no file or
  /// the file cannot be read (said once in the log).
  SDL_Texture* Get(const std::string& name, float pixelWidth, float pixelHeight);
  /// Frees the picture Get gives for that size; the next Get rasterises it again.
  void Drop(const std::string& name, float pixelWidth, float pixelHeight);
  /// Width over height of the picture as drawn; 1 when it has none.
  float Aspect(const std::string& name);
  /// Ends a frame: frees the sizes that nothing has drawn for a while.
  void EndFrame();
  /// Frees every texture (the renderer lost them).
  void Clear();
  size_t Count() const { return textures_.size(); }

  /// The rasterising size for `pixels` on screen: the next step of 16, 24, 32, 48, 64, 96...
  static int Bucket(float pixels);
  /// The picture's own width and height as its file declares them, read without decoding it:
  /// an SVG's width and height (or its viewBox), a PNG's header. None when the file says none.
  static std::optional<std::pair<double, double>> DeclaredSize(const std::vector<char>& bytes,
                                                               bool svg);
  /// Sprite files past these are not drawn (too large to decode, too many shapes or points to
  /// rasterise within a frame) but named in the log. The game's own SVGs are below 60 KiB, 600
  /// elements and 10,000 numbers (3,300 in one element). Rasterising takes time with the points
  /// of a shape times the points it crosses on each row, so one long path costs most.
  static constexpr size_t kMaxSvgBytes = size_t{1} << 20;
  static constexpr size_t kMaxPngBytes = size_t{64} << 20;
  static constexpr long kMaxSvgElements = 10000;
  static constexpr long kMaxSvgNumbers = 20000;
  static constexpr long kMaxSvgElementNumbers = 8000;
  /// Why an SVG's text is too complex to rasterise (its elements, its numbers, which bound its
  /// path points, or those of its busiest element); empty when it is not. Counted, not parsed:
  /// every number has a run of digits, so the runs bound the numbers.
  static std::string SvgRefusal(const std::vector<char>& bytes);

 private:
  struct Entry {
    TextureHandle Texture;
    int64_t LastUsed = 0;
  };
  /// The textures' key for the picture at that size: its bucket's (an SVG's) or its own.
  std::tuple<std::string, int, int> Key(const std::string& name, float pixelWidth,
                                        float pixelHeight) const;
  const std::vector<char>* Source(const std::string& name);
  SurfaceHandle Rasterise(const std::string& name, int width, int height);

  SDL_Renderer* renderer_;
  const AssetCatalog& assets_;
  Log& log_;
  int64_t frame_ = 0;
  std::map<std::tuple<std::string, int, int>, Entry> textures_;
  std::map<std::string, std::vector<char>> sources_;
  std::map<std::string, float> aspects_;
  std::set<std::string> failed_;
};
