// The game's JSON reader must end on any text, and what it writes must be JSON without raw control
// bytes that reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "core/CustomJSON.h"

using Sorvex::Utils::CustomJSON;
using Sorvex::Utils::JSONNode;

namespace {
void Check(const JSONNode& root, bool unicode) {
  std::string w1 = CustomJSON::Serialize(root, unicode);
  // Raw control bytes are not JSON, whatever a string held.
  for (unsigned char c : w1)
    if (c < 0x20) {
      std::fprintf(stderr, "a raw control byte was written:\n%s\n", w1.c_str());
      std::abort();
    }
  JSONNode again;
  try {
    again = CustomJSON::Deserialize(w1, false);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "written text does not read back: %s\n%s\n", e.what(), w1.c_str());
    std::abort();
  }
  std::string w2 = CustomJSON::Serialize(again, unicode);
  if (w1 != w2) {
    std::fprintf(stderr, "unstable round trip:\n%s\n%s\n", w1.c_str(), w2.c_str());
    std::abort();
  }
  if (root) {
    JSONNode c = root->Clone();
    (void)c;
    (void)root->s();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool omit : {true, false}) {
    JSONNode root;
    try {
      root = CustomJSON::Deserialize(text, omit);
    } catch (const std::exception&) {
      continue;  // number words, \u escapes and (without omitError) structure may fail by contract
    }
    Check(root, true);
    Check(root, false);
  }
  return 0;
}
