#!/usr/bin/env python3
"""Reruns every prefab generator of tools/ into a temporary folder and compares.

Fails when a generated file differs from its copy in assets/prefabs/, when a generator writes a file
the generated list of assets/prefabs/README.md does not give it (a hand-written file, or a new one
nobody listed), or when a listed file is no longer written.
Usage: prefab-generators.py REPOSITORY_ROOT
"""
import filecmp
import os
import re
import subprocess
import sys
import tempfile

root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
prefabs = os.path.join(root, "assets", "prefabs")

# The list: "`tools/x.py`:" then "- Name.json" lines.
listed, generator = {}, None
with open(os.path.join(prefabs, "README.md"), encoding="utf-8") as f:
    for line in f:
        m = re.match(r"^`(tools/[^`]+\.py)`:\s*$", line)
        if m:
            generator = m.group(1)
            listed.setdefault(generator, set())
            continue
        m = re.match(r"^- (\S+\.json)\s*$", line)
        if m and generator:
            listed[generator].add(m.group(1))

# Every generator in tools/ that writes prefabs must be in the list.
generators = set()
for dirpath, _, files in os.walk(os.path.join(root, "tools")):
    for name in files:
        if name.endswith(".py") and "prefab" in name:
            generators.add(os.path.relpath(os.path.join(dirpath, name), root))
failures = []
for g in sorted(generators - set(listed)):
    failures.append(f"{g} writes prefabs but has no list in assets/prefabs/README.md")

def snapshot():
    seen = {}
    for dirpath, _, names in os.walk(prefabs):
        for name in names:
            path = os.path.join(dirpath, name)
            with open(path, "rb") as f:
                seen[path] = f.read()
    return seen


before = snapshot()
for g, files in sorted(listed.items()):
    with tempfile.TemporaryDirectory() as out:
        run = subprocess.run([sys.executable, os.path.join(root, g), out], cwd=root, capture_output=True, text=True)
        if run.returncode != 0:
            failures.append(f"{g} failed: {run.stderr.strip()}")
            continue
        written = set()
        for dirpath, _, names in os.walk(out):
            for name in names:
                written.add(os.path.relpath(os.path.join(dirpath, name), out).replace(os.sep, "/"))
        for f in sorted(written - files):
            failures.append(f"{g} writes {f}, which the list does not give it")
        for f in sorted(files - written):
            failures.append(f"{g} no longer writes the listed {f}")
        for f in sorted(written & files):
            if not filecmp.cmp(os.path.join(out, f), os.path.join(prefabs, f), shallow=False):
                failures.append(f"assets/prefabs/{f} differs from what {g} writes (edit the generator, then run it)")

# A generator writes only into the folder it is given: assets/prefabs/ itself is left as it was.
after = snapshot()
for path in sorted(set(before) | set(after)):
    if before.get(path) != after.get(path):
        failures.append(f"a generator changed {os.path.relpath(path, root)} in place")

for line in failures:
    print("FAIL", line)
print(f"{sum(len(v) for v in listed.values())} generated prefabs from {len(listed)} generators, {len(failures)} failures")
sys.exit(1 if failures else 0)
