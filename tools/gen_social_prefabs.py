#!/usr/bin/env python3
"""Writes the mail panel and its row into assets/prefabs/: python3 tools/gen_social_prefabs.py"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from gen_shop_prefabs import BROWN, WHITE, button, image, label, node, rect, script, stretch  # noqa: E402

# The output folder: the first argument (the prefab test writes into a temporary one), else assets/prefabs.
OUT = os.path.join(os.path.dirname(__file__), "..", "assets", "prefabs")
if __name__ == "__main__" and len(sys.argv) > 1:
    OUT = sys.argv[1]



# A popup's window pops in and out by the shared sequences (assets/data/GameActions.md).
POP_IN_OUT = {"script": "UI_Base", "fields": {"enterActionDescription_": "pop in", "outActionDescription_": "pop out"}}

def write(name, tree):
    with open(os.path.join(OUT, name + ".json"), "w") as f:
        json.dump(tree, f, indent=1)
        f.write("\n")


def mail_panel():
    # The rows scroll inside the window, clipped by the viewport; the list lays and reuses them.
    rows = node("rowsRoot", {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                             "anchoredPosition": [0, 0], "sizeDelta": [0, 0]})
    viewport = node("Viewport", stretch(), [image(color="#FFFFFF01"), {"type": "Mask"}], [rows])
    mails = node("goMails", stretch(30, 40, 30, 150),
                 [image(color="#00000000", ray=True),
                  {"type": "ScrollRect", "content": "Viewport/rowsRoot", "viewport": "Viewport", "horizontal": False}],
                 [viewport], active=False)
    empty = node("goEmpty", stretch(30, 40, 30, 150), None,
                 [label("txtEmpty", "", 700, 300, size=40)])
    window = node("Window", rect(900, 1200), [image("UI[Window]", WHITE, sliced=True, ray=True)], [
        node("Header", {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "anchoredPosition": [0, 0],
                        "sizeDelta": [0, 130]}, [image("UI[Header]", sliced=True)],
             [label("txtTitle", "", 600, 100, size=56, color=WHITE, bold=True)]),
        button("btnClose", 110, 110, -20, -10, "UI[BtnRed]", [label("Label", "X", 90, 100, size=56, color=WHITE,
                                                                     bold=True)], ax=1, ay=1),
        mails, empty])
    return node("UIPanel_Mail", stretch(), [script("UIPanel_Mail")], [
        {"prefab": "UIStyle_Mask", "name": "MaskGroup"},
        node("MainGroup", stretch(), [{"type": "CanvasGroup"}, POP_IN_OUT], [window])])


def mail_row():
    return node("Item_Mail", rect(820, 170), [image("UI[Panel]", "#FFF6E4", sliced=True), script("Item_Mail")], [
        label("txtDes", "", 520, 140, x=-130, size=38, align="MiddleLeft", color=BROWN),
        button("btnClaim", 240, 110, 280, 0, "UI[BtnGreen]",
               [label("txtClaim", "", 220, 100, size=40, color=WHITE, bold=True)])])


if __name__ == "__main__":
    write("UIPanel_Mail", mail_panel())
    write("Item_Mail", mail_row())


# --- the team page ---------------------------------------------------------------------------------

def field(name, w, h, x, y, placeholder="", limit=0):
    comp = {"script": "UI_InputText", "fields": {"contentType": 0, "characterLimit": limit}}
    return node(name, rect(w, h, x, y), [image("UI[Slot]", WHITE, sliced=True, ray=True),
                                         {"type": "Button", "transition": "None"}, comp], [
        label("textComponent", "", w - 40, h - 10, size=40, align="MiddleLeft"),
        label("placeholder", placeholder, w - 40, h - 10, size=40, color="#A08C78", align="MiddleLeft")])


def scroll(name, offsets, script_name, extra=None):
    l, b, r, t = offsets
    content = node("Content", {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                               "anchoredPosition": [0, 0], "sizeDelta": [0, 0]})
    viewport = node("Viewport", stretch(), [image(color="#FFFFFF01"), {"type": "Mask"}], [content])
    kids = [viewport] + (extra or [])
    return node(name, stretch(l, b, r, t), [image(color="#00000000", ray=True),
                                            {"type": "ScrollRect", "content": "Viewport/Content",
                                             "viewport": "Viewport", "horizontal": False},
                                            script(script_name)], kids)


def green(name, text_name, text, w, h, x, y, **kw):
    return button(name, w, h, x, y, "UI[BtnGreen]", [label(text_name, text, w - 20, h - 10, size=40, color=WHITE,
                                                           bold=True)], **kw)


def grey(name, text, w, h, x, y, kids=None, **kw):
    return node(name, rect(w, h, x, y), [image("UI[BtnGrey]", sliced=True)],
                [label(name + "Label", text, w - 20, h - 10, size=36, color=WHITE)] + (kids or []), **kw)


def panel(name, offsets, comps, kids, active=True):
    l, b, r, t = offsets
    return node(name, stretch(l, b, r, t), comps, kids, active=active)


BODY = (40, 230, 40, 460)


def join_list(name):
    return panel(name, (0, 0, 0, 0), [script("LeagueUnJoin_join")], [
        node("goSended", {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "anchoredPosition": [0, 0],
                          "sizeDelta": [0, 220]}, [image("UI[Panel]", "#FFF6E4", sliced=True)], [
            label("txtSendTipTitle", "", 600, 60, 0, 70, size=36),
            node("imgBanner", rect(120, 120, -400, 0), [image("FlagsAtlas[flag_1]", aspect=True)]),
            label("txtTribalName", "", 300, 60, -160, 0, size=44, bold=True),
            label("txtRequstRefuse", "", 500, 60, 0, -60, size=36, color="#B03020", active=False),
            # The two buttons keep to the card's right edge, whatever its width.
            green("btnView", "txtView", "View", 200, 90, -240, 0, ax=1),
            button("btnRetrieve", 200, 90, -20, 0, "UI[BtnRed]", [label("txtRetrieve", "Withdraw", 190, 80,
                                                                         size=32, color=WHITE)], ax=1),
        ], active=False),
        node("goNoResult", rect(800, 100, 0, 0), None, [label("txtNoResultTip", "No team has that name", 800, 100)],
             active=False),
        scroll("unionScroll", (0, 0, 0, 0), "UnionManager"),
    ])


def team_page():
    header = node("Header", {"anchors": [0.5, 1], "anchoredPosition": [0, -300], "sizeDelta": [900, 140],
                             "pivot": [0.5, 1]}, [image("UI[Header]", WHITE, sliced=True)],
                  [label("Title", "Team", 880, 140, size=60, color=WHITE)])
    lock = panel("goLock", BODY, [script("LeagueLock")], [
        label("txtTitle", "", 900, 100, 0, 400, size=56, bold=True, color=WHITE),
        label("txtRewardTip", "", 900, 80, 0, 250, size=40, color=WHITE),
        label("txtUnLockTip", "", 900, 80, 0, 0, size=44, color=WHITE),
        green("btnJoin", "txtJoin", "", 400, 120, 0, -250),
        grey("btnLevel", "Level 7", 400, 120, 0, -250)])
    nowifi = panel("goNoWifi", BODY, [script("GoNoWifi")], [
        label("textNoWifi", "", 900, 100, 0, 100, size=52, bold=True, color=WHITE),
        label("textNoWifiTip", "", 900, 200, 0, -80, size=40, color=WHITE)], active=False)
    create = panel("create", (0, 0, 0, 0), [script("LeagueUnJoin_create", bind={"teamNameBG": "inputName"})], [
        label("txtTeamName", "Team name", 800, 60, 0, 520, size=40, color=WHITE),
        field("inputName", 800, 110, 0, 440, "3 to 15 letters or digits", 15),
        label("txtDescription", "Description", 800, 60, 0, 330, size=40, color=WHITE),
        field("inputDescription", 800, 110, 0, 250, "", 80),
        label("txtTeamType", "Team type", 240, 60, -360, 110, size=34, color=WHITE, align="MiddleLeft"),
        button("btnTypeLeft", 100, 100, -180, 110, "UI[BtnBlue]", [label("l", "<", 80, 80, size=48, color=WHITE)]),
        label("txtTeamTypeContent", "", 300, 100, 50, 110, size=44, color=WHITE),
        button("btnTypeRight", 100, 100, 280, 110, "UI[BtnBlue]", [label("r", ">", 80, 80, size=48, color=WHITE)]),
        label("txtTeamRequired", "Level needed", 240, 60, -360, -20, size=34, color=WHITE, align="MiddleLeft"),
        button("btnLevelLeft", 100, 100, -180, -20, "UI[BtnBlue]", [label("l", "<", 80, 80, size=48, color=WHITE)]),
        label("txtRequiredLevel", "0", 300, 100, 50, -20, size=44, color=WHITE),
        button("btnLevelRight", 100, 100, 280, -20, "UI[BtnBlue]", [label("r", ">", 80, 80, size=48, color=WHITE)]),
        label("txtTeamLogo", "Flag", 200, 60, -380, -150, size=40, color=WHITE),
        node("imgTeamLogo", rect(120, 120, -180, -150), [image("FlagsAtlas[flag_1]", aspect=True)]),
        button("btnChoose", 300, 100, 120, -150, "UI[BtnBlue]", [label("txtChoose", "Choose flag", 280, 90, size=38,
                                                                       color=WHITE)]),
        green("btnCreate", "txtCreate", "", 420, 130, 0, -300),
        label("txtCreateCost", "50 gems", 420, 60, 0, -400, size=36, color=WHITE)])
    unjoin = panel("goUnJoinLeague", BODY, [script("LeagueUnJoin")], [
        button("btnTabJoin", 300, 100, -320, -10, "UI[BtnBlue]", [label("txtTitleJoin", "Join", 280, 90, size=40, color=WHITE)],
               ay=1, py=1),
        button("btnTabSearch", 300, 100, 0, -10, "UI[BtnBlue]", [label("txtTitleSearch", "Search", 280, 90, size=40,
                                                                        color=WHITE)], ay=1, py=1),
        button("btnTabCreate", 300, 100, 320, -10, "UI[BtnBlue]", [label("txtTitleCreate", "Create", 280, 90, size=40,
                                                                          color=WHITE)], ay=1, py=1),
        panel("goJoin", (0, 0, 0, 130), None, [join_list("join")]),
        panel("goSearch", (0, 0, 0, 130), None, [
            field("inputSearch", 640, 110, -120, 480, "Team name", 15),
            green("btnSearch", "txtSearch", "Search", 220, 110, 340, 480),
            node("goNoSearch", rect(800, 260, 0, 250), None, [
                label("txtSuggests", "", 800, 80, 0, 60, size=40, color=WHITE),
                green("btnSearchUnionList", "txtSearchUnionList", "View", 300, 110, 0, -50)]),
            panel("searchedRoot", (0, 0, 0, 140), None, [join_list("searched")])], active=False),
        panel("goCreate", (0, 0, 0, 130), None, [create], active=False)], active=False)
    info = panel("goTeamInfo", BODY, [image("UI[Panel]", "#FFF6E4", sliced=True, ray=True), script("LeagueTeamInfo")], [
        node("imgLogo", rect(120, 120, -410, 560), [image("FlagsAtlas[flag_1]", aspect=True)]),
        label("txtTeamName", "", 640, 90, 0, 560, size=52, bold=True),
        label("txtTeamDes", "", 900, 70, 0, 480, size=36),
        label("txtCapaityDes", "", 240, 50, -375, 420, size=30, color="#8A6A4A"),
        label("txtTeamScore", "", 240, 50, -125, 420, size=30, color="#8A6A4A"),
        label("txtRequired", "", 240, 50, 125, 420, size=30, color="#8A6A4A"),
        label("txtActivity", "", 240, 50, 375, 420, size=30, color="#8A6A4A"),
        label("txtCapaityCount", "", 240, 60, -375, 370, size=40, bold=True),
        label("txtTeamScoreCount", "", 240, 60, -125, 370, size=40, bold=True),
        label("txtRequiredLevel", "", 240, 60, 125, 370, size=40, bold=True),
        label("txtActivityType", "", 240, 60, 375, 370, size=40, bold=True),
        label("txtTeamTypeDes", "", 300, 50, -160, 305, size=32, color="#8A6A4A", align="MiddleRight"),
        label("txtTeamType", "", 300, 50, 160, 305, size=36, bold=True, align="MiddleLeft"),
        button("btnClose", 100, 100, -20, -20, "UI[BtnRed]", [label("x", "X", 90, 90, size=48, color=WHITE)], ax=1,
               ay=1, px=1, py=1),
        green("btnEnter", "txtEnter", "Join", 360, 110, 0, 230),
        grey("btnNoEnter", "Join", 360, 110, 0, 230),
        label("txtSended", "", 800, 60, 0, 160, size=34, active=False),
        button("btnLeave", 300, 100, -170, 230, "UI[BtnRed]", [label("txtLeave", "Leave", 280, 90, size=40,
                                                                     color=WHITE)]),
        green("btnEdit", "txtEdit", "Edit", 300, 100, 170, 230),
        scroll("memberScroll", (20, 20, 20, 500), "MemberManager"),
        node("btnCloseTip", stretch(), [image(color="#00000030", ray=True), {"type": "Button", "transition": "None"}],
             active=False),
        node("goTip", rect(420, 240), [image("UI[Panel]", "#FFFFFF", sliced=True, ray=True)], [
            green("btnSet", "txtSet", "Make leader", 380, 95, 0, 55),
            button("btnRemove", 380, 95, 0, -55, "UI[BtnRed]", [label("txtRemove", "Remove", 360, 85, size=38,
                                                                     color=WHITE)])], active=False)], active=False)
    measure = node("text", rect(700, 60), [text_comp("", 36)], active=False)
    joined = panel("goJoinedLeague", BODY, [script("LeagueJoined")], [
        node("head", {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "anchoredPosition": [0, 0],
                      "sizeDelta": [0, 160]}, [image("UI[Panel]", "#FFF6E4", sliced=True)], [
            node("imgLeagueFlag", rect(120, 120, -430, 0), [image("FlagsAtlas[flag_1]", aspect=True)]),
            label("txtTeamName", "", 340, 90, -190, 0, size=48, bold=True),
            green("btnInfo", "txtTeamInfo", "Info", 180, 100, 110, 0),
            green("btnRequest", "txtRequest", "Ask help", 260, 100, 340, 0),
            grey("btnNoRequestCount", "", 260, 100, 340, 0, [label("text_countDown", "", 240, 50, 0, -25, size=28,
                                                                   color=WHITE)])]),
        node("requestMessages", {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                                 "anchoredPosition": [0, -170], "sizeDelta": [0, 120]},
             [image("UI[Panel]", "#FFE9B0", sliced=True)],
             [label("txtReqMessagesTitle", "Join requests", 500, 80, -160, 0, size=38),
              green("btnExamine", "txtExamine", "View", 240, 95, 330, 0)], active=False),
        scroll("messageScroll", (0, 190, 0, 170), "MessageManager", [measure]),
        field("inputMessage", 700, 110, -120, 0, "Say something", 120),
        green("btnSend", "txtSend", "Send", 220, 110, 360, 0)], active=False)
    for n in (joined["children"][-2], joined["children"][-1]):
        n["rect"]["anchors"] = [0.5, 0]
        n["rect"]["pivot"] = [0.5, 0]
        n["rect"]["anchoredPosition"][1] = 60
    # The views slide by halves (GoAction): the top half leaves upwards, the bottom half downwards.
    for view, top in ((unjoin, 3), (info, 19), (joined, 2)):
        kids = view["children"]
        view["children"] = [node("moveTopTrans", stretch(), None, kids[:top]),
                            node("moveBottomTrans", stretch(), None, kids[top:])]
        view["components"].append(script("GoAction"))
    return node("Page_League", stretch(), [script("Page_League")], [header, lock, nowifi, unjoin, info, joined])


def text_comp(t, size, color=BROWN, align="MiddleCenter"):
    return {"type": "Text", "text": t, "fontSize": size, "color": color, "alignment": align, "raycastTarget": False}


def union_cell():
    return node("ItemUnion", rect(960, 172), [image("UI[Panel]", "#FFF6E4", sliced=True), script("ItemUnion")], [
        node("imgBanner", rect(130, 130, -400, 0), [image("FlagsAtlas[flag_1]", aspect=True)]),
        label("txtTribalName", "", 440, 80, -110, 26, size=44, bold=True, align="MiddleLeft"),
        label("txtTribalCapacity", "", 170, 60, -245, -45, size=30, color="#8A6A4A", align="MiddleLeft"),
        label("txtNumber", "", 200, 60, -60, -45, size=34, bold=True, align="MiddleLeft"),
        green("btnView", "txtView", "View", 240, 100, 330, 0)])


def member_cell():
    return node("itemMember", rect(960, 145), [image("UI[Panel]", "#FFFFFF", sliced=True), script("itemMember")], [
        label("txtRanking", "", 90, 90, -420, 0, size=40, bold=True),
        label("txtMemberName", "", 420, 100, -145, 0, size=40, align="MiddleLeft"),
        label("txtLeader", "Leader", 160, 60, 150, 0, size=32, color="#B06010"),
        label("txtHelp", "", 120, 36, 290, 33, size=26, color="#8A6A4A"),
        label("txtHelpCount", "", 120, 60, 290, -15, size=36, bold=True),
        label("txtLevel", "", 120, 36, 410, 33, size=26, color="#8A6A4A"),
        label("txtLevelNum", "", 120, 60, 410, -15, size=36, bold=True),
        node("btnTip", rect(960, 145), [image(color="#00000000", ray=True), {"type": "Button", "transition": "None"}])])


def message_cell():
    def cell(name, kids, color="#FFFFFF"):
        return node(name, stretch(), [image("UI[Panel]", color, sliced=True)], kids, active=False)

    def top(n):
        return node(n, {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0, 1], "anchoredPosition": [30, -10],
                        "sizeDelta": [-360, 60]}, [text_comp("", 36, align="MiddleLeft")])

    def age(n):
        return node(n, {"anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "anchoredPosition": [-30, -10],
                        "sizeDelta": [280, 60]}, [text_comp("", 30, color="#8A7868", align="MiddleRight")])

    plain = lambda n, w, h, x, y, size=36, align="MiddleLeft", bold=False: label(n, "", w, h, x, y, size=size,
                                                                                 align=align, bold=bold)

    # The helps given so far as a bar with the count on it.
    def progress(name, count, x, y):
        fill = node("Fill", {"anchorMin": [0, 0], "anchorMax": [0, 1], "anchoredPosition": [0, 0], "sizeDelta": [0, 0]},
                    [image("UI[Fill]", WHITE, sliced=True)])
        return node(name, rect(420, 48, x, y), [image("UI[Bar]", WHITE, sliced=True),
                                               {"type": "Slider", "fillRect": "Fill", "minValue": 0, "maxValue": 1,
                                                "value": 0, "interactable": False}],
                    [fill, label(count, "", 420, 48, size=32, color=WHITE, bold=True)])
    return node("ItemMessage", rect(960, 240), [script("ItemMessage")], [
        cell("itemChatMsg_TextSelf", [top("txtSelfName"), age("txtSelfAge"),
                                      node("textCountent", stretch(30, 20, 30, 70), [text_comp("", 36, align="UpperLeft")])],
             "#DDF3D0"),
        cell("itemChatMsg_TextOther", [top("txtOtherName"), age("txtOtherAge"),
                                       node("textCount", stretch(30, 20, 30, 70), [text_comp("", 36, align="UpperLeft")])]),
        cell("itemChatMsg_Join", [plain("txtJoinTip", 900, 80, 0, 0, align="MiddleCenter")], "#E8F4FF"),
        cell("itemChatMsg_Leave", [plain("txtLeaveTip", 900, 80, 0, 0, align="MiddleCenter")], "#F4E8E8"),
        cell("itemChatMsg_HelpsSelf", [label("txtHelpsSelfTip", "You asked for energy", 600, 60, -120, 40, size=36),
                                       progress("helpProgressSelf", "txtHelpsSelfCount", -120, -40)],
             "#DDF3D0"),
        cell("itemChatMsg_HelpsOther", [plain("txtHelpsOtherName", 500, 60, -180, 50, bold=True),
                                        label("txtHelpsOtherTip", "asks for energy", 500, 60, -180, 0, size=34),
                                        progress("helpProgressOther", "txtHelpsOtherCount", -180, -55),
                                        green("btnHelp", "txtHelp", "Help", 240, 100, 320, 0),
                                        grey("goNoHelp", "Helped", 240, 100, 320, 0)])])


def popup(name, kids, w=860, h=720):
    window = node("Window", rect(w, h), [image("UI[Window]", WHITE, sliced=True, ray=True)], [
        node("Header", {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "anchoredPosition": [0, 0],
                        "sizeDelta": [0, 130]}, [image("UI[Header]", sliced=True)],
             [label("txtTitle" if name in ("UIPanel_LeagueMemberRequst", "UIPanel_ChooseLeagueFlag") else "title", "",
                    600, 100, size=52,
                    color=WHITE, bold=True)]),
        button("btnClose", 110, 110, -20, -10, "UI[BtnRed]", [label("Label", "X", 90, 100, size=56, color=WHITE,
                                                                     bold=True)], ax=1, ay=1)] + kids)
    return node(name, stretch(), [script(name)], [{"prefab": "UIStyle_Mask", "name": "MaskGroup"},
                                                  node("MainGroup", stretch(), [{"type": "CanvasGroup"}, POP_IN_OUT], [window])])


def confirm(name):
    return popup(name, [label("tip", "", 760, 260, 0, 60, size=40),
                        button("btnCance", 300, 120, -180, -220, "UI[BtnBlue]", [label("txtCance", "", 280, 110,
                                                                                        size=40, color=WHITE)]),
                        green("btnSure", "txtSure", "", 300, 120, 180, -220)])


def request_popup():
    return popup("UIPanel_LeagueMemberRequst", [scroll("memberRequst", (20, 20, 20, 150), "MemberRequstManager")],
                 h=1100)


def flag_popup():
    grid = node("flagTrans", rect(780, 560, 0, -50), [
        {"type": "GridLayoutGroup", "padding": [0, 0, 0, 0], "cellSize": [160, 160], "spacing": [44, 40],
         "startCorner": "UpperLeft", "startAxis": "Horizontal", "childAlignment": "UpperCenter",
         "constraint": "FixedColumnCount", "constraintCount": 4}],
        [node("imgCheck", rect(70, 70), [image("UI[Check]", aspect=True), {"type": "LayoutElement", "ignoreLayout": True}],
              active=False)])
    return popup("UIPanel_ChooseLeagueFlag", [grid], h=760)


def info_popup():
    p = popup("UIPanel_LeagueInfo", [
        node("imgTeamLogo", rect(110, 110, -330, 185), [image("FlagsAtlas[flag_1]", aspect=True)]),
        label("txtTeamNameContent", "", 500, 90, 40, 185, size=48, bold=True),
        field("InputDescription", 760, 110, 0, 75, "", 80),
        label("txtTeamType", "Team type", 220, 60, -270, -35, size=32, align="MiddleLeft"),
        button("btnTypeArrowLeft", 100, 100, -90, -35, "UI[BtnBlue]", [label("l", "<", 80, 80, size=48, color=WHITE)]),
        label("txtTeamTypeContent", "", 260, 100, 110, -35, size=44),
        button("btnTypeArrowRight", 100, 100, 310, -35, "UI[BtnBlue]", [label("r", ">", 80, 80, size=48, color=WHITE)]),
        label("txtTeamRequired", "Level needed", 220, 60, -270, -150, size=32, align="MiddleLeft"),
        button("btnRequiredLeft", 100, 100, -90, -150, "UI[BtnBlue]", [label("l", "<", 80, 80, size=48,
                                                                             color=WHITE)]),
        label("txtRequiredLevel", "0", 260, 100, 110, -150, size=44),
        button("btnRequiredRight", 100, 100, 310, -150, "UI[BtnBlue]", [label("r", ">", 80, 80, size=48,
                                                                              color=WHITE)]),
        green("btnSave", "txtSave", "", 360, 120, 0, -280)], h=760)
    # The edit popup's header carries no title of its own.
    p["children"][1]["children"][0]["children"][0]["children"][0]["name"] = "lbl_Title"
    return p


def request_cell():
    return node("itemLeagueRequest", rect(780, 180), [image("UI[Panel]", "#FFF6E4", sliced=True),
                                                      script("itemLeagueRequest")], [
        label("txtMemberName", "", 400, 70, -170, 30, size=40, bold=True, align="MiddleLeft"),
        label("txtMemberCapacity", "", 120, 60, -310, -40, size=30, color="#8A6A4A", align="MiddleLeft"),
        label("txtLevel", "", 160, 60, -170, -40, size=34, bold=True, align="MiddleLeft"),
        green("btnAccept", "txtAccept", "", 170, 90, 105, 0),
        button("btnRefuse", 170, 90, 290, 0, "UI[BtnRed]", [label("txtRefuse", "", 160, 80, size=34, color=WHITE)])])


def write_team():
    for n in ("UIPanel_LeagueLeave", "UIPanel_LeagueRemoveMember", "UIPanel_LeagueSetLeader"):
        write(n, confirm(n))
    write("UIPanel_LeagueMemberRequst", request_popup())
    write("UIPanel_LeagueInfo", info_popup())
    write("UIPanel_ChooseLeagueFlag", flag_popup())
    write("itemLeagueRequest", request_cell())
    write("Page_League", team_page())
    write("ItemUnion", union_cell())
    write("itemMember", member_cell())
    write("ItemMessage", message_cell())


if __name__ == "__main__":
    write_team()
