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
# a crash or hang they reach is open, with what they reach.
OPEN = {}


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


# The end of a sanitizer child's output: the program's last lines, the
# report, then the stacks gdb read from the core the abort left.
SANITIZER_OUTPUT = """\
TypeError: Invalid result type from QObject.eventFilter()
=================================================================
==7==ERROR: AddressSanitizer: heap-use-after-free on address 0x6070 at pc 0x7f bp 0x7f sp 0x7f
READ of size 8 at 0x6070 thread T0
    #0 0x7f1 in qSmartMinSize(QWidget const*) (libQt6Widgets.so.6+0x1a80c1)
    #1 0x7f2 in QSplitter::minimumSizeHint() const (libQt6Widgets.so.6+0x34f69a)
    #2 0x7f3 in q3::QApplication::notify(QObject*, QEvent*) ../compat/core/q3application.cpp:260
    #3 0x7f4 in QCoreApplication::notifyInternal2(QObject*, QEvent*) (libQt6Core.so.6+0x1238b7)

0x6070 is located 56 bytes inside of 72-byte region [0x6070,0x6078)
freed by thread T0 here:
    #0 0x7f5 in operator delete(void*, unsigned long) asan_new_delete.cpp:164
    #1 0x7f6 in QObject::event(QEvent*) (libQt6Core.so.6+0x15f75e)

previously allocated by thread T0 here:
    #0 0x7f7 in operator new(unsigned long) asan_new_delete.cpp:95

SUMMARY: AddressSanitizer: heap-use-after-free (libQt6Widgets.so.6+0x1a80c1) in qSmartMinSize(QWidget const*)
Shadow bytes around the buggy address:
  0x0c0e7fff9510: fa fa fd fd fd fd fd fd fd fd fd fa fa fa fa fa
==7==ABORTING

stacks of the crashed child:
#0  __pthread_kill_implementation (threadid=<optimized out>) at ./nptl/pthread_kill.c:44
#1  raise () at ../sysdeps/posix/raise.c:26
"""


class CrashReport(unittest.TestCase):
    def test_sanitizer_report_leads(self):
        class Child:
            returncode, stderr = -6, SANITIZER_OUTPUT
        self.assertEqual(fuzzer.crashed(Child), "AddressSanitizer: heap-use-after-free")
        lines = fuzzer.crash_report(SANITIZER_OUTPUT, frames=2, cause_frames=1)
        self.assertEqual([ln.strip() for ln in lines], [
            "SUMMARY: AddressSanitizer: heap-use-after-free (libQt6Widgets.so.6+0x1a80c1) in qSmartMinSize(QWidget const*)",
            "==7==ERROR: AddressSanitizer: heap-use-after-free on address 0x6070 at pc 0x7f bp 0x7f sp 0x7f",
            "READ of size 8 at 0x6070 thread T0",
            "#0 0x7f1 in qSmartMinSize(QWidget const*) (libQt6Widgets.so.6+0x1a80c1)",
            "#1 0x7f2 in QSplitter::minimumSizeHint() const (libQt6Widgets.so.6+0x34f69a)",
            "freed by thread T0 here:",
            "#0 0x7f5 in operator delete(void*, unsigned long) asan_new_delete.cpp:164",
            "previously allocated by thread T0 here:",
            "#0 0x7f7 in operator new(unsigned long) asan_new_delete.cpp:95",
        ])

    def test_other_crashes_keep_their_report(self):
        undefined = "x.cpp:3:5: runtime error: downcast of address 0x1\n    #0 0x1 in f() x.cpp:3\n" \
                    "SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior x.cpp:3:5 in\n"
        gdb = "line\nstacks of the crashed child:\n#0  QWidget::show()\n#1  main()\n"
        for name, returncode, err, kind, first in [
            ("undefined behaviour", 0, undefined, "runtime error",
             "SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior x.cpp:3:5 in"),
            ("signal with a core", -11, gdb, "signal 11", "#0  QWidget::show()"),
            ("failing status", 3, "a\n" * 20 + "last", "exit 3", "a"),
        ]:
            with self.subTest(name):
                class Child:
                    pass
                Child.returncode, Child.stderr = returncode, err
                self.assertEqual(fuzzer.crashed(Child), kind)
                report = fuzzer.crash_report(err)
                self.assertEqual(report[0], first)
                self.assertLessEqual(len(report), 12)


def drive(argv):
    ap = argparse.ArgumentParser(prog="tests/fuzz/run")
    ap.add_argument("--calls", type=int, default=100000, help="calls in all (default 100000)")
    ap.add_argument("--seed", type=int, default=1, help="first child's seed")
    ap.add_argument("--per-child", type=int, default=2000, help="calls per child")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--strategy", choices=fuzzer.STRATEGIES, help="every child follows this strategy")
    ap.add_argument("--timeout", type=int, default=120,
                    help="seconds before a child counts as hung (default 120; more on a loaded machine)")
    opts = ap.parse_args(argv)
    if opts.strategy:
        os.environ["QTHOST_FUZZ_STRATEGY"] = opts.strategy
    children = max(1, opts.calls // opts.per_child)
    stats = {}
    calls, crashes = fuzzer.drive(opts.seed, children, opts.per_child, jobs=opts.jobs, timeout=opts.timeout,
                                  out=sys.stdout, stats=stats)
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
