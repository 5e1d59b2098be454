#!/usr/bin/env python3
"""Writes the gift-card chain prefabs (the two chain panels and their card widgets) into assets/prefabs/.
Run it again after a change: python3 tools/gen_events_prefabs.py
"""
import json
import os
import sys

from ui_layout import stretch, node, image

# The output folder: the first argument (the prefab test writes into a temporary one), else assets/prefabs.
OUT = os.path.join(os.path.dirname(__file__), "..", "assets", "prefabs")
if __name__ == "__main__" and len(sys.argv) > 1:
    OUT = sys.argv[1]
BROWN, WHITE, DARK = "#5A3C28", "#FFFFFF", "#3A2A1E"



# A popup's window pops in and out by the shared sequences (assets/data/GameActions.md).
POP_IN_OUT = {"script": "UI_Base", "fields": {"enterActionDescription_": "pop in", "outActionDescription_": "pop out"}}

def rect(w, h, x=0, y=0, ax=0.5, ay=0.5):
    return {"anchors": [ax, ay], "pivot": [ax, ay], "anchoredPosition": [x, y], "sizeDelta": [w, h]}


def label(name, t, w, h, x=0, y=0, size=40, color=BROWN, bold=False, outline=False, active=True):
    c = {"type": "Text", "text": t, "fontSize": size, "color": color, "alignment": "MiddleCenter", "raycastTarget": False}
    if bold:
        c["fontStyle"] = "Bold"
    comps = [c]
    if outline:
        comps.append({"type": "Outline", "effectColor": "#12305AD0", "effectDistance": [3, -3]})
    return node(name, rect(w, h, x, y), comps, active=active)


def button(name, w, h, x, y, sprite, kids=None):
    return node(name, rect(w, h, x, y), [image(sprite, sliced=True, ray=True), {"type": "Button"}], kids)


def write(key, obj):
    path = os.path.join(OUT, key + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(obj, f, indent=1, ensure_ascii=False)
        f.write("\n")


def reward_place(n, x):
    return node("item%dGO" % n, rect(190, 190, x, 75), None, [
        node("itemRoot%d" % n, rect(150, 150, 0, 0)),
        node("btn_Item%d" % n, rect(170, 170), [image(None, "#FFFFFF00", ray=True), {"type": "Button"}]),
        node("tip%d" % n, rect(48, 48, 70, 70), [image("Icons[Info]"), {"script": "ShowItemInfo"}]),
        label("tmp_count%d" % n, "", 120, 50, 50, -75, 36, DARK, bold=True, outline=False),
    ])


def card(key):
    """One card: its floor, two reward places, the buy button in the card's kind and the lock."""
    # The button's own name is unique on the screen, so a script can tap the current card by it.
    return node(key, rect(440, 420), [{"script": key, "fields": {"floor1": "UI[CardBg]", "floor2": "UI[SlotRare]"},
                                       "bind": {"btn_buy": "btn_TakeCard"}}], [
        node("bg1", stretch(), [image("UI[CardBg]", sliced=True)]),
        node("bg2", rect(400, 250, 0, 55), [image("UI[CardBg]", sliced=True)]),
        reward_place(1, -108),
        reward_place(2, 108),
        node("btn_TakeCard", rect(320, 110, 0, -140), [image(None, "#FFFFFF00", ray=True), {"type": "Button"}], [
            node("bgGreen", stretch(), [image("UI[BtnGreen]", sliced=True)], [
                label("tmp_buy", "", 300, 100, 0, 0, 44, WHITE, bold=True, outline=True),
                label("tmp_GemsOrCoin", "", 300, 100, 0, 0, 44, WHITE, bold=True, outline=True, active=False),
            ]),
            node("bgPurple", stretch(), [image("UI[BtnPurple]", sliced=True)], [
                node("video", rect(64, 64, -95, 0), [image("Icons[video]", aspect=True)]),
                label("tmp_ad", "", 200, 100, 35, 0, 44, WHITE, bold=True, outline=True),
            ], active=False),
        ]),
        node("icon_Lock", stretch(), [image(None, "#00000060")], [
            node("lock", rect(64, 64, -180, 178), [image("Icons[Lock]", aspect=True)]),
        ], active=False),
    ])


def panel(key, card_key):
    cards = [{"prefab": card_key, "name": "Card%d" % i} for i in range(7)]
    arrows = []
    for i, (x, y, turn) in enumerate([(0, 446, 0), (248, 223, -90), (0, 0, 180), (-248, -223, -90), (0, -446, 0)]):
        r = rect(60, 60, x, y)
        r["rotation"] = turn
        arrows.append(node("Arrow%d" % i, r, [image("Icons[Arrow]", aspect=True)]))
    return node(key, stretch(), [{"script": key, "bind": {
        "btn_close": "MainGroup/Window/btn_CloseCycleGift",
        "cardItems": ["MainGroup/Window/Cards/Card%d" % i for i in range(7)],
        "arrowItems": ["MainGroup/Window/Cards/Arrows/Arrow%d" % i for i in range(5)]}}], [
        {"prefab": "UIStyle_Mask", "name": "MaskGroup"},
        node("MainGroup", stretch(), [{"type": "CanvasGroup"}, dict(POP_IN_OUT)], [
            node("Window", rect(1040, 1560, 0, -40), [image("UI[Window]", sliced=True, ray=True)], [
                node("Header", rect(980, 130, 0, -10, 0.5, 1), [image("UI[Header]", sliced=True)], [
                    label("tmp_title", "", 780, 110, 0, 0, 52, WHITE, bold=True, outline=True)]),
                node("btn_CloseCycleGift", rect(110, 110, -20, -20, 1, 1), [image("UI[BtnRed]", sliced=True, ray=True),
                                                                    {"type": "Button"}],
                     [label("Label", "X", 90, 100, size=56, color=WHITE, bold=True)]),
                # The seventh slot waits right of the six visible places; the mask hides it.
                node("Cards", rect(1000, 1340, 0, -60), [{"type": "RectMask2D"}],
                     [node("Arrows", rect(10, 10), None, arrows)] + cards),
            ]),
        ]),
    ])


def main():
    write("UI_CycleGift_Card3", card("UI_CycleGift_Card3"))
    write("UI_CycleGift_Card", card("UI_CycleGift_Card"))
    write("UIPanel_CycleGift3", panel("UIPanel_CycleGift3", "UI_CycleGift_Card3"))
    write("UIPanel_CycleGift", panel("UIPanel_CycleGift", "UI_CycleGift_Card"))


if __name__ == "__main__":
    main()
