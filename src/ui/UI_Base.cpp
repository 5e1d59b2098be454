/*
 * Plays a UI element's enter and out actions, found in the action registry by description string.
 * Awake records the resting position. RunAction then looks up the sequence, finishes what is still
 * playing, puts the element back at that position and starts the new tween, so repeated runs begin
 * from one place. The running tween sits in the slot for its kind until its completion callback
 * empties the slot.
 */
#include "ui/UI_Base.h"

#include "core/TypeName.h"
#include "engine/GameObject.h"
#include "ui/UINeighbours.h"
#include "ui/UI_Window.h"

namespace TorvelCore {

namespace {
// Null covers an empty description, an unset registry hook and a null lookup result, so callers
// need one test.
std::shared_ptr<UIActionSequence> SequenceOf(const std::string& description) {
  if (description.empty() || !UIActionRegistry::getActionSequence) return nullptr;
  return UIActionRegistry::getActionSequence(description);
}

engine::Vector3 AnchoredPosition3D(const engine::Transform* t) {
  if (auto* rt = dynamic_cast<const engine::RectTransform*>(t))
    return {rt->anchoredPosition.x, rt->anchoredPosition.y, rt->anchoredPositionZ()};
  return t->localPosition();
}
}  // namespace

void UI_Base::Awake() {
  m_initPosition = transform()->position();
  m_initLocalPosition = transform()->localPosition();
  m_initAnchoredPosition3D = AnchoredPosition3D(transform());
}

const std::string& UI_Base::DescriptionOf(UIActionType type) const {
  return type == UIActionType::eEnter ? enterActionDescription_ : outActionDescription_;
}

void UI_Base::ResetToInitPosition() {
  if (auto* rt = rectTransform()) {
    rt->anchoredPosition = {m_initAnchoredPosition3D.x, m_initAnchoredPosition3D.y};
    // Read after anchoredPosition is set, so writing x and y back keeps the restored place and
    // changes z alone.
    engine::Vector3 p = rt->localPosition();
    rt->set_localPosition({p.x, p.y, m_initAnchoredPosition3D.z});
  } else {
    transform()->set_localPosition(m_initAnchoredPosition3D);
  }
}

float UI_Base::RunAction(UIActionType type, bool recursionChildren) {
  if (type != UIActionType::eEnter && type != UIActionType::eOut) return 0;
  if (recursionChildren) {
    if (!transform()) return 0;
    // Each element found plays the sequence of its own description. These tweens go into no slot
    // and their times are not combined, hence the 0 returned below.
    for (UI_Base* ui : gameObject()->GetComponentsInChildren<UI_Base>(false)) {
      auto seq = SequenceOf(ui->DescriptionOf(type));
      if (!seq || seq->getActionCount() < 1 || !seq->run) continue;
      ui->ResetToInitPosition();
      seq->run(ui->gameObject());
    }
    return 0;
  }
  auto seq = SequenceOf(DescriptionOf(type));
  if (!seq || seq->getActionCount() < 1 || !seq->run) return 0;
  // The other action may still play: it ends at its final state before this one starts.
  auto finish = [](engine::tween::Tween& t) {
    if (t && t.IsPlaying() && !t.IsComplete()) t.Complete();
  };
  if (type == UIActionType::eEnter) {
    finish(enterAction_);
    finish(outAction_);
  } else {
    finish(outAction_);
    finish(enterAction_);
  }
  // Has to follow the finishing calls, because completing a tween can move the element to that
  // tween's end position.
  ResetToInitPosition();
  engine::tween::Tween t = seq->run(gameObject());
  if (!t) return 0;
  engine::tween::Tween& slot = type == UIActionType::eEnter ? enterAction_ : outAction_;
  slot = t;
  engine::Ref<UI_Base> self(this);
  bool enter = type == UIActionType::eEnter;
  const void* core = t.core();  // not the handle: the tween must not own itself
  t.OnComplete([self, enter, core] {
    if (!self) return;
    engine::tween::Tween& s = enter ? self->enterAction_ : self->outAction_;
    // A later run may have put its own tween in the slot; comparing cores stops the old tween's
    // callback from clearing the new one.
    if (s.core() == core) s.reset();
  });
  return t.Duration(false);
}

// True for a description that is set but resolves to nothing. An empty description means no action
// and gives false.
bool UI_Base::isEnterActionInvaild() const {
  if (enterActionDescription_.empty()) return false;
  return SequenceOf(enterActionDescription_) == nullptr;
}
bool UI_Base::isOutActionVaild() const {
  if (outActionDescription_.empty()) return false;
  return SequenceOf(outActionDescription_) == nullptr;
}

std::vector<std::string> UI_Base::GetActionsDescription() {
  return UIActionRegistry::getAllActionsDescription ? UIActionRegistry::getAllActionsDescription()
                                                    : std::vector<std::string>{};
}

std::vector<std::string> UI_Base::GetAllComponentsName() const {
  std::vector<std::string> names{"GameObject"};
  for (auto& c : gameObject()->components()) {
    // typeid on a reference to the object yields its runtime class; on the pointer it would yield
    // the declared pointer type.
    const engine::Component& comp = *c;
    names.push_back(core::ShortTypeName(typeid(comp)));
  }
  return names;
}

bool UI_Base::IsShowGenerateStandaloneComponent() const {
  return generateMember_ && !gameObject()->GetComponent<UI_Window>();
}

}  // namespace TorvelCore
