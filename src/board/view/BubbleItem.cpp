/*
 * Runs a floating bubble that holds a board item: it drifts, can be dragged and tapped, and ends
 * by being popped or by running out of time. InitWithData and Start together bring it up in either
 * order, and Update then settles it into a bobbing tween and checks its expiry once a second. Both
 * endings meet in EndBubble, which decides where the item goes, applies that to the map and plays
 * the break effect. That effect disables the view and leaves a timed routine on the controller to
 * hand it back.
 */
#include "board/view/BubbleItem.h"

#include <cmath>

#include "board/model/BoardIntents.h"
#include "board/model/MergeItemData.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/MergeMapData.h"
#include "board/model/RewardBoxManager.h"
#include "board/view/BoardViewServices.h"
#include "board/view/MergeController.h"
#include "board/view/UIEffectPicture.h"
#include "core/AssetSystem.h"
#include "core/AudioManager.h"
#include "core/DoAnimTools.h"
#include "core/ExtensionTool.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/anim/Particles.h"
#include "engine/prefab/Prefab.h"
#include "engine/render/Texture.h"
#include "engine/tween/Targets.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransformUtility.h"

using engine::GameObject;
using engine::Transform;
using engine::Vector3;
namespace tw = engine::tween;

void BubbleItem::Register() {
  if (engine::ScriptRegistry::Find("BubbleItem")) return;
  engine::ScriptRegistry::Register<BubbleItem>("BubbleItem");
  UIEffectPicture::Register();
}

namespace {
void Play(AudioClipSO::Entry AudioClipSO::*entry) {
  auto& so = AudioManager::audioClipSO();
  if (so) AudioManager::Instance()->PlayEffect((*so).*entry);
}
// The item's art inside a bubble or in flight: its asset when there is one, else its picture.
GameObject* ItemArt(const std::string& name, Transform* parent) {
  if (GameObject* go = AssetSystem::Instance()->Instantiate(name, parent)) return go;
  GameObject* go = GameObject::CreateChild(parent, name, true);
  auto* img = go->AddComponent<engine::Image>();
  img->sprite = engine::Sprites::Load(name);
  img->raycastTarget = false;
  go->rectTransform()->sizeDelta = engine::Vector2{120, 120};
  return go;
}
}  // namespace

void BubbleItem::Start() {
  hasStart = true;
  _rigidbody = engine::Ref<engine::anim::Body2D>(gameObject()->GetComponent<engine::anim::Body2D>());
  // A body already on the prefab keeps its own settings; only one added here gets the values
  // below.
  if (!_rigidbody) {
    auto* body = gameObject()->AddComponent<engine::anim::Body2D>();
    // Bubbles float: no gravity, a little drag, and a bounce off the board's edges.
    body->gravityScale = 0;
    body->drag = 0.6f;
    body->bounciness = 0.8f;
    body->SetBounds(engine::Rect(Min_x, BubbleZoneMinY, Max_x - Min_x, BubbleZoneMaxY - BubbleZoneMinY));
    _rigidbody = engine::Ref<engine::anim::Body2D>(body);
  }
  if (!_bubble)
    _bubble = engine::Ref<engine::anim::ParticleSystem>(
        gameObject()->GetComponentInChildren<engine::anim::ParticleSystem>(true));
  InitUI();
}

// Before Start has run this only stores the record, and Start builds the visuals later; on a view
// already started they are rebuilt here. Enabling is needed because StopAllBubbleStates switches
// the component off.
void BubbleItem::InitWithData(const std::shared_ptr<MergeItemData>& record, MergeController* controller) {
  ItemData = record;
  mergeController = engine::Ref<MergeController>(controller);
  if (record) record->SetData_BubbleGO(this);
  set_enabled(true);
  if (hasStart) InitUI();
}

void BubbleItem::InitUI() {
  _lastPos = transform()->localPosition();
  ShowBubbleParticle();
  // The old art goes and its reference is cleared first, so a record without a definition leaves
  // no art and Update has nothing to turn.
  if (_itemObj) engine::Object::Destroy(_itemObj.get());
  _itemObj = engine::Ref<GameObject>();
  if (ItemData && ItemData->Definition) {
    GameObject* art = ItemArt(ItemData->Definition->PrefabName, transform());
    art->transform()->set_localPosition(Vector3{0, 0, 0});
    art->transform()->set_localScale(Vector3{1, 1, 1});
    _itemObj = engine::Ref<GameObject>(art);
  }
  if (_rigidbody) {
    float a = static_cast<float>(engine::Random::Range(50, 130));
    float b = static_cast<float>(engine::Random::Range(50, 130));
    // Speeds are in world units; the board's canvas draws 100 pixels per unit.
    float unit = mergeController ? mergeController->WorldUnit() / transform()->lossyScale().x : 100.0f;
    // Both draws are positive, so a bubble sets off up and to the right. With no controller the
    // unit is 100, and a draw of 80 gives 80 / 10 * 100 = 800.
    _rigidbody->velocity = engine::Vector2{a / 10 * unit, b / 10 * unit};
  }
}

void BubbleItem::Update() {
  float dt = engine::Time::deltaTime;
  if (_itemObj) {
    // The art turns against the bubble so that the item stays upright: at 30 degrees it gets -30,
    // and at -30, first brought to 330, it gets -330, the same as 30.
    float z = std::fmod(transform()->localEulerAngles().z, 360.0f);
    if (z < 0) z += 360;
    _itemObj->transform()->set_localEulerAngles(Vector3{0, 0, -z});
  }
  _checkInterval += dt;
  if (_checkInterval > 1) {
    _checkInterval = 0;
    Vector3 p = transform()->localPosition();
    // The distance moved since the last sample is compared, squared, with 0.3: a shift of 0.5
    // gives 0.25 and counts as resting, one of 0.6 gives 0.36 and does not. During a drag the flag
    // is left alone, but the sample still moves on.
    if (!_onDragging) {
      Vector3 d = p - _lastPos;
      _readyToFloat = d.x * d.x + d.y * d.y + d.z * d.z < 0.3f;
    }
    _lastPos = p;
  }
  if (_readyToFloat) {
    _readyFloatInterval += dt;
    if (_readyFloatInterval > 0.5f) {
      _readyFloatInterval = 0;
      BubbleFloat();
    }
  }
  _checkInterval_bubbleDie += dt;
  if (_checkInterval_bubbleDie >= 1) {
    // Subtracting one second instead of zeroing keeps the remainder, so the checks do not drift:
    // 1.02 leaves 0.02.
    _checkInterval_bubbleDie -= 1;
    if (ItemData && ExtensionTool::IsDateSmallerThanNow(ItemData->bubbleDieTime)) {
      MergeController* c = mergeController.get();
      if (c && c->currentSelectItemData == ItemData) {
        c->HideWithTween_BoxSelected();
        c->SetCurrentSelectData(nullptr);
      }
      EndBubble(false);
    }
  }
}

// Starts an endless bob, 20 up and 20 down at one second each; both moves are relative, so a cycle
// ends at the height where it began. A bob that is still active is kept, since a second would move
// the same height.
void BubbleItem::BubbleFloat() {
  _readyToFloat = false;
  if (_floatTween && _floatTween.IsActive()) return;
  tw::Sequence s = tw::NewSequence();
  s.Append(tw::MoveLocalY(transform(), 20, 1).SetRelative().SetEase(tw::Ease::InOutSine));
  s.Append(tw::MoveLocalY(transform(), -20, 1).SetRelative().SetEase(tw::Ease::InOutSine));
  s.SetLoops(-1);
  s.SetTarget(this);
  _floatTween = s;
}

void BubbleItem::StopTweenBubbleFloat() {
  _readyToFloat = false;
  if (_floatTween) _floatTween.Kill(true);
  _floatTween = tw::Tween();
}

void BubbleItem::ShowBubbleParticle() {
  if (!_bubble) return;
  _bubble->gameObject()->SetActive(true);
  _bubble->Play();
}

void BubbleItem::StopBubbleParticle() {
  if (!_bubble) return;
  _bubble->Pause();
  _bubble->gameObject()->SetActive(false);
}

void BubbleItem::CheckLocalPosition() {
  Vector3 p = transform()->localPosition();
  float x = std::clamp(p.x, Min_x, Max_x);
  float y = std::clamp(p.y, BubbleZoneMinY, BubbleZoneMaxY);
  if (x != p.x || y != p.y) transform()->set_localPosition(Vector3{x, y, 0});
}

bool BubbleItem::PointerWorld(const engine::PointerEventData& e, Vector3& out) const {
  Transform* parent = transform()->parent();
  auto* rect = parent ? parent->gameObject()->rectTransform() : nullptr;
  return rect &&
         engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(rect, e.position, e.pressEventCamera(), out);
}

void BubbleItem::OnBeginDrag(engine::PointerEventData& e) {
  _onDragging = true;
  StopTweenBubbleFloat();
  if (_rigidbody) _rigidbody->velocity = engine::Vector2{0, 0};
  Vector3 p;
  if (!PointerWorld(e, p)) return;
  // The offset from pointer to bubble is kept, so the bubble does not jump to centre itself under
  // the finger.
  _offsetPos = transform()->position() - p;
  _lastDragPos = transform()->localPosition();
}

void BubbleItem::OnDrag(engine::PointerEventData& e) {
  Vector3 p;
  if (!PointerWorld(e, p)) return;
  transform()->set_position(p + _offsetPos);
  CheckLocalPosition();
  _lastDragPos = transform()->localPosition();
}

void BubbleItem::OnEndDrag(engine::PointerEventData& e) {
  Vector3 p;
  if (PointerWorld(e, p)) {
    transform()->set_position(p + _offsetPos);
    CheckLocalPosition();
    Vector3 l = transform()->localPosition();
    // The bubble is thrown with an eighth of its movement since the last drag event: 40 to the
    // right gives a speed of 5.
    if (_rigidbody)
      _rigidbody->velocity = engine::Vector2{(l.x - _lastDragPos.x) * 0.125f, (l.y - _lastDragPos.y) * 0.125f};
  }
  _onDragging = false;
}

void BubbleItem::OnPointerClick(engine::PointerEventData& e) {
  if (_rigidbody) _rigidbody->velocity = engine::Vector2{0, 0};
  // During a tutorial, a bubble whose record is not on the tutorial's click cell is stopped by the
  // line above but not selected.
  if (BoardServices::IsTutorialRunning() && ItemData && !(BoardViewServices::ClickPos() == ItemData->GridPos)) return;
  if (e.dragging) return;
  MergeController* c = mergeController.get();
  if (!c) return;
  c->ResetTipCountDown();
  c->HideWithTween_BoxSelected();
  Play(&AudioClipSO::Tap_Eliminate);
  c->SetCurrentSelectData(ItemData);
}

void BubbleItem::UnlockBubble() {
  if (MergeController* c = mergeController.get()) c->SetCurrentSelectData(nullptr);
  EndBubble(true);
}

// Looks for an empty cell near the one under the bubble, then near cell (1, 1) when the bubble is
// over no cell or nothing near it is free. An empty result means that neither search found one,
// and it goes into the decision in EndBubble as it is.
std::optional<Vector2Int> BubbleItem::FreeCellBelow() {
  MergeController* c = mergeController.get();
  if (!c) return std::nullopt;
  Vector2Int cell, free;
  bool found = false;
  if (c->ConvertLocalPositionToGrid(transform()->position(), cell)) found = c->TryGetNearEmptyGrid(cell, free, false);
  if (!found) found = c->TryGetNearEmptyGrid(Vector2Int{1, 1}, free, false);
  if (!found) return std::nullopt;
  return free;
}

void BubbleItem::EndBubble(bool popped) {
  std::shared_ptr<MergeItemData> d = ItemData;
  MergeMapData* map = MergeController::Map();
  if (d && map) {
    const BubbleEndDecision end = DecideBubbleEnd(*map, *d, popped, FreeCellBelow());
    MergeController* c = mergeController.get();
    BoardIntents::ApplyBubbleEnd(*map, d, end, [&] {
      if (c) c->CreateItem_FlyToGrid(end.item, transform()->position(), end.cell, 0, false, popped, false);
    });
    if (end.kind == BubbleEndKind::ToRewardBox) ShowAddToRewardBoxTween(end.item);
  }
  PlayBubbleBrokeEffect();
}

void BubbleItem::ShowAddToRewardBoxTween(const std::string& itemName) {
  MergeController* c = mergeController.get();
  Transform* parent = transform()->parent();
  if (!c || !parent) return;
  GameObject* copy = ItemArt(itemName, parent);
  Vector3 P = transform()->position();
  copy->transform()->set_position(P);
  copy->transform()->set_localScale(Vector3{0.5f, 0.5f, 1});
  Vector3 R = c->rewardBoxTrans ? c->rewardBoxTrans->position() : P;
  float unit = c->WorldUnit();
  float dx = R.x - P.x, dy = R.y - P.y, dz = R.z - P.z;
  float D = std::sqrt(dx * dx + dy * dy + dz * dz) / unit;
  // The curve's control point lies halfway across and is raised by the full distance, which makes
  // a high arc. With D = 5 the flight takes 5 * 0.1 + 0.4 = 0.9 seconds and the growth to full
  // size the first 0.5.
  engine::Vector2 p0{P.x, P.y}, p1{P.x + (R.x - P.x) * 0.5f, P.y + D * unit}, p2{R.x, R.y};
  // The tween outlives this call and may outlive the copy or the controller, so it holds
  // references that are tested before use.
  engine::Ref<GameObject> cr(copy);
  engine::Ref<MergeController> ctrl(c);
  auto param = std::make_shared<float>(0.0f);
  tw::Sequence s = tw::NewSequence();
  s.Append(tw::To([param] { return *param; },
                  [param, cr, p0, p1, p2, P](float v) {
                    *param = v;
                    if (!cr) return;
                    engine::Vector2 q = DoAnimTools::Bezier(p0, p1, p2, v);
                    cr->transform()->set_position(Vector3{q.x, q.y, P.z});
                  },
                  1.0f, D * 0.1f + 0.4f)
               .SetEase(tw::Ease::OutQuad));
  s.Insert(0, tw::Scale(copy->transform(), 1.0f, D * 0.1f).SetEase(tw::Ease::OutQuad));
  s.OnComplete([cr, ctrl] {
    if (cr) engine::Object::Destroy(cr.get());
    if (ctrl) ctrl->RefreshRewardBox();
  });
}

void BubbleItem::StopAllBubbleStates() {
  // Disabling comes first and stops Update, so nothing starts a new bob or lets the bubble expire
  // a second time.
  set_enabled(false);
  StopTweenBubbleFloat();
  StopBubbleParticle();
}

void BubbleItem::PlayBubbleBrokeEffect() {
  StopAllBubbleStates();
  if (!_bubbleBroke) {
    if (GameObject* fx = AssetSystem::Instance()->Instantiate("Paopao_02", transform())) {
      fx->transform()->set_localPosition(Vector3{0, 0, 0});
      _bubbleBroke = engine::Ref<GameObject>(fx);
    }
  }
  if (_bubbleBroke) {
    _bubbleBroke->SetActive(true);
    Play(&AudioClipSO::Break_Bubble);
    UIEffectPicture::PlayAll(_bubbleBroke.get());
  }
  // The view is disabled now, so the timed hand-back runs on the controller.
  if (MergeController* c = mergeController.get())
    c->StartCoroutine(WaitToUnspawnBubble());
  else
    MergeController::Unspawn(this);
}

engine::Routine BubbleItem::WaitToUnspawnBubble() {
  // The routine runs on the controller, so the bubble can be destroyed during the wait; the
  // reference shows that where a bare pointer would not.
  engine::Ref<BubbleItem> self(this);
  if (_itemObj) tw::Scale(_itemObj->transform(), 0.0f, 0.3f).SetEase(tw::Ease::InSine);
  co_await engine::WaitForSeconds{0.8f};
  if (!self) co_return;
  if (self->_bubbleBroke) self->_bubbleBroke->SetActive(false);
  MergeController::Unspawn(self.get());
}
