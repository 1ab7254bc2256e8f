// The step-scan, multi-bank, GSAS, multi-detector, TZA scan and XYY
// readers on small files: the grid and sigma rules of each layout, the
// refusals with their texts, one slot a bank with its own sigmas, the scans
// stepped, chosen and shown one a second, and every file cut after each of
// its lines refused naming the file with the earlier slots kept.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

#include "spectrel/export/export.hpp"
#include "spectrel/io/io.hpp"
#include "spectrel/tests/fixture.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;
using K = LTCX_UI::Form_Message_Kind;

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

std::string Lines(int n, const std::function<std::string(int)>& line) {
    std::string t;
    for (int i = 0; i < n; ++i) t += line(i) + "\n";
    return t;
}

std::string Fmt(const char* format, double a, double b = 0, double c = 0) {
    char t[128];
    std::snprintf(t, sizeof t, format, a, b, c);
    return t;
}

// A slot already loaded, which a refused file must leave as it was.
void Earlier_Slot(Fixture& f) { ASSERT_TRUE(Load(f, f.Write("earlier.xy", "1 10\n2 20\n3 30\n"), 1)); }

TEST(Scan_Files, Instrm0GridTitleAndRefusals) {
    Fixture f("instrm0");
    // 10-100 by 0.05: 1801 points; a word line before the grid is passed over.
    std::string t =
        "quartz sample\n10.0 0.05 100.0\n" + Lines(1801, [](int i) { return std::to_string(100 + i % 7); });
    f.s.st.main_title = "kept";
    ASSERT_TRUE(Load(f, f.Write("a.dat", t), 2));
    EXPECT_EQ(f.s.st.nombre_de_points[0], 1801);
    EXPECT_FLOAT_EQ(f.s.st.X_Of(1).back(), 100.0f);
    EXPECT_EQ(f.s.st.main_title, "kept");
    EXPECT_FLOAT_EQ(f.s.st.sigY[0][3], std::sqrt(103.0f));
    EXPECT_EQ(f.s.st.raw_sigma[0], 0);
    EXPECT_EQ(f.s.st.KV_format[0], 0);
    // The title after the three numbers, left-adjusted.
    ASSERT_TRUE(Load(f, f.Write("b.dat", "10.0 0.5 11.0   Fe2O3 at 300K\n1 0 3\n"), 2));
    EXPECT_EQ(f.s.st.main_title, "Fe2O3 at 300K");
    EXPECT_FLOAT_EQ(f.s.st.sigY[0][1], 1.0f);  // a zero count has the sigma 1
    // Sixteen text lines, one point, a short file, too many points.
    EXPECT_FALSE(
        Load(f, f.Write("c.dat", Lines(16, [](int) { return "text line"; }) + "10 1 12\n1 2 3\n"), 2));
    EXPECT_TRUE(Box_Holds(f, "Error reading the \"2Theta_min step 2Theta_max\" line (line 15)"));
    EXPECT_FALSE(Load(f, f.Write("d.dat", "10 0.05 10.02\n5\n"), 2));
    EXPECT_TRUE(Box_Holds(f, "! Problem with THmin, step & THmax !"));
    EXPECT_FALSE(Load(f, f.Write("e.dat", "10 1 14\n1 2 3\n4\n"), 2));
    EXPECT_TRUE(Box_Holds(f, "The file ends before its 5 counts ! (line 4)"));
    f.s.st.Max_Points = 4;
    EXPECT_FALSE(Load(f, f.Write("g.dat", "10 1 14\n1 2 3 4 5\n"), 2));
    EXPECT_TRUE(Box_Holds(f, "! NPTS = 4. Please increase MaxPoints"));
    EXPECT_FALSE(Load(f, f.Write("h.dat", "14 1 10\n1 2 3 4 5\n"), 2));
    EXPECT_TRUE(Box_Holds(f, "! THmin <= THmax !"));
    EXPECT_EQ(f.s.st.nb_patterns, 2);
}

// The round-robin layout: the title after the three numbers cites a paper
// with commas in it, which are no decimal commas of the values. A decimal
// comma among the values themselves is still refused.
TEST(Scan_Files, Instrm0TitleWithCommas) {
    Fixture f("instrm0_commas");
    const std::string path = std::string(SPECTREL_SOURCE_DIR) + "/tests/data/round_robin/pbso4_d1a_layout.dat";
    ASSERT_TRUE(Load(f, path, 2)) << (f.Boxes().empty() ? "" : f.Boxes().back());
    // (155.95 - 10) / 0.05 + 1 points, ten counts a line after the first.
    EXPECT_EQ(f.s.st.nombre_de_points[0], 2920);
    EXPECT_FLOAT_EQ(f.s.st.X_Of(1).front(), 10.0f);
    EXPECT_NEAR(f.s.st.X_Of(1).back(), 155.95f, 1e-3f);
    EXPECT_EQ(f.s.st.main_title, "PbSO4 D1A(ILL)(Rietveld Refinement Round Robin,R.J. Hill,JApC 25,589)");
    for (const char* grid : {"10,0 0,5 12,0 a title\n", "10.0 0.5 12,0 a title\n", "10.0 0,5 12.0\n"}) {
        EXPECT_FALSE(Load(f, f.Write("comma.dat", std::string(grid) + "5\n"), 2)) << grid;
        EXPECT_TRUE(Box_Holds(f, "Error reading the \"2Theta_min step 2Theta_max\" line")) << grid;
    }
    // Values apart by commas alone, then a title with blanks.
    ASSERT_TRUE(Load(f, f.Write("csv.dat", "10.0,0.5,12.0 run 7, cell 2\n1 2 3 4 5\n"), 2));
    EXPECT_EQ(f.s.st.main_title, "run 7, cell 2");
}

TEST(Scan_Files, CounterPairsOfInstrm1And3) {
    Fixture f("instrm13");
    // INSTRM 1: sigma sqrt(Y / c), counter 0 taken as 1, the mean counter number.
    std::string t = "10.0 0.5 14.5\n";
    const int c[10] = {4, 4, 0, 2, 2, 1, 1, 1, 1, 4};
    for (int i = 0; i < 10; ++i) t += Fmt("%2.0f%6.0f", c[i], 100.0 * (i + 1));
    ASSERT_TRUE(Load(f, f.Write("a.dat", t + "\n"), 3));
    EXPECT_FLOAT_EQ(f.s.st.sigY[0][0], std::sqrt(100.0f / 4));
    EXPECT_FLOAT_EQ(f.s.st.sigY[0][2], std::sqrt(300.0f));
    EXPECT_FLOAT_EQ(f.s.st.Y_Of(1)[1], 200.0f);  // the count as read
    EXPECT_DOUBLE_EQ(f.s.st.mean_detector_number, 21.0 / 10);
    EXPECT_EQ(f.s.st.raw_sigma[0], 1);
    // INSTRM 3 with 25 points on three lines; beyond 180 degrees refused.
    auto vr2 = [](double start, double step, int n) {
        std::string s = "VR2\n" + std::string(32, '.') + "quartz\nline 3\n1 2 " + Fmt("%.2f", start) +
                        " 4 5 6\n7 8 " + Fmt("%.3f", step) + "\n" + Fmt("%4.0f", n) + "\n";
        for (int i = 0; i < n; ++i)
            s += Fmt("%2.0f%8.0f", 2, 50 + i) + ((i % 10 == 9 || i == n - 1) ? "\n" : "");
        return s;
    };
    ASSERT_TRUE(Load(f, f.Write("b.dat", vr2(20, 0.1, 25)), 4));
    EXPECT_EQ(f.s.st.nombre_de_points[1], 25);
    EXPECT_EQ(f.s.st.main_title, "quartz");
    EXPECT_NEAR(f.s.st.X_Of(2)[24], 22.4f, 1e-5);
    EXPECT_FLOAT_EQ(f.s.st.sigY[0][24], std::sqrt(74.0f / 2));
    EXPECT_FALSE(Load(f, f.Write("c.dat", vr2(181, 0.1, 5)), 4));
    EXPECT_TRUE(Box_Holds(f, "! Erroneous format: THmin > 180.00 !"));
    EXPECT_FALSE(Load(f, f.Write("d.dat", vr2(170, 1, 20)), 4));
    EXPECT_TRUE(Box_Holds(f, "! Erroneous format: THmax > 180.00 !"));
    EXPECT_EQ(f.s.st.nb_patterns, 2);
}

TEST(Scan_Files, Instrm4And8SigmasFromTheFile) {
    Fixture f("instrm48");
    std::string t = "20 0.5 26\n";
    for (int b = 0; b < 2; ++b) {
        const int m = b == 0 ? 10 : 3;
        for (int k = 0; k < m; ++k) t += Fmt("%8.0f", (b == 0 && k == 4) ? 0.0 : 100.0 + 10 * (10 * b + k));
        t += "\n";
        for (int k = 0; k < m; ++k) t += Fmt("%8.1f", k == 2 ? 0.0 : 3.5);
        t += "\n";
    }
    ASSERT_TRUE(Load(f, f.Write("a.dat", t), 5));
    EXPECT_EQ(f.s.st.nombre_de_points[0], 13);
    EXPECT_FLOAT_EQ(f.s.st.Y_Of(1)[4], 130.0f);  // a missing count takes the one before
    EXPECT_FLOAT_EQ(f.s.st.sigY[0][2], 1.0f);
    EXPECT_FLOAT_EQ(f.s.st.sigY[0][11], 3.5f);
    EXPECT_FLOAT_EQ(f.s.st.sigY[0][12], 1.0f);
    ASSERT_TRUE(Load(f, f.Write("b.dat", "HRPT\nline 2\n2 0.5 3\n1 2\n3\n0 2.5 7\n"), 8));
    EXPECT_EQ(f.s.st.Y_Of(2), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(f.s.st.sigY[0], (std::vector<float>{1, 2.5, 7}));
    EXPECT_EQ(f.s.st.main_title, "HRPT");
}

TEST(Scan_Files, Instrm5MonitorFactorAndSigmaFlag) {
    Fixture f("instrm5");
    auto file = [](int k, double m1, double m2, bool sig) {
        std::string t = "TZ3\nl2\nl3\n" + Fmt("%6.0f %10.3f%10.3f", 3, 1, 2) +
                        Fmt("%5.0f%10.1f%10.1f", k, m1, m2) + "\n1 1 3\n100 400 900\n";
        if (sig) t += Fmt("%8.2f%8.2f%8.2f", 1.5, 2.5, 3.5) + "\n";
        return t;
    };
    ASSERT_TRUE(Load(f, f.Write("a.dat", file(0, 2000, 1000, false)), 6));
    EXPECT_EQ(f.s.st.sigY[0], (std::vector<float>{20, 40, 60}));  // 2 sqrt(Y)
    EXPECT_EQ(f.s.st.raw_sigma[0], 0);
    ASSERT_TRUE(Load(f, f.Write("b.dat", file(0, 2000, 0.5, false)), 6));
    EXPECT_EQ(f.s.st.sigY[0], (std::vector<float>{10, 20, 30}));
    ASSERT_TRUE(Load(f, f.Write("c.dat", file(1, 2000, 1000, true)), 6));
    EXPECT_EQ(f.s.st.sigY[0], (std::vector<float>{1.5, 2.5, 3.5}));
    EXPECT_EQ(f.s.st.raw_sigma[2], 1);
    EXPECT_EQ(f.s.st.main_title, "TZ3");
}

TEST(Scan_Files, Instrm6EndLineDropsTheLineBeforeIt) {
    Fixture f("instrm6");
    std::string t = "VR3\n" + std::string(16, ' ') + Fmt("%8.3f", 0.1) + "\n" + Fmt("%8.3f", 4.0) + "\n" +
                    Fmt("%8.3f%8.3f", 3000, 1000) + "\n";
    for (int l = 0; l < 3; ++l) {
        for (int k = 0; k < 10; ++k) t += Fmt("%2.0f%6.0f", 2, 100 + 10 * l + k);
        t += "\n";
    }
    ASSERT_TRUE(Load(f, f.Write("a.dat", t + Fmt("%2.0f%6.0f", 1, -1000) + "\n"), 7));
    EXPECT_EQ(f.s.st.nombre_de_points[0], 20);
    EXPECT_FLOAT_EQ(f.s.st.sigY[0][0], std::sqrt(100.0f * 3 / 2));
    EXPECT_DOUBLE_EQ(f.s.st.mean_detector_number, 2.0);
    EXPECT_NEAR(f.s.st.X_Of(1)[19], 5.9f, 1e-5);
    // Without the end line the file is refused, naming where it ends.
    EXPECT_FALSE(Load(f, f.Write("b.dat", t), 7));
    EXPECT_TRUE(Box_Holds(f, "The file ends before its end line (-1000) ! (line 8)"));
}

TEST(Scan_Files, Instrm11CountingTimes) {
    Fixture f("instrm11");
    const std::string t = "l1\nl2\nl3\nl4\n10 0.1 10.2\n" + Fmt("%6.1f%10.0f", 2, 100) +
                          Fmt("%6.1f%10.0f", 2, 100) + Fmt("%6.1f%10.0f", 4, 400) + "\n";
    f.s.st.command_line_mode = true;  // normalised without asking
    ASSERT_TRUE(Load(f, f.Write("a.dat", t), 10));
    EXPECT_NEAR(f.s.st.Y_Of(1)[0], 133.33, 0.005);
    EXPECT_NEAR(f.s.st.Y_Of(1)[1], 133.33, 0.005);
    EXPECT_NEAR(f.s.st.Y_Of(1)[2], 266.67, 0.005);
    EXPECT_NEAR(f.s.st.sigY[0][2], std::sqrt(800.0 / 3), 1e-3);
    f.s.st.command_line_mode = false;
    // "raw un-normalised data" chosen in the dialog keeps the counts.
    LTCX_UI::Recording_Kit::Form_Step raw;
    raw.edits.push_back({0, 202, "1"});
    raw.message = {K::Push_Button, 3504, 1, 0, 0};
    f.kit.form_steps.push_back(raw);
    ASSERT_TRUE(Load(f, f.Write("b.dat", t), 10));
    EXPECT_EQ(f.s.st.Y_Of(2), (std::vector<float>{100, 100, 400}));
    // A zero time at point 12: refused at its line, naming the file; nothing loaded.
    std::string z = "l1\nl2\nl3\nl4\n10 0.1 11.4\n";
    for (int i = 1; i <= 15; ++i) z += Fmt("%6.1f%10.0f", i == 12 ? 0 : 1, 50) + (i % 5 == 0 ? "\n" : "");
    f.s.st.command_line_mode = true;
    EXPECT_FALSE(Load(f, f.Write("c.dat", z), 10));
    EXPECT_TRUE(Box_Holds(f, "\" ! Zero time at    12point ! (line 8)\""));
    EXPECT_TRUE(Box_Holds(f, "c.dat"));
    EXPECT_EQ(f.s.st.nb_patterns, 2);
}

std::string Two_Banks(int n1, int n2, bool ralf) {
    std::string t = "title line\nBANK 1" + std::string(ralf ? " RALF" : "") + "\n";
    for (int i = 0; i < n1; ++i) t += Fmt("%.1f %.4f %.4f", 1000 + 10.0 * i, 0.5, 0.02) + "\n";
    t += "# comment\nBANK 2\n";
    for (int i = 0; i < n2; ++i) t += Fmt("%.1f %.4f %.4f", 5000 + 4.0 * i, 0.25, 0.01) + "\n";
    return t;
}

TEST(Scan_Files, Instrm14BanksEachInItsSlotWithItsSigmas) {
    Fixture f("instrm14");
    ASSERT_TRUE(Load(f, f.Write("a.dat", Two_Banks(100, 50, false)), 14));
    EXPECT_EQ(f.s.st.nb_patterns, 2);
    EXPECT_EQ(f.s.st.nombre_de_points[0], 100);
    EXPECT_EQ(f.s.st.nombre_de_points[1], 50);
    EXPECT_FLOAT_EQ(f.s.st.Y_Of(2)[0], 250.0f);
    EXPECT_FLOAT_EQ(f.s.st.sigY[0][0], 20.0f);
    EXPECT_FLOAT_EQ(f.s.st.sigY[1][0], 10.0f);
    EXPECT_TRUE(f.s.st.tof_data);
    EXPECT_EQ(f.s.st.data_file[1].label, "BANK_2");
    // RALF: the last point dropped, the others divided by their bin width.
    ASSERT_TRUE(Load(f, f.Write("b.dat", Two_Banks(100, 50, true)), 14));
    EXPECT_EQ(f.s.st.nombre_de_points[2], 99);
    EXPECT_EQ(f.s.st.nombre_de_points[3], 49);
    EXPECT_FLOAT_EQ(f.s.st.Y_Of(3)[0], 500.0f / 10);
    EXPECT_FLOAT_EQ(f.s.st.sigY[3][0], 10.0f / 4);
    // From slot 10 on the labels have two digits.
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(Load(f, f.Write("c.dat", Two_Banks(3, 3, false)), 14));
    EXPECT_EQ(f.s.st.data_file[8].label, "BANK_9");
    EXPECT_EQ(f.s.st.data_file[9].label, "BANK_10");
    // No bank line, a bank without points.
    EXPECT_FALSE(Load(f, f.Write("e.dat", "title\n1 2 3\n"), 14));
    EXPECT_TRUE(Box_Holds(f, "Data before the first BANK line ! (line 2)"));
    EXPECT_FALSE(Load(f, f.Write("g.dat", "title\nBANK 1\n1 2 3\nBANK 2\n"), 14));
    EXPECT_TRUE(Box_Holds(f, "A BANK without data points ! (line 4)"));
    EXPECT_EQ(f.s.st.nb_patterns, 10);
}

// The X kind of a GSAS file: the dialog answered (true: time of flight).
void Gsas_Kind(Fixture& f, bool tof) {
    f.Fake("dialog_box_2theta_tof",
           [tof](Session& s, std::string_view) { s.st.tof_data = tof, s.st.cw_data = !tof; });
}

TEST(Scan_Files, GsasFiveTypesTwoBanksEachWithItsSigmas) {
    Fixture f("gsas");
    Gsas_Kind(f, false);
    // STD (2000 points of 10.00 to 49.98 degrees) then ESD, in centidegrees.
    std::string t = "two banks\nBANK 1 2000 400 CONST 1000.0 2.0 0 0 STD\n";
    for (int l = 0; l < 200; ++l) {
        for (int k = 0; k < 10; ++k) t += Fmt("%2.0f%6.0f", 4, 100 + k);
        t += "\n";
    }
    t += "BANK 2 5 1 CONST 5000.0 5.0 0 0 ESD\n" + Fmt("%8.0f%8.0f", 90, 3) + Fmt("%8.0f%8.0f", 80, 0) +
         Fmt("%8.0f%8.0f", 70, 5) + Fmt("%8.0f%8.0f", 60, 6) + Fmt("%8.0f%8.0f", 50, 7) + "\n";
    ASSERT_TRUE(Load(f, f.Write("a.gsa", t), 11));
    EXPECT_EQ(f.s.st.nb_patterns, 2);
    EXPECT_EQ(f.s.st.nombre_de_points[0], 2000);
    EXPECT_NEAR(f.s.st.X_Of(1)[1999], 49.98f, 1e-4);
    EXPECT_FLOAT_EQ(f.s.st.sigY[0][1], std::sqrt(101.0f / 4));
    EXPECT_NEAR(f.s.st.X_Of(2)[1], 50.05f, 1e-5);
    EXPECT_EQ(f.s.st.sigY[1], (std::vector<float>{3, 1, 5, 6, 7}));  // bank 2's own column
    EXPECT_EQ(f.s.st.KV_format[1], 12);
    EXPECT_EQ(f.s.st.gsas_data_type, 1);
    // FXYE in degrees like the grid, FXY sigmas from the counts; labels.
    // An intensity of none counts as one deviation: the zero of deviation 2
    // as 2, the zero counts without deviations (and of none) as 1.
    const std::string g =
        "free\nBANK 1 3 1 CONST 1000.0 2.0 0 0 FXYE\n1000 16 0.5 1002 25 0\n1004 0 2\n"
        "BANK 2 2 1 CONST 1000 2 0 0 FXY\n1000 9 1002 0\n";
    ASSERT_TRUE(Load(f, f.Write("b.gsa", g), 11));
    EXPECT_EQ(f.s.st.X_Of(3), (std::vector<float>{10, 10.02f, 10.04f}));
    EXPECT_EQ(f.s.st.Y_Of(3), (std::vector<float>{16, 25, 2}));
    EXPECT_EQ(f.s.st.Y_Of(4), (std::vector<float>{9, 1}));
    EXPECT_EQ(f.s.st.sigY[2], (std::vector<float>{0.5, 1, 2}));
    EXPECT_EQ(f.s.st.sigY[3], (std::vector<float>{3, 1}));
    EXPECT_EQ(f.s.st.data_file[2].label, "BANK_1");
    EXPECT_EQ(f.s.st.data_file[3].label, "BANK_4");
    // ALT with RALF: X / 32, 1000 Y / bin width (the last the width before).
    const std::string a =
        "alt\nBANK 1 3 1 RALF 64000 320 0 0 ALT\n" + Fmt("%8.0f%7.0f%5.0f", 64000, 20000, 1000) +
        Fmt("%8.0f%7.0f%5.0f", 64320, 40000, 0) + Fmt("%8.0f%7.0f%5.0f", 64960, 30000, 2000) + "\n";
    ASSERT_TRUE(Load(f, f.Write("c.gsa", a), 11));
    EXPECT_EQ(f.s.st.X_Of(5), (std::vector<float>{2000, 2010, 2030}));
    EXPECT_NEAR(f.s.st.Y_Of(5)[0], 1000 * 2.0 / 10, 1e-3);
    EXPECT_NEAR(f.s.st.Y_Of(5)[1], 1000 * 4.0 / 20, 1e-3);
    EXPECT_NEAR(f.s.st.Y_Of(5)[2], 1000 * 3.0 / 20, 1e-3);
    EXPECT_NEAR(f.s.st.sigY[4][1], 1000 * 1.0 / 20, 1e-3);  // a zero sigma becomes 1 first
    EXPECT_TRUE(f.s.st.tof_data);
    // Refusals: the bin type, an unknown type, no BANK line.
    EXPECT_FALSE(Load(f, f.Write("d.gsa", "x\nBANK 1 2 1 RALF 1 1 0 0 ESD\n"), 11));
    EXPECT_TRUE(Box_Holds(f, "=> Only BINTYP=CONST is allowed for ESD data"));
    EXPECT_FALSE(Load(f, f.Write("e.gsa", "x\nBANK 1 2 1 CONST 1 1 0 0 XYZ\n"), 11));
    EXPECT_TRUE(Box_Holds(f, " !! XYZ keyword not recognized by Spectrel !!"));
    EXPECT_FALSE(Load(f, f.Write("g.gsa", Lines(8, [](int) { return "text"; })), 11));
    EXPECT_TRUE(Box_Holds(f, "=> Error in the input GSAS-file: BANK not found!"));
    EXPECT_EQ(f.s.st.nb_patterns, 5);
}

TEST(Scan_Files, GsasTimeOfFlightRefusedAfterConstantWavelength) {
    Fixture f("gsas_mix");
    Earlier_Slot(f);
    // The real dialog: time of flight chosen over a constant-wavelength slot.
    LTCX_UI::Recording_Kit::Form_Step tof;
    tof.edits.push_back({0, 2, "1"});
    tof.message = {K::Push_Button, 3607, 3, 0, 0};
    f.kit.form_steps.push_back(tof);
    EXPECT_FALSE(Load(f, f.Write("a.gsa", "x\nBANK 1 2 1 CONST 1000 2 0 0 FXY\n1000 4 1002 9\n"), 11));
    EXPECT_TRUE(Box_Holds(f, "! Time of flight data cannot be mixed with constant wavelength data !"));
    EXPECT_EQ(f.s.st.nb_patterns, 1);
    EXPECT_EQ(f.s.st.Y_Of(1), (std::vector<float>{10, 20, 30}));
}

TEST(Scan_Files, MultiDetectorFiles) {
    Fixture f("multi");
    // ESRF: 16 fields, 10 analysers all on the X of the line.
    std::string e = "# head\n";
    for (int i = 0; i < 4; ++i) {
        e += Fmt("%.2f 1 0.5 2", 5 + 0.1 * i);
        for (int k = 0; k < 10; ++k) e += " " + std::to_string(10 * k + i);
        e += " 7 8\n";
    }
    ASSERT_TRUE(Load(f, f.Write("a.dat", e), 51));
    EXPECT_EQ(f.s.st.nb_patterns, 10);
    EXPECT_FLOAT_EQ(f.s.st.Y_Of(10)[3], 93.0f);
    EXPECT_EQ(f.s.st.X_Of(10), f.s.st.X_Of(1));
    EXPECT_EQ(f.s.st.data_file[9].label, "analyser_10");
    // TZ1: 20 shifts give 20 counters; 100 steps keep 99; X = angle - shift.
    std::string h = "l1\nlambda : 2.52\nl3\nl4\n";
    for (int k = 0; k < 20; ++k) h += Fmt(" %.2f", 0.1 * k);
    h += "\nl6\nl7\nl8\nl9\nl10\nl11\nl12\n";
    for (int i = 0; i < 100; ++i) {
        h += Fmt("%.2f", 10 + 0.5 * i);
        for (int k = 0; k < 20; ++k) h += " " + std::to_string(i + k);
        h += " 0\n";
    }
    f.s.st.Max_Patterns = 15;
    ASSERT_TRUE(Load(f, f.Write("b.tz1", h), 52));
    EXPECT_EQ(f.s.st.nb_patterns, 20);
    EXPECT_EQ(f.s.st.Max_Patterns, 80);  // the program made room for the counters
    EXPECT_EQ(f.s.st.Max_Points, 5000);
    EXPECT_EQ(f.s.st.nombre_de_points[19], 99);
    EXPECT_NEAR(f.s.st.X_Of(20)[0], 10 - 1.9, 1e-5);
    EXPECT_DOUBLE_EQ(f.s.st.default_wavelength, 2.52);
    EXPECT_EQ(f.s.st.data_file[19].label, "counter_20");
    // TZ9: banks of ten detectors 2 degrees apart.
    std::string n9 = Lines(7, [](int) { return "head"; });
    for (int i = 0; i < 3; ++i) {
        n9 += "1 2.0";
        for (int g = 0; g < 7; ++g) n9 += " " + std::to_string(10 + 20 * g + i);
        n9 += "\n" + Lines(7, [i](int r) {
                  std::string l;
                  for (int k = 0; k < 10; ++k) l += " " + std::to_string(100 * i + 10 * r + k);
                  return l;
              });
    }
    ASSERT_TRUE(Load(f, f.Write("c.tz9", n9 + "1 2.0 10 30"), 53));
    EXPECT_EQ(f.s.st.nb_patterns, 70);
    EXPECT_EQ(f.s.st.nombre_de_points[0], 3);  // the step the file ends in is left out
    EXPECT_FLOAT_EQ(f.s.st.X_Of(10)[0], 28.0f);
    EXPECT_FLOAT_EQ(f.s.st.X_Of(11)[0], 30.0f);
    EXPECT_FLOAT_EQ(f.s.st.Y_Of(70)[2], 269.0f);
}

TEST(Scan_Files, Tz5Tz8AndTz0) {
    Fixture f("tz58");
    // 50 count lines: 400 points by 0.2 from line 7's start.
    std::string t = "TZ5 title   \nl2\nl3\nl4\nl5\nl6\n" + std::string(18, ' ') + "   1000" + "\n";
    for (int l = 0; l < 50; ++l) {
        t += Fmt("%3.0f", l + 1);
        for (int k = 0; k < 8; ++k) t += Fmt("%9.0f", k == 0 && l == 0 ? 0 : 100);
        t += "\n";
    }
    ASSERT_TRUE(Load(f, f.Write("a.00", t), 54));
    EXPECT_EQ(f.s.st.nombre_de_points[0], 400);
    EXPECT_NEAR(f.s.st.X_Of(1)[0], (1000 + 343 - 22300) * 0.01, 1e-3);
    EXPECT_NEAR(f.s.st.X_Of(1)[1] - f.s.st.X_Of(1)[0], 0.2, 1e-4);
    EXPECT_FLOAT_EQ(f.s.st.sigY[0][0], 1.0f);
    EXPECT_FLOAT_EQ(f.s.st.sigY[0][1], 10.0f);
    EXPECT_EQ(f.s.st.main_title, "TZ5 title");
    // TZ0: the angle in hundredths of a degree.
    const std::string z = "head\nFILE 12\n1\n2\n3\n4\n5\n6\n1234.0 1 2 3 0\n1244.0 1 2 3 100\n";
    ASSERT_TRUE(Load(f, f.Write("b.tz0", z), 55));
    EXPECT_EQ(f.s.st.X_Of(2), (std::vector<float>{12.34f, 12.44f}));
    EXPECT_EQ(f.s.st.sigY[0], (std::vector<float>{1, 10}));
    EXPECT_FALSE(Load(f, f.Write("c.tz0", "head\nno file line\n"), 55));
    EXPECT_TRUE(Box_Holds(f, "=> Erroneous format !"));
}

std::string Q_Scan(int number, double h, double k, double l,
                   const std::vector<std::array<double, 5>>& points) {
    std::string t = "FILE " + std::to_string(number) + " scan\nl2\n" + std::to_string(points.size()) +
                    "\nl4\nscan kind : 0\nl6\nl7\n1 2 3 4 " + Fmt("%.1f %.1f ", h, k) + Fmt("%.1f", l) + "\n";
    for (const auto& p : points)
        t += Fmt("%7.3f%7.3f%7.3f", p[0], p[1], p[2]) + Fmt("%6.0f%7.0f", p[3], p[4]) + "\n";
    return t;
}

TEST(Scan_Files, TzaScansNormalisedSteppedAndChosen) {
    Fixture f("tza");
    Earlier_Slot(f);
    f.Fake("dessin");
    // Monitors 1000, 2000, 3000 with counts 10, 20, 30 give 20, 20, 20.
    const std::string one =
        Q_Scan(7, 1, 1, 0, {{1, 0.9, 0, 10, 1000}, {1, 1.0, 0, 20, 2000}, {1, 1.1, 0, 30, 3000}});
    ASSERT_TRUE(Load(f, f.Write("a.tza", one), 57));
    EXPECT_EQ(f.s.st.nb_patterns, 2);  // one scan: the frame's slot
    EXPECT_EQ(f.s.st.Y_Of(2), (std::vector<float>{20, 20, 20}));
    EXPECT_EQ(f.s.st.X_Of(2), (std::vector<float>{0.9f, 1.0f, 1.1f}));
    EXPECT_EQ(f.s.st.x_legend, " Qk (r.l.u.)");
    EXPECT_EQ(f.s.st.data_file[1].label, "#2 (   1   1   0)");
    // Five scans: the program made anew, the first shown, stepping kept in range.
    std::string five;
    for (int n = 0; n < 5; ++n)
        five += Q_Scan(100 + n, 1, 0, n, {{1, 0.1, double(n), 5, 100}, {1, 0.2, double(n), 6, 100}});
    ASSERT_TRUE(Load(f, f.Write("b.tza", five), 57));
    EXPECT_EQ(f.s.st.nb_patterns, 5);
    EXPECT_EQ(f.s.st.Max_Patterns, 10);
    EXPECT_EQ(f.s.st.Max_Points, 4);
    EXPECT_EQ(f.s.st.plot_first, 1);
    EXPECT_EQ(f.s.st.data_file[2].label, "#3 (   1   0   2)");
    int end_flag = 0;
    plot_another_hkl(f.s, -1, end_flag);
    EXPECT_EQ(f.s.st.plot_first, 1);
    plot_another_hkl(f.s, 1, end_flag);
    EXPECT_EQ(f.s.st.plot_first, 2);
    EXPECT_TRUE(f.s.st.trace_pattern[1] && !f.s.st.trace_pattern[0]);
    EXPECT_EQ(f.s.st.main_title, "FILE 101 scan");
    plot_another_hkl(f.s, 10, end_flag);
    EXPECT_EQ(f.s.st.plot_first, 5);
    // The list: scan 3 chosen.
    LTCX_UI::Recording_Kit::Form_Step pick;
    pick.edits.push_back({0, 101, "3"});
    pick.message = {K::Push_Button, 3792, 1, 0, 0};
    f.kit.form_steps.push_back(pick);
    select_hkl_reflexion(f.s);
    EXPECT_EQ(f.s.st.plot_first, 3);
    EXPECT_FALSE(f.kit.script_ran_out);
    // Scans beyond the memory the plot may take: refused, the five kept.
    f.s.allocation_limit = 10;
    EXPECT_FALSE(Load(f, f.Write("m.tza", five), 57));
    EXPECT_TRUE(Box_Holds(f, "5 scans of up to 2 points: more than the memory can take !"));
    f.s.allocation_limit = 0;
    // A file that does not read leaves the five scans.
    EXPECT_FALSE(Load(f, f.Write("c.tza", "FILE 1\nl2\nnot a count\n"), 57));
    EXPECT_EQ(f.s.st.nb_patterns, 5);
    EXPECT_EQ(f.s.st.Y_Of(5), (std::vector<float>{5, 6}));
}

TEST(Scan_Files, SlideShowStepsOnTimerTicksUntilItsStopButton) {
    Fixture f("hklrama");
    int drawn = 0;
    f.Fake("dessin", [&drawn](Session&, std::string_view) { ++drawn; });
    std::string five;
    for (int n = 0; n < 6; ++n)
        five += Q_Scan(100 + n, 1, 0, n, {{1, 0.1, double(n), 5, 100}, {1, 0.2, double(n), 6, 100}});
    ASSERT_TRUE(Load(f, f.Write("a.tza", five), 57));
    drawn = 0;
    LTCX_UI::Recording_Kit::Form_Step tick;
    tick.message = {K::Timer, 0, 57, 0, 0};
    for (int k = 0; k < 3; ++k) f.kit.form_steps.push_back(tick);
    LTCX_UI::Recording_Kit::Form_Step stop;
    stop.message = {K::Push_Button, 3790, 3791, 0, 0};
    f.kit.form_steps.push_back(stop);
    hklrama(f.s, "forward");
    // The first step at once, one a tick: three scans shown by the ticks.
    EXPECT_EQ(drawn, 4);
    EXPECT_EQ(f.s.st.plot_first, 5);
    EXPECT_TRUE(f.s.st.hklrama_stop);
    EXPECT_FALSE(f.s.st.hklrama_box_open);
    EXPECT_FALSE(f.kit.script_ran_out);
    EXPECT_EQ(f.kit.Timer_Interval(57), 0);  // the timer stopped
    EXPECT_EQ(f.kit.Calls_Named("Start_Timer").size(), 1u);
}

TEST(Scan_Files, NumberedScanFilesStepToTheNextNumber) {
    Fixture f("tza_numbers");
    f.Fake("dessin");
    const std::string scan = Q_Scan(1, 1, 0, 0, {{1, 0.1, 0, 5, 100}, {1, 0.2, 0, 6, 100}});
    const std::string first = f.Write("run.009", scan);
    f.Write("run.010", scan);
    ASSERT_TRUE(Load(f, first, 57));
    int end_flag = 0;
    plot_another_hkl(f.s, 1, end_flag);
    EXPECT_EQ(end_flag, 0);
    EXPECT_EQ(f.s.st.file_name, (f.dir / "run.010").string());
    plot_another_hkl(f.s, 1, end_flag);
    EXPECT_EQ(end_flag, 1);  // run.011 is missing: the run stops there
    EXPECT_EQ(f.s.st.file_name, (f.dir / "run.010").string());
    EXPECT_EQ(f.s.st.nb_patterns, 1);
    // One back to a file that does not read: the scan shown stays whole.
    f.Write("run.009", "FILE 1\nl2\nnot a count\n");
    plot_another_hkl(f.s, -1, end_flag);
    EXPECT_EQ(end_flag, 1);
    EXPECT_EQ(f.s.st.file_name, (f.dir / "run.010").string());
    EXPECT_EQ(f.s.st.nb_patterns, 1);
    EXPECT_EQ(f.s.st.Y_Of(1), (std::vector<float>{5, 6}));
}

TEST(Scan_Files, XyyReadsBackTheWritersFileAndAFailedReadKeepsTheSlots) {
    Fixture f("xyy");
    Spectrel_Params& st = f.s.st;
    st.X = {{10, 11, 12}, {10.5f, 11.5f}}, st.Y = {{1, 2, 3}, {4, 5}};
    st.nb_patterns = st.nb_plotted = 2;
    st.trace_pattern = {true, true};
    st.data_file.resize(2);
    st.data_file[0].label = "first", st.data_file[1].label = "second";
    st.Xmin = 0, st.Xmax = 100;
    st.x_legend = "2 Theta (deg.)";
    st.sigma_arrays = st.error_bars = true;
    st.sigY = {{0.5f, 1.5f, 2.5f}, {1.25f, 2.25f}};
    // The writer's own file, both patterns ticked.
    LTCX_UI::Recording_Kit::Form_Step ok;
    ok.message = {K::Push_Button, 3661, 6, 0, 0};
    f.kit.form_steps.push_back(ok);
    f.kit.save_choices.push_back({true, (f.dir / "t").string()});
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    save_as_xyy_file(f.s);
    const std::string path = (f.dir / "t.XYY").string();
    ASSERT_TRUE(std::filesystem::exists(path));
    Fixture g("xyy_back");
    g.s.st.file_name = path;
    lecture_fichier_xyy(g.s);
    ASSERT_TRUE(g.s.st.read_ok);
    EXPECT_EQ(g.s.st.nb_patterns, 2);
    EXPECT_EQ(g.s.st.X_Of(1), st.X[0]);
    EXPECT_EQ(g.s.st.Y_Of(1), st.Y[0]);
    EXPECT_EQ(g.s.st.X_Of(2), st.X[1]);
    EXPECT_EQ(g.s.st.Y_Of(2), st.Y[1]);
    EXPECT_EQ(g.s.st.sigY[0], st.sigY[0]);
    EXPECT_EQ(g.s.st.sigY[1], st.sigY[1]);
    EXPECT_EQ(g.s.st.sigma[0], 1);
    EXPECT_EQ(g.s.st.sigma[1], 1);
    EXPECT_EQ(g.s.st.data_file[0].label, "first");
    EXPECT_EQ(g.s.st.x_legend, "2 Theta (deg.)");
    EXPECT_GE(g.s.st.Max_Patterns, 1000);
    // Failed reads keep the two slots: no tab header, a word for a value.
    g.s.st.file_name = g.Write("bad.xyy", "no tab here\nnor here\n");
    lecture_fichier_xyy(g.s);
    EXPECT_FALSE(g.s.st.read_ok);
    EXPECT_TRUE(Box_Holds(g, "No header line of tab-separated column names"));
    g.s.st.file_name = g.Write("bad2.xyy", "x\ty\n1\t2\n3\tword\n");
    lecture_fichier_xyy(g.s);
    EXPECT_FALSE(g.s.st.read_ok);
    EXPECT_TRUE(Box_Holds(g, "Error reading a value (line 3)"));
    EXPECT_EQ(g.s.st.nb_patterns, 2);
    EXPECT_EQ(g.s.st.Y_Of(2), st.Y[1]);
    // More patterns than the 1000 slots: room is made for them.
    std::string many = "x";
    for (int k = 0; k < 1100; ++k) many += "\tp" + std::to_string(k);
    many += "\n";
    for (int k = 0; k < 1100; ++k) many += "1" + std::string(std::size_t(k + 1), '\t') + "5\n";
    g.s.st.file_name = g.Write("many.xyy", many);
    lecture_fichier_xyy(g.s);
    ASSERT_TRUE(g.s.st.read_ok);
    EXPECT_EQ(g.s.st.nb_patterns, 1100);
    EXPECT_GE(g.s.st.Max_Patterns, 1100);
    EXPECT_EQ(g.s.st.data_file[1099].label, "p1099");
    // Beyond the memory the plot may take: refused naming the file, the
    // patterns kept.
    g.s.allocation_limit = 1000;
    lecture_fichier_xyy(g.s);
    EXPECT_FALSE(g.s.st.read_ok);
    EXPECT_TRUE(Box_Holds(g, "1100 patterns of up to 1 points: more than the memory can take ! (line 1102)"));
    EXPECT_EQ(g.s.st.nb_patterns, 1100);
}

// Every layout cut after each of its lines: loaded or refused with a box
// naming the file, never a crash, the earlier slot kept either way.
TEST(Scan_Files, CutFilesAreRefusedNamingTheFile) {
    struct Layout {
        int format;
        std::string text;
    };
    std::string i1 = "10 1 14\n";
    for (int k = 0; k < 5; ++k) i1 += Fmt("%2.0f%6.0f", 1, 10 + k);
    // Twelve STD points: ten (I2,F6) pairs on the first record, two on the second.
    std::string gsas = "g\nBANK 1 12 2 CONST 1000 2 0 0 STD\n";
    for (const int groups : {10, 2})
        gsas += Lines(1, [groups](int) {
            std::string s;
            for (int k = 0; k < groups; ++k) s += Fmt("%2.0f%6.0f", 1, 9);
            return s;
        });
    const std::vector<Layout> layouts = {
        {2, "10 1 14\n1 2\n3\n4 5\n"},
        {3, i1 + "\n"},
        {4, "VR2\nsample\nl3\n1 2 20 4 5 6 7 8 0.1\n  12\n" + Lines(2,
                                                                    [](int r) {
                                                                        std::string s;
                                                                        for (int k = 0; k < (r == 0 ? 10 : 2);
                                                                             ++k)
                                                                            s += Fmt("%2.0f%8.0f", 1, 5 + k);
                                                                        return s;
                                                                    })},
        {5, "20 1 21\n" + Fmt("%8.0f%8.0f", 5, 6) + "\n" + Fmt("%8.1f%8.1f", 1, 2) + "\n"},
        {6, "TZ3\nl2\nl3\n" + Fmt("%6.0f %10.3f%10.3f", 2, 0, 0) + Fmt("%5.0f%10.1f%10.1f", 0, 0, 0) +
                "\n1 1 2\n4\n9\n"},
        {7, "VR3\n" + std::string(16, ' ') + "   0.100\n   4.000\n   1.000   1.000\n" +
                Lines(2,
                      [](int) {
                          std::string s;
                          for (int k = 0; k < 10; ++k) s += Fmt("%2.0f%6.0f", 1, 9);
                          return s;
                      }) +
                Fmt("%2.0f%6.0f", 1, -1000) + "\n"},
        {8, "HRPT\nl2\n2 1 3\n1\n2\n3\n4\n"},
        {10, "l1\nl2\nl3\nl4\n10 1 15\n" + Lines(2,
                                                 [](int r) {
                                                     std::string s;
                                                     for (int k = 0; k < (r == 0 ? 5 : 1); ++k)
                                                         s += Fmt("%6.1f%10.0f", 1, 5 + k);
                                                     return s;
                                                 })},
        {11, gsas},
        {54, "title\nl2\nl3\nl4\nl5\nl6\nl7\n" + Lines(2,
                                                       [](int r) {
                                                           std::string s = Fmt("%3.0f", r + 1);
                                                           for (int k = 0; k < 8; ++k)
                                                               s += Fmt("%9.0f", 10 + k);
                                                           return s;
                                                       })},
        {55, "FILE 1\nl\nl\nl\nl\nl\nl\n1000 1 2 3 4\n"},
        {57, "FILE 1 scan\nl2\n1\nl4\nscan kind :1\nl6\nl7\n1 2 3 4 1 0 0\n100 0 0 0 7\n"},
        {14, "title\nBANK 1\n1000 1 0.1\n1010 2 0.1\nBANK 2\n2000 5 1\n"},
        {51, "# head\n5.0 1 0.5 2 10 20 7 8\n5.1 1 0.5 2 11 21 7 8\n"},
        {52, "l1\nl2\nl3\nl4\n" +
                 Lines(1,
                       [](int) {
                           std::string s;
                           for (int k = 0; k < 20; ++k) s += " 0.1";
                           return s;
                       }) +
                 "l6\nl7\nl8\nl9\nl10\nl11\nl12\n" +
                 Lines(3,
                       [](int i) {
                           std::string s = std::to_string(10 + i);
                           for (int k = 0; k < 21; ++k) s += " 5";
                           return s;
                       })},
        {53, Lines(7, [](int) { return "head"; }) + "1 2.0 10 30 50 70 90 110 130\n" +
                 Lines(7, [](int) { return std::string(" 1 2 3 4 5 6 7 8 9 10"); })},
    };
    for (const Layout& l : layouts) {
        std::vector<std::size_t> ends;
        for (std::size_t i = 0; i < l.text.size(); ++i)
            if (l.text[i] == '\n') ends.push_back(i + 1);
        for (std::size_t c = 0; c + 1 < ends.size(); ++c) {
            Fixture f("cut_" + std::to_string(l.format) + "_" + std::to_string(c));
            f.s.st.command_line_mode = true;
            Earlier_Slot(f);
            const std::string path = f.Write("cut.dat", l.text.substr(0, ends[c]));
            const bool ok = Load(f, path, l.format);
            if (!ok) {
                bool named = false;
                for (const std::string& b : f.Boxes())
                    named = named || b.find(path) != std::string::npos;
                EXPECT_TRUE(named) << l.format << " cut after line " << c + 1;
            }
            // (The detectors of a multi-detector file that reads fill slot 1 on.)
            if (!ok || l.format < 51 || l.format > 53) {
                EXPECT_EQ(f.s.st.Y_Of(1), (std::vector<float>{10, 20, 30}))
                    << l.format << " cut after line " << c + 1;
            }
            // The layouts whose head gives the point count refuse a cut file;
            // the others hold the points before the cut.
            // (A DMC file cut right after its counts is one without its
            // block of deviations, which reads.)
            if (l.format < 14 && !(l.format == 8 && c + 1 == 5)) {
                EXPECT_FALSE(ok) << l.format << " line " << c + 1;
            }
        }
        Fixture f("whole_" + std::to_string(l.format));
        f.s.st.command_line_mode = true;
        EXPECT_TRUE(Load(f, f.Write("whole.dat", l.text), l.format)) << l.format;
    }
}

// Refusals that once said nothing: each names the file and its line.
TEST(Scan_Files, RefusalsNameTheFileAndTheLine) {
    struct Row {
        int format;
        const char* name;
        const char* text;
        const char* box;
    };
    const Row rows[] = {
        {13, "range.udf", "SampleIdent,x ,/\nDataAngleRange,10.0000\nScanStepSize,0.020,/\nRawScan\n",
         "Error reading the \"2Thmax\" value (line 2)"},
        {9, "heading.dql", "Alpha1=1.5406\n[Data]\n", "No data after the [Data] heading ! (line 3)"},
        {9, "comma.dql", "[Data]\nangle,count\n10.0,5\n10.5 6\n", "Error reading X and Y data (line 4)"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Fixture f(std::string("named_") + r.name);
        f.s.st.command_line_mode = true;
        const std::string path = f.Write(r.name, r.text);
        EXPECT_FALSE(Load(f, path, r.format));
        ASSERT_FALSE(f.Boxes().empty());
        EXPECT_NE(f.Boxes().back().find(r.box), std::string::npos) << f.Boxes().back();
        EXPECT_NE(f.Boxes().back().find(path), std::string::npos) << f.Boxes().back();
    }
}

}  // namespace
}  // namespace Spectrel
