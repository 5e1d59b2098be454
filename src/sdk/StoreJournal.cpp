/*
 * Records what native store keys held before a change, so that Undo can restore them. Open
 * journals form a stack through outer_, with a static pointer to the innermost one. BeforeWrite
 * passes each coming write to that journal, which keeps the first value per key, and Undo replays
 * the notes backwards. Closing a journal without Undo leaves the writes in place.
 */
#include "sdk/StoreJournal.h"

#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"

namespace Torvel {

namespace {
StoreJournal*& Open() {
  static StoreJournal* open = nullptr;
  return open;
}
// A text no game value holds: a string read that answers it found a number (or nothing).
constexpr const char* kNotText = "\x01not-a-text\x01";
}  // namespace

StoreJournal::StoreJournal() : outer_(Open()) {
  Open() = this;
}
// Journals must close in the reverse order of opening, as scoped locals do; otherwise Open() would
// point at the wrong one.
StoreJournal::~StoreJournal() {
  Open() = outer_;
}

void StoreJournal::BeforeWrite(const std::string& collection, const std::string& key, Kind kind) {
  // Undo's own writes come back through here, and undoing_ keeps them from being noted as new
  // changes.
  if (StoreJournal* j = Open(); j && !j->undoing_) j->Note(collection, key, kind);
}

void StoreJournal::Note(const std::string& collection, const std::string& key, Kind kind) {
  auto id = std::make_pair(collection, key);
  // Later writes to the same key are skipped: the value to restore is the one from before the
  // first.
  if (before_.count(id)) return;
  NuvaSdkBase* sdk = NuvaSdk::Instance();
  if (!sdk) return;
  Before b;
  const bool plain = collection.empty();
  b.existed = plain ? sdk->MMContainsKey(key) : sdk->MMContainsKey2(collection, key);
  if (b.existed) {
    // The store isn't asked for a value's type, so a string read with an impossible default finds
    // out: getting kNotText back means the value isn't text.
    std::string text = plain ? sdk->MMGetStringValue(key, kNotText) : sdk->MMGetStringValue2(collection, key, kNotText);
    if (text != kNotText) {
      b.kind = Kind::String;
      b.text = std::move(text);
    } else {
      // A number about to be overwritten by a string gives no hint of its width, so it is noted as
      // Long, which holds either integer size.
      b.kind = kind == Kind::String ? Kind::Long : kind;
      b.number = plain ? sdk->MMGetLongValue(key, 0) : sdk->MMGetLongValue2(collection, key, 0);
    }
  }
  // The map takes a copy of id first, because the next line moves it away.
  before_.emplace(id, std::move(b));
  order_.push_back(std::move(id));
}

void StoreJournal::Undo() {
  NuvaSdkBase* sdk = NuvaSdk::Instance();
  // Without an SDK the notes are kept, so Undo can be called again later.
  if (!sdk) return;
  undoing_ = true;
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
    const auto& [collection, key] = *it;
    const Before& b = before_.at(*it);
    const bool plain = collection.empty();
    if (!b.existed) {
      plain ? sdk->MMRemoveKey(key) : sdk->MMRemoveKey2(collection, key);
      continue;
    }
    switch (b.kind) {
      case Kind::String:
        plain ? sdk->MMSetStringValue(key, b.text) : sdk->MMSetStringValue2(collection, key, b.text);
        break;
      case Kind::Int:
        plain ? sdk->MMSetIntValue(key, static_cast<int32_t>(b.number))
              : sdk->MMSetIntValue2(collection, key, static_cast<int32_t>(b.number));
        break;
      case Kind::Long:
        plain ? sdk->MMSetLongValue(key, b.number) : sdk->MMSetLongValue2(collection, key, b.number);
        break;
      case Kind::Bool:
        plain ? sdk->MMSetBoolValue(key, b.number != 0) : sdk->MMSetBoolValue2(collection, key, b.number != 0);
        break;
    }
  }
  undoing_ = false;
  before_.clear();
  order_.clear();
}

}  // namespace Torvel
