# Sourced by the checks of the programs' command lines (check_<name>.sh
# <folder of the programs> <examples folder>): both folders made absolute,
# a scratch folder $work removed at the end, and the count of the cases.
bin=$(cd "$1" && pwd) examples=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0 passed=0
fail() {
    echo "FAILED: ${case:+$case: }$*"
    failed=$((failed + 1))
}
summary() {
    echo "$passed passed, $failed failed"
    [ $failed -eq 0 ]
}
