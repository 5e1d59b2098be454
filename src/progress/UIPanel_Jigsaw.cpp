/*
 * Runs the two popups that follow a finished level. The first grows a caption, then opens the
 * jigsaw and hides itself. The jigsaw works out the finished level's final order and its chapter,
 * clears the pieces won earlier, fades the new ones, and slides in the text and the continue
 * button; after a chapter's last order it also pops up a card for the previewed chapter. Fixed
 * delays chain these steps, so changing one duration means checking those after it.
 * TaskGoalsManager must already have moved on, because the finished level is derived from its
 * current one.
 */
#include "progress/UIPanel_Jigsaw.h"

#include <functional>
#include <mutex>

#include "core/AudioHooks.h"
#include "core/GameTerms.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Targets.h"
#include "engine/tween/Tween.h"
#include "engine/tween/UiTargets.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "progress/ProgressArt.h"
#include "progress/ProgressLinks.h"
#include "progress/TaskGoalsDefinition.h"
#include "progress/TaskGoalsManager.h"
#include "progress/UIPanel_CompleteLevel.h"
#include "ui/UISystem.h"
#include "ui/UI_Manager.h"

using engine::Color;
using engine::Transform;
using engine::Vector3;
namespace tw = engine::tween;

// --- level-complete popup ---

void UIPanel_CompleteLevel::Register() {
  static std::once_flag once;
  // Repeated calls register the script and its bindings once.
  std::call_once(once, [] {
    engine::ScriptRegistry::Register<UIPanel_CompleteLevel>("UIPanel_CompleteLevel")
        .Bind("t_Complete", &UIPanel_CompleteLevel::t_Complete);
  });
}

engine::Routine UIPanel_CompleteLevel::OnShowUI() {
  if (t_Complete) {
    t_Complete->text = GameTerms::Get("Obj/Chain/OrdersDescribe");
    Transform* t = t_Complete->transform();
    t->set_localScale(Vector3{0, 0, 0});
    auto seq = tw::NewSequence();
    // The caption grows from nothing to 1.3 within the first second and settles at its normal size
    // at 1.5 seconds.
    seq.Append(tw::Scale(t, 1.3f, 1.0f)).Insert(1.0f, tw::Scale(t, 1.0f, 0.5f));
    seq.SetTarget(t);
  }
  core::AudioHooks::Play("complete");
  co_await UIPanelBase::OnShowUI();
  // Started separately rather than awaited, so showing this popup completes without the
  // three-second wait, which begins once the base class has finished its own showing.
  StartCoroutine(ShowJigsaw());
}

engine::Routine UIPanel_CompleteLevel::ShowJigsaw() {
  co_await engine::WaitForSeconds{3.0f};
  // The callback runs later, when this popup may be gone, so it holds a checked reference instead
  // of using this. Hiding from the callback keeps the caption up until ShowUI reports back.
  engine::Ref<UIPanel_CompleteLevel> self(this);
  UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_Jigsaw", UIShowLayer::TopPopup), nullptr,
                               [self](Torvel::UI::UIBase*) {
                                 if (self) UISystem::Instance()->HideUI(self.get());
                               });
}

// --- jigsaw ---

void UIPanel_Jigsaw::Register() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::ScriptRegistry::Register<UIPanel_Jigsaw>("UIPanel_Jigsaw")
        .Bind("jigsawPictureRoot", &UIPanel_Jigsaw::jigsawPictureRoot)
        .Bind("jiasawBGRoot", &UIPanel_Jigsaw::jiasawBGRoot)
        .Bind("jigsawRoot", &UIPanel_Jigsaw::jigsawRoot)
        .Bind("btn_Continue", &UIPanel_Jigsaw::btn_Continue)
        .Bind("t_Continue", &UIPanel_Jigsaw::t_Continue)
        .Bind("t_Episode", &UIPanel_Jigsaw::t_Episode)
        .Bind("newChapterRoot", &UIPanel_Jigsaw::newChapterRoot)
        .Bind("trans_ChapterPicture", &UIPanel_Jigsaw::trans_ChapterPicture)
        .Bind("t_Title", &UIPanel_Jigsaw::t_Title)
        .Bind("t_UnlockLevel", &UIPanel_Jigsaw::t_UnlockLevel)
        .Bind("btn_text", &UIPanel_Jigsaw::btn_text)
        .Bind("anim_Paper", &UIPanel_Jigsaw::anim_Paper);
  });
}

engine::GameObject* UIPanel_Jigsaw::ChapterPictureView(const std::string& picture, Transform* parent) {
  engine::GameObject* view = ProgressArt::Picture(picture, parent, 900);
  if (view) {
    // A still of the picture fills its frame; the drawn scene sits inside a rim of about a tenth on
    // each side, which the frame's edge hides.
    auto* rt = view->rectTransform();
    rt->anchorMin = engine::Vector2{0, 0};
    rt->anchorMax = engine::Vector2{1, 1};
    // With the anchors on the frame's corners, sizeDelta is added to the frame's own size: a frame
    // 1000 wide gets a view 1190 wide, which pushes the rim past the edges.
    rt->sizeDelta = engine::Vector2{190, 190};
    // Stretched to the frame, so no piece uncovers an empty margin.
    if (auto* img = view->GetComponent<engine::Image>()) img->preserveAspect = false;
    rt->anchoredPosition = engine::Vector2{0, 0};
    // The first sibling is drawn first, which keeps the picture behind whatever else the parent
    // holds.
    view->transform()->SetAsFirstSibling();
  }
  return view;
}

void UIPanel_Jigsaw::OnInitUI() {
  UIPanelBase::OnInitUI();
  if (btn_text) btn_text->onClick.AddListener([this] { PlayPaperAnimation(1); });
  if (btn_Continue) btn_Continue->onClick.AddListener([this] { OnContinue(); });
  // Puts up the preview of the level in play before the first showing; OnShowUI later swaps it if
  // the finished order names another picture.
  TryRefreshBGPicture(true);
  // Hierarchy order numbers the areas.
  std::function<void(Transform*, const char*, std::vector<engine::Image*>&)> collect =
      [&](Transform* t, const char* skip, std::vector<engine::Image*>& out) {
        // An inactive object is left out with everything below it, so switching off one piece
        // renumbers the pieces after it.
        if (!t || !t->gameObject()->activeSelf()) return;
        if (t->gameObject()->name() != skip)
          if (auto* img = t->gameObject()->GetComponent<engine::Image>()) out.push_back(img);
        for (int32_t i = 0; i < t->childCount(); ++i) collect(t->GetChild(i), skip, out);
      };
  jigsawImgList.clear();
  jigsawBgList.clear();
  // The second argument must match the root object's name. Otherwise an image on the root itself
  // would become area 1 and shift the rest. Both hierarchies need the same order, since one area
  // number picks from both lists.
  collect(jigsawRoot, "JigsawRoot", jigsawImgList);
  collect(jiasawBGRoot, "JigsawBGRoot", jigsawBgList);
  if (newChapterRoot) {
    newChapterRoot->set_localScale(Vector3{0, 0, 0});
    // The parent is switched off too; NewChapterViewTween turns it on again.
    if (Transform* p = newChapterRoot->parent()) p->gameObject()->SetActive(false);
  }
}

void UIPanel_Jigsaw::TryRefreshBGPicture(bool isInit) {
  std::string picture;
  if (isInit) {
    auto& levels = TaskGoalsDefinition::taskLevelDataDic();
    auto it = levels.find(TaskGoalsManager::Instance()->curLevelIndex);
    if (it == levels.end()) return;
    picture = it->second.previewPic;
  } else {
    auto def = TaskGoalsDefinition::Find(curFinalTaskId);
    // A picture already on show is kept, so showings within the same chapter don't rebuild it.
    if (!def || saveBGPictureDic.ContainsKey(def->previewChapterPic)) return;
    picture = def->previewChapterPic;
    // The earlier view goes with its record, so views don't pile up behind the pieces.
    for (auto& [name, view] : saveBGPictureDic)
      if (view) engine::Object::Destroy(view.get());
    saveBGPictureDic.Clear();
  }
  // A view that could not be made is not recorded, so the next showing tries again.
  if (engine::GameObject* view = ChapterPictureView(picture, jigsawPictureRoot))
    saveBGPictureDic.Set(picture, engine::Ref<engine::GameObject>(view));
}

engine::Routine UIPanel_Jigsaw::OnShowUI() {
  // Locks the continue button until JigsawDescAndBtnTween has finished its moves.
  canPointBtn = false;
  // Has to run before the picture refresh, which looks up curFinalTaskId set in here.
  RefreshJigsaw();
  TryRefreshBGPicture(false);
  co_await UIPanelBase::OnShowUI();
}

void UIPanel_Jigsaw::RefreshJigsaw() {
  auto& goals = *TaskGoalsManager::Instance();
  // After level 7 the current level is 8, giving "7_final". At the end of the game the index does
  // not advance, so finishing level 50 as the last one gives "50_final".
  int32_t done = goals.IsCompleteAllChapter ? goals.curLevelIndex : goals.curLevelIndex - 1;
  curFinalTaskId = std::to_string(done) + "_final";
  const std::vector<std::string>* chapter = nullptr;
  for (auto& [pic, data] : TaskGoalsDefinition::ChapterDataDic()) {
    for (auto& id : data.taskIdList)
      if (id == curFinalTaskId) chapter = &data.taskIdList;
    if (chapter) break;
  }
  // The chapter is complete when the finished order is the last in its list. This decides the
  // text, the new-chapter card and the ad on continue.
  isCompleteChapter = chapter && !chapter->empty() && chapter->back() == curFinalTaskId;
  if (t_Continue) t_Continue->text = GameTerms::Get("Obj/Chain/Home_Button1");
  if (t_Episode)
    t_Episode->text = GameTerms::Get(isCompleteChapter ? "Obj/Chain/OrdersDescribe3" : "Obj/Chain/OrdersDescribe2");
  // Covers everything again, because an earlier showing may have left pieces transparent.
  for (auto* img : jigsawImgList) img->color = Color{1, 1, 1, 1};
  auto piece = [&](int32_t area, std::vector<engine::Image*>& list) -> engine::Image* {
    // Areas count from 1 and the list from 0, so area 3 is entry 2. An area of 0 or beyond the
    // list is logged and yields null, which the callers skip.
    if (area < 1 || area > static_cast<int32_t>(list.size())) {
      engine::Debug::LogError("[UIPanel_Jigsaw] area " + std::to_string(area) + " is not a piece of " + curFinalTaskId +
                              "'s chapter; skipped");
      return nullptr;
    }
    return list[static_cast<size_t>(area - 1)];
  };
  bool revealed = false;
  if (chapter)
    for (auto& id : *chapter) {
      auto def = TaskGoalsDefinition::Find(id);
      if (!def) continue;
      // Orders listed before the finished one were revealed at earlier levels, so their pieces
      // become transparent at once without animation.
      if (id != curFinalTaskId) {
        for (int32_t a : def->UnLockAreaIndexList)
          if (auto* img = piece(a, jigsawImgList)) img->color = Color{1, 1, 1, 0};
        continue;
      }
      std::vector<engine::Image*> highlights;
      int32_t i = 0;
      for (int32_t a : def->UnLockAreaIndexList) {
        engine::Image* img = piece(a, jigsawImgList);
        if (!img) continue;
        // The counter moves on for pieces that exist and not for skipped areas, which keeps the
        // stagger free of gaps and gives TweenAfterHideJigsaw the true number.
        StartCoroutine(HideJigsawTween(img, i++));
        if (auto* bg = piece(a, jigsawBgList)) highlights.push_back(bg);
      }
      StartCoroutine(TweenAfterHideJigsaw(i, highlights));
      revealed = true;
      // Stopping here leaves the pieces of later orders covered.
      break;
    }
  // A level outside every chapter still lets the player go on.
  if (!revealed) Invoke([this] { JigsawDescAndBtnTween(); }, 1.6f);
}

engine::Routine UIPanel_Jigsaw::HideJigsawTween(engine::Image* img, int32_t index) {
  engine::Ref<engine::Image> ref(img);
  co_await engine::WaitForSeconds{0.5f};
  // Staggers the fades by 0.05 seconds: the first piece starts at 0.5 seconds, the fifth at 0.7.
  // The reference is checked afterwards because the image may be gone by then.
  co_await engine::WaitForSeconds{0.05f * static_cast<float>(index)};
  if (ref) {
    ref->color = Color{1, 1, 1, ref->color.a};
    tw::Fade(ref.get(), 0.0f, 0.3f);
  }
}

// The list is taken by value because the coroutine goes on after RefreshJigsaw has returned and
// its local vector is gone.
engine::Routine UIPanel_Jigsaw::TweenAfterHideJigsaw(int32_t jigsawNum, std::vector<engine::Image*> bgList) {
  // Wakes 0.25 seconds after the last piece has faded. With five pieces the last fade runs from
  // 0.7 to 1.0 seconds, and this wait ends at 1.25.
  co_await engine::WaitForSeconds{1.0f + 0.05f * static_cast<float>(jigsawNum)};
  for (auto* bg : bgList) {
    tw::Fade(bg, 0.0f, 0.2f);
    auto seq = tw::NewSequence();
    // Two flashes in four steps of 0.4 seconds: clear at 0.4, white at 0.8, clear at 1.2, white at
    // 1.6.
    seq.Append(tw::Colour(bg, Color{1, 1, 1, 0}, 0.4f))
        .Insert(0.4f, tw::Colour(bg, Color{1, 1, 1, 1}, 0.4f))
        .Insert(0.8f, tw::Colour(bg, Color{1, 1, 1, 0}, 0.4f))
        .Insert(1.2f, tw::Colour(bg, Color{1, 1, 1, 1}, 0.4f));
    seq.SetTarget(bg);
  }
  // The delay equals the four flash steps, so the text and button start moving when the flashing
  // ends.
  Invoke([this] { JigsawDescAndBtnTween(); }, 1.6f);
  // On a completed chapter the button moves alone, from 1.6 to 2.3 seconds, so the card opens 0.2
  // seconds after it has arrived.
  if (isCompleteChapter) Invoke([this] { NewChapterViewTween(); }, 2.5f);
}

void UIPanel_Jigsaw::JigsawDescAndBtnTween() {
  engine::Ref<UIPanel_Jigsaw> self(this);
  auto seq = tw::NewSequence();
  // The episode text stays off screen for a completed chapter. Otherwise it moves first and the
  // button follows, so continue unlocks after 1.4 seconds instead of 0.7.
  if (!isCompleteChapter && t_Episode)
    seq.Append(tw::MoveLocalY(t_Episode->transform(), 800, 0.7f).SetEase(tw::Ease::OutQuad));
  if (btn_Continue) seq.Append(tw::MoveLocalY(btn_Continue->transform(), -800, 0.7f).SetEase(tw::Ease::OutQuad));
  // Added last, so taps count once the moves are over. The reference guards against the panel
  // being destroyed in the meantime.
  seq.AppendCallback([self] {
    if (self) self->canPointBtn = true;
  });
  seq.SetTarget(this);
}

void UIPanel_Jigsaw::NewChapterViewTween() {
  if (!newChapterRoot) return;
  if (Transform* p = newChapterRoot->parent()) p->gameObject()->SetActive(true);
  // Removes the picture of an earlier card, so the frame holds one at a time.
  if (saveChapterPicture) engine::Object::Destroy(saveChapterPicture.get());
  saveChapterPicture = engine::Ref<engine::GameObject>();
  if (t_Title) t_Title->text = GameTerms::Get("Obj/Chain/OrdersDescribe4");
  if (auto def = TaskGoalsDefinition::Find(curFinalTaskId)) {
    // Chapters are looked up by picture name, so the finished order's preview picture leads to the
    // chapter shown on the card.
    if (const ChapterData* ch = TaskGoalsDefinition::ChapterDataDic().Find(def->previewChapterPic)) {
      if (t_UnlockLevel) {
        t_UnlockLevel->gameObject()->SetActive(true);
        std::string text = GameTerms::Get("Obj/Chain/OrdersDescribe5");
        // Replaces the first occurrence of a mark and leaves a text without it unchanged. With
        // levels 11 and 20, a text such as "{0}-{1}" becomes "11-20".
        auto put = [&](const std::string& mark, const std::string& v) {
          if (auto at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), v);
        };
        put("{0}", ch->minLevel);
        put("{1}", ch->maxLevel);
        t_UnlockLevel->text = text;
      }
      // A chapter with its own title replaces the general one set above.
      if (!ch->title.empty() && t_Title) t_Title->text = GameTerms::Get(ch->title);
    } else if (t_UnlockLevel) {
      // With no chapter under that picture there is no level range to show, so the line is hidden
      // and the general title stays.
      t_UnlockLevel->gameObject()->SetActive(false);
    }
    saveChapterPicture =
        engine::Ref<engine::GameObject>(ChapterPictureView(def->previewChapterPic, trans_ChapterPicture));
    ProgressLinks::Get().setSkinByName(def->previewChapterPic);
  }
  newChapterRoot->set_localScale(Vector3{0, 0, 0});
  auto seq = tw::NewSequence();
  seq.Append(tw::Scale(newChapterRoot, 1.2f, 0.5f).SetEase(tw::Ease::OutQuad))
      .Insert(0.5f, tw::Scale(newChapterRoot, 1.0f, 0.2f).SetEase(tw::Ease::InQuad));
  seq.SetTarget(newChapterRoot);
}

void UIPanel_Jigsaw::OnContinue() {
  UI_Manager::InvokeRefreshEvent("", "page_Play_RefreshChapterChest");
  if (!canPointBtn) return;
  // Cleared before the calls below, so a second tap can't repeat the ad request or the hiding.
  canPointBtn = false;  // one continue per showing
  auto& links = ProgressLinks::Get();
  if (isCompleteChapter && links.tryPlayInterstitialAD) links.tryPlayInterstitialAD("finishChapter", 0);
  UISystem::Instance()->HideAllUI();
  // Comes after HideAllUI, which would otherwise take the new view down with the rest.
  if (links.showEvaluateView) links.showEvaluateView();
}

void UIPanel_Jigsaw::PlayPaperAnimation(int32_t index) {
  // Index 1 gives "sizhi1_b" for three seconds, after which sss sets "sizhi1".
  paperAnimation = "sizhi" + std::to_string(index) + "_b";
  StartCoroutine(sss(index));
}

engine::Routine UIPanel_Jigsaw::sss(int32_t index) {
  co_await engine::WaitForSeconds{3.0f};
  paperAnimation = "sizhi" + std::to_string(index);
}

engine::Routine UIPanel_Jigsaw::OnHideUI() {
  co_await UIPanelBase::OnHideUI();
  // Put back once the base class has finished hiding, so nothing jumps while the panel is on view.
  // The next showing slides both in from here, to 800 and -800.
  if (t_Episode) t_Episode->transform()->set_localPosition(Vector3{0, 1400, 0});
  if (btn_Continue) btn_Continue->transform()->set_localPosition(Vector3{0, -1400, 0});
  // Returns the card to the state OnInitUI gave it, so a reused panel does not open with the last
  // chapter's card showing.
  if (newChapterRoot) {
    newChapterRoot->set_localScale(Vector3{0, 0, 0});
    if (Transform* p = newChapterRoot->parent()) p->gameObject()->SetActive(false);
  }
}
