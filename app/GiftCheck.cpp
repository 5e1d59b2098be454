/*
 * Judges a gift list entry by entry and stops at the first fault, whose text becomes the result. A
 * name that RewardBounds knows as a kind is accepted without touching the disk. Other names are
 * looked up in the item table, read at most once per call. The count is then held against the
 * bound RewardBounds gives for that name.
 */
#include "GiftCheck.h"

#include <charconv>
#include <fstream>
#include <set>

#include "core/RewardBounds.h"

namespace {

// The board items' names (their prefab names) of the item table; empty when it does not read.
std::set<std::string> ItemNames(const std::string& path) {
  std::set<std::string> names;
  std::ifstream in(path);
  // With exceptions off, a missing or malformed file gives a discarded value, which is no object,
  // so both end as an empty set.
  auto table = nlohmann::json::parse(in, nullptr, false);
  if (!table.is_object() || !table.contains("MergeObjectConfig") || !table["MergeObjectConfig"].is_object())
    return names;
  for (const auto& [id, row] : table["MergeObjectConfig"].items())
    if (row.is_object() && row.contains("PrefabName") && row["PrefabName"].is_string())
      names.insert(row["PrefabName"].get<std::string>());
  return names;
}

// A whole count given as a JSON integer or a text holding one.
bool WholeCount(const nlohmann::json& v, int64_t& out) {
  // Tested before the signed case because is_number_integer is true for unsigned values too; a
  // count above INT64_MAX is capped instead of wrapping to a negative one.
  if (v.is_number_unsigned()) {
    uint64_t u = v.get<uint64_t>();
    out = u > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(u);
    return true;
  }
  if (v.is_number_integer()) {
    out = v.get<int64_t>();
    return true;
  }
  if (!v.is_string()) return false;
  const std::string& t = v.get_ref<const std::string&>();
  // from_chars skips no spaces and takes no plus sign, and the end test refuses leftovers: "50"
  // passes, "50x" and "5.0" do not.
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  if (ec == std::errc::result_out_of_range) {
    out = !t.empty() && t[0] == '-' ? INT64_MIN : INT64_MAX;
    return true;
  }
  return ec == std::errc() && !t.empty() && end == t.data() + t.size();
}

}  // namespace

std::string GiftListProblem(const nlohmann::json& gifts, const std::string& itemTablePath) {
  if (!gifts.is_array()) return "the gifts are not a JSON list";
  std::set<std::string> items;
  bool itemsRead = false;
  for (size_t i = 0; i < gifts.size(); ++i) {
    const nlohmann::json& g = gifts[i];
    const std::string where = "gift " + std::to_string(i + 1);
    if (!g.is_object()) return where + " is not a JSON object";
    if (!g.contains("name") || !g["name"].is_string() || g["name"].get<std::string>().empty())
      return where + " has no name";
    const std::string name = g["name"].get<std::string>();
    if (RewardBounds::KindOf(name).empty()) {
      if (!itemsRead) {
        items = ItemNames(itemTablePath);
        itemsRead = true;
        // An empty set is reported as a table problem, so a good item name isn't blamed for it.
        if (items.empty())
          return "the item table " + itemTablePath + " does not read, so " + where + " \"" + name +
                 "\" can't be checked";
      }
      if (!items.count(name))
        return where + " \"" + name +
               "\" is no reward the game grants (a kind such as coins, gems, energy, exp or needle, or a board item)";
    }
    int64_t num = 0;
    if (!g.contains("num") || !WholeCount(g["num"], num)) return where + " \"" + name + "\" has no whole count";
    const int64_t bound = RewardBounds::MaxCount(name);
    if (num < 1 || num > bound)
      return where + " \"" + name + "\" has the count " + std::to_string(num) + ", not from 1 to " +
             std::to_string(bound);
  }
  return "";
}
