#pragma once
#include <stack>
#include <string>

#include "core/SingletonMono.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "ui/UI_TextTip.h"

// Shows short floating texts through one reused tip object; a new tip replaces the running one.
class TextTipSystem : public Singleton<TextTipSystem> {
 public:
  void ShowTip(engine::Vector3 worldPos, const std::string& text, TextTipColorType type);
  // Nothing calls it; kept for the pool of at most 20 tips.
  void CycleTip(UI_TextTip* tip);

  std::stack<engine::Ref<UI_TextTip>> textTipStack;
  engine::Ref<engine::GameObject> goTextTip;
};
