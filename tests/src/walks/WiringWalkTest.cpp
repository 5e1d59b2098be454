// After a full start-up to the main menu, nothing the game calls by name is left empty: every slot of
// every interface is filled, every named step registered, every table loader given its reader. The
// few that stay empty are listed with the reason, and a listed one that gets filled fails, so the
// list stays exact.
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OpenSlots.h"
#include "SourceScan.h"
#include "core/StartupSteps.h"
#include "game/GameConfig.h"
#include "src/game/GameTestSupport.h"
#include "startup/SlotCatalogue.h"

namespace kastel::test {
namespace {

class WiringWalkTest : public BootedGameTest {};

TEST_F(WiringWalkTest, NoSlotStepOrTableLoaderIsLeftEmpty) {
  ASSERT_TRUE(BootGame());
  RunFrames(60);
  const auto& open = OpenSlots();
  std::set<std::string> openSeen;
  auto check = [&](const core::SlotView& s) {
    const std::string key = std::string(s.interfaceName) + "." + s.name;
    if (open.count(key)) {
      openSeen.insert(key);
      EXPECT_FALSE(s.filled) << key << " is filled now: take it off the open list";
      return;
    }
    EXPECT_TRUE(s.filled) << key << " (owner " << s.owner << ") is empty after a full start-up";
  };
  SlotCatalogue::ForEachSlot(check);
  SlotCatalogue::ForEachStep(check);
  for (auto& [key, why] : open) EXPECT_TRUE(openSeen.count(key)) << key << " is no longer a slot";

  // A loader without its reader would keep its tables unread and say nothing.
  for (int b = 1; b <= 3; ++b)
    for (auto& loader : GameConfig::Batch(b))
      EXPECT_TRUE(loader.load) << "table loader " << loader.name << " has no reader";
  EXPECT_TRUE(errors_.empty()) << "a healthy start logs no error; first: " << (errors_.empty() ? "" : errors_.front());
}

// The folder order, lowest first, as scripts/check-layering holds it.
std::vector<std::string> FolderOrder() {
  const std::string script = ReadText(std::string(KASTEL_TESTS_DIR) + "/../scripts/check-layering");
  std::smatch m;
  if (!std::regex_search(script, m, std::regex(R"re(\norder="([^"]*)")re"))) return {};
  std::istringstream words(m[1].str());
  std::vector<std::string> order;
  for (std::string w; words >> w;) order.push_back(w);
  return order;
}

// The rank of a path or folder of src/ in that order; -1 when it has none.
int RankOf(const std::vector<std::string>& order, const std::string& path) {
  const auto at = [&](const std::string& folder) {
    for (size_t i = 0; i < order.size(); ++i)
      if (order[i] == folder) return static_cast<int>(i);
    return -1;
  };
  // The deepest ranked folder that holds the path: "progress/branch/X.h", "board/model", "shop".
  const size_t first = path.find('/');
  const size_t second = first == std::string::npos ? first : path.find('/', first + 1);
  if (first != std::string::npos)
    if (int r = at(path.substr(0, second)); r >= 0) return r;
  return at(path.substr(0, first));
}

// Owners that are built pieces rather than folders, with the folder whose install fills them.
const std::map<std::string, std::string> kOwnerFolders = {{"board", "board/model"},
                                                          {"board/play", "board/view"},
                                                          {"shell/menu", "shell"},
                                                          {"shop/stock", "shop"},
                                                          {"shop/billing", "shop"},
                                                          {"tutorial/guide", "tutorial"},
                                                          {"collection book", "progress/collection"},
                                                          {"cloud save", "shell/cloud"}};

// A slot is a call upward: its owner ranks above the folder that declares its interface. One filled
// from below is a downward call dressed as a slot and should be a plain call.
TEST(SlotDirectionWalk, NoSlotIsOwnedBelowItsInterface) {
  const auto order = FolderOrder();
  ASSERT_FALSE(order.empty()) << "no folder order in scripts/check-layering";
  std::map<std::string, std::string> interfaceFolder;
  const std::regex decl(R"(KASTEL_(?:STATIC_)?SLOTS\(([A-Za-z_:]+),)");
  for (const auto& use : ScanSourcesWhere(
           decl, [](const std::string& p) { return p != "core/Slots.h"; }, "_SLOTS("))
    interfaceFolder[use.name] = use.where.substr(0, use.where.find(':'));
  SlotCatalogue::ForEachSlot([&](const core::SlotView& s) {
    const std::string key = std::string(s.interfaceName) + "." + s.name;
    const auto declared = interfaceFolder.find(s.interfaceName);
    ASSERT_NE(declared, interfaceFolder.end()) << s.interfaceName << " has no declaration in src/";
    const auto piece = kOwnerFolders.find(s.owner);
    const int ownerRank = RankOf(order, piece == kOwnerFolders.end() ? s.owner : piece->second);
    const int interfaceRank = RankOf(order, declared->second);
    ASSERT_GE(ownerRank, 0) << key << ": owner \"" << s.owner << "\" is no folder of src/ nor a known piece";
    if (ownerRank >= interfaceRank) return;
    ADD_FAILURE() << key << " is owned by " << s.owner << ", below " << declared->second
                  << ": call it plainly instead of through a slot";
  });
}

}  // namespace
}  // namespace kastel::test
