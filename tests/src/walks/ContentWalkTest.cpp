// Walks from what the code names to what must ship with it: each panel it opens has a layout, each
// table it reads is in the configuration folder, each remote value it reads has a shipped default,
// and each start-up step it runs or registers is in the step list and registered by its owner.
// A name that may be missing says why beside it; such a row that stops being true fails too, so the
// lists stay exact.

// Sections:
//   names in the code - panels, layouts, tables, remote values, texts and tutorials the code names
//   items - the item and loot tables and what a player can come to hold
//   startup steps - the steps the code names and their owners

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SourceScan.h"
#include "core/StartupSteps.h"
#include "game/GameConfig.h"
#include "tutorial/UI_TutorData.h"

namespace kastel::test {
namespace {

// --- names in the code ---------------------------------------------------------------------------

// Panels the code opens by name: the name a request carries ("UIPanelDataBase(\"UIPanel_Store\"",
// "UIPanelData_ItemTip(\"UIPanel_ShowRareTip\"") and the names handed to the show, hide and open doors.
std::vector<Use> PanelsTheCodeOpens() {
  std::vector<Use> out =
      ScanSources(std::regex(R"re((?:Data[A-Za-z_0-9]*|DataBase)>?\(\s*"(UI[A-Za-z_0-9]+)")re"), "\"UI");
  const std::regex literal(R"re("(UI[A-Za-z_0-9]+)")re");
  for (auto& call : ScanSources(std::regex(R"re((?:openPanel|ShowUI|HideUI)\(([^;]*);)re"), "\"UI")) {
    for (std::sregex_iterator m(call.name.begin(), call.name.end(), literal), end; m != end; ++m)
      out.push_back({(*m)[1].str(), call.where});
  }
  return out;
}

TEST(ContentWalk, EveryPanelTheCodeOpensHasALayout) {
  // Named by the code but opened by nothing a player can press.
  const std::map<std::string, std::string> unopened = {
      {"UIPanel_AllTask", "the board panel's OpenTaskViewClick, which no button of the panel is bound to"},
  };
  const std::set<std::string> prefabs = ShippedNames("prefabs");
  const auto uses = PanelsTheCodeOpens();
  std::set<std::string> seen;
  for (auto& u : uses) {
    if (!seen.insert(u.name).second) continue;
    if (unopened.count(u.name)) {
      EXPECT_FALSE(prefabs.count(u.name)) << u.name << " now has a layout: take it off the list of unopened panels";
      continue;
    }
    EXPECT_TRUE(prefabs.count(u.name)) << "panel " << u.name << " (" << u.where << ") has no prefab";
  }
  for (auto& [name, why] : unopened) EXPECT_TRUE(seen.count(name)) << name << " is no longer named by the code";
  // The scan reads the code's requests: the board panel and the shop's popup are among them.
  EXPECT_TRUE(seen.count("UIPanel_Merge") && seen.count("UIPanel_Store"));
}

// Layouts the code builds by a literal name: cells, marks and effects spawned into panels and boards.
TEST(ContentWalk, EveryLayoutTheCodeBuildsByNameShips) {
  // Named by the code but never needed as a file.
  const std::map<std::string, std::string> unbuilt = {
      {"Item_Storage", "the storage panel makes a plain cell in code when no layout ships"},
      {"SoundManager", "the old sound manager, which nothing creates"},
  };
  const std::set<std::string> prefabs = ShippedNames("prefabs");
  std::vector<Use> all =
      ScanSources(std::regex(R"re(Instantiate(?:Async|Prefab|PrefabAsync)?\(\s*"([A-Za-z_0-9]+)")re"), "Instantiate");
  for (auto& u : ScanSources(std::regex(R"re(Spawn\(\s*"([A-Za-z_0-9]+)")re"), "Spawn(")) all.push_back(u);
  std::set<std::string> seen;
  for (auto& u : all) {
    if (!seen.insert(u.name).second) continue;
    if (unbuilt.count(u.name)) {
      EXPECT_FALSE(prefabs.count(u.name)) << u.name << " ships now: take it off the list";
      continue;
    }
    EXPECT_TRUE(prefabs.count(u.name)) << "layout " << u.name << " (" << u.where << ") is not in assets/prefabs";
  }
  for (auto& [name, why] : unbuilt) EXPECT_TRUE(seen.count(name)) << name << " is no longer named by the code";
  // The scan reads both doors: a board cell spawned into a panel and an effect instantiated on a board.
  EXPECT_TRUE(seen.count("StoreItem") && seen.count("Hecheng_effect_01"));
}

// Tables the code reads by a literal name, by a reader's table-name constant, or through a
// start-up loader's list.
std::vector<Use> TablesTheCodeReads() {
  std::vector<Use> out = ScanSources(std::regex(R"re(GetConfig\(\s*"([A-Za-z_0-9]+)")re"), "GetConfig");
  for (auto& u : ScanSources(std::regex(
           R"re((?:k_DataResourceFileName|dataResourceFileName|configName|configArray)\s*=\s*"([A-Za-z_0-9]+)")re")))
    out.push_back(u);
  for (int b = 1; b <= 3; ++b)
    for (auto& loader : GameConfig::Batch(b))
      for (auto& t : loader.tables) out.push_back({t, "start-up loader " + loader.name});
  return out;
}

TEST(ContentWalk, EveryTableTheCodeReadsShips) {
  // Readers that nothing in the running game calls, so their tables need not ship.
  const std::map<std::string, std::string> unread = {
      {"SonPond", "the pond reader no load step calls"},
      {"MonthPond", "the pond reader no load step calls"},
      {"Dungeon1Function", "the dungeon-1 shop reader no start-up step calls"},
      {"MergeSpinWheelConfig", "the spin wheel, which nothing in the game opens"},
      {"MergeBattlepass", "the battle pass stages, configuration data the game ships none of"},
  };
  std::set<std::string> shipped = ShippedNames("config");
  const auto uses = TablesTheCodeReads();
  std::set<std::string> seen;
  for (auto& u : uses) {
    if (!seen.insert(u.name).second) continue;
    if (unread.count(u.name)) {
      EXPECT_FALSE(shipped.count(u.name)) << u.name << " ships now: take it off the list of unread tables";
      continue;
    }
    EXPECT_TRUE(shipped.count(u.name)) << "table " << u.name << " (" << u.where << ") is not in assets/config";
  }
  for (auto& [name, why] : unread) EXPECT_TRUE(seen.count(name)) << name << " is no longer read by the code";
  EXPECT_TRUE(seen.count("MergeObjectConfig") && seen.count("Goals_Main") && seen.count("MergeShopPayConfig"));
}

// Remote values read by a literal key, a key constant, or a row of the activity list.
std::vector<Use> RemoteKeysTheCodeReads() {
  std::vector<Use> out = ScanSources(
      std::regex(R"re((?:GetRemoteConfig_String|GetRemoteConfig_Int|)re"
                 R"re(GetRemoteConfigString|GetRemoteConfigInt|RemoteConfigString|Remote)\(\s*"([A-Za-z_0-9]+)")re"),
      "Remote");
  for (auto& u : ScanSources(std::regex(R"re((?:RemoteKey|k_RemoteKey)\s*=\s*"([A-Za-z_0-9]+)")re"), "RemoteKey"))
    out.push_back(u);
  for (auto& u : ScanSources(std::regex(R"re(\{ActivityType::[A-Za-z0-9_]+,)re"
                                        R"re(\s*"([A-Za-z_0-9]+)")re"),
                             "{ActivityType::"))
    out.push_back(u);
  return out;
}

TEST(ContentWalk, EveryRemoteValueTheCodeReadsHasADefaultOrMayBeAbsent) {
  // Keys whose absence the game reads as a plain answer, and what that answer is.
  const std::map<std::string, std::string> mayBeAbsent = {
      {"BannerAD", "no bottom banner advert"},
      {"EnergyGiftPackage", "the daily energy pack as the gift table has it"},
      {"activity_open_level", "the branch season opens at level 10"},
      {"ad_energy", "50 energy per advert"},
      {"first_daily_event", "the first daily event is daily1"},
      {"league_chat_url", "the stand-in's team rooms address"},
      {"strategy_banner", "30 seconds for the advert slot of the top banner"},
      {"strategy_banner_level", "no advert slot in the top banner"},
      {"goals_main_config", "the shipped order table, not overridden"},
      {"object_config", "the shipped item table, not overridden"},
      {"loopcd_reducetime", "an advert takes 900 seconds off a cool-down"},
      {"activity_sign_in", "the sign-in activity of the sample list, which the game never registers"},
      {"activity_task_pass", "the task pass of the sample list, which the game never registers"},
  };
  const std::string path = AssetsDir() + "/data/remote_config_defaults.json";
  const nlohmann::json defaults = nlohmann::json::parse(ReadText(path), nullptr, false);
  ASSERT_TRUE(defaults.is_object()) << path;
  std::set<std::string> seen;
  for (auto& u : RemoteKeysTheCodeReads()) {
    if (!seen.insert(u.name).second) continue;
    if (mayBeAbsent.count(u.name)) {
      EXPECT_FALSE(defaults.contains(u.name)) << u.name << " has a default now: take it off the list of absent keys";
      continue;
    }
    EXPECT_TRUE(defaults.contains(u.name))
        << "remote value " << u.name << " (" << u.where << ") has no default in " << path;
  }
  for (auto& [name, why] : mayBeAbsent) EXPECT_TRUE(seen.count(name)) << name << " is no longer read by the code";
  // A default nothing reads is a setting that does nothing.
  for (auto& [key, value] : defaults.items())
    EXPECT_TRUE(seen.count(key)) << "default " << key << " is read by no code";
}

// Every text key the shipped layouts, tables and data name ("Obj/...", "UI/...", "Item/...",
// "Title/...") has an English term, so no player reads a raw key; a stem is enough where the code
// adds a number ("Obj/Notice/Energy/Text" + 1).
TEST(ContentWalk, EveryTextKeyTheShippedFilesNameHasAnEnglishTerm) {
  std::set<std::string> terms;
  for (auto& e : std::filesystem::directory_iterator(AssetsDir() + "/l10n")) {
    const std::string name = e.path().filename().string();
    if (name != "en.json" && !name.ends_with(".en.json")) continue;
    const nlohmann::json j = nlohmann::json::parse(ReadText(e.path()), nullptr, false);
    ASSERT_TRUE(j.is_object()) << name;
    for (auto& [k, v] : j.items()) terms.insert(k);
  }
  const std::regex key(R"re((?:Obj|Item|UI|Title)/[A-Za-z0-9_/.\-]*)re");
  auto known = [&](const std::string& k) {
    if (terms.count(k)) return true;
    for (auto it = terms.lower_bound(k); it != terms.end() && it->compare(0, k.size(), k) == 0; ++it)
      if (it->size() > k.size() && std::isdigit(static_cast<unsigned char>((*it)[k.size()]))) return true;
    return false;
  };
  size_t seen = 0;
  std::function<void(const nlohmann::json&, const std::string&)> walk = [&](const nlohmann::json& v,
                                                                            const std::string& file) {
    if (v.is_object() || v.is_array()) {
      for (auto& x : v) walk(x, file);
    } else if (v.is_string() && std::regex_match(v.get<std::string>(), key)) {
      ++seen;
      EXPECT_TRUE(known(v.get<std::string>()))
          << "\"" << v.get<std::string>() << "\" in " << file << " has no English term";
    }
  };
  for (const char* folder : {"prefabs", "config", "data"})
    for (auto& e : std::filesystem::recursive_directory_iterator(AssetsDir() + "/" + folder)) {
      if (e.path().extension() != ".json") continue;
      const nlohmann::json j = nlohmann::json::parse(ReadText(e.path()), nullptr, false);
      if (!j.is_discarded()) walk(j, std::filesystem::relative(e.path(), AssetsDir()).string());
    }
  EXPECT_GT(seen, 0u) << "the walk found the files' keys";
}

// Every tutorial the code starts by name (the run doors, and the chest popups' names) is authored,
// begins with its start step and ends with its end step.
TEST(ContentWalk, EveryTutorialTheCodeStartsIsAuthoredAndEnds) {
  std::vector<Use> names =
      ScanSources(std::regex(R"re((?:RunTutor|runTutorWithName)\(\s*"([A-Za-z0-9_]+)")re"), "Tutor");
  for (auto& u : ScanSources(std::regex(R"re(TutorialName\(\) const override \)re"
                                        R"re({ return "([A-Za-z0-9_]+)")re"),
                             "TutorialName"))
    names.push_back(u);
  ASSERT_FALSE(names.empty());
  std::ifstream f(AssetsDir() + "/data/UI_TutorData.json");
  auto data = TorvelCore::UI_TutorData::FromJson(nlohmann::json::parse(f));
  ASSERT_TRUE(data);
  data->Init();
  std::set<std::string> seen;
  for (auto& u : names) {
    if (!seen.insert(u.name).second) continue;
    SCOPED_TRACE(u.name + " (" + u.where + ")");
    TorvelCore::UI_TutorAtomData* tutor = data->GetTutorAtomData(u.name);
    ASSERT_NE(tutor, nullptr) << "tutorial " << u.name << " is not authored in assets/data/UI_TutorData.json";
    ASSERT_GT(tutor->GetDataCount(), 1);
    EXPECT_EQ(tutor->GetDataByIndex(0)->Kind(), "UI_TutorStart");
    EXPECT_EQ(tutor->GetDataByIndex(tutor->GetDataCount() - 1)->Kind(), "UI_TutorEnd");
  }
  EXPECT_TRUE(seen.count("KivGuide") && seen.count("KivLevelChest2")) << "the scan found the code's tutorials";
}

// Each member of each shipped step is one the step's type reads, by its type: a value of the wrong
// kind is refused naming the tutorial, the step and that member (a member the type forgot would read
// as unknown), and a stray member is refused as unknown. The types' own rules name their fault.
TEST(ContentWalk, EveryShippedStepMemberIsReadByItsType) {
  std::ifstream f(AssetsDir() + "/data/UI_TutorData.json");
  const nlohmann::json shipped = nlohmann::json::parse(f);
  auto refusal = [](const nlohmann::json& step) -> std::string {
    try {
      TorvelCore::UI_TutorData::FromJson({{"dataList_", {{{"Name", "T"}, {"dataList_", {step}}}}}});
    } catch (const std::exception& e) {
      return e.what();
    }
    return "accepted";
  };
  std::set<std::string> types;
  size_t members = 0;
  for (const auto& tutor : shipped["dataList_"])
    for (const auto& step : tutor["dataList_"]) {
      SCOPED_TRACE(tutor["Name"].get<std::string>() + ": " + step.dump());
      types.insert(step["type"].get<std::string>());
      nlohmann::json stray = step;
      stray["Stray_"] = 1;
      EXPECT_EQ(refusal(stray), "tutorial \"T\": step 0: unknown member \"Stray_\"");
      for (auto member = step.begin(); member != step.end(); ++member) {
        if (member.key() == "type" || member.key() == "note") continue;
        nlohmann::json wrong = step;
        wrong[member.key()] = nlohmann::json::array({true});
        const std::string said = refusal(wrong);
        EXPECT_EQ(said.rfind("tutorial \"T\": step 0: \"" + member.key() + "\" ", 0), 0u) << said;
        ++members;
      }
    }
  EXPECT_GE(types.size(), 6u) << "the walk saw the shipped step types";
  EXPECT_GT(members, 50u);

  struct Case {
    nlohmann::json step;
    const char* says;
  } rules[] = {
      {{{"type", "UI_TutorNoSuchKind"}}, "unknown step type \"UI_TutorNoSuchKind\""},
      {{{"type", "UI_TutorMergeClick"}, {"ClickMapPos", {0, 3}}}, "点击位置非法"},
      {{{"type", "UI_TutorMergeClick"}, {"ClickTimes", 0}}, "点击次数非法"},
      {{{"type", "UI_TutorMergeClick"}, {"MaskAddLeft", -1}}, "遮罩区域扩展非法"},
      {{{"type", "UI_TutorMergeDrag"}, {"DragToBag", true}}, "背包UI控件名称非法"},
      {{{"type", "UI_TutorMergeDrag"}, {"DragEndPos", {0, 1}}}, "拖拽终点位置非法"},
      {{{"type", "UI_TutorTouchUIObjet"}, {"ControlName_", "btn"}}, "窗体名称非法"},
      {{{"type", "UI_TutorTouchUIObjet"}, {"WindowName_", "W"}, {"mControlFindType_", "ePath"}}, "控件路径非法"},
      {{{"type", "UI_TutorTouchUIObjet"}, {"WindowName_", "W"}, {"mControlFindType_", "eTag"}},
       "\"mControlFindType_\" is eName or ePath"},
      {{{"type", "UI_TutorTouchMenuBtnObjet"}}, "控件路径非法"},
      {{{"type", "UI_TutorDelayTime"}, {"DialogInfo", {{"StrContnet", "x"}}}}, "unknown member \"StrContnet\""},
      {{{"type", "UI_TutorStart"}, {"FadeTime", 1}}, "unknown member \"FadeTime\""},
  };
  for (const Case& c : rules) EXPECT_EQ(refusal(c.step), std::string("tutorial \"T\": step 0: ") + c.says);
  EXPECT_THROW(TorvelCore::UI_TutorData::FromJson({{"dataList_", {{{"Name", "A"}}, {{"Name", "A"}}}}}),
               std::runtime_error)
      << "a name used twice";
}

// --- items ---------------------------------------------------------------------------------------

// The shipped item table, keyed by asset name.
std::map<std::string, nlohmann::json> ShippedItems() {
  std::map<std::string, nlohmann::json> out;
  const nlohmann::json j =
      nlohmann::json::parse(ReadText(AssetsDir() + "/config/MergeObjectConfig.json"), nullptr, false);
  if (!j.is_object() || j.empty()) return out;
  for (auto& [row, r] : j.begin()->items())
    if (r.contains("PrefabName")) out[r["PrefabName"].get<std::string>()] = r;
  return out;
}

std::string CellText(const nlohmann::json& row, const std::string& column) {
  auto it = row.find(column);
  if (it == row.end() || it->is_null()) return "";
  return it->is_string() ? it->get<std::string>() : it->dump();
}

// The pieces of a cell: names and counts split at ";", "," and "|".
std::vector<std::string> Pieces(const std::string& text) {
  std::vector<std::string> out;
  std::string piece;
  for (char ch : text + ";") {
    if (ch == ';' || ch == ',' || ch == '|') {
      while (!piece.empty() && piece.front() == ' ') piece.erase(piece.begin());
      while (!piece.empty() && piece.back() == ' ') piece.pop_back();
      if (!piece.empty()) out.push_back(piece);
      piece.clear();
    } else {
      piece += ch;
    }
  }
  return out;
}

// The shipped loot tables: id -> its entries.
std::map<std::string, std::vector<std::string>> ShippedLoot() {
  std::map<std::string, std::vector<std::string>> loot;
  const nlohmann::json j = nlohmann::json::parse(ReadText(AssetsDir() + "/config/LootTable.json"), nullptr, false);
  if (!j.is_object() || j.empty()) return loot;
  for (auto& [row, r] : j.begin()->items())
    for (int n = 1; n <= 12; ++n)
      if (std::string entry = CellText(r, "Item_" + std::to_string(n)); !entry.empty())
        loot[CellText(r, "Loot_Table_Name")].push_back(entry);
  return loot;
}

// Everything a player holding `given` can come to hold: what merges, pools, producers, automatic
// outputs and leftovers give, and what scissors cut down to once a pair of them can be had.
std::set<std::string> Reach(const std::map<std::string, nlohmann::json>& items,
                            const std::map<std::string, std::vector<std::string>>& loot,
                            const std::set<std::string>& given) {
  auto known = [&](const std::string& name) { return items.count(name) || loot.count(name); };
  std::map<std::pair<std::string, int>, std::string> byChainLevel;
  for (auto& [name, row] : items)
    if (std::string chain = CellText(row, "Key - Chain"); !chain.empty())
      byChainLevel[{chain, std::atoi(CellText(row, "Level").c_str())}] = name;
  std::set<std::string> reached;
  std::vector<std::string> todo(given.begin(), given.end());
  bool splits = false;
  for (;;) {
    while (!todo.empty()) {
      std::string name = todo.back();
      todo.pop_back();
      if (!reached.insert(name).second) continue;
      if (auto it = loot.find(name); it != loot.end()) {
        for (auto& entry : it->second) todo.push_back(entry);
        continue;
      }
      const nlohmann::json& row = items.at(name);
      splits = splits || CellText(row, "Categories") == "splitUp";
      for (const char* column :
           {"Default Output", "Pond", "AutomaticOutput", "DieCreate", "BubbleDieCoin", "FixdSpawn", "UnlockChapter"})
        for (auto& piece : Pieces(CellText(row, column)))
          if (known(piece)) todo.push_back(piece);
    }
    if (!splits) break;
    // Scissors cut a free item of a chain into two of the level below (not a task box or a piggy bank).
    for (auto& name : reached) {
      if (!items.count(name)) continue;
      const nlohmann::json& row = items.at(name);
      std::string chain = CellText(row, "Key - Chain");
      if (chain.empty() || CellText(row, "Categories") == "taskBox" || name.find("PiggyBank_") != std::string::npos)
        continue;
      auto below = byChainLevel.find({chain, std::atoi(CellText(row, "Level").c_str()) - 1});
      if (below != byChainLevel.end() && CellText(items.at(below->second), "Can Merge") == "x" &&
          !reached.count(below->second))
        todo.push_back(below->second);
    }
    if (todo.empty()) break;
  }
  return reached;
}

TEST(ContentWalk, EveryCategoryWithBoardRulesShipsAnItem) {
  // The categories the board acts on; "opened", "used" and "swallowT" have no rules of their own.
  const std::vector<std::string> withRules = {"simple",     "container", "consumable", "finiteContainer", "boxed",
                                              "produced",   "wake",      "dualSkills", "modelSwitch",     "booster",
                                              "timeBoster", "taskBox",   "universal",  "splitUp",         "clean",
                                              "swallowC",   "swallowZ",  "swallowF"};
  const std::vector<std::string> byNumber = {
      "simple",  "container",  "consumable",  "finiteContainer", "boxed",      "opened",   "produced",
      "wake",    "dualSkills", "modelSwitch", "booster",         "timeBoster", "taskBox",  "universal",
      "splitUp", "used",       "clean",       "swallowC",        "swallowZ",   "swallowT", "swallowF"};
  std::map<std::string, std::vector<std::string>> shipped;
  for (auto& [name, row] : ShippedItems()) {
    std::string category = CellText(row, "Categories");
    if (!category.empty() && std::isdigit(static_cast<unsigned char>(category[0])) &&
        std::stoul(category) < byNumber.size())
      category = byNumber[std::stoul(category)];
    shipped[category].push_back(name);
  }
  for (auto& category : withRules) EXPECT_FALSE(shipped[category].empty()) << "no shipped item is a " << category;

  // And a player of levels 1 to 15 meets each of them: on the first board, as an order's or a chest's
  // reward, in the shop, or from what those give.
  std::set<std::string> given;
  const auto items = ShippedItems();
  const auto loot = ShippedLoot();
  auto read = [&](const std::string& table, const std::vector<std::string>& columns, auto accept) {
    const nlohmann::json j =
        nlohmann::json::parse(ReadText(AssetsDir() + "/config/" + table + ".json"), nullptr, false);
    ASSERT_TRUE(j.is_object() && !j.empty()) << table;
    for (auto& [key, row] : j.begin()->items()) {
      if (!accept(row)) continue;
      for (auto& [column, cell] : row.items()) {
        bool wanted = columns.empty();
        for (auto& c : columns) wanted = wanted || column.rfind(c, 0) == 0;
        if (wanted && cell.is_string())
          for (auto& piece : Pieces(cell.get<std::string>()))
            if (items.count(piece) || loot.count(piece)) given.insert(piece);
      }
    }
  };
  auto any = [](const nlohmann::json&) { return true; };
  read("MergeMapConfig", {"Prefab"}, any);
  read("Goals_Main", {"Rewards_"},
       [](const nlohmann::json& row) { return std::atoi(CellText(row, "Goal_ID").c_str()) <= 15; });
  for (const char* chests : {"LevelAndReward", "StarReward", "ChapterReward", "MergeShopNormal", "RandomItemPond"})
    read(chests, {}, any);
  std::set<std::string> met;
  for (auto& name : Reach(items, loot, given))
    if (auto it = items.find(name); it != items.end()) met.insert(CellText(it->second, "Categories"));
  for (auto& category : withRules) EXPECT_TRUE(met.count(category)) << "no player of levels 1-15 meets a " << category;
}

// An item is given to a player when a layout, a reward, a shop or gift row, a pool or a code literal
// (the cycle gift's boxes, the side boards' sure rewards) names it, or when a given item turns into it:
// a merge, a producer's or box's pool, an automatic output, what it leaves, a split. What an order,
// an event aim or a daily task asks for gives nothing.
TEST(ContentWalk, EveryItemCanBeGivenToAPlayer) {
  const auto items = ShippedItems();
  ASSERT_GT(items.size(), 100u);
  const auto loot = ShippedLoot();
  ASSERT_FALSE(loot.empty());
  auto known = [&](const std::string& name) { return items.count(name) || loot.count(name); };
  const std::regex asks(R"re(Aim|Aims|Aim[0-9]+|TargetPrefab_[0-9]+)re");
  std::set<std::string> given;
  bool containerPick = false;
  for (auto& e : std::filesystem::directory_iterator(AssetsDir() + "/config")) {
    const std::string table = e.path().stem().string();
    if (e.path().extension() != ".json" || table == "MergeObjectConfig" || table == "LootTable") continue;
    const nlohmann::json j = nlohmann::json::parse(ReadText(e.path()), nullptr, false);
    std::function<void(const nlohmann::json&, const std::string&)> walk = [&](const nlohmann::json& v,
                                                                              const std::string& column) {
      if (v.is_object()) {
        for (auto& [k, x] : v.items()) walk(x, k);
      } else if (v.is_array()) {
        for (auto& x : v) walk(x, column);
      } else if (v.is_string() && !std::regex_match(column, asks)) {
        for (auto& piece : Pieces(v.get<std::string>())) {
          if (known(piece)) given.insert(piece);
          containerPick = containerPick || piece.rfind("Con_", 0) == 0;
        }
      }
    };
    walk(j, "");
  }
  for (auto& u : ScanSourcesWhere(std::regex(R"re("([A-Za-z0-9_]+)")re"),
                                  [](const std::string& path) { return path.rfind("tutorial/", 0) != 0; }))
    if (items.count(u.name)) given.insert(u.name);
  // A "Con_" reward picks one of the producers offered as containers.
  if (containerPick)
    for (auto& [name, row] : items)
      if (CellText(row, "Categories") == "container" && std::atoi(CellText(row, "ContainerChain").c_str()) > 0)
        given.insert(name);

  const std::set<std::string> reached = Reach(items, loot, given);
  for (auto& [name, row] : items) EXPECT_TRUE(reached.count(name)) << "nothing can give a player " << name;
}

// --- startup steps -------------------------------------------------------------------------------

// Owners and the folders of src/ their installs live in. A folder that ranks sub-folders keeps its
// sub-folders' steps out of its own files.
const std::map<std::string, std::string> kOwnerFolder = {
    {"core", "core/"},
    {"sdk", "sdk/"},
    {"tutorial", "tutorial/"},
    {"tutorial/guide", "tutorial/"},
    {"shell/menu", "shell/"},
    {"cloud save", "shell/cloud/"},
    {"shell/settings", "shell/settings/"},
    {"shop/ads", "shop/ads/"},
    {"shop/billing", "shop/"},
    {"shop/stock", "shop/"},
    {"shop/offers", "shop/offers/"},
    {"promo", "promo/"},
    {"board", "board/model/"},
    {"board/view", "board/view/"},
    {"collection book", "progress/"},
    {"progress", "progress/"},
    {"progress/dungeon", "progress/"},
    {"progress/branch", "progress/"},
    {"progress/daily", "progress/"},
    {"events", "events/"},
    {"events/festival", "events/festival/"},
    {"social", "social/"},
};
const std::vector<std::string> kRankedSubFolders = {"shell/cloud/", "shell/settings/", "shop/ads/",
                                                    "shop/offers/", "shop/page/",      "events/festival/",
                                                    "board/model/", "board/view/",     "board/panels/"};

std::string OwnerOf(const std::string& step) {
  std::string owner;
#define KASTEL_WALK_OWNER_(name, o) \
  if (step == name) owner = o;
  KASTEL_STARTUP_STEPS(KASTEL_WALK_OWNER_)
#undef KASTEL_WALK_OWNER_
  return owner;
}

bool InOwnersFolder(const std::string& owner, const std::string& file) {
  auto it = kOwnerFolder.find(owner);
  if (it == kOwnerFolder.end() || file.rfind(it->second, 0) != 0) return false;
  for (auto& sub : kRankedSubFolders)
    if (sub != it->second && sub.rfind(it->second, 0) == 0 && file.rfind(sub, 0) == 0) return false;
  return true;
}

TEST(ContentWalk, EveryStartupStepTheCodeNamesIsListedAndRegisteredByItsOwner) {
  std::vector<Use> run =
      ScanSources(std::regex(R"re(StartupSteps::(?:Step|RunRoutine)\(\s*"([^"]+)")re"), "StartupSteps::");
  for (auto& u : ScanSources(std::regex(R"re(ChainStep\(\s*"([^"]+)")re"), "ChainStep")) run.push_back(u);
  // The game manager's batches: `for (const char* s : {...}) core::StartupSteps::Step(s);`.
  const std::regex literal(R"re("([^"]+)")re");
  for (auto& list : ScanSources(std::regex(R"re(for \(const char\* s : \)re"
                                           R"re({([^}]*)\}\)\s*core::StartupSteps::Step)re"),
                                "StartupSteps::Step"))
    for (std::sregex_iterator m(list.name.begin(), list.name.end(), literal), end; m != end; ++m)
      run.push_back({(*m)[1].str(), list.where});
  ASSERT_FALSE(run.empty());
  for (auto& u : run)
    EXPECT_TRUE(core::StartupSteps::Declared(u.name)) << u.name << " (" << u.where << ") is run but not listed";

  // Registered by another folder than the owner's: the rows say why the lead keeps them for now.
  const std::map<std::string, std::string> borrowed = {};
  const auto registered = ScanSources(std::regex(R"re((?:steps|routines)\["([^"]+)"\])re"), "[\"");
  ASSERT_FALSE(registered.empty());
  for (auto& u : registered) {
    EXPECT_TRUE(core::StartupSteps::Declared(u.name)) << u.name << " (" << u.where << ") is registered but not listed";
    const std::string file = u.where.substr(0, u.where.find(':'));
    const std::string owner = OwnerOf(u.name);
    if (borrowed.count(u.name + "@" + file)) {
      EXPECT_FALSE(InOwnersFolder(owner, file));
      continue;
    }
    EXPECT_TRUE(InOwnersFolder(owner, file)) << u.name << " is owned by " << owner << " but registered in " << file;
  }
}

}  // namespace
}  // namespace kastel::test
