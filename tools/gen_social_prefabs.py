#!/usr/bin/env python3
"""Writes the mail panel and its row into assets/prefabs/: python3 tools/gen_social_prefabs.py"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from gen_shop_prefabs import BROWN, WHITE, button, image, label, node, rect, script, stretch  # noqa: E402

OUT = os.path.join(os.path.dirname(__file__), "..", "assets", "prefabs")


def write(name, tree):
    with open(os.path.join(OUT, name + ".json"), "w") as f:
        json.dump(tree, f, indent=1)
        f.write("\n")


def mail_panel():
    rows = node("rowsRoot", {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                             "anchoredPosition": [0, 0], "sizeDelta": [0, 0]},
                [{"type": "VerticalLayoutGroup", "padding": [0, 0, 10, 10], "spacing": 16,
                  "childAlignment": "UpperCenter", "childControlHeight": False, "childControlWidth": False,
                  "childForceExpandHeight": False, "childForceExpandWidth": False},
                 {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}])
    mails = node("goMails", stretch(30, 40, 30, 150), [image(color="#00000000")], [rows], active=False)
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
        node("MainGroup", stretch(), [{"type": "CanvasGroup"}], [window])])


def mail_row():
    return node("Item_Mail", rect(820, 170), [image("UI[Panel]", "#FFF6E4", sliced=True), script("Item_Mail")], [
        label("txtDes", "", 520, 140, x=-130, size=38, align="MiddleLeft", color=BROWN),
        button("btnClaim", 240, 110, 280, 0, "UI[BtnGreen]",
               [label("txtClaim", "", 220, 100, size=40, color=WHITE, bold=True)])])


if __name__ == "__main__":
    write("UIPanel_Mail", mail_panel())
    write("Item_Mail", mail_row())
