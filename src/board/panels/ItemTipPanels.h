#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class GameObject;
class ScrollRect;
class Text;
class Transform;
}  // namespace engine
class MergeItemChain;
class MergeItemDefinition;

// One cell of a tip: a chain cell (number, arrow, undiscovered mask, buy button) or a content cell.
class UI_ShowTip_Item : public engine::MonoBehaviour {
 public:
  engine::Ref<engine::Transform> m_ItemRoot;
  engine::Ref<engine::GameObject> m_ArrowGO, m_UnDiscoveredTag, m_SelectBox, Bg_Chain, Bg_Contain, Obj_Lock;
  engine::Ref<engine::Text> m_Index, text_buy;
  engine::Ref<engine::Button> btn_buy;
  engine::Ref<engine::GameObject> SaveContainPrefab, SaveChainPrefab;
  std::string SaveContainPrefabName, SaveChainPrefabName;

  void Awake() override;
  void SetupItemPosition(int32_t id, int32_t itemCount);
  void RefreshChain(const MergeItemDefinition& def, int32_t index, bool showSelect, bool isBox, bool isShowBuy);
  void RefreshContaner(const std::string& itemName, bool isLock);
  void BuyClick();
};

// The item tips; which one opens follows the item's window type. The count tip has every section,
// the others leave some out.
class UIPanel_ItemTipBase : public UIPanelBase {
 public:
  enum class Kind { universal, count, output, rare, special };
  explicit UIPanel_ItemTipBase(Kind k = Kind::universal) : kind(k) { uiType = UIType::Tip; }
  Kind kind;

  engine::Ref<engine::Button> btn_Close;
  engine::Ref<engine::Text> lbl_Title, m_LblCollection, m_LblDiscribe, m_LblDiscribe2, t_desc1, t_desc2;
  engine::Ref<engine::Transform> m_ChainRoot, m_SpawnBgGrid, m_ContainRoot;
  engine::Ref<engine::ScrollRect> m_ScrollView;

  std::string prefabName;
  std::shared_ptr<MergeItemDefinition> itemDefinition;
  MergeItemChain* itemChain = nullptr;
  bool showBuy = false;
  std::vector<engine::Ref<UI_ShowTip_Item>> allCollectionItemList, ItemsInContainList;
  std::vector<engine::Ref<engine::GameObject>> containBgList;

  void Awake() override;
  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  engine::Routine OnHideUI() override;
  void InitContainInfo();
  void InitChainInfo();
  void FitChainGrid();
  void ShowChain();
  void InitCanGetItemFromContain();

  // What a loot pool can yield, in listing order, repeats kept; at most 51 look-ups.
  static std::vector<std::string> FindPrefabsFromPool(const std::string& pondId);
  static bool IsCanAdd(const std::vector<std::string>& list, const std::string& name);
  // The content names of an item as the count (with its own production) or output tip lists them.
  static std::vector<std::string> ContentNames(const MergeItemDefinition& def, bool withAutoSpawn);

  static void Register();
};

class UIPanel_ShowTip : public UIPanel_ItemTipBase {
 public:
  UIPanel_ShowTip() : UIPanel_ItemTipBase(Kind::universal) {}
};
class UIPanel_ShowCountTip : public UIPanel_ItemTipBase {
 public:
  UIPanel_ShowCountTip() : UIPanel_ItemTipBase(Kind::count) {}
};
class UIPanel_ShowOutputTip : public UIPanel_ItemTipBase {
 public:
  UIPanel_ShowOutputTip() : UIPanel_ItemTipBase(Kind::output) {}
};
class UIPanel_ShowRareTip : public UIPanel_ItemTipBase {
 public:
  UIPanel_ShowRareTip() : UIPanel_ItemTipBase(Kind::rare) {}
};
class UIPanel_ShowSpecialTip : public UIPanel_ItemTipBase {
 public:
  UIPanel_ShowSpecialTip() : UIPanel_ItemTipBase(Kind::special) {}
};
