// The X-space conversions against values worked out by hand (d = lambda /
// 2 sin(theta), Q = 4 pi sin(theta) / lambda), their round trips and the
// refusals that must convert nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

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

namespace Spectrel {
namespace {

using Testing::Fixture;

// The spaces by their menu numbers: 1 2theta, 2 Q, 3 d, 4 sin(theta)/lambda,
// 5 s = 1/d.
constexpr double Lambda = 1.5406;
const std::vector<float> Angles = {15, 30, 45, 60, 90, 120, 150};

// x of the point at 2theta `tth` in space k, by the formulas: d = lambda /
// 2 sin(theta), Q = 2 pi / d, sin(theta) / lambda = 1 / 2d, s = 1 / d.
double In_Space(int k, double tth) {
    const double d = Lambda / (2 * std::sin(tth * std::numbers::pi / 360));
    switch (k) {
        case 1: return tth;
        case 2: return 2 * std::numbers::pi / d;
        case 3: return d;
        case 4: return 1 / (2 * d);
        default: return 1 / d;
    }
}
const char* Title(int k) {
    static const char* const titles[5] = {"2 Theta (deg.)", "Q (\u00C5-1)", "d (\u00C5)",
                                          "sinTheta / lambda (\u00C5-1)", "s=1/d (\u00C5-1)"};
    return titles[k - 1];
}
const char* Keyword_Space(int k) {
    static const char* const names[5] = {"2THETA", "Q", "D", "STL", "S"};
    return names[k - 1];
}

// Every chain of two and three changes from 2theta (each to another space).
std::vector<std::vector<int>> Chains() {
    std::vector<std::vector<int>> all;
    for (int a = 2; a <= 5; ++a)
        for (int b = 1; b <= 5; ++b) {
            if (b == a) continue;
            all.push_back({a, b});
            for (int c = 1; c <= 5; ++c)
                if (c != b) all.push_back({a, b, c});
        }
    return all;
}

std::string Chain_Name(const std::vector<int>& chain) {
    std::string t = "2theta";
    for (int k : chain) t += std::string(" > ") + Keyword_Space(k);
    return t;
}

// The X_data line of an .XY file.
std::string X_Data_Line(const std::filesystem::path& p) {
    std::istringstream in(Testing::Slurp(p));
    for (std::string l; std::getline(in, l);)
        if (l.rfind("! X_data : ", 0) == 0) return std::string(LTCX_Text::Stripped(std::string_view(l).substr(11)));
    return {};
}

void Expect_Points_In(const Spectrel_Params& st, int k) {
    ASSERT_EQ(st.X[0].size(), Angles.size());
    for (std::size_t i = 0; i < Angles.size(); ++i) {
        const double want = In_Space(k, Angles[i]);
        EXPECT_NEAR(st.X[0][i], want, 2e-5 * std::fabs(want)) << Angles[i];
    }
}

// Through the menus: every change starts from the space the values are in,
// the file saved then names it.
TEST(X_Space, EveryChainOfChangesThroughTheMenus) {
    for (const std::vector<int>& chain : Chains()) {
        SCOPED_TRACE(Chain_Name(chain));
        Fixture f("xs_menus");
        f.Fake("dessin");
        f.Fake("display_file_infos");
        Spectrel_Params& st = f.s.st;
        Set_Slot(f.s, 1, Angles, std::vector<float>(Angles.size(), 100.0f));
        st.nb_patterns = st.current_pattern = 1;
        st.trace_pattern.assign(1, true);
        st.wavelength.assign(1, Lambda);
        st.cw_data = true;
        st.Xmin = Angles.front(), st.Xmax = Angles.back();
        st.x_legend = Title(1);
        for (int k : chain) rw_control(f.s, 501 + k);
        EXPECT_EQ(st.X_space, chain.back());
        EXPECT_EQ(st.x_legend, Title(chain.back()));
        Expect_Points_In(st, chain.back());
        st.file_name = (f.dir / "menus.dat").string();
        Call(f.s, "save_as_xy_file", "CMD");
        EXPECT_EQ(X_Data_Line(f.dir / "menus_dat.XY"), Title(chain.back()));
    }
}

// Through a command file: FILE, WAVE, the TRANSF_ lines, SAVE_AS_XY.
TEST(X_Space, EveryChainOfChangesThroughTheCommandFile) {
    for (const std::vector<int>& chain : Chains()) {
        SCOPED_TRACE(Chain_Name(chain));
        Fixture f("xs_cmd");
        Testing::Start_Up_Steps(f.s);
        f.Fake("dessin");
        std::string data;
        for (float a : Angles) data += std::to_string(a) + " 100\n";
        std::string cmd = "FILE " + f.Write("p.xy", data) + " 1\nWAVE 1.5406\n";
        int from = 1;
        for (int k : chain) {
            cmd += std::string("TRANSF_") + Keyword_Space(from) + "_TO_" + Keyword_Space(k) + "\n";
            from = k;
        }
        run_command_file(f.s, f.Write("x.cmd", cmd + "SAVE_AS_XY\n"));
        EXPECT_FALSE(f.s.command_file_failed) << testing::PrintToString(f.Boxes());
        EXPECT_EQ(f.s.st.X_space, chain.back());
        Expect_Points_In(f.s.st, chain.back());
        EXPECT_EQ(X_Data_Line(f.dir / "p_xy.XY"), Title(chain.back()));
    }
}

// A change whose wavelength question is refused leaves the values, the
// limits, the space and the title as they were, through the menus and in a
// chain whose question comes after its first steps.
TEST(X_Space, ARefusedWavelengthChangesNothing) {
    Fixture f("xs_refused");
    f.Fake("dessin");
    f.Fake("display_file_infos");
    f.Fake("select_longueurdonde", [](Session& ss, std::string_view) { ss.st.wavelength_ok = false; });
    Spectrel_Params& st = f.s.st;
    Set_Slot(f.s, 1, Angles, std::vector<float>(Angles.size(), 100.0f));
    st.nb_patterns = st.current_pattern = 1;
    st.trace_pattern.assign(1, true);
    st.wavelength.assign(1, 0.0);
    st.cw_data = true;
    st.x_legend = Title(1);
    for (int cmd : {503, 504, 505, 506}) {
        rw_control(f.s, cmd);
        EXPECT_EQ(st.X_space, 1) << cmd;
        EXPECT_EQ(st.X_Of(1), Angles) << cmd;
        EXPECT_EQ(st.x_legend, Title(1)) << cmd;
    }
    // Values in 1/d: the chain to 2theta goes through sin(theta)/lambda and
    // Q before it asks the wavelength; refused, it leaves them in 1/d.
    std::vector<float> s;
    for (float a : Angles) s.push_back(float(In_Space(5, a)));
    Set_Slot(f.s, 1, s, std::vector<float>(s.size(), 100.0f));
    st.X_space = 5, st.x_legend = Title(5);
    st.Xmin = s.front(), st.Xmax = s.back();
    Call(f.s, "transf_x_space", "1sd,2theta");
    EXPECT_FALSE(st.x_space_converted);
    EXPECT_EQ(st.X_Of(1), s);
    EXPECT_EQ(float(st.Xmin), s.front());
    EXPECT_EQ(st.x_legend, Title(5));
}

}  // namespace
}  // namespace Spectrel
