#!/usr/bin/python3
"""What the whole test suite costs: clones a commit of this repository into a
folder of its own (nothing beside the clone), runs its `.ci/run` there as CI
does (CI=true, no standard input, no compiler cache), optionally on some
processors only, and prints the wall time and the processor time (user +
system) of everything it started, phase by phase, with CTest's counts.

The processor time is the figure to compare: it hardly depends on how many
processors the run has, nor on what else the machine runs, while the wall
time depends on both. The run is a child subreaper, so the processes whose
parent left them (the browser's helpers) are waited for here and counted too;
plain `time` misses them. It runs in the system's python3 (its first line):
a version manager's python3 shim would hand the suite an environment of its
own (its search path), which CI does not have.

Usage: bench/suite/ci_cost.py [--commit REV] [--cpus LIST] [--log FILE] [--keep]
  --commit REV  the commit to clone (HEAD)
  --cpus LIST   run on these processors only (taskset's list, e.g. 0-1)
  --log FILE    keep the run's output there
  --keep        leave the clone in place
"""
import argparse
import ctypes
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import time

PR_SET_CHILD_SUBREAPER = 36
TICKS = os.sysconf("SC_CLK_TCK")

# The line that ends each phase of scripts/test, in order; the last phase
# ends with the run.
PHASES = [
    ("setup", re.compile(r"^-- The C compiler identification is GNU")),
    ("build, g++", re.compile(r"^Test project .*/build$")),
    ("tests, g++", re.compile(r"^-- The C compiler identification is Clang")),
    ("build, clang with sanitizers", re.compile(r"^Test project .*/build-sanitize$")),
    ("tests, sanitizers", None),
]
COUNT = re.compile(r"tests passed, (\d+) tests failed out of (\d+)")


def children_cpu(pid):
    """User and system seconds of the children `pid` has waited for."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[13]) / TICKS, int(fields[14]) / TICKS


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--commit", default="HEAD")
    parser.add_argument("--cpus")
    parser.add_argument("--log")
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()

    repo = subprocess.run(["git", "rev-parse", "--show-toplevel"], capture_output=True, text=True,
                          cwd=os.path.dirname(os.path.abspath(__file__)), check=True).stdout.strip()
    commit = subprocess.run(["git", "rev-parse", args.commit], capture_output=True, text=True, cwd=repo,
                            check=True).stdout.strip()
    parent = tempfile.mkdtemp(prefix="vorlix-ci-cost-")
    clone = os.path.join(parent, "clone")
    subprocess.run(["git", "clone", "--quiet", "--no-hardlinks", repo, clone], check=True)
    subprocess.run(["git", "checkout", "--quiet", "--detach", commit], cwd=clone, check=True)

    env = dict(os.environ, CI="true")
    for name in ("CMAKE_CXX_COMPILER_LAUNCHER", "CMAKE_C_COMPILER_LAUNCHER"):
        env.pop(name, None)
    command = ["bash", ".ci/run"]
    if args.cpus:
        command = ["taskset", "-c", args.cpus] + command

    if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        sys.exit("ci_cost: cannot become a child subreaper")
    log = open(args.log, "w") if args.log else None
    start = time.monotonic()
    run = subprocess.Popen(command, cwd=clone, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True, errors="replace")
    # taskset execs bash in the same process, whose waited children are read.
    marks, counts, phase = [], [], 0
    for line in run.stdout:
        if log:
            log.write(line)
        line = line.rstrip("\n")
        pattern = PHASES[phase][1]
        if pattern is not None and pattern.search(line):
            marks.append((time.monotonic() - start, sum(children_cpu(run.pid))))
            phase += 1
        if m := COUNT.search(line):
            counts.append((int(m.group(2)) - int(m.group(1)), int(m.group(2))))
        if line.startswith("as nobody: "):
            counts.append((1 if line.endswith("Passed") else 0, 1))
    _, status, usage = os.wait4(run.pid, 0)
    run.returncode = os.waitstatus_to_exitcode(status)
    run_cpu = usage.ru_utime + usage.ru_stime
    marks.append((time.monotonic() - start, run_cpu))
    # Whatever else is left: the processes that their parents left.
    while True:
        try:
            os.wait()
        except ChildProcessError:
            break
    wall = time.monotonic() - start
    total = resource.getrusage(resource.RUSAGE_CHILDREN)
    if log:
        log.close()

    print(f"commit {commit[:12]}, {args.cpus or 'all'} processors ({os.cpu_count()} here), "
          f".ci/run exited {run.returncode}")
    print(f"{'phase':32} {'wall s':>8} {'cpu s':>8}")
    before_wall = before_cpu = 0.0
    for (name, _), (at, cpu) in zip(PHASES, marks):
        print(f"{name:32} {at - before_wall:8.1f} {cpu - before_cpu:8.1f}")
        before_wall, before_cpu = at, cpu
    if len(marks) < len(PHASES):
        print(f"(the run ended in phase '{PHASES[len(marks) - 1][0]}')")
    left = total.ru_utime + total.ru_stime - run_cpu
    print(f"{'left by their parents':32} {'':8} {left:8.1f}")
    cpu = total.ru_utime + total.ru_stime
    print(f"total: {wall:.1f} s wall, {total.ru_utime:.1f} s user, {total.ru_stime:.1f} s system, "
          f"{cpu / 60:.1f} processor-minutes")
    passed = sum(p for p, _ in counts)
    print(f"tests run: {sum(n for _, n in counts)}, passed: {passed}")
    if args.keep:
        print(f"clone kept in {clone}")
    else:
        shutil.rmtree(parent, ignore_errors=True)
    return run.returncode


if __name__ == "__main__":
    sys.exit(main())
