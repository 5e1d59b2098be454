#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/GridPos.h"
#include "core/SingletonMono.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "tutorial/UI_TutorLayer.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class RectTransform;
}  // namespace engine

namespace TorvelCore {

// What a step asks the player to touch: the panel it lies in, the object, the rectangle whose centre
// the player taps, and where such a tap may land without missing it (the object itself, or the whole
// board panel, whose item moves while it is dragged).
struct TutorTarget {
  engine::Ref<UIPanelBase> panel;
  engine::Ref<engine::GameObject> object;
  engine::Ref<engine::RectTransform> area;
  engine::Ref<engine::Transform> within;
  bool armed = false;  // the target a running step covered; its refs empty out when it goes

  std::string WhyUnfollowable(bool onScreenToo = true) const;
  void reset() { *this = TutorTarget{}; }
};

// One step of a tutorial. The loaded asset's steps are the ones played, one run at a time.
class UI_TutorAtomBaseData {
 public:
  virtual ~UI_TutorAtomBaseData() = default;
  virtual void OnBeginTutor(UI_TutorLayer* layer) { (void)layer; }
  virtual void OnEndTutor(UI_TutorLayer* layer);
  virtual std::shared_ptr<UI_TutorAtomBaseData> Clone() const { return std::make_shared<UI_TutorAtomBaseData>(); }
  // A forced end destroys what lies under the layer; this takes back what the step added elsewhere
  // (a listener on a button, a tap target or a transparent image on a control), so the control no
  // longer moves a later tutorial on.
  virtual void ReleaseOutside() {}
  // Whether the step points at something the player must tap or drag.
  virtual bool HasTarget() const { return false; }
  // Why the player could not follow the step now (its panel closed, its target hidden, off screen or
  // covered); empty when they could. A running step answers for the target it armed, a step not yet
  // begun for the one it would find.
  virtual std::string WhyUnfollowable() const { return {}; }
  // The same asked before the guide starts, leaving out the place on screen: a panel still moving
  // in has its target in place once the guide's dim has faded in.
  virtual std::string WhyCannotStart() const { return {}; }
  // What the step would point at if it began now.
  virtual TutorTarget FindTarget() const { return {}; }
  virtual std::string Kind() const { return GetShowInMenuName(); }
  static std::string GetShowInMenuName() { return "UI_TutorAtomBaseData"; }
};

// Shows the layer and fades the dim in.
class UI_TutorStart : public UI_TutorAtomBaseData {
 public:
  float FadeInTime_ = 0.5f;
  bool KeepStartAlpha_ = false;
  float StartAlpha_ = 0;
  float EndAlpha_ = 0.8f;
  float GoNextTutorTime_ = 0;

  void OnBeginTutor(UI_TutorLayer* layer) override;
  std::shared_ptr<UI_TutorAtomBaseData> Clone() const override { return std::make_shared<UI_TutorStart>(*this); }
  std::string Kind() const override { return "UI_TutorStart"; }
  static std::string GetShowInMenuName() { return "遮挡层控制"; }
};

// Fades the dim out, hides the layer and finishes the run.
class UI_TutorEnd : public UI_TutorAtomBaseData {
 public:
  float FadeInTime_ = 0.3f;
  float EndAlpha_ = 0.1f;

  void OnBeginTutor(UI_TutorLayer* layer) override;
  std::shared_ptr<UI_TutorAtomBaseData> Clone() const override { return std::make_shared<UI_TutorEnd>(*this); }
  std::string Kind() const override { return "UI_TutorEnd"; }
  static std::string GetShowInMenuName() { return "结束教学"; }
};

class UI_TutorDelayTime : public UI_TutorAtomBaseData {
 public:
  float DelayTime_ = 0.5f;
  std::shared_ptr<UI_TutorDialog> DialogInfo;

  void OnBeginTutor(UI_TutorLayer* layer) override;
  std::shared_ptr<UI_TutorAtomBaseData> Clone() const override;
  std::string Kind() const override { return "UI_TutorDelayTime"; }
  static std::string GetShowInMenuName() { return "延迟"; }
};

class UI_TutorShowTips : public UI_TutorAtomBaseData {
 public:
  float AutoGoNextTutorTime = 0.5f;
  bool CanTouchGoNextTutor = true;
  float TouchGoNextTutorDelayTime = 0;
  std::string PrefabShowObject_;
  bool prefabShowObjectAutoDestory_ = true;

  engine::Ref<engine::GameObject> ShowObject_;
  engine::Ref<UI_TutorClick> ControlObject_;
  engine::Subscription CallBack_;
  engine::tween::Tween RunningSequence_;
  engine::tween::Tween AutoSequence_;  // kept too, so a tap that ends the step first stops it

  void OnBeginTutor(UI_TutorLayer* layer) override;
  void OnEndTutor(UI_TutorLayer* layer) override;
  void ReleaseOutside() override;
  std::shared_ptr<UI_TutorAtomBaseData> Clone() const override;
  std::string Kind() const override { return "UI_TutorShowTips"; }
  static std::string GetShowInMenuName() { return "教学纯展示"; }

 private:
  void ArmTap(UI_TutorLayer* layer);
};

enum class ControlFindType : int32_t { eName = 0, ePath = 1 };

// What the touch and board steps hold on screen between their begin and their end.
struct TutorHoleParts {
  // A copied step starts with nothing on screen.
  TutorHoleParts() = default;
  TutorHoleParts(const TutorHoleParts&) {}
  TutorHoleParts& operator=(const TutorHoleParts&) { return *this; }
  engine::Ref<engine::GameObject> MaskObject_;
  engine::Ref<engine::GameObject> ShowObject_;
  engine::Ref<UI_TutorClick> ControlObject_;
  engine::Ref<engine::Image> mPreAddMaskableGraphics_;
  engine::Subscription CallBack_;
  engine::Ref<engine::Button> mBtnCom_;
  int32_t buttonListener_ = -1;
  TutorTarget target_;  // set once the step has covered its target

  // Removes the listener, the tap target and the transparent image: what lies outside the layer.
  void ReleaseOutside();
  void DestroyMask(const std::string& outAction);
  void EndShowObject(bool autoDestroy);
};

class UI_TutorTouchUIObjet : public UI_TutorAtomBaseData {
 public:
  std::string WindowName_;
  ControlFindType mControlFindType_ = ControlFindType::eName;
  std::string ControlName_;
  std::string ControlPath_;
  std::string MaskImage_;
  engine::Image::Type MaskImageType_ = engine::Image::Type::Simple;
  bool CustomizeSize = false;
  engine::Vector2 MaskImageSize_{100, 100};
  float mDelayTouchVaildTime_ = 0;
  std::string MaskImageEnterAction_, MaskImageOutAction_;
  std::string prefabShowObject_;
  bool FlipprefabShowX = false, FlipprefabShowY = false;
  bool prefabShowObjectAutoDestory_ = true;
  bool mEnableMaskObjectAlwaysFollowControl_ = false;
  std::shared_ptr<UI_TutorDialog> DialogInfo;
  bool FocusMergeSelectedItem = false;
  std::string FocusMaskImage_;
  engine::Image::Type FocusMaskImageType_ = engine::Image::Type::Simple;
  engine::Vector2 FocusMaskImageSize_{100, 100};
  std::string FocusMaskImageEnterAction_, FocusMaskImageOutAction_;

  TutorHoleParts parts_;
  engine::Ref<engine::GameObject> FocusMaskObject_;
  engine::Ref<engine::Image> mPreAddMaskableGraphicsFocus_;

  void OnBeginTutor(UI_TutorLayer* layer) override;
  void OnEndTutor(UI_TutorLayer* layer) override;
  void ReleaseOutside() override;
  std::shared_ptr<UI_TutorAtomBaseData> Clone() const override;
  bool HasTarget() const override { return true; }
  std::string WhyUnfollowable() const override;
  std::string WhyCannotStart() const override { return FindTarget().WhyUnfollowable(false); }
  TutorTarget FindTarget() const override;
  std::string Kind() const override { return "UI_TutorTouchUIObjet"; }
  static std::string GetShowInMenuName() { return "点击UI控件"; }
  void DoGoNextTutor();
};

class UI_TutorTouchMenuBtnObjet : public UI_TutorAtomBaseData {
 public:
  std::string ControlPath_;
  int32_t MenuIndex_ = 0;
  std::string MaskImage_;
  engine::Image::Type MaskImageType_ = engine::Image::Type::Simple;
  bool CustomizeSize = false;
  engine::Vector2 MaskImageSize_{100, 100};
  float mDelayTouchVaildTime_ = 0;
  std::string MaskImageEnterAction_, MaskImageOutAction_;
  std::string prefabShowObject_;
  bool FlipprefabShowX = false, FlipprefabShowY = false;
  bool prefabShowObjectAutoDestory_ = true;
  bool mEnableMaskObjectAlwaysFollowControl_ = false;
  std::shared_ptr<UI_TutorDialog> DialogInfo;

  TutorHoleParts parts_;

  void OnBeginTutor(UI_TutorLayer* layer) override;
  void OnEndTutor(UI_TutorLayer* layer) override;
  void ReleaseOutside() override;
  std::shared_ptr<UI_TutorAtomBaseData> Clone() const override;
  bool HasTarget() const override { return true; }
  std::string WhyUnfollowable() const override;
  std::string WhyCannotStart() const override { return FindTarget().WhyUnfollowable(false); }
  TutorTarget FindTarget() const override;
  std::string Kind() const override { return "UI_TutorTouchMenuBtnObjet"; }
  static std::string GetShowInMenuName() { return "点击底栏菜单按钮"; }
};

// Retired: ends the tutorial as soon as it begins.
class UI_TutorClickAreaUI : public UI_TutorAtomBaseData {
 public:
  std::string ControlPath_;
  std::string MaskImage_;
  engine::Image::Type MaskImageType_ = engine::Image::Type::Simple;
  engine::Vector2 MaskImageSize_{100, 100};
  std::string MaskImageEnterAction_;
  float mDelayTouchVaildTime_ = 0;
  std::string prefabShowObject_;
  bool FlipprefabShowX = false, FlipprefabShowY = false;
  std::shared_ptr<UI_TutorDialog> DialogInfo;

  void OnBeginTutor(UI_TutorLayer* layer) override;
  std::shared_ptr<UI_TutorAtomBaseData> Clone() const override;
  std::string Kind() const override { return "UI_TutorClickAreaUI"; }
  static std::string GetShowInMenuName() { return "点击场景UI控件(弃用)"; }
};

class UI_TutorMergeClick : public UI_TutorAtomBaseData {
 public:
  Vector2Int ClickMapPos{1, 1};
  int32_t ClickTimes = 1;
  std::string MaskImage_;
  engine::Image::Type MaskImageType_ = engine::Image::Type::Simple;
  int32_t MaskAddUp = 0, MaskAddDown = 0, MaskAddLeft = 0, MaskAddRight = 0;
  std::string MaskImageEnterAction_, MaskImageOutAction_;
  float mDelayTouchVaildTime_ = 0;
  std::string prefabShowObject_;
  bool FlipprefabShowX = false, FlipprefabShowY = false;
  std::shared_ptr<UI_TutorDialog> DialogInfo;

  TutorHoleParts parts_;
  engine::Vector3 ShowObjectPos_;
  int32_t clickTimes_ = 0;

  void OnBeginTutor(UI_TutorLayer* layer) override;
  void OnEndTutor(UI_TutorLayer* layer) override;
  void ReleaseOutside() override;
  std::shared_ptr<UI_TutorAtomBaseData> Clone() const override;
  bool HasTarget() const override { return true; }
  std::string WhyUnfollowable() const override;
  std::string WhyCannotStart() const override { return FindTarget().WhyUnfollowable(false); }
  TutorTarget FindTarget() const override;
  std::string Kind() const override { return "UI_TutorMergeClick"; }
  static std::string GetShowInMenuName() { return "Merge专属/点击事件"; }
  void DoGoNextTutor();
};

class UI_TutorMergeDrag : public UI_TutorAtomBaseData {
 public:
  bool DragToBag = false;
  Vector2Int DragStartPos{1, 1};
  Vector2Int DragEndPos{1, 1};
  std::string BagControlName;
  std::string MaskImage_;
  engine::Image::Type MaskImageType_ = engine::Image::Type::Simple;
  int32_t MaskAddUp = 0, MaskAddDown = 0, MaskAddLeft = 0, MaskAddRight = 0;
  std::string MaskImageEnterAction_, MaskImageOutAction_;
  std::string BagMaskImage_;
  engine::Image::Type BagMaskImageType_ = engine::Image::Type::Simple;
  float BagMaskSacle_ = 1;
  std::string BagMaskImageEnterAction_;
  float mDelayTouchVaildTime_ = 0;
  std::string prefabShowObject_;
  std::shared_ptr<UI_TutorDialog> DialogInfo;

  TutorHoleParts parts_;
  engine::Ref<engine::GameObject> BagMaskObject_;
  engine::Ref<engine::Image> mPreAddMaskableGraphicsForBag_;
  engine::tween::Tween showLoop_;
  engine::Vector3 moveStartPos, moveEndPos;

  void OnBeginTutor(UI_TutorLayer* layer) override;
  void OnEndTutor(UI_TutorLayer* layer) override;
  void ReleaseOutside() override;
  std::shared_ptr<UI_TutorAtomBaseData> Clone() const override;
  bool HasTarget() const override { return true; }
  std::string WhyUnfollowable() const override;
  std::string WhyCannotStart() const override { return FindTarget().WhyUnfollowable(false); }
  TutorTarget FindTarget() const override;
  std::string Kind() const override { return "UI_TutorMergeDrag"; }
  static std::string GetShowInMenuName() { return "Merge专属/拖拽事件"; }
};

// One tutorial.
class UI_TutorAtomData {
 public:
  std::string Name;
  std::string Description;
  std::vector<std::shared_ptr<UI_TutorAtomBaseData>> dataList_;

  int32_t GetDataCount() const { return static_cast<int32_t>(dataList_.size()); }
  UI_TutorAtomBaseData* GetDataByIndex(int32_t index) const {
    return index < 0 || index >= GetDataCount() ? nullptr : dataList_[static_cast<size_t>(index)].get();
  }
  std::shared_ptr<UI_TutorAtomData> Clone(const std::string& name, const std::string& description) const;
  void OnBeginListElementGUI() {}
  void OnEndListElementGUI() {}
  void ShowAddMenu() {}
};

// The authored tutorials (format in assets/data/UI_TutorData.md).
class UI_TutorData {
 public:
  static constexpr const char* DataFilePath = "Resources_moved/TORVELData";
  static constexpr const char* DataFileName = "UI_TutorData.asset";
  static std::string AssetKey();  // "TORVELData/UI_TutorData.asset"

  std::vector<std::shared_ptr<UI_TutorAtomData>> dataList_;
  std::map<std::string, std::shared_ptr<UI_TutorAtomData>> dataDic_;

  // Loads and prepares the asset; null when it is missing or unreadable (logged).
  static std::shared_ptr<UI_TutorData> GetData();
  // Throws std::runtime_error naming the tutorial, the step and the reason.
  static std::shared_ptr<UI_TutorData> FromJson(const nlohmann::json& j);
  static std::shared_ptr<UI_TutorAtomBaseData> StepFromJson(const nlohmann::json& j);

  void Init();
  void ClearData() { dataDic_.clear(); }
  bool IsDataNameExist(const std::string& name) const { return dataDic_.count(name) > 0; }
  UI_TutorAtomData* GetTutorAtomData(const std::string& name) const;

  bool AddTutorAtomData(const std::string& name, const std::string& description);
  bool DeleteTutorData(const std::string& name);
  void RenameTutorAtomData(const std::string& oldName, const std::string& newName, const std::string& description);
  void CloneAndAddTutorAtomDataByName(const std::string& source, const std::string& name,
                                      const std::string& description);
};

// Factories of step kinds by name, for the authoring side.
class UI_TutorAtomBaseDataManager : public Singleton<UI_TutorAtomBaseDataManager> {
 public:
  using CreateTutorAtomBaseDataDelegate = std::function<std::shared_ptr<UI_TutorAtomBaseData>()>;
  void RegistTutorAtomBaseData(const std::string& name, CreateTutorAtomBaseDataDelegate factory) {
    RegistCreateTutorAtomBaseDataDic_[name] = std::move(factory);
  }
  std::map<std::string, CreateTutorAtomBaseDataDelegate>& GetRegistCreateTutorAtomBaseDataDic() {
    return RegistCreateTutorAtomBaseDataDic_;
  }

 private:
  std::map<std::string, CreateTutorAtomBaseDataDelegate> RegistCreateTutorAtomBaseDataDic_;
};

}  // namespace TorvelCore
