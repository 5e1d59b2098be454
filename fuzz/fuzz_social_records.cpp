// Team answers, chat rows and mails arrive from the cloud: the team, chat and mail readers must take
// any text without failing, keep their orders strict, and a mail must write back to a form that reads
// the same. The server's mail write rule must take any client document.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "native/MailDocuments.h"
#include "social/ChatSystem.h"
#include "social/LeagueRecords.h"
#include "social/LeagueSystem.h"
#include "social/MailSystem.h"

namespace {
void Require(bool ok, const char* what, const std::string& text) {
  if (ok) return;
  std::fprintf(stderr, "%s:\n%s\n", what, text.c_str());
  std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);

  // Team answers, as the service reads them.
  nlohmann::json answer;
  if (Torvel::League::LeagueSystem::TryParseResultDataJson(text, answer)) {
    Torvel::League::PlayerPtr player;
    Torvel::League::LeaguePtr team;
    std::vector<Torvel::League::LeaguePtr> teams;
    Torvel::League::LeagueSystem::TryParsePlayerData(answer, player);
    if (Torvel::League::LeagueSystem::TryParseLeagueData(answer, team)) {
      Require(team->Members_InOrder && team->Members_InOrder->size() == team->Members->size(), "members lost", text);
      for (size_t i = 0; i < team->Members_InOrder->size(); ++i)
        Require((*team->Members_InOrder)[i]->OrderIndex == static_cast<int32_t>(i + 1), "order index", text);
    }
    Torvel::League::LeagueSystem::TryParseLeagueDataList(answer, teams);
  }
  if (j.is_object()) {
    Torvel::League::LeagueData team;
    team.FromJObject(&j);
  }

  // Chat rows: parsed into a store, which stays sorted by time then id.
  if (j.is_object()) {
    Torvel::Chat::ChatModule_Public room;
    Torvel::Chat::ChatMsgPtr msg;
    try {
      if (room.ParseOneChatMessage(j, msg)) {
        Torvel::Chat::ChatMsgData store;
        store.TryAddChatMessage(msg);
        store.TryAddChatMessage(msg);
        Require(store.ChatMessage_InOrder->size() <= 1, "one id stored twice", text);
        if (auto* h = dynamic_cast<Torvel::Chat::ChatMsg_Helps*>(msg.get())) {
          h->CanHelp();
          h->CanClaim();
        }
      }
    } catch (...) {
      // The native handler drops a row that throws; only a crash is a fault.
    }
  }

  // Mails: read, write, read again and write the same.
  if (auto mail = Torvel::Mail::MailDataJsonConverter::Read(j)) {
    auto once = Torvel::Mail::MailDataJsonConverter::Write(mail.get()).dump();
    auto again = Torvel::Mail::MailDataJsonConverter::Read(nlohmann::json::parse(once));
    Require(again && Torvel::Mail::MailDataJsonConverter::Write(again.get()).dump() == once, "mail does not read back",
            text);
  }
  Torvel::Mail::SystemMail systems;
  try {
    systems.Read(text);
  } catch (...) {
  }

  // The server's rule for a client's mail write.
  if (j.is_object()) {
    nlohmann::json stored = {{"systems", {{{"id", 1}, {"received", true}}}}};
    auto out = native::mail::ClientWrite(native::mail::kSystem, stored, j, j);
    Require(out["systems"][0]["received"] == true, "a received mail lost its mark", text);
  }
  return 0;
}
