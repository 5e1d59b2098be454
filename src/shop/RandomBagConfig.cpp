/*
 * Loads the random bag table into a map from bag ID to its row, replacing the previous content on
 * each Init. Cells are parsed leniently: a bad number leaves the field's default and a bad reward
 * pair gives a default reward, but a bad or repeated ID drops the row. One random draw per load
 * picks which of two alternatives goes into RandomReward2 for all the bags.
 */
#include "shop/RandomBagConfig.h"

#include <random>

#include "core/BoardText.h"
#include "core/Resettable.h"
#include "engine/Debug.h"
#include "game/GameConfig.h"

namespace {
struct Registry {
  std::map<int32_t, RandomBagItem> dict;
  bool registered = false;
};
// The reset clears only the map, so `registered` keeps its value.
Registry& R() {
  static Registry r;
  core::EnsureReset(&r, r.registered, [] { R().dict.clear(); });
  return r;
}

// "name,count": taken only with exactly two parts and a whole count.
MergeRewardItem ReadPair(const std::string& text) {
  // "wood,3" gives wood with 3, while "wood", "wood,x" and "wood,3,1" each give a
  // default-constructed reward.
  auto parts = BoardText::Split(text, ',');
  int32_t n = 0;
  if (parts.size() != 2 || !BoardText::TryInt(parts[1], n)) return {};
  return MergeRewardItem(parts[0], n);
}

// Drawn once per table load, so every bag of one run carries the same alternative.
int32_t PickAlternative() {
  // The generator is static, so it is seeded once per process and later loads continue the same
  // sequence.
  static std::random_device rd;
  static std::mt19937 gen(rd());
  return std::uniform_int_distribution<int32_t>(0, 1)(gen);
}
}  // namespace

std::map<int32_t, RandomBagItem>& RandomBagConfig::randomBagDict() {
  return R().dict;
}

void RandomBagConfig::Init() {
  Init(GameConfig::GetConfig(configName));
}

void RandomBagConfig::Init(const Sorvex::Utils::JSONNode& table) {
  auto& dict = R().dict;
  dict.clear();
  auto* rows = GameConfig::Rows(table);
  if (!rows) return;
  // Drawn before the loop so that the rows share it; drawing inside would let bags of one load
  // differ.
  const int32_t pick = PickAlternative();
  for (auto& [key, row] : rows->entries()) {
    bool has = false;
    std::string idText = GameConfig::Cell(row, "ID", &has);
    if (!has) continue;
    RandomBagItem b;
    if (!BoardText::TryInt(idText, b.Id)) {
      engine::Debug::LogError("[RandomBagConfig.Init] bag ID " + idText + " is not a whole number; row left out");
      continue;
    }
    // Writes the field only when the cell parses, which keeps the defaults of RandomBagItem for
    // blank cells.
    auto intCell = [&](const char* column, int32_t& field) {
      int32_t v = 0;
      if (BoardText::TryInt(GameConfig::Cell(row, column), v)) field = v;
    };
    intCell("Rareness", b.Rareness);
    intCell("RandomReward1", b.RandomReward1);
    intCell("SellDiamond", b.SellDiamond);
    intCell("RefreshTime", b.refreshTime);
    float f = 0;
    if (BoardText::TryFloat(GameConfig::Cell(row, "SellDollar"), f)) b.SellDollar = f;
    b.payIdText = GameConfig::Cell(row, kPayIdColumn);
    b.OriginalPrice = GameConfig::Cell(row, "OriginalPrice");
    b.FixedReward = ReadPair(GameConfig::Cell(row, "FixedReward"));
    // For "a,1;b,2" a pick of 0 gives a with 1 and a pick of 1 gives b with 2. An empty second
    // part falls back to the first, and parts after the second are never used.
    auto alts = BoardText::Split(GameConfig::Cell(row, "RandomReward2"), ';');
    // A cell with one alternative always gives that one.
    if (!alts.empty())
      b.RandomReward2 = ReadPair(alts[alts.size() > 1 && !alts[1].empty() ? static_cast<size_t>(pick) : 0]);
    // The first row with an ID wins; without this test the assignment below would overwrite it.
    if (dict.count(b.Id)) {
      engine::Debug::LogError("[RandomBagConfig.Init] bag ID " + idText + " repeats; the later row is left out");
      continue;
    }
    dict[b.Id] = b;
  }
}
