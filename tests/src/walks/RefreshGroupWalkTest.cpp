// The refresh bus's groups are names in text: a raise nobody listens to, or a listener of a group
// nobody raises, does nothing and says nothing. This walk reads every group name the sources use
// and holds it against the one list in ui/RefreshGroups.h.
#include <map>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "SourceScan.h"
#include "ui/RefreshGroups.h"

namespace kastel::test {
namespace {

struct Listed {
  bool listened;
};

std::map<std::string, Listed> ListedGroups() {
  std::map<std::string, Listed> out;
#define KASTEL_LIST_GROUP_(name, listened) out[name] = {listened};
  KASTEL_REFRESH_GROUPS(KASTEL_LIST_GROUP_)
#undef KASTEL_LIST_GROUP_
  return out;
}

// The file of the same class beside it (a header's source and back), where a group returned by a
// header's function is raised.
const SourceFile* Counterpart(const SourceFile& file) {
  const std::string stem = file.path.substr(0, file.path.rfind('.'));
  for (const auto& other : GameSources())
    if (&other != &file && other.path.substr(0, other.path.rfind('.')) == stem) return &other;
  return nullptr;
}

// Whether a group name at `at` is raised or listened to: the bus call nearest to it in its file
// (its own or, for a file without one, its counterpart's) decides.
enum class Use { raised, listened, unknown };
Use UseAt(const SourceFile& file, size_t at) {
  static const std::string kRaise = "InvokeRefreshEvent(", kListen = "RegisterRefreshEvent(";
  auto distance = [&](const std::string& text, const std::string& call, size_t pos) {
    size_t best = std::string::npos;
    for (size_t p = text.find(call); p != std::string::npos; p = text.find(call, p + 1)) {
      if (text.compare(p >= 2 ? p - 2 : p, 2, "Un") == 0) continue;  // UnRegisterRefreshEvent
      const size_t d = p > pos ? p - pos : pos - p;
      best = std::min(best, d);
    }
    return best;
  };
  size_t raise = distance(file.text, kRaise, at), listen = distance(file.text, kListen, at);
  if (raise == std::string::npos && listen == std::string::npos)
    if (const SourceFile* other = Counterpart(file)) {
      raise = other->text.find(kRaise) == std::string::npos ? raise : 0;
      listen = other->text.find(kListen) == std::string::npos ? listen : 0;
      if (raise == 0 && listen == 0) return Use::unknown;
    }
  if (raise == listen) return Use::unknown;
  return raise < listen ? Use::raised : Use::listened;
}

TEST(RefreshGroupWalk, EveryRaisedGroupIsListedAndHeardAndEveryListenerIsRaised) {
  const auto listed = ListedGroups();
  std::map<std::string, std::set<std::string>> raisedAt, listenedAt;
  // Every quoted name near a bus call, whether listed or not, so a misspelt one is found too.
  const std::regex quoted(R"re("([A-Za-z_]+)")re");
  for (const auto& file : GameSources()) {
    if (file.path == "ui/RefreshGroups.h" || file.path.rfind("ui/UI_Manager.", 0) == 0) continue;
    if (file.text.find("RefreshEvent") == std::string::npos) continue;
    for (std::sregex_iterator m(file.text.begin(), file.text.end(), quoted), end; m != end; ++m) {
      const std::string name = (*m)[1].str();
      const bool looksLikeGroup =
          listed.count(name) || name.rfind("Refresh", 0) == 0 || name.rfind("page_Play_", 0) == 0;
      if (!looksLikeGroup) continue;
      const auto line = 1 + std::count(file.text.begin(), file.text.begin() + m->position(0), '\n');
      const std::string where = file.path + ":" + std::to_string(line);
      switch (UseAt(file, m->position(0))) {
        case Use::raised:
          raisedAt[name].insert(where);
          break;
        case Use::listened:
          listenedAt[name].insert(where);
          break;
        case Use::unknown:
          ADD_FAILURE() << where << ": \"" << name << "\" is neither raised nor listened to";
          break;
      }
    }
  }
  for (const auto& [name, where] : raisedAt) {
    const auto row = listed.find(name);
    if (row == listed.end()) {
      ADD_FAILURE() << "\"" << name << "\" raised at " << *where.begin() << " is not in KASTEL_REFRESH_GROUPS";
      continue;
    }
    if (row->second.listened)
      EXPECT_TRUE(listenedAt.count(name))
          << "\"" << name << "\" is raised at " << *where.begin() << " but nothing listens";
  }
  for (const auto& [name, where] : listenedAt) {
    EXPECT_TRUE(listed.count(name)) << "\"" << name << "\" listened at " << *where.begin() << " is not in the list";
    EXPECT_TRUE(raisedAt.count(name)) << "\"" << name << "\" is listened at " << *where.begin() << " but never raised";
  }
  for (const auto& [name, row] : listed) {
    EXPECT_TRUE(raisedAt.count(name)) << "listed group \"" << name << "\" is raised nowhere";
    if (!row.listened)
      EXPECT_FALSE(listenedAt.count(name)) << "\"" << name << "\" is listed as unheard but has a listener";
  }
}

// The bus takes a group outside the list but says so, once per name.
TEST(RefreshGroupWalk, TheListKnowsItsGroupsAndTheDefault) {
  struct Case {
    const char* group;
    bool listed;
  } cases[] = {{"RefreshCurrency_Coins", true},
               {"default", true},
               {"UnFoldControl", true},
               {"RefreshCurrency_coins", false},
               {"", false}};
  for (const auto& c : cases) EXPECT_EQ(TorvelCore::IsRefreshGroup(c.group), c.listed) << c.group;
}

}  // namespace
}  // namespace kastel::test
