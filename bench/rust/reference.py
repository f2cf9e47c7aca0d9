#!/usr/bin/env python3
"""The Rust layer's reference run, by hand (not in CTest):

    python3 bench/rust/reference.py build-bench/bench/rust/rust_reference [DIR]

Runs the layer's dump (rust_reference) and universal-ctags over every `.rs`
file below DIR (default /usr/share/cargo/registry) and compares, per file,
the sets of type names (struct, enum, type alias) and trait names. Associated
types, which ctags lists as type aliases (scoped to their impl or trait, or
unscoped where ctags loses the scope), are set aside: a ctags type alias is
one when ctags scopes it to an impl or trait, or when the file declares an
associated type (or an extern block's type) of that name and no type alias of
it (the layer's dump tells). Prints the recovered files, the agreement and every difference.
"""
import collections
import subprocess
import sys


def main():
    tool = sys.argv[1]
    root = sys.argv[2] if len(sys.argv) > 2 else "/usr/share/cargo/registry"

    ours = collections.defaultdict(lambda: (set(), set()))
    assoc = collections.defaultdict(set)
    recovered, failed, files = [], [], set()
    out = subprocess.run([tool, root], check=True, capture_output=True, text=True)
    for line in out.stdout.splitlines():
        kind, path, *rest = line.split("\t")
        files.add(path)
        if kind == "file":
            continue
        if kind == "assoc":
            assoc[path].add(rest[0])
        elif kind == "recovered":
            recovered.append((path, rest[0]))
        elif kind == "failed":
            failed.append(path)
        else:
            ours[path][0 if kind == "type" else 1].add(rest[0])
    print(out.stderr.strip())

    theirs = collections.defaultdict(lambda: (set(), set()))
    aside = {"scoped": 0, "named": 0}
    tags = subprocess.run(
        ["ctags", "-f", "-", "--fields=+nKs", "--languages=Rust", "--kinds-Rust=sgti", "-R", root],
        check=True, capture_output=True, text=True).stdout
    for line in tags.splitlines():
        if line.startswith("!_"):
            continue
        name, path, *fields = line.split("\t")
        kind = next((f for f in fields if f in ("struct", "enum", "typedef", "interface")), None)
        scoped = any(f.startswith(("implementation:", "interface:")) for f in fields)
        if kind == "typedef" and scoped:
            aside["scoped"] += 1
            continue  # an associated type
        if kind == "typedef" and name in assoc[path] and name not in ours[path][0]:
            aside["named"] += 1
            continue  # an associated type whose scope ctags lost (or a type of an extern block)
        theirs[path][1 if kind == "interface" else 0].add(name)

    total = len(files | set(theirs))
    agree = {"types": 0, "traits": 0}
    diffs = []
    for path in sorted(files | set(theirs)):
        for i, what in enumerate(("types", "traits")):
            a, b = ours[path][i], theirs[path][i]
            if a == b:
                agree[what] += 1
            else:
                diffs.append((path, what, sorted(a - b), sorted(b - a)))
    print(f"recovered files: {len(recovered)}")
    for path, line in recovered:
        print(f"  {path}:{line}")
    print(f"failed files: {len(failed)}")
    for path in failed:
        print(f"  {path}")
    print(f"ctags type aliases set aside: {aside['scoped']} scoped to an impl or trait, "
          f"{aside['named']} unscoped but named like an associated type of the file")
    print(f"files compared: {total}")
    for what in ("types", "traits"):
        print(f"  {what}: {agree[what]}/{total} files agree ({100.0 * agree[what] / max(total, 1):.2f}%)")
    print("differences (path, set, only the layer, only ctags):")
    for path, what, only_ours, only_theirs in diffs:
        print(f"  {path} {what} layer-only={only_ours} ctags-only={only_theirs}")


if __name__ == "__main__":
    main()
