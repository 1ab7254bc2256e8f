// The three ways to structure factors against cctbx direct summation:
// Calc_StrFactor, StrFactor_From_Tables and STRUCTURE_FACTORS, for X-rays
// (with f', f'' at Cu Kalpha1 where the case has them), neutrons and
// electrons, on the reference cases of tools/gen_strfac_reference.py.
#include <algorithm>
#include <cmath>
#include <complex>

#include "strfac_test_support.hpp"

namespace {

using namespace Strfac_Test;

// Running worst deviations over the reflections of one case; the count shows that they rest on at
// least one comparison.
struct Agreement {
    double worst_modulus = 0, worst_phase = 0;
    int compared = 0;
};

// |F| within 1e-5 relative and the phase within 0.01 degree, where |F|
// exceeds 1 % of the largest of the case.
void Compare(std::complex<double> ours, std::complex<double> ref, double largest, Agreement& g) {
    // Relative error and phase lose meaning near zero, so with a largest |F| of 200 a reference of
    // 2 or less is skipped. The test also keeps a reference of 0 from becoming the divisor below.
    if (std::abs(ref) <= 0.01 * largest) return;
    ++g.compared;
    g.worst_modulus = std::max(g.worst_modulus, std::abs(std::abs(ours) - std::abs(ref)) / std::abs(ref));
    double d = std::abs(std::arg(ours) - std::arg(ref)) * 180.0 / M_PI;
    // Phases wrap at 360 degrees: 179.995 against -179.995 differs by 359.99 as numbers, but by
    // 0.01 on the circle.
    d = std::min(d, 360.0 - d);
    g.worst_phase = std::max(g.worst_phase, d);
}

void Expect_Agreement(const Agreement& g, const std::string& what) {
    // With nothing compared both worst values stay 0 and would pass the two limits.
    EXPECT_GT(g.compared, 0) << what;
    EXPECT_LE(g.worst_modulus, 1e-5) << what;
    EXPECT_LE(g.worst_phase, 0.01) << what;
}

class Cctbx_Reference : public ::testing::Test {
protected:
    // Runs once for the suite, so the tests share one parsed copy of the reference file and must
    // not alter it.
    static void SetUpTestSuite() { cases = Read_Reference(std::string(KORVEL_TEST_DATA) + "/strfac_reference.txt"); }
    static inline std::vector<Reference_Case> cases;
};

TEST_F(Cctbx_Reference, CoversEveryStructureAndRadiation) {
    EXPECT_EQ(cases.size(), 18u);
    for (const auto& c : cases) EXPECT_GT(c.rows.size(), 3u) << c.name << " " << c.radiation;
}

TEST_F(Cctbx_Reference, CalcStrFactorMatchesForBothFriedelMates) {
    Structure_Factor_Tables tables;
    for (const auto& c : cases) {
        const std::string what = c.name + " " + c.radiation;
        const Space_Group_Type g = Make_Group(c.group);
        Set_Scattering_Tables(tables, c.atoms, Code_Of(c.radiation), c.wavelength);
        ASSERT_FALSE(ERR_StrFac) << what << ": " << ERR_StrFac_Mess;
        double largest = 0;
        // The scale comes from the +h values and serves both mates, so one threshold holds for the
        // whole case.
        for (const auto& r : c.rows) largest = std::max(largest, std::abs(r.f));
        Agreement agree;
        for (const auto& r : c.rows) {
            // Inverting h leaves sin(theta)/lambda unchanged, so both mates take the same stol
            // squared and only the reference value differs.
            for (int sign : {1, -1}) {
                const std::array<int, 3> h{sign * r.h[0], sign * r.h[1], sign * r.h[2]};
                const auto [sf2, fc] = Calc_StrFactor(tables, "S", Code_Of(c.radiation), h, r.stol * r.stol, c.atoms, g);
                ASSERT_FALSE(ERR_StrFac) << what << ": " << ERR_StrFac_Mess;
                const std::complex<double> ref = sign == 1 ? r.f : r.f_minus;
                Compare(std::complex<double>(fc), ref, largest, agree);
                // std::norm is the squared modulus; the small absolute term matters where F is
                // practically zero.
                EXPECT_NEAR(sf2, std::norm(fc), 1e-5 * std::norm(fc) + 1e-9) << what;
            }
        }
        Expect_Agreement(agree, what);
    }
}

TEST_F(Cctbx_Reference, TablesAndListSumsMatch) {
    Structure_Factor_Tables tables;
    for (const auto& c : cases) {
        const std::string what = c.name + " " + c.radiation;
        const Space_Group_Type g = Make_Group(c.group);
        std::vector<Reflection_Type> refl;
        for (const auto& r : c.rows) {
            // Mates are stored in pairs, row n at 2n and 2n + 1; the index arithmetic of the
            // comparison loop below relies on this order.
            refl.push_back(Make_Reflection(r.h[0], r.h[1], r.h[2], r.stol));
            refl.push_back(Make_Reflection(-r.h[0], -r.h[1], -r.h[2], r.stol));
        }
        Refl_List_Type list = Make_Reflections(refl);
        double largest = 0;
        for (const auto& r : c.rows) largest = std::max(largest, std::abs(r.f));

        STRUCTURE_FACTORS(tables, c.atoms, g, list, Code_Of(c.radiation), c.wavelength);
        ASSERT_FALSE(ERR_StrFac) << what << ": " << ERR_StrFac_Mess;
        Agreement lists, from_tables;
        for (std::size_t n = 0; n < c.rows.size(); ++n) {
            for (int m : {0, 1}) {
                const auto& r = list.Ref[2 * n + std::size_t(m)];
                const std::complex<double> ref = m == 0 ? c.rows[n].f : c.rows[n].f_minus;
                Compare({r.A, r.B}, ref, largest, lists);
                EXPECT_NEAR(r.Fc, std::hypot(r.A, r.B), 1e-5f * r.Fc) << what;
                EXPECT_GE(r.Phase, 0.0f);
                EXPECT_LT(r.Phase, 360.0f);
                // Reads the tables that STRUCTURE_FACTORS has just filled. The reflection number
                // counts from 1: row 3 with m = 1 is list.Ref[7] and goes in as 8.
                const std::complex<float> fc = StrFactor_From_Tables(tables, "S", Code_Of(c.radiation), int(2 * n) + m + 1,
                                      r.SinTh_Lda * r.SinTh_Lda, c.atoms, g).fc;
                ASSERT_FALSE(ERR_StrFac) << what << ": " << ERR_StrFac_Mess;
                Compare(std::complex<double>(fc), ref, largest, from_tables);
            }
        }
        Expect_Agreement(lists, what + " STRUCTURE_FACTORS");
        Expect_Agreement(from_tables, what + " StrFactor_From_Tables");
    }
}

}  // namespace
