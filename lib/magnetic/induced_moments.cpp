// Moments induced by an applied field through the local susceptibility of
// each magnetic atom.
#include <ostream>

#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "crystal/site_tensors.hpp"
#include "magnetic/magnetic_k_structures.hpp"
#include "math/fixed_format.hpp"
#include "math/math_3d.hpp"

namespace LTCX_Magnetic_Symmetry {

// Each atom's tensor goes through the site-symmetry constraints before it is multiplied by the
// field, so the moment follows at.Chi as that call leaves it. The result replaces SkR[0] and
// SkI[0] is cleared. A null out turns off the report and changes nothing else.
void Set_Induced_Moments(const LTCX_Crystal_Metrics::Cell_Type& cell, const Space_Group_Type& spg, float strength,
                         const Vec3<float>& direction, LTCX_Atom_Lists::Magnetic_Atom_List_Type& atoms,
                         std::ostream* out) {
    using LTCX_Format::Fmt_F;
    using LTCX_Format::Fmt_I;
    // The direction scaled to unit Cartesian length, in crystal components.
    const float len = LTCX_Math_3D::Veclength(cell.Cr_Orth_cel, direction);
    Vec3<float> h{};
    // A direction of zero length gives a zero field instead of a division by zero. With strength
    // 10 and a direction of Cartesian length 5, the components are doubled.
    for (int i = 0; i < 3; ++i) h[i] = len > 0.0f ? strength * direction[i] / len : 0.0f;
    if (out) *out << " => Applied Magnetic Field: " << Fmt_F(h[0], 8, 4) << Fmt_F(h[1], 8, 4) << Fmt_F(h[2], 8, 4) << '\n';

    // Codes and multipliers run on from one atom to the next.
    std::array<int, 6> codes = {1, 2, 3, 4, 5, 6};
    std::array<float, 6> mult = {1, 1, 1, 1, 1, 1};
    int counter = 1;
    // The smaller of the two counts keeps the loop inside the vector.
    const int n = std::min<int>(atoms.N_Atoms, int(atoms.Atom.size()));
    for (int i = 0; i < n; ++i) {
        auto& at = atoms.Atom[i];
        LTCX_Atom_Lists::Get_Site_Tensor_Constraints(at.X, at.Chi, spg, counter, codes, mult);
        const auto& c = at.Chi;
        // The six values of Chi unfold to a symmetric matrix: three diagonal terms first, then 12,
        // 13 and 23, so c[4] stands at both [0][2] and [2][0].
        const float m[3][3] = {{c[0], c[3], c[4]}, {c[3], c[1], c[5]}, {c[4], c[5], c[2]}};
        Vec3<float> mom{};
        for (int r = 0; r < 3; ++r) mom[r] = m[r][0] * h[0] + m[r][1] * h[1] + m[r][2] * h[2];
        at.SkR[0] = mom;
        at.SkI[0] = {0.0f, 0.0f, 0.0f};
        if (!out) continue;
        *out << " Atom # " << Fmt_I(i + 1, 3) << " Chi      values: ";
        for (float v : c) *out << Fmt_F(v, 8, 4);
        *out << "\n            Chi constraints: ";
        for (int v : codes) *out << Fmt_I(v, 4);
        for (float v : mult) *out << Fmt_F(v, 6, 2);
        *out << "\n            Induced  Moment: " << Fmt_F(mom[0], 8, 4) << Fmt_F(mom[1], 8, 4) << Fmt_F(mom[2], 8, 4)
             << '\n';
    }
}

}  // namespace LTCX_Magnetic_Symmetry
