#!/bin/sh
# The rutile example (data made with full occupancy) with the Ti occupancy
# refined from 0.8: the chi2 of the run without it, the site fraction back at
# 1, and the written job read again starting at the final chi2.
# Arguments: the pairwell program, the example folder.
set -e
prog=$1
ex=$2
d=$(mktemp -d)
trap 'rm -rf "$d"' EXIT
cp "$ex/rutile.lcf" "$ex/rutile_gr.dat" "$d/"
cd "$d"
final_chi2() { grep 'Current Value of Chi2' "$1" | tail -1 | awk '{print $6}'; }
first_chi2() { grep 'Iteration:   1 ' "$1" | head -1 | sed 's/.*Chi2=//' | awk '{print $1}'; }
"$prog" rutile </dev/null >base.txt
base=$(final_chi2 base.txt)
sed -e 's/^Atom Ti Ti 0.0 0.0 0.0 0.40 1.0/Atom Ti Ti 0.0 0.0 0.0 0.40 0.8/' -e 's/^GVARY .*/&\nVARY occ Ti/' "$ex/rutile.lcf" >occ.lcf
grep -q '^VARY occ Ti' occ.lcf
grep -q '^Atom Ti Ti 0.0 0.0 0.0 0.40 0.8' occ.lcf
"$prog" occ </dev/null >occ.txt
grep -q 'Convergence reached' occ.txt
occ=$(final_chi2 occ.txt)
site=$(awk '$1=="Occ_Ti" && NF==4 {v=$3} END{print v}' occ_pdf.out)
"$prog" occ_new </dev/null >again.txt
again=$(first_chi2 again.txt)
echo "chi2 without the occupancy $base, with it $occ, read again $again; Ti site fraction $site"
awk -v b="$base" -v o="$occ" -v a="$again" -v s="$site" 'BEGIN {
    if (!(o <= 1.01 * b)) { print "chi2 too high"; exit 1 }
    if (!((s - 1) ^ 2 < 1e-4)) { print "site fraction not near 1"; exit 1 }
    if (!((a - o) ^ 2 < (1e-3 * o) ^ 2)) { print "the written job is another model"; exit 1 }
}'
