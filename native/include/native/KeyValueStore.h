#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace native {

namespace sql {
class Db;
}

// Typed values under (collection, key) in a SQLite file of the profile. Writes are visible at once
// and reach the file in one transaction per Commit(), which the stand-in runs at the end of every
// frame and at once on pause, quit and exit: a crash keeps every committed frame and no part of an
// uncommitted one. The plain store is the collection "". The write-ahead log is folded back into the
// file by a thread of the store's own once it grows, never inside a frame's commit, and on the
// caller's thread by Flush.
class KeyValueStore {
 public:
  enum class Type : int32_t { Int = 1, Long = 2, Bool = 3, String = 4 };
  struct Value {
    Type type = Type::String;
    int64_t number = 0;
    std::string text;
  };

  KeyValueStore();
  ~KeyValueStore();
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  // Opens or creates the file and loads it. Throws on a file that can't be opened, is damaged or
  // is another program's; nothing is written to such a file. `vfs`: see sql::Db::Open.
  void Open(const std::string& path, const char* vfs = nullptr);
  // Commits what is pending, then closes.
  void Close();
  bool open() const;

  bool Contains(const std::string& collection, const std::string& key) const;
  void Remove(const std::string& collection, const std::string& key);
  std::optional<Value> Get(const std::string& collection, const std::string& key) const;
  void Set(const std::string& collection, const std::string& key, Value v);

  void SetString(const std::string& c, const std::string& k, const std::string& v);
  void SetInt(const std::string& c, const std::string& k, int32_t v);
  void SetLong(const std::string& c, const std::string& k, int64_t v);
  void SetBool(const std::string& c, const std::string& k, bool v);
  // A value of another type answers the default (an int read as long and the like excepted).
  std::string GetString(const std::string& c, const std::string& k, const std::string& def) const;
  int32_t GetInt(const std::string& c, const std::string& k, int32_t def) const;
  int64_t GetLong(const std::string& c, const std::string& k, int64_t def) const;
  bool GetBool(const std::string& c, const std::string& k, bool def) const;

  // Writes the frame's changes in one transaction. On failure nothing of them is lost: they stay
  // pending for the next try, and the error is logged.
  bool Commit();
  // The last commit failed (its writes are still pending).
  bool lastCommitFailed() const;
  // Commit, then a checkpoint (waiting for one in flight), so the data also survives a power loss
  // (pause, quit, exit): the main file alone holds everything once it returns.
  void Flush();
  size_t pendingCount() const;

  // The stand-in's own small records (account id, credits), written at once.
  std::string GetMeta(const std::string& key, const std::string& def = "") const;
  void SetMeta(const std::string& key, const std::string& value);

  // The profile database, for the stand-in's other tables (purchases).
  sql::Db& db();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace native
