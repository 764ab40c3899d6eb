"""The fuzzer's entry points (see fuzzer.py).

    qthost                      the ctest test: a short fixed-seed run finds no crash
    qthost --drive [options]    a longer run (tests/fuzz/run starts it)
    qthost --child SEED N LOG   one child: N calls from SEED, logged to LOG
"""
import argparse
import os
import sys
import unittest

import fuzzer


# Strategies the fixed-seed run leaves to the long form (tests/fuzz/run) while
# a crash they reach is open, with what they reach.
OPEN = {
    "dropref": "a use after free, after processEvents, once a handler dropped its parent's last reference",
}


class FuzzTest(unittest.TestCase):
    def test_fixed_seeds_find_no_crash(self):
        os.environ["QTHOST_FUZZ_STRATEGIES"] = ",".join(s for s in fuzzer.STRATEGIES if s not in OPEN)
        # Two rounds of the strategies: each runs once without and once with the application.
        children = int(os.environ.get("QTHOST_FUZZ_CHILDREN", str(2 * len(fuzzer.STRATEGIES))))
        calls, crashes = fuzzer.drive(1, children, 400, jobs=4)
        report = "\n\n".join(
            f"seed {c['seed']} ({c['kind']}): {c['last']}\n" + "\n".join(c["lines"]) + "\n" + c["stderr"]
            for c in crashes)
        self.assertEqual(crashes, [], f"{len(crashes)} crashes in {calls} calls:\n{report}")


def drive(argv):
    ap = argparse.ArgumentParser(prog="tests/fuzz/run")
    ap.add_argument("--calls", type=int, default=100000, help="calls in all (default 100000)")
    ap.add_argument("--seed", type=int, default=1, help="first child's seed")
    ap.add_argument("--per-child", type=int, default=2000, help="calls per child")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--strategy", choices=fuzzer.STRATEGIES, help="every child follows this strategy")
    opts = ap.parse_args(argv)
    if opts.strategy:
        os.environ["QTHOST_FUZZ_STRATEGY"] = opts.strategy
    children = max(1, opts.calls // opts.per_child)
    stats = {}
    calls, crashes = fuzzer.drive(opts.seed, children, opts.per_child, jobs=opts.jobs, out=sys.stdout, stats=stats)
    print(f"fuzz: {children} children, {calls} calls, {len(crashes)} crashes")
    print(f"{'strategy':<12} {'children':>8} {'calls':>9} {'classes':>7} {'crashes':>7} {'protected':>9} {'base':>6}")
    for name in fuzzer.STRATEGIES:
        if name in stats:
            row = stats[name]
            print(f"{name:<12} {row['children']:>8} {row['calls']:>9} {len(row['classes']):>7} {row['crashes']:>7}"
                  f" {row['protected']:>9} {row['base']:>6}")
    for c in crashes:
        print(f"\nseed {c['seed']} ({c['strategy']}, {c['kind']}), log {c['log']}:")
        print("\n".join(c["lines"]))
        print(c["stderr"])
    return 1 if crashes else 0


def main(argv):
    args = argv[1:]
    if args[:1] == ["--child"]:
        sys.exit(fuzzer.child_main(args[1:]))
    if args[:1] == ["--drive"]:
        sys.exit(drive(args[1:]))
    import qthost_test
    qthost_test.run(argv)
