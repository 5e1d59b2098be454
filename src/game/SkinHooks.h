#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "core/Slots.h"

// What festivals, their views and the cloud save ask of the wallpaper skin store, which lives in the
// settings part of the shell, above them all. The store fills them at start-up; unset, no skin is
// granted, no preview shows and the cloud document carries no skins.
struct SkinHooks {
#define KASTEL_SKIN_HOOKS(SLOT)                                                                       \
  /* Grants the festival's skin (board kind 8, 9, 10, 24 or 26) once: the first grant makes it the */ \
  /* wallpaper; every call saves. A kind with no skin only saves. */                                  \
  SLOT(setFestivalSkin, void(int32_t levelType), "shell/settings", void())                            \
  /* The festival's skin is among the earned ones. */                                                 \
  SLOT(hasFestivalSkin, bool(int32_t levelType), "shell/settings", false)                             \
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
