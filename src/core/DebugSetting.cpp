/*
 * Forwards a switch change to the refresh hook, skipping an empty one, whose call would throw.
 */
#include "core/DebugSetting.h"

#include "engine/Application.h"

void SO_DebugMap::OnEnterDebugMapValueChange() {
  if (!engine::Application::isPlaying() || !refreshPlayPageBackground) return;
  refreshPlayPageBackground();
}
