#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "core/SingletonMono.h"
#include "engine/DateTime.h"
#include "shop/ads/AdManager.h"

struct InterstitialADDefination {
  bool isOpen = false;
  int32_t waitTime = -1;  // seconds since this moment's last advert; -1: no such gap
};

// Whether a full-screen advert may be shown at a moment of play, all from the remote value
// "InterstitialAD": a switch, a level from which adverts start, a gap between any two, and per
// moment a switch and a gap. Nothing is saved: gaps count from this start.
class InterstitialADManager : public Singleton<InterstitialADManager> {
 public:
  enum class Type : int32_t {
    openGame = 0,
    enterMerge = 1,
    backMainMenu = 2,
    finishOrder = 3,
    finishLevel = 4,
    finishChapter = 5,
    mergeHeightLv = 6,
    activeExit = 7,
    waitTimeMerge = 8,
  };
  static const char* TypeName(Type t);
  static bool TypeFromName(const std::string& name, Type& out);

  void Init();
  // True when an advert was scheduled `delay` seconds from now; `completed` runs only if it shows.
  bool TryPlayInterstitialAD(Type type, float delay, std::function<void()> completed = nullptr);

  std::map<Type, AdManager::ADTag> tToAdTDict;
  bool remote_isOpen = false;
  int32_t remote_openLv = -1;
  int32_t wait = 90;
  std::map<Type, InterstitialADDefination> TotalDefDict;
  bool isInitRemote = false;
  engine::DateTimeOffset OpenTime = engine::DateTimeOffset::MinValue();
  std::map<Type, engine::DateTimeOffset> TimeDict;
  engine::DateTimeOffset lastPlayTime = engine::DateTimeOffset::MinValue();

  InterstitialADManager();
};
