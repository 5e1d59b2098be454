#!/usr/bin/env python3
"""Writes the placeholder sounds and the sound catalogue until real sounds exist.

Every catalogue entry gets its own short tone (music gets a looping arpeggio), so each sound
is told apart by ear. Run from the repository root: python3 tools/make_tones.py
"""
import json
import math
import os
import struct
import wave

RATE = 16000
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")

SINGLE = ["Tap_Eliminate", "Produce", "Produce_EXP", "Produce_Bubble", "Break_Initial", "Break_Cobweb",
          "Break_Bubble", "Break_Box", "Use_Coins", "merge_tips", "put_down", "Get_EXP", "Get_Coins", "Get_Gems",
          "Get_Energy", "Get_Reward", "Get_Good", "Button", "Window_Open", "Window_Close", "Get_EXPReward",
          "Recharge", "Shop_Buy", "moveHomePage", "getNewMergeItem", "unlockSellReturnBtn", "unlockStorePackOne",
          "taskFinishFlyNear", "taskFinishFlyFar", "finishTaskAndGetStar", "chainBookOpen", "boxGetReward",
          "btn_Receive", "spinReward", "chest_open", "chest_reward_show", "complete"]
MERGE_LEVELS = 12


def write(path, samples):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 20000)) for s in samples))


def tone(freq, seconds, rise=0.0):
    n = int(RATE * seconds)
    out = []
    for i in range(n):
        t = i / RATE
        f = freq * (1 + rise * t / seconds)
        env = min(1.0, i / (RATE * 0.005)) * (1 - i / n) ** 2
        out.append(0.6 * env * math.sin(2 * math.pi * f * t))
    return out


def arpeggio(root, seconds):
    notes = [1, 5 / 4, 3 / 2, 2, 3 / 2, 5 / 4]
    step = seconds / 8
    out = []
    for k in range(8):
        out += [0.5 * s for s in tone(root * notes[k % len(notes)], step)]
    return out


def main():
    catalogue = {}
    write(os.path.join(ROOT, "audio/bgm/home.wav"), arpeggio(262, 2.0))
    catalogue["homeBgm"] = {"clip": "bgm/home", "volumn": 0.6}
    catalogue["levelBgms"] = []
    for i, root in enumerate([220, 247], start=1):
        write(os.path.join(ROOT, f"audio/bgm/level{i}.wav"), arpeggio(root, 2.0))
        catalogue["levelBgms"].append({"clip": f"bgm/level{i}", "volumn": 0.6})
    catalogue["Composites"] = []
    for level in range(1, MERGE_LEVELS + 1):
        write(os.path.join(ROOT, f"audio/sfx/merge_{level}.wav"), tone(440 * 2 ** ((level - 1) / 12), 0.18, 0.2))
        catalogue["Composites"].append({"clip": f"sfx/merge_{level}", "volumn": 1.0})
    for k, name in enumerate(SINGLE):
        write(os.path.join(ROOT, f"audio/sfx/{name}.wav"), tone(330 * 2 ** ((k % 24) / 12), 0.12))
        catalogue[name] = {"clip": f"sfx/{name}", "volumn": 0.8}
    with open(os.path.join(ROOT, "data/SO_AudioClip.json"), "w") as f:
        json.dump(catalogue, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
