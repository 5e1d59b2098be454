#pragma once
// Small helpers shared by the board panel's files (UIPanel_Merge*.cpp).
#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>

#include "board/model/MergeItemDefinition.h"
#include "board/model/MergeLevelManager.h"
#include "board/panels/PanelAssets.h"
#include "engine/DateTime.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/ui/Graphic.h"

namespace merge_panel {

template <class T>
void Show(const engine::Ref<T>& r, bool on) {
  if (!r) return;
  engine::GameObject* go = nullptr;
  if constexpr (std::is_same_v<T, engine::GameObject>)
    go = r.get();
  else
    go = r->gameObject();
  if (go->activeSelf() != on) go->SetActive(on);
}
inline void SetText(const engine::Ref<engine::Text>& t, const std::string& s) {
  if (t) t->text = s;
}
inline MergeLevelType CurType() {
  return MergeLevelManager::Instance().CurrentLevelType;
}
inline bool IsMain() {
  return CurType() == MergeLevelType::mainLine;
}
// Whole seconds, held inside the int range: unset dates sit at the ends of the calendar.
inline int32_t Secs(const engine::TimeSpan& s) {
  return static_cast<int32_t>(std::clamp(s.TotalSeconds(), -2147483648.0, 2147483647.0));
}
// The selected item's name, level and described level, as the bar writes them.
struct BarTexts {
  std::string name, level, levelDesc;
};
inline BarTexts BarTextsOf(const MergeItemDefinition& d) {
  using PanelAssets::Loc;
  using PanelAssets::LocFormat;
  return {Loc(d.locKey_Name), LocFormat("Obj/Item/Info/Level", std::to_string(d.Level)),
          LocFormat(d.locKey_Description, LocFormat("Obj/Desc/ItemLevel_Text", std::to_string(d.Level)))};
}
inline bool IsPointBranch(MergeLevelType t) {
  return t == MergeLevelType::branch_SpurLine4 || t == MergeLevelType::branch_SpurLine5 ||
         t == MergeLevelType::branch_SpurLine6 || t == MergeLevelType::branch_SpurLine7 ||
         t == MergeLevelType::branch_SpurLine8;
}

}  // namespace merge_panel
