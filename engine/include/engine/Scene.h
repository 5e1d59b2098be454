#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Event.h"

namespace engine {

class GameObject;

class Scene {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) {}
  ~Scene();
  const std::string& name() const { return name_; }
  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
  int32_t rootCount() const { return static_cast<int32_t>(roots_.size()); }
  bool isLoaded() const { return true; }

 private:
  friend class SceneManager;
  friend class GameObject;
  friend class Transform;
  std::string name_;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

// The loaded scenes, copied out so a scene loading meanwhile changes nothing, and without the heap:
// lookups run every frame. The active scene first, the persistent one last.
class SceneList {
 public:
  Scene* const* begin() const { return items_; }
  Scene* const* end() const { return items_ + size_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Scene* operator[](size_t i) const { return items_[i]; }

 private:
  friend class SceneManager;
  static constexpr size_t kMax = 4;  // the active scene and the persistent one, with room
  Scene* items_[kMax] = {};
  size_t size_ = 0;
};

// Scenes are built by code registered under a name; loading one replaces the active scene and keeps
// only the objects marked DontDestroyOnLoad.
class SceneManager {
 public:
  static Scene* GetActiveScene();
  static SceneList LoadedScenes();
  static void RegisterScene(const std::string& name, std::function<void()> builder);
  // Replaces the active scene at once; the old scene's objects get their disable and destroy hooks.
  static void LoadScene(const std::string& name);
  static void DontDestroyOnLoad(GameObject* obj);
  static Event<Scene*>& sceneLoaded();

  // Internal: the runtime owns these.
  static void Reset();
  static void AddRoot(std::unique_ptr<GameObject> obj, Scene* scene = nullptr);
  static std::unique_ptr<GameObject> TakeRoot(GameObject* obj);
  static Scene* persistentScene();
};

}  // namespace engine
