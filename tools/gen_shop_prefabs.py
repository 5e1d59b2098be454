#!/usr/bin/env python3
"""Writes the shop's prefabs (page, popup, sections and cells) into assets/prefabs/.

The shop has many similar widgets; writing them from one place keeps their sizes, styles and widget
names in step. Run it again after a change: python3 tools/gen_shop_prefabs.py
"""
import json
import os
import sys

from ui_layout import stretch, node, image, script, pic

# The output folder: the first argument (the prefab test writes into a temporary one), else assets/prefabs.
OUT = os.path.join(os.path.dirname(__file__), "..", "assets", "prefabs")
if __name__ == "__main__" and len(sys.argv) > 1:
    OUT = sys.argv[1]
BROWN, WHITE, CREAM, DARK = "#5A3C28", "#FFFFFF", "#FFF6E4", "#3A2A1E"



# A popup's window pops in and out by the shared sequences (assets/data/GameActions.md).
POP_IN_OUT = {"script": "UI_Base", "fields": {"enterActionDescription_": "pop in", "outActionDescription_": "pop out"}}

def rect(w, h, x=0, y=0, ax=0.5, ay=0.5, px=0.5, py=0.5):
    return {"anchors": [ax, ay], "pivot": [px, py], "anchoredPosition": [x, y], "sizeDelta": [w, h]}


def text(t, size, color=BROWN, align="MiddleCenter", bold=False):
    c = {"type": "Text", "text": t, "fontSize": size, "color": color, "alignment": align, "raycastTarget": False}
    if bold:
        c["fontStyle"] = "Bold"
    return c


def label(name, t, w, h, x=0, y=0, size=40, color=BROWN, align="MiddleCenter", bold=False, outline=False, active=True,
          ax=0.5, ay=0.5):
    comps = [text(t, size, color, align, bold)]
    if outline:
        comps.append({"type": "Outline", "effectColor": "#12305AD0", "effectDistance": [3, -3]})
    return node(name, rect(w, h, x, y, ax, ay), comps, active=active)


def button(name, w, h, x, y, sprite, kids=None, active=True, ax=0.5, ay=0.5, px=None, py=None):
    r = rect(w, h, x, y, ax, ay, ax if px is None else px, ay if py is None else py)
    return node(name, r, [image(sprite, sliced=True, ray=True), {"type": "Button"}], kids, active=active)


def header(title_name, title, w, y=-10):
    return node("Header", rect(w, 110, 0, y, 0.5, 1, 0.5, 1), [image("UI[Header]", sliced=True)],
                [label(title_name, title, w - 60, 100, size=50, color=WHITE, bold=True, outline=True)])


def write(key, obj):
    with open(os.path.join(OUT, key + ".json"), "w") as f:
        json.dump(obj, f, indent=1, ensure_ascii=False)
        f.write("\n")


def cells(n, prefab="UI_Shop_NormalItem"):
    return [{"prefab": prefab, "name": "Cell%d" % i} for i in range(n)]


def grid(name, w, h, y, cell, cols, kids, spacing=20, top=True):
    return node(name, rect(w, h, 0, y, 0.5, 1 if top else 0.5, 0.5, 1 if top else 0.5),
                [{"type": "GridLayoutGroup", "cellSize": cell, "spacing": [spacing, spacing], "childAlignment": "UpperCenter",
                  "constraint": "FixedColumnCount", "constraintCount": cols}], kids)


# --- the item cell ------------------------------------------------------------------------------
def normal_item():
    w, h = 320, 430
    buy_kids = [
        pic("icon_CostCoins", "Icons[coins]", 54, 54, -70, 0),
        pic("icon_costGems", "Icons[gems]", 54, 54, -70, 0),
        label("lbl_NormalCost", "0", 150, 64, 30, 0, 44, WHITE, bold=True, outline=True),
        label("lbl_Paycost", "", 250, 64, 0, 0, 40, WHITE, bold=True, outline=True),
    ]
    return node("UI_Shop_NormalItem", rect(w, h), [image("UI[CardBg]", sliced=True), script("UI_Shop_NormalItem")], [
        node("icon0", rect(180, 180, 0, -30)),
        label("num0", "", 200, 48, 0, -61, 36, DARK, bold=True),
        label("lbl_GemsCount", "", 200, 50, 0, -55, 40, DARK, bold=True, active=False),
        label("textCountDown", "", 280, 40, 0, 185, 30, "#C0392B", bold=True),
        label("lbl_Remain", "", 280, 36, 0, -104, 28, BROWN),
        button("btn_info", 54, 54, 120, 165, "Icons[info]", active=False),
        button("btn_buy", 260, 84, 0, -160, "UI[BtnGreen]", buy_kids),
        button("btn_noBuy", 260, 84, 0, -160, "UI[BtnGrey]",
               [label("text_sellOut", "", 240, 64, 0, 0, 38, WHITE, bold=True, outline=True)], active=False),
        button("btn_watchAD", 260, 84, 0, -160, "UI[BtnYellow]",
               [pic("adIcon", "Icons[video]", 54, 54, -85, 0),
                label("lbl_ADCost", "", 170, 64, 25, 0, 34, WHITE, bold=True, outline=True)], active=False),
        button("btn_noWatchAD", 260, 84, 0, -160, "UI[BtnGrey]",
               [label("text_noAD", "", 240, 64, 0, 0, 34, WHITE, bold=True, outline=True)], active=False),
    ])


def pay_item():
    n = normal_item()
    n["name"] = "UI_Shop_PayItem"
    kids = [k for k in n["children"] if k["name"] != "num0"]
    for k in kids:
        if k["name"] == "lbl_GemsCount":
            k["rect"] = rect(260, 60, 0, -80)
            k["components"][0]["fontSize"] = 48
        if k["name"] == "icon0":
            k["rect"] = rect(180, 180, 0, 60)
    n["children"] = kids
    return n


# --- sections -----------------------------------------------------------------------------------
W = 1040


def section(key, klass, h, kids, color="UI[Panel]", bind=None):
    return node(key, rect(W, h), [image(color, sliced=True), script(klass, bind=bind)], kids)


def daily():
    return section("UI_Shop_Daily", "UI_Shop_Daily", 1100, [
        header("lbl_Title", "Daily deals", 980),
        label("lbl_CountDown", "", 900, 50, 0, -150, 34, BROWN, ay=1),
        grid("Cells", 1000, 880, -190, [320, 430], 3, cells(6)),
    ])


def reroll(key, klass):
    return section(key, klass, 1180, [
        header("lbl_Title", "", 980),
        label("lbl_CountDown", "", 400, 50, -280, -150, 34, BROWN, ay=1),
        # The buttons end where the cells' right column ends, inside the section's frame.
        button("btn_Refresh", 250, 80, 145, -150, "UI[BtnBlue]",
               [pic("gem", "Icons[gems]", 44, 44, -90, 0), label("lbl_Refresh", "5", 180, 60, 20, 0, 32, WHITE, bold=True, outline=True)],
               ay=1),
        button("btn_watchAD", 220, 80, 390, -150, "UI[BtnYellow]",
               [pic("ad", "Icons[video]", 44, 44, -70, 0), label("lbl_watchAD", "", 150, 60, 20, 0, 32, WHITE, bold=True, outline=True)],
               ay=1),
        button("btn_nOAD", 220, 80, 390, -150, "UI[BtnGrey]",
               [label("lbl_noWatchAD", "", 200, 60, 0, 0, 32, WHITE, bold=True, outline=True)], active=False, ay=1),
        grid("Cells", 1000, 900, -260, [320, 430], 3, cells(6)),
    # Each cell has a button of the same name: the section's own is named by its path.
    ], bind={"btn_watchAD": "btn_watchAD"})


def packages():
    return section("UI_Shop_Packages", "UI_Shop_Packages", 640, [
        header("lbl_ShopTitle", "", 980),
        label("lbl_RefreshTime", "", 900, 50, 0, -150, 34, BROWN, ay=1),
        grid("Cells", 1000, 440, -190, [320, 430], 3, cells(3)),
    ])


def gems_or_coins():
    return section("UI_Shop_GemsOrCoins", "UI_Shop_GemsOrCoins", 1090, [
        header("lbl_ShopTitle", "", 980),
        label("lbl_RefreshTime", "", 900, 50, 0, -150, 34, BROWN, ay=1, active=False),
        grid("Cells", 1000, 880, -170, [320, 430], 3, cells(6, "UI_Shop_PayItem")),
    ])


def ad():
    def view(name, active, kids):
        return node(name, stretch(), None, kids, active=active)
    return section("UI_Shop_AD", "UI_Shop_AD", 330, [
        pic("adPicture", "Shop_NoAds", 220, 220, -370, 0),
        view("go_noBuy", True, [
            label("text_noBuyTitle", "", 560, 70, 40, 90, 48, BROWN, "MiddleLeft", True),
            label("text_noBuyDes", "", 560, 110, 40, 0, 32, BROWN, "MiddleLeft"),
            button("btn_buyAD", 260, 90, 330, -90, "UI[BtnGreen]",
                   [label("text_price", "???", 240, 70, 0, 0, 40, WHITE, bold=True, outline=True)]),
        ]),
        view("go_Buy", False, [
            label("text_BuyTitle", "", 560, 70, 40, 90, 48, BROWN, "MiddleLeft", True),
            label("text_BuyDes", "", 560, 110, 40, 0, 32, BROWN, "MiddleLeft"),
            label("text_active", "", 400, 60, 150, -100, 38, "#2E8B57", bold=True),
        ]),
        view("go_repurchase", False, [
            label("text_tag", "", 300, 50, 40, 110, 34, "#C0392B", "MiddleLeft", True),
            pic("bonusGem", "Icons[gems]", 70, 70, -90, 30),
            label("text_num1", "+100", 200, 70, 40, 30, 48, DARK, "MiddleLeft", True),
            label("text_RepurchaseDes", "", 560, 80, 40, -40, 30, BROWN, "MiddleLeft"),
            label("text_limitTime", "", 300, 50, 40, -110, 32, "#C0392B", "MiddleLeft"),
            button("btn_repurchaseBuy", 260, 90, 330, -90, "UI[BtnGreen]",
                   [label("text_repurchasePrice", "???", 240, 70, 0, 0, 40, WHITE, bold=True, outline=True)]),
        ]),
    ])


def offer_item():
    slots = []
    for i in range(6):
        x = -150 + (i % 3) * 150
        y = 10 - (i // 3) * 125
        slots.append(node("slot%d" % i, rect(110, 110, x, y), [image("UI[Slot]", sliced=True)], [
            node("num_bg", rect(96, 40, 22, -42), [image("UI[Badge]", sliced=True)],
                 [label("num", "", 96, 40, 0, 0, 24, WHITE, bold=True)])]))
    tags = [label("txt_tag%d" % k, "", 440, 60, 0, 240, 38, WHITE, bold=True, outline=True, active=(k == 1)) for k in range(1, 8)]
    return node("UI_Shop_OfferItem", rect(480, 580), [image("UI[CardBg]", sliced=True), script("UI_Shop_OfferItem")], [
        node("img_bg", stretch(8, 8, 8, 8), [image("UI[List]", sliced=True)]),
        node("img_tag", rect(460, 80, 0, 240), [image("UI[Ribbon]", sliced=True)]),
        *tags,
        node("go_discount", rect(130, 56, 165, 180), [image("UI[Badge]", sliced=True)],
             [label("text_discount", "", 130, 56, 0, 0, 28, WHITE, bold=True)], active=False),
        pic("img_gem", "Shop_Gems3", 120, 120, -110, 140),
        label("text_num", "", 200, 70, 60, 140, 50, DARK, "MiddleLeft", True),
        *slots,
        button("btn_buy", 300, 84, 0, -242, "UI[BtnGreen]",
               [label("txt_Paycost", "", 280, 70, 0, 0, 42, WHITE, bold=True, outline=True)]),
        button("Btn_NoBuy", 300, 84, 0, -242, "UI[BtnGrey]",
               [label("text_sellOut", "", 280, 70, 0, 0, 40, WHITE, bold=True, outline=True)], active=False),
    ])


def offer(key, h, cols):
    return section(key, "UI_Shop_Offer", h, [
        header("lbl_Title", "", 980),
        grid("Container", 1000, h - 250, -140, [480, 580], cols, []),
        node("itemList", rect(10, 10, 0, 0), None, None, active=False),
        button("btn_ShowMore", 400, 80, 0, 60, "UI[BtnBlue]",
               [label("text_more", "", 380, 60, 0, 0, 36, WHITE, bold=True, outline=True)], ay=0),
    ])


def personal():
    return section("UI_Shop_Personal", "UI_Shop_Personal", 640, [
        header("lbl_Title", "", 980),
        grid("Container", 1000, 440, -170, [320, 430], 3, cells(3)),
        node("itemList", rect(10, 10, 0, 0), None, None, active=False),
    ])


def dungeon():
    return section("UI_Shop_Dungeon", "UI_Shop_Dungeon", 640, [
        header("lbl_Title", "", 980),
        grid("Container", 1000, 440, -170, [320, 430], 3, cells(3)),
        node("itemList", rect(10, 10, 0, 0), None, None, active=False),
    ])


def monthly_card():
    return section("UI_Shop_MonthlyCard", "UI_Shop_MonthlyCard", 420, [
        node("titleHeight", rect(980, 110, 0, -10, 0.5, 1, 0.5, 1), [image("UI[Header]", sliced=True)],
             [label("text_title", "", 920, 100, 0, 0, 50, WHITE, bold=True, outline=True)]),
        node("bgHeight", rect(980, 290, 0, 10, 0.5, 0, 0.5, 0)),
        label("text_des1", "", 560, 50, -120, 60, 32, BROWN, "MiddleLeft"),
        label("text_des2", "", 560, 50, -120, 10, 32, BROWN, "MiddleLeft"),
        pic("gem", "Icons[gems]", 60, 60, -420, -60), label("text_gem", "", 120, 50, -330, -60, 36, DARK, bold=True),
        pic("coin", "Icons[coins]", 60, 60, -240, -60), label("text_coin", "", 120, 50, -150, -60, 36, DARK, bold=True),
        pic("energy", "Icons[energy]", 60, 60, -60, -60), label("text_enegy", "", 120, 50, 30, -60, 36, DARK, bold=True),
        button("btn_buyMonthCard", 260, 90, 340, -60, "UI[BtnGreen]",
               [label("text_cost", "", 240, 70, 0, 0, 40, WHITE, bold=True, outline=True)]),
        button("btn_receiveReward", 260, 90, 340, -60, "UI[BtnYellow]",
               [label("text_receive", "", 240, 70, 0, 0, 36, WHITE, bold=True, outline=True)], active=False),
        button("btn_hasReceiveToday", 260, 90, 340, -60, "UI[BtnGrey]",
               [label("text_hasReceive", "", 240, 70, 0, 0, 32, WHITE, bold=True, outline=True)], active=False),
        button("btn_notNet", 260, 90, 340, -60, "UI[BtnGrey]",
               [label("text_notNet", "", 240, 70, 0, 0, 32, WHITE, bold=True, outline=True)], active=False),
        pic("redPoint", "UI[RedPoint]", 40, 40, 460, -20, active=False),
    ])


def dungeon1():
    return node("UI_Shop_Dungeon1", stretch(), [script("UI_Shop_Dungeon1")], [
        {"prefab": "UIStyle_Mask", "name": "MaskGroup"},
        node("MainGroup", stretch(), [{"type": "CanvasGroup"}, POP_IN_OUT], [
            node("Window", rect(1000, 1300, 0, 0), [image("UI[Panel]", sliced=True)], [
                header("lbl_Title", "", 940),
                button("btn_Close", 100, 100, -25, -20, "Icons[Close]", ax=1, ay=1),
                grid("Container", 960, 1000, -160, [320, 430], 3, cells(1)),
            ])])])


def container():
    return {"type": "VerticalLayoutGroup", "spacing": 30, "childAlignment": "UpperCenter", "childControlWidth": False,
            "childControlHeight": False, "childForceExpandWidth": False, "childForceExpandHeight": False,
            "padding": [0, 0, 20, 40]}


def scroll_view(name, r):
    content = node("Content", {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1],
                               "anchoredPosition": [0, 0], "sizeDelta": [W, 0]},
                   [container(), {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}, script("UI_ShopContainer")])
    return node(name, r, [{"type": "ScrollRect", "content": "Viewport/Content", "viewport": "Viewport", "horizontal": False,
                           "vertical": True, "movementType": "Clamped", "inertia": True}],
                [node("Viewport", dict(stretch(), pivot=[0, 1]), [image(color="#00000001", ray=True), {"type": "RectMask2D"}],
                      [content])])


def page_shop():
    return node("Page_Shop", {"anchorMin": [0, 0], "anchorMax": [0, 1], "pivot": [0, 0.5], "anchoredPosition": [0, 0],
                              "sizeDelta": [1080, 0]},
                [script("Page_Shop", bind={"uI_ShopContainer": "scrollView/Viewport/Content"})],
                [scroll_view("scrollView", stretch(0, 230, 0, 175))])


def internal_shop():
    sv = scroll_view("scrollView", stretch(10, 20, 10, 140))
    sv["children"][0]["children"][0]["name"] = "Content"
    return node("UI_InternalShop", stretch(), [script("UI_InternalShop", bind={"uI_ShopContainer": "MainGroup/Window/scrollView/Viewport/Content"})], [
        {"prefab": "UIStyle_Mask", "name": "MaskGroup"},
        node("MainGroup", stretch(), [{"type": "CanvasGroup"}, POP_IN_OUT], [
            node("Window", stretch(0, 120, 0, 280), [image("UI[Panel]", sliced=True)], [
                node("Header", rect(1000, 120, 0, -10, 0.5, 1, 0.5, 1), [image("UI[Header]", sliced=True)],
                     [label("Title", "Shop", 700, 110, size=56, color=WHITE, bold=True, outline=True)]),
                button("btn_Close", 100, 100, -25, -20, "Icons[Close]", ax=1, ay=1),
                sv,
            ])])])


def main():
    write("UI_Shop_NormalItem", normal_item())
    write("UI_Shop_PayItem", pay_item())
    write("UI_Shop_Daily", daily())
    write("UI_Shop_MainLineTask", reroll("UI_Shop_MainLineTask", "UI_Shop_MainLineTask"))
    write("UI_Shop_Discount", reroll("UI_Shop_Discount", "UI_Shop_Discount"))
    write("UI_Shop_Packages", packages())
    write("UI_Shop_GemsOrCoins", gems_or_coins())
    write("UI_Shop_AD", ad())
    write("UI_Shop_OfferItem", offer_item())
    write("UI_Shop_Offer", offer("UI_Shop_Offer", 780, 2))
    write("UI_Shop_MoreOffer", offer("UI_Shop_MoreOffer", 2060, 2))
    write("UI_Shop_Personal", personal())
    write("UI_Shop_Dungeon", dungeon())
    write("UI_Shop_MonthlyCard", monthly_card())
    write("UI_Shop_Dungeon1", dungeon1())
    write("Page_Shop", page_shop())
    write("UI_InternalShop", internal_shop())


if __name__ == "__main__":
    main()
