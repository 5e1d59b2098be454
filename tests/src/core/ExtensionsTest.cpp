/*
 * Covers small helpers for lists used as queue and stack, maps, shuffling, number conversion,
 * component lookup and hashing. Most of them answer null, empty or missing input with null, a
 * default or no action; Dequeue is the exception and throws.
 */
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "core/ConvertExtensions.h"
#include "core/DataExtensions.h"
#include "core/Exceptions.h"
#include "core/MarnetExtenstions.h"
#include "core/SdkSmallTypes.h"
#include "engine/GameObject.h"
#include "harness/Harness.h"

namespace {

class ExtensionsTest : public kastel::test::EngineTest {};

TEST_F(ExtensionsTest, QueueAndStack) {
  std::vector<std::shared_ptr<int>> list;
  EXPECT_EQ(DataExtensions::Pop(list), nullptr);
  EXPECT_EQ(DataExtensions::Pop<std::shared_ptr<int>>(nullptr), nullptr);
  // Caught by hand because the message is checked too; FAIL covers the case where nothing is
  // thrown.
  try {
    DataExtensions::Dequeue(list);
    FAIL();
  } catch (const core::InvalidOperationException& e) {
    EXPECT_STREQ(e.what(), "Can't dequeue from an empty list.");
  }
  DataExtensions::Enqueue(list, std::shared_ptr<int>());
  // A null pointer at the front is treated like an empty list.
  EXPECT_THROW(DataExtensions::Dequeue(list), core::InvalidOperationException);
  EXPECT_EQ(list.size(), 1u);  // a none first element stays
  list.clear();
  DataExtensions::Enqueue(list, std::make_shared<int>(1));
  DataExtensions::Push(list, std::make_shared<int>(2));
  // Pop takes the newest element and Dequeue the oldest, so the two work from opposite ends of one
  // list.
  EXPECT_EQ(*DataExtensions::Pop(list), 2);
  EXPECT_EQ(*DataExtensions::Dequeue(list), 1);
}

TEST_F(ExtensionsTest, TolerantMapReadsAndUpserts) {
  std::map<std::string, Sorvex::Utils::JSONNode> mail{
      {"a", std::make_shared<Sorvex::Utils::CustomJSONObject>(int64_t{5})}, {"n", nullptr}};
  // The number 5 is returned as text. A key holding null and a key that is absent both give the
  // default, and the JSON map below behaves alike.
  EXPECT_EQ(DataExtensions::GetString(mail, "a", "d"), "5");
  EXPECT_EQ(DataExtensions::GetString(mail, "n", "d"), "d");
  EXPECT_EQ(DataExtensions::GetString(mail, "x", "d"), "d");
  nlohmann::json j = {{"s", "txt"}, {"z", nullptr}};
  std::map<std::string, nlohmann::json> m3;
  for (auto& [k, v] : j.items()) m3[k] = v;
  EXPECT_EQ(DataExtensions::GetString(m3, "s", "d"), "txt");
  EXPECT_EQ(DataExtensions::GetString(m3, "z", "d"), "d");

  std::unordered_map<std::string, int>* missing = nullptr;
  DataExtensions::SetKeyValue(missing, std::string("k"), 1);  // nothing, no error
  std::unordered_map<std::string, int> d;
  DataExtensions::SetKeyValue(&d, std::string("k"), 1);
  // The second write replaces the value; a plain insert would have kept 1.
  DataExtensions::SetKeyValue(&d, std::string("k"), 2);
  EXPECT_EQ(d.at("k"), 2);
  EXPECT_TRUE(DataExtensions::IsNullOrEmpty(static_cast<const std::vector<int>*>(nullptr)));
  EXPECT_TRUE(DataExtensions::IsNullOrEmpty(std::string()));
}

TEST_F(ExtensionsTest, ShuffleOfTwoIsFair) {
  int swapped = 0;
  for (int k = 0; k < 2000; ++k) {
    std::vector<int> v{1, 2};
    DataExtensions::Shuffle(v);
    if (v[0] == 2) ++swapped;
  }
  // A fair shuffle swaps about 1000 times in 2000, with a standard deviation near 22. The bounds
  // lie 150 away, more than six deviations, so chance failures are very rare while a shuffle that
  // leans to one side is caught.
  EXPECT_GT(swapped, 850);
  EXPECT_LT(swapped, 1150);
  std::vector<int> one{7};
  DataExtensions::Shuffle(one);
  EXPECT_EQ(one[0], 7);
}

TEST_F(ExtensionsTest, DoubleConversion) {
  EXPECT_EQ(Torvel::ConvertExtensions::Double("2.5", 9), 2.5);
  EXPECT_EQ(Torvel::ConvertExtensions::Double("abc", 9), 9);
  EXPECT_EQ(Torvel::ConvertExtensions::Double(static_cast<const char*>(nullptr), 9), 9);
}

TEST_F(ExtensionsTest, SafeGetComponentAndRecursion) {
  struct Tag : engine::MonoBehaviour {
    int v = 0;
  };
  auto* root = engine::GameObject::Create("root");
  auto* a = engine::GameObject::CreateChild(root->transform(), "a");
  auto* b = engine::GameObject::CreateChild(a->transform(), "b");
  // The first call adds the missing component and the second has to find that same one instead of
  // adding another.
  auto* tagA = MarnetExtenstions::SafeGetComponent<Tag>(a);
  EXPECT_EQ(MarnetExtenstions::SafeGetComponent<Tag>(a), tagA);
  EXPECT_EQ(MarnetExtenstions::SafeGetComponent<Tag>(static_cast<engine::GameObject*>(nullptr)), nullptr);
  b->AddComponent<Tag>()->v = 2;
  std::vector<Tag*> found;
  GameObjectExtension::GetComponentsInChildrenByRecursion<Tag>(root, found, true);
  EXPECT_EQ(found.size(), 2u);
  found.clear();
  // The predicate decides whether to go deeper. The root has no Tag, so the walk goes on; "a" has
  // one, so it is collected and "b" is never visited.
  GameObjectExtension::GetComponentsInChildrenByRecursion<Tag>(root, found, true, nullptr,
                                                               [](Tag* t) { return t == nullptr; });
  EXPECT_EQ(found.size(), 1u);  // the walk stops below "a"
}

TEST_F(ExtensionsTest, SmallSdkTypes) {
  Torvel::IntVector2 v{3, 4};
  EXPECT_EQ(v.ToString(), "[3,4]");
  // For 3 and 4 this is 93 + 4 + 16337 = 16434. The factor makes order count: swapped values would
  // give 124 + 3 instead of 93 + 4.
  EXPECT_EQ(v.GetHashCode(), 31 * 3 + 4 + 16337);
  EXPECT_EQ(v, (Torvel::IntVector2{3, 4}));
  EXPECT_TRUE(Torvel::DateTimeExtensions::useServiceTime);
}

}  // namespace
