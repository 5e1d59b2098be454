#include "core/TMP_FontAsset.h"

#include <filesystem>
#include <map>

#include <nlohmann/json.hpp>

#include "core/Resettable.h"

namespace {
std::map<std::string, std::shared_ptr<TMP_FontAsset>>& Fonts() {
  static std::map<std::string, std::shared_ptr<TMP_FontAsset>> fonts;
  static bool registered = false;
  core::EnsureReset(&fonts, registered, [] { fonts.clear(); });
  return fonts;
}
}  // namespace

std::shared_ptr<engine::Font> TMP_FontAsset::ToFont() const {
  std::vector<std::string> files;
  if (!face.empty()) files.push_back(face);
  for (auto& f : *fallbackFontAssetTable)
    if (f && !f->face.empty()) files.push_back(f->face);
  if (files.empty()) return engine::Font::Default();
  return engine::Font::FromFiles(name, files);
}

std::shared_ptr<void> engine::assets::AssetMaker<TMP_FontAsset>::Make(const LoadContext& c) {
  auto& fonts = Fonts();
  if (auto it = fonts.find(c.address); it != fonts.end()) return it->second;
  std::string text;
  if (!c.ReadAll(text)) return nullptr;
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    *c.error = "The font asset " + c.address + " is not a JSON object: " + c.path + " [" + text.substr(0, 40) + "]";
    return nullptr;
  }
  auto font = std::make_shared<TMP_FontAsset>();
  font->name = c.address;
  std::error_code ec;
  if (auto it = j.find("faces"); it != j.end() && it->is_array())
    for (auto& f : *it)
      if (f.is_string() && std::filesystem::is_regular_file(f.get<std::string>(), ec)) {
        font->face = f.get<std::string>();
        break;
      }
  fonts[c.address] = font;
  return font;
}
