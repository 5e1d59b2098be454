#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "core/Slots.h"

// What festival views and the cloud save ask of the wallpaper skin store, which lives in the settings
// part of the shell, above them (festival grants go through FestivalLinks). The store fills them at
// start-up; unset, no preview shows and the cloud document carries no skins.
struct SkinHooks {
#define KASTEL_SKIN_HOOKS(SLOT)                                                                       \
  /* The current wallpaper skin's name. */                                                            \
  SLOT(curSkinName, std::string(), "shell/settings", "cj00_SkeletonData")                             \
  /* Shows "UIPanel_PreviewSkin" on the TopPopup layer with the festival's skin full size. */         \
  SLOT(showPreviewSkin, void(int32_t levelType), "shell/settings", void())                            \
  /* The cloud player document's "chooseSkinDic" as JSON text; unset: null. */                        \
  SLOT(skinToFirestore, std::string(), "shell/settings", "null")                                      \
  /* Applies a read "chooseSkinDic" (JSON text) and saves; throws when it does not read. */           \
  SLOT(skinFromFirestore, void(const std::string& json), "shell/settings", void())
  KASTEL_SLOTS(SkinHooks, KASTEL_SKIN_HOOKS)

  static SkinHooks& Get();
};
