// What the asset file targets share: a small assets folder of this process's own, made once in
// memory-backed temporary space, into which each input is written as one of its files.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz {

inline void WriteFile(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Two scenes that load (one on the layer "UI"), one that does not, a sprite and a material.
inline std::filesystem::path SmallAssets(const char* name) {
  namespace fs = std::filesystem;
  static const fs::path root = [&] {
    const fs::path dir =
        fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    for (const char* sub : {"scenes", "sprites", "materials", "sounds", "templates"})
      fs::create_directories(dir / sub);
    WriteFile(dir / "scenes" / "build.json", R"({"scenes": ["first.json", "second.json"]})");
    WriteFile(dir / "scenes" / "first.json", R"({"objects": [{"name": "A"}]})");
    WriteFile(dir / "scenes" / "second.json", R"({"objects": [{"name": "B", "layer": "UI"}]})");
    WriteFile(dir / "scenes" / "broken.json", R"({"objects": [)");
    WriteFile(dir / "layers.json", R"({"layers": ["Default", "UI"]})");
    WriteFile(dir / "sprites" / "road.svg",
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"/>)");
    WriteFile(dir / "materials" / "road.json", R"({"texture": "road", "tiling": [1, 2]})");
    return dir;
  }();
  return root;
}

}  // namespace fuzz
