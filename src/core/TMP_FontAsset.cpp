/*
 * Turns a catalogue font entry into a font object kept per address, and builds an engine font from
 * its face files on request.
 */
#include "core/TMP_FontAsset.h"

#include <map>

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
  std::vector<std::string> files = faces;
  // Goes one level deep: a fallback's own fallbacks are not followed. The table pointer itself
  // must not be null.
  for (auto& f : *fallbackFontAssetTable)
    if (f) files.insert(files.end(), f->faces.begin(), f->faces.end());
  if (files.empty()) return engine::Font::Default();
  return engine::Font::FromFiles(name, files);
}

std::shared_ptr<void> engine::assets::AssetMaker<TMP_FontAsset>::Make(const LoadContext& c) {
  auto& fonts = Fonts();
  if (auto it = fonts.find(c.address); it != fonts.end()) return it->second;
  auto file = std::static_pointer_cast<FontAsset>(AssetMaker<FontAsset>::Make(c));
  // A failed load is not stored, so the next request tries again.
  if (!file) return nullptr;
  auto font = std::make_shared<TMP_FontAsset>();
  font->name = c.address;
  font->faces = file->files;
  fonts[c.address] = font;
  return font;
}
