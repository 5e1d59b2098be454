#pragma once
#include <string>
#include <vector>

#include "core/OrderedDict.h"
#include "engine/Object.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
class Transform;
}  // namespace engine

// The chapter picture under its pieces: each completed level uncovers the areas its final order
// names; the chapter's last level shows the finished picture, its title and level range.
class UIPanel_Jigsaw : public UIPanelBase {
 public:
  engine::Transform* jigsawPictureRoot = nullptr;
  engine::Transform* jiasawBGRoot = nullptr;
  engine::Transform* jigsawRoot = nullptr;
  engine::Button* btn_Continue = nullptr;
  engine::Text* t_Continue = nullptr;
  engine::Text* t_Episode = nullptr;
  engine::Transform* newChapterRoot = nullptr;
  engine::Transform* trans_ChapterPicture = nullptr;
  engine::Text* t_Title = nullptr;
  engine::Text* t_UnlockLevel = nullptr;
  engine::Button* btn_text = nullptr;
  engine::GameObject* anim_Paper = nullptr;

  bool canPointBtn = false;
  std::string curFinalTaskId;
  std::vector<engine::Image*> jigsawImgList;
  std::vector<engine::Image*> jigsawBgList;
  bool isCompleteChapter = false;
  OrderedDict<engine::Ref<engine::GameObject>> saveBGPictureDic;
  engine::Ref<engine::GameObject> saveChapterPicture;
  // The paper note's current animation (the note is a still picture here).
  std::string paperAnimation;

  static void Register();
  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  engine::Routine OnHideUI() override;
  void RefreshJigsaw();
  void TryRefreshBGPicture(bool isInit);
  engine::Routine HideJigsawTween(engine::Image* img, int32_t index);
  engine::Routine TweenAfterHideJigsaw(int32_t jigsawNum, std::vector<engine::Image*> bgList);
  void JigsawDescAndBtnTween();
  void NewChapterViewTween();
  void PlayPaperAnimation(int32_t index);
  engine::Routine sss(int32_t index);
  void OnContinue();

 private:
  engine::GameObject* ChapterPictureView(const std::string& picture, engine::Transform* parent);
};
