#!/usr/bin/env python3
"""Peak memory of `vorlix report` and `vorlix check` on a package's fan-out.

Writes a tree of two packages: `a`, of N small files, and `b`, of N files
each of which imports `a`. The file graph links each file to each file of
the package it imports, so the tree holds N x N edges (9 million for the
default N of 3,000). With --vorlix, runs `vorlix report` (the default
artifacts: the JSON snapshot and the page) and `vorlix check` on it under
/usr/bin/time -v, from the tree, from another folder and from `/`, and
prints for each run the peak resident set size, the wall time, the
processor time (user + system) and the size of every artifact written.
With --check-rule, a check rule that reads each node's `deps` and `rdeps`
lists is added to both commands.

    bench/memory/package_fan_out.py --out /tmp/fan --vorlix build/cli/vorlix
    bench/memory/package_fan_out.py --out /tmp/fan --lang csharp --files 4500

Go: a module whose package `b` imports package `a` (`import "fan.test/m/a"`).
C#: the files of `a` declare one namespace, those of `b` hold a `using` of
it. The artifacts each run writes (under `.vorlix/` of the folder it runs
from) are measured and removed.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

MODULE = "fan.test/m"
NAMESPACE = "Fan.Core"


def go_files(n):
    yield "go.mod", f"module {MODULE}\n\ngo 1.21\n"
    for i in range(n):
        yield f"a/a{i:05}.go", f"package a\n\nconst A{i} = {i}\n"
    for i in range(n):
        yield f"b/b{i:05}.go", f'package b\n\nimport "{MODULE}/a"\n\nconst B{i} = a.A{i}\n'


def csharp_files(n):
    for i in range(n):
        yield f"a/A{i:05}.cs", f"namespace {NAMESPACE};\n\nclass A{i} {{ }}\n"
    for i in range(n):
        yield f"b/B{i:05}.cs", f"using {NAMESPACE};\n\nnamespace Fan.Use;\n\nclass B{i} : A{i} {{ }}\n"


LANGUAGES = {"go": ("go", go_files), "csharp": ("csharp", csharp_files)}


def write_tree(out, lang, n):
    folder = os.path.join(out, f"{lang}-{n}x{n}")
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    size = 0
    for rel, text in LANGUAGES[lang][1](n):
        path = os.path.join(folder, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        size += len(text.encode())
    return folder, size


def artifacts_in(folder):
    found = set()
    for base, _, names in os.walk(folder):
        found.update(os.path.join(base, name) for name in names)
    return found


# A check rule that binds every node's lists of dependencies and dependants
# (and holds for none of them), for --check-rule.
CHECK_RULE = ['--config', 'plugins.base.rules.checks.fan.when="size(deps) > 0 && size(rdeps) > 0"',
              '--config', 'plugins.base.rules.checks.fan.message="{path} both depends and is depended on"']


def run_once(vorlix, command, plugin, tree, cwd, extra=()):
    """Runs one command from `cwd`; its peak memory, wall time, status and
    the artifacts it wrote (paths and sizes), which are then removed."""
    out_dir = os.path.join(cwd, ".vorlix")
    existed = os.path.isdir(out_dir)
    before = artifacts_in(out_dir) if existed else set()
    args = ["/usr/bin/time", "-v", vorlix, command, tree, "--plugins", plugin,
            "--git.branch", "b", "--git.commit", "c", "--git.dirty-files", "0", *extra]
    run = subprocess.run(args, capture_output=True, text=True, cwd=cwd)
    peak = re.search(r"Maximum resident set size \(kbytes\): (\d+)", run.stderr)
    wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (\S+)", run.stderr)
    status = re.search(r"Exit status: (\d+)", run.stderr)
    cpu = [re.search(rf"{kind} time \(seconds\): ([\d.]+)", run.stderr) for kind in ("User", "System")]
    written = []
    if os.path.isdir(out_dir):
        for path in sorted(artifacts_in(out_dir) - before):
            if os.path.basename(path).startswith("."):
                continue
            written.append((os.path.splitext(path)[1], os.path.getsize(path)))
            os.remove(path)
        if not existed:
            shutil.rmtree(out_dir, ignore_errors=True)
    errors = [line.split("] ", 1)[-1] for line in run.stderr.splitlines() if "error" in line][:1]
    return {
        "peak_kib": int(peak.group(1)) if peak else None,
        "wall": wall.group(1) if wall else "?",
        "cpu": "%.1f s" % sum(float(m.group(1)) for m in cpu) if all(cpu) else "?",
        "status": int(status.group(1)) if status else None,
        "written": written,
        "note": errors[0][:100] if errors else "",
    }


def shown_bytes(n):
    return "%.2f GB" % (n / 1e9) if n >= 1e9 else "%.1f MB" % (n / 1e6)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True, help="folder to write the tree into")
    parser.add_argument("--lang", choices=sorted(LANGUAGES), default="go")
    parser.add_argument("--files", type=int, default=3000, help="files of each package (default 3000)")
    parser.add_argument("--vorlix", help="the program to measure; without it the tree is only written")
    parser.add_argument("--from", dest="places", action="append", choices=["tree", "other", "root"],
                        help="where to run from (repeatable; all three by default)")
    parser.add_argument("--command", dest="commands", action="append", choices=["report", "check"],
                        help="the commands to run (repeatable; both by default)")
    parser.add_argument("--check-rule", action="store_true",
                        help="add a check rule that reads every node's deps and rdeps lists")
    args = parser.parse_args()

    tree, size = write_tree(os.path.abspath(args.out), args.lang, args.files)
    print(f"{tree}: {2 * args.files} files, {size / 1e3:.0f} KB of source, "
          f"{args.files * args.files:,} file edges", flush=True)
    if not args.vorlix:
        return 0
    vorlix = os.path.abspath(args.vorlix)
    plugin = LANGUAGES[args.lang][0]
    other = tempfile.mkdtemp(prefix="vorlix-fan-out-")
    places = {"tree": (tree, "."), "other": (other, tree), "root": ("/", tree)}
    try:
        for place in args.places or ["tree", "other", "root"]:
            cwd, target = places[place]
            for command in args.commands or ["report", "check"]:
                r = run_once(vorlix, command, plugin, target, cwd, CHECK_RULE if args.check_rule else ())
                peak = "?" if r["peak_kib"] is None else shown_bytes(r["peak_kib"] * 1024)
                sizes = ", ".join(f"{ext or 'file'} {shown_bytes(n)}" for ext, n in r["written"]) or "-"
                print(f"{command:<6} from {place:<5}  peak {peak:>8}  wall {r['wall']:>8}  cpu {r['cpu']:>7}  "
                      f"status {r['status']}  {sizes}  {r['note']}", flush=True)
    finally:
        shutil.rmtree(other, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
