#!/usr/bin/env python3
"""Checks that two builds of vorlix write the same functions-level report.

    bench/pipeline/same_output.py --base OLD_VORLIX --new NEW_VORLIX --out DIR \
        CORPUS [CORPUS ...]

CORPUS is LANG:TREE, optionally followed by ":" and --config values joined
by commas, as in python:/usr/lib/python3.11:plugins.python.ignore.tests=false.

For each corpus both programs run `report` with the functions level on,
writing the JSON snapshot and the HTML page. The outputs of the base program
are made once and kept in DIR (delete them to make them again), so a series
of new builds is compared with one base. The texts must be identical byte for
byte once the values of the four run facts that differ from run to run are
set aside: generated_at, timings, command and workspace (in the JSON and in
the snapshot the page embeds). Prints one line per corpus and artifact and
exits with 1 when any differ, leaving both texts in DIR to be compared.
"""

import argparse
import os
import re
import subprocess
import sys

# The run facts set aside: a string value, or the timings array (whose
# entries hold no arrays), in the indented JSON and the page's compact copy.
_PRETTY = [
    (re.compile(r'^  "(command|generated_at|workspace)": "(?:[^"\\]|\\.)*"', re.M), r'  "\1": "…"'),
    (re.compile(r'^  "timings": \[\n(?:    .*\n|  \n)*?  \]', re.M), '  "timings": […]'),
]
_COMPACT = [
    (re.compile(r'"(command|generated_at|workspace)":"(?:[^"\\]|\\.)*"'), r'"\1":"…"'),
    (re.compile(r'"timings":\[[^\]]*\]'), '"timings":[…]'),
]


def normalised(text, patterns):
    for pattern, replacement in patterns:
        text = pattern.sub(replacement, text)
    return text


def run_report(vorlix, lang, tree, configs, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    args = [vorlix, "report", tree, "--plugins", lang,
            "--output.json.path", os.path.join(out_dir, "snapshot.json"),
            "--output.html.path", os.path.join(out_dir, "report.html"),
            "--git.branch", "same", "--git.commit", "000000000000", "--git.dirty-files", "0",
            "--config", "plugins.base.levels.functions=true"]
    for config in configs:
        args += ["--config", config]
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def read(path):
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--base", required=True, help="the program whose outputs are the reference")
    parser.add_argument("--new", required=True, help="the program checked against it")
    parser.add_argument("--out", required=True, help="where the outputs are written and kept")
    parser.add_argument("corpora", nargs="+", metavar="CORPUS")
    args = parser.parse_args()

    failed = False
    for corpus in args.corpora:
        lang, tree, *rest = corpus.split(":", 2)
        configs = rest[0].split(",") if rest and rest[0] else []
        name = lang + "-" + re.sub(r"[^A-Za-z0-9]+", "-", tree).strip("-")
        before = os.path.join(args.out, name, "before")
        after = os.path.join(args.out, name, "after")
        if not os.path.exists(os.path.join(before, "report.html")):
            run_report(os.path.abspath(args.base), lang, tree, configs, before)
        run_report(os.path.abspath(args.new), lang, tree, configs, after)
        for artifact, patterns in (("snapshot.json", _PRETTY), ("report.html", _COMPACT)):
            a = normalised(read(os.path.join(before, artifact)), patterns)
            b = normalised(read(os.path.join(after, artifact)), patterns)
            same = a == b
            failed |= not same
            size = os.path.getsize(os.path.join(after, artifact))
            print(f"{'same' if same else 'DIFFERENT'}  {name}/{artifact}  ({size:,} bytes)", flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
