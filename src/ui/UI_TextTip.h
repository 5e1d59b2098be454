#pragma once
#include <string>

#include "engine/Math.h"
#include "engine/tween/Tween.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Text;
}

enum class TextTipColorType : int32_t { Green = 0, Red = 1, Yellow = 2 };

// The floating text tip: rises from a point, stays a second and fades. Never opened as a panel.
class UI_TextTip : public UIPanelBase {
 public:
  engine::Text* t_Tip = nullptr;
  engine::tween::Sequence sequence;
  static constexpr engine::Color GreenLbl{0, 1, 0.431f, 1};
  static constexpr engine::Color RedLbl{1, 0, 0.0947f, 1};
  static constexpr engine::Color YellowLbl{1, 1, 1, 1};
  static constexpr float mapLeftWorldPosX = -2.4f;
  static constexpr float mapRightWorldPosX = 2.4f;
  // World units per pixel of the overlay (the label width rule: 100 px is 0.44 units).
  static constexpr float kUnitsPerPixel = 0.0044f;

  // The one rule from a point of the map's world (its units, the screen's centre at 0) to the overlay
  // the tips are drawn in; PartUnits turns a distance the same way.
  static engine::Vector3 PartPoint(engine::Vector3 mapPoint);
  static float PartUnits(float mapUnits) { return mapUnits / kUnitsPerPixel; }

  void ShowText(engine::Vector3 worldPos, const std::string& text, TextTipColorType type);
  // Horizontal shift (world units) that keeps a text `width` pixels wide inside the map.
  static float Correction(float x, float width);
  void OnDestroy() override;
};
