#!/usr/bin/env bash
# Peak resident memory of the real executable in a window (Xvfb, software renderer), min / median /
# max over RUNS runs of each case:
#   board60  a fresh profile, 60 s of real time on the first board (the guide's dim and hand animate)
#   tour     a level-12 player visiting every screen (tests/scripts/tour.script without its
#            screenshots): every page, popup and board, so all the art is drawn at least once
#   tourshots  the same with the screenshots (each holds a copy of the frame while it is saved)
#   tourmail  the tour with 1000 mails in the player's mailbox, sent by the operator's command
#             (kastel-cloud beside KASTEL) before the start
# Usage: bench/peak_memory.sh [KASTEL ...]   (default build/bench/app/kastel; several binaries are run
# in turn, case by case, so a before and an after see the same load). RUNS=N, CASES="board60 tour".
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RUNS="${RUNS:-3}"
CASES="${CASES:-board60 tour}"
bins=("$@")
[ ${#bins[@]} -eq 0 ] && bins=("$ROOT/build/bench/app/kastel")
command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed (scripts/install-deps)"; exit 2; }
command -v sqlite3 >/dev/null || { echo "sqlite3 is not installed"; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy

# A profile played past its first board and moved to level 12 with the tutorials seen.
level12() {
  local bin="$1" dir="$2"
  SDL_VIDEODRIVER=dummy "$bin" --headless --virtual-time --profile "$dir" --frames 300 >/dev/null 2>&1
  local keys="Tutorial_KivGuide Tutorial_KivTask Tutorial_KivGetReward Tutorial_KivBackPack Tutorial_KivEndLevel
    Tutorial_KivEndLevel2 Tutorial_KivLevelReward1 Tutorial_KivLevelChest1 Tutorial_KivStarChest1 Tutorial_GetEnergy
    Tutorial_KivAdventure1 Tutorial_KivLeagueGuide Tutorial_MergeOpenTopStore"
  local sql="UPDATE kv SET text = '{\"curLevelIndex\":12,\"finalTaskId\":\"12_final\",\"YellowStarNum\":0,\"IsCompleteAllChapter\":false,\"leftTaskIdList\":[\"12_1\",\"12_2\",\"12_3\"]}' WHERE key = 'GoalsTask'; UPDATE kv SET number = 12 WHERE key = 'SaveKey_curLV';"
  for k in $keys; do sql+="INSERT OR REPLACE INTO kv (collection, key, type, number, text) VALUES ('', '$k', 3, 1, NULL);"; done
  sqlite3 "$dir/native.db" "$sql"
}

# 1000 mails for the one player of the profile's cloud file, through the operator's command.
mails() {
  local bin="$1" dir="$2" cloud uid
  cloud="$(dirname "$bin")/kastel-cloud"
  [ -x "$cloud" ] || { echo "no $cloud (build the kastel-cloud target)" >&2; return 1; }
  uid="$(sqlite3 "$dir/cloud.db" "SELECT uid FROM accounts LIMIT 1")"
  local gift='"expired_time":4102444800000,"title":"Gift","gift":[{"name":"coins","num":5}]'
  for ((m = 0; m < 1000; ++m)); do
    "$cloud" "$dir/cloud.db" mail "$uid" "{\"id\":$((5000 + m)),\"record_time\":$((1700000000000 + m)),$gift}" >/dev/null
  done
}

# Peak RSS in MB of one run of a case.
peak() {
  local bin="$1" case="$2" dir="$work/p$RANDOM$RANDOM"
  local args=()
  case "$case" in
    board60) args=(--seconds 60) ;;
    tour | tourshots | tourmail)
      level12 "$bin" "$dir"
      [ "$case" = tourmail ] && mails "$bin" "$dir"
      mkdir -p "$work/shots"
      if [ "$case" != tourshots ]; then
        grep -v '^screenshot ' "$ROOT/tests/scripts/tour.script" >"$work/tour.script"
      else
        sed "s#SHOTS#$work/shots#" "$ROOT/tests/scripts/tour.script" >"$work/tour.script"
      fi
      args=(--virtual-time --script "$work/tour.script") ;;
  esac
  SDL_VIDEODRIVER=x11 xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/time -f "%M %U %S" -o "$work/rss" \
    "$bin" --profile "$dir" "${args[@]}" >/dev/null 2>"$work/err" || { echo "run failed:" >&2; tail -5 "$work/err" >&2; }
  rm -rf "$dir"
  read -r kb user sys < <(tail -1 "$work/rss")
  echo "$(( kb / 1024 )):$(awk -v u="$user" -v s="$sys" 'BEGIN {printf "%.1f", u + s}')"
}

# min / median / max of a column of numbers
stats() { sort -g | awk -v u="$1" '{a[NR]=$1} END {printf "%s / %s / %s %s", a[1], a[int((NR+1)/2)], a[NR], u}'; }

echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
for c in $CASES; do
  declare -A got=()
  for ((r = 0; r < RUNS; ++r)); do
    for b in "${bins[@]}"; do got[$b]+="$(peak "$b" "$c") "; done
  done
  for b in "${bins[@]}"; do
    runs="$(tr ' ' '\n' <<<"${got[$b]}" | grep .)"
    printf '%-9s %s\n  peak RSS min / median / max: %s; CPU user+sys: %s  (runs, MB:s: %s)\n' "$c" "$b" \
      "$(cut -d: -f1 <<<"$runs" | stats MB)" "$(cut -d: -f2 <<<"$runs" | stats s)" "${got[$b]}"
  done
  unset got
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
