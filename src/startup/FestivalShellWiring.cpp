/*
 * Answers the shell's questions about whether a festival is open and when it ends by casting its
 * plain number to MergeLevelType and asking FestivalSystem afresh on each call.
 */
#include "startup/FestivalShellWiring.h"

#include "events/festival/FestivalSystem.h"
#include "shell/ShellNeighbours.h"

void FestivalShellWiring::Install() {
  auto& shell = ShellNeighbours::Get();
  shell.isFestivalOpen = [](int32_t t) {
    return FestivalSystem::Instance().IsFestivalOpen(static_cast<MergeLevelType>(t));
  };
  shell.festivalEndTime = [](int32_t t) {
    return FestivalSystem::Instance().GetFestivalEndTime(static_cast<MergeLevelType>(t));
  };
}
