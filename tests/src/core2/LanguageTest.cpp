#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core/LanguageChangeFIx.h"
#include "core/LanguageManager.h"
#include "core/TMP_FontAsset.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/assets/Assets.h"
#include "engine/l10n/Localization.h"
#include "harness/Harness.h"

using engine::l10n::Localization;

class LanguageTest : public kastel::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    const char* old = std::getenv("LC_ALL");
    savedLang = old ? old : "";
    hadLang = old != nullptr;
  }
  void TearDown() override {
    if (hadLang) setenv("LC_ALL", savedLang.c_str(), 1);
    else unsetenv("LC_ALL");
    EngineTest::TearDown();
  }
  static void Device(const char* locale) { setenv("LC_ALL", locale, 1); }
  static std::shared_ptr<TMP_FontAsset> Font(const std::string& key) {
    auto h = engine::assets::Loader::LoadAssetAsync<TMP_FontAsset>(key);
    h.WaitForCompletion();
    auto f = h.SharedResult();
    engine::assets::Loader::Release(h);
    return f;
  }
  std::string savedLang;
  bool hadLang = false;
};

TEST_F(LanguageTest, JapaneseDeviceStartsInJapaneseWithTheCjkFallback) {
  Device("ja_JP.UTF-8");
  LanguageManager::SelectStartupLanguage();
  EXPECT_EQ(LanguageManager::CurrentLangaugeCode(), "ja");
  EXPECT_EQ(LanguageManager::GetCurrentLanguageName(), "日本語");
  auto normal = Font(LanguageManager::kFontNormal), bold = Font(LanguageManager::kFontNormalBold);
  ASSERT_TRUE(normal && bold);
  ASSERT_EQ(normal->fallbackFontAssetTable->size(), 1u);
  EXPECT_EQ(normal->fallbackFontAssetTable->front(), Font("TMPFont_cn"));
  EXPECT_EQ(normal->fallbackFontAssetTable, bold->fallbackFontAssetTable) << "both fonts share one list";
  EXPECT_EQ(engine::assets::Loader::RefCount("TMPFont_cn"), 0) << "every font handle is given back";
  EXPECT_EQ(normal->ToFont()->files.size(), normal->faces.size() + Font("TMPFont_cn")->faces.size());
}

TEST_F(LanguageTest, UnknownDeviceLanguageStartsInEnglish) {
  for (const char* locale : {"th_TH.UTF-8", "C"}) {
    engine::PlayerPrefs::DeleteKey(Localization::kLanguagePrefsKey);
    Device(locale);
    LanguageManager::SelectStartupLanguage();
    EXPECT_EQ(LanguageManager::CurrentLangaugeCode(), "en") << locale;
    EXPECT_TRUE(LanguageManager::CurrentLanguageIsEnglish());
    EXPECT_TRUE(Font(LanguageManager::kFontNormal)->fallbackFontAssetTable->empty()) << locale;
  }
}

TEST_F(LanguageTest, SavedChoiceWinsOverTheDevice) {
  Device("ja_JP.UTF-8");
  engine::PlayerPrefs::SetString(Localization::kLanguagePrefsKey, "Russian");
  LanguageManager::SelectStartupLanguage();
  EXPECT_EQ(LanguageManager::CurrentLangaugeCode(), "ru");
  EXPECT_EQ(Font(LanguageManager::kFontNormal)->fallbackFontAssetTable->front(), Font("TMPFont_ru"));
}

TEST_F(LanguageTest, ChineseDeviceSpellings) {
  struct Case { const char* locale; const char* code; };
  for (Case c : {Case{"zh_CN.UTF-8", "zh-CN"}, Case{"zh_TW.UTF-8", "zh-TW"}, Case{"pt_BR.UTF-8", "pt-BR"}}) {
    // Setting a language saves the choice, which would win the next start-up.
    engine::PlayerPrefs::DeleteKey(Localization::kLanguagePrefsKey);
    Device(c.locale);
    LanguageManager::SelectStartupLanguage();
    EXPECT_EQ(LanguageManager::CurrentLangaugeCode(), c.code) << c.locale;
  }
}

TEST_F(LanguageTest, SwitchingByNativeName) {
  int finished = 0;
  auto sub = LanguageManager::OnLanguageChangeFinishEvent().Add([&] { finished++; });
  LanguageManager::SetNewLanguage("Русский\r");
  EXPECT_EQ(LanguageManager::CurrentLangaugeCode(), "ru");
  EXPECT_EQ(finished, 1);
  auto before = Font(LanguageManager::kFontNormal)->fallbackFontAssetTable;
  LanguageManager::SetNewLanguage("Русский");
  EXPECT_EQ(finished, 2) << "the same language still raises the event";
  EXPECT_NE(Font(LanguageManager::kFontNormal)->fallbackFontAssetTable, before) << "and rebuilds the fallbacks";
  for (const char* ignored : {"...", "Klingon", ""}) LanguageManager::SetNewLanguage(ignored);
  EXPECT_EQ(finished, 2);
  EXPECT_EQ(LanguageManager::CurrentLangaugeCode(), "ru");
  LanguageManager::SetNewLanguage("English");
  EXPECT_TRUE(Font(LanguageManager::kFontNormal)->fallbackFontAssetTable->empty());

  auto names = LanguageManager::GetLanguageToDisplay();
  ASSERT_EQ(names.size(), 14u);
  EXPECT_EQ(names.front(), "English");
  EXPECT_EQ(names.back(), "中文");
  // Every native name switches to a language the localisation sources know.
  for (auto& [name, code] : LanguageManager::LocalizedLanguageNameToCode()) {
    LanguageManager::SetNewLanguage(name);
    EXPECT_EQ(LanguageManager::CurrentLangaugeCode(), code) << name;
    EXPECT_EQ(LanguageManager::GetCurrentLanguageName(), name);
  }
}

TEST_F(LanguageTest, EnglishTextOfATerm) {
  auto terms = Localization::sources().front().GetTermsList();
  ASSERT_FALSE(terms.empty());
  LanguageManager::SetNewLanguage("Deutsch");
  std::string english;
  Localization::TryGetTranslation(terms.front(), english, "en");
  EXPECT_EQ(LanguageManager::GetEnglish(terms.front()), english);
  EXPECT_EQ(LanguageManager::GetEnglish(""), "");
  EXPECT_EQ(LanguageManager::GetEnglish("No/Such/Term"), "No/Such/Term");
}

TEST_F(LanguageTest, MissingLanguageFontLeavesAnEmptyList) {
  kastel::test::TempDir d;
  std::ofstream(d.path() + "/catalog.json") << R"({"entries": {
      "TMPFont_Normal": {"type": "font", "files": ["/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"]},
      "TMPFont_NormalBold": {"type": "font", "files": ["/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"]},
      "TMPFont_ko": {"type": "font", "files": ["/usr/share/fonts/truetype/dejavu/NoSuchFace.ttf"]}}})";
  engine::assets::Loader::SetAssetsFolder(d.path());
  LanguageManager::SetNewLanguage("한국어");
  EXPECT_EQ(LanguageManager::CurrentLangaugeCode(), "ko");
  EXPECT_TRUE(Font(LanguageManager::kFontNormal)->fallbackFontAssetTable->empty());
}

TEST_F(LanguageTest, LineSpacingFollowsTheLanguage) {
  auto* go = engine::GameObject::Create("label", true);
  auto* text = go->AddComponent<engine::Text>();
  go->SetActive(false);
  auto* fix = go->AddComponent<LanguageChangeFIx>();
  fix->IsFixLine = true;
  go->SetActive(true);
  EXPECT_EQ(fix->text.get(), text) << "the label of its own object";
  EXPECT_FLOAT_EQ(text->lineSpacing, LanguageChangeFIx::ToEngineLineSpacing(-30));
  LanguageManager::SetNewLanguage("中文");
  EXPECT_FLOAT_EQ(text->lineSpacing, LanguageChangeFIx::ToEngineLineSpacing(0));
  LanguageManager::SetNewLanguage("繁體中文");
  EXPECT_FLOAT_EQ(text->lineSpacing, LanguageChangeFIx::ToEngineLineSpacing(-30));
  fix->set_enabled(false);
  LanguageManager::SetNewLanguage("中文");
  EXPECT_FLOAT_EQ(text->lineSpacing, LanguageChangeFIx::ToEngineLineSpacing(-30)) << "a disabled fix does not react";
}
