#pragma once
#include <map>
#include <string>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "../ShellTestSupport.h"
#include "native/LocalCloud.h"
#include "native/StandIn.h"
#include "sdk/FirebaseSystem.h"
#include "shell/cloud/CloudSystem.h"
#include "shell/cloud/PlayerFirestoreData.h"

namespace kastel::test {

// The booted game with its account's cloud copy at hand, as another device of the account writes it.
class CloudTest : public ShellTest {
 protected:
  static native::LocalCloud& Cloud() { return native::StandIn::Current()->cloud(); }
  static std::string Uid() { return Torvel::Firebase::FirebaseSystem::Instance().FirebaseID(); }
  static nlohmann::json CloudCopy() {
    auto d = Cloud().Get(PlayerFirestoreData::CollectionName, Uid());
    return d ? d->data : nlohmann::json();
  }
  // The local state as a document, with the given fields replaced, written as another device would.
  static nlohmann::ordered_json Planted(const nlohmann::ordered_json& changes) {
    nlohmann::ordered_json doc = PlayerFirestoreData::LocalDocument();
    doc["dataDate"] = "3/14/2030 5:07:09 PM +00:00";
    for (auto& [k, v] : changes.items()) doc[k] = v;
    Cloud().Set(PlayerFirestoreData::CollectionName, Uid(), nlohmann::json::parse(doc.dump()), "other-device");
    return doc;
  }
  // Every value of the profile's key-value store as it is on disk (what a kill would leave).
  std::map<std::string, std::string> OnDisk() const {
    std::map<std::string, std::string> out;
    sqlite3* db = nullptr;
    const std::string path = profileDir() + "/native.db";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT key, type, number, text FROM kv", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      bool isText = sqlite3_column_int(st, 1) == 4;
      const unsigned char* t = sqlite3_column_text(st, 3);
      out[key] = isText ? (t ? reinterpret_cast<const char*>(t) : "") : std::to_string(sqlite3_column_int64(st, 2));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
  }
  static bool PanelOpen(const std::string& name) {
    UIPanelBase* p = nullptr;
    return UISystem::Instance()->TryGetUIOnlyOpen(name, p);
  }
  bool RestoreDone(double limit = 20) {
    return RunUntil([] { return !CloudSystem::isStartResetData; }, limit, 1.0 / 30.0);
  }
};

}  // namespace kastel::test
