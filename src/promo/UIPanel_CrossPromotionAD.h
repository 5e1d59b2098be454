#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
class Transform;
}  // namespace engine

class UI_CrossPromotionAD_Tab;

struct ItemData_CrossPromotionAD {
  ItemData_CrossPromotionAD(std::string path, std::string package)
      : Path(std::move(path)), Package(std::move(package)) {}
  std::string Path;
  std::string Package;
};

struct Context_CrossPromotionAD {
  int32_t SelectedIndex = -1;
  std::function<void(int32_t)> OnCellClicked;
  std::vector<engine::Ref<UI_CrossPromotionAD_Tab>> AllTabs;
  std::vector<std::string> AllPackages;
};

// The authored look of a carousel cell along its scroll: the state "scroll" maps a normalised time
// (0 far left, 0.5 centred, 1 far right) to the cell's offset, scale and alpha.
class CarouselScrollAnimator : public engine::MonoBehaviour {
 public:
  float spread = 700;      // x offset at the ends of the state
  float sideScale = 0.7f;  // scale at the ends
  float speed = 1;
  std::string stateName = "scroll";
  float normalizedTime = 0.5f;

  void Play(const std::string& state, int32_t layer, float time);
};

class Cell_CrossPromotionAD : public engine::MonoBehaviour {
 public:
  static constexpr const char* kScrollState = "scroll";
  CarouselScrollAnimator* animator = nullptr;
  engine::Image* image = nullptr;
  engine::Button* button = nullptr;
  std::string imagePath;
  float currentPosition = 0;
  int32_t Index = -1;
  Context_CrossPromotionAD* context = nullptr;

  void Initialize();
  void UpdateContent(const ItemData_CrossPromotionAD& entry);
  void UpdatePosition(float position);
  void OnEnable() override;
};

class UI_CrossPromotionAD_Tab : public engine::MonoBehaviour {
 public:
  engine::GameObject* showGO = nullptr;
  engine::GameObject* hideGO = nullptr;
  void ShowGO(bool show);
};

// The carousel: one cell per app, the centred one selected; the page markers follow the selection.
class ScrollView_CrossPromotionAD : public engine::MonoBehaviour {
 public:
  engine::GameObject* cellPrefab = nullptr;
  engine::GameObject* tabPrefab = nullptr;
  engine::Transform* tabGroup = nullptr;
  engine::Transform* cellGroup = nullptr;
  Context_CrossPromotionAD Context;
  float scrollPosition = 0;  // in entries; 0 centres the first

  void Initialize();
  void UpdateData(const std::vector<ItemData_CrossPromotionAD>& entries);
  void SelectCell(int32_t index);
  void UpdateSelection(int32_t index);
  void ClickSelectCell(int32_t index);
  void SetScrollPosition(float position);
  size_t CellCount() const { return cells_.size(); }
  Cell_CrossPromotionAD* CellAt(size_t i) const { return cells_[i].get(); }

 private:
  bool initialized_ = false;
  std::vector<ItemData_CrossPromotionAD> items_;
  std::vector<engine::Ref<Cell_CrossPromotionAD>> cells_;
};

// The full-screen wall of the maker's other apps; the close button appears after five seconds.
class UIPanel_CrossPromotionAD : public UIPanelBase {
 public:
  ScrollView_CrossPromotionAD* scrollView = nullptr;
  engine::Button* btn_close = nullptr;
  engine::Text* txt_close = nullptr;

  void OnInitUI() override;
  engine::Routine OnShowUI() override;

 private:
  engine::Routine CloseCountdown();
};
