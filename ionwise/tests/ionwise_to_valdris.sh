#!/bin/sh
# A list made by Ionwise run by Valdris: ionwise on a list of a CIF in a
# folder and an LCF file writes lcf_buffer.buf; valdris on that list treats
# both structures with the instructions Ionwise appended (BVEL, PERCOLATION).
# usage: ionwise_to_valdris.sh IONWISE VALDRIS IONWISE_DATA VALDRIS_DATA
set -e
ionwise=$1 valdris=$2 idata=$3 vdata=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir d
cp "$idata/mgo.cif" d/mgo.cif
cp "$vdata/li2o.lcf" li2o.lcf
printf 'd/mgo.cif\nli2o.lcf\n' > jobs.buf
"$ionwise" jobs.buf --no-wait > ionwise.out
test "$(cat lcf_buffer.buf)" = "$(printf 'mgo_fch.lcf\nli2o_fch.lcf')"
"$valdris" lcf_buffer.buf --no-wait > valdris.out
grep -q '^ GLOBAL RESULTS OF THE BVEL ANALYSIS OF BUFFER FILE: lcf_buffer.buf$' lcf_buffer_glb.res
grep -q '^   1 mgo_fch.lcf  *MG+2 delta(eV):   3.000' lcf_buffer_glb.res
grep -q '^   2 li2o_fch.lcf  *LI+1 delta(eV):   3.000.*Emig(a):    0\.[0-9]*' lcf_buffer_glb.res
test -s li2o_fch_str.vesta
grep -q 'Percolation along a: Yes' li2o_fch.bvs
