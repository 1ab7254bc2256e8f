// Where the pair sums of a phase take its atoms (pair_search.hpp makes
// them): the frame of its supercell, every atom brought into it, and what
// the widths of its pairs take from its atoms.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace Pairwell {

using Vec3d = std::array<double, 3>;
using Triple = std::array<int, 3>;

// The atoms of phase iph as its pair sums take them, in the frame of its
// supercell: each position brought into [0, 1) along every axis, the
// asymmetric atoms from their unit-cell fractions divided by SUPCEL. Shift:
// the translation taken off (supercell units), so that a pair as the job
// writes it, asymmetric atom i with supercell atom j and no translation, is
// the pair of the translation Super_Shift[j] - Asym_Shift[i] here.
struct Pair_Frame {
    double Axis[3][3]{};  // axis k: Axis[k][0..2], Cartesian (A)
    double Frac[3][3]{};  // fractions from Cartesian, by rows
    double Rho[3]{};      // the lengths of Frac's rows (fractions per A)
    std::vector<Vec3d> A, B;            // Cartesian
    std::vector<Vec3d> A_Frac, B_Frac;  // supercell fractions in [0, 1)
    std::vector<Triple> A_Shift, B_Shift;
    Vec3d Cartesian(const Triple& t) const {
        Vec3d c{};
        for (int r = 0; r < 3; ++r) c[std::size_t(r)] = t[0] * Axis[0][r] + t[1] * Axis[1][r] + t[2] * Axis[2][r];
        return c;
    }
    // The translation of the pair (i, j) as the job writes it.
    Triple Written(int i, int j) const {
        const Triple &a = A_Shift[std::size_t(i)], &b = B_Shift[std::size_t(j)];
        return {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    }
};

// What the widths of a phase's pairs take from its atoms, asymmetric and
// supercell: the frame, each atom's Cartesian U (from the unit cell's U),
// whether it is isotropic and its Biso; the largest isotropic share of
// sigma^2 and the largest row sum of U among the supercell atoms, which
// bound the width of any pair with a given asymmetric atom.
struct Pair_Atoms {
    Pair_Frame Frame;
    std::vector<std::array<double, 9>> UA, UB;
    std::vector<char> Iso_A, Iso_B;
    std::vector<double> Biso_A, Biso_B;
    double Iso_B_Max = 0.0, Row_B_Max = 0.0;
};

}  // namespace Pairwell
