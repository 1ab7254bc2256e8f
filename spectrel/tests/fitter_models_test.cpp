// The fitter's peak models: analytic derivatives against central
// differences for every kind of parameter, the background polygon, the
// parameter names and the switches of the passes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "math/profile_finger.hpp"
#include "math/tests/finger_node_sums.hpp"
#include "spectrel/fitter/fitter.hpp"

namespace Spectrel {
namespace {

// The free values of a job (every parameter with a code).
std::vector<float> Free(const LTCX_Optimization_LSQ::LSQ_State_Vector& vs) {
    std::vector<float> a;
    for (int j = 0; j < vs.np; ++j)
        if (vs.code[std::size_t(j)] != 0) a.push_back(vs.pv[std::size_t(j)]);
    return a;
}

// One pass over xs; with der, the derivatives of every point (point-major).
template <class Job, class Model>
std::vector<float> Pass(Job& m, Model model, const std::vector<float>& xs, const std::vector<float>& a,
                        std::vector<float>* der = nullptr) {
    std::vector<float> y(xs.size()), d(a.size());
    if (der) der->clear();
    for (std::size_t i = 0; i < xs.size(); ++i) {
        model(m, int(i) + 1, xs[i], y[i], a, der ? std::span<float>(d) : std::span<float>());
        if (der) der->insert(der->end(), d.begin(), d.end());
    }
    return y;
}

// Every free parameter: its analytic derivative at every point within 0.5 %
// of the largest central difference of that parameter (plus a floor).
template <class Job, class Model>
void Check_Derivatives(Job& m, Model model, const std::vector<float>& xs, const std::vector<float>& steps) {
    const std::vector<float> a = Free(m.vs);
    std::vector<float> der;
    Pass(m, model, xs, a, &der);
    std::vector<std::string> names;
    for (int j = 0; j < m.vs.np; ++j)
        if (m.vs.code[std::size_t(j)] != 0) names.push_back(m.vs.nampar[std::size_t(j)]);
    ASSERT_EQ(steps.size(), a.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        std::vector<float> up = a, down = a;
        up[k] += steps[k], down[k] -= steps[k];
        const std::vector<float> yu = Pass(m, model, xs, up), yd = Pass(m, model, xs, down);
        double largest = 0, worst = 0;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const double num = (double(yu[i]) - double(yd[i])) / (2.0 * double(up[k] - a[k]));
            largest = std::max(largest, std::fabs(num));
            worst = std::max(worst, std::fabs(num - double(der[i * a.size() + k])));
        }
        EXPECT_GT(largest, 0.0) << names[k];
        EXPECT_LE(worst, 0.005 * largest + 1.0e-3) << names[k] << " largest " << largest;
    }
    Pass(m, model, xs, a);
}

void Cw_Call(Cw_Diffraction_Pv& m, int i, float x, float& y, std::span<const float> a, std::span<float> d) {
    sum_pv_peaks(m, i, x, y, a, d);
}
void Tof_Call(Tof_Diffraction& m, int i, float x, float& y, std::span<const float> a, std::span<float> d) {
    sum_jorgensen_vondreele_peaks(m, i, x, y, a, d);
}
void Tof_Gauss_Call(Tof_Diffraction& m, int i, float x, float& y, std::span<const float> a, std::span<float> d) {
    sum_jorgensen_peaks(m, i, x, y, a, d);
}

// Three Cu doublets over three background points, asymmetry on.
void Cw_Job(Cw_Diffraction_Pv& m, bool doublet = true) {
    set_nampar(m, 3, 3);
    const float globals[9] = {0.5f, 0.03f, 0.02f, 0.02f, -0.01f, 0.01f, 0.004f, 0.3f, 0.002f};
    for (int j = 0; j < 9; ++j) m.vs.pv[std::size_t(j)] = globals[j];
    m.bg_pos[0] = 25.0f, m.bg_pos[1] = 50.0f, m.bg_pos[2] = 75.0f;
    m.vs.pv[9] = 100.0f, m.vs.pv[10] = 80.0f, m.vs.pv[11] = 120.0f;
    const float peaks[3][4] = {{30.0f, 500.0f, 0.01f, 0.05f}, {45.0f, 800.0f, -0.005f, 0.02f},
                               {70.0f, 300.0f, 0.02f, -0.03f}};
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 4; ++j) m.vs.pv[std::size_t(12 + 4 * k + j)] = peaks[k][j];
    for (int j = 0; j < m.vs.np; ++j) m.vs.code[std::size_t(j)] = 1;
    m.fit_mode = doublet ? 1 : 2;
    m.lambda1 = 1.540598f, m.lambda2 = 1.544390f;
    m.lambda_ratio = m.lambda2 / m.lambda1;
    m.asymmetry_active = true;
    m.asymmetry_sum_mode = false;
    LTCX_PowderProfiles_Finger::Init_Prof_Val();
}

std::vector<float> Around(std::initializer_list<float> centres, float half, float step) {
    std::vector<float> x;
    for (float c : centres)
        for (float v = c - half; v <= c + half; v += step) x.push_back(v);
    return x;
}

TEST(Fitter_Models, ConstantWavelengthDerivativesMatchCentralDifferences) {
    Cw_Diffraction_Pv m;
    Cw_Job(m);
    // Both components of each peak and the background between them.
    const std::vector<float> xs = Around({30.05f, 45.1f, 70.15f}, 0.6f, 0.01f);
    std::vector<float> steps = {0.01f, 0.002f, 0.002f, 0.001f, 0.001f, 0.0005f, 0.0005f, 0.01f, 1.0e-4f,
                                1.0f,  1.0f,   1.0f};
    for (int k = 0; k < 3; ++k) steps.insert(steps.end(), {0.002f, 2.0f, 0.002f, 0.01f});
    Check_Derivatives(m, Cw_Call, xs, steps);
}

// The profile of one component and its derivatives (position, width,
// mixing, the two asymmetry parameters) by the sums over all the nodes of its
// set-up, and the sizes that bound their rounding.
struct Exact_Profile {
    double v[6] = {}, size[6] = {};
};
Exact_Profile Exact_Sums(const LTCX_PowderProfiles_Finger::Finger_Peak& f, double eta, double g, double x) {
    const LTCX_Finger_Test::Node_Sums all = LTCX_Finger_Test::All_Node_Sums(f, eta, g, x);
    const double sw = f.sw, a = std::fabs(sw);
    Exact_Profile e;
    for (int k = 0; k < 4; ++k) e.v[k] = all.sum[k] / sw, e.size[k] = all.size[k] / a;
    const double ds = (all.sum[4] - f.ks_nw * all.sum[0]) / sw, dd = (all.sum[5] - f.kd_nw * all.sum[0]) / sw;
    const double ss = (all.size[4] + std::fabs(f.ks_nw) * all.size[0]) / a;
    const double sd = (all.size[5] + std::fabs(f.kd_nw) * all.size[0]) / a;
    e.v[4] = ds, e.v[5] = dd, e.size[4] = ss, e.size[5] = sd;
    if (f.converted) {  // by (S+D)/L and (D-S)/L
        e.v[4] = 0.5 * (ds + dd), e.v[5] = 0.5 * (dd - ds);
        e.size[4] = e.size[5] = 0.5 * (ss + sd);
    }
    return e;
}

// Over the whole windows of the doublets (the Gaussian cores, the tails the
// reduced rules take, the transition between them), with ordinary and tiny
// mixings and both readings of the asymmetry parameters, the value and the
// derivatives of the peaks' own parameters and of the asymmetry equal the
// sums over all nodes of every component to float rounding.
TEST(Fitter_Models, ConstantWavelengthSumIsThatOfAllNodesOverTheWholeWindows) {
    const struct {
        float eta0;
        bool sum_mode;
    } cases[] = {{0.3f, false}, {-0.5f, false}, {0.3f, true}};
    for (const auto& cs : cases) {
        const float eta0 = cs.eta0;
        Cw_Diffraction_Pv m;
        Cw_Job(m);
        m.vs.pv[7] = eta0;  // -0.5: the first components at 1e-6, the second below 0
        m.asymmetry_sum_mode = cs.sum_mode;  // (S+D)/L and (D-S)/L
        std::vector<float> xs;
        for (float x = 20.0f; x <= 80.0f; x += 0.01f) xs.push_back(x);
        std::vector<float> der;
        const std::vector<float> y = Pass(m, Cw_Call, xs, Free(m.vs), &der);
        const std::size_t n = std::size_t(m.vs.np);
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const double x = xs[i];
            // y less the background, the peaks' four, S_L and D_L.
            double ref[2 + 4 * 3] = {}, tol[2 + 4 * 3] = {};
            double yr = 0, yt = 0;
            for (int k = 0; k < 3; ++k) {
                const Cw_Peak_Work& w = m.peaks[std::size_t(k)];
                for (int c = 0; c < 2; ++c) {
                    const Cw_Component& cc = c == 0 ? w.c1 : w.c2;
                    const auto& f = c == 0 ? w.shape1 : w.shape2;
                    ASSERT_EQ(f.use, 0);
                    if (!(2.0 * std::fabs(x - cc.tth) / cc.fwhm < 80.0)) continue;
                    const double eta = c == 0 ? std::max(cc.eta, 1.0e-6f) : cc.eta;
                    const Exact_Profile e = Exact_Sums(f, eta, cc.fwhm, x);
                    const double I = cc.inten, dpos = c == 0 ? 1.0 : w.p;
                    const double dint = m.ka1_fraction * (c == 0 ? 1.0 : m.vs.pv[0]);
                    yr += I * e.v[0], yt += I * e.size[0];
                    double* r = ref + 2 + 4 * k;
                    double* t = tol + 2 + 4 * k;
                    r[0] += I * (e.v[1] + e.v[2] * cc.dhdt + e.v[3] * m.vs.pv[8]) * dpos;
                    t[0] += I * (e.size[1] + e.size[2] * std::fabs(cc.dhdt) + e.size[3] * m.vs.pv[8]) * dpos;
                    r[1] += dint * e.v[0], t[1] += dint * e.size[0];
                    r[2] += I * e.v[2], t[2] += I * e.size[2];
                    r[3] += I * e.v[3], t[3] += I * e.size[3];
                    ref[0] += I * e.v[4], tol[0] += I * e.size[4];
                    ref[1] += I * e.v[5], tol[1] += I * e.size[5];
                }
            }
            const float* d = &der[i * n];
            EXPECT_NEAR(y[i] - backa_cwl(m, xs[i]), yr, 3.0e-6 * yt + 1.0e-4) << eta0 << " x " << x;
            const int at[2 + 4 * 3] = {1, 2, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
            for (int q = 0; q < 2 + 4 * 3; ++q)
                EXPECT_NEAR(d[at[q]], ref[q], 3.0e-6 * tol[q] + 1.0e-30) << eta0 << " x " << x << " parameter " << at[q];
        }
    }
}

TEST(Fitter_Models, ConstantWavelengthKeepsOnlyTheRefinedDerivatives) {
    Cw_Diffraction_Pv m;
    Cw_Job(m);
    for (int j = 0; j < m.vs.np; ++j) m.vs.code[std::size_t(j)] = 0;
    m.vs.code[5] = 1, m.vs.code[13] = 1;  // W and the first intensity
    const std::vector<float> xs = {30.0f, 30.05f};
    std::vector<float> all;
    Pass(m, Cw_Call, xs, Free(m.vs), &all);
    ASSERT_EQ(all.size(), 4u);
    Cw_Diffraction_Pv full;
    Cw_Job(full);
    std::vector<float> every;
    Pass(full, Cw_Call, xs, Free(full.vs), &every);
    const std::size_t n = std::size_t(full.vs.np);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(all[2 * i], every[i * n + 5]);
        EXPECT_FLOAT_EQ(all[2 * i + 1], every[i * n + 13]);
    }
}

TEST(Fitter_Models, OneWavelengthWithoutRatioIsBackgroundPlusPeaksAndNoRatioDerivative) {
    Cw_Diffraction_Pv m;
    Cw_Job(m, false);
    m.vs.pv[0] = 0.0f;
    m.asymmetry_active = false;
    const std::vector<float> xs = {29.9f, 30.0f, 30.1f, 45.0f};
    std::vector<float> der;
    const std::vector<float> y = Pass(m, Cw_Call, xs, Free(m.vs), &der);
    const std::size_t n = std::size_t(m.vs.np);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        float expected = backa_cwl(m, xs[i]);
        for (int k = 0; k < 3; ++k) {
            const int s = 13 + 4 * k;
            expected += m.vs.pv[std::size_t(s)] *
                        calcul_pv_function(m, xs[i], s, calcul_fwhm(m, m.vs.pv[std::size_t(s - 1)], s),
                                           std::max(calcul_eta(m, m.vs.pv[std::size_t(s - 1)], s), 1.0e-6f));
        }
        EXPECT_NEAR(y[i], expected, 1.0e-3f * expected) << xs[i];
        EXPECT_EQ(der[i * n], 0.0f);
    }
}

TEST(Fitter_Models, ZeroZHasNoDerivativeAndLowMixingIsRaisedForTheFirstComponentOnly) {
    Cw_Diffraction_Pv m;
    Cw_Job(m);
    m.vs.pv[6] = 0.0f;    // Z
    m.vs.pv[7] = -0.5f;   // Eta0: the first components' mixing below 1e-6
    m.asymmetry_active = false;
    const std::vector<float> xs = {30.0f, 30.02f};
    std::vector<float> der;
    Pass(m, Cw_Call, xs, Free(m.vs), &der);
    const std::size_t n = std::size_t(m.vs.np);
    EXPECT_EQ(der[6], 0.0f);
    EXPECT_EQ(der[n + 6], 0.0f);
    EXPECT_LT(m.peaks[0].c1.eta, 0.0f);
    EXPECT_LT(m.peaks[0].c2.eta, 0.0f);
    // At the first peak's Kalpha1 top the value is that of eta = 1e-6.
    float y = 0;
    sum_pv_peaks(m, 2, 30.0f, y, Free(m.vs), {});
    float dt, dg, de, ds, dd, p;
    LTCX_PowderProfiles_Finger::Prof_Val(1.0e-6f, m.peaks[0].c1.fwhm, 0, 0, 30.0f, 30.0f, dt, dg, de, ds, dd, p,
                                         false, false);
    float p2 = 0;
    LTCX_PowderProfiles_Finger::Prof_Val(m.peaks[0].c2.eta, m.peaks[0].c2.fwhm, 0, 0, 30.0f, m.peaks[0].c2.tth, dt,
                                         dg, de, ds, dd, p2, false, false);
    EXPECT_NEAR(y, backa_cwl(m, 30.0f) + m.peaks[0].c1.inten * p + m.peaks[0].c2.inten * p2, 1.0e-2f);
}

TEST(Fitter_Models, BackgroundPolygonTakesTheEarlierSegmentAndTheFirstTwoHeightsOutside) {
    const std::vector<float> pos = {10, 20, 30}, h = {100, 200, 50};
    struct Case {
        float x, value;
        int t;
        float f;
    };
    for (const Case& c : {Case{40, 250, 0, 1.5f}, Case{20, 200, 0, 1.0f}, Case{25, 125, 1, 0.5f},
                          Case{0, 50, 0, -0.5f}, Case{15, 150, 0, 0.5f}}) {
        int t = -1;
        float f = 0;
        EXPECT_FLOAT_EQ(Background_Polygon(pos, h, c.x, t, f), c.value) << c.x;
        EXPECT_EQ(t, c.t) << c.x;
        EXPECT_FLOAT_EQ(f, c.f) << c.x;
    }
    // Two points: the first segment's line on both sides.
    int t = 0;
    float f = 0;
    EXPECT_FLOAT_EQ(Background_Polygon(std::vector<float>{10, 20}, std::vector<float>{100, 200}, 25, t, f), 250);
    EXPECT_FLOAT_EQ(Background_Polygon(std::vector<float>{10, 20}, std::vector<float>{100, 200}, 5, t, f), 50);
}

TEST(Fitter_Models, ParameterNames) {
    Cw_Diffraction_Pv m;
    set_nampar(m, 12, 10);
    auto name = [](const LTCX_Optimization_LSQ::LSQ_State_Vector& v, int k) {
        std::string t = v.nampar[std::size_t(k - 1)];
        EXPECT_EQ(t.size(), 40u);
        return t.substr(0, t.find_last_not_of(' ') + 1);
    };
    EXPECT_EQ(m.vs.np, 9 + 12 + 40);
    EXPECT_EQ(name(m.vs, 1), "Ka2/Ka1-ratio");
    EXPECT_EQ(name(m.vs, 9), "X-PV");
    EXPECT_EQ(name(m.vs, 21), "background_12");
    EXPECT_EQ(name(m.vs, 9 + 12 + 4 * 8 + 1), "Bragg_Pos_9");
    EXPECT_EQ(name(m.vs, 9 + 12 + 4 * 9 + 1), "Bragg_Pos_10");
    EXPECT_EQ(name(m.vs, 9 + 12 + 4 * 9 + 4), "Shf_EtaPV_10");
    EXPECT_EQ(name(m.vs, 9 + 12 + 41), "");
    Tof_Diffraction t;
    set_nampar(t, 10, 2);
    EXPECT_EQ(t.vs.np, 6 + 10 + 12);
    EXPECT_EQ(name(t.vs, 1), "Global-alpha");
    EXPECT_EQ(name(t.vs, 16), "background_10");
    EXPECT_EQ(name(t.vs, 17), "Bragg_Pos_1");
    EXPECT_EQ(name(t.vs, 21), "Shf__Beta_1");
    EXPECT_EQ(name(t.vs, 22), "");  // the mixing shift has no name
    EXPECT_EQ(name(t.vs, 28), "");
    EXPECT_EQ(name(t.vs, 27), "Shf__Beta_2");
    Cw_Diffraction_Pv big;
    set_nampar(big, 2, 100);
    EXPECT_EQ(name(big.vs, 9 + 2 + 4 * 99 + 1), "Bragg_Pos_**");
}

// Three time-of-flight peaks at d = 1, 1.5 and 2 over two background points.
void Tof_Job(Tof_Diffraction& m, int per_peak = 6) {
    set_nampar(m, 2, 3);
    m.vs.np = 6 + 2 + per_peak * 3;
    m.Dtt1 = 10000.0f;
    const float globals[6] = {0.05f, 0.02f, 20.0f, 40.0f, 10.0f, 0.2f};
    for (int j = 0; j < 6; ++j) m.vs.pv[std::size_t(j)] = globals[j];
    m.bg_pos[0] = 8000.0f, m.bg_pos[1] = 22000.0f;
    m.vs.pv[6] = 50.0f, m.vs.pv[7] = 30.0f;
    const float peaks[3][6] = {{10000.0f, 4000.0f, 5.0f, 0.005f, 0.002f, 0.05f},
                               {15000.0f, 6000.0f, -3.0f, -0.004f, 0.001f, -0.05f},
                               {20000.0f, 3000.0f, 2.0f, 0.002f, -0.002f, 0.1f}};
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < per_peak; ++j) m.vs.pv[std::size_t(8 + per_peak * k + j)] = peaks[k][j];
    for (int j = 0; j < m.vs.np; ++j) m.vs.code[std::size_t(j)] = 1;
}

std::vector<float> Tof_Steps(int per_peak) {
    std::vector<float> steps = {0.001f, 0.0005f, 0.5f, 0.5f, 0.5f, 0.01f, 1.0f, 1.0f};
    if (per_peak == 5) steps.erase(steps.begin() + 5);
    for (int k = 0; k < 3; ++k) {
        steps.insert(steps.end(), {0.2f, 10.0f, 0.5f, 0.0005f, 0.0005f});
        if (per_peak == 6) steps.push_back(0.01f);
    }
    return steps;
}

TEST(Fitter_Models, TimeOfFlightDerivativesMatchCentralDifferences) {
    Tof_Diffraction m;
    Tof_Job(m);
    const std::vector<float> xs = Around({10000.0f, 15000.0f, 20000.0f}, 250.0f, 4.0f);
    Check_Derivatives(m, Tof_Call, xs, Tof_Steps(6));
    EXPECT_TRUE(m.lorentzian);
}

TEST(Fitter_Models, GaussianTimeOfFlightDerivativesMatchCentralDifferences) {
    Tof_Diffraction m;
    Tof_Job(m, 5);
    m.vs.code[5] = 0;  // eta0 takes no part
    const std::vector<float> xs = Around({10000.0f, 15000.0f, 20000.0f}, 250.0f, 4.0f);
    Check_Derivatives(m, Tof_Gauss_Call, xs, Tof_Steps(5));
}

TEST(Fitter_Models, TimeOfFlightLorentzianSwitchAndSmallVariances) {
    Tof_Diffraction m;
    Tof_Job(m);
    for (int k = 0; k < 3; ++k) m.vs.pv[std::size_t(8 + 6 * k + 5)] = 0.0f, m.vs.code[std::size_t(8 + 6 * k + 5)] = 0;
    m.vs.pv[5] = 0.0f;
    struct Case {
        int code;
        bool on;
    };
    for (const Case& c : {Case{0, false}, Case{2, false}, Case{1, true}}) {
        m.vs.code[5] = std::int16_t(c.code);
        std::vector<float> der;
        const std::vector<float> a = Free(m.vs);
        Pass(m, Tof_Call, {10000.0f, 10010.0f}, a, &der);
        EXPECT_EQ(m.lorentzian, c.on) << c.code;
        // eta0 refined: its derivative is 0 while the switch is off.
        if (c.code == 2) {
            EXPECT_EQ(der[5], 0.0f);
        }
    }
    // A variance at most 1e-4 gives Sig-2, Sig-1 and Sig-0 nothing from that peak.
    Tof_Diffraction z;
    Tof_Job(z);
    z.vs.pv[2] = z.vs.pv[3] = 0.0f, z.vs.pv[4] = 5.0e-5f;
    std::vector<float> der;
    Pass(z, Tof_Call, {10000.0f, 10005.0f}, Free(z.vs), &der);
    EXPECT_EQ(der[2], 0.0f);
    EXPECT_EQ(der[3], 0.0f);
    EXPECT_EQ(der[4], 0.0f);
}

TEST(Fitter_Models, SubProfilesAddOnePeakToTheBackground) {
    Cw_Diffraction_Pv m;
    Cw_Job(m);
    const std::vector<float> xs = {30.0f, 45.0f, 60.0f};
    const std::vector<float> y = Pass(m, Cw_Call, xs, Free(m.vs));
    std::vector<float> sub(xs.size() * 2, -1.0f);
    cwl_sub_profile(m, xs, 2, sub);
    // Peak 1 alone at its top; far from peak 2 the background only.
    EXPECT_NEAR(sub[0], y[0], 1.0e-3f * y[0]);
    EXPECT_FLOAT_EQ(sub[2], backa_cwl(m, 60.0f));
    EXPECT_NEAR(sub[3 + 1], y[1], 1.0e-3f * y[1]);
    Tof_Diffraction t;
    Tof_Job(t);
    const std::vector<float> tx = {10000.0f, 15000.0f};
    const std::vector<float> ty = Pass(t, Tof_Call, tx, Free(t.vs));
    std::vector<float> tsub(tx.size() * 3);
    tof_sub_profile_jorgensen_vondreele(t, tx, 3, tsub);
    EXPECT_NEAR(tsub[0], ty[0], 1.0e-3f * ty[0]);
    EXPECT_FLOAT_EQ(tsub[1], backa_tof(t, 15000.0f));
    EXPECT_NEAR(tsub[2 + 1], ty[1], 1.0e-3f * ty[1]);
}

// A point gets every peak whose window holds it, whatever the order of the
// list: a wide peak listed last whose window spans a narrow one's and ends
// after it, all three doublets with asymmetry. The job equals the sum of its
// peaks taken one at a time (each a one-peak job over the same background),
// values and intensity derivatives.
TEST(Fitter_Models, PointsGetEveryPeakWhoseWindowHoldsThemInAnyListOrder) {
    static const float peaks[3][4] = {{45.0f, 300.0f, 0.0f, 0.0f}, {32.0f, 500.0f, 0.0f, 0.0f},
                                      {30.0f, 800.0f, 0.4f, 0.0f}};  // the last about 10 degrees each side
    auto job = [](Cw_Diffraction_Pv& m, std::initializer_list<int> which) {
        Cw_Job(m);
        set_nampar(m, 3, int(which.size()));
        int k = 0;
        for (int j : which) {
            for (int q = 0; q < 4; ++q) m.vs.pv[std::size_t(12 + 4 * k + q)] = peaks[j][q];
            ++k;
        }
        for (int j = 0; j < m.vs.np; ++j) m.vs.code[std::size_t(j)] = 1;
    };
    Cw_Diffraction_Pv all;
    job(all, {0, 1, 2});
    std::vector<float> xs;
    for (float x = 15.0f; x <= 55.0f; x += 0.05f) xs.push_back(x);
    std::vector<float> der_all;
    const std::vector<float> y_all = Pass(all, Cw_Call, xs, Free(all.vs), &der_all);
    const std::size_t na = std::size_t(all.vs.np);
    std::vector<double> y_sum(xs.size(), 0.0);
    for (int j = 0; j < 3; ++j) {
        Cw_Diffraction_Pv one;
        job(one, {j});
        std::vector<float> der_one;
        const std::vector<float> y_one = Pass(one, Cw_Call, xs, Free(one.vs), &der_one);
        const std::size_t n1 = std::size_t(one.vs.np);
        for (std::size_t i = 0; i < xs.size(); ++i) {
            y_sum[i] += double(y_one[i]) - double(backa_cwl(one, xs[i]));
            // d y / d intensity of the peak: its own profile term alone.
            EXPECT_NEAR(der_all[i * na + 12 + 4 * std::size_t(j) + 1], der_one[i * n1 + 13], 1.0e-6f)
                << "peak " << j << " x " << xs[i];
        }
    }
    double largest = 0;
    for (float y : y_all) largest = std::max(largest, double(y));
    for (std::size_t i = 0; i < xs.size(); ++i)
        EXPECT_NEAR(y_all[i], y_sum[i] + backa_cwl(all, xs[i]), 2.0e-6 * largest) << xs[i];
}

}  // namespace
}  // namespace Spectrel
