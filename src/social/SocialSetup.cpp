/*
 * Connects mail and teams to the rest of the game through start-up steps, the progress hook, the
 * grant for claimed mail gifts and the script registrations. Install has to run before the
 * start-up chain looks up its steps and before a claim is confirmed, because the mailbox skips a
 * grant that is not set.
 */
#include "social/SocialSetup.h"

#include "core/MergeRewardItem.h"
#include "core/StartupSteps.h"
#include "game/GameManager.h"
#include "progress/ProgressLinks.h"
#include "social/LeagueManager.h"
#include "social/MailSystem.h"
#include "social/TeamPage.h"
#include "social/TeamPopups.h"
#include "social/UIPanel_Mail.h"

void SocialSetup::Install() {
  auto& st = core::StartupSteps::Get();
  st.steps["MailSystem.InitSystem"] = [] {
    Torvel::Mail::MailSystem::Instance().InitSystem([] { Torvel::Mail::MailSystem::newMailNotice().Invoke(); });
  };
  st.steps["LeagueManager.InitLeagueManager"] = [] { LeagueManager::Instance()->InitLeagueManager(); };
  ProgressLinks::Get().initLeagueManager = [] { LeagueManager::Instance()->InitLeagueManager(); };
  // A confirmed claim is credited in the frame its confirmation arrives, with the rewards popup.
  Torvel::Mail::MailSystem::grantGift() = [](const RewardPackContainer& gift) {
    std::vector<MergeRewardItem> rewards;
    for (auto& p : gift.Rewards()) rewards.emplace_back(p->Name(), p->Num);
    // A gift with no entries, for example after its bad ones were left out, credits nothing.
    if (rewards.empty()) return;
    if (auto* gm = GameManager::Instance()) gm->GiveRewardItem(rewards, "mail", 1, false, nullptr, false);
  };
}

void SocialSetup::RegisterScripts() {
  UIPanel_Mail::RegisterScripts();
  Page_League::RegisterScripts();
  RegisterTeamPopups();
}
