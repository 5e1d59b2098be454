// The item view's flights, tweens and one-shot effects, and its pool hooks.

// Sections:
//   flight - an item flying to a cell, back, or in from the store
//   creation and selection - the item appearing and being picked
//   box and charge - the can-merge, box, charge and swallow tweens
//   effects - opening, breaking and dying effects
//   stopping - ending the tweens

#include <cmath>

#include "board/model/MergeItemData.h"
#include "board/model/MergeMapData.h"
#include "board/view/MergeController.h"
#include "board/view/MergeItem.h"
#include "board/view/UIEffectPicture.h"
#include "board/view/UIMergeBase.h"
#include "core/AssetSystem.h"
#include "core/AudioManager.h"
#include "core/DoAnimTools.h"
#include "core/LogUtils.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/tween/Targets.h"

using engine::GameObject;
using engine::Transform;
using engine::Vector3;
namespace tw = engine::tween;
using tw::Ease;
using K = MergeItemTweenType;

namespace {
// Leaves out z, so a difference in depth neither lengthens a flight nor moves an item away from
// the store.
float Planar(Vector3 a, Vector3 b) {
  float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}
float Dist3(Vector3 a, Vector3 b) {
  float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}
// The fallback of 100 lets flights divide by the unit even when the view has no controller.
float UnitOf(const MergeController* c) {
  return c ? c->WorldUnit() : 100.0f;
}
}  // namespace

// --- flight --------------------------------------------------------------------------------------

MergeItem::ItemTweenSequence& MergeItem::Entry(K kind) {
  // Makes room for a new tween of this kind by ending the old one, so at most one sequence per
  // kind is tracked. Callers then store their new sequence in the returned entry.
  auto& e = sequenceDict[kind];
  if (e.sequence) {
    // These kinds are completed rather than dropped, so their end callbacks run: an interrupted
    // flight still lands and reports to its caller before the next one starts. The other kinds
    // stop where they are.
    bool complete = kind == K::Flying || kind == K::FlyingFromStore || kind == K::CanMergeTween || kind == K::OpenPack;
    tw::Sequence old = e.sequence;
    // Emptied before the kill, so a callback that looks at the table no longer finds the sequence
    // being ended.
    e.sequence = tw::Sequence();
    old.Kill(complete);
  }
  // Looked up again because a callback run by the kill may have changed the table and left the
  // earlier reference stale.
  return sequenceDict[kind];
}

// An entry may outlive its flight, so being in the table isn't enough; the sequence must also be
// active.
bool MergeItem::IsFlying() const {
  for (K k : {K::Flying, K::FlyingFromStore, K::CreateByFlying}) {
    auto it = sequenceDict.find(k);
    if (it != sequenceDict.end() && it->second.sequence && it->second.sequence.IsActive()) return true;
  }
  return false;
}

// Needs a matching EndFlight, which the flights call from their end callbacks. Until then the view
// takes no input and hangs under the drag panel, if there is one. The target isn't used.
void MergeItem::StartFlight(Vector3) {
  set_interactable(false);
  if (MergeController* c = mergeController.get())
    if (c->dragPanelTran) transform()->SetParent(c->dragPanelTran.get(), true);
}

// Undoes StartFlight. The position is set after the change of parent and exactly to the target, so
// the view rests on its cell whatever the last tween step gave.
void MergeItem::EndFlight(Vector3 target) {
  if (MergeController* c = mergeController.get())
    if (c->mapRoot) transform()->SetParent(c->mapRoot.get(), true);
  transform()->set_position(target);
  set_interactable(true);
}

// Flies in a straight line from wherever the view is now. Landing restores parent, input and size
// before cb runs, so cb sees a settled view; an exception from cb is swallowed.
void MergeItem::PlayTween_Flying(Vector3 target, std::function<void()> cb, float factor) {
  auto& e = Entry(K::Flying);
  StartFlight(target);
  float d = Planar(transform()->position(), target) / UnitOf(mergeController.get());
  // Works out as distance in units times 0.0005 times factor, but at least 0.2 seconds. With
  // factor 1, a distance of 100 gives 0.05 and is raised to 0.2, while 800 gives 0.4.
  float duration = std::max(0.2f, d / 160.0f * 0.2f * 0.4f * factor);
  engine::Ref<MergeItem> self(this);
  tw::Sequence s = tw::NewSequence();
  s.Append(tw::Move(transform(), target, duration).SetEase(Ease::OutQuad));
  s.OnComplete([self, target, cb] {
    if (!self) return;
    self->EndFlight(target);
    self->transform()->set_localScale(self->localScale);
    try {
      if (cb) cb();
    } catch (...) {
    }
  });
  s.SetTarget(this);
  e.sequence = s;
}

// Sends the view back to the cell in its data, which a rejected drop hasn't changed. Without a
// controller, data or floor object for that cell, the view stays where it is.
void MergeItem::ReturnToSelfGridPos(bool showSelection) {
  MergeController* c = mergeController.get();
  if (!c || !ItemData) return;
  GameObject* floor = c->FloorOf(ItemData->GridPos);
  if (!floor) return;
  // Weak handles, tested again on landing, because the controller or the floor may be gone by
  // then.
  engine::Ref<MergeController> cr(c);
  engine::Ref<GameObject> fl(floor);
  PlayTween_Flying(
      floor->transform()->position(),
      [cr, fl, showSelection] {
        if (showSelection && cr && fl) cr->ShowWithTween_BoxSelected(fl->transform()->position(), {}, false, 0);
      },
      1);
}

void MergeItem::PlayTween_FlyToOriginPos() {
  MergeController* c = mergeController.get();
  if (!c || !ItemData) return;
  if (GameObject* floor = c->FloorOf(ItemData->GridPos)) PlayTween_Flying(floor->transform()->position(), {}, 1);
}

// Runs for 0.9 seconds: 0.6 to cover nine tenths of the way from S to E and 0.3 for the rest, so
// the item slows down as it nears its cell. The first move starts from the view's current
// position, so the caller has to place it at S.
void MergeItem::PlayTween_FlyingFromStore(Vector3 S, Vector3 E, std::function<void()> cb) {
  auto& e = Entry(K::FlyingFromStore);
  StartFlight(E);
  float L = Dist3(S, E);
  // When S and E coincide there is no direction to normalise; a zero vector avoids the division
  // and makes the first move end at S.
  Vector3 u = L > 0.00001f ? (E - S) * (1.0f / L) : Vector3::zero();
  Transform* t = transform();
  engine::Ref<MergeItem> self(this);
  tw::Sequence s = tw::NewSequence();
  s.Append(tw::Move(t, S + u * (0.9f * L), 0.6f).SetEase(Ease::OutQuad));
  s.Append(tw::Move(t, E, 0.3f).SetEase(Ease::OutQuad));
  // The three scale tweens fill the same 0.9 seconds end to end: up to 1.6 until 0.4, down to 0.8
  // until 0.6, then 1.1 until landing.
  s.Insert(0, tw::Scale(t, 1.6f, 0.4f).SetEase(Ease::OutBack));
  s.Insert(0.4f, tw::Scale(t, 0.8f, 0.2f).SetEase(Ease::InQuad));
  s.Insert(0.6f, tw::Scale(t, 1.1f, 0.3f).SetEase(Ease::OutBack));
  s.OnComplete([self, E, cb] {
    if (!self) return;
    self->EndFlight(E);
    try {
      if (cb) cb();
    } catch (...) {
    }
  });
  s.SetTarget(this);
  e.sequence = s;
}

// Moves a new item along an arc from its current position to T, while it changes from scale 1 to
// localScale. Both times grow with the distance in units: at 3 units the flight takes 0.7 seconds
// and the scaling 0.3.
void MergeItem::PlayTween_CreateByFly(Vector3 T, bool defaultJump) {
  auto& e = Entry(K::CreateByFlying);
  transform()->set_localScale(Vector3{1, 1, 1});
  StartFlight(T);
  Vector3 P = transform()->position();
  float unit = UnitOf(mergeController.get());
  float D = Dist3(P, T) / unit;
  // Height of the curve's middle point above the start: 2 units for the default jump, otherwise as
  // many units as the flight is long. A 5-unit flight without the default jump gets 5.
  float H = (defaultJump ? 2.0f : D) * unit;
  engine::Vector2 p0{P.x, P.y}, p1{P.x + (T.x - P.x) * 0.5f, P.y + H}, p2{T.x, T.y};
  engine::Ref<MergeItem> self(this);
  // Shared between getter and setter, because both outlive this call.
  auto param = std::make_shared<float>(0.0f);
  tw::Sequence s = tw::NewSequence();
  s.Append(tw::To([param] { return *param; },
                  [param, self, p0, p1, p2, P](float v) {
                    *param = v;
                    if (!self) return;
                    engine::Vector2 q = DoAnimTools::Bezier(p0, p1, p2, v);
                    // The curve is flat, so the starting z is kept until EndFlight sets the
                    // target's.
                    self->transform()->set_position(Vector3{q.x, q.y, P.z});
                  },
                  1.0f, D * 0.1f + 0.4f)
               .SetEase(Ease::OutSine));
  s.Insert(0, tw::Scale(transform(), localScale, D * 0.1f));
  engine::Ref<MergeController> cr(mergeController.get());
  s.OnComplete([self, T, cr] {
    if (self) self->EndFlight(T);
    // Runs even when the view is gone, since the refresh concerns the controller and not this item
    // alone.
    if (cr) cr->RefreshMergeItemByChangeItem();
  });
  s.SetTarget(this);
  e.sequence = s;
}

// --- creation and selection ----------------------------------------------------------------------

void MergeItem::PlayTween_CreateByScale() {
  if (!spriteRootTran) return;
  auto& e = Entry(K::CreateByScale);
  Transform* sr = spriteRootTran.get();
  // Starts from almost nothing rather than from zero, and only on the sprite root, so the view's
  // own scale stays free for flights and drags.
  sr->set_localScale(Vector3{0.01f, 0.01f, 1});
  engine::Ref<MergeItem> self(this);
  tw::Sequence s = tw::NewSequence();
  s.Append(tw::Scale(sr, 1.0f, 0.5f).SetEase(Ease::OutBack));
  s.OnComplete([self] {
    if (!self) return;
    if (self->spriteRootTran) self->spriteRootTran->set_localScale(Vector3{1, 1, 1});
    self->transform()->set_localScale(Vector3{1.1f, 1.1f, 1});
  });
  s.SetTarget(this);
  e.sequence = s;
}

// The growth is relative to the scale read after the optional reset: 0.2 on a scale of 1 punches
// by 0.2, on 0.5 by 0.1. Callers that skip the reset build on whatever scale a running tween has
// reached.
void MergeItem::PunchScale(GameObject* obj, const std::string& name, float time, float xGrowth, float yGrowth,
                           bool resetFirst) {
  if (!obj) return;
  Transform* t = obj->transform();
  if (resetFirst) {
    // An earlier punch still running would wobble back to the scale it started from, so a new one
    // started mid-way would leave the art at the wrong size: end it and start from rest.
    tw::Kill(t);
    t->set_localScale(Vector3{1, 1, 1});
  }
  Vector3 read = t->localScale();
  tw::PunchScale(t, Vector3{xGrowth * read.x, yGrowth * read.y, 0}, time).SetId(name);
}

// The tracked sequence is only a timer around the punch. Its 1.5 second interval matches the
// punch, so the scale is put back to 1 just as the wobble ends.
void MergeItem::PlayTween_Selected() {
  try {
    if (!spriteRootTran) return;
    auto& e = Entry(K::Select);
    spriteRootTran->set_localScale(Vector3{1, 1, 1});
    engine::Ref<Transform> sr(spriteRootTran.get());
    tw::Sequence s = tw::NewSequence();
    s.AppendCallback([sr] {
      // Created when the callback runs, so it isn't part of the sequence and killing the sequence
      // doesn't stop it. The reset in PunchScale and the kill by target in BeforeUnspawn deal with
      // it.
      if (sr) PunchScale(sr->gameObject(), "Grabbed_ObjectAnim", 1.5f, 0.2f, 0.2f, true);
    });
    s.AppendInterval(1.5f);
    s.OnComplete([sr] {
      if (sr) sr->set_localScale(Vector3{1, 1, 1});
    });
    s.SetTarget(this);
    e.sequence = s;
  } catch (...) {
  }
}

// Works only for sequences built with SetAutoKill(false), which stay active once finished. True
// means the old one is running again; false tells the caller to build a new one. With endRunning
// unset, a sequence still in progress also gives false.
bool MergeItem::Replay(K kind, bool endRunning) {
  auto it = sequenceDict.find(kind);
  if (it == sequenceDict.end() || !it->second.sequence.IsActive()) return false;
  tw::Sequence& s = it->second.sequence;
  if (!s.IsComplete()) {
    if (!endRunning) return false;
    s.Complete();
    // Completing may have ended the sequence for good, and then there is nothing left to restart.
    if (!s.IsActive()) return false;
  }
  s.Restart();
  return true;
}

// --- box and charge ------------------------------------------------------------------------------

void MergeItem::PlayTween_CanMerge() {
  if (!spriteRootTran) return;
  // Moved in front of its siblings so that the bounce isn't drawn behind neighbouring items.
  transform()->SetAsLastSibling();
  // The hint comes back every few seconds on an idle board: the finished bounce is played again
  // instead of being built anew (a running one is ended first, as a new one would end it).
  if (Replay(K::CanMergeTween, true)) return;
  auto& e = Entry(K::CanMergeTween);
  Transform* sr = spriteRootTran.get();
  engine::Ref<Transform> srr(sr);
  tw::Sequence s = tw::NewSequence();
  s.AppendInterval(0.1f);
  const float step = 0.375f;
  // Two bounces of 0.75 seconds each; with the 0.1 second lead the hint lasts 1.6 seconds.
  for (int i = 0; i < 2; ++i) {
    s.Append(tw::Scale(sr, 1.15f, step).SetEase(Ease::OutQuad));
    s.Join(tw::MoveLocalY(sr, 30, step).SetEase(Ease::OutQuad));
    s.Append(tw::Scale(sr, 1.0f, step).SetEase(Ease::InQuad));
    s.Join(tw::MoveLocalY(sr, 0, step).SetEase(Ease::InQuad));
  }
  s.OnComplete([srr] {
    if (!srr) return;
    srr->set_localScale(Vector3{1, 1, 1});
    srr->set_localPosition(Vector3{0, 0, 0});
  });
  // Keeps the finished sequence alive, which Replay depends on.
  s.SetAutoKill(false);
  s.SetTarget(this);
  e.sequence = s;
}

// Unlike StopPlayTween this drops the sequence without completing it, so the sprite root is put
// back to rest by hand. The entry is emptied as well, so the next hint is built anew.
void MergeItem::KillPlayTween_CanMerge() {
  auto it = sequenceDict.find(K::CanMergeTween);
  if (it == sequenceDict.end() || !it->second.sequence) return;
  tw::Sequence s = it->second.sequence;
  it->second.sequence = tw::Sequence();
  s.Kill(false);
  if (spriteRootTran) {
    spriteRootTran->set_localScale(Vector3{1, 1, 1});
    spriteRootTran->set_localPosition(Vector3{0, 0, 0});
  }
}

// Rewinding takes a running bounce back to its start but leaves it in the table, where
// KillPlayTween_CanMerge would discard it.
void MergeItem::StopPlayTweenCanMergeShader() {
  auto it = sequenceDict.find(K::CanMergeTween);
  // A finished bounce is only kept for replay: it has nothing to rewind.
  if (it != sequenceDict.end() && it->second.sequence && !it->second.sequence.IsComplete())
    it->second.sequence.Rewind();
  if (_SpawnEffect) _SpawnEffect->SetActive(false);
}

void MergeItem::PlayTween_BoxJump() {
  // The flag covers the whole jump, including the pause at its end, so repeated calls can't
  // restart it midway.
  if (IsBoxJump || !spriteRootTran) return;
  IsBoxJump = true;
  Transform* sr = spriteRootTran.get();
  sr->set_localScale(Vector3{1, 1, 1});
  // Reset before the replay too, because other tweens move and scale the same sprite root between
  // jumps.
  sr->set_localPosition(Vector3{0, 0, 0});
  // A box jumps again every few seconds: its finished jump is replayed rather than rebuilt.
  if (Replay(K::BoxJump, false)) return;
  auto& e = Entry(K::BoxJump);
  // The jump has eight steps of this length, 1.5 seconds in all; steps added with Join share the
  // time of the one before.
  const float st = 0.1875f;
  tw::Sequence s = tw::NewSequence();
  s.Append(tw::ScaleX(sr, 1.15f, st).SetEase(Ease::OutQuad));
  s.Append(tw::ScaleX(sr, 1.0f, st).SetEase(Ease::OutQuad));
  s.Join(tw::MoveLocalY(sr, 30, st).SetEase(Ease::OutQuad));
  for (float z : {15.0f, 0.0f, 15.0f, 0.0f}) s.Append(tw::RotateZ(sr, z, st).SetEase(Ease::OutQuad));
  s.Append(tw::ScaleX(sr, 1.15f, st).SetEase(Ease::OutQuad));
  s.Join(tw::MoveLocalY(sr, 0, st).SetEase(Ease::OutQuad));
  s.Append(tw::ScaleX(sr, 1.0f, st).SetEase(Ease::OutQuad));
  // Holds IsBoxJump for another half second, so calls in quick succession leave a gap between
  // jumps. The total is 2 seconds.
  s.AppendInterval(0.5f);
  engine::Ref<MergeItem> self(this);
  s.OnComplete([self] {
    if (!self) return;
    if (self->spriteRootTran) {
      self->spriteRootTran->set_localScale(Vector3{1, 1, 1});
      self->spriteRootTran->set_localPosition(Vector3{0, 0, 0});
    }
    self->IsBoxJump = false;
  });
  s.SetAutoKill(false);
  s.SetTarget(this);
  e.sequence = s;
}

// The end callback is what normally clears IsBoxJump, and a kill without completion skips it. The
// flag is therefore cleared here, or the box would refuse to jump again. The rotation is reset
// too, as the jump may stop while tilted.
void MergeItem::KillPlayTween_BoxJump() {
  auto it = sequenceDict.find(K::BoxJump);
  if (it == sequenceDict.end() || !it->second.sequence) return;
  tw::Sequence s = it->second.sequence;
  it->second.sequence = tw::Sequence();
  s.Kill(false);
  if (spriteRootTran) {
    spriteRootTran->set_localScale(Vector3{1, 1, 1});
    spriteRootTran->set_localPosition(Vector3{0, 0, 0});
    spriteRootTran->set_localEulerAngles(Vector3{0, 0, 0});
  }
  IsBoxJump = false;
}

void MergeItem::PlayTween_Charge() {
  auto it = sequenceDict.find(K::ChargeTween);
  // A stored sequence blocks a second start, so StopPlayTween or StopPlayAllTween must remove it
  // before the charge can play again.
  if (IsPlayCharge || (it != sequenceDict.end() && it->second.sequence) || !_ChargeOverWidget) return;
  IsPlayCharge = true;
  Transform* w = _ChargeOverWidget->transform();
  w->set_localPosition(Vector3{0, 20, 0});
  tw::Sequence s = tw::NewSequence();
  s.Append(tw::MoveLocalY(w, -20, 1).SetEase(Ease::InQuad));
  s.Append(tw::MoveLocalY(w, 20, 1).SetEase(Ease::OutQuad));
  // Loops without end, so an end callback wouldn't help in normal play; IsPlayCharge is cleared on
  // kill instead. One round from 20 down to -20 and back takes 2 seconds.
  s.SetLoops(-1);
  engine::Ref<MergeItem> self(this);
  s.OnKill([self] {
    if (self) self->IsPlayCharge = false;
  });
  s.SetTarget(this);
  sequenceDict[K::ChargeTween].sequence = s;
}

// Does nothing for locked or boxed items. After the delay the view grows to 1.3 and shrinks back
// within 0.25 seconds, and the particle lives just as long.
void MergeItem::PlayTween_BoxExpand(float delay) {
  if (!ItemData || !ItemData->Definition || ItemData->IsLocked || ItemData->IsInBox || !spriteRootTran) return;
  auto& e = Entry(K::BoxExpand);
  Transform* sr = spriteRootTran.get();
  engine::Ref<MergeItem> self(this);
  tw::Sequence s = tw::NewSequence();
  if (delay > 0) s.AppendInterval(delay);
  // The particle is made in a callback rather than now, so it appears after the delay together
  // with the growth.
  s.AppendCallback([self] {
    if (!self || !self->spriteRootTran) return;
    GameObject* fx = AssetSystem::Instance()->Instantiate("Shijianshalou", self->spriteRootTran.get());
    if (fx) {
      self->_timeBoosterParticle = engine::Ref<GameObject>(fx);
      UIEffectPicture::PlayAll(fx);
    }
  });
  s.Append(tw::Scale(sr, 1.3f, 0.15f).SetEase(Ease::OutSine));
  s.Append(tw::Scale(sr, 1.0f, 0.1f).SetEase(Ease::InSine));
  s.OnComplete([self] {
    if (!self) return;
    if (self->_timeBoosterParticle) engine::Object::Destroy(self->_timeBoosterParticle.get());
    self->_timeBoosterParticle = engine::Ref<GameObject>();
  });
  s.SetTarget(this);
  e.sequence = s;
}

// Clearing IsCanMove makes OnBeginDrag refuse the item for the 0.6 seconds before it is handed
// back.
void MergeItem::PlayTween_BeSwallow() {
  IsCanMove = false;
  engine::Ref<MergeItem> self(this);
  tw::Sequence s = tw::NewSequence();
  s.Append(tw::Scale(transform(), 1.2f, 0.3f).SetEase(Ease::InQuad));
  s.Append(tw::Scale(transform(), 0.6f, 0.3f).SetEase(Ease::InQuad));
  s.OnComplete([self] {
    if (!self) return;
    MergeController::Unspawn(self.get());
    // Set again because the pooled view will be reused and must be draggable then.
    self->IsCanMove = true;
  });
}

// Scale, rotation and position are set explicitly, so the effect sits at the view's origin
// whatever its prefab holds. It is the last sibling, in front of the item's art.
void MergeItem::PlayTween_Devour() {
  GameObject* fx = AssetSystem::Instance()->Instantiate("Hecheng_effect_01", transform());
  if (!fx) return;
  devour = engine::Ref<GameObject>(fx);
  fx->SetActive(true);
  fx->transform()->SetAsLastSibling();
  fx->transform()->set_localPosition(Vector3{0, 0, 0});
  fx->transform()->set_localEulerAngles(Vector3{0, 0, 0});
  fx->transform()->set_localScale(Vector3{1, 1, 1});
  UIEffectPicture::PlayAll(fx);
}

// A running float is left alone instead of being restarted through Entry, so repeated refreshes
// don't make the bubble jerk back to its lowest point.
void MergeItem::PlayTween_BubbleFloat() {
  auto it = sequenceDict.find(K::BubbleFloat);
  if ((it != sequenceDict.end() && it->second.sequence) || !spriteRootTran) return;
  Transform* sr = spriteRootTran.get();
  sr->set_localPosition(Vector3{0, 0, 0});
  tw::Sequence s = tw::NewSequence();
  s.Append(tw::MoveLocalY(sr, 30, 1).SetEase(Ease::InOutSine));
  s.Append(tw::MoveLocalY(sr, 0, 1).SetEase(Ease::InOutSine));
  s.SetLoops(-1);
  s.SetTarget(this);
  sequenceDict[K::BubbleFloat].sequence = s;
}

// The position is reset afterwards because the loop may be stopped anywhere between 0 and 30.
void MergeItem::StopTween_BubbleFloat() {
  StopPlayTween(K::BubbleFloat);
  if (spriteRootTran) spriteRootTran->set_localPosition(Vector3{0, 0, 0});
}

// --- effects -------------------------------------------------------------------------------------

void MergeItem::ShowLockedOpenEffect(bool returnToPool) {
  // The handle is kept so that OnDestroy can stop a coroutine that is still waiting.
  timed_.push_back(StartCoroutine(Coroutine_LockedOpen(returnToPool)));
}

engine::Routine MergeItem::Coroutine_LockedOpen(bool returnToPool) {
  auto& e = Entry(K::OpenPack);
  GameObject* art = mainIconSprite.get();
  if (art) art->transform()->set_localScale(Vector3{1, 1, 1});
  tw::Sequence s = tw::NewSequence();
  if (art) {
    if (returnToPool) {
      s.Append(tw::Scale(art->transform(), 0.01f, 0.25f).SetEase(Ease::InQuad));
    } else {
      s.Append(tw::Scale(art->transform(), 0.6f, 0.15f).SetEase(Ease::OutSine));
      s.Append(tw::Scale(art->transform(), 1.0f, 0.18f).SetEase(Ease::OutBack));
    }
  }
  s.SetTarget(this);
  e.sequence = s;
  if (returnToPool) {
    // Slightly longer than the 0.25 second shrink, so the icon is gone before the view is.
    co_await engine::WaitForSeconds{0.3f};
    auto it = sequenceDict.find(K::OpenPack);
    if (it != sequenceDict.end() && it->second.sequence) {
      tw::Sequence run = it->second.sequence;
      it->second.sequence = tw::Sequence();
      run.Kill(true);
    }
    // The shrink left the icon at 0.01, and a reused view would otherwise show it that small.
    if (mainIconSprite) mainIconSprite->transform()->set_localScale(Vector3{1, 1, 1});
    MergeController::Unspawn(this);
  } else {
    // As long as the shrink to 0.6, so the new state appears when the icon is smallest and the
    // spring back reveals it.
    co_await engine::WaitForSeconds{0.15f};
    RefreshAllStates();
  }
}

// The view shows its new state first, with the breaking effect over it. EnsureWidget gets the
// field to fill, and the effect is only hidden after 0.8 seconds, so it can be used again.
void MergeItem::ShowBoxBrokeEffect() {
  RefreshAllStates();
  GameObject* fx = EnsureWidget(_BoxBrokeEffect, "Xiangziposui", spriteRootTran.get(), nullptr);
  if (!fx) return;
  fx->SetActive(true);
  UIEffectPicture::PlayAll(fx);
  engine::Ref<GameObject> ref(fx);
  Invoke(
      [ref] {
        if (ref) ref->SetActive(false);
      },
      0.8f);
}

void MergeItem::ShowItemDeadEffect() {
  RefreshAllStates();
  GameObject* fx = EnsureWidget(_ItemDeadEffect, "Daojuend_effect_01", spriteRootTran.get(), nullptr);
  engine::Ref<MergeItem> self(this);
  if (fx) {
    fx->SetActive(true);
    UIEffectPicture::PlayAll(fx);
    // Hidden only when the effect exists; without one the icon stays visible for the half second
    // before the view is handed back.
    if (mainIconSprite) mainIconSprite->SetActive(false);
  }
  // The item left the board already; the view goes back once the effect has been seen.
  Invoke(
      [self] {
        if (!self) return;
        // Undoes the hiding before Unspawn, so the next item to use this view has a visible icon.
        if (self->mainIconSprite) self->mainIconSprite->SetActive(true);
        if (self->_ItemDeadEffect) self->_ItemDeadEffect->SetActive(false);
        MergeController::Unspawn(self.get());
      },
      0.5f);
}

// Either hands the view back or refreshes the task icon, half a second later if the effect plays
// and at once if it can't be made. The caller needs no separate path for a missing effect.
void MergeItem::ShowBubbleBrokeEffect(bool returnToPool) {
  if (_BubbleWidget) _BubbleWidget->SetActive(false);
  GameObject* fx = EnsureWidget(_BubbleBrokeEffect, "Paopao_02", spriteRootTran.get(), nullptr);
  if (!fx) {
    if (returnToPool)
      MergeController::Unspawn(this);
    else
      RefreshTaskCheckIcon();
    return;
  }
  // Stays set until the delayed callback ends the effect, so it marks the half second in which the
  // bubble is bursting.
  showingBorkeEffect = true;
  if (returnToPool && spriteRootTran) spriteRootTran->set_localScale(Vector3{0, 0, 0});
  fx->SetActive(true);
  UIEffectPicture::PlayAll(fx);
  engine::Ref<MergeItem> self(this);
  Invoke(
      [self, returnToPool] {
        if (!self) return;
        if (self->_BubbleBrokeEffect) self->_BubbleBrokeEffect->SetActive(false);
        self->showingBorkeEffect = false;
        if (returnToPool)
          MergeController::Unspawn(self.get());
        else
          self->RefreshTaskCheckIcon();
      },
      0.5f);
}

// The sound plays in any case, but the animation needs a visible clock. A copy of the clock flies,
// so the real widget can be hidden or refreshed meanwhile.
void MergeItem::PlayClearCDEffect() {
  if (auto& so = AudioManager::audioClipSO()) AudioManager::Instance()->PlayEffect(so->Recharge);
  if (!_ClockWidgetObj || !_ClockWidgetObj->activeSelf() || !spriteRootTran) return;
  GameObject* copy = AssetSystem::Instance()->Instantiate("ItemState_Clock", spriteRootTran.get());
  if (!copy) return;
  copy->transform()->set_localPosition(_ClockWidgetObj->transform()->localPosition());
  engine::Ref<GameObject> cr(copy);
  engine::Ref<MergeItem> self(this);
  tw::Sequence s = tw::NewSequence();
  s.Append(tw::MoveLocal(copy->transform(), Vector3{0, 0, 0}, 0.5f).SetEase(Ease::OutSine));
  s.Join(tw::Scale(copy->transform(), 1.6f, 0.5f));
  s.AppendInterval(0.2f);
  s.OnComplete([self, cr] {
    if (self) {
      GameObject* fx = self->EnsureWidget(self->_ClearCDEffect, "FX_CD", self->transform(), nullptr);
      if (fx) {
        if (!fx->activeSelf()) fx->SetActive(true);
        UIEffectPicture::PlayAll(fx);
      }
    }
    // Outside the check on self, so the copy is destroyed even when the view has already gone.
    if (cr) engine::Object::Destroy(cr.get());
  });
}

void MergeItem::RefreshBagToMapEffet() {
  if (!spriteRootTran) return;
  GameObject* fx = EnsureWidget(fromBagToMapEffect, "Quchutexia_1", spriteRootTran.get(), nullptr);
  if (!fx) return;
  fx->SetActive(true);
  UIEffectPicture::PlayAll(fx);
  // As first sibling the effect is drawn behind the item's other art.
  fx->transform()->SetAsFirstSibling();
}

// Calls the panel only when the drag crosses half a unit from the store, using
// isShowingItemOnBagEffect to remember the side. Moving from 0.7 to 0.4 turns the effect on once,
// and going on to 0.3 does nothing.
void MergeItem::RefreshDragItemOnBag(Vector3 pos) {
  MergeController* c = mergeController.get();
  if (!c || !c->storeTrans || !uiMergeBase) return;
  float d = Planar(pos, c->storeTrans->position()) / c->WorldUnit();
  if (d <= 0.5f && !isShowingItemOnBagEffect) {
    uiMergeBase->RefreshStoreEffect(true);
    isShowingItemOnBagEffect = true;
  } else if (d > 0.5f && isShowingItemOnBagEffect) {
    uiMergeBase->RefreshStoreEffect(false);
    isShowingItemOnBagEffect = false;
  }
}

// --- stopping ------------------------------------------------------------------------------------

void MergeItem::StopPlayTween(K kind) {
  try {
    auto it = sequenceDict.find(kind);
    if (it == sequenceDict.end()) return;
    tw::Sequence s = it->second.sequence;
    // Erased before the kill, so an end callback that starts the same kind finds no old entry and
    // its new sequence isn't removed.
    sequenceDict.erase(it);
    // Completes instead of just stopping, so end callbacks run: a flight stopped here still lands
    // and calls its cb.
    if (s) s.Kill(true);
  } catch (const std::exception& e) {
    Torvel::LogUtils::LogErrorToSDK(std::string("[MergeItem][StopPlayTween] error:") + e.what());
  }
}

void MergeItem::StopPlayAllTween() {
  // Completing a flight re-parents and places the view and may run callbacks that start tweens
  // anew; the table is taken first so those land in a fresh one.
  auto table = std::move(sequenceDict);
  sequenceDict.clear();
  for (auto& [kind, entry] : table) {
    if (!entry.sequence) continue;
    try {
      entry.sequence.Kill(true);
    } catch (const std::exception& e) {
      Torvel::LogUtils::LogErrorToSDK(std::string("[MergeItem][StopPlayAllTween] error:") + e.what());
      // If a callback throws, the sequence is killed again without completing, so it doesn't go on
      // running and the rest of the table is still handled.
      entry.sequence.Kill(false);
    }
  }
}

// Leaves no tween that could go on moving the view once the pool gives it to another item.
// Exceptions are swallowed so that a failing callback can't stop the return to the pool.
void MergeItem::BeforeUnspawn() {
  try {
    StopPlayAllTween();
    if (_ClearCDEffect) _ClearCDEffect->SetActive(false);
    // These catch what the table doesn't track, such as the punch from PlayTween_Selected, and
    // anything started by callbacks while the table was being emptied.
    tw::Kill(transform());
    if (spriteRootTran) tw::Kill(spriteRootTran.get());
    tw::Kill(this);
  } catch (...) {
  }
}

void MergeItem::OnDestroy() {
  // Stopped before the tweens, so a waiting Coroutine_LockedOpen can't resume and touch a
  // destroyed view. The base class goes last, while completing flights may still call
  // set_interactable.
  for (auto& c : timed_) StopCoroutine(c);
  timed_.clear();
  StopPlayAllTween();
  Selectable::OnDestroy();
}
