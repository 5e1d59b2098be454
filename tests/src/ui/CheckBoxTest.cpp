#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "ui/UI_CheckBox.h"

namespace kastel::test {
namespace {

using TorvelCore::UI::UI_CheckBox;
using TorvelCore::UI::UI_CheckBoxGroup;

class CheckBoxTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    canvas = MakeCanvas();
    group = canvas->AddComponent<UI_CheckBoxGroup>();
  }
  UI_CheckBox* Box(const std::string& name, bool checked, UI_CheckBoxGroup* g) {
    auto* go = Child(canvas, name);
    go->SetActive(false);
    auto* cb = go->AddComponent<UI_CheckBox>();
    cb->m_IsChecked = checked;
    cb->m_Group = g;
    go->SetActive(true);
    boxes.push_back(cb);
    cb->onValueChanged.AddListener([this, name](bool v) { events.push_back(name + (v ? "+" : "-")); });
    return cb;
  }
  void Click(UI_CheckBox* cb, engine::PointerEventData::InputButton b = engine::PointerEventData::InputButton::Left) {
    engine::PointerEventData e;
    e.button = b;
    cb->OnPointerClick(e);
  }
  engine::GameObject* canvas = nullptr;
  UI_CheckBoxGroup* group = nullptr;
  std::vector<UI_CheckBox*> boxes;
  std::vector<std::string> events;
};

TEST_F(CheckBoxTest, SetOnlyActsOnChangeAndRefreshIsSilent) {
  auto* a = Box("a", true, nullptr);
  a->Set(true);
  a->Refresh();
  EXPECT_TRUE(events.empty());
  Click(a, engine::PointerEventData::InputButton::Right);
  EXPECT_TRUE(a->isChecked());
  Click(a);
  Click(a);
  EXPECT_EQ(events, (std::vector<std::string>{"a-", "a+"}));
}

TEST_F(CheckBoxTest, GroupKeepsOneCheckedUnlessSwitchOffIsAllowed) {
  auto* a = Box("a", true, group);
  auto* b = Box("b", false, group);
  auto* c = Box("c", false, group);
  Click(b);
  EXPECT_EQ(events, (std::vector<std::string>{"a-", "b+"}));
  Click(b);  // a grouped, checked box ignores clicks
  EXPECT_TRUE(b->isChecked());
  events.clear();
  group->m_AllowSwitchOff = true;
  Click(c);
  EXPECT_EQ(events, (std::vector<std::string>{"c+"}));
  EXPECT_EQ(group->ActiveToggles().size(), 2u);
  events.clear();
  group->SetAllTogglesOff();
  EXPECT_EQ(events, (std::vector<std::string>{"b-", "c-"}));
  EXPECT_FALSE(group->AnyTogglesOn());
  (void)a;
}

TEST_F(CheckBoxTest, DisabledMemberKeepsItsGroupButIsNotTurnedOff) {
  auto* a = Box("a", false, group);
  auto* b = Box("b", false, group);
  a->Set(true);
  a->gameObject()->SetActive(false);
  EXPECT_EQ(a->group(), group);
  EXPECT_FALSE(group->IsCheckBoxRegisted(a));
  b->Set(true);
  EXPECT_TRUE(a->isChecked());
  auto* other = canvas->AddComponent<UI_CheckBoxGroup>();
  auto* c = Box("c", true, other);
  events.clear();
  b->set_group(other);  // checked: the new group's other members go off
  EXPECT_FALSE(group->IsCheckBoxRegisted(b));
  EXPECT_TRUE(other->IsCheckBoxRegisted(b));
  EXPECT_EQ(events, (std::vector<std::string>{"c-"}));
  EXPECT_TRUE(b->isChecked());
  c->Set(true);
  EXPECT_FALSE(b->isChecked());
}

// A box handed to the group that is not one of its members joins it before the others go off.
TEST_F(CheckBoxTest, NotifyWithAStrangerAddsItAndLinksNeverDangle) {
  auto* a = Box("a", true, group);
  auto* loose = Box("loose", true, nullptr);
  events.clear();
  group->NotifyToggleOn(loose);
  EXPECT_TRUE(group->IsCheckBoxRegisted(loose));
  EXPECT_EQ(events, (std::vector<std::string>{"a-"}));
  EXPECT_TRUE(loose->isChecked());
  group->NotifyToggleOn(nullptr);  // nothing to add; every member goes off
  EXPECT_FALSE(group->IsCheckBoxRegisted(nullptr));
  EXPECT_FALSE(loose->isChecked());
  // Neither side outlives the other by a dangling link: a destroyed stranger drops out of the
  // set, and a box whose group is destroyed is left without one.
  a->Set(true);
  engine::Object::DestroyImmediate(loose->gameObject());
  EXPECT_EQ(group->ActiveToggles(), (std::vector<UI_CheckBox*>{a}));
  engine::Object::DestroyImmediate(group);
  EXPECT_FALSE(a->group());
  a->gameObject()->SetActive(false);
  a->gameObject()->SetActive(true);
  Click(a);
  EXPECT_FALSE(a->isChecked());
}

}  // namespace
}  // namespace kastel::test
