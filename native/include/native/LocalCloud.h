#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace native {

namespace sql {
class Db;
}

// The cloud stand-in: one SQLite file (its path is a setting) that several profiles may share, each
// acting as another player. Documents live by collection and id (a player's own document has the
// account's uid as id); chat messages by database address and path. Callers check ids first.
class LocalCloud {
 public:
  struct Document {
    nlohmann::json data;
    int64_t version = 0;
    std::string writer;  // who wrote it last: a client session or "server"
  };
  struct ChatMessage {
    int64_t seq = 0;  // order of adding
    int64_t rev = 0;  // order of the last change (add, change or removal) in the file
    bool removed = false;
    nlohmann::json data;  // stamped with "_id", "timestamp" and "path"
  };

  LocalCloud();
  ~LocalCloud();
  LocalCloud(const LocalCloud&) = delete;
  LocalCloud& operator=(const LocalCloud&) = delete;

  // `vfs` picks a file layer other than SQLite's default (null: the default).
  void Open(const std::string& path, const char* vfs = nullptr);
  void Close();
  bool open() const;

  // The largest document text kept or read.
  static constexpr size_t kMaxDocumentBytes = 1 << 20;

  // Throws when the stored document is larger than that or is not JSON.
  std::optional<Document> Get(const std::string& collection, const std::string& id);
  // Replaces the document; throws for one larger than kMaxDocumentBytes.
  void Set(const std::string& collection, const std::string& id, const nlohmann::json& data, const std::string& writer);
  // Top-level merge: members of `fields` replace those of the document (which is created if missing).
  void Merge(const std::string& collection, const std::string& id, const nlohmann::json& fields,
             const std::string& writer);
  bool Remove(const std::string& collection, const std::string& id, const std::string& writer);
  // Every document of a collection, by id order.
  std::vector<std::pair<std::string, nlohmann::json>> List(const std::string& collection);

  // Adds a message; returns it as stamped.
  nlohmann::json PostChat(const std::string& url, const std::string& path, nlohmann::json message);
  // Top-level merge into a message by its "_id" (server work such as filling a help request).
  bool UpdateChat(const std::string& url, const std::string& path, const std::string& id, const nlohmann::json& fields);
  bool RemoveChat(const std::string& url, const std::string& path, const std::string& id);
  // One message that is not removed, by its "_id".
  std::optional<nlohmann::json> ChatGet(const std::string& url, const std::string& path, const std::string& id);
  // The newest `count` messages that are not removed, oldest first.
  std::vector<ChatMessage> ChatLatest(const std::string& url, const std::string& path, int32_t count);
  // Every add, change and removal after `afterRev`, in the order they happened.
  std::vector<ChatMessage> ChatChanges(const std::string& url, const std::string& path, int64_t afterRev);
  int64_t ChatRevision(const std::string& url, const std::string& path);

  // Changes made through other connections to the file (other profiles) move this number.
  int64_t DataVersion();
  // Whether a signed-in account of that id was ever made on this file.
  bool HasAccount(const std::string& uid);

  sql::Db& db();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace native
