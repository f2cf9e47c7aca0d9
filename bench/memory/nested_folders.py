#!/usr/bin/env python3
"""Time and peak memory of `vorlix report` on trees of folders nested deep.

Writes, for each language and depth, a tree of that many folders, each named
"d" and held in the one before, with one small source file in every folder
(and the language's marker at the top); each source names the module of the
folder above it, as a tree whose every level is a package would. The paths
soon pass what the system takes in one call (PATH_MAX): the trees are made
and removed folder by folder, from the folder above.

    bench/memory/nested_folders.py --out /tmp/nests --vorlix build/cli/vorlix
    bench/memory/nested_folders.py --out /tmp/nests --vorlix build/cli/vorlix \\
        --only python --depths 1000,2000,4000 --from root,other,slash

For each tree and way of running it (from the tree, `.` as argument; from
another folder, the tree as argument; from `/`, the tree as argument) it
prints the processor time (user and system), the peak resident memory, the
parse stage's time (the walk, reading and parsing every file and resolving
its imports) and the processor time per megabyte of the tree's paths (the
bytes of every file's path below the top, some 36 MB at 6,000
levels): a run whose time grows with the bytes of its paths keeps that last
figure level from one depth to the next, one that grows with their square
sees it double when the depth does. `tsconfig` is a TypeScript nest whose
every folder also holds a tsconfig.json that extends its parent's;
`csharp-dotted` a C# nest whose namespaces are named after the folders
(Nest.D.D.D), whose sources grow with the depth as their paths do.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import time

FOLDER = "d"


def js_source(level):
    return ("import up from '../m.js';\n" if level else "") + "export default function f() { return 1; }\n"


def ts_source(level):
    return ("import { f as up } from '../m';\n" if level else "") + "export function f(): number { return 1; }\n"


def python_source(level):
    return ("from .. import m\n" if level else "") + "import os\n\n\ndef f():\n    return os.sep\n"


def go_source(level):
    parent = "/".join(["example.com/nest"] + [FOLDER] * (level - 1))
    imports = '\t"fmt"\n' + (f'\t"{parent}"\n' if level else "")
    return f"package {FOLDER if level else 'nest'}\n\nimport (\n{imports})\n\nfunc F() {{ fmt.Println() }}\n"


def csharp_source(level):
    using = f"using N{level - 1};\n" if level else "using System;\n"
    return using + f"namespace N{level}\n{{\n    class C {{ int M() {{ return 1; }} }}\n}}\n"


def csharp_dotted_source(level):
    """Namespaces named after the folders, as C# projects name them: the
    source grows with the depth, as its path does."""
    using = f"using Nest{'.D' * (level - 1)};\n" if level else "using System;\n"
    return using + f"namespace Nest{'.D' * level}\n{{\n    class C {{ int M() {{ return 1; }} }}\n}}\n"


def c_source(header):
    def source(level):
        return ("#include \"../m.%s\"\n" % header if level else "") + "#include <stdio.h>\nint f(void) { return 1; }\n"
    return source


def md_source(level):
    return "# Level %d\n\n" % level + ("[up](../README.md)\n" if level else "")


def rust_module(level):
    return "pub mod d;\n\npub fn f() -> u32 { 1 }\n"


# name: (plugin, {file name: text of level}, {marker at the top: text})
LANGUAGES = {
    "javascript": ("js", {"m.js": js_source}, {"package.json": '{"name": "nest"}\n'}),
    "typescript": ("ts", {"m.ts": ts_source}, {"tsconfig.json": "{}\n"}),
    "tsconfig": ("ts", {"m.ts": ts_source, "tsconfig.json": lambda level: '{"extends": "../tsconfig.json"}\n'},
                 {"tsconfig.json": '{"compilerOptions": {"paths": {"@nest/*": ["./*"]}}}\n'}),
    "python": ("python", {"m.py": python_source}, {"pyproject.toml": '[project]\nname = "nest"\n'}),
    "go": ("go", {"m.go": go_source}, {"go.mod": "module example.com/nest\n\ngo 1.21\n"}),
    "csharp": ("csharp", {"m.cs": csharp_source}, {"nest.csproj": "<Project Sdk=\"Microsoft.NET.Sdk\" />\n"}),
    "csharp-dotted": ("csharp", {"m.cs": csharp_dotted_source},
                      {"nest.csproj": "<Project Sdk=\"Microsoft.NET.Sdk\" />\n"}),
    "c": ("c", {"m.c": c_source("h"), "m.h": lambda level: "int f(void);\n"}, {}),
    "cpp": ("cpp", {"m.cpp": c_source("hpp"), "m.hpp": lambda level: "int f();\n"}, {}),
    "markdown": ("md", {"README.md": md_source}, {}),
    "rust": ("rust", {}, {"Cargo.toml": '[package]\nname = "nest"\nversion = "0.1.0"\nedition = "2021"\n\n'
                                         '[lib]\npath = "src/lib.rs"\n'}),
}


def write_at(folder_fd, name, text):
    fd = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644, dir_fd=folder_fd)
    try:
        os.write(fd, text.encode())
    finally:
        os.close(fd)


def make_nest(top, language, depth):
    """The tree of `language` `depth` folders deep below `top`."""
    plugin, files, markers = LANGUAGES[language]
    os.makedirs(top)
    at = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
    for name, text in markers.items():
        write_at(at, name, text)
    if language == "rust":
        # The crate's modules: src/lib.rs, then src/d/mod.rs in every folder.
        os.mkdir("src", dir_fd=at)
        below = os.open("src", os.O_RDONLY | os.O_DIRECTORY, dir_fd=at)
        os.close(at)
        at = below
        write_at(at, "lib.rs", rust_module(0))
    for level in range(depth + 1):
        if level:
            os.mkdir(FOLDER, dir_fd=at)
            below = os.open(FOLDER, os.O_RDONLY | os.O_DIRECTORY, dir_fd=at)
            os.close(at)
            at = below
            if language == "rust":
                write_at(at, "mod.rs", rust_module(level) if level < depth else "pub fn f() -> u32 { 1 }\n")
        for name, text in files.items():
            write_at(at, name, text(level))
    os.close(at)


def remove_nest(top):
    """Removes a tree make_nest made: down to its deepest folder, then up,
    each folder emptied and removed from the one above it."""
    at = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
    while True:
        folders = [e.name for e in os.scandir(at) if e.is_dir(follow_symlinks=False)]
        if not folders:
            break
        below = os.open(folders[0], os.O_RDONLY | os.O_DIRECTORY, dir_fd=at)
        os.close(at)
        at = below
    while True:
        for entry in list(os.scandir(at)):
            if entry.is_dir(follow_symlinks=False):
                os.rmdir(entry.name, dir_fd=at)
            else:
                os.unlink(entry.name, dir_fd=at)
        if os.path.samestat(os.fstat(at), os.stat(top)):
            break
        above = os.open("..", os.O_RDONLY | os.O_DIRECTORY, dir_fd=at)
        os.close(at)
        at = above
    os.close(at)
    os.rmdir(top)


def path_megabytes(language, depth):
    """The bytes of the paths of the tree's files below its top, in MB."""
    _, files, markers = LANGUAGES[language]
    total = sum(len(name) for name in markers)
    prefix = len("src/") if language == "rust" else 0
    for level in range(depth + 1):
        folder = prefix + 2 * level  # "d/" a level
        total += sum(folder + len(name) for name in files)
        if language == "rust":
            total += folder + len("mod.rs")
    return total / 1e6


# The run facts that differ from run to run, set aside where snapshots are
# kept to be compared.
_RUN_FACTS = [
    (re.compile(r'^  "(command|generated_at|workspace)": "(?:[^"\\]|\\.)*"', re.M), r'  "\1": "…"'),
    (re.compile(r'^  "timings": \[\n(?:    .*\n|  \n)*?  \]', re.M), '  "timings": […]'),
]


def keep_outputs(snapshot, stderr, top, kept):
    """Writes the snapshot, its run facts set aside, and the warnings of the
    log, the tree's path written as {top}, to `kept` (.json and .log)."""
    with open(snapshot, encoding="utf-8", errors="surrogateescape") as f:
        text = f.read()
    for pattern, replacement in _RUN_FACTS:
        text = pattern.sub(replacement, text)
    with open(kept + ".json", "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write(text.replace(top, "{top}"))
    warnings = [line.split("] ", 1)[-1] for line in stderr.splitlines() if "⚠" in line or "analysed:" in line]
    with open(kept + ".log", "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write("\n".join(warnings).replace(top, "{top}") + "\n")


def run(vorlix, plugin, top, where, scratch, kept=None):
    """Runs `vorlix report` on the tree, from `where`: "root" (the tree,
    with "." as argument), "other" (another folder) or "slash" ("/"); keeps
    its snapshot and warnings at `kept` when given (keep_outputs)."""
    cwd, target = {"root": (top, "."), "other": (scratch, top), "slash": ("/", top)}[where]
    snapshot = os.path.join(scratch, "snapshot-%s.json" % where)
    page = os.path.join(scratch, "page-%s.html" % where)
    args = ["/usr/bin/time", "-v", vorlix, "report", target, "--plugins", plugin,
            "--output.json.path", snapshot, "--output.html.path", page, "--git.branch", "b", "--git.commit", "c",
            "--git.dirty-files", "0", "--git.origin", "o"]
    env = dict(os.environ, CARGO_HOME=os.environ.get("CARGO_HOME", os.path.join(scratch, "cargo-home")))
    started = time.monotonic()
    done = subprocess.run(args, capture_output=True, text=True, cwd=cwd, env=env)
    wall = time.monotonic() - started

    def figure(label, cast=float):
        found = re.search(re.escape(label) + r": ([0-9.]+)", done.stderr)
        return cast(found.group(1)) if found else None

    if kept and done.returncode == 0:
        keep_outputs(snapshot, done.stderr, top, kept)
    stages = {}
    try:
        with open(snapshot) as f:
            for timing in json.load(f).get("timings", []):
                stages[timing["stage"].split(": ")[-1]] = (timing["ms"] / 1000, timing.get("detail", ""))
    except (OSError, ValueError, KeyError):
        pass
    for written in (snapshot, page):
        if os.path.exists(written):
            os.unlink(written)
    parse, detail = stages.get("parse", (None, ""))
    nodes = detail.split(" ")[0] if detail else None
    errors = [l for l in done.stderr.splitlines() if "error" in l or "Command" in l][:1] or done.stderr.splitlines()[-1:]
    return {
        "status": done.returncode,
        "user": figure("User time (seconds)"),
        "system": figure("System time (seconds)"),
        "peak_mb": (figure("Maximum resident set size (kbytes)", int) or 0) / 1024,
        "wall": wall,
        "parse": parse,
        "nodes": nodes,
        "note": errors[0] if done.returncode else "",
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", help="folder to write the trees into (a temporary folder by default)")
    parser.add_argument("--vorlix", help="the program to measure; without it the trees are only written and kept")
    parser.add_argument("--only", action="append", default=[], help="a language to write and measure (repeatable: "
                        + ", ".join(LANGUAGES) + "; all but rust and csharp-dotted by default)")
    parser.add_argument("--depths", default="1000,2000,3000,4000,5000,6000", help="the depths, comma-separated")
    parser.add_argument("--from", dest="places", default="root",
                        help="where to run from: root, other, slash, comma-separated")
    parser.add_argument("--keep", action="store_true", help="keep the trees")
    parser.add_argument("--snapshots", help="a folder to keep each run's snapshot (run facts set aside) and "
                        "warnings in, as LANGUAGE-DEPTH-FROM.json and .log, to compare two builds")
    args = parser.parse_args()
    if args.vorlix and os.sep in args.vorlix:
        args.vorlix = os.path.abspath(args.vorlix)

    out = args.out or tempfile.mkdtemp(prefix="vorlix-nests-")
    os.makedirs(out, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="vorlix-nests-run-")
    languages = args.only or [name for name in LANGUAGES if name not in ("rust", "csharp-dotted")]
    depths = [int(d) for d in args.depths.split(",")]
    places = args.places.split(",")
    print("%-11s %6s %-5s %7s %8s %8s %8s %8s %9s %6s  %s" % (
        "language", "depth", "from", "path MB", "user s", "system s", "parse s", "peak MB", "cpu s/MB", "nodes",
        "note"), flush=True)
    for language in languages:
        for depth in depths:
            top = os.path.join(out, "%s-%d" % (language, depth))
            if os.path.exists(top):
                remove_nest(top)
            make_nest(top, language, depth)
            megabytes = path_megabytes(language, depth)
            if args.vorlix:
                for where in places:
                    kept = None
                    if args.snapshots:
                        os.makedirs(args.snapshots, exist_ok=True)
                        kept = os.path.join(args.snapshots, "%s-%d-%s" % (language, depth, where))
                    r = run(args.vorlix, LANGUAGES[language][0], top, where, scratch, kept)
                    cpu = (r["user"] or 0) + (r["system"] or 0)
                    print("%-11s %6d %-5s %7.1f %8.2f %8.2f %8s %8.0f %9.3f %6s  %s" % (
                        language, depth, where, megabytes, r["user"] or 0, r["system"] or 0,
                        "-" if r["parse"] is None else "%.2f" % r["parse"], r["peak_mb"], cpu / megabytes,
                        r["nodes"] if r["nodes"] is not None else "-",
                        r["note"] or ("" if r["status"] == 0 else "status %d" % r["status"])), flush=True)
            else:
                print(top, flush=True)
            if args.vorlix and not args.keep:
                remove_nest(top)
    if args.vorlix and not args.keep and not args.out:
        os.rmdir(out)
    os.rmdir(scratch) if not os.listdir(scratch) else None
    return 0


if __name__ == "__main__":
    sys.exit(main())
