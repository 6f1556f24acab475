#!/usr/bin/python3
"""tools/ctest-tally on ctest logs shaped like real ones: a skip of any kind
is counted apart from the passes, with its reason, and only the allowed ones
are let through.

    ctest_tally_test.py <path of tools/ctest-tally>
"""

import os
import subprocess
import sys
import tempfile
import unittest

TALLY = sys.argv.pop(1) if len(sys.argv) > 1 else "tools/ctest-tally"


def ctest_log(results, failed=(), not_run=()):
    """A ctest --output-log text for `results`: name -> status word."""
    lines = ["Test project /build", ""]
    for i, (name, status) in enumerate(results.items(), 1):
        lines.append("    Start %d: %s" % (i, name))
        lines.append("%d/%d Test #%d: %s ....   %s    0.10 sec" % (i, len(results), i, name, status))
    lines.append("")
    bad = len(failed)
    lines.append("%d%% tests passed, %d tests failed out of %d" % (100 - 100 * bad // len(results), bad, len(results)))
    lines.append("")
    lines.append("Total Test time (real) =   1.00 sec")
    if not_run:
        lines.append("")
        lines.append("The following tests did not run:")
        lines += ["\t%3d - %s (Skipped)" % (i, name) for i, name in enumerate(not_run, 1)]
    if failed:
        lines.append("")
        lines.append("The following tests FAILED:")
        lines += ["\t%3d - %s (Failed)" % (i, name) for i, name in enumerate(failed, 1)]
    return "\n".join(lines) + "\n"


def last_test_log(outputs):
    """A LastTest.log text holding each test's output."""
    lines = ["Start testing: Dec 13 04:58 UTC", "-" * 58]
    for i, (name, output) in enumerate(outputs.items(), 1):
        lines += ["%d/%d Testing: %s" % (i, len(outputs), name), "%d/%d Test: %s" % (i, len(outputs), name),
                  'Command: "/build/%s"' % name, "Directory: /build", '"%s" start time: Dec 13 04:58 UTC' % name,
                  "Output:", "-" * 58, output, "<end of output>", "Test time =   0.10 sec", "-" * 58,
                  "Test Passed.", '"%s" end time: Dec 13 04:58 UTC' % name, "-" * 58, ""]
    return "\n".join(lines) + "\n"


GTEST_PASSED = "[==========] 3 tests from 1 test suite ran. (5 ms total)\n[  PASSED  ] 3 tests."
GTEST_ONE_SKIPPED = ("tests/modify/modify_network_test_win.cpp:260: Skipped\n"
                     "the host name has no local address here\n\n"
                     "[==========] 3 tests from 1 test suite ran. (5 ms total)\n"
                     "[  PASSED  ] 2 tests.\n[  SKIPPED ] 1 test.")


class TallyTest(unittest.TestCase):
    def run_tally(self, log, last, *allow):
        with tempfile.TemporaryDirectory() as folder:
            log_path = os.path.join(folder, "ctest.log")
            last_path = os.path.join(folder, "LastTest.log")
            with open(log_path, "w") as f:
                f.write(log)
            with open(last_path, "w") as f:
                f.write(last)
            args = [TALLY]
            for entry in allow:
                args += ["--allow", entry]
            done = subprocess.run(args + [log_path, last_path], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.splitlines()
        return lines[:-1], lines[-1]

    def test_all_passing(self):
        results = {"a": "Passed", "b": "Passed"}
        lines, counts = self.run_tally(ctest_log(results), last_test_log({"a": GTEST_PASSED, "b": GTEST_PASSED}))
        self.assertEqual(lines, [])
        self.assertEqual(counts, "tally 2 0 0 0")

    def test_skip_exit_code_is_not_a_pass(self):
        results = {"a": "Passed", "check": "***Skipped"}
        outputs = {"a": GTEST_PASSED, "check": "skipped: node is not installed"}
        lines, counts = self.run_tally(ctest_log(results, not_run=["check"]), last_test_log(outputs))
        self.assertEqual(counts, "tally 1 0 1 1")
        self.assertEqual(lines, ["skipped: check: node is not installed [Skipped]"])

    def test_cases_skipped_inside_a_passing_program(self):
        results = {"a": "Passed", "modify": "Passed"}
        outputs = {"a": GTEST_PASSED, "modify": GTEST_ONE_SKIPPED}
        lines, counts = self.run_tally(ctest_log(results), last_test_log(outputs))
        self.assertEqual(counts, "tally 1 0 1 1")
        self.assertEqual(lines, ["skipped: modify: the host name has no local address here [1 case(s) skipped]"])

    def test_a_failure_stays_a_failure_when_cases_also_skipped(self):
        results = {"modify": "***Failed"}
        lines, counts = self.run_tally(ctest_log(results, failed=["modify"]), last_test_log({"modify": GTEST_ONE_SKIPPED}))
        self.assertEqual(counts, "tally 0 1 0 0")
        self.assertEqual(lines, [])

    def test_allowed_skip_is_printed_with_both_reasons(self):
        results = {"check": "***Skipped"}
        outputs = {"check": "skipped: no client"}
        lines, counts = self.run_tally(ctest_log(results, not_run=["check"]), last_test_log(outputs),
                                       "check=needs the optional client")
        self.assertEqual(counts, "tally 0 0 1 0")
        self.assertEqual(lines, ["skipped (allowed: needs the optional client): check: no client [Skipped]"])

    def test_no_tests_found_is_a_failure(self):
        lines, counts = self.run_tally("Test project /build\nNo tests were found!!!\n", "")
        self.assertEqual(counts, "tally 0 1 0 0")
        self.assertEqual(lines, ["failed: ctest found no test to run"])


if __name__ == "__main__":
    unittest.main()
