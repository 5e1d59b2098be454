#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "promo/InAppMessagePackData.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
class Transform;
class VerticalLayoutGroup;
}  // namespace engine

// The request of the cross-promotion panel; the pack id is set when an in-app message opened it.
class UIPanelData_CrossPromotion : public UIPanelDataBase {
 public:
  UIPanelData_CrossPromotion(std::optional<std::string> packId, ::UIShowLayer layer)
      : UIPanelDataBase("UIPanel_CrossPromotion", layer), inAppMessagePackID(std::move(packId)) {}
  std::optional<std::string> inAppMessagePackID;
};

// Offers the app of the running promotion: its background, name and install reward, and one button
// that opens the app's link or, once the app is installed, grants the reward.
class UIPanel_CrossPromotion : public UIPanelBase {
 public:
  engine::Button *btn_Close = nullptr, *btn_ok = nullptr;
  engine::Text *txt_ok = nullptr, *txt_title = nullptr, *txt_desc = nullptr, *txt_num = nullptr;
  engine::Image* bgGO = nullptr;
  engine::Transform* targetTran = nullptr;
  engine::Transform* loadingIcon = nullptr;
  engine::GameObject* btnOutlineFX = nullptr;
  std::string inAppMessagePackID;

  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  engine::Routine OnHideUI() override;
  void ClaimOrOpen();

  // Starts the pictures of a cross-promotion pack downloading; the pack is ready to show once the
  // background download has ended (a failed one is tried once more a minute later).
  static void PrepareImages(const InAppMessagePackPtr& pack);
  static void Register();

 private:
  void StopSpinner();
};

// One app's banner; its button opens the app's store page.
class UI_MoreGame_Banner : public engine::MonoBehaviour {
 public:
  engine::Button* btn = nullptr;
  engine::Image* banner = nullptr;
  engine::Text* btnText = nullptr;
  std::string packID;
  std::string trackLabel;

  void Awake() override;
  void SetPack(const std::string& id, const std::string& label);
};

// Lists a banner for every configured app.
class UIPanel_MoreGame : public UIPanelBase {
 public:
  engine::Text* txt_title = nullptr;
  engine::Button* btn_Close = nullptr;
  UI_MoreGame_Banner* moreGameBannerTemplete = nullptr;
  engine::VerticalLayoutGroup* layoutGroup = nullptr;
  std::optional<std::vector<engine::Ref<UI_MoreGame_Banner>>> cacheList;

  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  engine::Routine OnHideUI() override;

 private:
  void DestroyBanners();
};
