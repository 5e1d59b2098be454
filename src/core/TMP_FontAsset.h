#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/render/Font.h"

// A text font asset with its fallback fonts, made from a font entry of the catalogue. One object
// per key lives for the whole run, as a font asset stays in memory while labels use it, so a
// fallback list set on it is kept.
class TMP_FontAsset {
 public:
  using FallbackList = std::vector<std::shared_ptr<TMP_FontAsset>>;

  std::string name;
  std::vector<std::string> faces;  // its own faces, primary first
  std::shared_ptr<FallbackList> fallbackFontAssetTable = std::make_shared<FallbackList>();

  // An engine font: this face, then the faces of the fallbacks in order.
  std::shared_ptr<engine::Font> ToFont() const;
};

template <>
struct engine::assets::AssetMaker<TMP_FontAsset> {
  static std::shared_ptr<void> Make(const LoadContext& c);
};
