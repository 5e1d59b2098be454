/*
 * Ties a button's click to a named sound while the component is enabled; the name is read at the
 * click, so a later change of soundName takes effect.
 */
#include "core/AudioButtonComponent.h"

#include "core/AudioService.h"
#include "engine/GameObject.h"

namespace Torvel::Audio {

void AudioButtonComponent::Awake() {
  button = GetComponent<engine::Button>();
}

void AudioButtonComponent::OnEnable() {
  if (!button) return;
  engine::Ref<AudioButtonComponent> self(this);
  listener_ = button->onClick.AddListener([self] {
    if (self) AudioService::PlaySound(self->soundName);
  });
}

void AudioButtonComponent::OnDisable() {
  if (button && listener_) button->onClick.RemoveListener(listener_);
  // Zero marks that no listener is held, so a second disable removes nothing.
  listener_ = 0;
}

}  // namespace Torvel::Audio
