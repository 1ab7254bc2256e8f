// Constraints that the site symmetry of an atom puts on its refinement
// codes: positions (the symmetry elements through the site, read as text),
// betas (the site average of a test tensor), and betas made from Biso.
#pragma once

#include <array>
#include <span>

#include "math/matrix.hpp"
#include "symmetry/symmetry_records.hpp"

namespace Korvel {

struct Job_State;

// The stabiliser of a site as Get_Stabilizer gives it: its order, the
// numbers (from 1) of its operators in the group, the identity first, and
// the lattice translation that brings each image back onto the site.
struct Site_Stabilizer {
    int order = 0;
    std::array<int, 48> ops{};
    std::array<LTCX_Math::Vec3<float>, 48> trans{};
};

// The stabiliser of x reduced to [0, 1). The caller sets the tolerance.
Site_Stabilizer Find_Stabilizer(const LTCX_Math::Vec3<float>& x,
                                const LTCX_Crystallographic_Symmetry::Space_Group_Type& group);

// Rewrites the three position codes of an atom at x: fixed coordinates get
// 0, dependent ones the number of the coordinate they follow with 1, -1, 2
// or 0.5 times its multiplier. Bare multipliers take numbers from counter.
// Without a stabiliser the routine finds it.
void Get_atompos_ctr(const LTCX_Math::Vec3<float>& x,
                     const LTCX_Crystallographic_Symmetry::Space_Group_Type& group, int& counter,
                     std::array<float, 3>& codes, const Site_Stabilizer* stab = nullptr);

// Rewrites the six betas (b11 b22 b33 b12 b13 b23) and their codes of an
// atom at x after the site symmetry. Returns the pattern of the site
// ("aaa000" ...), "abcdef" when nothing was constrained.
std::string get_atombet_ctr(const LTCX_Math::Vec3<float>& x, std::array<float, 6>& betas,
                            const LTCX_Crystallographic_Symmetry::Space_Group_Type& group, int& max_code,
                            std::array<float, 6>& codes, const Site_Stabilizer* stab = nullptr);

// The six betas of an isotropic B in the cell of the phase, b = (B/4) G*,
// and their codes: b11 takes the code of Biso, the others bare 1.0; all 0
// when Biso is not refined.
void BISO_TO_BETAS(const Job_State& job, int phase, float biso, float biso_code, std::array<float, 6>& betas,
                   std::array<float, 6>& beta_codes);

}  // namespace Korvel
