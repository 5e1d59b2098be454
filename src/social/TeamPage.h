/*
 * Declares the scripts behind the team page and its rows: a page object points to alternative
 * views, views point to list managers, and each manager keeps its records in the _data vector of
 * ListSource next to a private recycling list view. Widgets are raw pointers that start null, so
 * code has to allow for one that was not filled in. Views reach outward through static functions
 * that return a reference to a std::function: each such hook is a single slot for the whole class,
 * and assigning to it replaces the previous handler. Changes that come from elsewhere arrive
 * through Subscription members. The flag helpers and the level stepping functions are shared with
 * the team popups.
 */
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/tween/Tween.h"
#include "social/ChatSystem.h"
#include "social/LeagueManager.h"

namespace engine {
// Forward declarations suffice because no member here holds one of these types by value. A source
// file that dereferences such a pointer has to include the full header itself.
class Button;
class GameObject;
class Image;
class RecycleListView;
class ScrollRect;
class Slider;
class Text;
}  // namespace engine
class UI_InputText;

using LeaguePtr = Torvel::League::LeaguePtr;

// A flag name makes an asset key only as "flag_" and digits.
bool IsFlagName(const std::string& flag);
// The flags atlas's picture of a team flag into `img`; false (the picture kept) for a name that is
// no flag or that the atlas does not hold.
bool SetTeamFlag(engine::Image* img, const std::string& flag);

class LeagueLock : public engine::MonoBehaviour {
 public:
  engine::Text *txtTitle = nullptr, *txtRewardTip = nullptr, *txtUnLockTip = nullptr, *txtJoin = nullptr;
  engine::Button* btnJoin = nullptr;
  // A GameObject rather than a Button in spite of its prefix, so it can be switched on and off but
  // offers no onClick. The members btnNoEnter and btnNoRequestCount further down are of the same
  // kind.
  engine::GameObject* btnLevel = nullptr;
  // Returned by reference so that the same call serves both to set the handler and to run it.
  // Calling an empty std::function throws std::bad_function_call, so test it before invoking; this
  // holds for the other hooks in this header too.
  static std::function<void()>& playerJoinUI();
  void LeagueInit();
  void RefreshUI();
  void Start() override;
};

class GoNoWifi : public engine::MonoBehaviour {
 public:
  engine::Text *textNoWifi = nullptr, *textNoWifiTip = nullptr;
  void RefreshUI();
};

// A list source over a recycling list view: records in, one cell prefab per row.
template <class T>
class ListSource {
 public:
  // A plain vector with no change notice: writing to it redraws nothing by itself, so the list
  // view has to be told to reload afterwards. Indexes handed out by the view are positions in this
  // vector.
  std::vector<T> _data;
};

class ItemUnion : public engine::MonoBehaviour {
 public:
  engine::Text *txtTribalName = nullptr, *txtNumber = nullptr, *txtView = nullptr, *txtTribalCapacity = nullptr;
  engine::Button* btnView = nullptr;
  engine::Image* imgBanner = nullptr;
  // The team this row stands for at the moment. A recycled row is given another team through
  // SetData, so click code should read this field when the click happens instead of capturing a
  // team earlier.
  LeaguePtr data;
  static std::function<void(LeaguePtr)>& viewAction();
  void SetData(const LeaguePtr& team);
  void Start() override;
};

class UnionManager : public engine::MonoBehaviour, public ListSource<LeaguePtr> {
 public:
  void InitData(std::vector<LeaguePtr> list);
  void Awake() override;

 private:
  engine::RecycleListView* list_ = nullptr;
};

class LeagueUnJoin_join : public engine::MonoBehaviour {
 public:
  engine::GameObject *goSended = nullptr, *goNoResult = nullptr;
  engine::Text *txtTribalName = nullptr, *txtRequstRefuse = nullptr, *txtSendTipTitle = nullptr;
  engine::Button *btnRetrieve = nullptr, *btnView = nullptr;
  engine::Image* imgBanner = nullptr;
  UnionManager* unionScroll = nullptr;
  static std::function<void(LeaguePtr)>& viewAction();
  void RefreshJoinUI();
  void RefreshSearchUI(const std::string& name);
  void Start() override;

 private:
  void RefreshText();
  void CheckUnionScrollPos();
  bool started_ = false;
};

class LeagueUnJoin_create : public engine::MonoBehaviour {
 public:
  UI_InputText *inputName = nullptr, *inputDescription = nullptr;
  engine::Text *txtTeamTypeContent = nullptr, *txtRequiredLevel = nullptr, *txtCreate = nullptr, *txtTeamType = nullptr,
               *txtTeamRequired = nullptr, *txtTeamLogo = nullptr, *txtChoose = nullptr;
  engine::Button *btnTypeLeft = nullptr, *btnTypeRight = nullptr, *btnLevelLeft = nullptr, *btnLevelRight = nullptr,
                 *btnCreate = nullptr, *btnChoose = nullptr;
  engine::Image* imgTeamLogo = nullptr;
  // The name field's background, flashed red when typing ends on a name the form refuses.
  engine::Image* teamNameBG = nullptr;
  int32_t controlTeamTypeIndex = 0, controlRequiredLevel = 0;
  // The flag sent on creation: the one shown in imgTeamLogo.
  std::string flag = "flag_1";
  static std::function<void()>& createLeagueSuccess();
  void RefreshCreateUI();
  void Start() override;
  // The required level after a press of the left or right arrow, for a player at `levelIndex`.
  static int32_t LevelLeft(int32_t value);
  // Static and free of form state, so the team edit popup can step its own level with the same
  // rules. The result is returned, not stored, and atMax is a second output that a caller may
  // ignore, as that popup does.
  static int32_t LevelRight(int32_t value, int32_t levelIndex, bool& atMax);
  // 3 to 15 of a-z, A-Z and 0-9.
  static bool ValidTeamName(const std::string& name);

 private:
  void OnCreate();
  void OnNameEndEdit(const std::string& name);
  // Held as a member, so the tween can still be reached after the call that started it has
  // returned.
  engine::tween::Tween flash_;
  // The flag chooser publishes a pick as a bare number, 12 for "flag_12", whereas the field flag
  // holds the whole name. The "flag_" prefix therefore has to be put back before the value is
  // stored.
  void OnFlagChosen(int32_t number);
  engine::Subscription chosen_;
};

class LeagueUnJoin : public engine::MonoBehaviour {
 public:
  engine::Button *btnTabJoin = nullptr, *btnTabSearch = nullptr, *btnTabCreate = nullptr, *btnSearch = nullptr,
                 *btnSearchUnionList = nullptr;
  engine::GameObject *goJoin = nullptr, *goSearch = nullptr, *goCreate = nullptr, *goNoSearch = nullptr;
  engine::Text *txtSuggests = nullptr, *txtTitleJoin = nullptr, *txtTitleSearch = nullptr, *txtTitleCreate = nullptr;
  // Two instances of one script, so each has its own widgets, list and started_ flag. The static
  // viewAction is common to both, and a handler set for one also serves the other.
  LeagueUnJoin_join *join = nullptr, *searched = nullptr;
  LeagueUnJoin_create* create = nullptr;
  UI_InputText* inputSearch = nullptr;
  int32_t page = 0;
  void LeagueInit();
  void RefreshUI();
  void ShowTab(int32_t tab);
  void Start() override;
};

class itemMember : public engine::MonoBehaviour {
 public:
  engine::Text *txtRanking = nullptr, *txtMemberName = nullptr, *txtLeader = nullptr, *txtHelpCount = nullptr,
               *txtLevelNum = nullptr, *txtHelp = nullptr, *txtLevel = nullptr;
  engine::Button* btnTip = nullptr;
  std::shared_ptr<Torvel::League::LeagueMemberData> _data;
  // The argument types match those of LeagueTeamInfo::ShowMemberTip, a member and a position, so a
  // handler can pass a click straight on without looking the member up again.
  static std::function<void(std::shared_ptr<Torvel::League::LeagueMemberData>, engine::Vector3)>& clickShowTipEvent();
  void SetData(const std::shared_ptr<Torvel::League::LeagueMemberData>& m);
  void Start() override;
};

class MemberManager : public engine::MonoBehaviour,
                      public ListSource<std::shared_ptr<Torvel::League::LeagueMemberData>> {
 public:
  // Taken by value: a caller that is done with its vector can move it in, and one that passes a
  // named vector keeps its own. Only the pointers are copied, so both vectors refer to the same
  // member records.
  void InitData(std::vector<std::shared_ptr<Torvel::League::LeagueMemberData>> list);
  void Awake() override;

 private:
  engine::RecycleListView* list_ = nullptr;
};

class LeagueTeamInfo : public engine::MonoBehaviour {
 public:
  engine::Text *txtTeamName = nullptr, *txtTeamDes = nullptr, *txtCapaityCount = nullptr, *txtTeamScoreCount = nullptr,
               *txtRequiredLevel = nullptr, *txtTeamType = nullptr, *txtSended = nullptr, *txtCapaityDes = nullptr,
               *txtTeamScore = nullptr, *txtRequired = nullptr, *txtActivity = nullptr, *txtActivityType = nullptr,
               *txtTeamTypeDes = nullptr;
  engine::Button *btnEnter = nullptr, *btnClose = nullptr, *btnLeave = nullptr, *btnEdit = nullptr, *btnSet = nullptr,
                 *btnRemove = nullptr, *btnCloseTip = nullptr;
  engine::GameObject *btnNoEnter = nullptr, *goTip = nullptr;
  engine::Image* imgLogo = nullptr;
  MemberManager* memberScroll = nullptr;
  LeaguePtr currentData;
  // One member, in contrast to currentData above, which is a whole team. The shared pointer keeps
  // the record alive even if the roster it came from is replaced in the meantime.
  std::shared_ptr<Torvel::League::LeagueMemberData> _data;
  void ShowMemberTip(const std::shared_ptr<Torvel::League::LeagueMemberData>& m, engine::Vector3 at);
  void SetTipState(bool on);
  static std::function<void()>& closeAction();
  void LeagueTeamInfoRefresh(const LeaguePtr& team);
  void RefrshEnterState();
  void CheckIsPopChangeName();
  void Start() override;

 private:
  engine::Subscription infoChange_;
};

// One chat row: shows the one cell of its message's kind.
class ItemMessage : public engine::MonoBehaviour {
 public:
  // Text and help messages have a Self and an Other variant, while join and leave have one cell
  // each. A reused row may still show the cell of its previous message, so the other five must be
  // switched off when one is switched on.
  engine::GameObject *itemChatMsg_TextSelf = nullptr, *itemChatMsg_TextOther = nullptr, *itemChatMsg_Join = nullptr,
                     *itemChatMsg_Leave = nullptr, *itemChatMsg_HelpsSelf = nullptr, *itemChatMsg_HelpsOther = nullptr;
  engine::Text *txtSelfName = nullptr, *textCountent = nullptr, *txtOtherName = nullptr, *textCount = nullptr,
               *txtJoinTip = nullptr, *txtLeaveTip = nullptr, *txtHelpsSelfCount = nullptr,
               *txtHelpsOtherName = nullptr, *txtHelpsOtherCount = nullptr;
  engine::Text *txtSelfAge = nullptr, *txtOtherAge = nullptr;
  engine::Slider *helpProgressSelf = nullptr, *helpProgressOther = nullptr;
  engine::Button* btnHelp = nullptr;
  engine::GameObject* goNoHelp = nullptr;
  Torvel::Chat::ChatMsgPtr data;
  float updateInterval = 1.1f;
  void SetData(const Torvel::Chat::ChatMsgPtr& msg);
  // A text line's age ("just now", minutes, hours or days), written only when it changes.
  void RefreshAge();
  void Start() override;
  void Update() override;

 private:
  // The age last written. The start value of -1 differs from the zero of a brand-new message, so
  // the first refresh counts as a change.
  int64_t ageShown_ = -1;
};

class MessageManager : public engine::MonoBehaviour, public ListSource<Torvel::Chat::ChatMsgPtr> {
 public:
  engine::Text* text = nullptr;  // measures text rows
  void InitData(std::vector<Torvel::Chat::ChatMsgPtr> list);
  void UpdateData(std::vector<Torvel::Chat::ChatMsgPtr> list);
  // Asked row by row because a text's height depends on its content, unlike the fixed row height
  // of the join request list. The index must lie within _data.
  float CellHeight(int32_t index);
  void Awake() override;

 private:
  engine::RecycleListView* list_ = nullptr;
};

class LeagueJoined : public engine::MonoBehaviour {
 public:
  engine::Text *txtTeamName = nullptr, *text_countDown = nullptr;
  engine::Button *btnInfo = nullptr, *btnRequest = nullptr, *btnSend = nullptr;
  engine::GameObject *btnNoRequestCount = nullptr, *requestMessages = nullptr;
  engine::Button* btnExamine = nullptr;
  engine::Image* imgLeagueFlag = nullptr;
  MessageManager* messageScroll = nullptr;
  UI_InputText* inputMessage = nullptr;
  float updateInterval = 1.1f;
  static std::function<void(LeaguePtr)>& viewMyLeague();
  static std::function<void(LeaguePtr)>& refreshMyLeague();
  // Belongs to the class, not to a view: the value outlives a destroyed view, and a newly built
  // one starts with whatever the last one left.
  static bool hasInitMsg;
  void LeagueInit();
  void RefreshUI();
  void RefreshUIInfo();
  void RefreshRequestTimeUI();
  void InitMessagesUI();
  void UpdateMessagesUI(bool isSelf);
  void Start() override;
  void Update() override;

 private:
  void OnMessage(const Torvel::Chat::ChatMsgPtr& msg);
  engine::Subscription chatSub_, processedSub_;
  std::string lastTimer_;
};

// The team tab of the main menu: chooses the view that the manager's records call for.
class Page_League : public engine::MonoBehaviour {
 public:
  LeagueLock* goLock = nullptr;
  GoNoWifi* goNoWifi = nullptr;
  LeagueUnJoin* goUnJoinLeague = nullptr;
  LeagueJoined* goJoinedLeague = nullptr;
  LeagueTeamInfo* goTeamInfo = nullptr;
  // Static, so it can be called before any page exists.
  static void RegisterScripts();
  void Start() override;
  void RefreshUI();
  void ShowTeamInfo();
  void ExitTeamInfo();

 private:
  engine::Subscription infoChange_;
};

// The energy for claimed helps, in the shell's energy popup: 5 energy per helping player.
class UI_Energy_League : public engine::MonoBehaviour {
 public:
  engine::Button* btnAddAD = nullptr;
  engine::Text *txtAdd = nullptr, *txtCrazy = nullptr, *txtSent = nullptr;
  static std::function<void()>& claimedCallBack();
  void RefreshUIData();
  void OnEnable() override;
  void Start() override;
};
