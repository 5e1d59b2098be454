/*
 * Declares the popups of the team page: three yes-or-no confirmations on one shared base, a list
 * of join requests built from reusable rows, a flag chooser and a panel for a team's settings. The
 * confirmations for a single member come with a data object that names the panel and carries the
 * member. Results leave through static functions and events, so a popup needs no pointer to the
 * page that opened it, but every instance of a class shares the same callback.
 */
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "social/LeagueRecords.h"
#include "social/LeagueSystem.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
class Transform;
class RecycleListView;
}  // namespace engine
class UI_InputText;

using MemberPtr = std::shared_ptr<Torvel::League::LeagueMemberData>;

// Opens the removal popup and carries the member it asks about. The shared pointer keeps the
// record alive as long as this data lives, even if the team's list is refreshed meanwhile. The
// constructor does not check for null.
class RemoveMemberData : public UIPanelDataBase {
 public:
  explicit RemoveMemberData(MemberPtr m)
      : UIPanelDataBase("UIPanel_LeagueRemoveMember", UIShowLayer::Popup), memberData(std::move(m)) {}
  MemberPtr memberData;
};
class SetLeaderMemberData : public UIPanelDataBase {
 public:
  explicit SetLeaderMemberData(MemberPtr m)
      : UIPanelDataBase("UIPanel_LeagueSetLeader", UIShowLayer::Popup), memberData(std::move(m)) {}
  MemberPtr memberData;
};

// A yes-or-no popup of the team page: title, tip, cancel and confirm.
class LeagueConfirmPanel : public UIPanelBase {
 public:
  // These pointers start as null and are not owned here, so code that can run before they are
  // filled has to test them.
  engine::Button *btnClose = nullptr, *btnCance = nullptr, *btnSure = nullptr;
  engine::Text *title = nullptr, *tip = nullptr, *txtCance = nullptr, *txtSure = nullptr;
  void OnInitUI() override;

 protected:
  // The base has no answer of its own: each confirmation must override this, and the base cannot
  // be created by itself.
  virtual void OnSure() = 0;
};

class UIPanel_LeagueLeave : public LeagueConfirmPanel {
 public:
  // Returns a reference to a single function slot, so assigning to it replaces the previous
  // receiver. Calling it while empty throws std::bad_function_call.
  static std::function<void()>& leaveAction();
  engine::Routine OnShowUI() override;

 protected:
  void OnSure() override;
};

class UIPanel_LeagueRemoveMember : public LeagueConfirmPanel {
 public:
  static std::function<void()>& removeAction();
  MemberPtr _data;
  engine::Routine OnShowUI() override;

 protected:
  void OnSure() override;
};

class UIPanel_LeagueSetLeader : public LeagueConfirmPanel {
 public:
  static std::function<void()>& setLeaderAction();
  MemberPtr _data;
  engine::Routine OnShowUI() override;

 protected:
  void OnSure() override;
};

class itemLeagueRequest : public engine::MonoBehaviour {
 public:
  engine::Text *txtMemberName = nullptr, *txtLevel = nullptr, *txtAccept = nullptr, *txtRefuse = nullptr,
               *txtMemberCapacity = nullptr;
  engine::Button *btnAccept = nullptr, *btnRefuse = nullptr;
  MemberPtr _data;
  // One event for all the rows. It carries no argument, so a listener learns that a request was
  // processed but not which one.
  static engine::Event<>& processJoinLeagueCallback();
  void SetData(const MemberPtr& m);
  void Start() override;
};

class MemberRequstManager : public engine::MonoBehaviour {
 public:
  std::vector<MemberPtr> _data;
  // Takes the vector by value, so the rows' list is separate from the caller's, though both point
  // to the same member records.
  void InitData(std::vector<MemberPtr> list);
  void Awake() override;

 private:
  engine::RecycleListView* list_ = nullptr;
};

class UIPanel_LeagueMemberRequst : public UIPanelBase {
 public:
  engine::Button* btnClose = nullptr;
  engine::Text* txtTitle = nullptr;
  MemberRequstManager* memberRequst = nullptr;
  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  void RefreshList();

 private:
  // Kept as a member so that the subscription is destroyed together with the panel.
  engine::Subscription processed_;
};

// The flags to choose from for a new team: one button per picture of the flags atlas.
class UIPanel_ChooseLeagueFlag : public UIPanelBase {
 public:
  engine::Button* btnClose = nullptr;
  engine::Text* txtTitle = nullptr;
  engine::Transform* flagTrans = nullptr;
  engine::Image* imgCheck = nullptr;
  // The number of the flag pressed.
  static engine::Event<int32_t>& chooseFlagAct();
  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  void OnDestroy() override;

 private:
  void OnFlag(engine::GameObject* flag);
};

class UIPanel_LeagueInfo : public UIPanelBase {
 public:
  engine::Image* imgTeamLogo = nullptr;
  engine::Text *txtTeamNameContent = nullptr, *txtTeamTypeContent = nullptr, *txtRequiredLevel = nullptr,
               *txtSave = nullptr, *txtTeamType = nullptr, *txtTeamRequired = nullptr;
  UI_InputText* InputDescription = nullptr;
  engine::Button *btnTypeArrowLeft = nullptr, *btnTypeArrowRight = nullptr, *btnRequiredLeft = nullptr,
                 *btnRequiredRight = nullptr, *btnClose = nullptr, *btnSave = nullptr;
  // Both choices start at 0 in a new panel.
  int32_t controlTeamTypeIndex = 0, controlRequiredLevel = 0;
  // Holds one receiver at a time, unlike the flag chooser's event, and hands it the league as its
  // argument.
  static std::function<void(Torvel::League::LeaguePtr)>& saveLeagueSuccess();
  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  void RefreshCreateUI();

 private:
  void OnSave();
};

void RegisterTeamPopups();
