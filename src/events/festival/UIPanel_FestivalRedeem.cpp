/*
 * Shows a festival's reward ladder, where each row has a free and a luxury reward for the same
 * goal score. OnShowUI works out the festival from the panel data, rebuilds the rows from the
 * table, then sets the purchase state, progress bar and countdown. A row derives its look from
 * FestivalSystem whenever it refreshes and keeps just its goal, festival and reward data. Claims
 * go through FestivalSystem first and are paid by Grant only if recorded. Buying the luxury track
 * refreshes the existing rows instead of rebuilding them.
 */
#include "events/festival/UIPanel_FestivalRedeem.h"

#include <algorithm>
#include <cmath>

#include "board/model/MergeItemDefinition.h"
#include "board/panels/ShowItemInfo.h"
#include "core/GameTerms.h"
#include "core/TimerSystem.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Targets.h"
#include "engine/tween/UiTargets.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/BoardPanelHooks.h"
#include "game/GameManager.h"
#include "game/MyTimer.h"
#include "game/SkinHooks.h"
#include "game/TimeManager.h"
#include "progress/ProgressArt.h"
#include "progress/branch/FestivalLinks.h"
#include "sdk/RemoteConfigSystem.h"
#include "sdk/SaveUtils.h"
#include "ui/TextTipSystem.h"
#include "ui/UISystem.h"
#include "ui/UI_Manager.h"

namespace tw = engine::tween;
using Torvel::Timer::TimerSystem;

namespace {
void Show(engine::GameObject* g, bool on) {
  if (g && g->activeSelf() != on) g->SetActive(on);
}
// Lets buttons and other components be shown or hidden through their object, with null ignored.
void Show(engine::Component* c, bool on) {
  if (c) Show(c->gameObject(), on);
}
engine::Transform* Child(engine::Transform* t, const std::string& path) {
  // Null passes through, so the path helpers below can be chained from a root that was not found.
  return t ? t->Find(path) : nullptr;
}
engine::GameObject* ObjectAt(engine::Transform* t, const std::string& path) {
  engine::Transform* c = Child(t, path);
  return c ? c->gameObject() : nullptr;
}
template <class C>
C* ComponentAt(engine::Transform* t, const std::string& path) {
  engine::Transform* c = Child(t, path);
  return c ? c->gameObject()->GetComponent<C>() : nullptr;
}
// One key serves every festival, so opening one festival's panel uses up that day's entrance for
// the others too.
constexpr const char* kFirstEffKey = "festivalFirstEff";
}  // namespace

// --- row -------------------------------------------------------------------------------------

void FestivalRewardItem::Register() {
  if (engine::ScriptRegistry::Find("FestivalRewardItem")) return;
  engine::ScriptRegistry::Register<FestivalRewardItem>("FestivalRewardItem")
      .Bind("lockIcon", &FestivalRewardItem::lockIcon)
      .Bind("centreUnlocked", &FestivalRewardItem::centreUnlocked)
      .Bind("centreLocked", &FestivalRewardItem::centreLocked)
      .Bind("t_GoalUnlocked", &FestivalRewardItem::t_GoalUnlocked)
      .Bind("t_GoalLocked", &FestivalRewardItem::t_GoalLocked)
      .Bind("firstLockedMark", &FestivalRewardItem::firstLockedMark)
      .Bind("middleEffect", &FestivalRewardItem::middleEffect);
}

void FestivalRewardItem::Awake() {
  // The two tracks share one layout under "Free" and "Vip".
  for (auto [t, root] : {std::pair{&freeTrack, "Free"}, std::pair{&vipTrack, "Vip"}}) {
    // If a track's root is absent, its widgets all stay null, and the later steps skip them one by
    // one.
    engine::Transform* r = Child(transform(), root);
    for (size_t i = 0; i < 3; ++i) t->bgs[i] = ObjectAt(r, "bg_" + std::to_string(i));
    t->btn_Claim = ComponentAt<engine::Button>(r, "btn_Claim");
    t->btn_Grey = ComponentAt<engine::Button>(r, "btn_Grey");
    t->t_Claim = ComponentAt<engine::Text>(r, "btn_Claim/Label");
    t->t_Grey = ComponentAt<engine::Text>(r, "btn_Grey/Label");
    t->itemRoot = Child(r, "ItemRoot");
    t->got = ObjectAt(r, "got");
    t->btn_Info = ComponentAt<engine::Button>(r, "btn_Info");
    t->t_Count = ComponentAt<engine::Text>(r, "t_Count");
    t->effect = ComponentAt<engine::Image>(r, "effect");
    // The group sits on the track's root, so its alpha dims the whole track at once.
    t->group = r ? r->gameObject()->GetComponent<engine::CanvasGroup>() : nullptr;
  }
}

void FestivalRewardItem::setData(const FestivalRewardDefinition& row, MergeLevelType type) {
  engine::Ref<FestivalRewardItem> self(this);
  for (auto [t, vip] : {std::pair{&freeTrack, false}, std::pair{&vipTrack, true}}) {
    if (!t->btn_Claim) continue;
    // Cleared before adding, so calling setData again does not make one click claim twice.
    t->btn_Claim->onClick.RemoveAllListeners();
    // The init capture copies vip out of the structured binding, which C++17 does not let a lambda
    // capture directly.
    t->btn_Claim->onClick.AddListener([self, vip = vip] {
      if (!self) return;
      vip ? self->ClaimVip() : self->ClaimFree();
    });
  }
  // The row is copied because the claim handlers pay from it later.
  festivalRewardDefinition = row;
  curType = type;
  curIndex = row.goalPoint;
  // Luxury first, then free.
  for (auto [t, reward] : {std::pair{&vipTrack, &row.gemsRewardData}, std::pair{&freeTrack, &row.rewardData}}) {
    // Grant applies the same conversion, so the picture and count shown here match what is paid
    // out.
    MergeRewardItem shown = FestivalSystem::ShownReward(*reward, type);
    // The picture is made once per track; a second setData on the same row keeps the first one.
    if (!t->item && t->itemRoot && !shown.name.empty())
      t->item = engine::Ref<engine::GameObject>(ProgressArt::Picture(shown.ShowRewardPrefabName(), t->itemRoot, 110));
    if (t->t_Count) t->t_Count->text = "x" + std::to_string(shown.num);
    auto def = MergeItemDefinition::Find(shown.name);
    // The info button appears only for rewards that have a merge item definition.
    Show(t->btn_Info, def != nullptr);
    if (!def || !t->btn_Info) continue;
    if (def->WindowType == MergeItemWindowType::showBG) {
      // A wallpaper's information is its preview.
      t->btn_Info->onClick.RemoveAllListeners();
      t->btn_Info->onClick.AddListener([type] { SkinHooks::Get().showPreviewSkin(static_cast<int32_t>(type)); });
    } else {
      ShowItemInfo::Bind(t->btn_Info, shown.name, false);
    }
  }
  RefreshItemState();
}

// Can be called at any time after setData: it reads the score and claims afresh, so it also serves
// after a purchase of the luxury track.
void FestivalRewardItem::RefreshItemState() {
  auto& f = FestivalSystem::Instance();
  if (t_GoalUnlocked) t_GoalUnlocked->text = std::to_string(curIndex);
  if (t_GoalLocked) t_GoalLocked->text = std::to_string(curIndex);
  for (Track* t : {&freeTrack, &vipTrack}) {
    if (t->t_Claim) t->t_Claim->text = GameTerms::Get("Obj/Eliminate/Level/Button");
    if (t->t_Grey) t->t_Grey->text = GameTerms::Get("Obj/Desc/UnlockReward");
  }
  RefreshTrack(freeTrack, false);
  RefreshTrack(vipTrack, true);
  int32_t score = f.ReturnCurScore(curType);
  // Reaching the goal exactly counts: with a goal of 40, a score of 40 shows the unlocked centre
  // and 39 the locked one.
  Show(centreUnlocked, score >= curIndex);
  Show(centreLocked, score < curIndex);
  Show(firstLockedMark, f.IsNextRewardPoint(curType, curIndex) && score < curIndex);
}

// Puts one track into one of three states that also index its backgrounds: 0 below the goal, 1
// claimable, 2 claimed. With a goal of 60, a score of 45 gives 0; a score of 60 gives 1 until the
// claim is recorded, then 2. The luxury track reaches state 1 by score alone, so its Claim button
// shows even before the purchase, and ClaimVip makes that check.
void FestivalRewardItem::RefreshTrack(Track& t, bool vip) {
  auto& f = FestivalSystem::Instance();
  for (auto* bg : t.bgs) Show(bg, false);
  int32_t score = f.ReturnCurScore(curType);
  int state = score < curIndex ? 0 : f.IsRewardClaimed(curType, curIndex, vip) ? 2 : 1;
  Show(t.bgs[static_cast<size_t>(state)], true);
  Show(t.btn_Grey, state == 0);
  Show(t.btn_Claim, state == 1);
  Show(t.got, state == 2);
  // A claimed track is dimmed to half and the others are set back to full, since the same row is
  // refreshed repeatedly.
  if (t.group) t.group->set_alpha(state == 2 ? 0.5f : 1.0f);
  if (state == 1)
    StartBreath(t);
  else
    StopBreath(t);
  // The lock belongs to the luxury track and depends on the purchase, not on the score.
  if (vip) Show(lockIcon, !f.ChickGemBuy(curType));
}

void FestivalRewardItem::StartBreath(Track& t) {
  // Refreshes call this repeatedly while the reward is claimable; leaving a running sequence alone
  // keeps the beat from restarting.
  if (!t.btn_Claim || (t.breath && t.breath.IsActive())) return;
  engine::Transform* b = t.btn_Claim->transform();
  auto step = [b](float scale, float dur) { return tw::Scale(b, scale, dur).SetEase(tw::Ease::InOutSine); };
  tw::Sequence s = tw::NewSequence();
  // One beat lasts 1.7 seconds: a one-second rest, a dip to 0.94, a swell to 1.1, a dip to 0.98
  // and back to 1. The times join end to end, so 1.1 plus 0.3 is where the third step starts at
  // 1.4. The opening rest also leaves room for the entrance, which scales the same button until
  // 0.9 seconds.
  s.Insert(1.0f, step(0.94f, 0.1f))
      .Insert(1.1f, step(1.1f, 0.3f))
      .Insert(1.4f, step(0.98f, 0.2f))
      .Insert(1.6f, step(1.0f, 0.1f));
  s.SetLoops(-1);
  s.SetTarget(b);
  t.breath = s;
}

void FestivalRewardItem::StopBreath(Track& t) {
  if (t.breath) t.breath.Kill();
  t.breath = {};
  // Killing the sequence mid-beat would leave the button at whatever scale it had reached, so it
  // is put back to full size.
  if (t.btn_Claim) t.btn_Claim->transform()->set_localScale({1, 1, 1});
}

bool FestivalRewardItem::IsBreathing(bool vip) const {
  const Track& t = vip ? vipTrack : freeTrack;
  return t.breath && t.breath.IsActive();
}

// Plays the entrance for one row: unclaimed Claim buttons grow from nothing, and a row whose goal
// is reached also gets a burst on those tracks and in the middle. It reads curType and curIndex,
// so setData must have run first.
void FestivalRewardItem::FirstOpenEffect() {
  auto& f = FestivalSystem::Instance();
  bool claimable = f.ReturnCurScore(curType) >= curIndex;
  tw::Sequence s = tw::NewSequence();
  auto burst = [&s](engine::Image* img) {
    if (!img) return;
    engine::Transform* e = img->transform();
    e->set_localScale({0, 0, 0});
    img->gameObject()->SetActive(true);
    // The burst grows and turns from 0.1 to 0.9 seconds and fades from 0.7 to 0.9, so it vanishes
    // just as it reaches full size.
    s.Insert(0.1f, tw::Scale(e, 1.5f, 0.8f));
    s.Insert(0.1f, tw::RotateZ(e, 90, 0.8f));
    s.Insert(0.7f, tw::Fade(img, 0, 0.2f));
  };
  for (auto [t, vip] : {std::pair{&freeTrack, false}, std::pair{&vipTrack, true}}) {
    if (f.IsRewardClaimed(curType, curIndex, vip) || !t->btn_Claim) continue;
    engine::Transform* b = t->btn_Claim->transform();
    // The scale is zeroed at once, because the tween starts 0.2 seconds later and the button would
    // otherwise be seen at full size until then.
    b->set_localScale({0, 0, 0});
    s.Insert(0.2f, tw::Scale(b, 1.0f, 0.7f).SetEase(tw::Ease::InQuart));
    if (claimable) burst(t->effect);
  }
  if (claimable) burst(middleEffect);
  s.SetEase(tw::Ease::OutQuad);
  s.SetTarget(transform());
}

// Pays one reward after the claim has been recorded; it makes no check of its own, so callers must
// test ClaimReward first.
void FestivalRewardItem::Grant(const MergeRewardItem& reward) {
  MergeRewardItem r = FestivalSystem::ShownReward(reward, curType);
  // This background is applied as the festival's skin instead of being handed over as an item.
  if (r.ShowRewardPrefabName() == "MainBG_F01") {
    FestivalLinks::Get().setFestivalSkin(static_cast<int32_t>(curType));
  } else if (GameManager::Exists()) {
    // Each festival's claims carry that festival's own name.
    GameManager::Instance()->GiveRewardItem(std::vector<MergeRewardItem>{r}, MergeLevelTypeName(curType),
                                            engine::Vector3::zero(), GameManager::kMainLine);
  }
  UI_Manager::InvokeRefreshEvent("", "RefreshEvent_LanguageChanged");
}

void FestivalRewardItem::ClaimFree() {
  // Recorded and credited in this one step; a claim that records nothing pays nothing.
  if (FestivalSystem::Instance().ClaimReward(curType, curIndex, false)) Grant(festivalRewardDefinition.rewardData);
  // Runs whether or not the claim was recorded, so the button always ends up matching the stored
  // state.
  RefreshTrack(freeTrack, false);
}

void FestivalRewardItem::ClaimVip() {
  auto& f = FestivalSystem::Instance();
  // The Claim button is shown by score alone, so the purchase is tested here, and without it a tip
  // appears and nothing is recorded.
  if (!f.ChickGemBuy(curType)) {
    TextTipSystem::Instance()->ShowTip(UI_TextTip::PartPoint({0, 0.1f, 0}), GameTerms::Get("Obj/Desc/LuxuryReward/Tip"),
                                       TextTipColorType::Yellow);
    return;
  }
  if (f.ClaimReward(curType, curIndex, true)) Grant(festivalRewardDefinition.gemsRewardData);
  RefreshTrack(vipTrack, true);
}

// --- panel -----------------------------------------------------------------------------------

void UIPanel_FestivalRedeem::Register() {
  if (engine::ScriptRegistry::Find("UIPanel_FestivalRedeem")) return;
  engine::ScriptRegistry::Register<UIPanel_FestivalRedeem>("UIPanel_FestivalRedeem")
      .Bind("btn_Close", &UIPanel_FestivalRedeem::btn_Close)
      .Bind("img_Top", &UIPanel_FestivalRedeem::img_Top)
      .Bind("t_Title", &UIPanel_FestivalRedeem::t_Title)
      .Bind("btn_Buy", &UIPanel_FestivalRedeem::btn_Buy)
      .Bind("boughtMark", &UIPanel_FestivalRedeem::boughtMark)
      .Bind("t_Time", &UIPanel_FestivalRedeem::t_Time)
      .Bind("t_NextGoal", &UIPanel_FestivalRedeem::t_NextGoal)
      .Bind("levelSlider", &UIPanel_FestivalRedeem::levelSlider)
      .Bind("t_Score", &UIPanel_FestivalRedeem::t_Score)
      .Bind("t_Price", &UIPanel_FestivalRedeem::t_Price)
      .Bind("content", &UIPanel_FestivalRedeem::content)
      .Bind("t_LastGoal", &UIPanel_FestivalRedeem::t_LastGoal)
      .Bind("lastVipRoot", &UIPanel_FestivalRedeem::lastVipRoot)
      .Bind("lastFreeRoot", &UIPanel_FestivalRedeem::lastFreeRoot)
      .Bind("btn_Enter", &UIPanel_FestivalRedeem::btn_Enter)
      .Bind("notEnoughLevel", &UIPanel_FestivalRedeem::notEnoughLevel)
      .Bind("t_NotEnoughLevel", &UIPanel_FestivalRedeem::t_NotEnoughLevel);
}

// Finds the festival from whatever data the panel was opened with, trying the most specific source
// first: the two festival data types with their flag set, then the general type's own field, then
// the id text, then the panel name. A null pointer fails the casts harmlessly and gives none, as
// does data that matches nothing.
MergeLevelType UIPanel_FestivalRedeem::TypeOfData(const Torvel::UI::UIDataBase* data) {
  if (auto* l = dynamic_cast<const UIPanelData_FestivalRedeem_Lover*>(data); l && l->isFestival)
    return MergeLevelType::lover;
  if (auto* n = dynamic_cast<const UIPanelData_FestivalRedeem_NewYear*>(data); n && n->isFestival)
    return MergeLevelType::newYear;
  if (auto* p = dynamic_cast<const UIPanelData_FestivalRedeem*>(data)) return p->levelType;
  if (!data) return MergeLevelType::none;
  // The play page asks by panel name and "levelType:N".
  const std::string prefix = "levelType:";
  const std::string& id = data->DataUniqueID;
  // An rfind limited to position 0 tests for a prefix: "levelType:4" leaves "4", which becomes the
  // enum value 4.
  if (id.rfind(prefix, 0) == 0) {
    try {
      return static_cast<MergeLevelType>(std::stoi(id.substr(prefix.size())));
    } catch (...) {
    }
  }
  if (data->UIPrefabName == "UIPanel_FestivalRedeem_Lover") return MergeLevelType::lover;
  if (data->UIPrefabName == "UIPanel_FestivalRedeem_NewYear") return MergeLevelType::newYear;
  return MergeLevelType::none;
}

void UIPanel_FestivalRedeem::OnInitUI() {
  UIPanelBase::OnInitUI();
  // The layout's fixed labels hold their term keys.
  for (engine::Text* t : gameObject()->GetComponentsInChildren<engine::Text>(true))
    if (!t->text.empty() && GameTerms::Has(t->text)) t->text = GameTerms::Get(t->text);
  // The button handlers test this Ref, since a click may arrive after the panel is gone.
  engine::Ref<UIPanel_FestivalRedeem> self(this);
  if (btn_Close)
    btn_Close->onClick.AddListener([self] {
      if (self) UISystem::Instance()->HideUI(self.get());
    });
  if (btn_Buy)
    btn_Buy->onClick.AddListener([self] {
      if (self) self->Buy();
    });
  if (btn_Enter)
    btn_Enter->onClick.AddListener([self] {
      if (self) self->Enter();
    });
}

engine::Routine UIPanel_FestivalRedeem::OnShowUI() {
  auto& f = FestivalSystem::Instance();
  curLevelType = TypeOfData(UIPanelData.get());
  int32_t price = Torvel::RemoteConfig::RemoteConfigSystem::GetRemoteConfig_Int("activate_luxuryreward", 0);
  // Zero is the fallback and means no remote price, so the current one stays. The price is static
  // and is read by RefreshBuy further on.
  if (price != 0) FestivalRewardDefinition::gemCostCount = price;
  co_await UIPanelBase::OnShowUI();
  engine::Ref<UIPanel_FestivalRedeem> self(this);
  if (!self) co_return;

  playedFirstEffect = false;
  // Without rows for this festival, the list, title and final rewards are left as they were, and
  // the rest of the panel is still refreshed.
  if (const auto* rows = FestivalRewardDefinition::Rows(curLevelType)) {
    // The rows are rebuilt on every show because the festival, and with it the row prefab, may
    // differ from last time.
    for (auto it = rewardDataList.rbegin(); it != rewardDataList.rend(); ++it)
      if (*it) engine::Object::Destroy(it->get()->gameObject());
    rewardDataList.clear();
    std::string rowAsset = "FestivalRewardItem";
    if (curLevelType == MergeLevelType::newYear) {
      if (t_Title) t_Title->text = GameTerms::Get("Obj/Festival/Festival5Title");
      rowAsset = "FestivalRewardItem_NewYear";
    } else if (curLevelType == MergeLevelType::lover) {
      if (t_Title) t_Title->text = GameTerms::Get("Obj/Festival/Festival3Title");
      rowAsset = "FestivalRewardItem_Lover";
    }
    // The entrance plays on the first show of each server day.
    std::string stored = SaveUtils::GetString(kFirstEffKey, engine::DateTimeOffset::MinValue().ToString());
    // With nothing saved, the default is the earliest date, which differs from today, so the very
    // first show plays the entrance.
    engine::DateTimeOffset seen;
    engine::DateTimeOffset now = TimerSystem::ServerUtcNow();
    if (!stored.empty() && engine::DateTimeOffset::TryParse(stored, seen)) {
      engine::DateTime a = seen.dateTime(), b = now.dateTime();
      // Calendar days are compared, not elapsed hours: a show at 23:50 and another at 00:10 both
      // play it.
      if (a.Day() != b.Day() || a.Month() != b.Month() || a.Year() != b.Year()) {
        SaveUtils::SetString(kFirstEffKey, now.ToString());
        playedFirstEffect = true;
      }
    }
    const engine::GameObject* tpl = engine::PrefabLoader::Load(rowAsset);
    for (const FestivalRewardDefinition& row : *rows) {
      if (!tpl || !content) break;
      engine::GameObject* go = engine::GameObject::Instantiate(*tpl, content);
      go->transform()->set_localScale({1, 1, 1});
      go->SetActive(true);
      auto* item = go->GetComponent<FestivalRewardItem>();
      if (!item) continue;
      rewardDataList.emplace_back(item);
      item->setData(row, curLevelType);
      // Must follow setData, which gives the row the festival and goal that the effect looks up.
      if (playedFirstEffect) item->FirstOpenEffect();
    }
    // The final row's two rewards and goal are also shown apart from the list, so their old
    // pictures are removed before new ones are made.
    const FestivalRewardDefinition& last = rows->back();
    if (lastFree_) engine::Object::Destroy(lastFree_.get());
    if (lastVip_) engine::Object::Destroy(lastVip_.get());
    if (lastFreeRoot)
      lastFree_ = engine::Ref<engine::GameObject>(ProgressArt::RewardPicture(last.rewardData, lastFreeRoot, 130));
    if (lastVipRoot)
      lastVip_ = engine::Ref<engine::GameObject>(ProgressArt::RewardPicture(last.gemsRewardData, lastVipRoot, 130));
    if (t_LastGoal) t_LastGoal->text = std::to_string(last.goalPoint);
  }
  RefreshBuy();
  int32_t score = f.ReturnCurScore(curLevelType);
  int32_t next = f.ReturnNextScore(curLevelType);
  if (t_Score) t_Score->text = std::to_string(score);
  if (t_NextGoal) t_NextGoal->text = std::to_string(next);
  if (levelSlider) {
    // Progress within a 20-point step that ends at the next goal: score 45 with next 60 gives (45
    // + 20 - 60) / 20 = 0.25. The clamp covers scores outside that step.
    float v = std::clamp((static_cast<float>(score) + 20.0f - static_cast<float>(next)) / 20.0f, 0.0f, 1.0f);
    // A score level with the next goal would give a full bar; it is shown as empty instead, as the
    // start of a step.
    if (v == 1.0f) v = 0;
    // Comes after the line above so that a score of 300 shows a full bar rather than an empty one.
    if (score == 300) v = 1;
    levelSlider->set_value(v);
  }
  // The Enter button and the level notice are alternatives: an inactive festival shows the level
  // it opens at instead.
  bool active = f.IsActive(curLevelType);
  Show(btn_Enter, active);
  Show(notEnoughLevel, !active);
  if (!active && t_NotEnoughLevel)
    t_NotEnoughLevel->text =
        GameTerms::Format("Obj/Chain/EctypeDescribe2", std::to_string(f.ReturnOpenLv(curLevelType)));
  timeClock = 0;
  // This can hide the panel straight away if the festival is already over.
  RefreshTime();
  if (curLevelType == MergeLevelType::christmas && img_Top)
    img_Top->SetSpriteKey("RemoteAtlas_Christmas[Christmas_TaskBg]");
}

void UIPanel_FestivalRedeem::RefreshBuy() {
  // Read back from FestivalSystem each time, so the button and the bought mark follow the recorded
  // purchase and not the click.
  isGemBuy = FestivalSystem::Instance().ChickGemBuy(curLevelType);
  Show(btn_Buy, !isGemBuy);
  Show(boughtMark, isGemBuy);
  if (t_Price) t_Price->text = std::to_string(FestivalRewardDefinition::gemCostCount);
}

void UIPanel_FestivalRedeem::Update() {
  Tick(engine::Time::deltaTime);
}

void UIPanel_FestivalRedeem::Tick(float deltaTime) {
  timeClock += deltaTime;
  if (timeClock < 1) return;
  // Carrying the remainder over keeps the countdown at one refresh per second on average.
  timeClock -= 1;
  RefreshTime();
}

void UIPanel_FestivalRedeem::RefreshTime() {
  engine::TimeSpan left = FestivalSystem::Instance().GetFestivalEndTime(curLevelType) - TimeManager::UtcNow();
  // The cast drops the fraction, so half a second past the end still counts as 0, and the panel
  // hides once a whole second has passed.
  auto seconds = static_cast<int64_t>(left.TotalSeconds());
  if (seconds < 0) {
    UISystem::Instance()->HideUI(this);
    return;
  }
  if (t_Time) t_Time->text = MyTimer::ReturnTextUntilSecond_MaxShowTwo(static_cast<double>(seconds));
}

void UIPanel_FestivalRedeem::Buy() {
  if (curLevelType == MergeLevelType::none) return;
  FestivalSystem::Instance().BuyGemReward(curLevelType);
  // The outcome of the purchase is not looked at here; the button and rows are redrawn from the
  // stored state, which is right whether it went through or not.
  RefreshBuy();
  for (auto& row : rewardDataList)
    if (row) row->RefreshItemState();
}

void UIPanel_FestivalRedeem::Enter() {
  auto& active = BoardPanelHooks::Get().isMergePanelActive;
  // When this festival's board is already the one in play, Enter just closes the popup to reveal
  // it.
  bool inPlay = active() && MergeLevelManager::Instance().CurrentLevelType == curLevelType;
  auto& f = FestivalSystem::Instance();
  // The new-year board is never loaded: its enter opens nothing.
  if (!inPlay && curLevelType != MergeLevelType::newYear && f.IsFestivalOpen(curLevelType) &&
      f.IsActive(curLevelType)) {
    MergeLevelManager::Instance().ShowMergePanelByDungeonType(curLevelType);
    // The panel is switched off at once after the board is asked for; the HideUI below still runs
    // on every path to close it properly.
    gameObject()->SetActive(false);
  }
  UISystem::Instance()->HideUI(this);
}
