/*
 * Shows one line of text in a bar across the top of the screen that outlives scene changes. The
 * first non-empty text builds the bar, later texts only change its label, and an empty text
 * destroys it. The text, inset and object references sit in one shared state, which a registered
 * reset clears except for the inset.
 */
#include "engine/ui/SystemNotice.h"

#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/Singletons.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine {
namespace {

struct State {
  std::string text;
  float topInset = 0;
  Ref<GameObject> root;
  Ref<Text> label;
  bool registered = false;
};

State& S() {
  static State s;
  if (!s.registered) {
    s.registered = true;
    SingletonRegistry::Register(&s, [] {
      S().text.clear();
      S().root.reset();
      S().label.reset();
    });
  }
  return s;
}

}  // namespace

void SystemNotice::Set(const std::string& text) {
  State& s = S();
  // Equal text is skipped only while the root is still there; if it has gone, the same text builds
  // the bar again.
  if (text == s.text && (text.empty() || s.root)) return;
  s.text = text;
  if (text.empty()) {
    if (GameObject* go = s.root.get()) Object::Destroy(go);
    s.root.reset();
    s.label.reset();
    return;
  }
  if (!s.root) {
    GameObject* root = GameObject::Create("SystemNotice", true);
    SceneManager::DontDestroyOnLoad(root);
    root->AddComponent<CanvasScaler>();
    root->AddComponent<Canvas>()->set_sortingOrder(32767);
    GameObject* bar = GameObject::CreateChild(root->transform(), "Bar", true);
    RectTransform* rt = bar->rectTransform();
    // Anchors and pivot on the top edge make the bar hang down from it, so an inset of 40 gives a
    // y of -40.
    rt->anchorMin = {0, 1};
    rt->anchorMax = {1, 1};
    rt->pivot = {0.5f, 1};
    rt->sizeDelta = {0, 110};
    rt->anchoredPosition = {0, -s.topInset};
    Image* back = bar->AddComponent<Image>();
    back->color = Color(0.72f, 0.11f, 0.11f, 0.94f);
    back->raycastTarget = false;
    GameObject* labelGo = GameObject::CreateChild(bar->transform(), "Text", true);
    RectTransform* lr = labelGo->rectTransform();
    lr->anchorMin = {0, 0};
    lr->anchorMax = {1, 1};
    lr->set_offsetMin({30, 10});
    lr->set_offsetMax({-30, -10});
    Text* label = labelGo->AddComponent<Text>();
    label->color = Color::white();
    label->fontSize = 34;
    label->alignment = TextAnchor::MiddleCenter;
    label->raycastTarget = false;
    s.root = root;
    s.label = label;
  }
  if (Text* label = s.label.get()) label->text = text;
}

const std::string& SystemNotice::text() {
  return S().text;
}

void SystemNotice::SetTopInset(float pixels) {
  State& s = S();
  // Kept even with no bar showing, for the next one built.
  s.topInset = pixels;
  if (GameObject* root = s.root.get())
    if (Transform* bar = root->transform()->Find("Bar"))
      if (auto* rt = dynamic_cast<RectTransform*>(bar)) rt->anchoredPosition = {0, -pixels};
}

}  // namespace engine
