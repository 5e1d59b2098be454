// Sections:
//   reading - numbers, lenient structure and malformed texts
//   writing - escapes, unicode and control bytes
//   access - arrays, objects, conversions and clones
//   sizes and places - large objects, escapes at every place, long numbers, shipped tables
//   memory - kept trees and read maps

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/BoardText.h"
#include "core/CustomJSON.h"
#include "core/Exceptions.h"

// --- reading -------------------------------------------------------------------------------------

namespace {

using Sorvex::Utils::CustomJSON;
using Sorvex::Utils::CustomJSONException;
using Sorvex::Utils::CustomJSONObject;
using Sorvex::Utils::JSONDict;
using Sorvex::Utils::JSONNode;
using K = CustomJSONObject::Kind;

JSONNode P(const std::string& t) {
  return CustomJSON::Deserialize(t, true);
}
std::string W(const JSONNode& n, bool u = false) {
  return CustomJSON::Serialize(n, u);
}

TEST(CustomJSONTest, NumbersAreTypedByThePoint) {
  auto n = P(R"({"a": 1, "b": 2.5, "c": "x"})");
  ASSERT_TRUE(n && n->isDict());
  EXPECT_EQ((*n)["a"]->kind(), K::Long);
  EXPECT_EQ((*n)["b"]->kind(), K::Double);
  EXPECT_EQ((*n)["c"]->s(), "x");
  EXPECT_EQ(n->GetString("a"), "1");
  EXPECT_EQ(n->GetString("b"), "2.5");
  EXPECT_EQ(n->GetInt("b"), 2);
  EXPECT_EQ(P("[3.5]")->Get(0)->i(), 4);  // halves to even
  EXPECT_EQ(P("[-.5]")->Get(0)->d(), -0.5);
  EXPECT_EQ(P("[1.5e3]")->Get(0)->l(), 1500);
  EXPECT_EQ(P("[4.99]")->Get(0)->s(), "4.99");
  EXPECT_EQ(P("[2.0]")->Get(0)->s(), "2");
  EXPECT_EQ(P("[-9223372036854775808]")->Get(0)->l(), INT64_MIN);
}

TEST(CustomJSONTest, LenientStructure) {
  struct Case {
    const char* text;
    const char* written;
  };
  const Case cases[] = {
      {"[1 2,,3,]", "[1,2,3]"},
      {"[null]", "[null]"},
      {"# head\n{ // between\n \"a\":1, # x\n \"b\":[ /* one line\n 2]}", R"({"a":1,"b":[2]})"},
      {R"({"a":1,"a":2,"b":3})", R"({"a":2,"b":3})"},
      {R"({,"a":1,,})", R"({"a":1})"},
      {R"({"s":"abc)", "null"},  // no closing brace: the string runs to the end, object absent
      {R"(["abc)", "null"},
      {R"({"a":1)", "null"},
      {R"({"a":{"b":x},"c":1})", R"({"a":{"b":null},"c":1})"},  // bad word in a value: absent value
      {R"({"a" 1})", "null"},                                   // missing colon
      {R"([1,{"a" 2},3])", "[1,null,2,null,3]"},                // the parent reads on after the absent object
      {"[1,:2]", "null"},                                       // a colon where an element goes
      {R"({"q":"a\qb\/\u0041"})", R"({"q":"ab/A"})"},
      {"[true,false,null] tail ignored", "[true,false,null]"},
      {"}", "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(W(P(c.text)), c.written) << c.text;
}

TEST(CustomJSONTest, StringWithoutClosingQuoteEndsAtTheEnd) {
  auto n = P("\"abc");
  ASSERT_TRUE(n);
  EXPECT_EQ(n->s(), "abc");
}

TEST(CustomJSONTest, NumberWordsFailInBothModes) {
  for (const char* t : {"[12abc]", "[-]", "[1e]", "[99999999999999999999]", "[1#c\n]", "[1.5e]", "[.]"}) {
    EXPECT_ANY_THROW(CustomJSON::Deserialize(t, true)) << t;
    EXPECT_ANY_THROW(CustomJSON::Deserialize(t, false)) << t;
  }
  // Out of range is a parse error that says so, where it is.
  for (const char* t : {"[99999999999999999999]", "[1.0e400]"}) {
    try {
      CustomJSON::Deserialize(t, true);
      ADD_FAILURE() << t << " was read";
    } catch (const CustomJSONException& e) {
      EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }
  }
  // An exponent without a point is a real, so the writer's "1E-05" reads back.
  EXPECT_DOUBLE_EQ(CustomJSON::Deserialize("[1e5]", false)->Get(0)->d(), 100000.0);
  EXPECT_EQ(P("[1.0e-400]")->Get(0)->d(), 0.0);
  EXPECT_THROW(CustomJSON::Deserialize(R"(["\u12)", true), core::FormatException);
  EXPECT_THROW(CustomJSON::Deserialize(R"(["\u12G4"])", true), core::FormatException);
}

TEST(CustomJSONTest, MalformedWithoutOmitErrorNamesThePlace) {
  EXPECT_EQ(CustomJSON::Deserialize("", true), nullptr);
  EXPECT_EQ(CustomJSON::Deserialize("   ", true), nullptr);
  try {
    CustomJSON::Deserialize("", false);
    FAIL();
  } catch (const CustomJSONException& e) {
    EXPECT_STREQ(e.what(), "Invalid JSON: json string is null or empty.");
  }
  try {
    CustomJSON::Deserialize("{\"a\":1,\n \"b\" 2}", false);
    FAIL();
  } catch (const CustomJSONException& e) {
    EXPECT_STREQ(e.what(), "Invalid JSON: (2:5)  \"b\" 2}");
  }
  EXPECT_THROW(CustomJSON::Deserialize("   ", false), CustomJSONException);
  EXPECT_THROW(CustomJSON::Deserialize("[1,:2]", false), CustomJSONException);
  EXPECT_THROW(CustomJSON::Deserialize("[nope]", false), CustomJSONException);
}

TEST(CustomJSONTest, DeepNestingIsMalformedNotACrash) {
  std::string deep(100000, '[');
  EXPECT_EQ(CustomJSON::Deserialize(deep, true), nullptr);
  std::string ok = std::string(100, '[') + std::string(100, ']');
  EXPECT_EQ(W(P(ok)).size(), 200u);
}

// --- writing -------------------------------------------------------------------------------------

TEST(CustomJSONTest, WriterEscapesAndUnicode) {
  auto n = CustomJSONObject::CreateDict();
  n->Set("k", std::string("a\nb\"\\/"));
  n->Set("n", int64_t{3});
  EXPECT_EQ(W(n), R"({"k":"a\nb\"\\/","n":3})");
  auto e = CustomJSONObject::CreateList();
  e->Add(std::string("\xC3\xA9"));          // é
  e->Add(std::string("\xF0\x9F\x98\x80"));  // a character outside the basic plane
  EXPECT_EQ(W(e, true), R"(["\u00e9","\ud83d\ude00"])");
  EXPECT_EQ(W(e, false), "[\"\xC3\xA9\",\"\xF0\x9F\x98\x80\"]");
  EXPECT_EQ(P(W(e, true))->Get(1)->s(), "\xF0\x9F\x98\x80");
  // A lone surrogate survives a round trip.
  EXPECT_EQ(W(P(R"(["\ud800x"])"), true), R"(["\ud800x"])");
  // Reals as the platform writes them, doubles and floats alike, and read back as reals.
  EXPECT_EQ(W(P("[1.0e20, 1.5e-7, 0.0001, 1e-05]")), "[1E+20,1.5E-07,0.0001,1E-05]");
  auto reals = CustomJSONObject::CreateList();
  reals->Add(0.00001);
  reals->Add(0.00001f);
  EXPECT_EQ(W(reals), "[1E-05,1E-05]");
  auto again = P(W(reals));
  ASSERT_TRUE(again);
  EXPECT_DOUBLE_EQ(again->Get(0)->d(), 0.00001);
  EXPECT_EQ(W(again), "[1E-05,1E-05]");
  // A key with a stray byte stays apart from its correctly encoded twin after a round trip.
  auto twins = P("{\"\xC2\x96\":1,\"\x96\":2}");
  ASSERT_EQ(twins->count(), 2);
  auto back = P(W(twins, true));
  ASSERT_EQ(back->count(), 2);
  EXPECT_EQ(back->GetInt("\x96"), 2);
  EXPECT_EQ(back->GetInt("\xC2\x96"), 1);
}

// Whatever a string holds, both writers give JSON without a raw control byte, and reading the text
// back gives the string again, as a value and as a key.
TEST(CustomJSONTest, EveryStringIsWrittenAsJsonAndReadsBackTheSame) {
  std::vector<std::string> strings;
  for (int b = 0; b < 256; ++b) strings.push_back(std::string("a") + static_cast<char>(b) + "z");
  strings.push_back(std::string("\0\x01\x1f\x7f", 4));
  strings.push_back("\xED\xA0\x80\xED\xB0\x80");  // two lone halves of a pair, side by side
  strings.push_back("\xED\xA0\x80x\xED\xB0\x80");
  strings.push_back("\xED\xB0\x80\xED\xA0\x80");
  strings.push_back("\xF0\x9F\x98\x80\xED\xB0\x80");
  for (bool unicode : {false, true}) {
    for (const std::string& text : strings) {
      SCOPED_TRACE(testing::PrintToString(text) + (unicode ? " as \\u escapes" : " as it is"));
      auto doc = CustomJSONObject::CreateDict();
      doc->Set(text, text);
      const std::string written = W(doc, unicode);
      for (unsigned char c : written) EXPECT_GE(c, 0x20u) << written;
      auto back = P(written);
      ASSERT_TRUE(back && back->isDict());
      ASSERT_EQ(back->count(), 1);
      EXPECT_EQ(back->dict()->entries().front().first, text);
      EXPECT_EQ(back->dict()->entries().front().second->s(), text);
      // Plain ASCII, control bytes included, is JSON to a strict reader as well.
      if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        auto strict = nlohmann::json::parse(written, nullptr, false);
        ASSERT_FALSE(strict.is_discarded()) << written;
        EXPECT_EQ(strict.begin().key(), text);
        EXPECT_EQ(strict.begin().value(), text);
      }
    }
  }
}

// --- access --------------------------------------------------------------------------------------

// A cell read in place must say what its copied text says, whatever the cell holds.
TEST(CustomJSONTest, CellsReadInPlaceMatchTheirText) {
  const char* cells[] = {R"(7)",           R"(-12)", R"(2147483647)", R"(-2147483648)", R"(2147483648)",
                         R"(99999999999)", R"(3.0)", R"(2.5)",        R"("7")",         R"(" 7")",
                         R"("7a")",        R"("")",  R"(true)",       R"(null)",        R"({"a":1})"};
  for (const char* cell : cells) {
    JSONNode row = CustomJSON::Deserialize(std::string(R"({"c":)") + cell + "}", false);
    JSONNode copied = BoardText::Cell(row, "c");
    const CustomJSONObject* inPlace = BoardText::CellIn(row, "c");
    EXPECT_EQ(inPlace, copied.get()) << cell;
    std::string scratch;
    EXPECT_EQ(BoardText::TextIn(inPlace, scratch), BoardText::TextOf(copied)) << cell;
    int32_t fromText = -1, fromCell = -1;
    const bool textIsWhole = BoardText::TryInt(BoardText::TextOf(copied), fromText);
    EXPECT_EQ(BoardText::TryIntIn(inPlace, fromCell), textIsWhole) << cell;
    if (textIsWhole) EXPECT_EQ(fromCell, fromText) << cell;
  }
  EXPECT_EQ(BoardText::CellIn(CustomJSON::Deserialize(R"({"c":1})", false), "d"), nullptr);
  EXPECT_EQ(BoardText::CellIn(nullptr, "c"), nullptr);
}

TEST(CustomJSONTest, ArrayAndObjectAccess) {
  auto s = P(R"("str")");
  EXPECT_EQ(s->count(), -1);
  auto a = P("[1,2,3]");
  EXPECT_EQ((*a)[5], nullptr);
  EXPECT_EQ((*a)[-1], nullptr);
  a->Set(5, int64_t{9});
  EXPECT_EQ(a->count(), 6);
  EXPECT_EQ((*a)[3], nullptr);
  EXPECT_EQ((*a)[4], nullptr);
  a->Set(-1, int64_t{1});
  a->RemoveAt(10);
  a->RemoveAt(0);
  EXPECT_EQ(W(a), "[2,3,null,null,9]");
  EXPECT_THROW(a->Get("x"), core::InvalidOperationException);

  auto o = P(R"({"a":1,"nul":null,"t":"TRUE","x":"y"})");
  EXPECT_EQ(o->GetInt("missing", 7), 7);
  EXPECT_EQ(o->GetInt("nul", 7), 7);
  EXPECT_TRUE(o->GetBool("t"));
  EXPECT_THROW(o->GetInt("x"), core::FormatException);
  EXPECT_THROW((*o)["a"]->Get(0), core::InvalidOperationException);
  JSONNode got;
  EXPECT_FALSE(o->TryGet("nul", got));
  EXPECT_TRUE(o->TryGet("a", got));
  o->ChangeKeyName("a", "z");
  o->ChangeKeyName("nul", "w");  // absent: nothing
  o->Set("t", false);
  EXPECT_EQ(W(o), R"({"nul":null,"t":false,"x":"y","z":1})");
}

TEST(CustomJSONTest, ConversionsByStoredKind) {
  EXPECT_THROW(P("[3000000000]")->Get(0)->i(), core::OverflowException);
  EXPECT_THROW(P("[40000]")->Get(0)->si(), core::OverflowException);
  EXPECT_EQ(P(R"([" -12 "])")->Get(0)->i(), -12);
  EXPECT_EQ(P(R"(["1.5e2"])")->Get(0)->d(), 150.0);
  EXPECT_EQ(P("[2.5]")->Get(0)->l(), 2);
  EXPECT_TRUE(P("[0.1]")->Get(0)->b());
  EXPECT_EQ(P("[true]")->Get(0)->i(), 1);
  EXPECT_EQ(P("[true]")->Get(0)->s(), "True");
  EXPECT_THROW(P("[[1]]")->Get(0)->i(), core::InvalidCastException);
  EXPECT_THROW(P(R"(["yes"])")->Get(0)->b(), core::FormatException);
  EXPECT_EQ(CustomJSONObject().i(), 0);
  EXPECT_EQ(CustomJSONObject(int32_t{5}).s(), "5");
}

TEST(CustomJSONTest, CloneEqualityAndIdentity) {
  auto o = P(R"({"d":2.0,"s":[1]})");
  auto c = o->Clone();
  EXPECT_EQ((*c)["d"]->kind(), K::Long);
  EXPECT_EQ((*c)["d"]->l(), 2);
  EXPECT_FALSE(CustomJSONObject::Same(o, c));
  EXPECT_FALSE(o->Equals(c));  // containers by identity
  EXPECT_TRUE(P("[1]")->Get(0)->Equals(P("[1]")->Get(0)));
  EXPECT_FALSE(P("[1]")->Get(0)->Equals(P("[1.0]")->Get(0)));
  EXPECT_TRUE(CustomJSONObject().Equals(nullptr));
  auto shared = std::make_shared<CustomJSONObject>(o->dictPtr());
  EXPECT_TRUE(CustomJSONObject::Same(o, shared));
  auto plain = (*o)["d"]->Clone();
  EXPECT_TRUE(plain->Equals((*o)["d"]));
  EXPECT_EQ(o->ToString(), R"({"d":2,"s":[1]})");
}

// --- sizes and places ----------------------------------------------------------------------------

TEST(CustomJSONTest, LargeObjectsKeepOrderAndLookUpAfterRemoval) {
  auto o = CustomJSONObject::CreateDict();
  for (int k = 0; k < 100; ++k) o->Set("k" + std::to_string(k), int64_t{k});
  o->Set("k5", int64_t{500});
  o->Remove("k0");
  o->Set("k0", int64_t{0});
  EXPECT_EQ(o->count(), 100);
  EXPECT_EQ(o->dict()->entries().front().first, "k1");
  EXPECT_EQ(o->dict()->entries().back().first, "k0");
  EXPECT_EQ(o->GetInt("k5"), 500);
  EXPECT_EQ(o->GetInt("k99"), 99);
  EXPECT_EQ(o->Get("nope"), nullptr);
}

// Objects of every size, names repeated early, late or all twice: members keep the place of a
// name's first appearance with its last value, and each name is found (large objects index
// themselves when first searched).
TEST(CustomJSONTest, ObjectsOfEverySizeKeepFirstPlacesAndLastValues) {
  struct Case {
    int members;
    std::vector<std::pair<int, int>> repeats;  // (member repeated, after which member)
  };
  const Case cases[] = {
      {1, {{0, 0}}},
      {5, {{0, 4}, {2, 3}}},
      {15, {{14, 14}}},
      {16, {{0, 15}}},
      {17, {{3, 16}}},
      {31, {{30, 30}, {0, 30}}},
      {32, {{31, 31}}},
      {33, {{32, 32}, {1, 32}}},
      {64, {{10, 63}}},
      {65, {{64, 64}}},
      {200, {{0, 199}, {100, 150}, {199, 199}}},
  };
  for (const Case& c : cases) {
    std::vector<int64_t> last(c.members);
    std::string text = "{";
    int64_t value = 0;
    for (int m = 0; m < c.members; ++m) {
      text += "\"name" + std::to_string(m) + (m % 3 ? "_longer_than_sso\"" : "\"") + ":" + std::to_string(value) + ",";
      last[m] = value++;
      for (auto [repeated, after] : c.repeats)
        if (after == m) {
          text += "\"name" + std::to_string(repeated) + (repeated % 3 ? "_longer_than_sso\"" : "\"") + ":" +
                  std::to_string(value) + ",";
          last[repeated] = value++;
        }
    }
    text += "}";
    auto n = P(text);
    ASSERT_TRUE(n && n->isDict()) << c.members;
    ASSERT_EQ(n->count(), c.members);
    int m = 0;
    for (const auto& [name, node] : *n->dict()) {
      EXPECT_EQ(name, "name" + std::to_string(m) + (m % 3 ? "_longer_than_sso" : "")) << c.members;
      EXPECT_EQ(node->l(), last[m]) << c.members << " member " << m;
      ++m;
    }
    for (int k = 0; k < c.members; ++k)
      EXPECT_EQ(n->GetLong("name" + std::to_string(k) + (k % 3 ? "_longer_than_sso" : ""), -1), last[k]) << c.members;
    EXPECT_EQ(n->Get("name"), nullptr);
    // Changed after reading, it still finds every name.
    n->Remove("name0");
    n->Set("added", int64_t{-2});
    EXPECT_EQ(n->GetLong("added", -1), -2);
    EXPECT_EQ(n->Get("name0"), nullptr);
    if (c.members > 1)
      EXPECT_EQ(
          n->GetLong("name" + std::to_string(c.members - 1) + ((c.members - 1) % 3 ? "_longer_than_sso" : ""), -1),
          last.back());
  }
}

// Escapes and the closing quote at every place of a text, across the 16-byte steps the reader
// takes, and texts that stop without a closing quote.
TEST(CustomJSONTest, StringsReadTheSameWhereverTheirEscapesFall) {
  for (size_t length = 0; length <= 40; ++length) {
    const std::string plain(length, 'a');
    EXPECT_EQ(P("[\"" + plain + "\"]")->Get(0)->s(), plain) << length;
    EXPECT_EQ(P("\"" + plain)->s(), plain) << "unclosed " << length;
    for (size_t at = 0; at < length; ++at) {
      std::string text = plain, read = plain;
      text.replace(at, 1, "\\\"");
      read[at] = '"';
      EXPECT_EQ(P("{\"k\":\"" + text + "\"}")->GetString("k"), read) << length << " at " << at;
      std::string tab = plain;
      tab.replace(at, 1, "\\t");
      read[at] = '\t';
      EXPECT_EQ(P("[\"" + tab + "\"]")->Get(0)->s(), read) << length << " at " << at;
    }
  }
  EXPECT_EQ(P("{\"a\\\\\":1}")->GetInt("a\\"), 1);  // a name that ends in an escaped backslash
}

TEST(CustomJSONTest, WholeNumbersOfEveryLengthReadExactly) {
  struct Case {
    const char* text;
    int64_t value;
  };
  const Case cases[] = {
      {"0", 0},
      {"-0", 0},
      {"007", 7},
      {"-42", -42},
      {"123456789012345678", 123456789012345678},
      {"-123456789012345678", -123456789012345678},
      {"999999999999999999", 999999999999999999},
      {"1234567890123456789", 1234567890123456789},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
  };
  for (const Case& c : cases) {
    for (const std::string& text : {"[" + std::string(c.text) + "]", "{\"n\": " + std::string(c.text) + "}",
                                    "[" + std::string(c.text) + " ,1]", std::string(c.text)}) {
      auto n = P(text);
      ASSERT_TRUE(n) << text;
      const JSONNode& v = n->isList() ? n->Get(0) : n->isDict() ? (*n)["n"] : n;
      ASSERT_TRUE(v) << text;
      EXPECT_EQ(v->kind(), K::Long) << text;
      EXPECT_EQ(v->l(), c.value) << text;
    }
  }
  EXPECT_ANY_THROW(P("[9223372036854775808]"));
  EXPECT_ANY_THROW(P("[12345678901234567890123]"));
  EXPECT_ANY_THROW(P("[123x]"));
}

// Every shipped table reads as a strict reader reads it: the same members in the same places
// (first appearance) with the same values.
TEST(CustomJSONTest, EveryShippedTableReadsAsAStrictReaderReadsIt) {
  int tables = 0;
  for (const auto& e : std::filesystem::directory_iterator(std::string(KASTEL_TESTS_DIR) + "/../assets/config")) {
    if (e.path().extension() != ".json") continue;
    std::ifstream f(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string text = ss.str();
    auto strict = nlohmann::ordered_json::parse(text, nullptr, false);
    ASSERT_FALSE(strict.is_discarded()) << e.path();
    EXPECT_EQ(W(P(text)), strict.dump()) << e.path();
    ++tables;
  }
  EXPECT_GT(tables, 0);
}

// --- memory --------------------------------------------------------------------------------------

// Trees made and dropped in any order, and on another thread: the reader reuses the memory of
// trees that are gone, never of one still held, so every kept tree still reads as its text.
TEST(CustomJSONTest, KeptTreesStayWholeWhileOthersComeAndGo) {
  auto text = [](int k) {
    std::string t = "{";
    for (int m = 0; m < 40 + k * 11; ++m)
      t += "\"m" + std::to_string(m) + "\":[" + std::to_string(k) + ",\"v" + std::to_string(m * k) + "\"],";
    t.back() = '}';
    return t;
  };
  std::vector<std::pair<int, JSONNode>> kept;
  for (int k = 0; k < 60; ++k) {
    kept.emplace_back(k, P(text(k)));
    // Drop every third tree at once and every fourth a little later.
    if (k % 3 == 0) kept.pop_back();
    if (k % 4 == 0 && kept.size() > 2) kept.erase(kept.begin() + 1);
  }
  JSONNode fromThread;
  std::thread([&] { fromThread = P(text(61)); }).join();
  for (int k = 62; k < 70; ++k) P(text(k));
  auto reference = [&](int k) { return nlohmann::ordered_json::parse(text(k)).dump(); };
  for (const auto& [k, tree] : kept) EXPECT_EQ(W(tree), reference(k)) << k;
  EXPECT_EQ(W(fromThread), reference(61));
  fromThread.reset();
  for (const auto& [k, tree] : kept) EXPECT_EQ(tree->count(), 40 + k * 11) << k;
}

// A read map's member list lives with the text it came from: changed, copied, moved or swapped
// out, it must stay whole after the rest of that text's tree is gone, and a map built by code must
// stay whole after trading members with a read one.
TEST(CustomJSONTest, ReadMapsStayWholeWhenChangedOrMovedOutOfTheirText) {
  auto text = [](int members) {
    std::string t = "{";
    for (int m = 0; m < members; ++m) t += "\"k" + std::to_string(m) + "\":" + std::to_string(m) + ",";
    t.back() = '}';
    return t;
  };
  auto names = [](const JSONDict& d) {
    std::string out;
    for (const auto& [k, v] : d) out += k + "=" + (v ? v->s() : "null") + ";";
    return out;
  };
  struct Case {
    const char* what;
    int members;
    std::function<JSONDict(JSONDict&)> take;  // what is kept of the read map
  };
  const Case cases[] = {
      {"grown past its room", 3,
       [](JSONDict& d) {
         for (int m = 3; m < 40; ++m) d.Set("k" + std::to_string(m), CustomJSONObject::Wrap(static_cast<int64_t>(m)));
         return JSONDict(d);
       }},
      {"copied", 20, [](JSONDict& d) { return JSONDict(d); }},
      {"moved out", 20, [](JSONDict& d) { return JSONDict(std::move(d)); }},
      {"moved into a built map", 5,
       [](JSONDict& d) {
         JSONDict built;
         built.Set("own", CustomJSONObject::Wrap(std::string("x")));
         built = std::move(d);
         return built;
       }},
      {"swapped with a built map", 5,
       [](JSONDict& d) {
         JSONDict built;
         built.Set("own", CustomJSONObject::Wrap(std::string("x")));
         std::swap(built, d);
         d.Set("after", CustomJSONObject::Wrap(std::string("y")));  // the built members, now read-backed
         JSONDict both = std::move(built);
         for (const auto& [k, v] : d) both.Set(k, v);
         return both;
       }},
      {"members removed, then added", 30,
       [](JSONDict& d) {
         for (int m = 0; m < 30; m += 2) d.Remove("k" + std::to_string(m));
         for (int m = 30; m < 50; ++m) d.Set("k" + std::to_string(m), CustomJSONObject::Wrap(static_cast<int64_t>(m)));
         return std::move(d);
       }},
  };
  for (const auto& c : cases) {
    // The expected members, worked out on a map built by code.
    JSONDict model;
    for (int m = 0; m < c.members; ++m)
      model.Set("k" + std::to_string(m), CustomJSONObject::Wrap(static_cast<int64_t>(m)));
    const std::string expected = names(c.take(model));
    JSONDict kept;
    {
      JSONNode tree = P(text(c.members));
      ASSERT_TRUE(tree && tree->isDict()) << c.what;
      kept = c.take(*tree->dict());
      // Other texts come and go meanwhile, reusing the freed memory.
      for (int k = 0; k < 5; ++k) P(text(60 + k));
    }
    for (int k = 0; k < 5; ++k) P(text(60 + k));
    EXPECT_EQ(names(kept), expected) << c.what;
    for (const auto& [k, v] : kept) EXPECT_EQ(kept.Find(k) ? *kept.Find(k) : nullptr, v) << c.what << " " << k;
  }
}

}  // namespace
