#!/usr/bin/env python3
"""Plays the main line as a patient player would and prints the minutes each level took.

It drives the real game through a named pipe (`kastel --script PIPE`), reads the profile's store
after every step, and plays by the board's rules: hand in an order when its items are on the board,
merge towards what the orders ask, tap producers, chests and pickups, and wait for energy and
recharges when nothing else is left. `--spend-gems` also buys recharges and energy with gems.

    tools/pace_player.py [--kastel build/release/app/kastel] [--levels 5] [--minutes 90] [--spend-gems]

Game time is the virtual clock's (`--virtual-time`), so a run of an hour of play takes a minute or two.
The figures depend on the producers' odds: one run is one player; run it a few times.
"""
import argparse
import json
import os
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
COLUMNS, ROWS = 7, 9


def table(name):
    with open(os.path.join(ROOT, "assets", "config", name + ".json"), encoding="utf-8") as f:
        data = json.load(f)[name]
    return data if isinstance(data, list) else list(data.values())


ITEMS = {r["PrefabName"]: r for r in table("MergeObjectConfig")}
ORDERS = {r["Goal_ID"]: r for r in table("Goals_Main")}
PONDS = {r["Loot_Table_Name"]: r for r in table("LootTable")}
# Controls the tutorials point at: what a stuck player tries, since a tutorial's layer takes every
# other tap until its control is used.
def tutorial_targets():
    try:
        with open(os.path.join(ROOT, "assets", "data", "UI_TutorData.json"), encoding="utf-8") as f:
            data = json.load(f)
    except (OSError, ValueError):
        return []
    out = []
    for tutorial in data.get("dataList_", []):
        for step in tutorial.get("dataList_", []):
            name = step.get("ControlName_") or (step.get("ControlPath_") or "").rpartition("/")[2]
            if name and "tapobject " + name not in out:
                out.append("tapobject " + name)
            cell = step.get("ClickMapPos")
            if cell and "tapcell %d %d" % tuple(cell) not in out:
                out.append("tapcell %d %d" % tuple(cell))
    return out


TUTORIAL_TARGETS = tutorial_targets()
BOARD_STEPS = ("dragcell", "tapcell")
# A popup's close buttons: a popup that opens on the main menu (an offer) lies over the level's button.
CLOSERS = ["tapobject btn_close", "tapobject closeBtn", "tapobject btnClose", "tapobject btn_Close"]
# PACE_TRACE=1 prints every step sent, to see where a player gets stuck.
TRACE = bool(os.environ.get("PACE_TRACE"))
START_BOARD = [{"name": r["Prefab"], "x": r["PositionX"], "y": r["PositionY"], "lock": bool(r.get("Lock")),
                "box": bool(r.get("InBox"))} for r in table("MergeMapConfig") if r.get("Prefab")]


def chain_level(name):
    chain, _, level = name.rpartition("_")
    return (chain, int(level)) if level.isdigit() else (name, 0)


def pond_chains(pond, seen=None):
    seen = seen or set()
    out = set()
    row = PONDS.get(pond)
    if not row or pond in seen:
        return out
    seen.add(pond)
    for key, value in row.items():
        if key.startswith("Item_") and value:
            out |= pond_chains(value, seen) if value in PONDS else {chain_level(value)[0]}
    return out


def needs_of(order):
    out = []
    for key in sorted(k for k in order if k.startswith("TargetPrefab")):
        name, _, count = order[key].partition(",")
        out.append((name, int(count or 1)))
    return out


class Game:
    """The running game: commands go down the pipe, the store is read back after each step."""

    def __init__(self, kastel, profile):
        self.profile = profile
        self.pipe = os.path.join(profile, "play.pipe")
        os.makedirs(profile, exist_ok=True)
        os.mkfifo(self.pipe)
        self.seconds = 0.0
        self.errors = []
        self.proc = subprocess.Popen(
            [kastel, "--headless", "--virtual-time", "--profile", profile, "--script", self.pipe],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
            env=dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy"))
        threading.Thread(target=self._read_log, daemon=True).start()
        self.out = open(self.pipe, "w", encoding="utf-8")
        self.step = 0
        self.sent, self.purchases = [], 0

    def _read_log(self):
        for line in self.proc.stderr:
            if "[error]" in line:
                self.errors.append(line.strip())

    def send(self, *lines, seconds=0.0):
        self.sent = (self.sent + list(lines))[-12:]
        self.out.write("\n".join(lines) + "\n")
        self.seconds += seconds

    def sync(self):
        """Waits until the game has played every command sent so far and saved its frame."""
        self.step += 1
        mark = os.path.join(self.profile, "sync-%d.png" % self.step)
        self.send("wait 0.1", "screenshot " + mark, seconds=0.1)
        self.out.flush()
        while not os.path.exists(mark):
            if self.proc.poll() is not None:
                raise SystemExit("the game ended: " + "\n".join(self.errors[-5:]))
            time.sleep(0.01)
        time.sleep(0.02)
        # The last look stays beside the profile, to see where a player got stuck.
        os.replace(mark, os.path.join(self.profile, "last-look.png"))

    def store(self):
        db = sqlite3.connect("file:%s?mode=ro" % os.path.join(self.profile, "native.db"), uri=True, timeout=5)
        try:
            # A player who spends nothing buys nothing: a purchase is a stray tap of this tool.
            bought = db.execute("SELECT count(*) FROM purchases").fetchone()[0]
            if bought > self.purchases:
                print("a purchase was made by: " + " | ".join(self.sent), file=sys.stderr)
                self.purchases = bought
            return {k: (t if kind == 4 else n) for k, kind, n, t in db.execute("SELECT key, type, number, text FROM kv")}
        finally:
            db.close()

    def close(self):
        try:
            self.out.close()
        except BrokenPipeError:
            pass
        try:
            self.proc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.proc.kill()


class Player:
    def __init__(self, game, spend_gems):
        self.game = game
        self.spend_gems = spend_gems
        self.cooling = {}  # producer cell -> game time it may give again
        self.longest_idle = 0.0
        # A wait is game time with nothing gained on the board or in the orders, however many
        # rescues were tried meanwhile: tapping about while a producer recharges is waiting.
        self.progress, self.progress_at = None, 0.0
        self.blocked, self.signature, self.last = set(), None, None
        self.off_board = False

    def unstick(self):
        """Nothing to do on this board: the board may be closed, or a tutorial or popup waits for
        its control. One rescue a call, in turn."""
        rescues = ["waitobject Btn_Start 5", "tapobject Btn_Start"] if self.off_board else []
        # A popup over the board is closed first: a tap meant for a control under it would land on the
        # popup (a starter offer's buy button). A chest's or reward's popup waits for its plain claim,
        # never the advert's double.
        rescues = CLOSERS + rescues + ["tapobject btnNoDouble", "tapobject btnContinue", "tapobject btn_Continue"]
        rescues += [t for t in TUTORIAL_TARGETS if not (self.off_board and t.startswith(BOARD_STEPS))]
        for cmd in rescues:
            if cmd not in self.blocked and self.act(cmd, "wait 1.5", seconds=1.5):
                if cmd.startswith("tapobject ") and cmd not in CLOSERS and not self.off_board:
                    # A guide's control tapped with no guide up opens its panel (the Orders button);
                    # unless it changed something, shut that panel again, or the board's taps land on
                    # it and the producers under it look spent.
                    before = self.signature
                    self.look()
                    if self.signature == before:
                        self.game.send(*CLOSERS, "wait 1", seconds=1)
                return True
        return False

    def act(self, *lines, seconds):
        """Sends a step unless it already did nothing on this very board (a tutorial or a popup
        may be in the way of it); false when it was passed over."""
        if lines[0] in self.blocked:
            return False
        self.last = lines[0]
        if TRACE:
            print("%7.1f s  %s" % (self.game.seconds, " | ".join(lines)), file=sys.stderr)
        if lines[0] == "tapobject Btn_Start":
            # An offer may have opened over the level's button since its closers were last tried.
            self.game.send(*CLOSERS, "wait 1.5", *CLOSERS, "wait 1")
        self.game.send(*lines, seconds=seconds)
        return True

    def look(self):
        seen = len(self.game.errors)
        self.game.sync()
        fresh = self.game.errors[seen:]
        if any("no board is open" in e for e in fresh):
            self.off_board = True
            # A board step tried off the board was never tried on it: it is not passed over.
            if self.last and self.last.startswith(BOARD_STEPS):
                self.last = None
        elif self.last == "tapobject Btn_Start" and not any("Btn_Start" in e for e in fresh):
            # The level's button was there: the board is (most likely) open again.
            self.off_board = False
            self.blocked = {c for c in self.blocked if not c.startswith(BOARD_STEPS)}
        s = self.game.store()
        signature = (s.get("LevelData_MergeMapConfig"), s.get("GoalsTask"), s.get("Currency_Energy"),
                     s.get("Currency_Coins"), s.get("Currency_Gems"))
        if signature == self.signature and self.last:
            self.blocked.add(self.last)
        elif signature != self.signature:
            self.blocked.clear()
            self.off_board = False
        self.signature, self.last = signature, None
        progress = (s.get("LevelData_MergeMapConfig"), s.get("GoalsTask"))
        if progress != self.progress:
            self.progress, self.progress_at = progress, self.game.seconds
        self.longest_idle = max(self.longest_idle, self.game.seconds - self.progress_at)
        self.board = {}
        saved = s.get("LevelData_MergeMapConfig")
        # The board is saved at its first change; until then it is the shipped layout.
        records = json.loads(saved) if saved else START_BOARD
        for rec in records:
            self.board[(rec.get("x"), rec.get("y"))] = rec
        goals = json.loads(s.get("GoalsTask") or "{}")
        self.level = goals.get("curLevelIndex", 1)
        self.orders = [ORDERS[i] for i in goals.get("leftTaskIdList", []) if i in ORDERS and not i.endswith("_final")]
        self.energy = int(s.get("Currency_Energy") or 0)
        try:
            self.gifts = json.loads(s.get("RewardBox_Reward") or "{}").get("mainLine", [])
        except ValueError:
            self.gifts = []
        self.gems = int(s.get("Currency_Gems") or 0)

    def free(self, rec):
        return not (rec.get("lock") or rec.get("box") or rec.get("bubble"))

    def empty_cells(self):
        return [(x, y) for x in range(1, COLUMNS + 1) for y in range(1, ROWS) if (x, y) not in self.board]

    def wanted(self):
        """Chain -> the highest level an open order asks of it, and the exact items asked."""
        chains, exact = {}, {}
        for order in self.orders:
            for name, count in needs_of(order):
                chain, level = chain_level(name)
                chains[chain] = max(chains.get(chain, 0), level)
                exact[name] = exact.get(name, 0) + count
        return chains, exact

    def deliverable(self):
        have = {}
        for rec in self.board.values():
            if self.free(rec):
                have[rec["name"]] = have.get(rec["name"], 0) + 1
        return any(all(have.get(n, 0) >= c for n, c in needs_of(o)) for o in self.orders)

    def merge(self, chains, exact):
        """A drag that makes progress towards an order (or, with the board full, any merge)."""
        by_name = {}
        for cell, rec in self.board.items():
            by_name.setdefault(rec["name"], []).append((cell, rec))
        best = None
        full = not self.empty_cells()
        for name, recs in by_name.items():
            item = ITEMS.get(name)
            if not item or not item.get("Can Merge") or not item.get("Default Output"):
                continue
            if item.get("Categories") == "container":
                continue
            chain, level = chain_level(name)
            useful = chain in chains and level < chains[chain]
            if not useful and not full:
                continue
            # Keep what an order asks for exactly as it is.
            spare = [r for r in recs if self.free(r[1])]
            keep = exact.get(name, 0) if not useful else 0
            movers = spare[keep:] if keep else spare
            targets = [r for r in recs if not r[1].get("box") and not r[1].get("bubble")]
            for src in movers:
                for dst in targets:
                    if dst[0] != src[0]:
                        cmd = "dragcell %d %d %d %d 0.3" % (src[0] + dst[0])
                        score = (useful, level)
                        if cmd not in self.blocked and (best is None or score > best[0]):
                            best = (score, cmd)
                        break
        return bool(best) and self.act(best[1], "wait 0.8", seconds=1.1)

    def tap_pickups(self):
        """Coins, energy and chests cost nothing to take."""
        for cell, rec in sorted(self.board.items()):
            item = ITEMS.get(rec["name"], {})
            kind = item.get("Categories")
            if not self.free(rec) or kind not in ("consumable", "finiteContainer"):
                continue
            if kind == "finiteContainer" and not self.empty_cells():
                continue
            if self.act("tapcell %d %d" % cell, "wait 0.3", "tapcell %d %d" % cell, "wait 0.8", seconds=1.1):
                return True
        return False

    def take_gifts(self):
        """What orders gave waits in the board's gift box: out onto the board while there is room."""
        if not self.gifts or len(self.empty_cells()) < 3:
            return False
        return self.act("tapobject btn_spawn", "wait 2", "tapobject UIPanel_NewItemDiscovered/btn_bgClose", "wait 1",
                        seconds=3)

    def use_special(self, chains, exact):
        """The items with rules of their own: tap what produces on a tap, open crates, feed the feeders,
        free a locked item with a duster and lift a wanted chain with a wand."""
        room = bool(self.empty_cells())
        for cell, rec in sorted(self.board.items()):
            item = ITEMS.get(rec["name"], {})
            kind = item.get("Categories")
            if not self.free(rec):
                continue
            if kind == "taskBox" and not rec.get("boxOpen") and item.get("BoxOpenTime"):
                if self.act("tapcell %d %d" % cell, "wait 0.5", "tapobject btn_OpenBox", "wait 1", seconds=1.5):
                    return True
            elif kind in ("boxed", "wake", "dualSkills", "modelSwitch", "taskBox", "swallowC", "swallowF") and room:
                if kind.startswith("swallow") and rec.get("canSwallow"):
                    continue
                if item.get("NeedEnergy") and self.energy <= 0:
                    continue
                if self.act("tapcell %d %d" % cell, "wait 0.3", "tapcell %d %d" % cell, "wait 0.8", seconds=1.1):
                    return True
            if kind and kind.startswith("swallow") and rec.get("canSwallow"):
                wants = json.loads(rec.get("curSwallowItemDic") or "{}")
                had = json.loads(rec.get("swallowedItemDic") or "{}")
                for src, food in sorted(self.board.items()):
                    name = food["name"]
                    if src != cell and self.free(food) and had.get(name, 0) < wants.get(name, 0) and not exact.get(name):
                        if self.act("dragcell %d %d %d %d 0.3" % (src + cell), "wait 1", seconds=1.3):
                            return True
            if kind == "clean":
                for dst, other in sorted(self.board.items()):
                    if other.get("lock") and not other.get("box"):
                        if self.act("dragcell %d %d %d %d 0.3" % (cell + dst), "wait 1", seconds=1.3):
                            return True
            if kind == "universal":
                for dst, other in sorted(self.board.items()):
                    chain, level = chain_level(other["name"])
                    target = ITEMS.get(other["name"], {})
                    if (self.free(other) and chain in chains and level < chains[chain] and target.get("Can Merge")
                            and target.get("Default Output")):
                        if self.act("dragcell %d %d %d %d 0.3" % (cell + dst), "wait 1", seconds=1.3):
                            return True
        return False

    def produce(self, chains):
        if not self.empty_cells():
            return False
        for cell, rec in sorted(self.board.items()):
            item = ITEMS.get(rec["name"], {})
            if item.get("Categories") != "container" or not self.free(rec) or not item.get("Pond"):
                continue
            if chains and not (pond_chains(item["Pond"]) & set(chains)):
                continue
            if self.cooling.get(cell, 0) > self.game.seconds:
                if self.spend_gems and self.gems >= int(item.get("ResetCDCost") or 0):
                    if self.act("tapcell %d %d" % cell, "wait 0.5", "tapobject btn_ClearCDbyGem", "wait 0.8",
                                seconds=1.3):
                        self.cooling.pop(cell)
                        return True
                continue
            if self.energy <= 0:
                return False
            before = len(self.board)
            if not self.act("tapcell %d %d" % cell, "wait 0.3", "tapcell %d %d" % cell, "wait 0.8", seconds=1.1):
                continue
            self.look()
            if len(self.board) <= before:
                # Spent for now: it recharges over its own time.
                self.cooling[cell] = self.game.seconds + 60
            return True
        return False

    def finish_level(self):
        g = self.game
        # Levels 1 and 2 have one completion button; later ones the plain one beside the advert's.
        g.send("tapobject btn_OpenTask", "wait 1.5", "tapobject completeBtn", "tapobject singleCompleteBtn", "wait 2.5",
               "tapobject btnClose",
               "wait 12", "waitobject btn_Continue 10", "wait 4", "tapobject btn_Continue", "wait 3",
               "waitobject Btn_Start 10", "wait 2", *CLOSERS, "wait 1.5", *CLOSERS, "wait 1",
               "tapobject Btn_Start", "wait 3", seconds=45)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--kastel", default=os.path.join(ROOT, "build", "release", "app", "kastel"))
    ap.add_argument("--levels", type=int, default=5, help="play until this level is done")
    ap.add_argument("--minutes", type=float, default=90, help="stop after this much game time")
    ap.add_argument("--spend-gems", action="store_true")
    ap.add_argument("--profile", help="profile folder (default: a new one, removed afterwards)")
    args = ap.parse_args()
    if not os.access(args.kastel, os.X_OK):
        sys.exit("no game at %s: build it (./run --help builds build/release)" % args.kastel)

    tmp = None
    profile = args.profile
    if not profile:
        tmp = tempfile.TemporaryDirectory()
        profile = os.path.join(tmp.name, "profile")
    game = Game(args.kastel, profile)
    player = Player(game, args.spend_gems)
    game.send("wait 16", seconds=16)  # loading; a new player's first board opens by itself
    started, level_start = 0.0, 0.0
    level = None
    print("player: %s" % ("spends gems" if args.spend_gems else "spends no gems"))
    try:
        while game.seconds < args.minutes * 60:
            player.look()
            if level is None:
                level, level_start = player.level, game.seconds
            if player.level != level:
                print("level %d: %5.1f min (at %5.1f min; longest wait %.2f min; gems %d)" % (
                    level, (game.seconds - level_start) / 60, game.seconds / 60, player.longest_idle / 60,
                    player.gems))
                sys.stdout.flush()
                if level >= args.levels:
                    break
                level, level_start = player.level, game.seconds
            chains, exact = player.wanted()
            acted = True
            if not player.orders:
                player.finish_level()
            elif player.deliverable() and player.act("tapobject btn_Complete", "wait 2", seconds=2):
                pass
            elif player.off_board:
                # Off the board (a menu, a tutorial on the main menu): board steps cannot land.
                acted = player.unstick()
            elif (player.merge(chains, exact) or player.tap_pickups() or player.take_gifts()
                  or player.use_special(chains, exact) or player.produce(chains)):
                pass
            elif player.unstick():
                pass
            else:
                acted = False
            if not acted:
                # Everything was tried on this board: wait, then try it all again.
                player.blocked.clear()
                game.send("wait 15", seconds=15)
        else:
            print("stopped after %.0f min at level %d" % (game.seconds / 60, player.level))
    finally:
        game.close()
        if tmp:
            tmp.cleanup()
    unknown = [e for e in game.errors if "script line" not in e]
    if unknown:
        print("errors the game logged:\n  " + "\n  ".join(unknown[:10]))


if __name__ == "__main__":
    main()
