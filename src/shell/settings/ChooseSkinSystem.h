#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

enum class getSkinType : int32_t {
  None = 0,
  completeChapter = 1,
  HalloweenParty = 2,
  ChristmasParty = 3,
  LoverParty = 4,
  ThanksgivingParty = 5,
  NewYear = 6
};

// The wallpaper skins: the current one, the festival skins earned, which the player sees and which
// are unlocked. Saved locally and carried in the cloud player document under "chooseSkinDic".
class ChooseSkinSystem {
 public:
  static constexpr const char* kDefaultSkin = "cj00_SkeletonData";
  static constexpr const char* kSaveKey = "SaveKey_ChooseSkin";
  static constexpr const char* kFestivalKey = "ChooseFestivalSkin";

  struct FestivalSkin {
    int32_t levelType;
    const char* skin;
    getSkinType kind;
    const char* lockedCaption;
    const char* previewTitle;
  };
  static const std::vector<FestivalSkin>& FestivalTable();
  static const FestivalSkin* FestivalOf(int32_t levelType);

  static ChooseSkinSystem& Instance();

  std::string curSkinName = kDefaultSkin;
  std::vector<std::string> saveFestivalSkin;
  std::map<std::string, getSkinType> getSkinTypeDic;

  void InitSystem();
  void LoadData();
  void SaveData();
  nlohmann::ordered_json GetSaveDataToFirestore() const;
  // Throws for a "festivalSkin" that is not a list of texts, before anything changes.
  void SetSaveDataFromFirestore(const nlohmann::ordered_json& dic);
  // The error of an unreadable cloud pair, "" when it reads.
  static std::string CheckFirestoreData(const nlohmann::ordered_json& dic);
  void SetSkinByName(const std::string& name);
  void SetFestivalSkin(int32_t levelType);
  bool HasFestivalSkin(int32_t levelType) const;
  std::vector<std::string> ReturnAllSkinList();
  std::vector<std::string> ReturnUnLockSkinList() const;
  getSkinType ReturnGetSkinTypeByName(const std::string& name) const;
  // The chapter skin's unlock level index; -1 for a skin that is no chapter's.
  static int32_t ChapterUnlockLevel(const std::string& name);

 private:
  static std::vector<std::string> ParseList(const std::string& text);
  static std::string ListText(const std::vector<std::string>& list);
  bool Earned(const std::string& skin) const;
};
