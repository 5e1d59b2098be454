/*
 * Carries the game from its first frames to play: one coroutine prepares the engine services,
 * shows the loading panel, loads tables and game data, checks the account and opens the main menu
 * or the board. StartLoading awaits LoadData, which awaits EnterGame, so each stage starts after
 * the one before it has ended. The sign-in callbacks meet this path through IsCheckingAccount and
 * the stored answer, while FirebaseConnectedChain runs as a coroutine of its own once Firebase is
 * connected. DownloadAsset stands apart and is steered by abDownloadState.
 */
#include "game/GameLoader.h"

#include "core/GameUtil.h"
#include "core/LogUtils.h"
#include "core/LowMemoryRelease.h"
#include "core/Resettable.h"
#include "core/StartupSteps.h"
#include "core/TimerSystem.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/assets/Assets.h"
#include "engine/l10n/Localization.h"
#include "engine/ui/Canvas.h"
#include "game/BoardHooks.h"
#include "game/BoardPanelHooks.h"
#include "game/GameAnalytics.h"
#include "game/GameConfig.h"
#include "game/GameManager.h"
#include "game/TimeManager.h"
#include "game/TutorialHooks.h"
#include "game/UIPanel_Loading.h"
#include "sdk/FirebaseSystem.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/NuvaSdkListener.h"
#include "sdk/SaveUtils.h"
#include "sdk/SdkHooks.h"
#include "sdk/SnapMessageSystem.h"
#include "ui/UIHooks.h"
#include "ui/UISystem.h"

bool GameLoader::IsLoadingFinish = false;
bool GameLoader::IsCheckingAccount = false;
bool GameLoader::IsOldPlayerFirstEnter = false;
DownloadState GameLoader::abDownloadState = DownloadState::None;

namespace {
constexpr const char* kLoading = "UIPanel_Loading";

// Gives null when the panel is not open or is of another type, so callers must test the result.
UIPanel_Loading* OpenLoadingPanel() {
  UIPanelBase* p = nullptr;
  if (!UISystem::Instance()->TryGetUIOnlyOpen(kLoading, p)) return nullptr;
  return dynamic_cast<UIPanel_Loading*>(p);
}

// Every wait of the loader says what it waits for, so a bar that stands still can be explained.
void Waiting(const std::string& what) {
  engine::Debug::Log("[GameLoader] waiting for " + what);
}

// The sign-in's answer, and the step it handed the account check to (empty when none).
std::string& SignInAnswer() {
  static std::string s;
  return s;
}
}  // namespace

void GameLoader::ResetStatics() {
  IsLoadingFinish = false;
  IsCheckingAccount = false;
  SignInAnswer().clear();
  IsOldPlayerFirstEnter = false;
  abDownloadState = DownloadState::None;
}

void GameLoader::Awake() {
  static bool registered = false;
  core::EnsureReset(&IsLoadingFinish, registered, [] { ResetStatics(); });
  // Loading runs as a coroutine of this component, so the object has to outlive a scene change.
  engine::SceneManager::DontDestroyOnLoad(gameObject());
}

void GameLoader::Start() {
  StartCoroutine(StartLoading());
}

void GameLoader::OnDestroy() {
  offerwallSub_ = engine::Subscription{};
}

void GameLoader::SetLoadingProgress(float value, float duration) {
  // Recorded even when no panel is open, so the history holds each requested target.
  progressHistory.emplace_back(value, duration);
  if (UIPanel_Loading* p = OpenLoadingPanel()) p->SetLoadingProcess(value, duration);
}

engine::Routine GameLoader::StartLoading() {
  co_await engine::NextFrame{};
  co_await engine::NextFrame{};
  Torvel::SdkStartupSteps::UseEnglishCulture();
  Torvel::GameUtil::AutoCheckGameQuality(20);
  // This only lowers the rate: 120 becomes 72, while 60 stays as it is.
  if (engine::Time::targetFrameRate > 72) engine::Time::targetFrameRate = 72;
  Torvel::Timer::TimerSystem::Instance()->InitSystem();
  TimeManager::Instance();
  engine::Screen::set_multiTouchEnabled(false);
  engine::assets::Handle init = engine::assets::Loader::Initialize();
  Waiting("the asset catalogue");
  // An invalid handle ends the wait too; otherwise the loader could stand here for good.
  co_await engine::WaitUntil{[init] { return !init.IsValid() || init.IsDone(); }};
  gameObject()->AddComponent<Torvel::LowMemoryRelease>();
  core::StartupSteps::Step("SDKHelper.Instance");
  core::StartupSteps::Step("GameActionManager.InitWhenEngineStart");
  engine::l10n::Localization::LoadSources();
  core::StartupSteps::Step("LanguageManager.SelectStartupLanguage");
  UIPanel_Loading::Register();
  // The interface root's notch adapters run before the game manager is made: the loader takes the height.
  UIHooks::Get().setNotchAdaptY = GameManager::TakeNotchAdaptY;
  UISystem::Instance()->InitSystem();
  UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>(kLoading, UIShowLayer::Loading));
  co_await engine::WaitForSeconds{0.2f};
  Waiting("the loading panel to finish showing");
  // The panel must be found among the open ones and must have ended its opening; p is read only
  // after a successful lookup.
  co_await engine::WaitUntil{[] {
    UIPanelBase* p = nullptr;
    return UISystem::Instance()->TryGetUIOnlyOpen(kLoading, p) && !p->IsShowing;
  }};
  SetLoadingProgress(0, 0);
  // This object stays until the loading panel has finished showing, and only then goes away.
  if (loadingBGGO) {
    loadingBGGO->SetActive(false);
    engine::Object::Destroy(loadingBGGO.get());
  }
  co_await engine::WaitForEndOfFrame{};
  co_await engine::NextFrame{};
  // The long duration keeps the bar moving while the SDK initialises; LoadData sets the next
  // target afterwards.
  SetLoadingProgress(0.3f, 5.5f);
  Waiting("the native SDK to initialise");
  co_await Torvel::NuvaSdk::Instance()->InitAsync();
  if (UIPanel_Loading* p = OpenLoadingPanel()) p->ShowPromotion();
  co_await LoadData();
}

engine::Routine GameLoader::LoadData() {
  SetLoadingProgress(0.4f, 1);
  // The table loaders finish before LoadGameData starts, so the game data can be read against
  // complete definitions.
  co_await GameConfig::LoadAllConfig();
  SetLoadingProgress(0.5f, 1);
  GameManager* gm = GameManager::Instance();
  co_await gm->LoadGameData();
  co_await engine::NextFrame{};
  SetLoadingProgress(0.7f, 1);
  if (auto* menu = UISystem::Instance()->uiMainMenu()) menu->SetActive(true);
  co_await engine::NextFrame{};
  co_await core::StartupSteps::RunRoutine("UI_MainMenu.InitUI");
  co_await engine::NextFrame{};

  // Missing data or zero experience counts as a new player. Only such a player waits for the
  // account check below, so the bar gets 3 seconds instead of 1.
  bool newPlayer = !gm->playerData || gm->playerData->Experience == 0;
  SetLoadingProgress(0.8f, newPlayer ? 3.0f : 1.0f);
  // The flag and the start time must be set before the sign-in is called. Its callback may answer
  // at once and clear the flag, and setting it afterwards would bring back a check that has
  // already ended.
  IsCheckingAccount = true;
  checkStart_ = TimeManager::UtcNow();
  core::StartupSteps::Step("FirebaseSystem.InitSystem");
  // The callback asks for the loader again when it fires instead of capturing a pointer that may
  // be dead by then.
  Torvel::Firebase::FirebaseSystem::Instance().SetFirebaseConnectedCallback([] {
    if (GameLoader* l = GameLoader::Instance()) l->StartCoroutine(l->FirebaseConnectedChain());
  });
  if (auto& signIn = Torvel::SdkHooks::Get().signInAuto) {
    signIn(
        [](const std::string& result) {
          // Stored for the log text after the wait. The two cloud answers leave IsCheckingAccount
          // set, for the step they start to clear; any other answer clears it right here.
          SignInAnswer() = result;
          if (result == "DownloadCloudDataForce")
            core::StartupSteps::Step("CloudSystem.ForceDownloadCloudData");
          else if (result == "NeedCheckCloudData")
            core::StartupSteps::Step("CloudSystem.JustifyFirestorePlayerData:auto");
          else {
            IsCheckingAccount = false;
            core::StartupSteps::Step("FirebaseSystem.SetCheckCloudDataFinish:false");
            core::StartupSteps::Step("CloudSystem.JustifyFirestorePlayerData:manual");
          }
        },
        [](int32_t, const std::string&) { IsCheckingAccount = false; });
  } else {
    // No account layer in this build: the check ends at once, as a failed sign-in does.
    IsCheckingAccount = false;
  }
  // Other players go on while their check is still running.
  if (newPlayer && IsCheckingAccount) {
    Waiting("the account check (up to 10 s)");
    while (IsCheckingAccount && (TimeManager::UtcNow() - checkStart_).TotalSeconds() < 10) co_await engine::NextFrame{};
    const std::string answer = SignInAnswer();
    // Repeats the callback's choice of step for the log text only, so the two must be changed
    // together. Any other answer has cleared the flag already, so the empty name does not normally
    // reach the last warning.
    const char* step = answer == "NeedCheckCloudData"       ? "CloudSystem.JustifyFirestorePlayerData:auto"
                       : answer == "DownloadCloudDataForce" ? "CloudSystem.ForceDownloadCloudData"
                                                            : "";
    if (!IsCheckingAccount) {
      engine::Debug::Log("[GameLoader] the account check finished");
    } else if (answer.empty()) {
      engine::Debug::LogWarning("[GameLoader] gave up on the account check after 10 s: the sign-in never answered");
    } else {
      engine::Debug::LogWarning("[GameLoader] gave up on the account check after 10 s: the sign-in answered \"" +
                                answer + "\" and the step " + step +
                                (core::StartupSteps::Has(step) ? " did not finish it" : " is not registered"));
    }
  }
  co_await engine::NextFrame{};

  SetLoadingProgress(0.9f, 1);
  co_await gm->Coroutine_LoadingToMapScene();
  SetLoadingProgress(1.0f, 0.2f);
  Torvel::SdkHooks::Get().initPushNotification();
  co_await engine::NextFrame{};

  core::StartupSteps::Step("InterstitialADManager.TryPlayInterstitialAD:openGame");
  if (PlayerData* p = gm->playerData.get()) {
    auto now = TimeManager::UtcNow();
    // A first play date that lies ahead of the clock is skipped, so no negative count is sent. The
    // cast drops the fraction: 2.9 days are sent as "2".
    if (now > p->firstPlayDate)
      GameAnalytics::SetUserProperty("total_activity_days",
                                     std::to_string(static_cast<int64_t>((now - p->firstPlayDate).TotalDays())));
    // Raised before it is sent, so this start is included: a stored 4 is reported as 5.
    p->set_Total_App_Open_Count(p->Total_App_Open_Count() + 1);
    GameAnalytics::SetUserProperty("user_total_app_open", std::to_string(p->Total_App_Open_Count()));
  }
  core::StartupSteps::Step("UIPanel_TopBanner.refreshBanner");
  core::StartupSteps::Step("UI_TutorManager.Instance");
  core::StartupSteps::Step("Black_Board.CheckBlockAccountData");
  GameAnalytics::SaveUserAttribute("");
  // A player without experience is not sent to the leaderboard.
  if (gm->playerData && gm->playerData->Experience > 0)
    GameAnalytics::UpdateLeaderboard("world_rank", gm->playerData->Experience);
  gm->AddPlayADFailEvent();
  co_await engine::WaitForSeconds{0.25f};

  co_await EnterGame();

  IsLoadingFinish = true;
  // The listener is added before the credit check, so that credits reported by the check find a
  // receiver. Whatever these calls throw is dropped, and the two steps below still run.
  try {
    core::StartupSteps::Step("Billing.QueryOrder");
    AddOfferwallListener();
    if (auto* sdk = Torvel::NuvaSdk::Instance()) sdk->CheckOfferwallCredits();
  } catch (...) {
  }
  core::StartupSteps::Step("FirebaseSystem.ReadFirestoreAsync:black_board");
  core::StartupSteps::Step("CrossPromotionADSystem.InitSystem");
}

// Chooses the first screen. A saved main board, or a missing showMainBoard hook, leads to the main
// menu by hiding the loading panel; otherwise the board is opened behind that panel.
engine::Routine GameLoader::EnterGame() {
  std::string saved = BoardHooks::Get().savedMainBoard ? BoardHooks::Get().savedMainBoard() : "";
  // Until the boards exist there is no board to open: the game starts on the main menu.
  if (!saved.empty() || !BoardPanelHooks::Get().showMainBoard) {
    UISystem::Instance()->HideUI(kLoading);
    co_return;
  }
  core::StartupSteps::Step("AdManager.ManualEnterMergePanel");
  core::StartupSteps::Step("UIPanel_TransitionAnimation.needTween:false");
  BoardPanelHooks::Get().showMainBoard();
  Waiting("the board panel \"UIPanel_Merge\" to finish showing");
  // Ends when no panel is still opening and the board panel is open with its own opening ended.
  // Until then the loading panel stays up.
  for (UIPanelBase* p = nullptr; !(!UISystem::Instance()->HasInShowingUI() &&
                                   UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_Merge", p) && !p->IsShowing);)
    co_await engine::NextFrame{};
  UISystem::Instance()->HideUI(kLoading);
  co_await engine::NextFrame{};
  if (!SaveUtils::GetBool("Tutorial_KivGuide", false)) {
    // The flag is saved only when the tutorial call returns true, so a refused start is tried
    // again the next time this point is reached.
    if (TutorialHooks::Get().runTutorWithName("KivGuide")) SaveUtils::SetBool("Tutorial_KivGuide", true);
  }
}

namespace {
// Runs a start-up step of another subsystem; unlike StartupSteps::Step an error goes to the caller.
void ChainStep(const std::string& step) {
  // A step that is absent or empty counts as done. What a step throws passes through to the
  // handler in FirebaseConnectedChain, which ends the chain.
  auto it = core::StartupSteps::Get().steps.find(step);
  if (it != core::StartupSteps::Get().steps.end() && it->second) it->second();
}

// The boolean text forms: "true" in any case, blanks around it allowed.
bool IsTrue(const nlohmann::json& v) {
  if (v.is_boolean()) return v.get<bool>();
  // Numbers, null, arrays and objects count as false, so a JSON 1 is not true.
  if (!v.is_string()) return false;
  std::string t = v.get<std::string>();
  // Finds the first and last characters that are not blank: " TRUE\n" gives a = 1 and b = 4, which
  // keeps the four characters "TRUE". A text of blanks alone has neither and is false.
  size_t a = t.find_first_not_of(" \t\r\n"), b = t.find_last_not_of(" \t\r\n");
  if (a == std::string::npos) return false;
  t = t.substr(a, b - a + 1);
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t == "true";
}
}  // namespace

// Starts the connected services in a fixed order. The four pauses add up to 1.6 s before the
// force_download listener is added.
engine::Routine GameLoader::FirebaseConnectedChain() {
  // An error in one step ends the chain; the later steps are skipped.
  try {
    co_await engine::WaitForSecondsRealtime{0.5f};
    if (GameManager::Exists() && GameManager::Instance()->playerData)
      GameManager::Instance()->playerData->TrySetLoginpLatformDefaultName();
    ChainStep("MailSystem.InitSystem");
    co_await engine::WaitForSecondsRealtime{0.5f};
    ChainStep("ActivitySystem.InitSystemAsync");
    ChainStep("InAppMessageSystem.InitSystem");
    co_await engine::WaitForSecondsRealtime{0.1f};
    ChainStep("Activity_CycleGift3.InitActivity");
    ChainStep("LeagueManager.InitLeagueManager");
    co_await engine::WaitForSecondsRealtime{0.5f};
    ChainStep("SavingPotManager.Init");
    ChainStep("CombinatieGiftManager.Init");
    auto& snap = Torvel::Firebase::SnapMessageSystem::Instance();
    snap.InitSystem();
    // Removing the listener first keeps a second run of the chain from leaving two of them.
    snap.RemoveListener("force_download");
    snap.AddListener("force_download", [](const nlohmann::json& v) { GameLoader::OnForceDownload(v); });
  } catch (const std::exception& e) {
    Torvel::LogUtils::LogErrorToSDK("[GameLoader.FirebaseConnected] error:", e);
  }
}

void GameLoader::OnForceDownload(const nlohmann::json& value) {
  if (!IsTrue(value)) return;
  // Marked unfinished before the step starts, so a download that ends at once does not have its
  // result overwritten.
  Torvel::Firebase::FirebaseSystem::Instance().SetDownloadCloudDataFinish(false);
  UISystem::Instance()->HideAllUI();
  core::StartupSteps::Step("CloudSystem.ForceDownloadCloudData");
}

void GameLoader::AddOfferwallListener() {
  // Kept in a member so that OnDestroy can let go of it.
  offerwallSub_ = Torvel::NuvaSdkListener::OnOfferwallAdCredited().Add(
      [](const std::string& text) { GameLoader::OnOfferwallAdCredited(text); });
}

// Pays gems for a text with exactly one bar: "50|abc" gives 50 gems, while "50", "|abc" and
// "5|a|b" are ignored. The part after the bar is not used.
void GameLoader::OnOfferwallAdCredited(const std::string& text) {
  try {
    if (text.empty()) return;
    auto bar = text.find('|');
    if (bar == std::string::npos || text.find('|', bar + 1) != std::string::npos) return;
    std::string first = text.substr(0, bar);
    if (first.empty()) return;
    size_t used = 0;
    // stoll stops at the first character it cannot read, so used must match the whole length:
    // "12x" gives 12 with used = 2 of 3 and is refused. A text without a number throws and ends in
    // the catch below. The upper limit keeps the later cast to int32_t from changing the value.
    long long n = std::stoll(first, &used);
    if (used != first.size() || n <= 0 || n > INT32_MAX) return;
    engine::Vector3 from{0, 0, 0};
    // Without a popup canvas the reward starts from the origin.
    if (auto* popup = UISystem::Instance()->PopupCanvas()) from = popup->transform()->position();
    GameManager::Instance()->GiveRewardItem(MergeRewardItem("gems", static_cast<int32_t>(n), "offerwall"), "offerwall",
                                            from, true, GameManager::kMainLine, 0);
  } catch (...) {
  }
}

engine::Routine GameLoader::DownloadAsset(bool tryAgain) {
  UIPanel_Loading* panel = OpenLoadingPanel();
  // The panel may be destroyed while this coroutine waits, so it is held through a Ref and tested
  // before each use.
  engine::Ref<UIPanel_Loading> pref(panel);
  abDownloadState = DownloadState::GetDownloadSize;
  auto showFail = [] {
    abDownloadState = DownloadState::fail;
    UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_DownloadFail", UIShowLayer::Top));
  };
  auto size = engine::assets::Loader::GetDownloadSizeAsync("preload");
  while (size.IsValid() && !size.IsDone()) co_await engine::NextFrame{};
  if (size.Status() == engine::assets::AsyncOperationStatus::Succeeded && size.Result()) {
    // Zero bytes means nothing is left to fetch, so the state goes straight to Success and the
    // download block is skipped.
    if (*size.Result() <= 0) {
      abDownloadState = DownloadState::Success;
    } else {
      abDownloadState = DownloadState::Downloading;
      if (pref) pref->ShowDownloadSlider(true);
    }
  } else {
    showFail();
  }
  if (abDownloadState == DownloadState::Downloading) {
    auto dl = engine::assets::Loader::DownloadDependenciesAsync("preload");
    // This callback decides the result; the loop below only moves the slider every 0.2 s and stops
    // once the state has changed. Its captures are copies, so they do not depend on the
    // coroutine's own variables.
    dl.Completed([pref, showFail](engine::assets::Handle h) {
      if (h.Status() == engine::assets::AsyncOperationStatus::Succeeded) {
        abDownloadState = DownloadState::Success;
        if (pref) pref->ShowDownloadSlider(false);
      } else {
        showFail();
      }
    });
    Waiting("the \"preload\" downloads");
    while (abDownloadState == DownloadState::Downloading) {
      if (pref) pref->SetDownloadSliderValue(dl);
      co_await engine::WaitForSeconds{0.2f};
    }
  }
  // A retry returns whatever the result. The first call instead waits for Success, even after a
  // failure; since the state is static, a later retry that succeeds also releases it.
  if (tryAgain) co_return;
  while (abDownloadState != DownloadState::Success) co_await engine::NextFrame{};
}
