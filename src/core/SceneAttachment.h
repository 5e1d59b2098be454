/*
 * Offers a static front to one shared engine component: callers register handlers or start
 * routines, and the component's own Update() and OnApplicationPause() pass the events on.
 */
#pragma once
#include <vector>

#include "core/EventHandler.h"
#include "core/TorvelSingleton.h"
#include "engine/Routine.h"

namespace Torvel {

// Per-frame and pause callbacks and routines for code without an engine object of its own.
class SceneAttachment : public Torvel::Singleton<SceneAttachment> {
 public:
  using PauseListener = core::EventHandler<bool>;
  using UpdateListener = core::EventHandler<>;

  // Adding an equal handler again keeps one entry, so a single removal undoes repeated adds.
  static void AddPauseListener(const PauseListener& cb);
  static void RemovePauseListener(const PauseListener& cb);
  static void AddUpdateListener(const UpdateListener& cb);
  static void RemoveUpdateListener(const UpdateListener& cb);
  static engine::Coroutine StartRoutine(engine::Routine routine);
  static void StopRoutine(const engine::Coroutine& handle);

  void Update() override;
  void OnApplicationPause(bool paused) override;

 private:
  // Called in the order added.
  std::vector<PauseListener> _pauseListeners;
  std::vector<UpdateListener> _updateListeners;
};

}  // namespace Torvel
