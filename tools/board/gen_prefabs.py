# Writes the board scene, widget, effect and least board panel prefabs into assets/prefabs/.
# Run from the repository root: python3 tools/board/gen_prefabs.py
import json, os
D = 'assets/prefabs'
def w(name, obj):
    with open(os.path.join(D, name + '.json'), 'w') as f:
        json.dump(obj, f, indent=2)
        f.write('\n')
def img(sprite=None, color=None, ray=False, **kw):
    c = {"type": "Image", "raycastTarget": ray}
    if sprite: c["sprite"] = sprite
    if color: c["color"] = color
    c.update(kw)
    return c
def pic(name, sprite, size, pos=None, extra=None, active=True, ray=False):
    r = {"sizeDelta": size}
    if pos: r["anchoredPosition"] = pos
    o = {"name": name, "rect": r, "components": [img(sprite, ray=ray)]}
    if extra: o["components"] += extra
    if not active: o["active"] = False
    return o

# State widgets on an item view (pictures; positions as the view places them).
for n, key, sz in [("ItemState_Locked", "State_Locked", [150, 150]), ("ItemState_Task", "State_Done", [56, 56]),
                   ("ItemState_DailyTask", "Icon_DailyTask", [56, 56]), ("ItemState_MaxLevel", "State_Max", [56, 56])]:
    w(n, pic(n, key, sz))
for d in (1, 2, 3):
    w("ItemState_Box%d" % d, pic("ItemState_Box%d" % d, "State_Boxed", [146, 146]))
charge = pic("ItemState_Charge", "State_Charging", [52, 52])
w("ItemState_Charge", charge)
w("ItemState_Clock", {"name": "ItemState_Clock", "rect": {"sizeDelta": [56, 56]},
    "components": [img("ItemState_Clock"), {"type": "Slider", "fillRect": "Fill", "minValue": 0, "maxValue": 1,
                   "value": 1, "interactable": False, "direction": "BottomToTop"}],
    "children": [{"name": "Fill", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                  "components": [img(color="#3CC86E80")]}]})

# Effects: pictures that pulse and fade when played (loops for the ambient ones).
effects = {"Daojuchanchu_effect_01": True, "ItemSpine_BoxParticle": True, "Paopao_01": True, "Chongnengqi_1": True,
           "Chongnengqi_1_1": True, "Effect_MergeAboveOther": True, "Xiangziposui": False,
           "Daojuend_effect_01": False, "Paopao_02": False, "FX_CD": False, "Quchutexia_1": False,
           "Hecheng_effect_01": False, "Shijianshalou": False}
keys = {"Chongnengqi_1": "Glow_SpeedUp", "Chongnengqi_1_1": "Glow_SpedUp", "FX_CD": "Sparkle_Recharge",
        "Paopao_01": "State_Bubble", "Paopao_02": "Effect_BubbleBurst", "Quchutexia_1": "Sparkle_Out",
        "Shijianshalou": "Icon_Time", "Xiangziposui": "Effect_BoxBreak"}
for n, loop in effects.items():
    size = [190, 190] if n in ("Paopao_01", "Paopao_02", "Effect_MergeAboveOther") else [170, 170]
    w(n, pic(n, keys.get(n, n), size, extra=[{"script": "UIEffectPicture", "fields": {"loop": loop,
          "duration": 0.8 if loop else 0.45, "fromScale": 0.9 if loop else 0.6, "toScale": 1.1 if loop else 1.4}}]))

# A bubble floating over the board; its picture takes the taps.
w("BubbleItem", {"name": "BubbleItem", "rect": {"sizeDelta": [150, 150]},
    "components": [img("State_Bubble", ray=True), {"script": "BubbleItem"}]})

# One cell of the bottom-store strip; the first child holds the item art.
w("StoreItem_Cell", {"name": "StoreItem_Cell", "rect": {"sizeDelta": [120, 150]},
    "components": [img(color="#00000000", ray=True), {"script": "StoreItem"}],
    "children": [pic("Icon", None, [110, 110])]})

# The board scene: floors, item root, bubbles, selection frame, effects and the drag layer above.
board_size = [1050, 1200]
w("MergeBoard", {"name": "MergeBoard", "rect": {"sizeDelta": board_size},
  "components": [{"script": "MergeController", "fields": {"gridXCount": 7, "gridYCount": 8, "gridWidth": 150,
                  "floorTemplate": "Floor_Template", "saveGridDefaultSprite": "Board_Tile"}}],
  "children": [
    {"name": "BoardBack", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [-16, -16], "offsetMax": [16, 16]},
     "components": [img("Board_Frame", imageType="Sliced")]},
    {"name": "gridRoot", "rect": {"sizeDelta": board_size},
     "components": [{"type": "GridLayoutGroup", "cellSize": [150, 150], "constraint": "FixedColumnCount",
                     "constraintCount": 7, "startCorner": "UpperLeft", "startAxis": "Horizontal"}],
     "children": [{"name": "Floor_Template", "active": False, "rect": {"sizeDelta": [150, 150]},
                   "components": [img("Board_Tile", imageType="Sliced"), {"type": "CanvasGroup", "blocksRaycasts": False},
                                  {"script": "MergeGrid"}]}]},
    {"name": "selectBox", "active": False, "rect": {"sizeDelta": [156, 156]},
     "components": [img("Board_SelectFrame", color="#FFD23C"), {"type": "CanvasGroup", "blocksRaycasts": False}]},
    {"name": "mapRoot", "rect": {"sizeDelta": board_size}},
    {"name": "bubbleRoot", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
    {"name": "mergeEffectTran", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
    {"name": "dragPanelTran", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
  ]})

# The least board panel: the board, the selection's name and sell button, the store strip, close.
def button(name, label, anchors, pos, size, color):
    return {"name": name, "rect": {"anchors": anchors, "anchoredPosition": pos, "sizeDelta": size},
            "components": [img(color=color, ray=True), {"type": "Button"}],
            "children": [{"name": "Label", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                          "components": [{"type": "Text", "text": label, "fontSize": 44, "alignment": "MiddleCenter",
                                          "color": "#FFFFFF", "raycastTarget": False}]}]}
w("UIPanel_Merge", {"name": "UIPanel_Merge", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
  "components": [img(color="#7FB069", ray=True), {"type": "CanvasGroup"}, {"script": "UIPanel_MergeLeast"}],
  "children": [
    {"prefab": "MergeBoard", "name": "MergeBoard", "rect": {"anchors": [0.5, 0.5], "anchoredPosition": [0, 60]}},
    {"name": "txt_ItemName", "rect": {"anchors": [0.5, 0.5], "anchoredPosition": [-120, -640], "sizeDelta": [640, 90]},
     "components": [{"type": "Text", "text": "", "fontSize": 44, "alignment": "MiddleLeft", "color": "#FFFFFF",
                     "raycastTarget": False}]},
    button("btn_Sell", "Sell", [0.5, 0.5], [380, -640], [220, 90], "#D9822B"),
    {"name": "BottomStore", "rect": {"anchors": [1, 0], "pivot": [1, 0], "anchoredPosition": [-20, 60],
                                     "sizeDelta": [860, 170]},
     "components": [img(color="#5A3E2B")],
     "children": [{"name": "Scroll View", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                   "components": [{"type": "ScrollRect", "content": "Viewport/Content", "viewport": "Viewport",
                                   "horizontal": True, "vertical": False}],
                   "children": [{"name": "Viewport", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                                 "components": [img(color="#00000000", ray=True), {"type": "RectMask2D"}],
                                 "children": [{"name": "Content", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 1],
                                                "pivot": [0, 0.5], "sizeDelta": [1000, 0]},
                                               "components": [{"type": "HorizontalLayoutGroup", "spacing": 8,
                                                               "padding": [10, 10, 10, 10], "childAlignment": "MiddleLeft",
                                                               "childControlWidth": False, "childControlHeight": False,
                                                               "childForceExpandWidth": False, "childForceExpandHeight": False}]}]}]}]},
    {"name": "RewardBox", "rect": {"anchors": [0, 0], "pivot": [0, 0], "anchoredPosition": [20, 70], "sizeDelta": [150, 150]},
     "components": [img("RewardBox")]},
    button("btn_Close", "X", [1, 1], [-90, -260], [110, 110], "#B03A2E"),
  ]})
