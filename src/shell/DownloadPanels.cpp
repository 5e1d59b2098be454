/*
 * Three panels around asset downloading: a prompt with progress, a failure notice with retry, and
 * a waiting screen that closes itself. RegisterDownloadPanels binds their fields by name, and the
 * code tolerates widgets that stay unbound. Each panel wires its buttons in OnInitUI or fills its
 * texts in OnShowUI, while the prompt's Update refreshes the progress. Clicks, downloads and
 * timers can finish after a panel is gone, so those paths hold a Ref or look the panel up again.
 */
#include "shell/DownloadPanels.h"

#include <cstdio>

#include "core/AddressableSystem.h"
#include "core/AssetSystem.h"
#include "core/GameTerms.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Targets.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/GameLoader.h"
#include "ui/UISystem.h"

namespace {
void SetText(engine::Text* t, const std::string& term) {
  if (t) t->text = GameTerms::Get(term);
}
// Bytes as megabytes with two decimals and thousands separators ("{0:N2}").
std::string MB(int64_t bytes) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(bytes) / 1048576.0);
  std::string s = buf;
  size_t dot = s.find('.');
  // Walks left from the decimal point in steps of three: 1234567890 bytes give "1177.38", the dot
  // is at 4, and a comma at 1 makes "1,177.38". The index is signed because it runs below zero,
  // and i > 0 keeps "512.00" from getting a leading comma.
  for (int64_t i = static_cast<int64_t>(dot) - 3; i > 0; i -= 3) s.insert(static_cast<size_t>(i), ",");
  return s;
}
void Show(engine::Button* b, bool on) {
  if (b) b->gameObject()->SetActive(on);
}
}  // namespace

void RegisterDownloadPanels() {
  using engine::ScriptRegistry;
  // The first panel's entry stands for all three, so a repeated call registers nothing twice.
  if (ScriptRegistry::Find("UIPanel_Download")) return;
  ScriptRegistry::Register<UIPanel_Download>("UIPanel_Download")
      .Bind("tmp_Title", &UIPanel_Download::tmp_Title)
      .Bind("tmp_Desc", &UIPanel_Download::tmp_Desc)
      .Bind("btn_Close", &UIPanel_Download::btn_Close)
      .Bind("btn_Download", &UIPanel_Download::btn_Download)
      .Bind("tmp_Download", &UIPanel_Download::tmp_Download)
      .Bind("btn_InProgress", &UIPanel_Download::btn_InProgress)
      .Bind("tmp_InProgress", &UIPanel_Download::tmp_InProgress)
      .Bind("slider_Download", &UIPanel_Download::slider_Download)
      .Bind("tmp_DownloadProgress", &UIPanel_Download::tmp_DownloadProgress);
  ScriptRegistry::Register<UIPanel_DownloadFail>("UIPanel_DownloadFail")
      .Bind("tmp_Title", &UIPanel_DownloadFail::tmp_Title)
      .Bind("tmp_Desc", &UIPanel_DownloadFail::tmp_Desc)
      .Bind("btn_Close", &UIPanel_DownloadFail::btn_Close)
      .Bind("btn_Retry", &UIPanel_DownloadFail::btn_Retry)
      .Bind("tmp_Retry", &UIPanel_DownloadFail::tmp_Retry);
  ScriptRegistry::Register<UIPanel_RequestLoading>("UIPanel_RequestLoading")
      .Bind("loadingIcon", &UIPanel_RequestLoading::loadingIcon)
      .Bind("loadingText", &UIPanel_RequestLoading::loadingText);
}

// --- download prompt -------------------------------------------------------------------------------

std::string UIPanel_Download::StartText(int64_t bytes) {
  // A negative size means it isn't known yet and shows as "?"; 5242880 bytes show as "0 / 5.00MB".
  return bytes < 0 ? "0 / ?MB" : "0 / " + MB(bytes) + "MB";
}

void UIPanel_Download::OnInitUI() {
  UIPanelBase::OnInitUI();
  isDownloading = false;
  // The button handlers hold a Ref rather than this, so a click after the panel is destroyed does
  // nothing.
  engine::Ref<UIPanel_Download> self(this);
  if (btn_Close)
    btn_Close->onClick.AddListener([self] {
      if (self) UISystem::Instance()->HideUI(self.get());
    });
  if (btn_Download)
    btn_Download->onClick.AddListener([self] {
      if (self) self->StartDownload();
    });
}

engine::Routine UIPanel_Download::OnShowUI() {
  SetText(tmp_Title, "Obj/Download/Text1");
  SetText(tmp_Desc, "Obj/Download/Text2");
  SetText(tmp_Download, "Obj/Download/Text3");
  SetText(tmp_DownloadProgress, "Obj/Download/Text4");
  co_await UIPanelBase::OnShowUI();
  // Data of another type leaves panelData null; the panel then keeps its default texts and
  // StartDownload does nothing.
  panelData = std::dynamic_pointer_cast<UIPanelData_Download>(UIPanelData);
  if (!panelData) co_return;
  // The same key may already be loading when the panel opens, for instance after it was closed
  // midway. It then picks up the running progress instead of offering the button again.
  if (AssetSystem::Instance()->IsAssetDownloading(panelData->downloadKey, downloadhandle)) {
    isDownloading = true;
    Show(btn_Download, false);
    Show(btn_InProgress, true);
    ShowProgress();
  } else {
    isDownloading = false;
    Show(btn_Download, true);
    Show(btn_InProgress, false);
    if (slider_Download) slider_Download->set_value(0.1f);
    if (tmp_DownloadProgress) tmp_DownloadProgress->text = StartText(panelData->startDownloadSize);
  }
}

void UIPanel_Download::StartDownload() {
  if (!panelData) return;
  // The key and callbacks are copied out because the download can outlast both the panel and its
  // data.
  std::string key = panelData->downloadKey;
  auto ok = panelData->downloadSuccessCB;
  auto fail = panelData->downloadFailCB;
  downloadhandle = AssetSystem::Instance()->DownloadDependenciesAsync(
      key,
      [ok, key] {
        if (ok) ok();
        UIPanel_Download* open = nullptr;
        // By the time the download ends, the panel may be closed or showing another key, so only
        // an open panel for this same key is hidden.
        if (UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_Download", open) && open->panelData &&
            open->panelData->downloadKey == key)
          UISystem::Instance()->HideUI(open);
      },
      [fail] {
        if (fail) fail();
      });
  isDownloading = true;
}

void UIPanel_Download::ShowProgress() {
  if (!downloadhandle.IsValid()) return;
  engine::assets::DownloadStatus s = downloadhandle.GetDownloadStatus();
  // The bar is held at 0.1 or more, matching its starting value, so it doesn't jump back when
  // loading begins: 0.03 shows as 0.1, and 0.4 as 0.4.
  if (slider_Download) slider_Download->set_value(std::max(0.1f, s.percent()));
  if (tmp_DownloadProgress) tmp_DownloadProgress->text = MB(s.downloadedBytes) + " / " + MB(s.totalBytes) + "MB";
}

void UIPanel_Download::Update() {
  Tick(engine::Time::deltaTime);
}

// Refreshes once more than 0.2 has built up: with steps of 0.125, on every second call. The timer
// restarts from zero, so the excess isn't carried over.
void UIPanel_Download::Tick(float deltaTime) {
  timer += deltaTime;
  if (timer <= 0.2f) return;
  timer = 0;
  if (isDownloading) ShowProgress();
}

// --- failure notice --------------------------------------------------------------------------------

void UIPanel_DownloadFail::OnInitUI() {
  UIPanelBase::OnInitUI();
  engine::Ref<UIPanel_DownloadFail> self(this);
  // Closing here opens the exit prompt on the top layer and leaves this notice showing beneath it.
  if (btn_Close)
    btn_Close->onClick.AddListener(
        [] { UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_ExitGame", UIShowLayer::Top)); });
  if (btn_Retry)
    btn_Retry->onClick.AddListener([self] {
      // The retry runs on the loader, not on this panel, since the panel is hidden right
      // afterwards.
      if (GameLoader* l = GameLoader::Instance()) l->StartCoroutine(l->DownloadAsset(true));
      if (self) UISystem::Instance()->HideUI(self.get());
    });
}

engine::Routine UIPanel_DownloadFail::OnShowUI() {
  co_await UIPanelBase::OnShowUI();
  SetText(tmp_Title, "Obj/Download/Text5");
  SetText(tmp_Desc, "Obj/Download/Text6");
  SetText(tmp_Retry, "Obj/Download/Text7");
}

// --- waiting screen --------------------------------------------------------------------------------

engine::Routine UIPanel_RequestLoading::OnShowUI() {
  // The panel can be destroyed during any of the waits below, so self is checked after each one
  // before members are touched.
  engine::Ref<UIPanel_RequestLoading> self(this);
  SetText(loadingText, "Obj/Name/LoadingText1");
  if (loadingIcon) {
    // Ends the spin of an earlier showing, which would otherwise turn the icon together with the
    // new one.
    engine::tween::Kill(loadingIcon);
    float z = loadingIcon->localEulerAngles().z;
    // A turn of 1000 over a duration of 10 is a steady 100 per unit of time; linear easing keeps
    // the speed constant.
    engine::tween::RotateZ(loadingIcon, z - 1000, 10).SetEase(engine::tween::Ease::Linear);
  }
  co_await UIPanelBase::OnShowUI();
  if (!self) co_return;
  // The closing timer runs beside this coroutine, so its five seconds include the one second in
  // which the background can't be used to close.
  StartCoroutine(HideUI());
  SetBgCloseBtnEnable(false);
  co_await engine::WaitForSeconds{1.0f};
  if (self) self->SetBgCloseBtnEnable(true);
}

engine::Routine UIPanel_RequestLoading::OnHideUI() {
  co_await UIPanelBase::OnHideUI();
}

engine::Routine UIPanel_RequestLoading::HideUI() {
  engine::Ref<UIPanel_RequestLoading> self(this);
  co_await engine::WaitForSeconds{5.0f};
  // A panel that was already hidden or destroyed in the meantime is left alone.
  if (self && self->gameObject()->activeInHierarchy()) UISystem::Instance()->HideUI(self.get());
}
