/*
 * Types into text fields through the engine's input queue and checks the stored text, the
 * displayed text, the focus and the end-of-edit event. A helper builds a complete field at a given
 * screen position, and further helpers tap and run frames, so focus can change through real
 * presses as well as direct calls. Focus is shared state: one field holds it at a time, and the
 * engine's text input is active just while a field has it. The tests therefore destroy their
 * fields or check that the focus was given back.
 */
#include <functional>

#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "ui/UI_InputText.h"

namespace kastel::test {
namespace {

using engine::Input;
using engine::KeyCode;
using Type = UI_InputText::ContentType;

class InputTextTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    canvas = MakeCanvas();
  }
  // A field of width x 100 at `centre`, with its shown text (40 px narrower) and placeholder.
  UI_InputText* Field(const std::string& name, engine::Vector2 centre, Type type = Type::Standard, int32_t limit = 0,
                      float width = 1000) {
    auto* go = Child(canvas, name, {width, 100});
    // The centre is given in screen pixels, while the anchored position counts from the middle of
    // the 1080 x 1920 canvas, so half the canvas size is subtracted.
    go->rectTransform()->anchoredPosition = centre - engine::Vector2{540, 960};
    go->AddComponent<engine::Image>();
    go->AddComponent<engine::Button>();
    auto* shown = Child(go, "textComponent", {width - 40, 100})->AddComponent<engine::Text>();
    shown->fontSize = 40;
    auto* hint = Child(go, "placeholder", {width - 40, 100})->AddComponent<engine::Text>();
    hint->text = "hint";
    auto* f = go->AddComponent<UI_InputText>();
    f->textComponent = shown;
    f->placeholder = hint;
    f->contentType = type;
    f->characterLimit = limit;
    // One frame passes so that the new components have started before a test uses them.
    RunFrames(1);
    return f;
  }
  void Tap(engine::Vector2 p) {
    Pointer(p, true);
    Pointer(p, false);
  }
  engine::GameObject* canvas = nullptr;
  // The field under test is kept here because the closures describing how typing ends are built
  // before the field exists and read this pointer only when called.
  UI_InputText* ended = nullptr;
};

// Typed text, with "<BS>" for a backspace press, all queued in one go as a fast typist gives it.
TEST_F(InputTextTest, TypedTextEndsInTheFieldAsTheTypeAndLimitAllow) {
  struct Case {
    const char* what;
    Type type;
    int32_t limit;
    std::vector<std::string> typed;
    std::string text, shown;
  };
  // The broken-bytes text is split into several literals because a hex escape swallows following
  // hex digits: "\xAFd" would be read as one escape. Its pieces hold a lone lead byte, an overlong
  // form, an encoded surrogate and the control character U+0085, so only the letters remain.
  // Limits count characters, not bytes: "ééé" is six bytes but fills a limit of 3. In the
  // password, p, ä, 日, the blank, s, 3, c and r make up the eight allowed, shown as eight stars.
  const std::vector<Case> cases = {
      {"an address",
       Type::EmailAddress,
       0,
       {"ann.lee+kastel-1_x@mail.example.org"},
       "ann.lee+kastel-1_x@mail.example.org",
       "ann.lee+kastel-1_x@mail.example.org"},
      {"blanks and a second @ in an address", Type::EmailAddress, 0, {"a b@c", "@d "}, "ab@cd", "ab@cd"},
      {"UTF-8 in plain text", Type::Standard, 0, {"Grüße 日本 🙂"}, "Grüße 日本 🙂", "Grüße 日本 🙂"},
      {"the limit counts characters", Type::Standard, 3, {"ééé", "éx"}, "ééé", "ééé"},
      {"the limit frees up after a backspace", Type::Standard, 3, {"abc", "<BS>", "dé"}, "abd", "abd"},
      {"backspace over multibyte characters", Type::Standard, 0, {"aé日🙂", "<BS>", "<BS>"}, "aé", "aé"},
      {"backspace on an empty field", Type::Standard, 0, {"<BS>", "x"}, "x", "x"},
      {"edits keep their typed order", Type::Standard, 0, {"ab", "<BS>", "c", "<BS>", "<BS>", "d"}, "d", "d"},
      {"control characters and broken bytes",
       Type::Standard,
       0,
       {"a\tb\x01\x7f", "c\xC3",
        "\xFF\xC0\xAF"
        "d\xED\xA0\x80"
        "e\xC2\x85"},
       "abcde",
       "abcde"},
      {"a password shows a star a character", Type::Password, 8, {"pä日 s3cret!"}, "pä日 s3cr", "********"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* f = Field("field", {540, 960}, c.type, c.limit);
    f->Focus();
    for (const std::string& t : c.typed) {
      if (t == "<BS>") {
        Input::QueueKey(KeyCode::Backspace, true);
        Input::QueueKey(KeyCode::Backspace, false);
      } else {
        Input::QueueText(t);
      }
    }
    // Everything was queued before the first of these frames, so text and backspaces must be
    // applied in the order they were queued.
    RunFrames(20);
    EXPECT_EQ(f->text(), c.text);
    // While focused, the displayed text ends in a caret mark that is not part of the stored text;
    // losing the focus removes it.
    EXPECT_EQ(f->textComponent->text, c.shown + "|");
    f->Blur();
    EXPECT_EQ(f->textComponent->text, c.shown);
    // Destruction is completed by the next frame, so the field is gone before the next case builds
    // one in the same place.
    engine::Object::Destroy(f->gameObject());
    RunFrames(1);
  }
}

TEST_F(InputTextTest, OneFieldHasFocusAndOnlyItTakesText) {
  auto* email = Field("email", {540, 600}, Type::EmailAddress);
  auto* password = Field("password", {540, 900}, Type::Password);
  EXPECT_FALSE(Input::textInputActive());
  EXPECT_TRUE(email->placeholder->gameObject()->activeSelf());

  Input::QueueText("lost");  // nothing has focus
  RunFrames(2);
  EXPECT_EQ(email->text(), "");

  Tap({540, 600});
  EXPECT_TRUE(email->isFocused());
  EXPECT_TRUE(Input::textInputActive());
  // The hint disappears as soon as the field has focus, although its text is still empty.
  EXPECT_FALSE(email->placeholder->gameObject()->activeSelf());
  Input::QueueText("a@b.c");
  RunFrames(2);

  Tap({540, 900});  // the other field takes the focus, and the text from then on
  EXPECT_FALSE(email->isFocused());
  EXPECT_TRUE(password->isFocused());
  Input::QueueText("secret");
  RunFrames(2);
  EXPECT_EQ(email->text(), "a@b.c");
  EXPECT_EQ(password->text(), "secret");

  // The fields are 100 high around 600 and 900, so 1500 lies outside both.
  Tap({540, 1500});  // a press elsewhere ends the typing
  EXPECT_EQ(UI_InputText::focused(), nullptr);
  EXPECT_FALSE(Input::textInputActive());

  for (KeyCode k : {KeyCode::Return, KeyCode::Escape}) {
    email->Focus();
    Input::QueueKey(k, true);
    Input::QueueKey(k, false);
    RunFrames(2);
    EXPECT_FALSE(email->isFocused());
    EXPECT_FALSE(Input::textInputActive());
  }

  // A field that goes away with the focus gives the text input back.
  password->Focus();
  password->gameObject()->SetActive(false);
  EXPECT_FALSE(Input::textInputActive());
  email->Focus();
  // A destroyed field must not remain as the focused one, or later key input would be directed at
  // an object that no longer exists.
  engine::Object::Destroy(email->gameObject());
  RunFrames(1);
  EXPECT_FALSE(Input::textInputActive());
  EXPECT_EQ(UI_InputText::focused(), nullptr);
}

TEST_F(InputTextTest, TheEndOfTypingIsRaisedOnceWithTheText) {
  struct Case {
    const char* what;
    std::function<void()> end;
    bool raised;
  };
  const auto key = [this](KeyCode k) {
    // The key is captured by value because the closure runs long after this helper has returned.
    return [this, k] {
      Input::QueueKey(k, true);
      Input::QueueKey(k, false);
      RunFrames(2);
    };
  };
  const std::vector<Case> cases = {
      {"return", key(KeyCode::Return), true},
      {"escape", key(KeyCode::Escape), true},
      {"a press elsewhere",
       [this] {
         Tap({540, 1700});
       },
       true},
      {"the other field taking the focus",
       [this] {
         Tap({540, 300});
       },
       true},
      {"a press inside the field",
       [this] {
         Tap({540, 960});
       },
       false},
      {"more frames of typing", [this] { RunFrames(5); }, false},
      {"the field switched off", [this] { ended->gameObject()->SetActive(false); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ended = Field("name", {540, 960});
    auto* other = Field("other", {540, 300});
    std::vector<std::string> got;
    ended->onEndEdit.AddListener([&got](std::string t) { got.push_back(std::move(t)); });
    Tap({540, 960});
    ASSERT_TRUE(ended->isFocused());
    Input::QueueText("ab");
    Input::QueueKey(KeyCode::Backspace, true);
    Input::QueueKey(KeyCode::Backspace, false);
    Input::QueueText("c9");
    RunFrames(5);
    EXPECT_TRUE(got.empty());
    c.end();
    // "ab" loses its b to the backspace and then gains "c9", giving "ac9". A case that does not
    // end the typing must leave the list empty.
    EXPECT_EQ(got, c.raised ? std::vector<std::string>{"ac9"} : std::vector<std::string>{});
    // Switching the field off takes the focus away without raising the event, so focus remains
    // only where nothing was raised and the object is still active.
    EXPECT_EQ(ended->isFocused(), !c.raised && ended->gameObject()->activeSelf());
    got.clear();
    RunFrames(3);  // ended once: later frames raise nothing more
    EXPECT_TRUE(got.empty());
    // The listener refers to a list local to this pass, so the field that holds it is destroyed
    // before the pass ends.
    engine::Object::Destroy(ended->gameObject());
    engine::Object::Destroy(other->gameObject());
    RunFrames(1);
  }
}

TEST_F(InputTextTest, ALongTextShowsItsEndAndSetTextFollowsTheRules) {
  auto* f = Field("field", {540, 960}, Type::EmailAddress, 40, 600);
  // The limit of 40 cuts the address after "ex". The field is 600 wide and its text area 40
  // narrower, so what is displayed may take up at most 560.
  f->set_text("first.second.third.fourth@long-domain.example.com");  // 49 characters
  EXPECT_EQ(f->text(), "first.second.third.fourth@long-domain.ex");
  EXPECT_LE(f->textComponent->preferredWidth(), 560);
  const std::string& shown = f->textComponent->text;
  ASSERT_FALSE(shown.empty());
  // The field is not focused, so no caret is appended and the displayed part can be compared
  // directly with the tail of the stored text.
  EXPECT_EQ(f->text().substr(f->text().size() - shown.size()), shown);
  f->set_text("a b@c@d");
  EXPECT_EQ(f->text(), "ab@cd");
}

}  // namespace
}  // namespace kastel::test
