#pragma once
#include <string>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/ui/Graphic.h"

namespace engine {

// A shadow or outline under the Text on the same object, so text stays readable where it sits on
// pictures. It draws the text's glyphs again on top of the effect, so its place among the
// object's components does not matter.
class Shadow : public Graphic {
 public:
  Shadow() {
    raycastTarget = false;
    color = Color(0, 0, 0, 0.5f);
  }
  WatchedVector2 effectDistance = Vector2(2, -2);  // right and down, in the text's units
  void Draw(UIDrawContext& ctx) override;
  bool Raycast(Vector2, const Camera*) const override { return false; }

 protected:
  virtual bool outline() const { return false; }

 private:
  struct Cached {
    std::string text;
    const Font* font = nullptr;
    uint64_t fontVersion = 0;
    bool bold = false;
    int32_t size = 0;
    float spacing = 0, wrap = 0, w = 0, h = 0;
    bool rich = true;
    TextAnchor anchor = TextAnchor::UpperLeft;
    TextLayout layout;
  };
  Cached cache_;
  TextRun ring_, body_;
};

// The same in eight directions around every glyph.
class Outline : public Shadow {
 protected:
  bool outline() const override { return true; }
};

}  // namespace engine
