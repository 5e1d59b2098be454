// The play page's once-a-second tick: which timed feature entries show and what their countdowns say.
#include <cmath>

#include "core/GameTerms.h"
#include "core/RemoteTextureSystem.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/MyTimer.h"
#include "game/TimeManager.h"
#include "shell/Page_Play.h"
#include "shell/ShellNeighbours.h"
#include "shop/GiftPackageDefinition.h"

namespace {
// An entry is the button's parent object, so hiding it takes the button and its siblings along.
// Null comes back for a null button or one without a parent; the helpers below accept null, so
// callers need no checks.
engine::GameObject* ParentOf(engine::Button* b) {
  return b && b->transform()->parent() ? b->transform()->parent()->gameObject() : nullptr;
}
engine::GameObject* Own(engine::Button* b) {
  return b ? b->gameObject() : nullptr;
}
// Reads the object's own flag, not its ancestors': an entry on a hidden page still counts as
// shown.
bool Shown(engine::GameObject* go) {
  return go && go->activeSelf();
}
// Calls SetActive only on a change, so the tick can repeat the same state every second at no cost.
void Show(engine::GameObject* go, bool on) {
  if (go && go->activeSelf() != on) go->SetActive(on);
}
void SetText(engine::Text* t, const std::string& s) {
  if (t) t->text = s;
}
std::string Countdown(const engine::TimeSpan& s) {
  return MyTimer::ReturnTextUntilSecond_MaxShowTwo(s);
}
std::string Countdown(int32_t s) {
  return MyTimer::ReturnTextUntilSecond_MaxShowTwo(s);
}
// Only the head of the queue decides which entry shows. The result is -1 for an empty queue or for
// an id without a definition.
int32_t FirstGiftType(const std::vector<int32_t>& queue) {
  if (queue.empty()) return -1;
  auto* d = GiftPackageDefinition::Find(queue.front());
  return d ? static_cast<int32_t>(d->GiftType) : -1;
}
// Loads a sprite by key once; false (flag left unset) when the asset is missing.
bool LoadIcon(const std::string& key, engine::Image* img) {
  auto s = engine::Sprites::TryLoad(key);
  if (!s) return false;
  if (img) img->sprite = s;
  return true;
}
}  // namespace

void Page_Play::Update() {
  Tick(engine::Time::deltaTime);
}

// Taking off 1 instead of resetting to 0 keeps the remainder, so the ticks don't drift: 0.98 +
// 0.05 gives 1.03, the updates run and 0.03 stays. At most one run happens per call. After a 3.5 s
// frame 2.5 is left, so the next two frames each run the updates as well until less than 1
// remains.
void Page_Play::Tick(float deltaTime) {
  updateInterval += deltaTime;
  if (updateInterval < 1) return;
  updateInterval -= 1;
  UpdateGiftPackages();
  UpdateInAppMessage();
  UpdateCrossPromotion();
  UpdateCycleGifts();
  UpdateFestivals();
  UpdateDaily();
  UpdateSavingPot();
  UpdateCombinatieGift();
}

// Sets the three gift entries at once, without waiting for the tick. It leaves the labels,
// isEnable and giftPackageType alone, so the next UpdateGiftPackages still writes the countdown
// and makes its own choice. With an empty queue or no time left nothing changes here; hiding is
// left to the tick.
void Page_Play::ApplyGiftEntries() {
  const std::vector<int32_t>& queue = ShellNeighbours::giftIndexList();
  engine::DateTimeOffset end = ShellNeighbours::pushGiftEndTime();
  if (queue.empty() || (end - TimeManager::UtcNow()).TotalSeconds() <= 0) return;
  int32_t g = FirstGiftType(queue);
  Show(ParentOf(Btn_Novice), g == static_cast<int32_t>(GiftPackageType::NovicePackage));
  Show(ParentOf(Btn_DressUp), g == static_cast<int32_t>(GiftPackageType::DressUpPackage));
  Show(ParentOf(Btn_Gourmet), g == static_cast<int32_t>(GiftPackageType::GourmetPackage));
}

// The three gift entries share one end time and one queue. isEnable and giftPackageType remember
// which type was applied last, so the entries are switched only when the head of the queue changes
// type.
void Page_Play::UpdateGiftPackages() {
  engine::DateTimeOffset end = ShellNeighbours::pushGiftEndTime();
  engine::TimeSpan remaining = end - TimeManager::UtcNow();
  if (remaining.Ticks() < 0) {
    for (engine::Button* b : {Btn_Novice, Btn_DressUp, Btn_Gourmet}) Show(ParentOf(b), false);
    // Clearing the flag makes the next offer get applied even if it has the same type as the one
    // that just ended.
    isEnable = false;
    return;
  }
  std::string text = Countdown(remaining);
  // All three labels get the same text, so whichever entry shows is right without first working
  // out the type.
  for (engine::Text* t : {t_NoviceTime, t_DressUpTime, t_GourmetTime}) SetText(t, text);
  const std::vector<int32_t>& queue = ShellNeighbours::giftIndexList();
  if (queue.empty()) return;
  int32_t g = FirstGiftType(queue);
  // While the type stays the same the entries are not touched, so a change made to them elsewhere
  // is not undone here.
  if (isEnable && giftPackageType == g) return;
  giftPackageType = g;
  Show(ParentOf(Btn_Novice), g == static_cast<int32_t>(GiftPackageType::NovicePackage));
  Show(ParentOf(Btn_DressUp), g == static_cast<int32_t>(GiftPackageType::DressUpPackage));
  Show(ParentOf(Btn_Gourmet), g == static_cast<int32_t>(GiftPackageType::GourmetPackage));
  isEnable = true;
}

void Page_Play::UpdateInAppMessage() {
  std::string title;
  engine::DateTimeOffset end;
  bool lifeTime = false;
  engine::GameObject* entry = ParentOf(Btn_InAppMessage);
  if (ShellNeighbours::inAppMessage(title, end, lifeTime)) {
    // The title is written only as the entry goes from hidden to shown; the countdown below is
    // written on each tick.
    if (!Shown(entry)) {
      Show(entry, true);
      SetText(t_InAppMessage, title);
    }
    // A pack without a lifetime has no countdown, and its time label keeps whatever it held.
    if (lifeTime) SetText(t_InAppMessageTime, Countdown(end - TimeManager::UtcNow()));
  } else if (Shown(entry)) {
    Show(entry, false);
  }
}

void Page_Play::UpdateCrossPromotion() {
  engine::DateTimeOffset end;
  bool claimed = false;
  std::string url;
  engine::GameObject* entry = ParentOf(Btn_IAMCrossPromotion);
  if (!ShellNeighbours::crossPromotion(end, claimed, url)) {
    if (Shown(entry)) Show(entry, false);
    return;
  }
  if (!Shown(entry)) {
    Show(entry, true);
    // The flag goes up before the request and this method doesn't lower it, so hiding the entry
    // and showing it again starts no second download.
    if (!isLoadingIAMCrossPromotionIcon) {
      isLoadingIAMCrossPromotionIcon = true;
      // The texture arrives later, when the image may be gone. The callback therefore holds a Ref
      // it can test, and captures neither the page nor a raw pointer.
      engine::Ref<engine::Image> icon(icon_IAMCrossPromotion);
      Torvel::Common::RemoteTextureSystem::LoadTextureAsync(
          url,
          [icon](std::shared_ptr<engine::Texture2D> tex) {
            if (!icon || !tex) return;
            icon->sprite = Torvel::Common::RemoteTextureSystem::Texture2DToSprite(tex);
            icon->SetNativeSize();
          },
          nullptr);
    }
  }
  // Once the reward is claimed a fixed text replaces the countdown, though the entry stays until
  // the promotion ends.
  if (claimed)
    SetText(t_IAMCrossPromotionTime, " " + GameTerms::Get("Obj/Chain/EctypeDescribe11"));
  else
    SetText(t_IAMCrossPromotionTime, Countdown(end - TimeManager::UtcNow()));
}

void Page_Play::UpdateCycleGifts() {
  const std::pair<engine::Button*, engine::Text*> entries[] = {{Btn_CycleGift, t_CycleGiftTime},
                                                               {Btn_CycleGift3, t_CycleGiftTime3}};
  // Goes with the order of the table: the first row asks for cycle gift 2, and the end of the loop
  // body sets 3 for the second row. A further row would ask for 3 again.
  int32_t which = 2;
  for (auto& [btn, text] : entries) {
    engine::DateTimeOffset end;
    engine::GameObject* entry = ParentOf(btn);
    if (ShellNeighbours::cycleGift(which, end)) {
      Show(entry, true);
      SetText(text, Countdown(end - TimeManager::UtcNow()));
    } else if (Shown(entry)) {
      Show(entry, false);
    }
    which = 3;
  }
}

void Page_Play::UpdateFestivals() {
  // One row per festival, so all share the loop below. The type is the number that isFestivalOpen
  // casts to MergeLevelType and must match that enum. The flag is a pointer to the page's own
  // field, so setting it through this temporary table lasts beyond the tick.
  struct Festival {
    int32_t type;
    engine::Button* btn;
    engine::Image* img;
    const char* icon;
    engine::Text* time;
    bool* flag;
  } festivals[] = {
      {8, Btn_Halloween, img_Halloween, "RemoteAtlas_Halloween[Icon10_Halloween]", t_HalloweenTime,
       &hasInitHalloweenSprite},
      {9, btn_Christmas, img_Christmas, "RemoteAtlas_Christmas[Icon11_Christmas]", t_ChristmasTime,
       &hasInitChristmasSprite},
      {10, btn_Lover, img_Lover, "RemoteAtlas_Lover[Icon12]", t_LoverTime, &hasInitLoverSprite},
      {24, btn_Thanksgiving, img_Thanksgiving, "RemoteAtlas_Thanksgiving[Icon13]", t_ThanksgivingTime,
       &hasInitThanksgivingSprite},
      {26, btn_NewYear, img_NewYear, "RemoteAtlas_NewYear[Icon14]", t_NewYearTime, &hasInitNewYearSprite},
  };
  for (auto& f : festivals) {
    // Unlike the gift entries, a festival entry is the button's own object, not its parent.
    engine::GameObject* entry = Own(f.btn);
    if (!ShellNeighbours::isFestivalOpen(f.type)) {
      if (Shown(entry)) Show(entry, false);
      continue;
    }
    engine::DateTimeOffset end = ShellNeighbours::festivalEndTime(f.type);
    // Truncating drops the part second: 61.7 s left counts as 61, and 0.9 s counts as 0, which
    // hides the entry just before the end instead of showing a zero countdown.
    auto s = static_cast<int32_t>(std::trunc((end - TimeManager::UtcNow()).TotalSeconds()));
    if (s <= 0) {
      Show(entry, false);
      continue;
    }
    Show(entry, true);
    // The flag is set only when the sprite was found, so a missing asset is tried again on the
    // next tick, and a found one is not looked up again.
    if (!*f.flag && LoadIcon(f.icon, f.img)) *f.flag = true;
    SetText(f.time, Countdown(s));
  }
}

// The countdown runs to tomorrow's refresh, not to an end date of the event. The entry shows as
// long as dailyNoComplete holds and at least one whole second is left.
void Page_Play::UpdateDaily() {
  engine::GameObject* entry = Own(btn_Daily);
  if (!ShellNeighbours::dailyNoComplete()) {
    if (Shown(entry)) Show(entry, false);
    return;
  }
  Show(entry, true);
  auto s = static_cast<int32_t>(std::trunc(TimeManager::GetTomorrowRefreshTimeSpan().TotalSeconds()));
  if (s <= 0) {
    Show(entry, false);
    return;
  }
  int32_t type = ShellNeighbours::dailyType();
  const char* icon = nullptr;
  switch (type) {
    case 13:
      icon = "UISpriteAtlas_page[daily1]";
      break;
    case 14:
      icon = "UISpriteAtlas_page[daily2]";
      break;
    case 15:
      icon = "UISpriteAtlas_page[daily3]";
      break;
    case 16:
      icon = "UISpriteAtlas_page[daily4]";
      break;
    case 17:
      icon = "UISpriteAtlas_page[daily5]";
      break;
    case 19:
      icon = "UISpriteAtlas_page[daily6]";
      break;
    case 23:
      icon = "UISpriteAtlas_page[daily7]";
      break;
    // A type without a picture leaves early, so neither the icon nor the countdown is written.
    default:
      return;
  }
  // As with the festivals, a failed load leaves the flag down and is repeated next tick. The image
  // is resized to the new sprite, which happens once with the load.
  if (!hasInitDailySprite && LoadIcon(icon, img_Daily)) {
    if (img_Daily) img_Daily->SetNativeSize();
    hasInitDailySprite = true;
  }
  SetText(t_DailyCountDown, Countdown(s));
}

void Page_Play::UpdateSavingPot() {
  bool open = ShellNeighbours::savingPotOpen();
  Show(ParentOf(Btn_SavingPot), open);
  // The time left is asked for only while the pot is open; a closed pot's label keeps its last
  // text under the hidden entry.
  if (open) SetText(t_SavingPot, Countdown(ShellNeighbours::savingPotLeftTime()));
}

void Page_Play::UpdateCombinatieGift() {
  auto& n = ShellNeighbours::Get();
  bool open = n.combinatieGiftOpen();
  Show(ParentOf(Btn_CombinatieGift), open);
  if (open) SetText(t_CombinatieGift, Countdown(n.combinatieGiftLeftTime()));
}
