/*
 * Checks how a language is chosen and how that choice reaches the drawn text. At start-up a saved
 * choice comes first, then the device locale, then English; a later switch goes by the language's
 * native name. Each change gives the normal and bold fonts a new shared list of fallback fonts and
 * raises an event when done, which labels with a line spacing fix follow. The first tests check
 * codes, lists and events, and the later ones draw a label offscreen and compare its pixels.
 */
#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "core/LanguageChangeFIx.h"
#include "core/LanguageManager.h"
#include "core/TMP_FontAsset.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/assets/Assets.h"
#include "engine/l10n/Localization.h"
#include "engine/render/Font.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UI.h"
#include "harness/Harness.h"

using engine::l10n::Localization;

class LanguageTest : public kastel::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The environment belongs to the whole process, so TearDown must put it back. The value is
    // copied because a later setenv may invalidate the pointer getenv returned.
    const char* old = std::getenv("LC_ALL");
    savedLang = old ? old : "";
    hadLang = old != nullptr;
  }
  void TearDown() override {
    // A variable that was unset is removed again, since an empty one is not the same as none.
    if (hadLang)
      setenv("LC_ALL", savedLang.c_str(), 1);
    else
      unsetenv("LC_ALL");
    EngineTest::TearDown();
  }
  static void Device(const char* locale) { setenv("LC_ALL", locale, 1); }
  // Takes shared ownership of the result before releasing the handle, so the font stays usable for
  // the caller while the loader's count goes back down. The check for a count of 0 depends on that
  // release.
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
  // This compares pointers: the list must hold the very object the loader gives out for the key.
  EXPECT_EQ(normal->fallbackFontAssetTable->front(), Font("TMPFont_cn"));
  EXPECT_EQ(normal->fallbackFontAssetTable, bold->fallbackFontAssetTable) << "both fonts share one list";
  EXPECT_EQ(engine::assets::Loader::RefCount("TMPFont_cn"), 0) << "every font handle is given back";
  // The flattened font lists its own faces plus those of the fallback, with none dropped or
  // doubled.
  EXPECT_EQ(normal->ToFont()->files.size(), normal->faces.size() + Font("TMPFont_cn")->faces.size());
}

TEST_F(LanguageTest, UnknownDeviceLanguageStartsInEnglish) {
  // One locale names a language that is expected to be unsupported and the other names no language
  // at all; both must end in English with no fallback fonts.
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
  // The saved value is the English name of the language, not its code.
  engine::PlayerPrefs::SetString(Localization::kLanguagePrefsKey, "Russian");
  LanguageManager::SelectStartupLanguage();
  EXPECT_EQ(LanguageManager::CurrentLangaugeCode(), "ru");
  EXPECT_EQ(Font(LanguageManager::kFontNormal)->fallbackFontAssetTable->front(), Font("TMPFont_ru"));
}

TEST_F(LanguageTest, ChineseDeviceSpellings) {
  struct Case {
    const char* locale;
    const char* code;
  };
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
  // The trailing carriage return must be ignored when the name is matched.
  LanguageManager::SetNewLanguage("Русский\r");
  EXPECT_EQ(LanguageManager::CurrentLangaugeCode(), "ru");
  EXPECT_EQ(finished, 1);
  // Holding the old list keeps it alive, so a new list cannot reuse its address and pass for the
  // same one.
  auto before = Font(LanguageManager::kFontNormal)->fallbackFontAssetTable;
  LanguageManager::SetNewLanguage("Русский");
  EXPECT_EQ(finished, 2) << "the same language still raises the event";
  EXPECT_NE(Font(LanguageManager::kFontNormal)->fallbackFontAssetTable, before) << "and rebuilds the fallbacks";
  // Names that match no language must leave the current one alone and raise no event, so the count
  // stays at 2.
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
  // Another language is made current first, so a lookup that merely used the current language
  // would not return the English text by chance.
  LanguageManager::SetNewLanguage("Deutsch");
  std::string english;
  Localization::TryGetTranslation(terms.front(), english, "en");
  EXPECT_EQ(LanguageManager::GetEnglish(terms.front()), english);
  EXPECT_EQ(LanguageManager::GetEnglish(""), "");
  // A term without a translation comes back unchanged.
  EXPECT_EQ(LanguageManager::GetEnglish("No/Such/Term"), "No/Such/Term");
}

TEST_F(LanguageTest, MissingLanguageFontLeavesAnEmptyList) {
  kastel::test::TempDir d;
  // The Korean font has a catalogue entry but its file does not exist, while the normal and bold
  // fonts point at a real face. The language must still change, and only the fallback list stays
  // empty.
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
  // The object is inactive while the component is added, so IsFixLine is already set when
  // activation first brings the component to work.
  go->SetActive(false);
  auto* fix = go->AddComponent<LanguageChangeFIx>();
  fix->IsFixLine = true;
  go->SetActive(true);
  EXPECT_EQ(fix->text.get(), text) << "the label of its own object";
  // The expected value goes through ToEngineLineSpacing as well, so the test fixes which figure a
  // language gets and not how it is converted.
  EXPECT_FLOAT_EQ(text->lineSpacing, LanguageChangeFIx::ToEngineLineSpacing(-30));
  LanguageManager::SetNewLanguage("中文");
  EXPECT_FLOAT_EQ(text->lineSpacing, LanguageChangeFIx::ToEngineLineSpacing(0));
  LanguageManager::SetNewLanguage("繁體中文");
  EXPECT_FLOAT_EQ(text->lineSpacing, LanguageChangeFIx::ToEngineLineSpacing(-30));
  // Simplified Chinese would set the spacing to 0, so a value still at -30 after the switch shows
  // that the disabled component was left out.
  fix->set_enabled(false);
  LanguageManager::SetNewLanguage("中文");
  EXPECT_FLOAT_EQ(text->lineSpacing, LanguageChangeFIx::ToEngineLineSpacing(-30)) << "a disabled fix does not react";
}

// A label drawn offscreen, black on white, read back as a map of inked pixels.
class LanguageLabelTest : public LanguageTest {
 protected:
  // The logical size equals the screen size, so one layout unit is one pixel. Ink relies on this
  // when it turns the label's box into pixel positions.
  void OnRuntimeCreated() override {
    engine::Screen::SetSize(640, 360);
    engine::UIOptions ui;
    ui.window = false;
    ui.logicalWidth = 640;
    ui.logicalHeight = 360;
    engine::UI::Attach(runtime(), ui);
  }
  void OnRuntimeDestroying() override { engine::UI::Detach(); }
  void SetUp() override {
    LanguageTest::SetUp();
    auto* canvas = engine::GameObject::Create("Canvas", true);
    canvas->AddComponent<engine::Canvas>()->UpdateRootRect();
    auto* bg = engine::GameObject::CreateChild(canvas->transform(), "Bg", true);
    // Anchors at opposite corners with no extra size stretch the background over the whole canvas.
    // It is created before the label so that the label is drawn on top of it.
    bg->rectTransform()->anchorMin = {0, 0};
    bg->rectTransform()->anchorMax = {1, 1};
    bg->rectTransform()->sizeDelta = {0, 0};
    bg->AddComponent<engine::Image>()->color = engine::Color::white();
    auto* go = engine::GameObject::CreateChild(canvas->transform(), "Label", true);
    go->rectTransform()->sizeDelta = {kW, kH};
    label = go->AddComponent<engine::Text>();
    label->fontSize = 96;
    label->color = engine::Color(0, 0, 0, 1);
    label->alignment = engine::TextAnchor::MiddleLeft;
  }
  // One dark/light flag per pixel of the label's box.
  std::vector<bool> Ink(const std::string& text) {
    label->text = text;
    // One frame lets the new text take effect before it is drawn.
    RunFrames(1);
    std::vector<bool> ink;
    if (!engine::UI::SaveScreenshot(profileDir() + "/label.png")) return ink;  // draws the frame offscreen
    auto* r = engine::UI::renderer();
    // The label sits in the middle of the canvas, so its box starts at (640 - 320) / 2 = 160
    // across and (360 - 120) / 2 = 120 down.
    const int x0 = (640 - kW) / 2, y0 = (360 - kH) / 2;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) ink.push_back(r->ReadPixel(x0 + x, y0 + y).r < 0.5f);
    return ink;
  }
  static int Count(const std::vector<bool>& ink) { return static_cast<int>(std::count(ink.begin(), ink.end(), true)); }
  // SetUp sizes the label with these and Ink reads back the same area, so the two cannot drift
  // apart.
  static constexpr int kW = 320, kH = 120;
  engine::Text* label = nullptr;
};

// Each script's label draws real glyphs: inked, different per character, and never the box a
// face draws for a character it lacks (every such box is alike).
TEST_F(LanguageLabelTest, JapaneseKoreanAndChineseLabelsDrawTheirGlyphs) {
  struct Case {
    const char* device;
    std::vector<std::string> chars;
  } const cases[] = {
      {"ja_JP.UTF-8", {"日", "本", "語"}},
      {"ko_KR.UTF-8", {"한", "국", "어"}},
      {"zh_CN.UTF-8", {"中", "文", "字"}},
  };
  // Both code points lie in Unicode's private use area, which has no standard characters, so the
  // fonts are expected to lack them.
  const std::vector<bool> tofu = Ink("\uE000"), tofu2 = Ink("\uE001");
  ASSERT_EQ(tofu, tofu2) << "a missing character draws the same box whatever it is";
  for (auto& c : cases) {
    Device(c.device);
    LanguageManager::SelectStartupLanguage();
    // Each glyph is compared with those drawn before it in the same case, which covers every pair
    // once.
    std::vector<std::vector<bool>> seen;
    for (auto& ch : c.chars) {
      auto ink = Ink(ch);
      EXPECT_GT(Count(ink), 300) << c.device << " " << ch;
      EXPECT_NE(ink, tofu) << c.device << " " << ch;
      for (auto& other : seen) EXPECT_NE(ink, other) << c.device << " " << ch;
      seen.push_back(ink);
    }
  }
}

// The language's font list is what labels draw with: a Korean font of its own (a serif face here)
// changes the drawn Korean glyphs, and going back to English drops it again.
TEST_F(LanguageLabelTest, TheLanguageFontListReachesTheDrawnLabel) {
  // The entry goes into the loader's catalogue before the switch to Korean, since the switch is
  // what looks the font up. The test needs this font file installed at the given path.
  engine::assets::CatalogEntry ko;
  ko.key = "TMPFont_ko";
  ko.type = engine::assets::AssetType::Font;
  ko.files = {"/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc"};
  ko.path = ko.files.front();
  engine::assets::Loader::catalog().Add(ko);
  // The reference picture is drawn in English, where the Korean font is not in the list and the
  // Korean text comes from another face.
  LanguageManager::SetNewLanguage("English");
  const auto sans = Ink("한국어");
  LanguageManager::SetNewLanguage("한국어");
  ASSERT_EQ(LanguageManager::CurrentLangaugeCode(), "ko");
  // Position 1 comes right after the first file, so the language's font is tried ahead of anything
  // later in the list.
  EXPECT_EQ(engine::Font::Default()->files.at(1), ko.files.front());
  const auto serif = Ink("한국어");
  EXPECT_GT(Count(serif), 300);
  EXPECT_NE(serif, sans);
  LanguageManager::SetNewLanguage("English");
  // The picture must match pixel for pixel, which shows that nothing of the Korean font list is
  // left in the label.
  EXPECT_EQ(Ink("한국어"), sans);
}

// Bold labels draw the shared bold font with the same fallbacks: its own face leads the list, its
// strokes ink clearly more than the normal face, and a bold Japanese label still draws its glyphs
// (its fallback face has no bold design, so it is emboldened as it renders).
TEST_F(LanguageLabelTest, BoldLabelsDrawTheBoldFontWithTheSameFallbacks) {
  struct Case {
    const char* device;
    std::vector<std::string> chars;
  } const cases[] = {
      {"en_US.UTF-8", {"Bold", "Hi"}},
      {"ja_JP.UTF-8", {"日", "本", "語"}},
  };
  const std::vector<bool> tofu = Ink("\uE000");
  for (auto& c : cases) {
    SCOPED_TRACE(c.device);
    // Without this the English saved in the first round would decide the second round too.
    engine::PlayerPrefs::DeleteKey(Localization::kLanguagePrefsKey);
    Device(c.device);
    LanguageManager::SelectStartupLanguage();
    auto bold = Font(LanguageManager::kFontNormalBold);
    ASSERT_TRUE(bold);
    const auto& drawn = engine::Font::DefaultBold()->files;
    auto expected = bold->ToFont()->files;
    // The drawn list may carry further files at its end, so only its leading part is compared with
    // the expected one.
    ASSERT_GE(drawn.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), drawn.begin())) << "the bold font, then its fallbacks";
    EXPECT_TRUE(engine::Font::FaceIsBold(drawn.front()));
    std::vector<std::vector<bool>> seen;
    for (auto& ch : c.chars) {
      label->fontStyle = engine::FontStyle::Normal;
      const auto normal = Ink(ch);
      label->fontStyle = engine::FontStyle::Bold;
      const auto heavy = Ink(ch);
      // Bold must ink more than a tenth above normal: for 1000 normal pixels the limit is 1100, so
      // 1101 is the least that passes. If nothing is drawn, 0 is not above 0 and the check fails.
      EXPECT_GT(Count(heavy), Count(normal) * 11 / 10) << ch;
      EXPECT_NE(heavy, tofu) << ch;
      for (auto& other : seen) EXPECT_NE(heavy, other) << ch;
      seen.push_back(heavy);
    }
  }
  label->fontStyle = engine::FontStyle::Normal;
}
