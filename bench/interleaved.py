"""interleaved.py RUNS CMD... [-- CMD...]...

Runs the commands in turn, one warm-up round and RUNS timed rounds, and
prints each one's median wall time in seconds, then the median over the
rounds of the last command's time divided by the one before it in the same
round; on a second line, each one's median CPU time (user and system, all its
threads) in seconds. Taken in turn, a machine whose speed drifts (a virtual
machine sharing its host) weighs on every command alike; the ratio within
each round cancels the drift that remains between rounds. The last two
change places every other round: a run right after cp of a large file is a
few hundredths faster than the next one.
"""
import os
import statistics
import subprocess
import sys
import time

runs = int(sys.argv[1])
commands, current = [], []
for arg in sys.argv[2:] + ["--"]:
    if arg == "--":
        commands.append(current)
        current = []
    else:
        current.append(arg)
times = [[] for _ in commands]
cpu = [[] for _ in commands]
for round_ in range(runs + 1):
    order = list(range(len(commands)))
    if round_ % 2 == 1 and len(order) >= 2:
        order[-1], order[-2] = order[-2], order[-1]
    for i in order:
        before = os.times()
        start = time.perf_counter()
        subprocess.run(commands[i], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if round_ > 0:
            times[i].append(time.perf_counter() - start)
            after = os.times()
            cpu[i].append(after.children_user - before.children_user + after.children_system - before.children_system)
paired = statistics.median(b / a for a, b in zip(times[-2], times[-1]))
print(" ".join("%.6f" % statistics.median(t) for t in times), "%.4f" % paired)
print(" ".join("%.6f" % statistics.median(c) for c in cpu))
