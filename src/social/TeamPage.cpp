// Sections:
//   locked and offline views
//   team lists
//   creation
//   the not-joined view
//   team info and members
//   the chat
//   the page
//   energy for claimed helps
//   scripts

#include "social/TeamPage.h"

#include <algorithm>

#include "core/AssetSystem.h"
#include "core/GameTerms.h"
#include "core/MergeRewardItem.h"
#include "core/Resettable.h"
#include "core/TimerSystem.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/assets/Assets.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/UiTargets.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RecycleListView.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "game/Currencies.h"
#include "game/GameManager.h"
#include "game/MyTimer.h"
#include "game/PlayerData.h"
#include "game/TimeManager.h"
#include "progress/TaskGoalsManager.h"
#include "sdk/SaveUtils.h"
#include "social/GoAction.h"
#include "social/TeamPopups.h"
#include "ui/TextTipSystem.h"
#include "ui/UINeighbours.h"
#include "ui/UISystem.h"
#include "ui/UI_InputText.h"
#include "ui/UI_TextTip.h"

using namespace Torvel::League;
using Torvel::Chat::ChatMsg_Helps;
using Torvel::Chat::ChatMsg_Text;
using Torvel::Chat::ChatMsgPtr;

namespace {
LeagueManager* M() {
  return LeagueManager::Instance();
}
std::string T(const char* term) {
  return GameTerms::Get(term);
}
// Labels are bound from the layout and may be missing, so a null one is skipped here and the
// callers need no tests.
void Set(engine::Text* t, const std::string& s) {
  if (t) t->text = s;
}
// A text a player typed (a name, a team's name or description, a chat line): shown as typed, its
// tags never read as markup.
void SetPlain(engine::Text* t, const std::string& s) {
  if (!t) return;
  t->supportRichText = false;
  t->text = s;
}
// A player's name cut to its row with "...", shown as typed.
void SetName(engine::Text* t, const std::string& name, float width = 450, float height = 100) {
  if (!t) return;
  t->supportRichText = false;
  t->text = GameManager::LimitStringLengthWithTextGenerator(name, t, width, height);
}
void Show(engine::GameObject* g, bool on) {
  // Skips the switch when the object's own flag already matches, so repeated refreshes do not
  // switch objects again. activeSelf ignores hidden parents.
  if (g && g->activeSelf() != on) g->SetActive(on);
}
void Show(engine::Component* c, bool on) {
  if (c) Show(c->gameObject(), on);
}
// Listeners add up and do not replace one another, so this belongs in code that runs once per
// object.
template <class F>
void OnClick(engine::Button* b, F f) {
  if (b) b->onClick.AddListener(f);
}
void Tip(const std::string& text) {
  TextTipSystem::Instance()->ShowTip(UI_TextTip::PartPoint({0, 0.1f, 0}), text, TextTipColorType::Yellow);
}
// Without a player record the answer is NoLeague. Views that must not mistake missing data for
// being teamless test leaguePlayerData first.
LeaguePlayerState State() {
  auto& p = M()->leaguePlayerData;
  return p ? p->JoinState() : LeaguePlayerState::NoLeague;
}
// Empty when the id is not known. Code comparing it with an optional id must also check that the
// id is set, or two unknown ids would count as equal.
std::string MyUid() {
  auto& p = M()->leaguePlayerData;
  return p && p->FirebaseID ? *p->FirebaseID : "";
}
// Rows come from one prefab per list, reused by the recycling view.
engine::GameObject* MakeCell(const char* prefab, engine::ScrollRect* scroll, engine::GameObject* reuse) {
  // A reused row comes back as it was, so SetData has to fill it again. The result can be null,
  // which the callers test.
  if (reuse) return reuse;
  return AssetSystem::Instance()->Instantiate(prefab, scroll && scroll->content ? scroll->content : nullptr);
}
}  // namespace

// Accepts "flag_" followed by 1 to 7 digits: "flag_1" has the minimum of 6 characters and
// "flag_1234567" the maximum of 12. Flag names come with team records and pass this test before
// the atlas is asked.
bool IsFlagName(const std::string& flag) {
  if (flag.size() < 6 || flag.size() > 12 || flag.rfind("flag_", 0) != 0) return false;
  return std::all_of(flag.begin() + 5, flag.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

namespace {
// The flags atlas, loaded on the first flag shown and kept.
struct FlagAtlasState {
  std::shared_ptr<engine::assets::SpriteAtlas> atlas;
  bool registered = false;
};
FlagAtlasState& FlagAtlas() {
  static FlagAtlasState s;
  core::EnsureReset(&s, s.registered, [] { FlagAtlas().atlas.reset(); });
  return s;
}
}  // namespace

// Returns false and leaves the picture as it is when the image is missing, the name has the wrong
// form or the atlas has no such sprite. OnFlagChosen relies on this to keep the flag shown and the
// flag sent the same.
bool SetTeamFlag(engine::Image* img, const std::string& flag) {
  if (!img || !IsFlagName(flag)) return false;
  auto& s = FlagAtlas();
  if (!s.atlas) {
    auto h = engine::assets::Loader::LoadAssetAsync<engine::assets::SpriteAtlas>("FlagsAtlas");
    // Blocks until the atlas is loaded, so the first flag shown bears the cost. If the load gives
    // nothing, the next call tries again.
    h.WaitForCompletion();
    // The shared result is taken before the handle is released, so the atlas stays held after the
    // handle is gone.
    s.atlas = h.SharedResult();
    engine::assets::Loader::Release(h);
  }
  auto pic = s.atlas ? s.atlas->GetSprite(flag) : nullptr;
  if (!pic) return false;
  img->sprite = pic;
  return true;
}

// --- locked and offline views -----------------------------------------------------------------------

std::function<void()>& LeagueLock::playerJoinUI() {
  // A single slot for one handler, as are the other static callbacks here. Page_League::Start
  // fills it, and callers test it because it is empty before that.
  static std::function<void()> f;
  return f;
}
void LeagueLock::LeagueInit() {
  // The lock covers two cases: teams are not open yet, or they are open but the guide is still
  // waiting for the player to press Join.
  gameObject()->SetActive(!M()->IsOpenLeague() || M()->isInGuide);
  RefreshUI();
}
// One of two buttons shows: the level button while teams are closed, the Join button once they are
// open.
void LeagueLock::RefreshUI() {
  const bool open = M()->IsOpenLeague();
  Show(btnLevel, !open);
  Show(btnJoin, open);
  Set(txtJoin, T("Obj/Team/Join"));
  Set(txtTitle, T("Obj/Team/Title"));
  Set(txtRewardTip, T("Obj/Team/WillJoin"));
  Set(txtUnLockTip, GameTerms::Format("Obj/Team/JoinCondition", std::to_string(LeagueManager::UnLockLevel)));
}
void LeagueLock::Start() {
  OnClick(btnJoin, [] {
    // Must come before the refresh, since Page_League::RefreshUI keeps showing the lock while
    // isInGuide is set.
    M()->isInGuide = false;
    if (playerJoinUI()) playerJoinUI()();
  });
}
void GoNoWifi::RefreshUI() {
  Set(textNoWifi, T("Obj/Team/Connectiontitle"));
  Set(textNoWifiTip, T("Obj/Team/Connectioncontent"));
}

// --- team lists ----------------------------------------------------------------------------------------

std::function<void(LeaguePtr)>& ItemUnion::viewAction() {
  static std::function<void(LeaguePtr)> f;
  return f;
}
void ItemUnion::SetData(const LeaguePtr& team) {
  // Stored before the null test, so the View button acts on what the row was last given.
  data = team;
  if (!team) return;
  SetName(txtTribalName, team->LeagueName);
  Set(txtTribalCapacity, T("Obj/Team/Capacity"));
  SetTeamFlag(imgBanner, team->LeagueFlag);
  // A team without a member list shows as "0/50".
  Set(txtNumber, std::to_string(team->Members ? team->Members->size() : 0) + "/50");
  Set(txtView, T("Obj/Team/View"));
}
void ItemUnion::Start() {
  // Click handlers hold a Ref and test it, as the row may be gone by the time they run. The team
  // is read at the press, so a reused row opens the one it shows at that moment.
  engine::Ref<ItemUnion> self(this);
  OnClick(btnView, [self] {
    if (self && viewAction()) viewAction()(self->data);
  });
}

// The list view pulls its rows through three functions: how many there are, how high each one is
// and what fills it. They read _data at the time of the call, so new rows need just a new _data
// and a reload.
void UnionManager::Awake() {
  list_ = gameObject()->GetComponent<engine::RecycleListView>();
  // Added in code when the layout does not carry one.
  if (!list_) list_ = gameObject()->AddComponent<engine::RecycleListView>();
  list_->scroll = gameObject()->GetComponent<engine::ScrollRect>();
  list_->spacing = 10;
  list_->count = [this] { return static_cast<int32_t>(_data.size()); };
  list_->size = [](int32_t) { return 172.0f; };
  list_->cell = [this](int32_t i, engine::GameObject* reuse) {
    engine::GameObject* go = MakeCell("ItemUnion", list_->scroll, reuse);
    if (!go) return go;
    go->set_name("Cell_" + std::to_string(i));
    if (auto* c = go->GetComponent<ItemUnion>()) c->SetData(_data[static_cast<size_t>(i)]);
    return go;
  };
  // Rows given before the list woke (its view still hidden) are shown now.
  if (!_data.empty()) list_->Reload(false);
}
// May be called before Awake, while list_ is still null; the rows then wait in _data until Awake
// shows them.
void UnionManager::InitData(std::vector<LeaguePtr> list) {
  _data = std::move(list);
  if (list_) list_->Reload(false);
}

std::function<void(LeaguePtr)>& LeagueUnJoin_join::viewAction() {
  static std::function<void(LeaguePtr)> f;
  return f;
}
void LeagueUnJoin_join::Start() {
  // Listeners add up, so a second Start without this guard would send each cancel request twice.
  if (started_) return;
  started_ = true;
  OnClick(btnView, [] {
    if (viewAction()) viewAction()(M()->otherLeagueData);
  });
  engine::Ref<LeagueUnJoin_join> self(this);
  // The pending card and the list are drawn again after the cancel succeeded; a failure leaves the
  // view as it was.
  OnClick(btnRetrieve, [self] {
    M()->CancelJoinLeague(
        [self] {
          if (self) self->RefreshJoinUI();
        },
        nullptr);
  });
}
void LeagueUnJoin_join::RefreshText() {
  Show(goNoResult, false);
  Set(txtSendTipTitle, T("Obj/Team/JoinRequest"));
  Set(txtRequstRefuse, T("Obj/Team/JoinRefuse"));
  if (auto& other = M()->otherLeagueData) {
    // An empty name keeps the text already shown.
    if (!other->LeagueName.empty()) SetName(txtTribalName, other->LeagueName);
    SetTeamFlag(imgBanner, other->LeagueFlag);
  }
}
// Fits the view to a pending or refused request: the list starts 240 lower to make room for the
// card, or at 0 when there is no request.
void LeagueUnJoin_join::CheckUnionScrollPos() {
  // Room for the pending request's card above the list.
  if (unionScroll)
    if (auto* rt = unionScroll->gameObject()->rectTransform())
      rt->set_offsetMax({rt->offsetMax().x, M()->IsWaitOrReject() ? -240.0f : 0.0f});
  // A refusal swaps the card's two buttons for the refusal text, as there is nothing left to
  // cancel or look at.
  const bool reject = M()->leaguePlayerData && M()->leaguePlayerData->AcceptState() == AcceptResultState::Reject;
  Show(btnRetrieve, !reject);
  Show(btnView, !reject);
  Show(txtRequstRefuse, reject);
  // The client acknowledges a refusal.
  if (reject) M()->ProcessJoinCallBackLeagueAsync(nullptr, nullptr);
}
// Draws the request card and then asks for recommended teams. The card shows for a waiting request
// and for a refused one.
void LeagueUnJoin_join::RefreshJoinUI() {
  Show(goSended, M()->IsWaitOrReject());
  RefreshText();
  CheckUnionScrollPos();
  // A hidden view asks the server for nothing, so callers have to show it before they call this.
  if (!gameObject()->activeInHierarchy()) return;
  engine::Ref<LeagueUnJoin_join> self(this);
  M()->GetRecommendLeague(
      [self](std::vector<LeaguePtr> list) {
        if (self && self->unionScroll) self->unionScroll->InitData(std::move(list));
      },
      nullptr);
}
// Fills the list with the teams found for a name. It sends the request whether or not the view is
// visible.
void LeagueUnJoin_join::RefreshSearchUI(const std::string& name) {
  Show(goSended, State() == LeaguePlayerState::WaitForJoin);
  RefreshText();
  CheckUnionScrollPos();
  engine::Ref<LeagueUnJoin_join> self(this);
  M()->SearchLeague(
      name,
      [self](std::vector<LeaguePtr> list) {
        if (!self) return;
        // The test has to come before the next line, which moves the list away.
        Show(self->goNoResult, list.empty());
        if (self->unionScroll) self->unionScroll->InitData(std::move(list));
      },
      nullptr);
}

// --- creation -----------------------------------------------------------------------------------------

std::function<void()>& LeagueUnJoin_create::createLeagueSuccess() {
  static std::function<void()> f;
  return f;
}
// Steps down to the next lower multiple of ten, never below 0: 25 gives 20, 30 gives 20, and 10 or
// less gives 0.
int32_t LeagueUnJoin_create::LevelLeft(int32_t v) {
  if (v <= 10) return 0;
  if (v % 10 != 0) return v / 10 * 10;
  return v - 10;
}
// Steps up by ten and ends at index, the player's own level. With index 47, 30 gives 40, 40 gives
// 47, and 47 stays.
int32_t LeagueUnJoin_create::LevelRight(int32_t v, int32_t index, bool& atMax) {
  // Judged on the value before the step, so the tip about the maximum comes with the press that
  // changes nothing and not with the one that reaches the top.
  atMax = v >= index;
  return v < index - 10 ? v + 10 : index;
}
// From 3 to 15 ASCII letters and digits. The test for c below 128 keeps out bytes of multi-byte
// characters whatever the locale says, and spaces are refused too.
bool LeagueUnJoin_create::ValidTeamName(const std::string& name) {
  return name.size() >= 3 && name.size() <= 15 &&
         std::all_of(name.begin(), name.end(), [](unsigned char c) { return c < 128 && std::isalnum(c); });
}
// A bad name flashes the field but blocks nothing; OnCreate does the refusing when the button is
// pressed.
void LeagueUnJoin_create::OnNameEndEdit(const std::string& name) {
  if (ValidTeamName(name) || !teamNameBG) return;
  namespace tw = engine::tween;
  // A flash already running starts over from white.
  flash_.Kill();
  teamNameBG->color = engine::Color{1, 1, 1, 1};
  auto seq = tw::NewSequence();
  seq.Append(tw::Colour(teamNameBG, engine::Color{1, 0, 0, 1}, 0.2f))
      .Append(tw::Colour(teamNameBG, engine::Color{1, 1, 1, 1}, 0.2f));
  // White to red and back takes 0.4 seconds and runs twice, 0.8 seconds in all.
  seq.SetLoops(2).SetTarget(teamNameBG);
  flash_ = seq;
}
// Puts the form back to an open team with no required level and empty fields. The indexes and
// their labels have to change together. The chosen flag is kept.
void LeagueUnJoin_create::RefreshCreateUI() {
  controlTeamTypeIndex = 0;
  controlRequiredLevel = 0;
  if (inputName) inputName->set_text("");
  if (inputDescription) inputDescription->set_text("");
  Set(txtTeamTypeContent, T("Obj/Team/TypeOpen"));
  Set(txtRequiredLevel, "0");
  Set(txtCreate, T("Obj/Team/Create"));
  Set(txtTeamType, T("Obj/Team/Type"));
  Set(txtTeamRequired, T("Obj/Team/RequiredLevel"));
  Set(txtTeamLogo, T("Obj/Team/Logo"));
  Set(txtChoose, T("Obj/Team/ChooseLogo"));
}
void LeagueUnJoin_create::Start() {
  engine::Ref<LeagueUnJoin_create> self(this);
  auto type = [self](int d) {
    if (!self) return;
    // The index runs freely in both directions and just its parity counts: 0 and 2 are open, 1 and
    // -1 are private, since -1 % 2 is -1 and so not zero.
    self->controlTeamTypeIndex += d;
    Set(self->txtTeamTypeContent, T(self->controlTeamTypeIndex % 2 ? "Obj/Team/TypePrivate" : "Obj/Team/TypeOpen"));
  };
  OnClick(btnTypeLeft, [type] { type(-1); });
  OnClick(btnTypeRight, [type] { type(1); });
  OnClick(btnLevelLeft, [self] {
    if (!self) return;
    self->controlRequiredLevel = LevelLeft(self->controlRequiredLevel);
    Set(self->txtRequiredLevel, std::to_string(self->controlRequiredLevel));
  });
  OnClick(btnLevelRight, [self] {
    if (!self) return;
    bool atMax = false;
    // The player's current level is the upper limit, so a founder cannot ask for more than they
    // have reached.
    self->controlRequiredLevel =
        LevelRight(self->controlRequiredLevel, TaskGoalsManager::Instance()->curLevelIndex, atMax);
    if (atMax) Tip(T("Obj/Team/RequiredMaxLevel"));
    Set(self->txtRequiredLevel, std::to_string(self->controlRequiredLevel));
  });
  OnClick(btnCreate, [self] {
    if (self) self->OnCreate();
  });
  if (inputName)
    inputName->onEndEdit.AddListener([self](const std::string& name) {
      if (self) self->OnNameEndEdit(name);
    });
  OnClick(btnChoose, [] {
    UINeighbours::PlayEffect(&AudioClipSO::Button);
    if (auto* ui = UISystem::Instance())
      ui->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_ChooseLeagueFlag", UIShowLayer::Popup));
  });
  // The flag popup reports a number through this event; OnFlagChosen turns it into a flag name.
  chosen_ = UIPanel_ChooseLeagueFlag::chooseFlagAct().Add([self](int32_t n) {
    if (self) self->OnFlagChosen(n);
  });
  SetTeamFlag(imgTeamLogo, flag);
}
void LeagueUnJoin_create::OnFlagChosen(int32_t number) {
  const std::string name = "flag_" + std::to_string(number);
  // A flag the atlas lacks leaves the one shown, and so the one sent.
  if (SetTeamFlag(imgTeamLogo, name)) flag = name;
}
// Checks length, characters and gems in this order and stops at the first that fails. Nothing is
// sent until all three pass.
void LeagueUnJoin_create::OnCreate() {
  const std::string name = inputName ? inputName->text() : "";
  // The rule of ValidTeamName is split in two here, so that each fault gets its own tip.
  if (name.size() < 3 || name.size() > 15) return Tip(T("Obj/Team/CreatlengthTip"));
  if (!std::all_of(name.begin(), name.end(), [](unsigned char c) { return c < 128 && std::isalnum(c); }))
    return Tip(T("Obj/Team/CreatLimitTip"));
  // Makes sure the price can be paid; the gems themselves are taken in the success callback, so a
  // refused team costs nothing.
  if (Currencies::Gems() < 50) return Currencies::NotEnoughCoinsOrGems(CurrencyID::Gems);
  // Filled by position in the order of the struct's fields. The third value, the language, is sent
  // empty, and a flag name of the wrong form becomes "flag_1".
  CreateCloudFuncParams p{name,
                          IsFlagName(flag) ? flag : "flag_1",
                          std::string(),
                          std::string(controlTeamTypeIndex % 2 ? "private" : "public"),
                          inputDescription ? inputDescription->text() : "",
                          50,
                          controlRequiredLevel};
  M()->CreateLeague(
      p,
      [] {
        // Spent only once the team exists.
        Currencies::Spend(CurrencyID::Gems, 50, "createLeague");
        if (createLeagueSuccess()) createLeagueSuccess()();
      },
      [](const std::string& error) {
        // Every refusal says why, or at least that nothing was made.
        if (error == "same_name")
          Tip(T("Obj/Team/CreatSameName"));
        else if (error == "bad_name")
          Tip(T("Obj/Team/CreatLimitTip"));
        else
          Tip(T("Obj/Team/CreatFail"));
      });
}

// --- the not-joined view -----------------------------------------------------------------------------

void LeagueUnJoin::LeagueInit() {
  // State() would answer NoLeague without a record and bring this view up before the player's data
  // is known.
  if (!M()->leaguePlayerData) return;
  const auto s = State();
  // Shown for a player without a team, with or without a pending request. LeagueJoined makes the
  // opposite choice, so the two views do not show together.
  gameObject()->SetActive(s == LeaguePlayerState::NoLeague || s == LeaguePlayerState::WaitForJoin);
  if (gameObject()->activeSelf()) ShowTab(0);
}
// Follows a change of team while the page is open. It differs from LeagueInit in that the view can
// slide in and stays out while the team info is on screen.
void LeagueUnJoin::RefreshUI() {
  if (!M()->leaguePlayerData) return;
  const auto s = State();
  if (s == LeaguePlayerState::NoLeague || s == LeaguePlayerState::WaitForJoin) {
    // Out of a team while the page shows: the view comes in unless the team info covers it.
    if (!gameObject()->activeInHierarchy() && !M()->IsInLeagueInfo) {
      if (auto* slide = GetComponent<GoAction>())
        slide->VerticalInAction();
      else
        gameObject()->SetActive(true);
    }
    ShowTab(0);
  } else if (gameObject()->activeInHierarchy()) {
    gameObject()->SetActive(false);
  }
}
// Switches to join (0), search (1) or create (2) and resets what the tabs hold: the search text
// and the creation form are emptied at each switch.
void LeagueUnJoin::ShowTab(int32_t tab) {
  page = tab;
  Show(goJoin, tab == 0);
  Show(goSearch, tab == 1);
  Show(goCreate, tab == 2);
  if (inputSearch) inputSearch->set_text("");
  Set(txtTitleJoin, T("Obj/Team/Join"));
  Set(txtTitleSearch, T("Obj/Team/Search"));
  Set(txtTitleCreate, T("Obj/Team/Create"));
  // Before any search the tab offers the recommended teams.
  Show(searched, false);
  Show(goNoSearch, true);
  Set(txtSuggests, T("Obj/Team/Recommend"));
  if (create) create->RefreshCreateUI();
  // Recommended teams are asked for when the join tab opens; the other tabs send no request by
  // themselves.
  if (tab == 0 && join) join->RefreshJoinUI();
}
void LeagueUnJoin::Start() {
  engine::Ref<LeagueUnJoin> self(this);
  OnClick(btnTabJoin, [self] {
    if (self) self->ShowTab(0);
  });
  OnClick(btnTabSearch, [self] {
    if (self) self->ShowTab(1);
  });
  OnClick(btnTabCreate, [self] {
    if (self) self->ShowTab(2);
  });
  OnClick(btnSearch, [self] {
    if (!self || !self->searched) return;
    Show(self->goNoSearch, false);
    // The results view is made visible first, then filled.
    Show(self->searched, true);
    self->searched->RefreshSearchUI(self->inputSearch ? self->inputSearch->text() : "");
  });
  OnClick(btnSearchUnionList, [self] {
    if (!self || !self->searched) return;
    Show(self->goNoSearch, false);
    // Has to come before RefreshJoinUI, which returns without asking for teams while its view is
    // hidden. Here the results view lists recommended teams instead of search results.
    Show(self->searched, true);
    self->searched->RefreshJoinUI();
  });
}

// --- team info and members ------------------------------------------------------------------------------

std::function<void(std::shared_ptr<LeagueMemberData>, engine::Vector3)>& itemMember::clickShowTipEvent() {
  static std::function<void(std::shared_ptr<LeagueMemberData>, engine::Vector3)> f;
  return f;
}
void itemMember::Start() {
  engine::Ref<itemMember> self(this);
  OnClick(btnTip, [self] {
    if (!self || !self->_data) return;
    // A reference to the manager's current team, so the leader test uses the state at the press
    // and not that of when the row was filled.
    auto& team = M()->leagueData;
    // Only the leader opens a member's tip, and never on the leader.
    if (!team || team->LeaderFirebaseID != MyUid() || self->_data->IsLeader || State() != LeaguePlayerState::InLeague)
      return;
    // The row's position goes along so that the tip can open beside it.
    if (clickShowTipEvent()) clickShowTipEvent()(self->_data, self->transform()->position());
  });
}
void itemMember::SetData(const std::shared_ptr<LeagueMemberData>& m) {
  _data = m;
  if (!m) return;
  Set(txtRanking, std::to_string(m->OrderIndex));
  // The player's own row (by name, as the player record gives it) is green.
  auto& me = M()->leaguePlayerData;
  // Both names must be set; two missing names do not make a row the player's own.
  const bool mine = me && me->PlayerName && m->PlayerName && *me->PlayerName == *m->PlayerName;
  // Both colours are set each time, since a reused row may still be green from the member it
  // showed before.
  if (auto* bg = GetComponent<engine::Image>())
    bg->color = mine ? engine::Color(0.87f, 0.95f, 0.82f, 1) : engine::Color(1, 1, 1, 1);
  SetName(txtMemberName, m->PlayerName.value_or(""));
  Show(txtLeader, m->IsLeader);
  Set(txtLeader, T("Obj/Team/Leader"));
  Set(txtHelp, T("Obj/Team/Help"));
  Set(txtHelpCount, std::to_string(m->HelpsCount));
  Set(txtLevel, T("Obj/Team/Level"));
  Set(txtLevelNum, std::to_string(m->Score));
}
// Works like UnionManager::Awake, with member rows 145 high and 8 apart.
void MemberManager::Awake() {
  list_ = gameObject()->GetComponent<engine::RecycleListView>();
  if (!list_) list_ = gameObject()->AddComponent<engine::RecycleListView>();
  list_->scroll = gameObject()->GetComponent<engine::ScrollRect>();
  list_->spacing = 8;
  list_->count = [this] { return static_cast<int32_t>(_data.size()); };
  list_->size = [](int32_t) { return 145.0f; };
  list_->cell = [this](int32_t i, engine::GameObject* reuse) {
    engine::GameObject* go = MakeCell("itemMember", list_->scroll, reuse);
    if (!go) return go;
    go->set_name("Cell_" + std::to_string(i));
    if (auto* c = go->GetComponent<itemMember>()) c->SetData(_data[static_cast<size_t>(i)]);
    return go;
  };
  // The first view of a team's info gives its members before the list woke.
  if (!_data.empty()) list_->Reload(false);
}
// Safe to call before Awake: the members wait in _data until the list exists.
void MemberManager::InitData(std::vector<std::shared_ptr<LeagueMemberData>> list) {
  _data = std::move(list);
  if (list_) list_->Reload(false);
}

std::function<void()>& LeagueTeamInfo::closeAction() {
  static std::function<void()> f;
  return f;
}
// Invites a player who still has a default name to choose one, at most once per local day and not
// while they are in a team. A name counts as default when it contains "Player" or "player".
void LeagueTeamInfo::CheckIsPopChangeName() {
  if (State() == LeaguePlayerState::InLeague) return;
  const std::string name = PlayerData::GetLocalPlayerName();
  if (name.find("Player") == std::string::npos && name.find("player") == std::string::npos) return;
  engine::DateTimeOffset last = engine::DateTimeOffset::MinValue();
  const std::string stored = SaveUtils::GetString("lastPopChangeName");
  if (!stored.empty()) engine::DateTimeOffset::TryParse(stored, last);
  const engine::DateTimeOffset nowUtc = Torvel::Timer::TimerSystem::UtcNow();
  // Both times are compared as local dates, so the new day starts at the device's midnight.
  const engine::DateTime now = nowUtc.LocalDateTime(), lastLocal = last.LocalDateTime();
  // The whole local date, not only the day of the month.
  if (stored.size() && lastLocal.Year() == now.Year() && lastLocal.DayOfYear() == now.DayOfYear()) return;
  // Saved before the popup opens, so closing it without choosing a name still uses up the day's
  // invitation.
  SaveUtils::SetString("lastPopChangeName", engine::DateTimeOffset(now).ToString());
  if (auto* ui = UISystem::Instance())
    ui->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_ChangeName", UIShowLayer::Popup));
}
// Picks at most one of three states. In a team, or without data, both buttons are hidden; with a
// request waiting, the inactive button and the "sent" text show; below the team's required level,
// the inactive button shows alone.
void LeagueTeamInfo::RefrshEnterState() {
  const auto s = State();
  const bool none = !currentData || !M()->leaguePlayerData || s == LeaguePlayerState::InLeague;
  const bool wait = !none && s == LeaguePlayerState::WaitForJoin;
  // The level is compared last, so a waiting player sees the "sent" text whatever their level. At
  // level 12 a team asking for 20 is too high; at level 20 it can be entered.
  const bool low = !none && !wait && TaskGoalsManager::Instance()->curLevelIndex < currentData->LimitCount;
  Show(btnEnter, !none && !wait && !low);
  Show(btnNoEnter, wait || low);
  Show(txtSended, wait);
}
// Fills the whole panel from one team, the player's own or another. A null team is ignored and the
// panel keeps what it shows.
void LeagueTeamInfo::LeagueTeamInfoRefresh(const LeaguePtr& team) {
  if (!team) return;
  // Set before RefrshEnterState runs, since that method reads the required level from currentData.
  currentData = team;
  CheckIsPopChangeName();
  const size_t count = team->Members ? team->Members->size() : 0;
  Set(txtSended, T("Obj/Team/JoinRequest/Content"));
  SetName(txtTeamName, team->LeagueName);
  SetTeamFlag(imgLogo, team->LeagueFlag);
  SetPlain(txtTeamDes, team->LeagueDescription);
  Set(txtCapaityCount, std::to_string(count) + "/50");
  Set(txtTeamScoreCount, std::to_string(team->TotalScore));
  Set(txtRequiredLevel, std::to_string(team->LimitCount));
  // Any type other than "public" is shown as private.
  Set(txtTeamType, T(team->LeagueType == "public" ? "Obj/Team/TypeOpen" : "Obj/Team/TypePrivate"));
  Set(txtCapaityDes, T("Obj/Team/Capacity"));
  Set(txtTeamScore, T("Obj/Team/Score"));
  Set(txtRequired, T("Obj/Team/RequiredLevel1"));
  Set(txtActivity, T("Obj/Team/Activity"));
  Set(txtActivityType, T(count > 100 ? "Obj/Team/ActivityHigh" : "Obj/Team/ActivityMedium"));
  Set(txtTeamTypeDes, T("Obj/Team/Type1"));
  RefrshEnterState();
  if (auto& p = M()->leaguePlayerData) {
    // Compares ids and not objects, since the team may come from a fresh answer while the manager
    // holds another copy.
    const bool mine = p->LeagueID.value_or("") == team->LeagueID;
    Show(btnLeave, mine);
    // Editing is offered to the leader alone, and just on their own team.
    Show(btnEdit, mine && M()->leagueData && p->FirebaseID.value_or("") == M()->leagueData->LeaderFirebaseID);
  }
  if (memberScroll && team->Members_InOrder) memberScroll->InitData(*team->Members_InOrder);
  // An open tip may belong to a member who is no longer in the refilled list, so it is closed.
  SetTipState(false);
}
void LeagueTeamInfo::SetTipState(bool on) {
  Show(goTip, on);
  Show(btnCloseTip, on);
}
// Works as a switch: pressing a row while a tip is open closes it. The member is kept in _data,
// where the buttons for a new leader and for removal find it.
void LeagueTeamInfo::ShowMemberTip(const std::shared_ptr<LeagueMemberData>& m, engine::Vector3 at) {
  _data = m;
  const bool on = !(goTip && goTip->activeSelf());
  SetTipState(on);
  // Offset from the row so that the tip does not cover it.
  if (goTip) goTip->transform()->set_position(at + engine::Vector3{0.2f, 0.7f, 0});
}
void LeagueTeamInfo::Start() {
  OnClick(btnClose, [] {
    if (closeAction()) closeAction()();
  });
  auto popup = [](const char* name) {
    if (auto* ui = UISystem::Instance()) ui->ShowUI(std::make_shared<UIPanelDataBase>(name, UIShowLayer::Popup));
  };
  OnClick(btnLeave, [popup] { popup("UIPanel_LeagueLeave"); });
  OnClick(btnEdit, [popup] { popup("UIPanel_LeagueInfo"); });
  engine::Ref<LeagueTeamInfo> self(this);
  OnClick(btnSet, [self] {
    // The popup gets the member in its own data object, so a later press on another row does not
    // change whom it is about.
    if (self && self->_data) UISystem::Instance()->ShowUI(std::make_shared<SetLeaderMemberData>(self->_data));
  });
  OnClick(btnRemove, [self] {
    if (self && self->_data) UISystem::Instance()->ShowUI(std::make_shared<RemoveMemberData>(self->_data));
  });
  OnClick(btnCloseTip, [self] {
    if (self) self->SetTipState(false);
  });
  itemMember::clickShowTipEvent() = [self](std::shared_ptr<LeagueMemberData> m, engine::Vector3 at) {
    if (self) self->ShowMemberTip(m, at);
  };
  UIPanel_LeagueInfo::saveLeagueSuccess() = [self](LeaguePtr team) {
    if (self) self->LeagueTeamInfoRefresh(team);
  };
  // Runs after a new leader was named or a member removed: the tip closes and the panel is
  // refilled from the manager's team.
  auto afterLeaderAction = [self] {
    if (!self) return;
    self->SetTipState(false);
    self->LeagueTeamInfoRefresh(M()->leagueData);
  };
  // A notice about the player's team (let in, a new leader, new details) refills the panel.
  infoChange_ = LeagueManager::leagueInfoChange().Add([self](LeaguePtr team) {
    if (self) self->LeagueTeamInfoRefresh(team);
  });
  UIPanel_LeagueSetLeader::setLeaderAction() = afterLeaderAction;
  UIPanel_LeagueRemoveMember::removeAction() = afterLeaderAction;
  OnClick(btnEnter, [self] {
    if (!self || !self->currentData) return;
    // Kept in its own variable, because currentData may point to another team by the time the
    // answer arrives.
    auto team = self->currentData;
    // The button is hidden below the required level; this repeats the test at the press, as the
    // panel may have been filled earlier.
    if (TaskGoalsManager::Instance()->curLevelIndex < team->LimitCount) return;
    // A full team is refused here with a tip, before any request is sent.
    if (team->Members && team->Members->size() >= 50) return Tip(T("Obj/Team/TeamFull"));
    M()->JoinLeague(
        JoinCloudFuncParams{team->LeagueID},
        [self, team] {
          if (!self) return;
          // The answer can mean two things. If the player is in at once, the panel shows their
          // team and closes; if the leader has to decide, refilling it with the same team replaces
          // the button with the "sent" text.
          if (State() == LeaguePlayerState::InLeague) {
            self->LeagueTeamInfoRefresh(M()->leagueData);
            if (closeAction()) closeAction()();
          } else {
            self->LeagueTeamInfoRefresh(team);
          }
        },
        nullptr);
  });
}

// --- the chat -----------------------------------------------------------------------------------------

void ItemMessage::SetData(const ChatMsgPtr& msg) {
  // One row layout holds six variants, for joining, leaving, texts and help requests, the last two
  // as own and other. At most one shows; a null message or another type shows none.
  data = msg;
  const std::string type = msg ? msg->msgType : "";
  // The last test matters when the player's id is unknown: MyUid() is then empty and would equal a
  // message without a speaker.
  const bool mine = msg && msg->speakerUID.value_or("") == MyUid() && msg->speakerUID;
  Show(itemChatMsg_Join, type == "join");
  Show(itemChatMsg_Leave, type == "leave");
  Show(itemChatMsg_TextSelf, type == "text" && mine);
  Show(itemChatMsg_TextOther, type == "text" && !mine);
  Show(itemChatMsg_HelpsSelf, type == "helps" && mine);
  Show(itemChatMsg_HelpsOther, type == "helps" && !mine);
  if (!msg) return;
  const std::string name = msg->speakerName.value_or("");
  // Names are cut to their box with "...".
  auto cut = [&name](engine::Text* t) { return GameManager::LimitStringLengthWithTextGenerator(name, t, 450, 100); };
  // The name is cut before it goes into the sentence, so the words around it are not cut off with
  // it.
  if (type == "join") SetPlain(txtJoinTip, GameTerms::Format("Obj/Team/Joined", cut(txtJoinTip) + " "));
  if (type == "leave") SetPlain(txtLeaveTip, GameTerms::Format("Obj/Team/Left", cut(txtLeaveTip) + " "));
  if (type == "text") {
    // The cast has no check at run time; it relies on msgType "text" being set on ChatMsg_Text
    // objects alone. The same holds for "helps" below.
    auto* t = static_cast<ChatMsg_Text*>(msg.get());
    // Names and lines are shown as typed, the player's own as their mates see them.
    SetName(mine ? txtSelfName : txtOtherName, name);
    SetPlain(mine ? textCountent : textCount, t->content.value_or(""));
    // No age is ever coded as -1, so RefreshAge writes the label even if the reused row had the
    // same age before.
    ageShown_ = -1;
    updateInterval = 0;
    RefreshAge();
  }
  if (type == "helps") {
    auto* h = static_cast<ChatMsg_Helps*>(msg.get());
    const size_t got = h->current_helps ? h->current_helps->size() : 0;
    const std::string count = std::to_string(got) + "/" + std::to_string(h->need_helps);
    Set(mine ? txtHelpsSelfCount : txtHelpsOtherCount, count);
    // A request needing no helps shows an empty bar, which also avoids a division by zero. With 3
    // of 5 helps the bar stands at 0.6.
    if (engine::Slider* bar = mine ? helpProgressSelf : helpProgressOther)
      bar->set_value(h->need_helps > 0 ? static_cast<float>(got) / static_cast<float>(h->need_helps) : 0.0f);
    // A help request without a name keeps the one shown.
    if (!name.empty()) SetName(txtHelpsOtherName, name);
    // On another player's request either the button or its inactive twin shows; on the player's
    // own, neither does.
    Show(btnHelp, !mine && h->CanHelp());
    Show(goNoHelp, !mine && !h->CanHelp());
  }
}
// Shows a text's age in the largest whole unit: 59 seconds read as just now, 90 seconds as 1
// minute and 7200 seconds as 2 hours. The server's clock is used, so a wrong device clock does not
// matter.
void ItemMessage::RefreshAge() {
  if (!data || data->msgType != "text") return;
  const int64_t secs =
      (TimeManager::ServerUtcNow().UtcTicks() - data->sendDate.UtcTicks()) / engine::TimeSpan::TicksPerSecond;
  static const char* const kTerms[] = {"Obj/Account/JustNow", "Obj/Cloud/Text_m", "Obj/Cloud/Text_h",
                                       "Obj/Cloud/Text_d"};
  int32_t unit = 0;
  int64_t n = 0;
  // Tested from days downwards, so the first match is the largest unit. A date slightly in the
  // future gives a negative count and falls through to just now.
  if (secs >= 86400)
    unit = 3, n = secs / 86400;
  else if (secs >= 3600)
    unit = 2, n = secs / 3600;
  else if (secs >= 60)
    unit = 1, n = secs / 60;
  const char* term = kTerms[unit];
  // The same words as last second cost nothing.
  const int64_t shown = n * 4 + unit;
  if (shown == ageShown_) return;
  ageShown_ = shown;
  const bool mine = data->speakerUID && data->speakerUID.value_or("") == MyUid();
  Set(mine ? txtSelfAge : txtOtherAge, unit ? GameTerms::Format(term, std::to_string(n)) : T(term));
}
void ItemMessage::Update() {
  if (!data) return;
  updateInterval += engine::Time::deltaTime;
  if (updateInterval < 1) return;
  // Subtracting keeps the fraction left over, so the ticks stay one second apart on average;
  // setting it to 0 would let them drift.
  updateInterval -= 1;
  RefreshAge();
}
void ItemMessage::Start() {
  engine::Ref<ItemMessage> self(this);
  OnClick(btnHelp, [self] {
    // A message without an id cannot be helped, as the server is told which one by its id.
    if (!self || !self->data || !self->data->messageID) return;
    // Taken at the press, since the row may show another message or be gone when the answer
    // arrives. The reward's coins start from this point.
    engine::Vector3 from = self->btnHelp ? self->btnHelp->transform()->position() : engine::Vector3{};
    // The 5 coins are given in the callback, so a help that was not accepted earns nothing.
    M()->HelpOthers(AddHelpsParams{1, *self->data->messageID}, [from] {
      if (auto* gm = GameManager::Instance())
        gm->GiveRewardItem(std::vector<MergeRewardItem>{{"Coins", 5}}, "leagueHelp", from, 1);
    });
  });
}

// Like the other lists, except that row heights depend on the message and the view opens at its
// end, on the newest line.
void MessageManager::Awake() {
  list_ = gameObject()->GetComponent<engine::RecycleListView>();
  if (!list_) list_ = gameObject()->AddComponent<engine::RecycleListView>();
  list_->scroll = gameObject()->GetComponent<engine::ScrollRect>();
  list_->spacing = 10;
  list_->count = [this] { return static_cast<int32_t>(_data.size()); };
  list_->size = [this](int32_t i) { return CellHeight(i); };
  list_->cell = [this](int32_t i, engine::GameObject* reuse) {
    engine::GameObject* go = MakeCell("ItemMessage", list_->scroll, reuse);
    if (!go) return go;
    go->set_name("Cell_" + std::to_string(i));
    // A reused row still has the height of its former message, so it is set to the same value that
    // the list reserves for it.
    if (auto* rt = go->rectTransform()) rt->sizeDelta.y = CellHeight(i);
    if (auto* c = go->GetComponent<ItemMessage>()) c->SetData(_data[static_cast<size_t>(i)]);
    return go;
  };
  if (!_data.empty()) {
    list_->Reload(false);
    list_->JumpToEnd();
  }
}
// Height of one row: 100 for joining and leaving, the measured text plus 170 for a chat line, 340
// for the rest and for an index out of range. A text measuring 50 gives a row of 220.
float MessageManager::CellHeight(int32_t i) {
  if (i < 0 || static_cast<size_t>(i) >= _data.size()) return 340;
  const auto& m = _data[static_cast<size_t>(i)];
  if (m->msgType == "join" || m->msgType == "leave") return 100;
  if (m->msgType == "text") {
    auto* t = static_cast<ChatMsg_Text*>(m.get());
    if (!t->content || t->content->empty()) return 340;
    // Without a label to measure with, every non-empty text gets the same height.
    if (!text) return 240;
    // Measured with markup off, as SetPlain shows it; otherwise typed tags would be left out of
    // the height.
    text->supportRichText = false;
    text->text = *t->content;
    return text->preferredHeight() + 170;
  }
  return 340;
}
// Replaces the messages and goes to the newest. Without a list yet, Awake does both later.
void MessageManager::InitData(std::vector<ChatMsgPtr> list) {
  _data = std::move(list);
  if (!list_) return;
  list_->Reload(false);
  list_->JumpToEnd();
}
// Replaces the messages without the jump to the end, so a mate's new line does not pull the player
// away from what they are reading.
void MessageManager::UpdateData(std::vector<ChatMsgPtr> list) {
  _data = std::move(list);
  if (list_) list_->Reload(true);
}

std::function<void(LeaguePtr)>& LeagueJoined::viewMyLeague() {
  static std::function<void(LeaguePtr)> f;
  return f;
}
std::function<void(LeaguePtr)>& LeagueJoined::refreshMyLeague() {
  static std::function<void(LeaguePtr)> f;
  return f;
}
// Shared by all instances. It stays false until the room's history is taken as received, and
// OnMessage redraws per message from then on.
bool LeagueJoined::hasInitMsg = false;

// Used when the page is drawn as a whole: the view is switched directly, without the slide that
// RefreshUI may use.
void LeagueJoined::LeagueInit() {
  if (!M()->leaguePlayerData) return;
  gameObject()->SetActive(State() == LeaguePlayerState::InLeague);
  // Checked after the switch, so a player outside a team causes no work on texts and messages.
  if (!gameObject()->activeSelf()) return;
  RefreshUIInfo();
  InitMessagesUI();
  RefreshRequestTimeUI();
}
void LeagueJoined::RefreshUI() {
  if (!M()->leaguePlayerData) return;
  if (State() == LeaguePlayerState::InLeague) {
    // Let in while the page shows: the view comes in unless the team info covers it.
    if (!gameObject()->activeInHierarchy() && !M()->IsInLeagueInfo) {
      if (auto* slide = GetComponent<GoAction>())
        slide->VerticalInAction();
      else
        gameObject()->SetActive(true);
    }
    RefreshUIInfo();
    InitMessagesUI();
    RefreshRequestTimeUI();
  } else if (gameObject()->activeInHierarchy()) {
    gameObject()->SetActive(false);
  }
}
void LeagueJoined::RefreshUIInfo() {
  auto& t = M()->leagueData;
  if (t) SetName(txtTeamName, t->LeagueName);
  if (t) SetTeamFlag(imgLeagueFlag, t->LeagueFlag);
  // The leader sees the block of pending join requests; the chat list starts below it.
  const bool requests = t && t->WaitJoinList && !t->WaitJoinList->empty() && M()->IsLeagueLeader();
  Show(requestMessages, requests);
  if (messageScroll)
    if (auto* rt = messageScroll->gameObject()->rectTransform())
      rt->set_offsetMax({rt->offsetMax().x, requests ? -300.0f : -170.0f});
}
// A player may ask for help once an hour. With the last request 600 seconds ago, 3000 are left and
// the countdown shows; at 3600 seconds it reaches 0 and the request button comes back.
void LeagueJoined::RefreshRequestTimeUI() {
  const engine::DateTimeOffset last = M()->GetNearHelpTimeOffset();
  const int64_t since =
      (Torvel::Timer::TimerSystem::UtcNow().UtcTicks() - last.UtcTicks()) / engine::TimeSpan::TicksPerSecond;
  const int64_t left = 3600 - since;
  if (left > 0) {
    const std::string text = MyTimer::ReturnTextUntilSecond_MaxShowTwo(static_cast<int32_t>(left));
    // Runs each second, so the label is written just when its words have changed. The assignment
    // inside the call remembers them for the next time.
    if (text != lastTimer_) Set(text_countDown, lastTimer_ = text);
  }
  Show(btnNoRequestCount, left > 0);
  Show(btnRequest, left <= 0);
}
// Does nothing for an empty chat or a hidden list, so the rows on screen are not cleared.
void LeagueJoined::InitMessagesUI() {
  auto list = M()->GetLeagueChatData();
  if (!list.empty() && messageScroll && messageScroll->gameObject()->activeInHierarchy())
    messageScroll->InitData(std::move(list));
}
// The player's own message brings the list to its end; one from a mate leaves the position to
// UpdateData.
void LeagueJoined::UpdateMessagesUI(bool isSelf) {
  if (!messageScroll) return;
  auto list = M()->GetLeagueChatData();
  if (isSelf)
    messageScroll->InitData(std::move(list));
  else
    messageScroll->UpdateData(std::move(list));
}
void LeagueJoined::OnMessage(const ChatMsgPtr& msg) {
  // The room's history arrives as a burst; the list is built once the burst is over.
  static std::shared_ptr<Torvel::Timer::Timer_CountDown> pending;
  // Each message cancels the timer and starts it again, so it fires once nothing has arrived for
  // the whole delay. A burst of 50 messages builds the list one time.
  if (pending) Torvel::Timer::TimerSystem::RemoveTimer(pending);
  pending.reset();
  engine::Ref<LeagueJoined> self(this);
  if (M()->currentPage == 3) {
    if (hasInitMsg) {
      // The speaker must be set as well, since an unknown player id is an empty text.
      const bool mine = msg->speakerUID.value_or("") == MyUid() && msg->speakerUID;
      // Once the history is in, a mate's message keeps the position and the player's own goes to
      // the end. Their own "join" rebuilds the list, and just while it is visible.
      if (!mine)
        UpdateMessagesUI(false);
      else if (msg->msgType != "join")
        UpdateMessagesUI(true);
      else
        InitMessagesUI();
    } else {
      pending = Torvel::Timer::TimerSystem::AddTimer(2.0f, [self] {
        // The list is built first and the flag set after it, so messages that follow are drawn one
        // by one on top of a complete list.
        if (self) self->InitMessagesUI();
        hasInitMsg = true;
      });
    }
  } else if (!hasInitMsg) {
    // On other pages nothing is drawn; the flag alone is set, and the list is built when the view
    // is next shown.
    pending = Torvel::Timer::TimerSystem::AddTimer(1.0f, [] { hasInitMsg = true; });
  }
  // Removed by the leader: the room says so before any notice does; the records are read again so
  // the page stops showing a team the player is no longer in.
  if (msg->msgType == "leave" && msg->speakerUID && *msg->speakerUID == MyUid() &&
      State() == LeaguePlayerState::InLeague)
    M()->RequestMyselfLeagueAsync(
        [](LeaguePtr team) {
          // Announced when the fresh record says the player is out; Page_League then swaps the two
          // views. If the player turns out to be in a team after all, nothing changes.
          if (State() != LeaguePlayerState::InLeague) LeagueManager::leagueInfoChange().Invoke(team);
        },
        nullptr);
  // The player's own request with new helpers is claimed without a press.
  if (auto* h = dynamic_cast<ChatMsg_Helps*>(msg.get()); h && h->IsMyself() && h->CanClaim() && h->messageID)
    M()->ClaimHelpsAsync(ClaimHelpsParams{*h->messageID}, nullptr, nullptr);
}
void LeagueJoined::Start() {
  engine::Ref<LeagueJoined> self(this);
  OnClick(btnSend, [self] {
    // An empty line is not sent.
    if (!self || !self->inputMessage || self->inputMessage->text().empty()) return;
    M()->SendLeagueChatMsg(self->inputMessage->text());
    // Sent: the field is ready for the next line.
    self->inputMessage->set_text("");
  });
  OnClick(btnExamine, [] {
    if (auto* ui = UISystem::Instance())
      ui->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_LeagueMemberRequst", UIShowLayer::Popup));
  });
  // Dealing with a request may remove the last one, which hides the block and gives its space back
  // to the chat.
  processedSub_ = itemLeagueRequest::processJoinLeagueCallback().Add([self] {
    if (self) self->RefreshUIInfo();
  });
  OnClick(btnInfo, [] {
    // The known team opens at once, and the answer to the request below then refills the same
    // panel with fresh data, so the player does not wait for the server.
    if (viewMyLeague()) viewMyLeague()(M()->leagueData);
    M()->RequestMyselfLeagueAsync(
        [](LeaguePtr team) {
          if (refreshMyLeague()) refreshMyLeague()(team);
        },
        nullptr);
  });
  OnClick(btnRequest, [self] {
    // Up to 4 unclaimed helps allow a new request; with 5 or more waiting, the player has to claim
    // first.
    if (M()->chatMsgProfileCores.size() > 4) return Tip(T("Obj/Team/CliamFull"));
    M()->RequestHelp();
    // Swaps the button for the countdown right away instead of at the next tick.
    if (self) self->RefreshRequestTimeUI();
  });
  if (auto room = LeagueSystem::Instance()._ChatSystem)
    chatSub_ = room->MessageCallBackEvent.Add([self](const ChatMsgPtr& m) {
      if (self) self->OnMessage(m);
    });
}
void LeagueJoined::Update() {
  // Once a second is enough for a countdown in seconds; the remainder is carried over, as in
  // ItemMessage::Update.
  updateInterval += engine::Time::deltaTime;
  if (updateInterval < 1) return;
  updateInterval -= 1;
  RefreshRequestTimeUI();
}

// --- the page -------------------------------------------------------------------------------------------

void Page_League::Start() {
  // Draws the page and then connects the handlers. The slots set below hold one handler each, so
  // the page started last receives the calls.
  RefreshUI();
  engine::Ref<Page_League> self(this);
  auto refresh = [self] {
    if (self) self->RefreshUI();
  };
  // The panel is filled before it slides in, so it does not arrive with the previous team's data.
  auto view = [self](LeaguePtr team) {
    if (!self || !self->goTeamInfo) return;
    self->goTeamInfo->LeagueTeamInfoRefresh(team);
    self->ShowTeamInfo();
  };
  LeagueUnJoin_join::viewAction() = view;
  ItemUnion::viewAction() = view;
  LeagueJoined::viewMyLeague() = view;
  // Refills the panel without sliding, as it is already on screen when the fresh team arrives.
  LeagueJoined::refreshMyLeague() = [self](LeaguePtr team) {
    if (self && self->goTeamInfo) self->goTeamInfo->LeagueTeamInfoRefresh(team);
  };
  LeagueTeamInfo::closeAction() = [self] {
    if (!self) return;
    // Leaves the panel first with its slide; the refresh then decides from the player's state
    // which view belongs on the page.
    self->ExitTeamInfo();
    self->RefreshUI();
  };
  LeagueLock::playerJoinUI() = refresh;
  UIPanel_LeagueLeave::leaveAction() = [self] {
    if (!self) return;
    self->ExitTeamInfo();
    self->RefreshUI();
  };
  LeagueUnJoin_create::createLeagueSuccess() = refresh;
  // The page may be drawn before the team data is ready and shows the offline view then; this
  // draws it again once the start-up has succeeded.
  LeagueManager::InitSucessCB() = refresh;
  infoChange_ = LeagueManager::leagueInfoChange().Add([self](LeaguePtr) {
    if (!self) return;
    // Has to be set before the two refreshes, since both views read it to decide whether they may
    // slide in or the team info still covers them.
    M()->IsInLeagueInfo = self->goTeamInfo && self->goTeamInfo->gameObject()->activeInHierarchy();
    if (self->goUnJoinLeague) self->goUnJoinLeague->RefreshUI();
    if (self->goJoinedLeague) self->goJoinedLeague->RefreshUI();
  });
}

// Chooses between three pictures in a fixed order: the lock, the offline view, or the team views.
// The first two hide all others and return.
void Page_League::RefreshUI() {
  auto* m = M();
  if (!m->IsOpenLeague() || m->isInGuide) {
    if (goLock) goLock->LeagueInit();
    Show(goTeamInfo, false);
    Show(goUnJoinLeague, false);
    Show(goJoinedLeague, false);
    Show(goNoWifi, false);
    return;
  }
  // Without loaded team data the two team views would have nothing to go by, so the offline view
  // takes their place.
  if (!m->isInitSucess) {
    if (goNoWifi) goNoWifi->RefreshUI();
    Show(goNoWifi, true);
    Show(goTeamInfo, false);
    Show(goLock, false);
    Show(goUnJoinLeague, false);
    Show(goJoinedLeague, false);
    return;
  }
  Show(goLock, false);
  Show(goNoWifi, false);
  // Both views are called and each switches itself on or off by the player's state, so no choice
  // is made here.
  if (goUnJoinLeague) goUnJoinLeague->LeagueInit();
  if (goJoinedLeague) goJoinedLeague->LeagueInit();
  ExitTeamInfo();
}

namespace {
// A view's slide, or a plain switch when its layout has no slide.
template <class V>
void SlideOut(V* view, const std::function<void()>& then) {
  if (auto* a = view ? view->gameObject()->template GetComponent<GoAction>() : nullptr)
    return a->VerticalOutAction(then);
  Show(view, false);
  // Runs even when the view is null, so a missing view does not keep the next one from coming in.
  then();
}
template <class V>
void SlideIn(V* view) {
  // A null view is skipped, both here and in Show.
  if (auto* a = view ? view->gameObject()->template GetComponent<GoAction>() : nullptr) return a->VerticalInAction();
  Show(view, true);
}
}  // namespace

// Slides out the view that fits the player's state and brings the team info in from its
// continuation, so the two do not overlap.
void Page_League::ShowTeamInfo() {
  engine::Ref<Page_League> self(this);
  auto in = [self] {
    if (self) SlideIn(self->goTeamInfo);
  };
  if (State() == LeaguePlayerState::InLeague)
    SlideOut(goJoinedLeague, in);
  else
    SlideOut(goUnJoinLeague, in);
}

void Page_League::ExitTeamInfo() {
  // Does nothing while the panel is not showing, so RefreshUI and the leave and close handlers may
  // all call it without harm.
  if (!goTeamInfo || !goTeamInfo->gameObject()->activeInHierarchy()) return;
  // Fixed before the slide starts, so the view that comes in matches the state at the call even if
  // the state changes during the slide.
  const bool inLeague = State() == LeaguePlayerState::InLeague;
  engine::Ref<Page_League> self(this);
  SlideOut(goTeamInfo, [self, inLeague] {
    if (!self) return;
    if (inLeague)
      SlideIn(self->goJoinedLeague);
    else
      SlideIn(self->goUnJoinLeague);
  });
}

// --- energy for claimed helps ------------------------------------------------------------------------

std::function<void()>& UI_Energy_League::claimedCallBack() {
  static std::function<void()> f;
  return f;
}
void UI_Energy_League::RefreshUIData() {
  auto& list = M()->chatMsgProfileCores;
  // With no helps waiting the labels keep their last texts.
  if (list.empty()) return;
  Set(txtAdd, T("Obj/Chain/Level_Button"));
  // The first entry in the queue is the helper whose gift is offered.
  SetName(txtCrazy, list.front().speakerName.value_or(""));
  Set(txtSent, T("Obj/Team/FreeEnergy"));
}
void UI_Energy_League::OnEnable() {
  RefreshUIData();
}
void UI_Energy_League::Start() {
  engine::Ref<UI_Energy_League> self(this);
  OnClick(btnAddAD, [self] {
    // With energy at 100 or more the help stays in the queue, so it is not wasted and can be
    // claimed later.
    if (Currencies::Energy() >= 100) return Tip(T("Obj/Team/EnergyFull"));
    // Guards the reward: without a waiting help, a press gives nothing.
    if (M()->chatMsgProfileCores.empty()) return;
    engine::Vector3 from = self && self->btnAddAD ? self->btnAddAD->transform()->position() : engine::Vector3{};
    // Credited and the queue saved in the same frame.
    if (auto* gm = GameManager::Instance())
      gm->GiveRewardItem(std::vector<MergeRewardItem>{{"energy", 5}}, "leagueHelp", from, 1);
    M()->ClearChatMsgProfileCoresItem();
    // Shows the helper now at the front, if there is one left.
    if (self) self->RefreshUIData();
    if (claimedCallBack()) claimedCallBack()();
  });
}

// --- scripts ------------------------------------------------------------------------------------------

void Page_League::RegisterScripts() {
  using engine::ScriptRegistry;
  // Page_League stands for the whole group: once it is registered, a second call returns before
  // registering anything twice.
  if (ScriptRegistry::Find("Page_League")) return;
  GoAction::RegisterScripts();
  // The strings are the names by which layouts refer to scripts and fields, so renaming a member
  // needs its string left alone or changed in the layout too.
  ScriptRegistry::Register<Page_League>("Page_League")
      .Bind("goLock", &Page_League::goLock)
      .Bind("goNoWifi", &Page_League::goNoWifi)
      .Bind("goUnJoinLeague", &Page_League::goUnJoinLeague)
      .Bind("goJoinedLeague", &Page_League::goJoinedLeague)
      .Bind("goTeamInfo", &Page_League::goTeamInfo);
  ScriptRegistry::Register<LeagueLock>("LeagueLock")
      .Bind("txtTitle", &LeagueLock::txtTitle)
      .Bind("txtRewardTip", &LeagueLock::txtRewardTip)
      .Bind("txtUnLockTip", &LeagueLock::txtUnLockTip)
      .Bind("txtJoin", &LeagueLock::txtJoin)
      .Bind("btnJoin", &LeagueLock::btnJoin)
      .Bind("btnLevel", &LeagueLock::btnLevel);
  ScriptRegistry::Register<GoNoWifi>("GoNoWifi")
      .Bind("textNoWifi", &GoNoWifi::textNoWifi)
      .Bind("textNoWifiTip", &GoNoWifi::textNoWifiTip);
  ScriptRegistry::Register<ItemUnion>("ItemUnion")
      .Bind("txtTribalName", &ItemUnion::txtTribalName)
      .Bind("txtNumber", &ItemUnion::txtNumber)
      .Bind("txtView", &ItemUnion::txtView)
      .Bind("txtTribalCapacity", &ItemUnion::txtTribalCapacity)
      .Bind("imgBanner", &ItemUnion::imgBanner)
      .Bind("btnView", &ItemUnion::btnView);
  // Binds no fields, as Awake finds the list and scroll components on its own object;
  // MemberManager does the same.
  ScriptRegistry::Register<UnionManager>("UnionManager");
  ScriptRegistry::Register<LeagueUnJoin_join>("LeagueUnJoin_join")
      .Bind("goSended", &LeagueUnJoin_join::goSended)
      .Bind("goNoResult", &LeagueUnJoin_join::goNoResult)
      .Bind("txtTribalName", &LeagueUnJoin_join::txtTribalName)
      .Bind("txtRequstRefuse", &LeagueUnJoin_join::txtRequstRefuse)
      .Bind("txtSendTipTitle", &LeagueUnJoin_join::txtSendTipTitle)
      .Bind("btnRetrieve", &LeagueUnJoin_join::btnRetrieve)
      .Bind("btnView", &LeagueUnJoin_join::btnView)
      .Bind("imgBanner", &LeagueUnJoin_join::imgBanner)
      .Bind("unionScroll", &LeagueUnJoin_join::unionScroll);
  // The labels and buttons are optional to the code, which tests each one, but without inputName
  // the name counts as empty and no team can be created.
  ScriptRegistry::Register<LeagueUnJoin_create>("LeagueUnJoin_create")
      .Bind("inputName", &LeagueUnJoin_create::inputName)
      .Bind("inputDescription", &LeagueUnJoin_create::inputDescription)
      .Bind("txtTeamTypeContent", &LeagueUnJoin_create::txtTeamTypeContent)
      .Bind("txtRequiredLevel", &LeagueUnJoin_create::txtRequiredLevel)
      .Bind("txtCreate", &LeagueUnJoin_create::txtCreate)
      .Bind("btnTypeLeft", &LeagueUnJoin_create::btnTypeLeft)
      .Bind("btnTypeRight", &LeagueUnJoin_create::btnTypeRight)
      .Bind("btnLevelLeft", &LeagueUnJoin_create::btnLevelLeft)
      .Bind("btnLevelRight", &LeagueUnJoin_create::btnLevelRight)
      .Bind("btnCreate", &LeagueUnJoin_create::btnCreate)
      .Bind("btnChoose", &LeagueUnJoin_create::btnChoose)
      .Bind("txtTeamType", &LeagueUnJoin_create::txtTeamType)
      .Bind("txtTeamRequired", &LeagueUnJoin_create::txtTeamRequired)
      .Bind("txtTeamLogo", &LeagueUnJoin_create::txtTeamLogo)
      .Bind("txtChoose", &LeagueUnJoin_create::txtChoose)
      .Bind("imgTeamLogo", &LeagueUnJoin_create::imgTeamLogo)
      .Bind("teamNameBG", &LeagueUnJoin_create::teamNameBG);
  // join and searched carry the same kind of view: one lists recommended teams on the join tab,
  // the other the results on the search tab.
  ScriptRegistry::Register<LeagueUnJoin>("LeagueUnJoin")
      .Bind("btnTabJoin", &LeagueUnJoin::btnTabJoin)
      .Bind("btnTabSearch", &LeagueUnJoin::btnTabSearch)
      .Bind("btnTabCreate", &LeagueUnJoin::btnTabCreate)
      .Bind("btnSearch", &LeagueUnJoin::btnSearch)
      .Bind("goJoin", &LeagueUnJoin::goJoin)
      .Bind("goSearch", &LeagueUnJoin::goSearch)
      .Bind("goCreate", &LeagueUnJoin::goCreate)
      .Bind("join", &LeagueUnJoin::join)
      .Bind("searched", &LeagueUnJoin::searched)
      .Bind("goNoSearch", &LeagueUnJoin::goNoSearch)
      .Bind("txtTitleJoin", &LeagueUnJoin::txtTitleJoin)
      .Bind("txtTitleSearch", &LeagueUnJoin::txtTitleSearch)
      .Bind("txtTitleCreate", &LeagueUnJoin::txtTitleCreate)
      .Bind("txtSuggests", &LeagueUnJoin::txtSuggests)
      .Bind("btnSearchUnionList", &LeagueUnJoin::btnSearchUnionList)
      .Bind("create", &LeagueUnJoin::create)
      .Bind("inputSearch", &LeagueUnJoin::inputSearch);
  ScriptRegistry::Register<itemMember>("itemMember")
      .Bind("txtRanking", &itemMember::txtRanking)
      .Bind("txtMemberName", &itemMember::txtMemberName)
      .Bind("txtLeader", &itemMember::txtLeader)
      .Bind("txtHelpCount", &itemMember::txtHelpCount)
      .Bind("txtLevelNum", &itemMember::txtLevelNum)
      .Bind("txtHelp", &itemMember::txtHelp)
      .Bind("txtLevel", &itemMember::txtLevel)
      .Bind("btnTip", &itemMember::btnTip);
  ScriptRegistry::Register<MemberManager>("MemberManager");
  ScriptRegistry::Register<LeagueTeamInfo>("LeagueTeamInfo")
      .Bind("txtTeamName", &LeagueTeamInfo::txtTeamName)
      .Bind("txtTeamDes", &LeagueTeamInfo::txtTeamDes)
      .Bind("txtCapaityCount", &LeagueTeamInfo::txtCapaityCount)
      .Bind("txtTeamScoreCount", &LeagueTeamInfo::txtTeamScoreCount)
      .Bind("txtRequiredLevel", &LeagueTeamInfo::txtRequiredLevel)
      .Bind("txtTeamType", &LeagueTeamInfo::txtTeamType)
      .Bind("txtSended", &LeagueTeamInfo::txtSended)
      .Bind("txtCapaityDes", &LeagueTeamInfo::txtCapaityDes)
      .Bind("txtTeamScore", &LeagueTeamInfo::txtTeamScore)
      .Bind("txtRequired", &LeagueTeamInfo::txtRequired)
      .Bind("txtActivity", &LeagueTeamInfo::txtActivity)
      .Bind("txtActivityType", &LeagueTeamInfo::txtActivityType)
      .Bind("txtTeamTypeDes", &LeagueTeamInfo::txtTeamTypeDes)
      .Bind("btnEnter", &LeagueTeamInfo::btnEnter)
      .Bind("btnNoEnter", &LeagueTeamInfo::btnNoEnter)
      .Bind("btnClose", &LeagueTeamInfo::btnClose)
      .Bind("btnLeave", &LeagueTeamInfo::btnLeave)
      .Bind("btnEdit", &LeagueTeamInfo::btnEdit)
      .Bind("btnSet", &LeagueTeamInfo::btnSet)
      .Bind("btnRemove", &LeagueTeamInfo::btnRemove)
      .Bind("btnCloseTip", &LeagueTeamInfo::btnCloseTip)
      .Bind("goTip", &LeagueTeamInfo::goTip)
      .Bind("imgLogo", &LeagueTeamInfo::imgLogo)
      .Bind("memberScroll", &LeagueTeamInfo::memberScroll);
  // The six itemChatMsg_ objects are the variants SetData chooses between; a new message type
  // needs its own object here and a line there.
  ScriptRegistry::Register<ItemMessage>("ItemMessage")
      .Bind("itemChatMsg_TextSelf", &ItemMessage::itemChatMsg_TextSelf)
      .Bind("itemChatMsg_TextOther", &ItemMessage::itemChatMsg_TextOther)
      .Bind("itemChatMsg_Join", &ItemMessage::itemChatMsg_Join)
      .Bind("itemChatMsg_Leave", &ItemMessage::itemChatMsg_Leave)
      .Bind("itemChatMsg_HelpsSelf", &ItemMessage::itemChatMsg_HelpsSelf)
      .Bind("itemChatMsg_HelpsOther", &ItemMessage::itemChatMsg_HelpsOther)
      .Bind("txtSelfName", &ItemMessage::txtSelfName)
      .Bind("textCountent", &ItemMessage::textCountent)
      .Bind("txtOtherName", &ItemMessage::txtOtherName)
      .Bind("textCount", &ItemMessage::textCount)
      .Bind("txtJoinTip", &ItemMessage::txtJoinTip)
      .Bind("txtLeaveTip", &ItemMessage::txtLeaveTip)
      .Bind("txtHelpsSelfCount", &ItemMessage::txtHelpsSelfCount)
      .Bind("txtHelpsOtherName", &ItemMessage::txtHelpsOtherName)
      .Bind("txtHelpsOtherCount", &ItemMessage::txtHelpsOtherCount)
      .Bind("txtSelfAge", &ItemMessage::txtSelfAge)
      .Bind("helpProgressSelf", &ItemMessage::helpProgressSelf)
      .Bind("helpProgressOther", &ItemMessage::helpProgressOther)
      .Bind("txtOtherAge", &ItemMessage::txtOtherAge)
      .Bind("btnHelp", &ItemMessage::btnHelp)
      .Bind("goNoHelp", &ItemMessage::goNoHelp);
  // The label CellHeight measures chat lines with. It should have the same font and width as the
  // labels in the rows, or the reserved heights will not fit.
  ScriptRegistry::Register<MessageManager>("MessageManager").Bind("text", &MessageManager::text);
  ScriptRegistry::Register<LeagueJoined>("LeagueJoined")
      .Bind("txtTeamName", &LeagueJoined::txtTeamName)
      .Bind("text_countDown", &LeagueJoined::text_countDown)
      .Bind("btnInfo", &LeagueJoined::btnInfo)
      .Bind("btnRequest", &LeagueJoined::btnRequest)
      .Bind("btnSend", &LeagueJoined::btnSend)
      .Bind("btnNoRequestCount", &LeagueJoined::btnNoRequestCount)
      .Bind("requestMessages", &LeagueJoined::requestMessages)
      .Bind("btnExamine", &LeagueJoined::btnExamine)
      .Bind("imgLeagueFlag", &LeagueJoined::imgLeagueFlag)
      .Bind("messageScroll", &LeagueJoined::messageScroll)
      .Bind("inputMessage", &LeagueJoined::inputMessage);
  ScriptRegistry::Register<UI_Energy_League>("UI_Energy_League")
      .Bind("btnAddAD", &UI_Energy_League::btnAddAD)
      .Bind("txtAdd", &UI_Energy_League::txtAdd)
      .Bind("txtCrazy", &UI_Energy_League::txtCrazy)
      .Bind("txtSent", &UI_Energy_League::txtSent);
}
