/*
 * Draws a text's shadow or outline and then the text itself on top, so the effect lies underneath.
 * Layout is cached against the settings it was made from, and the glyphs are composed into
 * pictures that are drawn as quads.
 */
#include "engine/ui/TextEffect.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/ui/UIRenderer.h"

namespace engine {

void Shadow::Draw(UIDrawContext& ctx) {
  auto* rt = rectTransform();
  Text* t = gameObject() ? gameObject()->GetComponent<Text>() : nullptr;
  if (!rt || !t || !t->enabled() || t->text.empty()) return;
  Color body = t->color * t->tintColor;
  body.a *= ctx.alpha;
  Color fx = color * tintColor;
  fx.a *= ctx.alpha * body.a;
  if (body.a <= 0) return;
  Rect r = rt->rect();
  // Kept at 1 or more when wrapping, because 0 is what is passed for no wrapping.
  float wrap = t->horizontalOverflow == HorizontalWrapMode::Wrap ? std::max(1.0f, r.width) : 0;
  int32_t size = t->EffectiveFontSize();
  const Font* font = &t->DrawnFont();
  const bool bold = t->IsBold();
  Cached& c = cache_;
  // Each input of the layout is compared; colour is absent because it moves no glyph.
  if (c.text != t->text || c.font != font || c.fontVersion != font->version || c.bold != bold || c.size != size ||
      c.spacing != t->lineSpacing || c.wrap != wrap || c.rich != t->supportRichText || c.anchor != t->alignment ||
      c.w != r.width || c.h != r.height) {
    TextSettings s;
    s.fontSize = size;
    s.lineSpacing = t->lineSpacing;
    s.wrapWidth = wrap;
    s.richText = t->supportRichText;
    s.bold = bold;
    c.layout = TextEngine::Layout(*font, t->text, s);
    TextEngine::Align(c.layout, t->alignment, r.width, r.height);
    c = {t->text,       font,
         font->version, bold,
         size,          t->lineSpacing,
         wrap,          r.width,
         r.height,      t->supportRichText,
         t->alignment,  std::move(c.layout)};
  }
  const TextLayout& lay = c.layout;
  // Truncation spares a single line. With height 50 and line height 20, a glyph at y 30 shows,
  // while one at 31 ends at 51, past 50.5, and is dropped.
  auto visible = [&](const PlacedGlyph& g) {
    return !(t->verticalOverflow == VerticalWrapMode::Truncate && lay.lines > 1 &&
             (g.y < -0.5f || g.y + lay.lineHeight > r.height + 0.5f));
  };
  float dx = effectDistance.x, dy = effectDistance.y;
  // A plain shadow uses just the first offset; an outline uses all eight.
  const Vector2 ring[8] = {{dx, dy}, {-dx, dy}, {dx, -dy}, {-dx, -dy}, {dx, 0}, {-dx, 0}, {0, dy}, {0, -dy}};
  int passes = outline() ? 8 : 1;
  // Each pass, and the text on top, is one composed picture of the glyphs (see Text::Draw).
  if (fx.a > 0 && ring_.Compose(lay, visible, Color::white(), false)) {
    // Picture bounds run down from the top: yMax 50, y 10 and height 20 put the bottom edge at 20.
    Rect b = ring_.bounds();
    for (int p = 0; p < passes; ++p)
      ctx.Quad(ring_.texture(),
               Rect(r.xMin() + b.x + ring[p].x, r.yMax() - b.y - b.height + ring[p].y, b.width, b.height),
               Rect(0, 0, 1, 1), fx);
  }
  if (!body_.Compose(lay, visible, Color(body.r, body.g, body.b, 1))) return;
  Rect b = body_.bounds();
  ctx.Quad(body_.texture(), Rect(r.xMin() + b.x, r.yMax() - b.y - b.height, b.width, b.height), Rect(0, 0, 1, 1),
           body_.tintable() ? body : Color(1, 1, 1, body.a));
}

}  // namespace engine
