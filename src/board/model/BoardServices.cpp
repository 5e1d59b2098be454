#include "board/model/BoardServices.h"

#include <fstream>
#include <sstream>

#include "core/CustomJSON.h"
#include "core/Resettable.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"

using Sorvex::Utils::CustomJSON;
using Sorvex::Utils::JSONNode;

BoardServices& BoardServices::Get() {
  static BoardServices s;
  static bool registered = false;
  core::EnsureReset(&s, registered, [] { s = BoardServices{}; });
  return s;
}

engine::DateTimeOffset BoardServices::UtcNow() {
  auto& s = Get();
  return s.utcNow ? s.utcNow() : engine::DateTimeOffset::UtcNow();
}
bool BoardServices::IsPay() {
  auto& s = Get();
  return s.isBattlePassPaid ? s.isBattlePassPaid() : false;
}
int32_t BoardServices::CurLevelIndex() {
  auto& s = Get();
  return s.curOrderLevel ? s.curOrderLevel() : 1;
}
bool BoardServices::IsTutorialRunning() {
  auto& s = Get();
  return s.isTutorialRunning ? s.isTutorialRunning() : false;
}
JSONNode BoardServices::GetConfig(const std::string& tableName) {
  auto& s = Get();
  return s.getConfig ? s.getConfig(tableName) : nullptr;
}
std::string BoardServices::RemoteConfigString(const std::string& key) {
  auto& s = Get();
  if (s.remoteConfigString) return s.remoteConfigString(key);
  return Torvel::NuvaSdk::Instance()->GetRemoteConfigString(key);
}
std::string BoardServices::AppVersion() {
  auto& s = Get();
  if (s.appVersion) return s.appVersion();
  return Torvel::NuvaSdk::Instance()->GetConfig(9);
}
MergeControllerLink* BoardServices::CurrentController() {
  auto& s = Get();
  return s.currentController ? s.currentController() : nullptr;
}
std::string BoardServices::Localize(const std::string& term) {
  auto& s = Get();
  return s.localize ? s.localize(term) : term;
}

std::function<JSONNode(const std::string&)> BoardServices::FolderTables(const std::string& dir) {
  return [dir](const std::string& name) -> JSONNode {
    std::ifstream in(dir + "/" + name + ".json", std::ios::binary);
    if (!in) return nullptr;
    std::stringstream ss;
    ss << in.rdbuf();
    return CustomJSON::Deserialize(ss.str(), true);
  };
}
