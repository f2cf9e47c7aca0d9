#!/usr/bin/env python3
"""Cost of `vorlix report` against the size of JavaScript and TypeScript
imports looked up among many things.

    bench/ecmascript/hostile_imports.py --out DIR --vorlix PATH [--shape S]
        [--sizes N,N,...] [--snapshots DIR]

Shapes (each written at every size, then timed; the default sizes are in
SHAPES below):
  paths       a tsconfig.json of N `paths` keys "~kI/*" (a prefix no package
              name can begin with) and N / 50 TypeScript files, each
              importing a specifier under one of the keys: every import
              becomes an external node and is looked up among the keys
  names       a workspace of N / 50 packages, wsI, and a tsconfig.json of
              N `paths` keys "wsI/*"; each package's file imports the next
              package by its name ("wsJ/lib"), which a key maps
  workspaces  a package.json whose workspaces are N packages, packages/pI,
              each holding a package.json naming it "@ws/pI" and an index.js
              importing the next by that name
  missing     N folders nested one in the other, each holding a.js with
              `import './x.js'` and no x.js: every import names no file
  present     the same nest with x.js beside each a.js (the import resolves)
  linked      the missing nest with a link l -> . in every folder, each a.js
              importing './l/x.js' instead: every import names no file, and
              leads through a link back to its own folder

Each run is `vorlix report` from another folder, under /usr/bin/time -v;
it prints the size, the processor time (user + system), the wall time,
the peak memory, the exit status and the processor time per unit of size,
which stays level where the cost grows linearly. With --snapshots, each
run's JSON snapshot and warnings are kept there (SHAPE-N.json,
SHAPE-N.log), to compare two builds: give both the same --out, since the
snapshot names the tree it was made of.

    bench/ecmascript/hostile_imports.py --out /tmp/hi --vorlix build/cli/vorlix
    bench/ecmascript/hostile_imports.py --out /tmp/hi --vorlix build/cli/vorlix \\
        --shape missing --sizes 1000,2000,4000
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

# Importing files per `paths` key (the shape: 100,000 keys, 2,000
# importers).
KEYS_PER_IMPORTER = 50


def write(folder, rel, text):
    path = os.path.join(folder, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def paths_tree(folder, n):
    keys = {f"~k{i}/*": [f"./src/k{i}/*"] for i in range(n)}
    write(folder, "tsconfig.json", json.dumps({"compilerOptions": {"paths": keys}}))
    importers = max(1, n // KEYS_PER_IMPORTER)
    step = max(1, n // importers)
    for i in range(importers):
        write(folder, f"src/f{i}.ts", f"import {{ v }} from '~k{(i * step) % n}/mod';\nexport const f{i} = v;\n")
    return "ts"


def names_tree(folder, n):
    packages = max(2, n // KEYS_PER_IMPORTER)
    keys = {f"ws{i}/*": [f"./packages/p{i}/*"] for i in range(n)}
    write(folder, "tsconfig.json", json.dumps({"compilerOptions": {"paths": keys}}))
    write(folder, "package.json", json.dumps({"name": "root", "workspaces": ["packages/*"]}))
    for i in range(packages):
        write(folder, f"packages/p{i}/package.json", json.dumps({"name": f"ws{i}"}))
        write(folder, f"packages/p{i}/index.ts", f"import {{ v }} from 'ws{(i + 1) % packages}/lib';\nexport const w = v;\n")
    return "ts"


def workspaces_tree(folder, n):
    write(folder, "package.json", json.dumps({"name": "root", "private": True, "workspaces": ["packages/*"]}))
    for i in range(n):
        write(folder, f"packages/p{i}/package.json", json.dumps({"name": f"@ws/p{i}", "version": "1.0.0"}))
        write(folder, f"packages/p{i}/index.js", f"import {{ v }} from '@ws/p{(i + 1) % n}';\nexport const w = v;\n")
    return "js"


def nest_tree(folder, n, present, linked=False):
    write(folder, "package.json", json.dumps({"name": "nest"}))
    # Made from the innermost folder's parent down, one name at a time: the
    # whole path is longer than one call takes.
    cwd = os.getcwd()
    try:
        os.chdir(folder)
        for _ in range(n):
            os.mkdir("d")
            os.chdir("d")
            with open("a.js", "w") as f:
                f.write(f"import {{ x }} from './{'l/' if linked else ''}x.js';\nexport const a = x;\n")
            if linked:
                os.symlink(".", "l")
            if present:
                with open("x.js", "w") as f:
                    f.write("export const x = 1;\n")
    finally:
        os.chdir(cwd)
    return "js"


SHAPES = {
    "paths": (paths_tree, [25000, 50000, 100000]),
    "names": (names_tree, [25000, 50000, 100000]),
    "workspaces": (workspaces_tree, [12500, 25000, 50000]),
    "missing": (lambda folder, n: nest_tree(folder, n, False), [500, 1000, 2000]),
    "present": (lambda folder, n: nest_tree(folder, n, True), [500, 1000, 2000]),
    "linked": (lambda folder, n: nest_tree(folder, n, False, linked=True), [500, 1000, 2000]),
}


def remove(folder):
    # A nest deeper than one call takes is removed from the inside out.
    if os.path.isdir(folder):
        subprocess.run(["rm", "-rf", folder], check=False)


def run_report(vorlix, tree, plugin, cwd, snapshot):
    args = ["/usr/bin/time", "-v", vorlix, "report", tree, "--plugins", plugin,
            "--output.json.path", snapshot, "--config", "output.html.enabled=false",
            "--git.branch", "b", "--git.commit", "c", "--git.dirty-files", "0"]
    run = subprocess.run(args, capture_output=True, text=True, cwd=cwd, errors="surrogateescape")
    found = {}
    for key, pattern in {
        "user": r"User time \(seconds\): ([\d.]+)",
        "system": r"System time \(seconds\): ([\d.]+)",
        "peak": r"Maximum resident set size \(kbytes\): (\d+)",
        "wall": r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (\S+)",
        "status": r"Exit status: (\d+)",
    }.items():
        match = re.search(pattern, run.stderr)
        found[key] = match.group(1) if match else None
    # The warnings, without the time stamps and the run's own duration.
    lines = []
    for line in run.stderr.splitlines():
        if line.startswith("\t") or line.startswith("Command"):
            continue
        line = re.sub(r"^\[[\d:.]+\] ", "", line)
        lines.append(re.sub(r" — [\d.]+s$", "", line.replace(cwd, "OTHER").replace(tree, "TREE")))
    return found, "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True, help="folder to write the trees into")
    parser.add_argument("--vorlix", required=True, help="the program to measure")
    parser.add_argument("--shape", action="append", choices=sorted(SHAPES),
                        help="the shapes to run (repeatable; all by default)")
    parser.add_argument("--sizes", help="sizes, comma separated (default: each shape's own)")
    parser.add_argument("--snapshots", help="folder to keep each run's snapshot and warnings in")
    args = parser.parse_args()

    out = os.path.abspath(args.out)
    vorlix = os.path.abspath(args.vorlix)
    os.makedirs(out, exist_ok=True)
    if args.snapshots:
        os.makedirs(args.snapshots, exist_ok=True)
    other = tempfile.mkdtemp(prefix="vorlix-hostile-imports-")
    try:
        for shape in args.shape or list(SHAPES):
            make, sizes = SHAPES[shape]
            if args.sizes:
                sizes = [int(size) for size in args.sizes.split(",")]
            for n in sizes:
                tree = os.path.join(out, f"{shape}-{n}")
                remove(tree)
                os.makedirs(tree)
                plugin = make(tree, n)
                snapshot = os.path.join(other, "snapshot.json")
                found, log = run_report(vorlix, tree, plugin, other, snapshot)
                if args.snapshots:
                    keep = os.path.join(os.path.abspath(args.snapshots), f"{shape}-{n}")
                    if os.path.exists(snapshot):
                        shutil.move(snapshot, keep + ".json")
                    with open(keep + ".log", "w", errors="surrogateescape") as f:
                        f.write(log + "\n")
                cpu = float(found["user"] or 0) + float(found["system"] or 0)
                peak = int(found["peak"] or 0) / 1024
                print(f"{shape:<10} {n:>7}  cpu {cpu:7.2f} s  wall {found['wall']:>8}  peak {peak:7.1f} MB  "
                      f"status {found['status']}  cpu per 1,000 {1000 * cpu / n:6.3f} s", flush=True)
                remove(tree)
    finally:
        shutil.rmtree(other, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
