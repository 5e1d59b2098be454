#include "ui/UIScripts.h"

#include <mutex>

#include "engine/prefab/Prefab.h"
#include "ui/AnimationWidgets.h"
#include "ui/AutoScrollWindow.h"
#include "ui/HVPageView.h"
#include "ui/ScreenAdapters.h"
#include "ui/UIButtonScale.h"
#include "ui/UIPanelBase.h"
#include "ui/UI_Base.h"
#include "ui/UI_CheckBox.h"
#include "ui/UI_TextTip.h"
#include "ui/UI_Window.h"

namespace Torvel::UI {

namespace {
using engine::ScriptRegistry;

// Panel fields live on the panel bases; every panel class registers them the same way.
template <class P>
ScriptRegistry::Entry<P> PanelFields(ScriptRegistry::Entry<P> e) {
  return e
      .Setter("uiType", [](P& p, const nlohmann::json& v) { return ScriptRegistry::AssignScalar(p.uiType, v); })
      .Setter("NeedCycle", [](P& p, const nlohmann::json& v) { return ScriptRegistry::AssignScalar(p.NeedCycle, v); })
      .Setter("AutoChangeMaskAlphaWhenCovered", [](P& p, const nlohmann::json& v) {
        return ScriptRegistry::AssignScalar(p.AutoChangeMaskAlphaWhenCovered, v);
      });
}

template <class B>
void ButtonScaleFields(ScriptRegistry::Entry<B> e) {
  e.Setter("_manualTag", [](B& b, const nlohmann::json& v) { return ScriptRegistry::AssignScalar(b._manualTag, v); })
      .Setter("needBreath", [](B& b, const nlohmann::json& v) { return ScriptRegistry::AssignScalar(b.needBreath, v); });
}
}  // namespace

void RegisterUIScripts() {
  static std::once_flag once;
  std::call_once(once, [] {
    PanelFields(ScriptRegistry::Register<UIPanelBase>("UIPanelBase"));
    PanelFields(ScriptRegistry::Register<UI_TextTip>("UI_TextTip")).Bind("t_Tip", &UI_TextTip::t_Tip);
    ScriptRegistry::Register<TorvelCore::UI_Base>("UI_Base")
        .Field("enterActionDescription_", &TorvelCore::UI_Base::enterActionDescription_)
        .Field("outActionDescription_", &TorvelCore::UI_Base::outActionDescription_);
    ScriptRegistry::Register<TorvelCore::UI_Window>("UI_Window");
    ScriptRegistry::Register<HVPageView>("HVPageView")
        .Field("duration", &HVPageView::duration)
        .Field("_pageCount", &HVPageView::_pageCount)
        .Field("_startPage", &HVPageView::_startPage);
    ButtonScaleFields(ScriptRegistry::Register<UIButtonScale>("UIButtonScale"));
    ButtonScaleFields(ScriptRegistry::Register<Torvel::UIExtension::UIButtonScale>("Torvel.UIExtension.UIButtonScale")
                          .Field("needRaycastPadding", &Torvel::UIExtension::UIButtonScale::needRaycastPadding));
    ScriptRegistry::Register<AutoTweenScale>("AutoTweenScale").Field("tweenScale", &AutoTweenScale::tweenScale);
    ScriptRegistry::Register<DelayAutoTweenScale>("DelayAutoTweenScale");
    ScriptRegistry::Register<LightingAnimation>("LightingAnimation");
    ScriptRegistry::Register<RedPointAnimation>("RedPointAnimation");
    ScriptRegistry::Register<AutoScreenScale>("AutoScreenScale")
        .Field("useSelfSize", &AutoScreenScale::useSelfSize)
        .Field("mWidth", &AutoScreenScale::mWidth)
        .Field("mHeight", &AutoScreenScale::mHeight);
    ScriptRegistry::Register<AutoScrollWindow>("AutoScrollWindow")
        .Field("MoveAxis", &AutoScrollWindow::MoveAxis)
        .Field("TweenStepCount", &AutoScrollWindow::TweenStepCount)
        .Field("AutoLoop", &AutoScrollWindow::AutoLoop)
        .Field("LoopSpace", &AutoScrollWindow::LoopSpace)
        .Field("LoopDir", &AutoScrollWindow::LoopDir)
        .Field("Drag", &AutoScrollWindow::Drag);
    ScriptRegistry::Register<TorvelCore::UI::UI_CheckBoxGroup>("UI_CheckBoxGroup")
        .Field("m_AllowSwitchOff", &TorvelCore::UI::UI_CheckBoxGroup::m_AllowSwitchOff);
    ScriptRegistry::Register<MenuDropDown>("MenuDropDown");
    ScriptRegistry::Register<UI_NotchAdapter>("UI_NotchAdapter");
    ScriptRegistry::Register<UI_BottomAdapter>("UI_BottomAdapter");
  });
}

}  // namespace Torvel::UI
