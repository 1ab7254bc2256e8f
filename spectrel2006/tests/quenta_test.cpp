// The embedded constant-wavelength fit on the generated pattern (a): what
// it recovers, the files it writes, the store it leaves, its edge cases
// and the faults it must not have.
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "math/files.hpp"
#include "math/tests/file_kinds.hpp"
#include "spectrel2006/analysis/peak_fit.hpp"
#include "spectrel2006/tests/fixture.hpp"

namespace Spectrel2006::Testing {
namespace {

class Quenta_Test : public Spectrel_Test {
  protected:
    // Pattern (a) in slot 1 as sample.dat; the selection of the fityk
    // check (the two ends and three peaks refined).
    void Load_A(int peaks = 3) {
        s->store.nperfiles = 1;
        Diffraction_Pattern& d = s->store.Data(1);
        std::ifstream in(std::string(KORVEL_TEST_DATA) + "/quenta/pattern_a.dat");
        ASSERT_TRUE(in);
        std::getline(in, d.title);
        float x, y, sg;
        while (in >> x >> y >> sg) {
            d.x.push_back(x);
            d.y.push_back(y);
            d.sigma.push_back(sg * sg);
        }
        d.npts = int(d.x.size());
        d.scattering_variable = "2theta";
        s->store.Info(1).file_name = "sample.dat";
        s->store.Info(1).profile_kind = "DATA";
        Fit_Selection& f = s->fit;
        f.Fit_Lambda = {1.54056f, 1.54056f};
        f.Fit_Shape = {0, 0, 0.09f, 0, 0.5f, 0};
        f.x_ini = 20.005f;
        f.x_fin = 49.995f;
        f.Fit_Cycles = 3000;
        f.Fit_Background_Count = f.Picked_Background_Count = 2;
        f.Fit_Background[0] = {21.0f, 95.0f};  // the ends are pinned to the range
        f.Fit_Background[1] = {48.0f, 170.0f};
        f.Fit_Background_Refine = {1, 1};
        const float start[3][4] = {{28.02f, 2700, -0.03f, -0.1f}, {34.98f, 5400, 0.02f, 0.05f}, {42.03f, 1800, 0.02f, 0.1f}};
        f.Fit_Peak_Count = peaks;
        for (int j = 0; j < peaks; ++j) {
            Fit_Peak& p = f.Fit_Peaks[std::size_t(j)];
            p = Fit_Peak{};
            const float* v = start[j % 3];
            p.position = v[0] + 0.8f * float(j / 3);
            p.intensity = j < 3 ? v[1] : 1.0f;
            p.shift_width = v[2];
            p.shift_eta = v[3];
            p.refine = j < 3 ? std::array<int, 6>{1, 1, 1, 1, 0, 0} : std::array<int, 6>{};
        }
    }
    void Fit() {
        Fill_Quenta_State(*s);
        int status = 0;
        Run_Quenta(kit, *s, status);
        EXPECT_EQ(status, 0);
    }
    std::vector<std::string> Lines(const fs::path& p) {
        std::ifstream in(p);
        std::vector<std::string> v;
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }
    std::vector<std::string> Info_Lines() {
        std::vector<std::string> v;
        for (const auto& c : kit.Calls_Named("Append_Line")) v.push_back(c);
        return v;
    }
    int Iteration_Lines() {
        int n = 0;
        for (const auto& l : Info_Lines()) n += l.find("Iteration number") != std::string::npos;
        return n;
    }
};

TEST_F(Quenta_Test, FitsPatternAAndWritesItsFiles) {
    Load_A();
    Fit();
    const Fit_Selection& f = s->fit;
    ASSERT_TRUE(f.Fit_Conditions.reached);
    // The generator's values within four standard deviations (noise only).
    const LSQ_State_Vector& v = f.Fit_State;
    const float truth[3][4] = {{28.0f, 3000, -0.05f, -0.2f}, {35.0f, 5000, 0.0f, 0.0f}, {42.0f, 2000, 0.05f, 0.2f}};
    for (int j = 0; j < 3; ++j)
        for (int q = 0; q < 4; ++q) {
            const std::size_t k = std::size_t(11 + 4 * j + q);
            EXPECT_NEAR(v.pv[k], truth[j][q], 4.0f * v.spv[k] * std::sqrt(s->peakfit.Fit_Chi2)) << v.nampar[k];
        }
    EXPECT_NEAR(v.pv[9], 100.0f + 2.0f * 0.005f, 4.0f * v.spv[9]);
    EXPECT_NEAR(s->peakfit.Fit_Chi2, 1.0f, 0.1f);
    // The ends pinned; the result is the next start.
    EXPECT_FLOAT_EQ(f.Fit_Background[0].x, 20.005f);
    EXPECT_FLOAT_EQ(f.Fit_Background[1].x, 49.995f);
    EXPECT_FLOAT_EQ(f.Fit_Peaks[1].intensity, v.pv[16]);
    EXPECT_FLOAT_EQ(f.bkg_fin, v.pv[10]);
    EXPECT_TRUE(f.Fit_Done && f.Fit_Integrated);
    // Slot 1 carries the fit as its own state: its kind stays "DATA", so
    // the store's profile-file invariant holds, and it is drawn with its
    // calculated curve and a tick per peak.
    Profile_Store& st = s->store;
    EXPECT_FALSE(st.PRF_Loaded);
    EXPECT_EQ(st.ProfilePRFactive, 0);
    EXPECT_EQ(st.Info(1).profile_kind, "DATA");
    EXPECT_TRUE(st.Fit_Shown);
    EXPECT_EQ(st.Calc_Drawn_Slot(), 1);
    EXPECT_EQ(st.Info(1).nrefl, 3);
    EXPECT_EQ(st.Info(1).refl_label[0], "Peak #   1");
    EXPECT_FLOAT_EQ(st.Info(1).refl_pos[2], v.pv[19]);
    const Diffraction_Pattern& d = st.Data(1);
    ASSERT_EQ(d.ycalc.size(), d.x.size());
    EXPECT_FLOAT_EQ(d.ycalc.front(), d.y.front());  // outside the range: the observed value
    EXPECT_EQ(st.nperfiles, 1);
    // The files.
    const auto out = Lines("sample_pf.out");
    ASSERT_GT(out.size(), 40u);
    EXPECT_EQ(out[3], "     --- PROGRAM: Quenta (Embedded in Spectrel-2006 ---");
    EXPECT_EQ(out[10], " => 2Theta(init)    :    20.004999");
    EXPECT_NE(Read("sample_pf.out").find(" => Final   Chi2:"), std::string::npos);
    const auto pik = Lines("sample-0200-0499.pik");
    ASSERT_EQ(pik.size(), 24u);
    EXPECT_EQ(pik[0], "Quenta test pattern (a) seed 11");
    EXPECT_EQ(pik[2], "   20.0050   49.9950     2     3  3000     0     0     0     0    70     0     0");
    EXPECT_EQ(pik[14], "!  Background Parameters:");
    EXPECT_EQ(pik.back().substr(0, 10), "!  Chi2 = ");
    // The report in the Info Window.
    const std::string info = kit.Pane_Text(s->messages.Info_Window_Handle);
    EXPECT_NE(info.find("  Final parameters and Standard Deviations"), std::string::npos);
    EXPECT_EQ(info.find("Scale factor"), std::string::npos);
}

TEST_F(Quenta_Test, SecondFitShowsItsIterationsAgain) {
    Load_A();
    Fit();
    const int first = Iteration_Lines();
    EXPECT_GT(first, 2);
    Load_A();
    kit.calls.clear();
    Fit();
    EXPECT_GT(Iteration_Lines(), 2);
    EXPECT_LE(s->fit.Fit_Conditions.iter_count, first + 5);  // counted from this fit
}

TEST_F(Quenta_Test, SingleWavelengthAndAsymmetryEdges) {
    Load_A();
    s->fit.Fit_Ka_Ratio = 0.5f;  // flagged, but there is one wavelength
    s->fit.Fit_Ka_Ratio_Refine = 1;
    s->fit.Fit_Asym = {0.0f, 5.0e-6f};
    Fit();
    const auto pik = Lines("sample-0200-0499.pik");
    ASSERT_GT(pik.size(), 8u);
    EXPECT_EQ(pik[5].substr(0, 20), "      0.000000     0");
    EXPECT_EQ(pik[7].substr(0, 20), "      0.000000     0");  // D_L at most 1e-5 is 0
    EXPECT_FALSE(s->peakfit.Use_Asym);
    EXPECT_TRUE(s->peakfit.Use_Hps);
}

TEST_F(Quenta_Test, ZeroVarianceWeighsAHundredth) {
    Load_A();
    s->store.Data(1).sigma[100] = 0.0f;
    Fill_Quenta_State(*s);
    s->fit.Fit_Cycles = 1;
    s->fit.Fit_Conditions.maxfun = 1;
    int status = 0;
    Run_Quenta(kit, *s, status);
    // x(100) = 22.0 is the 100th fit point (the first, 20.0, is outside).
    EXPECT_FLOAT_EQ(s->peakfit.sigma[99], 10.0f);
    EXPECT_FLOAT_EQ(s->peakfit.x[99], 22.0f);
}

// A pattern without noise (the model's own curve of a first fit) fitted
// again from a start away from it: a chi2 near 0 is a fit as good as any
// (Spectrel does the same), its .pik written with the chi2's figures.
TEST_F(Quenta_Test, APatternWithoutNoiseWritesItsPikWithItsChi2) {
    Load_A();
    Fit();
    Diffraction_Pattern& d = s->store.Data(1);
    for (std::size_t i = 0; i < d.x.size(); ++i) d.y[i] = d.ycalc[i];
    Fit_Selection& f = s->fit;
    for (int j = 0; j < 3; ++j) f.Fit_Peaks[std::size_t(j)].intensity *= 0.9f;
    fs::remove("sample-0200-0499.pik");
    Fit();
    EXPECT_TRUE(f.Fit_Conditions.reached);
    EXPECT_LT(s->peakfit.Fit_Chi2, 1.0e-6f);
    float written = -1;
    for (const std::string& l : Lines("sample-0200-0499.pik"))
        if (l.rfind("!  Chi2 =", 0) == 0) written = std::strtof(l.c_str() + 9, nullptr);
    EXPECT_EQ(written, s->peakfit.Fit_Chi2);
}

// The pseudo-Voigt mixing of every line stays in its domain [0, 1]: a start
// beyond it is moved onto it and said (Eta0 to 0.9, the most the shift 0.1
// of the third peak leaves it; the shifts stay), and the refined Eta0, X
// and mixing shifts keep every line's Eta0 + X 2theta + shift there.
TEST_F(Quenta_Test, TheMixingOfEveryLineStaysWithinZeroAndOne) {
    Load_A();
    Fit_Selection& f = s->fit;
    f.Fit_Shape[4] = 1.3f;  // Eta0, refined
    f.Fit_Shape_Refine[4] = 1;
    Fit();
    ASSERT_TRUE(f.Fit_Conditions.reached);
    std::vector<std::string> moved;
    for (const std::string& l : Info_Lines())
        if (l.find("outside its limits") != std::string::npos) moved.push_back(l);
    EXPECT_EQ(moved, (std::vector<std::string>{
                         "Append_Line(1, \" => Eta0-PV starts at 1.30000, outside its limits: moved to 0.900000\")"}));
    const LSQ_State_Vector& v = f.Fit_State;
    for (int j = 0; j < 3; ++j) {
        const float tth = v.pv[std::size_t(11 + 4 * j)], eta = v.pv[7] + v.pv[8] * tth + v.pv[std::size_t(14 + 4 * j)];
        EXPECT_GE(eta, 0.0f) << j;
        EXPECT_LE(eta, 1.0f) << j;
    }
}

TEST_F(Quenta_Test, NoToTheConvergenceQuestionStillWritesTheResult) {
    Load_A();
    s->fit.Fit_Cycles = 2;
    Fill_Quenta_State(*s);
    int status = 0;
    kit.box_answers = {LTCX_UI::Answer::No};
    Run_Quenta(kit, *s, status);
    EXPECT_FALSE(s->fit.Fit_Conditions.reached);
    EXPECT_TRUE(Box_Shown("Convergence not reached!. Do you want continue?"));
    EXPECT_TRUE(fs::exists("sample_pf.out"));
    EXPECT_TRUE(fs::exists("sample-0200-0499.pik"));
    EXPECT_TRUE(s->store.Fit_Shown);
}

// The width of a peak of intensity 0 refined: a parameter without effect
// fails the fit, named, and there is nothing to continue.
TEST_F(Quenta_Test, TheWidthOfAnEmptyPeakFailsTheFitNamingIt) {
    Load_A(4);
    Fit_Peak& p = s->fit.Fit_Peaks[3];
    p.position = 45.0f;
    p.intensity = 0.0f;
    p.refine = {0, 0, 1, 0, 0, 0};
    kit.box_answers = {LTCX_UI::Answer::Yes, LTCX_UI::Answer::Yes, LTCX_UI::Answer::Yes};
    Fit();
    EXPECT_FALSE(s->fit.Fit_Conditions.reached);
    EXPECT_TRUE(s->fit.Fit_Conditions.failed);
    bool named = false;
    for (const auto& b : Boxes()) named |= b.find("Convergence NOT reached: ") != std::string::npos &&
                                           b.find(" has no effect on the fitted values") != std::string::npos;
    EXPECT_TRUE(named) << ::testing::PrintToString(Boxes());
    EXPECT_FALSE(Box_Shown("Convergence not reached!. Do you want continue?"));
}

// A fourth peak where the pattern has none, its intensity and width
// refined: the intensity ends on its limit 0, the width it leaves without
// effect is no fault, and the message and report name the peak.
TEST_F(Quenta_Test, APeakTheFitEmptiesIsNamed) {
    Load_A(4);
    Fit_Peak& p = s->fit.Fit_Peaks[3];
    p.position = 45.0f;
    p.intensity = 200.0f;
    p.refine = {0, 1, 1, 0, 0, 0};
    Fit();
    EXPECT_TRUE(s->fit.Fit_Conditions.reached);
    EXPECT_FALSE(s->fit.Fit_Conditions.failed);
    const LSQ_State_Vector& v = s->fit.Fit_State;
    const std::size_t at = std::size_t(9 + 2 + 4 * 3 + 1);
    EXPECT_EQ(v.pv[at], 0.0f);
    EXPECT_EQ(v.spv[at], 0.0f);
    const std::string named = " => Peak 4 has no intensity left (0, its limit): it adds nothing to the fit";
    bool shown = false;
    for (const auto& b : Boxes()) shown |= b.find(named) != std::string::npos;
    EXPECT_TRUE(shown) << ::testing::PrintToString(Boxes());
    bool listed = false;
    for (const std::string& l : Lines("sample_pf.out")) listed |= l == named;
    EXPECT_TRUE(listed);
}

TEST_F(Quenta_Test, NonFiniteModelStopsBeforeAnythingIsWritten) {
    Load_A();
    s->fit.Fit_Shape[2] = -0.09f;  // W < 0: the width is not a number
    s->fit.Fit_Shape_Refine[2] = 1;
    Fit();
    EXPECT_TRUE(Box_Shown("A peak has no positive width (time of flight: or no positive decay) with these start values"));
    EXPECT_FALSE(fs::exists("sample_pf.out"));
    EXPECT_FALSE(fs::exists("sample-0200-0499.pik"));
    EXPECT_FALSE(s->store.Fit_Shown);
    EXPECT_FALSE(s->fit.Fit_Done);
}

TEST_F(Quenta_Test, ResolutionFileIsAppendedByASecondFit) {
    Load_A();
    s->fit.Fit_Make_IRF = true;
    Fit();
    Load_A();
    s->fit.Fit_Make_IRF = true;
    s->fit.Fit_Peaks[2].selected = 0;  // two peaks this time
    Fit();
    const auto irf = Lines("sample_pf.irf");
    ASSERT_EQ(irf.size(), 2u + 3u + 2u);
    EXPECT_EQ(irf[0], "! Resolution function (IRESO=8) : 2theta(deg.)   HG(deg.)   HL(deg.)   S_L   D_L");
    // The count line counts the rows of both fits: kv2k reads that many.
    EXPECT_EQ(irf[1], "       5    <<<< Include number of points in the following list");
    // Each peak line recombines to the fitted width of its Kalpha1 line.
    std::istringstream ls(irf[2]);
    float pos, hg, hl;
    ls >> pos >> hg >> hl;
    const float fwhm = std::sqrt(0.09f) + s->fit.Fit_Peaks[0].shift_width;
    EXPECT_NEAR(std::pow(std::pow(hg, 5.f) + 2.69269f * std::pow(hg, 4.f) * hl + 2.42843f * std::pow(hg, 3.f) * hl * hl +
                             4.47163f * hg * hg * hl * hl * hl + 0.07842f * hg * std::pow(hl, 4.f) + std::pow(hl, 5.f),
                         0.2f),
                std::sqrt(0.09f) - 0.05f, 0.01f);
    (void)fwhm;
}

TEST_F(Quenta_Test, ScaleOfTheShownIntensities) {
    Load_A();
    Fill_Quenta_State(*s);
    s->fit.Fit_State.pv[12] = 25000.0f;
    Write_Quenta_Report(kit, *s);
    const std::string info = kit.Pane_Text(s->messages.Info_Window_Handle);
    EXPECT_NE(info.find("  Scale factor applied to all integrated intensities:   0.4000000"), std::string::npos);
    EXPECT_NE(info.find("10000"), std::string::npos);  // 25000 x 0.4 shown
    EXPECT_FLOAT_EQ(s->fit.Fit_State.pv[12], 25000.0f);  // the vector keeps it
}

TEST_F(Quenta_Test, AllPeaksDeselectedFitsTheBackground) {
    Load_A();
    for (int j = 0; j < 3; ++j) s->fit.Fit_Peaks[std::size_t(j)].selected = 0;
    Fit();
    EXPECT_EQ(s->fit.Fit_State.np, 11);
    EXPECT_EQ(s->store.Info(1).nrefl, 0);
    const auto pik = Lines("sample-0200-0499.pik");
    ASSERT_EQ(pik.size(), 21u);
    EXPECT_EQ(pik[2].substr(20, 12), "     2     0");
}

TEST_F(Quenta_Test, PeakCurvesUpToFifteenAndBlankedSlots) {
    for (int peaks : {15, 16}) {
        SCOPED_TRACE(peaks);
        // Two further profiles in the store before the fit.
        Load_A(peaks);
        Add_Slot();
        Add_Slot();
        s->fit.Fit_Plot_Peaks = true;
        s->fit.Fit_Cycles = 400;
        Fit();
        Profile_Store& st = s->store;
        if (peaks == 15) {
            EXPECT_EQ(st.nperfiles, 16);
            EXPECT_EQ(st.Info(2).file_name, "Peak_number:  1");
            const auto xyy = Lines("quenta_obscalc.xyy");
            ASSERT_EQ(xyy.size(), st.Data(1).x.size());
            EXPECT_EQ(xyy[500].size(), 12u * 18u);
            // A peak curve is its line over the fitted background.
            const std::size_t i = 400;  // 28.0
            EXPECT_NEAR(st.Data(2).y[i], st.Data(1).ycalc[i], 0.02f * st.Data(1).ycalc[i]);
            fs::remove("quenta_obscalc.xyy");
        } else {
            EXPECT_EQ(st.nperfiles, 1);
            EXPECT_FALSE(fs::exists("quenta_obscalc.xyy"));
            // The slots the store gave up hold nothing of before.
            EXPECT_EQ(s->store.Data(2).npts, 0);
            EXPECT_TRUE(s->store.Data(2).x.empty());
            EXPECT_TRUE(s->store.Info(3).file_name.empty());
        }
    }
}

// The .pik of a fit stopped short (its values with all their figures, a
// third background point where no round number lies) read back: every
// value is the very float the fit ended with, and the file written again
// from what was read is the same file, byte for byte.
TEST_F(Quenta_Test, PikWrittenThenReadGivesTheSameSelection) {
    Load_A();
    Fit_Selection& f0 = s->fit;
    f0.Fit_Peaks[1].refine = {1, 1, 0, 1, 0, 0};
    f0.Fit_Background_Count = f0.Picked_Background_Count = 3;
    f0.Fit_Background[2] = f0.Fit_Background[1];
    f0.Fit_Background[1] = {35.1234567f, 140.0f};
    f0.Fit_Background_Refine = {1, 1, 1};
    f0.x_ini = 20.0049991f;
    f0.Fit_Cycles = 5;
    kit.box_answers = {LTCX_UI::Answer::No};
    Fit();
    const Fit_Selection before = s->fit;
    const std::string name = "sample-0200-0499.pik";
    const std::string first = Read(name);
    s->fit = Fit_Selection{};
    ASSERT_TRUE(Read_Pik_File(kit, *s, name));
    const Fit_Selection& a = s->fit;
    EXPECT_EQ(a.Fit_Title, "Quenta test pattern (a) seed 11");
    EXPECT_EQ(a.x_ini, before.x_ini);
    EXPECT_EQ(a.x_fin, before.x_fin);
    EXPECT_EQ(a.Fit_Cycles, 5);
    EXPECT_EQ(a.Fit_Conditions.corrmax, 70);
    ASSERT_EQ(a.Fit_Background_Count, 3);
    ASSERT_EQ(a.Fit_Peak_Count, 3);
    EXPECT_EQ(a.Picked_Peak_Count, 3);
    EXPECT_TRUE(a.Pik_Integrated);
    EXPECT_EQ(a.Fit_Lambda, before.Fit_Lambda);
    EXPECT_EQ(a.Fit_Ka_Ratio, before.Fit_Ka_Ratio);
    EXPECT_EQ(a.Fit_Asym, before.Fit_Asym);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(a.Fit_Background[k].x, before.Fit_Background[k].x) << k;
        EXPECT_EQ(a.Fit_Background[k].y, before.Fit_Background[k].y) << k;
        EXPECT_EQ(a.Fit_Background_Refine[k], before.Fit_Background_Refine[k]);
    }
    EXPECT_EQ(a.Fit_Background[1].x, 35.1234567f);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(a.Fit_Shape[k], before.Fit_Shape[k]) << k;
        EXPECT_EQ(a.Fit_Shape_Refine[k], before.Fit_Shape_Refine[k]);
    }
    for (int j = 0; j < 3; ++j) {
        const Fit_Peak &p = a.Fit_Peaks[j], &q = before.Fit_Peaks[j];
        EXPECT_EQ(p.position, q.position) << j;
        EXPECT_EQ(p.intensity, q.intensity) << j;
        EXPECT_EQ(p.shift_width, q.shift_width) << j;
        EXPECT_EQ(p.shift_eta, q.shift_eta) << j;
        EXPECT_EQ(p.selected, 1);
        for (int r = 0; r < 4; ++r) EXPECT_EQ(p.refine[r], q.refine[r]) << j << r;
    }
    // The same vector again from what was read, and the same file from it.
    Fill_Quenta_State(*s);
    EXPECT_EQ(s->fit.Fit_State.np, before.Fit_State.np);
    for (int k = 0; k < before.Fit_State.np; ++k)
        EXPECT_EQ(s->fit.Fit_State.pv[std::size_t(k)], before.Fit_State.pv[std::size_t(k)]) << k;
    std::string why;
    ASSERT_TRUE(Write_Pik_CW(*s, s->fit.Fit_State, 3, "again.pik", why)) << why;
    EXPECT_EQ(Read("again.pik"), first);
}

// A .pik the fit wrote (two background points, then three), loaded again
// by "Load PIK/NEW file" into a fresh selection: the start dialog shows
// every value as the file writes it (the range, the background points'
// places and heights, the globals, the peaks and their codes), and the fit
// from it starts at the chi2 the file states, that of the values it holds.
TEST_F(Quenta_Test, APikItWroteLoadsAsWrittenAndStartsAtItsChi2) {
    Write_Default_Preferences();
    Start();
    for (const int nb : {2, 3}) {
        SCOPED_TRACE(nb);
        Load_A();
        Fit_Selection& f = s->fit;
        if (nb == 3) {
            f.Fit_Background_Count = f.Picked_Background_Count = 3;
            f.Fit_Background[2] = f.Fit_Background[1];
            f.Fit_Background[1] = {35.0f, 140.0f};
            f.Fit_Background_Refine = {1, 0, 1};
        }
        f.Fit_Cycles = 4;  // the values written are those of a fit not yet done
        kit.box_answers = {LTCX_UI::Answer::No};
        kit.on_form_step = {};
        Fit();
        const fs::path pik = "sample-0200-0499.pik";
        // The file's values, read here as text: the numbers of each data line.
        std::vector<std::vector<float>> rows;
        float chi2 = -1;
        const std::vector<std::string> text = Lines(pik);
        for (std::size_t i = 1; i < text.size(); ++i) {
            const std::string& l = text[i];
            std::istringstream in(l.substr(0, l.find("<=")));
            if (l.rfind("!  Chi2 =", 0) == 0) chi2 = std::strtof(l.c_str() + 9, nullptr);
            if (l.empty() || l[0] == '!') continue;
            std::vector<float> r;
            for (std::string w; in >> w;) r.push_back(std::strtof(w.c_str(), nullptr));
            rows.push_back(r);
        }
        ASSERT_EQ(rows.size(), std::size_t(2 + 9 + nb + 3));
        ASSERT_GT(chi2, 0.0f);

        s->fit = Fit_Selection{};
        Fit_Selection seen;
        kit.on_form_step = [&] { seen = s->fit; };
        kit.calls.clear();
        kit.file_choices.push_back({true, fs::absolute(pik).string()});
        kit.form_steps = {{{}, Press(170, 1)}};
        kit.box_answers = {LTCX_UI::Answer::No};
        Command(40224);
        EXPECT_EQ(seen.x_ini, rows[0][0]);
        EXPECT_EQ(seen.x_fin, rows[0][1]);
        EXPECT_EQ(seen.Fit_Lambda[0], rows[1][0]);
        EXPECT_EQ(seen.Fit_Lambda[1], rows[1][1]);
        ASSERT_EQ(seen.Fit_Background_Count, nb);
        for (int k = 0; k < nb; ++k) {
            const std::vector<float>& r = rows[std::size_t(11 + k)];
            EXPECT_EQ(seen.Fit_Background[std::size_t(k)].x, r[0]) << k;
            EXPECT_EQ(seen.Fit_Background[std::size_t(k)].y, r[1]) << k;
            EXPECT_EQ(seen.Fit_Background_Refine[std::size_t(k)], int(r[2])) << k;
        }
        // The globals: the ratio, S_L and D_L, then U, V, W, Z, Eta0 and X.
        EXPECT_EQ(seen.Fit_Ka_Ratio, rows[2][0]);
        EXPECT_EQ(seen.Fit_Ka_Ratio_Refine, int(rows[2][1]));
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(seen.Fit_Asym[std::size_t(k)], rows[std::size_t(3 + k)][0]) << k;
            EXPECT_EQ(seen.Fit_Asym_Refine[std::size_t(k)], int(rows[std::size_t(3 + k)][1])) << k;
        }
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(seen.Fit_Shape[std::size_t(k)], rows[std::size_t(5 + k)][0]) << k;
            EXPECT_EQ(seen.Fit_Shape_Refine[std::size_t(k)], int(rows[std::size_t(5 + k)][1])) << k;
        }
        ASSERT_EQ(seen.Fit_Peak_Count, 3);
        for (int j = 0; j < 3; ++j) {
            const std::vector<float>& r = rows[std::size_t(11 + nb + j)];
            const Fit_Peak& p = seen.Fit_Peaks[std::size_t(j)];
            EXPECT_EQ(p.position, r[0]) << j;
            EXPECT_EQ(p.intensity, r[1]) << j;
            EXPECT_EQ(p.shift_width, r[2]) << j;
            EXPECT_EQ(p.shift_eta, r[3]) << j;
            for (int q = 0; q < 4; ++q) EXPECT_EQ(p.refine[std::size_t(q)], int(r[std::size_t(4 + q)])) << j << q;
        }
        // The fit's first chi2 is the file's (its six decimals).
        std::string first;
        for (const auto& l : Info_Lines())
            if (first.empty() && l.find("Iteration number:") != std::string::npos) first = l;
        ASSERT_FALSE(first.empty());
        const float start = std::strtof(first.c_str() + first.find("Chi2=") + 5, nullptr);
        EXPECT_NEAR(start, chi2, 2e-6f * chi2 + 1e-6f) << first;
    }
}

TEST_F(Quenta_Test, PikReaderRefusals) {
    const std::string head = "T\n! Ang_init\n";
    const std::string tail = "1.5406 1.5406\n0 0\n0 0\n0 0\n0 0\n0 0\n0.01 0\n0 0\n0.5 0\n0 0\n";
    struct Case {
        std::string text, error;  // empty error: read
    } cases[] = {
        {"Title only\n", " => End of pik-file at reading, title in file: bad.pik (bad.pik, line 1)"},
        {head + "10 20 2 401 30 0 0 0 0 70 0 0\n" + tail, " => Error: too many peaks ! "},
        {head + "10 20 121 1 30 0 0 0 0 70 0 0\n" + tail, " => Error: too many background parameters ! "},
        {head + "10 20 2 0 30 0 0 0 0 0 0 0\n" + tail + "10 5 1\n! note\n20 6 1\n", ""},
        {head + "10 20 2 0 30 0 0 0 0 0 0 0\n" + tail + "10 5 1\n\n20 6 1\n",
         " => Error at reading background parameter:  (bad.pik, line 15)"},
        // Counts and codes are whole numbers: 1E-45 or 2.5 was read as 0 or 2.
        {head + "10 20 1E-45 0 30 0 0 0 0 0 0 0\n" + tail,
         " => Error at reading: tof/2theta_ini, tof/2theta_fin, n_ba, etc !  (bad.pik, line 3)"},
        {head + "10 20 0 0 2.5 0 0 0 0 0 0 0\n" + tail,
         " => Error at reading: tof/2theta_ini, tof/2theta_fin, n_ba, etc !  (bad.pik, line 3)"},
        {head + "10 20 1 0 30 0 0 0 0 0 0 0\n" + tail + "10 5 1E-45\n",
         " => Error at reading background parameter: 10 5 1E-45 (bad.pik, line 14)"},
        {head + "10 20 1 0 30 0 0 0 0 0 0 0\n" + tail + "10 5 1.0\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Write("bad.pik", c.text);
        kit.calls.clear();
        s->fit = Fit_Selection{};
        const bool ok = Read_Pik_File(kit, *s, "bad.pik");
        EXPECT_EQ(ok, c.error.empty());
        if (!c.error.empty()) {
            EXPECT_TRUE(Box_Shown(c.error)) << testing::PrintToString(Boxes());
        } else if (s->fit.Fit_Background_Count == 2) {
            // Correlation 0 became 50, the comment line was skipped.
            EXPECT_EQ(s->fit.Fit_Conditions.corrmax, 50);
            EXPECT_FLOAT_EQ(s->fit.Fit_Background[1].y, 6.0f);
        } else {
            EXPECT_EQ(s->fit.Fit_Background_Refine[0], 1);
        }
    }
    // A second line without "Ang_init" is the time-of-flight layout.
    Write("tof.pik", "T\n! other\n9000 11000 0 1 30 0 0 0 0 70 0 0\n6000\n0.2 1\n0.05 1\n1 0\n2 0\n3 0\n0 0\n"
                     "9800 3000 5 0.01 0.002 0 1 1 0 0 0 0\n");
    ASSERT_TRUE(Read_Pik_File(kit, *s, "tof.pik"));
    EXPECT_FLOAT_EQ(s->fit.Fit_D2TOF, 6000.0f);
    EXPECT_FLOAT_EQ(s->fit.Fit_Peaks[0].shift_beta, 0.002f);
    // Written names of the time-of-flight fit: base, base_01, base_02.
    EXPECT_EQ(Pik_File_Name_TOF("run"), "run.pik");
    Write("run.pik", "");
    EXPECT_EQ(Pik_File_Name_TOF("run"), "run_01.pik");
    Write("run_01.pik", "");
    EXPECT_EQ(Pik_File_Name_TOF("run"), "run_02.pik");
}

TEST_F(Quenta_Test, SubModeCommandsAndTheFitStart) {
    Start();
    Load_A();
    // The line and three peaks as picked on screen: heights and widths.
    Fit_Selection& f = s->fit;
    f.Picked_Background_Count = 2;
    f.bkg_ini = 100.0f;
    f.bkg_fin = 160.0f;
    f.Picked_Peak_Count = 3;
    const float picked[3][3] = {{28.0f, 9000, 0.25f}, {35.0f, 12000, 0.3f}, {42.0f, 4500, 0.35f}};
    for (int j = 0; j < 3; ++j) {
        f.Picked_Peaks[j] = {picked[j][0], picked[j][1], 110.0f};
        f.Fit_Peaks[j].intensity = picked[j][1];
        f.Fit_Peaks[j].shift_width = 0.0f;
        f.Fit_Peaks[j].refine = {1, 1, 1, 1, 0, 0};
    }
    for (int j = 0; j < 3; ++j) f.Fit_Peaks[j].shift_width = picked[j][2] - 0.3f;
    s->plot.Fit_Peaks_Ready = true;
    kit.form_steps = {{{}, Press(170, 1)}};  // dialog 170 answered with OK
    Command(40150);
    // Only the line: its ends and the background under the first peak.
    EXPECT_EQ(f.Fit_Background_Count, 3);
    EXPECT_FLOAT_EQ(f.Fit_Background[1].x, 28.0f);
    EXPECT_TRUE(f.Fit_Conditions.reached);
    EXPECT_TRUE(s->store.Fit_Shown);
    EXPECT_NEAR(f.Fit_Peaks[1].intensity, 5000.0f, 100.0f);
    // "Disabled" takes the fit's drawing away.
    Command(40099);
    EXPECT_FALSE(s->store.Fit_Shown);
    EXPECT_FALSE(f.Fit_Done);
    // The switches of peak detection.
    Command(40096);
    EXPECT_EQ(s->plot.Calc_Mode, 2);
    Command(40093);
    Command(40094);
    EXPECT_FALSE(s->plot.Peak_Add);
    EXPECT_TRUE(s->plot.Peak_Remove);
    EXPECT_EQ(kit.Status_Text(1), "Peaks allocation: Delete peak");
    // A profile in d space cannot be fitted.
    s->store.Data(1).scattering_variable = "d-spacing";
    Command(40150);
    EXPECT_TRUE(Box_Shown("Fitting procedure is not available for this type of data"));
    // Without the line the start refuses.
    s->store.Data(1).scattering_variable = "2theta";
    Command(40146);
    EXPECT_EQ(s->store.nperfiles, 1);
    Command(40150);
    EXPECT_TRUE(Box_Shown("ERROR: The background line is not yet selected!"));
}

TEST_F(Quenta_Test, ScriptedPicksAndTheFitOnTheRecordingKit) {
    using LTCX_UI::Message;
    using LTCX_UI::Message_Type;
    using LTCX_UI::Mouse_Button;
    Write_Default_Preferences();
    Start();
    Load_A();
    s->fit = Fit_Selection{};
    Diffraction_Pattern& d = s->store.Data(1);
    d.x_min = d.x.front();
    d.x_max = d.x.back();
    d.y_min = *std::min_element(d.y.begin(), d.y.end());
    d.y_max = *std::max_element(d.y.begin(), d.y.end());
    Plot_ReMake(kit, *s);
    Command(40095);  // "Enable"
    ASSERT_EQ(s->plot.Plot_Mode, "calculation");
    Command(40093);  // clicks add peaks
    auto click = [&](double x, double y) {
        const Plot_State& p = s->plot;
        kit.Set_Plot_Area(p.Frame_X1, p.Frame_X2, p.Frame_Y1, p.Frame_Y2);
        kit.Set_Plot_Units(p.Graph_Window.xmin, p.Graph_Window.xmax, p.Graph_Window.ymin, p.Graph_Window.ymax);
        const LTCX_UI::Point g = kit.Plot_To_Graphics(x, y);
        Send(Message{Message_Type::Mouse_Move, LTCX_UI::Main_Window, 0, Mouse_Button::None, g.x, g.y});
        Send(Message{Message_Type::Mouse_Down, LTCX_UI::Main_Window, 0, Mouse_Button::Left, g.x, g.y});
        Send(Message{Message_Type::Mouse_Up, LTCX_UI::Main_Window, 0, Mouse_Button::Left, g.x, g.y});
    };
    click(20.1, 100.0);
    click(49.9, 160.0);
    for (float x : {28.0f, 35.0f, 42.0f}) {
        const std::size_t i = std::size_t(std::lround((x - 20.0f) / 0.02f));
        click(x, d.y[i]);
    }
    const Fit_Selection& f = s->fit;
    ASSERT_TRUE(f.ini_placed && f.fin_placed);
    EXPECT_NEAR(f.x_ini, 20.1f, 0.05f);
    ASSERT_EQ(f.Fit_Peak_Count, 3);
    EXPECT_NEAR(f.Fit_Peaks[0].shift_width, 0.25f, 0.03f);  // measured on screen
    kit.calls.clear();
    kit.form_steps = {{{}, Press(170, 1)}};  // dialog 170 answered with OK
    Command(40150);  // "Start/Repeat Refinement"
    EXPECT_TRUE(f.Fit_Done);
    EXPECT_NEAR(f.Fit_Peaks[1].position, 35.0f, 0.005f);
    EXPECT_TRUE(fs::exists("sample_pf.out"));
    EXPECT_EQ(Lines(Pik_File_Name("sample", f.x_ini, f.x_fin)).size(), 24u);
    // The drawing after the fit: the calculated curve and a tick per peak.
    int curves = 0;
    bool ticks = false;
    for (const auto& c : kit.calls) {
        curves += c.rfind("Plot_Data(", 0) == 0;
        ticks = ticks || c == "Plot_Segments(3 segments)";
    }
    EXPECT_GE(curves, 3);  // observed, calculated, difference
    EXPECT_TRUE(ticks);
}

TEST_F(Quenta_Test, ResolutionFileKeywords) {
    Write("inst6.irf",
          "Instrument   ireso 6\n"
          "! a comment\n"
          "jobt tof\n"
          "GEOM DSP 30.0\n"
          "THRG  10 120 0.05\n"
          "TOFRG 1000 20000 5\n"
          "WAVE 1.54056 1.54439 0.5\n"
          "ASYM 0.02 0.01\n"
          "D2TOF 6000 -1.5\n"
          "   0.01 -0.02 0.03 0.004 0.3 0.001\n"
          "1 2 3\n"
          "1 2 3 4\n"
          "7\n");
    ASSERT_EQ(Read_IRF_File(kit, *s, "inst6.irf"), 0);
    const Resolution_Record& r = s->fit.Fit_IRF;
    EXPECT_EQ(r.title, "Instrument   ireso 6");
    EXPECT_EQ(r.ireso, 6);
    EXPECT_EQ(r.job, 5);
    EXPECT_EQ(r.geom, 4);
    EXPECT_FLOAT_EQ(r.geom_par, 30.0f);
    EXPECT_FLOAT_EQ(r.range[0], 1000.0f);  // the later of THRG and TOFRG
    EXPECT_TRUE(r.given[3] && r.given[9]);
    EXPECT_FLOAT_EQ(r.wave[1], 1.54439f);
    EXPECT_FLOAT_EQ(r.asym[1], 0.01f);
    EXPECT_FLOAT_EQ(r.d2tof[1], -1.5f);
    EXPECT_EQ(r.n_six_rows, 1);
    EXPECT_FLOAT_EQ(r.six_rows[0][4], 0.3f);
    EXPECT_EQ(r.n_three_rows, 1);
    EXPECT_EQ(r.single_value, 7);
    // GEOM with a word it does not know keeps the geometry and is given.
    Write("flat.irf", "t\nGEOM BRAG\nGEOM FLAT\n");
    ASSERT_EQ(Read_IRF_File(kit, *s, "flat.irf"), 0);
    EXPECT_EQ(s->fit.Fit_IRF.geom, 1);
    EXPECT_TRUE(s->fit.Fit_IRF.given[2]);
    // A missing file, and a third line of six numbers.
    EXPECT_EQ(Read_IRF_File(kit, *s, "inst"), 1);
    EXPECT_TRUE(Box_Shown("Error when openning the IRF File: inst.irf"));
    Write("six.irf", "t\n1 2 3 4 5 6\n1 2 3 4 5 6\n1 2 3 4 5 6\n");
    EXPECT_EQ(Read_IRF_File(kit, *s, "six.irf"), 1);
    EXPECT_TRUE(Box_Shown("More than 2 lines of six numbers (six.irf, line 4)"));
    // A resolution kind that is no whole number.
    Write("kind.irf", "Instrument ireso 2.5\n");
    EXPECT_EQ(Read_IRF_File(kit, *s, "kind.irf"), 1);
    EXPECT_TRUE(Box_Shown("The ireso of kind.irf, line 1 is no whole number"));
    // A profile number that no int holds, or no whole number.
    for (const char* value : {"5E29", "2.5"}) {
        Write("prof.irf", std::string("t\nPROF ") + value + " 0 0 0\n");
        EXPECT_EQ(Read_IRF_File(kit, *s, "prof.irf"), 1) << value;
        EXPECT_TRUE(Box_Shown("The profile of prof.irf, line 2 is no whole number")) << value;
    }
    // Numbers that do not read are refused at their line: read in part
    // they gave a range 10 0 0, wavelengths 0, a resolution row lost.
    struct Damaged {
        std::string text;
        const char* box;
    };
    const Damaged damaged[] = {
        {"t\nTHRG 10.0 12x5 120.0\n", "The numbers of the THRG line do not read (bad.irf, line 2)"},
        {"t\nWAVE nan 1.5 0.5\n", "The numbers of the WAVE line do not read (bad.irf, line 2)"},
        {"t\nJOBT XR\nSIGMA 1 2\n", "The numbers of the SIGMA line do not read (bad.irf, line 3)"},
        {"t\n! U V W X Y Z\n12x5 -0.002 0.003 0 0 0\n",
         "A line of numbers holds a word that is no number (bad.irf, line 3)"},
    };
    const Damaged more[] = {
        // A row of a table with a value cut (its 2theta): the row lost.
        {"t\n3\n 20.0 0.05 0.02 0.020 0.010\n 0.09 0.06 0.030 0.015\n 100.0 0.09 0.06 0.030 0.015\n",
         "A row of the table holds 4 numbers where its first row holds 5 (bad.irf, line 4)"},
        {"t\n! U V W X Y Z\n0,004 -0,002 0,003 0 0 0\n", "A line of numbers is written with decimal commas (bad.irf, line 3)"},
        {"t\n2.5\n1 2 3\n", "A line of one number (a count of rows) is no whole number (bad.irf, line 2)"},
        {std::string("t\nWAVE 1.5\0 1.5 0.5\n", 21), "The line holds bytes that are no text (bad.irf, line 2)"},
    };
    std::vector<Damaged> all(std::begin(damaged), std::end(damaged));
    all.insert(all.end(), std::begin(more), std::end(more));
    for (const Damaged& d : all) {
        Write("bad.irf", d.text);
        EXPECT_EQ(Read_IRF_File(kit, *s, "bad.irf"), 1) << d.text;
        EXPECT_TRUE(Box_Shown(d.box)) << d.text << testing::PrintToString(Boxes());
        EXPECT_FALSE(s->fit.Fit_IRF.given[3]) << d.text;
    }
    // A row of U V W X Y Z with commas between its values is the row that
    // blanks give.
    for (const char* text : {"t\n0.004,-0.002 0.002 0.001 0.0003 0.0004\n", "t\n0.004 -0.002 0.002 0.001 0.0003 0.0004\n"}) {
        Write("comma.irf", text);
        ASSERT_EQ(Read_IRF_File(kit, *s, "comma.irf"), 0) << text;
        ASSERT_EQ(s->fit.Fit_IRF.n_six_rows, 1) << text;
        EXPECT_EQ(s->fit.Fit_IRF.six_rows[0], (std::array<float, 6>{0.004f, -0.002f, 0.002f, 0.001f, 0.0003f, 0.0004f}));
    }
    // A file that is no text (a folder, a device, UTF-16) is named as what it is.
    const std::string good = "t\nWAVE 1.54056 1.54439 0.5\nTHRG 10 0.02 150\n";
    for (const LTCX_Testing::File_Kind_Row& row : LTCX_Testing::File_Kinds()) {
        if (row.kind == LTCX_Testing::File_Kind::Empty) continue;
        if (row.kind == LTCX_Testing::File_Kind::Sparse && !LTCX_Testing::Holes_Kept(root_ / "data")) continue;
        LTCX_Testing::Plant_File_Kind(root_ / "data" / "kind.irf", row.kind, good);
        kit.calls.clear();
        EXPECT_EQ(Read_IRF_File(kit, *s, (root_ / "data" / "kind.irf").string()), 1) << row.name;
        EXPECT_TRUE(Box_Shown(LTCX_Files::Whole_Path((root_ / "data" / "kind.irf").string()) + " ")) << row.name;
        EXPECT_TRUE(Box_Shown(row.said)) << row.name << testing::PrintToString(Boxes());
    }
    // A resolution line cut short, or without one of its values, is no
    // row: its widths stay 0, said with the line; the rows of a table whose
    // count a line gives before them are its own.
    for (const char* text : {"t\n! U V W X Y Z\n0.01 -0.02\n", "t\n! U V W X Y Z\n0.01 -0.02 0.03 0.004 0.3\n"}) {
        Write("cut.irf", text);
        EXPECT_EQ(Read_IRF_File(kit, *s, "cut.irf"), 0) << text;
        EXPECT_EQ(s->fit.Fit_IRF.n_six_rows, 0) << text;
        EXPECT_TRUE(Box_Shown("is no row of three or six numbers and is not read (cut.irf, line 3)"))
            << text << testing::PrintToString(Boxes());
    }
    const std::size_t before = Boxes().size();
    Write("table.irf", "t\n2\n 20.0 0.05 0.02 0.020 0.010\n 100.0 0.09 0.06 0.030 0.015\n");
    EXPECT_EQ(Read_IRF_File(kit, *s, "table.irf"), 0);
    EXPECT_EQ(Boxes().size(), before) << testing::PrintToString(Boxes());
    // A file cut inside its last row (no line end after it): a table's row,
    // a second row of six read as one of three, a count with no row.
    for (const auto& [text, line] : {std::pair{"t\n2\n 20.0 0.05 0.02 0.020 0.010\n 100.0 0.09", 4},
                                     std::pair{"t\n0.01 -0.02 0.03 0.004 0.3 0.001\n0.02 -0.01 0.02", 3},
                                     std::pair{"t\nJOBT XR\n3", 3}}) {
        Write("end.irf", text);
        EXPECT_EQ(Read_IRF_File(kit, *s, "end.irf"), 1) << text;
        EXPECT_TRUE(Box_Shown("The file ends inside this line of numbers (a line cut short) (end.irf, line " +
                              std::to_string(line) + ")"))
            << text << testing::PrintToString(Boxes());
    }
}

// The suite's shared resolution fixtures give the values every reader of
// them gives.
TEST_F(Quenta_Test, SharedResolutionFixtures) {
    const std::filesystem::path dir =
        (std::filesystem::path(KORVEL_TEST_DATA) / "../../../lib/patterns/tests/data/resolution").lexically_normal();
    ASSERT_EQ(Read_IRF_File(kit, *s, (dir / "angular.irf").string()), 0);
    const Resolution_Record& a = s->fit.Fit_IRF;
    EXPECT_EQ(a.ireso, 1);
    EXPECT_EQ(a.n_six_rows, 1);
    EXPECT_EQ(a.six_rows[0], (std::array<float, 6>{0.0042f, -0.0031f, 0.0058f, 0.0012f, 0.0025f, 0.0003f}));
    EXPECT_EQ(a.wave, (std::array<float, 3>{1.54056f, 1.54439f, 0.5f}));
    EXPECT_EQ(a.asym, (std::array<float, 2>{0.025f, 0.015f}));
    EXPECT_EQ(a.range, (std::array<float, 3>{10.0f, 0.02f, 150.0f}));
    EXPECT_EQ(a.geom, 1);
    EXPECT_EQ(a.job, 1);
    ASSERT_EQ(Read_IRF_File(kit, *s, (dir / "tof.irf").string()), 0);
    const Resolution_Record& t = s->fit.Fit_IRF;
    EXPECT_FLOAT_EQ(t.d2tof[0], 6000.0f);
    EXPECT_FLOAT_EQ(t.twoth, 145.0f);
    EXPECT_EQ(t.range, (std::array<float, 3>{20000.0f, 5.0f, 100000.0f}));
    EXPECT_EQ(t.sigma, (std::array<float, 3>{24.1f, 12.0f, 0.5f}));
    EXPECT_EQ(t.gamma, (std::array<float, 3>{0.0f, 2.8f, 0.0f}));
    EXPECT_EQ(t.alfbe, (std::array<float, 4>{0.0f, 0.03f, 0.29f, 0.004f}));
    EXPECT_EQ(t.alfbt, (std::array<float, 4>{1.5f, 0.02f, 0.5f, 0.006f}));
    EXPECT_EQ(t.job, 5);
    EXPECT_EQ(t.n_six_rows + t.n_three_rows, 0);
}

}  // namespace
}  // namespace Spectrel2006::Testing
