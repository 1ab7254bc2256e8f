#!/bin/sh
# The build installed into an empty prefix and used from there as the
# README says: KORVEL unset, only the prefix's bin (and the system's own
# folders) on PATH, in a folder of the user's. The install holds the
# programs, their data folder, the program pages and the worked examples;
# a worked example copied out of it runs, and the programs find the
# magnetic database and the scattering factors by themselves.
# usage: check_install.sh <build folder>
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
if ! out=$(cmake --install "$build" --prefix "$prefix" 2>&1); then
    printf '%s\n' "$out" | tail -5
    echo "FAILED: cmake --install"
    exit 1
fi
failed=0 passed=0
check() {
    if [ "$1" -eq 0 ]; then passed=$((passed + 1)); else echo "FAILED: $2"; failed=$((failed + 1)); fi
}
for f in bin/kv2k bin/fourier bin/magsgi share/korvel/Docs/magnetic_data.txt share/korvel/data.sfc \
    share/doc/korvel/README.md share/doc/korvel/docs/programs/README.md share/doc/korvel/docs/programs/fourier.md \
    share/doc/korvel/examples/fourier/README.md share/doc/korvel/examples/fourier/rutile.fou \
    share/doc/korvel/examples/corundum_xray.kvc; do
    [ -e "$prefix/$f" ]
    check $? "the install has no $f"
done
# The build's own files of examples/ are no example.
[ -z "$(find "$prefix/share/doc/korvel/examples" -maxdepth 1 -name '*.cmake' -o -maxdepth 1 -name '*.cpp')" ]
check $? "the install's examples hold the build's files: $(ls "$prefix/share/doc/korvel/examples" | grep '\.cmake$\|\.cpp$')"

mkdir "$work/user" && cd "$work/user" || exit 1
cp -R "$prefix/share/doc/korvel/examples/fourier" "$prefix/share/doc/korvel/examples/strativ" . || exit 1
as_user() { env -u KORVEL -u OMP_WAIT_POLICY PATH="$prefix/bin:/usr/bin:/bin" timeout 60 "$@" </dev/null 2>&1; }
out=$(as_user fourier fourier/rutile)
[ $? -eq 0 ] && [ -s fourier/rutile.pks ]
check $? "fourier of the install on its example: $(printf '%s\n' "$out" | tail -3)"
out=$(as_user strativ --no-wait strativ/graphite.stvx)
[ $? -eq 0 ] && [ -s strativ/graphite.dat ]
check $? "strativ of the install did not find its scattering factors: $(printf '%s\n' "$out" | grep -i 'error' | head -2)"
out=$(printf '1\n0\n\n\n' | env -u KORVEL PATH="$prefix/bin:/usr/bin:/bin" timeout 20 magsgi --no-wait 2>&1)
printf '%s\n' "$out" | grep -q "MAGNETIC SPACE GROUPS INFORMATION"
check $? "magsgi of the install did not find its database: $(printf '%s\n' "$out" | head -4)"
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
