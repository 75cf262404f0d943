/*
 * Turns text into textures and keeps them for reuse. The constructor settles on a regular and a
 * bold font file; Get then looks a text up by its content and layout, and on a miss Make renders
 * it with a font from a second cache of opened sizes. The textures sit in a list ordered by last
 * use, with an index of iterators into it, so the two must change together. Without a usable
 * regular font, Get returns an empty result.
 */
#include "SdlFonts.h"

#include <algorithm>
#include <cstdlib>

#include "Log.h"

namespace fs = std::filesystem;

namespace {
constexpr int kMinPixelSize = 6;
constexpr int kMaxPixelSize = 512;

// A font bigger than this is not one the game needs, and FreeType would hold its tables.
constexpr uintmax_t kMaxFontBytes = 64u << 20;

// Why `file` is no font to draw with; empty when it is one. Opened once here, so that a damaged
// file is named at start and another is used, rather than losing every text at the first.
std::string FontRefusal(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return "no font file there";
  const uintmax_t bytes = fs::file_size(file, ec);
  if (ec) return "cannot be read: " + ec.message();
  if (bytes > kMaxFontBytes)
    return std::to_string(bytes >> 20) + " MiB, more than a font may be (" +
           std::to_string(kMaxFontBytes >> 20) + " MiB)";
  // The size matters only to this trial opening; Font opens the file again at each size drawn.
  FontHandle font(TTF_OpenFont(file.c_str(), 16));
  if (!font) return std::string("not a font the game can read (") + TTF_GetError() + ")";
  return "";
}

// Takes the candidates in order of preference. A missing one is skipped silently, a present but
// unusable one is logged, and an empty path means none would do.
fs::path FirstUsable(std::initializer_list<const char*> candidates, Log& log) {
  std::error_code ec;
  for (const char* c : candidates) {
    if (!fs::is_regular_file(c, ec)) continue;
    const std::string why = FontRefusal(c);
    if (why.empty()) return c;
    log.Error(std::string("text: ") + c + ": " + why);
  }
  return {};
}

int WrapAlign(Text::Alignment align) {
  switch (align) {
    case Text::Alignment::Left:
      return TTF_WRAPPED_ALIGN_LEFT;
    case Text::Alignment::Right:
      return TTF_WRAPPED_ALIGN_RIGHT;
    default:
      return TTF_WRAPPED_ALIGN_CENTER;
  }
}
}  // namespace

// At least one entry is kept, whatever capacity is asked for. A custom font that is missing or
// refused leaves regular_ empty, which leads on to the installed fonts.
SdlFonts::SdlFonts(SDL_Renderer* renderer, Log& log, size_t capacity)
    : renderer_(renderer), log_(log), capacity_(std::max<size_t>(1, capacity)) {
  if (const char* custom = std::getenv("ROADGUNNER_FONT"); custom && *custom) {
    std::error_code ec;
    std::string why;
    if (!fs::is_regular_file(custom, ec)) {
      log_.Error(std::string("ROADGUNNER_FONT: no font file at ") + custom);
    } else if (why = FontRefusal(custom); !why.empty()) {
      log_.Error(std::string("ROADGUNNER_FONT: ") + custom + ": " + why +
                 "; the game's own font is used");
    } else {
      // One file serves both weights, so bold has to come from a font style.
      regular_ = bold_ = custom;
      syntheticBold_ = true;
    }
  }
  if (regular_.empty()) {
    regular_ = FirstUsable(
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/TTF/DejaVuSans.ttf",
         "/usr/share/fonts/dejavu/DejaVuSans.ttf"},
        log_);
    bold_ = FirstUsable(
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
         "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf", "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf"},
        log_);
    if (bold_.empty()) {
      bold_ = regular_;
      syntheticBold_ = true;
    }
  }
  if (regular_.empty())
    log_.Error("text: no font found (install fonts-dejavu-core or set ROADGUNNER_FONT)");
}

// Emptying the full cache closes the fonts handed out earlier, so a pointer from one call must not
// be used after the next. Make keeps to this: it is done with its first font when it asks for a
// smaller one.
TTF_Font* SdlFonts::Font(int pixelSize, bool bold) {
  auto key = std::make_pair(pixelSize, bold);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second.get();
  // Sizes pile up while a window is dragged to a new size; a few dozen fonts are cheap.
  if (fonts_.size() >= 48) fonts_.clear();
  FontHandle font(TTF_OpenFont((bold ? bold_ : regular_).c_str(), pixelSize));
  if (!font) {
    log_.Error(std::string("text: ") + TTF_GetError());
    // Get tests this path first, so one failed opening, of either weight, ends all text instead of
    // logging again on each request.
    regular_.clear();
    return nullptr;
  }
  TTF_SetFontHinting(font.get(), TTF_HINTING_LIGHT);
  if (bold && syntheticBold_) TTF_SetFontStyle(font.get(), TTF_STYLE_BOLD);
  return (fonts_[key] = std::move(font)).get();
}

SdlFonts::Rendered SdlFonts::Get(const std::string& text, int pixelSize, bool bold, int boxWidth,
                                 int boxHeight, Text::Alignment align) {
  if (text.empty() || regular_.empty()) return {};
  pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
  std::string key = text;
  // The separator keeps digits at the end of the text apart from the size. The size is already
  // clamped, so requests for 2 and 6 pixels share one entry.
  key += '\x1f' + std::to_string(pixelSize) + (bold ? "b" : "r") + std::to_string(boxWidth) + "x" +
         std::to_string(boxHeight) + std::to_string(static_cast<int>(align));
  if (auto it = index_.find(key); it != index_.end()) {
    // Splicing moves the node without invalidating its iterator, so the index stays right.
    lru_.splice(lru_.begin(), lru_, it->second);
    Entry& e = *it->second;
    return {e.Texture.get(), e.Width, e.Height, &e.Tint};
  }
  return Make(key, text, pixelSize, bold, boxWidth, boxHeight, align);
}

SdlFonts::Rendered SdlFonts::Make(const std::string& key, const std::string& text, int pixelSize,
                                  bool bold, int boxWidth, int boxHeight, Text::Alignment align) {
  TTF_Font* font = Font(pixelSize, bold);
  if (!font) return {};
  const SDL_Color white{255, 255, 255, 255};
  int w = 0, h = 0;
  // The width of the text on one line, which decides whether it needs wrapping.
  TTF_SizeUTF8(font, text.c_str(), &w, &h);
  const bool multiLine = text.find('\n') != std::string::npos;
  SurfaceHandle surface;
  if (boxWidth > 0 && (w > boxWidth || multiLine)) {
    TTF_SetFontWrappedAlign(font, WrapAlign(align));
    surface.reset(
        TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white, static_cast<Uint32>(boxWidth)));
    // Lines that do not fit either way: one line, smaller.
    if (surface && !multiLine && (surface->w > boxWidth || surface->h > boxHeight)) {
      // Scaled by box over text width: size 40 at 300 pixels wide in a box of 200 gives 40 * 200 /
      // 300 = 26. If that font cannot be opened, the wrapped surface stays.
      int smaller = std::max(kMinPixelSize, pixelSize * boxWidth / std::max(1, w));
      if (TTF_Font* fit = Font(smaller, bold)) {
        surface.reset(TTF_RenderUTF8_Blended(fit, text.c_str(), white));
      }
    }
  } else {
    surface.reset(TTF_RenderUTF8_Blended(font, text.c_str(), white));
  }
  // A failure is not cached, so the next request tries again.
  if (!surface) return {};
  TextureHandle texture(SDL_CreateTextureFromSurface(renderer_, surface.get()));
  if (!texture) return {};
  SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
  lru_.push_front(Entry{key, std::move(texture), surface->w, surface->h, {}});
  Entry& e = lru_.front();
  Rendered out{e.Texture.get(), e.Width, e.Height, &e.Tint};
  index_[key] = lru_.begin();
  // The new entry is at the front and the limit is at least one, so eviction from the back never
  // reaches what is returned. The pointers last until that entry is evicted or cleared.
  while (lru_.size() > std::max<size_t>(capacity_, 1)) {
    index_.erase(lru_.back().Key);
    lru_.pop_back();
  }
  return out;
}

// Opened fonts stay, so only the textures have to be made again.
void SdlFonts::Clear() {
  index_.clear();
  lru_.clear();
}
