/*
 * Reads table cells and plain text without throwing on a missing cell: absent or null nodes become
 * null or empty text, and failed parses return false. The cell readers come in two forms, one
 * sharing ownership of the node and one borrowing it. The borrowing form chains from CellIn to
 * TextIn or TryIntIn.
 */
#include "core/BoardText.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "core/NumberText.h"

using Sorvex::Utils::JSONNode;

namespace BoardText {

// Empty input gives one empty part, so the result is never empty.
std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t p = s.find(sep, start);
    if (p == std::string_view::npos) {
      parts.emplace_back(s.substr(start));
      break;
    }
    parts.emplace_back(s.substr(start, p - start));
    start = p + 1;
  }
  return parts;
}

bool TryInt(std::string_view s, int32_t& out) {
  return core::NumberText::TryParseInt32(s, out);
}

bool TryFloat(std::string_view s, float& out) {
  return core::NumberText::TryParseFloat(s, out);
}

// Leaves `out` untouched when the text is neither word.
bool TryBool(std::string_view s, bool& out) {
  std::string_view t = core::NumberText::Trim(s);
  if (EqualsIgnoreCase(t, "true")) {
    out = true;
    return true;
  }
  if (EqualsIgnoreCase(t, "false")) {
    out = false;
    return true;
  }
  return false;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The cast matters: tolower is undefined for negative char values other than EOF.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string ToLower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  // substr clamps to the length of `s`, so a text shorter than the prefix simply compares unequal.
  return s.substr(0, prefix.size()) == prefix;
}

std::string Printable(std::string_view s) {
  std::string out;
  // The limit counts input bytes, so 60 control bytes print as 240 characters before the dots.
  for (size_t i = 0; i < s.size() && i < 60; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7f) {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (s.size() > 60) out += "...";
  return out;
}

std::string TextOf(const JSONNode& n) {
  return n && !n->isNull() ? n->s() : std::string();
}

JSONNode Cell(const JSONNode& row, std::string_view column) {
  if (!row || !row->isDict()) return nullptr;
  const JSONNode* slot = row->dict()->Find(column);
  if (!slot || !*slot || (*slot)->isNull()) return nullptr;
  return *slot;
}

// The pointer is borrowed and takes no reference; it is good only while the row keeps that cell.
const Sorvex::Utils::CustomJSONObject* CellIn(const JSONNode& row, std::string_view column) {
  if (!row || !row->isDict()) return nullptr;
  const JSONNode* slot = row->dict()->Find(column);
  return slot && *slot && !(*slot)->isNull() ? slot->get() : nullptr;
}

// The view points into the cell or into `scratch`, so both must outlive it unchanged.
std::string_view TextIn(const Sorvex::Utils::CustomJSONObject* cell, std::string& scratch) {
  if (!cell) return {};
  if (cell->isString()) return cell->rawString();
  scratch = cell->s();
  return scratch;
}

bool TryIntIn(const Sorvex::Utils::CustomJSONObject* cell, int32_t& out) {
  using Kind = Sorvex::Utils::CustomJSONObject::Kind;
  // A number outside 32 bits, such as 3000000000, skips this shortcut and is refused by the text
  // parse below.
  if (cell && cell->kind() == Kind::Long && cell->l() >= INT32_MIN && cell->l() <= INT32_MAX) {
    out = static_cast<int32_t>(cell->l());
    return true;
  }
  std::string scratch;
  return TryInt(TextIn(cell, scratch), out);
}

Sorvex::Utils::JSONDict* SheetRows(const JSONNode& table) {
  // The size check also guarantees that begin() below has an entry to read.
  if (!table || !table->isDict() || table->dict()->size() != 1) return nullptr;
  const JSONNode& sheet = table->dict()->begin()->second;
  if (!sheet || !sheet->isDict()) return nullptr;
  return sheet->dict();
}

}  // namespace BoardText
