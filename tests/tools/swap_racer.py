"""The second process of the race scripts: it swaps one file of a tree for a
symbolic link to a file outside the tree and back, over and over, until it
is stopped.

    with swapping(tree, "Cargo.toml", outside, own_text, held_ms=1, back_ms=10):
        ...  # run the program against the tree

The link stands for `held_ms`, the tree's own text (written anew each time)
for `back_ms`; each swap is a rename, so the name always leads somewhere.
"""
import contextlib
import subprocess
import sys

RACER = r'''
import os, sys, time
tree, name, outside, own = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
held, back = float(sys.argv[5]) / 1000, float(sys.argv[6]) / 1000
link, regular, target = os.path.join(tree, ".race-link"), os.path.join(tree, ".race-file"), os.path.join(tree, name)
while True:
    try:
        os.symlink(outside, link)
        os.rename(link, target)
        time.sleep(held)
        with open(regular, "w") as f:
            f.write(own)
        os.rename(regular, target)
        time.sleep(back)
    except OSError:
        for stale in (link, regular):
            try:
                os.unlink(stale)
            except OSError:
                pass
'''


@contextlib.contextmanager
def swapping(tree, name, outside, own, held_ms, back_ms):
    racer = subprocess.Popen([sys.executable, "-c", RACER, tree, name, outside, own, str(held_ms), str(back_ms)])
    try:
        yield
    finally:
        racer.kill()
        racer.wait()
