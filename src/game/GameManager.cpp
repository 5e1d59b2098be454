/*
 * Runs the game core's long-lived duties: it restores the saved profile and starts the other
 * systems, then works from frame ticks. Awake installs hooks through which lower layers ask for
 * sound switches, the banner state and the notch height. LoadGameData then fills playerData, and
 * the static SavePlayerData_ functions write single values back under the same keys. Update and
 * LateUpdate feed frame time into one-second counters and the autosave, while pausing or quitting
 * saves at once. Profile saves reach playerData through the singleton, so they do nothing until it
 * has been created.
 */
#include "game/GameManager.h"

#include "core/AudioHooks.h"
#include "core/CustomJSON.h"
#include "core/EventManager.h"
#include "core/LogUtils.h"
#include "core/PlatformHooks.h"
#include "core/Resettable.h"
#include "core/StartupSteps.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/assets/Assets.h"
#include "engine/ui/Input.h"
#include "game/BoardHooks.h"
#include "game/BoardPanelHooks.h"
#include "game/Currencies.h"
#include "game/GameConfig.h"
#include "game/ShellHooks.h"
#include "game/TimeManager.h"
#include "game/TutorialHooks.h"
#include "game/UIPanel_Loading.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/PushNotificationSystem.h"
#include "sdk/RemoteConfigSystem.h"
#include "sdk/SaveUtils.h"
#include "sdk/SdkHooks.h"
#include "ui/UIHooks.h"
#include "ui/UISystem.h"
#include "ui/UI_Manager.h"

using engine::DateTimeOffset;
using engine::TimeSpan;

// The event is built on first use, so a subscriber can reach it regardless of static
// initialisation order. The registered reset action drops the listeners but keeps the event object
// itself.
engine::Event<>& GameManager::UpdateEnergyCountDownEvent() {
  static engine::Event<> e;
  static bool registered = false;
  core::EnsureReset(&e, registered, [] { UpdateEnergyCountDownEvent().Clear(); });
  return e;
}

namespace {
// The manager that woke last: while it is active in a scene the answer needs no walk of the scene.
engine::Ref<GameManager>& LastAwake() {
  // A reference rather than a raw pointer, since Exists tests it after the manager may have been
  // destroyed.
  static engine::Ref<GameManager> r;
  return r;
}
}  // namespace

// Answers without creating a manager, which is why the hooks ask this before calling Instance.
// During application quit the answer is false even if the object is still there.
bool GameManager::Exists() {
  if (isApplicateQuit()) return false;
  if (GameManager* known = LastAwake().get();
      known && known->gameObject()->activeInHierarchy() && known->gameObject()->scene())
    return true;
  // The remembered manager can be inactive or outside a scene while another one is usable, so the
  // slower search has the last word.
  return engine::FindObjectOfType<GameManager>() != nullptr;
}

// The value goes to the loading panel's static first and to a living manager second. If no manager
// exists yet, Awake copies the static later, so the height arrives whichever side comes first.
bool GameManager::TakeNotchAdaptY(float notchAdaptY) {
  UIPanel_Loading::NotchAdaptY() = notchAdaptY;
  if (Exists()) Instance()->MNotchAdaptY_ = notchAdaptY;
  return true;
}

void GameManager::Awake() {
  LastAwake() = this;
  MNotchAdaptY_ = UIPanel_Loading::NotchAdaptY();
  RegisterRewardKinds();
  // Each hook looks the manager up per call: it may be replaced or gone by then.
  UIHooks& ui = UIHooks::Get();
  ui.isShowBannerAD = [] { return Exists() && Instance()->IsShowBannerAD(); };
  ui.bottomAdaptY = [] { return Exists() ? Instance()->BottomAdaptY() : 0.0f; };
  ui.setNotchAdaptY = TakeNotchAdaptY;
  core::PlatformHooks& p = core::PlatformHooks::Get();
  // Without a manager or a loaded profile, music counts as on, whereas sound effects below count
  // as off. Code that plays sound during startup sees these defaults.
  p.musicOn = [] {
    if (!Exists()) return true;
    GameManager* gm = Instance();
    return !gm || !gm->playerData || gm->playerData->IsMusicOn;
  };
  p.effectOn = [] {
    if (!Exists()) return false;
    GameManager* gm = Instance();
    return gm && gm->playerData && gm->playerData->IsEffectOn;
  };
  // The default name comes from a linked sign-in account.
  auto& linked = PlayerData::linkedProviders();
  linked.isLinked = [](const std::string& provider) { return Torvel::NuvaSdk::Instance()->IsProviderLinked(provider); };
  linked.displayName = [](const std::string& provider) {
    return Torvel::NuvaSdk::Instance()->GetProviderLinkedDisplayName(provider);
  };
  // The recovery time is computed when the notification system asks, so it reflects the energy
  // state at that moment and not at Awake.
  PushNotificationSystem::sources().recoveryEnergySeconds = [] { return Currencies::ReturnRecoveryEnergyTime(); };
}

// --- data load ---------------------------------------------------------------------------------

engine::Routine GameManager::LoadGameData() {
  // The three loads below are guarded separately: an exception in one is logged and the next still
  // runs. The named startup steps further down have no such guard here.
  try {
    Currencies::Init();
  } catch (const std::exception& e) {
    Torvel::LogUtils::LogErrorToSDK("[InitializeNextScript error] Currencies!", e);
  }
  try {
    LoadPlayerData();
  } catch (const std::exception& e) {
    Torvel::LogUtils::LogErrorToSDK("[GameManager.InitManager error]!", e);
  }
  try {
    auto h = engine::assets::Loader::LoadAssetAsync<engine::assets::DataAsset>("PlayerMaxLevelSO");
    // Loading blocks until the asset is ready. A missing asset is turned into an exception so that
    // it takes the same logging path as a missing or wrongly typed field, and PlayerMaxLevel then
    // keeps its earlier value, 0 on a new manager.
    if (auto* so = h.WaitForCompletion())
      PlayerMaxLevel = so->data.at("playeMaxLevel").get<int32_t>();
    else
      throw std::runtime_error("PlayerMaxLevelSO not loaded: " + h.OperationException());
  } catch (const std::exception& e) {
    Torvel::LogUtils::LogErrorToSDK("[PlayerMaxlevelSO error]!", e);
    engine::Debug::LogError(std::string("[PlayerMaxlevelSO error]!") + e.what());
  }
  // The remaining work is split into groups with a frame between them, so the screen can redraw
  // during loading. Inside a group the steps run in the order listed.
  co_await engine::NextFrame{};
  for (const char* s :
       {"RewardBoxManager.LoadData", "BookSaveSystem.LoadData", "StoreManager.LoadData", "TaskGoalsManager.LoadData"})
    core::StartupSteps::Step(s);
  co_await engine::NextFrame{};
  for (const char* s : {"GiftPackageManager.ManagerInit", "DungeonSystem.InitDungeonSystem",
                        "BranchSystem.InitBranchSystem", "ChooseSkinSystem.InitSystem"})
    core::StartupSteps::Step(s);
  co_await engine::NextFrame{};
  for (const char* s : {"RemoteGiftSystem.InitRemoteGiftSystem", "FestivalSystem.InitSystem",
                        "BattlePassSystem.InitSystem", "ShopSystem.InitSystem"})
    core::StartupSteps::Step(s);
  {
    // The resource bar is touched only when the UI is initialised, both hooks are installed and
    // the bar reports that it exists. Loading can therefore run before the interface is complete.
    if (UISystem::Instance()->HasInit() && ShellHooks::Get().hasTopResourceBar &&
        ShellHooks::Get().hasTopResourceBar() && ShellHooks::Get().setExperienceValue)
      ShellHooks::Get().setExperienceValue();
  }
  for (const char* s :
       {"AchievementManager.InitSystem", "DailyActiveSystem.TryInitDailyActiveSystem", "InterstitialADManager.Init"})
    core::StartupSteps::Step(s);
  co_await engine::NextFrame{};
}

void GameManager::LoadPlayerData() {
  int32_t exp = SaveUtils::GetInt("PlayerData_Exp", 0);
  int32_t level =
      SaveUtils::HasKey("PlayerData_CurrentExpLevel") ? SaveUtils::GetInt("PlayerData_CurrentExpLevel", 1) : 1;
  // The profile must be in place before the rest of this method, because
  // SavePlayerData_FirstSession reads it back through the singleton.
  playerData = std::make_unique<PlayerData>(exp, level);
  PlayerData& p = *playerData;
  // A switch with no saved key keeps the value the PlayerData constructor gave it.
  if (SaveUtils::HasKey("PlayerData_Music")) p.IsMusicOn = SaveUtils::GetBool("PlayerData_Music", true);
  if (SaveUtils::HasKey("PlayerData_Haptic")) {
    p.IsHapticOn = SaveUtils::GetBool("PlayerData_Haptic", true);
    core::AudioHooks::Get().setHapticsActive(false);
  }
  if (SaveUtils::HasKey("PlayerData_Effect")) p.IsEffectOn = SaveUtils::GetBool("PlayerData_Effect", true);
  bool haveFirst = false;
  if (SaveUtils::HasKey("firstPlayDate")) {
    std::string t = SaveUtils::GetString("firstPlayDate", "");
    try {
      size_t used = 0;
      long long ticks = std::stoll(t, &used);
      // The date is stored as a decimal tick count. The whole text must be a number within the
      // DateTime range: "123abc" stops after 3 of 6 characters and is refused, as is a negative
      // count. Text that is no number at all throws and ends the same way.
      if (used == t.size() && ticks >= 0 && ticks <= engine::DateTime::MaxTicks) {
        p.firstPlayDate = DateTimeOffset(ticks, TimeSpan(0));
        haveFirst = true;
      }
    } catch (...) {
    }
  }
  // A missing or unreadable date makes now the first play date. It is saved immediately, so the
  // next start reads this moment instead of choosing a new one.
  if (!haveFirst) {
    p.firstPlayDate = TimeManager::UtcNow();
    SavePlayerData_FirstSession();
  }
  DateTimeOffset d;
  // The field is assigned only after a successful parse, so missing or damaged text leaves the
  // current value alone. The date fields are shared statics, not members of this playerData.
  auto load = [&](const char* key, DateTimeOffset& field) {
    if (PlayerData::ParseDate(SaveUtils::GetString(key, ""), d)) field = d;
  };
  if (SaveUtils::HasKey("BuyMonthlyCardTime")) load("BuyMonthlyCardTime", PlayerData::BuyMonthlyCardTime());
  if (SaveUtils::HasKey("ReceiveRewardTime")) load("ReceiveRewardTime", PlayerData::ReceiveRewardsTime());
  // This key's spelling must stay equal to the one in SavePlayerData_BuyDailyEnergyTime, or
  // existing saves would no longer be found.
  load("BuyDailyEneryTime", PlayerData::BuyDailyEnergyTime());
  load("FreeSpinWheel", PlayerData::SpinWheelFreeTime());
  PlayerData::EnergyCost() = SaveUtils::GetInt("PlayerEnergyCost", 0);
  load("BuyEnergyTime", PlayerData::BuyEnergyTime());
}

namespace {
// Returns null when there is no manager or no loaded profile; the saves that use it then write
// nothing and leave stored values as they are.
PlayerData* PD() {
  auto* gm = GameManager::Instance();
  return gm ? gm->playerData.get() : nullptr;
}
}  // namespace

// Experience and level are written together because LoadPlayerData builds the profile from the
// pair.
void GameManager::SavePlayerData_Exp() {
  if (auto* p = PD()) {
    SaveUtils::SetInt("PlayerData_Exp", p->Experience);
    SaveUtils::SetInt("PlayerData_CurrentExpLevel", p->CurrentExpLevel);
  }
}
void GameManager::SavePlayerData_Music() {
  if (auto* p = PD()) SaveUtils::SetBool("PlayerData_Music", p->IsMusicOn);
}
void GameManager::SavePlayerData_Effect() {
  if (auto* p = PD()) SaveUtils::SetBool("PlayerData_Effect", p->IsEffectOn);
}
void GameManager::SavePlayerData_Haptic() {
  if (auto* p = PD()) SaveUtils::SetBool("PlayerData_Haptic", p->IsHapticOn);
}
void GameManager::SavePlayerData_FirstSession() {
  // Ticks are written as text because LoadPlayerData parses this key as a decimal number, unlike
  // the other dates, which go through DateText and ParseDate.
  if (auto* p = PD()) SaveUtils::SetString("firstPlayDate", std::to_string(p->firstPlayDate.Ticks()));
}
// This save and the date saves below read static PlayerData values, so they work even before a
// profile object exists.
void GameManager::SavePlayerData_EnergyCost() {
  SaveUtils::SetInt("PlayerEnergyCost", PlayerData::EnergyCost());
}
void GameManager::SavePlayerData_BuyEnergyTime() {
  SaveUtils::SetString("BuyEnergyTime", PlayerData::DateText(PlayerData::BuyEnergyTime()));
}
void GameManager::SavePlayerData_BuyDailyEnergyTime() {
  SaveUtils::SetString("BuyDailyEneryTime", PlayerData::DateText(PlayerData::BuyDailyEnergyTime()));
}
void GameManager::SavePlayerData_SpinWheelFreeTime() {
  SaveUtils::SetString("FreeSpinWheel", PlayerData::DateText(PlayerData::SpinWheelFreeTime()));
}
void GameManager::SavePlayerData_BuyMonthlyCardTime() {
  SaveUtils::SetString("BuyMonthlyCardTime", PlayerData::DateText(PlayerData::BuyMonthlyCardTime()));
}
void GameManager::SavePlayerData_ReceiveMonthlyCardRewardTime() {
  SaveUtils::SetString("ReceiveRewardTime", PlayerData::DateText(PlayerData::ReceiveRewardsTime()));
}
void GameManager::SavePlayerData_ReceivebuyADTime() {
  SaveUtils::SetString("BuyADTime", PlayerData::DateText(PlayerData::buyADTime()));
}

void GameManager::ResetPlayerData_ByFirestore(int32_t experience, int32_t collectedExpLevel, bool isMusicOn,
                                              bool isEffectOn, bool IsHapticOn, const std::string& firstSession,
                                              const std::string& lastSession) {
  // Cloud data may arrive before the local load, so a profile is created when needed. The new
  // values are then written to the local save, where the next LoadPlayerData finds them.
  if (!playerData) playerData = std::make_unique<PlayerData>(experience, collectedExpLevel);
  playerData->ResetData(experience, collectedExpLevel, isEffectOn, isMusicOn, IsHapticOn, firstSession, lastSession);
  SavePlayerData_Exp();
  SavePlayerData_Music();
  SavePlayerData_Effect();
  SavePlayerData_Haptic();
  SavePlayerData_FirstSession();
}

void GameManager::ResetPlayerData_Cost(int32_t energyCost, const std::string& buyEnergyTime,
                                       const std::string& buyDailyEnergyTime, const std::string& spinFreeTime,
                                       const std::map<std::string, int32_t>* SpinWheelItemDic,
                                       const std::string& buyMonthlyTime, const std::string& receiveMonthlyTime,
                                       const std::string& buyADTime) {
  PlayerData::EnergyCost() = energyCost;
  DateTimeOffset d;
  // Empty or unparsable text keeps the local date. The saves at the end still run for such a field
  // and simply store the kept value again.
  auto set = [&](const std::string& text, DateTimeOffset& field) {
    if (!text.empty() && PlayerData::ParseDate(text, d)) field = d;
  };
  set(buyEnergyTime, PlayerData::BuyEnergyTime());
  set(buyDailyEnergyTime, PlayerData::BuyDailyEnergyTime());
  set(spinFreeTime, PlayerData::SpinWheelFreeTime());
  set(buyMonthlyTime, PlayerData::BuyMonthlyCardTime());
  set(receiveMonthlyTime, PlayerData::ReceiveRewardsTime());
  set(buyADTime, PlayerData::buyADTime());
  // Wheel items need both a supplied map and a loaded profile; without either, this part is
  // skipped and the rest of the reset goes on.
  if (SpinWheelItemDic && playerData) playerData->SpinWheelServerToLocal(*SpinWheelItemDic);
  SavePlayerData_EnergyCost();
  SavePlayerData_BuyEnergyTime();
  SavePlayerData_BuyDailyEnergyTime();
  SavePlayerData_SpinWheelFreeTime();
  SavePlayerData_BuyMonthlyCardTime();
  SavePlayerData_ReceiveMonthlyCardRewardTime();
  SavePlayerData_ReceivebuyADTime();
}

// Only the board's current map is saved here. Profile values are written by their own
// SavePlayerData_ functions at the time they change.
void GameManager::SavePlayerData() {
  BoardHooks::Get().saveCurrentMap();
}

void GameManager::SavePlayerDataAndUploadCloud() {
  SavePlayerData();
  Torvel::SdkHooks::Get().tryUploadToFirestoreData();
  Torvel::SdkHooks::Get().uploadActivityData();
}

// --- game-wide questions -----------------------------------------------------------------------

bool GameManager::IsShowBannerAD() {
  // Once a usable configuration has been read, the answer is fixed for this manager, including the
  // level comparison. Until then each call tries again and returns false by default.
  if (isgetRemote) return isShow;
  std::string text = Torvel::RemoteConfig::RemoteConfigSystem::GetRemoteConfig_String("BannerAD");
  if (text.empty()) return isShow;
  auto node = Sorvex::Utils::CustomJSON::Deserialize(text, true);
  // Text that is not a JSON object keeps the banner hidden and is read again next time.
  if (!node || !node->isDict() || node->dict()->empty()) return isShow;
  isgetRemote = true;
  // Reads a whole number from the node and gives 0 for a missing key or anything else: "2" gives
  // 2, while "2.5" stops after one of its three characters and gives 0.
  auto whole = [&](const char* key) {
    auto v = node->Get(key);
    if (!v) return 0;
    try {
      std::string t = v->ToString();
      size_t used = 0;
      long long n = std::stoll(t, &used);
      return used == t.size() ? static_cast<int32_t>(n) : 0;
    } catch (...) {
      return 0;
    }
  };
  int32_t isOpen = whole("isOpen"), openLV = whole("openLV");
  // The banner needs isOpen to be exactly 2 and the saved level to have reached openLV. With
  // openLV 10, level 9 hides it and level 10 shows it.
  isShow = isOpen == 2 && SaveUtils::GetInt("SaveKey_curLV", 1) >= openLV;
  // Sent once, on the call that settles the answer. Both fields are already set, so a listener
  // that calls IsShowBannerAD gets the stored result and does not start another read.
  Torvel::EventManager::EventManager::ExecuteEvent("refresh_showBottomAD", isShow);
  return isShow;
}

// Height to keep free at the bottom; it follows the banner answer, so asking for it can itself
// trigger the configuration read and its event.
float GameManager::BottomAdaptY() {
  return IsShowBannerAD() ? 180.0f : 0.0f;
}

bool GameManager::TryNewDiscoveryItem(const std::string& itemName) {
  if (itemName.empty()) return false;
  if (!BoardHooks::Get().discoveryState || !BoardHooks::Get().recordDiscovery) return false;
  int32_t state = BoardHooks::Get().discoveryState(itemName);  // -1: not in the catalogue
  // States other than 0 and 1 are refused, which covers the -1 of an unknown item. A true result
  // means the item was passed on to be recorded.
  if (state != 0 && state != 1) return false;
  BoardHooks::Get().recordDiscovery(itemName);
  return true;
}

void GameManager::RefreshCurrency_Exp() {
  UI_Manager::InvokeRefreshEvent("", "RefreshCurrency_Exp");
}
void GameManager::RefreshCurrency_Coins() {
  UI_Manager::InvokeRefreshEvent("", "RefreshCurrency_Coins");
}
void GameManager::RefreshCurrency_Gems() {
  UI_Manager::InvokeRefreshEvent("", "RefreshCurrency_Gems");
}
void GameManager::RefreshCurrency_Energy(bool needTween) {
  // The tween request travels as the event's text argument; an empty text means a plain refresh.
  UI_Manager::InvokeRefreshEvent(needTween ? "needTween" : "", "RefreshCurrency_Energy");
}
void GameManager::RefreshCurrency_Needle() {
  UI_Manager::InvokeRefreshEvent("", "RefreshCurrency_Needle");
}

engine::Routine GameManager::Coroutine_LoadingToMapScene() {
  // The preload is awaited, so the music and the activity check do not begin until the merge items
  // are done.
  co_await core::StartupSteps::RunRoutine("AssetSystem.PreloadMergeItems");
  core::AudioHooks::Get().playBGM();
  core::StartupSteps::Step("UI_MainMenu.CheckActivityOpen");
  co_await engine::NextFrame{};
}

// --- per-frame duties --------------------------------------------------------------------------

void GameManager::Update() {
  FrameTick(engine::Time::deltaTime);
}
void GameManager::LateUpdate() {
  LateTick(engine::Time::deltaTime);
}

void GameManager::FrameTick(float deltaTime) {
  if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) {
    UISystem* ui = UISystem::Instance();
    // The initialisation test comes first, so the later UI question is not put to an uninitialised
    // system. A running tutorial, an open UI or an active merge panel also keeps the exit dialog
    // closed.
    bool blocked = !ui->HasInit() || (TutorialHooks::Get().isTutoring && TutorialHooks::Get().isTutoring()) ||
                   ui->HasUIInShow() ||
                   (BoardPanelHooks::Get().isMergePanelActive && BoardPanelHooks::Get().isMergePanelActive());
    if (!blocked) ui->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_ExitGame", UIShowLayer::Top));
  }
  timeCount += deltaTime;
  if (timeCount >= 1) {
    // Subtracting one second instead of zeroing keeps the excess: 0.9 plus a 0.25 frame gives
    // 1.15, and 0.15 carries over. One check runs per frame at most, even after a long frame.
    timeCount -= 1;
    TryShowTopTopNoticeBar(TopNoticeType::CompleteDailyTask);
  }
}

void GameManager::LateTick(float deltaTime) {
  timer += deltaTime;
  if (timer >= 1) {
    timer -= 1;
    // Energy is brought up to date before the event fires, so countdown listeners read the new
    // value.
    Currencies::RefreshEnergyValue();
    UpdateEnergyCountDownEvent().Invoke();
  }
  countDown -= deltaTime;
  if (countDown <= 0) {
    // Adding the period keeps the overshoot: a countdown at -0.02 becomes 599.98, so autosaves do
    // not drift later. The first one comes after 600 seconds of frame time, not at startup.
    countDown += kAutosaveSeconds;
    ++autosaveCount;
    SavePlayerDataAndUploadCloud();
  }
}

// Shared by pause and quit. The local save goes first, before the board commit, the notifications
// and the energy step. No cloud upload is requested directly here, unlike in the autosave.
void GameManager::OnPauseOrQuit() {
  SavePlayerData();
  BoardHooks::Get().commitByQuitGame();
  Torvel::SdkHooks::Get().pushNotification();
  Currencies::TrickEnergy();
}

void GameManager::OnApplicationPause(bool pause) {
  if (pause) {
    OnPauseOrQuit();
  } else if (auto& f = Torvel::SdkHooks::Get().initPushNotification) {
    f();
  }
}

void GameManager::OnApplicationQuit() {
  // This override hides the singleton base's handler, so it has to be called explicitly for the
  // base to learn of the quit.
  SingletonMono<GameManager>::OnApplicationQuit();
  OnPauseOrQuit();
}
