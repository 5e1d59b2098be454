/*
 * Fills the script registry with the UI components that layouts can name, pairing each text key
 * with the C++ member it sets. RegisterUIScripts does the whole list once; the two templates
 * before it add fields shared by related classes, so those are written in one place. Keys are
 * strings separate from the member names, so a member can be renamed without touching layouts,
 * while a changed key must be changed there too. Plain values go through Field or Setter and
 * references through the Bind calls.
 */
#include "ui/UIScripts.h"

#include <mutex>

#include "engine/anim/Particles.h"
#include "engine/anim/Skeleton.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "ui/AnimationWidgets.h"
#include "ui/AutoScrollWindow.h"
#include "ui/HVPageView.h"
#include "ui/ScreenAdapters.h"
#include "ui/UIButtonScale.h"
#include "ui/UIPanelBase.h"
#include "ui/UI_Base.h"
#include "ui/UI_CheckBox.h"
#include "ui/UI_InputText.h"
#include "ui/UI_TextTip.h"
#include "ui/UI_Window.h"

namespace Torvel::UI {

namespace {
using engine::ScriptRegistry;

// Panel fields live on the panel bases; every panel class registers them the same way.
template <class P>
ScriptRegistry::Entry<P> PanelFields(ScriptRegistry::Entry<P> e) {
  // The lambdas take the concrete P and reach inherited members by normal access. A plain
  // &P::uiType would carry the type of the base that declares the member, not of P. The entry is
  // returned so that a panel can chain its own fields behind the shared ones.
  return e.Setter("uiType", [](P& p, const nlohmann::json& v) { return ScriptRegistry::AssignScalar(p.uiType, v); })
      .Setter("NeedCycle", [](P& p, const nlohmann::json& v) { return ScriptRegistry::AssignScalar(p.NeedCycle, v); })
      .Setter("AutoChangeMaskAlphaWhenCovered", [](P& p, const nlohmann::json& v) {
        return ScriptRegistry::AssignScalar(p.AutoChangeMaskAlphaWhenCovered, v);
      });
}

template <class B>
void ButtonScaleFields(ScriptRegistry::Entry<B> e) {
  // Awake replaces saveScale with the current scale unless _manualTag is true, so a layout that
  // gives saveScale must set both. tweenTarget may stay unbound, as Awake then takes the button's
  // own transform. Its cast turns a pointer to the base's member into one to a member of B, which
  // matters when B is the derived button.
  e.Setter("_manualTag", [](B& b, const nlohmann::json& v) { return ScriptRegistry::AssignScalar(b._manualTag, v); })
      .Setter("needBreath", [](B& b, const nlohmann::json& v) { return ScriptRegistry::AssignScalar(b.needBreath, v); })
      .Setter("saveScale", [](B& b, const nlohmann::json& v) { return ScriptRegistry::AssignScalar(b.saveScale, v); })
      .BindOptional("tweenTarget", static_cast<engine::Ref<engine::Transform> B::*>(&B::tweenTarget));
}
}  // namespace

void RegisterUIScripts() {
  static std::once_flag once;
  // Later calls return without registering again, and a concurrent one waits until the list is
  // complete. If a registration throws, the flag stays unset and the next call starts from the
  // top.
  std::call_once(once, [] {
    RegisterInputText();
    PanelFields(ScriptRegistry::Register<UIPanelBase>("UIPanelBase"));
    // Gets the three shared panel fields first, then its own label.
    PanelFields(ScriptRegistry::Register<UI_TextTip>("UI_TextTip")).Bind("t_Tip", &UI_TextTip::t_Tip);
    // These descriptions belong to the components whose enter and out actions a panel starts when
    // it shows and hides.
    ScriptRegistry::Register<TorvelCore::UI_Base>("UI_Base")
        .Field("enterActionDescription_", &TorvelCore::UI_Base::enterActionDescription_)
        .Field("outActionDescription_", &TorvelCore::UI_Base::outActionDescription_);
    // Registered by name alone: no field of it is set from a layout here.
    ScriptRegistry::Register<TorvelCore::UI_Window>("UI_Window");
    // The pager's lists come from "bind" paths: {"Pages": ["Pages/Shop", ...]}.
    ScriptRegistry::Register<HVPageView>("HVPageView")
        .Field("duration", &HVPageView::duration)
        .Field("_pageCount", &HVPageView::_pageCount)
        .Field("_startPage", &HVPageView::_startPage)
        .Field("LockFlags", &HVPageView::LockFlags)
        .BindList("Pages", &HVPageView::Pages)
        .BindList("Bars", &HVPageView::Bars)
        .BindList("Icons", &HVPageView::Icons)
        .BindList("IconsEnable", &HVPageView::IconsEnable)
        .BindList("IconsDisable", &HVPageView::IconsDisable)
        .BindList("DontDragPageArea", &HVPageView::DontDragPageArea)
        .BindList("DragScollVPageArea", &HVPageView::DragScollVPageArea);
    ButtonScaleFields(ScriptRegistry::Register<UIButtonScale>("UIButtonScale"));
    // The two buttons share a class name, so the key of this one carries its namespace to keep
    // them apart. ButtonScaleFields returns nothing, so the extra field has to be chained before
    // the entry is passed in.
    ButtonScaleFields(ScriptRegistry::Register<Torvel::UIExtension::UIButtonScale>("Torvel.UIExtension.UIButtonScale")
                          .Field("needRaycastPadding", &Torvel::UIExtension::UIButtonScale::needRaycastPadding));
    ScriptRegistry::Register<AutoTweenScale>("AutoTweenScale")
        .Field("originScale", &AutoTweenScale::originScale)
        .Field("ease", &AutoTweenScale::ease)
        .Field("tweenScale", &AutoTweenScale::tweenScale);
    // Takes only originScale, unlike AutoTweenScale, which also takes an ease and a tween scale.
    ScriptRegistry::Register<DelayAutoTweenScale>("DelayAutoTweenScale")
        .Field("originScale", &DelayAutoTweenScale::originScale);
    ScriptRegistry::Register<LightingAnimation>("LightingAnimation").BindOptional("trans", &LightingAnimation::trans);
    ScriptRegistry::Register<RedPointAnimation>("RedPointAnimation")
        .Field("originPosition", &RedPointAnimation::originPosition)
        .Field("animPosition", &RedPointAnimation::animPosition)
        .Field("position", &RedPointAnimation::position);
    ScriptRegistry::Register<BtnOutlineFX>("BtnOutlineFX")
        .BindOptional("outlineMat", &BtnOutlineFX::outlineMat)
        .BindOptional("starParticle", &BtnOutlineFX::starParticle)
        .Field("autoPlayFX", &BtnOutlineFX::autoPlayFX)
        .Field("mainTextureOffset", &BtnOutlineFX::mainTextureOffset);
    ScriptRegistry::Register<AutoScreenScale>("AutoScreenScale")
        .Field("useSelfSize", &AutoScreenScale::useSelfSize)
        .Field("mWidth", &AutoScreenScale::mWidth)
        .Field("mHeight", &AutoScreenScale::mHeight);
    ScriptRegistry::Register<ImageSpritesContainer>("ImageSpritesContainer")
        .Field("img_sprites", &ImageSpritesContainer::img_sprites);
    using TorvelCore::UI::UI_CheckBox;
    // Sprite and Spine settings are both registered whatever m_CheckBoxShowType says, because this
    // list is fixed for the class and not chosen per box. The cast on targetGraphic makes it a
    // member pointer of UI_CheckBox, matching the class being registered.
    ScriptRegistry::Register<UI_CheckBox>("UI_CheckBox")
        .Field("m_IsChecked", &UI_CheckBox::m_IsChecked)
        .Field("m_PrototypeObjectSizeSynchronousChange", &UI_CheckBox::m_PrototypeObjectSizeSynchronousChange)
        .BindOptional("m_Group", &UI_CheckBox::m_Group)
        .Field("m_CheckBoxShowType", &UI_CheckBox::m_CheckBoxShowType)
        .BindOptional("m_PrototypeObjectTransform", &UI_CheckBox::m_PrototypeObjectTransform)
        .Field("m_checkedSprite", &UI_CheckBox::m_checkedSprite)
        .Field("m_unCheckedSprite", &UI_CheckBox::m_unCheckedSprite)
        .Field("m_useSpriteAdvanceOptions", &UI_CheckBox::m_useSpriteAdvanceOptions)
        .Field("m_CheckSpriteOptions", &UI_CheckBox::m_CheckSpriteOptions)
        .Field("m_UnCheckSpriteOptions", &UI_CheckBox::m_UnCheckSpriteOptions)
        .Field("m_SkeletonDataAsset", &UI_CheckBox::m_SkeletonDataAsset)
        .Field("m_SpineMaterial", &UI_CheckBox::m_SpineMaterial)
        .Field("m_SpineCheckedSkinName", &UI_CheckBox::m_SpineCheckedSkinName)
        .Field("m_SpineUnCheckedSkinName", &UI_CheckBox::m_SpineUnCheckedSkinName)
        .Field("m_SpineCheckedAnimationName", &UI_CheckBox::m_SpineCheckedAnimationName)
        .Field("m_SpineUnCheckedAnimationName", &UI_CheckBox::m_SpineUnCheckedAnimationName)
        .Field("m_useSpineAdvanceOptions", &UI_CheckBox::m_useSpineAdvanceOptions)
        .Field("m_CheckedSpineOptions", &UI_CheckBox::m_CheckedSpineOptions)
        .Field("m_UnCheckedSpineOptions", &UI_CheckBox::m_UnCheckedSpineOptions)
        .BindOptional("m_SkeletonGraphic", &UI_CheckBox::m_SkeletonGraphic)
        .BindOptional("targetGraphic", static_cast<engine::Graphic * UI_CheckBox::*>(&UI_CheckBox::targetGraphic));
    // pageCount is a number of its own, not taken here from the length of toggleList, so an edit
    // to one in a layout calls for a look at the other.
    ScriptRegistry::Register<ToggleView>("ToggleView")
        .BindList("toggleList", &ToggleView::toggleList)
        .BindOptional("parent", &ToggleView::parent)
        .BindOptional("toggleGroup", &ToggleView::toggleGroup)
        .BindOptional("autoScrollWindow", &ToggleView::autoScrollWindow)
        .BindOptional("toggle", &ToggleView::toggle)
        .Field("pageCount", &ToggleView::pageCount)
        .Field("nowPage", &ToggleView::nowPage);
    ScriptRegistry::Register<AutoScrollWindow>("AutoScrollWindow")
        .Field("CellSize", &AutoScrollWindow::CellSize)
        .Field("Spacing", &AutoScrollWindow::Spacing)
        .Field("MoveAxis", &AutoScrollWindow::MoveAxis)
        .Field("TweenStepCount", &AutoScrollWindow::TweenStepCount)
        .Field("AutoLoop", &AutoScrollWindow::AutoLoop)
        .Field("LoopSpace", &AutoScrollWindow::LoopSpace)
        .Field("LoopDir", &AutoScrollWindow::LoopDir)
        .Field("Drag", &AutoScrollWindow::Drag);
    // The boxes are not listed on the group here; the m_Group binding sits on UI_CheckBox.
    ScriptRegistry::Register<TorvelCore::UI::UI_CheckBoxGroup>("UI_CheckBoxGroup")
        .Field("m_AllowSwitchOff", &TorvelCore::UI::UI_CheckBoxGroup::m_AllowSwitchOff);
    // downScorllBarValue is spelled the same way in key and member, and layouts must use that
    // spelling. currentTime, currentPage and isMoved are registered beside the settings, so a
    // layout can also give their starting values.
    ScriptRegistry::Register<AutoMoveScrollView>("AutoMoveScrollView")
        .BindOptional("m_Scrollbar", &AutoMoveScrollView::m_Scrollbar)
        .BindOptional("m_ScrollRect", &AutoMoveScrollView::m_ScrollRect)
        .Field("mTargetValue", &AutoMoveScrollView::mTargetValue)
        .Field("mNeedMove", &AutoMoveScrollView::mNeedMove)
        .Field("mMoveSpeed", &AutoMoveScrollView::mMoveSpeed)
        .Field("currentTime", &AutoMoveScrollView::currentTime)
        .Field("autoPlay", &AutoMoveScrollView::autoPlay)
        .Field("currentPage", &AutoMoveScrollView::currentPage)
        .Field("countPage", &AutoMoveScrollView::countPage)
        .Field("startPage", &AutoMoveScrollView::startPage)
        .Field("endPage", &AutoMoveScrollView::endPage)
        .Field("intervalTime", &AutoMoveScrollView::intervalTime)
        .Field("isMoved", &AutoMoveScrollView::isMoved)
        .Field("downScorllBarValue", &AutoMoveScrollView::downScorllBarValue)
        .BindList("ToggleList", &AutoMoveScrollView::ToggleList);
    ScriptRegistry::Register<AutoRectScale>("AutoRectScale")
        .BindOptional("adaptRectTrans", &AutoRectScale::adaptRectTrans)
        .Field("useBig", &AutoRectScale::useBig);
    // Acts on the drop-down of its own object.
    ScriptRegistry::Register<MenuDropDown>("MenuDropDown");
    using NA = UI_NotchAdapter::UI_NA_Data;
    // Records fills a list of structs: the nested Record describes one element, with the rect
    // bound as a widget and the adapter type read as a value.
    ScriptRegistry::Register<UI_NotchAdapter>("UI_NotchAdapter")
        .Records("mAdaptDatas_", &UI_NotchAdapter::mAdaptDatas_,
                 ScriptRegistry::Record<NA>()
                     .Widget("mRectTransform_", &NA::mRectTransform_)
                     .Field("mAdapterType_", &NA::mAdapterType_));
    ScriptRegistry::Register<TextLabelExtend>("TextLabelExtend").BindOptional("text", &TextLabelExtend::text);
    // mRectTransform_ is a list here, while the same key in a UI_NotchAdapter record names a
    // single rect.
    ScriptRegistry::Register<UI_BottomAdapter>("UI_BottomAdapter")
        .BindList("mRectTransform_", &UI_BottomAdapter::mRectTransform_)
        .BindOptional("BottomArea", &UI_BottomAdapter::BottomArea)
        .BindOptional("BottomBG", &UI_BottomAdapter::BottomBG);
    ScriptRegistry::Register<UI_NestedScrollRect>("UI_NestedScrollRect")
        .BindOptional("anotherScrollRect", &UI_NestedScrollRect::anotherScrollRect)
        .Field("thisIsUpAndDown", &UI_NestedScrollRect::thisIsUpAndDown);
  });
}

}  // namespace Torvel::UI
