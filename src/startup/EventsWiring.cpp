#include "startup/EventsWiring.h"

#include "events/ActivitySystem.h"
#include "events/CycleGiftChain.h"
#include "events/EventsSetup.h"
#include "shell/ShellNeighbours.h"
#include "shell/cloud/CloudSystem.h"

void EventsWiring::Install() {
  using namespace Torvel::Activity;
  // The play page's two chain entries: open while the chain reads Success and its window runs.
  ShellNeighbours::Get().cycleGift = [](int32_t which, engine::DateTimeOffset& end) {
    CycleGiftChain* chain = which == 3 ? static_cast<CycleGiftChain*>(Activity_CycleGift3::Instance())
                                       : static_cast<CycleGiftChain*>(Activity_CycleGift2::Instance());
    if (!chain->HasCycleGift()) return false;
    end = chain->ActivityData->EndDate;
    return true;
  };

  // The cloud restore downloads the activities' documents first and initialises the framework after.
  CloudSystem::downloadActivityData() = [](std::function<void(bool)> done) {
    // A restore at start-up comes before the framework's first initialisation: register the list so
    // its collections are read.
    if (ActivitySystem::Instance()->ConfigKey_ByType.empty()) {
      ActivitySystemOpenConfig list;
      ActivitySystem::Instance()->RegisterConfigs(&list);
    }
    ActivitySystem::Instance()->DownloadCloudDataToLocalAsync([done] { done(true); }, [done] { done(false); });
  };
  CloudSystem::reinitActivities() = [] {
    ActivitySystemOpenConfig list;
    ActivitySystem::Instance()->InitSystemAsync(&list, nullptr, nullptr);
  };
}
