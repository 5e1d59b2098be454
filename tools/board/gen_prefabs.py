# Writes the board scene, widget and effect prefabs into assets/prefabs/ (or the folder given as the
# first argument). Run from the repository root: python3 tools/board/gen_prefabs.py
# The board panel UIPanel_Merge.json is hand-written: it places the MergeBoard prefab itself.
import json, os, sys
D = sys.argv[1] if len(sys.argv) > 1 else 'assets/prefabs'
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
# The board panel adds the item picture as the cell's first child.
w("StoreItem", {"name": "StoreItem", "rect": {"sizeDelta": [120, 150]},
    "components": [img(color="#FFFFFF8C", ray=True), {"script": "StoreItem"}]})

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
