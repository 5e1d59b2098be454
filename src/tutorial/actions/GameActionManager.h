#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/SingletonMono.h"
#include "tutorial/actions/ActionBase.h"

namespace TorvelCore {

// One named sequence of the action list.
class GameAction {
 public:
  GameAction() : m_Action(std::make_unique<ActionSequence>(false)) {}
  GameAction(std::string name, std::string description)
      : m_Name(std::move(name)),
        m_Description(std::move(description)),
        m_Action(std::make_unique<ActionSequence>(false)) {}
  GameAction(std::string name, std::string description, const ActionSequence& templ);

  std::string m_Name;
  std::string m_Description;
  std::unique_ptr<ActionSequence> m_Action;
};

// The action list asset: records in authored order.
class GameActions {
 public:
  static constexpr const char* DataFilePath = "Resources_moved/TORVELData";
  static constexpr const char* DataFileName = "GameActions.asset";
  // "TORVELData/GameActions.asset"
  static std::string AssetKey();

  std::vector<std::shared_ptr<GameAction>> m_Actions;

  // Loads the asset through the addressable service, waiting for it; none when it fails to load or read.
  static std::shared_ptr<GameActions> getData();
  // Reads the asset's JSON form (format in assets/data/GameActions.md). Throws std::runtime_error
  // naming the record and the reason when the text is not an action list.
  static std::shared_ptr<GameActions> FromJson(const nlohmann::json& j);
  // One action of any kind from its JSON form.
  static std::unique_ptr<ActionBase> ActionFromJson(const nlohmann::json& j);
};

// The registry of named sequences, loaded once at start-up.
class GameActionManager : public Singleton<GameActionManager> {
 public:
  static void InitWhenEngineStart();
  void InitWhenGameActionRefresh();

  GameAction* GetActionByName(const std::string& name) const;
  GameAction* GetActionByDescription(const std::string& description) const;
  bool IsActionNameNotRegisted(const std::string& name) const;
  bool IsActionDescriptionNotRegisted(const std::string& description) const;
  const std::vector<std::string>& GetAllActionsDescription();
  const std::shared_ptr<GameActions>& GameActionsData();

  GameAction* AddGameAction(const std::string& name, const std::string& description, const ActionSequence* templ);
  void DeleteGameActionByName(const std::string& name);
  void DeleteGameActionByDescription(const std::string& description);

  std::shared_ptr<GameActions> m_GameActionsData;
  std::unordered_map<std::string, std::shared_ptr<GameAction>> m_GameActionFindByNameDic;
  std::unordered_map<std::string, std::shared_ptr<GameAction>> m_GameActionFindByDescriptionDic;
  std::vector<std::string> m_GameActionsDescription;

  // Rebuilds both indexes and the description list from the loaded list.
  void InitFindDic();
};

// Authoring-side creators of action kinds by name.
class GameProtoTypeActionManager : public Singleton<GameProtoTypeActionManager> {
 public:
  using createActionDelegate = std::function<std::unique_ptr<ActionBase>()>;
  void RegistGameAction(const std::string& actionName, createActionDelegate creator);
  std::map<std::string, createActionDelegate>& GetRegistGameActionCreateDic() { return registGameActionCreateDic_; }

 private:
  std::map<std::string, createActionDelegate> registGameActionCreateDic_;
};

}  // namespace TorvelCore
