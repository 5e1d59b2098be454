#include "game/UIPanel_Loading.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Application.h"
#include "engine/Time.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/GameManager.h"
#include "game/GameTerms.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"

namespace tw = engine::tween;

void UIPanel_Loading::Register() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::ScriptRegistry::Register<UIPanel_Loading>("UIPanel_Loading")
        .Bind("slider_loading", &UIPanel_Loading::slider_loading)
        .Bind("text_loading", &UIPanel_Loading::text_loading)
        .Bind("text_chat", &UIPanel_Loading::text_chat)
        .Bind("Image_GameName", &UIPanel_Loading::Image_GameName)
        .Bind("slider_Downloading", &UIPanel_Loading::slider_Downloading)
        .Bind("t_DownloadValue", &UIPanel_Loading::t_DownloadValue);
  });
}

void UIPanel_Loading::OnInitUI() {
  if (text_loading) text_loading->text = GameTerms::Get("Obj/Name/LoadingText1");
  NewTip();
  try {
    auto* sdk = Torvel::NuvaSdk::Instance();
    if (sdk && sdk->HasNotch() && GameManager::Exists()) {
      float h = static_cast<float>(engine::Screen::height());
      GameManager::Instance()->MNotchAdaptY_ = std::max(0.04f * h, static_cast<float>(sdk->GetNotchHeight()));
    }
  } catch (...) {
  }
}

engine::Routine UIPanel_Loading::OnShowUI() { co_await UIPanelBase::OnShowUI(); }

void UIPanel_Loading::NewTip() {
  int n = engine::Random::Range(1, 6);
  if (text_chat) text_chat->text = GameTerms::Get("Obj/Desc/Loading/Text" + std::to_string(n));
}

void UIPanel_Loading::Update() { Tick(engine::Time::deltaTime); }

void UIPanel_Loading::Tick(float deltaTime) {
  timer += deltaTime;
  if (timer >= 5) {
    NewTip();
    timer = 0;
  }
}

void UIPanel_Loading::SetLoadingProcess(float value, float duration) {
  if (!slider_loading) return;
  if (sliderTween_) sliderTween_.Kill(false);
  sliderTween_.reset();
  if (duration <= 0) {
    slider_loading->set_value(value);
    return;
  }
  engine::Ref<engine::Slider> s(slider_loading);
  sliderTween_ = tw::To([s] { return s ? s->value() : 0.0f; },
                        [s](float v) {
                          if (s) s->set_value(v);
                        },
                        value, duration)
                     .SetTarget(slider_loading);
}

void UIPanel_Loading::ShowDownloadSlider(bool show) {
  if (slider_Downloading) slider_Downloading->gameObject()->SetActive(show);
  if (slider_loading) slider_loading->gameObject()->SetActive(!show);
}

std::string UIPanel_Loading::DownloadText(int64_t downloadedBytes, int64_t totalBytes) {
  auto mb = [](int64_t bytes) {
    float v = static_cast<float>(bytes) / 1048576.0f;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    // Thousands separators of the culture "en".
    std::string s = buf;
    size_t dot = s.find('.');
    for (int i = static_cast<int>(dot) - 3; i > 0; i -= 3) s.insert(static_cast<size_t>(i), ",");
    return s;
  };
  return mb(downloadedBytes) + " / " + mb(totalBytes) + "MB";
}

void UIPanel_Loading::SetDownloadSliderValue(const engine::assets::Handle& handle) {
  if (!handle.IsValid()) return;
  auto st = handle.GetDownloadStatus();
  float fraction = st.totalBytes > 0 ? static_cast<float>(st.downloadedBytes) / static_cast<float>(st.totalBytes)
                                     : (st.isDone ? 1.0f : 0.0f);
  if (slider_Downloading) slider_Downloading->set_value(std::max(0.05f, fraction));
  if (t_DownloadValue) t_DownloadValue->text = DownloadText(st.downloadedBytes, st.totalBytes);
}
