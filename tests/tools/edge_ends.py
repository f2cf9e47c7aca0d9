#!/usr/bin/env python3
"""Checks that every edge of a snapshot ends at a node of its level, and lists
what moved between two builds.

    tests/tools/edge_ends.py --vorlix VORLIX --out DIR CORPUS [CORPUS ...]
    tests/tools/edge_ends.py --vorlix NEW --base OLD --out DIR CORPUS [...]

CORPUS is LANG:TREE, optionally followed by ":" and --config values joined by
commas, as in python:/usr/lib/python3.11:plugins.python.ignore.tests=false.

Each corpus is reported with the functions level on, into DIR. For every
level of every language the script prints the edges whose source or target
is no node id of that level (and cycle members that are no node), and exits
with 1 when there is any. With --base the older build reports the same
corpora too (kept in DIR once made), and the script lists per corpus the
nodes and edges only one of the two holds and the nodes whose values moved.
"""

import argparse
import json
import os
import re
import subprocess
import sys


def run_report(vorlix, lang, tree, configs, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    args = [vorlix, "report", tree, "--plugins", lang, "--output.json.path", path,
            "--output.html.path", os.path.join(os.path.dirname(path), "report.html"),
            "--git.branch", "same", "--git.commit", "000000000000", "--git.dirty-files", "0",
            "--config", "plugins.base.levels.functions=true"]
    for config in configs:
        args += ["--config", config]
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def load(path):
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        return json.load(f)


def loose_ends(snapshot):
    """(language, level, what, source, target) of every edge or cycle member that is no node."""
    found = []
    for lang, language in snapshot["languages"].items():
        for level, graph in language["graphs"].items():
            ids = {node["id"] for node in graph["nodes"]}
            for edge in graph["edges"]:
                if edge["source"] not in ids or edge["target"] not in ids:
                    found.append((lang, level, "edge", edge["source"], edge["target"]))
            for cycle in graph.get("cycles", []):
                for member in cycle.get("nodes", []):
                    if member not in ids:
                        found.append((lang, level, "cycle", member, ""))
    return found


def edge_key(edge):
    return (edge["source"], edge["target"], edge["kind"], edge.get("line"))


def moved(before, after, limit):
    """Lines naming what one snapshot holds and the other not, per language and level."""
    lines = []
    for lang in sorted(set(before["languages"]) | set(after["languages"])):
        levels_a = before["languages"].get(lang, {}).get("graphs", {})
        levels_b = after["languages"].get(lang, {}).get("graphs", {})
        for level in sorted(set(levels_a) | set(levels_b)):
            a = levels_a.get(level, {"nodes": [], "edges": []})
            b = levels_b.get(level, {"nodes": [], "edges": []})
            nodes_a = {n["id"]: n for n in a["nodes"]}
            nodes_b = {n["id"]: n for n in b["nodes"]}
            edges_a = {edge_key(e) for e in a["edges"]}
            edges_b = {edge_key(e) for e in b["edges"]}
            head = f"{lang}/{level}"
            lines.append(f"{head}: nodes {len(nodes_a)} -> {len(nodes_b)}, edges {len(edges_a)} -> {len(edges_b)}")
            for sign, ids in (("-", sorted(set(nodes_a) - set(nodes_b))), ("+", sorted(set(nodes_b) - set(nodes_a)))):
                for node in ids[:limit]:
                    lines.append(f"  {sign} node {node}")
                if len(ids) > limit:
                    lines.append(f"  {sign} … {len(ids) - limit} more nodes")
            for sign, keys in (("-", sorted(edges_a - edges_b, key=str)), ("+", sorted(edges_b - edges_a, key=str))):
                for source, target, kind, line in keys[:limit]:
                    lines.append(f"  {sign} edge {source} -> {target} ({kind}, line {line})")
                if len(keys) > limit:
                    lines.append(f"  {sign} … {len(keys) - limit} more edges")
            values = {}
            for node_id in sorted(set(nodes_a) & set(nodes_b)):
                na, nb = nodes_a[node_id], nodes_b[node_id]
                for key in sorted(set(na) | set(nb)):
                    if na.get(key) != nb.get(key):
                        values.setdefault(key, []).append(f"{node_id} {na.get(key)!r} -> {nb.get(key)!r}")
            for key, changes in sorted(values.items()):
                lines.append(f"  ~ {key}: {len(changes)} nodes")
                for change in changes[:limit]:
                    lines.append(f"      {change}")
            stats_a, stats_b = a.get("stats", {}), b.get("stats", {})
            for key in sorted(set(stats_a) | set(stats_b)):
                if stats_a.get(key) != stats_b.get(key):
                    lines.append(f"  ~ stats.{key}: {stats_a.get(key)!r} -> {stats_b.get(key)!r}")
            cycles_a = json.dumps(a.get("cycles", []), sort_keys=True)
            cycles_b = json.dumps(b.get("cycles", []), sort_keys=True)
            if cycles_a != cycles_b:
                lines.append(f"  ~ cycles: {len(a.get('cycles', []))} -> {len(b.get('cycles', []))}")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--vorlix", required=True, help="the build checked")
    parser.add_argument("--base", help="an older build to compare with")
    parser.add_argument("--out", required=True, help="where the snapshots are written")
    parser.add_argument("--limit", type=int, default=20, help="items listed per change (default 20)")
    parser.add_argument("corpora", nargs="+", metavar="CORPUS")
    args = parser.parse_args()

    loose = False
    for corpus in args.corpora:
        lang, tree, *rest = corpus.split(":", 2)
        configs = rest[0].split(",") if rest and rest[0] else []
        name = lang + "-" + re.sub(r"[^A-Za-z0-9]+", "-", ":".join([tree] + rest)).strip("-")
        after_path = os.path.join(args.out, name, "after", "snapshot.json")
        run_report(os.path.abspath(args.vorlix), lang, tree, configs, after_path)
        after = load(after_path)
        ends = loose_ends(after)
        print(f"{corpus}: {len(ends)} loose ends")
        for lang_id, level, what, source, target in ends[:args.limit]:
            print(f"  {lang_id}/{level} {what} {source} -> {target}")
        loose = loose or bool(ends)
        if args.base:
            before_path = os.path.join(args.out, name, "before", "snapshot.json")
            if not os.path.exists(before_path):
                run_report(os.path.abspath(args.base), lang, tree, configs, before_path)
            for line in moved(load(before_path), after, args.limit):
                print("  " + line)
    return 1 if loose else 0


if __name__ == "__main__":
    sys.exit(main())
