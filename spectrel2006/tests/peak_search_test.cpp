// The automatic search on patterns of known peaks: positions, shoulders,
// Cu Kalpha doublets, background points, its failures and its lists; the
// detection commands with their dialogs on the recording kit.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "math/fixed_format.hpp"

#include "spectrel2006/analysis/peak_search.hpp"
#include "spectrel2006/tests/fixture.hpp"

namespace Spectrel2006::Testing {
namespace {

struct Peak {
    float x, height, fwhm;
};

float Gauss(float x, const Peak& p) {
    const float t = (x - p.x) / p.fwhm;
    return p.height * std::exp(-4.0f * std::log(2.0f) * t * t);
}

// A constant-wavelength pattern on a sloping background, with a small
// deterministic ripple standing for counting noise.
Diffraction_Pattern Pattern(float x0, float x1, float step, const std::vector<Peak>& peaks, bool noise = true) {
    Diffraction_Pattern d;
    d.scattering_variable = "2theta";
    unsigned seed = 12345u;
    for (float x = x0; x <= x1 + 0.5f * step; x += step) {
        float y = 100.0f + 0.5f * (x - x0);
        for (const Peak& p : peaks) y += Gauss(x, p);
        if (noise) {
            seed = seed * 1664525u + 1013904223u;
            y += 0.02f * std::sqrt(y) * (float(seed >> 8) / 16777216.0f - 0.5f);
        }
        d.x.push_back(x);
        d.y.push_back(y);
    }
    d.npts = int(d.x.size());
    d.step = step;
    d.x_min = d.x.front(), d.x_max = d.x.back();
    return d;
}

float Kalpha2(float tth1) {
    const double r = 1.54439 / 1.540599, t = tth1 * std::acos(-1.0) / 360.0;
    return float(360.0 / std::acos(-1.0) * std::asin(r * std::sin(t)));
}

class Search_Test : public Spectrel_Test {
  protected:
    Detected_Points Run(const Diffraction_Pattern& d, std::string_view mode, float lo = -1e9f, float hi = 1e9f) {
        Detected_Points r;
        Search_Background_Peaks(w, c, d, lo, hi, mode, r, files);
        return r;
    }
    Peak_Search_Work w;
    Search_Conditions c;
    Search_Files files{".", "sample.dat", "XYSIGMA"};
};

std::vector<std::string> Lines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

// Five separate peaks and two shoulders (each a line that makes no
// maximum of its own beside a stronger one), every 0.02 degrees.
const std::vector<Peak> Separate = {{15.0f, 1000, 0.15f}, {22.5f, 400, 0.15f}, {31.0f, 2500, 0.15f},
                                    {44.0f, 800, 0.15f}, {52.0f, 1500, 0.15f}};
const std::vector<Peak> Shoulders = {{37.0f, 2000, 0.15f}, {37.16f, 700, 0.15f},
                                     {48.0f, 2000, 0.15f}, {47.8f, 200, 0.15f}};

TEST_F(Search_Test, PeaksAndShouldersAtTheirPositionsInAscendingOrder) {
    std::vector<Peak> all = Separate;
    all.insert(all.end(), Shoulders.begin(), Shoulders.end());
    const Diffraction_Pattern d = Pattern(10, 60, 0.02f, all);
    const Detected_Points r = Run(d, " ");
    ASSERT_FALSE(w.Err_Search) << w.Err_Search_Mess;
    ASSERT_EQ(r.np, 9);
    for (int i = 1; i < r.np; ++i) EXPECT_LT(r.x[i - 1], r.x[i]);
    auto found = [&](float x, float tol) {
        for (int i = 0; i < r.np; ++i)
            if (std::fabs(r.x[i] - x) <= tol) return i;
        return -1;
    };
    for (const Peak& p : Separate) {
        const int i = found(p.x, 0.02f);
        ASSERT_GE(i, 0) << p.x;
        const float bg = 100.0f + 0.5f * (p.x - 10.0f);
        EXPECT_NEAR(r.y[i], p.height + bg, 0.01f * p.height) << p.x;
        EXPECT_NEAR(r.bgr[i], bg, 1.0f) << p.x;
    }
    // The main lines within a step, the shoulders within three.
    EXPECT_GE(found(37.0f, 0.02f), 0);
    EXPECT_GE(found(48.0f, 0.02f), 0);
    EXPECT_GE(found(37.16f, 0.06f), 0);
    EXPECT_GE(found(47.8f, 0.06f), 0);
    // The list in the folder of the data file.
    const auto l = Lines("peak.aps");
    ASSERT_EQ(l.size(), 3u + 9u);
    EXPECT_EQ(l[0], "! Data file: sample.dat");
    EXPECT_EQ(l[1], "! Format:    XYSIGMA");
    EXPECT_EQ(l[2], "! peak_position   peak_intensity   background");
    EXPECT_EQ(l[3].size(), 45u);
    EXPECT_EQ(l[3].substr(0, 15), LTCX_Format::Fmt_F(r.x[0], 15, 5));
}

TEST_F(Search_Test, BackgroundPointsUnderTheCurveAndStrictlyIncreasing) {
    const Diffraction_Pattern d = Pattern(10, 60, 0.02f, Separate);
    const Detected_Points r = Run(d, "background");
    ASSERT_FALSE(w.Err_Search) << w.Err_Search_Mess;
    const int n = d.npts;
    EXPECT_GE(r.np, 2);
    EXPECT_LE(r.np, int(std::sqrt(double(n))));
    for (int i = 0; i < r.np; ++i) {
        if (i) {
            EXPECT_GT(r.x[i], r.x[i - 1]);
        }
        EXPECT_GT(r.x[i], d.x.front());  // the ends are never candidates
        EXPECT_LT(r.x[i], d.x.back());
        // The three-point average at a flat minimum: on the background line.
        EXPECT_NEAR(r.y[i], 100.0f + 0.5f * (r.x[i] - 10.0f), 0.5f) << r.x[i];
        for (const Peak& p : Separate) EXPECT_GT(std::fabs(r.x[i] - p.x), p.fwhm) << r.x[i];
    }
    const auto l = Lines("background.xy");
    ASSERT_EQ(l.size(), 3u + std::size_t(r.np));
    EXPECT_EQ(l[2], "! position      background_value");
    EXPECT_EQ(l[3], LTCX_Format::Fmt_F(r.x[0], 15, 5) + LTCX_Format::Fmt_F(r.y[0], 15, 5));
    EXPECT_TRUE(r.bgr.empty());
    // A gap wider than several intervals: its empty intervals add no
    // point, so no abscissa is taken twice.
    Diffraction_Pattern gap = Pattern(10, 20, 0.1f, {{15.0f, 500, 0.3f}});
    const Diffraction_Pattern far = Pattern(40, 50, 0.1f, {{45.0f, 500, 0.3f}});
    gap.x.insert(gap.x.end(), far.x.begin(), far.x.end());
    gap.y.insert(gap.y.end(), far.y.begin(), far.y.end());
    gap.npts = int(gap.x.size());
    const Detected_Points g = Run(gap, "background");
    ASSERT_FALSE(w.Err_Search) << w.Err_Search_Mess;
    for (int i = 1; i < g.np; ++i) EXPECT_GT(g.x[i], g.x[i - 1]);
    Run(gap, " ");  // the background spline of those points holds
    EXPECT_FALSE(w.Err_Search) << w.Err_Search_Mess;
}

TEST_F(Search_Test, CuDoubletsReportedOnceAtKalpha1) {
    std::vector<Peak> peaks;
    const float k1[4] = {70.0f, 85.0f, 100.0f, 115.0f};
    for (float t : k1) peaks.push_back({t, 1000, 0.08f}), peaks.push_back({Kalpha2(t), 500, 0.08f});
    const Diffraction_Pattern d = Pattern(60, 120, 0.01f, peaks);
    c.peak_type = 2;
    Detected_Points r = Run(d, " ");
    ASSERT_EQ(r.np, 4);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(r.x[i], k1[i], 0.01f);
    // As single peaks both lines of every doublet stay.
    c.peak_type = 1;
    r = Run(d, " ");
    ASSERT_EQ(r.np, 8);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(r.x[2 * i + 1], Kalpha2(k1[i]), 0.01f);
}

TEST_F(Search_Test, FailuresAndTheirMessages) {
    const std::string too_low = " The number of determined background points is too low, peak search impossible!";
    Detected_Points kept;
    kept.np = 7;
    // A zigzag has no flat minimum in any of its three intervals.
    Diffraction_Pattern flat = Pattern(10, 10.8f, 0.1f, {}, false);
    for (std::size_t i = 0; i < flat.y.size(); ++i) flat.y[i] = i % 2 ? 60.0f : 50.0f;
    ASSERT_EQ(flat.npts, 9);
    for (const char* mode : {" ", "background"}) {
        Detected_Points r = kept;
        Search_Background_Peaks(w, c, flat, -1e9f, 1e9f, mode, r, files);
        EXPECT_TRUE(w.Err_Search);
        EXPECT_EQ(w.Err_Search_Mess, too_low);
        EXPECT_EQ(r.np, 7);
    }
    // Windows of fewer than four points, none at all included.
    const Diffraction_Pattern d = Pattern(10, 60, 0.02f, Separate);
    Run(d, " ", 30.0f, 30.05f);
    EXPECT_EQ(w.Err_Search_Mess, too_low);
    Run(Diffraction_Pattern{}, "background");
    EXPECT_EQ(w.Err_Search_Mess, too_low);
    // A straight line: background but no peak.
    const Diffraction_Pattern line = Pattern(10, 60, 0.02f, {}, false);
    Run(line, " ");
    EXPECT_EQ(w.Err_Search_Mess, " ! No peak detected ! ");
    // A new search clears the error state.
    Run(line, "background");
    EXPECT_FALSE(w.Err_Search);
    EXPECT_TRUE(w.Err_Search_Mess.empty());
    // Satellites need a calculated curve.
    Run(d, "satellites");
    EXPECT_TRUE(w.Err_Search);
    EXPECT_NE(w.Err_Search_Mess.find("no calculated curve"), std::string::npos);
    // A folder that cannot take the list.
    files.folder = "no such folder";
    Run(line, "background");
    // Each refusal names the whole path and the system's reason.
    const auto where = [](const char* name) {
        return std::filesystem::absolute(std::filesystem::path("no such folder") / name).string() + " (" +
               std::strerror(ENOENT) + ")";
    };
    EXPECT_EQ(w.Err_Search_Mess, " Problem opening the 'background.xy' file " + where("background.xy"));
    Run(d, " ");
    EXPECT_EQ(w.Err_Search_Mess,
              " Problem opening the 'peak.aps' file: please check the file properties. " + where("peak.aps"));
}

TEST_F(Search_Test, WeakCandidatesGiveNothingWithoutAnError) {
    // A line 2 % above its background fails a 10 % margin.
    const Diffraction_Pattern d = Pattern(10, 60, 0.02f, {{30.0f, 2.0f, 0.3f}}, false);
    c.peak_threshold = 0.1f;
    Detected_Points r;
    r.np = 3;
    Search_Background_Peaks(w, c, d, -1e9f, 1e9f, " ", r, files);
    EXPECT_FALSE(w.Err_Search) << w.Err_Search_Mess;
    EXPECT_EQ(r.np, 3);
    EXPECT_FALSE(fs::exists("peak.aps"));
}

TEST_F(Search_Test, WindowsAndSatellites) {
    const Diffraction_Pattern d = Pattern(10, 60, 0.02f, Separate);
    // A window from beyond the last point starts at the first one.
    const Detected_Points all = Run(d, " ");
    const Detected_Points beyond = Run(d, " ", 70.0f, 1e9f);
    EXPECT_EQ(beyond.np, all.np);
    // A window of part of the profile finds its own peaks only.
    const Detected_Points part = Run(d, " ", 20.0f, 40.0f);
    ASSERT_EQ(part.np, 2);
    EXPECT_NEAR(part.x[0], 22.5f, 0.02f);
    // Satellites: what the calculated curve leaves over its background.
    Diffraction_Pattern prf = Pattern(10, 60, 0.02f, {{20.0f, 1000, 0.15f}, {33.0f, 300, 0.15f}});
    const Diffraction_Pattern model = Pattern(10, 60, 0.02f, {{20.0f, 1000, 0.15f}}, false);
    prf.ycalc = model.y;
    prf.bgr.resize(prf.y.size());
    for (std::size_t i = 0; i < prf.y.size(); ++i) prf.bgr[i] = 100.0f + 0.5f * (prf.x[i] - 10.0f);
    prf.has_ycalc = prf.has_bgr = true;
    const Detected_Points sat = Run(prf, "satellites");
    ASSERT_FALSE(w.Err_Search) << w.Err_Search_Mess;
    ASSERT_EQ(sat.np, 1);
    EXPECT_NEAR(sat.x[0], 33.0f, 0.02f);
    // A calculated curve 50 above the data and no background: the
    // difference is searched as 0 but for the satellite's top, which stands
    // on a background of 0 (read as -50 it would fail the test for a
    // background of at least 0).
    const Diffraction_Pattern plain = Pattern(10, 60, 0.02f, {{20.0f, 1000, 0.15f}});
    for (std::size_t i = 0; i < prf.y.size(); ++i) {
        prf.ycalc[i] = plain.y[i] + 50.0f;
        prf.bgr[i] = 0.0f;
    }
    const Detected_Points top = Run(prf, "satellites");
    ASSERT_FALSE(w.Err_Search) << w.Err_Search_Mess;
    ASSERT_EQ(top.np, 1);
    EXPECT_NEAR(top.x[0], 33.0f, 0.02f);
    EXPECT_NEAR(top.y[0], 250.0f, 10.0f);
    EXPECT_NEAR(top.bgr[0], 0.0f, 1.0f);
}

// The detection commands on the recording kit, from a started program.
class Detection_Test : public Spectrel_Test {
  protected:
    void Load(const Diffraction_Pattern& d) {
        Start();
        s->config.Sep = "/";
        const int slot = ++s->store.nperfiles;
        s->store.Data(slot) = d;
        s->store.Data(slot).y_min = *std::min_element(d.y.begin(), d.y.end());
        s->store.Data(slot).y_max = *std::max_element(d.y.begin(), d.y.end());
        s->store.Data(slot).instrument = "XYSIGMA";
        s->store.Info(slot).file_name = "sample.dat";
        s->store.Info(slot).file_dir = (root_ / "data").string();
        s->store.Info(slot).profile_kind = "DATA";
        Plot_ReMake(kit, *s);
    }
    static LTCX_UI::Recording_Kit::Form_Step OK(int form, std::vector<LTCX_UI::Recording_Kit::Form_Edit> e = {}) {
        return {std::move(e), Press(form, 1)};
    }
    int Segments_Drawn(int n) const {
        int k = 0;
        for (const auto& c : kit.Calls_Named("Plot_Segments")) k += c == "Plot_Segments(" + std::to_string(n) + " segments)";
        return k;
    }
};

TEST_F(Detection_Test, ScriptedDetectionOverlayAndFreeFormatSave) {
    Load(Pattern(10, 60, 0.02f, Separate));
    Command(40096);  // peak detection on: sub-mode 2
    kit.form_steps = {OK(148, {{148, 1356, "0.03"}, {148, 1359, "4"}, {148, 1022, "1"}})};
    kit.calls.clear();
    Command(40092);
    EXPECT_TRUE(kit.form_steps.empty());
    const Search_Conditions& c = s->search_conditions;
    EXPECT_FLOAT_EQ(c.peak_threshold, 0.03f);
    EXPECT_EQ(c.iterations, 4);
    EXPECT_EQ(c.peak_type, 3);
    // The Mo wavelengths for the constant-wavelength fit.
    EXPECT_FLOAT_EQ(s->fit.Fit_Lambda[0], 0.70926f);
    EXPECT_FLOAT_EQ(s->fit.Fit_Lambda[1], 0.71354f);
    EXPECT_FLOAT_EQ(s->fit.Fit_Ka_Ratio, 0.5f);
    ASSERT_EQ(s->fit.Picked_Peak_Count, 5);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(s->fit.Picked_Peaks[i].position, Separate[i].x, 0.02f);
    EXPECT_TRUE(s->plot.Peaks_Detected);
    // The detected peaks drawn as the overlay of sub-mode 2.
    EXPECT_GE(Segments_Drawn(5), 1);
    // The search's list lies in the data folder; saving over it is asked.
    const fs::path list = root_ / "data" / "peak.aps";
    ASSERT_TRUE(fs::exists(list));
    const std::string searched = Read(list);
    kit.save_choices = {LTCX_UI::File_Choice{true, list.string()}};
    kit.box_answers = {LTCX_UI::Answer::No};
    Command(40010);
    EXPECT_TRUE(Box_Shown("Over Write this file?"));
    EXPECT_EQ(Read(list), searched);
    kit.save_choices = {LTCX_UI::File_Choice{true, list.string()}};
    kit.box_answers = {LTCX_UI::Answer::Yes};
    Command(40010);
    const std::string saved = Read(list);
    EXPECT_NE(saved, searched);
    EXPECT_EQ(saved.rfind("! Data file : " + (root_ / "data").string() + "/sample.dat\n", 0), 0u);
    EXPECT_NE(saved.find("! peak_position   peak_intensity    peak_background"), std::string::npos);
}

TEST_F(Detection_Test, AutoDetectionOfTheFitRangePreparesTheFitPeaks) {
    Load(Pattern(10, 60, 0.02f, Separate));
    s->store.Data(1).conversion[0] = 1.5406f;
    kit.form_steps = {OK(148)};
    Command(40194);
    EXPECT_TRUE(kit.form_steps.empty());
    const Fit_Selection& f = s->fit;
    // The range of the view with its two background points.
    EXPECT_EQ(f.Picked_Background_Count, 2);
    EXPECT_FLOAT_EQ(f.x_ini, float(s->plot.Plot_Limits.xmin));
    EXPECT_FLOAT_EQ(f.x_fin, float(s->plot.Plot_Limits.xmax));
    // Single peaks: both fit wavelengths are the profile's.
    EXPECT_FLOAT_EQ(f.Fit_Lambda[0], 1.5406f);
    EXPECT_FLOAT_EQ(f.Fit_Lambda[1], 1.5406f);
    ASSERT_EQ(f.Fit_Peak_Count, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(f.Fit_Peaks[i].position, Separate[i].x, 0.02f);
        // The measured width of the search's peak.
        EXPECT_NEAR(f.Fit_Peaks[i].shift_width, 0.15f, 0.03f) << i;
    }
}

TEST_F(Detection_Test, CancelFailuresBackgroundAndTheTableLimit) {
    Load(Pattern(10, 60, 0.02f, Separate));
    // Leaving the dialog changes nothing and shows nothing.
    const std::size_t boxes = Boxes().size();
    kit.form_steps = {{{}, Press(148, 2)}};
    Command(40092);
    EXPECT_EQ(Boxes().size(), boxes);
    EXPECT_EQ(s->fit.Picked_Peak_Count, 0);
    // Satellites of a data file: refused with the search's message.
    kit.form_steps = {OK(148)};
    Command(40180);
    EXPECT_TRUE(Box_Shown("no calculated curve"));
    // Background detection through dialog 149.
    kit.form_steps = {OK(149, {{149, 1358, "0.04"}})};
    Command(40159);
    EXPECT_FLOAT_EQ(s->search_conditions.bkg_threshold, 0.04f);
    EXPECT_GE(s->fit.Picked_Background_Count, 2);
    for (int i = 1; i < s->fit.Picked_Background_Count; ++i)
        EXPECT_GT(s->fit.Fit_Background[i].x, s->fit.Fit_Background[i - 1].x);
    EXPECT_TRUE(fs::exists(root_ / "data" / "background.xy"));
    // Thinning: peaks closer than three steps go to the first of them.
    s->store.Data(1).step = 3.0f;  // as if the step were much coarser
    kit.form_steps = {OK(148)};
    Command(40092);
    // 15 kept; 22.5 within 9 of it; 31 and 44 kept; 52 within 9 of 44.
    ASSERT_EQ(s->fit.Picked_Peak_Count, 3);
    EXPECT_NEAR(s->fit.Picked_Peaks[2].position, 44.0f, 0.02f);
    // More peaks than the table holds: the first 400, with the message.
    std::vector<Peak> many;
    for (int k = 0; k < 450; ++k) many.push_back({10.5f + 0.1f * float(k), 500.0f, 0.02f});
    Load(Pattern(10, 56, 0.005f, many, false));
    kit.form_steps = {OK(148)};
    Command(40092);
    EXPECT_TRUE(Box_Shown("Maximum number of peaks reached!"));
    EXPECT_EQ(s->fit.Picked_Peak_Count, 400);
    EXPECT_NEAR(s->fit.Picked_Peaks[399].position, 10.5f + 39.9f, 0.01f);
}

}  // namespace
}  // namespace Spectrel2006::Testing
