// Sections:
//   system - the promoted apps list, texts and addresses
//   flick - the bottom flick snap
//   cards - one promoted app card
//   list - the more-games list
//   sheet - the resume promotion sheet

#include "promo/CrossPromotionSystem.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "core/CrossPromotionSystem.h"
#include "core/DataExtensions.h"
#include "core/SystemMonoEvent.h"
#include "core/TimerSystem.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Targets.h"
#include "engine/tween/Tween.h"
#include "engine/tween/UiTargets.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "promo/PromoInstance.h"
#include "sdk/AnalyticsUtils.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/SaveUtils.h"

namespace Torvel::Common {
namespace {

using nlohmann::json;
using Torvel::Timer::TimerSystem;

// A missing key and a value that is not a string both read as "", so a wrongly typed text never
// fails the parse.
std::string Str(const json& o, const char* key) {
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : "";
}

// Only an entry that is not an object throws, and Parse then gives up the whole list. Missing
// texts just stay empty.
AppInfo ReadApp(const json& a) {
  if (!a.is_object()) throw std::runtime_error("an app is not an object");
  AppInfo app;
  app.android = Str(a, "android");
  app.ios = Str(a, "ios");
  app.orientation = Str(a, "orientation");
  app.nameKey = Str(a, "name");
  app.promotion_url = Str(a, "promotion_url");
  if (auto r = a.find("resume_promotion"); r != a.end() && r->is_object()) {
    // Not read through Str, which would turn a missing name into "". The optional must stay unset,
    // since GetShowResumePromotionAppInfo picks apps by whether it holds a value.
    if (auto b = r->find("bottom"); b != r->end() && b->is_string())
      app.resume_promotion.bottom = b->get<std::string>();
    app.resume_promotion.bottom_desc_key = Str(*r, "bottom_desc");
  }
  // An object here sets more_game even if its three names are empty, so readers have to test the
  // names as well as the optional.
  if (auto m = a.find("more_game"); m != a.end() && m->is_object())
    app.more_game = MoreGameAppInfo{Str(*m, "bg"), Str(*m, "icon"), Str(*m, "banner")};
  return app;
}

// The saved times are in this unit too, while the delays in the list are in seconds and are
// multiplied by 1000 before they are compared.
int64_t NowMs() {
  return TimerSystem::UtcNow().ToUnixTimeMilliseconds();
}

}  // namespace

// --- system --------------------------------------------------------------------------------------

CrossPromotionSystem& CrossPromotionSystem::Instance() {
  return promo::Instance<CrossPromotionSystem>();
}

// The file is read once, on the first call, and kept for the life of the process. If it can't be
// opened the text is "", which Parse takes as nothing to load.
const std::string& CrossPromotionSystem::BuiltInList() {
  static const std::string text = [] {
    std::ifstream in(engine::Application::streamingAssetsPath() + "/data/CrossPromotionConfig.json");
    std::stringstream buf;
    buf << in.rdbuf();
    return buf.str();
  }();
  return text;
}

// The flag lives in the class of the same name in the global namespace, hence the leading "::".
// Without an instance of it the answer is false.
bool CrossPromotionSystem::IsShowingResumePromotion() const {
  auto* flag = ::CrossPromotionSystem::Instance();
  return flag && flag->IsShowingResumePromotion();
}

void CrossPromotionSystem::set_IsShowingResumePromotion(bool v) {
  // The pointer input reads the flag from the scene's component.
  auto* flag = ::CrossPromotionSystem::Instance();
  // Only raising the flag needs the component. When lowering it, a missing component already reads
  // as false.
  if (!flag && v) flag = ::CrossPromotionSystem::GetInstance();
  if (flag) flag->set_IsShowingResumePromotion(v);
}

// The app's own id has to be known before Parse runs, because Parse uses it to take the running
// app out of the promoted list.
void CrossPromotionSystem::InitSystem() {
  if (auto* sdk = Torvel::NuvaSdk::Instance()) _currentAppID = sdk->GetConfig(10);
  if (_currentAppID == "_") _currentAppID.clear();
  Parse(_configJson);
}

// The new data is built in a local and moved into place at the end, so a failed parse keeps the
// former data but leaves InitSuccess false. The flag is cleared first so that each early return
// counts as a failure.
void CrossPromotionSystem::Parse(const std::string& text) {
  InitSuccess = false;
  if (text.empty()) return;
  try {
    json j = json::parse(text);
    if (!j.is_object()) return;
    CrossPromotionInfo info;
    if (auto a = j.find("app_info"); a != j.end() && a->is_array())
      for (const auto& e : *a) info.app_info.push_back(ReadApp(e));
    info.texture_url = Str(j, "texture_url");
    if (auto r = j.find("resume_promotion"); r != j.end() && r->is_object()) {
      // value() falls back to the default only for a missing key. A value of the wrong type, such
      // as a string for "interval", throws and fails the whole parse.
      info.resume_promotion.show = r->value("show", false);
      info.resume_promotion.freshman_delay = r->value("freshman_delay", 0);
      info.resume_promotion.pause_delay = r->value("pause_delay", 0);
      info.resume_promotion.interval = r->value("interval", 0);
    }
    if (auto l = j.find("localize"); l != j.end() && l->is_object()) info.localize = *l;
    if (!_currentAppID.empty()) {
      for (auto it = info.app_info.begin(); it != info.app_info.end(); ++it)
        if (it->android == _currentAppID || it->ios == _currentAppID) {
          // The entry is copied before erase destroys it, and the loop must stop there because
          // erase invalidates the iterator. From then on the running app is found only in
          // currentApp, not among the promoted ones.
          info.currentApp = *it;
          info.app_info.erase(it);
          break;
        }
    }
    _crossPromotionInfo = std::move(info);
    InitSuccess = true;
  } catch (const std::exception&) {
    InitSuccess = false;
  }
}

// Tries the full culture, then its language part, then English: "zh-TW" looks for "zh-TW", "zh"
// and "en" in that order. Returns false and leaves out untouched when none of them has a text.
bool CrossPromotionSystem::TryGetLocalizedLang(const json& texts, std::string& out) const {
  std::string culture = deviceCulture.empty() ? engine::DeviceLanguageCode() : deviceCulture;
  // Without a hyphen find gives npos, and substr then returns the whole code.
  std::string two = culture.substr(0, culture.find('-'));
  for (const std::string& code : {culture, two, std::string("en")}) {
    auto it = texts.find(code);
    if (it != texts.end() && it->is_string()) {
      out = it->get<std::string>();
      return true;
    }
  }
  return false;
}

// A key with no usable text comes back as itself, so a missing translation shows on screen as its
// key.
std::string CrossPromotionSystem::GetLocalizedText(const std::string& key) const {
  if (key.empty()) return "";
  auto it = _crossPromotionInfo.localize.find(key);
  if (it == _crossPromotionInfo.localize.end() || !it->is_object()) return key;
  std::string out;
  return TryGetLocalizedLang(*it, out) ? out : key;
}

void CrossPromotionSystem::OpenPromotionUrl(const AppInfo& app) {
  if (auto* sdk = Torvel::NuvaSdk::Instance()) sdk->OpenPromoteUrl(app.android, app.promotion_url);
}

// The conditions are tested after the waits, so they reflect the moment of showing. The flag comes
// first: while a sheet is up, CanShowResumePromotion and its write to the save are skipped.
engine::Routine CrossPromotionSystem::CheckCanShow() {
  co_await engine::NextFrame{};
  co_await engine::WaitForSeconds{0.1f};
  if (!IsShowingResumePromotion() && CanShowResumePromotion()) ShowResumePromotionUI();
}

// Asking has a side effect: the first call that gets past the settings check records the time of
// first entry. After that three waiting times must all have run out, and at least one app must
// have a card.
bool CrossPromotionSystem::CanShowResumePromotion() {
  if (!InitSuccess || !_crossPromotionInfo.resume_promotion.show) return false;
  const auto& r = _crossPromotionInfo.resume_promotion;
  int64_t now = NowMs();
  // The first call answers false even when freshman_delay is 0, since it only starts the clock.
  if (!SaveUtils::HasKey(ResumePromotion_FirstEnter)) {
    SaveUtils::SetLong(ResumePromotion_FirstEnter, now);
    return false;
  }
  // The LL makes the product 64-bit: a delay of 30 days is 2,592,000 seconds, or 2,592,000,000 ms,
  // which would overflow int32_t. With a first entry at 1,000,000 and a delay of 60, the answer is
  // no until 1,060,000, and yes from that very millisecond if the other checks pass.
  if (SaveUtils::GetLong(ResumePromotion_FirstEnter, 0) + r.freshman_delay * 1000LL > now) return false;
  if (SaveUtils::GetLong(ResumePromotion_LastApplicationPause, 0) + r.pause_delay * 1000LL > now) return false;
  if (SaveUtils::GetLong(ResumePromotion_LastShow, 0) + r.interval * 1000LL > now) return false;
  // This list is only tested for being empty. The sheet asks for its own later, which may come in
  // another order.
  auto cards = GetShowResumePromotionAppInfo();
  return cards && !cards->empty();
}

// Gives nullopt when there are no promoted apps and an empty list when none of them has a card, so
// callers test for both. Each call shuffles a fresh copy, and app_info keeps its order.
std::optional<std::vector<AppInfo>> CrossPromotionSystem::GetShowResumePromotionAppInfo() const {
  if (_crossPromotionInfo.app_info.empty()) return std::nullopt;
  std::vector<AppInfo> list;
  for (const auto& a : _crossPromotionInfo.app_info)
    if (a.resume_promotion.bottom) list.push_back(a);
  DataExtensions::Shuffle(list);
  return list;
}

void CrossPromotionSystem::ShowResumePromotionUI() {
  try {
    const std::string key = UIPath + "KestraneUI_ResumePromotion";
    if (!engine::PrefabLoader::Load(key)) return;
    // The time is saved before the sheet is made, so a failed Instantiate also starts the
    // interval. A failed Load above leaves both the time and the flag alone.
    SaveUtils::SetLong(ResumePromotion_LastShow, NowMs());
    // The flag goes up before the sheet is enabled. If OnEnable fails, its Remove lowers the flag
    // again, and raising it afterwards would leave it set with no sheet on screen.
    set_IsShowingResumePromotion(true);
    auto* go = engine::PrefabLoader::Instantiate(key, nullptr);
    if (!go) {
      set_IsShowingResumePromotion(false);
      return;
    }
    go->SetActive(true);
  } catch (...) {
    set_IsShowingResumePromotion(false);
  }
}

// currentApp keeps an empty nameKey when Parse found no entry for this app's id, so the second
// test also covers an unlisted app.
bool CrossPromotionSystem::CanShowCurrentAppInfo() const {
  return !_currentAppID.empty() && !_crossPromotionInfo.currentApp.nameKey.empty();
}

bool CrossPromotionSystem::TryGetCurrentAppInfo(AppInfo& out) const {
  if (!CanShowCurrentAppInfo()) {
    // Cleared so that the caller can't go on using what was in out before the call.
    out = AppInfo{};
    return false;
  }
  out = _crossPromotionInfo.currentApp;
  return true;
}

// An app needs all three pictures to be listed. The order is that of the list, not shuffled as for
// the resume cards.
std::vector<AppInfo> CrossPromotionSystem::GetShowMoreGameAppInfo() const {
  std::vector<AppInfo> out;
  if (!InitSuccess) return out;
  for (const auto& a : _crossPromotionInfo.app_info)
    if (a.more_game && !a.more_game->bg.empty() && !a.more_game->icon.empty() && !a.more_game->banner.empty())
      out.push_back(a);
  return out;
}

// The pointer leads into app_info and holds only until the next successful Parse replaces that
// list. Callers refuse an empty id first, since it would match an app with no android id. The
// running app is not found, as Parse has taken it out.
const AppInfo* CrossPromotionSystem::FindApp(const std::string& id) const {
  for (const auto& a : _crossPromotionInfo.app_info)
    if (a.android == id || (!a.ios.empty() && a.ios == id)) return &a;
  return nullptr;
}

// The member pointer chooses which of the three names to read, so one search serves the three
// getters below. With texture_url "T" and icon "a.png" the result is "T/a.png". An entry that
// matches but lacks this picture is passed over, and the search goes on to later ones.
std::string CrossPromotionSystem::PictureUrl(const std::string& id, std::string MoreGameAppInfo::*file) const {
  if (id.empty() || !InitSuccess || _crossPromotionInfo.texture_url.empty()) return "";
  for (const auto& a : _crossPromotionInfo.app_info)
    if ((a.android == id || (!a.ios.empty() && a.ios == id)) && a.more_game && !((*a.more_game).*file).empty())
      return _crossPromotionInfo.texture_url + "/" + (*a.more_game).*file;
  return "";
}

std::string CrossPromotionSystem::GetCrossPromoteBgUrl(const std::string& id) const {
  return PictureUrl(id, &MoreGameAppInfo::bg);
}
std::string CrossPromotionSystem::GetCrossPromoteIconUrl(const std::string& id) const {
  return PictureUrl(id, &MoreGameAppInfo::icon);
}
std::string CrossPromotionSystem::GetCrossPromoteBannerUrl(const std::string& id) const {
  return PictureUrl(id, &MoreGameAppInfo::banner);
}

void CrossPromotionSystem::OpenCrossPromoteUrl(const std::string& id) {
  if (!InitSuccess || id.empty()) return;
  const AppInfo* app = FindApp(id);
  if (!app) return;
  // The event carries the android id even if the app was found by its ios id, and it is sent
  // whether or not the SDK is there to open the link.
  Torvel::Analytics::AnalyticsUtils::TrackEvent(
      "click_promote_link", Torvel::Analytics::EventParams{{"label", "crosspromotion"}, {"promoteapp", app->android}});
  if (auto* sdk = Torvel::NuvaSdk::Instance()) sdk->OpenPromoteUrl(app->android, app->promotion_url);
}

// Works like OpenCrossPromoteUrl, but the caller chooses the event's label and the SDK gets only
// the android id, not the promotion address.
void CrossPromotionSystem::GetMoreGameApp(const std::string& id, const std::optional<std::string>& trackLabel) {
  if (!InitSuccess || id.empty()) return;
  const AppInfo* app = FindApp(id);
  if (!app) return;
  Torvel::Analytics::AnalyticsUtils::TrackEvent(
      "click_promote_link",
      Torvel::Analytics::EventParams{{"label", trackLabel.value_or("unknow")}, {"promoteapp", app->android}});
  if (auto* sdk = Torvel::NuvaSdk::Instance()) sdk->GetApp(app->android);
}

// --- flick -------------------------------------------------------------------------------------------

int32_t BottomFlickSnap::FlickTarget(int32_t currentIndex, float dx, int32_t count) {
  // With five cards, a drag to the right from card 0 gives -1 and wraps to 4; a drag to the left
  // from card 4 gives 5 and wraps to 0. With a single card the result is always 0.
  if (count <= 0) return -1;
  // A drag that ends where it began is no flick: the card stays.
  int32_t target = dx > 0 ? currentIndex - 1 : dx < 0 ? currentIndex + 1 : currentIndex;
  if (target >= count) target = 0;
  if (target < 0) target = count - 1;
  return target;
}

void BottomFlickSnap::OnBeginDrag(engine::PointerEventData& e) {
  // A drag begun while the list is still moving is ignored. _isDragging then stays false, and
  // OnEndDrag drops the end of that drag too.
  if (scroller && scroller->tweening) return;
  _isDragging = true;
  _dragStartPosition = e.position;
  _currentIndex = scroller ? scroller->FirstVisibleIndex() : 0;
}

void BottomFlickSnap::OnEndDrag(engine::PointerEventData& e) {
  if (!_isDragging) return;
  _isDragging = false;
  if (MaxDataElements == 0) return;
  // Only the sign of the horizontal distance counts, so a short drag and a long one both move a
  // single card.
  int32_t target = FlickTarget(_currentIndex, e.position.x - _dragStartPosition.x, MaxDataElements);
  if (scroller && target >= 0) scroller->JumpToDataIndex(target, snapTweenTime);
}

// --- cards -------------------------------------------------------------------------------------------

void KestraneUI_ResumePromotion_BottomItemRoot::SetData(const AppInfo& app) {
  _appInfo = app;
  std::string bottom = app.resume_promotion.bottom.value_or("");
  // The card object is rebuilt only when the asset name changes or there is no card yet. Otherwise
  // it is kept, and just its texts and click handler are renewed.
  if (bottomInfo.empty() || bottomInfo != bottom || !gO) {
    if (gO) engine::Object::DestroyImmediate(gO);
    // Both pointers are cleared together because bottomItem is a component of gO. If the load
    // below fails, neither points at a destroyed object.
    gO = nullptr;
    bottomItem = nullptr;
    bottomInfo = bottom;
    if (!bottom.empty() && engine::PrefabLoader::Load(CrossPromotionSystem::UIPath + bottom)) {
      gO = engine::PrefabLoader::Instantiate(CrossPromotionSystem::UIPath + bottom, transform());
      if (gO) {
        bottomItem = gO->GetComponent<KestraneUI_ResumePromotion_BottomItem>();
        // The card takes its width from this root and keeps the height of its own asset.
        gO->rectTransform()->sizeDelta = {gameObject()->rectTransform()->sizeDelta.x, gO->rectTransform()->sizeDelta.y};
      }
    }
  }
  if (!bottomItem) return;
  auto& sys = CrossPromotionSystem::Instance();
  if (bottomItem->btn) {
    // A reused card still has the handler of the app it showed before, and one click would open
    // both.
    bottomItem->btn->onClick.RemoveAllListeners();
    // The handler runs long after this call, so it holds its own copy and not the reference passed
    // in.
    AppInfo copy = app;
    bottomItem->btn->onClick.AddListener([copy] { CrossPromotionSystem::Instance().OpenPromotionUrl(copy); });
  }
  if (bottomItem->txt_playNow) bottomItem->txt_playNow->text = sys.GetLocalizedText("play_now");
  if (bottomItem->txt_desc) bottomItem->txt_desc->text = sys.GetLocalizedText(app.resume_promotion.bottom_desc_key);
}

// The form without an app empties the item: no name and no click action.
void KestraneUI_ResumePromotion_MiddleItem::SetItem() {
  appInfo.reset();
  if (txt_Name) txt_Name->text = "";
  if (btn) btn->onClick.RemoveAllListeners();
}

void KestraneUI_ResumePromotion_MiddleItem::SetItem(const AppInfo& app) {
  appInfo = app;
  if (txt_Name) txt_Name->text = CrossPromotionSystem::Instance().GetLocalizedText(app.nameKey);
  if (btn) {
    btn->onClick.RemoveAllListeners();
    btn->onClick.AddListener([app] { CrossPromotionSystem::Instance().OpenPromotionUrl(app); });
  }
}

// --- list --------------------------------------------------------------------------------------------

void BottomScroll::Start() {
  // SetData makes the same link, so drags reach the list whichever of the two runs first.
  if (flickSnap) flickSnap->scroller = this;
}

// Rounds to the nearest card and wraps into the list. With five cards, position 4.6 rounds to 5
// and gives 0, while -0.6 rounds to -1, which % leaves negative, and gives 4. An empty list also
// gives 0, so callers must check the size before using it as an index.
int32_t BottomScroll::FirstVisibleIndex() const {
  int32_t n = static_cast<int32_t>(_data.size());
  if (n == 0) return 0;
  int32_t i = static_cast<int32_t>(std::lround(position)) % n;
  return i < 0 ? i + n : i;
}

void BottomScroll::SetPosition(float p) {
  position = p;
  int32_t n = static_cast<int32_t>(cells_.size());
  for (int32_t i = 0; i < n; ++i) {
    if (!cells_[i]) continue;
    // The list loops: each card sits at its nearest place to the current position.
    float off = static_cast<float>(i) - position;
    // With five cards at position 0, card 4 has offset 4; 4 / 5 rounds to 1, so 5 is taken off and
    // the card sits at -1, just left of card 0. An empty list never gets here, so n is not zero.
    off -= std::round(off / n) * n;
    auto* r = cells_[i]->gameObject()->rectTransform();
    r->anchoredPosition = {off * kCellSize, 0};
  }
}

void BottomScroll::ShowTitle() {
  if (!txt_Title) return;
  int32_t i = FirstVisibleIndex();
  txt_Title->text =
      i < static_cast<int32_t>(_data.size()) ? CrossPromotionSystem::Instance().GetLocalizedText(_data[i].nameKey) : "";
}

void BottomScroll::SetData(const std::vector<AppInfo>& items) {
  if (flickSnap) {
    flickSnap->scroller = this;
    // The drag handler wraps by this number, so it has to follow the size of the list.
    flickSnap->MaxDataElements = static_cast<int32_t>(items.size());
  }
  _data = items;
  for (auto& c : cells_)
    if (c) engine::Object::DestroyImmediate(c->gameObject());
  cells_.clear();
  engine::Transform* parent = content ? content : transform();
  for (size_t i = 0; i < items.size() && cellViewPrefab; ++i) {
    auto* go = engine::GameObject::Instantiate(*cellViewPrefab, parent);
    go->SetActive(true);
    go->set_name(std::to_string(i));
    if (auto* cell = go->GetComponent<KestraneUI_ResumePromotion_BottomItemRoot>()) {
      cell->SetData(items[i]);
      cells_.emplace_back(cell);
    }
  }
  // Places the cards, which until now all sit where the prefab put them.
  SetPosition(0);
  // SystemMonoEvent runs the routine, not this component, so it can outlive the list; AutoNext
  // holds a Ref for that reason.
  if (auto* host = SystemMonoEvent::Instance()) host->StartCoroutine(AutoNext());
}

void BottomScroll::JumpToDataIndex(int32_t index, float seconds) {
  int32_t n = static_cast<int32_t>(_data.size());
  if (n == 0) return;
  float from = position;
  float delta = static_cast<float>(index) - static_cast<float>(FirstVisibleIndex());
  // Takes the shorter way round. From card 4 to card 0 of five, delta is -4, below -2.5, and
  // becomes 1: the list moves one card forward to position 5.
  if (delta > n / 2.0f) delta -= n;
  if (delta < -n / 2.0f) delta += n;
  // Starting from the rounded position makes the move end exactly on a card, even if it begins
  // between two.
  float to = std::round(from) + delta;
  tweening = true;
  // The tween's callbacks may run after the list is destroyed, so they go through this Ref and do
  // nothing once it is empty.
  engine::Ref<BottomScroll> self(this);
  engine::tween::To([self] { return self ? self->position : 0.0f; },
                    [self](float v) {
                      if (self) self->SetPosition(v);
                    },
                    to, seconds)
      .SetEase(engine::tween::Ease::OutQuad)
      .SetTarget(this)
      .OnComplete([self, n] {
        if (!self) return;
        self->tweening = false;
        // Stay within one loop so the position never grows without end.
        float p = std::fmod(self->position, static_cast<float>(n));
        // Position 5 of five becomes 0, and -1, reached by going back from card 0, becomes 4. The
        // cards don't jump, because SetPosition gives the same places for positions a whole loop
        // apart.
        self->SetPosition(p < 0 ? p + n : p);
        // Starts the quiet time that AutoNext waits for, after a flick as well as after its own
        // move.
        self->_scrollTime = TimerSystem::UtcNow();
        self->ShowTitle();
      });
}

// Everything after a wait goes through self, since the list may be gone by then; the loop ends
// once it is.
engine::Routine BottomScroll::AutoNext() {
  engine::Ref<BottomScroll> self(this);
  co_await engine::NextFrame{};
  co_await engine::NextFrame{};
  if (self) self->ShowTitle();
  co_await engine::WaitForSeconds{3.0f};
  for (;;) {
    if (!self) co_return;
    // While the last move is under four seconds old, this looks again every second. _scrollTime
    // begins at the minimum value, so the first advance is not held back.
    if ((TimerSystem::UtcNow() - self->_scrollTime).TotalSeconds() < 4) {
      co_await engine::WaitForSeconds{1.0f};
      continue;
    }
    int32_t n = static_cast<int32_t>(self->_data.size());
    if (n > 0) self->JumpToDataIndex((self->FirstVisibleIndex() + 1) % n, 0.3f);
    // The move ends 0.3 seconds into this wait, so only about 3.7 seconds of quiet have passed
    // when it is over. The check above then adds one more second, and the cards advance about
    // every five seconds.
    co_await engine::WaitForSeconds{4.0f};
  }
}

// --- sheet -------------------------------------------------------------------------------------------

void KestraneUI_ResumePromotion::OnEnable() {
  try {
    if (_canvasGroup) {
      _canvasGroup->set_alpha(0);
      engine::tween::Fade(_canvasGroup, 1, 0.25f).SetEase(engine::tween::Ease::OutQuad);
    }
    if (_tweenRectTran) {
      // An earlier slide still running would go on pulling the sheet away from the start position
      // set next.
      engine::tween::Kill(_tweenRectTran);
      _tweenRectTran->anchoredPosition = {0, -TARGET_ANCHORPOS_Y};
      engine::tween::AnchorPosY(_tweenRectTran, TARGET_ANCHORPOS_Y, 0.3f).SetEase(engine::tween::Ease::OutQuad);
    }
    engine::Ref<KestraneUI_ResumePromotion> self(this);
    for (engine::Button* b : {btn_Bg, btn_close}) {
      if (!b) continue;
      // OnEnable can run more than once on the same sheet, and without this each run would add
      // another handler.
      b->onClick.RemoveAllListeners();
      b->onClick.AddListener([self] {
        if (self) self->Close();
      });
    }
    auto& sys = CrossPromotionSystem::Instance();
    // A sheet made straight from its layout (a preview) reads the built-in list itself.
    if (!sys.InitSuccess) sys.InitSystem();
    auto cards = sys.GetShowResumePromotionAppInfo();
    if (cards && bottomScroller) bottomScroller->SetData(*cards);
  } catch (...) {
    // A sheet that fails to open must also lower the showing flag, or CheckCanShow would hold back
    // later ones.
    Remove();
  }
}

// The error paths and the normal close all end here, so the flag is lowered together with the
// sheet's removal.
void KestraneUI_ResumePromotion::Remove() {
  CrossPromotionSystem::Instance().set_IsShowingResumePromotion(false);
  gameObject()->SetActive(false);
  engine::Object::Destroy(gameObject());
}

void KestraneUI_ResumePromotion::Close() {
  try {
    if (_canvasGroup) {
      _canvasGroup->set_interactable(false);
      // The 0.05 delay and the 0.2 fade add up to 0.25 seconds, the length of the slide below, so
      // both end together.
      engine::tween::Fade(_canvasGroup, 0, 0.2f).SetEase(engine::tween::Ease::InQuad).SetDelay(0.05f);
    }
    // With nothing to slide there is no end of a tween to wait for, so the sheet goes at once.
    if (!_tweenRectTran) {
      Remove();
      return;
    }
    // Closing during the opening slide would otherwise leave two tweens moving the same position
    // in opposite directions.
    engine::tween::Kill(_tweenRectTran);
    engine::Ref<KestraneUI_ResumePromotion> self(this);
    engine::tween::AnchorPosY(_tweenRectTran, -TARGET_ANCHORPOS_Y, 0.25f)
        .SetEase(engine::tween::Ease::OutQuad)
        .OnComplete([self] {
          if (self) self->Remove();
        });
  } catch (...) {
    Remove();
  }
}

// Grows to 1.05 and back, one second each way; -1 loops means it runs until it is killed.
void ButtonBreath::OnEnable() {
  engine::tween::Scale(transform(), 1.05f, 1)
      .SetEase(engine::tween::Ease::InOutQuad)
      .SetLoops(-1, engine::tween::LoopType::Yoyo);
}

// The tween never ends by itself, so it has to be killed here, by the same transform it was
// started on.
void ButtonBreath::OnDisable() {
  engine::tween::Kill(transform());
}

void RegisterResumePromotionScripts() {
  using engine::ScriptRegistry;
  // Finding this one name stands for the whole set, which is registered together, so calling again
  // does nothing.
  if (ScriptRegistry::Find("KestraneUI_ResumePromotion")) return;
  // The bound members start out null in their classes, and the code that uses them checks for
  // that.
  ScriptRegistry::Register<KestraneUI_ResumePromotion_BottomItem>("KestraneUI_ResumePromotion_BottomItem")
      .Bind("btn", &KestraneUI_ResumePromotion_BottomItem::btn)
      .Bind("txt_playNow", &KestraneUI_ResumePromotion_BottomItem::txt_playNow)
      .Bind("txt_desc", &KestraneUI_ResumePromotion_BottomItem::txt_desc);
  ScriptRegistry::Register<KestraneUI_ResumePromotion_BottomItemRoot>("KestraneUI_ResumePromotion_BottomItemRoot");
  ScriptRegistry::Register<KestraneUI_ResumePromotion_MiddleItem>("KestraneUI_ResumePromotion_MiddleItem")
      .Bind("txt_Name", &KestraneUI_ResumePromotion_MiddleItem::txt_Name)
      .Bind("btn", &KestraneUI_ResumePromotion_MiddleItem::btn);
  // snapTweenTime is a plain number, so it is registered with Field and not with Bind, which here
  // takes the pointers.
  ScriptRegistry::Register<BottomFlickSnap>("BottomFlickSnap").Field("snapTweenTime", &BottomFlickSnap::snapTweenTime);
  ScriptRegistry::Register<BottomScroll>("BottomScroll")
      .Bind("flickSnap", &BottomScroll::flickSnap)
      .Bind("cellViewPrefab", &BottomScroll::cellViewPrefab)
      .Bind("content", &BottomScroll::content)
      .Bind("txt_Title", &BottomScroll::txt_Title);
  ScriptRegistry::Register<KestraneUI_ResumePromotion>("KestraneUI_ResumePromotion")
      .Bind("_tweenRectTran", &KestraneUI_ResumePromotion::_tweenRectTran)
      .Bind("_canvasGroup", &KestraneUI_ResumePromotion::_canvasGroup)
      .Bind("btn_Bg", &KestraneUI_ResumePromotion::btn_Bg)
      .Bind("btn_close", &KestraneUI_ResumePromotion::btn_close)
      .Bind("bottomScroller", &KestraneUI_ResumePromotion::bottomScroller);
  ScriptRegistry::Register<ButtonBreath>("ButtonBreath");
}

}  // namespace Torvel::Common
