/*
 * Runs the team popups: three confirmations, the join request list, the flag chooser and the team
 * edit form. Panels wire their buttons when they are initialised and fill in their texts on each
 * show, once the base class's show coroutine has finished. Actions go to LeagueManager as
 * asynchronous requests; on success a callback notifies the rest of the program through a static
 * hook or event, and the confirmations and the edit form then hide themselves. A panel may be gone
 * before a reply or click arrives, so callbacks hold an engine::Ref and test it first. The
 * registration function at the end makes the scripts and their widgets known by name.
 */
#include "social/TeamPopups.h"

#include <charconv>

#include "core/AssetSystem.h"
#include "core/GameTerms.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/assets/Assets.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RecycleListView.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "progress/TaskGoalsManager.h"
#include "social/LeagueManager.h"
#include "social/TeamPage.h"
#include "ui/UINeighbours.h"
#include "ui/UISystem.h"
#include "ui/UI_InputText.h"

using namespace Torvel::League;

namespace {
// Looked up at every use and not checked for null by the callers here, so the manager must exist
// before a popup is shown.
LeagueManager* M() {
  return LeagueManager::Instance();
}
std::string T(const char* term) {
  return GameTerms::Get(term);
}
// Skips a null widget, so a layout that leaves out one of the labels still works with the same
// panel code.
void Set(engine::Text* t, const std::string& s) {
  if (t) t->text = s;
}
void Hide(UIPanelBase* p) {
  if (auto* ui = UISystem::Instance()) ui->HideUI(p);
}
template <class P>
void OnClick(engine::Button* b, P* panel, void (P::*fn)()) {
  // AddListener adds to the listeners already there, so this must run once per button; wiring it
  // twice would make one press act twice.
  if (!b) return;
  engine::Ref<P> self(panel);
  b->onClick.AddListener([self, fn] {
    if (self) (self.get()->*fn)();
  });
}
void CloseOn(engine::Button* b, UIPanelBase* panel) {
  if (!b) return;
  // The lambda keeps a Ref instead of the raw pointer because the button's listener may run when
  // the panel no longer exists.
  engine::Ref<UIPanelBase> self(panel);
  b->onClick.AddListener([self] {
    if (self) Hide(self.get());
  });
}
}  // namespace

// --- confirmations ----------------------------------------------------------------------------------

void LeagueConfirmPanel::OnInitUI() {
  // The three confirmations share this wiring. Close and cancel both just hide the panel, and the
  // sure button calls OnSure, so a new confirmation needs to supply only its texts and its action.
  UIPanelBase::OnInitUI();
  CloseOn(btnClose, this);
  CloseOn(btnCance, this);
  if (btnSure) {
    engine::Ref<LeagueConfirmPanel> self(this);
    btnSure->onClick.AddListener([self] {
      if (self) self->OnSure();
    });
  }
}

std::function<void()>& UIPanel_LeagueLeave::leaveAction() {
  // A function-local static is built on the first call, so other code can set the hook during
  // start-up without depending on the order in which source files are initialised.
  static std::function<void()> f;
  return f;
}
engine::Routine UIPanel_LeagueLeave::OnShowUI() {
  co_await UIPanelBase::OnShowUI();
  // Terms are looked up on every show instead of once at initialisation, so a panel that is shown
  // again picks up the wording then in force.
  Set(title, T("Obj/Team/Leave"));
  Set(tip, T("Obj/Team/LeaveTeam/Content"));
  Set(txtSure, T("Obj/Chain/CunDangButton"));
  Set(txtCance, T("Obj/Chain/CodeButton1"));
}
void UIPanel_LeagueLeave::OnSure() {
  engine::Ref<UIPanel_LeagueLeave> self(this);
  M()->LeaveLeague(
      [self] {
        // The first pair of parentheses fetches the hook, the second runs it. It runs before the
        // panel test on purpose of order: the team has been left even if the panel is already
        // gone, so the rest of the program must still hear of it.
        if (leaveAction()) leaveAction()();
        if (self) Hide(self.get());
      },
      nullptr);
}

std::function<void()>& UIPanel_LeagueRemoveMember::removeAction() {
  static std::function<void()> f;
  return f;
}
engine::Routine UIPanel_LeagueRemoveMember::OnShowUI() {
  co_await UIPanelBase::OnShowUI();
  // The opener has to pass a RemoveMemberData. For null data or another type the cast gives null,
  // and _data keeps the value it had.
  if (auto d = std::dynamic_pointer_cast<RemoveMemberData>(UIPanelData)) _data = d->memberData;
  Set(title, T("Obj/Team/Leader/RemoveTitle"));
  Set(tip, GameTerms::Format("Obj/Team/Leader/RemoveContent", _data ? _data->PlayerName.value_or("") : ""));
  Set(txtSure, T("Obj/Chain/CunDangButton"));
  Set(txtCance, T("Obj/Chain/CodeButton1"));
}
void UIPanel_LeagueRemoveMember::OnSure() {
  // Without a member there is nothing to send, so the press has no effect and the panel stays
  // open.
  if (!_data) return;
  engine::Ref<UIPanel_LeagueRemoveMember> self(this);
  // Only the member's id goes into this request, whereas the change of leader below also names the
  // team. The null last argument means that a failure runs no code here, which leaves the panel
  // open for another try.
  M()->RemoveMember(
      RemoveMemberCloudFuncParams{_data->FirebaseID},
      [self] {
        if (removeAction()) removeAction()();
        if (self) Hide(self.get());
      },
      nullptr);
}

std::function<void()>& UIPanel_LeagueSetLeader::setLeaderAction() {
  static std::function<void()> f;
  return f;
}
engine::Routine UIPanel_LeagueSetLeader::OnShowUI() {
  co_await UIPanelBase::OnShowUI();
  if (auto d = std::dynamic_pointer_cast<SetLeaderMemberData>(UIPanelData)) _data = d->memberData;
  Set(title, T("Obj/Team/Leader/Setting"));
  Set(tip, GameTerms::Format("Obj/Team/Leader/SettingContent", _data ? _data->PlayerName.value_or("") : ""));
  Set(txtSure, T("Obj/Chain/CunDangButton"));
  Set(txtCance, T("Obj/Chain/CodeButton1"));
}
void UIPanel_LeagueSetLeader::OnSure() {
  // Both records are needed: the player's own one supplies the team id, and _data supplies the
  // member who is to lead.
  if (!_data || !M()->leaguePlayerData) return;
  engine::Ref<UIPanel_LeagueSetLeader> self(this);
  M()->ChangeLeader(
      ChangeLeaderCloudFuncParams{M()->leaguePlayerData->LeagueID, _data->FirebaseID},
      [self] {
        if (setLeaderAction()) setLeaderAction()();
        if (self) Hide(self.get());
      },
      nullptr);
}

// --- join requests ------------------------------------------------------------------------------------

engine::Event<>& itemLeagueRequest::processJoinLeagueCallback() {
  // One event shared by all rows, and unlike the single-slot hooks above it can have several
  // subscribers. A row therefore needs no pointer to the panel that lists it.
  static engine::Event<> e;
  return e;
}
void itemLeagueRequest::SetData(const MemberPtr& m) {
  _data = m;
  // A null record is stored before this return, so the old texts remain but the buttons do
  // nothing, since the answer code tests _data.
  if (!m) return;
  Set(txtMemberName, m->PlayerName.value_or(""));
  Set(txtMemberCapacity, T("Obj/Team/Level"));
  // The number shown as the level is the member's Score.
  Set(txtLevel, std::to_string(m->Score));
  Set(txtAccept, T("Obj/Team/Leader/Accept"));
  Set(txtRefuse, T("Obj/Team/Leader/Reject"));
}
void itemLeagueRequest::Start() {
  engine::Ref<itemLeagueRequest> self(this);
  // Both buttons share this lambda and differ only in the flag they pass. It reads _data at the
  // moment of the click, so a recycled row answers for the applicant it shows now, not for the one
  // it had when Start ran.
  auto answer = [self](bool accept) {
    if (!self || !self->_data || !M()->leaguePlayerData) return;
    M()->ProcessJoinLeague(
        ProcessJoinCloudFuncParams{accept, self->_data->FirebaseID, M()->leaguePlayerData->LeagueID},
        [] { processJoinLeagueCallback().Invoke(); }, nullptr);
  };
  if (btnAccept) btnAccept->onClick.AddListener([answer] { answer(true); });
  if (btnRefuse) btnRefuse->onClick.AddListener([answer] { answer(false); });
}

void MemberRequstManager::Awake() {
  list_ = gameObject()->GetComponent<engine::RecycleListView>();
  // A layout without the list component gets one here, so the setup below can rely on list_. The
  // scroll rect is not added, and the cell code allows for its absence.
  if (!list_) list_ = gameObject()->AddComponent<engine::RecycleListView>();
  list_->scroll = gameObject()->GetComponent<engine::ScrollRect>();
  list_->spacing = 8;
  // The callbacks read _data each time they are called, so new records need only a swap of the
  // vector and a reload, not new callbacks.
  list_->count = [this] { return static_cast<int32_t>(_data.size()); };
  // Every row has the same height, so the layout needs no look at the records.
  list_->size = [](int32_t) { return 180.0f; };
  // A row handed back by the list is refilled as it is; only when there is none is a new one
  // instantiated under the scroll content. If that fails, the null is passed back to the list.
  list_->cell = [this](int32_t i, engine::GameObject* reuse) -> engine::GameObject* {
    engine::GameObject* go = reuse ? reuse
                                   : AssetSystem::Instance()->Instantiate(
                                         "itemLeagueRequest", list_->scroll ? list_->scroll->content : nullptr);
    if (!go) return go;
    // A reused object still bears the name of its former index, so the name is set on both paths.
    go->set_name("Cell_" + std::to_string(i));
    if (auto* c = go->GetComponent<itemLeagueRequest>()) c->SetData(_data[static_cast<size_t>(i)]);
    return go;
  };
}
void MemberRequstManager::InitData(std::vector<MemberPtr> list) {
  _data = std::move(list);
  // Before Awake has run there is no list view yet; the records are then just kept in _data, where
  // the callbacks will find them.
  if (list_) list_->Reload(false);
}

void UIPanel_LeagueMemberRequst::OnInitUI() {
  UIPanelBase::OnInitUI();
  CloseOn(btnClose, this);
  engine::Ref<UIPanel_LeagueMemberRequst> self(this);
  // Any answered request, whichever row sent it, leads to a rebuild of the whole list from the
  // manager's current record.
  processed_ = itemLeagueRequest::processJoinLeagueCallback().Add([self] {
    if (self) self->RefreshList();
  });
}
engine::Routine UIPanel_LeagueMemberRequst::OnShowUI() {
  co_await UIPanelBase::OnShowUI();
  Set(txtTitle, T("Obj/Team/Leader/Join"));
  RefreshList();
}
void UIPanel_LeagueMemberRequst::RefreshList() {
  auto& team = M()->leagueData;
  // The order of the tests matters: the list may be read only once the team and then the list
  // itself are known to exist. No team, no list and an empty list all give false.
  const bool any = team && team->WaitJoinList && !team->WaitJoinList->empty();
  // Activation comes before InitData, which gives a manager that was inactive the chance to set up
  // its list view first. With no applicants the object is hidden and its old rows are left as they
  // are.
  if (memberRequst) memberRequst->gameObject()->SetActive(any);
  if (any && memberRequst) memberRequst->InitData(*team->WaitJoinList);
}

// --- the flag chooser -----------------------------------------------------------------------------------

engine::Event<int32_t>& UIPanel_ChooseLeagueFlag::chooseFlagAct() {
  static engine::Event<int32_t> e;
  return e;
}
void UIPanel_ChooseLeagueFlag::OnInitUI() {
  UIPanelBase::OnInitUI();
  // Made anew for each show: the flag buttons go with the panel.
  NeedCycle = false;
  CloseOn(btnClose, this);
  if (imgCheck) imgCheck->gameObject()->SetActive(false);
  engine::Ref<UIPanel_ChooseLeagueFlag> self(this);
  // The load is asynchronous, so the flags appear when it completes, which may be after the panel
  // has been closed.
  auto h = engine::assets::Loader::LoadAssetAsync<engine::assets::SpriteAtlas>("FlagsAtlas");
  h.Completed([self](engine::assets::AsyncOperationHandle<engine::assets::SpriteAtlas> done) {
    // The shared result is taken first, so the atlas stays available after the handle is released.
    // Releasing before the tests below means that every early return has already given the handle
    // back.
    auto atlas = done.SharedResult();
    engine::assets::Loader::Release(done);
    if (!self || !atlas || !self->flagTrans) return;
    for (const std::string& sprite : atlas->names) {
      std::string name = sprite;
      // Seven is the length of "(Clone)", so "flag_3(Clone)" becomes "flag_3". The atlas is still
      // asked for the sprite by its unshortened name.
      if (auto at = name.find("(Clone)"); at != std::string::npos) name.erase(at, 7);
      auto pic = atlas->GetSprite(sprite);
      if (!pic || !IsFlagName(name)) continue;
      // The cleaned name becomes the object's name, and OnFlag later reads the flag number from
      // it, so these objects must not be renamed.
      engine::GameObject* go = engine::GameObject::CreateChild(self->flagTrans, name, true);
      go->transform()->set_localScale({1, 1, 1});
      go->transform()->set_localPosition({0, 0, 0});
      auto* img = go->AddComponent<engine::Image>();
      img->sprite = pic;
      img->preserveAspect = true;
      // The picture is the button's only graphic, so it has to take part in raycasts for a press
      // to hit it.
      img->raycastTarget = true;
      auto* b = go->AddComponent<engine::Button>();
      engine::Ref<engine::GameObject> flag(go);
      b->onClick.AddListener([self, flag] {
        if (self && flag) self->OnFlag(flag.get());
      });
    }
    // The check mark is drawn over the flags.
    if (self->imgCheck && self->imgCheck->transform()->parent() == self->flagTrans)
      self->imgCheck->transform()->SetAsLastSibling();
  });
}
engine::Routine UIPanel_ChooseLeagueFlag::OnShowUI() {
  co_await UIPanelBase::OnShowUI();
  Set(txtTitle, T("Obj/Team/Logo"));
}
void UIPanel_ChooseLeagueFlag::OnFlag(engine::GameObject* flag) {
  const std::string& name = flag->name();
  int32_t number = 0;
  // The prefix "flag_" takes five characters, so a shorter or equal length leaves no digits and
  // the offset of 5 below would have nothing to parse.
  if (name.size() <= 5) return;
  auto [end, ec] = std::from_chars(name.data() + 5, name.data() + name.size(), number);
  // The whole rest must be a number that fits: "flag_12" gives 12, "flag_12b" is refused because
  // parsing stops at the b, and a value too large for int32_t is refused through the error code.
  if (ec != std::errc() || end != name.data() + name.size()) return;
  chooseFlagAct().Invoke(number);
  if (imgCheck) {
    // As a child of the picked flag, the check mark moves with it, and the next pick takes it
    // along to another flag. Passing false keeps the local transform values instead of the world
    // position; the offset is then set relative to the flag.
    imgCheck->transform()->SetParent(flag->transform(), false);
    imgCheck->transform()->set_localPosition({40, -50, 0});
    imgCheck->gameObject()->SetActive(true);
  }
}
void UIPanel_ChooseLeagueFlag::OnDestroy() {
  if (flagTrans) {
    auto& kids = flagTrans->children();
    // The index is tested before it is lowered, so three children are visited as 2, 1, 0 and the
    // unsigned counter ends the loop without wrapping into another pass. Going backwards keeps the
    // remaining indexes valid if a destroyed child leaves the list.
    for (size_t i = kids.size(); i-- > 0;) engine::Object::Destroy(kids[i].get());
  }
  UIPanelBase::OnDestroy();
}

// --- editing the team ---------------------------------------------------------------------------------

std::function<void(LeaguePtr)>& UIPanel_LeagueInfo::saveLeagueSuccess() {
  static std::function<void(LeaguePtr)> f;
  return f;
}
void UIPanel_LeagueInfo::OnInitUI() {
  UIPanelBase::OnInitUI();
  CloseOn(btnClose, this);
  engine::Ref<UIPanel_LeagueInfo> self(this);
  auto type = [self](int d) {
    if (!self) return;
    // Only the parity of the index counts, so it may run freely in both directions. From 0, a left
    // press gives -1, and -1 % 2 is -1, which is nonzero and so private; another gives -2, which
    // is open again.
    self->controlTeamTypeIndex += d;
    Set(self->txtTeamTypeContent, T(self->controlTeamTypeIndex % 2 ? "Obj/Team/TypePrivate" : "Obj/Team/TypeOpen"));
  };
  if (btnTypeArrowLeft) btnTypeArrowLeft->onClick.AddListener([type] { type(-1); });
  if (btnTypeArrowRight) btnTypeArrowRight->onClick.AddListener([type] { type(1); });
  if (btnRequiredLeft)
    btnRequiredLeft->onClick.AddListener([self] {
      if (!self) return;
      self->controlRequiredLevel = LeagueUnJoin_create::LevelLeft(self->controlRequiredLevel);
      Set(self->txtRequiredLevel, std::to_string(self->controlRequiredLevel));
    });
  if (btnRequiredRight)
    btnRequiredRight->onClick.AddListener([self] {
      if (!self) return;
      bool atMax = false;
      // The player's level is read at each press, so progress made while the panel exists counts
      // at once. The edit form has no use for atMax.
      self->controlRequiredLevel = LeagueUnJoin_create::LevelRight(self->controlRequiredLevel,
                                                                   TaskGoalsManager::Instance()->curLevelIndex, atMax);
      Set(self->txtRequiredLevel, std::to_string(self->controlRequiredLevel));
    });
  OnClick(btnSave, this, &UIPanel_LeagueInfo::OnSave);
}
engine::Routine UIPanel_LeagueInfo::OnShowUI() {
  co_await UIPanelBase::OnShowUI();
  RefreshCreateUI();
}
void UIPanel_LeagueInfo::RefreshCreateUI() {
  auto& team = M()->leagueData;
  // Without a team the form keeps its current contents. With one, everything is filled in from the
  // team's record, so edits that were not saved are dropped at the next show.
  if (!team) return;
  SetTeamFlag(imgTeamLogo, team->LeagueFlag);
  Set(txtTeamNameContent, team->LeagueName);
  if (InputDescription) InputDescription->set_text(team->LeagueDescription);
  // Any type other than "public" is treated as private. This also brings the index back to 0 or 1
  // after earlier presses.
  controlTeamTypeIndex = team->LeagueType == "public" ? 0 : 1;
  Set(txtTeamTypeContent, T(controlTeamTypeIndex ? "Obj/Team/TypePrivate" : "Obj/Team/TypeOpen"));
  controlRequiredLevel = team->LimitCount;
  Set(txtRequiredLevel, std::to_string(controlRequiredLevel));
  Set(txtSave, T("Obj/Account/Save"));
  Set(txtTeamType, T("Obj/Team/Type"));
  Set(txtTeamRequired, T("Obj/Team/RequiredLevel"));
}
void UIPanel_LeagueInfo::OnSave() {
  auto& team = M()->leagueData;
  if (!team) return;
  // The fields are filled by position, so their order must match the struct. Name and flag go back
  // unchanged because this form only displays them, and without an input widget the stored
  // description is sent again.
  ChangeLeagueInfoCloudFuncParams p{team->LeagueID,
                                    team->LeagueName,
                                    team->LeagueFlag,
                                    std::string(),
                                    std::string(controlTeamTypeIndex % 2 ? "private" : "public"),
                                    InputDescription ? InputDescription->text() : team->LeagueDescription,
                                    50,
                                    controlRequiredLevel};
  engine::Ref<UIPanel_LeagueInfo> self(this);
  M()->ChangeLeagueInfo(
      p,
      [self] {
        // The team is read from the manager again at this point, so the hook receives the record
        // as it stands after the request, not the one the form was filled from.
        if (saveLeagueSuccess()) saveLeagueSuccess()(M()->leagueData);
        if (self) Hide(self.get());
      },
      nullptr);
}

namespace {
// The confirmations' widgets live in their shared base.
template <class P, class R>
void BindConfirm(R&& r) {
  using B = LeagueConfirmPanel;
  using Btn = engine::Button* P::*;
  using Txt = engine::Text* P::*;
  // A pointer to a base member has the base's type, while the registration is for the derived
  // panel. The casts turn each one into a member pointer of P, which lets one function bind all
  // three confirmations.
  r.Bind("btnClose", static_cast<Btn>(&B::btnClose))
      .Bind("btnCance", static_cast<Btn>(&B::btnCance))
      .Bind("btnSure", static_cast<Btn>(&B::btnSure))
      .Bind("title", static_cast<Txt>(&B::title))
      .Bind("tip", static_cast<Txt>(&B::tip))
      .Bind("txtCance", static_cast<Txt>(&B::txtCance))
      .Bind("txtSure", static_cast<Txt>(&B::txtSure));
}
}  // namespace

void RegisterTeamPopups() {
  using engine::ScriptRegistry;
  // One name stands for the whole set, since all are registered together below. A second call
  // therefore returns without registering anything twice.
  if (ScriptRegistry::Find("UIPanel_LeagueLeave")) return;
  BindConfirm<UIPanel_LeagueLeave>(ScriptRegistry::Register<UIPanel_LeagueLeave>("UIPanel_LeagueLeave"));
  BindConfirm<UIPanel_LeagueRemoveMember>(
      ScriptRegistry::Register<UIPanel_LeagueRemoveMember>("UIPanel_LeagueRemoveMember"));
  BindConfirm<UIPanel_LeagueSetLeader>(ScriptRegistry::Register<UIPanel_LeagueSetLeader>("UIPanel_LeagueSetLeader"));
  ScriptRegistry::Register<itemLeagueRequest>("itemLeagueRequest")
      .Bind("txtMemberName", &itemLeagueRequest::txtMemberName)
      .Bind("txtLevel", &itemLeagueRequest::txtLevel)
      .Bind("txtAccept", &itemLeagueRequest::txtAccept)
      .Bind("txtRefuse", &itemLeagueRequest::txtRefuse)
      .Bind("txtMemberCapacity", &itemLeagueRequest::txtMemberCapacity)
      .Bind("btnAccept", &itemLeagueRequest::btnAccept)
      .Bind("btnRefuse", &itemLeagueRequest::btnRefuse);
  // Nothing is bound here because the manager finds its list view and scroll rect on its own
  // object in Awake.
  ScriptRegistry::Register<MemberRequstManager>("MemberRequstManager");
  ScriptRegistry::Register<UIPanel_LeagueMemberRequst>("UIPanel_LeagueMemberRequst")
      .Bind("btnClose", &UIPanel_LeagueMemberRequst::btnClose)
      .Bind("txtTitle", &UIPanel_LeagueMemberRequst::txtTitle)
      .Bind("memberRequst", &UIPanel_LeagueMemberRequst::memberRequst);
  ScriptRegistry::Register<UIPanel_ChooseLeagueFlag>("UIPanel_ChooseLeagueFlag")
      .Bind("btnClose", &UIPanel_ChooseLeagueFlag::btnClose)
      .Bind("txtTitle", &UIPanel_ChooseLeagueFlag::txtTitle)
      .Bind("flagTrans", &UIPanel_ChooseLeagueFlag::flagTrans)
      .Bind("imgCheck", &UIPanel_ChooseLeagueFlag::imgCheck);
  // Each string is the name under which a widget is bound to its field. The compiler cannot check
  // these strings, so renaming a field in code leaves the string as it is unless the data that
  // uses it changes too.
  ScriptRegistry::Register<UIPanel_LeagueInfo>("UIPanel_LeagueInfo")
      .Bind("imgTeamLogo", &UIPanel_LeagueInfo::imgTeamLogo)
      .Bind("txtTeamNameContent", &UIPanel_LeagueInfo::txtTeamNameContent)
      .Bind("txtTeamTypeContent", &UIPanel_LeagueInfo::txtTeamTypeContent)
      .Bind("txtRequiredLevel", &UIPanel_LeagueInfo::txtRequiredLevel)
      .Bind("txtSave", &UIPanel_LeagueInfo::txtSave)
      .Bind("txtTeamType", &UIPanel_LeagueInfo::txtTeamType)
      .Bind("txtTeamRequired", &UIPanel_LeagueInfo::txtTeamRequired)
      .Bind("InputDescription", &UIPanel_LeagueInfo::InputDescription)
      .Bind("btnTypeArrowLeft", &UIPanel_LeagueInfo::btnTypeArrowLeft)
      .Bind("btnTypeArrowRight", &UIPanel_LeagueInfo::btnTypeArrowRight)
      .Bind("btnRequiredLeft", &UIPanel_LeagueInfo::btnRequiredLeft)
      .Bind("btnRequiredRight", &UIPanel_LeagueInfo::btnRequiredRight)
      .Bind("btnClose", &UIPanel_LeagueInfo::btnClose)
      .Bind("btnSave", &UIPanel_LeagueInfo::btnSave);
}
