/*
 * Drives the sample panel of the message chain and registers the sample scripts by name. A click
 * parses the typed number, asks the chain whether that card may be taken, takes it and shows the
 * position again; the panel keeps no chain state itself.
 */
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "events/Activity_CycleGift.h"
#include "events/DormantActivities.h"

namespace Torvel::Activity {

void CycleGift::Sample::TestActivity_UI_CycleGiftPack::Start() {
  Show();
  if (!btn_buy) return;
  // The listener can be called after the component is gone, so it holds a Ref and tests it first.
  engine::Ref<TestActivity_UI_CycleGiftPack> self(this);
  btn_buy->onClick.AddListener([self] {
    if (!self) return;
    int32_t index = -1;
    try {
      // stoi throws on an empty text or an overflow, which drops the click; "2x" reads as 2.
      index = self->input_index ? std::stoi(self->input_index->text) : -1;
    } catch (const std::exception&) {
      return;
    }
    auto* chain = Activity_CycleGift::Instance();
    if (chain->CanBuy(index)) chain->ClaimReward(index);
    self->Show();
  });
}

void CycleGift::Sample::TestActivity_UI_CycleGiftPack::Show() {
  auto* chain = Activity_CycleGift::Instance();
  if (text && chain->InitState() == ActivityModuleState::Success && chain->ActivityData)
    text->text = "currentIndex:" + std::to_string(chain->ActivityData->currentIndex);
}

void RegisterDormantScripts() {
  using engine::ScriptRegistry;
  // Both scripts are registered together, so finding the first name stands for both.
  if (ScriptRegistry::Find("TestActivity_Start")) return;
  ScriptRegistry::Register<Sample::TestActivity_Start>("TestActivity_Start");
  ScriptRegistry::Register<CycleGift::Sample::TestActivity_UI_CycleGiftPack>("TestActivity_UI_CycleGiftPack")
      .Bind("text", &CycleGift::Sample::TestActivity_UI_CycleGiftPack::text)
      .Bind("input_index", &CycleGift::Sample::TestActivity_UI_CycleGiftPack::input_index)
      .Bind("btn_buy", &CycleGift::Sample::TestActivity_UI_CycleGiftPack::btn_buy);
}

}  // namespace Torvel::Activity
