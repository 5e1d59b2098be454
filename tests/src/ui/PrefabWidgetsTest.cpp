// Every widget of the UI framework is authored in a prefab with all its fields, and a clone of a
// live instance keeps them, pointing into the clone.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "engine/prefab/Prefab.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "ui/AnimationWidgets.h"
#include "ui/AutoScrollWindow.h"
#include "ui/HVPageView.h"
#include "ui/ScreenAdapters.h"
#include "ui/UIButtonScale.h"
#include "ui/UIScripts.h"
#include "ui/UI_CheckBox.h"

namespace kastel::test {
namespace {

using TorvelCore::UI::UI_CheckBox;
using TorvelCore::UI::UI_CheckBoxGroup;

// Plain values stand under "fields" and object references under "bind". A path starts at the
// object carrying the script, "." is that object itself, and a leading "/" starts at the prefab
// root, so "/Group" is the child Group of Widgets. The text is split into several raw strings,
// which the compiler joins into one. The checks below repeat these values and paths, so a change
// here needs the same change in the matching row.
constexpr const char* kWidgets = R"({
  "name": "Widgets",
  "children": [
    { "name": "Pager",
      "components": [ { "type": "ScrollRect" },
        { "script": "HVPageView",
          "fields": { "duration": 0.4, "_pageCount": 3, "_startPage": 1, "LockFlags": [false, true, false] },
          "bind": { "Pages": ["Page0", "Page1", "Page2"], "Bars": ["Tabbar/Bar0", "Tabbar/Bar1"],
                    "Icons": ["Tabbar/Icon0", "Tabbar/Icon1", "Tabbar/Icon2"],
                    "IconsEnable": ["Tabbar/Icon0/On"], "IconsDisable": ["Tabbar/Icon0/Off"],
                    "DontDragPageArea": ["Tabbar"], "DragScollVPageArea": ["Page1"] } } ],
      "children": [ { "name": "Page0" }, { "name": "Page1" }, { "name": "Page2" },
        { "name": "Tabbar", "children": [ { "name": "SelectTab" }, { "name": "Bar0" }, { "name": "Bar1" },
          { "name": "Icon0", "children": [ { "name": "Label" }, { "name": "On" }, { "name": "Off" } ] },
          { "name": "Icon1", "children": [ { "name": "Label" } ] },
          { "name": "Icon2", "children": [ { "name": "Label" } ] } ] } ] },
    { "name": "Group",
      "components": [ { "script": "UI_CheckBoxGroup", "fields": { "m_AllowSwitchOff": true } } ],
      "children": [ { "name": "Check",
        "components": [ { "script": "UI_CheckBox",
          "fields": { "m_IsChecked": false, "m_PrototypeObjectSizeSynchronousChange": false, "m_CheckBoxShowType": 0,
                      "m_checkedSprite": "coins", "m_unCheckedSprite": "gems", "m_useSpriteAdvanceOptions": true,
                      "m_CheckSpriteOptions": { "m_Color": "#FF0000", "m_FillAmount": 0.25, "m_ImageType": 3 },
                      "m_UnCheckSpriteOptions": { "m_PreserveAspect": true, "m_FillOrigin": 2, "m_Clockwise": false },
                      "m_SpineMaterial": "mat", "m_SpineCheckedSkinName": "on", "m_SpineUnCheckedSkinName": "off",
                      "m_SpineCheckedAnimationName": "idle_on", "m_SpineUnCheckedAnimationName": "idle_off",
                      "m_useSpineAdvanceOptions": true,
                      "m_CheckedSpineOptions": { "m_Color": [0, 1, 0, 1], "m_Freeze": true },
                      "m_UnCheckedSpineOptions": { "m_Loop": false, "m_TimeScale": 2, "m_UnScaleTime": true } },
          "bind": { "m_Group": "/Group", "targetGraphic": "CheckBoxSprite",)"
                                 R"( "m_PrototypeObjectTransform": "CheckBoxSprite" } } ],
        "children": [ { "name": "CheckBoxSprite", "components": [ { "type": "Image" } ] } ] } ] },
    { "name": "Dots",
      "components": [ { "type": "ToggleGroup" },
        { "script": "ToggleView", "fields": { "pageCount": 2, "nowPage": 1 },
          "bind": { "toggleList": ["T0", "T1"], "toggleGroup": ".", "parent": ".", "toggle": "T0" } } ],
      "children": [ { "name": "T0", "components": [ { "type": "Toggle" } ] },
                    { "name": "T1", "components": [ { "type": "Toggle" } ] } ] },
    { "name": "Pulse", "components": [ { "script": "AutoTweenScale",
        "fields": { "originScale": [2, 2, 1], "ease": 3, "tweenScale": 1.5 } } ] },
    { "name": "Pulse2", "components": [ { "script": "DelayAutoTweenScale", "fields": { "originScale": [3, 3, 1] } } ] },
    { "name": "Light", "components": [ { "script": "LightingAnimation", "bind": { "trans": "Glow" } } ],
      "children": [ { "name": "Glow" } ] },
    { "name": "Dot", "rect": { "anchoredPosition": [5, 6] }, "components": [ { "script": "RedPointAnimation",
        "fields": { "originPosition": [1, 1], "animPosition": [1, 5], "position": [1, 1] } } ] },
    { "name": "Shine", "components": [ { "script": "BtnOutlineFX",
        "fields": { "autoPlayFX": false, "mainTextureOffset": [1.1, 0] } } ],
      "children": [ { "name": "outlineMat", "components": [ { "type": "RawImage" } ] } ] },
    { "name": "Cover", "components": [ { "script": "AutoScreenScale",
        "fields": { "useSelfSize": true, "mWidth": 1080, "mHeight": 2160 } } ] },
    { "name": "Pictures", "components": [ { "script": "ImageSpritesContainer",
        "fields": { "img_sprites": ["coins", "gems"] } } ] },
    { "name": "Press", "components": [ { "script": "UIButtonScale",
        "fields": { "_manualTag": true, "saveScale": [1.5, 1.5, 1], "needBreath": true }, "bind": )"
                                 R"({ "tweenTarget": "Face" } } ],
      "children": [ { "name": "Face" } ] },
    { "name": "Bottom", "components": [ { "script": "UI_BottomAdapter",
        "bind": { "mRectTransform_": ["Content"], "BottomArea": "Area" } } ],
      "children": [ { "name": "Content" }, { "name": "Area" } ] },
    { "name": "Notch", "components": [ { "script": "UI_NotchAdapter",
        "fields": { "mAdaptDatas_": [ { "mRectTransform_": "Header", "mAdapterType_": 1 },
                                      { "mRectTransform_": "/Notch/Body", "mAdapterType_": 3 },
                                      { "mAdapterType_": 2 } ] } } ],
      "children": [ { "name": "Header" }, { "name": "Body" } ] },
    { "name": "Carousel", "components": [ { "script": "AutoScrollWindow",
        "fields": { "CellSize": [200, 100], "Spacing": [10, 4], "MoveAxis": 1, "TweenStepCount": 6, "AutoLoop": true,
                    "LoopSpace": 2.5, "LoopDir": -1, "Drag": false } } ] },
    { "name": "Slides",
      "components": [ { "type": "ScrollRect" },
        { "script": "AutoMoveScrollView",
          "fields": { "mTargetValue": 0.25, "mNeedMove": false, "mMoveSpeed": 0.5, "currentTime": 0.1, "autoPlay": true,
                      "currentPage": 2, "countPage": 4, "startPage": 1, "endPage": 3, "intervalTime": 3,
                      "isMoved": true, "downScorllBarValue": 0.75 },
          "bind": { "m_Scrollbar": "Bar", "m_ScrollRect": ".", "ToggleList": ["Pages/P0", "Pages/P1"] } } ],
      "children": [ { "name": "Bar", "components": [ { "type": "Scrollbar" } ] },
        { "name": "Pages", "children": [ { "name": "P0", "components": [ { "type": "Toggle", "isOn": false } ] },
                                         { "name": "P1", "components": [ { "type": "Toggle",)"
                                 R"( "isOn": false } ] } ] } ] },
    { "name": "Fit", "rect": { "sizeDelta": [100, 50] },
      "components": [ { "script": "AutoRectScale", "fields": { "useBig": false }, "bind": )"
                                 R"({ "adaptRectTrans": "Frame" } } ],
      "children": [ { "name": "Frame", "rect": { "sizeDelta": [200, 200] } } ] },
    { "name": "Menu", "components": [ { "type": "Dropdown", "options": ["Sort", "By name", "By level"] },
                                      { "script": "MenuDropDown" } ] },
    { "name": "Caption", "components": [ { "type": "Text", "text": "Hi" },
                                         { "script": "TextLabelExtend", "bind": { "text": "." } } ] }
  ]
})";

// Uses the plain UI test setup and builds its own canvas and prefab, so UISystem and the shipped
// root are not initialised here.
class PrefabWidgetsTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    // The prefab names its scripts by text, so the classes have to be registered before any JSON
    // is built.
    Torvel::UI::RegisterUIScripts();
  }
};

// A field of the clone `root` that refers to an object refers to that object of the clone.
bool Inside(engine::Component* c, engine::GameObject* root, const std::string& path) {
  // Compares the owning objects and not the components, so it works for a reference to a component
  // of any type. A null reference or a path that does not exist gives false, which makes an unset
  // field fail the check.
  engine::Transform* t = root->transform()->Find(path);
  return c && t && c->gameObject() == t->gameObject();
}
// The same test for fields that hold the object itself instead of one of its components.
bool Inside(engine::GameObject* go, engine::GameObject* root, const std::string& path) {
  engine::Transform* t = root->transform()->Find(path);
  return go && t && go == t->gameObject();
}

// Builds the prefab once, makes an instance of it and then an instance of that instance, and runs
// the same checks on both. Passing each copy's own root to the checks catches a reference that
// still points into the source.
TEST_F(PrefabWidgetsTest, EveryWidgetKeepsItsFieldsThroughAClone) {
  std::string error;
  auto tpl = engine::PrefabLoader::BuildFromJson(kWidgets, "Widgets", error);
  // The loader's message is printed when the build fails; without a template nothing below can
  // run.
  ASSERT_TRUE(tpl) << error;
  auto* canvas = MakeCanvas();
  // Made straight from the template, so its checks cover loading, while those on the second copy
  // cover cloning.
  engine::GameObject* first = engine::GameObject::Instantiate(*tpl, canvas->transform());
  // A clone of the live instance, as a panel pool or a list cell makes it.
  engine::GameObject* root = engine::GameObject::Instantiate(*first, canvas->transform());
  using Check = std::function<void(engine::GameObject * root)>;
  // One row per widget or pair of widgets. The checks run in two passes, chosen by the last
  // member.
  struct Case {
    // Shown in the failure message to tell the rows apart, as all of them run inside one test.
    const char* what;
    // Returns nothing because the fatal gtest macros need a void function. Such a failure leaves
    // only this check, and the other rows still run.
    Check check;
    bool started = false;  // checked once both copies have run their first frame
  } const cases[] = {
      {"pager",
       [](engine::GameObject* r) {
         auto* p = r->transform()->Find("Pager")->gameObject()->GetComponent<HVPageView>();
         ASSERT_TRUE(p);
         EXPECT_FLOAT_EQ(p->duration, 0.4f);
         EXPECT_EQ(p->_pageCount, 3);
         EXPECT_EQ(p->_startPage, 1);
         EXPECT_EQ(p->LockFlags, (std::vector<bool>{false, true, false}));
         ASSERT_EQ(p->Pages.size(), 3u);
         // Entry i must be the page named with i, so a list that is complete but out of order
         // fails too.
         for (int i = 0; i < 3; ++i) EXPECT_TRUE(Inside(p->Pages[i].get(), r, "Pager/Page" + std::to_string(i)));
         ASSERT_EQ(p->Bars.size(), 2u);
         // The second entry is looked at because it would be wrong if the list were reversed or
         // filled with its first element.
         EXPECT_TRUE(Inside(p->Bars[1].get(), r, "Pager/Tabbar/Bar1"));
         ASSERT_EQ(p->Icons.size(), 3u);
         EXPECT_TRUE(Inside(p->Icons[2].get(), r, "Pager/Tabbar/Icon2"));
         ASSERT_EQ(p->IconsEnable.size(), 1u);
         // This list has one entry while Icons has three; the lists are stored as authored and are
         // not padded to a common length.
         EXPECT_TRUE(Inside(p->IconsEnable[0].get(), r, "Pager/Tabbar/Icon0/On"));
         ASSERT_EQ(p->IconsDisable.size(), 1u);
         EXPECT_TRUE(Inside(p->IconsDisable[0].get(), r, "Pager/Tabbar/Icon0/Off"));
         ASSERT_EQ(p->DontDragPageArea.size(), 1u);
         // The bound object is the whole tab bar, not one of the objects inside it.
         EXPECT_TRUE(Inside(p->DontDragPageArea[0].get(), r, "Pager/Tabbar"));
         ASSERT_EQ(p->DragScollVPageArea.size(), 1u);
         EXPECT_TRUE(Inside(p->DragScollVPageArea[0].get(), r, "Pager/Page1"));
       }},
      {"check box",
       [](engine::GameObject* r) {
         auto* cb = r->transform()->Find("Group/Check")->gameObject()->GetComponent<UI_CheckBox>();
         ASSERT_TRUE(cb);
         EXPECT_FALSE(cb->m_IsChecked);
         EXPECT_FALSE(cb->m_PrototypeObjectSizeSynchronousChange);
         // The bind is written from the prefab root, "/Group", yet in the second copy it must lead
         // to that copy's own group.
         EXPECT_TRUE(Inside(cb->group(), r, "Group"));
         // A right reference alone is not enough: the box must also have joined its group, or the
         // group would not know about it.
         EXPECT_TRUE(cb->group()->IsCheckBoxRegisted(cb));
         EXPECT_TRUE(cb->group()->m_AllowSwitchOff);
         EXPECT_TRUE(Inside(cb->targetGraphic, r, "Group/Check/CheckBoxSprite"));
         // The asset binds both this and targetGraphic to the same child, one as a graphic and one
         // as a transform.
         EXPECT_TRUE(Inside(cb->prototypeObjectTransform(), r, "Group/Check/CheckBoxSprite"));
         ASSERT_TRUE(cb->m_checkedSprite && cb->m_unCheckedSprite);
         // The asset gives sprites by name, and the loaded sprite carries that name.
         EXPECT_EQ(cb->m_checkedSprite->name, "coins");
         EXPECT_EQ(cb->m_unCheckedSprite->name, "gems");
         EXPECT_TRUE(cb->m_useSpriteAdvanceOptions);
         // The six-digit colour has no alpha part and is read as opaque.
         EXPECT_EQ(cb->m_CheckSpriteOptions.m_Color, engine::Color(1, 0, 0, 1));
         EXPECT_FLOAT_EQ(cb->m_CheckSpriteOptions.m_FillAmount, 0.25f);
         // The asset stores the image type as the number 3, which is Filled in the enum.
         EXPECT_EQ(cb->m_CheckSpriteOptions.m_ImageType, engine::Image::Type::Filled);
         // The checked and unchecked options are separate records. Each authors different members,
         // so swapped records would show up here.
         EXPECT_TRUE(cb->m_UnCheckSpriteOptions.m_PreserveAspect);
         EXPECT_EQ(cb->m_UnCheckSpriteOptions.m_FillOrigin, 2);
         EXPECT_FALSE(cb->m_UnCheckSpriteOptions.m_Clockwise);
         EXPECT_EQ(cb->m_SpineMaterial, "mat");
         EXPECT_EQ(cb->m_SpineCheckedSkinName, "on");
         EXPECT_EQ(cb->m_SpineUnCheckedSkinName, "off");
         EXPECT_EQ(cb->m_SpineCheckedAnimationName, "idle_on");
         EXPECT_EQ(cb->m_SpineUnCheckedAnimationName, "idle_off");
         EXPECT_TRUE(cb->m_useSpineAdvanceOptions);
         // A colour may also be given as a list of four numbers from 0 to 1, here opaque green.
         EXPECT_EQ(cb->m_CheckedSpineOptions.m_Color, engine::Color(0, 1, 0, 1));
         EXPECT_TRUE(cb->m_CheckedSpineOptions.m_Freeze);
         // Again the two records differ: m_Freeze is authored in the checked one, and the loop,
         // time scale and unscaled time in the other.
         EXPECT_FALSE(cb->m_UnCheckedSpineOptions.m_Loop);
         EXPECT_FLOAT_EQ(cb->m_UnCheckedSpineOptions.m_TimeScale, 2);
         EXPECT_TRUE(cb->m_UnCheckedSpineOptions.m_UnScaleTime);
         // Woken with its state shown: unchecked, with the unchecked sprite and its options.
         auto* img = dynamic_cast<engine::Image*>(cb->targetGraphic);
         ASSERT_TRUE(img && img->sprite);
         EXPECT_EQ(img->sprite->name, "gems");
         // Only the unchecked options author this setting, so finding it on the image shows that
         // they were applied.
         EXPECT_TRUE(img->preserveAspect);
       }},
      {"page dots",
       [](engine::GameObject* r) {
         auto* v = r->transform()->Find("Dots")->gameObject()->GetComponent<ToggleView>();
         ASSERT_TRUE(v);
         EXPECT_EQ(v->pageCount, 2);
         EXPECT_EQ(v->nowPage, 1);
         ASSERT_EQ(v->toggleList.size(), 2u);
         // The second entry proves the order of the list, since the first one is also the target
         // of the toggle field below.
         EXPECT_TRUE(Inside(v->toggleList[1], r, "Dots/T1"));
         EXPECT_TRUE(Inside(v->toggle, r, "Dots/T0"));
         // The bind "." gives the component of the field's type on the same object, here the
         // ToggleGroup next to the script.
         EXPECT_TRUE(Inside(v->toggleGroup, r, "Dots"));
         // Bound with "." as well, but this field refers to the parent under which the dots stand.
         EXPECT_TRUE(Inside(v->parent, r, "Dots"));
         EXPECT_FALSE(v->autoScrollWindow);  // left out of the asset: empty, not an error
       }},
      {"pulse",
       [](engine::GameObject* r) {
         auto* a = r->transform()->Find("Pulse")->gameObject()->GetComponent<AutoTweenScale>();
         ASSERT_TRUE(a);
         // The asset holds the easing as its number, so the check casts the same number instead of
         // naming a curve.
         EXPECT_EQ(a->ease, static_cast<engine::tween::Ease>(3));
         EXPECT_FLOAT_EQ(a->tweenScale, 1.5f);
         auto* d = r->transform()->Find("Pulse2")->gameObject()->GetComponent<DelayAutoTweenScale>();
         ASSERT_TRUE(d);
       }},
      {"light",
       [](engine::GameObject* r) {
         auto* l = r->transform()->Find("Light")->gameObject()->GetComponent<LightingAnimation>();
         ASSERT_TRUE(l);
         // The target is a child, so the second copy must refer to its own Glow and not to the one
         // in the first.
         EXPECT_TRUE(Inside(l->trans, r, "Light/Glow"));
       }},
      {"red dot",
       [](engine::GameObject* r) {
         auto* d = r->transform()->Find("Dot")->gameObject()->GetComponent<RedPointAnimation>();
         ASSERT_TRUE(d);
         // Its rest position is taken where it stands when it wakes, whatever the asset says.
         EXPECT_EQ(d->originPosition, engine::Vector2(5, 6));
         // The rest position (5, 6) raised by 4. The authored pair (1, 1) and (1, 5) has the same
         // distance, so the travel is kept while the start moves.
         EXPECT_EQ(d->animPosition, engine::Vector2(5, 10));
         EXPECT_EQ(d->position, engine::Vector2(5, 6));
       }},
      {"outline light",
       [](engine::GameObject* r) {
         auto* f = r->transform()->Find("Shine")->gameObject()->GetComponent<BtnOutlineFX>();
         ASSERT_TRUE(f);
         EXPECT_FALSE(f->autoPlayFX);
         // The asset has no bind for this field, yet it must end up on the child of the same name.
         EXPECT_TRUE(Inside(f->outlineMat, r, "Shine/outlineMat"));
         // Nothing in the asset supplies a particle, and the field stays null without a load
         // error.
         EXPECT_EQ(f->starParticle, nullptr);
       }},
      {"screen cover",
       [](engine::GameObject* r) {
         auto* s = r->transform()->Find("Cover")->gameObject()->GetComponent<AutoScreenScale>();
         ASSERT_TRUE(s);
         EXPECT_TRUE(s->useSelfSize);
         // The authored size must survive as it is, even with useSelfSize switched on.
         EXPECT_EQ(s->mWidth, 1080);
         EXPECT_EQ(s->mHeight, 2160);
       }},
      {"sprite set",
       [](engine::GameObject* r) {
         auto* c = r->transform()->Find("Pictures")->gameObject()->GetComponent<ImageSpritesContainer>();
         ASSERT_TRUE(c);
         ASSERT_EQ(c->img_sprites.size(), 2u);
         // Checked first, because two null pointers would satisfy the comparison that follows.
         ASSERT_TRUE(c->GetSprite("gems"));
         // The lookup by name returns the listed sprite itself, not another one with that name.
         EXPECT_EQ(c->GetSprite("gems"), c->img_sprites[1]);
       }},
      {"press scale",
       [](engine::GameObject* r) {
         auto* b = r->transform()->Find("Press")->gameObject()->GetComponent<UIButtonScale>();
         ASSERT_TRUE(b);
         EXPECT_TRUE(b->_manualTag);
         // The asset gives the object no scale of its own, so 1.5 can only come from the stored
         // field and not from the transform.
         EXPECT_EQ(b->saveScale, engine::Vector3(1.5f, 1.5f, 1));
         EXPECT_TRUE(Inside(b->tweenTarget.get(), r, "Press/Face"));
       }},
      {"bottom adapter",
       [](engine::GameObject* r) {
         auto* a = r->transform()->Find("Bottom")->gameObject()->GetComponent<UI_BottomAdapter>();
         ASSERT_TRUE(a);
         ASSERT_EQ(a->mRectTransform_.size(), 1u);
         // The reference is stored in a list even though there is only one, so the asset has to
         // write it in brackets.
         EXPECT_TRUE(Inside(a->mRectTransform_[0], r, "Bottom/Content"));
         EXPECT_TRUE(Inside(a->BottomArea, r, "Bottom/Area"));
         // Left out of the asset, so it stays null, while BottomArea beside it is bound.
         EXPECT_EQ(a->BottomBG, nullptr);
       }},
      {"notch adapter",
       [](engine::GameObject* r) {
         using Type = UI_NotchAdapter::AdapterType;
         auto* a = r->transform()->Find("Notch")->gameObject()->GetComponent<UI_NotchAdapter>();
         ASSERT_TRUE(a);
         // The record without a rectangle is kept too; dropping it would shift the records behind
         // it in a longer list.
         ASSERT_EQ(a->mAdaptDatas_.size(), 3u);
         // Written as "Header", so it is searched from the object that carries the adapter.
         EXPECT_TRUE(Inside(a->mAdaptDatas_[0].mRectTransform_, r, "Notch/Header"));
         EXPECT_EQ(a->mAdaptDatas_[0].mAdapterType_, Type::eOffsetMaxY_Minus_AdaptY);
         // Written as "/Notch/Body", so it is searched from the prefab root. Both ways must lead
         // into the copy being checked.
         EXPECT_TRUE(Inside(a->mAdaptDatas_[1].mRectTransform_, r, "Notch/Body"));
         // The adapter types are numbers in the asset: 1 and 3 for the first two records and 2 for
         // the last, each matched here to its enum name.
         EXPECT_EQ(a->mAdaptDatas_[1].mAdapterType_, Type::eSizeDeltaY_Minus_AdaptY);
         EXPECT_EQ(a->mAdaptDatas_[2].mRectTransform_, nullptr);  // a record without its rectangle
         EXPECT_EQ(a->mAdaptDatas_[2].mAdapterType_, Type::eSizeDeltaY_Set_AdaptY);
       }},
      {"carousel",
       [](engine::GameObject* r) {
         auto* w = r->transform()->Find("Carousel")->gameObject()->GetComponent<AutoScrollWindow>();
         ASSERT_TRUE(w);
         EXPECT_EQ(w->CellSize, engine::Vector2(200, 100));
         EXPECT_EQ(w->Spacing, engine::Vector2(10, 4));
         EXPECT_EQ(w->MoveAxis, AutoScrollWindow::Axis::Horizontal);
         // One step is a cell plus its gap along the moving axis, 200 + 10 = 210. The other axis
         // stays at 0 although it has a size and a gap too.
         EXPECT_EQ(w->Step(), engine::Vector2(210, 0));
         EXPECT_EQ(w->TweenStepCount, 6);
         EXPECT_TRUE(w->AutoLoop);
         EXPECT_FLOAT_EQ(w->LoopSpace, 2.5f);
         // A negative direction must keep its sign through loading and cloning.
         EXPECT_EQ(w->LoopDir, -1);
         EXPECT_FALSE(w->Drag);
         // The asset does not bind a view, and the widget's own rectangle is used.
         EXPECT_TRUE(Inside(w->viewRectTran.get(), r, "Carousel"));
       }},
      {"page scroller",
       [](engine::GameObject* r) {
         auto* v = r->transform()->Find("Slides")->gameObject()->GetComponent<AutoMoveScrollView>();
         ASSERT_TRUE(v);
         EXPECT_TRUE(Inside(v->m_Scrollbar, r, "Slides/Bar"));
         EXPECT_TRUE(Inside(v->m_ScrollRect, r, "Slides"));
         ASSERT_EQ(v->ToggleList.size(), 2u);
         // The toggles lie two levels down, so the bind paths have to be followed through Pages.
         EXPECT_TRUE(Inside(v->ToggleList[0], r, "Slides/Pages/P0"));
         EXPECT_TRUE(Inside(v->ToggleList[1], r, "Slides/Pages/P1"));
         EXPECT_FLOAT_EQ(v->mMoveSpeed, 0.5f);
         EXPECT_TRUE(v->autoPlay);
         EXPECT_FLOAT_EQ(v->countPage, 4);
         EXPECT_FLOAT_EQ(v->startPage, 1);
         EXPECT_FLOAT_EQ(v->endPage, 3);
         EXPECT_FLOAT_EQ(v->intervalTime, 3);
         EXPECT_TRUE(v->isMoved);
         EXPECT_FLOAT_EQ(v->downScorllBarValue, 0.75f);
         // Started on its authored page, with its own toggles listening.
         EXPECT_FLOAT_EQ(v->currentPage, 2);
         // Pages count from 1 and spread evenly over the bar: (2 - 1) / (4 - 1) = 1/3. The
         // authored mTargetValue of 0.25 plays no part in it.
         EXPECT_NEAR(v->m_Scrollbar->value(), 1.0f / 3, 1e-4);
         EXPECT_FALSE(v->mNeedMove);
         // Both toggles are authored as off, so this is a real change and reaches the listener.
         v->ToggleList[0]->set_isOn(true);
         EXPECT_FLOAT_EQ(v->currentPage, 1);
         // Page 1 gives (1 - 1) / (4 - 1) = 0. Only the target changes at once, and mNeedMove
         // marks that the bar still has to travel there.
         EXPECT_FLOAT_EQ(v->mTargetValue, 0);
         EXPECT_TRUE(v->mNeedMove);
       },
       true},
      {"cover scale",
       [](engine::GameObject* r) {
         auto* f = r->transform()->Find("Fit")->gameObject()->GetComponent<AutoRectScale>();
         ASSERT_TRUE(f);
         EXPECT_FALSE(f->useBig);
         EXPECT_TRUE(Inside(f->adaptRectTrans, r, "Fit/Frame"));
         // The frame is 200 by 200 and the object 100 by 50, so the ratios are 2 and 4. With
         // useBig off the smaller one is applied to all three axes.
         EXPECT_EQ(f->transform()->localScale(), engine::Vector3(2, 2, 2));  // fits: the smaller ratio
       },
       true},
      {"menu drop-down",
       [](engine::GameObject* r) {
         auto* go = r->transform()->Find("Menu")->gameObject();
         // The script sits on the same object as the drop-down whose choice it resets.
         ASSERT_TRUE(go->GetComponent<MenuDropDown>());
         auto* dd = go->GetComponent<engine::Dropdown>();
         ASSERT_TRUE(dd);
         // Picks "By level", the last of the three options, so a missing reset would leave 2
         // behind.
         dd->set_value(2);
         EXPECT_EQ(dd->value(), 0) << "every choice shows the first entry again";
       },
       true},
      {"label reference",
       [](engine::GameObject* r) {
         auto* x = r->transform()->Find("Caption")->gameObject()->GetComponent<TextLabelExtend>();
         ASSERT_TRUE(x);
         // Bound with ".", so the reference is the Text on the same object and must not stay on
         // the first copy's.
         EXPECT_TRUE(Inside(x->text, r, "Caption"));
       }},
  };
  // The first pass reads the fields before any frame has run, when no widget could yet have
  // changed them by animating. One frame is then run for both copies together, and the remaining
  // rows see started widgets.
  for (bool started : {false, true}) {
    if (started) RunFrames(1);
    for (auto& c : cases) {
      if (c.started != started) continue;
      // Adds the row's name to each failure raised inside the check, which would otherwise show
      // only a line within a lambda.
      SCOPED_TRACE(c.what);
      // The order of these two calls matters to the page scroller row, which changes the copy it
      // is given.
      c.check(first);
      c.check(root);
    }
  }
}

// Asset mistakes are named at load, not met later as empty fields.
TEST_F(PrefabWidgetsTest, BadWidgetFieldsAreNamedAtLoad) {
  // Each row holds a prefab with one mistake: a path that leads nowhere, a single value where a
  // list is needed, an element of the wrong type, an unknown key inside a record, a bind to an
  // object without the wanted component, or a vector that is too short. The adapter rows repeat
  // some of these inside a list of records, where the message must still name the inner key or
  // path.
  struct Case {
    const char* json;
    // A part of the expected message, mostly the name of the wrong field, key or path.
    const char* says;
  } const cases[] = {
      {R"({"components": [{"script": "HVPageView", "bind": {"Pages": ["NoSuchPage"]}}]})", "NoSuchPage"},
      {R"({"components": [{"script": "HVPageView", "bind": {"Pages": "Page0"}}]})", "must be a list"},
      {R"({"components": [{"script": "HVPageView", "fields": {"LockFlags": [true, 3]}}]})", "LockFlags"},
      {R"({"components": [{"script": "UI_CheckBox", "fields": {"m_CheckSpriteOptions": {"m_Colour": "#FF0000"}}}]})",
       "m_CheckSpriteOptions"},
      {R"({"components": [{"script": "UI_CheckBox", "bind": {"m_Group": "."}}]})", "m_Group"},
      {R"({"components": [{"script": "RedPointAnimation", "fields": {"position": [1]}}]})", "position"},
      {R"({"components": [{"script": "UI_NotchAdapter", "fields": {"mAdaptDatas_": {"mAdapterType_": 1}}}]})",
       "list of records"},
      {R"({"components": [{"script": "UI_NotchAdapter", "fields": {"mAdaptDatas_": [)"
       R"({"mRectTransform_": "Nowhere"}]}}]})",
       "Nowhere"},
      {R"({"components": [{"script": "UI_NotchAdapter", "fields": {"mAdaptDatas_": [{"mRectTransfrom_": "."}]}}]})",
       "mRectTransfrom_"},
      {R"({"components": [{"script": "UI_NotchAdapter", "fields": {"mAdaptDatas_": [{"mAdapterType_": "top"}]}}]})",
       "mAdapterType_"},
  };
  for (auto& c : cases) {
    // Declared inside the loop so that a message from an earlier row cannot satisfy a later one.
    std::string error;
    // One bad field refuses the whole prefab; no partly filled object is returned.
    EXPECT_FALSE(engine::PrefabLoader::BuildFromJson(c.json, "Bad", error)) << c.json;
    // Searches for the fragment only, so the rest of the message may be reworded without touching
    // the table.
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace kastel::test
