#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/SingletonMono.h"
#include "engine/DateTime.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {
class GameObject;
}

enum class DownloadState : int32_t { None = 0, GetDownloadSize = 1, Downloading = 2, Success = 3, fail = 4 };

// The first object of the game: starts every service in order, shows the loading screen, loads the
// tables and the saved game, signs in, and enters the game.
class GameLoader : public SingletonMono<GameLoader> {
 public:
  static GameLoader* Instance() { return SingletonMono<GameLoader>::Instance(); }
  static bool IsLoadingFinish;
  static bool IsCheckingAccount;
  static bool IsOldPlayerFirstEnter;
  static DownloadState abDownloadState;
  engine::Ref<engine::GameObject> loadingBGGO;

  // Every bar value asked for, in order, with its duration (also when the panel is not open).
  std::vector<std::pair<float, float>> progressHistory;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  engine::Routine StartLoading();
  engine::Routine LoadData();
  engine::Routine EnterGame();
  engine::Routine DownloadAsset(bool tryAgain);
  // Runs each time the cloud connection is ready: the services that need it start in turn.
  engine::Routine FirebaseConnectedChain();
  // The server's "force_download" message: a true value replaces local data from the cloud.
  static void OnForceDownload(const nlohmann::json& value);
  void SetLoadingProgress(float value, float duration);
  void AddOfferwallListener();
  // The offer-wall credit handler: "N|anything" grants N gems.
  static void OnOfferwallAdCredited(const std::string& text);

 private:
  static void ResetStatics();
  engine::Subscription offerwallSub_;
  engine::DateTimeOffset checkStart_;
};
