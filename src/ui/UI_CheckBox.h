/*
 * Declares the check box, its two option sets and the group that links check boxes. The check box
 * refers to its group through m_Group, and the group lists the members that have registered, so
 * the two sides must change together through SetToggleGroup. The public fields hold state and
 * appearance; writing one directly redraws nothing until Set or Refresh runs.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace engine::anim {
class SkeletonUIView;
struct SkeletonData;
}  // namespace engine::anim

namespace TorvelCore::UI {

class UI_CheckBoxGroup;

// Image settings for one state of the check box. Set copies them to the target image when
// m_useSpriteAdvanceOptions is on.
class ImageOptions {
 public:
  engine::Color m_Color = engine::Color::white();
  std::string m_Material;
  engine::Image::Type m_ImageType = engine::Image::Type::Sliced;
  bool m_PreserveAspect = false;
  engine::Image::FillMethod m_FillMethod = engine::Image::FillMethod::Horizontal;
  int32_t m_FillOrigin = 0;
  float m_FillAmount = 0.5f;
  bool m_Clockwise = true;
  void SynchronousToImage(engine::Image* srcImage) const;
};

// Playback settings for one state, used when m_useSpineAdvanceOptions is on. The defaults match
// what Set applies when it is off.
class SpineOptions {
 public:
  engine::Color m_Color = engine::Color::white();
  bool m_Loop = true;
  float m_TimeScale = 1;
  bool m_UnScaleTime = false;
  bool m_Freeze = false;
};

// Prefab fields of these types are objects of their members ({"m_Color": "#FF0000", ...}).
bool FromPrefabJson(ImageOptions& out, const nlohmann::json& v);
bool FromPrefabJson(SpineOptions& out, const nlohmann::json& v);

// A two-state control that shows its state by sprite or by skeletal skin and animation, and may
// belong to a group that keeps one member checked.
class UI_CheckBox : public engine::Selectable, public engine::IPointerClickHandler, public engine::ISubmitHandler {
 public:
  enum class CheckBoxShowType : int32_t { eSprite = 0, eSpine = 1 };
  // Children are found, created and deleted by these two names, so a renamed node is no longer
  // recognised as the check box's picture.
  static constexpr const char* CheckBoxSpriteNodeName = "CheckBoxSprite";
  static constexpr const char* CheckBoxSpineNodeName = "CheckBoxSpine";

  engine::UIEvent<bool> onValueChanged;
  bool m_IsChecked = true;
  bool m_PrototypeObjectSizeSynchronousChange = true;
  // Assigning this directly skips leaving the old group and joining the new one; set_group does
  // both.
  engine::Ref<UI_CheckBoxGroup> m_Group;
  CheckBoxShowType m_CheckBoxShowType = CheckBoxShowType::eSprite;
  engine::Ref<engine::RectTransform> m_PrototypeObjectTransform;
  std::shared_ptr<engine::Sprite> m_checkedSprite, m_unCheckedSprite;
  bool m_useSpriteAdvanceOptions = false;
  ImageOptions m_CheckSpriteOptions, m_UnCheckSpriteOptions;
  // Set compares this with the asset in the view and initializes the view again when they differ.
  std::shared_ptr<const engine::anim::SkeletonData> m_SkeletonDataAsset;
  std::string m_SpineMaterial;
  std::string m_SpineCheckedSkinName, m_SpineUnCheckedSkinName;
  std::string m_SpineCheckedAnimationName, m_SpineUnCheckedAnimationName;
  bool m_useSpineAdvanceOptions = false;
  SpineOptions m_CheckedSpineOptions, m_UnCheckedSpineOptions;
  engine::Ref<engine::anim::SkeletonUIView> m_SkeletonGraphic;

  ~UI_CheckBox() override;
  bool isChecked() const { return m_IsChecked; }
  void set_isChecked(bool v) { Set(v, true, true); }
  // Stores the state, notifies the group and redraws; the flags choose whether to report the
  // change and whether to skip an equal value.
  void Set(bool value, bool sendCallback = true, bool checkValueChange = true);
  // Redraws after appearance fields were changed, without raising this check box's callback.
  void Refresh() { Set(m_IsChecked, false, false); }
  UI_CheckBoxGroup* group() const { return m_Group.get(); }
  void set_group(UI_CheckBoxGroup* g) { SetToggleGroup(g, true); }
  void SetToggleGroup(UI_CheckBoxGroup* newGroup, bool setMemberValue);
  engine::RectTransform* prototypeObjectTransform();
  void SynchronousRectTransformToChild();
  void GenerateByShowType();
  void RemovePreAddedChild();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnPointerDown(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;
  void OnPointerClick(engine::PointerEventData& e) override;
  void OnSubmit(engine::PointerEventData& e) override;

 private:
  void InternalToggle();
};

class UI_CheckBoxGroup : public engine::MonoBehaviour {
 public:
  // While false, a member that goes on through Set switches the other members off.
  bool m_AllowSwitchOff = false;
  // Members in joining order (the set is unordered; joining order is one fixed order). Weak: a
  // member destroyed without leaving (one handed to NotifyToggleOn, say) drops out by itself.
  std::vector<engine::Ref<UI_CheckBox>> m_CheckBoxes;

  bool allowSwitchOff() const { return m_AllowSwitchOff; }
  void set_allowSwitchOff(bool v) { m_AllowSwitchOff = v; }
  void RegisterToggle(UI_CheckBox* cb);
  void UnregisterToggle(UI_CheckBox* cb);
  bool IsCheckBoxRegisted(UI_CheckBox* cb) const;
  bool ValidateToggleIsInGroup(UI_CheckBox* cb) const { return cb && IsCheckBoxRegisted(cb); }
  // Switches off the registered members other than cb, adding cb first if it has not joined.
  void NotifyToggleOn(UI_CheckBox* cb);
  bool AnyTogglesOn() const;
  std::vector<UI_CheckBox*> ActiveToggles() const;
  void SetAllTogglesOff();
};

}  // namespace TorvelCore::UI
