#!/usr/bin/env python3
"""Time and peak memory of the gate against the size of what it is handed.

Two shapes, each written into --out and run with /usr/bin/time -v from a
folder of its own (neither the tree nor the baseline's):

baseline: a small Python tree, and a JSON baseline snapshot of N files and
  N/2 two-file cycles (--no-cycles: none), made from the snapshot of that
  tree with its files level replaced (--bad-last: its last file's `sloc`
  null, so that it is refused only once all the rest is read). `vorlix check TREE --baseline BASE`.

findings: a tree of F small Python files and a vorlix.toml of R check rules
  that hold on every file (R x F findings). `vorlix check TREE
  --output-format FORMAT` and `vorlix report TREE --output.FORMAT.path`
  (sarif, codequality; check alone for json, human, prompt and github).

Each run prints the size, the wall and processor time (user + system), the
peak resident set size, the exit status and a digest of what it printed
(standard output, or the artifact), so that two builds can be compared:

    bench/check/gate_inputs.py --out /tmp/g --vorlix build/cli/vorlix \
        --base /work/before/vorlix baseline --files 100000,200000
    bench/check/gate_inputs.py --out /tmp/g --vorlix build/cli/vorlix \
        findings --rules 500,1000,2000 --tree-files 200 --formats sarif
"""

import argparse
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def small_tree(folder, files):
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    write(os.path.join(folder, "pyproject.toml"), '[project]\nname = "gate"\n')
    for i in range(files):
        write(os.path.join(folder, "pkg", f"m{i:05}.py"), f"def f{i}(x):\n    return x + {i}\n")


def timed(vorlix, args, cwd):
    """Runs vorlix; returns (wall s, cpu s, peak MB, status, stdout digest, stderr)."""
    proc = subprocess.run(["/usr/bin/time", "-v", vorlix] + args, cwd=cwd, capture_output=True)
    err = proc.stderr.decode(errors="replace")

    def field(name):
        m = re.search(r"^\s*" + re.escape(name) + r": (.*)$", err, re.M)
        return m.group(1).strip() if m else "0"

    wall = field("Elapsed (wall clock) time (h:mm:ss or m:ss)")
    parts = [float(p) for p in wall.split(":")]
    seconds = sum(p * 60 ** (len(parts) - 1 - i) for i, p in enumerate(parts))
    cpu = float(field("User time (seconds)")) + float(field("System time (seconds)"))
    peak = int(field("Maximum resident set size (kbytes)")) / 1024
    status = int(field("Exit status"))
    own = "\n".join(line for line in err.splitlines() if not line.startswith("\t") and "Command being timed" not in line)
    return seconds, cpu, peak, status, hashlib.sha256(proc.stdout).hexdigest()[:12], own


def log_digest(err):
    """A digest of the log without its clock: the time stamps and the closing line's seconds."""
    text = re.sub(r"^\[[0-9:.]+\] ", "", err, flags=re.M)
    text = re.sub(r" — [0-9.]+s$", "", text, flags=re.M)
    return hashlib.sha256(text.encode()).hexdigest()[:8]


def template_snapshot(vorlix, work):
    tree = os.path.join(work, "template")
    small_tree(tree, 2)
    out = os.path.join(work, "template.json")
    subprocess.run([vorlix, "report", tree, "--output.json.path", out, "--config", "output.html.enabled=false"],
                   check=True, capture_output=True, cwd=work)
    with open(out) as f:
        return json.load(f)


def baseline_snapshot(template, target, files, cycles, bad_last=False):
    snapshot = json.loads(json.dumps(template))
    snapshot["target"] = target
    level = snapshot["languages"]["python"]["graphs"]["files"]
    nodes, edges, groups = [], [], []
    for i in range(files):
        node = {"id": f"{{target}}/pkg/d{i // 1000:04}/m{i:07}.py", "kind": "file", "name": f"m{i:07}.py",
                "sloc": 2 + i % 40, "loc": 3 + i % 40, "hk": i % 7, "fan_in": 1, "fan_out": 1}
        nodes.append(node)
    for i in range(0, files - 1, 2):
        a, b = nodes[i]["id"], nodes[i + 1]["id"]
        edges.append({"kind": "uses", "line": 1, "source": a, "target": b})
        if cycles:
            edges.append({"kind": "uses", "line": 1, "source": b, "target": a})
            nodes[i]["cycle"] = nodes[i + 1]["cycle"] = "mutual"
            groups.append({"kind": "mutual", "nodes": [a, b]})
    edges.sort(key=lambda e: (e["source"], e["target"], e["kind"]))
    if bad_last and nodes:
        nodes[-1]["sloc"] = None
    level["nodes"], level["edges"], level["cycles"] = nodes, edges, groups
    return snapshot


def run_baseline(args, vorlix_builds):
    work = os.path.join(args.out, "baseline")
    os.makedirs(work, exist_ok=True)
    template = template_snapshot(vorlix_builds[0][1], work)
    tree = os.path.join(work, "tree")
    small_tree(tree, 4)
    elsewhere = os.path.join(work, "elsewhere")
    os.makedirs(elsewhere, exist_ok=True)
    rules = ["--config", "plugins.base.rules.cycles.mutual=true", "--config", "plugins.base.rules.thresholds.file.sloc=30"]
    print(f"{'files':>9} {'cycles':>7} {'MB':>7}  {'build':<8} {'wall s':>7} {'cpu s':>7} {'peak MB':>8} {'exit':>4}  output")
    for files in args.files:
        cycles = 0 if args.no_cycles else files // 2
        path = os.path.join(work, f"base-{files}-{cycles}.json")
        with open(path, "w") as f:
            json.dump(baseline_snapshot(template, tree, files, cycles > 0, args.bad_last), f, indent=2)
        size = os.path.getsize(path) / 2**20
        for name, vorlix in vorlix_builds:
            wall, cpu, peak, status, digest, err = timed(vorlix, ["check", tree, "--baseline", path] + rules, elsewhere)
            print(f"{files:>9} {cycles:>7} {size:>7.1f}  {name:<8} {wall:>7.2f} {cpu:>7.2f} {peak:>8.0f} {status:>4}  "
                  f"{digest} {log_digest(err)}")
        if not args.keep:
            os.remove(path)


def run_findings(args, vorlix_builds):
    work = os.path.join(args.out, "findings")
    tree = os.path.join(work, "tree")
    small_tree(tree, args.tree_files)
    elsewhere = os.path.join(work, "elsewhere")
    os.makedirs(elsewhere, exist_ok=True)
    print(f"{'rules':>6} {'findings':>9} {'command':<18} {'build':<8} {'wall s':>7} {'cpu s':>7} {'peak MB':>8} "
          f"{'exit':>4}  {'out MB':>7} output")
    for rules in args.rules:
        lines = ['version = "5.0"\n']
        for r in range(rules):
            lines.append(f'[plugins.base.rules.checks.r{r:05}]\nwhen = "sloc > 0"\n'
                         f'message = "{{path}} holds {{sloc}} lines (rule {r})"\n')
        write(os.path.join(tree, "vorlix.toml"), "".join(lines))
        for fmt in args.formats:
            commands = [("check " + fmt, ["check", tree, "--output-format", fmt], None)]
            if fmt in ("sarif", "codequality"):
                out = os.path.join(elsewhere, "out." + fmt)
                commands.append(("report " + fmt, ["report", tree, f"--output.{fmt}.path", out, "--config",
                                                   "output.json.enabled=false", "--config",
                                                   "output.html.enabled=false"], out))
            for label, command, artifact in commands:
                for name, vorlix in vorlix_builds:
                    wall, cpu, peak, status, digest, _ = timed(vorlix, command, elsewhere)
                    size = 0.0
                    if artifact:
                        with open(artifact, "rb") as f:
                            data = f.read()
                        digest, size = hashlib.sha256(data).hexdigest()[:12], len(data) / 2**20
                        os.remove(artifact)
                    print(f"{rules:>6} {rules * args.tree_files:>9} {label:<18} {name:<8} {wall:>7.2f} {cpu:>7.2f} "
                          f"{peak:>8.0f} {status:>4}  {size:>7.1f} {digest}")


def counts(text):
    return [int(x) for x in text.split(",")]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True, help="folder for the trees and baselines")
    parser.add_argument("--vorlix", required=True, help="the build to measure")
    parser.add_argument("--base", help="another build, measured beside it")
    parser.add_argument("--keep", action="store_true", help="keep the baselines written")
    sub = parser.add_subparsers(dest="shape", required=True)
    b = sub.add_parser("baseline")
    b.add_argument("--files", type=counts, default=[25000, 50000, 100000])
    b.add_argument("--no-cycles", action="store_true")
    b.add_argument("--bad-last", action="store_true", help="the last file's sloc is null: no such baseline decodes")
    f = sub.add_parser("findings")
    f.add_argument("--rules", type=counts, default=[250, 500, 1000])
    f.add_argument("--tree-files", type=int, default=200)
    f.add_argument("--formats", type=lambda t: t.split(","), default=["sarif", "codequality", "json"])
    args = parser.parse_args()
    builds = [("this", os.path.abspath(args.vorlix))]
    if args.base:
        builds.append(("base", os.path.abspath(args.base)))
    os.makedirs(args.out, exist_ok=True)
    args.out = os.path.abspath(args.out)
    (run_baseline if args.shape == "baseline" else run_findings)(args, builds)


if __name__ == "__main__":
    sys.exit(main())
