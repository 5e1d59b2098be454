/*
 * Shows the player a popup of rewards that are credited before anything is drawn. Open builds the
 * request, credits it and hands it to UISystem; OnShowUI then groups the rewards, fills one view
 * for each merged reward and lays the views out in a grid. The close button runs HideUI, which
 * sends the views off as flights, passes on the callback and hides the panel. Grouped rewards and
 * views are matched by index alone, so both must keep the same order from drawing to flight.
 */
#include "shell/UIPanel_ShowRewards.h"

#include <algorithm>
#include <cmath>

#include "board/model/MergeItemDefinition.h"
#include "core/AssetSystem.h"
#include "core/GameTerms.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/render/Texture.h"
#include "engine/tween/Targets.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "ui/UISystem.h"

ShowRewardsData::ShowRewardsData(const std::vector<MergeRewardItem>& rewards, std::string season_, int32_t levelType_,
                                 bool isDouble_, std::function<void()> cb_, bool is_noOpenUI_)
    : UIPanelDataBase("UIPanel_ShowRewards", UIShowLayer::TopPopup),
      rewardList(rewards),
      season(std::move(season_)),
      levelType(levelType_),
      isDouble(isDouble_),
      is_noOpenUI(is_noOpenUI_),
      cb(std::move(cb_)) {}

void UIPanel_ShowRewards::Register() {
  using engine::ScriptRegistry;
  // One name stands for both scripts, so the two must be registered together; a repeated call then
  // does nothing.
  if (ScriptRegistry::Find("UIPanel_ShowRewards")) return;
  ScriptRegistry::Register<UIPanel_ShowRewards>("UIPanel_ShowRewards")
      .Bind("textTitle", &UIPanel_ShowRewards::textTitle)
      .Bind("textContinue", &UIPanel_ShowRewards::textContinue)
      .Bind("groupTrans", &UIPanel_ShowRewards::groupTrans)
      .Bind("btnClose", &UIPanel_ShowRewards::btnClose);
  ScriptRegistry::Register<Item_Reward>("Item_Reward")
      .Bind("itemRoot", &Item_Reward::itemRoot)
      .Bind("lbl_Count", &Item_Reward::lbl_Count)
      .Bind("img_Tranx2", &Item_Reward::img_Tranx2)
      .Bind("text_x2", &Item_Reward::text_x2)
      .Bind("text_des", &Item_Reward::text_des);
}

void UIPanel_ShowRewards::Credit(ShowRewardsData& data) {
  // Without a GameManager the flag stays down, so the second call, from OnShowUI, can still credit
  // the request.
  if (data.credited || !GameManager::Exists()) return;
  // Raised before the grants, so a call that came back here during a grant would return at once.
  data.credited = true;
  GameManager* gm = GameManager::Instance();
  // Grants follow the raw list: two entries of one name are granted separately, and merging
  // affects only what is drawn and flown.
  for (const MergeRewardItem& r : data.rewardList)
    gm->GiveRewardItem(r, data.season, {0, 0, 0}, false, data.levelType, 0);
}

void UIPanel_ShowRewards::Open(const std::vector<MergeRewardItem>& rewards, const std::string& season,
                               int32_t levelType, bool isDouble, std::function<void()> cb, bool is_noOpenUI) {
  // With no rewards the callback is not run either, so a caller cannot wait for it in that case.
  if (rewards.empty()) return;
  auto data = std::make_shared<ShowRewardsData>(rewards, season, levelType, isDouble, std::move(cb), is_noOpenUI);
  // Credited and saved in this frame: a kill while the popup is up loses nothing, and the continue
  // button only flies what the player already has.
  Credit(*data);
  UISystem::Instance()->ShowUI(data, true);
}

void UIPanel_ShowRewards::OnInitUI() {
  UIPanelBase::OnInitUI();
  engine::Ref<UIPanel_ShowRewards> self(this);
  if (btnClose)
    btnClose->onClick.AddListener([self] {
      if (self) self->StartCoroutine(self->HideUI());
    });
}

engine::Routine UIPanel_ShowRewards::OnShowUI() {
  if (textTitle) textTitle->text = GameTerms::Get("Obj/Main/Tasks/Text2");
  if (textContinue) {
    textContinue->text = GameTerms::Get("Obj/Chain/DiacoverDescribe5");
    // HideUI shrinks this label to nothing, so a panel shown again has to restore its scale.
    textContinue->transform()->set_localScale({1, 1, 0});
  }
  auto* data = dynamic_cast<ShowRewardsData*>(UIPanelData.get());
  if (!data) co_return;
  // A request that reached the popup some other way is credited here, still once.
  Credit(*data);
  // Copied into the panel because HideUI runs later, from a tap, and reads its values from these
  // fields.
  season = data->season;
  levelType = data->levelType;
  isDouble = data->isDouble;
  cb = data->cb;
  is_noOpenUI = data->is_noOpenUI;
  // Grouping comes first, since the views are filled by walking the groups it builds.
  RefreshRewardData(*data);
  RefreshRewardPrefab();
  // Stays off during the opening and one second more, so a tap cannot start HideUI before the
  // player has seen the rewards.
  if (btnClose) btnClose->set_interactable(false);
  co_await UIPanelBase::OnShowUI();
  co_await engine::WaitForSeconds{1.0f};
  if (btnClose) btnClose->set_interactable(true);
}

// Fixes the order of the groups by adding an empty one ahead of the data. On the cleared list only
// Goods is added, as the else skips the second test; Currency is appended once a currency turns
// up. Without this, a list that begins with coins would put currencies first.
void UIPanel_ShowRewards::ReWardSort() {
  auto has = [this](RewardType t) {
    for (auto& [k, v] : RewardsShowDics)
      if (k == t) return true;
    return false;
  };
  if (!has(RewardType::Goods))
    RewardsShowDics.emplace_back(RewardType::Goods, std::vector<MergeRewardItem>{});
  else if (!has(RewardType::Currency))
    RewardsShowDics.emplace_back(RewardType::Currency, std::vector<MergeRewardItem>{});
}

// Finds the group or appends an empty one, so groups stand in order of creation. Use the reference
// before the next call, which may append another group and move the existing ones.
std::vector<MergeRewardItem>& UIPanel_ShowRewards::GetSingleRewardTypeDic(RewardType type) {
  for (auto& [k, v] : RewardsShowDics)
    if (k == type) return v;
  RewardsShowDics.emplace_back(type, std::vector<MergeRewardItem>{});
  return RewardsShowDics.back().second;
}

void UIPanel_ShowRewards::RefreshRewardData(const ShowRewardsData& data) {
  RewardsShowDics.clear();
  ReWardSort();
  // Entries of one name are summed within their group: 50 coins, one item and 30 coins become the
  // item under Goods and 80 coins under Currency.
  for (const MergeRewardItem& r : data.rewardList) {
    auto& group = GetSingleRewardTypeDic(r.IsCurrency() ? RewardType::Currency : RewardType::Goods);
    bool merged = false;
    for (auto& g : group)
      if (g.name == r.name) {
        g = MergeRewardItem(r.name, g.num + r.num);
        merged = true;
        break;
      }
    if (!merged) group.push_back(r);
  }
}

// Fills views by a running index that continues from one group into the next: with two goods, the
// first currency takes view 2. Views of an earlier showing are reused, and new ones are made only
// past the end or where a reference has died.
void UIPanel_ShowRewards::RefreshRewardPrefab() {
  size_t i = 0;
  for (auto& [type, group] : RewardsShowDics) {
    for (const MergeRewardItem& r : group) {
      if (i < rewardItemList.size() && rewardItemList[i]) {
        Item_Reward* view = rewardItemList[i].get();
        if (!view->gameObject()->activeSelf()) view->gameObject()->SetActive(true);
        view->SetData(r, isDouble, static_cast<int32_t>(i));
        // HideUI left the view under the top root. Unless it returns here, the layout skips it,
        // because it places only children of groupTrans.
        view->transform()->SetParent(groupTrans, false);
      } else {
        engine::GameObject* go = AssetSystem::Instance()->Instantiate("Item_Reward", groupTrans);
        Item_Reward* view = go ? go->GetComponent<Item_Reward>() : nullptr;
        if (view) {
          view->SetData(r, isDouble, static_cast<int32_t>(i));
          if (i < rewardItemList.size())
            rewardItemList[i] = view;
          else
            rewardItemList.emplace_back(view);
        } else if (i >= rewardItemList.size()) {
          // A view that could not be made still takes its index.
          rewardItemList.emplace_back();
        }
      }
      ++i;
    }
  }
  // Views left over from a longer earlier list are switched off and kept for reuse. This must
  // precede the layout, which counts active views.
  for (; i < rewardItemList.size(); ++i)
    if (rewardItemList[i]) rewardItemList[i]->gameObject()->SetActive(false);
  LayoutRewardViews();
}

namespace {
// Gap between neighbouring cells before the grid's scale is applied.
constexpr float kRewardSpacing = 30;
}

// For six cells of 150 by 150 with spacing 30 in an area of 700 by 300, four fit across, so two
// rows are needed and the columns even out to three. That block is 510 by 330, and the height
// limits the scale to 300 / 330, about 0.91.
UIPanel_ShowRewards::RewardGrid UIPanel_ShowRewards::PlanRewardGrid(int32_t count, engine::Vector2 areaSize,
                                                                    engine::Vector2 cellSize, float spacing) {
  RewardGrid grid;
  if (count <= 0 || cellSize.x <= 0 || cellSize.y <= 0) return grid;
  // A row of n cells has n - 1 gaps; adding one gap to the area makes this a plain division. At
  // least one column is kept even in an area narrower than a cell, and the scale then shrinks it.
  int32_t widest = std::max(1, static_cast<int32_t>((areaSize.x + spacing) / (cellSize.x + spacing)));
  grid.rows = (count + widest - 1) / widest;
  // Even rows: six rewards are two rows of three, not four and two.
  grid.columns = (count + grid.rows - 1) / grid.rows;
  float width = grid.columns * cellSize.x + (grid.columns - 1) * spacing;
  float height = grid.rows * cellSize.y + (grid.rows - 1) * spacing;
  // The tighter direction decides, and the 1 keeps cells from being enlarged in a roomy area.
  grid.scale = std::min({1.0f, areaSize.x / width, areaSize.y / height});
  return grid;
}

void UIPanel_ShowRewards::LayoutRewardViews() {
  auto* area = dynamic_cast<engine::RectTransform*>(groupTrans);
  if (!area) return;
  std::vector<engine::RectTransform*> shown;
  for (auto& v : rewardItemList)
    if (v && v->gameObject()->activeSelf() && v->transform()->parent() == groupTrans)
      if (auto* rect = dynamic_cast<engine::RectTransform*>(v->transform())) shown.push_back(rect);
  if (shown.empty()) return;
  // The first view's size stands for all of them, so the views are expected to share one size.
  engine::Vector2 cell = shown.front()->sizeDelta;
  engine::Rect bounds = area->rect();
  RewardGrid grid = PlanRewardGrid(static_cast<int32_t>(shown.size()), bounds.size(), cell, kRewardSpacing);
  // Scaling a view does not move it, so the distances between centres have to shrink by the same
  // factor.
  float stepX = (cell.x + kRewardSpacing) * grid.scale, stepY = (cell.y + kRewardSpacing) * grid.scale;
  for (size_t index = 0; index < shown.size(); ++index) {
    int32_t row = static_cast<int32_t>(index) / grid.columns;
    int32_t column = static_cast<int32_t>(index) % grid.columns;
    // Five views in three columns leave two in the second row. With a step of 180 the first row
    // stands at -180, 0 and 180, the second at -90 and 90.
    int32_t inRow = std::min<int32_t>(grid.columns, static_cast<int32_t>(shown.size()) - row * grid.columns);
    // Anchored at the area's centre; the last row is centred on its own.
    float x = (column - (inRow - 1) * 0.5f) * stepX;
    float y = ((grid.rows - 1) * 0.5f - row) * stepY;
    shown[index]->anchorMin = {0.5f, 0.5f};
    shown[index]->anchorMax = {0.5f, 0.5f};
    shown[index]->anchoredPosition = {x, y};
    shown[index]->set_localScale({grid.scale, grid.scale, 1});
  }
}

engine::Routine UIPanel_ShowRewards::HideUI() {
  engine::Ref<UIPanel_ShowRewards> self(this);
  // A second tap would start the flights again and pass on the callback twice.
  if (btnClose) btnClose->set_interactable(false);
  engine::Transform* top = UISystem::Instance()->topRootTran();
  std::vector<engine::Ref<engine::GameObject>> cells;
  for (auto& v : rewardItemList) {
    // Taken out of the panel, so hiding the panel does not hide views that are still flying.
    if (v && top) v->transform()->SetParent(top, true);
    // A missing view still adds an empty entry, which keeps each cell at the index of its reward.
    cells.emplace_back(v ? v->gameObject() : nullptr);
  }
  if (textContinue) engine::tween::Scale(textContinue->transform(), 0.0f, 0.3f);
  // The rewards were credited when the popup opened: only their flights remain.
  if (GameManager::Exists())
    GameManager::Instance()->FlyRewardsByPopup(RewardsShowDics, cells, levelType, cb);
  else if (cb)
    cb();
  // Longer than the label's 0.3 second shrink. The panel may be gone after the wait, hence the
  // check before hiding it.
  co_await engine::WaitForSeconds{0.5f};
  if (self) UISystem::Instance()->HideUI(self.get());
}

// --- reward view -----------------------------------------------------------------------------------

std::string Item_Reward::RewardName(const std::string& display) {
  // An item outside any chain (a chest) goes by its own name.
  if (auto def = MergeItemDefinition::Find(display))
    return GameTerms::Get(def->locKey_Chain.empty() ? def->locKey_Name : def->locKey_Chain);
  // A reused view must not keep the previous reward's name.
  static const std::pair<const char*, const char*> kCurrencyNames[] = {
      {"Icon_Reward_Exp", "Obj/Chain/EXP"},      {"Icon_Reward_Gems", "Obj/Name/Diamonds"},
      {"Icon_Reward_Coins", "Obj/Name/Coins_1"}, {"Icon_Reward_Energy", "Obj/Name/Energy"},
      {"Icon_Reward_Love", "Item/Chain/Heart"},  {"Icon_Reward_Points", "Obj/SpurLine/SpurLine1Button1"},
  };
  for (auto& [icon, term] : kCurrencyNames)
    if (display == icon) return GameTerms::Get(term);
  return "";
}

// Prepares a view for a reward, whether it is new or showed another one before. The labels are
// first detached from the old icon, then the icon is replaced, and last the labels are hung on the
// new one.
void Item_Reward::SetData(const MergeRewardItem& reward, bool isDouble, int32_t index) {
  std::string display = reward.ShowRewardPrefabName();
  if (text_des) text_des->text = RewardName(display);
  if (img_Tranx2) {
    // Starts invisible; only PlayTweenAni scales it up, and that runs only for doubled rewards.
    img_Tranx2->set_localScale({0, 0, 0});
    img_Tranx2->SetParent(transform(), false);
  }
  if (lbl_Count) lbl_Count->transform()->SetParent(transform(), false);
  // The count and the badge were children of this icon, so they must be moved out before it goes
  // or they would be destroyed with it.
  if (_itemObj) engine::Object::Destroy(_itemObj.get());
  _itemObj.reset();
  engine::Transform* iconParent = itemRoot ? itemRoot : transform();
  // Only the currencies have a display layout; a board item is drawn from its own sprite.
  engine::GameObject* icon = !display.empty() && AssetSystem::Instance()->ContainsKey(display)
                                 ? AssetSystem::Instance()->Instantiate(display, iconParent)
                                 : nullptr;
  if (!icon && !display.empty()) {
    // Board items have no display asset of their own here: their picture is the item's sprite.
    icon = engine::GameObject::CreateChild(iconParent, display, true);
    icon->rectTransform()->sizeDelta = {130, 130};
    auto* image = icon->AddComponent<engine::Image>();
    image->sprite = engine::Sprites::Load("Items[" + display + "]");
    image->preserveAspect = true;
    image->raycastTarget = false;
  }
  if (icon) {
    icon->transform()->set_localPosition({0, 10, 0});
    icon->transform()->set_localScale({1, 1, 1});
    // The resting point of the bobbing; Update adds its offset to this and not to the current
    // position, so the icon never drifts.
    startPos = icon->transform()->localPosition();
    _itemObj = icon;
    iconParent = icon->transform();
  }
  if (lbl_Count) {
    // A single reward shows no number, while three show as "x3".
    lbl_Count->text = reward.num > 1 ? "x" + std::to_string(reward.num) : "";
    lbl_Count->transform()->SetParent(iconParent, false);
  }
  if (img_Tranx2) img_Tranx2->SetParent(iconParent, false);
  is_init = true;
  // Sine and cosine are a quarter turn apart, so neighbouring views do not all move in step.
  if (engine::Random::Range(0, 100) < 50) is_sinAni = true;
  if (isDouble) StartCoroutine(PlayTweenAni(index));
}

// Badges pop up one after another: the view at index 3 waits 0.6 seconds.
engine::Routine Item_Reward::PlayTweenAni(int32_t index) {
  co_await engine::WaitForSeconds{static_cast<float>(index) * 0.2f};
  if (img_Tranx2) engine::tween::Scale(img_Tranx2, 1.0f, 0.35f).SetEase(engine::tween::Ease::InQuart);
}

// The angle advances per frame, not per second. With the default 0.03 a full swing takes about 209
// frames and reaches 2 units either way.
void Item_Reward::Update() {
  if (!is_init || !_itemObj) return;
  radian += perRadian;
  float off = radius * (is_sinAni ? std::sin(radian) : std::cos(radian));
  _itemObj->transform()->set_localPosition({startPos.x, startPos.y + off, startPos.z});
}
