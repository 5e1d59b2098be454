#include "core/CoreSetup.h"

#include "core/AudioHooks.h"
#include "core/AudioManager.h"
#include "core/LanguageManager.h"
#include "core/PlatformHooks.h"
#include "core/StartupSteps.h"
#include "core/VibrateSystem.h"
#include "engine/render/Font.h"
#include "engine/render/Texture.h"

namespace {
// A catalogue entry by its field name; null for a name the catalogue does not have.
AudioClipSO::Entry EntryByName(const std::string& name) {
  const auto& so = AudioManager::audioClipSO();
  if (!so) return nullptr;
  for (const auto& [field, member] : AudioClipSO::SingleFields())
    if (name == field) return (*so).*member;
  return nullptr;
}
}  // namespace

void CoreSetup::Install() {
  auto& a = core::AudioHooks::Get();
  a.playEffect = [](const std::string& entry) {
    AudioClipSO::Entry e = EntryByName(entry);
    if (e) AudioManager::Instance()->PlayEffect(e);
  };
  a.playBGM = [] { AudioManager::Instance()->PlayBGM(); };
  a.haptic = [](bool success) { VibrateSystem::Haptic(success ? HapticTypes::Success : HapticTypes::Selection); };
  a.setHapticsActive = [](bool active) { VibrateSystem::SetHapticsActive(active); };

  core::StartupSteps::Get().steps["LanguageManager.SelectStartupLanguage"] = [] {
    LanguageManager::SelectStartupLanguage();
  };

  // Pictures and glyphs in use are held by their users; the caches only keep idle ones.
  core::PlatformHooks::Get().unloadUnusedAssets = [] {
    engine::Sprites::ClearCache();
    engine::TextEngine::ClearCache();
  };
}
