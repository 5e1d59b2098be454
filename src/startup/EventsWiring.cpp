#include "startup/EventsWiring.h"

#include "events/ActivitySystem.h"
#include "events/EventsSetup.h"
#include "shell/cloud/CloudSystem.h"

void EventsWiring::Install() {
  using namespace Torvel::Activity;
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
