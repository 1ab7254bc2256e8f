// Sites at, near and off the special positions of every setting, made from
// the input: a setting of the table, one of its Wyckoff positions (or the
// general one), values of its free parameters (often a simple fraction)
// and a small offset (up to three times the site tolerance on each
// coordinate). Whatever the site,
// it is on one special position or on none: its multiplicity times the
// order of its stabiliser is the group's order, its orbit (by cell and by
// centring coset) has that many points, its stabiliser is a group, and the
// whole group leaves it one sub-orbit.
#include <array>
#include <cmath>
#include <string>

#include "fuzz_input.hpp"
#include "math/math_general.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/orbits.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/symmetry_tables.hpp"

using namespace LTCX_Crystallographic_Symmetry;

namespace {

// The stabiliser's elements (operator and shift) as affine maps: closed
// under products, each product one of them exactly.
bool Stabiliser_Closed(const Space_Group_Type& g, int order, const std::array<int, 192>& ops,
                       const std::array<Vec3<float>, 192>& shifts) {
    for (int a = 0; a < order; ++a)
        for (int b = 0; b < order; ++b) {
            const auto& A = g.SymOp[std::size_t(ops[a] - 1)];
            const auto& B = g.SymOp[std::size_t(ops[b] - 1)];
            Mat3<int> r{};
            std::array<double, 3> t{};
            for (int p = 0; p < 3; ++p) {
                t[p] = double(A.Translation[p]) + shifts[a][p];
                for (int q = 0; q < 3; ++q) {
                    for (int k = 0; k < 3; ++k) r[p][q] += A.Rotation[p][k] * B.Rotation[k][q];
                    t[p] += A.Rotation[p][q] * (double(B.Translation[q]) + shifts[b][q]);
                }
            }
            bool found = false;
            for (int c = 0; c < order && !found; ++c) {
                const auto& C = g.SymOp[std::size_t(ops[c] - 1)];
                if (!(C.Rotation == r)) continue;
                found = true;
                for (int p = 0; p < 3; ++p) found = found && std::fabs(double(C.Translation[p]) + shifts[c][p] - t[p]) < 1e-4;
            }
            if (!found) return false;
        }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Space_Group_Cache groups;
    Korvel_Fuzz::Input in(data, size);
    LTCX_Symmetry_Tables::Set_Spgr_Info();
    const auto& rows = LTCX_Symmetry_Tables::Spgr_Info;
    const int row = int(in.Bits(2) % rows.size());
    Space_Group_Type g;
    groups.Set_SpaceGroup(LTCX_Text::Trimmed(rows[std::size_t(row)].HM_Symbol), g);
    Korvel_Fuzz::Check(!ERR_Symm, "every setting of the table builds");
    // The position: a Wyckoff position's operator (x,1/4,z) or x,y,z.
    const int k = in.Byte() % (g.Wyckoff.Num_Orbits + 1);
    const std::string position =
        k < g.Wyckoff.Num_Orbits ? std::string(g.Wyckoff.Orbits[std::size_t(k)].Representative) : "x,y,z";
    Mat3<int> w{};
    Vec3<float> wt{};
    Read_Xsym(position, 1, w, wt);
    Init_Err_Symm();  // a special position reads as a singular operator
    Vec3<float> p{}, x{};
    // A free parameter at a fraction of the cell one time in eight, where
    // positions of higher symmetry meet.
    static constexpr float Fractions[8] = {0.0f, 0.5f, 0.25f, 0.75f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f / 6.0f, 0.125f};
    for (float& v : p) {
        const auto b = in.Bits(2);
        v = b < 8192 ? Fractions[b % 8] : float(b) / 65536.0f;
    }
    for (int i = 0; i < 3; ++i) {
        const auto offset = static_cast<std::int16_t>(in.Bits(2));
        x[i] = wt[i] + float(w[i][0]) * p[0] + float(w[i][1]) * p[1] + float(w[i][2]) * p[2] +
               float(offset % 3000) * 1.0e-6f;
    }

    const int m = Get_Multip_Pos(x, g);
    std::array<int, 192> ops{};
    std::array<Vec3<float>, 192> shifts{};
    int order = 0;
    Get_Stabilizer(x, g, order, ops, shifts);
    Korvel_Fuzz::Check(!ERR_Symm && order >= 1, "a stabiliser");
    Korvel_Fuzz::Check(m * order == g.Multiplicity, "the multiplicity times the stabiliser's order is the group's");
    Korvel_Fuzz::Check(Stabiliser_Closed(g, order, ops, shifts), "the stabiliser is a group");
    Korvel_Fuzz::Check(Get_Occ_Site(x, g) * float(g.Multiplicity) == float(m), "the occupancy is the multiplicity's");
    std::array<Vec3<float>, 192> orbit{};
    std::array<int, 192> sub{};
    std::array<int, 192> all{};
    for (int j = 0; j < g.Multiplicity && j < 192; ++j) all[std::size_t(j)] = j + 1;
    {
        const LTCX_Math_General::Scoped_Epsg tolerance(Site_Tolerance);
        int mult = 0;
        Get_Orbit(x, g, mult, orbit);
        Korvel_Fuzz::Check(mult == m, "the orbit has the multiplicity's points");
        Get_Orbit(x, g, mult, orbit, {}, true);
        Korvel_Fuzz::Check(mult * std::max(g.Num_Lattice, 1) == m, "one point per centring coset");
        Get_SubOrbits(x, g, all, mult, orbit, sub, true);
        Korvel_Fuzz::Check(mult == m, "the orbit of the sub-orbits");
        for (int j = 0; j < mult; ++j) Korvel_Fuzz::Check(sub[std::size_t(j)] == 1, "the whole group: one sub-orbit");
    }
    return 0;
}
