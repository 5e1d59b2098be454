#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/ui/Canvas.h"
#include "ui/UIPanelBase.h"
#include "ui/UISystemBase.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

// The game's panel system: builds the UI root, parents panels by layer, makes them from their
// prefab key or takes them from its pool, plays the window sounds and switches the global pointer
// input off while any panel is open.
class UISystem : public Torvel::UI::UISystemBase<UISystem> {
 public:
  using Base = Torvel::UI::UISystemBase<UISystem>;
  using Base::Callback;
  using Base::HideUI;
  using Base::ShowUI;

  UISystem();

  void InitSystem() override;
  void ShowUI(std::shared_ptr<Torvel::UI::UIDataBase> data, Callback startCB = nullptr,
              Callback endCB = nullptr) override;
  // With `CanSameAsLast` the request gets a fresh id, so the same panel may open again meanwhile.
  void ShowUI(std::shared_ptr<Torvel::UI::UIDataBase> data, bool CanSameAsLast, Callback startCB = nullptr,
              Callback endCB = nullptr);
  void HideUI(Torvel::UI::UIBase* panel, Callback startCB = nullptr, Callback endCB = nullptr) override;

  Torvel::UI::UIBase* GetOrCreateUI(const std::shared_ptr<Torvel::UI::UIDataBase>& data) override;
  void CycleOrDestoryUI(Torvel::UI::UIBase* panel) override;

  // Scene-resident panels first, then the open ones.
  template <class U>
  bool TryGetUI(const std::string& uiName, U*& out) {
    auto it = mainUIDict().find(uiName);
    if (it != mainUIDict().end() && it->second)
      if (U* u = dynamic_cast<U*>(it->second.get())) {
        out = u;
        return true;
      }
    return Base::TryGetUI(uiName, out);
  }
  template <class U>
  bool TryGetUIOnlyOpen(const std::string& uiName, U*& out) {
    return Base::TryGetUI(uiName, out);
  }

  engine::Transform* GetUIParent(UIShowLayer layer) const;
  bool UIIsNeedShowTop(const std::string& uiName) const;

  engine::Transform* GameUICoreTran() const { return GameUICoreTran_.get(); }
  engine::Transform* poolRootTran() const { return poolRootTran_.get(); }
  engine::Transform* normalRootTran() const { return layerRoots_[0].get(); }
  engine::Transform* popupRootTran() const { return layerRoots_[1].get(); }
  engine::Transform* TopResouceRootTran() const { return layerRoots_[2].get(); }
  engine::Transform* TopPopupRootTran() const { return layerRoots_[3].get(); }
  engine::Transform* dialogRootTran() const { return layerRoots_[4].get(); }
  engine::Transform* loadingRootTran() const { return layerRoots_[5].get(); }
  engine::Transform* topRootTran() const { return layerRoots_[6].get(); }
  engine::Camera* UICamera() const { return UICamera_.get(); }
  engine::Canvas* chatCanvas() const { return chatCanvas_.get(); }
  engine::Canvas* PopupCanvas() const { return PopupCanvas_.get(); }
  // The main menu, top resource bar, board curtain and branch bar objects of the UI root.
  engine::GameObject* uiMainMenu() const { return uiMainMenu_.get(); }
  engine::GameObject* topResourceManager() const { return topResourceManager_.get(); }
  engine::GameObject* uiPanel_TransitionAnimation() const { return uiPanel_TransitionAnimation_.get(); }
  engine::GameObject* branch_Slider() const { return branch_Slider_.get(); }

  std::vector<std::string> uiNeedShowList;

  static std::map<std::string, engine::Ref<UIPanelBase>>& mainUIDict();
  static std::map<std::string, std::vector<engine::Ref<UIPanelBase>>>& cycleDict();

  // Registers the panel script classes of this folder with the prefab loader (once).
  static void RegisterScripts();

 private:
  void CheckInputControl();
  void CreationHook(Torvel::UI::UIBase* panel);

  engine::Ref<engine::Transform> GameUICoreTran_, poolRootTran_;
  engine::Ref<engine::Transform> layerRoots_[7];
  engine::Ref<engine::Camera> UICamera_;
  engine::Ref<engine::Canvas> chatCanvas_, PopupCanvas_;
  engine::Ref<engine::GameObject> uiMainMenu_, topResourceManager_, uiPanel_TransitionAnimation_, branch_Slider_;
};
