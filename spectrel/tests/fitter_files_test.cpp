// The fitter's files, fit plots, TCH split, simulation and resolution
// dialogs on the recording kit.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "math/fixed_format.hpp"
#include "math/profile_finger.hpp"
#include "math/pseudo_voigt.hpp"
#include "spectrel/fitter/fitter.hpp"
#include "spectrel/fitter/quenta_files.hpp"
#include "spectrel/io/io.hpp"
#include "spectrel/tests/fixture.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;
using Step = LTCX_UI::Recording_Kit::Form_Step;

// Builds one scripted reply for the recording kit: the texts typed into controls, given by control
// id, then the press of one button. Push it on form_steps before the dialog is called. The form
// number has to be that of the dialog under test, since the same control ids recur in several
// forms: 104 is a preset in 3720 and a text field in 3721.
Step Answer(int form, std::vector<std::pair<int, std::string>> edits, int button) {
    Step st;
    for (auto& [id, text] : edits) st.edits.push_back({0, id, text});
    st.message.kind = LTCX_UI::Form_Message_Kind::Push_Button;
    st.message.form = form;
    st.message.value1 = button;
    return st;
}

// Splits a file's text into lines. A last newline adds no empty entry, so "a\nb\n" gives two lines
// and an empty text none; an empty last entry therefore means that the file ends with a blank
// line, which the IPC test relies on.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Searches every box the fixture has recorded so far, not just the latest. In a test that raises
// several boxes, a match can come from an earlier step, so each step should look for a text of its
// own.
bool Boxed(const Fixture& f, const std::string& text) {
    for (const std::string& b : f.Boxes())
        if (b.find(text) != std::string::npos) return true;
    return false;
}

// A fitted job of three peaks at 20, 25 and 30 over 1001 points, its model
// evaluated (the widths the files show).
struct Cw_Fit {
    std::vector<float> x, yobs, ycalc;
};
// Fills the fitter's constant-wavelength job in place and returns the curves that go with it. The
// parameters lie in one array: 9 global ones, 2 background heights, then 4 for each peak, so peak
// k counted from 0 starts at 11 + 4k. The third peak's position is pv[19] and its intensity
// pv[20]. The tests below index the array directly and depend on this layout.
Cw_Fit Cw_Job(Fixture& f, int npeaks = 3) {
    Cw_Diffraction_Pv& m = f.s.fitter.cw;
    set_nampar(m, 2, npeaks);
    const float g[9] = {0.5f, 0, 0, 0.01f, -0.005f, 0.01f, 0, 0.4f, 0};
    for (int j = 0; j < 9; ++j) m.vs.pv[std::size_t(j)] = g[j];
    m.bg_pos[0] = 18.0f, m.bg_pos[1] = 32.0f, m.nb_bg = 2;
    m.vs.pv[9] = 50.0f, m.vs.pv[10] = 30.0f;
    for (int k = 0; k < npeaks; ++k) {
        m.vs.pv[std::size_t(11 + 4 * k)] = 20.0f + 5.0f * float(k);
        m.vs.pv[std::size_t(12 + 4 * k)] = 400.0f + 100.0f * float(k);
    }
    // Flags alternate with the index, odd ones refined, which gives the written files a pattern
    // that shows any shift by one. The first peak starts at index 11, so its four flags are 1 0 1
    // 0; the two background points at 9 and 10 get 1 and 0.
    for (int j = 0; j < m.vs.np; ++j) m.vs.code[std::size_t(j)] = j % 2 ? 1 : 0;
    m.fit_mode = 1;
    m.lambda1 = 1.540598f, m.lambda2 = 1.544390f, m.lambda_ratio = m.lambda2 / m.lambda1;
    m.Ang_init = 18.0f, m.Ang_fin = 32.0f, m.Ncyc = 30, m.Inte = 1, m.Jobt = 1, m.Weight = 0, m.Corr = 50;
    m.Percent = 12.5f, m.cond.constr = true;
    LTCX_PowderProfiles_Finger::Init_Prof_Val();
    Cw_Fit fit;
    // 1001 points by 0.014 run from 18 to 32, the same range as Ang_init to Ang_fin. The model
    // takes point numbers counted from 1, hence i + 1.
    for (int i = 0; i <= 1000; ++i) {
        const float x = 18.0f + 0.014f * float(i);
        float y = 0;
        sum_pv_peaks(m, i + 1, x, y, {}, {});
        // The observed curve leaves the calculated one by -3 to +3 counts in a cycle of seven
        // points that sums to zero. The two curves thus stay distinct, and a reader that swapped
        // them would be noticed, since the file tolerances are far below one count.
        fit.x.push_back(x), fit.ycalc.push_back(y), fit.yobs.push_back(y + float(i % 7) - 3.0f);
    }
    // The result files take their stem from this name: corundum.xy gives corundum_PF.QTF,
    // corundum_PF.new and so on, beside the data in the fixture's directory.
    f.s.st.file_name = (f.dir / "corundum.xy").string();
    f.s.st.working_directory = f.dir.string();
    f.s.st.main_title = "corundum fit";
    return fit;
}

// Round trip through the real reader: the fit is written, the session is set up to load that file,
// and the curves it yields are compared with the ones written. Observed, calculated and background
// curves share the points; the fifth curve has one point for each peak.
TEST(Fitter_Files, QtfFileReadsBackAsTheFiveCurvesOfTheFit) {
    Fixture f("fit_qtf");
    const Cw_Fit fit = Cw_Job(f);
    f.s.st.format_number = 1;
    ASSERT_TRUE(cwl_output_files(f.s, fit.x, fit.yobs, fit.ycalc, 1, 1.25f));
    const std::string qtf = (f.dir / "corundum_PF.QTF").string();
    ASSERT_TRUE(std::filesystem::exists(qtf));
    // Clearing the pattern count first makes the five patterns asserted below those of this read
    // alone.
    f.s.st.nb_patterns = 0;
    f.s.st.file_name = qtf;
    f.s.st.format_number = 100;
    lecture_rietveld_file(f.s);
    ASSERT_TRUE(f.s.st.read_ok) << (f.Boxes().empty() ? "" : f.Boxes().back());
    const Spectrel_Params& st = f.s.st;
    ASSERT_EQ(st.nb_patterns, 5);
    ASSERT_EQ(st.X[0].size(), fit.x.size());
    const float lo = *std::min_element(fit.yobs.begin(), fit.yobs.end());
    const float range = *std::max_element(fit.yobs.begin(), fit.yobs.end()) - lo;
    // Every 97th point is compared, 11 of the 1001. The tolerances follow from the printed
    // decimals: two decimals on the counts allow an error of 0.005, hence 0.006, and four on the
    // abscissa allow 0.00005, hence 1e-4.
    for (std::size_t i = 0; i < fit.x.size(); i += 97) {
        EXPECT_NEAR(st.X[0][i], fit.x[i], 1e-4);
        EXPECT_NEAR(st.Y[0][i], fit.yobs[i], 0.006);
        EXPECT_NEAR(st.Y[1][i], fit.ycalc[i], 0.006);
        EXPECT_NEAR(st.Y[3][i], backa_cwl(f.s.fitter.cw, fit.x[i]), 0.006);
    }
    ASSERT_EQ(st.X[4].size(), 3u);
    EXPECT_FLOAT_EQ(st.X[4][1], 25.0f);
    // The peak markers are drawn under the pattern, at the lowest observed count less a tenth of
    // the observed range, so their height moves with the data and cannot be compared with a
    // constant.
    EXPECT_NEAR(st.Y[4][0], lo - 0.1f * range, 0.006);
    ASSERT_EQ(st.fitted_peaks.size(), 3u);
    EXPECT_FLOAT_EQ(st.fitted_peaks[2].intensity, 600.0f);
    EXPECT_NEAR(st.fitted_peaks[0].fwhm, f.s.fitter.cw.peaks[0].c1.fwhm, 1e-4);
    EXPECT_NEAR(st.fitted_peaks[0].eta, 0.4f, 1e-4);
}

// The result file is read by its columns: counts beyond F10.2 (1E9),
// negative ones, an intensity below its last decimal and a tiny one keep
// their columns and read back held, never as asterisks or 0.
TEST(Fitter_Files, QtfValuesBeyondTheirColumnsReadBackHeld) {
    for (const float v : {1.0e9f, -123456789.0f, 0.004f, 1.0e-20f, 99999.996f}) {
        SCOPED_TRACE(v);
        Fixture f("fit_qtf_edges");
        Cw_Fit fit = Cw_Job(f);
        for (auto* c : {&fit.x, &fit.yobs, &fit.ycalc}) c->resize(5);
        // The multiples 2v and 3v keep the observed range from being zero, so the marker height
        // under the curve is also derived from extreme numbers.
        fit.yobs = {v, 2 * v, v, 3 * v, v};
        fit.ycalc = {v, v, v, v, v};
        f.s.fitter.cw.vs.pv[12] = v;  // the first peak's intensity
        ASSERT_TRUE(cwl_output_files(f.s, fit.x, fit.yobs, fit.ycalc, 1, 1.0f));
        const std::string qtf = (f.dir / "corundum_PF.QTF").string();
        // An asterisk is how a Fortran-style fixed field shows a number too wide for it: 1.0e9
        // with two decimals needs 13 characters where the column has 10.
        EXPECT_EQ(Testing::Slurp(qtf).find('*'), std::string::npos) << Testing::Slurp(qtf);
        f.s.st.nb_patterns = 0;
        f.s.st.file_name = qtf;
        f.s.st.format_number = 100;
        lecture_rietveld_file(f.s);
        ASSERT_TRUE(f.s.st.read_ok) << (f.Boxes().empty() ? "" : f.Boxes().back());
        const Spectrel_Params& st = f.s.st;
        ASSERT_EQ(st.Y[0].size(), 5u);
        for (std::size_t i = 0; i < 5; ++i) {
            // The tolerance is relative on purpose. With an absolute one, 1.0e-20 read back as 0
            // would pass; here it may be off by no more than 1e-25. For 1.0e9 the same rule allows
            // 10000, as a column of ten leaves fewer digits.
            EXPECT_NEAR(st.Y[0][i], fit.yobs[i], 1e-5 * std::fabs(fit.yobs[i])) << i;
            EXPECT_NEAR(st.Y[1][i], fit.ycalc[i], 1e-5 * std::fabs(fit.ycalc[i])) << i;
        }
        ASSERT_EQ(st.fitted_peaks.size(), 3u);
        EXPECT_NEAR(st.fitted_peaks[0].intensity, v, 1e-5 * std::fabs(v));
    }
}

// A row of the file carries one point and one peak side by side, so a fit with more peaks than
// points needs rows without a point. Five peaks on three points give 7 head lines and 5 rows.
TEST(Fitter_Files, QtfFileKeepsPeaksBeyondItsPoints) {
    Fixture f("fit_qtf_peaks");
    Cw_Fit fit = Cw_Job(f, 5);
    for (auto* v : {&fit.x, &fit.yobs, &fit.ycalc}) v->resize(3);
    ASSERT_TRUE(cwl_output_files(f.s, fit.x, fit.yobs, fit.ycalc, 1, 1.0f));
    const std::string qtf = (f.dir / "corundum_PF.QTF").string();
    const std::vector<std::string> l = Lines(Testing::Slurp(qtf));
    ASSERT_EQ(l.size(), 7u + 5u);
    EXPECT_EQ(l[10].substr(0, 50), std::string(50, ' '));
    EXPECT_EQ(l[10].substr(50, 10), "   35.0000");
    // Loads one file as a fresh read and returns the reader's own verdict. The pattern count is
    // reset each time so that an earlier load leaves nothing behind in the counts checked after
    // it.
    auto read = [&f](const std::string& path) {
        f.s.st.nb_patterns = 0;
        f.s.st.file_name = path;
        f.s.st.format_number = 100;
        lecture_rietveld_file(f.s);
        return f.s.st.read_ok;
    };
    ASSERT_TRUE(read(qtf));
    ASSERT_EQ(f.s.st.X[0].size(), 3u);
    ASSERT_EQ(f.s.st.X[4].size(), 5u);
    EXPECT_FLOAT_EQ(f.s.st.X[4][4], 40.0f);
    ASSERT_EQ(f.s.st.fitted_peaks.size(), 5u);
    EXPECT_FLOAT_EQ(f.s.st.fitted_peaks[4].intensity, 800.0f);
    // A file of the one-peak-a-point layout: the peaks of its points.
    std::string old;
    // Ten lines are the 7 head lines and the 3 point rows. The reader accepts exactly that as
    // complete with three peaks, while ten lines plus one further row, which starts the extra
    // peaks without finishing them, is refused.
    for (std::size_t k = 0; k < 10; ++k) old += l[k] + "\n";
    ASSERT_TRUE(read(f.Write("old_PF.QTF", old)));
    EXPECT_EQ(f.s.st.fitted_peaks.size(), 3u);
    // Cut inside the extra peaks: an error, not a shorter list.
    EXPECT_FALSE(read(f.Write("cut_PF.QTF", old + l[10] + "\n")));
    // A count beyond single precision: refused at its line, not read as infinity.
    std::string big;
    for (std::size_t k = 0; k < l.size(); ++k) big += (k == 7 ? l[k].substr(0, 10) + "   1.0E+39" + l[k].substr(20) : l[k]) + "\n";
    EXPECT_FALSE(read(f.Write("big_PF.QTF", big)));
    bool named = false;
    for (const std::string& b : f.Boxes()) named = named || b.find("Error reading the profile points (line 8)") != std::string::npos;
    EXPECT_TRUE(named);
}

// Checks the refined input files character by character, because they are read back by column. The
// constant-wavelength file comes first; the time-of-flight job then writes to the same
// corundum_PF.new, so the first file must be read into memory before that.
TEST(Fitter_Files, RefinedInputFilesHoldTheJobAndItsFlags) {
    Fixture f("fit_new");
    const Cw_Fit fit = Cw_Job(f);
    f.s.fitter.create_irf_file = true;
    ASSERT_TRUE(cwl_output_files(f.s, fit.x, fit.yobs, fit.ycalc, 7, 1.25f));
    const std::vector<std::string> l = Lines(Testing::Slurp(f.dir / "corundum_PF.new"));
    // 24 lines in all. The global parameters are at indices 5 to 13, the background at 16 and 17,
    // the peaks at 20 to 22, and the chi2 line is last at 23; the single lines checked below
    // follow from this count.
    ASSERT_EQ(l.size(), 4u + 1 + 9 + 2 + 2 + 2 + 3 + 1);
    EXPECT_EQ(l[0], " => TITLE: " + (f.dir / "corundum.xy").string());
    EXPECT_EQ(l[1].size(), 96u);
    // Constr 1 (75-81), Percent 12.5 as 13 (85-90), IRF 1 (91-96), Inst 7.
    EXPECT_EQ(l[2], "   18.0000   32.0000     2     3    30     1     7     1     0     0    50      1"
                    "       13     1");
    EXPECT_EQ(l[3], "    1.540598    1.544390  <=  Lambda1 & Lambda2");
    EXPECT_EQ(l[5], "        0.500000     0      <= Kalph2/Kalph1 ratio      &  Flag ");
    EXPECT_EQ(l[6].substr(27), " <= Asymmetry parameter(S_L) &    \"  ");
    // Each global parameter has 27 characters of value and flag and then a legend of 37, so a
    // changed legend must be padded or cut to the same length.
    for (int k = 5; k < 14; ++k) EXPECT_EQ(l[std::size_t(k)].size(), 27u + 37u) << k;
    EXPECT_EQ(l[16], "       18.0000       50.0000     1");
    EXPECT_EQ(l[20], "     20.000000        400.00      0.000000      0.000000  1  0  1  0");
    EXPECT_EQ(l[23], "!  Chi2 =    1.25000    ");
    // Time of flight: the job's Jobt and constraint flag, not constants.
    Tof_Diffraction& t = f.s.fitter.tof;
    // The time-of-flight array is laid out differently: 6 global parameters, 2 background heights,
    // then 6 for each peak. The one peak's position is therefore pv[8] and its intensity pv[9].
    set_nampar(t, 2, 1);
    t.Jobt = 3, t.cond.constr = true, t.Dtt1 = 10000.0f, t.TOF_init = 8000, t.TOF_fin = 12000, t.Percent = 12.5f;
    t.bg_pos[0] = 8000, t.bg_pos[1] = 12000;
    t.vs.pv[8] = 10000.0f, t.vs.pv[9] = 1000.0f, t.vs.pv[2] = 10.0f, t.vs.pv[0] = 0.05f, t.vs.pv[1] = 0.02f;
    // The pattern number counts from 1, so 1 selects the first entry of the format list. Its value
    // 4 is expected in the head row just before Jobt 3, where the constant-wavelength writer puts
    // the 7 it is handed as an argument.
    f.s.st.KV_format = {4};
    f.s.st.current_pattern = 1;
    ASSERT_TRUE(tof_output_files(f.s, std::vector<float>{9000, 10000}, std::vector<float>{5, 99.99f},
                                 std::vector<float>{4, 90}));
    const std::vector<std::string> n = Lines(Testing::Slurp(f.dir / "corundum_PF.new"));
    EXPECT_EQ(n[0], "TITLE: " + (f.dir / "corundum.xy").string());
    EXPECT_EQ(n[2], "      8000.0000     12000.0000     2     1     0     4     3     0     0    50     1    13");
    const std::vector<std::string> p = Lines(Testing::Slurp(f.dir / "corundum_TOF.prf"));
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p[1], "  1      2     1.00000     1.00000     0.00000 10000.00000     0.00000    1");
    EXPECT_NE(p[5].find("\t 99.9900\t"), std::string::npos);  // four decimals below 100
    // Peaks are listed beside the first points, one to a row. With a single peak the first point's
    // row has an index triple and the second has none.
    EXPECT_NE(p[4].find("\t(  0  0  0)\t  0"), std::string::npos);
    EXPECT_EQ(p[5].find('('), std::string::npos);
}

// A fit's refined file is a fitting input file: read back, it is the job
// that was fitted, and writing that job again gives the same lines.
TEST(Fitter_Files, TheRefinedFileReadsBackAsTheFittedJob) {
    Fixture f("fit_new_back");
    const Cw_Fit fit = Cw_Job(f);
    const Cw_Diffraction_Pv& m = f.s.fitter.cw;
    ASSERT_TRUE(cwl_output_files(f.s, fit.x, fit.yobs, fit.ycalc, 7, 1.25f));
    const Pik_Read r = Read_Cw_Pik(f.dir / "corundum_PF.new");
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.cw.size(), 1u);
    const Cw_Pik_Job& j = r.cw[0];
    EXPECT_EQ(j.inst, 7);
    ASSERT_EQ(j.peaks.size(), 3u);
    ASSERT_EQ(j.bg.size(), 2u);
    // Ka2 ratio is dropped only for one-wavelength jobs; this one has two.
    for (int k = 0; k < 9; ++k) {
        EXPECT_NEAR(j.global[k].value, m.vs.pv[std::size_t(k)], 1e-6) << k;
        EXPECT_EQ(j.global[k].code, m.vs.code[std::size_t(k)]) << k;
    }
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t q = 0; q < 4; ++q) {
            // The tolerance is set by the coarsest column, the intensity with two decimals (error
            // up to 0.005); positions and shifts are printed with six.
            EXPECT_NEAR(j.peaks[k].p[q].value, m.vs.pv[11 + 4 * k + q], 5e-3) << k << q;
            EXPECT_EQ(j.peaks[k].p[q].code, m.vs.code[11 + 4 * k + q]) << k << q;
        }
    ASSERT_TRUE(Write_Cw_Pik(f.dir / "again.pik", r.cw));
    std::string fitted = Testing::Slurp(f.dir / "corundum_PF.new");
    // The chi2 line belongs to the fit's output and not to the job, so the job writer does not
    // produce it, and it is cut off before comparing. If the line were absent, erase would get
    // npos and throw, which also fails the test.
    fitted.erase(fitted.find("!  Chi2"));
    // The title comes back without its leading blank.
    const std::string again = Testing::Slurp(f.dir / "again.pik");
    // Both texts are compared from their first newline on, which leaves the title line out and
    // covers everything after it exactly.
    EXPECT_EQ(again.substr(again.find('\n')), fitted.substr(fitted.find('\n')));
}

TEST(Fitter_Files, AFileThatCannotBeWrittenIsReportedAndTheOldOneKept) {
    Fixture f("fit_fail");
    const Cw_Fit fit = Cw_Job(f);
    // The base name given here takes the place of the stem derived from the data file. Its
    // directory does not exist, so opening the first output file fails whatever rights the test
    // runs with.
    f.s.fitter.cw.base_name = (f.dir / "missing" / "corundum").string();
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    // The refined file is the one named in the message, and no QTF file is left beside the data
    // after the failure. The queued Ok answers the box that reports it.
    EXPECT_FALSE(cwl_output_files(f.s, fit.x, fit.yobs, fit.ycalc, 1, 1.0f));
    EXPECT_TRUE(Boxed(f, "corundum_PF.new"));
    EXPECT_FALSE(std::filesystem::exists(f.dir / "corundum_PF.QTF"));
}

// Three plots in a row on one directory. What counts is which peak files each one writes, replaces
// or removes, so the steps depend on the files left by those before and cannot be reordered.
TEST(Fitter_Files, FitPlotReplacesOnlyItsOwnPeakFiles) {
    Fixture f("fit_plot");
    const Cw_Fit fit = Cw_Job(f);
    f.s.fitter.cw.vs.pv[11 + 8] = 40.0f;  // peak 3 outside the fitted range
    std::vector<float> profiles;
    // The peak profiles are one flat array, a full curve for each peak in turn: peak k counted
    // from 0 starts at k * 1001. A peak outside the range still takes up its stretch, otherwise
    // later ones would be read from the wrong place.
    for (int k = 0; k < 3; ++k) profiles.insert(profiles.end(), fit.ycalc.begin(), fit.ycalc.end());
    f.Write("peak_7.xy", "a user's file\n");
    f.Write("peak_2.xy", "old\n");
    ASSERT_TRUE(cwl_fit_final_plot(f.s, fit.x, fit.yobs, fit.ycalc, profiles, 0));
    const Spectrel_Params& st = f.s.st;
    // Yobs, peaks 1 and 2, the calculated curve, the difference, the positions.
    ASSERT_EQ(st.nb_patterns, 6);
    EXPECT_EQ(st.data_file[0].title, "Yobs");
    EXPECT_EQ(st.pattern[0], (Pattern_Features{255, 4, 1.5f, 0, 0}));
    EXPECT_EQ(st.data_file[2].title, (f.dir / "peak_2.xy").string());
    EXPECT_EQ(st.data_file[4].title, "Yobs-Ycalc");
    EXPECT_EQ(st.pattern[4].color, 16711680);
    EXPECT_EQ(st.data_file[5].title, "peaks positions");
    // The marker curve leaves out the peak moved to 40, whereas the head of spx_fit.cal still
    // counts 3: the calculated curve is the sum of the whole model.
    EXPECT_EQ(st.X[5], (std::vector<float>{20.0f, 25.0f}));
    // Pattern numbers in the session count from 1, so the sixth curve, at index 5, is number 6.
    EXPECT_EQ(f.s.fitter.peaks_pattern, 6);
    EXPECT_FALSE(std::filesystem::exists(f.dir / "peak_3.xy"));
    const std::vector<std::string> cal = Lines(Testing::Slurp(f.dir / "spx_fit.cal"));
    EXPECT_EQ(cal[1], "! Calculated profile with  3 peaks");
    EXPECT_EQ(Lines(Testing::Slurp(f.dir / "peak_2.xy"))[1], "! Peak:  2");
    // One peak: no peak file written or deleted.
    set_nampar(f.s.fitter.cw, 2, 1);
    f.s.st.nb_patterns = 0;
    ASSERT_TRUE(cwl_fit_final_plot(f.s, fit.x, fit.yobs, fit.ycalc, profiles, 0));
    // With one peak the calculated curve is already that peak's, so no separate curve is drawn:
    // observed, calculated, difference and positions make 4.
    EXPECT_EQ(f.s.st.nb_patterns, 4);
    EXPECT_TRUE(std::filesystem::exists(f.dir / "peak_2.xy"));
    // Two peaks, the second outside: peak 2's file of the first plot goes,
    // the user's file stays.
    set_nampar(f.s.fitter.cw, 2, 2);
    f.s.fitter.cw.vs.pv[11 + 4] = 40.0f;
    ASSERT_TRUE(cwl_fit_final_plot(f.s, fit.x, fit.yobs, fit.ycalc, profiles, 0));
    EXPECT_TRUE(std::filesystem::exists(f.dir / "peak_1.xy"));
    EXPECT_FALSE(std::filesystem::exists(f.dir / "peak_2.xy"));
    EXPECT_TRUE(std::filesystem::exists(f.dir / "peak_7.xy"));
    // The pattern count was not reset before this plot, yet it is exactly the new plot's:
    // observed, peak 1, calculated, difference and positions. A plot replaces the patterns of the
    // one before and does not add to them.
    EXPECT_EQ(f.s.st.nb_patterns, 5);
}

TEST(Fitter_Files, SimulationWritesTheSumAndEachPeak) {
    Fixture f("fit_sim");
    Cw_Job(f);
    ASSERT_TRUE(cwl_profile_simulation(f.s));
    const Cw_Diffraction_Pv& m = f.s.fitter.cw;
    // The number of points adapts to the narrowest peak, so the test derives it again from the
    // widths and does not hold a constant that would change with the width parameters.
    const int n = determination_nombre_de_points(m);
    // The narrowest width at its own position, 20 points a width.
    float hmin = 1e9f;
    for (int j = 0; j < 3; ++j) hmin = std::min(hmin, calcul_fwhm(m, m.vs.pv[std::size_t(11 + 4 * j)], 12 + 4 * j));
    // 14 is the range from 18 to 32. It is divided by the narrowest width, rounded to a whole
    // number, and only then multiplied by 20, so n is always a multiple of 20.
    EXPECT_EQ(n, 20 * int(std::lround(14.0f / hmin)));
    const std::vector<std::string> som = Lines(Testing::Slurp(f.dir / "profile.som"));
    ASSERT_EQ(int(som.size()), n);
    EXPECT_EQ(som[0].size(), 30u);
    for (int j = 1; j <= 3; ++j) EXPECT_TRUE(std::filesystem::exists(f.dir / ("profile_" + std::to_string(j) + ".sim")));
    // The sum at a point is the background and the three peaks.
    std::istringstream a(som[std::size_t(n / 7)]);
    // One seventh of the way through the 14 degrees is close to 20, the top of the first peak,
    // where a missing or doubled peak changes the sum most.
    float x = 0, y = 0, sum = 0;
    a >> x >> y;
    for (int j = 1; j <= 3; ++j) {
        std::istringstream b(Lines(Testing::Slurp(f.dir / ("profile_" + std::to_string(j) + ".sim")))[std::size_t(n / 7)]);
        float xx = 0, yy = 0;
        b >> xx >> yy;
        // Each peak file holds its peak on top of the background. The background is taken off each
        // time and added once at the end; otherwise three peaks would count it three times.
        sum += yy - backa_cwl(m, x);
    }
    EXPECT_NEAR(y, sum + backa_cwl(m, x), 2e-4f * y + 1e-4f);
    // One peak: no peak file.
    Fixture g("fit_sim1");
    Cw_Job(g, 1);
    ASSERT_TRUE(cwl_profile_simulation(g.s));
    EXPECT_FALSE(std::filesystem::exists(g.dir / "profile_1.sim"));
}

// Covers both ends of the split of a total width into its Gaussian and Lorentzian parts, then a
// mixing value that has no solution.
TEST(Fitter_Files, TchSplitWithoutBracketReportsAndLeavesTheLoadedFileAlone) {
    Fixture f("fit_tch");
    float hg = 0, hl = 0;
    // HL = 0 gives H = HG; eta = 1 is all Lorentzian.
    ASSERT_TRUE(Tch_Split(f.s, 0.2f, 0.0f, hg, hl));
    EXPECT_NEAR(hg, 0.2f, 1e-5);
    EXPECT_NEAR(hl, 0.0f, 1e-6);
    ASSERT_TRUE(Tch_Split(f.s, 0.2f, 1.0f, hg, hl));
    EXPECT_NEAR(hl, 0.2f, 1e-5);
    // Set to true beforehand so that the check at the end can tell whether the failing split has
    // altered the flag, which belongs to the loaded data file and not to this calculation.
    f.s.st.file_read_ok = true;
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    // A mixing value of 1 is already purely Lorentzian, so no pair of widths gives 1.5. The split
    // reports this in a box and returns false; callers have to test the result before using hg and
    // hl.
    EXPECT_FALSE(Tch_Split(f.s, 0.2f, 1.5f, hg, hl));
    EXPECT_TRUE(Boxed(f, " Wrong values to apply T.C.H. formulae !!"));
    EXPECT_TRUE(f.s.st.file_read_ok);
    // The fitted-peak line: the short form above eta 1.
    EXPECT_EQ(Fitted_Peak_Line(f.s, 3, 25.0f, {500.0f, 0.1f, 1.05f}),
              "      3    25.0000       500.00   0.1000   1.0500   ******   ******");
    const std::string full = Fitted_Peak_Line(f.s, 1, 25.0f, {500.0f, 0.1f, 0.0f});
    // With eta 0 the whole width is Gaussian. Its integral breadth is 0.1 * 0.5 * sqrt(pi / ln 2)
    // = 0.1064, which is also the total breadth, and both Lorentzian columns are 0.
    EXPECT_EQ(full, "      1    25.0000       500.00   0.1000   0.0000   0.1000   0.0000   0.1064   0.0000   0.1064");
}

TEST(Fitter_Files, WaveLinesAndTheCagliotiCurve) {
    Resolution_Data r;
    // Two different wavelengths without a third number take the ratio 0.5, two equal ones take 0
    // because there is no second line, and an explicit third number is used as given. A line
    // without numbers returns false.
    ASSERT_TRUE(read_wave(r, " 1.540598 1.544390"));
    EXPECT_FLOAT_EQ(r.ratio, 0.5f);
    ASSERT_TRUE(read_wave(r, " 1.540598 1.540598"));  // one wavelength
    EXPECT_FLOAT_EQ(r.ratio, 0.0f);
    EXPECT_FLOAT_EQ(r.lambda2, 1.540598f);
    ASSERT_TRUE(read_wave(r, " 1.54 1.544 0.48"));
    EXPECT_FLOAT_EQ(r.ratio, 0.48f);
    EXPECT_FALSE(read_wave(r, " none"));
    Fixture f("fit_cag");
    f.s.st.working_directory = f.dir.string();
    Resolution_Data& irf = f.s.fitter.irf;
    irf.diffractometer_defined = true;
    // With the other coefficients left at zero the squared width is -1 from the first angle on.
    // The curve stops there: three head lines and one line marked as a problem at 10 degrees.
    irf.fit_W = -1.0f;
    f.Fake("lecture_fichier", [](Session& ss, std::string_view) { ss.st.read_ok = false; });
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    fwhm_calculation(f.s);
    const std::vector<std::string> l = Lines(Testing::Slurp(f.dir / "caglioti.xy"));
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[2], "!   10.0   1.0 150.0");
    EXPECT_EQ(l[3], "  10.00 problem");
    EXPECT_TRUE(Boxed(f, "! Square of FWHM negative: check your U,V,W,Z parameters !"));
    // The reader was asked for the file and reported failure, so no drawing call may follow.
    EXPECT_EQ(f.calls, (std::vector<std::string>{"lecture_fichier"}));
}

TEST(Fitter_Files, DiffractometerPresetsAndOwnValues) {
    struct Case {
        int item;
        float u, v, w;
        int choice;
    };
    for (const Case& c : {Case{102, 0.008f, -0.008f, 0.009f, 1}, Case{103, 0.016f, -0.01f, 0.008f, 2},
                          Case{104, 0.0f, 0.0f, 0.002f, 3}, Case{107, 0.113f, -0.208f, 0.223f, 4},
                          Case{108, 0.81f, -0.28f, 0.08f, 5}, Case{109, 0.306f, -0.468f, 0.236f, 6},
                          Case{110, 0.086f, -0.229f, 0.254f, 7}}) {
        Fixture f("fit_diff");
        // The preset's radio button is ticked and OK, control 114, pressed; 115 is Cancel. One
        // step is queued for each case, so script_ran_out also proves that a preset opens no
        // second dialog.
        f.kit.form_steps.push_back(Answer(3720, {{c.item, "1"}}, 114));
        dialog_box_diffractometer(f.s);
        const Resolution_Data& r = f.s.fitter.irf;
        EXPECT_EQ(r.instrument_choice, c.choice);
        EXPECT_FLOAT_EQ(r.fit_U, c.u) << c.item;
        EXPECT_FLOAT_EQ(r.fit_V, c.v) << c.item;
        EXPECT_FLOAT_EQ(r.fit_W, c.w) << c.item;
        EXPECT_FALSE(f.kit.script_ran_out);
    }
    Fixture f("fit_own");
    // Own values with all four fields empty: W = 0.05, choice 8.
    f.kit.form_steps.push_back(Answer(3720, {{112, "1"}}, 114));
    // Choosing own values opens form 3721 after 3720, so the two steps have to be queued in this
    // order. There OK is 111 and Cancel 112.
    f.kit.form_steps.push_back(Answer(3721, {{104, ""}, {106, ""}, {108, ""}, {110, ""}}, 111));
    dialog_box_diffractometer(f.s);
    EXPECT_EQ(f.s.fitter.irf.instrument_choice, 8);
    EXPECT_FLOAT_EQ(f.s.fitter.irf.fit_W, 0.05f);
    EXPECT_FLOAT_EQ(f.s.fitter.irf.caglioti_W, 0.05f);
    // Cancelling the second dialog leaves no choice; Cancel in the first too.
    f.kit.form_steps.push_back(Answer(3720, {{112, "1"}}, 114));
    f.kit.form_steps.push_back(Answer(3721, {}, 112));
    dialog_box_diffractometer(f.s);
    // The previous run left choice 8, so the 0 here shows that a cancelled dialog clears an
    // earlier choice and does not keep it.
    EXPECT_EQ(f.s.fitter.irf.instrument_choice, 0);
    f.kit.form_steps.push_back(Answer(3720, {{103, "1"}}, 115));
    dialog_box_diffractometer(f.s);
    EXPECT_EQ(f.s.fitter.irf.instrument_choice, 0);
    EXPECT_FALSE(f.kit.script_ran_out);
}

TEST(Fitter_Files, RangeRuleOfTheResolutionDialogs) {
    struct Case {
        const char *lo, *hi;
        float want_lo, want_hi;
    };
    // Limits outside 0 to 179 are pulled to the nearest end: 200 becomes 179 and -200 becomes 0. A
    // range that is too narrow (20 to 20.5), reversed or empty is replaced as a whole by 0 to 179,
    // so the curves never get an unusable range.
    for (const Case& c : {Case{"20", "20.5", 0, 179}, Case{"10", "200", 10, 179}, Case{"-200", "50", 0, 50},
                          Case{"", "", 0, 179}, Case{"30", "10", 0, 179}}) {
        Fixture f("fit_range");
        float lo = 10, hi = 150;
        f.kit.form_steps.push_back(Answer(3724, {{103, c.lo}, {105, c.hi}}, 106));
        dialog_box_irf_ireso_4(f.s, lo, hi);
        EXPECT_TRUE(f.s.st.dialog_ok) << c.lo;
        EXPECT_FLOAT_EQ(lo, c.want_lo) << c.lo;
        EXPECT_FLOAT_EQ(hi, c.want_hi) << c.hi;
    }
    // The Caglioti dialog: U, V, W, Z and the range; a bad field reads nothing.
    Fixture f("fit_cagl");
    float lo = 10, hi = 150;
    f.kit.form_steps.push_back(Answer(3722, {{104, "0.02"}, {106, "-0.01"}, {108, "0.03"}, {110, "0.001"},
                                             {112, "5"}, {114, "120"}}, 115));
    dialog_box_caglioti_params(f.s, lo, hi);
    EXPECT_TRUE(f.s.st.dialog_ok);
    EXPECT_FLOAT_EQ(f.s.fitter.irf.caglioti_Z, 0.001f);
    EXPECT_FLOAT_EQ(lo, 5.0f);
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    f.kit.form_steps.push_back(Answer(3722, {{104, "x"}}, 115));
    dialog_box_caglioti_params(f.s, lo, hi);
    EXPECT_FALSE(f.s.st.dialog_ok);
    // The coefficient keeps the 0.02 of the accepted dialog before, since a field that does not
    // read must not leave a half-updated set.
    EXPECT_FLOAT_EQ(f.s.fitter.irf.caglioti_U, 0.02f);
    // The resolution dialog of kind 1 reads U, V, W, X, Y, Z.
    f.kit.form_steps.push_back(Answer(3723, {{105, "0.1"}, {107, "0.2"}, {109, "0.3"}, {111, "0.4"}, {113, "0.5"},
                                             {115, "0.6"}}, 120));
    dialog_box_irf_hg_hl(f.s, lo, hi, 1);
    EXPECT_TRUE(f.s.st.dialog_ok);
    const Resolution_Data& r = f.s.fitter.irf;
    EXPECT_FLOAT_EQ(r.irf_X, 0.4f);
    EXPECT_FLOAT_EQ(r.irf_Y, 0.5f);
    EXPECT_FLOAT_EQ(r.caglioti_Z, 0.6f);
    EXPECT_FALSE(f.kit.script_ran_out);
}

}  // namespace
}  // namespace Spectrel

namespace Spectrel {
namespace {

using Testing::Fixture;

// Three picked peaks at 20, 25 and 30 between 18 and 32, no fit open yet.
void Dialog_Job(Fixture& f) {
    // Much less is set here than in Cw_Job: no wavelengths, flags or cycle count. The dialog has
    // to supply start values for those, and the tests below check the ones it chooses.
    Cw_Diffraction_Pv& m = f.s.fitter.cw;
    set_nampar(m, 2, 3);
    m.Ang_init = 18.0f, m.Ang_fin = 32.0f;
    m.vs.pv[5] = 0.01f, m.vs.pv[9] = 50.0f, m.vs.pv[10] = 30.0f;
    // The comma makes both assignments one statement, so the loop covers them without braces. The
    // intensities are 100, 200 and 300, which tells the peaks apart after one is dropped.
    for (int k = 0; k < 3; ++k) m.vs.pv[std::size_t(11 + 4 * k)] = 20.0f + 5.0f * float(k),
                                m.vs.pv[std::size_t(12 + 4 * k)] = 100.0f * float(k + 1);
}

// As Answer, but fixed to the parameter dialog, form 3725. Edits refer to control ids, which
// depend on the number of peaks shown when the dialog opens.
LTCX_UI::Recording_Kit::Form_Step Press(std::vector<std::pair<int, std::string>> edits, int button) {
    LTCX_UI::Recording_Kit::Form_Step st;
    for (auto& [id, text] : edits) st.edits.push_back({0, id, text});
    st.message.kind = LTCX_UI::Form_Message_Kind::Push_Button;
    st.message.form = 3725;
    st.message.value1 = button;
    return st;
}

// Items by creation order (ids from 101): 46 before the peaks, 10 a peak
// without its keep box, then cycles, the four buttons, keep boxes, radios.
constexpr int Peak_Field(int k, int q) { return 101 + 46 + 9 * k + 1 + 2 * q; }
// Valid for three peaks only: 46 items before the peaks, 3 * 9 = 27 for them, and one more item
// ahead of the field give id 175. The buttons are then 176 to 179, the keep boxes 180 to 182, and
// the output choices start at 183.
constexpr int Cycles = 101 + 46 + 27 + 1;
constexpr int Ok = Cycles + 1, Cancel = Cycles + 2, Add = Cycles + 3, Load = Cycles + 4;

// Walks one job through each way of leaving the dialog: Cancel, Load, Add, OK with a bad field and
// OK with good ones. The job is carried over from step to step, so the order matters; the final OK
// removes a peak and would invalidate the ids used before it.
TEST(Fitter_Dialogs, ConstantWavelengthDialogLayoutEndingsAndReadBack) {
    Fixture f("fit_dialog");
    Dialog_Job(f);
    f.kit.form_steps.push_back(Press({}, Cancel));
    cwl_dialog_box_quenta_parameters(f.s);
    ASSERT_FALSE(f.kit.loaded_templates.empty());
    const LTCX_UI::Form_Template& t = f.kit.loaded_templates.back();
    EXPECT_EQ(t.caption, "Starting parameters for CWL data profile fitting procedure");
    EXPECT_EQ(t.width, 450);
    ASSERT_EQ(t.controls.size(), 55u + 30u);
    // Finds a control by id and returns an empty one when there is none, so a missing control
    // shows up as a wrong position or text and not as a crash.
    auto at = [&t](int id) {
        for (const LTCX_UI::Form_Control& c : t.controls)
            if (c.id == id) return c;
        return LTCX_UI::Form_Control{};
    };
    // The second peak's width shift at (210, 115) and its box at (265, 115).
    EXPECT_EQ(at(Peak_Field(1, 2)).x, 210);
    EXPECT_EQ(at(Peak_Field(1, 2)).y, 115);
    EXPECT_EQ(at(Peak_Field(1, 2)).text, "0");
    EXPECT_EQ(at(Peak_Field(1, 2) + 1).x, 265);
    EXPECT_EQ(at(Cycles).y, 115 + 33);
    EXPECT_EQ(at(Cycles).text, "30");
    EXPECT_EQ(at(Load).text, "Load IRF file");
    EXPECT_EQ(at(Load).y, 115 + 33 + 22);
    EXPECT_EQ(at(Load + 1).x, 25);  // the first keep box
    EXPECT_EQ(at(Load + 4).text, "no .IRF/.IPC output file");
    EXPECT_FALSE(f.s.fitter.fit_requested);
    // Load IRF file: the dialog again after the file is chosen.
    f.Fake("select_irf_file");
    f.kit.form_steps.push_back(Press({}, Load));
    cwl_dialog_box_quenta_parameters(f.s);
    EXPECT_TRUE(f.s.fitter.dialog_again);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"select_irf_file(fit)"}));
    // Add peak(s): fit and pick.
    f.kit.form_steps.push_back(Press({}, Add));
    cwl_dialog_box_quenta_parameters(f.s);
    EXPECT_TRUE(f.s.fitter.fit_requested && f.s.fitter.picking_active && !f.s.fitter.dialog_again);
    // A field that does not read: nothing changes.
    const std::vector<float> before = f.s.fitter.cw.vs.pv;
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    f.kit.form_steps.push_back(Press({{Peak_Field(1, 1), "250"}, {Peak_Field(2, 0), "x"}}, Ok));
    cwl_dialog_box_quenta_parameters(f.s);
    EXPECT_EQ(f.s.fitter.cw.vs.pv, before);
    // OK with peak 2 edited, peak 1 dropped by its keep box, 150 cycles.
    f.kit.form_steps.push_back(
        Press({{Peak_Field(1, 0), "25.5"}, {Peak_Field(1, 1), "250"}, {Load + 1, "0"}, {Cycles, "150"}}, Ok));
    cwl_dialog_box_quenta_parameters(f.s);
    const Cw_Diffraction_Pv& m = f.s.fitter.cw;
    EXPECT_TRUE(f.s.fitter.fit_requested && !f.s.fitter.picking_active);
    ASSERT_EQ(m.nb_peaks, 2);
    // Two background clicks and two clicks for each kept peak: 2 + 2 * 2 = 6. The count must
    // follow the dropped peak, since picking goes on from it when peaks are added.
    EXPECT_EQ(f.s.fitter.picked_points_count, 6);
    // Peaks after a dropped one move down: the former second peak, as edited, now starts at index
    // 11 and the former third at 15. Flags have to move with the values.
    EXPECT_FLOAT_EQ(m.vs.pv[11], 25.5f);
    EXPECT_FLOAT_EQ(m.vs.pv[12], 250.0f);
    EXPECT_FLOAT_EQ(m.vs.pv[15], 30.0f);
    EXPECT_EQ(m.vs.code[11], 1);  // position and intensity ticked for a new job
    EXPECT_EQ(m.vs.code[13], 0);
    // The 150 typed is limited to 99.
    EXPECT_EQ(m.Ncyc, 99);
    EXPECT_EQ(m.fit_mode, 1);
    EXPECT_NEAR(m.lambda_ratio, 1.54439f / 1.540598f, 1e-6);
    EXPECT_FLOAT_EQ(m.vs.pv[7], 1.0e-4f);  // Eta0 shown as 0.0001
    EXPECT_TRUE(m.asymmetry_sum_mode);
    EXPECT_FALSE(f.kit.script_ran_out);
}

TEST(Fitter_Dialogs, NoPeakInsideTheRangeWarnsAndLeavesNone) {
    Fixture f("fit_dialog_range");
    Dialog_Job(f);
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    // A peak exactly at Xmax counts as outside.
    f.kit.form_steps.push_back(Press({{101 + 1, "30"}, {101 + 3, "20"}}, Ok));
    cwl_dialog_box_quenta_parameters(f.s);
    EXPECT_EQ(f.s.fitter.cw.nb_peaks, 0);
    // The warning does not withdraw the request: the caller gets fit_requested true together with
    // a peak count of 0 and has to check the count itself.
    EXPECT_TRUE(f.s.fitter.fit_requested);
    bool warned = false;
    for (const std::string& b : f.Boxes()) warned = warned || b.find(" !! No reflexions in the angular range !!") != std::string::npos;
    EXPECT_TRUE(warned);
}

}  // namespace
}  // namespace Spectrel

namespace Spectrel {
namespace {

using Testing::Fixture;

// The same scripted reply for the time-of-flight dialog, form 3726, whose control ids differ from
// those of the constant-wavelength form.
LTCX_UI::Recording_Kit::Form_Step Tof_Press(std::vector<std::pair<int, std::string>> edits, int button) {
    LTCX_UI::Recording_Kit::Form_Step st;
    for (auto& [id, text] : edits) st.edits.push_back({0, id, text});
    st.message.kind = LTCX_UI::Form_Message_Kind::Push_Button;
    st.message.form = 3726;
    st.message.value1 = button;
    return st;
}

// Four openings of the dialog on one job. Start values are computed from the resolution
// coefficients for a new job, kept after a fit, and a zero conversion coefficient blocks OK until
// it is filled in.
TEST(Fitter_Dialogs, TimeOfFlightStartValuesOnlyForANewJobAndTheMissingCoefficient) {
    Fixture f("fit_tof_dialog");
    Tof_Diffraction& m = f.s.fitter.tof;
    set_nampar(m, 2, 1);
    m.TOF_init = 8000, m.TOF_fin = 12000, m.Dtt1 = 10000;  // d = 1 at the middle
    m.vs.pv[8] = 10000, m.vs.pv[9] = 1000;
    Resolution_Data& r = f.s.fitter.irf;
    // At d = 1 the powers of d drop out and each pair simply adds up: 0.01 + 0.04 = 0.05 and 0.02
    // + 0.01 = 0.03, the first two values checked after the dialog.
    r.alpha0 = 0.01f, r.alpha1 = 0.04f, r.beta0 = 0.02f, r.beta1 = 0.01f;
    r.sig0 = 0, r.sig1 = 1.0f / (8.0f * std::log(2.0f)), r.sig2 = 0;  // HG = 1
    r.gam0 = 0, r.gam1 = 0, r.gam2 = 0;                                 // HL = 0: eta 0
    // 43 + 14 items; the buttons follow the cycles field.
    const int cycles = 101 + 37 + 13 + 1, ok = cycles + 1, cancel = cycles + 2;
    f.kit.form_steps.push_back(Tof_Press({}, cancel));
    tof_dialog_box_quenta_parameters(f.s);
    ASSERT_EQ(f.kit.loaded_templates.back().controls.size(), 43u + 14u);
    EXPECT_FLOAT_EQ(m.vs.pv[0], 0.05f);
    EXPECT_FLOAT_EQ(m.vs.pv[1], 0.03f);
    EXPECT_NEAR(m.vs.pv[5], 0.0f, 1e-6);
    // After a fit the refined values stay.
    m.vs.pv[0] = 0.07f;
    // This flag is what marks the job as already fitted. The 0.07 set just before differs from the
    // computed 0.05, so an overwrite would show.
    f.s.fitter.interactive_fit_open = true;
    f.kit.form_steps.push_back(Tof_Press({}, cancel));
    tof_dialog_box_quenta_parameters(f.s);
    EXPECT_FLOAT_EQ(m.vs.pv[0], 0.07f);
    // OK without the coefficient: the warning and the dialog again.
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    f.kit.form_steps.push_back(Tof_Press({{101 + 5, "0"}}, ok));
    tof_dialog_box_quenta_parameters(f.s);
    // Both flags matter to the caller: it has to open the dialog again and must not start a fit,
    // because without the coefficient a time cannot be turned into a spacing.
    EXPECT_TRUE(f.s.fitter.dialog_again);
    EXPECT_FALSE(f.s.fitter.fit_requested);
    EXPECT_NE(f.Boxes().back().find(" d to TOF coefficient must absolutely be entered !"), std::string::npos);
    // OK with it: every box read (the eta0 box, item 130, ticked), the job kept.
    f.kit.form_steps.push_back(Tof_Press({{101 + 5, "10000"}, {101 + 29, "1"}}, ok));
    tof_dialog_box_quenta_parameters(f.s);
    EXPECT_TRUE(f.s.fitter.fit_requested);
    EXPECT_EQ(m.vs.code[5], 1);
    EXPECT_EQ(m.nb_peaks, 1);
    EXPECT_FALSE(f.kit.script_ran_out);
}

}  // namespace
}  // namespace Spectrel

namespace Spectrel {
namespace {

using Testing::Fixture;

TEST(Fitter_Results, WeightedAgreementFactorsAreThePlainOnesForCountingWeights) {
    const std::vector<float> yo = {100, 250, 400, 90}, yc = {110, 240, 390, 100};
    std::vector<float> w;
    // With weights 1/y the sum of w * y * y is just the sum of the counts, which is why the same
    // 840 serves as denominator in all three factors. Here the absolute differences add up to 40,
    // so Rp is 4.76; the weighted squares add up to 2.761, so Rwp is 5.73.
    for (float v : yo) w.push_back(1.0f / v);
    const Agreement a = Agreement_Factors(yo, yc, w, 2);
    double sa = 0, so = 0, s2 = 0;
    for (std::size_t i = 0; i < yo.size(); ++i)
        sa += std::fabs(yo[i] - yc[i]), so += yo[i], s2 += (yo[i] - yc[i]) * (yo[i] - yc[i]) / yo[i];
    EXPECT_NEAR(a.rp, 100 * sa / so, 1e-4);
    EXPECT_NEAR(a.rwp, 100 * std::sqrt(s2 / so), 1e-4);
    EXPECT_NEAR(a.rexp, 100 * std::sqrt(2.0 / so), 1e-4);
    // Unit weights: sum w yo^2 is the sum of squares.
    const Agreement u = Agreement_Factors(yo, yc, std::vector<float>(4, 1.0f), 2);
    double q = 0, sq = 0;
    for (std::size_t i = 0; i < yo.size(); ++i) q += (yo[i] - yc[i]) * (yo[i] - yc[i]), sq += yo[i] * yo[i];
    EXPECT_NEAR(u.rwp, 100 * std::sqrt(q / sq), 1e-4);
    EXPECT_NEAR(u.rexp, 100 * std::sqrt(2.0 / sq), 1e-4);
}

// The REF file gathers rows over several fits. The test starts from a file with foreign content,
// adds a fit of three peaks, then repeats that fit with two, and the foreign line must survive
// both.
TEST(Fitter_Results, ResultWindowRowsAndARepeatedFitReplacesItsOwnRows) {
    Fixture f("fit_window");
    const Cw_Fit fit = Cw_Job(f);
    f.s.fitter.cw.vs.pv[11 + 8 + 3] = 0.62f;  // peak 3: eta = 1.02, no Voigt
    // The model is run again because it leaves each peak's width and mixing value in the job, and
    // the result window reads them from there. Without this the third peak would still show its
    // old mixing value of 0.4.
    for (std::size_t i = 0; i < fit.x.size(); ++i) {
        float y = 0;
        sum_pv_peaks(f.s.fitter.cw, int(i) + 1, fit.x[i], y, {}, {});
    }
    const std::vector<float> w(fit.yobs.size(), 1.0f);
    f.Write("corundum_PF.REF", "an earlier data set\n");
    ASSERT_TRUE(cwl_qtf_output_window(f.s, 1.5f, fit.yobs, fit.ycalc, w, 6));
    std::vector<std::string> ref = Lines(Testing::Slurp(f.dir / "corundum_PF.REF"));
    ASSERT_EQ(ref.size(), 1u + 3u + 3u);
    EXPECT_EQ(ref[0], "an earlier data set");
    EXPECT_EQ(ref[2], " => TITLE: " + (f.dir / "corundum.xy").string());
    // The first 98 characters are the columns before the split widths; the four columns of ten
    // after them are starred, since a mixing value above 1 has no Gaussian and Lorentzian parts.
    EXPECT_EQ(ref[6].substr(24 + 2 + 24 + 48, 40), "    ******    ******    ******    ******");
    // The third peak's breadth is its intensity over the model at its top.
    float top = 0;
    sum_pv_peaks(f.s.fitter.cw, 1, 30.0f, top, {}, {});
    EXPECT_NEAR(std::stof(ref[6].substr(24 + 2 + 24 + 48 + 40, 12)), 600.0f / top, 1e-5);
    EXPECT_TRUE(std::filesystem::exists(f.dir / "corundum_PF.RST"));
    const std::string shown = f.kit.Pane_Text(f.s.fitter.result_window);
    EXPECT_NE(shown.find("!     Rp(%)    Rwp(%)     Rexp(%)       Chi2\n"), std::string::npos);
    // The same fit again with two peaks: its rows replace the three.
    f.s.fitter.interactive_fit_open = true;
    set_nampar(f.s.fitter.cw, 2, 2);
    ASSERT_TRUE(cwl_qtf_output_window(f.s, 1.5f, fit.yobs, fit.ycalc, w, 6));
    ref = Lines(Testing::Slurp(f.dir / "corundum_PF.REF"));
    ASSERT_EQ(ref.size(), 1u + 3u + 2u);
    EXPECT_EQ(Lines(Testing::Slurp(f.dir / "corundum_PF.RST")).size(), 2u);
}

TEST(Fitter_Results, IntrinsicProfileLessTheResolution) {
    Fixture f("fit_ipc");
    const Cw_Fit fit = Cw_Job(f);
    const std::vector<float> w(fit.yobs.size(), 1.0f);
    Resolution_Data& r = f.s.fitter.irf;
    // Reset first, so that the two coefficients set next are the only ones that count. The
    // Gaussian width is then the root of 0.0016, 0.04, and the Lorentzian one 0.01, whatever the
    // angle.
    r = Resolution_Data{};
    r.W = 0.0016f, r.Z = 0.01f;  // HGi = 0.04, HLi = 0.01 at every angle
    r.irf_loaded = true, r.irf_file_name = "d1b.irf";
    f.s.st.iresol = 1;
    f.s.st.default_wavelength = 1.5406;
    f.s.fitter.create_ipc_file = true;
    ASSERT_TRUE(cwl_qtf_output_window(f.s, 1.0f, fit.yobs, fit.ycalc, w, 6));
    const std::vector<std::string> ipc = Lines(Testing::Slurp(f.dir / "corundum_PF.IPC"));
    std::size_t first = 0;
    while (first < ipc.size() && ipc[first].rfind("! Position", 0) != 0) ++first;
    // Guards the indexing below: the peak rows begin two lines under the column head, and the
    // three of them must exist before they are parsed.
    ASSERT_LT(first + 2 + 3, ipc.size());
    EXPECT_EQ(ipc[1], "! => Data file name: " + (f.dir / "corundum.xy").string());
    // The unit is the single Latin-1 byte C5 and not a UTF-8 sequence, so the file has to be
    // written byte for byte.
    EXPECT_EQ(ipc[first - 2], "! WAVE (\xc5) =         1.54060");
    const double pi = 3.14159265358979, lambda = 1.5406;
    for (int k = 0; k < 3; ++k) {
        std::istringstream in(ipc[first + 2 + std::size_t(k)]);
        std::vector<double> v;
        for (double x; in >> x;) v.push_back(x);
        ASSERT_EQ(v.size(), 19u) << ipc[first + 2 + std::size_t(k)];
        // The first column is the full scattering angle in degrees, so pi / 360 halves it and
        // converts it to radians at once: 20 degrees give 0.1745.
        const double th = v[0] * pi / 360.0;
        EXPECT_NEAR(v[0], 20.0 + 5.0 * k, 1e-3);
        EXPECT_NEAR(v[1], 2.0 * std::sin(th) / lambda, 1e-4);
        EXPECT_NEAR(v[3], 0.04, 1e-4);
        EXPECT_NEAR(v[6], 0.01, 1e-4);
        // Gaussian widths combine by their squares and Lorentzian ones linearly, so the resolution
        // is removed by a root of differences for the first and a plain difference for the second.
        EXPECT_NEAR(v[4], std::sqrt(v[2] * v[2] - 0.04 * 0.04), 2e-4);
        EXPECT_NEAR(v[7], v[5] - 0.01, 2e-4);
        // Breadths in 1/angstrom x 1000: the Gaussian one from its width.
        const double to_recip = std::cos(th) * 1000.0 * (pi / 180.0) / lambda;
        EXPECT_NEAR(v[10], v[4] * 0.5 * std::sqrt(pi / std::log(2.0)) * to_recip, 2e-3);
        EXPECT_NEAR(v[13], v[7] * pi / 2.0 * to_recip, 2e-3);
        // Size is the inverse of the breadth, and the 1000 undoes the scale of the column. The
        // comparison is relative because the breadth was itself rounded when printed.
        EXPECT_NEAR(v[17], 1000.0 / v[14], 0.01 * v[17]);
        // The factor 5 is half the breadth over 1/d, expressed in units of 1e-4: 0.5 * 10000 /
        // 1000, the last 1000 again being the scale of the breadth column.
        EXPECT_NEAR(v[18], v[14] * 5.0 / v[1], 0.01 * v[18]);
    }
    EXPECT_NE(ipc[first + 6].find(">> Average apparent size"), std::string::npos);
    EXPECT_TRUE(ipc.back().empty());
    EXPECT_TRUE(Boxed(f, "corundum_PF.IPC FILE has been created"));
    // A second fit of the same data appends its rows without the header.
    const std::size_t before = ipc.size();
    ASSERT_TRUE(cwl_qtf_output_window(f.s, 1.0f, fit.yobs, fit.ycalc, w, 6));
    const std::vector<std::string> again = Lines(Testing::Slurp(f.dir / "corundum_PF.IPC"));
    // Three peak rows, three closing lines with the averages and one blank line are added; the
    // head stays as it was.
    EXPECT_EQ(again.size(), before + 3 + 3 + 1);
    // Data not in 2theta: the message and no rows.
    f.s.st.cw_data = false;
    // The call still succeeds: the ordinary results are written and only the correction is
    // skipped, which leaves the IPC file at its former length.
    ASSERT_TRUE(cwl_qtf_output_window(f.s, 1.0f, fit.yobs, fit.ycalc, w, 6));
    EXPECT_EQ(Lines(Testing::Slurp(f.dir / "corundum_PF.IPC")).size(), again.size());
    EXPECT_TRUE(Boxed(f, "!! Data are not angular dispersive: IRF corrections can not be performed !!"));
}

}  // namespace
}  // namespace Spectrel

namespace Spectrel {
namespace {

using Testing::Fixture;

TEST(Fitter_Results, ResolutionCurvesOfKindOneAndTheTable) {
    Fixture f("fit_irf_curves");
    f.s.st.working_directory = f.dir.string();
    // The reader is replaced by one that reports success, so the test sees just the order of the
    // calls: three curve files loaded and then a single drawing.
    f.Fake("lecture_fichier", [](Session& ss, std::string_view) { ss.st.read_ok = true; });
    f.Fake("dessin");
    Resolution_Data& r = f.s.fitter.irf;
    r.diffractometer_defined = true;
    r.W = 0.04f, r.Z = 0.03f;  // HG = 0.2, HL = 0.03 at every angle
    f.s.st.iresol = 1;
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    irf_calculation(f.s);
    const std::vector<std::string> hg = Lines(Testing::Slurp(f.dir / "IRF_HG.xy"));
    const std::vector<std::string> hpv = Lines(Testing::Slurp(f.dir / "IRF_Hpv.xy"));
    // 7 head lines and one point a degree from 10 to 150, so the point at angle a is at line index
    // 7 + a - 10.
    ASSERT_EQ(hg.size(), 7u + 141u);
    EXPECT_EQ(hg[7], "  10.00   0.2000");
    float h = 0, eta = 0;
    LTCX_Pseudo_Voigt::TCH_Width(0.2f, 0.03f, h, eta);
    EXPECT_EQ(hpv[7], "  10.00 " + LTCX_Format::Fmt_F(h, 8, 4));
    EXPECT_EQ(f.calls, (std::vector<std::string>{"lecture_fichier", "lecture_fichier", "lecture_fichier", "dessin"}));
    // A table of kind 4: the spline through the rows.
    r.tab_tth = {0, 50, 100, 150, 180}, r.tab_hg = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, r.tab_hl = {0, 0.05f, 0.1f, 0.15f, 0.18f};
    f.s.st.iresol = 4;
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    irf_calculation(f.s);
    const std::vector<std::string> hl = Lines(Testing::Slurp(f.dir / "IRF_HL.xy"));
    EXPECT_EQ(hl[7 + 40], "  50.00   0.0500");
}

}  // namespace
}  // namespace Spectrel

namespace Spectrel {
namespace {

using Testing::Fixture;

TEST(Fitter_Results, TimeOfFlightWindowSplitsEachPeak) {
    Fixture f("fit_tof_window");
    f.s.st.file_name = (f.dir / "bank1.dat").string();
    Tof_Diffraction& t = f.s.fitter.tof;
    set_nampar(t, 2, 1);
    t.Dtt1 = 10000.0f, t.TOF_init = 8000, t.TOF_fin = 12000;
    // d = 1: variance 40 / (8 ln 2), H = sqrt(40) ... with eta 0, HG = H.
    t.vs.pv[3] = 5.0f / std::log(2.0f), t.vs.pv[8] = 10000.0f, t.vs.pv[9] = 1000.0f;
    const std::vector<float> y = {10, 20}, w = {1, 1};
    // The same curve is passed as observed and calculated, so the differences are zero and the
    // agreement factors in the pane are known without any calculation.
    ASSERT_TRUE(tof_qtf_output_window(f.s, 2.0f, y, y, w, 3));
    const std::vector<std::string> ref = Lines(Testing::Slurp(f.dir / "bank1_PF.REF"));
    ASSERT_EQ(ref.size(), 5u);
    const float h = std::sqrt(40.0f);
    // The row is made of columns of 14 characters: the fifth is the total width and the tenth its
    // Gaussian part, equal here because there is no Lorentzian share.
    EXPECT_EQ(ref[3].substr(4 * 14, 14), LTCX_Format::Fmt_F(h, 14, 4));
    EXPECT_EQ(ref[3].substr(9 * 14, 14), LTCX_Format::Fmt_F(h, 14, 4));  // HG = H
    EXPECT_NE(f.kit.Pane_Text(f.s.fitter.result_window).find("    0.0       0.0      0.0000"), std::string::npos);
}

}  // namespace
}  // namespace Spectrel
