#pragma once
#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/ui/Selectable.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

// A one-line text field. A tap gives it focus, which asks the window for typed text; any printable
// text typed then (UTF-8) is appended up to the character limit, backspace deletes the last
// character, and return, escape or a press elsewhere ends the typing. One field has focus at a time.
class UI_InputText : public engine::MonoBehaviour {
 public:
  // Standard takes any printable text; EmailAddress takes no blanks and one "@"; Password takes
  // any printable text and shows a star for each character.
  enum class ContentType : int32_t { Standard = 0, EmailAddress = 1, Password = 2 };

  engine::Text* textComponent = nullptr;
  engine::Text* placeholder = nullptr;
  engine::Button* button = nullptr;
  ContentType contentType = ContentType::Standard;
  // In characters, not bytes; 0 for no limit.
  int32_t characterLimit = 0;

  // Raised with the text when the typing ends: return, escape, a press elsewhere or another
  // field taking the focus. A field switched off or destroyed while typing raises nothing.
  engine::UIEvent<std::string> onEndEdit;

  const std::string& text() const { return text_; }
  // Replaces the text; what the content type or the limit refuses is left out.
  void set_text(const std::string& v);
  // Appends typed text as the content type and the limit allow; control characters and broken
  // UTF-8 are dropped.
  void Type(const std::string& utf8);
  // Deletes the last character (all its bytes).
  void Backspace();

  bool isFocused() const;
  void Focus();
  void Blur();
  static UI_InputText* focused();

  void Start() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Refresh();
  void Release();
  bool PressedOutside() const;
  std::string text_;
};

void RegisterInputText();
