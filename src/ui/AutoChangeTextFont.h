#pragma once
#include <memory>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/render/Font.h"

namespace engine {
class Text;
}

namespace Torvel::UIExtension {

// Switches a plain label to the process-wide font when asked.
class AutoChangeTextFont : public engine::MonoBehaviour {
 public:
  engine::Text* _text = nullptr;
  static inline std::shared_ptr<engine::Font> _cachedFont;
  static engine::Event<>& _autoChangeTextFontEvent();

  static void SetTextFont(std::shared_ptr<engine::Font> font);
  void RefreshFont();
  // Outside an editor the label is the component's own when unset.
  void Awake() override;
};

}  // namespace Torvel::UIExtension
