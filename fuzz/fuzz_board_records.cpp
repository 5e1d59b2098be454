// Saved item records and catalogue rows come from disk and the cloud: any text must be refused
// cleanly, and a record that reads must write back to a record that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>

#include "board/model/MergeItemData.h"
#include "board/model/MergeItemDefinition.h"
#include "core/CustomJSON.h"
#include "engine/Debug.h"

using Sorvex::Utils::CustomJSON;
using Sorvex::Utils::JSONNode;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The shipped catalogue, so records of real items get past the name check.
  static bool ready = [] {
    engine::Debug::SetEchoLevel(engine::LogType::Exception);
    std::ifstream in(std::string(KASTEL_DEFAULT_ASSETS) + "/config/MergeObjectConfig.json");
    std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
      MergeItemDefinition::LoadDefinition(CustomJSON::Deserialize(table, false));
    } catch (const std::exception&) {
    }
    return true;
  }();
  (void)ready;
  std::string text(reinterpret_cast<const char*>(data), size);
  JSONNode node;
  try {
    node = CustomJSON::Deserialize(text, false);
  } catch (const std::exception&) {
    return 0;
  }
  try {
    if (auto item = MergeItemData::JsonToData(node)) {
      std::string once;
      MergeItemData::AppendJson(item.get(), once);
      auto again = MergeItemData::JsonToData(CustomJSON::Deserialize(once, false));
      if (!again) {
        std::fprintf(stderr, "a written record does not read back:\n%s\n", once.c_str());
        std::abort();
      }
      std::string twice;
      MergeItemData::AppendJson(again.get(), twice);
      if (once != twice) {
        std::fprintf(stderr, "unstable record:\n%s\n%s\n", once.c_str(), twice.c_str());
        std::abort();
      }
    }
  } catch (const std::exception&) {
    // A rejected record is the reader's stated answer.
  }
  try {
    (void)MergeItemDefinition::ReadRow(node);
  } catch (const std::exception&) {
  }
  try {
    (void)MergeItemDefinition::ParseFixedSpawn(text);
  } catch (const std::exception&) {
  }
  return 0;
}
