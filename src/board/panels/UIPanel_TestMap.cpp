/*
 * Publishes the panel's widgets to the script registry, so that a prefab naming this class gets
 * its fields filled in. The panel itself has no behaviour here.
 */
#include "board/panels/UIPanel_TestMap.h"

#include <mutex>

#include "engine/GameObject.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

void UIPanel_TestMap::Register() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The registry is given these strings and not the C++ member names, so a member can be renamed
    // as long as its string stays. The once flag keeps repeated calls from registering the class
    // again.
    engine::ScriptRegistry::Register<UIPanel_TestMap>("UIPanel_TestMap")
        .Bind("img_MapBg", &UIPanel_TestMap::img_MapBg)
        .Bind("dropdown_Map", &UIPanel_TestMap::dropdown_Map)
        .Bind("btn_Restart", &UIPanel_TestMap::btn_Restart)
        .Bind("btn_Edit", &UIPanel_TestMap::btn_Edit)
        .Bind("btn_Create", &UIPanel_TestMap::btn_Create)
        .Bind("input_GridX", &UIPanel_TestMap::input_GridX)
        .Bind("input_GridY", &UIPanel_TestMap::input_GridY)
        .Bind("editGrid", &UIPanel_TestMap::editGrid)
        .Bind("gridTemplate", &UIPanel_TestMap::gridTemplate)
        .Bind("input_ItemName", &UIPanel_TestMap::input_ItemName)
        .Bind("toggle_Active", &UIPanel_TestMap::toggle_Active)
        .Bind("toggle_Lock", &UIPanel_TestMap::toggle_Lock)
        .Bind("toggle_InBox", &UIPanel_TestMap::toggle_InBox)
        .Bind("btn_Reset", &UIPanel_TestMap::btn_Reset)
        .Bind("btn_Confirm", &UIPanel_TestMap::btn_Confirm);
  });
}
