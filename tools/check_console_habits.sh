#!/bin/sh
# The console programs' habits at their end, through their command lines:
# - given --no-wait, a program that pauses at its end neither waits nor
#   prints its "Press <Enter>" prompt;
# - started with no input at all (no arguments, standard input closed), a
#   program ends with a nonzero exit code and a last line that says why,
#   not with an unanswered question.
# usage: check_console_habits.sh <folder of the programs> <examples folder>
. "$(dirname "$0")/check_programs_common.sh"

# --no-wait on a job of the program's example, in a copy of it.
no_wait() {
    example=$1 program=$2
    shift 2
    rm -rf "${work:?}"/* && cp -R "$examples/$example"/. "$work"/ || exit 1
    out=$(cd "$work" && timeout 60 "$bin/$program" "$@" </dev/null 2>&1)
    rc=$?
    if [ $rc -ne 0 ]; then
        fail "$program $*: exit $rc: $(printf '%s\n' "$out" | grep -v '^ *$' | tail -2)"
    elif printf '%s\n' "$out" | grep -qi "press <"; then
        fail "$program $*: prompts all the same: $(printf '%s\n' "$out" | grep -i 'press <' | head -1)"
    else
        passed=$((passed + 1))
    fi
}
no_wait thermova thermova --no-wait CaTiO3
no_wait pairwell pairwell rutile calc --no-wait
no_wait strativ strativ --no-wait graphite.stvx
no_wait valdris valdris spinel.lcf --no-wait
no_wait ionwise ionwise LiFePO4.cif --no-wait
no_wait phaseport phaseport spinel.cif --no-wait
no_wait magport magport mnf2 --no-wait
no_wait rigidor rigidor benzene --no-wait
no_wait quillane quillane spinel --no-wait
no_wait numfetch numfetch -ins vr2 -dir . -num 123401 123404 -inf --no-wait
no_wait kv2k_tof kv2k nickel nickel lprompt --no-wait

# No input at all: the last line (the pause at the end aside) is no question.
for program in kv2k fourier thermova pairwell strativ valdris ionwise phaseport magport rigidor vectrix \
    quillane numfetch magsgi; do
    rm -rf "${work:?}"/*
    out=$(cd "$work" && timeout 20 "$bin/$program" </dev/null 2>&1)
    rc=$?
    last=$(printf '%s\n' "$out" | grep -vi "press <" | grep -v '^ *$' | tail -1 | sed 's/ *$//')
    if [ $rc -eq 0 ] || [ $rc -ge 124 ]; then
        fail "$program with no input: exit $rc: $last"
    elif [ -z "$last" ] || printf '%s' "$last" | grep -q ':$'; then
        fail "$program with no input: exit $rc without saying why; its last line: \"$last\""
    else
        passed=$((passed + 1))
    fi
done
summary
