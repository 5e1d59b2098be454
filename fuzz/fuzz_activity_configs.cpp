// The activities' remote configuration texts: every configuration parser, and the window search on
// the dates a text gives. Any text must end in a load state, never in a crash or an exception.
#include <cstddef>
#include <cstdint>
#include <string>

#include "events/ActivityUtils.h"
#include "events/Activity_CrossPromotion.h"
#include "events/Activity_CycleGift.h"
#include "events/CycleGiftChain.h"
#include "events/DormantActivities.h"

using namespace Torvel::Activity;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 7) {
    case 0: {
      CycleGiftChainConfig c(text, Activity_CycleGift3::kKeys);
      if (c.LoadState == ActivityModuleState::Success) {
        engine::DateTimeOffset n, s, e;
        ActivityUtils::TryCalculateActivityDate(c.StartDate, c.NoticeDate, c.StartDate, c.EndDate, c.Cycle, n, s, e);
        ActivityUtils::TryCalculateActivityDate(c.EndDate, c.StartDate, c.EndDate, c.Cycle, s, e);
      }
      break;
    }
    case 1:
      CycleGiftChainConfig(text, Activity_CycleGift2::kKeys);
      break;
    case 2:
      ActivityConfig_CycleGift{text};
      break;
    case 3:
      ActivityConfig_CrossPromotion{text};
      break;
    case 4:
      ActivityConfig_TaskPass{text};
      break;
    case 5:
      ActivityConfig_SignIn{text};
      break;
    default: {
      ActivityConfig_Jigsaw j(text);
      engine::DateTimeOffset d;
      ActivityUtils::TryParseDate(text, d);
      break;
    }
  }
  return 0;
}
