#!/usr/bin/env python3
"""Processor time and peak memory of `vorlix` on trees of costly ignore files.

Writes three trees under --out and runs `vorlix report` and `vorlix check` on
each three ways (from the tree, from another folder with the tree as
argument, from `/`) under /usr/bin/time, printing the processor time (user +
system) and the peak resident set size of every run:

  nest   LEVELS nested folders (2,000 unless --levels), each holding one .py
         file and a .ignore of 300 distinct patterns of many stars and one
         literal tail, `*a*a*a*a*a*a*a*a*b<level>_<j>`;
  wide   one .ignore of 4 MiB (349,509 patterns `*z<8 digits>*`) beside
         2,000 .py files;
  bare   one .ignore of 4 MiB of patterns with no literal at all (random
         runs of `?`, `*` and character classes) beside 2,000 .py files of
         random names (--files): the costliest kind of rules, whose
         readings of a name are many and seldom alike;
  long   a git checkout of 2,000 .py files in 20 folders whose .gitignore
         holds one anchored rule of --rule-mib MiB (4 by default),
         `/*a*a*a…*b`;
  deep   20 nested folders in a git checkout, each holding one .py file
         and a .gitignore of one rule of --rule-mib MiB (1 by default),
         anchored (`/*a*a…`) in the even folders, of names (`*a*a…`) in
         the odd ones;
  miss   one .ignore of 4 MiB of rules of `?`, `*` and classes, each with
         a class of letters a to f or of digits, beside 10,000 .py files
         (--files) half of whose names hold none: no rule matches those,
         so every rule is read for them;
  q      one .ignore of 1 MiB of short rules that each hold `[q]` among
         letters of many scripts, `?` and `*`, beside 20,000 .py files
         (--files) named in those scripts, half of them holding no `q`:
         the names that match no rule read every rule.

    bench/walker/hostile_ignores.py --out /tmp/hostile --vorlix build/cli/vorlix
    bench/walker/hostile_ignores.py --out /tmp/hostile --only nest --levels 1000
    bench/walker/hostile_ignores.py --out /tmp/hostile --only bare --files 40000
    bench/walker/hostile_ignores.py --out /tmp/hostile --only deep --rule-mib 4

--from picks some of the three ways (tree, other, slash) and --command one
of report and check.

With --plugins python the runs analyse the .py files too (the trees hold no
marker of a Python project, and the runs otherwise only walk them).

--depths 1000,2000,4000,6000 instead times `vorlix report` on nests of those
depths (a .py file and a .ignore of --patterns patterns in every folder), to
show how the time grows with the bytes of the paths: a nest of depth D holds
about D * D / 2 path bytes.

The nests are made and removed folder by folder from the folder above, since
their paths soon pass what the system takes in one call.
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

NEST_PATTERNS = 300
WIDE_FILES = 2000
WIDE_BYTES = 4 * 1024 * 1024


def nest_ignore(level, patterns):
    return "".join(f"*a*a*a*a*a*a*a*a*b{level}_{j}\n" for j in range(patterns))


def make_nest(root, levels, patterns):
    """LEVELS folders named d, each in the one before, each with a .py file
    and a .ignore; returns the number of folders made."""
    os.makedirs(root)
    at = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
    made = 0
    try:
        for level in range(levels):
            for name, text in ((f"m{level}.py", "x = 1\n"), (".ignore", nest_ignore(level, patterns))):
                fd = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644, dir_fd=at)
                os.write(fd, text.encode())
                os.close(fd)
            if level + 1 == levels:
                break
            os.mkdir("d", dir_fd=at)
            below = os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=at)
            os.close(at)
            at = below
            made += 1
    finally:
        os.close(at)
    return made + 1


def remove_nest(root):
    """Removes a nest from its deepest folder up, each from the one above."""
    way = [os.open(root, os.O_RDONLY | os.O_DIRECTORY)]
    while True:
        try:
            way.append(os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=way[-1]))
        except FileNotFoundError:
            break
    for i in range(len(way) - 1, -1, -1):
        for name in os.listdir(way[i]):
            if name != "d":
                os.unlink(name, dir_fd=way[i])
        os.close(way[i])
        if i > 0:
            os.rmdir("d", dir_fd=way[i - 1])
    shutil.rmtree(root)


def make_wide(root):
    os.makedirs(root)
    lines = []
    size = 0
    i = 1
    while True:
        line = f"*z{i:08d}*\n"
        if size + len(line) > WIDE_BYTES:
            break
        lines.append(line)
        size += len(line)
        i += 1
    with open(os.path.join(root, ".ignore"), "w") as f:
        f.write("".join(lines))
    for k in range(WIDE_FILES):
        with open(os.path.join(root, f"file_{k}.py"), "w") as f:
            f.write("x = 1\n")
    return len(lines)


def make_bare(root, files):
    rng = random.Random(7)
    tokens = ["?", "*", "[ab]", "[!a]", "[a-f]", "[[:digit:]]", "[!x]", "[0-9a]", "[c-e]", "[!.]"]
    os.makedirs(root)
    lines = []
    size = 0
    while True:
        line = "".join(rng.choice(tokens) for _ in range(rng.randint(2, 8))) + "\n"
        if size + len(line) > WIDE_BYTES:
            break
        lines.append(line)
        size += len(line)
    with open(os.path.join(root, ".ignore"), "w") as f:
        f.write("".join(lines))
    letters = "abcdefghijklmnopqrstuvwxyz0123456789_"
    for k in range(files):
        name = "".join(rng.choice(letters) for _ in range(rng.randint(4, 16)))
        with open(os.path.join(root, f"{name}_{k}.py"), "w") as f:
            f.write("x = 1\n")
    return len(lines)


# Letters of many scripts (Latin, Greek, Cyrillic, Hebrew, Arabic,
# Devanagari, Thai, Georgian, Hangul, kana, Han, Ethiopic), q apart.
SCRIPT_LETTERS = ("abcdefghijklmnoprstuvwxyz" "αβγδεζηθλμπσω" "бвгджзиклмнпрстуфя" "אבגדהוזחט"
                  "ابتثجحخدذر" "कखगघचछजझ" "กขคงจฉชซ" "აბგდევზთ" "가나다라마바사아" "あいうえおかきく"
                  "アイウエオカキク" "中文字山水火木金" "ሀለሐመሠረሰ")


def git_init(root):
    subprocess.run(["git", "init", "-q", root], check=True)


def long_rule(mib, anchored):
    """A rule of `mib` MiB that matches no name: `*a` repeated, then `*b`."""
    body = "*a" * ((mib * 1024 * 1024) // 2 - 2) + "*b"
    return ("/" if anchored else "") + body + "\n"


def make_long(root, mib):
    os.makedirs(root)
    git_init(root)
    with open(os.path.join(root, ".gitignore"), "w") as f:
        f.write(long_rule(mib, True))
    for folder in range(20):
        os.makedirs(os.path.join(root, f"pkg{folder}"))
        for k in range(WIDE_FILES // 20):
            with open(os.path.join(root, f"pkg{folder}", f"mod_{k}.py"), "w") as f:
                f.write("x = 1\n")


def make_deep(root, mib):
    os.makedirs(root)
    git_init(root)
    at = root
    for level in range(20):
        with open(os.path.join(at, ".gitignore"), "w") as f:
            f.write(long_rule(mib, level % 2 == 0))
        with open(os.path.join(at, f"m{level}.py"), "w") as f:
            f.write("x = 1\n")
        at = os.path.join(at, "d")
        os.makedirs(at)


def make_miss(root, files):
    rng = random.Random(5)
    os.makedirs(root)
    free = ["?", "*", "[!x]", "[!.]"]
    needing = ["[a-f]", "[ab]", "[c-e]", "[[:digit:]]", "[0-9a]", "[!a-z.]"]
    lines = []
    size = 0
    while size < WIDE_BYTES:
        parts = [rng.choice(free) for _ in range(rng.randint(1, 6))]
        parts.insert(rng.randint(0, len(parts)), rng.choice(needing))
        line = "".join(parts) + "\n"
        if size + len(line) > WIDE_BYTES:
            break
        lines.append(line)
        size += len(line)
    with open(os.path.join(root, ".ignore"), "w") as f:
        f.write("".join(lines))
    for k in range(files):
        letters = "ghijklmnopqrstuvwxyz" if k % 2 else "abcdefghijklmnopqrstuvwxyz0123456789"
        name = "".join(rng.choice(letters) for _ in range(rng.randint(4, 16)))
        with open(os.path.join(root, f"{name}{'' if k % 2 else k}.py"), "w") as f:
            f.write("x = 1\n")
    return len(lines)


def make_q(root, files):
    rng = random.Random(11)
    os.makedirs(root)
    def token():
        roll = rng.random()
        return "*" if roll < 0.35 else "?" if roll < 0.45 else rng.choice(SCRIPT_LETTERS)

    lines = []
    size = 0
    while size < 1024 * 1024:
        parts = [token() for _ in range(rng.randint(2, 5))]
        parts.insert(rng.randint(0, len(parts)), "[q]")
        line = "".join(parts) + "\n"
        lines.append(line)
        size += len(line.encode())
    with open(os.path.join(root, ".ignore"), "w") as f:
        f.write("".join(lines))
    for k in range(files):
        name = [rng.choice(SCRIPT_LETTERS) for _ in range(rng.randint(3, 10))]
        if k % 2:
            name.insert(rng.randint(0, len(name)), "q")
        with open(os.path.join(root, "".join(name) + f"_{k}.py"), "w") as f:
            f.write("x = 1\n")
    return len(lines)


def timed(argv, cwd):
    """(exit status, processor seconds, peak MiB) of one run."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as out:
        cmd = ["/usr/bin/time", "-f", "%U %S %M", "-o", out.name] + argv
        run = subprocess.run(cmd, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        fields = out.read().split()
    user, system, kib = float(fields[-3]), float(fields[-2]), int(fields[-1])
    return run.returncode, user + system, kib / 1024.0, run.stderr.decode(errors="replace")


def run_three_ways(vorlix, tree, scratch, label, extra, ways, commands):
    vorlix = os.path.abspath(vorlix)
    elsewhere = os.path.join(scratch, "elsewhere")
    os.makedirs(elsewhere, exist_ok=True)
    for command in commands:
        for key, where, cwd, arg in (("tree", "in the tree", tree, "."), ("other", "from another folder", elsewhere, tree),
                                     ("slash", "from /", "/", tree)):
            if key not in ways:
                continue
            argv = [vorlix, command, arg] + extra
            if command == "report":
                argv += ["--output.json.path", os.path.join(scratch, "out.json"),
                         "--output.html.path", os.path.join(scratch, "out.html")]
            status, cpu, mib, err = timed(argv, cwd)
            print(f"{label:6} {command:7} {where:20} {cpu:8.2f} s  {mib:8.1f} MiB  exit {status}", flush=True)
            if status not in (0, 1):
                print("   " + err.strip().replace("\n", "\n   ")[:2000], flush=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", required=True, help="scratch folder (made, and emptied at the end)")
    ap.add_argument("--vorlix", required=True)
    ap.add_argument("--only", choices=("nest", "wide", "bare", "long", "deep", "miss", "q"))
    ap.add_argument("--files", type=int, help="files of the bare (2,000), miss (10,000) and q (20,000) trees")
    ap.add_argument("--rule-mib", type=int, help="MiB of the rule of the long (4) and deep (1) trees")
    ap.add_argument("--from", dest="ways", default="tree,other,slash", help="some of tree,other,slash")
    ap.add_argument("--command", choices=("report", "check"), help="only this command")
    ap.add_argument("--plugins", help="passed on to vorlix (--plugins)")
    ap.add_argument("--levels", type=int, default=2000)
    ap.add_argument("--patterns", type=int, default=NEST_PATTERNS)
    ap.add_argument("--depths", help="comma-separated nest depths to time `vorlix report` on")
    ap.add_argument("--keep", action="store_true", help="leave the trees in place")
    args = ap.parse_args()

    os.makedirs(args.out, exist_ok=True)
    ways = args.ways.split(",")
    commands = (args.command,) if args.command else ("report", "check")
    extra = ["--plugins", args.plugins] if args.plugins else []
    if args.depths:
        for depth in (int(d) for d in args.depths.split(",")):
            tree = os.path.join(args.out, f"nest{depth}")
            make_nest(tree, depth, args.patterns)
            path_bytes = sum(len("d/") * level + len(f"m{level}.py") for level in range(depth))
            status, cpu, mib, _ = timed(
                [os.path.abspath(args.vorlix), "report", tree, "--output.json.path", os.path.join(args.out, "out.json"),
                 "--output.html.path", os.path.join(args.out, "out.html")] + extra, args.out)
            print(f"depth {depth:6}  {path_bytes / 1e6:7.1f} MB of paths  {cpu:8.2f} s  "
                  f"{cpu * 1e9 / path_bytes:7.1f} ns/path byte  {mib:8.1f} MiB  exit {status}", flush=True)
            if not args.keep:
                remove_nest(tree)
        return 0

    if args.only in (None, "nest"):
        tree = os.path.join(args.out, "nest")
        if not os.path.exists(tree):
            make_nest(tree, args.levels, args.patterns)
        run_three_ways(args.vorlix, tree, args.out, "nest", extra, ways, commands)
        if not args.keep:
            remove_nest(tree)
    shapes = (("wide", make_wide), ("bare", lambda root: make_bare(root, args.files or WIDE_FILES)),
              ("long", lambda root: make_long(root, args.rule_mib or 4)),
              ("deep", lambda root: make_deep(root, args.rule_mib or 1)),
              ("miss", lambda root: make_miss(root, args.files or 10000)),
              ("q", lambda root: make_q(root, args.files or 20000)))
    for label, make in shapes:
        if args.only not in (None, label):
            continue
        tree = os.path.join(args.out, label)
        if not os.path.exists(tree):
            make(tree)
        run_three_ways(args.vorlix, tree, args.out, label, extra, ways, commands)
        if not args.keep:
            shutil.rmtree(tree)
    return 0


if __name__ == "__main__":
    sys.exit(main())
