// The laboratory diffractometer readers on small files: grids, keyword
// values, the counts or counts-per-second question, the bounds of a slot
// and the errors naming file and line; the constant-time normalisation.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "math/fixed_format.hpp"

#include "spectrel/io/io.hpp"
#include "spectrel/tests/fixture.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;

bool Load(Fixture& f, const std::string& path, int format) {
    f.s.st.file_name = path;
    f.s.st.format_number = format;
    lecture_fichier(f.s);
    return f.s.st.read_ok;
}

bool Box_Holds(const Fixture& f, const std::string& text) {
    for (const std::string& b : f.Boxes())
        if (b.find(text) != std::string::npos) return true;
    return false;
}

// The counts-or-cps question answered (cps or counts; Cancel when !ok).
void Answer_Cps(Fixture& f, bool cps, bool ok = true) {
    f.Fake("dialog_box_cps", [cps, ok](Session& s, std::string_view) {
        s.st.data_cps = cps;
        s.st.dialog_ok = ok;
    });
}

std::string Cpi(double start, double end, double step, int counts, bool scandata = true) {
    std::string t = "SIETRONICS XRD SCAN\n" + std::to_string(start) + "\n" + std::to_string(end) + "\n" +
                    std::to_string(step) + "\nCu\n1.5406\n01/01/2026\n";
    if (scandata) t += "SCANDATA\n";
    for (int k = 0; k < counts; ++k) t += std::to_string(100 + k) + "\n";
    return t;
}

TEST(LabFiles, CpiGridChecksAndErrors) {
    Fixture f("cpi");
    f.s.st.Max_Points = 5;
    // Exactly Max_Points points fit.
    ASSERT_TRUE(Load(f, f.Write("a.cpi", Cpi(10, 12, 0.5, 5)), 12));
    EXPECT_EQ(f.s.st.X_Of(1), (std::vector<float>{10, 10.5, 11, 11.5, 12}));
    EXPECT_FLOAT_EQ(f.s.st.Y_Of(1)[4], 104);
    EXPECT_DOUBLE_EQ(f.s.st.wavelength[0], 1.5406);
    EXPECT_FLOAT_EQ(f.s.st.sigY[0][0], 10);
    // One more is refused through the MaxPoints report.
    EXPECT_FALSE(Load(f, f.Write("b.cpi", Cpi(10, 12.5, 0.5, 6)), 12));
    EXPECT_TRUE(Box_Holds(f, "! NPTS = 6. Please increase MaxPoints"));
    EXPECT_FALSE(Load(f, f.Write("c.cpi", Cpi(80, 10, 0.5, 3)), 12));
    EXPECT_TRUE(Box_Holds(f, "! THmin <= THmax !"));
    // No SCANDATA line, a short file and an unreadable count name the line.
    const std::string d = f.Write("d.cpi", Cpi(10, 11, 0.5, 3, false));
    EXPECT_FALSE(Load(f, d, 12));
    EXPECT_TRUE(Box_Holds(f, "No SCANDATA line before the end of the file ! (line 11)"));
    EXPECT_TRUE(Box_Holds(f, "ERROR in file " + d));
    EXPECT_FALSE(Load(f, f.Write("e.cpi", Cpi(10, 11, 0.5, 2)), 12));
    EXPECT_TRUE(Box_Holds(f, "The file ends before its 3 counts ! (line 11)"));
    EXPECT_FALSE(Load(f, f.Write("g.cpi", Cpi(10, 11, 0.5, 0) + "5\nx7\n6\n"), 12));
    EXPECT_TRUE(Box_Holds(f, "Error reading a count (line 10)"));
    // A count beyond single precision, where the pattern keeps it, is no count.
    EXPECT_FALSE(Load(f, f.Write("h.cpi", Cpi(10, 11, 0.5, 0) + "5\n1e39\n6\n"), 12));
    EXPECT_TRUE(Box_Holds(f, "Error reading a count (line 10)"));
    EXPECT_EQ(f.s.st.nb_patterns, 1);
}

TEST(LabFiles, RigakuTextAndAsc) {
    Fixture f("rigaku");
    ASSERT_TRUE(Load(f, f.Write("a.txt", "Sample\tquartz\nStart\t5\nStop\t5.2\nStep\t0.1\n5.0\t10\n5.1,20\n5.2 30\n"), 15));
    EXPECT_EQ(f.s.st.main_title, "quartz");
    EXPECT_EQ(f.s.st.Y_Of(1), (std::vector<float>{10, 20, 30}));
    EXPECT_NEAR(f.s.st.x_step, 0.1, 1e-6);
    // Without a header every line is data.
    ASSERT_TRUE(Load(f, f.Write("b.txt", "1\t4\n2\t9\n"), 15));
    EXPECT_EQ(f.s.st.X_Of(2), (std::vector<float>{1, 2}));
    // ASC: *COUNT points on the *START, *STEP grid, four counts a line.
    std::string asc = "*SAMPLE\t= s\n*WAVE_LENGTH1\t= 1.7890\n*START\t=  20\n*STOP\t= 20.9\n*STEP\t= 0.1\n*COUNT\t= 10\n";
    asc += "1, 2, 3, 4\n5, 6, 7, 8\n9, 10\n*END\n";
    f.s.st.Max_Points = 10;
    ASSERT_TRUE(Load(f, f.Write("c.asc", asc), 15));
    EXPECT_EQ(f.s.st.nombre_de_points[2], 10);
    EXPECT_FLOAT_EQ(f.s.st.X_Of(3)[9], 20.9f);
    EXPECT_DOUBLE_EQ(f.s.st.wavelength[2], 1.789);
    // Fewer counts than *COUNT: refused, naming the last line of counts.
    EXPECT_FALSE(Load(f, f.Write("d.asc", asc.substr(0, asc.find("9, 10")) + "*END\n"), 15));
    EXPECT_TRUE(Box_Holds(f, "8 counts for *COUNT = 10 ! (line 8)"));
}

TEST(LabFiles, UdfJcpCsvAndOldPhilips) {
    Fixture f("panalytical");
    std::string udf = "SampleIdent,s1 ,/\nDiffrType,PW3040,/\nLabdaAlpha1, 1.54060,/\nLabdaAlpha2, 1.54439,/\n";
    udf += "MonochromatorUsed,YES ,/\nDataAngleRange, 10.00, 10.18,/\nScanStepSize, 0.02,/\nRawScan\n";
    udf += "       1,       2,       3,       4,       5,       6,       7,       8,\n       9,      10/\n";
    ASSERT_TRUE(Load(f, f.Write("a.udf", udf), 13));
    EXPECT_EQ(f.s.st.nombre_de_points[0], 10);
    EXPECT_FLOAT_EQ(f.s.st.Y_Of(1)[9], 10);
    EXPECT_EQ(f.s.st.diffractometer[0], "PW3040");
    EXPECT_DOUBLE_EQ(f.s.st.default_wavelength2, 1.5406);
    EXPECT_DOUBLE_EQ(f.s.st.default_intensity_ratio, 1.0);

    // JCP: NPOINTS points, five a line; values past NPOINTS on the last line
    // and a shortfall are refused at their line.
    auto jcp = [](int npoints, int lines, const char* lastx) {
        std::string t = "## TITLE=j\n## FIRSTX=10.000\n" + std::string(lastx) + "\n## DELTAX=0.100\n## NPOINTS=" +
                        std::to_string(npoints) + "\n## XYDATA= X++<Y..Y>\n";
        for (int l = 0; l < lines; ++l) {
            char row[80];
            std::snprintf(row, sizeof row, "%9.3f %11.3f%11.3f%11.3f%11.3f%11s\n", 10 + 0.5 * l, 1.0 + 5 * l, 2.0 + 5 * l,
                          3.0 + 5 * l, 4.0 + 5 * l, "5000");  // the last field: three implied decimals
            t += row;
        }
        return t + "## END=\n";
    };
    f.s.st.x_end = -1;
    EXPECT_FALSE(Load(f, f.Write("b11.jcp", jcp(11, 3, "## LASTX=11.000")), 13));
    EXPECT_TRUE(Box_Holds(f, "Error reading an intensity (line 9)"));
    ASSERT_TRUE(Load(f, f.Write("b.jcp", jcp(15, 3, "## LASTX=11.000")), 13));
    EXPECT_EQ(f.s.st.nombre_de_points[1], 15);
    EXPECT_DOUBLE_EQ(f.s.st.x_end, -1);  // no blank after "=": not read
    EXPECT_FLOAT_EQ(f.s.st.X_Of(2)[10], 11.0f);
    EXPECT_FLOAT_EQ(f.s.st.Y_Of(2)[4], 5.0f);
    EXPECT_FLOAT_EQ(f.s.st.Y_Of(2)[10], 11.0f);
    ASSERT_TRUE(Load(f, f.Write("c.jcp", jcp(10, 2, "## LASTX= 10.900")), 13));
    EXPECT_EQ(f.s.st.nombre_de_points[2], 10);
    EXPECT_DOUBLE_EQ(f.s.st.x_end, 10.9);
    EXPECT_FALSE(Load(f, f.Write("d.jcp", jcp(12, 2, "")), 13));
    EXPECT_TRUE(Box_Holds(f, "The data end after 10 of NPOINTS = 12 points ! (line 9)"));

    // CSV without its data block.
    EXPECT_FALSE(Load(f, f.Write("e.csv", "Title 1,t\nNo. of points,3\n"), 13));
    EXPECT_TRUE(Box_Holds(f, "! Erroneous format !"));

    // Old Philips scans: n intervals from start to end; a second scan the next slot.
    std::string ph = "100\n1\n1000\n100\n200\n";
    for (int k = 0; k <= 100; ++k) ph += std::to_string(k * 4) + "\n";
    ph += "2\n2\n500\n300\n310\n1\n4\n0\n";
    const int before = f.s.st.nb_patterns;
    ASSERT_TRUE(Load(f, f.Write("philips", ph), 13));
    EXPECT_EQ(f.s.st.nb_patterns, before + 2);
    const auto& x = f.s.st.X_Of(before + 1);
    ASSERT_EQ(x.size(), 101u);
    EXPECT_FLOAT_EQ(x[1], 10.1f);
    EXPECT_FLOAT_EQ(x[100], 20.0f);
    EXPECT_FLOAT_EQ(f.s.st.sigY[0][2], 1.0f);  // (the last scan) a count of 0 has the sigma 1
    EXPECT_TRUE(f.s.st.philips_multi_scans);
    EXPECT_EQ(f.s.st.data_file[std::size_t(before + 1)].label, "scan_#" + std::to_string(before + 2));
    // A scan number beyond the slots, and a UDF file whose counts end early.
    EXPECT_FALSE(Load(f, f.Write("philips2", "2\n40\n500\n300\n310\n1\n4\n0\n"), 13));
    EXPECT_TRUE(Box_Holds(f, "!! Max_Patterns = " + std::to_string(f.s.st.Max_Patterns) + " in Spectrel.set !! (line 2)"));
    EXPECT_FALSE(Load(f, f.Write("short.udf", udf.substr(0, udf.find("       9,"))), 13));
    EXPECT_TRUE(Box_Holds(f, "The data end after 8 of 10 values ! (line 10)"));
    EXPECT_EQ(f.s.st.nb_patterns, before + 2);
}

std::string Xrdml(const std::vector<std::string>& scans, bool kalpha2 = true, const char* intended = "K-Alpha 1 and 2") {
    std::string t = "<xrdMeasurements>\n<usedWavelength intended=\"" + std::string(intended) +
                    "\">\n<kAlpha1 unit=\"Angstrom\">1.5405980</kAlpha1>\n";
    if (kalpha2) t += "<kAlpha2 unit=\"Angstrom\">1.6</kAlpha2>\n<ratioKAlpha2KAlpha1>0.4</ratioKAlpha2KAlpha1>\n";
    t += "</usedWavelength>\n";
    for (const std::string& sc : scans) t += "<scan>\n" + sc + "</scan>\n";
    return t + "</xrdMeasurements>\n";
}

std::string Scan(double start, double end, double time, const std::string& counts) {
    char t[400];
    std::snprintf(t, sizeof t,
                  "<startPosition>%g</startPosition>\n<endPosition>%g</endPosition>\n"
                  "<commonCountingTime unit=\"seconds\">%g</commonCountingTime>\n",
                  start, end, time);
    return t + counts;
}

TEST(LabFiles, XrdmlCountsOrCpsAndHeaderDefaults) {
    Fixture f("xrdml");
    const std::string one = "<intensities unit=\"counts\">200 100 50</intensities>\n";
    Answer_Cps(f, true);
    ASSERT_TRUE(Load(f, f.Write("a.xrdml", Xrdml({Scan(10, 11, 0.5, one)})), 13));
    EXPECT_EQ(f.calls.back(), "dialog_box_cps( :)");
    EXPECT_EQ(f.s.st.Y_Of(1), (std::vector<float>{400, 200, 100}));
    EXPECT_FLOAT_EQ(f.s.st.sigY[0][0], 40.0f);
    EXPECT_FLOAT_EQ(f.s.st.X_Of(1)[1], 10.5f);
    EXPECT_DOUBLE_EQ(f.s.st.default_wavelength2, 1.6);
    // Counts: unchanged; a second file without Kalpha2 takes the default.
    Answer_Cps(f, false);
    ASSERT_TRUE(Load(f, f.Write("b.xrdml", Xrdml({Scan(10, 11, 0.5, one)}, false)), 13));
    EXPECT_EQ(f.s.st.Y_Of(2), (std::vector<float>{200, 100, 50}));
    EXPECT_DOUBLE_EQ(f.s.st.default_wavelength2, 1.54439);
    EXPECT_DOUBLE_EQ(f.s.st.default_intensity_ratio, 0.5);
    // Kalpha1 only; the list over three lines with "!" marks.
    const std::string split = "<intensities unit=\"counts\">200 !\n100 !\n50</intensities>\n";
    ASSERT_TRUE(Load(f, f.Write("c.xrdml", Xrdml({Scan(10, 11, 1, split)}, true, "K-Alpha 1")), 13));
    EXPECT_EQ(f.s.st.Y_Of(3), (std::vector<float>{200, 100, 50}));
    EXPECT_DOUBLE_EQ(f.s.st.default_wavelength2, 1.540598);
    EXPECT_DOUBLE_EQ(f.s.st.default_intensity_ratio, 1.0);
    // Cancelled question, cps without a counting time, a broken list.
    Answer_Cps(f, true, false);
    EXPECT_FALSE(Load(f, f.Write("d.xrdml", Xrdml({Scan(10, 11, 1, one)})), 13));
    Answer_Cps(f, true);
    EXPECT_FALSE(Load(f, f.Write("e.xrdml", Xrdml({Scan(10, 11, 0, one)})), 13));
    EXPECT_TRUE(Box_Holds(f, "\"commonCountingTime\" item not defined in the .XRDML file !"));
    EXPECT_FALSE(Load(f, f.Write("g.xrdml", Xrdml({Scan(10, 11, 1, "<intensities unit=\"counts\">1 2\n3</intensities>\n")})), 13));
    EXPECT_TRUE(Box_Holds(f, "! Erroneous format ! (line 11)"));
    EXPECT_FALSE(Load(f, f.Write("h.xrdml", "<xrdMeasurements>\n</xrdMeasurements>\n"), 13));
    EXPECT_TRUE(Box_Holds(f, "\"<kAlpha1\" string has not been found (line 3)"));
    // An end beyond single precision, where the abscissae are kept.
    EXPECT_FALSE(Load(f, f.Write("k.xrdml", Xrdml({Scan(10, 1e300, 1, one)})), 13));
    EXPECT_TRUE(Box_Holds(f, "Unreadable <endPosition> ! (line 9)"));
    EXPECT_EQ(f.s.st.nb_patterns, 3);

    // Multi: one slot a scan; with two slots the third scan is refused.
    Fixture g("xrdml_multi");
    g.s.st.data_cps_given = true;
    const std::string three = Xrdml({Scan(10, 11, 1, one), Scan(11, 12, 3, one), Scan(12, 13, 2, one)});
    ASSERT_TRUE(Load(g, g.Write("m.xrdml", three), 58));
    EXPECT_EQ(g.s.st.nb_patterns, 3);
    EXPECT_FLOAT_EQ(g.s.st.Moniteur[1], 3.0f);
    EXPECT_EQ(g.s.st.data_file[2].label, "scan_#3");
    g.s.st.nb_patterns = g.s.st.nb_plotted = 0;
    g.s.st.Max_Patterns = 2;
    ASSERT_TRUE(Load(g, g.Write("m.xrdml", three), 58));
    EXPECT_EQ(g.s.st.nb_patterns, 2);
    EXPECT_TRUE(Box_Holds(g, "!! Max_Patterns =   2 in Spectrel.set !!"));
    // Single: the first scan only.
    g.s.st.nb_patterns = g.s.st.nb_plotted = 0;
    ASSERT_TRUE(Load(g, g.Write("s.xrdml", three), 13));
    EXPECT_EQ(g.s.st.nb_patterns, 1);
    EXPECT_FLOAT_EQ(g.s.st.X_Of(1)[0], 10.0f);
}

TEST(LabFiles, UxdKindsRangesAndBounds) {
    Fixture f("uxd");
    f.s.st.data_cps_given = true;
    const std::string head = "_SAMPLE='q'\n_WL1=1.5406\n_DRIVE='PHI'\n_STEPTIME=2\n_STEPSIZE=0.02\n_START=10\n";
    struct Case {
        const char* key;
        bool cps;
        float y, sigma;
    };
    const Case cases[] = {{"_COUNTS", true, 200, std::sqrt(200.0f) / 2}, {"_COUNTS", false, 400, 20},
                          {"_CPS", false, 800, std::sqrt(800.0f)}, {"_CPS", true, 400, std::sqrt(800.0f) / 2}};
    for (const Case& c : cases) {
        f.s.st.nb_patterns = f.s.st.nb_plotted = 0;
        f.s.st.data_cps = c.cps;
        ASSERT_TRUE(Load(f, f.Write("a.uxd", head + c.key + "\n400 1 2 3 4 5 6 7\n8 9\n"), 9)) << c.key;
        EXPECT_FLOAT_EQ(f.s.st.Y_Of(1)[0], c.y) << c.key;
        EXPECT_FLOAT_EQ(f.s.st.sigY[0][0], c.sigma) << c.key;
        EXPECT_FLOAT_EQ(f.s.st.X_Of(1)[8], 10.16f);
    }
    EXPECT_EQ(f.s.st.x_legend, "Phi (deg.)");
    EXPECT_TRUE(f.s.st.scan_plot);
    // 2theta columns keep the file's angles; ";" ends the first range.
    f.s.st.data_cps = false;
    f.s.st.nb_patterns = f.s.st.nb_plotted = 0;
    const std::string two = head + "_2THETACOUNTS\n10.00;5\n10.03;6\n;\n_STEPTIME=1\n_START=20\n_COUNTS\n7 8\n";
    ASSERT_TRUE(Load(f, f.Write("b.uxd", two), 9));
    EXPECT_EQ(f.s.st.X_Of(1), (std::vector<float>{10.0f, 10.03f}));
    EXPECT_EQ(f.s.st.Y_Of(1), (std::vector<float>{5, 6}));
    EXPECT_TRUE(Box_Holds(f, "Only the first scan of this multiple scan file can be displayed"));
    f.s.st.nb_patterns = f.s.st.nb_plotted = 0;
    ASSERT_TRUE(Load(f, f.Write("b.uxd", two), 56));
    EXPECT_EQ(f.s.st.nb_patterns, 2);
    EXPECT_EQ(f.s.st.X_Of(2), (std::vector<float>{20.0f, 20.02f}));
    EXPECT_FLOAT_EQ(f.s.st.Moniteur[1], 1.0f);
    // Separated lines beyond the slot are refused, not stored.
    f.s.st.nb_patterns = f.s.st.nb_plotted = 0;
    f.s.st.Max_Points = 3;
    EXPECT_FALSE(Load(f, f.Write("c.uxd", head + "_COUNTS\n1,2\n3,4\n"), 9));
    EXPECT_TRUE(Box_Holds(f, "! NPTS = 4. Please increase MaxPoints"));
    f.s.st.Max_Points = 100;
    EXPECT_FALSE(Load(f, f.Write("d.uxd", "_SAMPLE='q'\n"), 9));
    EXPECT_TRUE(Box_Holds(f, "! Erroneous format !"));
    // DQL.
    f.s.st.nb_patterns = f.s.st.nb_plotted = 0;
    ASSERT_TRUE(Load(f, f.Write("e.dql", "Alpha1=1.5406\n[Data]\nAngle,Counts,ESD\n10.0,120,0\n"), 9));
    EXPECT_EQ(f.s.st.Y_Of(1), std::vector<float>{120});
    EXPECT_FLOAT_EQ(f.s.st.sigY[0][0], std::sqrt(120.0f));
    EXPECT_DOUBLE_EQ(f.s.st.wavelength[0], 1.5406);
}

TEST(LabFiles, ConstantTimeNormalisation) {
    Fixture f("norm");
    f.s.st.data_cps_given = true;
    f.Fake("dessin");
    // 1 s and 3 s over the same three angles, a fourth angle in the second only.
    const std::string in = Xrdml({Scan(10, 10.02, 1, "<intensities unit=\"counts\">100 400 900</intensities>\n"),
                                  Scan(10, 10.03, 3, "<intensities unit=\"counts\">300 1200 2700 30</intensities>\n")});
    const std::string path = f.Write("m.xrdml", in);
    ASSERT_TRUE(Load(f, path, 58));
    constant_time_normalization(f.s, "CMD");
    const std::string out = Testing::Slurp(f.dir / "m_INSTRM10.dat");
    // T = 1*3 + 3*4 = 15 s over 7 points.
    const double m = 15.0 / 7;
    EXPECT_NE(out.find("! file created from: m.xrdml"), std::string::npos);
    EXPECT_NE(out.find("normalised to a constant acquisition time: " + LTCX_Format::Fmt_F(m, 15, 5)), std::string::npos);
    EXPECT_EQ(f.s.st.nb_patterns, 2);  // CMD: written only
    constant_time_normalization(f.s, "");
    ASSERT_TRUE(f.s.st.read_ok);
    EXPECT_EQ(f.s.st.format_number, 1);
    EXPECT_EQ(f.s.st.nb_patterns, 1);
    const auto& y = f.s.st.Y_Of(1);
    ASSERT_EQ(y.size(), 4u);
    // Y' = Y m / time; the scans agree at each shared angle.
    EXPECT_NEAR(y[0], 100 * m, 1e-3);
    EXPECT_NEAR(y[2], 900 * m, 1e-3);
    EXPECT_NEAR(y[3], 10 * m, 1e-3);
    EXPECT_NEAR(f.s.st.sigY[0][1], (20 + std::sqrt(1200.0) / 3) / 2 * m, 1e-3);  // the mean of the two sigmas
    EXPECT_EQ(f.calls.back(), "dessin");

    // Two 1 s and 3 s scans of equal length: the mean time 2 s.
    Fixture g("norm2");
    g.s.st.data_cps_given = true;
    ASSERT_TRUE(Load(g, g.Write("n.xrdml", Xrdml({Scan(10, 10.01, 1, "<intensities unit=\"counts\">10 20</intensities>\n"),
                                                  Scan(10, 10.01, 3, "<intensities unit=\"counts\">30 60</intensities>\n")})),
                     58));
    constant_time_normalization(g.s, "CMD");
    EXPECT_NE(Testing::Slurp(g.dir / "n_INSTRM10.dat").find("time: " + LTCX_Format::Fmt_F(2.0, 15, 5)), std::string::npos);
    // A zero-time scan is refused and nothing is written.
    g.s.st.Moniteur[1] = 0;
    std::filesystem::remove(g.dir / "n_INSTRM10.dat");
    constant_time_normalization(g.s, "CMD");
    EXPECT_TRUE(Box_Holds(g, "! Scan #2 has no counting time: the scans are not normalised !"));
    EXPECT_FALSE(std::filesystem::exists(g.dir / "n_INSTRM10.dat"));
    // Not a multiscan format.
    g.s.st.format_number = 1;
    constant_time_normalization(g.s, "");
    EXPECT_TRUE(Box_Holds(g, "This routine is adapted for multiscans data files !"));
}

TEST(LabFiles, ScriptedOpenAsksCountsOrCps) {
    for (const bool cps : {false, true}) {
        Fixture f(cps ? "script_cps" : "script_counts");
        const auto real = f.s.routines;
        f.Fake_All();
        for (const char* name : {"lecture_fichier", "definition_legendes", "create_reading_data_box"})
            if (real.count(name)) f.s.routines[name] = real.at(name);
        f.Fake("dialog_box_format", [](Session& s, std::string_view) { s.st.format_number = 13; });
        Answer_Cps(f, cps);
        const std::string path =
            f.Write("p.xrdml", Xrdml({Scan(10, 11, 0.5, "<intensities unit=\"counts\">200 100 50</intensities>\n")}));
        f.kit.file_choices = {LTCX_UI::File_Choice{true, path}};
        rw_control(f.s, 101);
        ASSERT_EQ(f.s.st.nb_patterns, 1);
        EXPECT_FLOAT_EQ(f.s.st.Y_Of(1)[0], cps ? 400.0f : 200.0f);
        EXPECT_EQ(f.calls.front(), "dialog_box_format");
        EXPECT_EQ(f.calls[1], "dialog_box_cps(" + path + " :)");
    }
}

}  // namespace
}  // namespace Spectrel
