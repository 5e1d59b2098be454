/*
 * Shows a wall of apps as a scrolling carousel with page markers, and opens the centred app when
 * it is tapped. OnShowUI turns the system's promotion infos into entries, the scroll view builds
 * one cell and one marker for each, and a scroll position counted in entries is converted to a 0
 * to 1 time that places and scales every cell. Cells reach the scroll view through a shared
 * Context, which holds the selected index, the package names and the click callback. UpdateData
 * has to run before SelectCell, because the index is checked against the stored entries.
 */
#include "promo/UIPanel_CrossPromotionAD.h"

#include <algorithm>
#include <cmath>

#include "core/GameTerms.h"
#include "core/RemoteTextureSystem.h"
#include "core/SystemMonoEvent.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/tween/Tween.h"
#include "engine/tween/UiTargets.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "promo/CrossPromotionADSystem.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "ui/UISystem.h"

namespace {
using Torvel::Common::RemoteTextureSystem;

// Searching resumes behind the inserted text, so a replacement that itself contains the searched
// text is not expanded again. The searched text must not be empty.
std::string Replace(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}
}  // namespace

// Computes the pose directly from the time; a state name other than stateName leaves the cell
// untouched. With the default spread and side scale, time 0.75 gives side 0.5, so x is 350 and the
// scale is 1 - 0.3 * 0.5 = 0.85.
void CarouselScrollAnimator::Play(const std::string& state, int32_t, float time) {
  if (state != stateName) return;
  normalizedTime = time;
  float side = std::clamp((time - 0.5f) * 2, -1.0f, 1.0f);  // -1 .. 1
  auto* t = transform();
  engine::Vector3 p = t->localPosition();
  p.x = side * spread;
  t->set_localPosition(p);
  float s = 1 - (1 - sideScale) * std::fabs(side);
  t->set_localScale({s, s, 1});
}

// --- cells -------------------------------------------------------------------------------------------

void Cell_CrossPromotionAD::Initialize() {
  if (!button) return;
  engine::Ref<Cell_CrossPromotionAD> self(this);
  // Index and context are read at the time of the click, not captured here, so the listener
  // follows whatever the cell holds by then.
  button->onClick.AddListener([self] {
    if (self && self->context && self->context->OnCellClicked) self->context->OnCellClicked(self->Index);
  });
}

void Cell_CrossPromotionAD::UpdateContent(const ItemData_CrossPromotionAD& entry) {
  // A cell that already shows this picture is left alone, which avoids a blank flash and a second
  // load when the same entries are supplied again.
  if (!imagePath.empty() && imagePath == entry.Path) return;
  // Fully transparent until the new picture arrives, so the previous app's picture is not seen
  // under the new entry.
  if (image) image->color = engine::Color(0, 0, 0, 0);
  engine::Ref<Cell_CrossPromotionAD> self(this);
  int32_t index = Index;
  std::string url = entry.Path;
  RemoteTextureSystem::LoadTextureAsync(
      url,
      [self, index, url](std::shared_ptr<engine::Texture2D> tex) {
        // A cell reused for another app meanwhile keeps its new picture.
        if (!self || self->Index != index || !self->image || !tex) return;
        // Recorded only once a texture has arrived; after a failed load the path still differs,
        // and the next UpdateContent for that entry asks for it again.
        self->imagePath = url;
        self->image->sprite = RemoteTextureSystem::Texture2DToSprite(tex);
        self->image->color = engine::Color::white();
      },
      nullptr);
}

// The position is stored even when the animator cannot play, which lets OnEnable apply it later.
// The speed is set to 0 because the scroll position alone drives the pose.
void Cell_CrossPromotionAD::UpdatePosition(float position) {
  currentPosition = position;
  if (animator && animator->enabled() && animator->gameObject()->activeInHierarchy())
    animator->Play(kScrollState, -1, position);
  if (animator) animator->speed = 0;
}

// Play is skipped while the object is inactive, so the last stored position is applied again here.
void Cell_CrossPromotionAD::OnEnable() {
  UpdatePosition(currentPosition);
}

void UI_CrossPromotionAD_Tab::ShowGO(bool show) {
  if (showGO) showGO->SetActive(show);
  if (hideGO) hideGO->SetActive(!show);
}

// --- carousel ----------------------------------------------------------------------------------------

void ScrollView_CrossPromotionAD::Initialize() {
  // UpdateData calls this each time; the flag keeps the setup to a single run.
  if (initialized_) return;
  initialized_ = true;
  Context.OnCellClicked = [this](int32_t i) { ClickSelectCell(i); };
  if (cellPrefab) cellPrefab->SetActive(false);
  if (tabPrefab) tabPrefab->SetActive(false);
}

void ScrollView_CrossPromotionAD::UpdateData(const std::vector<ItemData_CrossPromotionAD>& entries) {
  Initialize();
  items_ = entries;
  Context.AllPackages.clear();
  for (const auto& e : entries) Context.AllPackages.push_back(e.Package);
  // Cells: one per entry, reused where they exist.
  while (cells_.size() > entries.size()) {
    // The entry is popped even if its cell is already gone, otherwise the loop would not end.
    if (cells_.back()) engine::Object::DestroyImmediate(cells_.back()->gameObject());
    cells_.pop_back();
  }
  engine::Transform* parent = cellGroup ? cellGroup : transform();
  while (cells_.size() < entries.size() && cellPrefab) {
    auto* go = engine::GameObject::Instantiate(*cellPrefab, parent);
    go->SetActive(true);
    auto* cell = go->GetComponent<Cell_CrossPromotionAD>();
    // Without the component cells_ would not grow and the loop would instantiate forever.
    if (!cell) break;
    // The cell keeps a plain pointer into this scroll view, so the view has to stay in place as
    // long as its cells use it.
    cell->context = &Context;
    // Cells are added and removed only at the end, so Index stays equal to the position in cells_
    // and in the package list.
    cell->Index = static_cast<int32_t>(cells_.size());
    cell->Initialize();
    cells_.emplace_back(cell);
  }
  for (size_t i = 0; i < cells_.size(); ++i)
    if (cells_[i]) cells_[i]->UpdateContent(items_[i]);
  // Markers: the old ones are reused in order, the rest made or destroyed.
  std::vector<engine::Ref<UI_CrossPromotionAD_Tab>> old = std::move(Context.AllTabs);
  // A moved-from vector has no guaranteed content, so it is cleared before being filled again.
  Context.AllTabs.clear();
  // Counts the old markers already consumed, including destroyed ones that were skipped. Going
  // from five live markers to three entries reuses the first three and leaves two for the last
  // loop to destroy.
  size_t reused = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    UI_CrossPromotionAD_Tab* tab = nullptr;
    while (!tab && reused < old.size()) tab = old[reused++].get();
    if (tab) {
      // Moving each reused marker to the end in turn keeps the sibling order the same as the entry
      // order, with new markers following behind.
      tab->transform()->SetAsLastSibling();
    } else if (tabPrefab && tabGroup) {
      auto* go = engine::GameObject::Instantiate(*tabPrefab, tabGroup);
      go->SetActive(true);
      tab = go->GetComponent<UI_CrossPromotionAD_Tab>();
    }
    if (tab) Context.AllTabs.emplace_back(tab);
  }
  for (; reused < old.size(); ++reused)
    if (old[reused]) engine::Object::DestroyImmediate(old[reused]->gameObject());
  SetScrollPosition(scrollPosition);
}

// Places every cell relative to the given position. At position 0 the first cell gets 0.5, the
// second 0.75 and the third 1; cells further away are clamped and rest at the edge with the third.
void ScrollView_CrossPromotionAD::SetScrollPosition(float position) {
  scrollPosition = position;
  for (size_t i = 0; i < cells_.size(); ++i) {
    if (!cells_[i]) continue;
    // 0.5 is the centre; one entry away is a quarter of the state.
    float t = 0.5f + (static_cast<float>(i) - position) * 0.25f;
    cells_[i]->UpdatePosition(std::clamp(t, 0.0f, 1.0f));
  }
}

// The selection changes at once while the scroll follows over 0.35 seconds, so a tap during the
// movement already counts for the new index. Out-of-range and already selected indexes are
// ignored.
void ScrollView_CrossPromotionAD::SelectCell(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(items_.size()) || index == Context.SelectedIndex) return;
  UpdateSelection(index);
  engine::Ref<ScrollView_CrossPromotionAD> self(this);
  engine::tween::To([self] { return self ? self->scrollPosition : 0.0f; },
                    [self](float v) {
                      if (self) self->SetScrollPosition(v);
                    },
                    static_cast<float>(index), 0.35f)
      .SetEase(engine::tween::Ease::OutCubic)
      .SetTarget(this);
}

void ScrollView_CrossPromotionAD::UpdateSelection(int32_t index) {
  if (index == Context.SelectedIndex) return;
  Context.SelectedIndex = index;
  SetScrollPosition(scrollPosition);
  for (size_t i = 0; i < Context.AllTabs.size(); ++i)
    if (Context.AllTabs[i]) Context.AllTabs[i]->ShowGO(static_cast<int32_t>(i) == index);
}

void ScrollView_CrossPromotionAD::ClickSelectCell(int32_t index) {
  // Only the selected cell reacts; a tap on a side cell does nothing. The range check also covers
  // the initial index of -1.
  if (index != Context.SelectedIndex || index < 0 || index >= static_cast<int32_t>(Context.AllPackages.size())) return;
  if (auto* sdk = Torvel::NuvaSdk::Instance()) sdk->GetApp(Context.AllPackages[index]);
}

// --- panel -------------------------------------------------------------------------------------------

void UIPanel_CrossPromotionAD::OnInitUI() {
  UIPanelBase::OnInitUI();
  engine::Ref<UIPanel_CrossPromotionAD> self(this);
  if (btn_close)
    btn_close->onClick.AddListener([self] {
      // Called whether or not the panel still exists; only hiding needs the panel itself.
      CrossPromotionADSystem::Instance().ShowFinish();
      if (self) UISystem::Instance()->HideUI(self.get());
    });
}

engine::Routine UIPanel_CrossPromotionAD::OnShowUI() {
  std::vector<ItemData_CrossPromotionAD> entries;
  if (auto& infos = CrossPromotionADSystem::Instance().CrossPromotionADInfos)
    for (const auto& i : *infos) entries.emplace_back(i.image, i.package_name);
  if (scrollView) {
    scrollView->UpdateData(entries);
    scrollView->SelectCell(0);
  }
  // Both closing widgets are hidden before the base show is awaited, so neither is visible until
  // the countdown turns it on.
  if (btn_close) btn_close->gameObject()->SetActive(false);
  if (txt_close) txt_close->gameObject()->SetActive(false);
  co_await UIPanelBase::OnShowUI();
  // The countdown runs on the shared host object rather than on this panel, which is why it has to
  // check that the panel is still alive.
  if (auto* host = Torvel::Common::SystemMonoEvent::Instance()) host->StartCoroutine(CloseCountdown());
}

// Shows 5, 4, 3, 2, 1 for one second each, then swaps the text for the close button. The panel may
// be destroyed during a wait, so the reference is tested before members are touched again.
engine::Routine UIPanel_CrossPromotionAD::CloseCountdown() {
  engine::Ref<UIPanel_CrossPromotionAD> self(this);
  if (self && txt_close) txt_close->gameObject()->SetActive(true);
  for (int32_t left = 5; left >= 1; --left) {
    if (!self) co_return;
    if (txt_close) txt_close->text = Replace(GameTerms::Get("Obj/Desc/CloseAD"), "{0}", std::to_string(left));
    co_await engine::WaitForSeconds{1.0f};
  }
  if (!self) co_return;
  if (txt_close) txt_close->gameObject()->SetActive(false);
  if (btn_close) {
    btn_close->gameObject()->SetActive(true);
    if (auto* img = btn_close->gameObject()->GetComponent<engine::Image>()) {
      // Starts invisible so that the fade to full alpha has something to raise; the button object
      // is already active during those 0.3 seconds.
      img->color = engine::Color(1, 1, 1, 0);
      engine::tween::Fade(img, 1, 0.3f);
    }
  }
}
