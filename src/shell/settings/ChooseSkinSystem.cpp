/*
 * Decides which wallpaper skins the player can see and use, and which one is worn. The worn name
 * and the earned festival skins are kept in one shared instance, read from local save keys by
 * InitSystem and written back after a change. Chapter skins are never stored: they are worked out
 * from the level progress on each request, while festival skins are recorded by SetFestivalSkin.
 * ReturnAllSkinList also fills the name-to-kind map that ReturnGetSkinTypeByName reads, so the
 * list has to be built before a kind is asked for. The cloud copy passes through the same list
 * text as the local save.
 */
#include "shell/settings/ChooseSkinSystem.h"

#include <algorithm>
#include <stdexcept>

#include "core/Resettable.h"
#include "engine/Debug.h"
#include "progress/TaskGoalsDefinition.h"
#include "progress/TaskGoalsManager.h"
#include "progress/branch/FestivalLinks.h"
#include "sdk/SaveUtils.h"
#include "ui/UI_Manager.h"

const std::vector<ChooseSkinSystem::FestivalSkin>& ChooseSkinSystem::FestivalTable() {
  static const std::vector<FestivalSkin> table = {
      {8, "halloween_Spine", getSkinType::HalloweenParty, "Obj/Wallpaper/Btn4", "Obj/Festival/Festival1Title"},
      {9, "christmas_Spine", getSkinType::ChristmasParty, "Obj/Wallpaper/Btn5", "Obj/Festival/Festival2Title"},
      {10, "cjqrj_SkeletonData", getSkinType::LoverParty, "Obj/Wallpaper/Btn6", "Obj/Festival/Festival3Title"},
      {24, "gejdc_SkeletonData", getSkinType::ThanksgivingParty, "Obj/Wallpaper/Btn7", "Obj/Festival/Festival4Title"},
      {26, "chunjie_SkeletonData", getSkinType::NewYear, "Obj/Wallpaper/Btn8", "Obj/Festival/Festival5Title"},
  };
  return table;
}

// Null for a level type that is no festival's, so callers test the result before using it. The
// pointer goes into the static table and stays valid.
const ChooseSkinSystem::FestivalSkin* ChooseSkinSystem::FestivalOf(int32_t levelType) {
  for (const auto& f : FestivalTable())
    if (f.levelType == levelType) return &f;
  return nullptr;
}

ChooseSkinSystem& ChooseSkinSystem::Instance() {
  static ChooseSkinSystem s;
  static bool registered = false;
  // The reset assigns a fresh value into the same static object, so references handed out earlier
  // stay valid and see the default state.
  core::EnsureReset(&s, registered, [] { Instance() = ChooseSkinSystem{}; });
  return s;
}

void ChooseSkinSystem::InitSystem() {
  LoadData();
}

// Throws both for text that is not JSON and for JSON of another shape, such as {"a":1} or [1]. One
// bad element rejects the whole list, so callers never get a partial one.
std::vector<std::string> ChooseSkinSystem::ParseList(const std::string& text) {
  nlohmann::json j = nlohmann::json::parse(text);
  if (!j.is_array()) throw std::runtime_error("the festival skin list is not a list");
  std::vector<std::string> out;
  for (const auto& v : j) {
    if (!v.is_string()) throw std::runtime_error("the festival skin list holds a value that is no text");
    out.push_back(v.get<std::string>());
  }
  return out;
}

std::string ChooseSkinSystem::ListText(const std::vector<std::string>& list) {
  return nlohmann::json(list).dump();
}

void ChooseSkinSystem::LoadData() {
  try {
    // Read before the list, which may throw, so a damaged list can't cost the player the worn
    // skin.
    curSkinName = SaveUtils::HasKey(kSaveKey) ? SaveUtils::GetString(kSaveKey, kDefaultSkin) : kDefaultSkin;
    if (SaveUtils::HasKey(kFestivalKey)) {
      auto list = ParseList(SaveUtils::GetString(kFestivalKey, ""));
      if (!list.empty()) saveFestivalSkin = std::move(list);
    }
  } catch (...) {
    // A damaged list reads as none earned; the current skin read before it stays.
  }
}

void ChooseSkinSystem::SaveData() {
  try {
    SaveUtils::SetString(kSaveKey, curSkinName);
    // An empty list is not written, so whatever the key already holds stays there.
    if (!saveFestivalSkin.empty()) SaveUtils::SetString(kFestivalKey, ListText(saveFestivalSkin));
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("ChooseSkinSystem.SaveData: ") + e.what());
  }
}

nlohmann::ordered_json ChooseSkinSystem::GetSaveDataToFirestore() const {
  nlohmann::ordered_json d = nlohmann::ordered_json::object();
  d["curName"] = curSkinName;
  // The list travels as text inside the object, for example "[\"christmas_Spine\"]", and as "[]"
  // when nothing is earned.
  d["festivalSkin"] = ListText(saveFestivalSkin);
  return d;
}

std::string ChooseSkinSystem::CheckFirestoreData(const nlohmann::ordered_json& dic) {
  if (!dic.is_object()) return "chooseSkinDic is not an object";
  auto f = dic.find("festivalSkin");
  // A missing or null list is no error: the copy simply says nothing about festival skins.
  if (f == dic.end() || f->is_null()) return "";
  if (!f->is_string()) return "chooseSkinDic.festivalSkin is not a text";
  try {
    ParseList(f->get<std::string>());
  } catch (const std::exception& e) {
    return std::string("chooseSkinDic.festivalSkin: ") + e.what();
  }
  return "";
}

void ChooseSkinSystem::SetSaveDataFromFirestore(const nlohmann::ordered_json& dic) {
  // An empty object leaves the local pair untouched and triggers neither a save nor a refresh.
  if (!dic.is_object() || dic.empty()) return;
  // Read both before changing either, so an unreadable list leaves the local pair as it was.
  std::string error = CheckFirestoreData(dic);
  if (!error.empty()) throw std::runtime_error(error);
  std::vector<std::string> list;
  if (auto f = dic.find("festivalSkin"); f != dic.end() && f->is_string()) list = ParseList(f->get<std::string>());
  if (auto c = dic.find("curName"); c != dic.end() && !c->is_null())
    curSkinName = c->is_string() ? c->get<std::string>() : c->dump();
  // A restored list replaces the local one and is not merged with it. An empty list is ignored, so
  // a copy holding "[]" leaves the skins earned here in place.
  if (!list.empty()) saveFestivalSkin = std::move(list);
  SaveData();
  // The play page shows the restored wallpaper at once, not from the next start.
  UI_Manager::InvokeRefreshEvent("", "page_Play_RefreshBackground");
}

// Accepts a name only if ReturnAllSkinList offers it, which includes chapter skins not yet
// unlocked; an unknown name changes nothing. The lookup also rebuilds the kind map.
void ChooseSkinSystem::SetSkinByName(const std::string& name) {
  auto all = ReturnAllSkinList();
  if (std::find(all.begin(), all.end(), name) == all.end()) return;
  curSkinName = name;
  UI_Manager::InvokeRefreshEvent("", "page_Play_RefreshBackground");
  SaveData();
}

bool ChooseSkinSystem::Earned(const std::string& skin) const {
  return std::find(saveFestivalSkin.begin(), saveFestivalSkin.end(), skin) != saveFestivalSkin.end();
}

void ChooseSkinSystem::SetFestivalSkin(int32_t levelType) {
  if (const FestivalSkin* f = FestivalOf(levelType); f && !Earned(f->skin)) {
    // Recorded before it is worn: SetSkinByName checks the offered list, and once the event has
    // closed only an earned festival skin is in it. A skin earned already is neither added twice
    // nor put on again.
    saveFestivalSkin.push_back(f->skin);
    SetSkinByName(f->skin);
  }
  SaveData();
}

bool ChooseSkinSystem::HasFestivalSkin(int32_t levelType) const {
  const FestivalSkin* f = FestivalOf(levelType);
  return f && Earned(f->skin);
}

std::vector<std::string> ChooseSkinSystem::ReturnAllSkinList() {
  // Rebuilt from nothing on each call, so a festival skin that is no longer offered loses its kind
  // as well.
  getSkinTypeDic.clear();
  std::vector<std::string> out;
  for (const auto& [name, level] : TaskGoalsDefinition::UnlockSkinDic()) {
    (void)level;
    out.push_back(name);
    getSkinTypeDic[name] = getSkinType::completeChapter;
  }
  // A festival skin is shown while its event is open, even if not earned, and stays for good once
  // earned.
  for (const auto& f : FestivalTable())
    if (Earned(f.skin) || FestivalLinks::Open(f.levelType)) {
      out.push_back(f.skin);
      getSkinTypeDic[f.skin] = f.kind;
    }
  return out;
}

std::vector<std::string> ChooseSkinSystem::ReturnUnLockSkinList() const {
  std::vector<std::string> out;
  auto* goals = TaskGoalsManager::Instance();
  // A chapter's skin unlocks when the current level index has passed its level. With skins at
  // levels 3 and 5 and index 5, only the first is unlocked; completing all chapters raises the
  // threshold to 6 and unlocks the second, since the index itself need not move past the last
  // level.
  int32_t threshold = goals->curLevelIndex + (goals->IsCompleteAllChapter ? 1 : 0);
  for (const auto& [name, level] : TaskGoalsDefinition::UnlockSkinDic()) {
    // Stopping here relies on the dictionary listing its skins by rising level.
    if (level >= threshold) break;
    out.push_back(name);
  }
  // Only earned skins count here, unlike in ReturnAllSkinList, where an open event is enough.
  for (const auto& f : FestivalTable())
    if (Earned(f.skin) && std::find(out.begin(), out.end(), f.skin) == out.end()) out.push_back(f.skin);
  return out;
}

// None for a skin the last ReturnAllSkinList call did not offer, and for every name before the
// first call.
getSkinType ChooseSkinSystem::ReturnGetSkinTypeByName(const std::string& name) const {
  auto it = getSkinTypeDic.find(name);
  return it == getSkinTypeDic.end() ? getSkinType::None : it->second;
}

int32_t ChooseSkinSystem::ChapterUnlockLevel(const std::string& name) {
  const int32_t* level = TaskGoalsDefinition::UnlockSkinDic().Find(name);
  return level ? *level : -1;
}
