#!/usr/bin/env python3
"""Compares the file graph of `vorlix report` for JavaScript or TypeScript
with dependency-cruiser's on one project. Run by hand, never by CTest:

    tests/tools/depcruise_compare.py PROJECT {js|ts} [VORLIX]

VORLIX defaults to build/cli/vorlix. dependency-cruiser comes from the test
manifest beside this script (`scripts/setup --test`). From the project
directory it runs

    depcruise --no-config --ts-pre-compilation-deps [--ts-config tsconfig.json]
              -X node_modules -T json <source root>

and compares, over the files vorlix kept (test files, generated files and
files outside the source root set aside), the resolved file-to-file edges
and the external packages each file names (dependency-cruiser's `module`
reduced to its package name). Dynamic imports are set aside. Prints both
tools' wall times, the agreement, and every difference."""

import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))


def package_of(module):
    if module.startswith("@") and "/" in module:
        scope, rest = module.split("/", 1)
        return scope + "/" + rest.split("/", 1)[0]
    return module.split("/", 1)[0]


def run_vorlix(binary, project, lang):
    args = [binary, "report", project, "--plugins", lang, "--output.json.path", "-", "--git.branch", "x",
            "--git.commit", "000000000000", "--git.dirty-files", "0"]
    start = time.monotonic()
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    seconds = time.monotonic() - start
    graph = json.loads(out)["languages"][lang]["graphs"]["files"]
    local = lambda node_id: node_id.split("/", 1)[1] if node_id.startswith("{") else node_id
    files = {local(n["id"]) for n in graph["nodes"] if n["kind"] == "file"}
    edges, externals = set(), set()
    for e in graph["edges"]:
        source, target = local(e["source"]), local(e["target"])
        if target.startswith("ext:"):
            externals.add((source, target[4:]))
        else:
            edges.add((source, target))
    return seconds, files, edges, externals


def run_depcruise(project, files):
    binary = os.path.join(HERE, "node_modules", ".bin", "depcruise")
    if not os.path.exists(binary):
        sys.exit("dependency-cruiser is not installed: run scripts/setup --test")
    source_root = "src" if os.path.isdir(os.path.join(project, "src")) else "."
    args = [binary, "--no-config", "--ts-pre-compilation-deps"]
    if os.path.exists(os.path.join(project, "tsconfig.json")):
        args += ["--ts-config", "tsconfig.json"]
    args += ["-X", "node_modules", "-T", "json", source_root]
    start = time.monotonic()
    out = subprocess.run(args, cwd=project, check=True, capture_output=True, text=True).stdout
    seconds = time.monotonic() - start
    edges, externals, elsewhere = set(), set(), set()
    for module in json.loads(out)["modules"]:
        source = os.path.normpath(module["source"])
        if source not in files:
            continue
        for dep in module["dependencies"]:
            types = dep.get("dependencyTypes", [])
            if dep.get("dynamic") or "dynamic-import" in types:
                continue
            resolved = os.path.normpath(dep.get("resolved", ""))
            if resolved == source:
                continue  # the pipeline drops a file's edge to itself
            if resolved in files and not dep.get("couldNotResolve"):
                edges.add((source, resolved))
            elif dep.get("resolved") and not dep.get("couldNotResolve") and not dep.get("coreModule") \
                    and os.path.exists(os.path.join(project, resolved)):
                elsewhere.add((source, resolved))
            elif not dep["module"].startswith((".", "/", "@/")) and "://" not in dep["module"]:
                externals.add((source, package_of(dep["module"])))
    return seconds, edges, externals, elsewhere


def report(what, ours, theirs):
    both = ours & theirs
    total = len(ours | theirs)
    print(f"{what}: vorlix {len(ours)}, dependency-cruiser {len(theirs)}, agreeing {len(both)}"
          f" ({100.0 * len(both) / total if total else 100.0:.1f}% of {total})")
    for item in sorted(ours - theirs):
        print(f"  only vorlix:             {item}")
    for item in sorted(theirs - ours):
        print(f"  only dependency-cruiser: {item}")
    return ours == theirs


def main():
    if len(sys.argv) < 3 or sys.argv[2] not in ("js", "ts"):
        sys.exit(__doc__)
    project = os.path.abspath(sys.argv[1])
    lang = sys.argv[2]
    binary = sys.argv[3] if len(sys.argv) > 3 else os.path.join(REPO, "build", "cli", "vorlix")
    v_seconds, files, v_edges, v_ext = run_vorlix(binary, project, lang)
    d_seconds, d_edges, d_ext, d_elsewhere = run_depcruise(project, files)
    print(f"{project} ({lang}): {len(files)} files; vorlix {v_seconds:.2f} s, dependency-cruiser {d_seconds:.2f} s")
    same = report("file edges", v_edges, d_edges)
    same = report("external packages per file", v_ext, d_ext) and same
    if d_elsewhere:
        print(f"set aside: {len(d_elsewhere)} dependency-cruiser edges to files vorlix does not keep"
              " (another language's extension, a test or generated file, outside the source root):")
        for item in sorted(d_elsewhere):
            print(f"  {item}")
    packages = lambda pairs: {p for _, p in pairs}
    report("external packages", packages(v_ext), packages(d_ext))
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
