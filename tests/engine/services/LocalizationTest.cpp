/*
 * Checks term lookup, language selection, the saved choice and placeholder formatting. The fixture
 * writes a language list, one main table for some languages and extra part files to a temporary
 * folder, then loads them into the static Localization state. Tests switch the current language
 * and look up terms, and some load the sources again to see what survives. The formatter is also
 * tested alone, without the fixture.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/PlayerPrefs.h"
#include "engine/l10n/Localization.h"
#include "harness/Harness.h"

namespace fs = std::filesystem;
using engine::l10n::Format;
using engine::l10n::Localization;

namespace {

class LocalizationTest : public kastel::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    auto write = [&](const char* name, const char* text) { std::ofstream(fs::path(dir.path()) / name) << text; };
    // The raw string needs the J delimiter, because names such as "Portuguese (Brazil)" contain a
    // bracket followed by a quote, which would end a plain raw string early.
    write("languages.json", R"J({"languages": [
      {"name": "English", "code": "en"}, {"name": "German", "code": "de"},
      {"name": "French", "code": "fr", "enabled": false}, {"name": "Portuguese (Brazil)", "code": "pt-BR"},
      {"name": "Chinese (Simplified)", "code": "zh-CN"}]})J");
    write("en.json", R"({"Hello": "Hello", "Level": "Level {0}", "OnlyEnglish": "Only English"})");
    write("de.json", R"({"Hello": "Hallo", "Level": "Stufe {0}"})");
    write("zh-CN.json", R"({"Hello": "你好"})");
    // Part files add terms; the main file's text wins a clash.
    write("board.en.json", R"({"Item/Bread_1": "Crumb", "Hello": "Ignored"})");
    write("board.de.json", R"({"Item/Bread_1": "Krume"})");
    // Ends in .bak, so it must not be taken for a part file. Its term is used below to prove that.
    write("board.en.json.bak", R"({"Item/Bread_2": "never read"})");
    Localization::LoadSources(dir.path());
  }
  kastel::test::TempDir dir;
};

TEST_F(LocalizationTest, TermsFallBackToEnglishThenToTheKey) {
  EXPECT_EQ(Localization::currentLanguageCode(), "en");
  Localization::set_currentLanguageCode("de");
  struct Case {
    const char* term;
    const char* expected;
  };
  // With German current, "OnlyEnglish" is missing from de.json and comes from English, while
  // "Nowhere" is in no table and comes back as the key. "Item/Bread_2" also returns its key, since
  // just the .bak file has it.
  for (Case c : {Case{"Hello", "Hallo"}, Case{"OnlyEnglish", "Only English"}, Case{"Nowhere", "Nowhere"},
                 Case{"Item/Bread_1", "Krume"}, Case{"Item/Bread_2", "Item/Bread_2"}})
    EXPECT_EQ(Localization::GetTranslation(c.term), c.expected) << c.term;
  std::string out;
  EXPECT_FALSE(Localization::TryGetTranslation("Nowhere", out));
  // An explicit language code overrides the current one for this call, and German stays selected.
  EXPECT_TRUE(Localization::TryGetTranslation("Hello", out, "zh-CN"));
  EXPECT_EQ(out, "你好");
  EXPECT_EQ(Format(Localization::GetTranslation("Level"), 7), "Stufe 7");
  EXPECT_TRUE(Localization::TryGetTranslation("Hello", out, "en"));
  EXPECT_EQ(out, "Hello");
}

TEST_F(LocalizationTest, LanguagesByCodeNameAndBaseLanguage) {
  int changes = 0;
  auto sub = Localization::languageChanged().Add([&] { ++changes; });
  Localization::set_currentLanguageCode("pt");
  EXPECT_EQ(Localization::currentLanguageCode(), "pt-BR") << "a base code finds its regional language";
  EXPECT_EQ(Localization::currentLanguage(), "Portuguese (Brazil)");
  Localization::set_currentLanguageCode("xx");
  Localization::set_currentLanguageCode("fr");
  EXPECT_EQ(Localization::currentLanguageCode(), "pt-BR") << "unknown and disabled languages are ignored";
  // One change, from en to pt-BR. Requests that are ignored must not notify listeners.
  EXPECT_EQ(changes, 1);

  // Names come in file order with disabled French left out, giving 4. Passing false includes it,
  // giving 5.
  EXPECT_EQ(Localization::GetAllLanguages(),
            (std::vector<std::string>{"English", "German", "Portuguese (Brazil)", "Chinese (Simplified)"}));
  EXPECT_EQ(Localization::GetAllLanguagesCode(false).size(), 5u);
  EXPECT_EQ(Localization::GetSupportedLanguage("Chinese"), "Chinese (Simplified)");
  EXPECT_EQ(Localization::GetSupportedLanguage("French", false), "French");
  EXPECT_EQ(Localization::GetSupportedLanguage("French", true), "");
  EXPECT_EQ(Localization::GetSupportedLanguage("Japanese"), "");
  EXPECT_EQ(Localization::GetLanguageCode("German"), "de");
  // Indexes start at 0 and count disabled languages too: en 0, de 1, fr 2, pt-BR 3, zh-CN 4. With
  // false, "zh" must match a code exactly and so gives -1.
  EXPECT_EQ(Localization::sources().front().GetLanguageIndex("zh"), 4);
  EXPECT_EQ(Localization::sources().front().GetLanguageIndex("zh", false), -1);
  EXPECT_EQ(Localization::SystemLanguageName(engine::SystemLanguage::ChineseSimplified), "ChineseSimplified");
}

// The language is saved by name, not by code. German is chosen because falling back to the default
// English after the restart would then be noticed.
TEST_F(LocalizationTest, TheChoiceIsSavedAndRestored) {
  EXPECT_EQ(Localization::SavedLanguageName(), "");
  Localization::set_currentLanguageCode("de");
  EXPECT_EQ(Localization::SavedLanguageName(), "German");
  Restart();
  Localization::LoadSources(dir.path());
  EXPECT_EQ(Localization::currentLanguageCode(), "de");
}

// Covers broken JSON, a duplicate code, a missing code, a trailing comma, and an array where a
// part file needs an object.
TEST_F(LocalizationTest, BadTablesAreReportedAndKeepTheLastGoodOnes) {
  struct Case {
    const char* file;
    const char* text;
  } cases[] = {
      {"languages.json", "{ not json"},
      {"languages.json", R"({"languages": [{"name": "English", "code": "en"}, {"name": "Again", "code": "en"}]})"},
      {"languages.json", R"({"languages": [{"name": "Nameless"}]})"},
      {"de.json", R"({"Hello": "Hallo",})"},
      {"board.de.json", "[1, 2]"},
  };
  Localization::set_currentLanguageCode("de");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.text);
    kastel::test::TempDir bad;
    // Copies the good folder and then overwrites one file, so a single fault is at work in each
    // case. German must remain current with its old texts.
    for (auto& e : fs::directory_iterator(dir.path()))
      fs::copy_file(e.path(), fs::path(bad.path()) / e.path().filename());
    std::ofstream(fs::path(bad.path()) / c.file, std::ios::trunc) << c.text;
    Localization::LoadSources(bad.path());
    EXPECT_EQ(Localization::GetTranslation("Hello"), "Hallo");
    EXPECT_EQ(Localization::GetTranslation("Item/Bread_1"), "Krume");
    EXPECT_EQ(Localization::GetAllLanguages().size(), 4u);
  }
}

TEST(FormatTest, PlaceholdersAndBraces) {
  struct Case {
    const char* pattern;
    std::vector<std::string> args;
    const char* expected;
  };
  // Doubled braces become literal ones, so "{{0}} is {0}" with x gives "{0} is x". An index
  // without an argument, a name or an unclosed brace stays as written.
  const Case cases[] = {
      {"{0} of {1}", {"3", "5"}, "3 of 5"},
      {"{1}{0}{1}", {"a", "b"}, "bab"},
      {"{{0}} is {0}", {"x"}, "{0} is x"},
      {"{2} missing", {"a"}, "{2} missing"},
      {"{name} stays", {"a"}, "{name} stays"},
      {"{0", {"a"}, "{0"},
      {"", {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.pattern, c.args), c.expected) << c.pattern;
  EXPECT_EQ(Format("{0}/{1}", 1.5, "x"), "1.5/x");
}

TEST_F(LocalizationTest, ShippedEnglishTableLoads) {
  Localization::LoadSources();
  EXPECT_EQ(Localization::GetAllLanguages().size(), 14u);
  EXPECT_EQ(Localization::GetTranslation("Title/GameName"), "Kastel");
  // Part files of the shipped set are read too.
  EXPECT_EQ(Localization::GetTranslation("Item/Name/Desserts_1"), "Cookie");
}

}  // namespace
