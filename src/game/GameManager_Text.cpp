#include <algorithm>
#include <vector>

#include "engine/render/Font.h"
#include "engine/ui/Graphic.h"
#include "game/GameManager.h"

namespace {
// Byte offset where each code point starts, plus the end.
std::vector<size_t> CodePointStarts(const std::string& s) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
  starts.push_back(s.size());
  return starts;
}
}  // namespace

std::string GameManager::LimitStringLengthWithTextGenerator(const std::string& str, const engine::Text* textComponent,
                                                            float width, float height) {
  if (!textComponent || str.empty()) return str;
  const engine::Text& t = *textComponent;
  engine::TextSettings s;
  s.fontSize = t.fontSize;
  s.lineSpacing = t.lineSpacing;
  s.richText = t.supportRichText;
  s.bold = t.IsBold();
  s.wrapWidth = t.horizontalOverflow == engine::HorizontalWrapMode::Wrap ? std::max(1.0f, width) : 0;
  const engine::Font& font = t.DrawnFont();
  std::vector<size_t> starts = CodePointStarts(str);
  const size_t total = starts.size() - 1;
  // The generator shows whole lines only: a prefix is visible when its lines fit the box height.
  auto visible = [&](size_t count) {
    if (count == 0) return true;
    if (t.verticalOverflow == engine::VerticalWrapMode::Overflow) return true;
    engine::TextLayout l = engine::TextEngine::Layout(font, str.substr(0, starts[count]), s);
    return l.height <= height + 0.5f;
  };
  if (visible(total)) return str;
  size_t lo = 0, hi = total;  // visible(lo) holds, visible(hi) does not
  while (hi - lo > 1) {
    size_t mid = lo + (hi - lo) / 2;
    if (visible(mid))
      lo = mid;
    else
      hi = mid;
  }
  return str.substr(0, starts[lo]) + "...";
}
