/*
 * Applies the line spacing when the component is enabled and again after each language change,
 * until OnDisable ends the subscription.
 */
#include "core/LanguageChangeFIx.h"

#include "core/LanguageManager.h"

void LanguageChangeFIx::Awake() {
  if (!text) text = GetComponent<engine::Text>();
}

void LanguageChangeFIx::OnEnable() {
  FixText();
  engine::Ref<LanguageChangeFIx> self(this);
  sub_ = LanguageManager::OnLanguageChangeFinishEvent().Add([self] {
    if (self) self->FixText();
  });
}

void LanguageChangeFIx::OnDisable() {
  sub_.Unsubscribe();
}

void LanguageChangeFIx::FixText() {
  if (isActiveAndEnabled() && IsFixLine) FixLine();
}

void LanguageChangeFIx::FixLine() {
  if (!text) return;
  // "zh-CN" gives 0 and so a factor of 1; other codes give -30, so 0.7.
  text->lineSpacing = ToEngineLineSpacing(LineSpacingFor(LanguageManager::CurrentLangaugeCode()));
}
