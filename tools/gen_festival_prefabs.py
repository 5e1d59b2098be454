#!/usr/bin/env python3
"""Writes the festival prefabs (the redeem panel in its plain, lover and new-year looks with their
milestone rows, the combination gift popup with its cell, the spin-wheel icon and cell) into
assets/prefabs/. Run it again after a change: python3 tools/gen_festival_prefabs.py
"""
import json
import os
import sys

from ui_layout import rect, stretch, node, image, script, button

# The output folder: the first argument (the prefab test writes into a temporary one), else assets/prefabs.
OUT = os.path.join(os.path.dirname(__file__), "..", "assets", "prefabs")
if __name__ == "__main__" and len(sys.argv) > 1:
    OUT = sys.argv[1]
BROWN, WHITE, DARK, RED, GREY = "#5A3C28", "#FFFFFF", "#3A2A1E", "#C0392B", "#8C8C8C"



# A popup's window pops in and out by the shared sequences (assets/data/GameActions.md).
POP_IN_OUT = {"script": "UI_Base", "fields": {"enterActionDescription_": "pop in", "outActionDescription_": "pop out"}}

def text(t, size, color=BROWN, align="MiddleCenter", bold=False):
    c = {"type": "Text", "text": t, "fontSize": size, "color": color, "alignment": align, "raycastTarget": False}
    if bold:
        c["fontStyle"] = "Bold"
    return c


def label(name, t, w, h, x=0, y=0, size=40, color=BROWN, align="MiddleCenter", bold=False, outline=False,
          active=True, ax=0.5, ay=0.5):
    comps = [text(t, size, color, align, bold)]
    if outline:
        comps.append({"type": "Outline", "effectColor": "#12305AD0", "effectDistance": [3, -3]})
    return node(name, rect(w, h, x, y, ax, ay), comps, active=active)


def pic(name, sprite, w, h, x=0, y=0, active=True, ax=0.5, ay=0.5):
    return node(name, rect(w, h, x, y, ax, ay), [image(sprite, aspect=True)], active=active)


def close_button(name="btn_Close"):
    return node(name, rect(110, 110, -20, -20, 1, 1), [image("UI[BtnRed]", sliced=True, ray=True), {"type": "Button"}],
                [label("Label", "X", 90, 100, size=56, color=WHITE, bold=True)])


def panel(key, script_name, window_w, window_h, kids, comp_fields=None, bind=None):
    """A popup: the shared dim mask, then a window that pops in and out."""
    return node(key, stretch(), [script(script_name, comp_fields, bind)], [
        {"prefab": "UIStyle_Mask", "name": "MaskGroup"},
        node("MainGroup", stretch(), [{"type": "CanvasGroup"}, dict(POP_IN_OUT)], [
            node("Window", rect(window_w, window_h), [image("UI[Window]", sliced=True, ray=True)], kids),
        ]),
    ])


def write(key, obj):
    path = os.path.join(OUT, key + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(obj, f, indent=1, ensure_ascii=False)
        f.write("\n")


# The three looks of the festival panels: window tint, header, row backgrounds (locked, claimable, claimed).
LOOKS = {
    "": {"top": "#F2A35E", "rows": ["#E9DCCB", "#FFE7A8", "#D6E9C6"], "title": "Festival"},
    "_Lover": {"top": "#F48FB1", "rows": ["#F1DDE4", "#FFD1E0", "#E3EED5"], "title": ""},
    "_NewYear": {"top": "#E0533F", "rows": ["#EBD9C9", "#FFD9A0", "#DCEBCB"], "title": ""},
}


# --- milestone row ---------------------------------------------------------------------------------
def track(name, x, look, vip):
    kids = [node("bg_%d" % i, stretch(), [image("UI[CardBg]", look["rows"][i], sliced=True)], active=(i == 0))
            for i in range(3)]
    kids += [
        node("effect", rect(220, 220, 0, 20), [image("UI[Glow]", "#FFF2B0")], active=False),
        node("ItemRoot", rect(120, 120, 0, 30)),
        label("t_Count", "x1", 160, 44, 40, -20, 30, DARK, bold=True),
        node("got", rect(70, 70, 110, 50), [image("UI[Badge]", "#5FB35F")],
             [label("Label", "\u2713", 60, 60, size=44, color=WHITE, bold=True)], active=False),
        button("btn_Info", 50, 50, -125, 70, "Icons[info]"),
        button("btn_Claim", 220, 70, 0, -75, "UI[BtnGreen]",
               [label("Label", "", 210, 64, 0, 0, 32, WHITE, bold=True, outline=True)], active=False),
        button("btn_Grey", 220, 70, 0, -75, "UI[BtnGrey]",
               [label("Label", "", 210, 64, 0, 0, 30, WHITE, bold=True)]),
    ]
    if vip:
        kids.append(pic("lockIcon", "Icons[Lock]", 60, 60, 125, 70))
    return node(name, rect(340, 210, x, 0), [{"type": "CanvasGroup"}], kids)


def reward_row(suffix):
    look = LOOKS[suffix]
    return node("FestivalRewardItem" + suffix, rect(940, 230), [script("FestivalRewardItem")], [
        track("Free", -290, look, False),
        node("Centre", rect(170, 170), None, [
            node("centreLocked", rect(130, 130), [image("UI[Badge]", GREY)],
                 [label("t_GoalLocked", "", 120, 80, 0, 0, 44, WHITE, bold=True)]),
            node("centreUnlocked", rect(130, 130), [image("UI[Badge]", "#E8A33C")],
                 [label("t_GoalUnlocked", "", 120, 80, 0, 0, 44, WHITE, bold=True, outline=True)], active=False),
            pic("firstLockedMark", "UI[Arrow]", 60, 50, 0, 90, active=False),
            node("middleEffect", rect(200, 200), [image("UI[Glow]", "#FFF2B0")], active=False),
        ]),
        track("Vip", 290, look, True),
    ])


# --- redeem panel ----------------------------------------------------------------------------------
def redeem(suffix):
    look = LOOKS[suffix]
    key = "UIPanel_FestivalRedeem" + suffix
    return panel(key, "UIPanel_FestivalRedeem", 1000, 1640, [
        node("img_Top", rect(1000, 230, 0, 0, 0.5, 1), [image("UI[Header]", look["top"], sliced=True)]),
        label("t_Title", look["title"], 760, 110, 0, -40, 58, WHITE, bold=True, outline=True, ay=1),
        close_button(),
        node("timeBg", rect(440, 64, 0, -160, 0.5, 1), [image("UI[Slot]", sliced=True)], [
            pic("clock", "Icons[clock]", 50, 50, -180, 0),
            label("t_Time", "", 350, 60, 20, 0, 34, RED, bold=True),
        ]),
        node("scoreBg", rect(940, 120, 0, -250, 0.5, 1), [image("UI[Slot]", sliced=True)], [
            pic("pointsIcon", "Icons[points]", 80, 80, -410, 0),
            label("t_Score", "0", 140, 70, -300, 0, 48, DARK, bold=True),
            node("levelSlider", rect(420, 44, -20, 0), [
                image("UI[Bar]", sliced=True),
                {"type": "Slider", "fillRect": "Fill", "minValue": 0, "maxValue": 1, "value": 0, "interactable": False},
            ], [node("Fill", {"anchorMin": [0, 0], "anchorMax": [0, 1], "anchoredPosition": [0, 0], "sizeDelta": [0, 0]},
                     [image("UI[Fill]", sliced=True)])]),
            label("t_NextLabel", "Obj/Festival/Redeem/Next", 170, 40, 300, 22, 26, BROWN),
            label("t_NextGoal", "0", 170, 50, 300, -24, 40, DARK, bold=True),
        ]),
        label("t_FreeHead", "Obj/Festival/Redeem/Free", 300, 60, -290, -390, 38, BROWN, bold=True, ay=1),
        label("t_VipHead", "Obj/Festival/Redeem/Luxury", 300, 60, 290, -390, 38, BROWN, bold=True, ay=1),
        node("rewardScroll", rect(960, 780, 0, -460, 0.5, 1), [
            image(None, "#00000000"),
            {"type": "ScrollRect", "content": "Viewport/content", "viewport": "Viewport", "horizontal": False},
        ], [node("Viewport", stretch(), [image(None, "#FFFFFF10"), {"type": "Mask"}], [
            node("content", {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "anchoredPosition": [0, 0],
                             "sizeDelta": [0, 0]}, [
                {"type": "VerticalLayoutGroup", "padding": [10, 10, 0, 0], "spacing": 6, "childAlignment": "UpperCenter",
                 "childControlHeight": False, "childControlWidth": False, "childForceExpandHeight": False,
                 "childForceExpandWidth": False},
                {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"},
            ]),
        ])]),
        node("lastPrize", rect(940, 150, 0, 200, 0.5, 0), [image("UI[Slot]", sliced=True)], [
            label("t_LastLabel", "Obj/Festival/Redeem/Last", 260, 50, -330, 30, 30, BROWN, bold=True),
            label("t_LastGoal", "", 200, 60, -330, -25, 44, DARK, bold=True),
            node("lastFreeRoot", rect(130, 130, -60, 0)),
            node("lastVipRoot", rect(130, 130, 120, 0)),
            button("btn_Buy", 230, 100, 340, 0, "UI[BtnGreen]", [
                pic("gem", "Icons[gems]", 56, 56, -60, 0),
                label("t_Price", "100", 130, 80, 30, 0, 42, WHITE, bold=True, outline=True),
            ]),
            node("boughtMark", rect(230, 100, 340, 0), [image("UI[Badge]", "#5FB35F")],
                 [label("Label", "\u2713", 90, 90, size=56, color=WHITE, bold=True)], active=False),
        ]),
        button("btn_Enter", 420, 120, 0, 50, "UI[BtnGreen]",
               [label("t_Enter", "Obj/Festival/Redeem/Enter", 400, 110, 0, 0, 46, WHITE, bold=True, outline=True)], ay=0),
        node("notEnoughLevel", rect(800, 120, 0, 50, 0.5, 0), [image("UI[Slot]", sliced=True)],
             [label("t_NotEnoughLevel", "", 780, 110, 0, 0, 40, RED, bold=True)], active=False),
    ])


# --- combination gift ------------------------------------------------------------------------------
def combo_cell():
    return node("Item_CombinatieGift", rect(150, 170), [image("UI[CardBg]", sliced=True), script("Item_CombinatieGift")], [
        node("iconTran", rect(120, 120, 0, 15)),
        label("t_Count", "", 150, 44, 0, -62, 30, DARK, bold=True),
    ], active=False)


def combo_pack(i, y, colour):
    return node("Gift%d" % i, rect(900, 250, 0, y, 0.5, 1), [image("UI[Panel]", colour, sliced=True)], [
        node("Cells", rect(560, 180, -150, 0), [
            {"type": "HorizontalLayoutGroup", "spacing": 14, "childAlignment": "MiddleLeft", "childControlHeight": False,
             "childControlWidth": False, "childForceExpandHeight": False, "childForceExpandWidth": False}]),
        button("btn_Buy", 230, 100, 310, 0, "UI[BtnGreen]",
               [label("t_Price", "", 220, 90, 0, 0, 42, WHITE, bold=True, outline=True)]),
    ], active=False)


def combo_panel():
    return panel("UIPanel_CombinatieGift", "UIPanel_CombinatieGift", 980, 1420, [
        node("Header", rect(980, 130, 0, -10, 0.5, 1), [image("UI[Header]", sliced=True)],
             [label("t_Title", "", 780, 110, size=52, color=WHITE, bold=True, outline=True)]),
        close_button(),
        node("timeBg", rect(420, 64, 0, -160, 0.5, 1), [image("UI[Slot]", sliced=True)], [
            pic("clock", "Icons[clock]", 50, 50, -170, 0),
            label("t_Time", "", 330, 60, 20, 0, 34, RED, bold=True),
        ]),
        combo_pack(1, -250, "#FFE9C7"),
        combo_pack(2, -520, "#E3F1FF"),
        combo_pack(3, -790, "#F1E6FF"),
        node("bundle", rect(900, 200, 0, 70, 0.5, 0), [image("UI[Slot]", sliced=True)], [
            label("t_All", "Obj/Festival/Combo/All", 420, 80, -200, 0, 44, DARK, bold=True),
            button("btn_BuyAll", 300, 110, 250, 0, "UI[BtnYellow]",
                   [label("t_PriceAll", "", 290, 100, 0, 0, 46, WHITE, bold=True, outline=True)]),
        ]),
    ])


# --- spin wheel (no panel places it) ---------------------------------------------------------------
def spin_icon():
    lamps_on = ["Lamps/on_%d" % i for i in range(8)]
    lamps_off = ["Lamps/off_%d" % i for i in range(8)]
    import math
    lamps = []
    for i in range(8):
        a = 2 * math.pi * i / 8
        x, y = round(95 * math.cos(a)), round(95 * math.sin(a))
        lamps.append(node("on_%d" % i, rect(24, 24, x, y), [image("UI[Badge]", "#FFE066")], active=(i % 2 == 1)))
        lamps.append(node("off_%d" % i, rect(24, 24, x, y), [image("UI[Badge]", "#8C7A5A")], active=(i % 2 == 0)))
    return node("UIIcon_SpinWheel", rect(220, 220), [script("UIIcon_SpinWheel", bind={"lightOnArray": lamps_on,
                                                                                     "lightOffArray": lamps_off})], [
        node("spinTran", rect(180, 180), [image("UI[Badge]", "#F2A35E")],
             [label("Label", "\u2605", 120, 120, size=80, color=WHITE)]),
        node("Lamps", rect(220, 220), None, lamps),
    ])


def spin_item():
    return node("UI_Spin_Item", rect(140, 160), [image("UI[CardBg]", sliced=True), script("UI_Spin_Item")], [
        node("iconRoot", rect(110, 110, 0, 15)),
        label("lbl_Count", "", 130, 40, 0, -60, 30, DARK, bold=True),
    ])


def main():
    for suffix in LOOKS:
        write("UIPanel_FestivalRedeem" + suffix, redeem(suffix))
        write("FestivalRewardItem" + suffix, reward_row(suffix))
    write("UIPanel_CombinatieGift", combo_panel())
    write("Item_CombinatieGift", combo_cell())
    write("UIIcon_SpinWheel", spin_icon())
    write("UI_Spin_Item", spin_item())


if __name__ == "__main__":
    main()
