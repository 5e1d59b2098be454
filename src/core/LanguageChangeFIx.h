#pragma once
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/ui/Graphic.h"

// Corrects one label's line spacing for the current language.
class LanguageChangeFIx : public engine::MonoBehaviour {
 public:
  engine::Ref<engine::Text> text;
  bool IsFixLine = false;

  // The label's spacing in the text library's units (hundredths of a line added); the engine's
  // Text takes a factor, 1 + value / 100.
  static float ToEngineLineSpacing(float value) { return 1.0f + value / 100.0f; }
  static float LineSpacingFor(const std::string& code) { return code == "zh-CN" ? 0.0f : -30.0f; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void FixText();
  void FixLine();

 private:
  engine::Subscription sub_;
};

// Carries the font keys of a label; nothing happens with them while the game runs.
class TMPFontDynamicSet : public engine::MonoBehaviour {
 public:
  engine::Ref<engine::Text> text;
  std::string TMPFontAssetKey_normal;
  std::string TMPFontAssetKey_normalBold;
  std::string TMPFontAssetKey_ko;
  std::string TMPFontAssetKey_cn;
  std::string TMPFontAssetKey_ru;
  // The editor's settings check: an empty label reference takes the object's own label.
  void OnValidate() {
    if (!text) text = GetComponent<engine::Text>();
  }
};
