/*
 * Makes the promotion scripts known to the prefab system by name, together with the members a
 * prefab may fill. Two panels and the resume promotion bring their own Register functions, which
 * run first; the redemption panel and the advert carousel are registered here. It must run before
 * a prefab using these scripts is loaded.
 */
#include "promo/PromoPanels.h"

#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "promo/CrossPromotionSystem.h"
#include "promo/RewardCodeSystem.h"
#include "promo/UIPanel_CrossPromotion.h"
#include "promo/UIPanel_CrossPromotionAD.h"
#include "promo/UIPanel_InAppMessage.h"
#include "ui/UI_InputText.h"

void PromoPanels::Register() {
  using engine::ScriptRegistry;
  UIPanel_InAppMessage::Register();
  UIPanel_CrossPromotion::Register();
  Torvel::Common::RegisterResumePromotionScripts();
  // One name stands for the whole block below, since these scripts are registered together. A
  // second call therefore stops here and registers nothing twice.
  if (ScriptRegistry::Find("UIPanel_RewardCode")) return;
  // The quoted names are the link to the prefab data: renaming a member in C++ is harmless while
  // its string stays, but changing the string leaves the prefab's reference unmatched.
  ScriptRegistry::Register<UIPanel_RewardCode>("UIPanel_RewardCode")
      .Bind("_btn_close", &UIPanel_RewardCode::_btn_close)
      .Bind("_inputField", &UIPanel_RewardCode::_inputField)
      .Bind("txt_title", &UIPanel_RewardCode::txt_title)
      .Bind("btn_ok", &UIPanel_RewardCode::btn_ok)
      .Bind("txt_ok", &UIPanel_RewardCode::txt_ok);
  ScriptRegistry::Register<CarouselScrollAnimator>("CarouselScrollAnimator")
      .Field("spread", &CarouselScrollAnimator::spread)
      .Field("sideScale", &CarouselScrollAnimator::sideScale)
      .Field("stateName", &CarouselScrollAnimator::stateName);
  ScriptRegistry::Register<Cell_CrossPromotionAD>("Cell_CrossPromotionAD")
      .Bind("animator", &Cell_CrossPromotionAD::animator)
      .Bind("image", &Cell_CrossPromotionAD::image)
      .Bind("button", &Cell_CrossPromotionAD::button);
  ScriptRegistry::Register<UI_CrossPromotionAD_Tab>("UI_CrossPromotionAD_Tab")
      .Bind("showGO", &UI_CrossPromotionAD_Tab::showGO)
      .Bind("hideGO", &UI_CrossPromotionAD_Tab::hideGO);
  ScriptRegistry::Register<ScrollView_CrossPromotionAD>("ScrollView_CrossPromotionAD")
      .Bind("cellPrefab", &ScrollView_CrossPromotionAD::cellPrefab)
      .Bind("tabPrefab", &ScrollView_CrossPromotionAD::tabPrefab)
      .Bind("tabGroup", &ScrollView_CrossPromotionAD::tabGroup)
      .Bind("cellGroup", &ScrollView_CrossPromotionAD::cellGroup);
  ScriptRegistry::Register<UIPanel_CrossPromotionAD>("UIPanel_CrossPromotionAD")
      .Bind("scrollView", &UIPanel_CrossPromotionAD::scrollView)
      .Bind("btn_close", &UIPanel_CrossPromotionAD::btn_close)
      .Bind("txt_close", &UIPanel_CrossPromotionAD::txt_close);
}
