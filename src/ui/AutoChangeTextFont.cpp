/*
 * Stores one font for the whole process and then raises a shared event; a label switches only when
 * its RefreshFont runs, which does nothing until both label and font are set.
 */
#include "ui/AutoChangeTextFont.h"

#include "engine/GameObject.h"
#include "engine/ui/Graphic.h"

namespace Torvel::UIExtension {

engine::Event<>& AutoChangeTextFont::_autoChangeTextFontEvent() {
  static engine::Event<> e;
  return e;
}

void AutoChangeTextFont::SetTextFont(std::shared_ptr<engine::Font> font) {
  _cachedFont = std::move(font);
  _autoChangeTextFontEvent().Invoke();
}

void AutoChangeTextFont::RefreshFont() {
  if (_text && _cachedFont) _text->font = _cachedFont;
}

void AutoChangeTextFont::Awake() {
  if (!_text) _text = GetComponent<engine::Text>();
}

}  // namespace Torvel::UIExtension
