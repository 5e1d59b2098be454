#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/RewardBounds.h"
#include "engine/DateTime.h"

// The cloud copy of the player's whole progress: one document per account in "player_data", written
// whole. The record keeps the document's fields by key, in writing order; a field that holds nothing
// is null.
class PlayerFirestoreData {
 public:
  static constexpr const char* CollectionName = "player_data";
  static PlayerFirestoreData& Instance();
  // The time of the last cloud save known to this device; the minimum date while not known.
  static engine::DateTimeOffset& FirestoreDataDate();

  enum class Kind : int32_t { Text, Date, Int, Bool, Object };
  struct Key {
    const char* name;
    Kind kind;
  };
  // Every key in writing order: the 68 of the first format, then the later ones, which readers of
  // the first format ignore.
  static const std::vector<Key>& Keys();
  static constexpr size_t kFirstFormatKeys = 68;
  // Tutorial flags carried: document key and save key.
  static const std::vector<std::pair<const char*, const char*>>& TutorialFlags();

  nlohmann::ordered_json fields = nlohmann::ordered_json::object();

  // Fills the record from local state and returns its text; "" when it could not be built.
  std::string LocalToFirestoreJson();
  // Local state as a document, the record untouched; throws when a part can't be built.
  static nlohmann::ordered_json LocalDocument();
  // The purchases, by token, whose grants the local state holds: this device's own and those the
  // last applied copy held. The document keeps them under "purchase_tokens" (a JSON list as text).
  static constexpr const char* kPurchaseTokens = "purchase_tokens";
  static constexpr const char* kHeldPurchasesKey = "CloudSave_HeldPurchases";
  static nlohmann::json HeldPurchaseTokens();
  // The purchases this copy holds; none for a copy written before it said so.
  std::optional<std::set<std::string>> PurchaseTokens() const;
  // Applies every field the record has to local state and saves it; a missing field keeps the local
  // value. Throws when an import fails (the caller restores what was there).
  void FirestoreDataToLocalData() const;
  // An upload of this record completed.
  void OnSetFirestoreSuccess();

  // A document text as a record. Null, with the reason, when it does not read completely: larger
  // than a document may be, not a JSON object, or a known key holding a value of the wrong kind.
  // Its counters are put into the ranges the game reaches (see BoundCounters).
  static std::shared_ptr<PlayerFirestoreData> Parse(const std::string& text, std::string& error);

  // The largest document text read; the stand-in's cloud holds no larger one either.
  static constexpr size_t kMaxDocumentBytes = 1 << 20;
  // The most of each that play reaches; a cloud copy above is brought down to it.
  static constexpr int64_t kMaxCoins = RewardBounds::kMaxCoins, kMaxGems = RewardBounds::kMaxGems;
  static constexpr int64_t kMaxEnergy = RewardBounds::kMaxEnergy, kMaxExperience = RewardBounds::kMaxExperience;
  // Wallet amounts and experience into 0..their maximum, the experience level into 1..the level
  // that experience reaches in the level table, the order level into 0..the document's own main line
  // level (and the game's last); each change is logged, and a counter that is no number is taken out
  // so the local value stays.
  static void BoundCounters(nlohmann::ordered_json& j);

  bool Has(const std::string& key) const;
  std::string dataDate() const;
  bool needDownload() const;
  int32_t Experience() const;
  int32_t user_level() const;
  std::string app_version() const;

  // The document's date form; "" for the minimum date when `emptyWhenMin`.
  static std::string DateText(const engine::DateTimeOffset& d, bool emptyWhenMin = false);
  // The minimum date for a text that is empty or does not parse.
  static engine::DateTimeOffset ParseDate(const std::string& text);
};
