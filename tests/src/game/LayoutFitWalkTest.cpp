#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "startup/GameBoot.h"

namespace kastel::test {
namespace {

// Every shipped layout at the game's screen size (1080x1920): nothing drawn leaves the screen, no
// text leaves the backing it sits on, and no two texts share a box. Places a layout means it are
// listed with the reason.
struct Meant {
  const char* prefab;  // the layout's key
  const char* path;    // a part of the child's path ("Window/t_Title"); of both texts' paths "A|B"
  const char* reason;
};

const Meant kMeant[] = {
    // "*": wherever the cell or widget is used.
    {"*", "lbl_NormalCost|lbl_Paycost", "a shop cell shows either its in-game price or its money price"},
    {"*", "t_Complete_M|t_NotComplete_M", "an order shows one of its two buttons"},
    {"UIPanel_DungeonTask", "t_Complete|t_NotComplete", "an order shows one of its two buttons"},
    {"UIPanel_TopPopup", "energyGO", "the popup shows its energy body or its experience body, never both"},
    {"UIPanel_TopPopup", "CardHolder/AD_bg", "the advert card waits above the window and drops in"},
    {"UIPanel_TopNoticeBar", "tweenRoot", "the notice waits above the screen and slides down"},
    {"KestranePrefabs/KestraneUI_ResumePromotion", "_tweenRectTran", "the sheet waits below the screen and slides up"},
    {"GameCoreUI", "UIPanel_TransitionAnimation", "the transition's wipe is larger than the screen"},
    {"*", "gO_Exp/text_empirica", "the experience count sits on the bar's lower edge, as a badge"},
    {"UIPanel_Jigsaw", "t_Episode", "the chapter title waits above the screen and slides in"},
    {"UIPanel_Jigsaw", "btn_Continue", "the continue button waits below the screen and slides in"},
    {"UIPanel_TestMap", "", "the map test panel, a developer's tool"},
    {"BattlePassRankRewardItem", "", "a list cell anchored at the top of its list, placed by the list"},
    {"UI_Shop_MoreOffer", "", "a shop page section taller than the screen, shown in the scrolled page"},
    {"UIPanel_CrossPromotionAD", "txt_close|btn_close",
     "the close countdown shows until the close button takes its place"},
};

struct Box {
  float xMin, yMin, xMax, yMax;
  bool Inside(const Box& outer, float slack) const {
    return xMin >= outer.xMin - slack && yMin >= outer.yMin - slack && xMax <= outer.xMax + slack &&
           yMax <= outer.yMax + slack;
  }
  float Overlap(const Box& other) const {
    float w = std::min(xMax, other.xMax) - std::max(xMin, other.xMin);
    float h = std::min(yMax, other.yMax) - std::max(yMin, other.yMin);
    return w > 0 && h > 0 ? w * h : 0;
  }
  bool Empty() const { return xMax - xMin < 1 || yMax - yMin < 1; }
};

Box BoxOf(const engine::RectTransform* rect) {
  engine::Vector3 c[4];
  rect->GetWorldCorners(c);
  Box b{c[0].x, c[0].y, c[0].x, c[0].y};
  for (auto& p : c) {
    b.xMin = std::min(b.xMin, p.x), b.yMin = std::min(b.yMin, p.y);
    b.xMax = std::max(b.xMax, p.x), b.yMax = std::max(b.yMax, p.y);
  }
  return b;
}

std::string PathOf(const engine::Transform* t, const engine::Transform* root) {
  std::string path;
  for (; t && t != root; t = t->parent()) path = t->gameObject()->name() + (path.empty() ? "" : "/" + path);
  return path;
}

bool IsMeant(const std::string& prefab, const std::string& path) {
  for (const Meant& m : kMeant)
    if (std::string(m.prefab) == "*" || prefab == m.prefab) {
      std::string want = m.path;
      size_t bar = want.find('|');
      if (bar == std::string::npos ? path.find(want) != std::string::npos
                                   : path.find(want.substr(0, bar)) != std::string::npos &&
                                         path.find(want.substr(bar + 1)) != std::string::npos)
        return true;
    }
  return false;
}

// Where two paths part: siblings named alike but for a number (Cell2, Cell3) are cells that the code
// or a layout group places at run time, one per entry.
bool AlikeCells(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  size_t start = a.rfind('/', i == 0 ? 0 : i - 1);
  start = start == std::string::npos ? 0 : start + 1;
  auto part = [start](const std::string& p) {
    std::string s = p.substr(start, p.find('/', start) - start);
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }),
            s.end());
    return s;
  };
  return part(a) == part(b) && part(a) != a.substr(start, a.find('/', start) - start);
}

// What a text covers: a written text its letters' width, placed by its alignment; a text the code
// fills at run time its whole box.
Box InkOf(const engine::Text* text, Box box) {
  if (text->text.empty()) return box;
  float width = std::min(text->preferredWidth(), box.xMax - box.xMin);
  int column = static_cast<int>(text->alignment.get()) % 3;
  float left = column == 0 ? box.xMin : column == 1 ? (box.xMin + box.xMax - width) / 2 : box.xMax - width;
  return {left, box.yMin, left + width, box.yMax};
}

// Scrolled or masked content may run past its window: the window clips it.
bool Clipped(const engine::Transform* t) {
  for (; t; t = t->parent()) {
    auto* go = t->gameObject();
    if (go->GetComponent<engine::Mask>() || go->GetComponent<engine::RectMask2D>() ||
        go->GetComponent<engine::ScrollRect>())
      return true;
  }
  return false;
}

// The nearest ancestor that draws a visible backing, up to (not including) the layout's root.
const engine::RectTransform* Backing(const engine::Transform* t, const engine::Transform* root) {
  for (t = t->parent(); t && t != root; t = t->parent()) {
    auto* image = t->gameObject()->GetComponent<engine::Image>();
    if (image && image->color.get().a > 0.05f && image->enabled()) return dynamic_cast<const engine::RectTransform*>(t);
  }
  return nullptr;
}

class LayoutFitWalkTest : public GameTest {};

TEST_F(LayoutFitWalkTest, EveryLayoutFitsTheScreenAndItsPanelsAndNoTextsOverlap) {
  engine::PrefabLoader::ClearCache();
  engine::GameObject* canvasObject = engine::GameObject::Create("Screen", true);
  auto* scaler = canvasObject->AddComponent<engine::CanvasScaler>();
  scaler->referenceResolution = {1080, 1920};
  canvasObject->AddComponent<engine::Canvas>();
  auto* screenRect = dynamic_cast<engine::RectTransform*>(canvasObject->transform());
  ASSERT_NE(screenRect, nullptr);
  std::vector<std::string> faults;
  for (const std::string& key : engine::PrefabLoader::AllKeys()) {
    std::string error;
    engine::GameObject* go = engine::PrefabLoader::Instantiate(key, canvasObject->transform(), &error);
    if (!go) continue;  // GamePrefabTest reports layouts that do not build
    RunFrames(2);
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(go->rectTransform());
    Box screen = BoxOf(screenRect);
    std::vector<std::pair<const engine::Text*, Box>> texts;
    for (engine::Graphic* graphic : go->GetComponentsInChildren<engine::Graphic>(false)) {
      auto* rect = dynamic_cast<const engine::RectTransform*>(graphic->transform());
      if (!rect || !graphic->enabled()) continue;
      Box box = BoxOf(rect);
      if (box.Empty()) continue;
      std::string path = PathOf(rect, go->transform());
      if (IsMeant(key, path) || Clipped(rect->parent())) continue;
      if (!box.Inside(screen, 2)) faults.push_back(key + ": " + path + " leaves the screen");
      auto* text = dynamic_cast<const engine::Text*>(graphic);
      if (!text) continue;
      if (const engine::RectTransform* backing = Backing(rect, go->transform()))
        if (!box.Inside(BoxOf(backing), 2))
          faults.push_back(key + ": " + path + " leaves its panel " + backing->gameObject()->name());
      // A field's placeholder shows only while the field is empty.
      if (text->gameObject()->name() != "placeholder") texts.emplace_back(text, InkOf(text, box));
    }
    for (size_t a = 0; a < texts.size(); ++a)
      for (size_t b = a + 1; b < texts.size(); ++b) {
        if (texts[a].second.Overlap(texts[b].second) <= 16) continue;
        std::string pathA = PathOf(texts[a].first->transform(), go->transform());
        std::string pathB = PathOf(texts[b].first->transform(), go->transform());
        if (AlikeCells(pathA, pathB) || IsMeant(key, pathA + " and " + pathB)) continue;
        faults.push_back(key + ": " + pathA + " and " + pathB + " overlap");
      }
    engine::Object::DestroyImmediate(go);
  }
  std::string all;
  for (auto& f : faults) all += "\n  " + f;
  EXPECT_TRUE(faults.empty()) << faults.size() << " layout faults:" << all;
}

}  // namespace
}  // namespace kastel::test
