#!/usr/bin/env python3
"""Writes the settings prefabs (settings page, name change, language choice, rating, feedback,
community and exit popups, the wallpaper chooser with its cell, and the skin preview) into
assets/prefabs/. Run it again after a change: python3 tools/gen_settings_prefabs.py
"""
import json
import os
import sys

from ui_layout import rect, stretch, node, image, script, button

OUT = os.path.join(os.path.dirname(__file__), "..", "assets", "prefabs")
if __name__ == "__main__" and len(sys.argv) > 1:
    OUT = sys.argv[1]
BROWN, WHITE, DARK, GREY = "#5A3C28", "#FFFFFF", "#3A2A1E", "#8A7A6A"

# The avatar grid's order: position i shows this avatar (the page's frame table depends on it).
AVATARS = ["Avatar6", "Avatar9", "Avatar10", "Avatar3", "Avatar2", "Avatar7", "Avatar8", "Avatar4", "Avatar5", "Avatar1"]
LANGUAGE_BUTTONS = 14
NAME_LIMIT = 16       # characters; the name is also the player's name on the team server
FEEDBACK_LIMIT = 300  # characters of a feedback text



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


def caption_button(name, lbl, w, h, x, y, sprite, size=38, icon=None):
    kids = []
    if icon:
        kids.append(pic("Icon", icon, h - 30, h - 30, -w / 2 + h / 2, 0))
        kids.append(label(lbl, "", w - h - 10, h - 10, h / 2 - 5, 0, size, WHITE, bold=True, outline=True))
    else:
        kids.append(label(lbl, "", w - 20, h - 10, 0, 0, size, WHITE, bold=True, outline=True))
    return button(name, w, h, x, y, sprite, kids)


def pic(name, sprite, w, h, x=0, y=0, active=True, color=None):
    return node(name, rect(w, h, x, y), [image(sprite, color=color, aspect=True)], active=active)


def close_button(name="btn_Close"):
    return node(name, rect(110, 110, -20, -20, 1, 1), [image("UI[BtnRed]", sliced=True, ray=True), {"type": "Button"}],
                [label("Label", "X", 90, 100, size=56, color=WHITE, bold=True)])


def header(title_name, w, y=-10):
    return node("Header", rect(w, 130, 0, y, 0.5, 1), [image("UI[Header]", sliced=True)],
                [label(title_name, "", w - 240, 110, size=52, color=WHITE, bold=True, outline=True)])


def panel(key, window_w, window_h, kids, cls=None, fields=None, bind=None, y=0):
    """A popup: the shared dim mask, then a window that pops in and out."""
    return node(key, stretch(), [script(cls or key, fields, bind)], [
        {"prefab": "UIStyle_Mask", "name": "MaskGroup"},
        node("MainGroup", stretch(), [{"type": "CanvasGroup"}, dict(POP_IN_OUT)], [
            node("Window", rect(window_w, window_h, 0, y), [image("UI[Window]", sliced=True, ray=True)], kids),
        ]),
    ])


def input_field(name, w, h, x, y, limit, size=40):
    return node(name, rect(w, h, x, y), [image("UI[Slot]", sliced=True, ray=True), {"type": "Button", "transition": "None"},
                                         script("UI_InputText", {"characterLimit": limit})], [
        node("textComponent", rect(w - 40, h - 10), [text("", size, BROWN, "MiddleLeft")]),
        node("placeholder", rect(w - 40, h - 10), [text("", size, "#A08C78", "MiddleLeft")]),
    ])


def write(key, obj):
    path = os.path.join(OUT, key + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(obj, f, indent=1, ensure_ascii=False)
        f.write("\n")


# --- settings page ----------------------------------------------------------------------------------
def switch(name, lbl, icon, x, y):
    return button("button_" + name, 220, 170, x, y, "UI[CardBg]", [
        pic("Icon", icon, 96, 96, 0, 22),
        node(lbl + "OnGO", rect(120, 50, 0, -55), [image("UI[BtnGreen]", sliced=True)],
             [label("Label", "ON", 116, 46, size=28, color=WHITE, bold=True)]),
        node(lbl + "OffGO", rect(120, 50, 0, -55), [image("UI[BtnGrey]", sliced=True)],
             [label("Label", "OFF", 116, 46, size=28, color=WHITE, bold=True)], active=False),
    ])


def avatar_cell(i, name):
    return node("Avatar%d" % i, rect(150, 150), None, [
        node("Frame", rect(166, 166), [image("UI[SelectFrame]", sliced=True)], active=(i == 0)),
        node("Icon", rect(140, 140), [image("HeadIconAtlas[%s]" % name, ray=True, aspect=True), {"type": "Button"}]),
    ])


def setting_page():
    grid = node("gridRect", {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                             "anchoredPosition": [0, 0], "sizeDelta": [0, 0]},
                [{"type": "GridLayoutGroup", "cellSize": [150, 150], "spacing": [60, 20], "constraint": "FixedColumnCount",
                  "constraintCount": 3, "startCorner": "UpperLeft", "startAxis": "Horizontal", "childAlignment": "UpperCenter",
                  "padding": [0, 0, 10, 10]},
                 {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}],
                [avatar_cell(i, a) for i, a in enumerate(AVATARS)])
    scroll = node("IconScrollView", rect(880, 280, 0, 35), [image("UI[Slot]", sliced=True, ray=True),
                  {"type": "ScrollRect", "content": "Viewport/gridRect", "viewport": "Viewport", "horizontal": False}], [
        node("Viewport", stretch(10, 10, 10, 10), [image(color="#FFFFFF01", ray=True), {"type": "Mask"}], [grid]),
    ])
    kids = [
        header("lbl_Title", 980),
        close_button(),
        # Who the player is.
        node("PlayerGroup", rect(940, 230, 0, -150, 0.5, 1, 0.5, 1), None, [
            node("HeadFrame", rect(200, 200, -360, 0), [image("UI[CardBg]", sliced=True)], [
                node("playerHeadIcon", rect(180, 180), [image("HeadIconAtlas[Avatar6]", aspect=True)]),
            ]),
            label("lbl_PlayerName", "", 430, 70, -20, 60, 46, DARK, "MiddleLeft", bold=True),
            caption_button("button_ChangeName", "lbl_ModifyName", 260, 90, 320, 60, "UI[BtnBlue]", 30),
            label("Text_GamePlayerID", "", 200, 56, -140, -30, 30, GREY, "MiddleLeft"),
            label("lbl_playerID", "", 340, 56, 130, -30, 28, DARK, "MiddleLeft"),
            button("button_Copy", 80, 80, 360, -30, "UI[BtnBlue]", [pic("Icon", "Icon_Copy", 56, 56)]),
            label("lbl_Confirm", "", 10, 10, 0, 0, 2, active=False),
        ]),
        # Switches.
        node("SwitchGroup", rect(940, 190, 0, -400, 0.5, 1, 0.5, 1), None, [
            switch("Sound", "sound", "Icons[SoundFx]", -250, 0),
            switch("Music", "music", "Icons[Music]", 0, 0),
            switch("Haptic", "haptic", "Icons[Haptic]", 250, 0),
        ]),
        # Avatars.
        label("lbl_AvatarEnabled", "", 880, 48, 0, 240, 36, DARK, bold=True),
        label("lbl_ModifyAvatar", "", 880, 36, 0, 198, 28, GREY),
        scroll,
        # Ways out.
        node("ButtonGrid", rect(900, 560, 0, -380), None, [
            caption_button("button_Language", "luangeText", 430, 100, -225, 215, "UI[BtnBlue]", 34, "Icons[Language]"),
            caption_button("button_Mail", "mailText", 430, 100, 225, 215, "UI[BtnBlue]", 34, "Icons[Mail]"),
            caption_button("btn_RateUs", "tmp_RateUs", 430, 100, -225, 110, "UI[BtnGreen]", 34, "Icon_Star"),
            caption_button("button_RewardCode", "codeText", 430, 100, 225, 110, "UI[BtnBlue]", 34, "Icons[Gift]"),
            caption_button("btn_Rank", "tmp_Rank", 430, 100, -225, 5, "UI[BtnBlue]", 34, "Icons[Leaderboard]"),
            caption_button("btn_Achievement", "tmp_Achievement", 430, 100, 225, 5, "UI[BtnBlue]", 34, "Icons[Achievement]"),
            caption_button("btn_MoreGame", "tmp_MoreGame", 430, 100, -225, -100, "UI[BtnBlue]", 34, "Icons[MoreGame]"),
            caption_button("button_Help", "helpText", 430, 100, 225, -100, "UI[BtnBlue]", 34, "Icons[Help]"),
            caption_button("button_TermsService", "termsOfServiceText", 430, 80, -225, -200, "UI[BtnGrey]", 30),
            caption_button("button_PrivacyPolicy", "privacyPolicyText", 430, 80, 225, -200, "UI[BtnGrey]", 30),
        ]),
        # The account group.
        node("bottomGroup", rect(940, 220, 0, 10, 0.5, 0, 0.5, 0), None, [
            caption_button("btn_Login", "lbl_Login", 430, 100, -225, 45, "UI[BtnGreen]", 34, "Icons[Account]"),
            caption_button("btn_deleteAcount", "tmp_deleteAcount", 430, 100, 225, 45, "UI[BtnRed]", 32),
            label("lbl_LoginDesc", "", 900, 40, 0, -38, 28, GREY),
            label("lbl_versionInfo", "", 400, 36, 0, -80, 26, GREY),
        ]),
    ]
    # The red point sits on the mail button.
    mail = kids[7]["children"][1]
    mail["children"].append(node("mailRedPoint", rect(40, 40, -10, -10, 1, 1), [image("UI[RedPoint]")], active=False))
    bind = {"allHeadIcon": ["MainGroup/Window/IconScrollView/Viewport/gridRect/Avatar%d/Icon" % i for i in range(len(AVATARS))],
            "Bg": ["MainGroup/Window/IconScrollView/Viewport/gridRect/Avatar%d/Frame" % i for i in range(len(AVATARS))]}
    return panel("UIPanel_Setting", 1000, 1700, kids, cls="Page_Setting", bind=bind, y=-70)


# --- name and language ------------------------------------------------------------------------------
def change_name():
    return panel("UIPanel_ChangeName", 900, 640, [
        header("text_Title", 880),
        close_button(),
        label("text_des", "", 800, 90, 0, 130, 34, DARK),
        label("text_ShowInputName", "", 800, 50, 0, 50, 30, GREY),
        input_field("intputPlayerName", 720, 110, 0, -40, NAME_LIMIT, 44),
        caption_button("btn_Fix", "text_Fix", 360, 110, 0, -200, "UI[BtnGreen]", 42),
    ])


def language_button(i):
    return button("btn_Language%d" % i, 380, 100, -200 + 400 * (i % 2), 390 - 110 * (i // 2), "UI[BtnGreen]", [
        label("text_green", "", 360, 90, size=38, color=WHITE, bold=True, outline=True),
        label("text_brown", "", 360, 90, size=38, color=DARK, bold=True, active=False),
    ])


def choose_language():
    bind = {"btn_Language": ["MainGroup/Window/Buttons/btn_Language%d" % i for i in range(LANGUAGE_BUTTONS)]}
    return panel("UIPanel_ChooseLanguage", 900, 1040, [
        header("text_Title", 880),
        close_button(),
        node("Buttons", rect(840, 880, 0, -70), None, [language_button(i) for i in range(LANGUAGE_BUTTONS)]),
        node("Faces", rect(10, 10), None, [
            node("img_btn_brown", rect(10, 10), [image("UI[BtnYellow]", sliced=True)]),
            node("img_btn_green", rect(10, 10), [image("UI[BtnGreen]", sliced=True)]),
        ], active=False),
    ], bind=bind)


# --- rating, feedback, community, exit --------------------------------------------------------------
def evaluate():
    stars = []
    for i in range(5):
        stars.append(button("btn_Star%d" % i, 130, 130, -300 + 150 * i, 20, "UI[Slot]", [
            pic("Off", "Icon_Star", 110, 110, color="#6E6E6E80"),
            pic("star%d" % i, "Icon_Star", 110, 110),
        ]))
    bind = {"btn_Star": ["MainGroup/Window/Stars/btn_Star%d" % i for i in range(5)],
            "star": ["MainGroup/Window/Stars/btn_Star%d/star%d" % (i, i) for i in range(5)]}
    return panel("UIPanel_Evaluate", 900, 720, [
        header("t_Title", 880),
        close_button(),
        label("t_Desc", "", 800, 120, 0, 160, 36, DARK),
        node("Stars", rect(800, 160, 0, 0), None, stars),
        caption_button("btn_Rate", "t_Rate", 360, 110, 0, -220, "UI[BtnGreen]", 42),
    ], bind=bind)


def suggest():
    return panel("UIPanel_Suggest", 900, 880, [
        header("t_Title", 880),
        close_button(),
        label("t_Desc", "", 800, 150, 0, 230, 32, DARK),
        input_field("t_Suggest", 780, 260, 0, 20, FEEDBACK_LIMIT, 34),
        caption_button("btn_Rate", "t_Rate", 360, 110, 0, -300, "UI[BtnGreen]", 42),
    ])


def community():
    kids = [header("tmp_title", 880), close_button()]
    for i, (name, icon) in enumerate([("btn_facebook", "Icons[Facebook]"), ("btn_Instagram", "Icons[Instagram]"),
                                      ("btn_Youtube", "Icons[Youtube]"), ("btn_TikTok", "Icons[TikTok]"),
                                      ("btn_Twitter", "Icons[Twitter]")]):
        kids.append(button(name, 140, 140, -320 + 160 * i, -40, "UI[BtnBlue]", [pic("Icon", icon, 100, 100)]))
    return panel("UIPanel_Community", 900, 520, kids)


def exit_game():
    return panel("UIPanel_ExitGame", 900, 1060, [
        header("text_title", 880),
        close_button("btn_close"),
        label("text_content", "", 800, 160, 0, 300, 36, DARK),
        dict({"prefab": "UI_MoreGame_Banner", "name": "moreGameBanner"}, rect=rect(820, 300, 0, 30)),
        caption_button("btn_cancel", "text_cancel", 340, 110, -190, -380, "UI[BtnBlue]", 42),
        caption_button("btn_confirm", "text_confirm", 340, 110, 190, -380, "UI[BtnRed]", 42),
    ])


# --- wallpaper skins --------------------------------------------------------------------------------
def skin_item():
    return node("Item_ChooseSkin", rect(300, 520), [script("Item_ChooseSkin")], [
        node("activeBg", stretch(), [image("UI[CardBg]", sliced=True)]),
        node("unActiveBg", stretch(), [image("UI[BtnGrey]", sliced=True)], active=False),
        node("spineRoot", rect(270, 380, 0, 55), [{"type": "Mask"}, image("UI[Slot]", sliced=True)]),
        button("btn_Use", 240, 80, 0, -205, "UI[BtnGreen]", [label("t_Use", "", 220, 70, size=34, color=WHITE, bold=True, outline=True)]),
        node("InUse", rect(240, 80, 0, -205), [image("UI[BtnYellow]", sliced=True)],
             [label("t_InUse", "", 220, 70, size=34, color=DARK, bold=True)], active=False),
        label("t_UnLockAt", "", 280, 90, 0, -205, 28, WHITE, bold=True, outline=True, active=False),
    ])


def choose_skin():
    return panel("UIPanel_ChooseSkin", 1000, 1500, [
        header("Lbl_Title", 980),
        close_button("Btn_Close"),
        node("Scroll", rect(960, 1300, 0, -60), [{"type": "ScrollRect", "content": "Viewport/grid", "viewport": "Viewport",
                                                   "horizontal": False}], [
            node("Viewport", stretch(), [image(color="#FFFFFF01", ray=True), {"type": "Mask"}], [
                node("grid", {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "anchoredPosition": [0, 0],
                              "sizeDelta": [0, 0]},
                     [{"type": "GridLayoutGroup", "cellSize": [300, 520], "spacing": [20, 20], "constraint": "FixedColumnCount",
                       "constraintCount": 3, "startCorner": "UpperLeft", "startAxis": "Horizontal", "childAlignment": "UpperCenter",
                       "padding": [0, 0, 10, 10]},
                      {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}]),
            ]),
        ]),
    ])


def preview_skin():
    return panel("UIPanel_PreviewSkin", 900, 1400, [
        header("t_Title", 880),
        close_button("btn_Close"),
        node("trans_Spine", rect(820, 1180, 0, -60), [{"type": "Mask"}, image("UI[Slot]", sliced=True)]),
    ])


def main():
    write("UIPanel_Setting", setting_page())
    write("UIPanel_ChangeName", change_name())
    write("UIPanel_ChooseLanguage", choose_language())
    write("UIPanel_Evaluate", evaluate())
    write("UIPanel_Suggest", suggest())
    write("UIPanel_Community", community())
    write("UIPanel_ExitGame", exit_game())
    write("UIPanel_ChooseSkin", choose_skin())
    write("Item_ChooseSkin", skin_item())
    write("UIPanel_PreviewSkin", preview_skin())


if __name__ == "__main__":
    main()
