/*
 * Checks small stateless helpers for curves, colours, transforms, strings and files, mostly by
 * tables of inputs and expected results. The transform tests share a fixture that builds a small
 * object tree, and they step the engine because destruction takes effect later than the call. The
 * file test works in a temporary folder and runs as one sequence, each step starting from what the
 * previous one left on disk.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/DoAnimTools.h"
#include "core/IOExtentions.h"
#include "core/StringTools.h"
#include "core/TransformExtension.h"
#include "engine/GameObject.h"
#include "harness/Harness.h"

using engine::Vector2;
using engine::Vector3;

TEST(DoAnimTools, BezierEndsAndMiddle) {
  Vector2 p0{0, 0}, p1{4, 8}, p2{10, 2};
  EXPECT_EQ(DoAnimTools::Bezier(p0, p1, p2, 0), p0);
  EXPECT_EQ(DoAnimTools::Bezier(p0, p1, p2, 1), p2);
  // The weights are (1-t)², 2t(1-t) and t². At 0.5 they are 0.25, 0.5 and 0.25, which gives x = 2
  // + 2.5 = 4.5 and y = 4 + 0.5 = 4.5.
  Vector2 mid = DoAnimTools::Bezier(p0, p1, p2, 0.5f);
  EXPECT_FLOAT_EQ(mid.x, 0.25f * 0 + 0.5f * 4 + 0.25f * 10);
  EXPECT_FLOAT_EQ(mid.y, 0.5f * 8 + 0.25f * 2);
  // t is not clamped: the curve goes on past its end.
  EXPECT_GT(DoAnimTools::Bezier(p0, p1, p2, 1.5f).x, 10.0f);
}

// The arc adds 4 · height · t · (1-t) to the line. At t = 1.2 that is 4 · 2 · 1.2 · -0.2 = -1.92,
// while x stays at the end value 10; at t = -0.5 it is -6 with x held at 0. The 2D and 3D
// overloads must agree.
TEST(DoAnimTools, ParabolaClampsTheLineButNotTheArc) {
  struct Case {
    float t;
    float x;
    float y;
  };
  // start (0,0,0), end (10,0,0), height 2
  for (Case c : {Case{0, 0, 0}, Case{0.5f, 5, 2}, Case{1, 10, 0}, Case{1.2f, 10, -0.96f * 2}, Case{-0.5f, 0, -6}}) {
    Vector3 p = DoAnimTools::Parabola(Vector3{0, 0, 0}, Vector3{10, 0, 0}, 2.0f, c.t);
    EXPECT_NEAR(p.x, c.x, 1e-5) << c.t;
    EXPECT_NEAR(p.y, c.y, 1e-5) << c.t;
    Vector2 q = DoAnimTools::Parabola(Vector2{0, 0}, Vector2{10, 0}, 2.0f, c.t);
    EXPECT_NEAR(q.x, c.x, 1e-5) << c.t;
    EXPECT_NEAR(q.y, c.y, 1e-5) << c.t;
  }
}

TEST(ColorExtension, KeepsRgb) {
  engine::Color c = ColorExtension::GetNewColorWithDifferentAlpha(engine::Color{0.1f, 0.2f, 0.3f, 1.0f}, 0.4f);
  EXPECT_EQ(c, (engine::Color{0.1f, 0.2f, 0.3f, 0.4f}));
}

// Two objects share the name "target" at different depths. The nested one sits under A, the first
// child, so a search in depth and a search of direct children give different answers.
class TransformExtensionTest : public kastel::test::EngineTest {
 protected:
  // root: [A: [target], B, target]
  void SetUp() override {
    EngineTest::SetUp();
    root = engine::GameObject::Create("root");
    auto* a = engine::GameObject::CreateChild(root->transform(), "A");
    grand = engine::GameObject::CreateChild(a->transform(), "target");
    engine::GameObject::CreateChild(root->transform(), "B");
    direct = engine::GameObject::CreateChild(root->transform(), "target");
  }
  engine::GameObject* root = nullptr;
  engine::GameObject* grand = nullptr;
  engine::GameObject* direct = nullptr;
};

TEST_F(TransformExtensionTest, FindsInPreOrder) {
  EXPECT_EQ(TransformExtension::GetChildByName(root->transform(), "target", false), direct->transform());
  // A deep search enters A before it looks at A's later siblings, so the nested object wins over
  // the direct child.
  EXPECT_EQ(TransformExtension::GetChildByName(root->transform(), "target", true), grand->transform());
  // Names are compared with case, and a null root gives null or an empty list.
  EXPECT_EQ(TransformExtension::GetChildByName(root->transform(), "Target", true), nullptr);
  EXPECT_EQ(TransformExtension::GetChildByName(nullptr, "target", true), nullptr);
  auto all = TransformExtension::GetChildrenByName(root->transform(), "target", true);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], grand->transform());
  EXPECT_EQ(all[1], direct->transform());
  EXPECT_EQ(TransformExtension::GetChildrenByName(root->transform(), "target", false).size(), 1u);
  EXPECT_TRUE(TransformExtension::GetChildrenByName(nullptr, "target", true).empty());
}

TEST_F(TransformExtensionTest, DestroysChosenChildren) {
  // The predicate picks what is destroyed. A frame is run before counting, since children may
  // still be attached right after the call.
  TransformExtension::DestoryAllChildren(root->transform(), 0, [](engine::Transform*) { return false; });
  RunFrames(1);
  EXPECT_EQ(root->transform()->childCount(), 3);
  TransformExtension::DestoryAllChildren(root->transform(), 0, [](engine::Transform* t) { return t->name() == "B"; });
  RunFrames(1);
  EXPECT_EQ(root->transform()->childCount(), 2);
  // Without a predicate every child is chosen. With a 0.5 s delay both remain after one frame and
  // are gone once 0.6 s more have passed.
  TransformExtension::DestoryAllChildren(root->transform(), 0.5f);
  RunFrames(1);
  EXPECT_EQ(root->transform()->childCount(), 2) << "the delay holds the destruction back";
  Advance(0.6);
  EXPECT_EQ(root->transform()->childCount(), 0);
}

TEST(StringTools, FileNameAndCharacterTests) {
  struct Case {
    const char* path;
    const char* name;
  };
  // The name is what lies between the last separator, of either kind, and the last dot.
  // "icon.tar.gz" therefore keeps "icon.tar", and a path that lacks the separator or the dot gives
  // an empty string.
  for (Case c : {Case{"a/b/icon.png", "icon"}, Case{"a\\b\\icon.tar.gz", "icon.tar"}, Case{"icon.png", ""},
                 Case{"a/b/README", ""}, Case{"a/", ""}}) {
    EXPECT_EQ(TorvelCore::StringTools::GetFileNamePath(c.path), c.name) << c.path;
  }
  EXPECT_FALSE(TorvelCore::StringTools::IsStringOnlyContainEnglishNumber(""));
  // Underscore counts as allowed beside ASCII letters and digits; a space or an accented letter
  // makes the test fail, and so does an empty string.
  EXPECT_TRUE(TorvelCore::StringTools::IsStringOnlyContainEnglishNumber("Abc_09"));
  EXPECT_FALSE(TorvelCore::StringTools::IsStringOnlyContainEnglishNumber("abc d"));
  EXPECT_FALSE(TorvelCore::StringTools::IsStringOnlyContainEnglishNumber("é"));
  EXPECT_EQ(TorvelCore::StringTools::Combine({"a", "", "bc"}), "abc");
  // Placeholders are filled by index, in any order, and one without an argument stays in the text.
  EXPECT_EQ(TorvelCore::StringTools::Format("{1}-{0}-{2}", {"x", "y"}), "y-x-{2}");
}

TEST(IOExtentions, DirectoriesAndFiles) {
  kastel::test::TempDir tmp;
  namespace fs = std::filesystem;
  std::string dir = TorvelCore::IOExtentions::CombinePath(tmp.path(), "a/b");
  TorvelCore::IOExtentions::EmptyDirIfExists(dir);
  EXPECT_TRUE(fs::is_directory(dir)) << "emptying a missing folder creates it";
  std::string file = TorvelCore::IOExtentions::CombinePath(dir, "f.txt");
  // The unnamed stream closes at the end of the statement, so the file is complete on disk before
  // the folder is emptied.
  std::ofstream(file) << "x";
  TorvelCore::IOExtentions::EmptyDirIfExists(dir);
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_FALSE(fs::exists(file));
  std::ofstream(file) << "x";
  EXPECT_TRUE(TorvelCore::IOExtentions::DeleteFileIfExists(file));
  EXPECT_FALSE(TorvelCore::IOExtentions::DeleteFileIfExists(file));
  // The folder "a" still holds "b", so this also shows that removal takes the contents along.
  TorvelCore::IOExtentions::DeleteDirIfExists(tmp.path() + "/a");
  EXPECT_FALSE(fs::exists(tmp.path() + "/a"));
}
