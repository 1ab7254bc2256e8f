// A magnetic space group completed from a raw list of operators, and the
// symmetry of one site of a magnetic group: its orbit (with the moments the
// operators carry along), its stabiliser and the constraints that the
// stabiliser puts on the moment, as refinement codes +-(10 n + |m|).
//
// Orbit and stabiliser lists are sized by the caller; a list too short for
// the group, or a stabiliser whose operator numbers do not index the group,
// is reported through ERR_MagSym and nothing is written past the list.
#pragma once

#include <iosfwd>
#include <span>

#include "magnetic/magnetic_records.hpp"

namespace LTCX_Magnetic_Symmetry {

// Completes a group whose four operator arrays hold Multip operators in any
// order: identity first (the one without time reversal), the time-reversed
// inversion at the origin second; centrings, anti-translations, MagType (1,
// 2 grey when 1' is present, 3, 4 with anti-translations), the inversion
// centre (Centred 2 at the origin, 0 elsewhere with Centre_At, 1 none), the
// reduced set NumOps and the full list rebuilt in the library's order, with
// operator texts in the magnetic CIF notation.
void Complete_Magnetic_Space_Group(Magnetic_Space_Group_Type& g);

// True when v is an integer vector (index 0) or differs from one of `list`
// by an integer vector (index from 1, the first such entry).
bool Is_Lattice_Vector(const Vec3<float>& v, std::span<const Vec3<float>> list, int& index);

// The site tolerance of the nuclear groups serves these: a site whose
// images come back within 0.001 (in each fraction, as a file gives 1/3 as
// 0.3333) is on the special position they name, and its orbit is that
// position's, as many points as the group's order over the stabiliser's.
//
// The positions of the orbit of x (x stored unreduced as point 1, images
// reduced into the cell), with the operator that made each. `orbit` (and
// `ops` when not empty) need room for the orbit; false when they lack it.
bool Get_Magnetic_Position_Orbit(const Vec3<float>& x, const Magnetic_Space_Group_Type& g, int& count,
                                 std::span<Vec3<float>> orbit, std::span<int> ops = {});
// The same, each point with the moment its first operator gives it.
bool Get_Magnetic_Orbit(const Vec3<float>& x, const Vec3<float>& moment, const Magnetic_Space_Group_Type& g,
                        int& count, std::span<Vec3<float>> orbit, std::span<Vec3<float>> moments,
                        std::span<int> ops = {});
// The number of positions of the orbit of x. 0, with the error set, for a
// group not held.
int Get_Magnetic_Site_Multiplicity(const Vec3<float>& x, const Magnetic_Space_Group_Type& g);
// The operators (with their lattice translations) that bring x back onto
// itself, time reversals included; entry 1 is the identity. x is not
// reduced first.
bool Get_Magnetic_Stabilizer(const Vec3<float>& x, const Magnetic_Space_Group_Type& g, int& order,
                             std::span<int> ops, std::span<Vec3<float>> translations);

// A stabiliser computed by the caller: the first `order` entries are used.
struct Magnetic_Stabilizer_Ref {
    int order = 0;
    std::span<const int> ops;                   // operator numbers of g, from 1
    std::span<const Vec3<float>> translations;  // lattice translation of each entry
};

// Constrains the moment at x and its codes (+-(10 n + |m|), 0 not refined)
// by the stabiliser of x (computed here unless `stabilizer` is given);
// `last_code` grows by the code numbers given out. A stabiliser that does
// not fit the group is reported and nothing is changed (false).
bool Get_Moment_Constraints(const Vec3<float>& x, Vec3<float>& moment, const Magnetic_Space_Group_Type& g,
                            int& last_code, Vec3<float>& codes,
                            const Magnetic_Stabilizer_Ref* stabilizer = nullptr,
                            std::ostream* report = nullptr);

}  // namespace LTCX_Magnetic_Symmetry
