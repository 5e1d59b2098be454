#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/OrderedDict.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class GameObject;
class Text;
class Transform;
namespace anim {
class SkeletonUIView;
}
}  // namespace engine
class UIPanel_ChooseSkin;

// One wallpaper in the chooser: its animated picture, lock state and use button.
class Item_ChooseSkin : public engine::MonoBehaviour {
 public:
  engine::Transform* spineRoot = nullptr;
  engine::GameObject *activeBg = nullptr, *unActiveBg = nullptr;
  engine::Button* btn_Use = nullptr;
  engine::Text *t_Use = nullptr, *t_UnLockAt = nullptr, *t_InUse = nullptr;
  engine::Ref<UIPanel_ChooseSkin> uIPanel_ChooseSkin;
  std::string skinName;
  bool hasUnLock = false;
  bool isMainLineSkin = true;
  engine::Ref<engine::anim::SkeletonUIView> skeleton;

  bool HasUnLock() const { return hasUnLock; }
  void InitItem(const std::string& name, UIPanel_ChooseSkin* panel);
  void RefreshItem(bool chosen);
  void UseBtnClick();
  void ChooseBoxBtnClick();
};

// Picks the play page's wallpaper among the unlocked skins.
class UIPanel_ChooseSkin : public UIPanelBase {
 public:
  engine::Button* Btn_Close = nullptr;
  engine::Text* Lbl_Title = nullptr;
  engine::Transform* grid = nullptr;
  OrderedDict<engine::Ref<Item_ChooseSkin>> skinItemDic;

  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  void InitItem();
  void RefreshItem(const std::string& selected);
  void SortSkin();
};

// The request to preview a festival's skin full size.
class UIPanelData_PreviewSkin : public UIPanelDataBase {
 public:
  explicit UIPanelData_PreviewSkin(int32_t levelType)
      : UIPanelDataBase("UIPanel_PreviewSkin", UIShowLayer::TopPopup), type(levelType) {}
  int32_t type;
};

class UIPanel_PreviewSkin : public UIPanelBase {
 public:
  engine::Transform* trans_Spine = nullptr;
  engine::Button* btn_Close = nullptr;
  engine::Text* t_Title = nullptr;
  int32_t skinType = 0;
  engine::Ref<engine::GameObject> mainViewSpine;

  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  engine::Routine OnHideUI() override;
};

// Loads a skin's skeleton data and the material, then puts its animated picture under `root`
// playing "animation"; `done` gets the new view (null when the data or material can't be loaded).
void CreateSkinPicture(const std::string& skin, engine::Transform* root, bool loop,
                       std::function<void(engine::anim::SkeletonUIView*)> done);
