#!/usr/bin/env python3
"""Writes a synthetic C# project for timing `vorlix report` on many files.

    bench/csharp/synthetic.py OUT [FILES] [NAMESPACES] [USINGS]

FILES files (default 5000) spread evenly over NAMESPACES namespaces (default
50), Synth.Area0 ... One file in two declares its namespace file-scoped, the
other in a block. Each file holds `using System;`, `using
System.Collections.Generic;` and USINGS (default 2) directives naming other
areas, half of them written relative to the enclosing Synth namespace, so the
lookup from the innermost namespace outwards is exercised. Every such
directive links to every file of the area it names: the graph has about
FILES * USINGS * FILES / NAMESPACES edges among the files.

OUT is emptied first. Prints the number of files and lines written.
"""
import os
import shutil
import sys


def body(index):
    return f"""    public class Type{index}
    {{
        private readonly List<int> values = new();

        public Type{index}(int seed)
        {{
            for (var i = 0; i < seed; i++)
            {{
                values.Add(i * {index % 7 + 1});
            }}
        }}

        public int Sum(int limit)
        {{
            var total = 0;
            foreach (var value in values)
            {{
                if (value > limit && limit > 0)
                {{
                    continue;
                }}
                total += value;
            }}
            return total;
        }}

        public string Describe(bool verbose)
        {{
            if (verbose)
            {{
                return $"Type{index} with {{values.Count}} values";
            }}
            else
            {{
                return values.Count == 0 ? "empty" : "Type{index}";
            }}
        }}
    }}
"""


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    files = int(sys.argv[2]) if len(sys.argv) > 2 else 5000
    namespaces = int(sys.argv[3]) if len(sys.argv) > 3 else 50
    usings = int(sys.argv[4]) if len(sys.argv) > 4 else 2
    shutil.rmtree(out, ignore_errors=True)
    lines = 0
    for index in range(files):
        area = index % namespaces
        others = [(area + 1 + 7 * u) % namespaces for u in range(usings)]
        directives = "".join(
            f"using {'Synth.' if u % 2 == 0 else ''}Area{other};\n" for u, other in enumerate(others))
        head = "using System;\nusing System.Collections.Generic;\n"
        if index % 2 == 0:
            text = f"{head}\nnamespace Synth.Area{area};\n\n{directives}\n{body(index)}"
        else:
            inner = "".join("    " + line + "\n" for line in directives.splitlines())
            text = f"{head}\nnamespace Synth.Area{area}\n{{\n{inner}\n{body(index)}}}\n"
        path = os.path.join(out, f"Area{area}", f"Type{index}.cs")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        lines += text.count("\n")
    print(f"{files} files, {lines} lines, {namespaces} namespaces, {usings} project usings per file")


if __name__ == "__main__":
    main()
