#!/usr/bin/env python3
"""Writes the promotion prefabs (offer panel and reward cell, code panel, cross-promotion panel,
more-games panel and banner, the wall with its cell and page marker, the resume sheet with its card)
into assets/prefabs/. Run it again after a change: python3 tools/gen_promo_prefabs.py
"""
import json
import os
import sys

from ui_layout import rect, stretch, node, image, script, button, pic

# The output folder: the first argument (the prefab test writes into a temporary one), else assets/prefabs.
OUT = os.path.join(os.path.dirname(__file__), "..", "assets", "prefabs")
if __name__ == "__main__" and len(sys.argv) > 1:
    OUT = sys.argv[1]
BROWN, WHITE, DARK, RED = "#5A3C28", "#FFFFFF", "#3A2A1E", "#C0392B"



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


def close_button(name="btn_close"):
    return node(name, rect(110, 110, -20, -20, 1, 1), [image("UI[BtnRed]", sliced=True, ray=True), {"type": "Button"}],
                [label("Label", "X", 90, 100, size=56, color=WHITE, bold=True)])


def header(title_name, w, y=-10):
    return node("Header", rect(w, 130, 0, y, 0.5, 1), [image("UI[Header]", sliced=True)],
                [label(title_name, "", w - 200, 110, size=52, color=WHITE, bold=True, outline=True)])


def panel(key, window_w, window_h, kids, comp_fields=None, bind=None):
    """A popup: the shared dim mask, then a window in a canvas group."""
    return node(key, stretch(), [script(key, comp_fields, bind)], [
        {"prefab": "UIStyle_Mask", "name": "MaskGroup"},
        node("MainGroup", stretch(), [{"type": "CanvasGroup"}, POP_IN_OUT], [
            node("Window", rect(window_w, window_h), [image("UI[Window]", sliced=True, ray=True)], kids),
        ]),
    ])


def write(key, obj):
    path = os.path.join(OUT, key + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(obj, f, indent=1, ensure_ascii=False)
        f.write("\n")


# --- offer panel -----------------------------------------------------------------------------------
def reward_cell():
    return node("UI_InAppMessageReward", rect(240, 300), [image("UI[CardBg]", sliced=True), script("UI_InAppMessageReward")], [
        label("text_kind", "", 220, 50, 0, 115, 30, DARK, bold=True),
        node("ItemContainer", rect(150, 150, 0, 10)),
        label("text_count", "", 220, 50, 0, -105, 36, DARK, bold=True),
        button("btn_InfoTips", 54, 54, 85, 120, "Icons[info]"),
    ])


def in_app_message():
    cells = [{"prefab": "UI_InAppMessageReward", "name": "Reward%d" % i} for i in range(6)]
    price = [
        label("text_price", "", 360, 90, 0, 0, 46, WHITE, bold=True, outline=True),
        node("costGemsGO", rect(360, 90), None, active=False, kids= [pic("icon", "Icons[gems]", 70, 70, -80, 0),
                                                 label("tmp_costGems", "0", 200, 90, 40, 0, 46, WHITE, bold=True, outline=True)]),
        node("costCoinsGO", rect(360, 90), None, active=False, kids=[pic("icon", "Icons[coins]", 70, 70, -80, 0),
                                                  label("tmp_costCoins", "0", 200, 90, 40, 0, 46, WHITE, bold=True, outline=True)]),
        node("adGO", rect(360, 90), None, active=False, kids=[pic("icon", "Icons[video]", 70, 70, -110, 0),
                                           label("tmp_ad", "", 240, 90, 30, 0, 42, WHITE, bold=True, outline=True)]),
    ]
    return panel("UIPanel_InAppMessage", 940, 1400, [
        header("text_title", 880),
        close_button(),
        label("text_des", "", 820, 100, 0, -150, 36, BROWN, ay=1),
        node("countDownGO", rect(420, 64, 0, -290, 0.5, 1), [image("UI[Slot]", sliced=True)], [
            pic("clock", "Icons[clock]", 50, 50, -170, 0),
            label("text_countDown", "", 340, 60, 20, 0, 34, RED, bold=True),
        ]),
        node("discount", rect(260, 70, -300, -290, 0.5, 1), None, [
            label("text_discount", "", 180, 60, -30, 0, 30, RED, bold=True),
            label("text_discount_suffix", "", 80, 60, 100, 0, 30, RED, bold=True),
        ]),
        node("gemNumGO", rect(820, 140, 0, -390, 0.5, 1), [image("UI[Slot]", sliced=True)], [
            pic("gem", "Icons[gems]", 110, 110, -120, 0),
            label("text_gemNum", "", 320, 120, 90, 0, 64, DARK, bold=True),
        ]),
        node("rewardGrid", rect(800, 620, 0, -550, 0.5, 1), [
            {"type": "GridLayoutGroup", "cellSize": [240, 300], "spacing": [20, 20], "childAlignment": "UpperCenter",
             "constraint": "FixedColumnCount", "constraintCount": 3}], cells),
        button("btn_Buy", 400, 120, 0, 110, "UI[BtnGreen]", price, ay=0),
    ], bind={"uiItems": ["MainGroup/Window/rewardGrid/Reward%d" % i for i in range(6)]})


# --- redemption code panel -------------------------------------------------------------------------
def reward_code():
    title = header("txt_title", 800)
    title["children"][0]["components"][0]["text"] = "Whoops!"
    return panel("UIPanel_RewardCode", 860, 640, [
        title,
        close_button("_btn_close"),
        node("_inputField", rect(720, 110, 0, 30), [image("UI[Slot]", sliced=True, ray=True), {"type": "Button", "transition": "None"},
                                                  script("UI_InputText", {"characterLimit": 32})], [
            node("textComponent", rect(680, 100), [text("", 44, BROWN, "MiddleLeft")]),
            node("placeholder", rect(680, 100), [text("", 44, "#A08C78", "MiddleLeft")]),
        ]),
        button("btn_ok", 340, 110, 0, 80, "UI[BtnGreen]", [label("txt_ok", "OK", 320, 100, 0, 0, 44, WHITE, bold=True, outline=True)],
               ay=0),
    ])


# --- cross-promotion panel -------------------------------------------------------------------------
def cross_promotion():
    return panel("UIPanel_CrossPromotion", 940, 1300, [
        header("txt_title", 880),
        node("btn_Close", rect(110, 110, -20, -20, 1, 1), [image("UI[BtnRed]", sliced=True, ray=True), {"type": "Button"}],
             [label("Label", "X", 90, 100, size=56, color=WHITE, bold=True)]),
        node("bgGO", rect(820, 560, 0, -170, 0.5, 1), [image(None, "#FFFFFF", aspect=True)]),
        pic("loadingIcon", "Icons[loading]", 120, 120, 0, 150),
        label("txt_desc", "", 820, 100, 0, -760, 38, BROWN, ay=1),
        node("reward", rect(400, 170, 0, -900, 0.5, 1), [image("UI[Slot]", sliced=True)], [
            node("targetTran", rect(150, 150, -80, 0)),
            label("txt_num", "", 160, 100, 90, 0, 56, DARK, bold=True),
        ]),
        button("btn_ok", 420, 120, 0, 90, "UI[BtnGreen]", [
            # The glow, with a light that sweeps along it now and then (its picture slides by its uv).
            node("btnOutlineFX", stretch(-8, -8, -8, -8), [image("UI[Glow]", sliced=True), script("BtnOutlineFX")], [
                node("outlineMat", stretch(), [{"type": "RawImage", "texture": "UI[Glow]", "color": "#FFFFFFC0",
                                                "uvRect": [1.1, 0, 1, 1], "raycastTarget": False}]),
            ]),
            label("txt_ok", "", 400, 110, 0, 0, 44, WHITE, bold=True, outline=True),
        ], ay=0),
    ])


def more_game_banner(active=True):
    return node("UI_MoreGame_Banner", rect(820, 300), [script("UI_MoreGame_Banner")], [
        node("btn", stretch(), [image("UI[CardBg]", sliced=True, ray=True), {"type": "Button"}], [
            node("banner", rect(780, 200, 0, 30), [image(None, "#FFFFFF", aspect=True)]),
            node("play", rect(300, 80, 0, 20, 0.5, 0), [image("UI[BtnGreen]", sliced=True)], [
                label("btnText", "", 280, 70, 0, 0, 36, WHITE, bold=True, outline=True)]),
        ]),
    ], active=active)


def more_game():
    banner = more_game_banner()
    banner["name"] = "moreGameBannerTemplete"
    return panel("UIPanel_MoreGame", 940, 1500, [
        header("txt_title", 880),
        node("btn_Close", rect(110, 110, -20, -20, 1, 1), [image("UI[BtnRed]", sliced=True, ray=True), {"type": "Button"}],
             [label("Label", "X", 90, 100, size=56, color=WHITE, bold=True)]),
        node("layoutGroup", rect(860, 1300, 0, -170, 0.5, 1), [
            {"type": "VerticalLayoutGroup", "spacing": 20, "childAlignment": "UpperCenter", "childControlWidth": False,
             "childControlHeight": False, "childForceExpandWidth": False, "childForceExpandHeight": False}], [banner]),
    ])


# --- the wall ---------------------------------------------------------------------------------------
def wall_cell():
    return node("Cell_CrossPromotionAD", rect(640, 1000),
                [script("Cell_CrossPromotionAD", bind={"animator": "anim", "image": "anim/button/image", "button": "anim/button"})], [
        node("anim", stretch(), [script("CarouselScrollAnimator", {"spread": 680, "sideScale": 0.7, "stateName": "scroll"})], [
            node("button", stretch(), [image("UI[CardBg]", sliced=True, ray=True), {"type": "Button"}], [
                node("image", stretch(16, 16, 16, 16), [image(None, "#FFFFFF", aspect=True)]),
            ]),
        ]),
    ])


def wall_tab():
    return node("UI_CrossPromotionAD_Tab", rect(40, 40), [script("UI_CrossPromotionAD_Tab")], [
        node("showGO", stretch(), [image("UI[BtnGreen]", sliced=True)]),
        node("hideGO", stretch(), [image("UI[Slot]", sliced=True)]),
    ])


def wall():
    return node("UIPanel_CrossPromotionAD", stretch(), [script("UIPanel_CrossPromotionAD")], [
        {"prefab": "UIStyle_Mask", "name": "MaskGroup"},
        node("MainGroup", stretch(), [{"type": "CanvasGroup"}, POP_IN_OUT], [
            node("scrollView", rect(1080, 1200, 0, 60), [script("ScrollView_CrossPromotionAD")], [
                node("cellGroup", rect(1080, 1100, 0, 40)),
                dict({"prefab": "Cell_CrossPromotionAD", "name": "cellPrefab"}, active=False),
                node("tabGroup", rect(600, 50, 0, 20, 0.5, 0), [
                    {"type": "HorizontalLayoutGroup", "spacing": 20, "childAlignment": "MiddleCenter", "childControlWidth": False,
                     "childControlHeight": False, "childForceExpandWidth": False, "childForceExpandHeight": False}], [
                    dict({"prefab": "UI_CrossPromotionAD_Tab", "name": "tabPrefab"}, active=False),
                ]),
            ]),
            label("txt_close", "", 700, 70, -40, -200, 36, WHITE, "MiddleRight", True, True, ax=1, ay=1),
            # Below the top resource bar, which lies over popups.
            node("btn_close", rect(110, 110, -40, -180, 1, 1), [image("UI[BtnRed]", sliced=True, ray=True), {"type": "Button"}],
                 [label("Label", "X", 90, 100, size=56, color=WHITE, bold=True)]),
        ]),
    ])


# --- resume promotion -------------------------------------------------------------------------------
def resume_card(key, colour, art):
    return node(key, rect(1000, 640), [script("KestraneUI_ResumePromotion_BottomItem")], [
        node("bg", stretch(), [image("UI[CardBg]", colour, sliced=True)]),
        pic("art", art, 340, 340, 0, 90),
        label("txt_desc", "", 900, 80, 0, -130, 34, DARK),
        node("btn", rect(420, 110, 0, -230), [image("UI[BtnGreen]", sliced=True, ray=True), {"type": "Button"}, script("ButtonBreath")],
             [label("txt_playNow", "", 400, 100, 0, 0, 44, WHITE, bold=True, outline=True)]),
    ])


def resume_cell_root():
    return node("KestraneUI_ResumePromotion_BottomItemRoot", rect(1000, 640), [script("KestraneUI_ResumePromotion_BottomItemRoot")])


def resume_middle_item():
    return node("KestraneUI_ResumePromotion_MiddleItem", rect(600, 110), [script("KestraneUI_ResumePromotion_MiddleItem")], [
        node("btn", stretch(), [image("UI[BtnBlue]", sliced=True, ray=True), {"type": "Button"}], [
            label("txt_Name", "", 560, 100, 0, 0, 44, WHITE, bold=True, outline=True)]),
    ])


def resume_sheet():
    return node("KestraneUI_ResumePromotion", stretch(), [{"type": "Canvas", "sortingOrder": 500}, script("KestraneUI_ResumePromotion")], [
        node("_canvasGroup", stretch(), [{"type": "CanvasGroup"}], [
            node("btn_Bg", stretch(), [image(None, "#00000099", ray=True), {"type": "Button", "transition": "None"}]),
            # Centred on the bottom edge at 400: it slides up from -400, below the screen.
            node("_tweenRectTran", rect(1080, 800, 0, -400, 0.5, 0, 0.5, 0.5), [image("UI[Window]", sliced=True, ray=True)], [
                close_button(),
                node("bottomScroller", rect(1000, 740, 0, -30, 0.5, 1, 0.5, 1), [script("BottomScroll")], [
                    label("txt_Title", "", 800, 90, 0, 0, 48, DARK, bold=True, ay=1),
                    node("viewport", rect(1000, 640, 0, 0, 0.5, 0, 0.5, 0), [{"type": "Mask"}, image(None, "#FFFFFF01")], [
                        node("content", stretch()),
                    ]),
                    node("flickSnap", rect(1000, 640, 0, 0, 0.5, 0, 0.5, 0), [image(None, "#00000000", ray=True),
                                                                            script("BottomFlickSnap", {"snapTweenTime": 0.3})]),
                    dict({"prefab": "KestranePrefabs/KestraneUI_ResumePromotion_BottomItemRoot", "name": "cellViewPrefab"},
                         active=False),
                ]),
            ]),
        ]),
    ])


CARDS = [("#FFE3B0", "Items[Desserts_7]"), ("#D8F0FF", "Items[Candy_6]"), ("#E6FFD8", "Icons[gems]"),
         ("#FFD8E6", "Icons[coins]"), ("#EDE0FF", "Icons[energy]")]


def main():
    write("UI_InAppMessageReward", reward_cell())
    write("UIPanel_InAppMessage", in_app_message())
    write("UIPanel_RewardCode", reward_code())
    write("UIPanel_CrossPromotion", cross_promotion())
    write("UI_MoreGame_Banner", more_game_banner())
    write("UIPanel_MoreGame", more_game())
    write("Cell_CrossPromotionAD", wall_cell())
    write("UI_CrossPromotionAD_Tab", wall_tab())
    write("UIPanel_CrossPromotionAD", wall())
    write("KestranePrefabs/KestraneUI_ResumePromotion", resume_sheet())
    write("KestranePrefabs/KestraneUI_ResumePromotion_BottomItemRoot", resume_cell_root())
    write("KestranePrefabs/KestraneUI_ResumePromotion_MiddleItem", resume_middle_item())
    for i, (colour, art) in enumerate(CARDS):
        write("KestranePrefabs/ResumeCard_%d" % (i + 1), resume_card("ResumeCard_%d" % (i + 1), colour, art))


if __name__ == "__main__":
    main()
