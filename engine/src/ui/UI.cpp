/*
 * Connects the user interface to a runtime through two stage hooks: the input stage feeds scripts
 * and events, and the render stage draws and saves requested screenshots. Attach creates the
 * shared state that both stages use and Detach frees it; while detached, the accessors return
 * null, false or zero. The renderer is either a window made on attaching or an offscreen one made
 * when a picture is first needed.
 */
#include "engine/ui/UI.h"

#include <vector>

#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Runtime.h"
#include "engine/Singletons.h"
#include "engine/Time.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Input.h"
#include "engine/ui/ScriptPlayer.h"
#include "engine/ui/UIRenderer.h"

namespace engine {
namespace {

struct State {
  Runtime* runtime = nullptr;
  UIOptions options;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<EventSystem> events;
  std::unique_ptr<ScriptPlayer> script;
  std::vector<std::string> screenshots;
  int32_t hooks[2] = {0, 0};
  int32_t saved = 0, failed = 0;
};
State* gState = nullptr;

// Also serves when a requested window could not be made. The size is raised to at least 1 by 1.
Renderer* EnsureRenderer() {
  if (!gState) return nullptr;
  if (!gState->renderer)
    gState->renderer = Renderer::CreateOffscreen(std::max(1, Screen::width()), std::max(1, Screen::height()));
  return gState->renderer.get();
}

// The camera is looked up again only when the tree or some object's components changed (a
// search allocates; a frame should not).
Color ClearColor() {
  static Ref<Camera> camera;
  static uint64_t seenTree = 0, seenComponents = 0;
  if (seenTree != Transform::hierarchyVersion() || seenComponents != GameObject::componentsVersion()) {
    seenTree = Transform::hierarchyVersion();
    seenComponents = GameObject::componentsVersion();
    camera = FindObjectOfType<Camera>();
  }
  if (Camera* cam = camera.get()) return cam->backgroundColor;
  return gState ? gState->options.clearColor : Color::black();
}

// The order matters: window events and the script's step come before input is sampled, and layout
// settles before events are processed against it.
void InputStage() {
  State& s = *gState;
  if (s.renderer) s.renderer->PumpEvents();
  if (s.script) s.script->Step(Time::unscaledDeltaTime);
  Input::Sample();
  Canvas::ForceUpdateCanvases();
  if (s.events) s.events->Process();
}

void RenderStage() {
  State& s = *gState;
  // Layout settles every frame, drawn or not, so code reads laid-out rectangles next frame.
  Canvas::ForceUpdateCanvases();
  bool windowed = s.renderer && s.renderer->windowed();
  // With no window and no screenshot waiting, nothing is drawn and no renderer is created.
  if (!windowed && s.screenshots.empty()) return;
  Renderer* r = EnsureRenderer();
  if (!r) {
    s.failed += static_cast<int32_t>(s.screenshots.size());
    s.screenshots.clear();
    return;
  }
  // A window keeps showing the last frame: an unchanged frame is neither drawn nor presented.
  if (s.screenshots.empty()) {
    if (UIRenderer::DrawIfChanged(*r, ClearColor())) r->Present();
    return;
  }
  // Canvases were updated above, so the update is turned off here. One drawing serves every queued
  // path.
  UIRenderer::DrawAll(*r, ClearColor(), false);
  for (auto& path : s.screenshots) {
    if (r->SavePng(path)) {
      ++s.saved;
      Debug::Log("Screenshot saved: " + path);
    } else {
      ++s.failed;
    }
  }
  s.screenshots.clear();
  r->Present();
}

}  // namespace

// Any earlier attachment is dropped first. A false result means the window failed, yet the state
// and hooks are in place and screenshots can still go offscreen.
bool UI::Attach(Runtime& runtime, const UIOptions& options) {
  Detach();
  gState = new State();
  gState->runtime = &runtime;
  gState->options = options;
  SingletonRegistry::Register(&gState, [] { UI::Detach(); });
  bool ok = true;
  if (options.window) {
    Screen::SetSize(options.logicalWidth, options.logicalHeight);
    gState->renderer = Renderer::CreateWindow("Kastel", options.windowWidth, options.windowHeight, options.logicalWidth,
                                              options.logicalHeight);
    // The caller says what to do without a window; the renderer logged why.
    if (!gState->renderer) ok = false;
  }
  gState->events = std::make_unique<EventSystem>();
  gState->hooks[0] = runtime.AddStageHook(Stage::Input, InputStage);
  gState->hooks[1] = runtime.AddStageHook(Stage::Render, RenderStage);
  return ok;
}

void UI::Detach() {
  if (!gState) return;
  State* s = gState;
  // The stored runtime is compared with the current one before it is used, since it may already be
  // gone.
  if (Runtime::Current() == s->runtime && s->runtime) {
    s->runtime->RemoveStageHook(s->hooks[0]);
    s->runtime->RemoveStageHook(s->hooks[1]);
  }
  // Cleared before the delete, so code run while the members are destroyed finds the interface
  // detached.
  gState = nullptr;
  SingletonRegistry::Unregister(&gState);
  delete s;
}

bool UI::attached() {
  return gState != nullptr;
}
Renderer* UI::renderer() {
  return gState ? gState->renderer.get() : nullptr;
}
EventSystem* UI::eventSystem() {
  return gState ? gState->events.get() : nullptr;
}

// Waits for the next render stage; SaveScreenshot draws at once instead.
void UI::RequestScreenshot(const std::string& path) {
  if (gState) gState->screenshots.push_back(path);
}

bool UI::SaveScreenshot(const std::string& path) {
  Renderer* r = EnsureRenderer();
  // Also covers the detached case, so gState is not null below.
  if (!r) return false;
  UIRenderer::DrawAll(*r, ClearColor());
  bool ok = r->SavePng(path);
  r->Present();
  ok ? ++gState->saved : ++gState->failed;
  return ok;
}

// Replaces any script already playing; while detached, the player is simply dropped.
void UI::PlayScript(std::unique_ptr<ScriptPlayer> player) {
  if (gState) gState->script = std::move(player);
}
ScriptPlayer* UI::script() {
  return gState ? gState->script.get() : nullptr;
}
int32_t UI::screenshotsSaved() {
  return gState ? gState->saved : 0;
}
int32_t UI::screenshotFailures() {
  return gState ? gState->failed : 0;
}

}  // namespace engine
