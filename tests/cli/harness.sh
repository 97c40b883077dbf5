# What every command-line test script starts with: a scratch folder that is
# removed at exit, and fail, which reports a failed check and counts it in
# $failures. Sourced by the scripts after they have read their arguments.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
