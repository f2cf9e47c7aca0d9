#!/usr/bin/env python3
"""Peak memory of `vorlix report` on one deeply nested source file.

Writes, for each language and nesting shape, a tree holding one file of just
under the size limit of a source file (4 MiB) that is nothing but one
construct nested as deep as the size allows, and, with --vorlix, runs
`vorlix report` on each tree (files level, then with the functions level on)
under /usr/bin/time -v and prints the peak resident set size of the run.

    bench/memory/nested_sources.py --out /tmp/nested --vorlix build/cli/vorlix
    bench/memory/nested_sources.py --out /tmp/nested --only python:calls

The largest figure is the memory a run must be given for any file the size
limit admits (see the guide's Limits, docs/guide/limits-and-security.md).
"""

import argparse
import os
import re
import subprocess
import sys

LIMIT = 4 * 1024 * 1024  # the largest source file read, in bytes
MARGIN = 64              # kept under the limit


def repeat(prefix, middle, suffix, head, tail):
    """head + prefix*n + middle + suffix*n + tail with n as large as fits."""
    fixed = len(head) + len(middle) + len(tail)
    n = (LIMIT - MARGIN - fixed) // (len(prefix) + len(suffix))
    return head + prefix * n + middle + suffix * n + tail


def indented(line, leaf, head, tail, step=1):
    """Blocks nested by indentation: line i indented i*step blanks."""
    out = [head]
    size = len(head) + len(tail)
    depth = 0
    while True:
        text = " " * (depth * step) + line + "\n"
        leaf_text = " " * ((depth + 1) * step) + leaf + "\n"
        if size + len(text) + len(leaf_text) > LIMIT - MARGIN:
            break
        out.append(text)
        size += len(text)
        depth += 1
    out.append(" " * (depth * step) + leaf + "\n")
    out.append(tail)
    return "".join(out)


# language: (plugin, extension, {shape: text})
def sources():
    ecmascript = {
        "calls": lambda: repeat("f(", "1", ")", "x = ", ";\n"),
        "arrays": lambda: repeat("[", "1", "]", "x = ", ";\n"),
        "objects": lambda: repeat("{a:", "1", "}", "x = ", ";\n"),
        "parens": lambda: repeat("(", "1", ")", "x = ", ";\n"),
        "unary": lambda: repeat("!", "1", "", "x = ", ";\n"),
        "blocks": lambda: repeat("if(x){", "y();", "}", "", "\n"),
        "functions": lambda: repeat("function f(){", "", "}", "", "\n"),
    }
    return {
        "python": ("python", "py", {
            "calls": lambda: repeat("f(", "1", ")", "x = ", "\n"),
            "lists": lambda: repeat("[", "1", "]", "x = ", "\n"),
            "dicts": lambda: repeat("{1:", "1", "}", "x = ", "\n"),
            "parens": lambda: repeat("(", "1", ")", "x = ", "\n"),
            "unary": lambda: repeat("-", "1", "", "x = ", "\n"),
            "lambdas": lambda: repeat("lambda:", "1", "", "x = ", "\n"),
            "blocks": lambda: indented("if x:", "pass", "x = 1\n", "", 1),
            "functions": lambda: indented("def f():", "pass", "", "", 1),
        }),
        "javascript": ("js", "js", dict(ecmascript, arrows=lambda: repeat("()=>", "1", "", "x = ", ";\n"))),
        "typescript": ("ts", "ts", dict(ecmascript, types=lambda: repeat("A<", "B", ">", "type T = ", ";\n"))),
        "csharp": ("csharp", "cs", {
            "calls": lambda: repeat("f(", "1", ")", "class C { object M() { return ", "; } }\n"),
            "arrays": lambda: repeat("new[]{", "1", "}", "class C { object M() { return ", "; } }\n"),
            "parens": lambda: repeat("(", "1", ")", "class C { object M() { return ", "; } }\n"),
            "unary": lambda: repeat("-", "1", "", "class C { object M() { return ", "; } }\n"),
            "blocks": lambda: repeat("if(x){", "y();", "}", "class C { void M() { ", " } }\n"),
            "lambdas": lambda: repeat("()=>", "1", "", "class C { object M() { return ", "; } }\n"),
        }),
        "c": ("c", "c", {
            "calls": lambda: repeat("f(", "1", ")", "int main(void) { return ", "; }\n"),
            "braces": lambda: repeat("{", "1", "}", "int x[] = ", ";\n"),
            "parens": lambda: repeat("(", "1", ")", "int main(void) { return ", "; }\n"),
            "unary": lambda: repeat("-", "1", "", "int main(void) { return ", "; }\n"),
            "blocks": lambda: repeat("if(x){", "y();", "}", "int main(void) { ", " }\n"),
        }),
        "go": ("go", "go", {
            "calls": lambda: repeat("f(", "1", ")", "package p\n\nfunc g() { _ = ", " }\n"),
            "composites": lambda: repeat("[]any{", "1", "}", "package p\n\nvar x = ", "\n"),
            "parens": lambda: repeat("(", "1", ")", "package p\n\nfunc g() { _ = ", " }\n"),
            "unary": lambda: repeat("-", "1", "", "package p\n\nfunc g() { _ = ", " }\n"),
            "blocks": lambda: repeat("if x {", "y()", "}", "package p\n\nfunc g() { ", " }\n"),
            "closures": lambda: repeat("func(){", "", "}()", "package p\n\nfunc g() { ", " }\n"),
        }),
    }


def write_tree(out, language, shape, text, extension):
    folder = os.path.join(out, f"{language}-{shape}")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, f"nested.{extension}")
    data = text.encode()
    assert len(data) <= LIMIT, (language, shape, len(data))
    with open(path, "wb") as f:
        f.write(data)
    return folder


def peak_kib(vorlix, plugin, folder, functions):
    args = ["/usr/bin/time", "-v", vorlix, "report", ".", "--plugins", plugin,
            "--git.branch", "b", "--git.commit", "c", "--git.dirty-files", "0"]
    if functions:
        args += ["--config", "plugins.base.levels.functions=true"]
    run = subprocess.run(args, capture_output=True, text=True, cwd=folder)
    found = re.search(r"Maximum resident set size \(kbytes\): (\d+)", run.stderr)
    kib = int(found.group(1)) if found else None
    note = "" if run.returncode == 0 else "status %d: %s" % (
        run.returncode, [l for l in run.stderr.splitlines() if "error" in l or "⚠" in l][:1])
    warnings = [l.split("] ", 1)[-1] for l in run.stderr.splitlines() if "⚠" in l]
    if warnings and not note:
        note = warnings[0][:120]
    return kib, note


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True, help="folder to write the trees into")
    parser.add_argument("--vorlix", help="the program to measure; without it the trees are only written")
    parser.add_argument("--only", action="append", default=[],
                        help="LANGUAGE or LANGUAGE:SHAPE to write and measure (repeatable; all by default)")
    args = parser.parse_args()

    rows = []
    for language, (plugin, extension, shapes) in sources().items():
        for shape, make in shapes.items():
            if args.only and language not in args.only and f"{language}:{shape}" not in args.only:
                continue
            folder = write_tree(args.out, language, shape, make(), extension)
            if not args.vorlix:
                print(folder)
                continue
            for functions in (False, True):
                kib, note = peak_kib(args.vorlix, plugin, folder, functions)
                level = "functions" if functions else "files"
                shown = "?" if kib is None else "%.2f GB" % (kib * 1024 / 1e9)
                print(f"{language:<11} {shape:<11} {level:<9} {shown:>8}  {note}", flush=True)
                rows.append((kib or 0, language, shape, level))
    if rows:
        top = max(rows)
        print("largest: %.2f GB (%s, %s, %s level)" % (top[0] * 1024 / 1e9, top[1], top[2], top[3]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
