/*
 * Fetches the list of promoted apps, fills the picture cache and opens the wall's panel when the
 * SDK asks for it. InitSystem sends a request through RequestConfigAsync, and the answer goes to
 * ParseConfig, which stores the list and starts a download for each picture not yet cached.
 * pending_ counts the pictures still awaited; at zero, initSuccess turns true and the SDK is told.
 * ShowAD does nothing while initSuccess is false, so a display event that comes too early is
 * dropped.
 */
#include "promo/CrossPromotionADSystem.h"

#include <exception>
#include <memory>

#include <nlohmann/json.hpp>

#include "core/RemoteTextureSystem.h"
#include "core/SystemMonoEvent.h"
#include "engine/Debug.h"
#include "engine/Routine.h"
#include "engine/http/Http.h"
#include "promo/PromoInstance.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/NuvaSdkListener.h"
#include "ui/UISystem.h"

namespace {

using Torvel::Common::RemoteTextureSystem;

// Both parameters are taken by value because the coroutine goes on after its caller has returned,
// when references to the caller's strings would dangle.
engine::Routine RequestFromURL(std::string url, std::function<void(const std::string&)> handler) {
  engine::http::Request request;
  request.method = "POST";
  request.url = url;
  request.headers.emplace_back("Content-Type", "application/json");
  request.contentType = "application/json";
  auto op = engine::http::Send(std::move(request));
  co_await engine::WaitForAsync{op};
  if (!op->response().ok()) co_return;
  if (handler) handler(op->response().text());
}

}  // namespace

CrossPromotionADSystem& CrossPromotionADSystem::Instance() {
  return promo::Instance<CrossPromotionADSystem>();
}

std::string CrossPromotionADSystem::LambdaUrl_date() const {
  std::string base;
  if (auto* sdk = Torvel::NuvaSdk::Instance()) base = sdk->GetConfig(kListUrlConfigId);
  // The SDK answers "_" for a value it does not have.
  if (base.empty() || base == "_") return "";
  return base + "?package_name=";
}

void CrossPromotionADSystem::InitSystem() {
  RequestConfigAsync(kGamePackage, [this](const std::string& text) { ParseConfig(text); });
  // A second InitSystem asks for the list again but must not subscribe again, or one display event
  // would open the panel twice.
  if (!hasAddListener) {
    hasAddListener = true;
    displayedSub_ = Torvel::NuvaSdkListener::OnCrossPromotionDisplayed().Add([this] { ShowAD(); });
  }
}

void CrossPromotionADSystem::RequestConfigAsync(const std::string& packageName,
                                                std::function<void(const std::string&)> handler) {
  std::string base = LambdaUrl_date();
  if (base.empty()) {
    if (!loggedNoService_) engine::Debug::Log("[CrossPromotionAD] no list service is configured; the wall stays off");
    loggedNoService_ = true;
    return;
  }
  if (auto* host = Torvel::Common::SystemMonoEvent::Instance())
    host->StartCoroutine(RequestFromURL(base + packageName, std::move(handler)));
}

void CrossPromotionADSystem::ParseConfig(const std::string& text) {
  try {
    auto j = nlohmann::json::parse(text);
    auto apps = j.find("apps");
    if (apps == j.end() || apps->is_null()) return;
    if (!apps->is_array()) throw std::runtime_error("\"apps\" is not a list");
    std::vector<CrossPromotionADInfo> list;
    for (const auto& a : *apps) {
      if (!a.is_object()) throw std::runtime_error("an app is not an object");
      CrossPromotionADInfo info;
      if (auto it = a.find("image"); it != a.end() && !it->is_null()) info.image = it->get<std::string>();
      if (auto it = a.find("package_name"); it != a.end() && !it->is_null()) info.package_name = it->get<std::string>();
      list.push_back(std::move(info));
    }
    // Nothing is stored until every entry has been read, so a malformed one throws to the catch
    // below and leaves the former list in place.
    CrossPromotionADInfos = list;
    // The count starts at the full size before any download begins. With three apps and one cached
    // picture it drops from 3 to 2 in the loop, and the second finished download brings it to 0
    // and calls prepared.
    pending_ = static_cast<int32_t>(list.size());
    auto prepared = [this] {
      initSuccess = true;
      if (auto* sdk = Torvel::NuvaSdk::Instance()) sdk->CrossPromotionResPrepared();
    };
    for (const auto& info : list) {
      if (RemoteTextureSystem::HasTextureCache(info.image)) {
        --pending_;
        continue;
      }
      RemoteTextureSystem::DownloadTextureAsync(
          info.image,
          [this, prepared] {
            if (--pending_ == 0) prepared();
          },
          nullptr);
    }
    // Covers a list with nothing to download: all pictures cached, or no apps at all.
    if (pending_ == 0) prepared();
  } catch (const std::exception&) {
    initSuccess = false;
  }
}

void CrossPromotionADSystem::ShowAD() {
  if (!initSuccess) return;
  if (auto* ui = UISystem::Instance())
    ui->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_CrossPromotionAD", UIShowLayer::Popup));
}

void CrossPromotionADSystem::ShowFinish() {
  try {
    if (auto* sdk = Torvel::NuvaSdk::Instance()) sdk->CrossPromotionFinished();
  } catch (...) {
  }
}
