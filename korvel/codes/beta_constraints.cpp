// get_atombet_ctr and BISO_TO_BETAS: the betas of an atom after its site.
#include <cmath>
#include <string>

#include "codes/refinement_code.hpp"
#include "codes/site_constraints.hpp"
#include "crystal/site_tensors.hpp"
#include "math/norms.hpp"
#include "state/job_state.hpp"

namespace Korvel {

// Ties an atom's betas and their refinement codes to its site symmetry, and derives starting betas
// from an isotropic B. get_atombet_ctr splits the six codes, lets the library constrain tensor,
// numbers and multipliers together, and packs the codes again. It returns the six-letter pattern
// of the relations, where '0' marks a component the site fixes; "abcdef", all free, is also the
// answer when nothing is coded or the library call fails.
std::string get_atombet_ctr(const LTCX_Math::Vec3<float>& x, std::array<float, 6>& betas,
                            const LTCX_Crystallographic_Symmetry::Space_Group_Type& group, int& max_code,
                            std::array<float, 6>& codes, const Site_Stabilizer* stab) {
    std::array<int, 6> n{};
    std::array<float, 6> m0{};
    float sum = 0.0f;
    for (int i = 0; i < 6; ++i) {
        const Code_Parts c = Split_Code(codes[std::size_t(i)]);
        n[std::size_t(i)] = c.n;
        m0[std::size_t(i)] = c.m;
        sum += std::fabs(codes[std::size_t(i)]);
    }
    if (sum < 0.01f) return "abcdef";
    // A stabilizer from the caller saves the search; own must stay in scope, as st may refer to
    // it.
    const Site_Stabilizer own = stab ? Site_Stabilizer{} : Find_Stabilizer(x, group);
    const Site_Stabilizer& st = stab ? *stab : own;
    // The site average of the test tensor and its cases are the library's;
    // it numbers the bare codes (n < 1 with a multiplier) from max_code.
    std::array<float, 6> mult = m0;
    // The library works on betas in place, so a failed call is undone from this copy; codes has
    // not been written yet.
    const std::array<float, 6> before = betas;
    if (!LTCX_Atom_Lists::Get_Site_Tensor_Constraints(LTCX_Math_General::Modulo_Lat(x), betas, group, max_code,
                                                      n, mult,
                                                      {st.order, std::span<const int>(st.ops.data(), std::size_t(st.order))})) {
        betas = before;
        return "abcdef";
    }
    const std::string pattern = LTCX_Atom_Lists::Site_Tensor_Code_Text;
    for (int i = 0; i < 6; ++i) {
        const float m = mult[std::size_t(i)];
        // m0 is the multiplier as read: a component that came without one stays fixed. Otherwise
        // number 12 with multiplier -0.5 packs to -(120 + 0.5) = -120.5.
        if (std::fabs(m0[std::size_t(i)]) < 0.01f || pattern[std::size_t(i)] == '0' || n[std::size_t(i)] == 0)
            codes[std::size_t(i)] = 0.0f;
        else
            codes[std::size_t(i)] = (m < 0 ? -1.0f : 1.0f) * (10.0f * n[std::size_t(i)] + std::fabs(m));
    }
    return pattern;
}

void BISO_TO_BETAS(const Job_State& job, int phase, float biso, float biso_code, std::array<float, 6>& betas,
                   std::array<float, 6>& beta_codes) {
    const auto& M = job.crystal.phase[std::size_t(phase - 1)].Cell.Orth_Cr_cel;
    const float v = biso / 4.0f;
    // Each beta is B/4 times the dot product of two rows of M: with a diagonal M of 0.2 and B = 1,
    // beta11 is 0.25 * 0.04 = 0.01 and beta12 is 0.
    auto g = [&](int i, int j) { return v * (M[i][0] * M[j][0] + M[i][1] * M[j][1] + M[i][2] * M[j][2]); };
    betas = {g(0, 0), g(1, 1), g(2, 2), g(0, 1), g(0, 2), g(1, 2)};
    // The first beta takes over the code of B; the other five get a multiplier of 1 with no number
    // yet.
    if (std::fabs(biso_code) > 1e-5f) beta_codes = {biso_code, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    else beta_codes = {};
}

}  // namespace Korvel
