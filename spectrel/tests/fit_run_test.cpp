// The constant-wavelength fitting run on patterns the model itself made:
// noise-free, the parameters come back; with counting noise, within three
// standard deviations. The "Continue ?" question runs the fit again.
#include <gtest/gtest.h>

#include <optional>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <cstdint>
#include <functional>

#include "spectrel/dialogs/dialogs.hpp"
#include "spectrel/fitter/fit_run.hpp"
#include "spectrel/fitter/fitter.hpp"
#include "spectrel/tests/fixture.hpp"
#include "spectrel/tests/form_answer.hpp"

namespace Spectrel {
namespace {

using Testing::Boxed;
using Testing::Fixture;

// Five peaks with Caglioti widths on a sloping background, one wavelength.
Cw_Pik_Job Truth() {
    Cw_Pik_Job j;
    j.title = "synthetic";
    j.ang_init = 15, j.ang_fin = 85, j.ncyc = 50, j.jobt = 2, j.corr = 50;
    j.lambda1 = j.lambda2 = 1.540598;
    const double g[9] = {0, 0, 0, 0.02, -0.01, 0.02, 0, 0.3, 0};
    for (int k = 0; k < 9; ++k) j.global[k] = {g[k], k >= 3 && k <= 5 ? 1 : k == 7 ? 1 : 0};
    j.bg_pos = {15, 85}, j.bg = {{80, 1}, {108, 1}};
    const double pos[5] = {22.3, 35.7, 48.1, 61.9, 77.4}, area[5] = {300, 180, 250, 120, 200};
    for (int k = 0; k < 5; ++k) j.peaks.push_back({{{pos[k], 1}, {area[k], 1}, {0, 0}, {0, 0}}});
    j.nbac = 2, j.npeak = 5;
    return j;
}

// The model's pattern of a job from 15 to 85 degrees by 0.02, with
// counting noise from a fixed seed when asked, else half a count off the
// model, up and down point by point (a chi2 the fit can be judged by).
void Make_Pattern(const Cw_Pik_Job& j, bool noisy, std::vector<float>& x, std::vector<float>& y) {
    Cw_Diffraction_Pv m;
    Load_Cw_Job(m, j);
    std::fill(m.vs.code.begin(), m.vs.code.end(), std::int16_t(0));
    std::uint64_t state = 987654321;
    auto uniform = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state >> 11) / double(1ULL << 53);
    };
    x.clear(), y.clear();
    for (int i = 0; i <= 3500; ++i) {
        const float t = 15.0f + 0.02f * float(i);
        float v = 0;
        m.vs.np = Cw_Globals + 2 + 20;
        sum_pv_peaks(m, i + 1, t, v, {}, {});
        if (noisy) {
            const double u1 = std::max(uniform(), 1e-300), u2 = uniform();
            v += float(std::sqrt(v) * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * 3.141592653589793 * u2));
        } else {
            v += i % 2 ? 0.5f : -0.5f;
        }
        x.push_back(t), y.push_back(v);
    }
}

struct Fit_Result {
    Cw_Diffraction_Pv m;
    bool ok = false;
};

Fit_Result Fit(Fixture& f, bool noisy, int continues, const std::function<void(Fixture&)>& setup = {},
               const std::function<void(Cw_Pik_Job&)>& edit_start = {}) {
    const Cw_Pik_Job truth = Truth();
    std::vector<float> x, y;
    Make_Pattern(truth, noisy, x, y);
    Spectrel_Params& st = f.s.st;
    st.X = {x}, st.Y = {y};
    st.nb_patterns = 1, st.current_pattern = 1, st.nb_plotted = 1, st.trace_pattern = {true};
    st.data_file.resize(1);
    st.fit_data_file = (f.dir / "synthetic.dat").string();
    st.command_file_mode = true;  // no plot of the result
    // Start values away from the truth.
    Cw_Pik_Job start = truth;
    start.global[3].value = 0.03, start.global[4].value = -0.005, start.global[5].value = 0.03;
    start.global[7].value = 0.5;
    start.bg[0].value = 70, start.bg[1].value = 100;
    for (auto& p : start.peaks) p.p[0].value += 0.02, p.p[1].value *= 0.8;
    if (edit_start) edit_start(start);
    Load_Cw_Job(f.s.fitter.cw, start);
    if (setup) setup(f);
    for (int k = 0; k < continues; ++k) f.kit.box_answers.push_back(LTCX_UI::Answer::Yes);
    f.kit.box_answers.push_back(LTCX_UI::Answer::No);
    Fit_Result r;
    r.ok = cwl_profile_fitting(f.s);
    r.m = f.s.fitter.cw;
    return r;
}

TEST(Cw_Fit_Run, NoiseFreePatternGivesItsParametersBack) {
    Fixture f("cw_fit_clean");
    const Fit_Result r = Fit(f, false, 0);
    ASSERT_TRUE(r.ok);
    const Cw_Pik_Job t = Truth();
    const auto& pv = r.m.vs.pv;
    for (int k : {3, 4, 5, 7}) EXPECT_NEAR(pv[std::size_t(k)], t.global[k].value, 1e-3) << k;
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(pv[std::size_t(11 + 4 * k)], t.peaks[std::size_t(k)].p[0].value, 1e-3) << k;
        EXPECT_NEAR(pv[std::size_t(12 + 4 * k)], t.peaks[std::size_t(k)].p[1].value,
                    1e-3 * t.peaks[std::size_t(k)].p[1].value)
            << k;
    }
    EXPECT_TRUE(std::filesystem::exists(f.dir / "synthetic_PF.OUT"));
    EXPECT_TRUE(std::filesystem::exists(f.dir / "synthetic_PF.new"));
    // The fitted range joined the excluded regions.
    ASSERT_FALSE(f.s.st.excluded.empty());
    EXPECT_FLOAT_EQ(float(f.s.st.excluded.back().first), 15.0f);
}

TEST(Cw_Fit_Run, NoisyPatternWithinThreeSigma) {
    Fixture f("cw_fit_noisy");
    const Fit_Result r = Fit(f, true, 2);
    ASSERT_TRUE(r.ok);
    const Cw_Pik_Job t = Truth();
    const auto &pv = r.m.vs.pv, &spv = r.m.vs.spv;
    for (int k : {3, 4, 5}) EXPECT_LT(std::fabs(pv[std::size_t(k)] - t.global[k].value), 3 * spv[std::size_t(k)]) << k;
    for (int k = 0; k < 5; ++k)
        for (int q = 0; q < 2; ++q) {
            const std::size_t at = std::size_t(11 + 4 * k + q);
            EXPECT_LT(std::fabs(pv[at] - t.peaks[std::size_t(k)].p[q].value), 3 * spv[at]) << k << " " << q;
        }
}

// The model's own pattern to the float's rounding: the fit ends below
// chi2 1e-6, a fit as good as any. Its result is written as any other's
// (the refined file with that chi2, the profile), the chi2 written with
// its figures, and no box calls it failed; Spectrel-2006 does the same.
TEST(Cw_Fit_Run, AFitOfAPatternWithoutNoiseWritesItsResult) {
    Fixture f("cw_fit_exact");
    const std::filesystem::path refined = f.dir / "synthetic_PF.new", qtf = f.dir / "spx_PF.QTF";
    const auto exact = [](Fixture& g) {
        std::vector<float>& y = g.s.st.Y[0];
        for (std::size_t i = 0; i < y.size(); ++i) y[i] -= i % 2 ? 0.5f : -0.5f;
    };
    const Fit_Result r = Fit(f, false, 0, exact);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.m.cond.reached);
    const std::optional<double> chi2 = Pik_Chi2(refined);
    ASSERT_TRUE(chi2);
    EXPECT_LT(*chi2, 1.0e-6);
    EXPECT_TRUE(std::filesystem::exists(qtf));
    for (const std::string& b : f.Boxes()) EXPECT_EQ(b.find("failed"), std::string::npos) << b;
}

// A sixth peak where the pattern dips a few counts below its background:
// its intensity ends on its limit 0 (never below), its position and width
// without effect are no fault, and the listing names it.
TEST(Cw_Fit_Run, APeakTheFitEmptiesIsNamed) {
    Fixture f("cw_fit_empty_peak");
    const auto sixth = [](Cw_Pik_Job& j) {
        j.peaks.push_back({{{55.0, 1}, {40.0, 1}, {0, 1}, {0, 0}}});
        j.npeak = 6;
    };
    const auto dip = [](Fixture& g) {
        const std::vector<float>& x = g.s.st.X[0];
        std::vector<float>& y = g.s.st.Y[0];
        for (std::size_t i = 0; i < y.size(); ++i) y[i] -= 5.0f * std::exp(-(x[i] - 55.0f) * (x[i] - 55.0f) / 0.08f);
    };
    const Fit_Result r = Fit(f, false, 0, dip, sixth);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.m.cond.reached);
    const std::size_t at = 11 + 4 * 5;
    EXPECT_EQ(r.m.vs.pv[at + 1], 0.0f);
    EXPECT_EQ(r.m.vs.spv[at + 1], 0.0f);
    const std::string named = " => Peak 6 has no intensity left (0, its limit): it adds nothing to the fit";
    EXPECT_NE(Testing::Slurp(f.dir / "synthetic_PF.OUT").find(named + "\n"), std::string::npos);
    const Cw_Pik_Job t = Truth();
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(r.m.vs.pv[std::size_t(12 + 4 * k)], t.peaks[std::size_t(k)].p[1].value,
                    2e-3 * t.peaks[std::size_t(k)].p[1].value)
            << k;
}

std::vector<std::string> Lines_Of(const std::filesystem::path& p) {
    std::vector<std::string> l;
    std::istringstream in(Testing::Slurp(p));
    for (std::string t; std::getline(in, t);) l.push_back(t);
    return l;
}

// The files that gather rows over fits start with their header once; the
// listing shows the whole job before the cycles.
TEST(Cw_Fit_Run, ResultFilesGetTheirHeadersOnceAndTheListingTheJob) {
    Fixture f("cw_fit_headers");
    const auto irf_on = [](Fixture& g) { g.s.fitter.create_irf_file = true; };
    ASSERT_TRUE(Fit(f, false, 0, irf_on).ok);
    ASSERT_TRUE(Fit(f, false, 0, irf_on).ok);
    const std::vector<std::string> irf = Lines_Of(f.dir / "synthetic_PF.IRF");
    ASSERT_GE(irf.size(), 2u);
    EXPECT_EQ(irf[0], "! Resolution function (IRESO=8) : 2theta(deg.)  HG(deg.)   HL(deg.)     S_L    D_L");
    EXPECT_EQ(irf[1], "       5      ! <<== include number of points in the following list");
    const std::vector<std::string> rst = Lines_Of(f.dir / "synthetic_PF.RST");
    ASSERT_GE(rst.size(), 6u);
    EXPECT_EQ(rst[0], "! Spectrel profile fitting results:");
    EXPECT_EQ(rst[1], "!   data file: synthetic.dat");
    EXPECT_EQ(rst[2], "!    wave (A):      1.54060     1.54439     0.50000");
    EXPECT_EQ(rst[5], "!" + std::string(114, '-'));
    // Two fits: one header each, the rows of both after it.
    EXPECT_EQ(std::count(rst.begin(), rst.end(), rst[0]), 1);
    EXPECT_EQ(std::count(irf.begin(), irf.end(), irf[0]), 1);
    const std::string out = Testing::Slurp(f.dir / "synthetic_PF.OUT");
    for (const char* t : {" => Wave (A)               :      1.540598      1.540598\n",
                          " => Global parameters                 Flag\n",
                          " => Parameter  U           :      0.030000  1\n",
                          "    FWHM = SQRT((U tanT + V) tanT + W) + Z/cosT\n",
                          "      Scatt. Variable     Background  Flag\n",
                          "           15.0000           70.0000   1\n",
                          "     22.320000        240.00      0.000000      0.000000       1  1  0  0\n",
                          " => Total number of refined parameters:   16\n"})
        EXPECT_NE(out.find(t), std::string::npos) << t;
}

// A shown result profile is fitted on the data file it names; data of the
// TZA reader on the scan file last chosen.
TEST(Cw_Fit_Run, DataFileOfAShownProfileOrOfTheTzaReader) {
    Fixture f("cw_fit_source");
    std::string read;
    const auto reader = [&read](Fixture& g) {
        g.Fake("lecture_fichier", [&read](Session& ss, std::string_view) {
            read = ss.st.file_name + " " + std::to_string(ss.st.format_number);
            ss.st.read_ok = true;
        });
    };
    const auto qtf = [&](Fixture& g) {
        reader(g);
        g.s.st.qtf_loaded = true;
        g.Write("synthetic_PF.QTF", " => TITLE: x\n => Data file name:   " + (g.dir / "orig.xy").string() +
                                        "\n => Instrm        :    3\n");
    };
    ASSERT_TRUE(Fit(f, false, 0, qtf).ok);
    EXPECT_EQ(read, (f.dir / "orig.xy").string() + " 3");
    EXPECT_EQ(f.s.st.fit_data_file, (f.dir / "orig.xy").string());
    EXPECT_EQ(f.s.st.fit_format, 3);

    Fixture g("cw_fit_source_bad");
    const auto bad = [&](Fixture& h) {
        reader(h);
        h.s.st.qtf_loaded = true;
        h.Write("synthetic_PF.QTF", " => TITLE: x\n");
        h.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    };
    EXPECT_FALSE(Fit(g, false, 0, bad).ok);
    EXPECT_TRUE(Boxed(g, "synthetic_PF.QTF"));

    Fixture t("cw_fit_source_tza");
    const auto tza = [](Fixture& h) {
        h.s.st.KV_format = {57};
        h.s.st.selected_file = (h.dir / "scan.tza").string();
    };
    ASSERT_TRUE(Fit(t, false, 0, tza).ok);
    EXPECT_EQ(t.s.st.fit_data_file, (t.dir / "scan.tza").string());
    EXPECT_EQ(t.s.st.fit_format, 57);
}

// One cycle a fit: "Continue ?" asked after each, Yes twice then No.
TEST(Cw_Fit_Run, ContinueRunsTheFitAgainUntilNo) {
    Fixture f("cw_fit_continue");
    const Cw_Pik_Job truth = Truth();
    std::vector<float> x, y;
    Make_Pattern(truth, false, x, y);
    Spectrel_Params& st = f.s.st;
    st.X = {x}, st.Y = {y};
    st.nb_patterns = 1, st.current_pattern = 1, st.trace_pattern = {true};
    st.data_file.resize(1);
    st.fit_data_file = (f.dir / "continue.dat").string();
    st.command_file_mode = true;
    Cw_Pik_Job start = truth;
    start.ncyc = 1;
    for (auto& p : start.peaks) p.p[0].value += 0.03;
    Load_Cw_Job(f.s.fitter.cw, start);
    f.kit.box_answers = {LTCX_UI::Answer::Yes, LTCX_UI::Answer::Yes, LTCX_UI::Answer::No};
    ASSERT_TRUE(cwl_profile_fitting(f.s));
    int asked = 0;
    for (const std::string& b : f.Boxes()) asked += b.find("Continue ?") != std::string::npos;
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(f.kit.box_answers.empty());
    // Three cycles moved the peaks towards the truth.
    EXPECT_LT(std::fabs(f.s.fitter.cw.vs.pv[11] - 22.3f), 0.03f);
}

// A Cu doublet at 40 degrees on a sloping line, fitted from the zoomed range.
TEST(Cw_Fit_Run, SinglePeakFitOfACopperDoubletRestoresThePattern) {
    Fixture f("cw_fit_doublet");
    Cw_Pik_Job t;
    t.jobt = 1, t.lambda1 = 1.540598, t.lambda2 = 1.54439;
    const double g[9] = {0.5, 0, 0, 0, 0, 0.0025, 0, 0.2, 0};
    for (int k = 0; k < 9; ++k) t.global[k] = {g[k], 0};
    t.bg_pos = {30, 50}, t.bg = {{100, 0}, {140, 0}};
    t.peaks.push_back({{{40.0, 0}, {50.0, 0}, {0, 0}, {0, 0}}});
    Cw_Diffraction_Pv m;
    Load_Cw_Job(m, t);
    std::vector<float> x, y;
    for (int i = 0; i <= 1000; ++i) {
        const float v = 30.0f + 0.02f * float(i);
        float c = 0;
        sum_pv_peaks(m, i + 1, v, c, {}, {});
        x.push_back(v), y.push_back(c);
    }
    Spectrel_Params& st = f.s.st;
    st.X = {x}, st.Y = {y};
    st.nb_patterns = 1, st.current_pattern = 1, st.trace_pattern = {true};
    st.data_file.resize(1);
    st.data_file[0].path_name = (f.dir / "doublet.xy").string();
    st.Xmin = 39.0, st.Xmax = 41.5;
    st.command_file_mode = true;
    f.Fake("dessin");
    f.kit.box_answers.push_back(LTCX_UI::Answer::No);
    Call(f.s, "fit_single_peak_procedure", "CMD_CU");
    const Cw_Diffraction_Pv& r = f.s.fitter.cw;
    EXPECT_EQ(r.fit_mode, 1);
    EXPECT_NEAR(r.lambda_ratio, 1.54439 / 1.540598, 1e-6);
    EXPECT_NEAR(r.vs.pv[11], 40.0, 2e-3);
    EXPECT_NEAR(r.vs.pv[0], 0.5, 0.02);
    EXPECT_NEAR(r.vs.pv[12], 50.0, 1.0);
    // The whole pattern back, and drawn.
    EXPECT_EQ(st.X_Of(1), x);
    EXPECT_EQ(st.Y_Of(1), y);
    EXPECT_EQ(f.calls.back(), "dessin");
    EXPECT_TRUE(std::filesystem::exists(f.dir / "doublet_PF.OUT"));
}

// Three time-of-flight peaks made by the model, fitted from shifted start
// values: the parameters come back.
// Three Jorgensen-Von Dreele peaks on a straight background, the model's
// own pattern from 9000 to 16000 by 2, with counting noise from a fixed
// seed when asked; the fit starts from shifted positions and areas.
struct Tof_Case {
    Tof_Pik_Job truth;
    bool ok = false;
};

Tof_Case Tof_Fit(Fixture& f, bool noisy) {
    Tof_Case c;
    Tof_Pik_Job& t = c.truth;
    t.tof_init = 9000, t.tof_fin = 16000, t.ncyc = 50, t.jobt = 1, t.dtt1 = 7000;
    const double g[6] = {0.2, 0.03, 0, 400, 20, 0};
    for (int k = 0; k < 6; ++k) t.global[k] = {g[k], 0};
    t.bg_pos = {9000, 16000}, t.bg = {{10, 1}, {20, 1}};
    for (double x0 : {10000.0, 12000.0, 14500.0}) t.peaks.push_back({{{x0, 1}, {5000, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}});
    Tof_Diffraction m;
    Load_Tof_Job(m, t);
    std::uint64_t state = 123456789;
    auto uniform = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state >> 11) / double(1ULL << 53);
    };
    std::vector<float> x, y;
    for (int i = 0; i <= 3500; ++i) {
        const float v = 9000.0f + 2.0f * float(i);
        float counts = 0;
        sum_jorgensen_vondreele_peaks(m, i + 1, v, counts, {}, {});
        if (noisy) {
            const double u1 = std::max(uniform(), 1e-300), u2 = uniform();
            counts += float(std::sqrt(counts) * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * 3.141592653589793 * u2));
        } else {
            // A twentieth of a count off the model, up and down (below chi2 1e-5
            // the fit counts as failed; weights 1/y turn larger steps into a bias).
            counts += i % 2 ? 0.05f : -0.05f;
        }
        x.push_back(v), y.push_back(counts);
    }
    Spectrel_Params& st = f.s.st;
    st.X = {x}, st.Y = {y};
    st.nb_patterns = 1, st.current_pattern = 1, st.trace_pattern = {true};
    st.data_file.resize(1);
    st.fit_data_file = (f.dir / "tof.dat").string();
    st.command_file_mode = true, st.fit_from_file = true;  // no plot of the result
    Tof_Pik_Job start = t;
    start.bg[0].value = 12, start.bg[1].value = 17;
    for (auto& p : start.peaks) p.p[0].value += 3, p.p[1].value *= 0.9;
    Load_Tof_Job(f.s.fitter.tof, start);
    f.kit.box_answers.push_back(LTCX_UI::Answer::No);
    c.ok = tof_profile_fitting(f.s);
    return c;
}

TEST(Tof_Fit_Run, NoiseFreePatternGivesItsParametersBack) {
    Fixture f("tof_fit_clean");
    const Tof_Case c = Tof_Fit(f, false);
    ASSERT_TRUE(c.ok);
    const auto& pv = f.s.fitter.tof.vs.pv;
    EXPECT_NEAR(pv[6], 10.0, 1e-3);
    EXPECT_NEAR(pv[7], 20.0, 1e-3);
    for (int k = 0; k < 3; ++k) {
        const double pos = c.truth.peaks[std::size_t(k)].p[0].value;
        EXPECT_NEAR(pv[std::size_t(8 + 6 * k)], pos, 1e-4 * pos) << k;
        EXPECT_NEAR(pv[std::size_t(9 + 6 * k)], 5000.0, 1e-4 * 5000.0) << k;
    }
    EXPECT_TRUE(std::filesystem::exists(f.dir / "tof_PF.OUT"));
}

TEST(Tof_Fit_Run, NoisyPatternWithinThreeSigma) {
    Fixture f("tof_fit_noisy");
    const Tof_Case c = Tof_Fit(f, true);
    ASSERT_TRUE(c.ok);
    // Weights 1/yobs pull a background of 10 to 20 counts about one count
    // low (the known bias of that weighting), several of its small standard
    // deviations: the peaks are the check here.
    const auto &pv = f.s.fitter.tof.vs.pv, &spv = f.s.fitter.tof.vs.spv;
    for (int k = 0; k < 3; ++k)
        for (int q = 0; q < 2; ++q) {
            const std::size_t at = std::size_t(8 + 6 * k + q);
            ASSERT_GT(spv[at], 0.0) << k << " " << q;
            EXPECT_LT(std::fabs(pv[at] - c.truth.peaks[std::size_t(k)].p[q].value), 3 * spv[at]) << k << " " << q;
        }
}

// A resolution file that does not read drops the on-screen job; data of
// the ISIS reader leave the reload command greyed.
TEST(Tof_Fit_Run, AnUnreadableResolutionFileDropsTheJob) {
    for (const bool isis : {false, true}) {
        Fixture f(isis ? "tof_irf_bad_isis" : "tof_irf_bad");
        Fitter_State& fs = f.s.fitter;
        set_nampar(fs.tof, 2, 3);
        fs.irf.irf_file_name = (f.dir / "bad.irf").string();
        fs.fit_requested = fs.picking_active = true;
        f.s.st.isis_data_loaded = isis;
        f.Fake("read_irf_file", [](Session& ss, std::string_view) { ss.st.file_read_ok = false; });
        f.Fake("dessin");
        f.Fake("tof_dialog_box_quenta_parameters");
        tof_quenta_procedure(f.s);
        EXPECT_EQ(f.kit.Menu_Enabled(613), !isis) << isis;
        EXPECT_FALSE(fs.fit_requested || fs.picking_active);
        EXPECT_TRUE(f.s.st.file_read_ok);
        EXPECT_EQ(fs.dialog_item_count, 14 * 3 + 43);
    }
}

// The item records a run gives the parameter dialog hold all its items.
TEST(Fit_Dialogs, TheRunsItemCountCoversTheDialog) {
    for (const int n : {1, 3, 15}) {
        Fixture f("fit_dialog_items");
        Fitter_State& fs = f.s.fitter;
        set_nampar(fs.cw, 2, n);
        set_nampar(fs.tof, 2, n);
        fs.dialog_item_count = 10 * n + 55;
        cwl_dialog_box_quenta_parameters(f.s);
        EXPECT_LE(Dialog_Of(f.s, "cwl_dialog_box_quenta_parameters").items.size(), std::size_t(10 * n + 55)) << n;
        fs.dialog_item_count = 14 * n + 43;
        tof_dialog_box_quenta_parameters(f.s);
        EXPECT_LE(Dialog_Of(f.s, "tof_dialog_box_quenta_parameters").items.size(), std::size_t(14 * n + 43)) << n;
    }
}

}  // namespace
}  // namespace Spectrel
