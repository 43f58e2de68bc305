#!/usr/bin/env python3
"""Each command's times in hyperfine's JSON exports, and their median.

Several files are one set of runs: a command's times from all of them are
pooled (compare_peers.sh times each round in a file of its own).

    bench/medians.py FILE...    prints "median_s  min_s  runs  command" per command

The benchmark scripts' own Python imports it from bench/:

    from medians import times, medians
"""
import json
import statistics
import sys


def times(*paths):
    """{command: [seconds, ...]} pooled over the exports, in file order."""
    pooled = {}
    for path in paths:
        with open(path) as export:
            for result in json.load(export)["results"]:
                pooled.setdefault(result["command"], []).extend(result["times"])
    return pooled


def medians(*paths):
    """{command: median seconds} over the exports."""
    return {command: statistics.median(runs) for command, runs in times(*paths).items()}


if __name__ == "__main__":
    for command, runs in times(*sys.argv[1:]).items():
        print("%10.4f %10.4f %5d  %s" % (statistics.median(runs), min(runs), len(runs), command))
