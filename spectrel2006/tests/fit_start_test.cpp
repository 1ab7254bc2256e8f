// The start-parameter dialogs of the two embedded peak fits: what they show
// of the fit selection, what their buttons and a resolution file change,
// what OK writes into the parameter vector, and the rows they refuse.
#include <cmath>
#include <limits>

#include "spectrel2006/analysis/peak_fit.hpp"
#include "spectrel2006/tests/fixture.hpp"

namespace Spectrel2006::Testing {
namespace {

using Form_Edit = LTCX_UI::Recording_Kit::Form_Edit;
using LTCX_UI::Recording_Kit;
using Step = Recording_Kit::Form_Step;

Step OK(int form, std::vector<Form_Edit> edits = {}) { return Step{std::move(edits), Press(form, 1)}; }
Step Button(int form, int id) { return Step{{}, Press(form, id)}; }
Form_Edit Cell(int form, int grid, int column, int row, std::string text) {
    return Form_Edit{form, grid, std::move(text), column, row};
}

class Fit_Start_Test : public Spectrel_Test {
  protected:
    // The line from 20 to 50 and n picked peaks of height 100 and width 0.2
    // (as the picker leaves them in the fit table).
    void Pick(int n, float x0 = 20.0f, float x1 = 50.0f) {
        Fit_Selection& f = s->fit;
        f = Fit_Selection{};
        f.x_ini = x0, f.bkg_ini = 10.0f, f.x_fin = x1, f.bkg_fin = 20.0f;
        f.Picked_Background_Count = 2;
        f.Picked_Peak_Count = n;
        f.Fit_Lambda = {1.54056f, 1.54439f};
        f.Fit_Ka_Ratio = 0.5f;
        f.Fit_Shape = {0.001f, -0.002f, 0.01f, 0.0f, 0.4f, 0.001f};
        for (int j = 0; j < n; ++j) {
            const float x = x0 + (x1 - x0) * float(j + 1) / float(n + 1);
            f.Picked_Peaks[std::size_t(j)] = {x, 100.0f, 11.0f + float(j)};
            Fit_Peak& p = f.Fit_Peaks[std::size_t(j)];
            p.position = x;
            p.intensity = 100.0f;
            p.shift_width = 0.2f;
        }
    }
    // The text last put into a cell of a grid.
    std::string Shown(int grid, int column, int row) const {
        const std::string head =
            std::to_string(grid) + ", " + std::to_string(column) + ", " + std::to_string(row) + ", ";
        std::string text;
        for (const auto& c : kit.calls)
            for (const char* call : {"Grid_Put_Text(", "Grid_Put_Check("})
                if (c.rfind(call + head, 0) == 0) text = c.substr(std::string(call).size() + head.size());
        return text;
    }
    bool Recorded(const std::string& call) const {
        for (const auto& c : kit.calls)
            if (c == call) return true;
        return false;
    }
};

TEST_F(Fit_Start_Test, LineOnlyGivesPointsUnderEveryOtherPeakAndTheEstimatedIntensity) {
    Pick(5);
    kit.form_steps = {OK(170)};
    ASSERT_FALSE(CWL_Fit_Start_Parameters(kit, *s));
    const Fit_Selection& f = s->fit;
    // The two ends and the positions of peaks 1 and 3 with the backgrounds
    // picked under them.
    ASSERT_EQ(f.Fit_Background_Count, 4);
    EXPECT_EQ(f.Picked_Background_Count, 4);
    EXPECT_FLOAT_EQ(f.Fit_Background[1].x, f.Picked_Peaks[0].position);
    EXPECT_FLOAT_EQ(f.Fit_Background[1].y, 11.0f);
    EXPECT_FLOAT_EQ(f.Fit_Background[2].x, f.Picked_Peaks[2].position);
    EXPECT_FLOAT_EQ(f.Fit_Background[2].y, 13.0f);
    EXPECT_FLOAT_EQ(f.Fit_Background[3].x, 50.0f);
    // Height 100 and width 0.2 are shown, and taken, as 1.6064467 x 100 x 0.2.
    EXPECT_EQ(Shown(1625, 4, 1), "\"32.129\")");
    EXPECT_NEAR(f.Fit_Peaks[0].intensity, 32.128934f, 1e-3f);
    // The vector: nine globals, four backgrounds, four values per peak.
    const LSQ_State_Vector& v = f.Fit_State;
    EXPECT_EQ(v.np, 9 + 4 + 4 * 5);
    EXPECT_FALSE(v.numbered_codes);
    EXPECT_FLOAT_EQ(v.pv[0], 0.5f);
    EXPECT_FLOAT_EQ(v.pv[5], 0.01f);  // W
    EXPECT_FLOAT_EQ(v.pv[10], 11.0f);
    EXPECT_NEAR(v.pv[13], f.Picked_Peaks[0].position, 1e-4f);
    EXPECT_EQ(v.nampar[12], "background_4");
    EXPECT_EQ(v.nampar[13 + 4 * 4 + 3], "Shf_EtaPV_5");
    EXPECT_EQ(f.Fit_Inst, 1);
    EXPECT_NEAR(f.Fit_Lambda_Ratio, 1.54439 / 1.54056, 1e-6);

    // After a fit, or a .pik, the stored intensity is shown unchanged.
    s->fit.Fit_Integrated = true;
    s->fit.Picked_Peak_Count = 0;
    kit.calls.clear();
    kit.form_steps = {OK(170)};
    ASSERT_FALSE(CWL_Fit_Start_Parameters(kit, *s));
    EXPECT_EQ(Shown(1625, 4, 1), "\"32.129\")");
}

TEST_F(Fit_Start_Test, RowsBeyondThePeaksCannotBeEdited) {
    Pick(3);
    kit.form_steps = {OK(170)};
    ASSERT_FALSE(CWL_Fit_Start_Parameters(kit, *s));
    EXPECT_TRUE(Recorded("Grid_Rows(1625, 5)"));
    for (int row : {4, 5})
        for (int col = 1; col <= 9; ++col)
            EXPECT_TRUE(Recorded("Grid_Cell_State(1625, " + std::to_string(col) + ", " + std::to_string(row) +
                                 ", disabled)"));
    EXPECT_FALSE(Recorded("Grid_Cell_State(1625, 1, 3, disabled)"));
    // Two background points still give two rows.
    EXPECT_TRUE(Recorded("Grid_Rows(1624, 3)"));  // the line and the point under peak 1
}

TEST_F(Fit_Start_Test, ButtonsAndOptions) {
    Pick(3);
    s->fit.Fit_Plot_Peaks = true;
    s->fit.Fit_Peaks[1].shift_eta = 0.3f;
    kit.form_steps = {Button(170, 1728),  // fix all positions
                      Button(170, 1729),  // vary all FWHM shifts
                      Button(170, 1733),  // fix all shifts: wins over the one before
                      Button(170, 1731),  // vary all eta shifts
                      Button(170, 1726),  // nullify all shifts
                      Button(170, 1718),  // vary all background points
                      OK(170, {{170, 1622, "1"}, {170, 1738, "0"}, {170, 1612, "77"}})};
    ASSERT_FALSE(CWL_Fit_Start_Parameters(kit, *s));
    const Fit_Selection& f = s->fit;
    for (int j = 0; j < 3; ++j) {
        const Fit_Peak& p = f.Fit_Peaks[std::size_t(j)];
        EXPECT_EQ(p.refine[0], 0);
        EXPECT_EQ(p.refine[1], 1);
        EXPECT_EQ(p.refine[2], 0);
        EXPECT_EQ(p.refine[3], 1);
        EXPECT_FLOAT_EQ(p.shift_width, 0.0f);
        EXPECT_FLOAT_EQ(p.shift_eta, 0.0f);
    }
    for (int k = 0; k < f.Fit_Background_Count; ++k) EXPECT_EQ(f.Fit_Background_Refine[std::size_t(k)], 1);
    // "Create .IRF File", the individual peaks unticked, the cycles.
    EXPECT_TRUE(f.Fit_Make_IRF);
    EXPECT_FALSE(f.Fit_Make_IPC);
    EXPECT_FALSE(f.Fit_Plot_Peaks);
    EXPECT_EQ(f.Fit_Cycles, 77);
    EXPECT_EQ(f.Fit_Conditions.maxfun, 77);
    // The background flags are kept for the next opening; "Fix all" clears them.
    kit.calls.clear();
    s->fit.Picked_Peak_Count = 0;
    kit.form_steps = {Button(170, 1719), OK(170)};
    ASSERT_FALSE(CWL_Fit_Start_Parameters(kit, *s));
    EXPECT_EQ(Shown(1624, 3, 1), "unchecked)");
    EXPECT_EQ(s->fit.Fit_Background_Refine[0], 0);
}

TEST_F(Fit_Start_Test, EqualWavelengthsAndRefusedRows) {
    Pick(3);
    // Lambda1 = Lambda2: single wavelength whatever the ratio says; a
    // peak row that cannot be read leaves the peak out, a background row
    // stays fixed.
    kit.form_steps = {
        OK(170, {Cell(170, 1614, 2, 1, "1.54056"), Cell(170, 1614, 3, 1, "0.5"),
                 Cell(170, 1625, 4, 2, "lots"), Cell(170, 1624, 2, 2, "?"), Cell(170, 1624, 3, 2, "1")})};
    ASSERT_FALSE(CWL_Fit_Start_Parameters(kit, *s));
    const Fit_Selection& f = s->fit;
    EXPECT_EQ(f.Fit_Inst, 0);
    EXPECT_FLOAT_EQ(f.Fit_Lambda_Ratio, 1.0f);
    EXPECT_TRUE(Box_Shown(" Error in the Peak parameters on line:    2!"));
    EXPECT_TRUE(Box_Shown(" Error in the Background parameters on line:    2!"));
    EXPECT_EQ(f.Fit_Peaks[1].selected, 0);
    EXPECT_EQ(f.Fit_Peaks[1].refine, (std::array<int, 6>{}));
    EXPECT_EQ(f.Fit_Background_Refine[1], 0);
    EXPECT_EQ(f.Fit_State.np, 9 + 3 + 4 * 2);
    EXPECT_NEAR(f.Fit_State.pv[12 + 4], f.Fit_Peaks[2].position, 1e-4f);  // peak 3 is the second

    // A text in the U field refuses the whole dialog.
    Pick(3);
    kit.form_steps = {OK(170, {Cell(170, 1615, 1, 1, "U?")})};
    EXPECT_TRUE(CWL_Fit_Start_Parameters(kit, *s));
    EXPECT_TRUE(Box_Shown(" Errors in the Profiles parameters!"));
    kit.form_steps = {OK(170, {Cell(170, 1614, 1, 1, "")})};
    EXPECT_TRUE(CWL_Fit_Start_Parameters(kit, *s));
    EXPECT_TRUE(Box_Shown(" Error in the wavelength fields!"));
    kit.form_steps = {OK(170, {Cell(170, 1619, 3, 1, "x")})};
    EXPECT_TRUE(CWL_Fit_Start_Parameters(kit, *s));
    EXPECT_TRUE(Box_Shown(" Errors in the Asymmetry parameters!"));
    // Cancel changes nothing of what is shown.
    const float before = s->fit.Fit_Peaks[0].intensity;
    kit.form_steps = {Step{{Cell(170, 1625, 4, 1, "5")}, Press(170, 2)}};
    EXPECT_TRUE(CWL_Fit_Start_Parameters(kit, *s));
    EXPECT_FLOAT_EQ(s->fit.Fit_Peaks[0].intensity, before);
    EXPECT_TRUE(kit.Forms_Loaded().empty());
    // No line, no peak.
    s->fit = Fit_Selection{};
    EXPECT_TRUE(CWL_Fit_Start_Parameters(kit, *s));
    EXPECT_TRUE(Box_Shown("ERROR: The background line is not yet selected!"));
    s->fit.Picked_Background_Count = 2;
    EXPECT_TRUE(CWL_Fit_Start_Parameters(kit, *s));
    EXPECT_TRUE(Box_Shown("ERROR: No peak has been selected!"));
}

TEST_F(Fit_Start_Test, ResolutionFileGivesWavelengthsAsymmetryAndWidths) {
    Pick(2);
    Write("inst.irf",
          "Instrument\n"
          "WAVE 1.5406 1.5444 0.48\n"
          "ASYM 0.021 0.012\n"
          "   0.11 -0.12 0.13 0.014 0.35 0.016\n");
    s->fit.Fit_Shape_Refine = {1, 0, 1, 0, 1, 0};
    kit.file_choices = {LTCX_UI::File_Choice{true, "inst.irf"}, LTCX_UI::File_Choice{false, ""}};
    kit.form_steps = {Button(170, 1050), Button(170, 1050), OK(170)};
    ASSERT_FALSE(CWL_Fit_Start_Parameters(kit, *s));
    const Fit_Selection& f = s->fit;
    EXPECT_FLOAT_EQ(f.Fit_Lambda[0], 1.5406f);
    EXPECT_FLOAT_EQ(f.Fit_Lambda[1], 1.5444f);
    EXPECT_FLOAT_EQ(f.Fit_Ka_Ratio, 0.48f);
    EXPECT_FLOAT_EQ(f.Fit_Asym[0], 0.021f);
    EXPECT_FLOAT_EQ(f.Fit_Asym[1], 0.012f);
    // The line is U, V, W, X, Eta0, Z; the selection's order U, V, W, Z, Eta0, X.
    const std::array<float, 6> shape{0.11f, -0.12f, 0.13f, 0.016f, 0.35f, 0.014f};
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(f.Fit_Shape[std::size_t(k)], shape[std::size_t(k)]) << k;
    EXPECT_EQ(f.Fit_Shape_Refine, (std::array<int, 6>{1, 0, 1, 0, 1, 0}));  // boxes untouched
    // The path shown, then blanked by the cancelled second selector.
    EXPECT_TRUE(Recorded("Form_Put_Text(1632, \"inst.irf\")"));
    EXPECT_TRUE(Recorded("Form_Put_Text(1632, \"\")"));
    // An unreadable file changes nothing.
    const auto keep = s->fit.Fit_Lambda;
    s->fit.Picked_Peak_Count = 0;
    kit.file_choices = {LTCX_UI::File_Choice{true, "missing.irf"}};
    kit.form_steps = {Button(170, 1050), OK(170)};
    ASSERT_FALSE(CWL_Fit_Start_Parameters(kit, *s));
    EXPECT_TRUE(Box_Shown("Error when openning the IRF File"));
    EXPECT_EQ(s->fit.Fit_Lambda, keep);
}

TEST_F(Fit_Start_Test, TimeOfFlightFreshSelectionAndItsVector) {
    // 2000 to 12000 with widths summing to 60 over three peaks.
    Pick(3, 2000.0f, 12000.0f);
    Fit_Selection& f = s->fit;
    const float widths[3] = {10.0f, 20.0f, 30.0f};
    for (int j = 0; j < 3; ++j) f.Fit_Peaks[std::size_t(j)].shift_width = widths[j];
    f.Fit_Shape = {};
    f.Fit_TOF_Fresh = true;
    kit.form_steps = {OK(178, {{178, 1631, "5"}})};
    ASSERT_FALSE(TOF_Fit_Start_Parameters(kit, *s));
    const double h = 10000.0 / 10000.0 / 2.35482;
    EXPECT_NEAR(f.Fit_Shape[3], h * h * 60.0 / 3.0, 1e-4);
    EXPECT_NEAR(f.Fit_Shape[3], 3.607, 1e-3);
    EXPECT_EQ(f.Fit_Shape_Refine[3], 1);
    EXPECT_FALSE(f.Fit_TOF_Fresh);
    for (int j = 0; j < 3; ++j) {
        EXPECT_FLOAT_EQ(f.Fit_Peaks[std::size_t(j)].shift_width, 0.0f);
        EXPECT_EQ(f.Fit_Peaks[std::size_t(j)].refine[2], 0);
        EXPECT_FLOAT_EQ(f.Fit_Peaks[std::size_t(j)].intensity, 100.0f);  // shown unconverted
    }
    EXPECT_FLOAT_EQ(f.Fit_Shape[0], 0.7f);
    EXPECT_FLOAT_EQ(f.Fit_Shape[1], 0.3f);
    EXPECT_FLOAT_EQ(f.Fit_D2TOF, 6000.0f);  // a coefficient below 10
    // Every background point refined at every opening.
    for (int k = 0; k < f.Fit_Background_Count; ++k) EXPECT_EQ(f.Fit_Background_Refine[std::size_t(k)], 1);
    // The vector: six globals, the backgrounds, six values per peak.
    const LSQ_State_Vector& v = f.Fit_State;
    const int nb = f.Fit_Background_Count;
    ASSERT_EQ(v.np, 6 + nb + 6 * 3);
    EXPECT_FLOAT_EQ(v.pv[3], f.Fit_Shape[3]);
    EXPECT_EQ(v.code[3], 1);
    EXPECT_EQ(v.nampar[6], "background_1");
    EXPECT_EQ(v.nampar[std::size_t(6 + nb)], "TOF___Pos_1");
    EXPECT_NEAR(v.pv[std::size_t(6 + nb)], f.Fit_Peaks[0].position, 0.01f);
    EXPECT_EQ(v.nampar[std::size_t(6 + nb + 17)], "Shf___Eta_3");
}

TEST_F(Fit_Start_Test, TimeOfFlightButtonsResolutionFileAndAnUnreadableGlobalRow) {
    Pick(2, 2000.0f, 12000.0f);
    Fit_Selection& f = s->fit;
    f.Fit_Shape = {0.5f, 0.2f, 1.0f, 2.0f, 3.0f, 0.1f};
    f.Fit_Peaks[0].refine = {1, 1, 1, 1, 1, 1};
    f.Fit_Peaks[0].shift_alpha = 0.05f;
    Write("tof.irf",
          "TOF instrument\n"
          "D2TOF 7100.5 -1.0\n"
          "SIGMA 11 12 13\n"
          "ALFBE 0.1 0.2 0.3 0.4\n"
          "ALFBT 0.5 0.6 0.7 0.8\n");
    kit.file_choices = {LTCX_UI::File_Choice{true, "tof.irf"}};
    kit.form_steps = {Button(178, 1050), Button(178, 1722),  // fix all shifts
                      Button(178, 1726),                     // nullify all shifts
                      OK(178, {Cell(178, 1053, 1, 1, "alpha")}), OK(178, {Cell(178, 1053, 1, 1, "0.65")})};
    ASSERT_FALSE(TOF_Fit_Start_Parameters(kit, *s));
    // The global row refused once, the dialog kept open, the next OK read.
    EXPECT_TRUE(Box_Shown("Profiles values were undefined! Please check it!"));
    EXPECT_FLOAT_EQ(f.Fit_Shape[0], 0.65f);
    EXPECT_FLOAT_EQ(f.Fit_Shape[1], 0.6f);  // ALFBT read after ALFBE wins
    EXPECT_FLOAT_EQ(f.Fit_Shape[2], 11.0f);
    EXPECT_FLOAT_EQ(f.Fit_Shape[4], 13.0f);
    EXPECT_FLOAT_EQ(f.Fit_D2TOF, 7100.5f);
    EXPECT_TRUE(Recorded("Form_Put_Text(1035, \"tof.irf\")"));
    EXPECT_EQ(f.Fit_Peaks[0].refine, (std::array<int, 6>{1, 1, 0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(f.Fit_Peaks[0].shift_alpha, 0.0f);
    // "Fix All Parameters" clears the background and every peak box.
    s->fit.Picked_Peak_Count = 0;
    kit.form_steps = {Button(178, 1725), OK(178)};
    ASSERT_FALSE(TOF_Fit_Start_Parameters(kit, *s));
    EXPECT_EQ(f.Fit_Background_Refine[0], 0);
    EXPECT_EQ(f.Fit_Peaks[1].refine, (std::array<int, 6>{}));
    EXPECT_EQ(f.Fit_Peaks[1].selected, 1);
}

TEST_F(Fit_Start_Test, TimeOfFlightProfileGoesThroughDialog178) {
    Start();
    Add_Slot("TOF", "DATA", 50, 2000.0f, 5.0f);
    Pick(2, 2001.0f, 2048.0f);
    s->plot.Fit_Peaks_Ready = true;
    kit.form_steps = {Step{{}, Press(178, 2)}};  // cancelled: no fit
    Command(40150);
    EXPECT_TRUE(kit.form_steps.empty());
    EXPECT_FALSE(Box_Shown("has no positive variance"));
    kit.form_steps = {OK(178)};
    Command(40150);
    // The fit runs: this profile has no variances, so it stops at once.
    EXPECT_TRUE(Box_Shown("has no positive variance: the fit is stopped"));
    // A new selection is fresh again for the width estimate.
    Command(40146);
    EXPECT_TRUE(s->fit.Fit_TOF_Fresh);
}

TEST(Fit_Points, ArraysThatCannotBeHadAreRefused) {
    Peak_Fit_Work w;
    ASSERT_TRUE(Allocate_Fit_Points(w, 100));
    EXPECT_EQ(w.nobs, 100);
    EXPECT_EQ(w.weight.size(), 100u);
    EXPECT_FALSE(Allocate_Fit_Points(w, std::numeric_limits<std::size_t>::max() / 2));
    EXPECT_EQ(w.nobs, 0);
    EXPECT_TRUE(w.x.empty() && w.weight.empty());
}

}  // namespace
}  // namespace Spectrel2006::Testing

namespace Spectrel2006::Testing {
namespace {

// Peaks for fitting: a flat background of 10 under Gaussians of FWHM 0.1
// at 25 and 0.3 at 32 (height 1000), 2theta 20 to 40 in steps of 0.02.
class Peaks_For_Fitting_Test : public Fit_Start_Test {
  protected:
    void Load() {
        Start();
        s->store.nperfiles = 1;
        Diffraction_Pattern& d = s->store.Data(1);
        d.scattering_variable = "2theta";
        d.step = 0.02f;
        for (int i = 0; i <= 1000; ++i) {
            const double x = 20.0 + 0.02 * i;
            double y = 10.0;
            for (auto [c, w] : {std::pair{25.0, 0.1}, std::pair{32.0, 0.3}})
                y += 1000.0 * std::exp(-4.0 * std::log(2.0) * (x - c) * (x - c) / (w * w));
            d.x.push_back(float(x));
            d.y.push_back(float(y));
        }
        d.npts = int(d.x.size());
        s->store.Info(1).file_name = "g.dat";
        s->fit = Fit_Selection{};
        s->plot.Plot_Limits = {21.0, 39.0, 0.0, 1100.0};
    }
};

TEST_F(Peaks_For_Fitting_Test, WidthsMeasuredAndTheMissingOneTheirMean) {
    Load();
    Fit_Selection& f = s->fit;
    f.Picked_Peak_Count = 3;
    f.Picked_Peaks[0] = {25.0f, 1010.0f, 10.0f};
    f.Picked_Peaks[1] = {28.0f, 500.0f, 10.0f};  // nothing there: no width
    f.Picked_Peaks[2] = {32.0f, 1010.0f, 10.0f};
    Peaks_For_Fitting(kit, *s);
    // No background points: the view's limits at the observed counts.
    EXPECT_EQ(f.Picked_Background_Count, 2);
    EXPECT_FLOAT_EQ(f.x_ini, 21.0f);
    EXPECT_FLOAT_EQ(f.x_fin, 39.0f);
    EXPECT_NEAR(f.bkg_ini, 10.0f, 1e-3f);
    EXPECT_FLOAT_EQ(f.Fit_Background[1].x, 39.0f);
    EXPECT_TRUE(f.ini_placed && f.fin_placed);
    ASSERT_EQ(f.Fit_Peak_Count, 3);
    EXPECT_NEAR(f.Fit_Peaks[0].shift_width, 0.1f, 0.01f);
    EXPECT_NEAR(f.Fit_Peaks[2].shift_width, 0.3f, 0.01f);
    EXPECT_FLOAT_EQ(f.Fit_Peaks[1].shift_width,
                    0.5f * (f.Fit_Peaks[0].shift_width + f.Fit_Peaks[2].shift_width));
    // The left half-height point of a 2theta peak.
    EXPECT_FLOAT_EQ(f.Fit_Peaks[0].shift_alpha, 25.0f - 0.5f * f.Fit_Peaks[0].shift_width);
    EXPECT_FLOAT_EQ(f.Fit_Peaks[0].shift_beta, 510.0f);
    EXPECT_FLOAT_EQ(f.Fit_Peaks[2].intensity, 1010.0f);

    // Picked background points give the range; another x space only the
    // positions and intensities.
    f.Picked_Background_Count = 3;
    f.Fit_Background[0] = {22.0f, 11.0f};
    f.Fit_Background[2] = {38.0f, 9.0f};
    f.Fit_Peaks[0].shift_width = 7.0f;
    f.Picked_Peaks[0].position = 25.5f;
    s->store.Data(1).scattering_variable = "Q-space";
    Peaks_For_Fitting(kit, *s);
    EXPECT_FLOAT_EQ(f.x_ini, 22.0f);
    EXPECT_FLOAT_EQ(f.bkg_fin, 9.0f);
    EXPECT_EQ(f.Picked_Background_Count, 3);
    EXPECT_FLOAT_EQ(f.Fit_Peaks[0].position, 25.5f);
    EXPECT_FLOAT_EQ(f.Fit_Peaks[0].shift_width, 7.0f);
}

TEST_F(Peaks_For_Fitting_Test, TheFitCommandPreparesPeaksOnlyFromALineAndAPeak) {
    Load();
    Fit_Selection& f = s->fit;
    f.Picked_Peak_Count = 1;
    f.Picked_Peaks[0] = {25.0f, 1010.0f, 10.0f};
    // One background point: no peak is prepared (the dialog opens on what
    // there is and is cancelled).
    f.Picked_Background_Count = 1;
    f.Fit_Background[0] = {21.0f, 10.0f};
    kit.form_steps = {{{}, Press(170, 2)}};
    Command(40150);
    EXPECT_FALSE(s->plot.Fit_Peaks_Ready);
    EXPECT_FLOAT_EQ(f.Fit_Peaks[0].shift_width, 0.0f);
    // The line and a peak: the peak is prepared before the dialog opens.
    f.Picked_Background_Count = 2;
    f.Fit_Background[1] = {39.0f, 10.0f};
    kit.form_steps = {{{}, Press(170, 2)}};
    Command(40150);
    EXPECT_TRUE(s->plot.Fit_Peaks_Ready && s->plot.Fit_Peaks_From_Picked);
    EXPECT_NEAR(f.Fit_Peaks[0].shift_width, 0.1f, 0.01f);
    EXPECT_TRUE(kit.form_steps.empty());  // dialog 170 was shown
    // "Auto detection" without picked peaks asks the search conditions;
    // leaving the dialog ends the command without a box.
    f.Picked_Peak_Count = 0;
    const std::size_t boxes = Boxes().size();
    Command(40194);
    bool asked = false;
    for (const auto& c : kit.calls) asked = asked || c == "Form_Load(148, \"Peaks detection condition\")";
    EXPECT_TRUE(asked);
    EXPECT_EQ(Boxes().size(), boxes);
    EXPECT_EQ(f.Picked_Peak_Count, 0);
    EXPECT_TRUE(kit.Menu_Check(40194));
}

}  // namespace
}  // namespace Spectrel2006::Testing
