#!/usr/bin/env python3
"""Races a tree's Cargo.lock against vorlix's run of cargo, by hand (not CTest).

A second process swaps the tree's `Cargo.lock` for a symbolic link to a file
outside the tree and back, in a loop, while vorlix analyses the tree again
and again. The tree's lock file is stale (a path dependency it does not
list), so that cargo, run without `--locked`, rewrites it. After each run the
outside file is compared with what it held: a run that changed it let cargo
(or the putting back) write outside the tree.

    tests/tools/cargo_lock_race.py [--vorlix PATH] [--runs N]

Prints, per run, how it ended (refused before cargo, failed, succeeded) and
the count of runs that wrote the outside file.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

from swap_racer import swapping

STALE_MANIFEST = '[package]\nname = "t"\nversion = "0.1.0"\nedition = "2021"\n[dependencies]\nd = { path = "d" }\n'
OUTSIDE = "# the outside file, which no run may write\n"


def make_tree(work):
    tree = os.path.join(work, "t")
    os.makedirs(os.path.join(tree, "src"))
    os.makedirs(os.path.join(tree, "d", "src"))
    with open(os.path.join(tree, "Cargo.toml"), "w") as f:
        f.write('[package]\nname = "t"\nversion = "0.1.0"\nedition = "2021"\n')
    open(os.path.join(tree, "src", "lib.rs"), "w").close()
    open(os.path.join(tree, "d", "src", "lib.rs"), "w").close()
    with open(os.path.join(tree, "d", "Cargo.toml"), "w") as f:
        f.write('[package]\nname = "d"\nversion = "0.1.0"\nedition = "2021"\n')
    subprocess.run(["cargo", "generate-lockfile", "--offline", "-q"], cwd=tree, check=True)
    with open(os.path.join(tree, "Cargo.lock")) as f:
        lock = f.read()
    with open(os.path.join(tree, "Cargo.toml"), "w") as f:
        f.write(STALE_MANIFEST)
    return tree, lock


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vorlix", default=os.path.join(os.path.dirname(__file__), "../../build/cli/vorlix"))
    parser.add_argument("--runs", type=int, default=50)
    args = parser.parse_args()
    if shutil.which("cargo") is None:
        sys.exit("cargo is not on the search path")
    work = tempfile.mkdtemp(prefix="vorlix-race-")
    try:
        tree, lock = make_tree(work)
        outside = os.path.join(work, "outside.lock")
        counts = {"refused before cargo": 0, "failed": 0, "succeeded": 0}
        written = 0
        with swapping(tree, "Cargo.lock", outside, lock, held_ms=0.3, back_ms=0.3):
            for run in range(args.runs):
                with open(outside, "w") as f:
                    f.write(OUTSIDE)
                done = subprocess.run([args.vorlix, "report", tree, "--plugins", "rust", "--output.json.path",
                                       "/dev/null", "--output.html.path", "/dev/null"],
                                      cwd=work, capture_output=True, text=True, timeout=300)
                if done.returncode == 0:
                    how = "succeeded"
                elif "is a symbolic link, which cargo would write through" in done.stderr:
                    how = "refused before cargo"
                else:
                    how = "failed"
                counts[how] += 1
                with open(outside) as f:
                    changed = f.read() != OUTSIDE
                written += changed
                print(f"run {run + 1}: {how}{', WROTE THE OUTSIDE FILE' if changed else ''}", flush=True)
        print(f"{args.runs} runs: " + ", ".join(f"{n} {how}" for how, n in counts.items()) +
              f"; {written} wrote the outside file")
        return 1 if written else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
