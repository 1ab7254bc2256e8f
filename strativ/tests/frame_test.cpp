// The run frame end to end: command line, data.sfc, names, listing, the
// readers, the engine, and the simulated powder pattern.
#include <gtest/gtest.h>

#include <functional>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "math/fixed_text.hpp"
#include "messages_console/messages_console.hpp"
#include "strativ_test_support.hpp"
#include "math/tests/process_scratch.hpp"

using namespace Strativ_Test;
namespace fs = std::filesystem;
namespace MC = LTCX_Messages_Console;

namespace {

struct Run_Dir {
    fs::path dir;
    std::ostringstream out;
    std::istringstream in;
    MC::Console_Streams saved = MC::Console();
    std::string korvel;
    bool had_korvel = false;
    explicit Run_Dir(std::string input = "") : in(std::move(input)) {
        dir = LTCX_Testing::Process_Scratch() / ("strativ_frame_" + std::to_string(std::rand()));
        fs::create_directories(dir);
        MC::Console() = {&out, &in, true};
        if (const char* k = std::getenv("KORVEL")) had_korvel = true, korvel = k;
        const std::string data = fs::path(Sfc_Data_Path()).parent_path().string();
        ::setenv("KORVEL", data.c_str(), 1);
    }
    ~Run_Dir() {
        MC::Console() = saved;
        if (had_korvel)
            ::setenv("KORVEL", korvel.c_str(), 1);
        else
            ::unsetenv("KORVEL");
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string Put(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
    int Run(std::vector<std::string> args) { return Strativ::STRATIV_MAIN(args); }
    bool Has(const std::string& name) const { return fs::exists(dir / name); }
    std::string Text(const std::string& name) const { return Read_Text((dir / name).string()); }
};

}  // namespace

TEST(RunFrame, ASimulationRunsFromTheModelFileToThePowderPattern) {
    Run_Dir r;
    const std::string input = r.Put("clay.stvx", Clay());
    EXPECT_EQ(r.Run({"--no-wait", input}), 0);
    const std::string out = r.out.str();
    EXPECT_NE(out.find(" => Structure input file read in\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" => Scattering factor data read in.\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" => Writing the calculated Powder Pattern file: " + (r.dir / "clay_1.dat").string() +
                       "\n => STRATIV ended normally....\n => Total CPU-time: "),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("Press <Enter>"), std::string::npos);  // --no-wait: no prompt
    ASSERT_TRUE(r.Has("clay_1.out"));
    const std::string listing = r.Text("clay_1.out");
    EXPECT_EQ(listing.rfind(" ______________________________________________________\n", 0), 0u);
    EXPECT_NE(listing.find(" => STRATIV ended normally....\n"), std::string::npos);
    EXPECT_NE(listing.find(" => Total CPU-time: "), std::string::npos);

    // The pattern read back: its name, the range line, then the counts of
    // 5 to 80 degrees in steps of 0.02, eight to a line of 14 columns each.
    ASSERT_TRUE(r.Has("clay_1.dat"));
    const std::vector<std::string> dat = Lines(r.Text("clay_1.dat"));
    ASSERT_GE(dat.size(), 3u);
    EXPECT_EQ(dat[0], "! " + (r.dir / "clay_1.dat").string());
    EXPECT_EQ(dat[1], "      5.0000      0.0200     80.0000");
    std::vector<double> counts;
    for (std::size_t i = 2; i < dat.size(); ++i) {
        const std::string& line = dat[i];
        ASSERT_EQ(line.size() % 14, 0u) << line;
        ASSERT_LE(line.size(), 8u * 14u);
        if (i + 1 < dat.size()) {
            EXPECT_EQ(line.size(), 8u * 14u);
        }
        for (std::size_t c = 0; c < line.size(); c += 14) counts.push_back(std::stod(line.substr(c, 14)));
    }
    ASSERT_EQ(counts.size(), 3751u);
    // The 00l reflections of the 6.70 A layer period (001 at 13.20, 002 at
    // 26.59 degrees) stand far above the pattern below each of them.
    auto highest = [&](double from, double to) {
        double top = 0.0;
        for (std::size_t i = std::size_t(std::lround((from - 5.0) / 0.02));
             i <= std::size_t(std::lround((to - 5.0) / 0.02)); ++i)
            top = std::max(top, counts[i]);
        return top;
    };
    EXPECT_GT(highest(13.0, 13.5), 10.0 * std::max(highest(7.0, 11.0), 1.0));
    EXPECT_GT(highest(26.4, 26.9), 5.0 * std::max(highest(22.5, 24.5), 1.0));
}

// Counts beyond an integer would be written as the largest one everywhere;
// a background level of 1e6 is written whole in the listing.
TEST(RunFrame, SimulatedCountsBeyondAnIntegerEndTheRun) {
    Run_Dir r;
    const std::string input = r.Put("clay.stvx", Edit(Clay(), "POWDER 5.0 80.0 0.02", "POWDER 5.0 80.0 0.02 SCALEF 1e15"));
    EXPECT_EQ(r.Run({"--no-wait", input}), 1);
    EXPECT_NE(r.out.str().find(" => ERROR: the simulated counts reach "), std::string::npos) << r.out.str();
    EXPECT_NE(r.out.str().find("below 2147483647 (" + input + ", line 43)"), std::string::npos) << r.out.str();
    EXPECT_FALSE(r.Has("clay_1.dat"));
    // The name found for a .kvw after the failure (files replaced) cleared
    // it: "STRATIV ended normally" and exit 0.
    Run_Dir k;
    const std::string kvw = k.Put("clay.stvx", Edit(Edit(Clay(), "POWDER 5.0 80.0 0.02", "REPLACE_FILES\nPOWDER 5.0 80.0 0.02 SCALEF 1e15"),
                                                    "NLAYERS 2\n", "NLAYERS 2\nKVW_CMD SEQ 2 1 2\n"));
    EXPECT_EQ(k.Run({"--no-wait", kvw}), 1) << k.out.str();
    EXPECT_NE(k.out.str().find(" => ERROR: the simulated counts reach "), std::string::npos) << k.out.str();
    EXPECT_NE(k.out.str().find(" => STRATIV was terminated abnormally!"), std::string::npos) << k.out.str();
    EXPECT_EQ(k.out.str().find("ended normally"), std::string::npos) << k.out.str();
    Run_Dir s;
    const std::string bright = s.Put("clay.stvx", Edit(Clay(), "POWDER 5.0 80.0 0.02", "POWDER 5.0 80.0 0.02 BCKG_LEVEL 1e6"));
    EXPECT_EQ(s.Run({"--no-wait", bright}), 0) << s.out.str();
    EXPECT_NE(s.Text("clay_1.out").find("   Bckg_Level  1000000.0000\n"), std::string::npos);
    EXPECT_EQ(s.Text("clay_1.out").find("***"), std::string::npos);
}

TEST(RunFrame, AModelTheSetUpRefusesEndsBeforeThePattern) {
    Run_Dir r;
    // C12 of 0.5 against C11 = C22 = 0.01: a damping that would grow.
    const std::string input =
        r.Put("bad.stvx", Edit(Clay(), "FW 0.01 0.01 0.0 0.0 0.0 0.0", "FW 0.01 0.01 0.0 0.5 0.0 0.0"));
    EXPECT_EQ(r.Run({"--no-wait", input}), 1);
    const std::string out = r.out.str();
    EXPECT_NE(out.find(" ERROR: Non-physical interlayer uncertainty factor C12\n"
                       "        for stacking from layer  2 to  1\n"
                       "        It is too large relative to C11 and C22 (" + input + ", line 37)\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" => STRATIV was terminated abnormally!"), std::string::npos);
    EXPECT_FALSE(r.Has("bad_1.dat"));
    // u, v, w whose width is complex at high angles: their line, for a
    // powder pattern and for a streak. (v tan + w < 0 from tan 0.25 on.)
    for (const char* job : {"POWDER 5.0 80.0 0.02", "STREAK 1 1 0 0.0 5.0 0.01"}) {
        Run_Dir s;
        const std::string complex = s.Put(
            "uvw.stvx", Edit(Edit(Clay(), "PSEUDO-VOIGT 0.1 -0.036 0.009", "PSEUDO-VOIGT 0.0 -0.036 0.009"),
                             "POWDER 5.0 80.0 0.02", job));
        EXPECT_EQ(s.Run({"--no-wait", complex}), 1) << job;
        EXPECT_NE(s.out.str().find("   u, v, w parameters are illegal. (" + complex + ", line 10)\n"), std::string::npos)
            << job << s.out.str();
    }
}

// A value that does not read gives way to its default, and the line is
// named so that nothing is dropped in silence.
TEST(RunFrame, DefaultedValuesNameTheirLine) {
    struct Case {
        const char *from, *to, *said;
    } cases[] = {
        {"POWDER 5.0 80.0 0.02", "POWDER 5.0 80.0 0.02 SCALEF x2",
         " => The SCALEF value does not read: the scale factor is 1 ("},
        {"POWDER 5.0 80.0 0.02", "POWDER 5.0 80.0 0.02 BCKG_LEVEL high",
         " => The BCKG_LEVEL value does not read: the level is 100 ("},
        {"SYMM 6/MMM 1.0", "SYMM 6/MMM one", " => The tolerance of the SYMM instruction does not read: 1 % is used ("},
    };
    for (const Case& c : cases) {
        Run_Dir r;
        const std::string input = r.Put("d.stvx", Edit(Clay(), c.from, c.to));
        EXPECT_EQ(r.Run({"--no-wait", input}), 0) << r.out.str();
        EXPECT_NE(r.out.str().find(c.said), std::string::npos) << r.out.str();
        EXPECT_NE(r.out.str().find("d.stvx, line "), std::string::npos) << r.out.str();
    }
}

TEST(RunFrame, UnknownSymmetryIsFoundFirst) {
    Run_Dir r;
    const std::string input = r.Put("u.stvx", Edit(Clay(), "SYMM 6/MMM 1.0", "SYMM UNKNOWN 2"));
    EXPECT_EQ(r.Run({"--no-wait", input}), 0);
    EXPECT_NE(r.out.str().find(" => Diffraction point symmetry is "), std::string::npos) << r.out.str();
}

TEST(RunFrame, AnInputErrorEndsWithTheBannerOnlyListing) {
    Run_Dir r;
    const std::string input = r.Put("bad.stvx", Edit(Clay(), "NLAYERS 2", "NLAYERS 0"));
    EXPECT_EQ(r.Run({"--no-wait", input}), 1);
    EXPECT_NE(r.out.str().find(" => ERROR in " + input +
                               ": ERROR reading number of layer types. It can not be zero. (" + input + ", line 16)\n"),
              std::string::npos)
        << r.out.str();
    const std::string listing = r.Text("bad_1.out");
    EXPECT_EQ(listing.find("=>"), std::string::npos);  // the banner only
    EXPECT_GT(listing.size(), 500u);
}

namespace {

// The values of a streak file (after its five header lines and its range).
std::vector<double> Streak_Values(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    for (int k = 0; k < 6; ++k) std::getline(in, line);
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    return v;
}

}  // namespace

// UNBROADEN and LOGARITHM on a streak, checked by identities between runs:
// the unbroadened values do not depend on the instrument (the broadened do),
// and a logarithmic file holds log10(I) + 20 of the linear file's I / 1e5.
TEST(RunFrame, StreakUnbroadenedAndLogarithmicValues) {
    const std::string streak = "SIMULATION\nSTREAK 1 1 0 0.05 2.95 0.01";
    const std::string wide = "PSEUDO-VOIGT 0.3 -0.036 0.009 0.0 5000.0 5000.0 TRIM";
    auto run = [&](const std::string& extra, bool wide_profile) {
        Run_Dir r;
        std::string text = Edit(Clay(), "SIMULATION\nPOWDER 5.0 80.0 0.02", streak + extra);
        if (wide_profile) text = Edit(text, "PSEUDO-VOIGT 0.1 -0.036 0.009 0.0 5000.0 5000.0 TRIM", wide);
        const std::string input = r.Put("s.stvx", text);
        EXPECT_EQ(r.Run({"--no-wait", input}), 0) << extra << r.out.str();
        return Streak_Values(r.Text("s_1.dat"));
    };
    const std::vector<double> plain = run("", false), plain_wide = run("", true);
    const std::vector<double> raw = run("\nUNBROADEN", false), raw_wide = run("\nUNBROADEN", true);
    const std::vector<double> log_plain = run("\nLOGARITHM", false);
    const std::vector<double> log_raw = run("\nlogarithm\n  Unbroaden", false);
    for (const auto* v : {&plain, &plain_wide, &raw, &raw_wide, &log_plain, &log_raw}) ASSERT_EQ(v->size(), 291u);
    EXPECT_EQ(raw, raw_wide);
    double broadening = 0.0, profile = 0.0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        broadening = std::max(broadening, std::abs(plain[i] - raw[i]) / raw[i]);
        profile = std::max(profile, std::abs(plain[i] - plain_wide[i]) / plain[i]);
        // Five decimals of the logarithm: 1.2e-5 relative, plus the linear file's own rounding.
        EXPECT_NEAR(1e5 * std::pow(10.0, log_raw[i] - 20.0), raw[i], 2e-5 * raw[i] + 1e-5) << i;
        EXPECT_NEAR(1e5 * std::pow(10.0, log_plain[i] - 20.0), plain[i], 2e-5 * plain[i] + 1e-5) << i;
    }
    EXPECT_GT(broadening, 0.05);
    EXPECT_GT(profile, 0.01);
}

// A streak that runs past the Ewald sphere (2theta 180) cannot be broadened:
// the run fails and writes no streak file; unbroadened it is written.
TEST(RunFrame, AStreakPastTheEwaldLimitIsWrittenUnbroadenedOnly) {
    for (const bool unbroaden : {false, true}) {
        Run_Dir r;
        const std::string input = r.Put(
            "s.stvx", Edit(Clay(), "SIMULATION\nPOWDER 5.0 80.0 0.02",
                           std::string("SIMULATION\nSTREAK 1 1 0 0.05 9.0 0.05") + (unbroaden ? "\nUNBROADEN" : "")));
        const int rc = r.Run({"--no-wait", input});
        const bool complex = r.out.str().find("pseudo-Voigt spread function is complex") != std::string::npos;
        EXPECT_EQ(complex, !unbroaden) << r.out.str();
        EXPECT_EQ(rc, unbroaden ? 0 : 1) << r.out.str();
        EXPECT_EQ(r.Has("s_1.dat"), unbroaden);
        if (unbroaden) {
            EXPECT_EQ(Streak_Values(r.Text("s_1.dat")).size(), 180u);
        }
    }
}

TEST(RunFrame, NamesOfTheOutputs) {
    {
        Run_Dir r;
        r.Put("my_1.out", "an earlier listing");
        const std::string input = r.Put("my_new.stvx", Clay());
        EXPECT_EQ(r.Run({"--no-wait", input}), 0);
        EXPECT_TRUE(r.Has("my_2.out"));
        EXPECT_EQ(r.Text("my_1.out"), "an earlier listing");
    }
    {
        Run_Dir r;
        const std::string input =
            r.Put("my_new.stvx", Edit(Clay(), "SIMULATION", "SIMULATION\nREPLACE_FILES"));
        r.Put("my.out", "replaced");
        EXPECT_EQ(r.Run({"--no-wait", input}), 0);
        EXPECT_NE(r.Text("my.out"), "replaced");
    }
    {
        Run_Dir r;
        // The code keeps the points of its name: a.b.stvx and a.c.stvx are two jobs.
        const std::string input = r.Put("a.b.stvx", Clay());
        EXPECT_EQ(r.Run({"--no-wait", input}), 0);
        EXPECT_TRUE(r.Has("a.b_1.out"));
    }
}

TEST(RunFrame, CommandLineAndStartFailures) {
    {
        Run_Dir r;
        EXPECT_EQ(r.Run({"--no-wait", "--bogus"}), 2);
        EXPECT_EQ(r.Run({"--no-wait", "a", "b", "c", "d"}), 2);
        EXPECT_EQ(r.Run({"--no-wait", "model.cif"}), 2);  // a CIF file needs the layer count and thickness
        EXPECT_EQ(r.Run({"--no-wait", "model.cif", "2", "thick"}), 2);
        EXPECT_NE(r.out.str().find("Usage: strativ"), std::string::npos);
        EXPECT_EQ(r.Run({"--help"}), 0);
    }
    {
        Run_Dir r;
        EXPECT_EQ(r.Run({"--no-wait", (r.dir / "model.cif").string(), "2", "3.35"}), 1);
        EXPECT_NE(r.out.str().find("model.cif: the file cannot be opened"), std::string::npos);
    }
    {
        Run_Dir r;
        ::setenv("KORVEL", (r.dir / "nowhere").string().c_str(), 1);
        const std::string input = r.Put("clay.stvx", Clay());
        EXPECT_EQ(r.Run({"--no-wait", input}), 1);
        EXPECT_NE(r.out.str().find(" => ERROR: the scattering factor file " +
                                   (r.dir / "nowhere" / "data.sfc").string() + " does not exist"),
                  std::string::npos)
            << r.out.str();
        EXPECT_FALSE(r.Has("clay_1.out"));
    }
    {
        Run_Dir r;  // a folder ending in its separator gets no second one; no KORVEL: the current folder
        const std::string input = r.Put("clay.stvx", Clay());
        ::setenv("KORVEL", (r.dir.string() + "/").c_str(), 1);
        EXPECT_EQ(r.Run({"--no-wait", input}), 1);
        EXPECT_NE(r.out.str().find("file " + r.dir.string() + "/data.sfc does not exist"), std::string::npos);
        ::unsetenv("KORVEL");
        // Without the variable and without a data.sfc of the current
        // folder, the one of the build's data folder is read (the test
        // program is built under it): the run no longer stops.
        if (!fs::exists("data.sfc")) {
            EXPECT_EQ(r.Run({"--no-wait", input}), 0) << r.out.str();
            EXPECT_EQ(r.out.str().find("file data.sfc does not exist"), std::string::npos);
        }
    }
    {
        Run_Dir r;  // the name typed at the prompt
        const std::string input = r.Put("typed.stvx", Clay());
        r.in.str("  " + input + "\n");
        EXPECT_EQ(r.Run({"--no-wait"}), 0);
        EXPECT_NE(r.out.str().find(" => Enter the complete name of the structure input file: "),
                  std::string::npos);
        EXPECT_TRUE(r.Has("typed_1.out"));
    }
}

TEST(RunFrame, ARefinementReadsItsObservedPatternFirst) {
    Run_Dir r;
    r.Put("obs.dat", "observed pattern\n5.0 10 3\n5.1 20 4\n5.2 30 5\n5.3 40 6\n5.4 50 7\n");
    r.Put("nothing.bgr", "5.0 1.0\n5.4 1.0\n");
    const std::string input =
        r.Put("fit.stvx", Edit(Clay(), "SIMULATION\nPOWDER 5.0 80.0 0.02\n",
                               "LMA\nCORRMAX 50\nMAXFUN 20\nTOL 0.0001\nNPRINT 1\nEXPERIMENTAL\nFILE " +
                                   (r.dir / "obs.dat").string() + " 2.0 11.0\nFFORMAT XYSIGMA\nBGRINTER " +
                                   (r.dir / "nothing.bgr").string() + "\n"));
    auto job = std::make_unique<Strativ::Strativ_Job>();
    EXPECT_EQ(Strativ::STRATIV_MAIN(std::vector<std::string>{"--no-wait", input}, job.get()), 0);
    const std::string out = r.out.str();
    EXPECT_NE(out.find(" => Reading Pattern file=" + (r.dir / "obs.dat").string()), std::string::npos) << out;
    EXPECT_NE(out.find(" => Reading Background file="), std::string::npos);
    EXPECT_NE(out.find(" => Iteration    0   R-Factor = "), std::string::npos) << out;
    // No POWDER range: the observed pattern's range.
    const Strativ::Calc_Settings& c = job->calc;
    EXPECT_EQ(job->data.observed_pattern.npts, 5);
    EXPECT_EQ(c.n_points, 5);
    EXPECT_FLOAT_EQ(c.thmin_sp, 5.0f);
    EXPECT_FLOAT_EQ(c.thmax_sp, 5.4f);
    EXPECT_NEAR(c.d_theta, 0.05 * 0.017453292519943295, 1e-8);
    // One free parameter, the scale factor, moved by the fit from its 2.0.
    EXPECT_EQ(job->tables.n_free, 1);
    EXPECT_EQ(c.lsq_conditions.nfree, 1);
    EXPECT_EQ(c.lsq_state.np, 1);
    EXPECT_NE(c.lsq_state.pv[0], 2.0f);
    EXPECT_EQ(c.lsq_state.code[0], 1);
    EXPECT_EQ(job->refine.refine_structure, 0);
}

// A MAXFUN below five calls per free parameter is raised by the fit: said
// on the screen and in the listing with the count the fit was allowed; a
// count above it is used as given, nothing said.
TEST(RunFrame, RaisedCountOfFunctionCallsIsSaid) {
    for (const int maxfun : {2, 20}) {
        SCOPED_TRACE(maxfun);
        Run_Dir r;
        r.Put("obs.dat", "observed pattern\n5.0 10 3\n5.1 20 4\n5.2 30 5\n5.3 40 6\n5.4 50 7\n");
        r.Put("nothing.bgr", "5.0 1.0\n5.4 1.0\n");
        const std::string input = r.Put(
            "fit.stvx", Edit(Clay(), "SIMULATION\nPOWDER 5.0 80.0 0.02\n",
                             "LMA\nCORRMAX 50\nMAXFUN " + std::to_string(maxfun) +
                                 "\nTOL 0.0001\nNPRINT 1\nEXPERIMENTAL\nFILE " + (r.dir / "obs.dat").string() +
                                 " 2.0 11.0\nFFORMAT XYSIGMA\nBGRINTER " + (r.dir / "nothing.bgr").string() + "\n"));
        auto job = std::make_unique<Strativ::Strativ_Job>();
        EXPECT_EQ(Strativ::STRATIV_MAIN(std::vector<std::string>{"--no-wait", input}, job.get()), 0);
        const std::string out = r.out.str();
        const int used = job->calc.lsq_conditions.maxfun;
        const std::string said = " => MAXFUN 2 is below 5 times the 1 free parameters: the fit was allowed " +
                                 std::to_string(used) + " function calls";
        if (maxfun == 20) {
            EXPECT_EQ(used, 20);
            EXPECT_EQ(out.find("is below 5 times"), std::string::npos) << out;
            continue;
        }
        EXPECT_GE(used, 5);
        EXPECT_NE(out.find(said), std::string::npos) << out;
        EXPECT_NE(r.Text("fit_1.out").find(said), std::string::npos);
    }
}

// A file the refinement names that is missing, or that does not read, ends
// the run before any fit: its whole path named, exit 1, no profile and no
// new input file written.
TEST(RunFrame, AMissingOrDamagedFileOfTheRefinementEndsTheRun) {
    const std::string obs = "observed pattern\n5.0 10 3\n5.1 20 4\n5.2 30 5\n5.3 40 6\n5.4 50 7\n";
    struct Case {
        std::string experimental;
        std::vector<std::pair<std::string, std::string>> files;
        std::string message;  // after the run folder's path
    };
    const std::vector<Case> cases = {
        {"FILE obs.dat 2.0 11.0\nFFORMAT XYSIGMA\nBGRCHEB 1\n10\n0\n", {},
         "obs.dat (fit.stvx, line 49) does not exist"},
        {"FILE obs.dat 2.0 11.0\nFFORMAT XYSIGMA\nBGRINTER sub/../none.bgr\n", {{"obs.dat", obs}},
         "none.bgr (fit.stvx, line 51) does not exist"},
        {"EXPSTREAK 2 1.0 0.0\ns1.dat 1 0\ns2.dat 1 1\nFFORMAT XYSIGMA\nBGRCHEB 1\n10\n0\n", {{"s1.dat", obs}},
         "s2.dat (fit.stvx, line 51) does not exist"},
        {"FILE obs.dat 2.0 11.0\nFFORMAT XYSIGMA\nBGRCHEB 1\n10\n0\n",
         {{"obs.dat", "observed pattern\n5.0 10 3\n5.1 twenty 4\n5.2 30 5\n"}}, "obs.dat (fit.stvx, line 49) cannot be read"},
    };
    for (const Case& c : cases) {
        Run_Dir r;
        for (const auto& [name, text] : c.files) r.Put(name, text);
        r.Put("fit.stvx", Edit(Clay(), "SIMULATION\nPOWDER 5.0 80.0 0.02\n",
                               "LMA\nCORRMAX 50\nMAXFUN 20\nTOL 0.0001\nNPRINT 1\nREPLACE_FILES\nEXPERIMENTAL\n" +
                                   c.experimental));
        r.Put("fit.prf", "the user's profile\n");
        const fs::path here = fs::current_path();
        fs::current_path(r.dir);
        const int code = r.Run({"--no-wait", "fit.stvx"});
        fs::current_path(here);
        const std::string out = r.out.str();
        EXPECT_EQ(code, 1) << c.message << out;
        const std::string whole = c.message.find("cannot be read") != std::string::npos ? std::string() : r.dir.string() + "/";
        EXPECT_NE(out.find(" => ERROR: the "), std::string::npos) << out;
        EXPECT_NE(out.find(whole + c.message), std::string::npos) << out;
        EXPECT_EQ(out.find("Iteration"), std::string::npos) << out;
        EXPECT_NE(out.find(" => STRATIV was terminated abnormally!"), std::string::npos) << out;
        EXPECT_EQ(r.Text("fit.prf"), "the user's profile\n") << c.message;
        EXPECT_FALSE(r.Has("fit_new.stvx")) << c.message;
    }
}

// A fit needs more points than refined parameters outside the excluded
// regions: with none left R was NaN, with as many chi2 divided by 0.
TEST(RunFrame, AFitWithoutFreedomIsRefused) {
    struct Case {
        const char* excluded;
        const char* points;
        const char* codes;  // of the cell line
        const char* message;
    };
    const char* three = "5.0 10 3\n5.1 20 4\n5.2 30 5\n";
    const Case cases[] = {
        {"EXCLUDED_REGIONS 1\n1e-45 42\n", three, "0.00 0.00 21.0 0.00",
         " => ERROR: 0 observed points outside the excluded regions (FIT, line 48) for 1 refined parameters\n"},
        {"EXCLUDED_REGIONS 1\n5.05 5.25\n", three, "0.00 0.00 21.0 0.00",
         " => ERROR: 1 observed points outside the excluded regions (FIT, line 48) for 1 refined parameters\n"},
        {"", "5.0 10 3\n5.1 20 4\n", "0.00 0.00 21.0 31.0",
         " => ERROR: 2 observed points outside the excluded regions for 2 refined parameters\n"},
    };
    for (const Case& c : cases) {
        Run_Dir r;
        r.Put("obs.dat", std::string("observed pattern\n") + c.points);
        const std::string input = r.Put(
            "fit.stvx", Edit(Edit(Clay(), "SIMULATION\nPOWDER 5.0 80.0 0.02\n",
                                  "LMA\nCORRMAX 50\nMAXFUN 20\nTOL 0.0001\nNPRINT 1\nEXPERIMENTAL\n" +
                                      std::string(c.excluded) + "FILE " + (r.dir / "obs.dat").string() +
                                      " 2.0 0.0\nFFORMAT XYSIGMA\nBGRCHEB 1\n10\n0\n"),
                             "   0.00 0.00 0.00 0.00\nSYMM", std::string("   ") + c.codes + "\nSYMM"));
        EXPECT_EQ(r.Run({"--no-wait", input}), 1) << c.excluded;
        std::string message = c.message;
        if (const std::size_t at = message.find("FIT"); at != std::string::npos) message.replace(at, 3, input);
        EXPECT_NE(r.out.str().find(message), std::string::npos) << r.out.str();
    }
}

TEST(RunFrame, NothingRefinedIsAWarningOnly) {
    Run_Dir r;
    // Three points for the two refined parameters: one degree of freedom.
    r.Put("obs.dat", "observed pattern\n5.0 10 3\n5.1 20 4\n5.2 30 5\n");
    const std::string input =
        r.Put("fit.stvx",
              Edit(Edit(Clay(), "SIMULATION\nPOWDER 5.0 80.0 0.02\n",
                        "LMA\nCORRMAX 50\nMAXFUN 20\nTOL 0.0001\nNPRINT 1\nEXPERIMENTAL\nFILE " +
                            (r.dir / "obs.dat").string() + " 2.0 0.0\nFFORMAT XYSIGMA\nBGRCHEB 1\n10\n0\n"),
                   "   0.00 0.00 0.00 0.00\nSYMM", "   0.00 0.00 21.0 31.0\nSYMM"));
    auto job = std::make_unique<Strativ::Strativ_Job>();
    EXPECT_EQ(Strativ::STRATIV_MAIN(std::vector<std::string>{"--no-wait", input}, job.get()), 0);
    EXPECT_EQ(r.out.str().find("No parameters are being refined"), std::string::npos);
    EXPECT_EQ(job->refine.refine_cell, 1);
    EXPECT_EQ(job->refine.refine_structure, 1);
    EXPECT_EQ(job->refine.refine_transitions, 0);
    Run_Dir s;
    s.Put("obs.dat", "observed pattern\n5.0 10 3\n5.1 20 4\n");
    const std::string fixed = s.Put(
        "fit.stvx", Edit(Clay(), "SIMULATION\nPOWDER 5.0 80.0 0.02\n",
                         "LMA\nCORRMAX 50\nMAXFUN 20\nTOL 0.0001\nNPRINT 1\nEXPERIMENTAL\nFILE " +
                             (s.dir / "obs.dat").string() + " 2.0 0.0\nFFORMAT XYSIGMA\nBGRCHEB 1\n10\n0\n"));
    EXPECT_EQ(s.Run({"--no-wait", fixed}), 0);
    EXPECT_NE(s.out.str().find(" => WARNING: No parameters are being refined!\n"), std::string::npos);
    EXPECT_NE(s.out.str().find(" => Writing the STVX file: "), std::string::npos);
}

namespace {

// A powder pattern of the engine with known scale, one transition
// probability, one stacking-vector component, u, v, w and a constant
// Chebyshev background, with fixed-seed counting noise; the refinement from
// shifted values.
struct Simulated_Fit {
    Run_Dir r;
    float scale = 0, background = 200.0f;
    std::string observed;
    Simulated_Fit() {
        const std::string sim = r.Put("sim.stvx", Edit(Clay(), "POWDER 5.0 80.0 0.02\n", "POWDER 20.0 60.0 0.05\n"));
        auto job = std::make_unique<Strativ::Strativ_Job>();
        EXPECT_EQ(Strativ::STRATIV_MAIN(std::vector<std::string>{"--no-wait", sim}, job.get()), 0);
        const int n = job->calc.n_points;
        const auto& broad = job->engine.broad_spectrum;
        double top = 0.0;
        for (int i = 0; i < n; ++i) top = std::max(top, broad[std::size_t(i)]);
        scale = float(20000.0 / top);
        std::mt19937 gen(17);
        std::ostringstream text;
        text << "simulated pattern\n";
        for (int i = 0; i < n; ++i) {
            const double mean = background + scale * broad[std::size_t(i)];
            const double y = mean + std::normal_distribution<double>(0.0, std::sqrt(mean))(gen);
            text << 20.0 + 0.05 * i << ' ' << y << ' ' << std::sqrt(mean) << '\n';
        }
        observed = r.Put("obs.dat", text.str());
    }
    // The refinement input: start values and codes of the refined items.
    std::string Input(const std::string& lt11, const std::string& pv, float scale_start, float bgr_start) const {
        std::string t = Clay();
        t = Edit(t, "PSEUDO-VOIGT 0.1 -0.036 0.009 0.0 5000.0 5000.0 TRIM\n   0.00 0.00 0.00 0.00 0.00 0.00\n", pv);
        t = Edit(t, "LT 0.7 0 0 1\n   0.00 0.00 0.00 0.00\nLT 0.3 1/3 2/3 1\n   0.00 0.00 0.00 0.00\n", lt11);
        std::ostringstream e;
        e << "LMA\nCORRMAX 50\nMAXFUN 60\nTOL 0.00001\nNPRINT 1\nEXPERIMENTAL\nFILE " << observed << ' '
          << scale_start << " 11.00\nFFORMAT XYSIGMA\nBGRCHEB 1\n" << bgr_start << "\n71.00\n";
        return Edit(t, "SIMULATION\nPOWDER 5.0 80.0 0.02\n", e.str());
    }
};

}  // namespace

TEST(Refinement, ASimulatedPowderPatternRefinesBackToItsValues) {
    Simulated_Fit f;
    ASSERT_GT(f.scale, 0.0f);
    const std::string input = f.r.Put(
        "fit.stvx", f.Input("LT 0.66 0 0 1.004\n   21.00 0.00 0.00 31.00\nLT 0.34 1/3 2/3 1\n   -21.00 0.00 0.00 0.00\n",
                            "PSEUDO-VOIGT 0.13 -0.045 0.012 0.0 5000.0 5000.0 TRIM\n   41.00 51.00 61.00 0.00 0.00 0.00\n",
                            f.scale * 1.15f, f.background * 0.8f));
    auto job = std::make_unique<Strativ::Strativ_Job>();
    Strativ::STRATIV_MAIN(std::vector<std::string>{"--no-wait", input}, job.get());
    const std::string out = f.r.out.str();
    ASSERT_NE(out.find(" => Iteration "), std::string::npos) << out;
    // The refined items by name: value and sigma of its refinement number.
    const auto& st = job->calc.lsq_state;
    ASSERT_EQ(job->tables.n_free, 7);
    const std::map<std::string, float> truth = {{"Scale_Factor", f.scale}, {"alpha0101", 0.7f}, {"alpha0102", 0.3f},
                                                {"tz0101", 1.0f},          {"U", 0.1f},         {"V", -0.036f},
                                                {"W", 0.009f},             {"ChebCoeff_01", f.background}};
    std::set<std::string> seen;
    for (int k = 0; k < job->input.n_refined; ++k) {
        const std::string name(LTCX_Text::Trimmed(job->tables.ref_name[std::size_t(k)]));
        const int p = job->input.ref_number[std::size_t(k)] - 1;
        const float sigma = st.spv[std::size_t(p)] * std::fabs(job->input.ref_multiplier[std::size_t(k)]);
        ASSERT_TRUE(truth.count(name)) << name;
        seen.insert(name);
        EXPECT_GT(sigma, 0.0f) << name;
        EXPECT_NEAR(job->input.ref_value[std::size_t(k)], truth.at(name), 3.0f * sigma) << name << "\n" << out;
    }
    EXPECT_EQ(seen.size(), truth.size());

    // The profile file: tab-separated columns, one row per observed point.
    const std::string prf = Read_Text((f.r.dir / "fit_1.prf").string());
    ASSERT_FALSE(prf.empty()) << out;
    std::istringstream lines(prf);
    std::string line;
    int rows = 0;
    bool data = false;
    while (std::getline(lines, line)) {
        if (line.rfind(" 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg", 0) == 0) {
            data = true;
            continue;
        }
        if (!data) continue;
        std::istringstream cols(line);
        std::vector<double> v;
        for (std::string c; std::getline(cols, c, '\t');) v.push_back(std::stod(c));
        ASSERT_EQ(v.size(), 5u) << line;
        EXPECT_NEAR(v[0], 20.0 + 0.05 * rows, 1e-3);
        ++rows;
    }
    EXPECT_EQ(rows, job->data.observed_pattern.npts);
    // The new input file holds the refined values and reads back.
    Read_Job again(Read_Text((f.r.dir / "fit_new.stvx").string()));
    ASSERT_TRUE(again.ok) << again->error_message;
    EXPECT_EQ(again->input.n_refined, job->input.n_refined);
    Strativ::TRANSFER_INPUT_TO_MODEL(*again);
    EXPECT_NEAR(again->model.alpha_ij[0][0], job->model.alpha_ij[0][0], 1e-6);
    EXPECT_NEAR(again->model.u, job->model.u, 1e-6);
    EXPECT_NEAR(again->input.cheb_coeff[0], job->input.cheb_coeff[0], 1e-4);
}

TEST(Refinement, AModelThatFailsMidFitEndsAbnormallyWithoutANewInputFile) {
    Simulated_Fit f;
    // w refined from 0 (no broadening): the first evaluation succeeds, the
    // first step below 0 makes the profile width imaginary and the fit stops.
    const std::string edge = f.r.Put(
        "edge.stvx", f.Input("LT 0.7 0 0 1\n   0.00 0.00 0.00 0.00\nLT 0.3 1/3 2/3 1\n   0.00 0.00 0.00 0.00\n",
                             "PSEUDO-VOIGT 0.0 0.0 0.0 0.0 5000.0 5000.0 TRIM\n   0.00 0.00 -41.00 0.00 0.00 0.00\n",
                             f.scale, f.background));
    auto job = std::make_unique<Strativ::Strativ_Job>();
    EXPECT_EQ(Strativ::STRATIV_MAIN(std::vector<std::string>{"--no-wait", edge}, job.get()), 1);
    const std::string out = f.r.out.str();
    EXPECT_NE(out.find(" => Error calculating spectrum, please check the input parameters"), std::string::npos) << out;
    EXPECT_NE(out.find(" => STRATIV was terminated abnormally!"), std::string::npos);
    EXPECT_NE(out.find(" => Iteration    0   R-Factor = "), std::string::npos);
    EXPECT_FALSE(f.r.Has("edge_new.stvx"));
    EXPECT_FALSE(f.r.Has("edge_1.prf"));
}

TEST(Refinement, AParameterWithoutEffectFailsTheFitNamingIt) {
    // The B of an atom of occupancy 0, refined with the scale: it moves
    // nothing, so its shift stays 0 and the kernel's tests pass; that is no
    // convergence (it was called one, and a new input file was written).
    Simulated_Fit f;
    const std::string input = f.r.Put(
        "dead.stvx",
        Edit(f.Input("LT 0.7 0 0 1\n   0.00 0.00 0.00 0.00\nLT 0.3 1/3 2/3 1\n   0.00 0.00 0.00 0.00\n",
                     "PSEUDO-VOIGT 0.1 -0.036 0.009 0.0 5000.0 5000.0 TRIM\n   0.00 0.00 0.00 0.00 0.00 0.00\n",
                     f.scale * 1.15f, f.background),
             "ATOM C 2 1/3 2/3 0.0 1.0 1.0\n   0.00 0.00 0.00 0.00 0.00\n",
             "ATOM C 2 1/3 2/3 0.0 1.0 1.0\n   0.00 0.00 0.00 0.00 0.00\nATOM C 3 0.0 0.0 0.5 1.0 0.0\n"
             "   0.00 0.00 0.00 21.00 0.00\n"));
    auto job = std::make_unique<Strativ::Strativ_Job>();
    EXPECT_EQ(Strativ::STRATIV_MAIN(std::vector<std::string>{"--no-wait", input}, job.get()), 1);
    const std::string out = f.r.out.str();
    EXPECT_NE(out.find("Convergence NOT reached: Biso0301 has no effect on the fitted values: its derivatives are "
                       "all zero"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" => The refinement failed: "), std::string::npos);
    EXPECT_EQ(out.find("Convergence reached"), std::string::npos);
    EXPECT_FALSE(f.r.Has("dead_new.stvx"));
}

// A stacking probability refined while the others of its row stay fixed
// (or do not follow it) cannot move: its row must sum to 1. The fit used to
// stay at its start and pass the tolerance test, "Convergence reached" at a
// Chi2 the fit with the row following it lowers to 1; it is refused before
// any fit, naming the parameter and a code that keeps the sum, and writes
// no new input file. The row of layer 2 and a complement coded with the
// same multiplier are held alike; the opposite multiplier fits.
TEST(Refinement, AProbabilityItsRowCannotFollowIsRefusedNamingIt) {
    Simulated_Fit f;
    struct Case {
        const char* what;
        std::string from, to;   // the edit of the fit's input
        const char* said;       // "" the fit runs
    };
    const std::string row1 = "LT 0.66 0 0 1\n   21.00 0.00 0.00 0.00\nLT 0.34 1/3 2/3 1\n";
    const std::string row2 = "LT 0.5 -1/3 -2/3 1\n   0.00 0.00 0.00 0.00\n";
    const std::string tied = row1 + "   -21.00 0.00 0.00 0.00\n";
    const std::vector<Case> cases = {
        {"the complement fixed", tied, row1 + "   0.00 0.00 0.00 0.00\n",
         "ERROR: alpha0101 (parameter 2) cannot move: the stacking probabilities from layer 1 must sum to 1, and the "
         "others of the row do not follow it (code alpha0102 -21.00)"},
        {"the complement with the same multiplier", tied, row1 + "   21.00 0.00 0.00 0.00\n",
         "ERROR: alpha0101 (parameter 2) cannot move: the stacking probabilities from layer 1 must sum to 1"},
        {"the row of layer 2", row2, "LT 0.5 -1/3 -2/3 1\n   31.00 0.00 0.00 0.00\n",
         "ERROR: alpha0201 (parameter 3) cannot move: the stacking probabilities from layer 2 must sum to 1, and the "
         "others of the row do not follow it (code alpha0202 -31.00)"},
        {"the complement following it", tied, tied, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.r.out.str("");
        const std::string base = f.Input(tied,
                                         "PSEUDO-VOIGT 0.1 -0.036 0.009 0.0 5000.0 5000.0 TRIM\n   0.00 0.00 0.00 0.00 0.00 0.00\n",
                                         f.scale * 1.15f, f.background);
        const std::string input = f.r.Put("row.stvx", Edit(base, c.from, c.to));
        auto job = std::make_unique<Strativ::Strativ_Job>();
        const int code = Strativ::STRATIV_MAIN(std::vector<std::string>{"--no-wait", input}, job.get());
        const std::string out = f.r.out.str();
        if (!*c.said) {
            EXPECT_EQ(code, 0) << out;
            EXPECT_NE(out.find("Convergence reached"), std::string::npos) << out;
            continue;
        }
        EXPECT_EQ(code, 1) << out;
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
        EXPECT_EQ(out.find(" => Start Levenberg-Marquardt refinement"), std::string::npos);
        EXPECT_EQ(out.find("Convergence reached"), std::string::npos);
        EXPECT_FALSE(f.r.Has("row_new.stvx"));
    }
}

TEST(Refinement, AnInputNamedAsTheNewFileIsKeptAsOld) {
    Run_Dir r;
    r.Put("obs.dat", "observed pattern\n5.0 10 3\n5.1 20 4\n5.2 30 5\n");
    const std::string text = Edit(Clay(), "SIMULATION\nPOWDER 5.0 80.0 0.02\n",
                                  "LMA\nCORRMAX 50\nMAXFUN 5\nTOL 0.0001\nNPRINT 1\nEXPERIMENTAL\nFILE " +
                                      (r.dir / "obs.dat").string() + " 2.0 11.0\nFFORMAT XYSIGMA\nBGRCHEB 1\n10\n0\n");
    const std::string input = r.Put("my_new.stvx", text);
    EXPECT_EQ(r.Run({"--no-wait", input}), 0) << r.out.str();
    EXPECT_EQ(Read_Text(input + ".old"), text);
    const std::string refined = Read_Text(input);
    EXPECT_NE(refined, text);
    EXPECT_NE(refined.find(" EXPERIMENTAL\n"), std::string::npos);
}

TEST(BackgroundPatterns, IntensitiesOnTheObservedPointsAndReflectionLists) {
    Run_Dir r;
    auto job = std::make_unique<Strativ::Strativ_Job>();
    std::ostringstream console;
    job->console = &console;
    job->data.observed_pattern.npts = 4;
    job->input.n_bgr_patterns = 3;
    job->input.bgr_pattern_file[0] = r.Put("one.bgr", "1 2 3 ignored\n10, 20 30 40 50\n");
    job->input.bgr_pattern_file[1] = r.Put("two.bgr", "1 2 3\n1\n2\n3\n4\n");
    job->input.bgr_pattern_file[2] = r.Put("three.bgr", "0 0 0\n5 6\n7 8\n");
    job->input.bgr_hkl_file[0] = r.Put("one.hkl", "h\nk\nl\n1 0 0 6 1.0 20.5\n1 1 0 6 1.0 31.25\n");
    job->input.bgr_hkl_file[2] = r.Put("three.hkl", "a\nb\nc\n");
    ASSERT_TRUE(Strativ::READ_BGR_PATTERNS(*job)) << console.str();
    const std::vector<float> expected = {10, 20, 30, 40, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(job->data.bgr_pattern_intensity, expected);
    EXPECT_EQ(job->data.bgr_n_refl[0], 2);
    EXPECT_EQ(job->data.bgr_n_refl[1], 0);
    EXPECT_EQ(job->data.bgr_n_refl[2], 0);
    EXPECT_FLOAT_EQ(job->data.bgr_refl_pos[0][1], 31.25f);
    EXPECT_EQ(job->data.bgr_refl_hkl[0][1], (std::array<int, 3>{1, 1, 0}));

    // Every failure names the file and the line.
    const struct {
        std::string pattern, hkl, message;
    } cases[] = {
        {"1 2 3\n1 2\n", "", "short.bgr, line 2: only 2 of the 4 intensities"},
        {"1 2 3\n1 x 3 4\n", "", "short.bgr, line 2: a value is no number"},
        // Beyond single precision, or not finite: no intensity; an index beyond an int: no reflection.
        {"1 2 3\n1 1e39 3 4\n", "", "short.bgr, line 2: a value is no number"},
        {"1 2 3\n1 2 nan 4\n", "", "short.bgr, line 2: a value is no number"},
        {"1 2 3\n1 2 3 4\n", "h\nk\nl\n3e9 0 0 6 1.0 20.0\n", "short.hkl, line 4: h, k, l"},
        {"1 2\n1 2 3 4\n", "", "short.bgr, line 1: three numbers expected"},
        {"1 2 3\n1 2 3 4\n", "h\nk\nl\n1 0 0 6 1.0\n", "short.hkl, line 4: h, k, l"},
        {"1 2 3\n1 2 3 4\n", "h\n", "short.hkl, line 2: three header lines expected"},
    };
    for (const auto& c : cases) {
        job->input.n_bgr_patterns = 1;
        job->input.bgr_pattern_file[0] = r.Put("short.bgr", c.pattern);
        job->input.bgr_hkl_file[0] = c.hkl.empty() ? "" : r.Put("short.hkl", c.hkl);
        console.str(std::string());
        EXPECT_FALSE(Strativ::READ_BGR_PATTERNS(*job)) << c.message;
        EXPECT_NE(console.str().find(c.message), std::string::npos) << console.str();
    }
    job->input.bgr_pattern_file[0] = (r.dir / "missing.bgr").string();
    console.str(std::string());
    EXPECT_FALSE(Strativ::READ_BGR_PATTERNS(*job));
    EXPECT_NE(console.str().find("missing.bgr: the file cannot be opened"), std::string::npos);
}

TEST(CifTemplate, TheP1CellOfCdI2InItsLayers) {
    Run_Dir r;
    const std::string cif =
        "data_CdI2\n_cell_length_a 4.24\n_cell_length_b 4.24\n_cell_length_c 6.84\n"
        "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 120\n"
        "_symmetry_space_group_name_H-M 'P -3 m 1'\n"
        "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
        "_atom_site_fract_z\n_atom_site_occupancy\nCd1 Cd 0 0 0 1\nI1 I 0.33333 0.66667 0.25 1\n";
    const std::string name = r.Put("cdi2.cif", cif);
    EXPECT_EQ(r.Run({"--no-wait", name, "2", "0.5"}), 0) << r.out.str();
    ASSERT_TRUE(r.Has("cdi2.stvx")) << r.out.str();
    Read_Job t(Read_Text((r.dir / "cdi2.stvx").string()));
    ASSERT_TRUE(t.ok) << t->error_message;
    Strativ::TRANSFER_INPUT_TO_MODEL(*t);
    const Strativ::STACK_INPUT& in = t->input;
    // The P1 cell: Cd at 0, I at (1/3, 2/3, 1/4) and (2/3, 1/3, 3/4); layer 1
    // holds z < 1/2, layer 2 the rest, each with its lowest atom at the origin.
    ASSERT_EQ(in.n_layers, 2);
    ASSERT_EQ(in.layer_n_atoms[0], 2);
    ASSERT_EQ(in.layer_n_atoms[1], 1);
    EXPECT_NEAR(in.cell_gamma, 120.0 * 3.141592653589793 / 180, 1e-5);
    EXPECT_NEAR(in.atom_pos[0][1][0], 0.33333, 1e-4);
    EXPECT_NEAR(in.atom_pos[0][1][2], 0.25, 1e-4);
    EXPECT_NEAR(in.atom_pos[1][0][2], 0.0, 1e-6);
    const auto& R12 = t->model.R_ij[0][1];
    const auto& R21 = t->model.R_ij[1][0];
    const double want12[3] = {0.66667, 0.33333, 0.75}, want21[3] = {-0.66667, -0.33333, 0.25};
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(R12[std::size_t(c)], want12[c], 1e-4) << c;
        EXPECT_NEAR(R21[std::size_t(c)], want21[c], 1e-4) << c;
    }
    EXPECT_NEAR(t->model.alpha_ij[0][1], 1.0, 1e-6);
    EXPECT_NEAR(t->model.alpha_ij[1][0], 1.0, 1e-6);
    EXPECT_NEAR(t->model.alpha_ij[0][0], 0.0, 1e-6);

    // A cell with beta not 90 degrees is refused, and nothing is written:
    // under P -3 m 1 by the reader (no trigonal cell), under P 1 by the
    // layer rule.
    const std::string tilted = r.Put("tilted.cif", Edit(cif, "_cell_angle_beta 90", "_cell_angle_beta 100"));
    EXPECT_EQ(r.Run({"--no-wait", tilted, "1", "1.0"}), 1);
    EXPECT_NE(r.out.str().find("is not a cell of the group P -3 m 1"), std::string::npos) << r.out.str();
    EXPECT_FALSE(r.Has("tilted.stvx"));
    const std::string tilted_p1 = r.Put(
        "tilted_p1.cif", Edit(Edit(cif, "_cell_angle_beta 90", "_cell_angle_beta 100"), "'P -3 m 1'", "'P 1'"));
    EXPECT_EQ(r.Run({"--no-wait", tilted_p1, "1", "1.0"}), 1);
    EXPECT_NE(r.out.str().find("alpha and beta must be 90 degrees"), std::string::npos) << r.out.str();
    EXPECT_FALSE(r.Has("tilted_p1.stvx"));
}

TEST(SceneFile, TheStackedCrystalInATallP1Cell) {
    Run_Dir r;
    const std::string input = r.Put(
        "scene.stvx", Edit(Clay(), "NLAYERS 2\n",
                           "NLAYERS 2\nKVW_CMD SEQ 5 1 1 2 2 1\nKVW_CMD COLOR C red;RADIUS C 0.7\nKVW_CMD box 0 1 0 1 0 1\n"
                           "KVW_CMD CONN C C 0.0 1.6\nKVW_CMD POLY C\n"));
    EXPECT_EQ(r.Run({"--no-wait", input}), 0) << r.out.str();
    const std::string kvw = Read_Text((r.dir / "scene_1.kvw").string());
    ASSERT_FALSE(kvw.empty()) << r.out.str();
    // Four stacking vectors of z = 1 from the default 0.25: the cell is
    // (0.25 + 4 + 1.25 + 0.25) c = 5.75 x 6.70 tall.
    EXPECT_NE(kvw.find("!Title: Graphite with stacking faults\nSPACEG  P 1\nCELL      2.46000     2.46000    38.52500"
                       "    90.00000    90.00000   120.00000\nbox 0 1 0 1 0 1\n"),
              std::string::npos)
        << kvw;
    // Two atoms and their inversion images in each of the five layers; the
    // first at the default origin (0, 0, 0.25), z in the tall cell.
    std::istringstream lines(kvw);
    int atoms = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Atom ", 0) != 0) continue;
        ++atoms;
        std::istringstream v(line.substr(25));
        double x = -1, y = -1, z = -1;
        v >> x >> y >> z;
        for (double c : {x, y}) {
            EXPECT_GE(c, 0.0);
            EXPECT_LT(c, 1.0);
        }
        EXPECT_GT(z, 0.0);
        EXPECT_LT(z, 1.0);
        if (atoms == 1) {
            EXPECT_EQ(line.substr(0, 25), "Atom C1_1_1          C   ");
            EXPECT_NEAR(z, 0.25 / 5.75, 1e-5);
        }
        if (atoms == 2) {
            EXPECT_EQ(line.substr(0, 25), "Atom C1_1_1c         C   ");
        }
    }
    EXPECT_EQ(atoms, 20);
    EXPECT_NE(kvw.find("\nCOLOR C red\nRADIUS C 0.7\n"), std::string::npos) << kvw;
    EXPECT_EQ(kvw.find("SEQ"), std::string::npos);
    EXPECT_EQ(r.out.str().find("sequence has been modified"), std::string::npos);  // every transition allowed
    EXPECT_TRUE(r.Has("scene_1_stvx.cif"));
    EXPECT_NE(Read_Text((r.dir / "scene_1_stvx.cif").string()).find("C1_2_3c"), std::string::npos);
    // The VESTA project imports it by its name beside the project (VESTA
    // reads it from the project's folder), with the box, the bond rule and
    // its polyhedra.
    const std::string vesta = Read_Text((r.dir / "scene_1_stvx.vesta").string());
    EXPECT_NE(vesta.find("IMPORT_STRUCTURE\nscene_1_stvx.cif\n"), std::string::npos) << vesta;
    EXPECT_NE(vesta.find("BOUND\n 0 1 0 1 0 1\n"), std::string::npos) << vesta;
    EXPECT_NE(vesta.find("SBOND\n  1  C   C   0.0 1.6  0  1  1  0  1\n"), std::string::npos) << vesta;
    EXPECT_NE(vesta.find("POLYS  1"), std::string::npos);
}

// The input of a fit of clay's probability pair (0.66 and 0.34 refined
// together, the truth 0.7 and 0.3) and scale against the engine's streaks
// (1, 0) and (1, 1), each written as a file of the run folder with the
// values `observed` makes of the engine's intensities ("value sigma");
// false in `made` when a streak could not be calculated.
std::string Streak_Fit_Input(Run_Dir& r, int maxfun, const std::function<std::string(double)>& observed, bool& made) {
    made = false;
    std::string files;
    const int rods[2][2] = {{1, 0}, {1, 1}};
    for (const auto& hk : rods) {
        const std::string tag = std::to_string(hk[0]) + std::to_string(hk[1]);
        const std::string sim = r.Put("sim" + tag + ".stvx",
                                      Edit(Clay(), "POWDER 5.0 80.0 0.02\n",
                                           "STREAK 1 " + std::to_string(hk[0]) + " " + std::to_string(hk[1]) +
                                               " 0.1 3.0 0.02\n"));
        auto job = std::make_unique<Strativ::Strativ_Job>();
        if (Strativ::STRATIV_MAIN(std::vector<std::string>{"--no-wait", sim}, job.get()) != 0) return {};
        std::ostringstream text;
        text << "streak " << tag << '\n';
        for (int i = 0; i < job->calc.n_points; ++i)
            text << 0.1 + 0.02 * i << ' ' << observed(job->engine.broad_spectrum[std::size_t(i)]) << '\n';
        files += r.Put("obs" + tag + ".dat", text.str()) + " " + std::to_string(hk[0]) + " " +
                 std::to_string(hk[1]) + "\n";
    }
    std::string t = Edit(Clay(), "LT 0.7 0 0 1\n   0.00 0.00 0.00 0.00\nLT 0.3 1/3 2/3 1\n   0.00 0.00 0.00 0.00\n",
                         "LT 0.66 0 0 1\n   21.00 0.00 0.00 0.00\nLT 0.34 1/3 2/3 1\n   -21.00 0.00 0.00 0.00\n");
    t = Edit(t, "SIMULATION\nPOWDER 5.0 80.0 0.02\n",
             "LMA\nCORRMAX 50\nMAXFUN " + std::to_string(maxfun) +
                 "\nTOL 0.00001\nNPRINT 1\nEXPERIMENTAL\nEXPSTREAK 2 1.05 11.00\n" + files + "FFORMAT XYSIGMA\n");
    made = true;
    return r.Put("fit.stvx", t);
}

TEST(Refinement, TwoObservedStreaksRefineBackToTheirValues) {
    Run_Dir r;
    // On the log scale of a streak fit, with fixed-seed noise.
    std::mt19937 gen(23);
    bool made = false;
    const std::string input = Streak_Fit_Input(r, 40, [&gen](double i) {
        std::ostringstream v;
        v << std::log10(i) + 20.0 + std::normal_distribution<double>(0.0, 0.01)(gen) << " 0.01";
        return v.str();
    }, made);
    ASSERT_TRUE(made) << r.out.str();
    auto job = std::make_unique<Strativ::Strativ_Job>();
    EXPECT_EQ(Strativ::STRATIV_MAIN(std::vector<std::string>{"--no-wait", input}, job.get()), 0) << r.out.str();
    ASSERT_EQ(job->tables.n_free, 2);
    const std::map<std::string, float> truth = {{"Scale_Factor", 1.0f}, {"alpha0101", 0.7f}, {"alpha0102", 0.3f}};
    for (int k = 0; k < job->input.n_refined; ++k) {
        const std::string name(LTCX_Text::Trimmed(job->tables.ref_name[std::size_t(k)]));
        const int p = job->input.ref_number[std::size_t(k)] - 1;
        const float sigma = job->calc.lsq_state.spv[std::size_t(p)] * std::fabs(job->input.ref_multiplier[std::size_t(k)]);
        ASSERT_TRUE(truth.count(name)) << name;
        EXPECT_GT(sigma, 0.0f) << name;
        EXPECT_NEAR(job->input.ref_value[std::size_t(k)], truth.at(name), 3.0f * sigma) << name << "\n" << r.out.str();
    }
    EXPECT_TRUE(r.Has("fit_new.stvx"));
    // One profile block per streak, each with its own points.
    const std::string prf = Read_Text((r.dir / "fit_1.prf").string());
    int blocks = 0;
    for (std::size_t at = prf.find(" r.l.u.\tLog(Yobs)"); at != std::string::npos; at = prf.find(" r.l.u.\tLog(Yobs)", at + 1))
        ++blocks;
    EXPECT_EQ(blocks, 2) << prf.substr(0, 400);
    EXPECT_NE(prf.find("  1    146"), std::string::npos);
}

// A streak fit compares log10 I + 20 of the model with the observed
// values: given linear intensities (the engine's streaks as they are) the
// fit ends where it must, its probability on the limit 1, but every
// stacking probability it moves, in the fit and in its differences, stays
// within 0 and 1 (the pair of a row together: 1 and -1). Let beyond 1, the
// fit ran off with it, each evaluation slower than the last.
TEST(Refinement, StreakProbabilitiesStayWithinZeroAndOne) {
    Run_Dir r;
    bool made = false;
    const std::string input = Streak_Fit_Input(r, 60, [](double i) {
        std::ostringstream v;
        v << i << " 1";
        return v.str();
    }, made);
    ASSERT_TRUE(made) << r.out.str();
    auto job = std::make_unique<Strativ::Strativ_Job>();
    Strativ::STRATIV_MAIN(std::vector<std::string>{"--no-wait", input}, job.get());
    ASSERT_EQ(job->tables.n_free, 2) << r.out.str();
    int probabilities = 0;
    for (int k = 0; k < job->input.n_refined; ++k) {
        const std::string name(LTCX_Text::Trimmed(job->tables.ref_name[std::size_t(k)]));
        if (name.rfind("alpha", 0) != 0) continue;
        ++probabilities;
        EXPECT_GE(job->input.ref_value[std::size_t(k)], 0.0f) << name << "\n" << r.out.str();
        EXPECT_LE(job->input.ref_value[std::size_t(k)], 1.0f) << name << "\n" << r.out.str();
    }
    EXPECT_EQ(probabilities, 2);
}

TEST(SceneFile, ForbiddenTransitionsLeaveTheSequence) {
    Run_Dir r;
    // 1 -> 2 forbidden: in 1 2 1 2 each 2 after a 1 goes, leaving 1 1.
    std::string text = Edit(Clay(), "NLAYERS 2\n", "NLAYERS 2\nKVW_CMD SEQ 4 1 2 1 2\n");
    text = Edit(text, "LT 0.7 0 0 1\n", "LT 1.0 0 0 1\n");
    text = Edit(text, "LT 0.3 1/3 2/3 1\n", "LT 0.0 1/3 2/3 1\n");
    EXPECT_EQ(r.Run({"--no-wait", r.Put("cut.stvx", text)}), 0) << r.out.str();
    const std::string out = r.out.str();
    EXPECT_NE(out.find(" => The sequence has been modified by eliminating impossible stacking (alpha < 0.0001)! "
                       "Check your KVW_CMD SEQ lines!\n => The final number of layers is:   2\n"
                       " => The effective sequence is the following:\n    SEQ:   1  1\n"),
              std::string::npos)
        << out;
}

// A random sequence is checked for forbidden pairs before its open
// positions are drawn: those (0) were once taken for layer types, which read
// outside the transition table and refused a SEMIRANDOM stretch that ends
// before the last layer.
TEST(RunFrame, RandomSequencesRunWithTheirOpenPositions) {
    // After a layer 1 always a 2: the drawn layers must keep to it.
    std::string text = Edit(Clay(), "LT 0.7 0 0 1\n", "LT 0.0 0 0 1\n");
    text = Edit(text, "LT 0.3 1/3 2/3 1\n", "LT 1.0 1/3 2/3 1\n");
    for (const char* stacking : {"EXPLICIT\nRANDOM 60\n", "EXPLICIT\nSEMIRANDOM 60\nSEQ 10 20 2 1\n"}) {
        Run_Dir r;
        Strativ::Strativ_Job job;
        job.layer_seed = 7;
        const std::string input = r.Put("random.stvx", Edit(text, "RECURSIVE\n200\n   0.00\n", stacking));
        ASSERT_EQ(Strativ::STRATIV_MAIN(std::vector<std::string>{"--no-wait", input}, &job), 0) << stacking << r.out.str();
        const auto& seq = job.model.layer_seq;
        for (int p = 0; p < 60; ++p) {
            ASSERT_TRUE(seq[std::size_t(p)] == 1 || seq[std::size_t(p)] == 2) << stacking << p;
            if (p > 0 && seq[std::size_t(p - 1)] == 1) {
                EXPECT_EQ(seq[std::size_t(p)], 2) << stacking << p;
            }
        }
        if (std::string(stacking).find("SEQ") != std::string::npos) {
            for (int p = 10; p <= 20; ++p) EXPECT_EQ(seq[std::size_t(p - 1)], (p - 10) % 2 == 0 ? 2 : 1) << p;
        }
    }
}

// Values beyond what a run can integrate end it at once, naming the file,
// the line and the limit: a huge stacking shift or atom z once ran for
// minutes, a huge cell length overflowed the rod bounds.
TEST(RunFrame, HugeValuesEndTheRunAtOnceWithFileAndLine) {
    struct Case {
        const char* from;
        const char* to;
        const char* message;
    };
    const char* powder = "POWDER 5.0 80.0 0.02";
    const Case cases[] = {
        {"LT 0.7 0 0 1", "LT 0.7 0 0 1.0e6", "stacking vector components must lie within -10 and 10 cell fractions (line 31)"},
        {"LT 0.7 0 0 1", "LT 0.7 0 1.0e6 1", "stacking vector components must lie within -10 and 10 cell fractions (line 31)"},
        {"ATOM C 2 1/3 2/3 0.0 1.0 1.0", "ATOM C 2 1/3 2/3 1.0e6 1.0 1.0",
         "atom positions must lie within -10 and 10 cell fractions (line 23)"},
        {"CELL 2.46 2.46 6.70 120.0", "CELL 2.46 2.46 6.7e9 120.0", "and 1000 Angstroms, gamma between 1 and 179 degrees (line 13)"},
        {"CELL 2.46 2.46 6.70 120.0", "CELL 2.46e30 2.46 6.70 120.0", "and 1000 Angstroms, gamma between 1 and 179 degrees (line 13)"},
        // A tiny edge gave the symmetry trials bounds beyond an int.
        {"CELL 2.46 2.46 6.70 120.0", "CELL 1e-45 2.46 6.70 120.0", "between 0.1 and 1000 Angstroms, gamma between 1 and 179 degrees (line 13)"},
        {"CELL 2.46 2.46 6.70 120.0", "CELL 2.46 2.46 6.70 1e-45", "gamma between 1 and 179 degrees (line 13)"},
        {"CELL 2.46 2.46 6.70 120.0", "CELL 2.46 2.46 0.05 120.0", "between 0.1 and 1000 Angstroms, gamma between 1 and 179 degrees (line 13)"},
        // Widths and sizes no peak can have: a window beyond an int, a size that divides by 0.
        {"PSEUDO-VOIGT 0.1 -0.036", "PSEUDO-VOIGT 9e18 -0.036", "u, v, w and x must lie below 100000 in magnitude (line 10)"},
        {"0.009 0.0 5000.0 5000.0", "0.009 0.0 5000.0 0", "the crystallite sizes Dg and Dl must lie between 1 and 1e8 (line 10)"},
        {"0.009 0.0 5000.0 5000.0", "0.009 0.0 1e-45 5000.0", "the crystallite sizes Dg and Dl must lie between 1 and 1e8 (line 10)"},
        {"NLAYERS 2", "NLAYERS 2\nAVERCELL 2.46 2.46 1e9 90 90 120", "its angles between 0 and 180 degrees (line 17)"},
        {"CELL 2.46 2.46 6.70 120.0", "CELL 670 670 6.70 120.0",
         "rods up to l = 5.59091 below 2theta max; at most 100000 rods up to l = 2000 can be integrated (line 13)"},
        {"WAVELENGTH 1.5406 1.5444 0.5", "WAVELENGTH 1.0e-9", "the wavelengths must lie between 0.01 and 100 Angstroms"},
        {powder, "STREAK 1 1 0 0.0 1.0e9 1.0e5", "the streak must lie within l = -2000 and 2000 (line 43)"},
        {powder, "SADP 1 1.0e9 0 10", "the upper l of the selected-area pattern must lie from 0.0001 to 2000 (line 43)"},
        // Steps of l beyond double precision: their count overflowed an int.
        {powder, "SADP 1 1E-45 0 10", "the upper l of the selected-area pattern must lie from 0.0001 to 2000 (line 43)"},
        {powder, "SADP 1 0.00005 1 10", "the upper l of the selected-area pattern must lie from 0.0001 to 2000 (line 43)"},
    };
    for (const Case& c : cases) {
        Run_Dir r;
        const std::string input = r.Put("huge.stvx", Edit(Clay(), c.from, c.to));
        // CPU seconds only a hang reaches, on a loaded machine and under the sanitizers too.
        constexpr double Hang_Limit = 30.0;
        const std::clock_t start = std::clock();  // CPU time: a busy disk or machine does not count
        EXPECT_EQ(r.Run({"--no-wait", input}), 1) << c.to;
        EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, Hang_Limit) << c.to;
        const std::string out = r.out.str();
        EXPECT_NE(out.find(" => ERROR in " + input + ": ERROR: "), std::string::npos) << c.to << out;
        // The line with the file: "(line 31)" stands for "(huge.stvx's path, line 31)".
        std::string message = c.message;
        if (const std::size_t at = message.find("(line "); at != std::string::npos)
            message.replace(at, 6, "(" + input + ", line ");
        EXPECT_NE(out.find(message), std::string::npos) << c.to << out;
    }
    // An observed pattern beyond 180 degrees: the file and the limit.
    Run_Dir r;
    r.Put("obs.dat", "observed pattern\n5.0 10 3\n5.1 20 4\n5.2 30 5\n5.3 40 6\n1.0e9 50 7\n");
    const std::string input = r.Put(
        "fit.stvx", Edit(Clay(), "SIMULATION\nPOWDER 5.0 80.0 0.02\n",
                         "LMA\nCORRMAX 50\nMAXFUN 20\nTOL 0.0001\nNPRINT 1\nEXPERIMENTAL\nFILE " + (r.dir / "obs.dat").string() +
                             " 2.0 11.0\nFFORMAT XYSIGMA\nBGRINTER " + (r.dir / "nothing.bgr").string() + "\n"));
    EXPECT_EQ(r.Run({"--no-wait", input}), 1);
    EXPECT_NE(r.out.str().find(" => ERROR in " + (r.dir / "obs.dat").string() + ": the pattern runs from 5 to 1e+09"),
              std::string::npos)
        << r.out.str();
}
