#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Component.h"
#include "engine/DateTime.h"
#include "engine/Routine.h"
#include "engine/ui/EventSystem.h"

namespace engine {
class Button;
class CanvasGroup;
class GameObject;
class RectTransform;
class Text;
class Transform;
}  // namespace engine

namespace Torvel::Common {

struct ResumePromotionAppInfo {
  std::optional<std::string> bottom;  // the card asset's name; absent: no card
  std::string bottom_desc_key;
};
struct MoreGameAppInfo {
  std::string bg, icon, banner;
};
struct AppInfo {
  std::string android, ios, orientation, nameKey, promotion_url;
  ResumePromotionAppInfo resume_promotion;
  std::optional<MoreGameAppInfo> more_game;
};
struct ResumePromotionInfo {
  bool show = false;
  int32_t freshman_delay = 0, pause_delay = 0, interval = 0;
};
struct CrossPromotionInfo {
  AppInfo currentApp;
  std::vector<AppInfo> app_info;
  std::string texture_url;
  ResumePromotionInfo resume_promotion;
  nlohmann::json localize = nlohmann::json::object();
};

// The maker's other apps from a list built into the app: the resume promotion (a sheet of large
// cards that advances by itself) and the more-games data of the same list. Nothing in the game
// starts it; it is reached by tests and by rendering its layouts.
class CrossPromotionSystem {
 public:
  static inline const std::string UIPath = "KestranePrefabs/";
  static inline const std::string ResumePromotion_FirstEnter = "ResumePromotion_FirstEnter";
  static inline const std::string ResumePromotion_LastApplicationPause = "ResumePromotion_LastPause";
  static inline const std::string ResumePromotion_LastShow = "ResumePromotion_LastShow";

  static CrossPromotionSystem& Instance();
  static const std::string& BuiltInList();

  bool InitSuccess = false;
  CrossPromotionInfo _crossPromotionInfo;
  std::string _currentAppID;
  std::string _configJson = BuiltInList();
  bool ActiveResumePromotion = true;
  // The device's culture ("zh-TW"); set from the environment, replaceable by tests.
  std::string deviceCulture;

  bool IsShowingResumePromotion() const;
  void set_IsShowingResumePromotion(bool v);

  void InitSystem();
  void Parse(const std::string& text);
  std::string GetLocalizedText(const std::string& key) const;
  bool TryGetLocalizedLang(const nlohmann::json& texts, std::string& out) const;
  void OpenPromotionUrl(const AppInfo& app);
  void SetActiveSystem(bool v) { ActiveResumePromotion = v; }
  void SetResumePromotionActive(bool v) { ActiveResumePromotion = v; }
  engine::Routine CheckCanShow();
  bool CanShowResumePromotion();
  std::optional<std::vector<AppInfo>> GetShowResumePromotionAppInfo() const;
  void ShowResumePromotionUI();
  std::string GetUIPath() const { return UIPath; }
  bool CanShowCurrentAppInfo() const;
  bool TryGetCurrentAppInfo(AppInfo& out) const;
  std::vector<AppInfo> GetShowMoreGameAppInfo() const;
  std::string GetCrossPromoteBgUrl(const std::string& id) const;
  std::string GetCrossPromoteIconUrl(const std::string& id) const;
  std::string GetCrossPromoteBannerUrl(const std::string& id) const;
  void OpenCrossPromoteUrl(const std::string& id);
  void GetMoreGameApp(const std::string& id, const std::optional<std::string>& trackLabel);

 private:
  const AppInfo* FindApp(const std::string& id) const;
  std::string PictureUrl(const std::string& id, std::string MoreGameAppInfo::*file) const;
};

// The list's drag handler: a flick moves one card, wrapping at both ends.
class BottomFlickSnap : public engine::MonoBehaviour, public engine::IBeginDragHandler, public engine::IEndDragHandler {
 public:
  class BottomScroll* scroller = nullptr;
  float snapTweenTime = 0.3f;
  int32_t MaxDataElements = 0;
  bool _isDragging = false;
  engine::Vector2 _dragStartPosition{};
  int32_t _currentIndex = -1;

  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;
  // The card a drag from the current one ends on: -1 when the list is empty.
  static int32_t FlickTarget(int32_t currentIndex, float dx, int32_t count);
};

class KestraneUI_ResumePromotion_BottomItem : public engine::MonoBehaviour {
 public:
  engine::Button* btn = nullptr;
  engine::Text* txt_playNow = nullptr;
  engine::Text* txt_desc = nullptr;
};

class KestraneUI_ResumePromotion_BottomItemRoot : public engine::MonoBehaviour {
 public:
  AppInfo _appInfo;
  engine::GameObject* gO = nullptr;
  std::string bottomInfo;
  KestraneUI_ResumePromotion_BottomItem* bottomItem = nullptr;
  void SetData(const AppInfo& app);
};

class KestraneUI_ResumePromotion_MiddleItem : public engine::MonoBehaviour {
 public:
  engine::Text* txt_Name = nullptr;
  engine::Button* btn = nullptr;
  std::optional<AppInfo> appInfo;
  void SetItem();
  void SetItem(const AppInfo& app);
};

// The card list: one card per app, advancing by itself every few seconds.
class BottomScroll : public engine::MonoBehaviour {
 public:
  static constexpr float kCellSize = 1000;
  BottomFlickSnap* flickSnap = nullptr;
  engine::GameObject* cellViewPrefab = nullptr;
  engine::Transform* content = nullptr;
  engine::Text* txt_Title = nullptr;
  std::vector<AppInfo> _data;
  engine::DateTimeOffset _scrollTime = engine::DateTimeOffset::MinValue();
  float position = 0;  // in cards
  bool tweening = false;

  void Start() override;
  void SetData(const std::vector<AppInfo>& items);
  int32_t FirstVisibleIndex() const;
  // Moves to a card over `seconds`, the short way round the loop.
  void JumpToDataIndex(int32_t index, float seconds);
  void SetPosition(float p);
  engine::Routine AutoNext();

 private:
  void ShowTitle();
  std::vector<engine::Ref<KestraneUI_ResumePromotion_BottomItemRoot>> cells_;
};

// The sheet that slides up with the cards.
class KestraneUI_ResumePromotion : public engine::MonoBehaviour {
 public:
  static constexpr float TARGET_ANCHORPOS_Y = 400;
  engine::RectTransform* _tweenRectTran = nullptr;
  engine::CanvasGroup* _canvasGroup = nullptr;
  engine::Button* btn_Bg = nullptr;
  engine::Button* btn_close = nullptr;
  BottomScroll* bottomScroller = nullptr;

  void OnEnable() override;
  void Close();

 private:
  void Remove();
};

// A button that breathes while enabled.
class ButtonBreath : public engine::MonoBehaviour {
 public:
  void OnEnable() override;
  void OnDisable() override;
};

void RegisterResumePromotionScripts();

}  // namespace Torvel::Common
