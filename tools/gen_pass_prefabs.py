#!/usr/bin/env python3
"""Writes the battle pass panels (pass, stage row, purchase, speed bag, help), the saving pot panel and
the month card widget into assets/prefabs/. Run it again after a change: python3 tools/gen_pass_prefabs.py
"""
import json
import os
import sys

from ui_layout import rect, stretch, node, image, script, button, pic

# The output folder: the first argument (the prefab test writes into a temporary one), else assets/prefabs.
OUT = os.path.join(os.path.dirname(__file__), "..", "assets", "prefabs")
if __name__ == "__main__" and len(sys.argv) > 1:
    OUT = sys.argv[1]
BROWN, WHITE, DARK, RED, GOLD = "#5A3C28", "#FFFFFF", "#3A2A1E", "#C0392B", "#B8860B"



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


def green(name, text_name, t, w, h, x, y, sprite="UI[BtnGreen]", **kw):
    return button(name, w, h, x, y, sprite, [label(text_name, t, w - 20, h - 10, size=40, color=WHITE, bold=True,
                                                   outline=True)], **kw)


def slider(name, w, h, x, y, fill="#7CB342"):
    return node(name, rect(w, h, x, y), [image(color="#E0D4C0"),
                                         {"type": "Slider", "interactable": False, "fillRect": "Fill", "minValue": 0,
                                          "maxValue": 1, "value": 0}],
                [node("Fill", {"anchorMin": [0, 0], "anchorMax": [0, 1], "sizeDelta": [0, 0]}, [image(color=fill)])])


def close_button(name):
    return node(name, rect(110, 110, -20, -20, 1, 1), [image("UI[BtnRed]", sliced=True, ray=True), {"type": "Button"}],
                [label("Label", "X", 90, 100, size=56, color=WHITE, bold=True)])


def header(title_name, w, y=-10, t=""):
    return node("Header", rect(w, 130, 0, y, 0.5, 1), [image("UI[Header]", sliced=True)],
                [label(title_name, t, w - 200, 110, size=52, color=WHITE, bold=True, outline=True)])


def panel(key, window_w, window_h, kids, bind=None, group=False, y=0):
    """A popup: the shared dim mask, then a window in a canvas group (`y` moves it clear of the top bar)."""
    comps = [script(key, None, bind)]
    if group:
        comps.append({"type": "CanvasGroup"})
    return node(key, stretch(), comps, [
        {"prefab": "UIStyle_Mask", "name": "MaskGroup"},
        node("MainGroup", stretch(), [{"type": "CanvasGroup"}, dict(POP_IN_OUT)], [
            node("Window", rect(window_w, window_h, 0, y), [image("UI[Window]", sliced=True, ray=True)], kids),
        ]),
    ])


def write(key, obj):
    path = os.path.join(OUT, key + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(obj, f, indent=1, ensure_ascii=False)
        f.write("\n")


def amount(icon, name, x, y, size=44, small=False):
    """An icon with its count beside it."""
    if small:
        return [pic(name + "Icon", icon, 50, 50, x - 45, y), label(name, "", 90, 60, x + 25, y, size, DARK, "MiddleLeft", True)]
    return [pic(name + "Icon", icon, 70, 70, x - 60, y), label(name, "", 140, 70, x + 50, y, size, DARK, "MiddleLeft", True)]


# --- month card -----------------------------------------------------------------------------------
def month_card():
    buy = node("trans_buyPage", stretch(), None, [
        label("t_desc", "", 800, 50, 0, 125, 34, BROWN, bold=True),
        node("Daily", rect(300, 170, -265, -20), [image("UI[Slot]", sliced=True)], [
            label("t_daily_title", "", 290, 44, 0, 55, 28, BROWN),
            *amount("Icons[gems]", "t_daily_gemsCount", -75, -20, 32, True),
            *amount("Icons[energy]", "t_daily_energyCount", 70, -20, 32, True),
        ]),
        node("Immediate", rect(300, 170, 50, -20), [image("UI[Slot]", sliced=True)], [
            label("t_immediate_title", "", 290, 44, 0, 55, 28, BROWN),
            *amount("Icons[gems]", "t_immediate_gemsCount", -75, -20, 32, True),
            *amount("Icons[energy]", "t_immediate_energyCount", 70, -20, 32, True),
        ]),
        green("btn_buy", "t_buyCost", "4.99", 200, 100, 315, -20),
    ])
    sign = node("trans_signInPage", stretch(), None, [
        label("t_dailycollection_title", "", 560, 50, -110, 110, 34, BROWN, bold=True),
        *amount("Icons[gems]", "t_dailycollection_gemsCount", -230, 10, 48),
        *amount("Icons[energy]", "t_dailycollection_energyCount", 0, 10, 48),
        green("btn_receive", "t_receive", "", 280, 100, 250, -20),
        node("go_received", rect(280, 100, 250, -20), [image("UI[BtnGrey]", sliced=True)], [
            label("t_received", "", 260, 90, 0, 0, 36, WHITE, bold=True, outline=True)]),
    ], active=False)
    return node("UI_MonthCard", rect(860, 320), [image("UI[CardBg]", sliced=True), script("UI_MonthCard")], [buy, sign])


# --- ad removal card of the energy popup -----------------------------------------------------------
def energy_ad():
    return node("UI_Energy_AD", rect(860, 150), [image("UI[CardBg]", sliced=True), script("UI_Energy_AD")], [
        pic("icon", "Icons[video]", 100, 100, -360, 0),
        node("go_noBuy", stretch(), None, [
            label("t_desc", "No adverts for 30 days", 480, 80, -50, 0, 34, BROWN, "MiddleLeft", True)]),
        node("go_Buy", stretch(), None, [
            label("t_bought", "No adverts", 300, 60, -130, 0, 34, BROWN, "MiddleLeft", True),
            label("text_active", "", 260, 60, 280, 0, 34, "#2E7D32", bold=True)], active=False),
        green("btn_buyAD", "text_price", "???", 240, 100, 290, 0),
    ])


# --- saving pot ------------------------------------------------------------------------------------
def pot_section(k, icon, y, title_color):
    """One pot: title, rate text, contents bar with its threshold marker, and its buy button."""
    name = "Energy" if k == "E" else "Gems"
    return node("Pot" + name, rect(860, 400, 0, y, 0.5, 1, 0.5, 1), [image("UI[CardBg]", sliced=True)], [
        pic("icon", icon, 120, 120, -340, 90),
        # The title ends where the discount badge begins.
        label("t_%s_Title" % k, "", 460, 60, -30, 150, 42, title_color, "MiddleLeft", True),
        label("t_%s_Desc" % k, "", 560, 50, 20, 95, 30, BROWN, "MiddleLeft"),
        label("t_%s_discount" % k, "", 200, 50, 310, 150, 32, RED, bold=True),
        node("Bar", rect(750, 50, 0, 0), None, [
            slider("progress_" + name, 750, 40, 0, 0, "#7CB342" if k == "E" else "#42A5F5"),
            label("t_%s_MyCount" % k, "0", 200, 40, 0, 0, 30, DARK, bold=True),
            # The marker's line is a child, so its count below the bar sits on the pot, not on the line.
            node("go_%s_canbuy" % k, rect(8, 60, 125, 40), None, [
                node("line", stretch(), [image(color=RED)]),
                label("t_%s_Count1" % k, "", 120, 40, 0, -95, 28, RED, bold=True)]),
        ]),
        label("t_%s_Count2" % k, "", 120, 40, 345, -55, 28, BROWN, bold=True),
        green("btn_%s_Buy" % k, "t_%s_Cost" % k, "1.99", 300, 100, 0, -135),
        node("go_%s_noBuy" % k, rect(300, 100, 0, -135), [image("UI[BtnGrey]", sliced=True)], [
            label("t_%s_noBuy" % k, "1.99", 280, 90, 0, 0, 40, WHITE, bold=True, outline=True)], active=False),
    ])


def saving_pot():
    return panel("UIPanel_SavingPot", 960, 1310, [
        header("t_Title", 900),
        close_button("btn_Close"),
        pot_section("E", "Icons[energy]", -150, "#2E7D32"),
        pot_section("G", "Icons[gems]", -570, "#1565C0"),
        node("Both", rect(860, 260, 0, 40, 0.5, 0, 0.5, 0), [image("UI[Slot]", sliced=True)], [
            label("t_Both_Title", "", 520, 60, -150, 80, 40, BROWN, "MiddleLeft", True),
            label("t_Both_Desc", "", 520, 50, -150, 25, 30, BROWN, "MiddleLeft"),
            label("t_Both_discount", "", 200, 50, 300, 80, 32, RED, bold=True),
            green("btn_Both_Buy", "t_Both_Cost", "2.99", 300, 100, 0, -70, "UI[BtnYellow]"),
            node("go_Both_noBuy", rect(300, 100, 0, -70), [image("UI[BtnGrey]", sliced=True)], [
                label("t_Both_noBuy", "2.99", 280, 90, 0, 0, 40, WHITE, bold=True, outline=True)], active=False),
        ]),
    ])


# --- battle pass -----------------------------------------------------------------------------------
def side(prefix, got, x, extra=None):
    """One reward side of a stage row: three backgrounds, the reward holder, the claim button, the mark."""
    bgs = [node("%sBg%d" % (prefix, i), stretch(), [image("UI[Slot]" if i != 1 else "UI[CardBg]", sliced=True,
                                                          color=["#B0A89A", None, "#D8E8D0"][i])], active=(i == 1))
           for i in range(3)]
    kids = bgs + [
        node(prefix + "ItemTran", rect(130, 130, 0, 25), [{"type": "CanvasGroup"}]),
        green("btn_%sClaim" % ("Free" if prefix == "free" else "Vip"), "t_%sClaim" % ("Free" if prefix == "free" else "Vip"),
              "", 200, 70, 0, -90),
        pic(got, "Icons[star]", 70, 70, 90, 80, active=False),
    ] + (extra or [])
    return node(prefix + "Side", rect(380, 280, x, 0), None, kids)


def rank_row():
    return node("BattlePassRankRewardItem", rect(900, 300, 0, 0, 0.5, 1, 0.5, 0.5),
                [script("BattlePassRankRewardItem", None, {
                    "freeBgs": ["freeSide/freeBg0", "freeSide/freeBg1", "freeSide/freeBg2"],
                    "vipBgs": ["vipSide/vipBg0", "vipSide/vipBg1", "vipSide/vipBg2"]})], [
        side("free", "iconFree_Got", -250),
        side("vip", "iconVIP_Got", 250, [pic("icon_Lock", "Icons[Lock]", 70, 70, -140, 90, active=False)]),
        node("Center", rect(100, 100, 0, 0), [image("UI[Badge]", color="#B0A89A")], [
            node("centerIndexBg", stretch(), [image("UI[Badge]", color=GOLD)], active=False),
            label("t_CenterIndex", "", 100, 90, 0, 0, 44, WHITE, bold=True, outline=True),
        ]),
        node("firstLockItem", rect(140, 140, 0, 0), [image("UI[Glow]", sliced=True)], active=False),
    ])


def battle_pass():
    content = node("layoutGroup", {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1],
                                   "anchoredPosition": [0, 0], "sizeDelta": [0, 0]}, [script("UIDrag_GoldReward")])
    viewport = node("Viewport", stretch(), [image(color="#FFFFFF01"), {"type": "Mask"}], [content])
    scroll = node("scrollView", rect(900, 780, 0, -560, 0.5, 1, 0.5, 1),
                  [image(color="#00000010", ray=True),
                   {"type": "ScrollRect", "content": "Viewport/layoutGroup", "viewport": "Viewport", "horizontal": False}],
                  [viewport])
    return panel("UIPanel_BattlePass", 980, 1540, [
        header("t_Title", 920, t="Pass"),
        close_button("btn_Exit"),
        node("Top", rect(920, 400, 0, -150, 0.5, 1, 0.5, 1), [image("UI[Slot]", sliced=True)], [
            node("Clock", rect(360, 60, -250, 160), None, [
                pic("clockIcon", "Icons[clock]", 50, 50, -150, 0),
                label("t_CountDownTime", "", 300, 56, 30, 0, 34, RED, bold=True)]),
            node("Rank", rect(140, 140, -360, 40), [image("UI[Badge]", color=GOLD)], [
                label("t_NextRank", "0", 130, 120, 0, 0, 60, WHITE, bold=True, outline=True)]),
            slider("slider", 400, 44, -40, 40),
            label("t_ExpNum", "", 300, 44, -40, 40, 30, DARK, bold=True),
            label("t_PreviewLevel", "", 120, 50, 305, 150, 36, BROWN, bold=True),
            node("previewFreeBg", rect(110, 110, 240, 40), [image("UI[CardBg]", sliced=True)]),
            label("t_PreviewFree", "", 130, 40, 240, -40, 26, BROWN),
            node("previewVipBg", rect(110, 110, 370, 40), [image("UI[CardBg]", sliced=True, color="#FFE9A8")]),
            label("t_PreviewVip", "", 130, 40, 370, -40, 26, GOLD),
            button("btn_Buy", 440, 100, -180, -120, "UI[BtnYellow]", [
                label("t_Buy", "", 420, 90, 0, 0, 34, WHITE, bold=True, outline=True)]),
            button("btn_ShowTutor", 90, 90, 130, -120, "UI[BtnBlue]", [label("Label", "?", 80, 80, 0, 0, 52, WHITE, bold=True)]),
            button("btn_Gata", 90, 90, 250, -120, "UI[BtnGrey]", [label("Label", "+", 80, 80, 0, 0, 52, WHITE, bold=True)],
                   active=False),
        ]),
        label("t_Free", "", 380, 50, -250, -590 + 60, 36, BROWN, bold=True, ay=1),
        label("t_GoldPass", "", 380, 50, 250, -590 + 60, 36, GOLD, bold=True, ay=1),
        scroll,
        green("btn_OpenDailyTsk", "t_OpenDailyTsk", "Daily Tasks", 420, 100, 0, 60, "UI[BtnBlue]", ay=0),
    ], bind={"wrapContent": "MainGroup/Window/scrollView/Viewport/layoutGroup"}, y=-70)


def buy_battle_pass():
    return panel("UIPanel_BuyBattlePass", 900, 1100, [
        node("Header", rect(840, 130, 0, -10, 0.5, 1), [image("UI[Header]", sliced=True)],
             [label("lbl_title", "", 640, 110, size=52, color=WHITE, bold=True, outline=True)]),
        close_button("btn_Close"),
        node("Clock", rect(420, 64, 0, -190, 0.5, 1), [image("UI[Slot]", sliced=True)], [
            pic("clock", "Icons[clock]", 50, 50, -170, 0),
            label("lbl_CD", "", 340, 60, 20, 0, 34, RED, bold=True)]),
        label("lbl_rewardDesc1", "", 780, 110, 0, -300, 34, BROWN, "MiddleLeft", ay=1),
        label("lbl_rewardDesc2", "", 780, 110, 0, -430, 34, BROWN, "MiddleLeft", ay=1),
        label("lbl_rewardDesc3", "", 780, 110, 0, -560, 34, BROWN, "MiddleLeft", ay=1),
        green("btn_Buy", "lbl_Cost", "", 380, 120, 0, 100, "UI[BtnYellow]", ay=0),
    ])


def speed_bag():
    return panel("UIPanel_BuyBattlePassSpeedBag", 860, 640, [
        label("t_Desc", "", 760, 240, 0, 80, 38, BROWN),
        green("btn_Buy", "t_BuyBtn", "", 300, 110, -170, 80, ay=0),
        green("btn_Cancel", "t_CancelBtn", "", 300, 110, 170, 80, "UI[BtnGrey]", ay=0),
    ])


def tutor():
    items = []
    for i, icon in enumerate(["Icons[Task]", "Icons[star]", "Icons[RewardBox]"]):
        items.append(node("Item%d" % i, rect(820, 150, 0, -330 - 170 * i, 0.5, 1), [image("UI[Slot]", sliced=True)], [
            pic("icon", icon, 110, 110, -330, 0),
            label("t_ItemName%d" % i, "", 620, 140, 60, 0, 32, BROWN, "MiddleLeft"),
        ]))
    p = panel("UIPanel_TutorBattlepass", 900, 1240, [
        header("t_Title", 840, t="Pass"),
        label("t_Desc", "", 780, 150, 0, -160, 34, BROWN, ay=1),
        *items,
        green("btn_Close", "t_Continue", "", 360, 110, 0, 70, ay=0),
    ], bind={"t_ItemName": ["MainGroup/Window/Item%d/t_ItemName%d" % (i, i) for i in range(3)],
             "tweenObjects": ["MainGroup/Window/Item%d" % i for i in range(3)]}, group=True)
    # The help panel fades in and out rather than popping.
    p["children"][1]["components"][1] = {"script": "UI_Base", "fields": {"enterActionDescription_": "fade in",
                                                                         "outActionDescription_": "fade out"}}
    return p


def main():
    write("UI_MonthCard", month_card())
    write("UI_Energy_AD", energy_ad())
    write("UIPanel_SavingPot", saving_pot())
    write("BattlePassRankRewardItem", rank_row())
    write("UIPanel_BattlePass", battle_pass())
    write("UIPanel_BuyBattlePass", buy_battle_pass())
    write("UIPanel_BuyBattlePassSpeedBag", speed_bag())
    write("UIPanel_TutorBattlepass", tutor())


if __name__ == "__main__":
    main()
