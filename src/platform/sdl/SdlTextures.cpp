/*
 * Turns sprite names into SDL textures. A request is first looked up by name and size step; on a
 * miss the file's bytes are fetched, checked against the limits, decoded to a surface and
 * uploaded. The bytes stay in memory, so another size of the same picture needs no second read
 * from disk. A name that fails at one of these steps is put in a shared set that nothing here
 * empties, which keeps the log to one message and stops further attempts. Textures are stamped
 * with the frame they were last asked for, and the end-of-frame call sweeps out the stale ones.
 */
#include "SdlTextures.h"

#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "AssetCatalog.h"
#include "Log.h"

namespace {
// A size left unused this many frames (about five seconds) was left behind by a resize.
constexpr int64_t kUnusedFrames = 300;
constexpr int kMaxPixels = 4096;

// A PNG decodes whole at the size its header gives; one that claims more is refused.
constexpr double kMaxStoredPixels = 4096.0 * 4096.0;

bool IsSvg(const std::filesystem::path& file) { return file.extension() == ".svg"; }

// An SVG length in pixels (96 to the inch); none for a percentage or anything unreadable.
std::optional<double> SvgLength(const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || !std::isfinite(v) || v <= 0.0) return std::nullopt;
  // Whatever strtod left unread is the unit: "12pt" gives 12 and "pt", so 12 * 96 / 72 = 16
  // pixels. "100%" leaves "%", which the table lacks, so it counts as no length.
  std::string unit(end);
  unit.erase(std::remove_if(unit.begin(), unit.end(),
                            [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
             unit.end());
  static const std::map<std::string, double> kUnits = {
      {"", 1.0},           {"px", 1.0},         {"pt", 96.0 / 72.0}, {"pc", 16.0},
      {"mm", 96.0 / 25.4}, {"cm", 96.0 / 2.54}, {"in", 96.0}};
  const auto it = kUnits.find(unit);
  if (it == kUnits.end()) return std::nullopt;
  return v * it->second;
}
}  // namespace

std::optional<std::pair<double, double>> SdlTextures::DeclaredSize(const std::vector<char>& bytes,
                                                                   bool svg) {
  if (!svg) {
    constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The last byte read below is number 23, the end of the height, so 24 bytes are the least that
    // will do.
    if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
        std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
      return std::nullopt;
    // PNG stores its integers high byte first: 00 00 01 00 reads as 256. The cast to unsigned char
    // keeps bytes above 127 from being sign-extended into the higher ones.
    const auto big = [&](size_t at) {
      uint32_t v = 0;
      for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
      return static_cast<double>(v);
    };
    if (big(16) == 0 || big(20) == 0) return std::nullopt;
    return std::make_pair(big(16), big(20));
  }
  const std::string text(bytes.begin(), bytes.end());
  const size_t open = text.find("<svg");
  if (open == std::string::npos) return std::nullopt;
  // With no '>' after it, the tag runs to the end of the text.
  const std::string tag = text.substr(open, text.find('>', open) - open);
  const auto attribute = [&](const std::string& name) -> std::optional<std::string> {
    // The name must stand alone: "stroke-width" is not "width".
    for (size_t at = tag.find(name); at != std::string::npos; at = tag.find(name, at + 1)) {
      if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1]))) continue;
      size_t i = at + name.size();
      while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
      if (i >= tag.size() || tag[i] != '=') continue;
      ++i;
      while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
      if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
      const size_t close = tag.find(tag[i], i + 1);
      if (close == std::string::npos) return std::nullopt;
      return tag.substr(i + 1, close - i - 1);
    }
    return std::nullopt;
  };
  const auto width = attribute("width"), height = attribute("height");
  if (width && height) {
    const auto w = SvgLength(*width), h = SvgLength(*height);
    if (w && h) return std::make_pair(*w, *h);
  }
  // Reached when either length is missing or not in a known unit, such as width="100%". "0,0,24
  // 12" becomes 24 by 12; the commas go first because stream extraction would stop at them.
  if (const auto box = attribute("viewBox")) {
    std::string numbers = *box;
    std::replace(numbers.begin(), numbers.end(), ',', ' ');
    std::istringstream in(numbers);
    double x = 0, y = 0, w = 0, h = 0;
    if (in >> x >> y >> w >> h && std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0)
      return std::make_pair(w, h);
  }
  return std::nullopt;
}

SdlTextures::SdlTextures(SDL_Renderer* renderer, const AssetCatalog& assets, Log& log)
    : renderer_(renderer), assets_(assets), log_(log) {}

// Steps double from 16 with one halfway between: 50 passes 16, 24, 32 and 48 and gets 64, while 70
// gets 96. Zero or less gets 16, and anything above 3072 gets 4096.
int SdlTextures::Bucket(float pixels) {
  int step = 16;
  while (step < kMaxPixels) {
    if (pixels <= static_cast<float>(step)) return step;
    int half = step + step / 2;
    if (pixels <= static_cast<float>(half)) return half;
    step *= 2;
  }
  return kMaxPixels;
}

// The pointer leads into sources_, a map whose nodes stay put as others are added and from which
// nothing is erased, so it holds as long as this object does.
const std::vector<char>* SdlTextures::Source(const std::string& name) {
  if (failed_.count(name)) return nullptr;
  if (auto it = sources_.find(name); it != sources_.end()) return &it->second;
  auto file = assets_.SpriteFile(name);
  if (file.empty()) {
    // Not drawn yet: the sprite shows as its colour, quietly.
    failed_.insert(name);
    return nullptr;
  }
  // Sized before it is read: a huge file is refused without taking its memory.
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(file, ec);
  const uintmax_t limit = IsSvg(file) ? kMaxSvgBytes : kMaxPngBytes;
  // When the size cannot be had, file_size returns the largest value there is, so without the ec
  // test the log would blame the size. The read below then reports the failure.
  if (!ec && size > limit) {
    log_.Error("sprite " + name + ": " + std::to_string(size >> 10) +
               " KiB, more than a sprite file may be (" + std::to_string(limit >> 10) +
               " KiB); it is drawn as its colour");
    failed_.insert(name);
    return nullptr;
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) bytes.clear();
  if (bytes.empty()) {
    log_.Error("sprite " + name + ": cannot read " + file.string());
    failed_.insert(name);
    return nullptr;
  }
  // Rasterising takes time with the shapes and their points, and the game waits.
  if (const std::string refusal = IsSvg(file) ? SvgRefusal(bytes) : ""; !refusal.empty()) {
    log_.Error("sprite " + name + ": " + refusal + "; it is drawn as its colour");
    failed_.insert(name);
    return nullptr;
  }
  return &(sources_[name] = std::move(bytes));
}

// One pass over the bytes. Each '<' counts, closing tags too, so "<g></g>" is two elements. "M10
// 20.5" has three runs of digits (10, 20, 5): the count may exceed the real numbers but not fall
// short of them.
std::string SdlTextures::SvgRefusal(const std::vector<char>& bytes) {
  long elements = 0, numbers = 0, inElement = 0, busiest = 0;
  bool digit = false;
  for (const char c : bytes) {
    if (c == '<') {
      ++elements;
      busiest = std::max(busiest, inElement);
      inElement = 0;
    }
    const bool isDigit = c >= '0' && c <= '9';
    if (isDigit && !digit) {
      ++numbers;
      ++inElement;
    }
    digit = isDigit;
  }
  // The last element has no '<' after it to close its count.
  busiest = std::max(busiest, inElement);
  const auto more = [](long n, const char* what, long most) {
    return std::to_string(n) + " " + what + ", more than an SVG sprite may have (" +
           std::to_string(most) + ")";
  };
  if (elements > kMaxSvgElements) return more(elements, "elements", kMaxSvgElements);
  if (numbers > kMaxSvgNumbers) return more(numbers, "numbers", kMaxSvgNumbers);
  if (busiest > kMaxSvgElementNumbers)
    return more(busiest, "numbers in one element", kMaxSvgElementNumbers);
  return "";
}

SurfaceHandle SdlTextures::Rasterise(const std::string& name, int width, int height) {
  const std::vector<char>* bytes = Source(name);
  if (!bytes) return nullptr;
  const bool svg = IsSvg(assets_.SpriteFile(name));
  if (!svg) {
    const auto size = DeclaredSize(*bytes, false);
    // Multiplied as doubles, so two 32-bit sides cannot overflow. A file with no readable header
    // passes on to the decoder.
    if (size && size->first * size->second > kMaxStoredPixels) {
      log_.Error("sprite " + name + ": " + std::to_string(static_cast<int64_t>(size->first)) +
                 " x " + std::to_string(static_cast<int64_t>(size->second)) +
                 " pixels, more than a sprite may hold (4096 x 4096)");
      failed_.insert(name);
      return nullptr;
    }
  }
  // An SVG is only ever rasterised at a bucket's size, which is capped.
  width = std::clamp(width, 1, kMaxPixels);
  height = std::clamp(height, 1, kMaxPixels);
  // SDL reads straight from this memory without copying it, so the bytes must outlive the stream;
  // sources_ keeps them.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
  SurfaceHandle surface;
  if (svg) {
    surface.reset(IMG_LoadSizedSVG_RW(rw, width, height));
    // The sized SVG loader leaves the stream open, while IMG_Load_RW closes it itself when its
    // second argument is 1.
    SDL_RWclose(rw);
  } else {
    surface.reset(IMG_Load_RW(rw, 1));
  }
  if (!surface) {
    log_.Error("sprite " + name + ": " + SDL_GetError());
    failed_.insert(name);
  }
  return surface;
}

float SdlTextures::Aspect(const std::string& name) {
  if (auto it = aspects_.find(name); it != aspects_.end()) return it->second;
  float aspect = 1.0f;
  // From what the file declares: rasterising it at its own size to measure it would let a file
  // that claims 30000 x 30000 take gigabytes.
  if (const std::vector<char>* bytes = Source(name)) {
    if (const auto size = DeclaredSize(*bytes, IsSvg(assets_.SpriteFile(name))))
      aspect = static_cast<float>(size->first / size->second);
  }
  // Narrowing an extreme ratio to float can give infinity or zero. The fallback of 1 is remembered
  // like a measured ratio.
  if (!std::isfinite(aspect) || aspect <= 0.0f) aspect = 1.0f;
  aspects_[name] = aspect;
  return aspect;
}

// An SVG wanted at 50 x 20 is keyed as 64 x 24. Other files get 0 x 0, so one texture serves them
// at every size.
std::tuple<std::string, int, int> SdlTextures::Key(const std::string& name, float pixelWidth,
                                                   float pixelHeight) const {
  const bool svg = IsSvg(assets_.SpriteFile(name));
  return {name, svg ? Bucket(pixelWidth) : 0, svg ? Bucket(pixelHeight) : 0};
}

// Sizes in the same step share a texture: dropping 40 x 40 also drops what was drawn at 45 x 45,
// and pointers Get returned for it die with it.
void SdlTextures::Drop(const std::string& name, float pixelWidth, float pixelHeight) {
  textures_.erase(Key(name, pixelWidth, pixelHeight));
}

SDL_Texture* SdlTextures::Get(const std::string& name, float pixelWidth, float pixelHeight) {
  if (name.empty() || failed_.count(name)) return nullptr;
  auto key = Key(name, pixelWidth, pixelHeight);
  const int w = std::get<1>(key), h = std::get<2>(key);
  if (auto it = textures_.find(key); it != textures_.end()) {
    it->second.LastUsed = frame_;
    return it->second.Texture.get();
  }
  SurfaceHandle surface = Rasterise(name, w, h);
  if (!surface) return nullptr;
  TextureHandle texture(SDL_CreateTextureFromSurface(renderer_, surface.get()));
  if (!texture) {
    log_.Error("sprite " + name + ": " + SDL_GetError());
    failed_.insert(name);
    return nullptr;
  }
  SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
  // The texture rarely matches the drawn size exactly, since a step rounds up, so it is filtered
  // when scaled.
  SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeLinear);
  // Taken before the move below empties the handle. The map owns the texture, so callers should
  // ask again each frame rather than keep the pointer.
  SDL_Texture* raw = texture.get();
  textures_[key] = Entry{std::move(texture), frame_};
  return raw;
}

void SdlTextures::EndFrame() {
  ++frame_;
  // Sweeping only every 60th frame lets an entry outlive its limit a little: one last used at
  // frame 10 is 290 old at frame 300 and stays, then goes at 360.
  if (frame_ % 60 != 0) return;
  std::erase_if(textures_,
                [&](const auto& kv) { return frame_ - kv.second.LastUsed > kUnusedFrames; });
}

// File bytes, ratios and failed names are kept, so pictures are rebuilt from memory and a failed
// sprite stays without one.
void SdlTextures::Clear() { textures_.clear(); }
