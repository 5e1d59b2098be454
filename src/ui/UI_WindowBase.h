/*
 * Defines the window interface and a base class that fixes the show, hide and close sequences
 * while subclasses fill in the hooks. Show, Hide and Close are final, so a subclass adds behaviour
 * through OnShow, OnHide, OnClose and Init. A small main window, a layout aid and a few helpers
 * follow.
 */
#pragma once
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class Sprite;
class Texture2D;
class Transform;
}  // namespace engine

namespace TorvelCore {

class IWindow {
 public:
  virtual ~IWindow() = default;
  virtual engine::Transform* Transform() = 0;
  virtual void Init() = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void Close(bool destroy = true) = 0;
  virtual void ClearUIComponents() = 0;
};

// Base of a window of the window layer: show, hide and close around overridable steps.
class UI_WindowBase : public UIPanelBase, public IWindow {
 public:
  engine::Transform* Transform() final { return transform(); }
  // Activates the object before OnShow, while Hide runs OnHide before deactivating it, so both
  // hooks run with the object switched on.
  void Show() final;
  void Hide() final;
  // Runs OnClose first, while the window still exists, then removes it through UI_Manager or
  // destroys the object itself if that reports false.
  void Close(bool destroy = true) final;
  void ClearUIComponents() override {}
  // Init is reached from here, so a subclass that overrides Start must call it itself.
  void Start() override { Init(); }
  void Init() override {}
  virtual void OnClose() {}
  virtual void OnHide() {}
  virtual void OnShow() {}
};

class MainWindow : public UI_WindowBase {
 public:
  static constexpr const char* NAME = "MainWindow";
  engine::Button* PlayBtn = nullptr;
  engine::Button* BackBtn = nullptr;
  // Drops the references; the buttons themselves are not destroyed.
  void ClearUIComponents() override {
    PlayBtn = nullptr;
    BackBtn = nullptr;
  }
  void ShowLog(const std::string& content);
};

// A layout aid: hides itself when it first runs and remembers the path of its reference picture.
class UI_ReferenceImage : public engine::MonoBehaviour {
 public:
  std::string m_ImagePath;
  engine::Vector3 m_LastPos{-1, -1, 0};
  engine::Vector2 m_LastSize{0, 0};
  void Start() override;
  const std::string& ReferenceImagePath() const { return m_ImagePath; }
  void set_ReferenceImagePath(const std::string& path) { LoadReferenceImage(path); }
  // Stores the path alone; no picture is read here.
  void LoadReferenceImage(const std::string& path) {
    if (path != m_ImagePath) m_ImagePath = path;
  }
  void Init() {}
};

struct UI_Utility {
  static constexpr engine::Vector2 CenterPivot{0.5f, 0.5f};
  static std::shared_ptr<engine::Texture2D> LoadTextureFromExternalResource(const std::string&) { return nullptr; }
  static std::shared_ptr<engine::Sprite> LoadSpriteFromExternalResource(const std::string&) { return nullptr; }
};

}  // namespace TorvelCore
