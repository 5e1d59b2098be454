/*
 * Static calls reach the singleton through GetInstance() and quietly do nothing when it gives
 * null. Handlers sit in two lists without duplicates, and Update() and OnApplicationPause() each
 * call a copy of their list, so a callback may add or remove listeners while the round runs.
 */
#include "core/SceneAttachment.h"

#include <algorithm>

namespace Torvel {

namespace {
template <class L, class H>
void AddOnce(L& list, const H& h) {
  if (std::find(list.begin(), list.end(), h) == list.end()) list.push_back(h);
}
template <class L, class H>
void RemoveOne(L& list, const H& h) {
  auto it = std::find(list.begin(), list.end(), h);
  // Removing a handler that was not added is a no-op; erase() must not be given end().
  if (it != list.end()) list.erase(it);
}
}  // namespace

void SceneAttachment::AddPauseListener(const PauseListener& cb) {
  if (auto* s = GetInstance()) AddOnce(s->_pauseListeners, cb);
}
void SceneAttachment::RemovePauseListener(const PauseListener& cb) {
  if (auto* s = GetInstance()) RemoveOne(s->_pauseListeners, cb);
}
void SceneAttachment::AddUpdateListener(const UpdateListener& cb) {
  if (auto* s = GetInstance()) AddOnce(s->_updateListeners, cb);
}
void SceneAttachment::RemoveUpdateListener(const UpdateListener& cb) {
  if (auto* s = GetInstance()) RemoveOne(s->_updateListeners, cb);
}
// With no instance the routine is not started and the handle is empty, which StopRoutine()
// accepts.
engine::Coroutine SceneAttachment::StartRoutine(engine::Routine routine) {
  if (auto* s = GetInstance()) return s->StartCoroutine(std::move(routine));
  return {};
}
void SceneAttachment::StopRoutine(const engine::Coroutine& handle) {
  if (!handle) return;
  if (auto* s = GetInstance()) s->StopCoroutine(handle);
}

void SceneAttachment::Update() {
  if (_updateListeners.empty()) return;
  auto round = _updateListeners;  // changes made by a callback count from the next frame
  // Tested at each turn, so a handler that an earlier callback ended is skipped.
  for (auto& cb : round)
    if (cb.alive()) cb();
}

void SceneAttachment::OnApplicationPause(bool paused) {
  auto round = _pauseListeners;
  for (auto& cb : round)
    if (cb.alive()) cb(paused);
}

}  // namespace Torvel
