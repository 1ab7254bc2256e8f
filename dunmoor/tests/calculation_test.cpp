// The powder-pattern calculation against values worked out independently:
// cubic d-spacings, neutron structure factors summed by hand, the
// pseudo-Voigt's analytic area, and the supercell's symmetry.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "dunmoor/dunmoor.hpp"
#include "formats/lcf_reader.hpp"
#include "math/tests/process_scratch.hpp"

namespace {

using namespace Dunmoor;

// With o_tensor the O atom's B of 0.60 is given as its isotropic U tensor.
Dunmoor_State SrTiO3(int radiation = 1, bool o_tensor = false) {
    Dunmoor_State st;
    std::vector<std::string> lines = {"TITLE SrTiO3", "SPGR P m -3 m", "CELL 3.905 3.905 3.905 90 90 90",
                                      "ATOM Sr Sr 0.0 0.0 0.0 0.50", "ATOM Ti Ti 0.5 0.5 0.5 0.30",
                                      "ATOM O O 0.5 0.5 0.0 0.60"};
    if (o_tensor) {
        const std::string u = std::to_string(0.60 / (8.0 * M_PI * M_PI));
        lines.back() = "ATOM O O 0.5 0.5 0.0 0.0";
        lines.push_back("U_ij " + u + " " + u + " " + u + " 0 0 0");
    }
    LTCX_Structure_Files::Read_LCF_Structure(lines, int(lines.size()), st.cell, st.spg, st.atoms);
    // Each calculation writes its two files; they go to a scratch folder.
    auto dir = LTCX_Testing::Scratch_Path("dunmoor_calculation_test");
    std::filesystem::create_directories(dir);
    st.profile_file = (dir / "srtio3_dunmoor.dat").string();
    st.job_code = (dir / "srtio3").string();
    st.cond.radiation = radiation;
    if (radiation == 0) {
        st.cond.lambda = 1.5406f;
        Set_Sintl_Max(st.cond);
    }
    return st;
}

// Neutron F of the perovskite with Sr at 0, Ti at the body centre and O at
// the face centres, lengths in 1e-12 cm, Debye-Waller exp(-B s^2).
std::complex<double> Neutron_F(int h, int k, int l, double s) {
    auto sign = [](int n) { return (n % 2 == 0) ? 1.0 : -1.0; };
    double s2 = s * s;
    double f = 0.702 * std::exp(-0.5 * s2) + -0.3438 * sign(h + k + l) * std::exp(-0.3 * s2) +
               0.5803 * (sign(h + k) + sign(h + l) + sign(k + l)) * std::exp(-0.6 * s2);
    return {f, 0.0};
}

TEST(Calculation, PlainPatternMatchesHandValues) {
    Dunmoor_State st = SrTiO3();
    Calc_Powder_Pattern(st);
    ASSERT_EQ(st.command_state, 0) << st.message;
    EXPECT_EQ(st.pattern.npts, 2781);
    // The report ends with the limit of the reflections when no list is asked.
    std::ifstream report(st.job_code + ".powder");
    std::string line, last;
    while (std::getline(report, line)) last = line;
    EXPECT_EQ(last, " => Maximum sin(Theta)/Lambda (for generating reflections): " +
                        std::string("   0.61918"));
    ASSERT_GE(st.reflections.NRef, 20);
    const double a = 3.905;
    EXPECT_NEAR(st.cond.scale, 1.0 / (a * a * a), 1e-7);
    for (int r = 0; r < st.reflections.NRef; ++r) {
        const auto& ref = st.reflections.Ref[std::size_t(r)];
        int h = ref.H[0], k = ref.H[1], l = ref.H[2];
        double d = a / std::sqrt(double(h * h + k * k + l * l));
        EXPECT_NEAR(ref.SinTh_Lda, 0.5 / d, 1e-5);
        auto f = Neutron_F(h, k, l, 0.5 / d);
        EXPECT_NEAR(ref.Fc, std::abs(f), 2e-4 * std::max(1.0, std::abs(f))) << h << k << l;
    }
}

TEST(Calculation, ProfileIsTheSumOfItsPeaks) {
    Dunmoor_State st = SrTiO3();
    Calc_Powder_Pattern(st);
    ASSERT_EQ(st.command_state, 0);
    const auto& c = st.cond;
    const double K = double(c.lambda) * 57.29577951308232;
    std::vector<double> y(std::size_t(st.pattern.npts), 0.0);
    const double deg = std::numbers::pi / 180.0;
    for (int r = 0; r < st.reflections.NRef; ++r) {
        const auto& ref = st.reflections.Ref[std::size_t(r)];
        double st_ = ref.SinTh_Lda * c.lambda, ct = std::sqrt(1 - st_ * st_), tt = st_ / ct;
        double centre = 2 * std::asin(st_) / deg;
        double hg = std::sqrt(c.U * tt * tt + c.V * tt + c.W + (K / c.Gs) * (K / c.Gs) / (ct * ct));
        double hl = c.X * tt + K / c.Ls / ct;
        double H = std::pow(std::pow(hg, 5) + 2.69269 * std::pow(hg, 4) * hl + 2.42843 * std::pow(hg, 3) * hl * hl +
                                4.47163 * hg * hg * std::pow(hl, 3) + 0.07842 * hg * std::pow(hl, 4) + std::pow(hl, 5),
                            0.2);
        double q = hl / H, eta = std::max(1.36603 * q - 0.47719 * q * q + 0.11116 * q * q * q, 1e-6);
        long n = std::lround(10 * eta);
        double range = n <= 2 ? 25 : n <= 5 ? 45 : n <= 7 ? 60 : 90;
        double fi = ref.Mult * c.scale * double(ref.Fc) * ref.Fc * 0.5 / (ct * st_ * st_);
        const auto& xs = st.pattern.x;
        const std::size_t n_pts = xs.size();
        double lo = centre - range * H, hi = centre + range * H;
        if (hi < xs.front() || lo > xs.back()) continue;
        for (std::size_t p = 0; p < n_pts; ++p) {
            double x = xs[p];  // the grid as stored
            // The window runs from the grid point below its start to the one
            // below its end (bisection of the grid).
            if (p + 1 < n_pts && xs[p + 1] < float(lo)) continue;
            if (p > 0 && x >= float(hi)) continue;
            double dx = x - centre;
            double g = 2 * std::sqrt(std::log(2) / std::numbers::pi) / H * std::exp(-4 * std::log(2) * dx * dx / (H * H));
            double lz = 2 / (std::numbers::pi * H) / (1 + 4 * dx * dx / (H * H));
            y[p] += fi * ((1 - eta) * g + eta * lz);
        }
    }
    // The window edges are half a step apart from the bisection's limits;
    // the tails there are below 1e-5 of the peak anyway.
    double ymax = 0;
    for (double v : y) ymax = std::max(ymax, v);
    // The shared profile function and width rule run in single precision:
    // on a flank a rounding of H is magnified by (x/H)^2, hence 1e-4.
    for (std::size_t p = 0; p < y.size(); ++p) {
        double tol = 1e-4;
        ASSERT_NEAR(st.pattern.ycalc[p], y[p], tol * std::max(y[p], 1e-4 * ymax)) << p;
    }
}

TEST(Calculation, IsolatedPeakAreaIsItsIntensityFactor) {
    Dunmoor_State st = SrTiO3();
    st.cond.step = 0.002f;
    st.cond.thmin = 10.0f;
    st.cond.thmax = 36.0f;  // the (100) peak at 2theta 23.0 alone
    Set_Sintl_Max(st.cond);
    Calc_Powder_Pattern(st);
    ASSERT_EQ(st.command_state, 0);
    const auto& ref = st.reflections.Ref[0];
    ASSERT_EQ(ref.H[0] + ref.H[1] + ref.H[2], 1);
    const auto& c = st.cond;
    double s = ref.SinTh_Lda * c.lambda, ct = std::sqrt(1 - s * s), tt = s / ct;
    const double K = double(c.lambda) * 57.29577951308232;
    double hg = std::sqrt(c.U * tt * tt + c.V * tt + c.W + (K / c.Gs) * (K / c.Gs) / (ct * ct));
    double hl = c.X * tt + K / c.Ls / ct;
    double H = std::pow(std::pow(hg, 5) + 2.69269 * std::pow(hg, 4) * hl + 2.42843 * std::pow(hg, 3) * hl * hl +
                            4.47163 * hg * hg * std::pow(hl, 3) + 0.07842 * hg * std::pow(hl, 4) + std::pow(hl, 5),
                        0.2);
    double q = hl / H, eta = 1.36603 * q - 0.47719 * q * q + 0.11116 * q * q * q;
    ASSERT_LE(std::lround(10 * eta), 2);  // range 25 widths
    // Gaussian part wholly inside; Lorentzian part 2/pi atan(2 x 25).
    double inside = (1 - eta) + eta * 2 / std::numbers::pi * std::atan(50.0);
    double fi = ref.Mult * c.scale * double(ref.Fc) * ref.Fc * 0.5 / (ct * s * s);
    double sum = 0;
    for (int p = 0; p < st.pattern.npts; ++p)
        if (st.pattern.x[std::size_t(p)] < 30.0f) sum += st.pattern.ycalc[std::size_t(p)];
    EXPECT_NEAR(sum * c.step, fi * inside, 1e-3 * fi);
}

TEST(Calculation, GridSizes) {
    struct Case {
        float thmin, thmax, step;
        int npts;
    };
    for (Case c : {Case{1.0f, 140.0f, 0.05f, 2781}, Case{10.0f, 10.0f + 10.99f * 0.1f, 0.1f, 12},
                   Case{10.0f, 10.0f + 10.9f * 0.1f, 0.1f, 11}}) {
        Powder_Conditions cond;
        cond.thmin = c.thmin, cond.thmax = c.thmax, cond.step = c.step;
        Diffraction_Pattern pat;
        Calc_Profile(cond, {}, pat);
        EXPECT_EQ(pat.npts, c.npts) << c.thmax;
        EXPECT_FLOAT_EQ(pat.x.back(), c.thmin + float(c.npts - 1) * c.step);
    }
}

TEST(Calculation, WindowOffTheGridAddsNothing) {
    Powder_Conditions cond;
    cond.thmin = 10.0f, cond.thmax = 20.0f, cond.step = 0.05f;
    cond.scale = 1.0f;
    cond.U = cond.V = cond.X = 0.0f, cond.W = 1.0e-4f;  // H about 0.01: windows of 0.25 degrees
    Refl_List_Type list;
    list.NRef = 2;
    list.Ref.resize(2);
    for (auto& r : list.Ref) r.Mult = 1, r.Fc = 100.0f;
    list.Ref[0].SinTh_Lda = float(std::sin(2.0 * std::numbers::pi / 180) / cond.lambda);   // 2theta 4
    list.Ref[1].SinTh_Lda = float(std::sin(60.0 * std::numbers::pi / 180) / cond.lambda);  // 2theta 120
    Diffraction_Pattern pat;
    Calc_Profile(cond, list, pat);
    for (float v : pat.ycalc) EXPECT_EQ(v, 0.0f);
}

TEST(Calculation, TitleCarriesTheConditions) {
    Powder_Conditions cond = Default_Conditions();
    Diffraction_Pattern pat;
    Calc_Profile(cond, {}, pat);
    EXPECT_EQ(pat.title, "Default Powder Pattern (neutrons)  => lambda,Ls,Gs:  1.5600 4900.0 4900.0");
    EXPECT_NEAR(cond.sintlmax, std::sin(75.0 * std::numbers::pi / 180) / 1.56, 1e-6);
    // Sizes that fill their fields keep a blank before them, never run together.
    cond.lambda = 1.5941f, cond.Ls = 99999.0f, cond.Gs = 123456.0f;
    Calc_Profile(cond, {}, pat);
    EXPECT_NE(pat.title.find(" => lambda,Ls,Gs:  1.5941 99999.0 123456.0"), std::string::npos) << pat.title;
}

TEST(Calculation, UnsoundStateIsRefused) {
    Dunmoor_State empty;
    Calc_Powder_Pattern(empty);
    EXPECT_EQ(empty.command_state, 1);
    EXPECT_FALSE(empty.message.empty());
    Dunmoor_State st = SrTiO3();
    st.supercell = true;
    st.multipliers = {2, 0, 2};
    Calc_Powder_Pattern(st);
    EXPECT_EQ(st.command_state, 1);
    st = SrTiO3();
    st.cond.step = 0.0f;
    Calc_Powder_Pattern(st);
    EXPECT_EQ(st.command_state, 1);
    // What a form or a caller may hold: sizes of 0 (a profile of NaN), a
    // wavelength of 1e-45 (an infinite sin(theta)/lambda), a step of 1e-45
    // (a count beyond any int).
    const std::vector<void (*)(Powder_Conditions&)> damage = {
        [](Powder_Conditions& c) { c.Ls = c.Gs = 0.0f; }, [](Powder_Conditions& c) { c.Gs = 1e-45f; },
        [](Powder_Conditions& c) { c.lambda = 1e-45f; }, [](Powder_Conditions& c) { c.step = 1e-45f; },
        [](Powder_Conditions& c) { c.thmax = 9e18f; }};
    for (std::size_t k = 0; k < damage.size(); ++k) {
        st = SrTiO3();
        damage[k](st.cond);
        Set_Sintl_Max(st.cond);
        Calc_Powder_Pattern(st);
        EXPECT_EQ(st.command_state, 1) << k;
        EXPECT_FALSE(st.calculated) << k;
        EXPECT_FALSE(st.message.empty()) << k;
    }
    // A species without a scattering length is one of the file's atoms: the
    // message says which file.
    {
        const int radiation = 1;
        st = SrTiO3(radiation);
        st.atoms.Atom[1].Chem_Symbol = "T";
        st.file_name = "srtio3.lcf";
        Calc_Powder_Pattern(st);
        EXPECT_EQ(st.command_state, 1) << radiation;
        EXPECT_NE(st.message.find("Species T"), std::string::npos) << st.message;
        EXPECT_NE(st.message.find("(an atom of " + Whole_Name("srtio3.lcf") + ")"), std::string::npos) << st.message;
    }
    // An atom whose position is no number is refused once, on this thread,
    // before the reflections are spread over the threads.
    for (const int radiation : {0, 1}) {
        st = SrTiO3(radiation);
        st.atoms.Atom[2].X[1] = std::numeric_limits<float>::quiet_NaN();
        Calc_Powder_Pattern(st);
        EXPECT_EQ(st.command_state, 1) << radiation;
        EXPECT_FALSE(st.calculated) << radiation;
        EXPECT_NE(st.message.find("atom 3 (O) has a position"), std::string::npos) << st.message;
    }
    Powder_Conditions tiny;
    tiny.step = 1e-45f;
    Diffraction_Pattern pat;
    Calc_Profile(tiny, {}, pat);
    EXPECT_EQ(pat.npts, 0);
}

TEST(Supercell, OneByOneUndisplacedEqualsThePlainPattern) {
    Dunmoor_State plain = SrTiO3();
    Calc_Powder_Pattern(plain);
    Dunmoor_State sc = SrTiO3();
    sc.supercell = true;
    sc.multipliers = {1, 1, 1};
    sc.distortion = 0.0f;
    Calc_Powder_Pattern(sc);
    ASSERT_EQ(sc.command_state, 0) << sc.message;
    ASSERT_EQ(sc.work_atoms.N_Atoms, 5);
    EXPECT_EQ(sc.work_atoms.Atom[0].Label, "Sr_000000");
    for (const auto& a : sc.work_atoms.Atom) EXPECT_NEAR(a.Occ, 1.0f, 1e-6) << a.Label;
    // The intensity at each distinct d-spacing: the P 1 list splits every
    // form into its members.
    std::map<int, double> plain_i, sc_i;
    for (const auto& r : plain.reflections.Ref)
        plain_i[r.H[0] * r.H[0] + r.H[1] * r.H[1] + r.H[2] * r.H[2]] += r.Mult * double(r.Fc) * r.Fc;
    for (const auto& r : sc.reflections.Ref)
        sc_i[r.H[0] * r.H[0] + r.H[1] * r.H[1] + r.H[2] * r.H[2]] += r.Mult * double(r.Fc) * r.Fc;
    for (auto [n, v] : sc_i) EXPECT_TRUE(plain_i.count(n) || v < 1e-6) << n << " " << v;
    for (auto [n, v] : plain_i) EXPECT_NEAR(sc_i[n], v, 1e-4 * v) << n;
    // The profiles: members of a form may differ in the last bit of their
    // sin(theta)/lambda and end their windows one point apart.
    float ymax = 0;
    for (float v : plain.pattern.ycalc) ymax = std::max(ymax, v);
    for (std::size_t p = 0; p < plain.pattern.ycalc.size(); ++p)
        ASSERT_NEAR(sc.pattern.ycalc[p], plain.pattern.ycalc[p], 2e-4 * ymax) << p;
}

// The supercell's atoms are isotropic: an atom given by its tensor takes
// its equivalent B, and an isotropic tensor gives the pattern of that B.
TEST(Supercell, AnAtomGivenByItsTensorKeepsItsDisplacement) {
    Dunmoor_State plain = SrTiO3();
    Calc_Powder_Pattern(plain);
    Dunmoor_State sc = SrTiO3(1, true);
    sc.supercell = true;
    sc.multipliers = {1, 1, 1};
    sc.distortion = 0.0f;
    Calc_Powder_Pattern(sc);
    ASSERT_EQ(sc.command_state, 0) << sc.message;
    for (const auto& a : sc.work_atoms.Atom)
        if (a.Chem_Symbol == "O") { EXPECT_NEAR(a.Biso, 0.60f, 1e-5f) << a.Label; }
    std::map<int, double> plain_i, sc_i;
    for (const auto& r : plain.reflections.Ref)
        plain_i[r.H[0] * r.H[0] + r.H[1] * r.H[1] + r.H[2] * r.H[2]] += r.Mult * double(r.Fc) * r.Fc;
    for (const auto& r : sc.reflections.Ref)
        sc_i[r.H[0] * r.H[0] + r.H[1] * r.H[1] + r.H[2] * r.H[2]] += r.Mult * double(r.Fc) * r.Fc;
    ASSERT_FALSE(plain_i.empty());
    for (auto [n, v] : plain_i) EXPECT_NEAR(sc_i[n], v, 1e-4 * v) << n;
}

TEST(Supercell, DisplacementsSeedsAndLabels) {
    Dunmoor_State st = SrTiO3();
    st.supercell = true;
    st.multipliers = {2, 3, 1};
    st.distortion = 0.3f;
    st.seed_set = true;
    st.seed = 12345;
    ASSERT_TRUE(Generate_Supercell_Atoms(st));
    ASSERT_EQ(st.work_atoms.N_Atoms, 2 * 3 * 1 * 5);
    EXPECT_NEAR(st.super_cell.lengths[1], 3 * 3.905f, 1e-4f);
    std::vector<float> first;
    double max_dev = 0;
    for (int n = 0; n < st.work_atoms.N_Atoms; ++n) {
        const auto& a = st.work_atoms.Atom[std::size_t(n)];
        int cellno = n / 5;
        int i = cellno / 3, j = cellno % 3;
        // Ideal positions are multiples of 1/2 of the subcell.
        double u[3] = {a.X[0] * 2.0 - i, a.X[1] * 3.0 - j, a.X[2] * 1.0};
        for (double v : u) {
            double dev = (v - std::round(v * 2) / 2) * 3.905;
            EXPECT_LE(std::fabs(dev), 0.15 + 1e-5);
            max_dev = std::max(max_dev, std::fabs(dev));
        }
        first.push_back(a.X[0]);
    }
    EXPECT_GT(max_dev, 0.05);
    EXPECT_EQ(st.work_atoms.Atom[5 * 5].Label.substr(st.work_atoms.Atom[25].Label.find('_')), "_010200");
    Dunmoor_State again = st;
    ASSERT_TRUE(Generate_Supercell_Atoms(again));
    for (std::size_t n = 0; n < first.size(); ++n) EXPECT_EQ(again.work_atoms.Atom[n].X[0], first[n]);
    again.seed = 54321;
    ASSERT_TRUE(Generate_Supercell_Atoms(again));
    int same = 0;
    for (std::size_t n = 0; n < first.size(); ++n) same += again.work_atoms.Atom[n].X[0] == first[n];
    EXPECT_LT(same, 3);
}

}  // namespace
