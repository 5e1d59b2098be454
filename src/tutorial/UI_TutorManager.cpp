/*
 * Runs one tutorial guide at a time over a single layer that is created once and hidden between
 * guides. RunTutorWithName checks that the guide can start, saves what may have to be put back,
 * and enters the first step; GoNextTutor then ends the current step and begins the next. A guide
 * that is cancelled, loses its target or runs out of steps goes through ClearLayerAndEnd, which
 * empties the layer and then calls EndCurrentTutor. The run number ties delayed work to its guide:
 * it changes at each start and end, so late callbacks with an old number do nothing.
 */
#include "tutorial/UI_TutorManager.h"

#include <utility>

#include "board/model/MergeActionSystem.h"
#include "core/AssetSystem.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/Transform.h"
#include "sdk/AnalyticsUtils.h"
#include "sdk/SaveUtils.h"
#include "ui/InputControl.h"

namespace TorvelCore {

using Merge::Velbrin::Contorls::InputControl;

void UI_TutorManager::Awake() {
  // The manager is looked up when a scene loads rather than captured, and OnDestroy drops the
  // subscription.
  sceneChanged_ = engine::SceneManager::sceneLoaded().Add([](engine::Scene*) {
    if (UI_TutorManager* m = UI_TutorManager::Instance()) m->ForceEndTutor();
  });
  mAssignTransformDic_.clear();
  mAssignCallbackDic_.clear();
  CreateLayer();
}

void UI_TutorManager::OnDestroy() {
  sceneChanged_ = {};
}

void UI_TutorManager::CreateLayer() {
  // Registration has to come before the prefab is instantiated, so that its UI_TutorLayer script
  // is known by then.
  UI_TutorLayer::RegisterScripts();
  engine::GameObject* go = AssetSystem::Instance()->Instantiate(LayerAsset, transform());
  UI_TutorLayer* layer = go ? go->GetComponent<UI_TutorLayer>() : nullptr;
  if (!layer) {
    // A prefab without the script is of no use and is removed. UI_TutorLayer_ then stays empty,
    // and RunTutorWithName refuses to start guides.
    if (go) engine::Object::Destroy(go);
    engine::Debug::LogError("教学层初始化失败,教学模块将无法正常使用");
    return;
  }
  go->SetActive(false);
  UI_TutorLayer_ = layer;
}

void UI_TutorManager::ShowAnalytics(const std::string& text) {
  static const std::pair<const char*, int32_t> steps[] = {
      {"Tutorial_KivGuide", 1},        {"Tutorial_KivTask", 2},         {"Tutorial_KivGetReward", 3},
      {"Tutorial_KivBackPack", 4},     {"Tutorial_KivEndLevel", 5},     {"Tutorial_KivLevelReward1", 6},
      {"Tutorial_KivLevelReward2", 7}, {"Tutorial_KivLevelChest1", 8},  {"Tutorial_KivLevelChest2", 9},
      {"Tutorial_KivStarChest1", 10},  {"Tutorial_KivStarChest2", 11},  {"Tutorial_GetEnergy", 12},
      {"Tutorial_KivAdventure1", 13},  {"Tutorial_KivLeagueGuide", 14},
  };
  // The whole name must match; a guide that is not in the table is not reported.
  for (const auto& [name, step] : steps)
    if (text == name) {
      // A failure in analytics is only logged, so that it cannot keep the guide from starting.
      try {
        AnalyticsUtil::TrackRetentionStep(step, text);
      } catch (const std::exception& e) {
        engine::Debug::LogWarning(std::string("UI_TutorManager analytics: ") + e.what());
      }
      return;
    }
}

const std::vector<std::string>& UI_TutorManager::SeenKeys(const std::string& name) {
  // Listed by hand because the save keys follow no single pattern: KivUseEnergy uses
  // Tutorial_GetEnergy, and KivLevelReward1 covers two keys.
  static const std::map<std::string, std::vector<std::string>> keys = {
      {"KivGuide", {"Tutorial_KivGuide"}},
      {"KivTask", {"Tutorial_KivTask"}},
      {"KivGetReward", {"Tutorial_KivGetReward"}},
      {"KivBackPack", {"Tutorial_KivBackPack"}},
      {"KivEndLevel", {"Tutorial_KivEndLevel"}},
      {"KivEndLevel2", {"Tutorial_KivEndLevel2"}},
      {"KivLevelReward1", {"Tutorial_KivLevelReward1", "Tutorial_KivLevelReward2"}},
      {"KivLevelReward2", {"Tutorial_KivLevelReward2"}},
      {"KivLevelChest1", {"Tutorial_KivLevelChest1", "Tutorial_KivLevelChest2"}},
      {"KivLevelChest2", {"Tutorial_KivLevelChest2"}},
      {"KivStarChest1", {"Tutorial_KivStarChest1", "Tutorial_KivStarChest2"}},
      {"KivStarChest2", {"Tutorial_KivStarChest2"}},
      {"KivUseEnergy", {"Tutorial_GetEnergy"}},
      {"KivAdventure1", {"Tutorial_KivAdventure1"}},
      {"KivLeagueGuide", {"Tutorial_KivLeagueGuide"}},
      {"KivFreeClearCd", {"SaveKey_Tutorial_ClearCD"}},
      {"MergeOpenBox", {"SaveKey_Tutorial_OpenBox"}},
      {"MergeTopStoreOpen", {"Tutorial_MergeOpenTopStore"}},
  };
  // Static, so that the reference returned for an unknown name stays valid.
  static const std::vector<std::string> none;
  auto it = keys.find(name);
  return it == keys.end() ? none : it->second;
}

bool UI_TutorManager::RunTutorWithName(const std::string& name, std::function<void()> endCallback) {
  if (isTutorClose) return false;
  // Reported before the checks below, so a start that is then refused has been counted too.
  ShowAnalytics("Tutorial_" + name);
  if (IsTutoring()) {
    engine::Debug::LogWarning("当前教学未结束,新教学未能正常进行!");
    return false;
  }
  // The data is loaded on first use and kept until ClearData.
  if (!UI_TutorData_) {
    UI_TutorData_ = UI_TutorData::GetData();
    if (!UI_TutorData_) {
      engine::Debug::LogError("教学数据初始化失败,教学模块将无法正常使用");
      return false;
    }
  }
  UI_TutorAtomData* tutor = UI_TutorData_->GetTutorAtomData(name);
  if (!tutor) return false;
  if (tutor->GetDataCount() == 0) {
    engine::Debug::LogWarning("当前教学内容为空,新教学未能正常进行!");
    return false;
  }
  // Every step needs the layer: without it nothing could be shown or tapped through.
  if (!UI_TutorLayer_) {
    engine::Debug::LogError("UI_TutorManager: no tutorial layer, \"" + name + "\" cannot run");
    return false;
  }
  // Its first target must be there to be followed, or the guide would dim the game over nothing.
  for (const auto& step : tutor->dataList_)
    if (step && step->HasTarget()) {
      if (std::string why = step->WhyCannotStart(); !why.empty()) {
        engine::Debug::Log("[tutorial] " + name + " not started: " + why);
        return false;
      }
      // Only the first step with a target is checked. Later targets may not exist yet, and Update
      // watches each one once its step is current.
      break;
    }
  InputControl* input = InputControl::CheckInstance() ? InputControl::Instance() : nullptr;
  // Remembers whether menu input was on, so that EndCurrentTutor turns it back on only if it was
  // turned off here.
  IsMenuInputActive = input && input->IsActive();
  if (IsMenuInputActive) input->SetActive(false);
  engine::Debug::Log("[tutorial] " + name + " starts");
  CurrentRunningTutorData_ = tutor;
  // With -1, GoNextTutor has no step to end and begins at index 0.
  CurrentRunningDataIndex_ = -1;
  mTutorEndAction_ = std::move(endCallback);
  seenBefore_.clear();
  // An absent key is stored as an empty optional, so that a rollback deletes it instead of writing
  // false. The caller must set its seen mark after this call, or the mark itself would be saved as
  // the old state.
  for (const std::string& key : SeenKeys(name))
    seenBefore_.emplace_back(key, SaveUtils::HasKey(key) ? std::optional<bool>(SaveUtils::GetBool(key)) : std::nullopt);
  shown_ = false;
  // The first step may end the guide inside GoNextTutor, and the end callback may start another.
  // The local copy tells this run from a later one.
  const uint64_t run = ++run_;
  GoNextTutor();
  // A first step that ended the guide at once showed nothing: the caller does not mark it seen.
  return shown_ || (IsTutoring() && run_ == run);
}

void UI_TutorManager::GoNextTutor() {
  if (!CurrentRunningTutorData_) return;
  UI_TutorLayer* layer = UI_TutorLayer_.get();
  int32_t next = 0;
  if (CurrentRunningDataIndex_ >= 0) {
    // OnEndTutor may end this guide or start a new one; the check after it then stops this call
    // from advancing the wrong guide.
    const uint64_t run = run_;
    if (UI_TutorAtomBaseData* step = CurrentRunningTutorData_->GetDataByIndex(CurrentRunningDataIndex_))
      step->OnEndTutor(layer);
    if (!CurrentRunningTutorData_ || run != run_) return;
    next = CurrentRunningDataIndex_ + 1;
  }
  // Stored before OnBeginTutor, so a step that moves on from inside its own begin advances from
  // the right index.
  CurrentRunningDataIndex_ = next;
  if (UI_TutorAtomBaseData* step = CurrentRunningTutorData_->GetDataByIndex(next)) {
    const uint64_t run = run_;
    step->OnBeginTutor(layer);
    // Past its dim the guide has shown the player something: a dialog, a target, a picture.
    if (run == run_ && CurrentRunningTutorData_ && step->Kind() != "UI_TutorStart") shown_ = true;
    return;
  }
  // Out of steps without an end step: hide the layer as a forced end would.
  ForceEndTutor();
}

void UI_TutorManager::GoNextTutorOfRun(uint64_t run) {
  // For delayed callers that kept the number of their run: once that guide is over, the call is
  // dropped.
  if (run == run_) GoNextTutor();
}

engine::tween::Tween UI_TutorManager::After(float seconds, std::function<void()> fn) {
  const uint64_t run = run_;
  engine::tween::Sequence s = engine::tween::NewSequence();
  s.AppendInterval(seconds).AppendCallback([run, fn = std::move(fn)] {
    UI_TutorManager* m = UI_TutorManager::Instance();
    // The IsTutoring test also stops a timer made between guides, whose number would still match.
    if (m && m->run_ == run && m->IsTutoring()) fn();
  });
  return s;
}

void UI_TutorManager::EndCurrentTutor() {
  // The old seen values are dropped without being written back, so marks set during the guide
  // stay.
  seenBefore_.clear();
  if (IsMenuInputActive && InputControl::CheckInstance()) InputControl::Instance()->SetActive(true);
  curMergeClickPos = curMergeDragStartPos = curMergeDragEndPos = Vector2Int{0, 0};
  // Cleared before the event and the end callback below, so both see that no guide is running and
  // the callback can start the next one.
  CurrentRunningTutorData_ = nullptr;
  CurrentRunningDataIndex_ = -1;
  // A new run number: whatever the finished run left pending (timers, delayed holes) does nothing.
  ++run_;
  // The board's order rows held their complete buttons back while the tutorial ran.
  MergeActionSystem::GameActionEvent_AddOrRemoveItem().Invoke();
  // The member is emptied before the call, so an end action stored by a guide that the callback
  // starts is kept.
  if (auto cb = std::exchange(mTutorEndAction_, nullptr)) cb();
}

void UI_TutorManager::Update() {
  if (!CurrentRunningTutorData_) return;
  UI_TutorAtomBaseData* step = CurrentRunningTutorData_->GetDataByIndex(CurrentRunningDataIndex_);
  // A step without a target cannot lose it, so it is not watched.
  if (!step || !step->HasTarget()) return;
  if (std::string why = step->WhyUnfollowable(); !why.empty()) EndUnfollowable(why);
}

void UI_TutorManager::EndUnfollowable(const std::string& why) {
  // The name is read here because ClearLayerAndEnd resets the running guide.
  engine::Debug::Log("[tutorial] " + (CurrentRunningTutorData_ ? CurrentRunningTutorData_->Name : std::string()) +
                     " ends: " + why);
  ClearLayerAndEnd();
}

void UI_TutorManager::ForceEndTutor() {
  engine::Debug::LogWarning("UI_TutorManager-ForceEndTutor");
  ClearLayerAndEnd();
}

void UI_TutorManager::ClearLayerAndEnd() {
  UI_TutorLayer* layer = UI_TutorLayer_.get();
  if (!layer) return;
  if (CurrentRunningTutorData_ && !shown_) {
    // Cancelled before the player saw it: its starter's seen marks go back as they were.
    for (const auto& [key, value] : seenBefore_) {
      // A key that was true is written back as true; one that did not exist is deleted again.
      if (value)
        SaveUtils::SetBool(key, *value);
      else
        SaveUtils::DeleteKey(key);
    }
    if (!seenBefore_.empty())
      engine::Debug::Log("[tutorial] " + CurrentRunningTutorData_->Name + " ended before it showed: offered again");
  }
  // ReleaseOutside comes before the layer is emptied and while the index still points at the step,
  // since EndCurrentTutor resets it. OnEndTutor is not called here.
  seenBefore_.clear();
  if (CurrentRunningTutorData_)
    if (UI_TutorAtomBaseData* step = CurrentRunningTutorData_->GetDataByIndex(CurrentRunningDataIndex_))
      step->ReleaseOutside();
  // This child and all it holds are spared. Anything the layer still uses afterwards, such as the
  // dialog hidden below, has to sit inside it.
  engine::Transform* keep = layer->BlockerChild();
  engine::Transform* root = layer->transform();
  // Goes backwards, so that a child leaving the list does not shift those still to be visited.
  for (int32_t i = root->childCount() - 1; i >= 0; --i) {
    engine::Transform* c = root->GetChild(i);
    if (c != keep) engine::Object::Destroy(c->gameObject());
  }
  if (UI_RayIgnore* blocker = layer->Blocker()) blocker->CloseZone();
  layer->HideDialog();
  layer->gameObject()->SetActive(false);
  // Called after the layer is hidden: the end callback may start another guide, and hiding the
  // layer later would hide that one.
  EndCurrentTutor();
  if (ForceEndTutorAppendCallback) ForceEndTutorAppendCallback();
}

void UI_TutorManager::CloseTutor() {
  // Set first, so that an end callback trying to start another guide during the forced end is
  // refused.
  isTutorClose = true;
  if (IsTutoring()) ForceEndTutor();
}

void UI_TutorManager::ClearData() {
  // The running guide's pointer comes from this data and is not reset here, so call this only
  // between guides. The next start loads the data again.
  if (UI_TutorData_) UI_TutorData_->ClearData();
  UI_TutorData_.reset();
}

bool UI_TutorManager::AddAssignTransform(const std::string& name, engine::Transform* t) {
  // A later entry under the same name replaces the earlier one.
  mAssignTransformDic_[name] = t;
  return true;
}

engine::Transform* UI_TutorManager::GetAssignTransform(const std::string& name) const {
  auto it = mAssignTransformDic_.find(name);
  return it == mAssignTransformDic_.end() ? nullptr : it->second.get();
}

bool UI_TutorManager::AddAssignCallback(const std::string& name, std::function<void()> cb) {
  mAssignCallbackDic_[name] = std::move(cb);
  return true;
}

std::function<void()> UI_TutorManager::GetAssignCallback(const std::string& name) const {
  auto it = mAssignCallbackDic_.find(name);
  // Returns a copy, which still works if the entry is replaced while it runs. An unknown name
  // gives an empty function, so test it before calling.
  return it == mAssignCallbackDic_.end() ? nullptr : it->second;
}

}  // namespace TorvelCore
