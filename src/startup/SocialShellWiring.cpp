#include "startup/SocialShellWiring.h"

#include "shell/ShellNeighbours.h"
#include "social/LeagueManager.h"
#include "social/MailSystem.h"

void SocialShellWiring::Install() {
  auto& n = ShellNeighbours::Get();
  n.leagueIsShowRedPoint = [] { return LeagueManager::Instance()->IsShowRedPoint(); };
  n.leagueHasLeague = [] {
    auto& p = LeagueManager::Instance()->leaguePlayerData;
    return p && p->JoinState() == Torvel::League::LeaguePlayerState::InLeague;
  };
  n.leagueEnergyGiftCount = [] { return LeagueManager::Instance()->chatMsgProfileCores.size(); };
  // Entering the team page reads the records again and claims the open help requests they list.
  n.leagueRequestMyself = [] {
    LeagueManager::Instance()->RequestMyselfLeagueAsync([](Torvel::League::LeaguePtr) {
      LeagueManager::Instance()->ClaimOpenHelps();
    }, nullptr);
  };
  n.leagueSetCurrentPage = [](int32_t page) { LeagueManager::Instance()->currentPage = page; };
  n.leagueSetInGuide = [] { LeagueManager::Instance()->SetInGuideState(true); };
  n.showEmailCount = [] { return Torvel::Mail::MailSystem::Instance().GetShowEmails().size(); };
  // A message of the team room lights the team tab's dot.
  static engine::Subscription roomMessages;
  if (auto room = Torvel::League::LeagueSystem::Instance()._ChatSystem)
    roomMessages = room->MessageCallBackEvent.Add(
        [](const Torvel::Chat::ChatMsgPtr&) { ShellNeighbours::Get().leagueMessageEvent.Invoke(); });
}
