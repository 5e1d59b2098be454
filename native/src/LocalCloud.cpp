/*
 * Keeps JSON documents and chat messages in one SQLite file, which several profiles may have open
 * at once. Open creates the tables and prepares the statements that the document and chat calls
 * then share, so those calls need a successful Open first, and each resets its statement when done
 * reading. Document writes raise a version per document. Chat writes stamp the row with a revision
 * one above the highest in the whole table, and removal only marks the row, so a reader that
 * remembers its last revision can ask for everything changed since, removals included.
 */
#include "native/LocalCloud.h"

#include <filesystem>

#include "Sqlite.h"
#include "native/EventLog.h"
#include "native/PasswordHash.h"

namespace native {

struct LocalCloud::Impl {
  sql::Db db;
  // Prepared once in Open and reused by the calls. A new statement must also join the list in
  // Close, so that it is finalized before the connection closes.
  sql::Stmt get, put, del, list, chatAdd, chatFind, chatSet, chatLatest, chatChanges, chatRev, nextRev, dataVersion;
  bool open = false;
};

LocalCloud::LocalCloud() : impl_(std::make_unique<Impl>()) {}
LocalCloud::~LocalCloud() {
  Close();
}

void LocalCloud::Open(const std::string& path, const char* vfs) {
  // Opening again first lets go of the file and statements held from an earlier Open, so one
  // object can move from file to file.
  Close();
  auto& I = *impl_;
  // A cloud file named in a folder that is not there is a wrong name, not a new cloud: made silently,
  // it would split the players meant to share one.
  std::error_code ec;
  auto parent = std::filesystem::path(path).parent_path();
  // A bare file name such as "cloud.db" has an empty parent and skips the check. An error while
  // looking for the folder also makes exists() false, so it is reported like a missing folder.
  if (!parent.empty() && !std::filesystem::exists(parent, ec))
    throw sql::Error("the folder " + parent.string() +
                     " does not exist; make it, or name the cloud file's right folder");
  I.db.Open(path, 5000,
            {{"accounts", {"uid", "created_ms"}},
             {"providers", {"provider", "credential", "uid", "display", "salt", "hash", "iterations"}},
             {"documents", {"collection", "id", "json", "version", "writer"}},
             {"chat", {"seq", "url", "path", "msg_id", "json", "rev", "removed"}},
             {"rate_feedback", {"seq", "uid", "stars", "text", "time_ms"}}},
            vfs);
  // One transaction: a new file's tables and indexes are written once, not once a statement.
  I.db.Exec(
      "BEGIN IMMEDIATE;"
      "CREATE TABLE IF NOT EXISTS accounts (uid TEXT PRIMARY KEY, created_ms INTEGER NOT NULL);"
      "CREATE TABLE IF NOT EXISTS providers (provider TEXT NOT NULL, credential TEXT NOT NULL,"
      " uid TEXT NOT NULL REFERENCES accounts(uid), display TEXT NOT NULL DEFAULT '',"
      " salt BLOB, hash BLOB, iterations INTEGER, PRIMARY KEY (provider, credential), UNIQUE (uid, provider));"
      "CREATE TABLE IF NOT EXISTS documents (collection TEXT NOT NULL, id TEXT NOT NULL, json TEXT NOT NULL,"
      " version INTEGER NOT NULL, writer TEXT NOT NULL, PRIMARY KEY (collection, id)) WITHOUT ROWID;"
      "CREATE TABLE IF NOT EXISTS chat (seq INTEGER PRIMARY KEY AUTOINCREMENT, url TEXT NOT NULL,"
      " path TEXT NOT NULL, msg_id TEXT NOT NULL, json TEXT NOT NULL, rev INTEGER NOT NULL,"
      " removed INTEGER NOT NULL DEFAULT 0);"
      "CREATE INDEX IF NOT EXISTS chat_rev ON chat (url, path, rev);"
      "CREATE INDEX IF NOT EXISTS chat_id ON chat (url, path, msg_id);"
      "CREATE TABLE IF NOT EXISTS rate_feedback (seq INTEGER PRIMARY KEY AUTOINCREMENT, uid TEXT NOT NULL,"
      " stars INTEGER NOT NULL, text TEXT NOT NULL, time_ms INTEGER NOT NULL);"
      "COMMIT;");
  I.get.Prepare(I.db, "SELECT json, version, writer FROM documents WHERE collection = ?1 AND id = ?2");
  // A first write stores version 1 and each later write adds one, so three writes leave version 3.
  // Counting inside the statement means no caller has to read the version first. Deleting the
  // document drops its count, and the next write starts at 1 again.
  I.put.Prepare(I.db,
                "INSERT INTO documents (collection, id, json, version, writer) VALUES (?1, ?2, ?3, 1, ?4)"
                " ON CONFLICT (collection, id) DO UPDATE SET json = ?3, version = version + 1, writer = ?4");
  I.del.Prepare(I.db, "DELETE FROM documents WHERE collection = ?1 AND id = ?2");
  I.list.Prepare(I.db, "SELECT id, json FROM documents WHERE collection = ?1 ORDER BY id");
  I.chatAdd.Prepare(I.db, "INSERT INTO chat (url, path, msg_id, json, rev) VALUES (?1, ?2, ?3, ?4, ?5)");
  I.chatFind.Prepare(I.db, "SELECT seq, json FROM chat WHERE url = ?1 AND path = ?2 AND msg_id = ?3 AND removed = 0");
  I.chatSet.Prepare(I.db, "UPDATE chat SET json = ?2, rev = ?3, removed = ?4 WHERE seq = ?1");
  // The inner query takes the newest rows and the outer one turns them back to oldest first. With
  // seq 1 to 5 and a limit of 3 it picks 5, 4, 3 and returns 3, 4, 5.
  I.chatLatest.Prepare(I.db,
                       "SELECT seq, rev, removed, json FROM (SELECT * FROM chat WHERE url = ?1 AND path = ?2"
                       " AND removed = 0 ORDER BY seq DESC LIMIT ?3) ORDER BY seq");
  // Removed rows are not filtered out here, unlike in chatLatest, because a reader must learn that
  // a message it already shows is gone.
  I.chatChanges.Prepare(
      I.db, "SELECT seq, rev, removed, json FROM chat WHERE url = ?1 AND path = ?2 AND rev > ?3 ORDER BY rev");
  I.chatRev.Prepare(I.db, "SELECT COALESCE(MAX(rev), 0) FROM chat WHERE url = ?1 AND path = ?2");
  // Counted over all chats, not per url and path. If one chat ends at revision 7 and another at 9,
  // the next change in either gets 10, so a chat's own revisions rise but may have gaps.
  I.nextRev.Prepare(I.db, "SELECT COALESCE(MAX(rev), 0) + 1 FROM chat");
  I.dataVersion.Prepare(I.db, "PRAGMA data_version");
  // Set last, so open() is true only once every statement is ready.
  I.open = true;
}

void LocalCloud::Close() {
  auto& I = *impl_;
  // Makes a second Close, or one before any Open, do nothing; the destructor and Open both rely on
  // that.
  if (!I.open) return;
  // Statements go before the connection, since SQLite can't fully close a connection that still
  // has prepared statements.
  for (sql::Stmt* s : {&I.get, &I.put, &I.del, &I.list, &I.chatAdd, &I.chatFind, &I.chatSet, &I.chatLatest,
                       &I.chatChanges, &I.chatRev, &I.nextRev, &I.dataVersion})
    s->Finalize();
  I.db.Checkpoint();
  I.db.Close();
  I.open = false;
}

bool LocalCloud::open() const {
  return impl_->open;
}

std::optional<LocalCloud::Document> LocalCloud::Get(const std::string& collection, const std::string& id) {
  auto& s = impl_->get;
  s.Bind(1, collection).Bind(2, id);
  std::optional<Document> out;
  if (s.Step()) {
    Document d;
    // A stored document that can't be read is a failed read, never an empty document that an
    // upload would then write over.
    if (s.Bytes(0) > kMaxDocumentBytes) {
      std::string size = std::to_string(s.Bytes(0));
      // Reset before throwing, or the shared statement would stay on this row and keep its read
      // open.
      s.Reset();
      throw sql::Error("the stored document " + collection + "/" + id + " is " + size + " bytes, more than the " +
                       std::to_string(kMaxDocumentBytes) + " a document may hold");
    }
    // With exceptions turned off, bad text gives a discarded value instead of a throw, so the
    // statement can be reset first.
    d.data = nlohmann::json::parse(s.Text(0), nullptr, false);
    if (d.data.is_discarded()) {
      s.Reset();
      throw sql::Error("the stored document " + collection + "/" + id + " is not JSON");
    }
    d.version = s.Int(1);
    d.writer = s.Text(2);
    out = std::move(d);
  }
  s.Reset();
  return out;
}

void LocalCloud::Set(const std::string& collection, const std::string& id, const nlohmann::json& data,
                     const std::string& writer) {
  // The limit is on the serialized text in bytes, the same measure Get checks when reading back.
  std::string text = data.dump();
  if (text.size() > kMaxDocumentBytes)
    throw sql::Error("the document is " + std::to_string(text.size()) + " bytes, more than the " +
                     std::to_string(kMaxDocumentBytes) + " a document may hold");
  impl_->put.Bind(1, collection).Bind(2, id).Bind(3, text).Bind(4, writer).Run();
}

void LocalCloud::Merge(const std::string& collection, const std::string& id, const nlohmann::json& fields,
                       const std::string& writer) {
  // Read and write in one transaction, so a merge from another profile can't slip in between.
  sql::Transaction tx(impl_->db);
  auto cur = Get(collection, id);
  // A missing document, or one that isn't an object, starts from an empty object. Stored text that
  // isn't JSON makes Get throw, so the merge ends before it writes anything.
  nlohmann::json data = cur && cur->data.is_object() ? cur->data : nlohmann::json::object();
  // Only top-level keys are merged. Putting {"a":{"y":2}} over {"a":{"x":1},"b":3} gives
  // {"a":{"y":2},"b":3}: the old "a" is replaced whole.
  for (auto it = fields.begin(); it != fields.end(); ++it) data[it.key()] = it.value();
  Set(collection, id, data, writer);
  tx.Commit();
}

bool LocalCloud::Remove(const std::string& collection, const std::string& id, const std::string&) {
  impl_->del.Bind(1, collection).Bind(2, id).Run();
  // The count belongs to the connection's latest write, so it must be read right after the delete.
  // It is zero when no such document existed.
  return sqlite3_changes(impl_->db.get()) > 0;
}

std::vector<std::pair<std::string, nlohmann::json>> LocalCloud::List(const std::string& collection) {
  auto& s = impl_->list;
  s.Bind(1, collection);
  std::vector<std::pair<std::string, nlohmann::json>> out;
  while (s.Step()) {
    auto j = nlohmann::json::parse(s.Text(1), nullptr, false);
    // An unreadable document stays in the list under its id with an empty object, where Get would
    // throw; one bad row doesn't cost the caller the rest.
    out.emplace_back(s.Text(0), j.is_discarded() ? nlohmann::json::object() : std::move(j));
  }
  s.Reset();
  return out;
}

namespace {
// Runs a query that yields a single number, with parameters already bound, and gives 0 when there
// is no row.
int64_t One(sql::Stmt& s) {
  int64_t v = s.Step() ? s.Int(0) : 0;
  s.Reset();
  return v;
}
// Expects the columns seq, rev, removed, json in that order, as chatLatest and chatChanges select
// them. A row whose text isn't JSON is left out.
std::vector<LocalCloud::ChatMessage> Rows(sql::Stmt& s) {
  std::vector<LocalCloud::ChatMessage> out;
  while (s.Step()) {
    auto j = nlohmann::json::parse(s.Text(3), nullptr, false);
    if (!j.is_discarded()) out.push_back({s.Int(0), s.Int(1), s.Int(2) != 0, std::move(j)});
  }
  s.Reset();
  return out;
}
}  // namespace

nlohmann::json LocalCloud::PostChat(const std::string& url, const std::string& path, nlohmann::json message) {
  auto& I = *impl_;
  // The fields added below need an object, so a bare "hi" becomes {"value":"hi"}.
  if (!message.is_object()) message = nlohmann::json{{"value", std::move(message)}};
  // Push-style id: time first, so ids sort in sending order, then random bits.
  char head[24];
  // Padding to 13 digits keeps text order equal to number order: 999 is written 0000000000999 and
  // sorts before 1700000000000.
  std::snprintf(head, sizeof(head), "%013lld", static_cast<long long>(EventLog::NowUnixMs()));
  std::string id = std::string("-") + head + PasswordHash::Hex(PasswordHash::NewSalt(4));
  message["_id"] = id;
  if (!message.contains("timestamp")) message["timestamp"] = EventLog::NowText();
  message["path"] = path;
  sql::Transaction tx(I.db);
  // Read inside the transaction that inserts the row, so two profiles posting at once can't both
  // store the same revision.
  int64_t rev = One(I.nextRev);
  I.chatAdd.Bind(1, url).Bind(2, path).Bind(3, id).Bind(4, message.dump()).Bind(5, rev).Run();
  tx.Commit();
  return message;
}

bool LocalCloud::UpdateChat(const std::string& url, const std::string& path, const std::string& id,
                            const nlohmann::json& fields) {
  auto& I = *impl_;
  sql::Transaction tx(I.db);
  I.chatFind.Bind(1, url).Bind(2, path).Bind(3, id);
  if (!I.chatFind.Step()) {
    I.chatFind.Reset();
    return false;
  }
  int64_t seq = I.chatFind.Int(0);
  auto data = nlohmann::json::parse(I.chatFind.Text(1), nullptr, false);
  I.chatFind.Reset();
  if (!data.is_object()) data = nlohmann::json::object();
  // The id and path inside the JSON repeat the row's own columns, so an update may not change
  // them.
  for (auto it = fields.begin(); it != fields.end(); ++it)
    if (it.key() != "_id" && it.key() != "path") data[it.key()] = it.value();
  int64_t rev = One(I.nextRev);
  I.chatSet.Bind(1, seq).Bind(2, data.dump()).Bind(3, rev).Bind(4, int64_t{0}).Run();
  tx.Commit();
  return true;
}

bool LocalCloud::RemoveChat(const std::string& url, const std::string& path, const std::string& id) {
  auto& I = *impl_;
  sql::Transaction tx(I.db);
  I.chatFind.Bind(1, url).Bind(2, path).Bind(3, id);
  if (!I.chatFind.Step()) {
    I.chatFind.Reset();
    return false;
  }
  int64_t seq = I.chatFind.Int(0);
  std::string json = I.chatFind.Text(1);
  I.chatFind.Reset();
  int64_t rev = One(I.nextRev);
  // The text is kept and only the mark and revision change. The new revision is what brings the
  // removal into ChatChanges.
  I.chatSet.Bind(1, seq).Bind(2, json).Bind(3, rev).Bind(4, int64_t{1}).Run();
  tx.Commit();
  return true;
}

std::optional<nlohmann::json> LocalCloud::ChatGet(const std::string& url, const std::string& path,
                                                  const std::string& id) {
  auto& s = impl_->chatFind;
  s.Bind(1, url).Bind(2, path).Bind(3, id);
  std::optional<nlohmann::json> out;
  if (s.Step()) {
    auto j = nlohmann::json::parse(s.Text(1), nullptr, false);
    // A removed message isn't found at all, and one whose text isn't an object also comes back as
    // nothing.
    if (j.is_object()) out = std::move(j);
  }
  s.Reset();
  return out;
}

std::vector<LocalCloud::ChatMessage> LocalCloud::ChatLatest(const std::string& url, const std::string& path,
                                                            int32_t count) {
  // SQLite reads a negative LIMIT as no limit, so a negative count is raised to 0 and returns no
  // messages.
  impl_->chatLatest.Bind(1, url).Bind(2, path).Bind(3, static_cast<int64_t>(std::max(count, 0)));
  return Rows(impl_->chatLatest);
}

std::vector<LocalCloud::ChatMessage> LocalCloud::ChatChanges(const std::string& url, const std::string& path,
                                                             int64_t afterRev) {
  impl_->chatChanges.Bind(1, url).Bind(2, path).Bind(3, afterRev);
  return Rows(impl_->chatChanges);
}

int64_t LocalCloud::ChatRevision(const std::string& url, const std::string& path) {
  impl_->chatRev.Bind(1, url).Bind(2, path);
  return One(impl_->chatRev);
}

bool LocalCloud::HasAccount(const std::string& uid) {
  sql::Stmt s(db(), "SELECT 1 FROM accounts WHERE uid = ?1");
  s.Bind(1, uid);
  return s.Step();
}

// SQLite changes this number when another connection commits to the file, not for this
// connection's own writes. It means something only when compared with an earlier value from the
// same connection.
int64_t LocalCloud::DataVersion() {
  auto& s = impl_->dataVersion;
  int64_t v = s.Step() ? s.Int(0) : 0;
  s.Reset();
  return v;
}

sql::Db& LocalCloud::db() {
  return impl_->db;
}

}  // namespace native
