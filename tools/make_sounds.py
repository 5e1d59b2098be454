#!/usr/bin/env python3
"""Synthesises the game's sounds and writes the sound catalogue.

A small retro effect synthesiser (oscillators, ADSR-style envelopes with punch, pitch slides and
jumps, vibrato, noise, a one-pole low-pass) makes every effect, and a tiny sequencer composes the
looping menu and board music from a chord progression, a bass line, drums and a seeded melody.
The same files come out on every run. Run from anywhere: python3 tools/make_sounds.py
"""
import json
import math
import os
import random
import struct
import wave

SFX_RATE = 22050
MUSIC_RATE = 16000
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
SEED = 20240611


# --- synthesis -------------------------------------------------------------------------------

class Voice:
    """One effect voice, in the manner of the classic retro effect generators."""

    def __init__(self, wave="square", freq=440.0, attack=0.005, sustain=0.05, punch=0.0, decay=0.15,
                 slide=0.0, jump=1.0, jump_at=1.0, vibrato=0.0, vib_rate=6.0, duty=0.5, duty_slide=0.0,
                 lowpass=1.0, lowpass_slide=0.0, volume=0.5, delay=0.0):
        self.__dict__.update(locals())
        del self.__dict__["self"]

    @property
    def length(self):
        return self.delay + self.attack + self.sustain + self.decay


def envelope(v, t):
    if t < v.attack:
        return t / v.attack if v.attack > 0 else 1.0
    t -= v.attack
    if t < v.sustain:
        # The punch is a brief lift at the start of the sustain that makes hits snappy.
        return 1.0 + v.punch * (1 - t / v.sustain)
    t -= v.sustain
    if t < v.decay:
        return (1 - t / v.decay) ** 2
    return 0.0


def render(voices, rate, rng):
    n = int(max(v.length for v in voices) * rate) + 1
    out = [0.0] * n
    for v in voices:
        phase = 0.0
        freq = v.freq
        lp = 0.0
        noise = 0.0
        start = int(v.delay * rate)
        length = int((v.attack + v.sustain + v.decay) * rate)
        cutoff = v.lowpass
        duty = v.duty
        for i in range(length):
            t = i / rate
            # Slide is in octaves per second; a jump multiplies the pitch once, part-way through.
            f = freq * (2 ** (v.slide * t))
            if t >= v.jump_at * (v.attack + v.sustain + v.decay):
                f *= v.jump
            if v.vibrato:
                f *= 1 + v.vibrato * math.sin(2 * math.pi * v.vib_rate * t)
            f = max(20.0, min(rate / 2.2, f))
            last = phase
            phase = (phase + f / rate) % 1.0
            if v.wave == "square":
                s = 1.0 if phase < duty else -1.0
            elif v.wave == "saw":
                s = 2 * phase - 1
            elif v.wave == "triangle":
                s = 4 * abs(phase - 0.5) - 1
            elif v.wave == "sine":
                s = math.sin(2 * math.pi * phase)
            else:  # noise, new value each cycle so its pitch still means something
                if phase < last:
                    noise = rng.uniform(-1, 1)
                s = noise
            duty = min(0.9, max(0.1, duty + v.duty_slide / rate))
            cutoff = min(1.0, max(0.01, cutoff * (1 + v.lowpass_slide / rate)))
            lp += (s - lp) * cutoff
            j = start + i
            if j < n:
                out[j] += lp * envelope(v, t) * v.volume
    return out


def write(path, samples, rate, bits=16):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    peak = max(1e-6, max(abs(s) for s in samples))
    gain = min(1.0, 0.92 / peak)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(bits // 8)
        w.setframerate(rate)
        if bits == 8:
            w.writeframes(bytes(int(128 + max(-1.0, min(1.0, s * gain)) * 120) for s in samples))
        else:
            w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s * gain)) * 30000)) for s in samples))


def note(name):
    """Frequency of a note such as "C5" or "F#4"."""
    names = {"C": 0, "C#": 1, "D": 2, "D#": 3, "E": 4, "F": 5, "F#": 6, "G": 7, "G#": 8, "A": 9, "A#": 10, "B": 11}
    pitch, octave = name[:-1], int(name[-1])
    return 440.0 * 2 ** ((names[pitch] + 12 * (octave - 4) - 9) / 12)


def arp(notes, step, wave="square", duty=0.5, volume=0.4, decay=0.12, delay=0.0, **kw):
    return [Voice(wave=wave, freq=note(n) if isinstance(n, str) else n, duty=duty, volume=volume, attack=0.003,
                  sustain=step * 0.6, decay=decay, delay=delay + k * step, **kw) for k, n in enumerate(notes)]


# --- effects ---------------------------------------------------------------------------------

def effects():
    """Name -> voices. Each is short and has its own character."""
    e = {}
    e["Button"] = [Voice("square", 880, sustain=0.02, decay=0.05, slide=-1.5, duty=0.4, volume=0.35),
                   Voice("noise", 6000, sustain=0.005, decay=0.02, volume=0.12)]
    e["Window_Open"] = [Voice("triangle", 330, sustain=0.08, decay=0.1, slide=3.0, volume=0.45),
                        Voice("square", 660, sustain=0.06, decay=0.08, slide=3.0, duty=0.25, volume=0.12, delay=0.02)]
    e["Window_Close"] = [Voice("triangle", 880, sustain=0.08, decay=0.1, slide=-3.0, volume=0.45),
                         Voice("square", 440, sustain=0.05, decay=0.08, slide=-3.0, duty=0.25, volume=0.1)]
    e["Tap_Eliminate"] = [Voice("noise", 3000, sustain=0.02, decay=0.08, lowpass=0.5, volume=0.3),
                          Voice("square", 620, sustain=0.03, decay=0.06, slide=2.0, duty=0.3, volume=0.3)]
    e["Produce"] = [Voice("square", 520, sustain=0.05, decay=0.1, jump=1.5, jump_at=0.35, duty=0.35, punch=0.5,
                          volume=0.4)]
    e["Produce_EXP"] = arp(["E6", "G6", "B6"], 0.045, wave="sine", volume=0.35, decay=0.15)
    e["Produce_Bubble"] = [Voice("sine", 300, sustain=0.1, decay=0.12, slide=2.5, vibrato=0.08, vib_rate=18,
                                 volume=0.5)]
    e["Break_Initial"] = [Voice("noise", 1800, sustain=0.04, decay=0.2, lowpass=0.6, lowpass_slide=-8, punch=0.8,
                                volume=0.45)]
    e["Break_Cobweb"] = [Voice("noise", 5000, sustain=0.08, decay=0.25, lowpass=0.35, lowpass_slide=-4,
                               volume=0.35),
                         Voice("saw", 220, sustain=0.05, decay=0.15, slide=-2, volume=0.15)]
    e["Break_Bubble"] = [Voice("sine", 1300, sustain=0.02, decay=0.07, slide=-9, volume=0.55),
                         Voice("noise", 8000, sustain=0.004, decay=0.03, volume=0.2)]
    e["Break_Box"] = [Voice("noise", 1200, sustain=0.03, decay=0.12, lowpass=0.5, punch=1.0, volume=0.45)] + \
        arp(["C5", "E5", "G5", "C6"], 0.05, duty=0.3, volume=0.28, delay=0.06)
    e["Use_Coins"] = arp(["E6", "B5"], 0.06, duty=0.5, volume=0.3, decay=0.1)
    e["merge_tips"] = arp(["G5", "C6"], 0.09, wave="triangle", volume=0.35, decay=0.15)
    e["put_down"] = [Voice("sine", 180, sustain=0.02, decay=0.1, slide=-3, punch=0.6, volume=0.6),
                     Voice("noise", 900, sustain=0.01, decay=0.04, lowpass=0.4, volume=0.25)]
    e["Get_EXP"] = arp(["C6", "E6", "G6"], 0.05, wave="triangle", volume=0.4, decay=0.14)
    e["Get_Coins"] = [Voice("square", note("B5"), sustain=0.07, decay=0.2, jump=1.335, jump_at=0.18, duty=0.5,
                            volume=0.35)]
    e["Get_Gems"] = arp(["E6", "G#6", "B6", "E7"], 0.04, wave="sine", volume=0.35, decay=0.2, vibrato=0.01,
                        vib_rate=12) + [Voice("noise", 9000, sustain=0.05, decay=0.2, lowpass=0.9, volume=0.05)]
    e["Get_Energy"] = [Voice("square", 300, sustain=0.18, decay=0.12, slide=2.6, vibrato=0.05, vib_rate=14,
                             duty=0.3, duty_slide=1.5, volume=0.33)]
    e["Get_Reward"] = arp(["C5", "E5", "G5", "C6", "E6"], 0.05, duty=0.4, volume=0.3, decay=0.2)
    e["Get_Good"] = arp(["G5", "B5", "D6", "G6"], 0.055, duty=0.25, volume=0.3, decay=0.2)
    e["Get_EXPReward"] = arp(["C6", "D6", "E6", "G6", "C7"], 0.045, wave="triangle", volume=0.4, decay=0.22)
    e["Recharge"] = [Voice("saw", 200, sustain=0.25, decay=0.1, slide=2.2, lowpass=0.15, lowpass_slide=6,
                           volume=0.35)] + arp(["C6"], 0.05, wave="sine", volume=0.3, delay=0.3)
    e["Shop_Buy"] = [Voice("noise", 4000, sustain=0.02, decay=0.06, volume=0.2)] + \
        arp(["B5", "E6", "B6"], 0.05, duty=0.5, volume=0.3, decay=0.18, delay=0.03)
    e["moveHomePage"] = [Voice("noise", 2500, attack=0.05, sustain=0.08, decay=0.12, lowpass=0.05, lowpass_slide=12,
                               volume=0.35)]
    e["getNewMergeItem"] = arp(["C6", "G6", "E6", "C7"], 0.06, wave="sine", volume=0.35, decay=0.25) + \
        [Voice("noise", 10000, sustain=0.1, decay=0.2, lowpass=0.8, volume=0.04, delay=0.05)]
    e["unlockSellReturnBtn"] = [Voice("square", 1200, sustain=0.01, decay=0.03, volume=0.2)] + \
        arp(["E5", "A5"], 0.06, duty=0.3, volume=0.3, delay=0.03)
    e["unlockStorePackOne"] = [Voice("noise", 3000, sustain=0.01, decay=0.05, volume=0.25)] + \
        arp(["D5", "F#5", "A5", "D6"], 0.05, duty=0.35, volume=0.3, delay=0.04)
    e["taskFinishFlyNear"] = [Voice("noise", 3000, attack=0.02, sustain=0.05, decay=0.1, lowpass=0.1,
                                    lowpass_slide=10, volume=0.3)] + arp(["A6"], 0.05, wave="sine", delay=0.12)
    e["taskFinishFlyFar"] = [Voice("noise", 3000, attack=0.04, sustain=0.15, decay=0.15, lowpass=0.06,
                                   lowpass_slide=8, volume=0.3)] + arp(["A6", "E7"], 0.06, wave="sine", delay=0.3)
    e["finishTaskAndGetStar"] = arp(["G5", "C6", "E6", "G6"], 0.06, duty=0.3, volume=0.3, decay=0.25) + \
        [Voice("sine", note("C7"), sustain=0.2, decay=0.3, vibrato=0.02, vib_rate=9, volume=0.2, delay=0.24)]
    e["chainBookOpen"] = [Voice("noise", 1500, attack=0.02, sustain=0.04, decay=0.1, lowpass=0.2, volume=0.3)] + \
        arp(["E5", "B5"], 0.08, wave="triangle", volume=0.3, delay=0.06)
    e["boxGetReward"] = e["Break_Box"][:1] + arp(["G5", "C6", "E6", "G6", "C7"], 0.045, duty=0.4, volume=0.3,
                                               delay=0.05)
    e["btn_Receive"] = arp(["C6", "G6"], 0.05, duty=0.4, volume=0.33, decay=0.18)
    e["spinReward"] = [Voice("square", 500 + 60 * k, sustain=0.01, decay=0.02, duty=0.2, volume=0.25,
                             delay=k * (0.06 - k * 0.003)) for k in range(12)]
    e["chest_open"] = [Voice("noise", 700, sustain=0.05, decay=0.18, lowpass=0.4, punch=1.0, volume=0.45),
                       Voice("saw", 110, sustain=0.05, decay=0.15, slide=1.5, lowpass=0.3, volume=0.25)] + \
        arp(["C5", "G5", "C6", "E6", "G6"], 0.05, duty=0.35, volume=0.25, delay=0.12)
    e["chest_reward_show"] = arp(["E6", "G6", "C7"], 0.06, wave="sine", volume=0.35, decay=0.3) + \
        [Voice("noise", 10000, sustain=0.15, decay=0.25, lowpass=0.7, volume=0.05)]
    # Level up: a short fanfare with a harmony a third above.
    fan = ["C5", "C5", "E5", "G5", "C6"]
    e["complete"] = arp(fan, 0.09, duty=0.5, volume=0.3, decay=0.25) + \
        arp(["E5", "E5", "G5", "C6", "E6"], 0.09, duty=0.25, volume=0.18, decay=0.25) + \
        [Voice("triangle", note("C4"), sustain=0.4, decay=0.3, volume=0.35, delay=0.36)]
    return e


MERGE_LEVELS = 12


def merge_pop(level):
    """The merge pop rises a whole tone per level and grows brighter and longer."""
    base = note("G4") * 2 ** (2 * (level - 1) / 12)
    v = [Voice("sine", base * 0.5, sustain=0.02, decay=0.08, slide=-4, punch=0.8, volume=0.5),
         Voice("square", base, sustain=0.04, decay=0.12, jump=1.5, jump_at=0.3, duty=0.35, punch=0.6, volume=0.3)]
    sparkle = min(4, 1 + level // 3)
    v += arp([base * 2 * r for r in [1, 1.25, 1.5, 2][:sparkle]], 0.035, wave="sine", volume=0.16, decay=0.1,
             delay=0.06)
    return v


# --- music -----------------------------------------------------------------------------------

CHORDS = {  # root-position triads as semitones from C4
    "C": [0, 4, 7], "Dm": [2, 5, 9], "Em": [4, 7, 11], "F": [5, 9, 12], "G": [7, 11, 14], "Am": [9, 12, 16],
    "Bb": [10, 14, 17], "E": [4, 8, 11],
}


def freq_of(semi):
    return note("C4") * 2 ** (semi / 12)


def music(progression, bpm, rng, lead_octave=12, swing=0.0):
    """Two passes of the progression (one bar each): bass, arpeggiated chords, drums, melody."""
    beat = 60.0 / bpm
    bar = 4 * beat
    bars = len(progression) * 2
    total = bars * bar
    voices = []
    scale = [0, 2, 4, 5, 7, 9, 11]
    # Melody: a seeded walk over the chord tones on strong beats and scale steps between them; the
    # second pass repeats the first with a new ending, as tunes do.
    first_pass = []
    prev = 12 + CHORDS[progression[0]][0]
    for b, name in enumerate(progression):
        tones = [t + lead_octave for t in CHORDS[name]] + [t + lead_octave + 12 for t in CHORDS[name]]
        rhythm = rng.choice([[1, 1, 1, 1], [1.5, 0.5, 1, 1], [1, 0.5, 0.5, 2], [2, 1, 1], [0.5, 0.5, 1, 2]])
        t = 0.0
        for k, d in enumerate(rhythm):
            if k == 0 or d >= 1:
                target = min(tones, key=lambda x: abs(x - prev) + rng.random() * 3)
            else:
                step = rng.choice([-2, -1, 1, 2])
                deg = min(range(len(scale)), key=lambda i: abs(scale[i] - (prev + step) % 12))
                target = (prev + step) - (prev + step) % 12 + scale[deg]
            first_pass.append((b * bar + t * beat, d * beat, target))
            prev = target
            t += d
    melody = first_pass + [(s + len(progression) * bar, d, p) for s, d, p in first_pass]
    # A new ending: the last note lands on the tonic.
    s, d, _ = melody[-1]
    melody[-1] = (s, d, 12 + lead_octave - 12 + CHORDS[progression[0]][0] + 12)
    for start, dur, pitch in melody:
        voices.append(Voice("square", freq_of(pitch), attack=0.01, sustain=dur * 0.55, decay=dur * 0.35, duty=0.5,
                            vibrato=0.006, vib_rate=5.5, lowpass=0.35, volume=0.16, delay=start))
    for b in range(bars):
        name = progression[b % len(progression)]
        root = CHORDS[name][0]
        t0 = b * bar
        for eighth in range(8):
            # Bass: root and fifth on a bouncing eighth pattern.
            semi = root - 24 + (7 if eighth in (3, 7) else 0) + (12 if eighth == 5 else 0)
            voices.append(Voice("triangle", freq_of(semi), attack=0.005, sustain=beat * 0.3, decay=beat * 0.15,
                                volume=0.3, delay=t0 + eighth * beat / 2))
        for sixteenth in range(16):
            tone = CHORDS[name][sixteenth % 3] + (12 if (sixteenth // 3) % 2 else 0)
            off = swing * beat / 4 if sixteenth % 2 else 0
            voices.append(Voice("square", freq_of(tone), attack=0.002, sustain=beat * 0.08, decay=beat * 0.12,
                                duty=0.25, lowpass=0.25, volume=0.06, delay=t0 + sixteenth * beat / 4 + off))
        for q in range(4):
            at = t0 + q * beat
            if q in (0, 2):  # kick
                voices.append(Voice("sine", 140, sustain=0.02, decay=0.12, slide=-5, punch=0.6, volume=0.4,
                                    delay=at))
            else:  # snare
                voices.append(Voice("noise", 2500, sustain=0.02, decay=0.12, lowpass=0.6, volume=0.16, delay=at))
            for h in (0.5,):  # off-beat hat
                voices.append(Voice("noise", 9000, sustain=0.005, decay=0.03, lowpass=0.9, volume=0.06,
                                    delay=at + h * beat))
    samples = render(voices, MUSIC_RATE, rng)
    n = int(total * MUSIC_RATE)
    # Seamless loop: the tails that ring past the end are folded onto the start.
    loop = samples[:n]
    for i in range(n, len(samples)):
        loop[i - n] += samples[i]
    return loop


# --- output ----------------------------------------------------------------------------------

def main():
    rng = random.Random(SEED)
    catalogue = {}
    tracks = [("bgm/home", ["C", "Am", "F", "G"], 108, 0.1),
              ("bgm/level1", ["F", "C", "Dm", "Bb"], 100, 0.2),
              ("bgm/level2", ["Am", "F", "C", "G"], 116, 0.0)]
    for clip, prog, bpm, swing in tracks:
        write(os.path.join(ROOT, "audio", clip + ".wav"), music(prog, bpm, random.Random(rng.random()), swing=swing),
              MUSIC_RATE, bits=8)
    catalogue["homeBgm"] = {"clip": "bgm/home", "volumn": 0.6}
    catalogue["levelBgms"] = [{"clip": "bgm/level1", "volumn": 0.6}, {"clip": "bgm/level2", "volumn": 0.6}]
    catalogue["Composites"] = []
    for level in range(1, MERGE_LEVELS + 1):
        write(os.path.join(ROOT, f"audio/sfx/merge_{level}.wav"), render(merge_pop(level), SFX_RATE, rng), SFX_RATE)
        catalogue["Composites"].append({"clip": f"sfx/merge_{level}", "volumn": 1.0})
    for name, voices in effects().items():
        write(os.path.join(ROOT, f"audio/sfx/{name}.wav"), render(voices, SFX_RATE, rng), SFX_RATE)
        catalogue[name] = {"clip": f"sfx/{name}", "volumn": 0.8}
    with open(os.path.join(ROOT, "data/SO_AudioClip.json"), "w") as f:
        json.dump(catalogue, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
