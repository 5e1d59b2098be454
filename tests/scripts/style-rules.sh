#!/usr/bin/env bash
# The style check fails, naming the file, on each kind of fault and passes a tree that keeps the page.
set -uo pipefail
check="$1"; tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT; fails=0
cp "$(dirname "$check")/../.clang-format" "$tmp/.clang-format"

# case name, expected exit, the text the report must hold ("" for none), then file:content pairs
run() {
  local name="$1" want="$2" says="$3"; shift 3
  rm -rf "$tmp/t"; mkdir -p "$tmp/t"; cp "$tmp/.clang-format" "$tmp/t/"
  while (($#)); do mkdir -p "$(dirname "$tmp/t/$1")"; printf '%b' "$2" >"$tmp/t/$1"; shift 2; done
  local out; out="$("$check" "$tmp/t" 2>&1)"; local got=$?
  if [[ $got -ne $want ]]; then echo "FAIL $name: exit $got, wanted $want: $out"; fails=$((fails + 1)); return; fi
  if [[ -n "$says" && "$out" != *"$says"* ]]; then echo "FAIL $name: the report lacks \"$says\": $out"; fails=$((fails + 1)); fi
}
long_file() {  # a formatted file of N lines, with or without the index and its markers
  local n="$1" index="$2" i
  if [[ "$index" == yes ]]; then printf '// Sections:\n//   parts - the parts\n\n// --- parts ---\n'; fi
  for ((i = 0; i < n; i++)); do printf 'int v%d = %d;\n' "$i" "$i"; done
}

run "a formatted file passes" 0 "" src/A.cpp 'int a = 1;\n'
run "a file the formatter would change" 1 "src/A.cpp: the formatter would change it" src/A.cpp 'int  a=1;\n'
run "a line over 120 columns" 1 "src/A.cpp:1: over 120 columns" \
  src/A.cpp "// $(printf 'x%.0s' {1..119})\n"
run "120 columns of multi-byte letters fit" 0 "" src/A.cpp "// $(printf '\xc3\xa9%.0s' {1..117})\n"
run "a long file without an index" 1 "src/L.cpp: 501 lines without a section index" src/L.cpp "$(long_file 501 no)\n"
run "a long file with its index" 0 "" src/L.cpp "$(long_file 600 yes)\n"
run "an indexed section without its marker" 1 "section \"parts\" is indexed but not marked" \
  src/L.cpp "// Sections:\n//   parts - the parts\n$(long_file 600 no)\n"
run "a short file needs no index" 0 "" src/S.cpp "$(long_file 500 no)\n"

exit $((fails > 0))
