/*
 * Turns "#RRGGBB" or "#RRGGBBAA" into colour channels from 0 to 1, writing out only once all
 * digits have been accepted, so a failed parse leaves it unchanged.
 */
#include "engine/Math.h"

#include <cstring>

namespace engine {

bool Color::TryParseHtmlString(const char* text, Color& out) {
  if (!text || text[0] != '#') return false;
  size_t n = std::strlen(text + 1);
  if (n != 6 && n != 8) return false;
  // With six digits alpha keeps 255, which becomes 1.
  unsigned v[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < n / 2; ++i) {
    unsigned byte = 0;
    for (int k = 0; k < 2; ++k) {
      char c = text[1 + i * 2 + static_cast<size_t>(k)];
      unsigned d;
      if (c >= '0' && c <= '9')
        d = static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        d = static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        d = static_cast<unsigned>(c - 'A' + 10);
      else
        return false;
      // The first digit is the high one: "8f" gives 8 * 16 + 15 = 143.
      byte = byte * 16 + d;
    }
    v[i] = byte;
  }
  out = Color(v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f);
  return true;
}

}  // namespace engine
