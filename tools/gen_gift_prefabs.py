#!/usr/bin/env python3
"""Writes the gift pack prefabs (the six timed gift popups, the two starter popups, the pushed gift,
their reward cell and the advert removal popup) into assets/prefabs/.
Run it again after a change: python3 tools/gen_gift_prefabs.py
"""
import json
import os
import sys

from ui_layout import rect, stretch, node, image, script, button, pic

OUT = os.path.join(os.path.dirname(__file__), "..", "assets", "prefabs")
if __name__ == "__main__" and len(sys.argv) > 1:
    OUT = sys.argv[1]
BROWN, WHITE, DARK, RED, GREY = "#5A3C28", "#FFFFFF", "#3A2A1E", "#C0392B", "#8A7A6A"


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


def close_button(name="btn_close"):
    return node(name, rect(110, 110, -20, -20, 1, 1), [image("UI[BtnRed]", sliced=True, ray=True), {"type": "Button"}],
                [label("Label", "X", 90, 100, size=56, color=WHITE, bold=True)])


def header(title_name, w, y=-10):
    return node("Header", rect(w, 130, 0, y, 0.5, 1), [image("UI[Header]", sliced=True)],
                [label(title_name, "", w - 200, 110, size=52, color=WHITE, bold=True, outline=True)])


def panel(key, script_name, window_w, window_h, kids, bind=None):
    """A popup: the shared dim mask, then a window that pops in and out."""
    return node(key, stretch(), [script(script_name, None, bind)], [
        {"prefab": "UIStyle_Mask", "name": "MaskGroup"},
        node("MainGroup", stretch(), [{"type": "CanvasGroup"},
                                      script("UI_Base", {"enterActionDescription_": "pop in",
                                                         "outActionDescription_": "pop out"})], [
            node("Window", rect(window_w, window_h), [image("UI[Window]", sliced=True, ray=True)], kids),
        ]),
    ])


def write(key, obj):
    path = os.path.join(OUT, key + ".json")
    with open(path, "w") as f:
        json.dump(obj, f, indent=1, ensure_ascii=False)
        f.write("\n")


# --- the reward cell --------------------------------------------------------------------------------
def reward_cell():
    return node("UINovicePackageItem", rect(240, 300), [image("UI[CardBg]", sliced=True), script("UINovicePackageItem")], [
        label("text_kind", "", 228, 50, 0, 115, 26, DARK, bold=True),
        node("ItemContainer", rect(150, 150, 0, 10)),
        label("text_count", "", 220, 50, 0, -105, 34, DARK, bold=True),
        button("btn_InfoTips", 50, 50, 92, 62, "Icons[info]"),
    ])


# --- the gift popups --------------------------------------------------------------------------------
def gift_popup(key, original_price=False, fixed_cells=0, slots=0):
    """The shared gift layout: title, description, countdown, discount, gems, rewards and the price."""
    kids = [
        header("text_title", 880),
        close_button(),
        label("text_des", "", 820, 90, 0, -150, 34, BROWN, ay=1),
        node("countDownGO", rect(420, 64, 0, -260, 0.5, 1), [image("UI[Slot]", sliced=True)], [
            pic("clock", "Icons[clock]", 50, 50, -170, 0),
            label("text_countDown", "", 340, 60, 20, 0, 34, RED, bold=True),
        ]),
        node("discount", rect(200, 84, -330, -250, 0.5, 1), [image("UI[BtnRed]", sliced=True)], [
            label("text_discount", "", 190, 40, 0, 18, 32, WHITE, bold=True),
            label("text_discount_suffix", "", 190, 36, 0, -20, 26, WHITE, bold=True),
        ]),
    ]
    if slots == 0:
        kids.append(node("gemNumGO", rect(820, 130, 0, -340, 0.5, 1), [image("UI[Slot]", sliced=True)], [
            pic("gem", "Icons[gems]", 100, 100, -120, 0),
            label("text_gemNum", "", 320, 110, 90, 0, 60, DARK, bold=True),
        ]))
    cell_names = []
    grid_kids = [dict({"prefab": "UINovicePackageItem", "name": "uINovicePackageItem"}, active=False)]
    for i in range(fixed_cells):
        cell_names.append("Cell%d" % i)
        grid_kids.append({"prefab": "UINovicePackageItem", "name": "Cell%d" % i})
    if slots:
        grid_kids = [node("Slot%d" % i, rect(240, 260), [image("UI[CardBg]", sliced=True)], [
            node("IconRoot", rect(150, 150, 0, 20)),
            label("text_Num", "", 220, 56, 0, -95, 36, DARK, bold=True),
        ]) for i in range(slots)]
        grid_kids.insert(0, dict({"prefab": "UINovicePackageItem", "name": "uINovicePackageItem"}, active=False))
    kids.append(node("rewardGrid", rect(800, 640, 0, -490, 0.5, 1), [
        {"type": "GridLayoutGroup", "cellSize": [240, 300], "spacing": [20, 20], "childAlignment": "UpperCenter",
         "constraint": "FixedColumnCount", "constraintCount": 3}], grid_kids))
    price_kids = [label("text_price", "", 380, 100, 0, 0, 48, WHITE, bold=True, outline=True)]
    kids.append(button("btn_Buy", 400, 120, 0, 100, "UI[BtnGreen]", price_kids, ay=0))
    if original_price:
        kids.append(node("originalPrice", rect(300, 60, 0, 235, 0.5, 0), None, [
            label("text_originalPrice", "", 300, 60, 0, 0, 38, GREY, bold=True),
            node("strike", rect(200, 5), [image(color="#8A7A6AFF")]),
        ]))
    bind = None
    if fixed_cells:
        bind = {"uINovicePackageItems": ["MainGroup/Window/rewardGrid/" + n for n in cell_names]}
    if slots:
        bind = {"itemLists": ["MainGroup/Window/rewardGrid/Slot%d" % i for i in range(slots)]}
    return panel(key, key, 940, 1420, kids, bind)


# --- the advert removal popup -----------------------------------------------------------------------
def ad_gift():
    title = header("title", 800)
    title["children"][0]["components"][0]["text"] = "Special Offer"
    return panel("UIPanel_ADGift", "UIPanel_ADGift", 860, 900, [
        title,
        close_button(),
        pic("icon", "Icons[ad]", 260, 260, 0, 110),
        label("text_des", "", 760, 90, 0, -90, 44, DARK, bold=True),
        label("text_free", "", 760, 100, 0, -185, 36, BROWN),
        button("btn_buyAD", 400, 120, 0, 80, "UI[BtnGreen]",
               [label("text_price", "", 380, 100, 0, 0, 48, WHITE, bold=True, outline=True)], ay=0),
    ])


def main():
    write("UINovicePackageItem", reward_cell())
    for key in ("UIPanel_General1Package", "UIPanel_General2Package", "UIPanel_General3Package",
                "UIPanel_DressUpPackage", "UIPanel_GourmetPackage"):
        write(key, gift_popup(key))
    write("UIPanel_General4Package", gift_popup("UIPanel_General4Package", original_price=True))
    write("UIPanel_NovicePackage", gift_popup("UIPanel_NovicePackage", original_price=True))
    write("UIPanel_NovicePackage2", gift_popup("UIPanel_NovicePackage2", fixed_cells=6))
    write("UIPanel_push1Package", gift_popup("UIPanel_push1Package", original_price=True, slots=6))
    write("UIPanel_ADGift", ad_gift())


if __name__ == "__main__":
    main()
