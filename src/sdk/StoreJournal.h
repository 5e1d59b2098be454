#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Torvel {

// While one is open, the native store's writers note each key's value before its first write, so
// a change of many parts that fails half-way can put the store back exactly as it was: keys that
// did not exist are removed again, the others get their own value back.
class StoreJournal {
 public:
  enum class Kind { String, Int, Long, Bool };

  StoreJournal();
  ~StoreJournal();
  StoreJournal(const StoreJournal&) = delete;
  StoreJournal& operator=(const StoreJournal&) = delete;

  // Writes every noted key back to what it was; the journal stays open and starts empty.
  void Undo();
  size_t touched() const { return order_.size(); }

  // Called by the native store's writers before a write or removal; `kind` is what the write
  // stores (a number's earlier kind is taken to be the kind the key is written with).
  static void BeforeWrite(const std::string& collection, const std::string& key, Kind kind);

 private:
  struct Before {
    bool existed = false;
    Kind kind = Kind::String;
    std::string text;
    long long number = 0;
  };
  void Note(const std::string& collection, const std::string& key, Kind kind);
  std::map<std::pair<std::string, std::string>, Before> before_;
  std::vector<std::pair<std::string, std::string>> order_;
  StoreJournal* outer_ = nullptr;
  bool undoing_ = false;
};

}  // namespace Torvel
