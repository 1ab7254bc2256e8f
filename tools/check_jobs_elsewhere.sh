#!/bin/sh
# A job in another folder: each program is started from the folder above
# the job's, the job given with its folder (`fourier sub/rutile`), and must
# find the files the job names in the job's folder, write its results there
# and nothing in the folder it was started from. A job written back (kv2k's
# control file) still names its files as before, from its own folder.
# usage: check_jobs_elsewhere.sh <folder of the programs> <examples folder>
. "$(dirname "$0")/check_programs_common.sh"
corundum=$work/corundum
mkdir "$corundum" "$work/here" && cd "$work/here" || exit 1
for f in "$examples"/corundum_*; do cp "$f" "$corundum"/; done
# One case: the example's folder copied to sub/, the command run from here.
run() {
    case=$1 from=$2
    shift 2
    rm -rf ./* && mkdir sub && cp -R "$from"/. sub/ || exit 1
    out=$(timeout 60 "$bin/$@" </dev/null 2>&1)
    rc=$?
    if [ $rc -ne 0 ]; then
        fail "exit $rc: $(printf '%s\n' "$out" | grep -v '^ *$' | tail -3)"
        return 1
    fi
    stray=$(ls -A | grep -vx sub)
    if [ -n "$stray" ]; then
        fail "wrote into the folder it was started from: $stray"
        return 1
    fi
}
# The case passes when the file was written in sub/ (and holds the text).
wrote() {
    if [ ! -s "sub/$1" ] || { [ -n "$2" ] && ! grep -q -- "$2" "sub/$1"; }; then
        fail "sub/$1 not written${2:+ with $2}"
        return
    fi
    passed=$((passed + 1))
}

# The reflection file of the directive file (FILE FOU rutile.fou).
run fourier "$examples/fourier" fourier sub/rutile && wrote rutile.pks "Pk_1"
# Without its reflection file, the run says on the screen why it stopped
# (not only in its listing), naming the file where it looked.
case=fourier.missing
rm -rf ./* && mkdir sub && cp -R "$examples/fourier"/. sub/ && rm sub/rutile.fou || exit 1
out=$(timeout 60 "$bin/fourier" sub/rutile </dev/null 2>&1)
rc=$?
if [ $rc -ne 1 ] || ! printf '%s\n' "$out" | grep -q "sub/rutile.fou"; then
    fail "exit $rc, the screen does not say why: $(printf '%s\n' "$out" | tail -2)"
else
    passed=$((passed + 1))
fi
# The observed G(r) of the job (PDFGETFILE rutile_gr.dat), refined.
run pairwell "$examples/pairwell" pairwell sub/rutile --no-wait && wrote rutile_pdf.out "rutile_gr.dat"
# The reflection file and the output code of the control file.
run quillane "$examples/quillane" quillane sub/spinel --no-wait && wrote spinel.int
# HKL-OBS: without it the run anneals no cost at all.
if run thermova "$examples/thermova" thermova --no-wait sub/CaTiO3; then
    if printf '%s\n' "$out" | grep -q "No hkl-file"; then fail "the HKL-OBS file was not found"; else wrote CaTiO3_sol.lcf; fi
fi
# The instrument file beside the magnetic CIF (2.4193 A, not the 1.56 A default).
run magport "$examples/magport" magport sub/mnf2 --no-wait && wrote mnf2.kvc " 2.419300 2.419300"
# The two data files a multi-pattern control file names; written back, it
# names them as before.
if run kv2k.multi-pattern "$corundum" kv2k sub/corundum_both; then
    if grep -qx "corundum_xray.dat" sub/corundum_both.kvc; then
        wrote corundum_both.out
    else
        fail "the control file written back names its data file otherwise: $(sed -n 11p sub/corundum_both.kvc)"
    fi
fi
# A time-of-flight job writes its resolution table beside it.
run kv2k.tof "$examples/kv2k_tof" kv2k sub/nickel && wrote TOF_irf_file.irf

summary
