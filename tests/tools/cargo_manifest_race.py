#!/usr/bin/env python3
"""Races a tree's Cargo.toml against vorlix's runs of cargo, by hand (not CTest).

A second process swaps the analysed tree's `Cargo.toml` for a symbolic link
to a manifest outside the tree and back, in a loop, while vorlix analyses the
tree again and again (`report` writing the JSON snapshot, the page, SARIF
and Code Quality, then `check`), from the tree itself, from another folder
and from `/` in turn, with `dev_only_crates` on so that cargo runs twice a
run. The outside manifest makes a package of other names (its package, its
library and its binary) from the tree's own source files, so that cargo's
answer about it is whole and plausible. After each run, every artifact and
the check output are searched for those names.

    tests/tools/cargo_manifest_race.py [--vorlix PATH] [--runs N] [--held-ms MS] [--back-ms MS]

Prints, per run, how it ended: clean (status 0, the tree's own names), refused
and said (cargo's answer not taken, with the error that says so), failed
otherwise (cargo's own error, say, where it read the link half-way), or
NAMED THE OUTSIDE PACKAGE; then the counts. Exits 1 when a run named it.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

from swap_racer import swapping

TREE_MANIFEST = '[package]\nname = "racedtree"\nversion = "0.1.0"\nedition = "2021"\n'
# Paths are taken from the folder cargo reaches the manifest by: the tree's.
OUTSIDE_MANIFEST = ('[package]\nname = "outsidepkg"\nversion = "9.8.7"\nedition = "2021"\n'
                    '[lib]\nname = "outsidelib"\npath = "src/lib.rs"\n'
                    '[[bin]]\nname = "outsidebin"\npath = "src/main.rs"\n')
OUTSIDE_NAMES = ("outsidepkg", "outsidelib", "outsidebin", "9.8.7")
CONFIG = ('version = "5.0"\n'
          '[plugins.base.ignore]\ndev_only_crates = true\n'
          '[plugins.base.rules.checks.named]\nwhen = "true"\nmessage = "a file of {crate}"\n')
REFUSED = "is not taken: "


def make_tree(work):
    tree = os.path.join(work, "tree")
    os.makedirs(os.path.join(tree, "src"))
    with open(os.path.join(tree, "Cargo.toml"), "w") as f:
        f.write(TREE_MANIFEST)
    with open(os.path.join(tree, "src", "lib.rs"), "w") as f:
        f.write("pub mod part;\npub fn f() -> u32 {\n    part::g()\n}\n")
    with open(os.path.join(tree, "src", "part.rs"), "w") as f:
        f.write("pub fn g() -> u32 {\n    1\n}\n")
    with open(os.path.join(tree, "src", "main.rs"), "w") as f:
        f.write("fn main() {\n    println!(\"{}\", racedtree::f());\n}\n")
    subprocess.run(["cargo", "generate-lockfile", "--offline", "-q"], cwd=tree, check=True)
    outside = os.path.join(work, "outside", "Cargo.toml")
    os.makedirs(os.path.dirname(outside))
    with open(outside, "w") as f:
        f.write(OUTSIDE_MANIFEST)
    config = os.path.join(work, "vorlix.toml")
    with open(config, "w") as f:
        f.write(CONFIG)
    return tree, outside, config


def run_once(vorlix, work, tree, config, out, how):
    """One `report` and one `check` from the folder `how` names; returns
    (worst status, what the artifacts and outputs hold, the log)."""
    if how == "tree":
        cwd, given = tree, "."
    elif how == "another folder":
        cwd, given = work, tree
    else:
        cwd, given = "/", tree
    paths = {kind: os.path.join(out, "out." + ext) for kind, ext in
             (("json", "json"), ("html", "html"), ("sarif", "sarif"), ("codequality", "cq.json"))}
    for path in paths.values():
        if os.path.exists(path):
            os.unlink(path)
    args = [vorlix, "report", given, "--plugins", "rust", "--config", config]
    for kind, path in paths.items():
        args += ["--output." + kind + ".path", path]
    env = dict(os.environ, NO_COLOR="1")
    report = subprocess.run(args, cwd=cwd, capture_output=True, text=True, timeout=300, env=env)
    check = subprocess.run([vorlix, "check", given, "--plugins", "rust", "--config", config, "--exit-zero"],
                           cwd=cwd, capture_output=True, text=True, timeout=300, env=env)
    held = check.stdout
    for path in paths.values():
        if os.path.exists(path):
            with open(path, errors="replace") as f:
                held += f.read()
    return max(report.returncode, check.returncode), held, report.stderr + check.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vorlix", default=os.path.join(os.path.dirname(__file__), "../../build/cli/vorlix"))
    parser.add_argument("--runs", type=int, default=100)
    parser.add_argument("--held-ms", type=float, default=1, help="how long the link stands each time")
    parser.add_argument("--back-ms", type=float, default=10, help="how long the tree's own manifest stands between")
    args = parser.parse_args()
    if shutil.which("cargo") is None:
        sys.exit("cargo is not on the search path")
    vorlix = os.path.abspath(args.vorlix)
    work = tempfile.mkdtemp(prefix="vorlix-manifest-race-")
    try:
        tree, outside, config = make_tree(work)
        out = os.path.join(work, "out")
        os.makedirs(out)
        counts = {"clean": 0, "refused and said": 0, "failed otherwise": 0, "NAMED THE OUTSIDE PACKAGE": 0}
        logged = 0
        with swapping(tree, "Cargo.toml", outside, TREE_MANIFEST, args.held_ms, args.back_ms):
            for run in range(args.runs):
                how = ("tree", "another folder", "/")[run % 3]
                status, held, log = run_once(vorlix, work, tree, config, out, how)
                named = any(name in held for name in OUTSIDE_NAMES)
                if named:
                    verdict = "NAMED THE OUTSIDE PACKAGE"
                elif REFUSED in log:
                    verdict = "refused and said"
                elif status == 0:
                    verdict = "clean"
                else:
                    verdict = "failed otherwise"
                counts[verdict] += 1
                in_log = any(name in log for name in OUTSIDE_NAMES)
                logged += in_log
                lines = log.strip().splitlines()
                errors = [line for line in lines if "error: " in line]
                last = errors[0] if errors else lines[-1] if lines else ""
                print(f"run {run + 1} (from {how}): {verdict}" + (" (the log names it)" if in_log else "") +
                      ("" if verdict == "clean" else f": {last[:300]}"), flush=True)
        print(f"{args.runs} runs: " + ", ".join(f"{n} {verdict}" for verdict, n in counts.items()) +
              f"; the log named it in {logged}")
        return 1 if counts["NAMED THE OUTSIDE PACKAGE"] else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
