/*
 * Checks that prefab JSON becomes an object tree with the right values and references, and that
 * bad input fails with an error naming its cause. Many tests pass text to
 * PrefabLoader::BuildFromJson and inspect the template it returns, or a clone made from it with
 * GameObject::Instantiate. The fixture registers TestPanel before each test and empties the
 * registry afterwards, because that registry is shared state. A second group holds the JSON reader
 * and its teardown against nlohmann's parser. The rest load prefabs by key from the asset folder,
 * so they depend on the files found there.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include <gtest/gtest.h>

#include "UIFixture.h"
#include "engine/prefab/Prefab.h"
#include "engine/prefab/PrefabJson.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

using namespace engine;

namespace kastel::test {
namespace {

enum class Mood : int32_t { Calm = 0, Busy = 1 };

// Script used as the bind target: one member for each kind of value the registry converts (text,
// integer, float, bool, enum), plus a raw pointer and a Ref to widgets.
class TestPanel : public MonoBehaviour {
 public:
  std::string title;
  int32_t count = 0;
  float speed = 0;
  bool open = false;
  Mood mood = Mood::Calm;
  Button* btn_close = nullptr;
  Ref<Text> t_title;
  // Three states: -1 means Awake has not run, 0 that it ran with no button bound, and 1 that it
  // ran with the button in place.
  int32_t awakeSawButton = -1;
  void Awake() override { awakeSawButton = btn_close ? 1 : 0; }
};

class PrefabTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    ScriptRegistry::Register<TestPanel>("TestPanel")
        .Field("title", &TestPanel::title)
        .Field("count", &TestPanel::count)
        .Field("speed", &TestPanel::speed)
        .Field("open", &TestPanel::open)
        .Field("mood", &TestPanel::mood)
        .Bind("btn_close", &TestPanel::btn_close)
        .Bind("t_title", &TestPanel::t_title);
  }
  void TearDown() override {
    // Without this the TestPanel registration would still be there when the next test registers
    // its own classes.
    ScriptRegistry::Clear();
    UITest::TearDown();
  }
  // Builds the panel's JSON with the button child under a chosen name. Passing "btn_close"
  // satisfies the bind; another name leaves it without a target. The title sits below Header, so
  // finding it takes a search deeper than the direct children.
  static std::string Panel(const std::string& buttonName) {
    return R"({
      "name": "UI_Test",
      "rect": { "sizeDelta": [500, 300] },
      "components": [
        { "script": "TestPanel", "fields": { "title": "Hello", "count": 3, "speed": 1.5, "open": true, "mood": 1 } }
      ],
      "children": [
        { "name": "Header", "children": [
          { "name": "t_title", "components": [ { "type": "Text", "text": "Hi" } ] } ] },
        { "name": ")" +
           buttonName + R"(", "components": [ { "type": "Image" }, { "type": "Button" } ] }
      ]
    })";
  }
};

TEST_F(PrefabTest, ScriptFieldsAndWidgetsAreBoundAndFollowClones) {
  std::string error;
  auto tpl = PrefabLoader::BuildFromJson(Panel("btn_close"), "UI_Test", error);
  ASSERT_TRUE(tpl) << error;
  auto* panel = tpl->GetComponent<TestPanel>();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->title, "Hello");
  EXPECT_EQ(panel->count, 3);
  EXPECT_FLOAT_EQ(panel->speed, 1.5f);
  EXPECT_TRUE(panel->open);
  EXPECT_EQ(panel->mood, Mood::Busy);
  ASSERT_TRUE(panel->btn_close);
  EXPECT_EQ(panel->btn_close->gameObject()->name(), "btn_close");
  EXPECT_EQ(panel->t_title->text, "Hi");  // found below an intermediate child
  EXPECT_EQ(panel->awakeSawButton, -1);   // a template never wakes

  GameObject* canvas = MakeCanvas();
  // The clone must point at its own children. A plain copy of the two pointers would leave it tied
  // to the template's widgets, which the IsChildOf checks below would catch.
  GameObject* clone = GameObject::Instantiate(*tpl, canvas->transform());
  auto* cp = clone->GetComponent<TestPanel>();
  ASSERT_TRUE(cp->btn_close);
  EXPECT_TRUE(cp->btn_close->transform()->IsChildOf(clone->transform()));  // not the template's button
  EXPECT_TRUE(cp->t_title->transform()->IsChildOf(clone->transform()));
  EXPECT_EQ(cp->awakeSawButton, 1);  // bound before Awake
  EXPECT_EQ(cp->title, "Hello");
}

TEST_F(PrefabTest, MissingWidgetIsAClearErrorNamingPrefabAndChild) {
  std::string error;
  // The child is called btn_exit while the script still binds btn_close, so the whole load fails
  // and no half-bound panel comes back.
  auto tpl = PrefabLoader::BuildFromJson(Panel("btn_exit"), "UI_Test", error);
  EXPECT_FALSE(tpl);
  EXPECT_NE(error.find("Prefab 'UI_Test'"), std::string::npos) << error;
  EXPECT_NE(error.find("TestPanel.btn_close"), std::string::npos) << error;
  EXPECT_NE(error.find("'btn_close'"), std::string::npos) << error;
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

// A name bound by name that occurs twice under the panel is refused at load; a path in "bind" picks one.
TEST_F(PrefabTest, ANameBoundTwiceUnderAPanelNeedsAPath) {
  // Splices extra text in right after the script name. An empty string leaves the component
  // without a "bind" key; otherwise the text must begin with a comma to keep the JSON valid.
  auto panel = [](const std::string& bind) {
    return R"({
      "name": "UI_Test",
      "components": [ { "script": "TestPanel")" +
           bind +
           R"( } ],
      "children": [
        { "name": "Board", "children": [ { "name": "t_title", "components": [ { "type": "Text",)"
           R"( "text": "board" } ] } ] },
        { "name": "Info", "children": [ { "name": "t_title", "components": [ { "type": "Text", "text": "info" } ] } ] },
        { "name": "btn_close", "components": [ { "type": "Image" }, { "type": "Button" } ] }
      ]
    })";
  };
  std::string error;
  // With no path given, t_title matches under both Board and Info, hence the count of 2 in the
  // message.
  EXPECT_FALSE(PrefabLoader::BuildFromJson(panel(""), "UI_Test", error));
  EXPECT_NE(error.find("TestPanel.t_title"), std::string::npos) << error;
  EXPECT_NE(error.find("occurs 2 times"), std::string::npos) << error;
  // Emptied so that the message printed if the second build fails is not the one left by the
  // first.
  error.clear();
  auto tpl = PrefabLoader::BuildFromJson(panel(R"(, "bind": { "t_title": "Info/t_title" })"), "UI_Test", error);
  ASSERT_TRUE(tpl) << error;
  EXPECT_EQ(tpl->GetComponent<TestPanel>()->t_title->text, "info");
}

TEST_F(PrefabTest, BadContentGivesErrors) {
  struct C {
    const char* json;
    const char* part;
  };
  // Each row holds one fault and the piece of the message that identifies it. For example, 1.5 for
  // the int32_t count is refused as a bad value, not rounded to 1 or 2. The prefab's name must be
  // in the message too, so an author can tell which file to open.
  for (C c :
       {C{"{ nope", "not valid JSON"},
        C{R"({"components": [{"type": "Sprocket"}]})", "unknown component type 'Sprocket'"},
        C{R"({"components": [{"type": "Image", "colour": "#fff"}]})", "unknown property 'colour'"},
        C{R"({"components": [{"type": "Image", "fillAmount": "half"}]})", "bad value for 'fillAmount'"},
        C{R"({"components": [{"script": "Nobody"}]})", "script class 'Nobody'"},
        C{R"({"components": [{"script": "TestPanel", "fields": {"nope": 1}}]})", "no registered field 'nope'"},
        C{R"({"components": [{"script": "TestPanel", "fields": {"count": 1.5}}]})", "bad value for TestPanel.count"},
        C{R"({"rect": {"size": [1, 2]}})", "unknown rect value 'size'"},
        C{R"({"children": [{"prefab": "../secrets"}]})", "not a valid prefab key"},
        C{R"({"children": [{"prefab": "No_Such_One"}]})", "has no file"},
        C{R"({"components": [{"type": "ScrollRect", "content": "Nowhere"}]})", "refers to 'Nowhere'"},
        C{R"({"childs": []})", "unknown key 'childs'"}}) {
    std::string error;
    EXPECT_FALSE(PrefabLoader::BuildFromJson(c.json, "Bad", error)) << c.json;
    EXPECT_NE(error.find("Prefab 'Bad'"), std::string::npos) << error;
    EXPECT_NE(error.find(c.part), std::string::npos) << c.json << " -> " << error;
  }
}

// Prefabs with game scripts need the game's classes registered; the game's own tests build those.
TEST_F(PrefabTest, ATreeNestedTooDeepIsRefusedNotOverflowed) {
  std::string deep = "{}";
  // Every turn wraps the text so far in one more children list, so 5000 turns give an object 5000
  // levels down.
  for (int i = 0; i < 5000; ++i) deep = R"({"children": [)" + deep + "]}";
  std::string error;
  EXPECT_FALSE(PrefabLoader::BuildFromJson(deep, "Deep", error));
  // The message is cut to 200 characters when printed, so a failure that quotes the input does not
  // flood the log.
  EXPECT_NE(error.find("Prefab 'Deep'"), std::string::npos) << error.substr(0, 200);
  EXPECT_NE(error.find("levels deep"), std::string::npos) << error.substr(0, 200);
  std::string fine = "{}";
  // Forty levels must still load, which keeps the limit from being set so low that ordinary
  // nesting is refused. The limit itself lies somewhere between the two depths tried here.
  for (int i = 0; i < 40; ++i) fine = R"({"children": [)" + fine + "]}";
  EXPECT_TRUE(PrefabLoader::BuildFromJson(fine, "Fine", error)) << error;
}

// A nested prefab's file is parsed once and reused while its text stays the same: an edit (of the
// same length too, within one clock tick of the last), a broken file and a removed file each show
// in the next build, and the two cards built from one file are separate objects.
TEST_F(PrefabTest, ANestedPrefabIsBuiltFromWhatItsFileSaysNow) {
  TempDir assets;
  std::filesystem::create_directories(assets.path() + "/prefabs");
  // Application's paths are global, so both are saved before Configure points the assets at the
  // temporary folder.
  const std::string profile = Application::persistentDataPath(), shipped = Application::streamingAssetsPath();
  Application::Configure(profile, assets.path());
  // Puts the paths back in its destructor, so they are restored even when an ASSERT leaves the
  // test early. It is declared after the temporary folder and is therefore destroyed before it.
  struct Restore {
    std::string profile, shipped;
    ~Restore() { Application::Configure(profile, shipped); }
  } restore{profile, shipped};
  auto card = [](const std::string& label) {
    return R"({"children": [{"name": "Label", "components": [{"type": "Text", "text": ")" + label + R"("}]}]})";
  };
  // Names the same nested prefab twice under different object names, so each copy can be found by
  // its own path, Left/Label and Right/Label.
  const std::string shelf =
      R"({"children": [{"prefab": "Card", "name": "Left"}, {"prefab": "Card", "name": "Right"}]})";
  struct Step {
    std::optional<std::string> file;  // the card's file, or none
    std::string label;                // both cards show it, or
    std::string error;                // the build fails naming this
  };
  // The order matters, since each step is judged against what the one before may have left behind.
  // AAAA to BBBB changes the text but not its length, so a check of size alone would miss it. The
  // last step goes back to AAAA after a broken and a missing file, to show that neither failure
  // sticks.
  const Step steps[] = {
      {card("AAAA"), "AAAA", ""},
      {card("BBBB"), "BBBB", ""},
      {card("A longer label"), "A longer label", ""},
      {std::string("{not json"), "", "not valid JSON"},
      {std::nullopt, "", "nested prefab 'Card' has no file"},
      {card("AAAA"), "AAAA", ""},
  };
  const std::string path = assets.path() + "/prefabs/Card.json";
  for (const Step& step : steps) {
    SCOPED_TRACE(step.file.value_or("(no file)"));
    // Removing a path that does not exist is no error, so this also works on the first step and
    // after the step that writes no file.
    std::filesystem::remove(path);
    // The stream is a temporary and closes at the end of this statement, so the whole text is in
    // the file before the build reads it.
    if (step.file) std::ofstream(path) << *step.file;
    std::string error;
    auto built = PrefabLoader::BuildFromJson(shelf, "Shelf", error);
    if (!step.error.empty()) {
      EXPECT_FALSE(built);
      EXPECT_NE(error.find(step.error), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(built) << error;
    Transform* left = built->transform()->Find("Left/Label");
    Transform* right = built->transform()->Find("Right/Label");
    ASSERT_TRUE(left && right);
    // Both cards come from one parsed file, yet they must be two objects; sharing one would let a
    // change to the left card show in the right.
    EXPECT_NE(left, right);
    EXPECT_EQ(std::string(left->GetComponent<Text>()->text), step.label);
    EXPECT_EQ(std::string(right->GetComponent<Text>()->text), step.label);
  }
}

// The same document, member for member and of the same types (nlohmann's == calls 1 and 1.0 equal).
template <class J>
bool SameJson(const J& a, const J& b) {
  // Types are compared first because they tell 1, an integer, from 1.0, a float. Equal sizes are
  // also what lets the loops below walk both values with a single end check.
  if (a.type() != b.type() || a.size() != b.size()) return false;
  if (a.is_object()) {
    // Members are compared in the order each document stores them. For an ordered document this
    // means that the same keys in another order count as a difference.
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
      if (ia.key() != ib.key() || !SameJson(*ia, *ib)) return false;
    return true;
  }
  if (a.is_array()) {
    for (size_t i = 0; i < a.size(); ++i)
      if (!SameJson(a[i], b[i])) return false;
    return true;
  }
  // Only scalars get here, and their types are already known to match, so nlohmann's == can no
  // longer mix number kinds.
  return a == b;
}

// The one-pass reader gives what nlohmann gives for every file shipped under assets/, and for
// texts at the edges of JSON, into an ordered document (the prefabs', the art table's, the cloud
// document's) and a sorted one (terms, data assets, the catalogue); what it does not read plainly
// it leaves to nlohmann, and it never takes a text nlohmann refuses. ParseJson/ParseOrderedJson
// answer exactly what nlohmann's parse answers, a discarded value included.
template <class J>
void ReaderReadsWhatNlohmannReads(J (*parse)(std::string_view)) {
  size_t files = 0;
  for (auto& e : std::filesystem::recursive_directory_iterator(Application::streamingAssetsPath())) {
    if (!e.is_regular_file() || e.path().extension() != ".json") continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The last argument turns exceptions off, so refused text comes back as a discarded value that
    // can be compared with the reader's answer.
    auto want = J::parse(text, nullptr, false);
    J got;
    EXPECT_EQ(ReadJson(text, got), !want.is_discarded()) << e.path();
    if (!want.is_discarded()) EXPECT_TRUE(SameJson(got, want)) << e.path();
    ++files;
  }
  // Without a minimum, an empty or wrongly set asset folder would let the loop run zero times and
  // the check pass.
  EXPECT_GT(files, 100u);
  // The integers sit on both sides of the 64-bit limits: 18446744073709551615 still fits an
  // unsigned integer, while one more has to become a float, as does one below
  // -9223372036854775808. A false in the second column does not mean bad JSON. The text with a
  // byte order mark and the 300 nested lists are ones nlohmann accepts, so they test the handover
  // to it.
  struct Case {
    std::string text;
    bool reads;  // by the reader itself; otherwise nlohmann decides
  } cases[] = {
      {R"({"a": [1, -2, 3.5, -0, 0.25e-2, 1E3, true, false, null, "x"], "b": {}, "c": []})", true},
      {R"({"a": 1, "b": 2, "a": 3})", true},
      {R"({"z": {"y": 1, "x": {"w": [], "v": {}}}, "b": 2, "z": {"u": 3}, "a": {}})", true},
      {" \t\r\n[ ]\n", true},
      {"18446744073709551615", true},
      {"18446744073709551616", true},
      {"-9223372036854775808", true},
      {"-9223372036854775809", true},
      {R"("\" \\ \/ \b \f \n \r \t \u0041 \u00e9 \u20ac \ud83d\ude00 \u0000")", true},
      {"\"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"", true},
      {"1e400", false},
      {"\xEF\xBB\xBF{}", false},
      {"", false},
      {" ", false},
      {"01", false},
      {"-", false},
      {"1.", false},
      {".5", false},
      {"+1", false},
      {"1e", false},
      {"1e+", false},
      {"[1,]", false},
      {"[1 2]", false},
      {R"({"a": 1,})", false},
      {R"({"a" 1})", false},
      {R"({a: 1})", false},
      {R"({"a": {"b": 1,}})", false},
      {"tru", false},
      {"nulll", false},
      {"{} x", false},
      {"/* note */ {}", false},
      {R"("\x")", false},
      {"\"a\tb\"", false},
      {R"("\ud800")", false},
      {R"("\udc00")", false},
      {R"("\ud800\u0041")", false},
      {R"("\u12")", false},
      {"\"\xC0\xAF\"", false},
      {"\"\xED\xA0\x80\"", false},
      {"\"\xF4\x90\x80\x80\"", false},
      {"\"\xE2\x82\"", false},
      {"\"\x80\"", false},
      {"\"open", false},
      {std::string(300, '[') + std::string(300, ']'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    auto want = J::parse(c.text, nullptr, false);
    // Starts from a marker that no case produces, so a refusal that had already written part of
    // its result would be noticed.
    J got = "untouched";
    const bool read = ReadJson(c.text, got);
    EXPECT_EQ(read, c.reads);
    if (read) {
      ASSERT_FALSE(want.is_discarded());
      EXPECT_TRUE(SameJson(got, want)) << got.dump() << " vs " << want.dump();
    } else {
      EXPECT_EQ(got, "untouched");
    }
    // The public parse function must agree with nlohmann on every case, whether the reader took
    // the text itself or passed it on.
    J parsed = parse(c.text);
    EXPECT_EQ(parsed.is_discarded(), want.is_discarded());
    if (!want.is_discarded()) EXPECT_TRUE(SameJson(parsed, want)) << parsed.dump() << " vs " << want.dump();
  }
}

TEST_F(PrefabTest, ThePrefabReaderReadsWhatNlohmannReads) {
  {
    SCOPED_TRACE("ordered");
    ReaderReadsWhatNlohmannReads<nlohmann::ordered_json>(&ParseOrderedJson);
  }
  {
    SCOPED_TRACE("sorted");
    ReaderReadsWhatNlohmannReads<nlohmann::json>(&ParseJson);
  }
}

// A document torn down is left an empty object or list, whatever it held, and one nested far
// deeper than the reader reads (nlohmann reads it) is torn down without running out of stack.
TEST_F(PrefabTest, ADocumentTornDownIsEmptyAtAnyDepth) {
  // Pairs a text with what should be left after teardown. Objects and lists end up empty but keep
  // their kind, while a scalar such as 12 or "text" stays as it was.
  struct Case {
    std::string text;
    nlohmann::ordered_json after;
  } cases[] = {
      {R"({"a": [1, {"b": [[], {}, "x"]}], "c": {"d": {"e": null}}})", nlohmann::ordered_json::object()},
      {R"([{"a": 1}, [2, [3]], "s"])", nlohmann::ordered_json::array()},
      {"{}", nlohmann::ordered_json::object()},
      {"\"text\"", "text"},
      {"12", 12},
      {std::string(100000, '[') + std::string(100000, ']'), nlohmann::ordered_json::array()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    // Parsed by nlohmann and not by ReadJson, since the reader turns down the list nested 100000
    // deep.
    auto doc = nlohmann::ordered_json::parse(c.text, nullptr, false);
    ASSERT_FALSE(doc.is_discarded());
    TearDownJson(doc);
    EXPECT_EQ(doc, c.after);
  }
  // Runs the same teardown on a real prefab file, this time on a document filled by ReadJson.
  std::ifstream in(PrefabLoader::PathForKey("GameCoreUI"), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  nlohmann::ordered_json doc;
  ASSERT_TRUE(ReadJson(text, doc));
  TearDownJson(doc);
  EXPECT_EQ(doc, nlohmann::ordered_json::object());
}

TEST_F(PrefabTest, EveryShippedEnginePrefabBuilds) {
  auto keys = PrefabLoader::AllKeys();
  ASSERT_FALSE(keys.empty());
  int built = 0;
  for (auto& key : keys) {
    std::ifstream in(PrefabLoader::PathForKey(key));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A plain text search decides what to skip: prefabs with scripts need classes that this
    // fixture does not register.
    if (text.find("\"script\"") != std::string::npos) continue;
    std::string error;
    EXPECT_TRUE(PrefabLoader::Load(key, &error)) << key << ": " << error;
    built++;
  }
  // Fails if every key was skipped, in which case the loop would have tested nothing.
  EXPECT_GT(built, 0);
}

TEST_F(PrefabTest, NestedPrefabsAndEngineReferencesSurviveInstantiate) {
  GameObject* canvas = MakeCanvas();
  std::string error;
  GameObject* list = PrefabLoader::Instantiate("Test_List", canvas->transform(), &error);
  ASSERT_TRUE(list) << error;
  EXPECT_EQ(list->name(), "Test_List(Clone)");
  auto* sr = list->GetComponent<ScrollRect>();
  ASSERT_TRUE(sr->content);
  EXPECT_TRUE(sr->content->IsChildOf(list->transform()));
  EXPECT_EQ(sr->content->gameObject()->name(), "Content");
  // The cells are numbered from zero, so the child at index 3 is the fourth of five and is called
  // Cell3.
  ASSERT_EQ(sr->content->childCount(), 5);
  EXPECT_EQ(sr->content->GetChild(3)->gameObject()->name(), "Cell3");
  EXPECT_TRUE(sr->content->GetChild(3)->Find("Label"));
  // The content's height is set by layout, which needs a frame to run before the sizes and
  // positions below can be read. Here 10 + 600 + 40 + 10 gives 660.
  RunFrames(1);
  // Five 120-high cells with spacing 10 and padding 10: the content fits them.
  EXPECT_FLOAT_EQ(sr->content->rect().height, 10 + 5 * 120 + 4 * 10 + 10);
  Vector3 a = sr->content->GetChild(0)->position(), b = sr->content->GetChild(1)->position();
  // One cell's height plus one gap: 120 + 10 = 130. The difference is positive because y grows
  // upwards and the first cell is on top.
  EXPECT_FLOAT_EQ(a.y - b.y, 130);
  // Two instances do not share anything.
  GameObject* other = PrefabLoader::Instantiate("Test_List", canvas->transform());
  EXPECT_NE(other->GetComponent<ScrollRect>()->content, sr->content);
}

}  // namespace
}  // namespace kastel::test
