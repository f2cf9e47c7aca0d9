#!/usr/bin/env python3
"""Compares the C# namespace scan with independent tools on a real tree.

    bench/csharp/reference.py DIR [SCAN_DUMP]

SCAN_DUMP is the csharp_scan_dump program (default:
build-bench/bench/csharp/csharp_scan_dump; build it with
`cmake --build build-bench --target csharp_scan_dump`).

Declared namespaces, per file, against universal-ctags
(`ctags -x --languages=C# --kinds-C#=n --extras=+q -R DIR`, keeping the
qualified entry of each line). ctags 5.9 does not report file-scoped
namespaces (`namespace A.B;`), so those are set aside on both sides and
checked apart against a plain pattern.

`using` directive lines, per file, against
`grep -nE '^\\s*(global\\s+)?using\\s+[A-Za-z_@]' -r --include=*.cs DIR`,
with `using var` statements set aside (`using (...)` never matches).

Prints the agreement and every difference.
"""
import collections
import os
import re
import subprocess
import sys


def run(args, cwd):
    return subprocess.run(args, cwd=cwd, check=True, capture_output=True, text=True,
                          errors="replace").stdout


def scan(tree, dump):
    namespaces = collections.defaultdict(list)
    usings = collections.defaultdict(dict)
    unread = []
    paths = set()
    for line in run([dump, "."], tree).splitlines():
        kind, path, *rest = line.split("\t")
        path = os.path.normpath(path)
        if kind == "F":
            paths.add(path)
        elif kind == "N":
            namespaces[path].append(rest[0])
        elif kind == "U":
            usings[path][int(rest[0])] = rest[1]
        else:
            unread.append(path)
    return sorted(paths), namespaces, usings, unread


def ctags_namespaces(tree):
    by_line = {}
    out = run(["ctags", "-x", "--languages=C#", "--kinds-C#=n", "--extras=+q", "-R", "."], tree)
    for line in out.splitlines():
        fields = line.split(None, 4)
        if len(fields) < 4 or fields[1] != "namespace":
            continue
        name, _, number, path = fields[:4]
        key = (os.path.normpath(path), int(number))
        # The qualified entry is the longest of the line's entries.
        if len(name) > len(by_line.get(key, "")):
            by_line[key] = name
    namespaces = collections.defaultdict(list)
    for (path, _), name in sorted(by_line.items()):
        namespaces[path].append(name)
    return namespaces


FILE_SCOPED = re.compile(r"^\ufeff?\s*namespace\s+([A-Za-z_@][\w.@]*)\s*;", re.M)


def file_scoped(tree, paths):
    found = {}
    for path in paths:
        with open(os.path.join(tree, path), encoding="utf-8", errors="replace") as f:
            names = FILE_SCOPED.findall(f.read())
        if names:
            found[path] = names
    return found


USING_VAR = re.compile(r"^\s*using\s+var\b")


def grep_usings(tree):
    out = subprocess.run(["grep", "-nE", r"^\s*(global\s+)?using\s+[A-Za-z_@]", "-r", "--include=*.cs", "."],
                         cwd=tree, capture_output=True, text=True, errors="replace").stdout
    lines = collections.defaultdict(dict)
    set_aside = 0
    for line in out.splitlines():
        path, number, text = line.split(":", 2)
        if USING_VAR.match(text):
            set_aside += 1
            continue
        lines[os.path.normpath(path)][int(number)] = text.strip()
    return lines, set_aside


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    tree = os.path.abspath(sys.argv[1])
    dump = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "build-bench/bench/csharp/csharp_scan_dump")
    paths, namespaces, usings, unread = scan(tree, dump)
    print(f"files scanned: {len(paths)}, left out (unreadable or unparsed): {len(unread)} {unread}")

    # Namespaces.
    tags = ctags_namespaces(tree)
    scoped = file_scoped(tree, paths)
    compared = agreed = 0
    differences = []
    for path in sorted(set(namespaces) | set(tags)):
        aside = set(scoped.get(path, []))
        ours = [n for n in namespaces.get(path, []) if n not in aside and not any(n.startswith(a + ".") for a in aside)]
        theirs = tags.get(path, [])
        if not ours and not theirs:
            continue
        compared += 1
        if sorted(ours) == sorted(theirs):
            agreed += 1
        else:
            differences.append(f"  {path}: vorlix {ours} ctags {theirs}")
    total_ours = sum(len(v) for v in namespaces.values())
    total_scoped = sum(len(v) for v in scoped.values())
    print(f"namespaces: vorlix {total_ours} declared, {total_scoped} of them file-scoped (set aside); "
          f"ctags {sum(len(v) for v in tags.values())}")
    print(f"  block namespaces, files compared: {compared}, agreeing: {agreed}")
    for d in differences:
        print(d)
    fs_agreed = sum(1 for p, names in scoped.items() if all(n in namespaces.get(p, []) for n in names))
    print(f"  file-scoped namespaces against the pattern: {fs_agreed} of {len(scoped)} files agree")

    # Using directives.
    grep, set_aside = grep_usings(tree)
    grep_total = sum(len(v) for v in grep.values())
    ours_total = sum(len(v) for v in usings.values())
    both = only_grep = only_ours = 0
    report = []
    for path in sorted(set(grep) | set(usings)):
        g, o = grep.get(path, {}), usings.get(path, {})
        for number in sorted(set(g) | set(o)):
            if number in g and number in o:
                both += 1
            elif number in g:
                only_grep += 1
                report.append(f"  grep only  {path}:{number}: {g[number]}")
            else:
                only_ours += 1
                report.append(f"  vorlix only {path}:{number}: {o[number]}")
    print(f"using directives: grep {grep_total} lines ({set_aside} `using var` set aside), vorlix {ours_total}; "
          f"same line {both}, grep only {only_grep}, vorlix only {only_ours}")
    for r in report:
        print(r)


if __name__ == "__main__":
    main()
