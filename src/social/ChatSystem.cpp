/*
 * Turns chat payloads from the native SDK into typed messages, keeps them sorted per conversation
 * and sends outgoing ones as JSON. A module that starts listening registers itself under its path
 * in a process-wide list. Native events then pass through HandleNative and Dispatch, which picks a
 * module from that list, lets it parse the JSON and hands it the message to store or remove. The
 * module's ChatMsgData decides whether anything changed, and only then is MessageCallBackEvent
 * raised. The url must be set before a ChatSystem is started by id alone, because that overload
 * reuses the stored one.
 */
#include "social/ChatSystem.h"

#include <algorithm>

#include "core/Resettable.h"
#include "core/TimerSystem.h"
#include "engine/Routine.h"
#include "sdk/FirebaseSystem.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/NuvaSdkListener.h"
#include "sdk/SDKHelper.h"
#include "social/LeagueRecords.h"

namespace Torvel::Chat {

using nlohmann::json;
namespace wire = Torvel::League::wire;

// --- records -------------------------------------------------------------------------------------

bool ChatMsgProfileCore::IsMyself() const {
  // An empty uid never matches, even while FirebaseID() is empty too, so a message without a
  // speaker is not taken for the player's own.
  return speakerUID && !speakerUID->empty() && *speakerUID == Torvel::Firebase::FirebaseSystem::Instance().FirebaseID();
}
void ChatMsgProfileCore::ReadProfile(const json& j) {
  speakerUID = wire::Text(j, "uid");
  speakerName = wire::Text(j, "name");
  speakerAvatar = wire::Text(j, "avatar");
}
// uid and name are always written, as null when unset, while an unset avatar leaves its key out.
void ChatMsgProfileCore::WriteProfile(json& j) const {
  j["uid"] = speakerUID ? json(*speakerUID) : json();
  j["name"] = speakerName ? json(*speakerName) : json();
  if (speakerAvatar) j["avatar"] = *speakerAvatar;
}
// Throws on anything but an object. During delivery that exception ends in Dispatch, so one bad
// profile drops the whole message.
ChatMsgProfileCore ChatMsgProfileCore::FromJson(const json& j) {
  if (!j.is_object()) throw std::invalid_argument("a profile is an object");
  ChatMsgProfileCore p;
  p.ReadProfile(j);
  return p;
}
json ChatMsgProfileCore::ToJson() const {
  json j = json::object();
  WriteProfile(j);
  return j;
}

void ChatMsgBase::Read(const json& j) {
  ReadProfile(j);
  messageID = wire::Text(j, "_id");
  ListenerUID = wire::Text(j, "listener_id");
  // A payload without a type keeps the one the constructor set.
  msgType = wire::Text(j, "type").value_or(msgType);
  sendDate = wire::UnixMsDate(j, "timestamp");
}
json ChatMsgBase::ToJson() const {
  json j = json::object();
  WriteProfile(j);
  if (messageID) j["_id"] = *messageID;
  if (ListenerUID) j["listener_id"] = *ListenerUID;
  j["type"] = msgType;
  j["timestamp"] = wire::UnixMsText(sendDate);
  return j;
}

// Builds an outgoing message, dated by the server clock rather than the device's. It has no
// messageID yet, and TryAddChatMessage refuses it in that state.
ChatMsg_Text::ChatMsg_Text(std::optional<std::string> uid, std::optional<std::string> name,
                           std::optional<std::string> avatar, std::optional<std::string> content_,
                           std::optional<std::string> listenerUID)
    : ChatMsgBase("text"), content(std::move(content_)) {
  speakerUID = std::move(uid);
  speakerName = std::move(name);
  speakerAvatar = std::move(avatar);
  ListenerUID = std::move(listenerUID);
  sendDate = Torvel::Timer::TimerSystem::ServerUtcNow();
}
void ChatMsg_Text::Read(const json& j) {
  ChatMsgBase::Read(j);
  content = wire::Text(j, "content");
}
json ChatMsg_Text::ToJson() const {
  json j = ChatMsgBase::ToJson();
  j["content"] = content ? json(*content) : json();
  return j;
}

ChatMsg_Helps::ChatMsg_Helps(std::optional<std::string> uid, std::optional<std::string> name,
                             std::optional<std::string> avatar, int32_t need, std::optional<std::string> item)
    : ChatMsgBase("helps"), need_helps(need), need_item(std::move(item)) {
  speakerUID = std::move(uid);
  speakerName = std::move(name);
  speakerAvatar = std::move(avatar);
  sendDate = Torvel::Timer::TimerSystem::ServerUtcNow();
}
namespace {
// A missing or null key gives nullopt, which ToJson later leaves out; an empty object gives an
// empty list, which is written back as an empty object.
std::optional<ChatMsg_Helps::Profiles> ReadProfiles(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return std::nullopt;
  if (!it->is_object()) throw std::invalid_argument("helps are a map");
  ChatMsg_Helps::Profiles out;
  for (auto e = it->begin(); e != it->end(); ++e) out.emplace_back(e.key(), ChatMsgProfileCore::FromJson(e.value()));
  return out;
}
bool HasKey(const ChatMsg_Helps::Profiles& p, const std::string& uid) {
  return std::any_of(p.begin(), p.end(), [&](auto& e) { return e.first == uid; });
}
}  // namespace
void ChatMsg_Helps::Read(const json& j) {
  ChatMsgBase::Read(j);
  need_helps = wire::Int(j, "need_helps");
  need_item = wire::Text(j, "need_item");
  current_helps = ReadProfiles(j, "current_helps");
  claimed_helps = ReadProfiles(j, "claimed_helps");
}
json ChatMsg_Helps::ToJson() const {
  json j = ChatMsgBase::ToJson();
  j["need_helps"] = need_helps;
  if (need_item) j["need_item"] = *need_item;
  // The pairs hold pointers, so neither list of profiles is copied just to be written.
  for (auto [key, map] : {std::pair{"current_helps", &current_helps}, std::pair{"claimed_helps", &claimed_helps}}) {
    if (!*map) continue;
    json m = json::object();
    for (auto& [uid, p] : **map) m[uid] = p.ToJson();
    j[key] = m;
  }
  return j;
}
// Others may help while places are left, once each. With need_helps 3 and two helpers, a third
// player gets true; with three helpers, or if the player's uid is already a key, the answer is
// false.
bool ChatMsg_Helps::CanHelp() const {
  if (IsMyself() || need_helps < 1) return false;
  if (!current_helps) return true;
  if (static_cast<int64_t>(current_helps->size()) >= need_helps) return false;
  return !HasKey(*current_helps, Torvel::Firebase::FirebaseSystem::Instance().FirebaseID());
}
// Only the requester can claim, and only while some helper's uid is not yet a key of
// claimed_helps. With helpers A and B and A claimed, B still makes it true; once both are claimed
// it is false.
bool ChatMsg_Helps::CanClaim() const {
  if (!IsMyself() || !current_helps || current_helps->empty()) return false;
  for (auto& [uid, p] : *current_helps)
    if (!claimed_helps || !HasKey(*claimed_helps, p.speakerUID.value_or(""))) return true;
  return false;
}

// --- the store -----------------------------------------------------------------------------------

namespace {
// The sort order of the store: by time, then by message id, so messages of the same tick keep a
// stable order. Every search and insert in the list must use this same comparison.
bool Earlier(const ChatMsgPtr& a, const ChatMsgPtr& b) {
  if (a->sendDate.UtcTicks() != b->sendDate.UtcTicks()) return a->sendDate.UtcTicks() < b->sendDate.UtcTicks();
  return wire::CultureCompare(a->messageID.value_or(""), b->messageID.value_or("")) < 0;
}
}  // namespace

std::vector<ChatMsgPtr>& ChatMsgData::Writable() {
  // Held by this store twice (the ordered list and its other name); any more is a reader's snapshot.
  if (!ChatMessage_InOrder || ChatMessage_InOrder.use_count() > 2 || ChatMessageList != ChatMessage_InOrder) {
    // The copy is of pointers only: a reader's snapshot keeps its order and length, but still
    // shares the message objects with the store.
    ChatMessage_InOrder = ChatMessage_InOrder ? std::make_shared<std::vector<ChatMsgPtr>>(*ChatMessage_InOrder)
                                              : std::make_shared<std::vector<ChatMsgPtr>>();
    ChatMessageList = ChatMessage_InOrder;
  }
  return *ChatMessage_InOrder;
}

void ChatMsgData::Erase(std::vector<ChatMsgPtr>& list, const ChatMsgPtr& msg) {
  // Found by its place in the order, then by identity among equals.
  auto it = std::lower_bound(list.begin(), list.end(), msg, Earlier);
  while (it != list.end() && *it != msg && !Earlier(msg, *it)) ++it;
  // If the ordered search misses, for instance because a shared message's date was changed after
  // it was inserted, a plain scan by pointer still finds it.
  if (it != list.end() && *it == msg)
    list.erase(it);
  else if (auto found = std::find(list.begin(), list.end(), msg); found != list.end())
    list.erase(found);
}

// Adds a message or replaces the one with the same id, and returns whether it is in the store
// afterwards. A message without an id, or still at the default MinValue date, is refused before
// the list is touched.
bool ChatMsgData::TryAddChatMessage(const ChatMsgPtr& msg) {
  if (!msg || msg->sendDate.UtcTicks() == engine::DateTimeOffset::MinValue().UtcTicks() || !msg->messageID ||
      msg->messageID->empty())
    return false;
  auto& list = Writable();
  const std::string& id = *msg->messageID;
  if (auto it = ChatMessageDict.find(id); it != ChatMessageDict.end()) {
    // The old message leaves the list before the dictionary entry is overwritten, since its own
    // date and id lead to its place. The new one may carry another date and is placed afresh
    // below.
    Erase(list, it->second);
    it->second = msg;
  } else {
    ChatMessageDict.emplace(id, msg);
  }
  // Most messages come in time order: they go to the end at once.
  if (list.empty() || !Earlier(msg, list.back()))
    list.push_back(msg);
  else
    list.insert(std::upper_bound(list.begin(), list.end(), msg, Earlier), msg);
  // A maxMessages of 0 means no limit. Dictionary and list are trimmed together, and the id is
  // read before the front element goes.
  while (maxMessages > 0 && list.size() > maxMessages) {
    ChatMessageDict.erase(list.front()->messageID.value_or(""));
    list.erase(list.begin());
  }
  // The new message may itself have been trimmed: with 100 kept, one older than all of them lands
  // at the front and is dropped at once, so the result is false and no event follows.
  return ChatMessageDict.count(id) > 0;
}

// Only the id of the argument matters. A removal event brings a newly parsed object, so the stored
// one is looked up and erased in its place.
bool ChatMsgData::TryRemoveChatMessage(const ChatMsgPtr& msg) {
  if (!msg || !msg->messageID || msg->messageID->empty()) return false;
  auto it = ChatMessageDict.find(*msg->messageID);
  if (it == ChatMessageDict.end()) return false;
  Erase(Writable(), it->second);
  ChatMessageDict.erase(it);
  return true;
}

void ChatMsgData::ClearChatMessage() {
  ChatMessageDict.clear();
  // A new list instead of clearing the old one, so a reader still holding the old list keeps its
  // contents.
  ChatMessage_InOrder = std::make_shared<std::vector<ChatMsgPtr>>();
  ChatMessageList = ChatMessage_InOrder;
}

// --- modules -------------------------------------------------------------------------------------

namespace {
struct NativeState {
  bool subscribed = false;
  std::vector<engine::Subscription> subscriptions;
  bool registered = false;
};
// One state for the process, with the reset hook tied to it through the registered flag. Clearing
// the flag together with the subscriptions lets the next StartListenChat subscribe again.
NativeState& Native() {
  static NativeState s;
  // A test's reset starts a new process as far as the native events go.
  core::EnsureReset(&s, s.registered, [] {
    Native().subscriptions.clear();
    Native().subscribed = false;
  });
  return s;
}
bool& Subscribed() {
  return Native().subscribed;
}
std::vector<engine::Subscription>& NativeSubscriptions() {
  return Native().subscriptions;
}
// The text is taken by value because the coroutine outlives the call that started it; a reference
// could dangle by the time the frames have passed.
engine::Routine Deliver(ChatModuleBase::NativeEvent kind, std::string text) {
  co_await engine::NextFrame{};
  co_await engine::NextFrame{};
  ChatModuleBase::Dispatch(kind, text);
}
}  // namespace

// Drops each entry that points here, whatever its path, so Dispatch cannot reach a destroyed
// module.
ChatModuleBase::~ChatModuleBase() {
  auto& all = TotalChatModules();
  all.erase(std::remove_if(all.begin(), all.end(), [this](auto& e) { return e.second == this; }), all.end());
}

std::vector<std::pair<std::string, ChatModuleBase*>>& ChatModuleBase::TotalChatModules() {
  // Never destroyed: rooms held by other process-wide objects leave it at exit, in any order.
  static auto* modules = new std::vector<std::pair<std::string, ChatModuleBase*>>();
  return *modules;
}

// Accepts 1 to 128 bytes from the listed ASCII ranges. Slashes and dots fail, and so does each
// byte of a non-ASCII letter.
bool ChatModuleBase::IsValidChatId(const std::string& id) {
  if (id.empty() || id.size() > 128) return false;
  return std::all_of(id.begin(), id.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

void ChatModuleBase::StartListenChat(const std::string& chatID, const std::string& url) {
  _listen_chat_id = chatID;
  _listen_chat_url = url;
  if (chatID.empty() || url.empty()) return;
  // The id joins a database path: one that could climb or add parts is never listened to.
  std::string check = chatID.rfind("league/", 0) == 0 ? chatID.substr(7) : chatID;
  // "league/abc" is checked as "abc" and passes; "league/a/b" is checked as "a/b" and fails on the
  // slash. Clearing the id makes later sends and stops do nothing.
  if (!IsValidChatId(check)) {
    _listen_chat_id.clear();
    return;
  }
  auto& all = TotalChatModules();
  const std::string path = _Path();
  // One module per path: the latest to start takes over from an earlier one.
  all.erase(std::remove_if(all.begin(), all.end(), [&](auto& e) { return e.first == path; }), all.end());
  all.emplace_back(path, this);
  // The native events are subscribed once for all modules and stay so after StopListenChat;
  // Dispatch sorts out whose message it is.
  if (!Subscribed()) {
    Subscribed() = true;
    auto& subs = NativeSubscriptions();
    subs.push_back(
        NuvaSdkListener::OnChatMessage().Add([](const std::string& t) { HandleNative(NativeEvent::Added, t); }));
    subs.push_back(NuvaSdkListener::OnChatMessageChanged().Add(
        [](const std::string& t) { HandleNative(NativeEvent::Changed, t); }));
    subs.push_back(NuvaSdkListener::OnChatMessageRemoved().Add(
        [](const std::string& t) { HandleNative(NativeEvent::Removed, t); }));
  }
  // Asked for last, when the module is registered and the handlers are in place, so that the first
  // events find a receiver.
  if (auto* sdk = NuvaSdk::Instance()) sdk->ClubListenChat(_listen_chat_id, url);
}

void ChatModuleBase::StopListenChat() {
  if (_listen_chat_id.empty()) return;
  if (!_listen_chat_url.empty())
    if (auto* sdk = NuvaSdk::Instance()) sdk->ClubUnlistenChat(_listen_chat_id, _listen_chat_url);
  auto& all = TotalChatModules();
  // The path is built from the id, so it must be taken before the id is cleared. Matching on this
  // as well spares a module that has since taken over the same path. The url is kept for a later
  // start.
  const std::string path = _Path();
  all.erase(std::remove_if(all.begin(), all.end(), [&](auto& e) { return e.first == path && e.second == this; }),
            all.end());
  _listen_chat_id.clear();
}

void ChatModuleBase::SendChatMessage(const ChatMsgBase* chatMsg) {
  if (!chatMsg || _listen_chat_id.empty() || _listen_chat_url.empty()) return;
  if (auto* sdk = NuvaSdk::Instance()) sdk->ClubSendChat(_listen_chat_id, chatMsg->ToJson().dump(), _listen_chat_url);
}

// Creates the class that fits the type and lets it read the rest. A missing or unknown type
// returns false with msg null; a malformed field may throw instead.
bool ChatModuleBase::ParseOneChatMessage(const json& jo, ChatMsgPtr& msg) {
  msg.reset();
  auto type = wire::Text(jo, "type");
  if (!type) return false;
  if (*type == "text")
    msg = std::make_shared<ChatMsg_Text>();
  else if (*type == "join")
    msg = std::make_shared<ChatMsg_Join>();
  else if (*type == "leave")
    msg = std::make_shared<ChatMsg_Leave>();
  else if (*type == "helps")
    msg = std::make_shared<ChatMsg_Helps>();
  else if (*type == "share")
    msg = std::make_shared<ChatMsg_Share>();
  else
    return false;
  msg->Read(jo);
  return true;
}

void ChatModuleBase::HandleNative(NativeEvent kind, const std::string& text) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return;
  if (auto* host = SDKHelper::Instance()) {
    // With an SDK host the message waits two frames in a coroutine; without one it is dispatched
    // at once, within this call.
    host->StartCoroutine(Deliver(kind, text));
    return;
  }
  Dispatch(kind, text);
}

void ChatModuleBase::Dispatch(NativeEvent kind, const std::string& text) {
  try {
    json jo = json::parse(text);
    if (!jo.is_object()) return;
    ChatModuleBase* module = nullptr;
    auto& all = TotalChatModules();
    // A payload that names a path goes only to the module registered there, and is dropped if
    // there is none. Without a path it goes to the first module in the list.
    if (auto path = wire::Text(jo, "path")) {
      for (auto& [p, m] : all)
        if (p == *path) module = m;
    } else if (!all.empty()) {
      module = all.front().second;
    }
    if (!module) return;
    ChatMsgPtr msg;
    if (!module->ParseOneChatMessage(jo, msg)) return;
    // Changed shares the branch of Added, since adding a known id replaces the stored message.
    if (kind == NativeEvent::Removed)
      module->RemoveOneChatMessage(msg);
    else
      module->AddOneChatMessage(msg);
  } catch (...) {
  }
}

// The old history goes first, even if the new id is then refused, so messages of two rooms never
// mix.
void ChatModule_Public::StartListenChat(const std::string& chatID, const std::string& url) {
  ChatMsg.ClearChatMessage();
  ChatModuleBase::StartListenChat(chatID, url);
}
void ChatModule_Public::StopListenChat() {
  ChatModuleBase::StopListenChat();
  ChatMsg.ClearChatMessage();
}
void ChatModule_Public::AddOneChatMessage(const ChatMsgPtr& msg) {
  if (_listen_chat_id.empty()) return;
  if (ChatMsg.TryAddChatMessage(msg)) MessageCallBackEvent.Invoke(msg);
}
void ChatModule_Public::RemoveOneChatMessage(const ChatMsgPtr& msg) {
  if (_listen_chat_id.empty()) return;
  // The same event serves adding and removing, and here it carries the newly parsed message, not
  // the stored one. A handler that needs to tell them apart has to look in ChatMsg.
  if (ChatMsg.TryRemoveChatMessage(msg)) MessageCallBackEvent.Invoke(msg);
}

void ChatModule_Private::StartListenChat(const std::string& chatID, const std::string& url) {
  ChatMsgDic.clear();
  ChatModuleBase::StartListenChat(chatID, url);
}
void ChatModule_Private::StopListenChat() {
  ChatModuleBase::StopListenChat();
  ChatMsgDic.clear();
}
// Sends the same text twice, to the listened room and to the partner's, whose id is the room id
// with the speaker's uid replaced by the listener's. Both uids are required.
void ChatModule_Private::SendChatMessage(const ChatMsgBase* chatMsg) {
  if (!chatMsg || _listen_chat_id.empty() || _listen_chat_url.empty()) return;
  const std::string speaker = chatMsg->speakerUID.value_or(""), listener = chatMsg->ListenerUID.value_or("");
  if (speaker.empty() || listener.empty()) return;
  auto* sdk = NuvaSdk::Instance();
  if (!sdk) return;
  const std::string text = chatMsg->ToJson().dump();
  sdk->ClubSendChat(_listen_chat_id, text, _listen_chat_url);
  std::string partner = _listen_chat_id;
  // The search resumes behind the inserted text, or a listener uid containing the speaker's would
  // match forever: with speaker "7" and listener "77", room "7" becomes "77" and the loop ends.
  for (size_t at = partner.find(speaker); at != std::string::npos; at = partner.find(speaker, at + listener.size()))
    partner.replace(at, speaker.size(), listener);
  sdk->ClubSendChat(partner, text, _listen_chat_url);
}
namespace {
// A conversation is keyed by the other party's uid, so what the player sends to B and what B sends
// back both land under "B". A message that involves the player on neither side gives an empty key
// and is ignored.
std::string ConversationKey(const ChatMsgPtr& msg) {
  const std::string& me = Torvel::Firebase::FirebaseSystem::Instance().FirebaseID();
  if (me.empty() || !msg) return "";
  if (msg->speakerUID.value_or("") == me) return msg->ListenerUID.value_or("");
  if (msg->ListenerUID.value_or("") == me) return msg->speakerUID.value_or("");
  return "";
}
}  // namespace
void ChatModule_Private::AddOneChatMessage(const ChatMsgPtr& msg) {
  if (_listen_chat_id.empty()) return;
  const std::string key = ConversationKey(msg);
  if (key.empty()) return;
  if (ChatMsgDic[key].TryAddChatMessage(msg)) MessageCallBackEvent.Invoke(msg);
}
void ChatModule_Private::RemoveOneChatMessage(const ChatMsgPtr& msg) {
  if (_listen_chat_id.empty()) return;
  const std::string key = ConversationKey(msg);
  // Looked up with find, not [], so a removal for an unknown partner does not create an empty
  // conversation.
  auto it = ChatMsgDic.find(key);
  if (key.empty() || it == ChatMsgDic.end()) return;
  if (it->second.TryRemoveChatMessage(msg)) MessageCallBackEvent.Invoke(msg);
}

// While this is empty, the "league/" prefix is never added.
std::string& ChatSystem::LegacyChatUrl() {
  static std::string url;
  return url;
}

void ChatSystem::StartListenChat(const std::string& chatID) {
  std::string id = chatID;
  // On the legacy url "abc" becomes "league/abc", which makes the path "chats/league/abc". An id
  // that already has a slash is left alone, so the prefix is not added twice.
  if (!LegacyChatUrl().empty() && _listen_chat_url == LegacyChatUrl() && id.find('/') == std::string::npos)
    id = "league/" + id;
  ChatModule_Public::StartListenChat(id, _listen_chat_url);
}

}  // namespace Torvel::Chat
