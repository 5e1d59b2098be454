#pragma once
#include <string>

namespace Torvel::ModuleConfig {

// Switches of the SDK modules; fixed at start, read by the settings page.
class Config {
 public:
  static inline bool enable_account_manager = true;
  static inline bool enable_googleAchievement = true;
  static inline bool enable_googleLeaderboard = true;
  // The switches are fixed by their initialisers.
  static void Init() {}
};

}  // namespace Torvel::ModuleConfig

namespace TorvelCore {

class GlobleConfig {
 public:
  static constexpr bool DEFAULT_SHOW_GAME_PROTOTYPEACTION_INIT_LOG = false;
  static inline std::string show_Game_ProtoTypeAction_Init_Log_Key = "SHOW_GAME_PROTOTYPEACTION_INIT_LOG";
  static inline bool show_Game_ProtoTypeAction_Init_Log = false;
  static bool IsShowGameProtoTypeActionInitLog() { return false; }
};

}  // namespace TorvelCore
