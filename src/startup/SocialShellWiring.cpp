/*
 * Fills the function slots of ShellNeighbours with lambdas that ask the league and mail singletons
 * afresh at each call, and turns team room messages into leagueMessageEvent.
 */
#include "startup/SocialShellWiring.h"

#include "shell/ShellNeighbours.h"
#include "social/LeagueManager.h"
#include "social/MailSystem.h"

void SocialShellWiring::Install() {
  auto& n = ShellNeighbours::Get();
  n.leagueIsShowRedPoint = [] { return LeagueManager::Instance()->IsShowRedPoint(); };
  n.leagueEnergyGiftCount = [] { return LeagueManager::Instance()->chatMsgProfileCores.size(); };
  n.leagueSetCurrentPage = [](int32_t page) { LeagueManager::Instance()->currentPage = page; };
  n.showEmailCount = [] { return Torvel::Mail::MailSystem::Instance().GetShowEmails().size(); };
  // A message of the team room lights the team tab's dot.
  static engine::Subscription roomMessages;
  // The room is looked up once, during Install; when it is null, roomMessages stays empty.
  if (auto room = Torvel::League::LeagueSystem::Instance()._ChatSystem)
    roomMessages = room->MessageCallBackEvent.Add(
        [](const Torvel::Chat::ChatMsgPtr&) { ShellNeighbours::Get().leagueMessageEvent.Invoke(); });
}
