#pragma once
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Watched.h"
#include "engine/render/Font.h"
#include "engine/render/Texture.h"
#include "engine/ui/Layout.h"

namespace engine {

class Canvas;
class Camera;
struct UIDrawContext;

// A component that may refuse a pointer hit: asked for each graphic of its object and of the
// objects below it whose rectangle holds the point. Only enabled behaviours are asked.
class ICanvasRaycastFilter {
 public:
  virtual ~ICanvasRaycastFilter() = default;
  // False: the point passes through this graphic to whatever lies beneath.
  virtual bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) = 0;
};

// Something drawn in a rectangle of a canvas, and a possible target of the pointer.
class Graphic : public MonoBehaviour {
 public:
  WatchedColor color = Color::white();
  bool raycastTarget = true;
  Vector4 raycastPadding;  // left, bottom, right, top; negative values enlarge the touch area
  // Colour from the selectable's transition, multiplied with `color` when drawn.
  WatchedColor tintColor = Color::white();
  // Hole masking within a canvas, in drawing order: a `Mark` graphic draws no colour but marks
  // its pixels (by its alpha); a `SkipMarked` one shows only where nothing drawn before it in the
  // same canvas marked.
  enum class Stencil : int32_t { None = 0, Mark = 1, SkipMarked = 2 };
  Watched<Stencil> stencil = Stencil::None;

  Canvas* canvas() const;
  virtual void Draw(UIDrawContext& ctx);
  // True when the screen point lies in the (padded) rectangle.
  virtual bool Raycast(Vector2 screenPoint, const Camera* cam) const;
  virtual void SetNativeSize() {}
  void SetAllDirty() {}
  void SetVerticesDirty() {}
  void SetLayoutDirty() {}
  // Pixel rectangle with the pivot at the origin (its rect transform's rect).
  Rect GetPixelAdjustedRect() const;
};

class MaskableGraphic : public Graphic {
 public:
  bool maskable = true;
};

class Image : public MaskableGraphic, public ILayoutElement {
 public:
  enum class Type : int32_t { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
  enum class FillMethod : int32_t { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
  enum class OriginHorizontal : int32_t { Left = 0, Right = 1 };
  enum class OriginVertical : int32_t { Bottom = 0, Top = 1 };
  enum class Origin90 : int32_t { BottomLeft = 0, TopLeft = 1, TopRight = 2, BottomRight = 3 };
  enum class Origin180 : int32_t { Bottom = 0, Left = 1, Top = 2, Right = 3 };
  enum class Origin360 : int32_t { Bottom = 0, Right = 1, Top = 2, Left = 3 };

  WatchedPtr<Sprite> sprite;
  WatchedPtr<Sprite> overrideSprite;
  Watched<Type> type = Type::Simple;
  Watched<FillMethod> fillMethod = FillMethod::Radial360;
  Watched<int32_t> fillOrigin = 0;
  Watched<bool> fillClockwise = true;
  Watched<bool> fillCenter = true;
  Watched<bool> preserveAspect = false;
  Watched<float> pixelsPerUnitMultiplier = 1;

  float fillAmount() const { return fillAmount_; }
  void set_fillAmount(float v) {
    float f = Mathf::Clamp01(v);
    if (f != fillAmount_) DrawChanges::Mark();
    fillAmount_ = f;
  }
  const std::shared_ptr<Sprite>& activeSprite() const { return overrideSprite ? overrideSprite.ptr() : sprite.ptr(); }
  // Sprite by key (placeholder when the file is missing).
  void SetSpriteKey(const std::string& key);

  void Draw(UIDrawContext& ctx) override;
  void SetNativeSize() override;
  float preferredWidth() const override;
  float preferredHeight() const override;
  float minWidth() const override { return 0; }
  float minHeight() const override { return 0; }

 private:
  float fillAmount_ = 1;
};

class RawImage : public MaskableGraphic {
 public:
  WatchedPtr<Texture2D> texture;
  WatchedRect uvRect = Rect(0, 0, 1, 1);
  void Draw(UIDrawContext& ctx) override;
  void SetNativeSize() override;
};

enum class HorizontalWrapMode : int32_t { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode : int32_t { Truncate = 0, Overflow = 1 };
enum class FontStyle : int32_t { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

class Text : public MaskableGraphic, public ILayoutElement {
 public:
  Text() { color = Color(0.196f, 0.196f, 0.196f, 1); }
  WatchedString text;
  WatchedPtr<Font> font = Font::Default();
  Watched<int32_t> fontSize = 14;
  Watched<FontStyle> fontStyle = FontStyle::Normal;
  Watched<float> lineSpacing = 1;
  Watched<TextAnchor> alignment = TextAnchor::UpperLeft;
  Watched<HorizontalWrapMode> horizontalOverflow = HorizontalWrapMode::Wrap;
  Watched<VerticalWrapMode> verticalOverflow = VerticalWrapMode::Truncate;
  Watched<bool> supportRichText = true;
  Watched<bool> resizeTextForBestFit = false;
  Watched<int32_t> resizeTextMinSize = 10, resizeTextMaxSize = 40;

  void Draw(UIDrawContext& ctx) override;
  float preferredWidth() const override;
  float preferredHeight() const override;
  float minWidth() const override { return 0; }
  float minHeight() const override { return 0; }
  // Laid out in the current rectangle (cached until text or settings change).
  const TextLayout& Layout(float wrapWidth) const;
  // The size drawn: fontSize, or with best fit the largest size in range that fits the rectangle.
  int32_t EffectiveFontSize() const;
  bool IsBold() const { return fontStyle == FontStyle::Bold || fontStyle == FontStyle::BoldAndItalic; }
  // The font drawn: the label's own, or the shared bold one for a bold label of the shared font.
  const Font& DrawnFont() const;
  // What Draw places in the rectangle. A wrapped, truncated label that does not fit at its size is
  // drawn smaller, down to half its size, and what still does not fit is cut with an ellipsis, so a
  // long name or address never vanishes.
  const TextLayout& DrawnLayout() const;

 private:
  struct Cached {
    std::string text;
    const Font* font = nullptr;
    uint64_t fontVersion = 0;
    bool bold = false;
    int32_t size = 0;
    float spacing = 0, wrap = -2;
    bool rich = true;
    TextLayout layout;
  };
  const TextLayout& LayoutAt(int32_t size, float wrapWidth) const;
  // The layout placed in a w x h box for the current alignment, kept while nothing changes.
  const TextLayout& Aligned(int32_t size, float wrapWidth, float w, float h) const;
  mutable Cached cache_[2];
  mutable uint64_t layoutVersion_ = 0;
  struct AlignedCache {
    const TextLayout* source = nullptr;
    uint64_t version = ~0ull;
    TextAnchor anchor = TextAnchor::UpperLeft;
    float w = -1, h = -1;
    TextLayout layout;
  };
  mutable AlignedCache aligned_;  // one wrapped at the rectangle's width, one unwrapped
  struct BestFit {
    std::string text;
    float w = -1, h = -1;
    int32_t lo = 0, hi = 0, size = 0;
    const Font* font = nullptr;
    uint64_t fontVersion = 0;
    bool bold = false;
  };
  mutable BestFit bestFit_;
  struct Fit {
    std::string text;
    float w = -1, h = -1, spacing = 0;
    int32_t fontSize = 0;
    const Font* font = nullptr;
    uint64_t fontVersion = 0;
    bool bold = false, rich = true, active = false;
    TextAnchor anchor = TextAnchor::UpperLeft;
    TextLayout layout;
  };
  // The shrunk or cut layout, when the label needs one (else null).
  const TextLayout* Fitted(float w, float h) const;
  mutable Fit fit_;
  TextRun run_;
};

// Clips its children to its rectangle (the graphic on the same object defines nothing more here).
class Mask : public Behaviour {
 public:
  Watched<bool> showMaskGraphic = true;
};

class RectMask2D : public Behaviour {
 public:
  Vector4 padding;
};

}  // namespace engine
