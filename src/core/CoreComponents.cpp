/*
 * Tells the engine's script registry which component types exist and which of their members can be
 * set by name. Each registration ties a type name to a class, then chains its field names to
 * member pointers.
 */
#include "core/CoreComponents.h"

#include <mutex>

#include "core/AudioButtonComponent.h"
#include "core/LanguageChangeFIx.h"
#include "engine/prefab/Prefab.h"

namespace core {

void RegisterCoreComponents() {
  static std::once_flag once;
  // Later calls do nothing, and a concurrent caller waits until the first has finished
  // registering.
  std::call_once(once, [] {
    engine::ScriptRegistry::Register<LanguageChangeFIx>("LanguageChangeFIx")
        .Field("IsFixLine", &LanguageChangeFIx::IsFixLine);
    engine::ScriptRegistry::Register<TMPFontDynamicSet>("TMPFontDynamicSet")
        .Field("TMPFontAssetKey_normal", &TMPFontDynamicSet::TMPFontAssetKey_normal)
        .Field("TMPFontAssetKey_normalBold", &TMPFontDynamicSet::TMPFontAssetKey_normalBold)
        .Field("TMPFontAssetKey_ko", &TMPFontDynamicSet::TMPFontAssetKey_ko)
        .Field("TMPFontAssetKey_cn", &TMPFontDynamicSet::TMPFontAssetKey_cn)
        .Field("TMPFontAssetKey_ru", &TMPFontDynamicSet::TMPFontAssetKey_ru);
    engine::ScriptRegistry::Register<Torvel::Audio::AudioButtonComponent>("AudioButtonComponent")
        .Field("soundName", &Torvel::Audio::AudioButtonComponent::soundName);
  });
}

}  // namespace core
