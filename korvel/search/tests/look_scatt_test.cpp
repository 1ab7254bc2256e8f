// The fit of analytic scattering-factor coefficients to a table: the O and
// Fe rows of the chemical tables tabulated at 40 points, the fit started
// from their coefficients perturbed by 5 %.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "formats/element_tables.hpp"
#include "search/look_scatt.hpp"
#include "state/formf_tables.hpp"
#include "state/job_state.hpp"

namespace Korvel {
namespace {

namespace E = LTCX_Element_Tables;

struct Table {
    std::vector<double> s, f;
    std::array<double, 10> coef{};   // a1 b1 ... a4 b4 c 0
    double f0 = 0;
};

Table Row_Table(const char* species) {
    E::Set_Xray_Form_Table();
    const int k = E::Find_Xray_Form_Row(species);
    EXPECT_GT(k, 0) << species;
    Table t;
    if (k < 1) return t;
    const auto& row = E::Xray_Form_Coef[std::size_t(k - 1)];
    for (int j = 0; j < 4; ++j) {
        t.coef[std::size_t(2 * j)] = row.a[std::size_t(j)];
        t.coef[std::size_t(2 * j + 1)] = row.b[std::size_t(j)];
    }
    t.coef[8] = row.c;
    for (int i = 0; i < 40; ++i) {
        const double s = 1.5 * i / 39.0;
        t.s.push_back(s);
        t.f.push_back(E::Xray_Form_Factor(row, s));
    }
    t.f0 = t.f[0];
    return t;
}

TEST(Look_Scatt, ThreeIterationsFromPerturbedCoefficients) {
    for (const char* species : {"O", "Fe"}) {
        const Table t = Row_Table(species);
        ASSERT_EQ(t.s.size(), 40u);
        Look_Scatt d;
        ASSERT_TRUE(d.Set_Table(t.s, t.f));
        EXPECT_EQ(d.Used(), 9);
        EXPECT_EQ(d.Pairs(), 5);
        // The tabulated coefficients reproduce the table: F = 0 there.
        EXPECT_LT(SCATT_OBJECTIVE(d, t.coef), 1e-9) << species;
        std::array<double, 10> x = t.coef;
        for (int k = 0; k < 9; ++k) x[std::size_t(k)] *= (k % 2 == 0) ? 1.05 : 0.95;
        // GRAD against central differences.
        std::array<double, 10> g{};
        auto check_grad = [&](const char* where) {
            GRAD(d, x, g);
            for (int k = 0; k < 10; ++k) {
                const double h = 1e-6 * std::max(1.0, std::fabs(x[std::size_t(k)]));
                auto xp = x, xm = x;
                xp[std::size_t(k)] += h;
                xm[std::size_t(k)] -= h;
                const double num = (SCATT_OBJECTIVE(d, xp) - SCATT_OBJECTIVE(d, xm)) / (2 * h);
                EXPECT_NEAR(g[std::size_t(k)], num, 1e-5 * std::max(1.0, std::fabs(num)))
                    << species << " " << where << " x" << k + 1;
            }
            EXPECT_EQ(g[9], 0.0);   // the tenth entry never takes part
        };
        check_grad("start");
        std::vector<double> history;
        STEEP(d, x, 3, 10, &history);
        ASSERT_EQ(history.size(), 4u) << species;
        for (int it = 1; it <= 3; ++it) EXPECT_LT(history[std::size_t(it)], history[std::size_t(it - 1)]) << species << " " << it;
        double worst = 0;
        for (std::size_t i = 0; i < t.s.size(); ++i)
            worst = std::max(worst, std::fabs(d.Model(x, t.s[i] * t.s[i]) - t.f[i]) / t.f0);
        EXPECT_LT(worst, 0.01) << species;
        std::printf("%s: residual %.3g -> %.3g, largest deviation %.4f %% of f(0)\n", species, history[0], history[3],
                    100 * worst);
        check_grad("fitted");
    }
}

TEST(Look_Scatt, FewPointsUseFewCoefficients) {
    Look_Scatt d;
    const std::vector<double> s{0.0, 0.2, 0.4}, f{8.0, 6.0, 4.0};
    ASSERT_TRUE(d.Set_Table(s, f));
    EXPECT_EQ(d.Used(), 3);    // a1, b1, a2
    EXPECT_EQ(d.Pairs(), 2);
    std::array<double, 10> x{1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, g{};
    GRAD(d, x, g);
    for (int k = 3; k < 10; ++k) EXPECT_EQ(g[std::size_t(k)], 0.0) << k;
    // The model: a1 exp(-b1 s2) + a2 (its b not used).
    EXPECT_NEAR(d.Model(x, 0.04), 1.0 * std::exp(-2.0 * 0.04) + 3.0, 1e-12);
}

TEST(Look_Scatt, DriverStoresTheCoefficients) {
    Job_State job(1);
    const Table t = Row_Table("O");
    job.formf.Species(2, 1).SYMB = "o";
    ASSERT_TRUE(FIT_SCATT_TABLE(job, 1, 2, t.s, t.f));
    const Species_Entry& e = job.formf.Species(2, 1);
    EXPECT_EQ(e.NFF, 0);
    EXPECT_EQ(e.FFV[10], 8.0f);   // Z of oxygen, for the electron factor
    for (std::size_t k = 11; k < e.FFV.size(); ++k) EXPECT_EQ(e.FFV[k], 0.0f) << k;
    EXPECT_FLOAT_EQ(e.FFV[9], e.FFV[0] + e.FFV[2] + e.FFV[4] + e.FFV[6] + e.FFV[8]);
    EXPECT_TRUE(std::fabs(e.FFV[2]) > 1.0e-10f);
    // The start 1, 2, ..., 9 lowers the residual (the coefficients are usable numbers).
    Look_Scatt d;
    d.Set_Table(t.s, t.f);
    std::array<double, 10> start{1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, fit{};
    for (int k = 0; k < 9; ++k) fit[std::size_t(k)] = e.FFV[std::size_t(k)];
    EXPECT_LT(SCATT_OBJECTIVE(d, fit), SCATT_OBJECTIVE(d, start));
    // Tables the fit refuses: too long, not finite, outside the species table.
    const std::vector<double> long_s(61, 0.1), long_f(61, 1.0), bad_f{1.0, NAN};
    EXPECT_FALSE(FIT_SCATT_TABLE(job, 1, 2, long_s, long_f));
    EXPECT_FALSE(FIT_SCATT_TABLE(job, 1, 2, std::vector<double>{0.0, 0.1}, bad_f));
    EXPECT_FALSE(FIT_SCATT_TABLE(job, 1, 31, t.s, t.f));
}

}  // namespace
}  // namespace Korvel
