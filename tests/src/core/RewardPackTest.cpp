/*
 * Pins down the text and JSON forms of reward packs and their containers, mostly through tables of
 * input and expected output. A pack is written as name, count, source and target, with empty
 * trailing parts left off; a container writes its source and target, a colon, and its packs joined
 * by semicolons. A container stamps its source and target onto the packs it holds, but a pack's
 * own values win over the stamps. Unreadable text gives an empty pack or container, while JSON
 * values of the wrong kind throw.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "core/RewardPack.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// One row: the text to read, the fields expected from it and the text written back. A num of 0
// marks an invalid row, as the test expects validity exactly when num is above 0.
struct PackTextCase {
  std::string text;
  std::string name;
  int num;
  std::string source;
  std::string target;
  std::string written;  // what ToString gives back
};

// Blanks around the number and a leading plus are accepted and lost on writing, while blanks in
// the name are kept. A fifth part is dropped. 2147483647 is the largest count; one more no longer
// fits an int and makes the whole text invalid.
TEST(RewardPackTest, PackTextsReadAndWriteBack) {
  const std::vector<PackTextCase> cases = {
      {"gems,10", "gems", 10, "", "", "gems,10"},
      {"gems,10,mail", "gems", 10, "mail", "", "gems,10,mail"},
      {"gems,10,,t1", "gems", 10, "", "t1", "gems,10,,t1"},
      {"gems,10,mail,t1,x", "gems", 10, "mail", "t1", "gems,10,mail,t1"},
      {"gems, 10", "gems", 10, "", "", "gems,10"},
      {"gems,10 ", "gems", 10, "", "", "gems,10"},
      {"gems,+7", "gems", 7, "", "", "gems,7"},
      {" gems ,2", " gems ", 2, "", "", " gems ,2"},
      {"gems,2147483647", "gems", 2147483647, "", "", "gems,2147483647"},
      // Everything below is invalid and reads as the empty pack.
      {"gems,2147483648", "", 0, "", "", ",0"},
      {"gems,0", "", 0, "", "", ",0"},
      {"gems,-3", "", 0, "", "", ",0"},
      {"gems,ten", "", 0, "", "", ",0"},
      {"gems,1.5", "", 0, "", "", ",0"},
      {"gems,", "", 0, "", "", ",0"},
      {"gems", "", 0, "", "", ",0"},
      {",5", "", 0, "", "", ",0"},
      {",5,mail,t1", "", 0, "", "", ",0"},
      {"", "", 0, "", "", ",0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto pack = RewardPack::ToReward(c.text);
    // Invalid text still gives an object, an empty pack rather than a null pointer.
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->Name(), c.name);
    EXPECT_EQ(pack->Num, c.num);
    EXPECT_EQ(pack->Source(), c.source);
    EXPECT_EQ(pack->Target(), c.target);
    EXPECT_EQ(pack->IsValid(), c.num > 0);
    EXPECT_EQ(pack->ToString(), c.written);
  }
}

TEST(RewardPackTest, NegativeCountsAreWrittenButNeverValid) {
  // The missing source is written as an empty part, so that the target stays in fourth place.
  RewardPack pack("coins", -4, std::nullopt, "t");
  EXPECT_FALSE(pack.IsValid());
  EXPECT_EQ(pack.ToString(), "coins,-4,,t");
  // A positive count is not enough: without a name the pack is invalid, and Name() reads as an
  // empty string.
  RewardPack unnamed(std::nullopt, 3);
  EXPECT_FALSE(unnamed.IsValid());
  EXPECT_EQ(unnamed.Name(), "");
}

// One row for a whole container; packs holds the written form of each pack that is kept, so stamps
// taken from the container show in it.
struct ContainerTextCase {
  std::string text;
  std::string source;
  std::string target;
  std::vector<std::string> packs;
  std::string written;
};

// The part before the colon is split at commas, and a third piece is ignored. Text with no colon,
// two colons or nothing after the colon reads as an empty container, which is why "mail,:" loses
// its source. In "a,b:gems,10,own;coins,5,,t2" the first pack keeps own and takes b, and the
// second takes a and keeps t2.
TEST(RewardPackTest, ContainerTextsReadAndWriteBack) {
  const std::vector<ContainerTextCase> cases = {
      {"a,b:gems,10;;coins,5", "a", "b", {"gems,10,a,b", "coins,5,a,b"}, "a,b:gems,10,a,b;coins,5,a,b"},
      {"mail,:gems,10", "mail", "", {"gems,10,mail"}, "mail,:gems,10,mail"},
      {":gems,10", "", "", {"gems,10"}, ",:gems,10"},
      {"mail:gems,10", "mail", "", {"gems,10,mail"}, "mail,:gems,10,mail"},
      {"a,b,c:gems,10", "a", "b", {"gems,10,a,b"}, "a,b:gems,10,a,b"},
      // A pack's own source and target beat the container's stamps.
      {"a,b:gems,10,own;coins,5,,t2", "a", "b", {"gems,10,own,b", "coins,5,a,t2"}, "a,b:gems,10,own,b;coins,5,a,t2"},
      // Equal names stay two entries; invalid pieces drop out.
      {":gems,1;gems,2;gems,0;x", "", "", {"gems,1", "gems,2"}, ",:gems,1;gems,2"},
      {"gems,10;coins,5", "", "", {}, ",:"},
      {"mail,:", "", "", {}, ",:"},
      {"x:y:gems,10", "", "", {}, ",:"},
      {"", "", "", {}, ",:"},
      {":", "", "", {}, ",:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto container = RewardPackContainer::ToContainer(c.text);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->Source.value_or(""), c.source);
    EXPECT_EQ(container->Target.value_or(""), c.target);
    std::vector<std::string> packs;
    for (const auto& p : container->Rewards()) packs.push_back(p->ToString());
    EXPECT_EQ(packs, c.packs);
    EXPECT_EQ(container->Count(), static_cast<int>(c.packs.size()));
    // The packs are written with their stamps included. On the next read those count as the packs'
    // own values, yet the text comes out the same.
    EXPECT_EQ(container->ToString(), c.written);
    // What a container writes reads back to the same text.
    EXPECT_EQ(RewardPackContainer::ToContainer(container->ToString())->ToString(), c.written);
  }
}

// Packs are shared, not copied: adding one writes the container's stamps into the caller's object,
// so the last container to stamp it decides what the other one writes too.
TEST(RewardPackTest, ContainersStampTheCallersPackInPlace) {
  RewardPackContainer empty;
  EXPECT_EQ(empty.ToString(), ",:");
  // A container built by hand keeps its source while empty, unlike one read from the text
  // "mail,:".
  RewardPackContainer mail("mail", std::nullopt);
  EXPECT_EQ(mail.ToString(), "mail,:");

  auto shared = std::make_shared<RewardPack>("gems", 5);
  RewardPackContainer first("first", "t1");
  RewardPackContainer second("second", std::nullopt);
  first.AddReward(shared);
  EXPECT_EQ(shared->Source(), "first");
  second.AddReward(shared);
  EXPECT_EQ(shared->Source(), "second");
  // The second container has no target, and its stamp clears the t1 left by the first.
  EXPECT_EQ(shared->Target(), "");
  // The header shows the first container's own values, but the pack shows the second's source,
  // because both hold the same object.
  EXPECT_EQ(first.ToString(), "first,t1:gems,5,second");

  // Re-stamping reaches packs already held.
  first.SetSourceAndTarget("again", std::nullopt);
  EXPECT_EQ(shared->ToString(), "gems,5,again");

  // Own values set through the setter win; container stamps set by hand are kept as given.
  shared->SetSourceAndTarget("own", std::nullopt, false);
  EXPECT_EQ(shared->ToString(), "gems,5,own");
  // With false the call sets the pack's own values, with true the stamps. Emptying the own values
  // lets the stamps show again.
  shared->SetSourceAndTarget(std::nullopt, std::nullopt, false);
  shared->SetSourceAndTarget("stamp", "tt", true);
  EXPECT_EQ(shared->ToString(), "gems,5,stamp,tt");

  // A pack with a count of 0 is dropped without an error, so Count stays at 1, while a null
  // pointer throws.
  first.AddReward(std::make_shared<RewardPack>("coins", 0));
  EXPECT_EQ(first.Count(), 1);
  EXPECT_THROW(first.AddReward(nullptr), core::ArgumentException);
}

TEST(RewardPackTest, PackObjectsKeepMemberOrderAndFallBackToStamps) {
  RewardPackContainer box("inappmessage", std::nullopt);
  auto own = std::make_shared<RewardPack>("gems", 50, std::nullopt, "t");
  box.AddReward(own);
  box.AddReward(std::make_shared<RewardPack>("coins", 100));
  // Compared as text so that member order counts. The first pack has no source of its own and
  // shows the stamp; the second has no target from either place, so that member is left out rather
  // than written empty.
  EXPECT_EQ(RewardPackContainer::ContainerToJArray(&box).dump(),
            R"([{"name":"gems","num":50,"source":"inappmessage","target":"t"},{"name":"coins","num":100,)"
            R"("source":"inappmessage"}])");
  EXPECT_EQ(RewardPack::PackToJObject(nullptr).dump(), "null");
  EXPECT_EQ(RewardPackContainer::ContainerToJArray(nullptr).dump(), "null");
  // The cast gives the null a definite pointer type. A null container writes as JSON null, an
  // empty one as an empty array.
  EXPECT_EQ(RewardPackContainerJsonConverter::WriteJson(static_cast<RewardPackContainer*>(nullptr)).dump(), "null");
  RewardPackContainer none;
  EXPECT_EQ(RewardPackContainerJsonConverter::WriteJson(&none).dump(), "[]");
}

// One row: a JSON text and either the packs it gives or, with throws set, the demand that reading
// fails; packs is then not looked at.
struct ArrayCase {
  std::string json;
  std::vector<std::string> packs;  // with the container source "mail"
  bool throws;
};

// A missing num counts as 1, a text num must be a whole number, and halves round to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4. Entries that are null, have no name under the exact key
// "name", or have a count below 1 are skipped. Values of the wrong kind throw, as do "1.5", "ten"
// and 4294967296, which does not fit an int.
TEST(RewardPackTest, ArraysReadWithTheCallersSource) {
  const std::vector<ArrayCase> cases = {
      {R"([{"name":"gems"}])", {"gems,1,mail"}, false},
      {R"([{"name":"gems","num":"12"}])", {"gems,12,mail"}, false},
      {R"([{"name":"gems","num":" -2"}])", {}, false},
      {R"([{"name":"gems","num":2.5}])", {"gems,2,mail"}, false},
      {R"([{"name":"gems","num":3.5}])", {"gems,4,mail"}, false},
      {R"([{"name":7,"num":1}])", {"7,1,mail"}, false},
      {R"([{"name":null,"num":1}])", {}, false},
      {R"([{"name":"gems","num":3,"source":"SignIn","target":"t"}])", {"gems,3,SignIn,t"}, false},
      {R"([{"name":"gems","num":0},{"num":5},null,{"Name":"coins"}])", {}, false},
      {R"([null,{"name":"a","num":1},{"name":"a","num":1}])", {"a,1,mail", "a,1,mail"}, false},
      {R"([])", {}, false},
      {R"(["gems,1"])", {}, true},
      {R"([[]])", {}, true},
      {R"([{"name":"gems","num":null}])", {}, true},
      {R"([{"name":"gems","num":"ten"}])", {}, true},
      {R"([{"name":"gems","num":"1.5"}])", {}, true},
      {R"([{"name":"gems","num":4294967296}])", {}, true},
      {R"([{"name":"gems","num":{}}])", {}, true},
      {R"([{"name":{},"num":1}])", {}, true},
      {R"({"name":"gems"})", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // Each row is read from both JSON types: json sorts members by name and ordered_json keeps
    // them as written, and the packs must not depend on that.
    for (int kind = 0; kind < 2; ++kind) {
      std::shared_ptr<RewardPackContainer> container;
      auto read = [&] {
        container = kind == 0
                        ? RewardPackContainer::JArrayToContainer(json::parse(c.json), "mail", std::nullopt)
                        : RewardPackContainer::JArrayToContainer(ordered_json::parse(c.json), "mail", std::nullopt);
      };
      if (c.throws) {
        // The texts in the table are all well-formed JSON, so a throw comes from the reader and
        // not from parse.
        EXPECT_ANY_THROW(read());
        continue;
      }
      read();
      ASSERT_NE(container, nullptr);
      std::vector<std::string> packs;
      for (const auto& p : container->Rewards()) packs.push_back(p->ToString());
      EXPECT_EQ(packs, c.packs);
    }
  }
  // JSON null gives no container, and a null or empty object gives no pack, so callers have to
  // test the pointer.
  EXPECT_EQ(RewardPackContainer::JArrayToContainer(json(nullptr), "mail", std::nullopt), nullptr);
  EXPECT_EQ(RewardPack::JObjectToPack(json(nullptr)), nullptr);
  EXPECT_EQ(RewardPack::JObjectToPack(json::object()), nullptr);
  // The object reader leaves validity to the container.
  auto zero = RewardPack::JObjectToPack(json::parse(R"({"name":"gems","num":0})"));
  ASSERT_NE(zero, nullptr);
  EXPECT_FALSE(zero->IsValid());
}

TEST(RewardPackTest, ConverterReadsOnlyArraysAndRoundTrips) {
  auto read = RewardPackContainerJsonConverter::ReadJson(
      json::parse(R"([{"name":"gems","num":5,"source":"mail"},{"name":"coins","num":2}])"));
  ASSERT_NE(read, nullptr);
  // ReadJson is given no source or target, so the container has none and each pack shows only what
  // its own object says.
  EXPECT_EQ(read->Source.value_or(""), "");
  EXPECT_EQ(read->Target.value_or(""), "");
  EXPECT_EQ(read->ToString(), ",:gems,5,mail;coins,2");
  auto again = RewardPackContainerJsonConverter::ReadJson(RewardPackContainerJsonConverter::WriteJson(read));
  EXPECT_EQ(again->ToString(), read->ToString());
  // JArrayToContainer answers JSON null with a null pointer; the converter throws for it, as for
  // anything else that is not an array.
  EXPECT_THROW(RewardPackContainerJsonConverter::ReadJson(json(nullptr)), core::InvalidCastException);
  EXPECT_THROW(RewardPackContainerJsonConverter::ReadJson(json::object()), core::InvalidCastException);
  EXPECT_THROW(RewardPackContainerJsonConverter::ReadJson(json("gems,1")), core::InvalidCastException);
}

}  // namespace
