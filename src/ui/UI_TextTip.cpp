/*
 * Places a floating tip at a screen point, shifts it sideways to fit the map's width, and animates
 * it. ShowText converts pixels to map units for Correction and converts the shift back.
 */
#include "ui/UI_TextTip.h"

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/tween/Targets.h"
#include "engine/tween/UiTargets.h"
#include "engine/ui/Graphic.h"

float UI_TextTip::Correction(float x, float width) {
  if (width > 800) return 0;
  // Half the text's width in map units. A 200 pixel text gives 0.44; at x = 2.2 just 0.2 is left
  // to the right edge, so the shift is -0.24.
  float h = width / 100 * 0.44f * 0.5f;
  if (x > 0 && mapRightWorldPosX - x < h) return -(h - (mapRightWorldPosX - x));
  if (x <= 0 && x - mapLeftWorldPosX < h) return h - (x - mapLeftWorldPosX);
  return 0;
}

engine::Vector3 UI_TextTip::PartPoint(engine::Vector3 mapPoint) {
  return {static_cast<float>(engine::Screen::width()) * 0.5f + PartUnits(mapPoint.x),
          static_cast<float>(engine::Screen::height()) * 0.5f + PartUnits(mapPoint.y), 0};
}

void UI_TextTip::ShowText(engine::Vector3 worldPos, const std::string& text, TextTipColorType type) {
  namespace tw = engine::tween;
  // Stops a tip still in motion, so old and new tweens don't both drive this transform.
  tw::Kill(transform());
  if (sequence) sequence.Kill(false);
  if (!t_Tip) return;
  // Must precede preferredWidth(), which measures this text.
  t_Tip->text = text;
  // The dialog layer is a screen overlay measured in pixels; the correction works in the map's world
  // units, where 100 pixels of text are 0.44 units and the screen's centre is 0.
  const float centre = static_cast<float>(engine::Screen::width()) * 0.5f;
  float s = Correction((worldPos.x - centre) * kUnitsPerPixel, t_Tip->preferredWidth()) / kUnitsPerPixel;
  transform()->set_position({worldPos.x + s, worldPos.y, 0});
  engine::Color c = type == TextTipColorType::Yellow ? YellowLbl : type == TextTipColorType::Red ? RedLbl : GreenLbl;
  c.a = 0;
  t_Tip->color = c;
  gameObject()->SetActive(true);
  // Read after the move, so the rise starts from the new place.
  float y0 = transform()->localPosition().y;
  // Rises and fades in until 0.5 s, rests until 1.5, rises again until 2.0, then fades out by 2.3.
  sequence = tw::NewSequence();
  sequence.Insert(0, tw::MoveLocalY(transform(), y0 + 100, 0.5f));
  sequence.Insert(0, tw::Fade(t_Tip, 1, 0.5f));
  sequence.Insert(1.5f, tw::MoveLocalY(transform(), y0 + 200, 0.5f).SetEase(tw::Ease::Linear));
  sequence.Insert(2.0f, tw::Fade(t_Tip, 0, 0.3f));
  sequence.SetTarget(this);
}

void UI_TextTip::OnDestroy() {
  if (sequence) sequence.Kill(false);
}
