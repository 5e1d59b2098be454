/*
 * Shows branch points on a bar that drops into view, fills and withdraws. RefreshUI reads the
 * total from BranchSystem and eases the fill towards it, while DoAniIN and DoAniOut move the
 * object between its rest height and a point 400 units lower. Both moves depend on the height
 * TakeRest records, so it is taken before anything moves.
 */
#include "progress/branch/Branch_Slider.h"

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Targets.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "progress/branch/BranchSystem.h"
#include "ui/UISystem.h"

namespace tw = engine::tween;

void Branch_Slider::Register() {
  if (engine::ScriptRegistry::Find("Branch_Slider")) return;
  engine::ScriptRegistry::Register<Branch_Slider>("Branch_Slider")
      .Bind("slider", &Branch_Slider::slider)
      .Bind("text_progress", &Branch_Slider::text_progress);
}

Branch_Slider* Branch_Slider::Find() {
  auto* ui = UISystem::Instance();
  engine::GameObject* go = ui ? ui->branch_Slider() : nullptr;
  return go ? go->GetComponent<Branch_Slider>() : nullptr;
}

void Branch_Slider::Awake() {
  TakeRest();
}

// The rest height is where the prefab puts it: above the screen's top edge.
void Branch_Slider::TakeRest() {
  // Recorded once: a later reading could catch the bar lowered or mid-move and shift its resting
  // place.
  if (hasRest) return;
  restY = transform()->localPosition().y;
  hasRest = true;
}

engine::Transform* Branch_Slider::Target() const {
  if (slider && slider->handleRect) return slider->handleRect;
  return transform();
}

void Branch_Slider::RefreshUI(bool finished) {
  TakeRest();
  auto [x, y] = BranchSystem::Instance()->GetPointProgress(BranchSystem::Instance()->branchPoint);
  std::string text = std::to_string(x) + "/" + std::to_string(y);
  float target = y != 0 ? static_cast<float>(x) / static_cast<float>(y) : 1.0f;
  // A finished step with nothing towards the next goal shows as full, not empty: 0 of 50 becomes
  // "50/50" with the fill at 1.
  if (target == 0 && finished) {
    text = std::to_string(y) + "/" + std::to_string(y);
    target = 1;
  }
  if (text_progress) text_progress->text = text;
  if (!slider) return;
  engine::Ref<engine::Slider> bar(slider);
  auto v = std::make_shared<float>(slider->value());
  tw::Kill(slider);
  tw::To([v] { return *v; },
         [v, bar](float val) {
           *v = val;
           if (bar) bar->set_value(val);
         },
         target, 0.2f)
      .SetTarget(slider);
}

void Branch_Slider::DoAniIN() {
  TakeRest();
  gameObject()->SetActive(true);
  // Also cancels a pending exit, whose sequence targets this transform; its last callback would
  // otherwise deactivate the bar after it came back.
  tw::Kill(transform());
  tw::MoveLocalY(transform(), restY - 400, 0.3f);
}

void Branch_Slider::DoAniOut() {
  TakeRest();
  engine::Ref<Branch_Slider> self(this);
  tw::Kill(transform());
  auto seq = tw::NewSequence();
  seq.AppendInterval(1.1f);
  seq.Append(tw::MoveLocalY(transform(), restY, 0.3f));
  seq.AppendCallback([self] {
    if (self) self->gameObject()->SetActive(false);
  });
  seq.SetTarget(transform());
}
