/*
 * Looks up a sound by member pointer and hands it to AudioManager.
 */
#include "ui/UINeighbours.h"

#include "core/AudioManager.h"

void UINeighbours::PlayEffect(AudioClipSO::Entry AudioClipSO::*entry) {
  auto& so = AudioManager::audioClipSO();
  if (!so) return;
  AudioManager::Instance()->PlayEffect((*so).*entry);
}
