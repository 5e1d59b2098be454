// Reward texts and lists arrive in purchase payloads, message actions, code replies, mail and saved
// offers: the text readers must take anything without failing, the JSON readers may only refuse
// with an exception, and whatever reads must write back to a form that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "core/RewardPack.h"

namespace {

void Check(bool ok, const char* what, const std::string& a, const std::string& b) {
  if (ok) return;
  std::fprintf(stderr, "%s:\n%s\n%s\n", what, a.c_str(), b.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);

  auto pack = RewardPack::ToReward(text);
  if (!pack) std::abort();
  if (pack->IsValid()) {
    std::string once = pack->ToString();
    Check(RewardPack::ToReward(once)->ToString() == once, "pack text does not read back", text, once);
  }

  auto container = RewardPackContainer::ToContainer(text);
  if (!container) std::abort();
  // The form escapes nothing: a container without packs, or whose head holds ";" (repeated into
  // every pack), is not expected to read back the same.
  auto plain = [](const std::optional<std::string>& s) { return !s || s->find(';') == std::string::npos; };
  if (container->Count() > 0 && plain(container->Source) && plain(container->Target)) {
    std::string once = container->ToString();
    std::string twice = RewardPackContainer::ToContainer(once)->ToString();
    Check(once == twice, "container text does not read back", once, twice);
  }

  auto node = nlohmann::ordered_json::parse(text, nullptr, false);
  if (node.is_discarded()) return 0;
  std::shared_ptr<RewardPackContainer> read;
  try {
    read = RewardPackContainer::JArrayToContainer(node, "fuzz", std::nullopt);
  } catch (const std::exception&) {
    return 0;
  }
  if (!read) return 0;
  auto written = RewardPackContainer::ContainerToJArray(read.get());
  auto again = RewardPackContainerJsonConverter::ReadJson(written);
  std::string first = written.dump();
  std::string second = again ? RewardPackContainer::ContainerToJArray(again.get()).dump() : "(null)";
  Check(first == second, "container array does not read back", first, second);
  return 0;
}
