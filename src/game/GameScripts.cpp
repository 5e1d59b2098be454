#include "game/GameScripts.h"

#include "engine/Debug.h"
#include "engine/assets/Assets.h"
#include "engine/prefab/Prefab.h"
#include "engine/render/Texture.h"
#include "game/UIPanel_Loading.h"
#include "ui/AnimationWidgets.h"
#include "ui/UIScripts.h"

namespace {
// A named sprite list from sprite keys; each sprite is named by the key's picture name
// ("Logo[fr]" -> "fr"), which is how the list is searched.
void RegisterImageSpritesContainer() {
  if (engine::ScriptRegistry::Find("ImageSpritesContainer")) return;  // the UI layer has its own
  engine::ScriptRegistry::Register<ImageSpritesContainer>("ImageSpritesContainer")
      .Setter("img_sprites", [](ImageSpritesContainer& c, const nlohmann::json& v) {
        if (!v.is_array()) return false;
        std::vector<std::shared_ptr<engine::Sprite>> sprites;
        for (const auto& key : v) {
          if (!key.is_string()) return false;
          sprites.push_back(engine::Sprites::Load(key.get<std::string>()));
        }
        c.img_sprites = std::move(sprites);
        return true;
      });
}
}  // namespace

void GameScripts::RegisterAll() {
  // The asset loader builds prefab keys through the prefab system; pooled UI objects come that way.
  if (!engine::assets::Loader::prefabFactory())
    engine::assets::Loader::SetPrefabFactory([](const std::string&, const std::string& path) {
      std::string error;
      auto go = engine::PrefabLoader::BuildFromFile(path, error);
      if (!go) engine::Debug::LogError(error);
      return go;
    });
  RegisterImageSpritesContainer();
  Torvel::UI::RegisterUIScripts();
  UIPanel_Loading::Register();
}
