#!/usr/bin/env python3
"""Writes configuration files that cost far more to read than their size.

    bench/config/large_configs.py OUT [KIND...]

Into the folder OUT (made when missing), one project folder per KIND:

  deep     vorlix.toml: 32,000 table headers of 250 dotted parts each,
           [x0.a.a.….a] to [x31999.a.a.….a] (16 MB), every part a table
  manifest Cargo.toml of a package whose [package.metadata…] holds the same
           headers ([package.metadata.x0.a.….a], …) beside a small
           [package.metadata.vorlix] table
  vorlix   Cargo.toml with 31,000 such headers inside [package.metadata.vorlix]
           (under the 16 MiB a configuration file may hold)
  unknown  vorlix.toml of 930,000 empty tables [plugins.z0] …
           [plugins.z929999], names that are no language (16 MB)
  unknown24k  the same with 24,000 tables, within the bound of keys and
           values a configuration file may hold
  keys24k  vorlix.toml whose [plugins.python] holds 24,000 keys z0 … z23999
           that no language reads

With no KIND, all of them. Each folder also holds `main.py`, so that a run with
`--plugins python` has a file to analyse. Measure a build on them with
`/usr/bin/time -v vorlix report OUT/KIND --plugins python --output.json.path
/tmp/x.json --output.html.enabled=off` (peak memory: "Maximum resident set
size"). Prints each file written with its size.
"""
import os
import sys

HEADERS = 32_000
PARTS = 250
UNKNOWN_TABLES = 930_000


def deep_headers(out, prefix, headers=HEADERS):
    tail = ".a" * (PARTS - 1 - prefix.count("."))
    for i in range(headers):
        out.write(f"[{prefix}x{i}{tail}]\n")


def write(folder, name, body):
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as out:
        body(out)
    with open(os.path.join(folder, "main.py"), "w", encoding="utf-8") as out:
        out.write("print('hello')\n")
    print(path, os.path.getsize(path))


def deep(out):
    out.write('version = "5.0"\n')
    deep_headers(out, "")


def manifest(out):
    out.write('[package]\nname = "deep"\nversion = "0.1.0"\nedition = "2021"\n\n')
    out.write('[package.metadata.vorlix]\nversion = "5.0"\n\n')
    deep_headers(out, "package.metadata.")


def vorlix(out):
    out.write('[package]\nname = "deep"\nversion = "0.1.0"\nedition = "2021"\n\n')
    out.write('[package.metadata.vorlix]\nversion = "5.0"\n\n')
    deep_headers(out, "package.metadata.vorlix.", 31_000)


def unknown(out, tables=UNKNOWN_TABLES):
    out.write('version = "5.0"\n')
    for i in range(tables):
        out.write(f"[plugins.z{i}]\n")


def unknown_keys(out):
    out.write('version = "5.0"\n[plugins.python]\n')
    for i in range(24_000):
        out.write(f"z{i} = 1\n")


KINDS = {
    "deep": ("vorlix.toml", deep),
    "manifest": ("Cargo.toml", manifest),
    "vorlix": ("Cargo.toml", vorlix),
    "unknown": ("vorlix.toml", unknown),
    "unknown24k": ("vorlix.toml", lambda out: unknown(out, 24_000)),
    "keys24k": ("vorlix.toml", unknown_keys),
}


def main(argv):
    if len(argv) < 2 or any(kind not in KINDS for kind in argv[2:]):
        sys.exit(__doc__)
    for kind in argv[2:] or KINDS:
        name, body = KINDS[kind]
        write(os.path.join(argv[1], kind), name, body)


if __name__ == "__main__":
    main(sys.argv)
