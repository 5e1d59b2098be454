#pragma once
#include <string>

// Every refresh group of UI_Manager's bus, once: its name and whether a screen listens to it. The
// refresh walk checks the sources against this list (each raised group is here, each listened one
// has a listener, an unlistened one has none), and the bus warns on a group it does not hold, so a
// misspelt name is heard instead of failing silently.
#define KASTEL_REFRESH_GROUPS(GROUP)                                                     \
  /* The top resource bar's counters; the energy raise passes "needTween" to animate. */ \
  GROUP("RefreshCurrency_Coins", true)                                                   \
  GROUP("RefreshCurrency_Gems", true)                                                    \
  GROUP("RefreshCurrency_Exp", true)                                                     \
  GROUP("RefreshCurrency_Needle", true)                                                  \
  GROUP("RefreshCurrency_Energy", true)                                                  \
  GROUP("RefreshEvent_LanguageChanged", true)                                            \
  GROUP("RefreshEvent_ResetCheckActivity", true)                                         \
  /* Raised when a gift-package panel starts hiding; no screen listens. */               \
  GROUP("UnFoldControl", false)                                                          \
  GROUP("RefreshTopStoreRedTip", true)                                                   \
  GROUP("page_Play_RefreshStarChest", true)                                              \
  GROUP("page_Play_RefreshChapterChest", true)                                           \
  GROUP("page_Play_OpenBranchRedeem", true)                                              \
  GROUP("page_Play_RefreshBackground", true)                                             \
  GROUP("BranchRedeem_Refresh", true)

namespace TorvelCore {

// The group is in KASTEL_REFRESH_GROUPS (or is the bus's "default").
inline bool IsRefreshGroup(const std::string& group) {
#define KASTEL_REFRESH_GROUP_IS_(name, listened) \
  if (group == name) return true;
  KASTEL_REFRESH_GROUPS(KASTEL_REFRESH_GROUP_IS_)
#undef KASTEL_REFRESH_GROUP_IS_
  return group == "default";
}

}  // namespace TorvelCore
