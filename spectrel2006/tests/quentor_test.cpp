// The embedded time-of-flight fit on a pattern made of two known peaks:
// what it recovers, the files it writes, the selection it leaves and the
// faults it must not have.
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>

#include "math/tof_profiles.hpp"
#include "spectrel2006/analysis/lcf_input.hpp"
#include "spectrel2006/analysis/peak_fit.hpp"
#include "spectrel2006/io/io.hpp"
#include "spectrel2006/tests/fixture.hpp"

namespace Spectrel2006::Testing {
namespace {

constexpr float Pos[2] = {9600.0f, 10400.0f}, Inten[2] = {50000.0f, 80000.0f};

class Quentor_Test : public Spectrel_Test {
  protected:
    // Two back-to-back peaks on a sloping background, every 4 us from
    // 9000 to 11000, counting variances; an unused entry between the two
    // peaks of the selection.
    void Load(std::string name = "bank1.dat") {
        s->store.nperfiles = 1;
        Diffraction_Pattern& d = s->store.Data(1);
        d.title = "two time-of-flight peaks";
        for (float x = 9000.0f; x <= 11000.0f; x += 4.0f) {
            float y = 100.0f + 0.02f * (x - 9000.0f);
            for (int j = 0; j < 2; ++j) {
                const float dd = Pos[j] / 5000.0f, s2 = 30.0f * dd * dd + 5.0f;
                float v = 0;
                tof_profiles::Tof_Jorgensen(x - Pos[j], 0.06f, 0.03f, 2.35482f * std::sqrt(s2), 0.0f, false, v, nullptr);
                y += Inten[j] * v;
            }
            d.x.push_back(x);
            d.y.push_back(y);
            d.sigma.push_back(y);
        }
        d.npts = int(d.x.size());
        d.sigma_is_variance = true;
        d.scattering_variable = "TOF";
        s->store.Info(1).file_name = name;
        s->store.Info(1).profile_kind = "DATA";
        Fit_Selection& f = s->fit;
        f.Fit_D2TOF = 5000.0f;
        f.Fit_Shape = {0.05f, 0.035f, 0.0f, 26.0f, 5.0f, 0.0f};
        f.Fit_Shape_Refine = {1, 1, 0, 1, 0, 0};
        f.x_ini = 9000.0f;  // a point lies on each end
        f.x_fin = 11000.0f;
        f.Fit_Cycles = 200;
        f.Fit_Background_Count = f.Picked_Background_Count = 2;
        f.Fit_Background[0] = {9100.0f, 90.0f};  // pinned to the range by the fit
        f.Fit_Background[1] = {10900.0f, 150.0f};
        f.Fit_Background_Refine = {1, 1};
        f.Fit_Peak_Count = 3;
        f.Fit_Peaks[0] = Fit_Peak{9597.0f, 45000.0f};
        f.Fit_Peaks[1] = Fit_Peak{10000.0f, 777.0f, 1.0f, 2.0f, 3.0f, 4.0f, 0};
        f.Fit_Peaks[2] = Fit_Peak{10403.0f, 75000.0f};
        for (int j : {0, 2}) f.Fit_Peaks[std::size_t(j)].refine = {1, 1, 0, 0, 0, 0};
    }
    bool Fit() {
        Fill_Quentor_State(*s);
        bool error = false;
        Run_Quentor(kit, *s, error);
        return !error;
    }
    static std::vector<std::string> Lines(const fs::path& p) {
        std::ifstream in(p);
        std::vector<std::string> v;
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }
    std::vector<std::string> Info_Lines() const { return kit.Calls_Named("Append_Line"); }
    // The listing's peak lines: those after its reflection header.
    std::vector<std::string> Peak_Lines() const {
        std::vector<std::string> v;
        bool on = false;
        for (const auto& l : Info_Lines()) {
            if (on) v.push_back(l);
            if (l.find("TOF-Bragg") != std::string::npos) on = true;
        }
        return v;
    }
};

TEST_F(Quentor_Test, FitsTheKnownPeaksAndPublishes) {
    Load();
    ASSERT_TRUE(Fit());
    const Fit_Selection& f = s->fit;
    EXPECT_TRUE(f.Fit_Conditions.reached);
    EXPECT_NEAR(f.Fit_Peaks[0].position, Pos[0], 0.05f);
    EXPECT_NEAR(f.Fit_Peaks[2].position, Pos[1], 0.05f);
    EXPECT_NEAR(f.Fit_Peaks[0].intensity, Inten[0], 0.002f * Inten[0]);
    EXPECT_NEAR(f.Fit_Peaks[2].intensity, Inten[1], 0.002f * Inten[1]);
    EXPECT_NEAR(f.Fit_Shape[0], 0.06f, 1e-3f);
    EXPECT_NEAR(f.Fit_Shape[3], 30.0f, 0.3f);
    EXPECT_NEAR(f.Fit_Background[0].y, 100.0f, 0.5f);
    EXPECT_NEAR(f.Fit_Background[1].y, 140.0f, 0.5f);
    EXPECT_FLOAT_EQ(f.Fit_Background[0].x, 9000.0f);
    EXPECT_FLOAT_EQ(f.Fit_Background[1].x, 11000.0f);
    EXPECT_TRUE(f.Fit_Done);
    // The entry not in use is neither fitted nor changed.
    const Fit_Peak& u = f.Fit_Peaks[1];
    EXPECT_EQ(u.position, 10000.0f);
    EXPECT_EQ(u.intensity, 777.0f);
    EXPECT_EQ(u.shift_eta, 4.0f);
    EXPECT_EQ(f.Fit_State.np, Quentor_Param_Count(2, 2));
    // The ends of the range are not fitted: their curve is the data.
    const Diffraction_Pattern& d = s->store.Data(1);
    EXPECT_EQ(d.ycalc.front(), d.y.front());
    EXPECT_EQ(d.ycalc.back(), d.y.back());
    EXPECT_EQ(s->peakfit.nobs, d.npts - 2);
    EXPECT_NEAR(d.ycalc[150], d.y[150], 0.01f * d.y[150]);
    // The fitted peaks as the ticks of slot 1.
    const Profile_Info& pi = s->store.Info(1);
    ASSERT_EQ(pi.nrefl, 2);
    EXPECT_EQ(pi.refl_label[1], "Peak #   2");
    EXPECT_NEAR(pi.refl_pos[1], Pos[1], 0.05f);
    EXPECT_TRUE(s->store.Fit_Shown);
    // The result box splits the fit's text after 26 characters.
    EXPECT_TRUE(Box_Shown(" => Final   Chi2:"));
    // The listing walks the two fitted peaks only.
    EXPECT_EQ(Peak_Lines().size(), 2u);
    EXPECT_TRUE(f.Fit_Integrated);
}

TEST_F(Quentor_Test, ReportFileBannerAndInput) {
    Load("run.v2.dat");  // the base keeps all up to the last dot
    ASSERT_TRUE(Fit());
    const auto l = Lines("run.v2_pf.out");
    ASSERT_GT(l.size(), 40u);
    EXPECT_EQ(l[0], " ");
    EXPECT_EQ(l[2], "                  --- PROGRAM: Quentor ---");
    EXPECT_EQ(l[3], "                 (version 4.0 June - 2015) ");
    EXPECT_EQ(l[6].substr(0, 36), " => TITLE: two time-of-flight peaks ");
    EXPECT_EQ(l[6].size(), 11u + 180u);
    EXPECT_EQ(l[8], " => TOF range, peaks and cycles read ");
    EXPECT_EQ(l[9], " => TOF(init)       :       9000.000");
    EXPECT_EQ(l[11], " => Number of peaks :     2");
    EXPECT_EQ(l[12], " => Number of background points :     2");
    EXPECT_EQ(l[13], " => Number of cycles:   200");
    EXPECT_EQ(l[16], " => Global-Alpha      0.050000  1");
    EXPECT_EQ(l[25], "         9000.0000           90.0000   1");
    EXPECT_EQ(l[30], "   9597.000000      45000.00      0.000000      0.000000      0.000000      0.000000      1 1 0 0 0 0");
    EXPECT_EQ(l[33], " => Total number of refined parameters:    9");
    bool chi = false;
    for (const auto& x : l) chi = chi || x.rfind(" => Final   Chi2:", 0) == 0;
    EXPECT_TRUE(chi);
}

TEST_F(Quentor_Test, PikReadBackGivesTheSameSelectionAndNumberedNames) {
    Load("bank1");  // no dot: the trimmed name
    ASSERT_TRUE(Fit());
    EXPECT_TRUE(fs::exists("bank1_pf.out"));
    ASSERT_TRUE(fs::exists("bank1.pik"));
    const Fit_Selection before = s->fit;
    s->fit = Fit_Selection{};
    ASSERT_TRUE(Read_Pik_File(kit, *s, "bank1.pik"));
    const Fit_Selection& a = s->fit;
    EXPECT_NEAR(a.Fit_D2TOF, 5000.0f, 1e-3f);
    EXPECT_EQ(a.Fit_Background_Count, 2);
    ASSERT_EQ(a.Fit_Peak_Count, 2);  // the fitted peaks only
    // Every value the very float the fit ended with.
    EXPECT_EQ(a.x_ini, before.x_ini);
    EXPECT_EQ(a.x_fin, before.x_fin);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(a.Fit_Shape[k], before.Fit_Shape[k]) << k;
        EXPECT_EQ(a.Fit_Shape_Refine[k], before.Fit_Shape_Refine[k]);
    }
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(a.Fit_Background[k].x, before.Fit_Background[k].x);
        EXPECT_EQ(a.Fit_Background[k].y, before.Fit_Background[k].y);
    }
    const int used[2] = {0, 2};
    for (int j = 0; j < 2; ++j) {
        const Fit_Peak &p = a.Fit_Peaks[j], &q = before.Fit_Peaks[used[j]];
        EXPECT_EQ(p.position, q.position);
        EXPECT_EQ(p.intensity, q.intensity);
        EXPECT_EQ((std::array{p.shift_width, p.shift_alpha, p.shift_beta, p.shift_eta}),
                  (std::array{q.shift_width, q.shift_alpha, q.shift_beta, q.shift_eta}));
        for (int r = 0; r < 6; ++r) EXPECT_EQ(p.refine[r], q.refine[r]);
    }
    // The next fits number their files; past 99 the number grows.
    Load("bank1");
    ASSERT_TRUE(Fit());
    EXPECT_TRUE(fs::exists("bank1_01.pik"));
    for (int n = 2; n <= 99; ++n) Write((n < 10 ? "bank1_0" : "bank1_") + std::to_string(n) + ".pik", "");
    EXPECT_EQ(Pik_File_Name_TOF("bank1"), "bank1_100.pik");
}

TEST_F(Quentor_Test, ZeroVarianceStopsTheFit) {
    Load();
    s->store.Data(1).sigma[200] = 0.0f;
    EXPECT_FALSE(Fit());
    EXPECT_TRUE(Box_Shown("has no positive variance: the fit is stopped"));
    EXPECT_TRUE(Box_Shown("number 201"));
    EXPECT_FALSE(fs::exists("bank1.pik"));
    EXPECT_FALSE(s->fit.Fit_Done);
    EXPECT_EQ(s->fit.Fit_Peaks[0].position, 9597.0f);
}

TEST_F(Quentor_Test, NoToTheContinuationPublishesAtOnce) {
    Load();
    s->fit.Fit_Cycles = 2;
    kit.box_answers = {LTCX_UI::Answer::No};
    ASSERT_TRUE(Fit());
    EXPECT_FALSE(s->fit.Fit_Conditions.reached);
    int asked = 0;
    for (const auto& b : Boxes()) asked += b.find("Convergence not reached!. Do you want continue?") != std::string::npos;
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(fs::exists("bank1.pik"));
    EXPECT_TRUE(s->fit.Fit_Done);
}

TEST_F(Quentor_Test, ListingScalesLargeIntensities) {
    // Intensity 50000 at most: the listing shows them divided by 5.
    Load();
    s->fit.Fit_Cycles = 1;
    kit.box_answers = {LTCX_UI::Answer::No};
    ASSERT_TRUE(Fit());
    LSQ_State_Vector& v = s->fit.Fit_State;
    const int first = Quentor_Globals + 2;
    v.pv[first + 1] = 50000.0f;
    v.spv[first + 1] = 100.0f;
    v.pv[first + 7] = 20000.0f;
    v.spv[first + 7] = 50.0f;
    kit.calls.clear();
    Write_Quentor_Report(kit, *s);
    bool scale = false;
    for (const auto& l : Info_Lines()) scale = scale || l.find("\"  Scale factor applied to all integrated intensities:   0.2000000\"") != std::string::npos;
    EXPECT_TRUE(scale);
    const auto p = Peak_Lines();
    ASSERT_EQ(p.size(), 2u);
    // The intensity field: 50000(100) shown as 10000(20), right-adjusted.
    auto field = [](const std::string& l, int k) {
        std::istringstream in(l);
        std::string w;
        for (int i = 0; i <= k; ++i) in >> w;
        return w;
    };
    EXPECT_EQ(field(p[0], 3), "10000(20)");
    EXPECT_EQ(field(p[1], 3), "4000(10)");
    // At 10000 and below nothing is scaled.
    v.pv[first + 1] = 10000.0f;
    v.pv[first + 7] = 200.0f;
    kit.calls.clear();
    Write_Quentor_Report(kit, *s);
    for (const auto& l : Info_Lines()) EXPECT_EQ(l.find("Scale factor"), std::string::npos);
}

// Values at the edges of their fields (1E9 beyond them, 3.2E-7 and 3.5E-5
// below their last decimals, negative) through the time-of-flight peak
// file read back by its own reader, the fit's listing, the PDF job and the
// exported pattern: held, never asterisks, never 0.
TEST_F(Quentor_Test, EdgeValuesOfTheWrittenFilesReadBackHeld) {
    const float edges[6] = {1.0e9f, 3.2e-7f, -3.5e-5f, 99999.99f, -1.0e9f, 4.0e-4f};
    const auto held = [](double got, double want) { return std::fabs(got - want) <= 1e-5 * std::fabs(want); };
    const auto numbers_after = [](const std::string& text, const std::string& key) {
        std::vector<double> v;
        const std::size_t at = text.find(key);
        if (at == std::string::npos) return v;
        std::istringstream in(text.substr(at + key.size(), text.find('\n', at) - at - key.size()));
        for (double x; in >> x;) v.push_back(x);
        return v;
    };
    Load();
    s->fit.Fit_Cycles = 1;
    kit.box_answers = {LTCX_UI::Answer::No};
    ASSERT_TRUE(Fit());
    LSQ_State_Vector v = s->fit.Fit_State;
    const int nb = 2, first = Quentor_Globals + nb;
    v.pv[0] = edges[5];                                  // a global parameter
    v.pv[Quentor_Globals] = edges[1];                    // a background height
    for (int q = 0; q < 6; ++q) v.pv[first + q] = edges[q];  // the six of peak 1
    s->fit.Fit_State = v;

    // The listing of the fit.
    kit.calls.clear();
    Write_Quentor_Report(kit, *s);
    for (const auto& l : Info_Lines()) EXPECT_EQ(l.find("**"), std::string::npos) << l;

    // The peak file and its own reader.
    std::string why;
    ASSERT_TRUE(Write_Pik_TOF(*s, v, 2, "edges.pik", why)) << why;
    const std::string pik = Read("edges.pik");
    EXPECT_EQ(pik.find('*'), std::string::npos) << pik;
    s->fit = Fit_Selection{};
    ASSERT_TRUE(Read_Pik_File(kit, *s, "edges.pik")) << pik;
    const Fit_Selection& f = s->fit;
    EXPECT_TRUE(held(f.Fit_Shape[0], edges[5])) << f.Fit_Shape[0] << "\n" << pik;
    EXPECT_TRUE(held(f.Fit_Background[0].y, edges[1])) << f.Fit_Background[0].y << "\n" << pik;
    const Fit_Peak& p = f.Fit_Peaks[0];
    const float got[6] = {p.position, p.intensity, p.shift_width, p.shift_alpha, p.shift_beta, p.shift_eta};
    for (int q = 0; q < 6; ++q) EXPECT_TRUE(held(got[q], edges[q])) << q << ": " << got[q] << "\n" << pik;

    // The PDF job: Rmin, Rmax, Rstep, Qmax, Qdamp, Qbroad, the two deltas.
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type atoms;
    ASSERT_TRUE(Parse_LCF_Panels("5 6 7 90 95 90", "P 21/c", "Atom A1  Fe  0.1 0.2 0.3 0.5 1.0", cell, spg, atoms, why));
    Pdf_Input_State pdf;
    pdf.Values = {edges[1], edges[0], edges[2], edges[3], edges[5], edges[1], edges[2], edges[4]};
    ASSERT_TRUE(Write_PDF_LCF("edges.lcf", pdf, "Title edges", cell, spg, atoms, why)) << why;
    const std::string lcf = Read("edges.lcf");
    EXPECT_EQ(lcf.find('*'), std::string::npos) << lcf;
    const struct { const char* key; std::vector<double> want; } lines[] = {
        {"PDF_RANGE", {pdf.Values[0], pdf.Values[2], pdf.Values[1]}},
        {"QMAX", {pdf.Values[3]}}, {"DAMP", {pdf.Values[4]}}, {"BROAD", {pdf.Values[5]}},
        {"DELTAS", {pdf.Values[6], pdf.Values[7]}}};
    for (const auto& l : lines) {
        const std::vector<double> n = numbers_after(lcf, std::string(l.key) + " ");
        ASSERT_EQ(n.size(), l.want.size()) << l.key << "\n" << lcf;
        for (std::size_t k = 0; k < n.size(); ++k) EXPECT_TRUE(held(n[k], l.want[k])) << l.key << " " << n[k];
    }

    // The exported pattern: its first line gives the start, step and end.
    struct Grid { float start, step; };
    for (const Grid g : {Grid{1.0e-5f, 2.0e-8f}, Grid{1.0e9f, 128.0f}, Grid{-3.5e-5f, 1.0e-6f}}) {
        Diffraction_Pattern d;
        d.title = "edges";
        for (int i = 0; i < 11; ++i) d.x.push_back(g.start + float(i) * g.step), d.y.push_back(10.0f);
        d.npts = 11, d.x_min = d.x.front(), d.x_max = d.x.back();
        const std::string dat = Dat_File_Text(d, why);
        ASSERT_FALSE(dat.empty()) << why;
        EXPECT_EQ(dat.find('*'), std::string::npos) << dat;
        std::istringstream head(dat.substr(0, dat.find('\n')));
        double a = 0, b = 0, c = 0;
        ASSERT_TRUE(head >> a >> b >> c) << dat;
        const double step = (double(d.x_max) - double(d.x_min)) / 10.0;
        // Three figures at least, the start and end of the grid as given.
        EXPECT_NEAR(a, d.x_min, 5e-3 * std::fabs(d.x_min)) << dat;
        EXPECT_NEAR(c, d.x_max, 5e-3 * std::fabs(d.x_max)) << dat;
        EXPECT_NEAR(b, step, 5e-3 * step) << dat;
    }
}

TEST_F(Quentor_Test, TheFitCommandRunsItForTofProfiles) {
    // The TOF start dialog is scripted elsewhere; here the fit itself after it.
    Load();
    s->config.OS_Tag = "WINDOWS";
    ASSERT_TRUE(Fit());
    bool crlf = false;
    for (const auto& b : Boxes()) crlf = crlf || (b.find("\r\n") != std::string::npos && b.find("Final   Chi2") != std::string::npos);
    EXPECT_TRUE(crlf);
}

}  // namespace
}  // namespace Spectrel2006::Testing
