#!/bin/sh
# Results keep their bits on every machine: no program may hold a fused
# multiply-add (one rounding where the source has two), whatever its wider
# builds (target clones) allow. The instructions are looked for in each
# program's own code (the system's libraries are not the suite's).
# usage: check_no_fused_multiply_add.sh <program>...
command -v objdump >/dev/null || { echo "objdump is needed (binutils)"; exit 1; }
failed=0
for program in "$@"; do
    found=$(objdump -d --no-show-raw-insn "$program" | grep -cE '[[:space:]]vf(n)?m(add|sub)[a-z0-9]*[[:space:]]')
    if [ "$found" -ne 0 ]; then
        echo "$program: $found fused multiply-add instructions, for example:"
        objdump -d --no-show-raw-insn -C "$program" | grep -E '^[0-9a-f]+ <|[[:space:]]vf(n)?m(add|sub)[a-z0-9]*[[:space:]]' |
            grep -B1 -E '[[:space:]]vf(n)?m(add|sub)' | head -6
        failed=1
    fi
done
exit $failed
