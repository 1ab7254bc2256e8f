// The fitting input files: jobs written and read back, the layouts read
// from hand-written files, the refusals naming file and line, the Inst
// codes, the .new read through its .pik copy, and the starting-parameter
// files of the dialogs.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "math/fixed_format.hpp"
#include "spectrel/fitter/quenta_files.hpp"
#include "spectrel/tests/fixture.hpp"
#include "spectrel/tests/form_answer.hpp"

namespace Spectrel {
namespace {

using Testing::Boxed;
using Testing::Fixture;

Cw_Pik_Job Cw_Job(int peaks, int jobt) {
    Cw_Pik_Job j;
    j.title = "Synthetic CW job";
    j.ang_init = 20.5, j.ang_fin = 60.25;
    j.ncyc = 30, j.inte = 1, j.inst = 10, j.jobt = jobt, j.weight = 1, j.corr = 50, j.constr = 1, j.percent = 20;
    j.irf = 1;
    j.lambda1 = 1.540598, j.lambda2 = 1.544390;
    const double g[9] = {jobt == 1 ? 0.5 : 0.0, 0.01, 0.02, 0.2, -0.1, 0.2, 0.0, 0.1, 0.0};
    for (int k = 0; k < 9; ++k) j.global[k] = {g[k], k >= 3 && k <= 5 ? 1 : 0};
    j.bg_pos = {20.5, 40.0, 60.25}, j.bg = {{100.5, 1}, {90.25, 1}, {80.0, 0}};
    for (int k = 0; k < peaks; ++k)
        j.peaks.push_back(Cw_Pik_Job::Peak{{{25.0 + 10.0 * k, 1}, {1234.5 + k, 1}, {0.001, 0}, {-0.002, 0}}});
    j.nbac = int(j.bg.size()), j.npeak = peaks;
    return j;
}

Tof_Pik_Job Tof_Job(int peaks) {
    Tof_Pik_Job j;
    j.title = "Synthetic TOF job";
    j.tof_init = 5000.25, j.tof_fin = 19000.5;
    j.ncyc = 20, j.inst = 11, j.jobt = 2, j.weight = 0, j.corr = 40, j.constr = 0, j.percent = 12;
    j.dtt1 = 7000.123456;
    const double g[6] = {0.25, 0.0312, 10.5, 20.25, 0.5, 0.1};
    for (int k = 0; k < 6; ++k) j.global[k] = {g[k], k % 2};
    j.bg_pos = {5000.25, 19000.5}, j.bg = {{12.5, 1}, {10.25, 1}};
    for (int k = 0; k < peaks; ++k)
        j.peaks.push_back(
            Tof_Pik_Job::Peak{{{6000.0 + 1000.0 * k, 1}, {500.25, 1}, {0.5, 0}, {0.0, 0}, {0.0, 0}, {0.01, 1}}});
    j.nbac = 2, j.npeak = peaks;
    return j;
}

// A job of one peak, one.pik, and its data file one.xy (a Lorentzian on
// a flat line) in the fixture's folder, the drawing faked.
void One_Peak_Job(Fixture& f) {
    Cw_Pik_Job j = Cw_Job(1, 2);
    j.ang_init = 20, j.ang_fin = 30, j.ncyc = 50;
    j.peaks[0].p[0].value = 25.0, j.peaks[0].p[1].value = 100;
    j.bg_pos = {20, 30}, j.bg = {{10, 1}, {10, 1}};
    j.global[3] = j.global[4] = {0, 0}, j.global[5] = {0.01, 1};
    j.nbac = 2, j.npeak = 1;
    ASSERT_TRUE(Write_Cw_Pik(f.dir / "one.pik", {j}));
    std::string data;
    for (int i = 0; i <= 500; ++i) {
        const double x = 20.0 + 0.02 * i, d = (x - 25.05) / 0.1;
        data += std::to_string(x) + " " + std::to_string(10.0 + 120.0 / (1.0 + 4.0 * d * d)) + "\n";
    }
    f.Write("one.xy", data);
    f.s.st.cw_data = true;
    f.Fake("dessin");
}

TEST(Pik_Files, JobsWrittenAreReadBackTheSame) {
    Fixture f("pik_round_trip");
    std::vector<Cw_Pik_Job> cw = {Cw_Job(3, 1), Cw_Job(1, 2), Cw_Job(20, 1)};
    for (std::size_t k = 0; k + 1 < cw.size(); ++k) cw[k].cont = 1;
    ASSERT_TRUE(Write_Cw_Pik(f.dir / "jobs.pik", cw));
    const Pik_Read r = Read_Cw_Pik(f.dir / "jobs.pik");
    EXPECT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.cw.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(r.cw[k], cw[k]) << k;

    std::vector<Tof_Pik_Job> tof = {Tof_Job(2), Tof_Job(4)};
    tof[0].cont = 1;
    ASSERT_TRUE(Write_Tof_Pik(f.dir / "tof.pik", tof));
    const Pik_Read t = Read_Tof_Pik(f.dir / "tof.pik");
    EXPECT_TRUE(t.ok()) << t.error;
    ASSERT_EQ(t.tof.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) EXPECT_EQ(t.tof[k], tof[k]) << k;

    // The single-precision values a fit leaves (more figures than the
    // fields' decimals) come back as those floats, and the file written
    // from what was read is the same file.
    Cw_Pik_Job fit = Cw_Job(2, 1);
    fit.ang_init = 20.0049991f, fit.global[5].value = 0.000879576f, fit.bg_pos[1] = 35.1234567f;
    fit.bg[1].value = 101.234567f, fit.peaks[0].p[1].value = 2998.91431f, fit.peaks[1].p[2].value = -1.2345678e-5f;
    ASSERT_TRUE(Write_Cw_Pik(f.dir / "fit.pik", {fit}));
    const Pik_Read back = Read_Cw_Pik(f.dir / "fit.pik");
    ASSERT_TRUE(back.ok()) << back.error;
    ASSERT_EQ(back.cw.size(), 1u);
    const Cw_Pik_Job& b = back.cw[0];
    auto same = [](double read, double held) { return float(read) == float(held); };
    EXPECT_TRUE(same(b.ang_init, fit.ang_init) && same(b.ang_fin, fit.ang_fin)) << b.ang_init;
    for (int k = 0; k < 9; ++k) EXPECT_TRUE(same(b.global[k].value, fit.global[k].value)) << k;
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_TRUE(same(b.bg_pos[k], fit.bg_pos[k]) && same(b.bg[k].value, fit.bg[k].value)) << k;
    for (std::size_t j = 0; j < 2; ++j)
        for (int q = 0; q < 4; ++q) EXPECT_TRUE(same(b.peaks[j].p[q].value, fit.peaks[j].p[q].value)) << j << q;
    ASSERT_TRUE(Write_Cw_Pik(f.dir / "again.pik", back.cw));
    EXPECT_EQ(Testing::Slurp(f.dir / "again.pik"), Testing::Slurp(f.dir / "fit.pik"));
}

// Values at the edges of their fields read back as written: below the
// last decimal (an intensity of 0.004 in F14.2), beyond the width (a
// position of 1E9 in F14.6), negative, and tiny; never 0, never asterisks.
TEST(Pik_Files, ValuesBeyondTheirFieldsReadBackHeld) {
    Fixture f("pik_edges");
    const double values[] = {0.004, 1.8e-4, -3.5e-5, 1.0e9, -123456789.5, 1.0e-30, 99999999.999, 2.0e15};
    for (const double v : values) {
        SCOPED_TRACE(v);
        Cw_Pik_Job cw = Cw_Job(1, 1);
        cw.ang_fin = std::fabs(v) > 1e3 ? std::fabs(v) : cw.ang_fin;
        cw.percent = v;
        cw.lambda2 = v;
        cw.global[5].value = v;
        cw.bg[1].value = v;
        for (Pik_Parameter& q : cw.peaks[0].p) q.value = v;
        Tof_Pik_Job tof = Tof_Job(1);
        tof.dtt1 = v;
        tof.global[2].value = v;
        tof.bg[0].value = v;
        for (Pik_Parameter& q : tof.peaks[0].p) q.value = v;
        ASSERT_TRUE(Write_Cw_Pik(f.dir / "edge.pik", {cw}));
        ASSERT_TRUE(Write_Tof_Pik(f.dir / "edge_tof.pik", {tof}));
        EXPECT_EQ(Testing::Slurp(f.dir / "edge.pik").find('*'), std::string::npos) << Testing::Slurp(f.dir / "edge.pik");
        EXPECT_EQ(Testing::Slurp(f.dir / "edge_tof.pik").find('*'), std::string::npos) << Testing::Slurp(f.dir / "edge_tof.pik");
        const Pik_Read r = Read_Cw_Pik(f.dir / "edge.pik"), t = Read_Tof_Pik(f.dir / "edge_tof.pik");
        ASSERT_TRUE(r.ok()) << r.error;
        ASSERT_TRUE(t.ok()) << t.error;
        ASSERT_EQ(r.cw.size(), 1u);
        ASSERT_EQ(t.tof.size(), 1u);
        // Five significant figures at least; the percent is a whole number.
        const auto held = [&](double got) { EXPECT_NEAR(got, v, 1e-5 * std::fabs(v)); };
        const Cw_Pik_Job& a = r.cw[0];
        EXPECT_EQ(a.percent, std::round(v));
        for (double got : {a.lambda2, a.global[5].value, a.bg[1].value}) held(got);
        for (const Pik_Parameter& q : a.peaks[0].p) held(q.value);
        const Tof_Pik_Job& b = t.tof[0];
        for (double got : {b.dtt1, b.global[2].value, b.bg[0].value}) held(got);
        for (const Pik_Parameter& q : b.peaks[0].p) held(q.value);
    }
}

TEST(Pik_Files, HandWrittenJobCommentsShortControlLineAndWidenedRange) {
    Fixture f("pik_hand");
    const std::string path = f.Write("hand.pik",
                                     "! a comment before the title\n"
                                     "  Silicon 111\n"
                                     "  30.0, 40.0  2  1  10  0  10  2\n"
                                     "1.5406 1.5444\n"
                                     "0.5 1\n0 0\n0 0\n0.2 1\n-0.1 1\n0.2 1\n0 0\n0.1 0\n0 0\n"
                                     "! background\n"
                                     "29.5 100 1\n40.5 90 1\n"
                                     "35.0 1000 0 0 1 1 0 0  extra text\n");
    const Pik_Read r = Read_Cw_Pik(path);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.cw.size(), 1u);
    const Cw_Pik_Job& j = r.cw[0];
    EXPECT_EQ(j.title, "Silicon 111");
    EXPECT_EQ(j.ang_init, 29.5);
    EXPECT_EQ(j.ang_fin, 40.5);
    // The values the line leaves out keep what they were (50 for Corr).
    EXPECT_EQ(j.corr, 50);
    EXPECT_EQ(j.cont, 0);
    // One wavelength: the Kalpha2 ratio and its code cleared.
    EXPECT_EQ(j.global[0], (Pik_Parameter{0, 0}));
    ASSERT_EQ(j.peaks.size(), 1u);
    EXPECT_EQ(j.peaks[0].p[1], (Pik_Parameter{1000, 1}));
}

TEST(Pik_Files, BadJobsAreRefusedNamingFileAndLine) {
    Fixture f("pik_bad");
    std::vector<Cw_Pik_Job> two = {Cw_Job(2, 1), Cw_Job(2, 1)};
    two[0].cont = 1;
    ASSERT_TRUE(Write_Cw_Pik(f.dir / "two.pik", two));
    std::string text = Testing::Slurp(f.dir / "two.pik");
    // The last peak line of the second job cut off: the first job stays.
    text.resize(text.rfind('\n', text.size() - 2) + 1);
    const std::string cut = f.Write("cut.pik", text);
    const Pik_Read r = Read_Cw_Pik(cut);
    EXPECT_EQ(r.cw.size(), 1u);
    EXPECT_NE(r.error.find(" ! Wrong PIK file format !\n" + cut + ", line "), std::string::npos) << r.error;
    struct Case {
        const char* text;
        const char* message;
        int line;
    } cases[] = {
        {"t\n0 1 101 0 1 0 10 1\n", " ! WARNING: too many background parameters !", 2},
        {"t\n0 1 x 0\n", "! read ain, afin ...: unknown format !", 2},
        {"t\n0 1 0 0 1 0 10 1\nlambda\n", " ! Wrong PIK file format !", 3},
        {"t\n0 1 0 0 1 0 10 1\n1.5 1.5\n0.5 1.5\n", " ! Wrong PIK file format !", 4},
        {"! only a comment\n", "! read title: unknown format !", 1},
    };
    for (const Case& c : cases) {
        const std::string p = f.Write("case.pik", c.text);
        const Pik_Read b = Read_Cw_Pik(p);
        EXPECT_TRUE(b.cw.empty());
        EXPECT_EQ(b.error, std::string(c.message) + "\n" + p + ", line " + std::to_string(c.line)) << c.text;
    }
    const Pik_Read t = Read_Tof_Pik(f.Write("tof.pik", "t\n0 1 61 0 1 11 2\n"));
    EXPECT_NE(t.error.find(" ! WARNING: too many background parameters !"), std::string::npos);
}

TEST(Pik_Files, InstCodesGiveTheDataFormats) {
    const int inst[] = {0, 1, 3, 4, 5, 6, 8, 9, 10, 11, 2, 7, 12, -1};
    const int format[] = {2, 3, 4, 5, 6, 7, 8, 9, 1, 10, 0, 0, 0, 0};
    for (std::size_t k = 0; k < std::size(inst); ++k) EXPECT_EQ(Pik_Inst_Format(inst[k]), format[k]) << inst[k];
}

TEST(Pik_Files, StartRunsEveryJobOnTheChosenDataFile) {
    Fixture f("pik_start");
    std::vector<Cw_Pik_Job> jobs = {Cw_Job(2, 1), Cw_Job(3, 1)};
    jobs[0].cont = 1;
    ASSERT_TRUE(Write_Cw_Pik(f.dir / "Mixed_Case.PIK", jobs));
    std::vector<int> peaks_run;
    f.Fake("cwl_profile_fitting", [&](Session& ss, std::string_view) { peaks_run.push_back(Quenta_Jobs_Of(ss).fit_nb_peaks); });
    f.kit.file_choices.push_back({true, (f.dir / "Mixed_Case.PIK").string()});
    f.kit.file_choices.push_back({true, (f.dir / "Data.Set.dat").string()});
    cwl_profile_fitting_start(f.s);
    EXPECT_TRUE(f.s.st.dialog_ok);
    EXPECT_EQ(peaks_run, (std::vector<int>{2, 3}));
    EXPECT_EQ(f.s.st.fit_format, 1);
    EXPECT_EQ(Quenta_Jobs_Of(f.s).job_name, (f.dir / "Data.Set").string());
    EXPECT_TRUE(Quenta_Jobs_Of(f.s).constraints);
    EXPECT_EQ(f.s.st.working_directory, f.dir.string());

    // An Inst code the plotter cannot read: refused, nothing runs.
    jobs[0].inst = 7;
    ASSERT_TRUE(Write_Cw_Pik(f.dir / "bad.pik", jobs));
    f.kit.file_choices.push_back({true, (f.dir / "bad.pik").string()});
    peaks_run.clear();
    cwl_profile_fitting_start(f.s);
    EXPECT_FALSE(f.s.st.dialog_ok);
    EXPECT_TRUE(Boxed(f, "!  Format non compatible with Spectrel !"));
    EXPECT_TRUE(peaks_run.empty());
}

// The fit from a .pik as the menu command runs it: the data file read,
// the job fitted, the result profile shown.
TEST(Pik_Files, MenuCommandFitsTheDataFileAndShowsTheResultProfile) {
    Fixture f("pik_menu");
    ASSERT_NO_FATAL_FAILURE(One_Peak_Job(f));
    f.kit.file_choices.push_back({true, (f.dir / "one.pik").string()});
    f.kit.file_choices.push_back({true, (f.dir / "one.xy").string()});
    rw_control(f.s, 614);
    EXPECT_TRUE(std::filesystem::exists(f.dir / "one_PF.OUT"));
    EXPECT_TRUE(std::filesystem::exists(f.dir / "one_PF.QTF"));
    EXPECT_NEAR(f.s.fitter.cw.vs.pv[11], 25.05, 0.02);
    // The result profile on the plot.
    EXPECT_EQ(f.s.st.format_number, 100);
    EXPECT_GE(f.s.st.nb_patterns, 1);
}

// A fit resumed from the refined file it writes goes on from it and never
// writes a worse fit over it: resumed as written, it ends no worse; resumed
// from a file that states a chi2 below what its values reach (here half of
// it), the file is kept as it was, and the box says so.
TEST(Pik_Files, AResumedFitNeverWritesAWorseOneOverItsFile) {
    Fixture f("pik_resumed");
    ASSERT_NO_FATAL_FAILURE(One_Peak_Job(f));
    const auto fit = [&f](const std::string& pik) {
        f.kit.file_choices.push_back({true, (f.dir / pik).string()});
        f.kit.file_choices.push_back({true, (f.dir / "one.xy").string()});
        for (int k = 0; k < 10; ++k) f.kit.box_answers.push_back(LTCX_UI::Answer::No);
        f.kit.calls.clear();
        rw_control(f.s, 614);
        f.kit.box_answers.clear();
    };
    const std::filesystem::path refined = f.dir / "one_PF.new";
    fit("one.pik");
    const std::optional<double> first = Pik_Chi2(refined);
    ASSERT_TRUE(first.has_value());
    fit("one_PF.new");
    const std::optional<double> again = Pik_Chi2(refined);
    ASSERT_TRUE(again.has_value());
    EXPECT_LE(*again, *first * (1 + 1e-5));
    EXPECT_FALSE(Boxed(f, "it started from: that file is kept as it was"));

    std::string text = Testing::Slurp(refined);
    const std::size_t at = text.find("!  Chi2 = ");
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = text.find('\n', at);
    text.replace(at, end - at, "!  Chi2 = " + LTCX_Format::Fmt_G(*again / 2, 14, 6));
    f.Write("one_PF.new", text);
    fit("one_PF.new");
    EXPECT_TRUE(Boxed(f, "it started from: that file is kept as it was"));
    EXPECT_EQ(Testing::Slurp(refined), text);
}

TEST(Pik_Files, NewFileReplacesItsPikOnlyWhenAsked) {
    for (const bool yes : {false, true}) {
        Fixture f(yes ? "pik_new_yes" : "pik_new_no");
        ASSERT_TRUE(Write_Cw_Pik(f.dir / "sample.new", {Cw_Job(4, 3)}));
        const std::string old_pik = f.Write("sample.pik", "user's own job\n");
        int runs = 0;
        f.Fake("cwl_profile_fitting", [&](Session& ss, std::string_view) {
            ++runs;
            EXPECT_EQ(Quenta_Jobs_Of(ss).cw.peaks.size(), 4u);
        });
        f.kit.file_choices.push_back({true, (f.dir / "sample.new").string()});
        f.kit.box_answers.push_back(yes ? LTCX_UI::Answer::Yes : LTCX_UI::Answer::No);
        cwl_profile_fitting_start(f.s);
        EXPECT_EQ(runs, 1);
        // A simulation asks for no data file and takes the file's name.
        EXPECT_EQ(Quenta_Jobs_Of(f.s).job_name, "sample");
        const std::string now = Testing::Slurp(old_pik);
        if (yes)
            EXPECT_EQ(now, Testing::Slurp(f.dir / "sample.new"));
        else
            EXPECT_EQ(now, "user's own job\n");
    }
}

TEST(Pik_Files, StartingParameterFilesOfTheDialogs) {
    Fixture f("pik_old_quenta");
    Spectrel_Params& st = f.s.st;
    st.selected_file = (f.dir / "si.dat").string();
    st.nb_patterns = 1, st.KV_format = {10};
    Quenta_Jobs& q = Quenta_Jobs_Of(f.s);
    q.tof = Tof_Job(1);
    for (const auto& [percent, written] : {std::pair<double, const char*>{12.5, "    13\n"}, {12.4, "    12\n"}}) {
        q.tof.percent = percent;
        save_as_quenta_tof_file(f.s);
        const std::string t = Testing::Slurp(f.dir / "old_quenta_TOF.pik");
        EXPECT_EQ(t.rfind("TITLE: si.dat\n!    TOF_init       TOF_fin      Nbac Npeak  Ncyc  Inst  Jobt  Cont Weight Corr "
                          "Constr Percent \n",
                          0),
                  0u)
            << t;
        const std::size_t line3 = t.find('\n', t.find('\n') + 1) + 1;
        const std::string third = t.substr(line3, t.find('\n', line3) - line3 + 1);
        EXPECT_EQ(third.substr(third.size() - 7), written) << third;
        EXPECT_NE(t.find("   7000.123456  <=  d to T.O.F. coefficient\n"), std::string::npos);
        EXPECT_NE(t.find("        0.2500     0      <= Global-Alpha &  Flag  \n"), std::string::npos) << t;
    }
    q.cw = Cw_Job(2, 1);
    save_as_quenta_cwl_file(f.s);
    const Pik_Read r = Read_Cw_Pik(f.dir / "old_quenta_CWL.pik");
    ASSERT_EQ(r.cw.size(), 1u) << r.error;
    EXPECT_EQ(r.cw[0].title, "TITLE: si.dat");
    EXPECT_EQ(r.cw[0].inst, 10);
    EXPECT_EQ(r.cw[0].peaks, q.cw.peaks);
}

}  // namespace
}  // namespace Spectrel

namespace Spectrel {
namespace {

// A count of peaks the file cannot hold (99,999,999 in a file of a few
// lines) takes no memory for the claim: under an address-space limit of
// 1 GB both readers end at the file's end with the format refused.
TEST(Pik_Files, APeakCountBeyondTheFileEndsAtItsEnd) {
    Fixture f("pik_claim");
    ASSERT_TRUE(Write_Cw_Pik(f.dir / "claim.pik", {Cw_Job(1, 1)}));
    ASSERT_TRUE(Write_Tof_Pik(f.dir / "claim_tof.pik", {Tof_Job(1)}));
    for (const char* name : {"claim.pik", "claim_tof.pik"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path path = f.dir / name;
        // The control line (the third: title, column titles, values): its
        // fourth number is the count of peaks.
        std::istringstream in(Testing::Slurp(path));
        std::string text, line;
        for (int k = 1; std::getline(in, line); ++k) {
            if (k == 3) {
                std::istringstream words(line);
                std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
                ASSERT_GT(w.size(), 4u) << line;
                w[3] = "99999999";
                line.clear();
                for (const std::string& x : w) line += " " + x;
            }
            text += line + "\n";
        }
        std::ofstream(path) << text;
        const bool tof = std::string(name) == "claim_tof.pik";
        const auto limited = [&] {
            rlimit one_gb{};
            one_gb.rlim_cur = one_gb.rlim_max = rlim_t(1) << 30;
            if (::setrlimit(RLIMIT_AS, &one_gb) != 0) std::_Exit(3);
            const Pik_Read r = tof ? Read_Tof_Pik(path) : Read_Cw_Pik(path);
            std::_Exit(!r.ok() && r.error.find("Wrong PIK file format") != std::string::npos ? 0 : 4);
        };
#if !defined(__SANITIZE_ADDRESS__)
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(limited(), ::testing::ExitedWithCode(0), "");
#endif
        const Pik_Read r = tof ? Read_Tof_Pik(path) : Read_Cw_Pik(path);
        EXPECT_FALSE(r.ok());
        EXPECT_NE(r.error.find("Wrong PIK file format"), std::string::npos) << r.error;
    }
}

}  // namespace
}  // namespace Spectrel
