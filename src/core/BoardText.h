#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/CustomJSONObject.h"

// Small text helpers shared by the board's table readers and saves.
namespace BoardText {

// Splits at every separator, keeping empty parts ("a;" gives "a" and "").
std::vector<std::string> Split(std::string_view s, char sep);
// Decimal integer with optional sign and surrounding blanks, in range of 32 bits.
bool TryInt(std::string_view s, int32_t& out);
bool TryFloat(std::string_view s, float& out);
// true/false in any letter case.
bool TryBool(std::string_view s, bool& out);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
std::string ToLower(std::string_view s);
bool StartsWith(std::string_view s, std::string_view prefix);

// A table's text as the log may show it: control bytes as \xNN, cut after 60 characters.
std::string Printable(std::string_view s);

// The text form of a table cell or record value; empty for an absent node.
std::string TextOf(const Sorvex::Utils::JSONNode& n);
// The cell of a row, or null.
Sorvex::Utils::JSONNode Cell(const Sorvex::Utils::JSONNode& row, std::string_view column);
// The same cell read in place, for readers that go through every row of a table at start: the
// cell (null like Cell), its text (empty for none; `scratch` holds the text form of a cell that is
// no string), and whether its text is a whole number, without the text form of a number cell.
const Sorvex::Utils::CustomJSONObject* CellIn(const Sorvex::Utils::JSONNode& row, std::string_view column);
std::string_view TextIn(const Sorvex::Utils::CustomJSONObject* cell, std::string& scratch);
bool TryIntIn(const Sorvex::Utils::CustomJSONObject* cell, int32_t& out);
// The rows of a table whose root holds exactly one sheet, or null.
Sorvex::Utils::JSONDict* SheetRows(const Sorvex::Utils::JSONNode& table);

}  // namespace BoardText
