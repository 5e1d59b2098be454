/*
 * Keeps one floating tip object and reuses it for later texts. ShowTip first loads the object
 * asynchronously under the dialog root and shows the text when the load ends; later calls find it
 * in goTextTip and use it at once. An object without a UI_TextTip component is destroyed and the
 * reference cleared, so a later call loads a new one.
 */
#include "ui/TextTipSystem.h"

#include "core/AssetSystem.h"
#include "engine/GameObject.h"
#include "ui/UISystem.h"

void TextTipSystem::ShowTip(engine::Vector3 worldPos, const std::string& text, TextTipColorType type) {
  if (goTextTip) {
    if (auto* tip = goTextTip->GetComponent<UI_TextTip>())
      tip->ShowText(worldPos, text, type);
    else {
      engine::Object::Destroy(goTextTip.get());
      goTextTip.reset();
    }
    return;
  }
  AssetSystem::Instance()->InstantiateAsync("UI_TextTip", UISystem::Instance()->dialogRootTran(),
                                            [this, worldPos, text, type](engine::GameObject* go) {
                                              if (!go) return;
                                              goTextTip = go;
                                              go->transform()->set_position(worldPos);
                                              if (auto* tip = go->GetComponent<UI_TextTip>())
                                                tip->ShowText(worldPos, text, type);
                                              else {
                                                engine::Object::Destroy(go);
                                                goTextTip.reset();
                                              }
                                            });
}

void TextTipSystem::CycleTip(UI_TextTip* tip) {
  if (!tip) return;
  // Hidden first, so the tip leaves the screen whether it is then stored or destroyed.
  tip->gameObject()->SetActive(false);
  if (textTipStack.size() >= 20)
    engine::Object::Destroy(tip->gameObject());
  else
    textTipStack.push(engine::Ref<UI_TextTip>(tip));
}
