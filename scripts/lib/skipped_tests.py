"""Prints the tests that a ctest run skipped, each with its reason, from
the run's JUnit report (ctest --output-junit): "skipped: NAME: REASON".
A test gives its reason in a line "SKIP: REASON" (the script tests, which
then exit 77; one that goes on after it skipped a part of itself is listed
as "skipped in part"), or as GoogleTest's GTEST_SKIP() message.

Usage: skipped_tests.py JUNIT_XML"""
import sys
import xml.etree.ElementTree as ElementTree


def skip_lines(output):
    return [line.split("SKIP:", 1)[1].strip() for line in output.splitlines() if line.startswith("SKIP:")]


def gtest_skip_message(output):
    """The lines between GoogleTest's "FILE:LINE: Skipped" and its "[  SKIPPED ]"."""
    lines = output.splitlines()
    for i, line in enumerate(lines):
        if line.endswith(": Skipped"):
            message = []
            for text in lines[i + 1:]:
                if text.startswith("[  SKIPPED ]"):
                    break
                message.append(text.strip())
            return " ".join(m for m in message if m)
    return ""


def skipped(report):
    """One line for each test, or part of one, that was skipped."""
    for case in ElementTree.parse(report).getroot().iter("testcase"):
        name = case.get("name")
        out = case.find("system-out")
        output = (out.text or "") if out is not None else ""
        if case.get("status") == "notrun":
            reasons = skip_lines(output) or [gtest_skip_message(output)]
            if not reasons[0]:
                # What ctest itself says (a fixture that failed, say).
                skipped = case.find("skipped")
                reasons = [skipped.get("message", "") if skipped is not None else ""]
            yield f"skipped: {name}: {'; '.join(r for r in reasons if r) or 'no reason given'}"
        else:
            for reason in skip_lines(output):
                yield f"skipped in part: {name}: {reason}"


if __name__ == "__main__":
    lines = list(skipped(sys.argv[1]))
    if lines:
        print("\n" + "\n".join(lines))
