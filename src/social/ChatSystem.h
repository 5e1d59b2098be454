#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/DateTime.h"
#include "engine/Event.h"

namespace Torvel::Chat {

class ChatMsgProfileCore {
 public:
  virtual ~ChatMsgProfileCore() = default;
  std::optional<std::string> speakerUID, speakerName, speakerAvatar;
  bool IsMyself() const;
  void ReadProfile(const nlohmann::json& j);
  void WriteProfile(nlohmann::json& j) const;
  static ChatMsgProfileCore FromJson(const nlohmann::json& j);
  nlohmann::json ToJson() const;
};

class ChatMsgBase : public ChatMsgProfileCore {
 public:
  std::optional<std::string> messageID, ListenerUID;
  std::string msgType;
  engine::DateTimeOffset sendDate = engine::DateTimeOffset::MinValue();
  virtual void Read(const nlohmann::json& j);
  virtual nlohmann::json ToJson() const;

 protected:
  explicit ChatMsgBase(std::string type) : msgType(std::move(type)) {}
};

class ChatMsg_Text : public ChatMsgBase {
 public:
  ChatMsg_Text() : ChatMsgBase("text") {}
  ChatMsg_Text(std::optional<std::string> uid, std::optional<std::string> name, std::optional<std::string> avatar,
               std::optional<std::string> content, std::optional<std::string> listenerUID);
  std::optional<std::string> content;
  void Read(const nlohmann::json& j) override;
  nlohmann::json ToJson() const override;
};
class ChatMsg_Join : public ChatMsgBase {
 public:
  ChatMsg_Join() : ChatMsgBase("join") {}
};
class ChatMsg_Leave : public ChatMsgBase {
 public:
  ChatMsg_Leave() : ChatMsgBase("leave") {}
};
class ChatMsg_Share : public ChatMsgBase {
 public:
  ChatMsg_Share() : ChatMsgBase("share") {}
};

class ChatMsg_Helps : public ChatMsgBase {
 public:
  using Profiles = std::vector<std::pair<std::string, ChatMsgProfileCore>>;
  ChatMsg_Helps() : ChatMsgBase("helps") {}
  ChatMsg_Helps(std::optional<std::string> uid, std::optional<std::string> name, std::optional<std::string> avatar,
                int32_t need_helps, std::optional<std::string> need_item);
  int32_t need_helps = 0;
  std::optional<std::string> need_item;
  std::optional<Profiles> current_helps, claimed_helps;
  virtual bool CanClaim() const;
  virtual bool CanHelp() const;
  void Read(const nlohmann::json& j) override;
  nlohmann::json ToJson() const override;
};

using ChatMsgPtr = std::shared_ptr<ChatMsgBase>;

// The messages of one conversation, kept by id and in display order.
class ChatMsgData {
 public:
  // The room's history length: a room keeps its latest messages, the earliest go first.
  static constexpr size_t kKeptMessages = 100;
  size_t maxMessages = kKeptMessages;
  std::unordered_map<std::string, ChatMsgPtr> ChatMessageDict;
  // Kept sorted as messages arrive, so a message in time order costs one append. A list someone
  // still holds is left as it was and a new one is made (the holder keeps its snapshot).
  std::shared_ptr<std::vector<ChatMsgPtr>> ChatMessage_InOrder = std::make_shared<std::vector<ChatMsgPtr>>();
  std::shared_ptr<std::vector<ChatMsgPtr>> ChatMessageList = ChatMessage_InOrder;
  bool TryAddChatMessage(const ChatMsgPtr& msg);
  bool TryRemoveChatMessage(const ChatMsgPtr& msg);
  void ClearChatMessage();

 private:
  // The list to change: the current one unless a reader holds it.
  std::vector<ChatMsgPtr>& Writable();
  void Erase(std::vector<ChatMsgPtr>& list, const ChatMsgPtr& msg);
};

class ChatModuleBase {
 public:
  virtual ~ChatModuleBase();
  static std::vector<std::pair<std::string, ChatModuleBase*>>& TotalChatModules();
  std::string _listen_chat_url, _listen_chat_id;

  virtual std::string _Path() const { return "chats/" + _listen_chat_id; }
  virtual void StartListenChat(const std::string& chatID, const std::string& url);
  virtual void StopListenChat();
  virtual void SendChatMessage(const ChatMsgBase* chatMsg);
  virtual bool ParseOneChatMessage(const nlohmann::json& jo, ChatMsgPtr& msg);
  virtual void AddOneChatMessage(const ChatMsgPtr& msg) = 0;
  virtual void RemoveOneChatMessage(const ChatMsgPtr& msg) = 0;

  // A chat id becomes part of a database path: letters, digits, '_' and '-' only.
  static bool IsValidChatId(const std::string& chatID);
  // The three native events, handled as the listener delivers them (after two frames).
  enum class NativeEvent { Added, Changed, Removed };
  static void HandleNative(NativeEvent kind, const std::string& text);
  static void Dispatch(NativeEvent kind, const std::string& text);
};

class ChatModule_Public : public ChatModuleBase {
 public:
  ChatMsgData ChatMsg;
  engine::Event<const ChatMsgPtr&> MessageCallBackEvent;
  void StartListenChat(const std::string& chatID, const std::string& url) override;
  void StopListenChat() override;
  void AddOneChatMessage(const ChatMsgPtr& msg) override;
  void RemoveOneChatMessage(const ChatMsgPtr& msg) override;
};

class ChatModule_Private : public ChatModuleBase {
 public:
  std::map<std::string, ChatMsgData> ChatMsgDic;
  engine::Event<const ChatMsgPtr&> MessageCallBackEvent;
  void StartListenChat(const std::string& chatID, const std::string& url) override;
  void StopListenChat() override;
  void SendChatMessage(const ChatMsgBase* chatMsg) override;
  void AddOneChatMessage(const ChatMsgPtr& msg) override;
  void RemoveOneChatMessage(const ChatMsgPtr& msg) override;
};

// The team room.
class ChatSystem : public ChatModule_Public {
 public:
  // The legacy database's rooms live under "league/"; a setting like the team-chat address.
  static std::string& LegacyChatUrl();
  void InitSystem(const std::string& url) { _listen_chat_url = url; }
  using ChatModule_Public::StartListenChat;
  void StartListenChat(const std::string& chatID);
};

}  // namespace Torvel::Chat
