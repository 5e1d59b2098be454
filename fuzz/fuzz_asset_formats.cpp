// Sound headers, the asset catalogue and text formats: inputs that come from files on disk.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/Catalog.h"
#include "engine/audio/AudioClip.h"
#include "engine/l10n/Localization.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 4) {
    case 0:
      engine::WavLength(text);
      break;
    case 1:
      engine::OggVorbisLength(text);
      break;
    case 2: {
      engine::assets::Catalog c;
      std::string error;
      // No assets folder: folder rules scan nothing, only the text is exercised.
      if (c.LoadText(text, "/nonexistent-kastel-assets", error)) c.Resolve("preload");
      break;
    }
    default:
      engine::l10n::Format(text, std::vector<std::string>{"a", "bb", ""});
      break;
  }
  return 0;
}
