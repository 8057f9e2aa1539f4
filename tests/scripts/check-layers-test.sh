#!/usr/bin/env bash
# scripts/check-layers over a small tree (tests/fixtures/check-layers) that includes upwards and sideways
# in every form an include takes (from ZAVLibrary/ in quotes and in angle brackets, beside the file, one
# and two folders up) and downwards in the same forms: it must name exactly the wrong-way includes of
# expected.txt, one sentence each, and fail. Over tests/fixtures/check-layers-pairs it must name exactly
# the table's pairs of top-level folders that stand on each other and its views/ folder on a page.
# Usage: check-layers-test.sh <scripts/check-layers> <fixture tree>
set -uo pipefail
check="$1"
fixture="$2"
said="$(mktemp)"
trap 'rm -f "$said"' EXIT
"$check" "$fixture" >"$said" 2>&1
status=$?
failed=0
if [[ $status -ne 1 ]]; then
    echo "check-layers ended with $status over the fixture tree, not 1"
    failed=1
fi
if ! diff -u "$fixture/expected.txt" "$said"; then
    echo "check-layers did not name exactly the wrong-way includes of $fixture/expected.txt (above: - expected, + said)"
    failed=1
fi
exit $failed
