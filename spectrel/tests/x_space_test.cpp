// The X-space conversions against values worked out by hand (d = lambda /
// 2 sin(theta), Q = 4 pi sin(theta) / lambda), their round trips and the
// refusals that must convert nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "spectrel/calc/calc.hpp"
#include "spectrel/io/io.hpp"
#include "spectrel/tests/fixture.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;

void Two_Theta_Patterns(Fixture& f, std::vector<float> x, int n = 1, double lambda = 1.5406) {
    Spectrel_Params& st = f.s.st;
    st.nb_patterns = n;
    if (int(st.trace_pattern.size()) < n) st.trace_pattern.resize(std::size_t(n));
    for (int p = 1; p <= n; ++p) {
        Set_Slot(f.s, p, x, std::vector<float>(x.size(), 1.0f));
        st.trace_pattern[std::size_t(p - 1)] = true;
    }
    st.wavelength.assign(std::size_t(n), lambda);
    st.Xmin = x.front(), st.Xmax = x.back();
}

TEST(X_Space, ThirtyDegreesInEverySpace) {
    Fixture f("xs_30");
    Spectrel_Params& st = f.s.st;
    Two_Theta_Patterns(f, {30.0f});
    passage_2theta_d(f.s);
    EXPECT_NEAR(st.X[0][0], 2.97621, 2e-5);
    passage_d_q_q_d(f.s);
    EXPECT_NEAR(st.X[0][0], 2.11114, 2e-5);
    passage_q_stl(f.s);
    EXPECT_NEAR(st.X[0][0], 0.16800, 2e-5);
    passage_stl_q(f.s);
    passage_q_2theta(f.s);
    EXPECT_NEAR(st.X[0][0], 30.0, 1e-4);
    // Guards: 2theta 0.05 gives d 99; sin(theta) beyond 1 gives 180.
    Two_Theta_Patterns(f, {0.05f});
    passage_2theta_d(f.s);
    EXPECT_EQ(st.X[0][0], 99.0f);
    EXPECT_EQ(bragg_get_2theta(1.2f), 180.0f);
    Two_Theta_Patterns(f, {0.0f, 1.0f});
    passage_d_2theta(f.s);
    EXPECT_EQ(st.X[0][0], 180.0f);  // no angle for d = 0: its limit, not a neighbour's
}

TEST(X_Space, RoundTripsOverTheRange) {
    Fixture f("xs_trip");
    std::vector<float> x;
    for (float t = 5; t <= 150; t += 0.5f) x.push_back(t);
    Two_Theta_Patterns(f, x, 2);
    f.s.st.excluded = {{20, 30}};
    passage_2theta_q(f.s);
    passage_d_q_q_d(f.s);
    // d decreases with the angle: the limits come back swapped into order.
    EXPECT_LT(f.s.st.Xmin, f.s.st.Xmax);
    EXPECT_LT(f.s.st.excluded[0].first, f.s.st.excluded[0].second);
    passage_d_2theta(f.s);
    for (int p = 0; p < 2; ++p)
        for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(f.s.st.X[std::size_t(p)][i], x[i], 2e-3) << x[i];
    EXPECT_NEAR(f.s.st.excluded[0].first, 20, 1e-3);
    EXPECT_NEAR(f.s.st.Xmax, 150, 1e-3);
}

TEST(X_Space, TimeOfFlightAndItsHelpers) {
    Fixture f("xs_tof");
    Spectrel_Params& st = f.s.st;
    // t = z1 + z2 d: d = (t - z1) / z2; below 0.1 nothing.
    st.zero_z1 = 5, st.zero_z2 = 1000, st.zero_z3 = 0;
    float lin = 0, d = 0;
    calcul_tof(st, 2005, lin, d);
    EXPECT_FLOAT_EQ(d, 2.0f);
    calcul_tof(st, 0.05f, lin, d);
    EXPECT_EQ(d, 0.0f);
    // With a quadratic term the root satisfies the calibration.
    // With a quadratic term (5 + 1000 d + 1000 d^2 = 2005 at d = 1) the root.
    st.zero_z3 = 1000;
    calcul_tof(st, 2005, lin, d);
    EXPECT_NEAR(d, 1.0f, 1e-5);
    st.zero_z1 = 0.1, st.zero_z2 = st.zero_z3 = 0;
    EXPECT_FLOAT_EQ(decalage_angulaire(st, 40), 0.1f);

    // d to tof, the second pattern without p1 and the question refused:
    // nothing moves (all or none).
    Two_Theta_Patterns(f, {1.0f, 2.0f}, 2);
    st.p1.assign(2, 0.0f);
    st.p1[0] = 1000;
    f.Fake("coefficient_passage", [](Session& ss, std::string_view) { ss.st.p1_confirmed = false; });
    passage_d_tof(f.s);
    EXPECT_EQ(st.X[0], (std::vector<float>{1, 2}));
    EXPECT_EQ(f.calls, (std::vector<std::string>{"coefficient_passage(2)"}));
    // Given, both move.
    f.Fake("coefficient_passage", [](Session& ss, std::string_view) {
        ss.st.p1[1] = 500;
        ss.st.p1_confirmed = true;
    });
    passage_d_tof(f.s);
    EXPECT_EQ(st.X[0], (std::vector<float>{1000, 2000}));
    EXPECT_EQ(st.X[1], (std::vector<float>{500, 1000}));
    passage_tof_d(f.s);
    EXPECT_EQ(st.X[1], (std::vector<float>{1, 2}));
    // The energy routines ask at every conversion.
    f.calls.clear();
    passage_energy_d_d_energy(f.s);
    passage_energy_d_d_energy(f.s);
    EXPECT_EQ(f.calls.size(), 4u);
    // A refused wavelength converts nothing.
    st.wavelength.assign(2, 0.0);
    f.Fake("select_longueurdonde", [](Session& ss, std::string_view) { ss.st.wavelength_ok = false; });
    const std::vector<float> before = st.X[0];
    passage_2theta_q(f.s);
    EXPECT_EQ(st.X[0], before);
}

}  // namespace
}  // namespace Spectrel
