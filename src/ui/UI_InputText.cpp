/*
 * Edits one line of UTF-8 text and lets one field at a time receive typing. A click on the button
 * calls Focus, which ends the previous field's typing and starts text input; Update then feeds
 * backspace and typed text into the focused field until return, escape or a press outside calls
 * Blur. Type filters what comes in, so text_ stays well-formed and the other methods can step
 * through it by lead bytes. Refresh rebuilds the visible text from text_ and the focus state.
 */
#include "ui/UI_InputText.h"

#include <mutex>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Input.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Selectable.h"

namespace {

// The one focus slot shared by all fields. It is a reference that reads as empty once its field is
// destroyed.
engine::Ref<UI_InputText>& Focused() {
  static engine::Ref<UI_InputText> f;
  return f;
}

bool Continuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 character at s[i] (no overlong forms, no surrogates, at most
// U+10FFFF), with its code point; 0 when the bytes there are not one.
size_t NextChar(const std::string& s, size_t i, char32_t& cp) {
  // The lead byte gives the length and the first bits, and each further byte adds six. For C3 A9,
  // n is 2 and cp starts at 3, then (3 << 6) | 0x29 gives 0xE9.
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char lead = b(0);
  size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  cp = n == 1 ? lead : n == 2 ? (lead & 0x1F) : n == 3 ? (lead & 0x0F) : (lead & 0x07);
  for (size_t k = 1; k < n; ++k) {
    if (!Continuation(b(k))) return 0;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  // Indexed by length: the smallest code point that needs that many bytes. C0 80 decodes to 0,
  // below 0x80, and is refused as overlong.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// Counts the bytes that start a character, which is right for well-formed text: "é" has two bytes
// and counts as 1.
size_t CharCount(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += Continuation(static_cast<unsigned char>(c)) ? 0 : 1;
  return n;
}

bool Printable(char32_t cp) {
  return cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp <= 0x9F) && cp != 0x2028 && cp != 0x2029;
}
bool Blank(char32_t cp) {
  return cp == U' ' || cp == 0xA0 || cp == 0x3000;
}

}  // namespace

void RegisterInputText() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::ScriptRegistry::Register<UI_InputText>("UI_InputText")
        .Bind("textComponent", &UI_InputText::textComponent)
        .Bind("placeholder", &UI_InputText::placeholder)
        .Field("contentType", &UI_InputText::contentType)
        .Field("characterLimit", &UI_InputText::characterLimit);
  });
}

void UI_InputText::set_text(const std::string& v) {
  text_.clear();
  Type(v);
  // Type refreshes only when it accepted something, so clearing the text needs this call to be
  // shown.
  Refresh();
}

void UI_InputText::Type(const std::string& utf8) {
  size_t count = CharCount(text_);
  bool changed = false;
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    size_t n = NextChar(utf8, i, cp);
    if (n == 0) {
      // Moves on by one byte, so a good character after a broken one survives: E2 82 41 drops two
      // bytes and keeps "A".
      ++i;
      continue;
    }
    const bool limited = characterLimit > 0 && count >= static_cast<size_t>(characterLimit);
    bool take = Printable(cp) && !limited;
    if (take && contentType == ContentType::EmailAddress)
      take = !Blank(cp) && !(cp == U'@' && text_.find('@') != std::string::npos);
    if (take) {
      text_.append(utf8, i, n);
      ++count;
      changed = true;
    }
    i += n;
  }
  if (changed) Refresh();
}

void UI_InputText::Backspace() {
  if (text_.empty()) return;
  // Steps back to the lead byte: for 61 C3 A9, end goes from 2 to 1 and "a" remains.
  size_t end = text_.size() - 1;
  while (end > 0 && Continuation(static_cast<unsigned char>(text_[end]))) --end;
  text_.resize(end);
  Refresh();
}

UI_InputText* UI_InputText::focused() {
  return Focused().get();
}
bool UI_InputText::isFocused() const {
  return Focused().get() == this;
}

void UI_InputText::Focus() {
  if (isFocused()) return;
  // Must come before StartTextInput, because the other field's Blur stops text input.
  if (UI_InputText* other = focused()) other->Blur();
  Focused() = engine::Ref<UI_InputText>(this);
  engine::Input::StartTextInput();
  Refresh();
}

void UI_InputText::Blur() {
  if (!isFocused()) return;
  // Focus goes first, so Refresh draws no caret and a listener of onEndEdit finds the field no
  // longer focused.
  Release();
  Refresh();
  onEndEdit.Invoke(text_);
}

void UI_InputText::Release() {
  // By address: while the field is destroyed its handles read as empty already.
  if (Focused().raw() != this) return;
  Focused().reset();
  engine::Input::StopTextInput();
}

void UI_InputText::Start() {
  // The field itself is the button that takes the focus.
  if (!button) button = gameObject()->GetComponent<engine::Button>();
  if (button) {
    // The listener holds a reference instead of a bare this, so a click after the field is gone
    // does nothing.
    engine::Ref<UI_InputText> self(this);
    button->onClick.AddListener([self] {
      if (self) self->Focus();
    });
  }
  Refresh();
}

bool UI_InputText::PressedOutside() const {
  // Tests the frame of the press alone, so holding the button down elsewhere does not count again.
  if (!engine::Input::GetMouseButtonDown(0)) return false;
  auto* canvas = gameObject()->GetComponentInParent<engine::Canvas>();
  const engine::Camera* cam = canvas && canvas->rootCanvas() ? canvas->rootCanvas()->eventCamera() : nullptr;
  const engine::Vector3 at = engine::Input::mousePosition();
  return !engine::RectTransformUtility::RectangleContainsScreenPoint(rectTransform(), {at.x, at.y}, cam);
}

void UI_InputText::Update() {
  if (!isFocused()) return;
  using engine::Input;
  using engine::KeyCode;
  if (Input::GetKeyDown(KeyCode::Backspace)) Backspace();
  // Runs before the end test, so characters arriving in the same frame as return are part of the
  // text given to onEndEdit.
  Type(Input::inputString());
  if (Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::Escape) || PressedOutside()) Blur();
}

void UI_InputText::OnEnable() {
  // OnDisable gives up the focus without redrawing, so the caret is removed here when the field
  // comes back.
  Refresh();
}
void UI_InputText::OnDisable() {
  Release();
}
void UI_InputText::OnDestroy() {
  Release();
}

void UI_InputText::Refresh() {
  if (textComponent) {
    // What the player types is shown as typed, never read as markup.
    textComponent->supportRichText = false;
    std::string shown = contentType == ContentType::Password ? std::string(CharCount(text_), '*') : text_;
    if (isFocused()) shown += '|';
    textComponent->text = shown;
    // A text wider than the field shows its end, where the typing is.
    const float width = textComponent->rectTransform() ? textComponent->rectTransform()->rect().width : 0;
    size_t from = 0;
    // Drops whole characters from the front until the rest fits: if three fit, "abcd|" is shown as
    // "cd|". A width of 0 means unknown, and the text is left uncut.
    while (width > 0 && from < shown.size() && textComponent->preferredWidth() > width) {
      do ++from;
      while (from < shown.size() && Continuation(static_cast<unsigned char>(shown[from])));
      textComponent->text = shown.substr(from);
    }
  }
  if (placeholder) placeholder->gameObject()->SetActive(text_.empty() && !isFocused());
}
