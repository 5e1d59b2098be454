#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/render/Texture.h"

// Debug switches of the editor; never used by a running game.
class SO_DebugConfig {
 public:
  bool DebugPayPass = false;
  bool DdebugRefreshShop = false;
  bool DebugSkipTutorial = false;
  bool DebugAddToRewardBoxActive = false;
  std::vector<std::string> DebugAddToRewardBox;
  bool DebugSpawnBubble = false;
  int32_t DebugSpawnBubbleRate = 0;
  bool DebugRemoteConfig = false;
  bool DebugRemoteDelay = false;
  std::string DebugCurrentVersion = "0.1.0";
  bool DebugRemote_IsDelayed = false;
  bool NewSpawnPool = false;
  bool CompleteTaskWithoutItem = false;
  std::string TaskName;
  int32_t SkipToLevel = 0;
  bool needClearMapByShipLevel = false;
  int32_t mergeLevel = 0;  // the board kind's number (MergeLevelType)
};

class SO_DebugMap {
 public:
  bool Debug_EnterDebugMap = false;
  std::shared_ptr<engine::Sprite> Debug_MapBgSprite;
  std::shared_ptr<engine::Sprite> Debug_MapGridSprite;

  // Filled by the panel system: refreshes the play page's start label when a main menu with a
  // play page exists; false when there is none.
  static inline std::function<bool()> refreshPlayPageBackground;
  // The editor's notice that the switch changed: only a running game reacts.
  void OnEnterDebugMapValueChange();
};

class DebugSetting : public engine::MonoBehaviour {
 public:
  std::shared_ptr<SO_DebugConfig> debugConfigSO;
  std::shared_ptr<SO_DebugMap> debugMapSO;
  static inline bool IsInit = false;

  static void Init() { IsInit = true; }
  static bool CanUseDebugConfig(std::shared_ptr<SO_DebugConfig>& configSO) {
    IsInit = true;
    configSO.reset();
    return false;
  }
  static bool CanUseDebugMap(std::shared_ptr<SO_DebugMap>& configSO) {
    IsInit = true;
    configSO.reset();
    return false;
  }
};
