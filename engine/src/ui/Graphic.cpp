/*
 * Turns UI elements into textured quads and triangle fans handed to a draw context, coloured by
 * the element's colour and tint and the context's alpha. Images choose their geometry from type
 * and fill method, working in normalized sprite space where a shape is radial. Text goes through
 * layout, optional size fitting, alignment and composition into a single picture before it is
 * drawn. The const text methods refill caches held in the object, so the references they return
 * stay meaningful only until a later call rebuilds the same entry.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/UIRenderer.h"

namespace engine {
namespace {

Color Final(const Graphic& g, const UIDrawContext& ctx) {
  Color c = g.color * g.tintColor;
  c.a *= ctx.alpha;
  return c;
}

// Normalized sprite rectangle inside its texture, v up.
Rect SpriteUv(const Sprite& s) {
  // Falling back to the whole texture also keeps the divisions below away from a zero size.
  if (!s.texture || s.texture->width() == 0 || s.texture->height() == 0) return Rect(0, 0, 1, 1);
  float tw = static_cast<float>(s.texture->width()), th = static_cast<float>(s.texture->height());
  return Rect(s.rect.x / tw, s.rect.y / th, s.rect.width / tw, s.rect.height / th);
}

// Shrinks one side of the rectangle to the sprite's proportions and centres the result. A 200x100
// sprite in a 100x100 rectangle has sa 2 against ra 1, so the height becomes 50 and y moves up by
// 25. Empty sizes return the rectangle unchanged, since the ratios would divide by zero.
Rect FitAspect(Rect r, const Sprite& s) {
  if (s.rect.width <= 0 || s.rect.height <= 0 || r.width <= 0 || r.height <= 0) return r;
  float sa = s.rect.width / s.rect.height, ra = r.width / r.height;
  if (sa > ra) {
    float h = r.width / sa;
    return Rect(r.x, r.y + (r.height - h) / 2, r.width, h);
  }
  float w = r.height * sa;
  return Rect(r.x + (r.width - w) / 2, r.y, w, r.height);
}

// Where a ray from `c` (normalized [0,1]^2 space) at `deg` leaves the unit square.
Vector2 RayToBox(Vector2 c, float deg) {
  float a = deg * Mathf::Deg2Rad;
  float dx = std::cos(a), dy = std::sin(a);
  float t = 1e9f;
  // The smallest t over the sides the ray heads for is the first one it hits. Components within
  // 1e-6 of zero are ignored: cos(90 degrees) comes out as a tiny nonzero number, and for a centre
  // lying on the left side it could otherwise give t = 0 and collapse the ray onto the centre.
  if (dx > 1e-6f) t = std::min(t, (1 - c.x) / dx);
  if (dx < -1e-6f) t = std::min(t, -c.x / dx);
  if (dy > 1e-6f) t = std::min(t, (1 - c.y) / dy);
  if (dy < -1e-6f) t = std::min(t, -c.y / dy);
  return {c.x + dx * t, c.y + dy * t};
}

// Builds the outline of a pie slice on the unit square, then maps each point into both the
// rectangle and the uv area, so picture and shape stay aligned. Angles are therefore measured in
// normalized space: on a wide rectangle 45 degrees still points at the corner. The sweep runs from
// startDeg down to startDeg - sweepDeg.
void DrawRadial(UIDrawContext& ctx, const Texture2D* tex, Rect r, Rect uv, Color col, Vector2 center, float startDeg,
                float sweepDeg) {
  if (sweepDeg <= 0) return;
  // Fixed buffers: a sweep has at most steps + 2 angles and four corners.
  constexpr int steps = 96;
  std::array<float, steps + 4> angles;
  size_t na = 0;
  float step = 360.0f / steps;
  // Sample the sweep finely; the square's corners are added so edges stay straight.
  float a0 = startDeg, a1 = startDeg - sweepDeg;  // clockwise: decreasing angle (caller flips)
  angles[na++] = a0;
  // The bound on na leaves a slot for the exact end angle written after the loop. A 90 degree
  // sweep advances by 3.75 degrees and finishes precisely on a1.
  for (float a = a0 - step; a > a1 && na + 1 < angles.size(); a -= step) angles[na++] = a;
  angles[na++] = a1;
  auto toLocal = [&](Vector2 n) { return Vector2(r.x + n.x * r.width, r.y + n.y * r.height); };
  auto toUv = [&](Vector2 n) { return Vector2(uv.x + n.x * uv.width, uv.y + n.y * uv.height); };
  std::array<Vector2, steps + 32> ring;
  size_t nr = 0;
  for (size_t i = 0; i < na; ++i) {
    ring[nr++] = RayToBox(center, angles[i]);
    if (i + 1 < na) {
      // corners lying between this angle and the next
      for (Vector2 corner : {Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)}) {
        Vector2 d = corner - center;
        // For fills centred on a corner, that corner has no direction from the centre, so it
        // cannot be part of the outline.
        if (d.sqrMagnitude() < 1e-8f) continue;
        float ca = std::atan2(d.y, d.x) * Mathf::Rad2Deg;
        float hi = angles[i], lo = angles[i + 1];
        // atan2 answers within -180 to 180 while the sweep may lie outside that range, so whole
        // turns are tried. A corner at 135 degrees is found in a sweep from -90 to -450 as -225.
        // The strict comparisons leave out corners that a sampled ray already hits.
        for (float k = -720; k <= 720; k += 360)
          if (ca + k < hi && ca + k > lo && nr < ring.size()) ring[nr++] = corner;
      }
    }
  }
  // Fan of triangles from the centre.
  for (size_t i = 0; i + 1 < nr; ++i) {
    const Vector2 tri[3] = {toLocal(center), toLocal(ring[i]), toLocal(ring[i + 1])};
    const Vector2 tuv[3] = {toUv(center), toUv(ring[i]), toUv(ring[i + 1])};
    ctx.Polygon(tex, tri, tuv, 3, col);
  }
}

}  // namespace

Canvas* Graphic::canvas() const {
  return GetComponentInParent<Canvas>();
}

Rect Graphic::GetPixelAdjustedRect() const {
  return rectTransform() ? rectTransform()->rect() : Rect();
}

void Graphic::Draw(UIDrawContext& ctx) {
  if (auto* rt = rectTransform()) ctx.Quad(nullptr, rt->rect(), Rect(0, 0, 1, 1), Final(*this, ctx));
}

bool Graphic::Raycast(Vector2 screenPoint, const Camera* cam) const {
  auto* rt = rectTransform();
  if (!rt) return false;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, screenPoint, cam, local)) return false;
  Rect r = rt->rect();
  const Vector4& p = raycastPadding;
  // The padding is ordered left, bottom, right, top. Positive values shrink the area that
  // responds, negative ones extend it past the rectangle.
  return local.x >= r.xMin() + p.x && local.x <= r.xMax() - p.z && local.y >= r.yMin() + p.y &&
         local.y <= r.yMax() - p.w;
}

// --- Image ---------------------------------------------------------------------------------

void Image::SetSpriteKey(const std::string& key) {
  sprite = Sprites::Load(key);
}

void Image::SetNativeSize() {
  auto& s = activeSprite();
  auto* rt = rectTransform();
  if (!s || !rt) return;
  // 100 pixels per unit is the neutral density: a 200 pixel wide sprite at 200 pixels per unit
  // with multiplier 1 gives ppu 2 and a width of 100.
  float ppu = s->pixelsPerUnit / 100.0f * pixelsPerUnitMultiplier;
  if (ppu <= 0) ppu = 1;
  rt->anchorMax = rt->anchorMin;
  rt->sizeDelta = {s->rect.width / ppu, s->rect.height / ppu};
}

float Image::preferredWidth() const {
  auto& s = activeSprite();
  if (!s) return 0;
  // Sliced and tiled images ask only for room for their borders, because the middle can take
  // whatever size is left.
  if (type == Type::Sliced || type == Type::Tiled) return (s->border.x + s->border.z) / pixelsPerUnitMultiplier;
  return s->rect.width / (s->pixelsPerUnit / 100.0f);
}

float Image::preferredHeight() const {
  auto& s = activeSprite();
  if (!s) return 0;
  if (type == Type::Sliced || type == Type::Tiled) return (s->border.y + s->border.w) / pixelsPerUnitMultiplier;
  return s->rect.height / (s->pixelsPerUnit / 100.0f);
}

void Image::Draw(UIDrawContext& ctx) {
  auto* rt = rectTransform();
  if (!rt) return;
  Color col = Final(*this, ctx);
  if (col.a <= 0) return;
  Rect r = rt->rect();
  const auto& s = activeSprite();
  const Texture2D* tex = s ? s->texture.get() : nullptr;
  Rect uv = s ? SpriteUv(*s) : Rect(0, 0, 1, 1);

  // Filled images are finished inside this block: straight fills crop a single quad, radial ones
  // go through DrawRadial.
  if (type == Type::Filled) {
    if (s && preserveAspect) r = FitAspect(r, *s);
    float amt = fillAmount_;
    if (amt <= 0) return;
    switch (fillMethod) {
      case FillMethod::Horizontal: {
        bool fromRight = fillOrigin == static_cast<int32_t>(OriginHorizontal::Right);
        // Rectangle and uv are cut by the same fraction, so the picture is uncovered rather than
        // squeezed. With amount 0.25 from the right, a 200 wide rectangle draws its last 50 units
        // with the last quarter of the uv.
        float w = r.width * amt, uw = uv.width * amt;
        Rect lr = fromRight ? Rect(r.xMax() - w, r.y, w, r.height) : Rect(r.x, r.y, w, r.height);
        Rect ur = fromRight ? Rect(uv.xMax() - uw, uv.y, uw, uv.height) : Rect(uv.x, uv.y, uw, uv.height);
        ctx.Quad(tex, lr, ur, col);
        return;
      }
      case FillMethod::Vertical: {
        bool fromTop = fillOrigin == static_cast<int32_t>(OriginVertical::Top);
        float h = r.height * amt, uh = uv.height * amt;
        Rect lr = fromTop ? Rect(r.x, r.yMax() - h, r.width, h) : Rect(r.x, r.y, r.width, h);
        Rect ur = fromTop ? Rect(uv.x, uv.yMax() - uh, uv.width, uh) : Rect(uv.x, uv.y, uv.width, uh);
        ctx.Quad(tex, lr, ur, col);
        return;
      }
      default:
        break;
    }
    // Only the radial methods get here. A full one is just the plain quad and needs no fan.
    if (amt >= 1) {
      ctx.Quad(tex, r, uv, col);
      return;
    }
    Vector2 center{0.5f, 0.5f};
    float normal = 0, span = 360;
    if (fillMethod == FillMethod::Radial360) {
      static const float dirs[4] = {-90, 0, 90, 180};  // bottom, right, top, left
      normal = dirs[std::clamp(fillOrigin.get(), 0, 3)];
      float start = normal;
      float sweep = 360 * amt;
      // DrawRadial sweeps by decreasing angle, so a counterclockwise fill is passed its far end as
      // the start. From the bottom at 0.25, clockwise covers -90 to -180, and counterclockwise
      // starts at 0 and comes back to -90.
      if (fillClockwise)
        DrawRadial(ctx, tex, r, uv, col, center, start, sweep);
      else
        DrawRadial(ctx, tex, r, uv, col, center, start + sweep, sweep);
      return;
    }
    if (fillMethod == FillMethod::Radial180) {
      // The origin index picks the side holding the centre, and the normal points from there into
      // the square. These tables and fillOrigin must keep the same order, which differs from the
      // Radial360 one.
      static const Vector2 centers[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};  // bottom, left, top, right
      static const float normals[4] = {90, 0, -90, 180};
      center = centers[std::clamp(fillOrigin.get(), 0, 3)];
      normal = normals[std::clamp(fillOrigin.get(), 0, 3)];
      span = 180;
    } else {
      static const Vector2 centers[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};  // bl, tl, tr, br
      static const float normals[4] = {45, -45, -135, 135};
      center = centers[std::clamp(fillOrigin.get(), 0, 3)];
      normal = normals[std::clamp(fillOrigin.get(), 0, 3)];
      span = 90;
    }
    float sweep = span * amt;
    // The visible arc extends span / 2 to either side of the normal. For a half circle from the
    // bottom, normal 90 gives 180 down to 0, so a clockwise fill of 0.5 covers 180 to 90, the left
    // half.
    if (fillClockwise)
      DrawRadial(ctx, tex, r, uv, col, center, normal + span / 2, sweep);
    else
      DrawRadial(ctx, tex, r, uv, col, center, normal - span / 2 + sweep, sweep);
    return;
  }

  if (type == Type::Sliced && s && (s->border.x > 0 || s->border.y > 0 || s->border.z > 0 || s->border.w > 0)) {
    // The floor keeps a zero density or multiplier from dividing the borders by zero.
    float ppu = std::max(0.01f, s->pixelsPerUnit / 100.0f * pixelsPerUnitMultiplier);
    float l = s->border.x / ppu, b = s->border.y / ppu, rr = s->border.z / ppu, t = s->border.w / ppu;
    // Borders shrink together when the rectangle is smaller than they are.
    if (l + rr > r.width && l + rr > 0) {
      // Scaling both borders by one factor keeps their proportion: 30 and 10 in a width of 20
      // become 15 and 5, and the middle column ends up with no width.
      float k = r.width / (l + rr);
      l *= k;
      rr *= k;
    }
    if (b + t > r.height && b + t > 0) {
      float k = r.height / (b + t);
      b *= k;
      t *= k;
    }
    float tw = tex ? static_cast<float>(tex->width()) : 1, th = tex ? static_cast<float>(tex->height()) : 1;
    float xs[4] = {r.xMin(), r.xMin() + l, r.xMax() - rr, r.xMax()};
    float ys[4] = {r.yMin(), r.yMin() + b, r.yMax() - t, r.yMax()};
    // Texture cuts use the border in source pixels, not the scaled l, b, rr and t. A 20 pixel
    // border at ppu 2 covers 10 units on screen but still shows all 20 pixels.
    float us[4] = {uv.xMin(), uv.xMin() + s->border.x / tw, uv.xMax() - s->border.z / tw, uv.xMax()};
    float vs[4] = {uv.yMin(), uv.yMin() + s->border.y / th, uv.yMax() - s->border.w / th, uv.yMax()};
    for (int yi = 0; yi < 3; ++yi)
      for (int xi = 0; xi < 3; ++xi) {
        if (xi == 1 && yi == 1 && !fillCenter) continue;
        Rect lr(xs[xi], ys[yi], xs[xi + 1] - xs[xi], ys[yi + 1] - ys[yi]);
        Rect ur(us[xi], vs[yi], us[xi + 1] - us[xi], vs[yi + 1] - vs[yi]);
        // A placeholder's label sits in its centre: stretched it would be unreadable, so the
        // centre takes a plain patch of the fill next to the corner instead.
        if (xi == 1 && yi == 1 && s->placeholder) ur = Rect(us[1] + 1 / tw, vs[1] + 1 / th, 1 / tw, 1 / th);
        ctx.Quad(tex, lr, ur, col);
      }
    return;
  }
  if (s && preserveAspect) r = FitAspect(r, *s);
  ctx.Quad(tex, r, uv, col);
}

// --- RawImage ------------------------------------------------------------------------------

void RawImage::Draw(UIDrawContext& ctx) {
  auto* rt = rectTransform();
  if (!rt) return;
  ctx.Quad(texture.get(), rt->rect(), uvRect, Final(*this, ctx));
}

void RawImage::SetNativeSize() {
  auto* rt = rectTransform();
  if (!rt || !texture) return;
  rt->anchorMax = rt->anchorMin;
  // Only the part of the texture chosen by uvRect counts: half the width of a 256 pixel texture
  // gives 128.
  rt->sizeDelta = {texture->width() * uvRect.width, texture->height() * uvRect.height};
}

// --- Text ----------------------------------------------------------------------------------

const TextLayout& Text::Layout(float wrapWidth) const {
  return LayoutAt(fontSize, wrapWidth);
}

// Bold text in the default font switches to a separate bold font. With another font the font stays
// as it is, and boldness reaches the layout only through TextSettings.
const Font& Text::DrawnFont() const {
  const Font* f = font ? font.get() : Font::Default().get();
  if (IsBold() && f == Font::Default().get()) return *Font::DefaultBold();
  return *f;
}

// Finds the best-fit size by laying the text out at trial sizes, and remembers the answer because
// each trial is a full layout. If even the minimum does not fit, the minimum is returned.
int32_t Text::EffectiveFontSize() const {
  auto* rt = rectTransform();
  if (!resizeTextForBestFit || !rt || text.empty()) return fontSize;
  Rect r = rt->rect();
  BestFit& b = bestFit_;
  const Font& f = DrawnFont();
  const bool bold = IsBold();
  if (b.text == text && b.w == r.width && b.h == r.height && b.lo == resizeTextMinSize && b.hi == resizeTextMaxSize &&
      b.font == &f && b.fontVersion == f.version && b.bold == bold)
    return b.size;
  float wrap = horizontalOverflow == HorizontalWrapMode::Wrap ? std::max(1.0f, r.width) : 0;
  TextSettings s;
  s.lineSpacing = lineSpacing;
  s.wrapWidth = wrap;
  s.richText = supportRichText;
  s.bold = bold;
  auto fits = [&](int32_t size) {
    s.fontSize = size;
    TextLayout l = TextEngine::Layout(f, text, s);
    return l.height <= r.height + 0.5f && l.width <= r.width + 0.5f;
  };
  int32_t lo = std::max(1, resizeTextMinSize.get()), hi = std::max(lo, resizeTextMaxSize.get());
  if (fits(lo)) {
    while (lo < hi) {  // largest size that fits
      // Rounding up guarantees progress: with lo 21 and hi 22, rounding down would test 21 again
      // forever. From 10 to 40 with 22 the largest fit, it tries 25, 17, 21, 23 and 22.
      int32_t mid = (lo + hi + 1) / 2;
      if (fits(mid))
        lo = mid;
      else
        hi = mid - 1;
    }
  }
  b = {text, r.width, r.height, resizeTextMinSize, resizeTextMaxSize, lo, &f, f.version, bold};
  return lo;
}

const TextLayout& Text::LayoutAt(int32_t size, float wrapWidth) const {
  // Wrapped and unwrapped layouts have separate slots, so measuring the preferred width does not
  // evict the wrapped layout used for drawing.
  Cached& c = cache_[wrapWidth > 0 ? 0 : 1];
  const Font* f = &DrawnFont();
  const bool bold = IsBold();
  if (c.text != text || c.font != f || c.fontVersion != f->version || c.bold != bold || c.size != size ||
      c.spacing != lineSpacing || c.wrap != wrapWidth || c.rich != supportRichText) {
    TextSettings s;
    s.fontSize = size;
    s.lineSpacing = lineSpacing;
    s.wrapWidth = wrapWidth;
    s.richText = supportRichText;
    s.bold = bold;
    c.layout = TextEngine::Layout(*f, text, s);
    // A rebuilt layout stays at the same address, so Aligned needs this counter to notice that its
    // source has changed.
    ++layoutVersion_;
    c.text = text;
    c.font = f;
    c.fontVersion = f->version;
    c.bold = bold;
    c.size = size;
    c.spacing = lineSpacing;
    c.wrap = wrapWidth;
    c.rich = supportRichText;
  }
  return c.layout;
}

// Alignment works on a copy, leaving the cached layout unaligned for measuring and for other box
// sizes. A field added to TextLayout must be copied here too.
const TextLayout& Text::Aligned(int32_t size, float wrapWidth, float w, float h) const {
  const TextLayout& src = LayoutAt(size, wrapWidth);
  AlignedCache& a = aligned_;
  if (a.source != &src || a.version != layoutVersion_ || a.anchor != alignment || a.w != w || a.h != h) {
    // Assigning into the kept layout reuses its buffers.
    a.layout.glyphs.assign(src.glyphs.begin(), src.glyphs.end());
    a.layout.lineWidths.assign(src.lineWidths.begin(), src.lineWidths.end());
    a.layout.width = src.width;
    a.layout.height = src.height;
    a.layout.lines = src.lines;
    a.layout.lineHeight = src.lineHeight;
    TextEngine::Align(a.layout, alignment, w, h);
    a.source = &src;
    a.version = layoutVersion_;
    a.anchor = alignment;
    a.w = w;
    a.h = h;
  }
  return a.layout;
}

float Text::preferredWidth() const {
  return text.empty() ? 0 : Layout(0).width;
}

float Text::preferredHeight() const {
  if (text.empty()) return 0;
  auto* rt = rectTransform();
  // The height depends on the current width, so the rectangle's width has to be settled before
  // this is asked.
  float wrap = (horizontalOverflow == HorizontalWrapMode::Wrap && rt) ? std::max(1.0f, rt->rect().width) : 0;
  return Layout(wrap).height;
}

// Handles wrapped, truncated text that overflows its box: first smaller sizes are tried, then the
// text is shortened. A null result means the ordinary layout applies, and that outcome is cached
// as well through c.active.
const TextLayout* Text::Fitted(float w, float h) const {
  if (resizeTextForBestFit || horizontalOverflow != HorizontalWrapMode::Wrap ||
      verticalOverflow != VerticalWrapMode::Truncate || w < 1 || h < 1 || text.empty())
    return nullptr;
  const Font& f = DrawnFont();
  const bool bold = IsBold();
  Fit& c = fit_;
  if (c.text == text && c.w == w && c.h == h && c.fontSize == fontSize && c.font == &f && c.fontVersion == f.version &&
      c.bold == bold && c.rich == supportRichText && c.spacing == lineSpacing && c.anchor == alignment)
    return c.active ? &c.layout : nullptr;
  c.text = text;
  c.w = w;
  c.h = h;
  c.fontSize = fontSize;
  c.font = &f;
  c.fontVersion = f.version;
  c.bold = bold;
  c.rich = supportRichText;
  c.spacing = lineSpacing;
  c.anchor = alignment;
  TextSettings s;
  s.lineSpacing = lineSpacing;
  s.wrapWidth = w;
  s.richText = supportRichText;
  s.bold = bold;
  // One line always shows whole, as Draw truncates only further lines; wider than the box is not.
  auto inBox = [&](const TextLayout& l) { return (l.lines <= 1 || l.height <= h + 0.5f) && l.width <= w + 0.5f; };
  auto fits = [&](const std::string& t, int32_t size) {
    s.fontSize = size;
    return inBox(TextEngine::Layout(f, t, s));
  };
  // At its own size it is laid out as the draw lays it when it fits: that layout is kept for the draw
  // instead of being made twice.
  c.active = !inBox(LayoutAt(fontSize, w));
  if (!c.active) return nullptr;
  // Shrinking stops at half the size, rounded up: size 24 searches 12 to 23. When the whole text
  // fails at lo, lo stays put and becomes the size of the shortened text.
  int32_t lo = std::max(1, (fontSize + 1) / 2), hi = fontSize - 1;
  std::string shown = text;
  if (fits(text, lo)) {
    while (lo < hi) {  // largest size that fits
      int32_t mid = (lo + hi + 1) / 2;
      if (fits(text, mid))
        lo = mid;
      else
        hi = mid - 1;
    }
  } else {
    // The longest start of the text (whole code points) that fits with the ellipsis after it.
    static const std::string kEllipsis = "\xE2\x80\xA6";
    std::vector<size_t> cuts;
    for (size_t i = 1; i < text.size(); ++i)
      if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
    size_t a = 0, b = cuts.size();  // number of cuts usable: the answer is in [0, b]
    while (a < b) {
      size_t mid = (a + b + 1) / 2;
      if (fits(text.substr(0, cuts[mid - 1]) + kEllipsis, lo))
        a = mid;
      else
        b = mid - 1;
    }
    // With no usable cut the ellipsis stands alone, even if it is itself too big for the box.
    shown = (a == 0 ? std::string() : text.substr(0, cuts[a - 1])) + kEllipsis;
  }
  // The searches leave s.fontSize at the last size tried, which may be one that failed, so it is
  // set again.
  s.fontSize = lo;
  c.layout = TextEngine::Layout(f, shown, s);
  TextEngine::Align(c.layout, alignment, w, h);
  return &c.layout;
}

const TextLayout& Text::DrawnLayout() const {
  auto* rt = rectTransform();
  Rect r = rt ? rt->rect() : Rect();
  // The shrunk or shortened layout takes precedence. It and the ordinary one are both aligned to
  // this same rectangle, so Draw can treat them alike.
  if (const TextLayout* fitted = Fitted(r.width, r.height)) return *fitted;
  float wrap = horizontalOverflow == HorizontalWrapMode::Wrap ? std::max(1.0f, r.width) : 0;
  return Aligned(EffectiveFontSize(), wrap, r.width, r.height);
}

void Text::Draw(UIDrawContext& ctx) {
  auto* rt = rectTransform();
  if (!rt || text.empty()) return;
  Color col = Final(*this, ctx);
  if (col.a <= 0) return;
  Rect r = rt->rect();
  const TextLayout& lay = DrawnLayout();
  // Truncate: lines that do not fit the rectangle are not drawn.
  auto shown = [&](const PlacedGlyph& g) {
    // With a line height of 20 in a 50 high box, a glyph at y 20 ends at 40 and shows, while one
    // at y 40 would end at 60 and is dropped. Single-line text is exempt.
    return !(verticalOverflow == VerticalWrapMode::Truncate && lay.lines > 1 &&
             (g.y < -0.5f || g.y + lay.lineHeight > r.height + 0.5f));
  };
  // The glyphs go as one picture, composed again only when they change.
  if (!run_.Compose(lay, shown, Color(col.r, col.g, col.b, 1))) return;
  Rect b = run_.bounds();
  // Layout y runs down from the top while the rectangle's y runs up, hence the flip: bounds at y
  // 10 with height 20 start 30 below yMax. A picture that cannot be tinted already holds its
  // colours, so it takes white and only the alpha.
  ctx.Quad(run_.texture(), Rect(r.xMin() + b.x, r.yMax() - b.y - b.height, b.width, b.height), Rect(0, 0, 1, 1),
           run_.tintable() ? col : Color(1, 1, 1, col.a));
}

}  // namespace engine
