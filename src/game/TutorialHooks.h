#pragma once
#include <functional>
#include <string>

// What the game core asks of the tutorial. The tutorial fills them at start-up; unset: no tutorial runs.
struct TutorialHooks {
  // A tutorial is running; unset: false.
  std::function<bool()> isTutoring;
  std::function<void(const std::string& name)> runTutorWithName;

  static TutorialHooks& Get();
};
