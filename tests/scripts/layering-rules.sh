#!/usr/bin/env bash
# The layering check rejects each kind of upward include in src/ and accepts the downward ones.
set -uo pipefail
check="$1"; tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT; fails=0; runs=0

# case name, expected exit (0 ok, 1 rejected), then file:content pairs written under src/
run() {
  local name="$1" want="$2"; shift 2; runs=$((runs + 1))
  rm -rf "$tmp/t"; mkdir -p "$tmp/t/src" "$tmp/t/engine" "$tmp/t/native"
  while (($#)); do mkdir -p "$(dirname "$tmp/t/src/$1")"; printf '%b' "$2" >"$tmp/t/src/$1"; shift 2; done
  "$check" "$tmp/t" >/dev/null 2>&1; local got=$?
  if [[ $got -ne $want ]]; then echo "FAIL $name: exit $got, wanted $want"; fails=$((fails + 1)); fi
}

run "downward include" 0 game/A.h '#include "core/B.h"\n' core/B.h ''
run "upward include" 1 core/B.h '#include "game/A.h"\n' game/A.h ''
run "upward to a folder not written yet" 1 board/model/M.h '#include "shell/Top.h"\n'
run "relative upward" 1 game/A.h '#include "../board/model/M.h"\n' board/model/M.h ''
run "relative downward" 0 board/model/M.h '#include "../../core/B.h"\n' core/B.h ''
run "bare name beside the file" 0 game/A.h '#include "C.h"\n' game/C.h ''
run "board model reaches its view" 1 board/model/M.h '#include "board/view/V.h"\n' board/view/V.h ''
run "board panel reads its view" 0 board/panels/P.h '#include "board/view/V.h"\n' board/view/V.h ''
run "angle-bracket upward" 1 ui/U.h '#include <game/A.h>\n' game/A.h ''
run "folder without a place" 1 misc/X.h ''
run "shop page reads its folder" 0 shop/page/P.h '#include "shop/S.h"\n' shop/S.h ''
run "folder reaches its ranked sub-folder" 1 shop/S.h '#include "shop/page/P.h"\n' shop/page/P.h ''
run "sub-folder of a ranked folder without a place" 1 shop/extra/X.h ''
run "progress sub-folder reads its folder" 0 progress/branch/B.h '#include "progress/P.h"\n' progress/P.h ''
run "progress reaches its ranked sub-folder" 1 progress/P.h '#include "progress/branch/B.h"\n' progress/branch/B.h ''
run "side boards read the daily event" 0 progress/dungeon/D.h '#include "progress/daily/A.h"\n' progress/daily/A.h ''
run "daily event reaches the side boards" 1 progress/daily/A.h '#include "progress/dungeon/D.h"\n' progress/dungeon/D.h ''
run "branch reaches the order rows" 1 progress/branch/B.cpp '#include "progress/orders/R.h"\n' progress/orders/R.h ''
run "order rows read every progress folder" 0 progress/orders/R.cpp '#include "progress/branch/B.h"\n#include "progress/dungeon/D.h"\n#include "progress/P.h"\n' progress/branch/B.h '' progress/dungeon/D.h '' progress/P.h ''
run "sub-folder of progress without a place" 1 progress/extra/X.h ''
run "order row member defined with the side boards" 1 progress/orders/R.h 'class R {\n  void f();\n};\n' progress/dungeon/R_more.cpp 'void R::f() {}\n'
run "member defined beside its class" 0 core/A.h 'class A {\n  void f();\n};\n' core/A_more.cpp 'void A::f() {}\n'
run "member defined in a folder above" 1 core/A.h 'class A {\n  void f();\n};\n' game/A_more.cpp '#include "core/A.h"\nbool A::f() { return true; }\n'
run "member defined in another board layer" 1 board/model/M.h 'class M : public Base {\n};\n' board/view/M_view.cpp 'void M::Draw(int x) {}\n'
run "nested class of the same name" 0 core/A.h 'template <class T>\nclass Slot;\n' game/G.h 'class G {\n  struct Slot {};\n};\n'
run "forward declaration of a class above" 1 core/B.h 'class G;\n' game/G.h 'class G {\n};\n'
run "forward declaration of a class below" 0 game/G.h 'class B;\n' core/B.h 'struct B {\n};\n'
run "start-up registry includes all" 0 startup/S.cpp '#include "shell/T.h"\n#include "core/B.h"\n' shell/T.h '' core/B.h ''

echo "$(( runs - fails )) passed, $fails failed"
exit $(( fails > 0 ))
