/*
 * Slides a notice bar into view, names one thing that is ready and takes the player there on a
 * tap. OnInitUI collects the buttons and texts by name and records the resting height; OnShowUI
 * then puts the bar back at that height, takes the notice type from the panel data, fills the bar
 * through RefreshUI and moves it with TweenPosition. The type minus one is the index shared by
 * buttons, texts, terms and the cases of GotoBtnClick, so these must stay in step. Closing slides
 * the bar back before hiding it, while a go-to tap hides it at once.
 */
#include "shell/UIPanel_TopNoticeBar.h"

#include "board/model/MergeLevelManager.h"
#include "core/GameTerms.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Targets.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "shell/ShellNeighbours.h"
#include "shell/TopResourceManager.h"
#include "ui/AnimationWidgets.h"
#include "ui/UISystem.h"

namespace {
// Depth first: a child's whole branch is searched before its next sibling, and the first match
// wins. The starting transform itself is not tested.
engine::Transform* FindDeep(engine::Transform* t, const std::string& name) {
  if (!t) return nullptr;
  for (auto& c : t->children()) {
    if (c->name() == name) return c->transform();
    if (auto* f = FindDeep(c->transform(), name)) return f;
  }
  return nullptr;
}
// Turns the two characters backslash and n, as typed in a term, into one real line break. In a
// text with the pair at 1 and 2, the break lands at 1 and the search goes on from 2.
std::string Lines(std::string s) {
  for (size_t p = s.find("\\n"); p != std::string::npos; p = s.find("\\n", p + 1)) s.replace(p, 2, "\n");
  return s;
}
}  // namespace

void UIPanel_TopNoticeBar::Register() {
  using engine::ScriptRegistry;
  // Makes a second call harmless: the script is registered once.
  if (ScriptRegistry::Find("UIPanel_TopNoticeBar")) return;
  ScriptRegistry::Register<UIPanel_TopNoticeBar>("UIPanel_TopNoticeBar")
      .Bind("tweenRoot", &UIPanel_TopNoticeBar::tweenRoot)
      .Bind("btn_Close", &UIPanel_TopNoticeBar::btn_Close)
      .Bind("img_Reward", &UIPanel_TopNoticeBar::img_Reward)
      .Bind("container", &UIPanel_TopNoticeBar::container);
}

void UIPanel_TopNoticeBar::OnInitUI() {
  UIPanelBase::OnInitUI();
  // The five go-to buttons and texts are named by their notice index (type - 1).
  btn_Goto.clear();
  t_Desc.clear();
  // A name that is not found still adds a null, so position i in both lists keeps belonging to
  // notice index i.
  for (int i = 0; i < 5; ++i) {
    engine::Transform* b = FindDeep(transform(), "btn_Goto" + std::to_string(i));
    engine::Transform* t = FindDeep(transform(), "t_Desc" + std::to_string(i));
    btn_Goto.push_back(b ? b->gameObject()->GetComponent<engine::Button>() : nullptr);
    t_Desc.push_back(t ? t->gameObject()->GetComponent<engine::Text>() : nullptr);
  }
  // Must be read before the first slide, since both tweens and the reset in OnShowUI work from
  // this height.
  if (tweenRoot) startPosY = tweenRoot->localPosition().y;
  engine::Ref<UIPanel_TopNoticeBar> self(this);
  for (int i = 0; i < 5; ++i)
    if (btn_Goto[i])
      btn_Goto[i]->onClick.AddListener([self, i] {
        if (self) self->GotoBtnClick(i);
      });
  if (btn_Close)
    btn_Close->onClick.AddListener([self] {
      if (self) self->TweenBack();
    });
}

engine::Routine UIPanel_TopNoticeBar::OnShowUI() {
  co_await UIPanelBase::OnShowUI();
  if (tweenRoot) {
    engine::Vector3 p = tweenRoot->localPosition();
    // An earlier showing closed by a go-to tap left the bar lowered, so it is put back before it
    // slides again.
    tweenRoot->set_localPosition({p.x, startPosY, 0});
  }
  auto* data = dynamic_cast<UIPanelData_TopNoticeBar*>(UIPanelData.get());
  noticeType = data ? data->type : TopNoticeType::NONE;
  RefreshUI();
  if (noticeType != TopNoticeType::NONE) co_await TweenPosition();
}

void UIPanel_TopNoticeBar::RefreshUI() {
  for (engine::Button* b : btn_Goto)
    if (b) b->gameObject()->SetActive(false);
  // Type 3 gives index 2: btn_Goto2 is shown and t_Desc2 gets "Obj/Banner/Text4". A type outside 1
  // to 5 leaves all five buttons hidden.
  auto idx = static_cast<int32_t>(noticeType) - 1;
  if (idx < 0 || idx >= 5) return;
  if (btn_Goto[idx]) btn_Goto[idx]->gameObject()->SetActive(true);
  if (noticeType == TopNoticeType::ADReady) {
    // The tag of the offered advert picks both the reward's name and its icon. For a tag not
    // listed below both stay empty: the picture is left as it was and the text is formatted with
    // an empty name.
    int32_t tag = GameManager::Exists() ? GameManager::Instance()->adTag : 0;
    std::string name, icon;
    switch (tag) {
      case 2:
        name = "Obj/Name/Energy";
        icon = "energy";
        break;
      case 18:
        name = "Obj/Name/EnergyChest";
        icon = "EnergyChest";
        break;
      case 19:
        name = "Obj/Name/Coins_1";
        icon = "coin_icon_big";
        break;
      case 20:
        name = "Obj/Name/Diamonds";
        icon = "gem";
        break;
      case 21:
        name = "Obj/Name/Needle";
        icon = "Needle2";
        break;
      default:
        break;
    }
    if (!icon.empty() && container && img_Reward)
      if (auto s = container->GetSprite(icon)) img_Reward->sprite = s;
    std::string rewardName = name.empty() ? "" : GameTerms::Get(name);
    if (t_Desc[0]) t_Desc[0]->text = Lines(GameTerms::Format("Obj/Chain/WatchVideo_Text7", rewardName));
    return;
  }
  static const char* const kTerms[] = {"", "Obj/Banner/Text3", "Obj/Banner/Text4", "Obj/Banner/Text5",
                                       "Obj/Banner/Text6"};
  if (t_Desc[idx]) t_Desc[idx]->text = GameTerms::Get(kTerms[idx]);
}

engine::Routine UIPanel_TopNoticeBar::TweenPosition() {
  engine::Ref<UIPanel_TopNoticeBar> self(this);
  // The bar can be destroyed during a wait, so self is tested before the member tweenRoot is read.
  co_await engine::NextFrame{};
  if (!self || !tweenRoot) co_return;
  engine::tween::MoveLocalY(tweenRoot, startPosY - 500, 0.6f);
  // The slide takes 0.6 s, so closing becomes possible about 0.4 s after the bar has arrived.
  co_await engine::WaitForSeconds{1.0f};
  if (self) self->canTweenBack = true;
}

void UIPanel_TopNoticeBar::TweenBack() {
  // A close tap that comes before TweenPosition has finished is dropped, so the two slides never
  // pull at the bar together.
  if (!canTweenBack || !tweenRoot) return;
  engine::Ref<UIPanel_TopNoticeBar> self(this);
  // Hiding waits for the end of the tween; done earlier, it would cut the slide short.
  engine::tween::MoveLocalY(tweenRoot, startPosY, 0.6f).OnComplete([self] {
    if (self) UISystem::Instance()->HideUI(self.get());
  });
}

// Index is the notice type minus one, bound to each button in OnInitUI. Whichever case runs, even
// one that opens nothing, the bar is hidden at the end.
void UIPanel_TopNoticeBar::GotoBtnClick(int32_t index) {
  auto open = [](const char* panel) {
    UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>(panel, UIShowLayer::Popup));
  };
  switch (index) {
    case 0: {
      if (!GameManager::Exists()) break;
      GameManager* gm = GameManager::Instance();
      const int32_t tag = gm->adTag;
      // Tag and rewards are copied before the offer is withdrawn. The callbacks hold these copies
      // and not the panel, which is hidden while the advert may still be playing.
      const std::vector<MergeRewardItem> rewards = gm->rewardList;
      // The offer is taken: an advert that loads while this one plays must not offer it again.
      gm->RemovePlayAdFailEvent();
      ShellNeighbours::playAd(
          {0, 0, 0}, tag,
          [rewards] {
            if (!GameManager::Exists()) return;
            // Rewards go to the board type being played; when that is 0 or less they go to the
            // main line.
            int32_t levelType = static_cast<int32_t>(MergeLevelManager::Instance().CurrentLevelType);
            GameManager::Instance()->GiveRewardItem(rewards, "WatchAD", {0, 0, 0},
                                                    levelType > 0 ? levelType : GameManager::kMainLine);
            ShellNeighbours::shopRefreshDailyDataByReduceCount(rewards);
          },
          // Not shown after all: the next loaded advert offers the same rewards again.
          [rewards, tag] {
            if (GameManager::Exists()) GameManager::Instance()->PlayAdFail(rewards, tag);
          });
      break;
    }
    case 1:
      open("UIPanel_DailyTask");
      break;
    case 2:
      UISystem::Instance()->ShowUI(std::make_shared<TopPopupData>(TopResourceType::Exp));
      break;
    case 3:
      open("UIPanel_StarRewards");
      break;
    case 4:
      open("UIPanel_LevelRewards");
      break;
    default:
      break;
  }
  UISystem::Instance()->HideUI(this);
}
