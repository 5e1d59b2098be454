/*
 * Fills one reward entry with its picture, name and level, and opens the tip panel that suits the
 * item's kind. SetData comes first, because the info button relies on the definition it finds.
 * ShowDouble is a separate, later step that brings in the badge SetData has hidden.
 */
#include "progress/Item_GiftBag.h"

#include <mutex>

#include "board/model/MergeItemDefinition.h"
#include "core/GameTerms.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Targets.h"
#include "engine/tween/UiTargets.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "progress/ProgressArt.h"
#include "ui/UISystem.h"

void Item_GiftBag::Register() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::ScriptRegistry::Register<Item_GiftBag>("Item_GiftBag")
        .Bind("itemRoot", &Item_GiftBag::itemRoot)
        .Bind("text_name", &Item_GiftBag::text_name)
        .Bind("text_lv", &Item_GiftBag::text_lv)
        .Bind("btnInfo", &Item_GiftBag::btnInfo)
        .Bind("doubleTrans", &Item_GiftBag::doubleTrans);
  });
}

void Item_GiftBag::Start() {
  if (btnInfo) btnInfo->onClick.AddListener([this] { OnInfo(); });
}

void Item_GiftBag::SetData(const MergeRewardItem& reward) {
  // An entry can be filled again, so the former picture is destroyed before the new one is made
  // under the same root.
  if (_itemObj) engine::Object::Destroy(_itemObj.get());
  _itemObj = engine::Ref<engine::GameObject>(ProgressArt::RewardPicture(reward, itemRoot));
  if (_itemObj) {
    _itemObj->transform()->set_localPosition(engine::Vector3{0, 0, 0});
    _itemObj->transform()->set_localScale(engine::Vector3{1, 1, 1});
  }
  // A reward without a definition leaves both texts unchanged and makes the info button do
  // nothing.
  mData = MergeItemDefinition::Find(reward.name);
  if (mData) {
    if (text_name) text_name->text = GameTerms::Get(mData->ItemName());
    if (text_lv) text_lv->text = "Lv." + std::to_string(mData->Level);
  }
  if (doubleTrans) doubleTrans->gameObject()->SetActive(false);
}

// The CanvasGroup is added on first use, as the fade needs one to act on.
void Item_GiftBag::ShowDouble(float delay) {
  if (!doubleTrans) return;
  auto* group = doubleTrans->gameObject()->GetComponent<engine::CanvasGroup>();
  if (!group) group = doubleTrans->gameObject()->AddComponent<engine::CanvasGroup>();
  // Read before the scale is halved, because it is the size the badge grows back to.
  engine::Vector3 own = doubleTrans->localScale();
  group->set_alpha(0);
  doubleTrans->gameObject()->SetActive(true);
  doubleTrans->set_localScale(own * 0.5f);
  auto seq = engine::tween::NewSequence();
  // Fade and growth are inserted at the same time, so they run together: with a delay of 0.5 both
  // last from 0.5 to 1.5 seconds.
  seq.Insert(delay, engine::tween::Fade(group, 1.0f, 1.0f));
  seq.Insert(delay, engine::tween::Scale(doubleTrans, own, 1.0f));
  seq.SetTarget(doubleTrans);
}

void Item_GiftBag::OnInfo() {
  if (!mData) return;
  const char* panel = nullptr;
  switch (mData->WindowType) {
    case MergeItemWindowType::universal:
      panel = "UIPanel_ShowTip";
      break;
    case MergeItemWindowType::count:
      panel = "UIPanel_ShowCountTip";
      break;
    case MergeItemWindowType::output:
      panel = "UIPanel_ShowOutputTip";
      break;
    case MergeItemWindowType::special:
      panel = "UIPanel_ShowSpecialTip";
      break;
    case MergeItemWindowType::rare:
      panel = "UIPanel_ShowRareTip";
      break;
    // Other window types have no tip panel, so the tap is ignored.
    default:
      return;
  }
  UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>(panel, UIShowLayer::TopPopup), true);
}
