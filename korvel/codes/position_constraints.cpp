// Get_atompos_ctr: the position codes of an atom after the symmetry
// elements through its site, in the program's code form (10 n + m). The
// analysis is the library's Set_Site_Position_Codes.
#include <algorithm>
#include <cmath>

#include "codes/refinement_code.hpp"
#include "codes/site_constraints.hpp"
#include "math/norms.hpp"
#include "refinement_codes/refinement_codes.hpp"
#include "symmetry/orbits.hpp"

namespace Korvel {

namespace CS = LTCX_Crystallographic_Symmetry;
using LTCX_Math::Vec3;

Site_Stabilizer Find_Stabilizer(const Vec3<float>& x, const CS::Space_Group_Type& group) {
    Site_Stabilizer s;
    // Room for a whole general position keeps the search from running short.
    std::array<int, 192> ops{};
    std::array<Vec3<float>, 192> trans{};
    CS::Get_Stabilizer(LTCX_Math_General::Modulo_Lat(x), group, s.order, ops, trans);
    s.order = std::clamp(s.order, 0, 48);
    std::copy_n(ops.begin(), s.order, s.ops.begin());
    std::copy_n(trans.begin(), s.order, s.trans.begin());
    return s;
}

void Get_atompos_ctr(const Vec3<float>& x, const CS::Space_Group_Type& group, int& counter,
                     std::array<float, 3>& codes, const Site_Stabilizer* stab) {
    std::array<int, 3> n{};
    std::array<float, 3> m{};
    for (std::size_t i = 0; i < 3; ++i) {
        const Code_Parts c = Split_Code(codes[i]);
        n[i] = c.n;
        m[i] = c.m;
    }
    const Site_Stabilizer own = stab ? Site_Stabilizer{} : Find_Stabilizer(x, group);
    const Site_Stabilizer& st = stab ? *stab : own;
    LTCX_Refcodes::Set_Site_Position_Codes(x, group, counter, n, m, {st.order, st.ops, st.trans});
    for (std::size_t i = 0; i < 3; ++i)
        codes[i] = std::fabs(m[i]) < 0.001f ? 0.0f : Pack_Code(n[i], m[i], true);
}

}  // namespace Korvel
