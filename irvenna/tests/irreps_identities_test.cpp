// The computed irreps checked by the identities every set of irreps of a
// little group must obey, over a table of groups and their special points
// and lines: sum of d^2 = n_k; D(g) D(h) = exp(2 pi i k.L) D(p) for every
// pair (p the element of the rotation of gh, L = t(gh) - t(p)); characters
// are traces; characters of different irreps are orthogonal and each has
// norm n_k.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "irvenna/little_group.hpp"

namespace {

using Irvenna::Irvenna_State;
using Irvenna::Seitz;
using LTCX_Math::Vec3;
using cd = std::complex<double>;

constexpr double Two_Pi = 6.283185307179586;

// Element (a, b) of irrep j at group element i, all counted from 1. Phase here is in full turns,
// not 24ths, hence the factor of 2 pi: a phase of 3.6 units is stored as 0.15.
cd Entry(const Irvenna::Representation_Tables& T, int a, int b, int j, int i) {
    return std::polar(double(T.Mod(a, b, j, i)), Two_Pi * T.Phase(a, b, j, i));
}

// Checks every identity on the tables of the last call; returns a text of
// the first violation, empty when all hold.
std::string Check_Identities(const Irvenna_State& st, const Vec3<float>& k) {
    const auto& T = st.tables;
    const int n = T.Num_Read_Ops, nirr = T.Num_Read_Irreps;
    std::ostringstream why;
    int sum_d2 = 0;
    for (int j = 1; j <= nirr; ++j) sum_d2 += T.Irrep_Dim_K[std::size_t(j - 1)] * T.Irrep_Dim_K[std::size_t(j - 1)];
    // Tested first because a missing or repeated irrep shows here at once. Dimensions 1, 1, 1, 1,
    // 2, 2, 3, 3, 3, 3 give 4 + 8 + 36 = 48, the order of the full cubic point group.
    if (sum_d2 != n) {
        why << "sum of d^2 = " << sum_d2 << " for n_k = " << n;
        return why.str();
    }
    const auto& ops = st.Gk_Ops;
    for (int g = 1; g <= n; ++g)
        for (int h = 1; h <= n; ++h) {
            // The product keeps its full translation, which may differ from that of the listed
            // element by a lattice vector; that difference is what the phase factor accounts for.
            Seitz gh;
            if (!Irvenna::Seitz_Product(ops[std::size_t(g - 1)], ops[std::size_t(h - 1)], gh)) return "overflow";
            int p = 0;
            for (int x = 1; x <= n; ++x)
                if (Irvenna::Seitz_Rot_Equal(3, gh, ops[std::size_t(x - 1)])) p = x;
            if (p == 0) return "the group is not closed";
            double kl = 0.0;
            // For a two-fold screw along b and k = (0, 0.3, 0), g g has translation (0, 24, 0)
            // against 0 for the identity, so kl = 0.3. An irrep with phase 0.15 or 0.65 turn at g
            // satisfies this, since twice either is 0.3 up to a whole turn.
            for (int j = 1; j <= 3; ++j) kl += double(k[std::size_t(j - 1)]) * (gh.T(j) - ops[std::size_t(p - 1)].T(j)) / 24.0;
            const cd factor = std::polar(1.0, Two_Pi * kl);
            for (int r = 1; r <= nirr; ++r) {
                const int d = T.Irrep_Dim_K[std::size_t(r - 1)];
                for (int a = 1; a <= d; ++a)
                    for (int b = 1; b <= d; ++b) {
                        cd prod = 0.0;
                        for (int c = 1; c <= d; ++c) prod += Entry(T, a, c, r, g) * Entry(T, c, b, r, h);
                        const cd want = factor * Entry(T, a, b, r, p);
                        // The tables and k are in single precision, so the comparison needs a
                        // tolerance although the sums are done in double.
                        if (std::abs(prod - want) > 1e-4) {
                            why << "irrep " << r << " D(" << g << ")D(" << h << ") != phase D(" << p << ") at (" << a
                                << "," << b << "): " << prod << " vs " << want;
                            return why.str();
                        }
                    }
            }
        }
    std::vector<std::vector<cd>> chi(static_cast<std::size_t>(nirr), std::vector<cd>(static_cast<std::size_t>(n)));
    for (int r = 1; r <= nirr; ++r)
        for (int x = 1; x <= n; ++x) {
            cd trace = 0.0;
            for (int a = 1; a <= T.Irrep_Dim_K[std::size_t(r - 1)]; ++a) trace += Entry(T, a, a, r, x);
            const cd c = std::polar(double(T.Irrep_Char_Mod_K[std::size_t(r - 1)][std::size_t(x - 1)]),
                                    Two_Pi * T.Irrep_Char_Phase_K[std::size_t(r - 1)][std::size_t(x - 1)]);
            // Comparing complex values rather than moduli and phases lets phases that differ by a
            // whole turn agree, and makes the phase of a zero character irrelevant.
            if (std::abs(trace - c) > 1e-4) {
                why << "irrep " << r << " character at " << x << " is not the trace: " << c << " vs " << trace;
                return why.str();
            }
            chi[std::size_t(r - 1)][std::size_t(x - 1)] = c;
        }
    for (int r = 0; r < nirr; ++r)
        for (int s = 0; s < nirr; ++s) {
            cd sum = 0.0;
            // Conjugating one factor cancels any phase common to both irreps, so the sum does not
            // depend on which lattice translate represents an element.
            for (int x = 0; x < n; ++x) sum += std::conj(chi[std::size_t(r)][std::size_t(x)]) * chi[std::size_t(s)][std::size_t(x)];
            const double want = r == s ? double(n) : 0.0;
            // The tolerance grows with the number of terms; for 48 elements it is 0.048.
            if (std::abs(sum - want) > 1e-3 * n) {
                why << "characters of irreps " << r + 1 << " and " << s + 1 << ": sum " << sum << ", not " << want;
                return why.str();
            }
        }
    return "";
}

// Symbols from triclinic to cubic, with primitive and centred lattices, screws and glides, and
// both origin choices of F d -3 m, which give the same group different translations.
const char* const Groups[] = {
    "P 1",        "P -1",       "P 21/c",     "C m c m",    "P n m a",     "F d d d",     "P 4/n b m",
    "P 42/m n m", "I 41/a m d", "P -4 21 m",  "R -3 c",     "R 3 m",       "P 3 1 2",     "P 63/m m c",
    "P 6 2 2",    "P -6 2 m",   "P 21 3",     "P 43 3 2",   "P m -3 m",    "I m -3 m",    "F m -3 m",
    "F d -3 m:1", "F d -3 m:2", "I a -3 d",   "P 4/m m m",  "I 4/m c m",   "P 6/m",       "P m -3 n"};

// Components of 1 or more are deliberate input, not reduced here: (1, 0, 0) is equivalent to the
// zone centre in a primitive lattice but lies on the zone boundary of a face-centred one. The line
// points use values such as 0.17 that fall on no special point.
const Vec3<float> K_Points[] = {
    // points
    {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}, {0.5f, 0.5f, 0}, {0.5f, 0, 0.5f}, {0, 0.5f, 0.5f},
    {0.5f, 0.5f, 0.5f}, {1, 0, 0}, {0, 1, 0}, {1, 0.5f, 0}, {0.75f, 0.75f, 0}, {1.0f / 3, 1.0f / 3, 0},
    {1.0f / 3, 1.0f / 3, 0.5f}, {0, 0, 1.5f}, {0.5f, 0, 1},
    // lines
    {0.17f, 0, 0}, {0, 0, 0.23f}, {0.17f, 0.17f, 0}, {0.17f, 0.17f, 0.17f}, {0.5f, 0.17f, 0}, {0.5f, 0.5f, 0.23f},
    {0.17f, 0, 0.5f}, {0.17f, 0.5f, 0.5f}, {1, 0.31f, 0}, {0.5f, 0.5f, 0.19f}};

// Runs every group against every k, including pairs where k has no special symmetry. One state
// serves all calls, so results left over from an earlier group would also show up as violations.
TEST(IrrepsIdentities, HoldForEveryGroupAndKOfTheTable) {
    auto st = std::make_unique<Irvenna_State>();
    std::ostringstream out;
    st->Run_Output = &out;
    int checked = 0;
    for (const char* g : Groups)
        for (const auto& k : K_Points) {
            out.str("");
            const bool ok = Irvenna::Calc_Irreps_Gk(*st, out, k, "K", g, false);
            EXPECT_TRUE(ok) << g << " k = " << k[0] << " " << k[1] << " " << k[2] << ": " << st->ERR_Irvenna_Mess;
            // After a failed call the tables cannot be relied on, so the identities are skipped;
            // the failure is already recorded and the remaining pairs still run.
            if (!ok) continue;
            // Must follow its own calculation directly and receive the same k, because it reads
            // the tables and Gk_Ops that the last call left in the state.
            const std::string why = Check_Identities(*st, k);
            EXPECT_EQ(why, "") << g << " k = " << k[0] << " " << k[1] << " " << k[2] << " (n_k " << st->tables.Num_Read_Ops
                               << ", " << st->tables.Num_Read_Irreps << " irreps)";
            ++checked;
        }
    // 28 groups times 26 k vectors make 728 pairs; a pair skipped after a failed calculation makes
    // the count fall short.
    EXPECT_EQ(checked, int(std::size(Groups) * std::size(K_Points)));
}

}  // namespace

namespace {

// Covers the 230 space groups by number, passed as text, at six k vectors each, 1380 calculations
// in all. Unlike the test above, a failed calculation ends the test at once, while a violated
// identity is reported and the loop goes on.
TEST(IrrepsIdentities, HoldForAllGroupsAtPointsOfTheirZone) {
    auto st = std::make_unique<Irvenna_State>();
    std::ostringstream out;
    st->Run_Output = &out;
    const Vec3<float> ks[] = {{0, 0, 0}, {0.5f, 0.5f, 0.5f}, {0, 0.5f, 0}, {1.0f / 3, 1.0f / 3, 0}, {1, 0, 0},
                              {0.5f, 0.25f, 0}};
    for (int number = 1; number <= 230; ++number)
        for (const auto& k : ks) {
            // Empties the collected report, which would otherwise grow with each calculation.
            out.str("");
            const std::string g = std::to_string(number);
            ASSERT_TRUE(Irvenna::Calc_Irreps_Gk(*st, out, k, "K", g, false)) << g << ": " << st->ERR_Irvenna_Mess;
            EXPECT_EQ(Check_Identities(*st, k), "") << g << " k = " << k[0] << " " << k[1] << " " << k[2];
        }
}

}  // namespace
