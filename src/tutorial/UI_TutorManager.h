#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/GridPos.h"
#include "core/SingletonMono.h"
#include "engine/Event.h"
#include "engine/tween/Tween.h"
#include "tutorial/UI_TutorData.h"

namespace TorvelCore {

// Plays named tutorials on the tutorial layer, one at a time.
class UI_TutorManager : public SingletonMono<UI_TutorManager> {
 public:
  static constexpr int32_t GridWidth = 150;

  std::shared_ptr<UI_TutorData> UI_TutorData_;
  engine::Ref<UI_TutorLayer> UI_TutorLayer_;
  std::map<std::string, engine::Ref<engine::Transform>> mAssignTransformDic_;
  std::map<std::string, std::function<void()>> mAssignCallbackDic_;
  std::function<void()> mTutorEndAction_;
  UI_TutorAtomData* CurrentRunningTutorData_ = nullptr;
  int32_t CurrentRunningDataIndex_ = -1;
  std::function<void()> ForceEndTutorAppendCallback;
  Vector2Int curMergeClickPos{0, 0};
  Vector2Int curMergeDragStartPos{0, 0};
  Vector2Int curMergeDragEndPos{0, 0};
  bool IsTutorialClickStoreItem = false;
  bool Tutorial_ReadyToMergeBackpackOut = false;
  bool IsMenuInputActive = false;
  bool isTutorClose = false;

  void Awake() override;
  void OnDestroy() override;
  // Ends the running guide once the player could no longer follow its step.
  void Update() override;

  // Starts the tutorial; true when it runs. A start is refused while its first target cannot be
  // followed (its panel closed, the target hidden, off screen or covered), so the caller keeps its
  // once-only flag unset.
  bool RunTutorWithName(const std::string& name, std::function<void()> endCallback = nullptr);
  void GoNextTutor();
  void EndCurrentTutor();
  void ForceEndTutor();
  // Ends the guide as a forced end does, for a step the player can no longer follow: an expected
  // turn of play (a wait ran out, the panel was left), so it is logged as such and not as a fault.
  void EndUnfollowable(const std::string& why);
  void CloseTutor();
  void OpenTutor() { isTutorClose = false; }
  bool IsTutoring() const { return CurrentRunningTutorData_ != nullptr; }
  int32_t GetCurrentRunningDataIndex() const { return CurrentRunningDataIndex_; }
  UI_TutorAtomData* GetCurrentRunningTutorData() const { return CurrentRunningTutorData_; }
  void ClearData();
  void OnSceneChange() { ForceEndTutor(); }

  bool AddAssignTransform(const std::string& name, engine::Transform* t);
  bool RemoveAssignTransform(const std::string& name) { return mAssignTransformDic_.erase(name) > 0; }
  void RemoveAllAssignTransform() { mAssignTransformDic_.clear(); }
  engine::Transform* GetAssignTransform(const std::string& name) const;
  bool AddAssignCallback(const std::string& name, std::function<void()> cb);
  bool RemoveAssignCallback(const std::string& name) { return mAssignCallbackDic_.erase(name) > 0; }
  void RemoveAllAssignCallback() { mAssignCallbackDic_.clear(); }
  std::function<void()> GetAssignCallback(const std::string& name) const;

  // The run a step's timer belongs to: a timer of an earlier run does nothing to a later one.
  uint64_t CurrentRun() const { return run_; }
  // GoNextTutor, only while the run is still the one given.
  void GoNextTutorOfRun(uint64_t run);
  // A timer of the current run: after `seconds` (game time) calls `fn` if the run still plays.
  engine::tween::Tween After(float seconds, std::function<void()> fn);

  static void ShowAnalytics(const std::string& text);
  // The layer asset's key.
  static constexpr const char* LayerAsset = "__UI__/TudorLayer";
  // The saved keys by which a guide's starter marks it seen.
  static const std::vector<std::string>& SeenKeys(const std::string& name);

 private:
  void CreateLayer();
  void ClearLayerAndEnd();
  uint64_t run_ = 0;
  // Whether the running guide has put anything before the player beyond its dim; one cancelled
  // before that gets its seen marks back, so it is offered again.
  bool shown_ = false;
  std::vector<std::pair<std::string, std::optional<bool>>> seenBefore_;
  engine::Subscription sceneChanged_;
};

}  // namespace TorvelCore
