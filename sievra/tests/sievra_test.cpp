// Sievra on the recording kit: the input file, the readers, the good
// reflections, the group test and the rankings, the dialog's handlers.
#include <gtest/gtest.h>

#include "math/tests/turkish_locale.hpp"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "math/fixed_format.hpp"
#include "sievra/sievra.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/symmetry_tables.hpp"
#include "crystal/reflections.hpp"
#include "ui/recording_kit.hpp"
#include "math/tests/process_scratch.hpp"
#include "math/ascii.hpp"

namespace Sievra {
namespace {

namespace fs = std::filesystem;
using LTCX_UI::Recording_Kit;

// A file of the current folder by its whole path, as messages name it.
std::string Here(const std::string& name) { return (fs::current_path() / name).string(); }

class Sievra_Test : public ::testing::Test {
  protected:
    fs::path dir, old;
    Recording_Kit kit;
    Sievra_State s;
    void SetUp() override {
        old = fs::current_path();
        dir = LTCX_Testing::Process_Scratch() /
              ("sievra_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        fs::current_path(dir);
        LTCX_Symmetry_Tables::Set_Spgr_Info();
    }
    void TearDown() override {
        fs::current_path(old);
        fs::remove_all(dir);
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(name) << text; }
    std::string Read(const std::string& name) {
        std::ifstream in(name);
        std::stringstream b;
        b << in.rdbuf();
        return b.str();
    }
    // Reflections of a group: every hkl up to |h| 4, strong unless absent.
    std::string Single_Crystal(const std::string& symbol, int limit = 4) {
        LTCX_Crystallographic_Symmetry::Space_Group_Type g;
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup(symbol, g);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(200, 1000);
        std::ostringstream out;
        for (int h = -limit; h <= limit; ++h)
            for (int k = -limit; k <= limit; ++k)
                for (int l = 0; l <= limit; ++l) {
                    if (h == 0 && k == 0 && l == 0) continue;
                    const bool absent = LTCX_Reflections_Utilities::Hkl_Absenti({h, k, l}, g);
                    const float I = absent ? 0.5f : u(rng);
                    out << h << ' ' << k << ' ' << l << ' ' << I << ' ' << 1.0 << '\n';
                }
        return out.str();
    }
};

TEST_F(Sievra_Test, InputFileKeywords) {
    Write("job.lcf",
          "TITL  A title\nFILE  some/dir/data.hkl\nsyst c\nCENT X\nTHRE 2.5\nNSIG 4.5\nHKL_ 1\nLAMB 1.54\n"
          "CELL 1 2 3 90 90 90\nCELL 4 4 4 90 90 90\n! a comment\nPOWD\nANGM 80\nDFWH 2\n");
    s.settings.input_file = "job.lcf";
    Read_Sievra_Input(kit, s);
    const Sievra_Settings& st = s.settings;
    EXPECT_EQ(st.error_flag, 0);
    EXPECT_EQ(st.title.substr(0, 7), "A title");
    EXPECT_EQ(st.reflection_file, "data.hkl");
    EXPECT_EQ(st.crystal_system, 'C');
    EXPECT_EQ(st.centring, 'Y');
    EXPECT_TRUE(st.centred_allowed);
    EXPECT_FLOAT_EQ(st.threshold, 2.5f);
    EXPECT_FLOAT_EQ(st.n_sigma, 4.5f);
    EXPECT_EQ(st.format_code, 1);
    EXPECT_FLOAT_EQ(st.wavelength, 1.54f);
    EXPECT_FLOAT_EQ(st.lengths[0], 4.0f);  // the later CELL line
    EXPECT_TRUE(st.powder);
    EXPECT_FLOAT_EQ(st.max_angle, 80.0f);
    EXPECT_FLOAT_EQ(st.fwhm_factor, 2.0f);
}

// Keywords in small letters with an i in them read alike under a Turkish
// locale (toupper('i') is 'i' or 0xDD there, and "file" was never FILE).
TEST_F(Sievra_Test, InputFileKeywordsReadAlikeUnderATurkishLocale) {
    Write("small.lcf", "titl  A title\nfile  data.hkl\nsyst h\ncent n\nthre 2.5\nlamb 1.54\ncell 1 1 2 90 90 120\n");
    int made = 0;
    for (const char* charmap : {"UTF-8", "ISO-8859-9"}) {
        const std::string name = LTCX_Testing::Turkish_Locale(charmap);
        if (name.empty()) continue;
        ++made;
        Sievra_State t;
        t.settings.input_file = "small.lcf";
        {
            const LTCX_Testing::Scoped_Locale turkish(name);
            Read_Sievra_Input(kit, t);
        }
        const Sievra_Settings& st = t.settings;
        EXPECT_EQ(st.error_flag, 0) << name;
        EXPECT_EQ(st.title.substr(0, 7), "A title") << name;
        EXPECT_EQ(st.reflection_file, "data.hkl") << name;
        EXPECT_EQ(st.crystal_system, 'H') << name;
        EXPECT_FALSE(st.centred_allowed) << name;
        EXPECT_FLOAT_EQ(st.threshold, 2.5f) << name;
        EXPECT_FLOAT_EQ(st.wavelength, 1.54f) << name;
    }
    if (made == 0) GTEST_SKIP() << "no Turkish locale can be made here (localedef and Debian's locales)";
}

TEST_F(Sievra_Test, InputFileFailures) {
    s.settings.input_file = "none.lcf";
    Read_Sievra_Input(kit, s);
    EXPECT_EQ(s.settings.error_flag, 1);
    EXPECT_NE(kit.Calls_Named("Show_Message_Box").back().find("Error opening the file: " + (fs::current_path() / "none.lcf").string()), std::string::npos);
    for (const auto& [text, message] : std::vector<std::pair<std::string, std::string>>{
             {"TITL x\nSYST\n", "Crystallographic system was undefined! (" + Here("bad.lcf") + ", line 2)"},
             {"SYST Q\n", "Illegal crystal system: Q (" + Here("bad.lcf") + ", line 1)"},
             {std::string("SYST C\n\x07\x1b\xff junk\n"), "The file holds bytes that are no text: " + Here("bad.lcf") + ", line 2"}}) {
        Sievra_State t;
        Write("bad.lcf", text);
        t.settings.input_file = "bad.lcf";
        Read_Sievra_Input(kit, t);
        EXPECT_EQ(t.settings.error_flag, 1);
        EXPECT_NE(kit.Calls_Named("Show_Message_Box").back().find(message), std::string::npos);
    }
    Sievra_State n;
    Write("n.lcf", "CENT n\n");
    n.settings.input_file = "n.lcf";
    Read_Sievra_Input(kit, n);
    EXPECT_FALSE(n.settings.centred_allowed);
    EXPECT_EQ(n.settings.crystal_system, 'M');  // no SYST: the initial system
}

TEST_F(Sievra_Test, ReadersOfTheFourLayouts) {
    Sievra_Settings st;
    Sievra_Reflections r;
    std::string error;
    // SHELX: two implied decimals, a closing 0 0 0 kept.
    Write("a.hkl", "   1   0   0   12345     100\n   0   2   0 1234.50   10.00\n   0   0   0       0       0\n");
    ASSERT_TRUE(Read_Reflection_File("a.hkl", st, r, error));
    ASSERT_EQ(r.count, 3);
    EXPECT_FLOAT_EQ(r.intensity[0], 123.45f);
    EXPECT_FLOAT_EQ(r.sigma[0], 1.0f);
    EXPECT_FLOAT_EQ(r.intensity[1], 1234.5f);
    EXPECT_FLOAT_EQ(r.largest, 1234.5f);
    // Free format.
    st.format_code = 1;
    Write("b.hkl", "1 2 3 10.5 1\n-1 0 2 20 2\nend\n");
    ASSERT_TRUE(Read_Reflection_File("b.hkl", st, r, error));
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.hkl[1][0], -1);
    // A damaged line among the reflections stops the read at its line in
    // both layouts (the text line after the last one above still ends them).
    // The intensities' bound is 1E18 itself: a value just below it is read,
    // 1E18 is refused at its line.
    Write("b.hkl", "1 2 3 9.999999999E17 1\n-1 0 2 20 2\nend\n");
    ASSERT_TRUE(Read_Reflection_File("b.hkl", st, r, error)) << error;
    EXPECT_EQ(r.count, 2);
    Write("b.hkl", "1 2 3 10.5 1\n-1 0 2 1.0E18 2\nend\n");
    EXPECT_FALSE(Read_Reflection_File("b.hkl", st, r, error));
    EXPECT_EQ(error, "An intensity or sigma of 1E18 or beyond in the file " + Here("b.hkl") + " (line 2)");
    Write("b.hkl", "1 2 3 10.5 1\n-1 0 2 2O 2\n2 0 0 30 3\n");
    EXPECT_FALSE(Read_Reflection_File("b.hkl", st, r, error));
    EXPECT_EQ(error, "Unreadable reflection in the file " + Here("b.hkl") + " (line 2)");
    st.format_code = 0;
    Write("a.hkl", "   1   0   0   12345     100\n   0   2   0 1234.5O   10.00\n   0   0   2   12345     100\n");
    EXPECT_FALSE(Read_Reflection_File("a.hkl", st, r, error));
    EXPECT_EQ(error, "Unreadable reflection in the file " + Here("a.hkl") + " (line 2)");
    // A blank line holds no reflection (it was listed as 0 0 0), in both
    // layouts; the reflections after it are read.
    for (const auto& [code, text] : {std::pair<int, std::string>{0, "   1   0   0   12345     100\n\n   0   2   0 1234.50   10.00\n"},
                                     {1, "1 0 0 123.45 1\n  \n0 2 0 1234.5 10\n"}}) {
        st.format_code = code;
        Write("blank.hkl", text);
        ASSERT_TRUE(Read_Reflection_File("blank.hkl", st, r, error)) << error;
        ASSERT_EQ(r.count, 2) << code;
        EXPECT_EQ(r.hkl[1], (std::array<int, 3>{0, 2, 0})) << code;
    }
    // A record cut short, a number longer than its columns: refused at
    // their line, not read in pieces.
    st.format_code = 0;
    // So are a field left empty, a number filling its field and running on
    // (into sigma, or past it), and the file cut inside its last record.
    for (const std::string& bad : {std::string("   0   1\n"), std::string("   1   0   0   12.34\n"),
                                   std::string("   0   1   2147483648    1.00\n"), std::string("   1       0   12345     100\n"),
                                   std::string("   0   1   1123456.789    1.00\n"), std::string("   0   1   1 1234.56 2147483648\n"),
                                   std::string("   0   1   1 1234.56    1.00  12x5\n"), std::string("   0   1   1 1234.56    1."),
                                   // 32.12 in exponent form run into the column of l
                                   std::string("  -2  -6   0321.2d-1   32.58\n")}) {
        Write("cut.hkl", "   1   0   0   12345     100\n" + bad + (bad.back() == '\n' ? "   0   0   2   12345     100\n" : ""));
        EXPECT_FALSE(Read_Reflection_File("cut.hkl", st, r, error)) << bad;
        EXPECT_EQ(error.rfind("Damaged reflection in the file " + Here("cut.hkl") + " (line 2): ", 0), 0u) << error;
    }
    // Columns that touch by design read: F2 and sigma filling theirs, a
    // batch number filling its own beside sigma.
    Write("full.hkl", "   1   0   012345.6712345.67\n   0   0   2 1234.56    1.001234\n");
    ASSERT_TRUE(Read_Reflection_File("full.hkl", st, r, error)) << error;
    EXPECT_FLOAT_EQ(r.sigma[0], 12345.67f);
    EXPECT_FLOAT_EQ(r.sigma[1], 1.0f);
    // The intensities' bound in these columns too: 1E18 itself is refused
    // at its line, not taken as the float just below it.
    Write("big.hkl", "   1   0   0   12345     100\n   0   0   2  1.0E18    1.00\n");
    EXPECT_FALSE(Read_Reflection_File("big.hkl", st, r, error));
    EXPECT_EQ(error, "An intensity or sigma of 1E18 or beyond in the file " + Here("big.hkl") + " (line 2)");
    // A SHELXL LIST 3 .fcf (drawxtl's csas.fcf) gives F, not F^2: said so,
    // naming the data names needed.
    st.format_code = 2;
    ASSERT_FALSE(Read_Reflection_File(std::string(KORVEL_TEST_DATA) + "/drawxtl_csas_list3.fcf",
                                      st, r, error));
    EXPECT_NE(error.find("(line 46) gives F (_refln_F_meas, as a SHELXL LIST 3 file does): the reflections are read as "
                         "F squared, from _refln_F_squared_meas and _refln_F_squared_sigma"),
              std::string::npos)
        << error;
    // CIF: columns by name, whatever the spacing; two-line records need no
    // special case; 0 0 0 ends the list.
    st.format_code = 2;
    Write("c.cif",
          "data_x\n_diffrn_radiation_wavelength '0.71073'\nloop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n"
          "_refln_F_squared_meas\n_refln_F_squared_sigma\n_refln_nonius_diffracted_cos_cstar\n"
          "1 0 0 100.5 2.1(3) 0.5\n  2    1   -1  50 1 0.4\n0 0 0 0 0 0\n3 3 3 9 9 9\n");
    ASSERT_TRUE(Read_Reflection_File("c.cif", st, r, error)) << error;
    ASSERT_EQ(r.count, 2);
    EXPECT_FLOAT_EQ(r.intensity[0], 100.5f);
    EXPECT_FLOAT_EQ(r.sigma[0], 2.1f);
    EXPECT_EQ(r.hkl[1][2], -1);
    EXPECT_EQ(Get_CIF_Item({"data_x", "_diffrn_radiation_wavelength '0.71073'"}, "wave"), "0.71073");
    EXPECT_EQ(Get_CIF_Item({"data_x", "_diffrn_radiation_wavelength ?"}, "wave"), "");
    Write("d.cif", "data_x\nloop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_F_squared_meas\n"
                   "_refln_F_squared_sigma\n1 0 0 abc 1\n");
    EXPECT_FALSE(Read_Reflection_File("d.cif", st, r, error));
    EXPECT_NE(error.find("line 8"), std::string::npos) << error;
    // Powder: the count, the cut beyond the maximum angle.
    st.powder = true;
    st.max_angle = 30;
    st.fwhm_factor = 1.5;
    Write("p.hkl", "Pattern x\n  6\n1 0 0 6 100 1 10 0.1\n1 1 0 12 50 1 15 0.1\n1 1 1 8 20 1 20 0.1\n"
                   "2 0 0 6 30 1 25 0.1\n2 1 0 24 10 1 29 0.1\n2 1 1 24 999 1 40 0.1\n");
    ASSERT_TRUE(Read_Reflection_File("p.hkl", st, r, error));
    EXPECT_EQ(r.count, 5);
    EXPECT_FLOAT_EQ(r.largest, 999.0f);  // the cut reflection still counts
    // A damaged line (a word, a value beyond single precision) followed by
    // more reflections is refused at its line; a trailer ends the list.
    for (const char* bad : {"1 1 1 8 2O 1 20 0.1\n", "1 1 1 8 1e39 1 20 0.1\n", "1e10 1 1 8 20 1 20 0.1\n"}) {
        Write("p.hkl", std::string("Pattern x\n  6\n1 0 0 6 100 1 10 0.1\n1 1 0 12 50 1 15 0.1\n") + bad +
                           "2 0 0 6 30 1 25 0.1\n2 1 0 24 10 1 29 0.1\n2 1 1 24 999 1 40 0.1\n");
        EXPECT_FALSE(Read_Reflection_File("p.hkl", st, r, error)) << bad;
        EXPECT_EQ(error, "Unreadable reflection in the file " + Here("p.hkl") + " (line 5)") << bad;
    }
    Write("p.hkl", "Pattern x\n  6\n1 0 0 6 100 1 10 0.1\n1 1 0 12 50 1 15 0.1\nend of the list\n");
    ASSERT_TRUE(Read_Reflection_File("p.hkl", st, r, error)) << error;
    EXPECT_EQ(r.count, 2);
    Write("q.hkl", "Pattern x\n  4\n");
    EXPECT_FALSE(Read_Reflection_File("q.hkl", st, r, error));
    EXPECT_EQ(error, "The number of reflections read  4 is too low!");
    Write("q.hkl", "Pattern x\n  many\n");
    EXPECT_FALSE(Read_Reflection_File("q.hkl", st, r, error));
    EXPECT_EQ(error.rfind("Error reading the number of reflections in file " + Here("q.hkl"), 0), 0u);
}

TEST_F(Sievra_Test, GoodReflections) {
    Sievra_Settings st;
    Sievra_Reflections r;
    // Single crystal: above 3 sigma; reflection 1 keeps its mark uncounted.
    r.Reserve(10);
    r.Add({1, 0, 0}, 1, 1);
    for (int k = 0; k < 4; ++k) r.Add({0, 0, k + 1}, 100, 1);
    EXPECT_EQ(Mark_Good_Reflections(st, r, nullptr), 4);
    EXPECT_EQ(r.good[0], 1);
    r.Add({0, 1, 0}, 100, 1);
    EXPECT_EQ(Mark_Good_Reflections(st, r, nullptr), 5);
    // Powder: six well separated give five; equal FWHMs closer than the
    // factor times the FWHM make both not good.
    st.powder = true;
    Sievra_Reflections p;
    p.Reserve(10);
    for (int k = 0; k < 6; ++k) p.Add({k, 0, 0}, 10, 1, 10.0f + 5.0f * float(k), 0.2f);
    std::vector<std::string> lines;
    EXPECT_EQ(Mark_Good_Reflections(st, p, &lines), 5);
    EXPECT_EQ(lines.size(), 6u);  // the header and five; the last is not listed
    p.two_theta[3] = p.two_theta[2] + 0.2f;
    EXPECT_EQ(Mark_Good_Reflections(st, p, nullptr), 3);
    EXPECT_EQ(p.good[2] + p.good[3], 0);
}

TEST_F(Sievra_Test, MonoclinicDataOfP21cRankP21cFirst) {
    Write("m.hkl", Single_Crystal("P 21/c"));
    Sievra_Settings st;
    st.format_code = 1;
    Sievra_Reflections r;
    std::string error;
    ASSERT_TRUE(Read_Reflection_File("m.hkl", st, r, error));
    Mark_Good_Reflections(st, r, nullptr);
    Group_Candidates c;
    std::string name;
    int first = 0, last = 0;
    System_Range('M', name, first, last);
    EXPECT_EQ(last - first + 1, 148);
    Test_Space_Groups(st, r, 0.03f * r.largest, first, last, c);
    ASSERT_FALSE(c.list.empty());
    const auto best = std::max_element(c.list.begin(), c.list.end(),
                                       [](const Group_Candidate& a, const Group_Candidate& b) { return a.absences < b.absences; });
    EXPECT_EQ(LTCX_Symmetry_Tables::Spgr_Info[std::size_t(best->record - 1)].IT_Number, 14);
    // Centred groups not allowed: only P settings are candidates.
    st.centred_allowed = false;
    Test_Space_Groups(st, r, 0.03f * r.largest, first, last, c);
    for (const auto& x : c.list)
        EXPECT_EQ(LTCX_Symmetry_Tables::Spgr_Info[std::size_t(x.record - 1)].HM_Symbol.find_first_not_of(' '),
                  LTCX_Symmetry_Tables::Spgr_Info[std::size_t(x.record - 1)].HM_Symbol.find('P'));
}

TEST_F(Sievra_Test, ReflectionAtTheThresholdNeverRejects) {
    Sievra_Settings st;
    Sievra_Reflections r;
    r.Reserve(8);
    // 0 1 0 is absent in P 21 (k odd): intensity exactly T.
    r.Add({0, 1, 0}, 10, 0.1f);
    for (int k = 0; k < 5; ++k) r.Add({1, k, 1}, 100, 1);
    Mark_Good_Reflections(st, r, nullptr);
    Group_Candidates c;
    Test_Space_Groups(st, r, 10, 15, 162, c);
    // The setting P 1 21 1 (unique axis b): kept at T = 10, rejected below.
    auto has_p121 = [&] {
        for (const auto& x : c.list) {
            const std::string& hm = LTCX_Symmetry_Tables::Spgr_Info[std::size_t(x.record - 1)].HM_Symbol;
            if (hm.substr(0, hm.find_last_not_of(' ') + 1) == "P 1 21 1") return true;
        }
        return false;
    };
    EXPECT_TRUE(has_p121());
    Test_Space_Groups(st, r, 9.99f, 15, 162, c);
    EXPECT_FALSE(has_p121());
}

TEST_F(Sievra_Test, RunWritesTheReportAndTheInfoWindow) {
    Write("m.hkl", Single_Crystal("P 21/c"));
    s.settings.reflection_file = "m";  // looked for as m.hkl
    s.settings.code = "job";
    s.settings.format_code = 1;
    Check_Space_Groups(kit, s);
    const std::string rep = Read("job.spg");
    EXPECT_NE(rep.find("                Input hkl-file      : m.hkl"), std::string::npos);
    EXPECT_NE(rep.find("    Number of Space Group tested: 148"), std::string::npos);
    const auto list = rep.find("Absences");
    ASSERT_NE(list, std::string::npos);
    // The first line of the list: P 21/c, the table symbol in lower case after its first letter.
    const auto first = rep.find('\n', rep.find("-----", list) ) + 1;
    EXPECT_EQ(rep.substr(first, 10), "        14") << rep.substr(list);
    EXPECT_NE(rep.substr(first, 60).find("21/c"), std::string::npos) << rep.substr(first, 80);
    EXPECT_TRUE(s.messages.Info_Window_Open);
    const std::string window = kit.Pane_Text(s.messages.Info_Window_Handle);
    EXPECT_NE(window.find(" => LIST OF POSSIBLE SPACE GROUPS"), std::string::npos);
    // A second run collects into the same window.
    Check_Space_Groups(kit, s);
    const std::string twice = kit.Pane_Text(s.messages.Info_Window_Handle);
    EXPECT_NE(twice.find(" => LIST OF POSSIBLE SPACE GROUPS", twice.find(" => LIST OF POSSIBLE SPACE GROUPS") + 10),
              std::string::npos);
}

TEST_F(Sievra_Test, RunRefusals) {
    s.settings.reflection_file = "missing";
    s.settings.code = "job";
    Check_Space_Groups(kit, s);
    EXPECT_NE(kit.Calls_Named("Show_Message_Box").back().find("Sorry, not found the reflection file " + (fs::current_path() / "missing.hkl").string()),
              std::string::npos)
        << kit.Calls_Named("Show_Message_Box").back();
    EXPECT_FALSE(fs::exists("job.spg"));
    // A blank code: no ".spg" file.
    Write("m.hkl", Single_Crystal("P 21/c"));
    s.settings.reflection_file = "m.hkl";
    s.settings.code = " ";
    s.settings.format_code = 1;
    Check_Space_Groups(kit, s);
    EXPECT_FALSE(fs::exists(".spg"));
    // Four good reflections: the message, back to the dialog, the report so far kept.
    Write("few.hkl", "1 0 0 100 1\n0 1 0 100 1\n0 0 1 100 1\n1 1 0 100 1\n1 1 1 1 1\n");
    s.settings.reflection_file = "few.hkl";
    s.settings.code = "few";
    Check_Space_Groups(kit, s);
    EXPECT_NE(kit.Calls_Named("Show_Message_Box")
                  .back()
                  .find("Too few GOOD reflections in " + Here("few.hkl") + ": 4 of 5! \r\nHumm..., re-measure your crystal!"),
              std::string::npos)
        << kit.Calls_Named("Show_Message_Box").back();
    EXPECT_NE(Read("few.spg").find(" => List of read reflections:"), std::string::npos);
    // An empty file, or one of no line its format reads, is named as such,
    // not as a crystal to re-measure.
    for (const char* text : {"", "\n\n", "h k l I sigma\n"}) {
        Write("empty.hkl", text);
        s.settings.reflection_file = "empty.hkl";
        s.settings.code = "empty";
        Check_Space_Groups(kit, s);
        EXPECT_NE(kit.Calls_Named("Show_Message_Box")
                      .back()
                      .find("The reflection file " + (fs::current_path() / "empty.hkl").string() +
                            " holds no reflection that reads in its format"),
                  std::string::npos)
            << kit.Calls_Named("Show_Message_Box").back();
    }
    // A powder run without a wavelength is refused before the ranking.
    std::ostringstream p;
    p << "Pattern\n 8\n";
    for (int k = 0; k < 8; ++k) p << k + 1 << " 0 0 2 100 1 " << 10 + 3 * k << " 0.1\n";
    Write("pw.hkl", p.str());
    s.settings.reflection_file = "pw.hkl";
    s.settings.code = "pw";
    s.settings.powder = true;
    s.settings.wavelength = 0;
    s.settings.lengths = {5, 5, 5};
    s.settings.angles = {90, 90, 90};
    Check_Space_Groups(kit, s);
    EXPECT_NE(kit.Calls_Named("Show_Message_Box").back().find("wavelength must be positive"), std::string::npos);
    s.settings.wavelength = 1.54f;
    s.settings.angles = {90, 190, 90};  // no cell
    Check_Space_Groups(kit, s);
    EXPECT_NE(kit.Calls_Named("Show_Message_Box").back().find("do not give a cell"), std::string::npos);
    EXPECT_NE(Read("pw.spg").find(" => List of read reflections:"), std::string::npos);
    EXPECT_EQ(Read("pw.spg").find("LIST OF POSSIBLE"), std::string::npos);
}

TEST_F(Sievra_Test, PowderListOfPnmaRanksItsGroupsFirst) {
    // Peaks of P n m a on an orthorhombic cell, every allowed reflection a peak.
    LTCX_Crystallographic_Symmetry::Space_Group_Type g;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P n m a", g);
    const double a = 5.7, b = 7.7, c = 5.4, lambda = 1.54;
    std::vector<std::pair<double, std::array<int, 3>>> peaks;
    for (int h = 0; h <= 4; ++h)
        for (int k = 0; k <= 4; ++k)
            for (int l = 0; l <= 4; ++l) {
                if (h + k + l == 0 || LTCX_Reflections_Utilities::Hkl_Absenti({h, k, l}, g)) continue;
                const double s = 0.5 * std::sqrt(h * h / (a * a) + k * k / (b * b) + l * l / (c * c));
                if (lambda * s >= 1) continue;
                const double tt = 2 * std::asin(lambda * s) * 180 / std::acos(-1.0);
                if (tt < 60) peaks.push_back({tt, {h, k, l}});
            }
    std::sort(peaks.begin(), peaks.end());
    std::ostringstream out;
    out << "Pattern of P n m a\n " << peaks.size() << "\n";
    for (const auto& [tt, h] : peaks) out << h[0] << ' ' << h[1] << ' ' << h[2] << " 4 100 1 " << tt << " 0.01\n";
    Write("pnma.hkl", out.str());
    s.settings.reflection_file = "pnma.hkl";
    s.settings.code = "pnma";
    s.settings.powder = true;
    s.settings.crystal_system = 'O';
    s.settings.wavelength = float(lambda);
    s.settings.lengths = {float(a), float(b), float(c)};
    s.settings.angles = {90, 90, 90};
    s.settings.max_angle = 60;
    s.settings.fwhm_factor = 0.5;
    Check_Space_Groups(kit, s);
    const std::string rep = Read("pnma.spg");
    const auto head = rep.find("Merit");
    ASSERT_NE(head, std::string::npos) << rep;
    // The list runs by increasing peak count: the last line has merit 1.00
    // and belongs to the groups with the fewest extinctions... the group of
    // the data is among those with the most extinctions: its merit is highest.
    std::istringstream in(rep.substr(head));
    std::string line, best_line;
    double best = 0;
    while (std::getline(in, line))
        if (line.size() > 70 && LTCX_Ascii::Is_Digit(line[9])) {
            const double m = std::stod(line.substr(line.size() - 8));
            if (m > best) best = m, best_line = line;
        }
    EXPECT_EQ(best_line.substr(0, 10), "        62") << rep.substr(head);
}

// The job's code is the name less its own extension: two temperatures of
// one sample write two reports.
TEST_F(Sievra_Test, TheCodeKeepsThePointsOfItsName) {
    struct Case { const char* arg; const char* code; const char* input; };
    for (const Case& c : {Case{"x.300K.lcf", "x.300K", "x.300K.lcf"}, Case{"x.10K.lcf", "x.10K", "x.10K.lcf"},
                          Case{"job", "job", "job.lcf"}}) {
        Take_Argument(s, c.arg);
        EXPECT_EQ(s.settings.code, c.code) << c.arg;
        EXPECT_EQ(s.settings.input_file, c.input) << c.arg;
    }
}

TEST_F(Sievra_Test, DialogScript) {
    Write("m.hkl", Single_Crystal("P 21/c"));
    Write("job.lcf", "TITL test\nFILE m.hkl\nSYST M\nCENT Y\nHKL_ 1\nCELL 5 6 7 90 100 90\n");
    Take_Argument(s, "job");
    EXPECT_EQ(s.settings.code, "job");
    EXPECT_EQ(s.settings.input_file, "job.lcf");
    using LTCX_UI::Form_Message_Kind;
    auto press = [](int id) { return Recording_Kit::Form_Step{{}, {Form_Message_Kind::Push_Button, Id::Dialog, id, 0}}; };
    kit.Open_Main_Window({});
    kit.form_steps.push_back(press(Id::Help));
    kit.form_steps.push_back(press(Id::Run));
    // The format list to powder: the powder fields enabled.
    kit.form_steps.push_back({{{0, Id::Format, "4"}}, {Form_Message_Kind::Field_Changed, Id::Dialog, Id::Format, Id::Format}});
    kit.form_steps.push_back(press(Id::Exit));
    s.suite_folder = "/opt/korvel";
    Run_Sievra_Dialog(kit, s);
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_EQ(kit.Calls_Named("Show_Document").front(), "Show_Document(\"/opt/korvel/Html/sievra.html\") -> true");
    EXPECT_TRUE(fs::exists("job.spg"));
    EXPECT_TRUE(s.settings.powder);
    EXPECT_NE(kit.Pane_Text(s.messages.Info_Window_Handle).find(" Program finished OK!"), std::string::npos);
}

TEST_F(Sievra_Test, DamagedInputsNameTheFileLineOrField) {
    // Sievra as started with a damaged input file, Run pressed once, then
    // Exit: the exit code and what the message boxes say.
    Write("m.hkl", Single_Crystal("P 21/c"));
    const std::string good = "TITL test\nFILE m.hkl\nSYST M\nTHRE 1.0\nHKL_ 1\nLAMB 0.71\nCELL 5 6 7 90 100 90\n";
    using LTCX_UI::Form_Message_Kind;
    struct Case {
        std::string file;
        std::vector<Recording_Kit::Form_Edit> typed;
        int status;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        // Cut before its CELL line.
        {good.substr(0, good.find("CELL")), {}, 1,
         {"Bad Cell Parameters! No cell is given (no CELL line in " + Here("job.lcf") + ")"}},
        // A value that does not read is refused at its line, the file named
        // by its whole path; no value stands in for it.
        {good.substr(0, good.find("CELL")) + "CELL 5 6 x 90 100 90\n", {}, 1,
         {"Bad value of CELL in " + Here("job.lcf") + ", line 7"}},
        {good.substr(0, good.find("CELL")) + "CELL 5 6 1e300 90 100 90\n", {}, 1,
         {"Bad value of CELL in " + Here("job.lcf") + ", line 7"}},
        // Beyond single precision, and values that fit a float and no search
        // (the dialog would show asterisks).
        {good + "THRE 1e300\n", {}, 1, {"Bad value of THRE in " + Here("job.lcf") + ", line 8"}},
        {good + "NSIG 1e39\n", {}, 1, {"Bad value of NSIG in " + Here("job.lcf") + ", line 8"}},
        {good + "LAMB -1e300\n", {}, 1, {"Bad value of LAMB in " + Here("job.lcf") + ", line 8"}},
        {good + "THRE 9e18\n", {}, 1, {"Bad value of THRE in " + Here("job.lcf") + ", line 8"}},
        {good + "NSIG 2147483648\n", {}, 1, {"Bad value of NSIG in " + Here("job.lcf") + ", line 8"}},
        {good + "CELL 5 6 9e18 90 100 90\n", {}, 1, {"Bad value of CELL in " + Here("job.lcf") + ", line 8"}},
        // n sigma in the dialog's four columns: 9.99 is shown and run, 10
        // would be asterisks (its Run refused).
        {good + "NSIG 9.99\n", {}, 0, {}},
        {good + "NSIG 10\n", {}, 1, {"Bad value of NSIG in " + Here("job.lcf") + ", line 8"}},
        // A code that is no whole number of a layout.
        {good + "HKL_ -1\n", {}, 1, {"Bad value of HKL_ in " + Here("job.lcf") + ", line 8"}},
        {good + "HKL_ 1.5\n", {}, 1, {"Bad value of HKL_ in " + Here("job.lcf") + ", line 8"}},
        // Typed in the dialog: the field named.
        {good, {{0, Id::Lambda, "1e300"}}, 1, {"Please, Check your Input Information. Try again! (Lambda: \"1e300\" is beyond the numbers it takes)"}},
        {good, {{0, Id::N_Sigma, "abc"}}, 1,
         {"Please, Check your Input Information. Try again! (Intensities > n * Sigma (Intensities): \"abc\" is not a "
          "number)"}},
        {good, {{0, Id::Threshold, "-2e39"}}, 1,
         {"Please, Check your Input Information. Try again! (Intensity observed Def. (% Max. Intensity): \"-2e39\" is "
          "beyond the numbers it takes)"}},
        {good, {{0, Id::File, " "}}, 1, {"Please, Check your Input Information. Try again! (File: none given)"}},
        // A reflection file the input file names and that is not there is
        // told with the line naming it; one typed in the dialog is not.
        {"TITL test\nFILE absent.hkl\nSYST M\nCELL 5 6 7 90 100 90\n", {}, 1,
         {"Sorry, not found the reflection file " + (fs::current_path() / "absent.hkl").string() +
          " (named in " + Here("job.lcf") + ", line 2)"}},
        {good, {{0, Id::File, "typed.hkl"}}, 1,
         {"Sorry, not found the reflection file " + (fs::current_path() / "typed.hkl").string() + "\""}},
        {"TITL test\nSYST M\nCELL 5 6 7 90 100 90\n", {}, 1,
         {"Please, Check your Input Information. Try again! (File: none given; no FILE line in " + Here("job.lcf") + ")"}},
        {"TITL test\nFILE \nSYST M\nCELL 5 6 7 90 100 90\n", {}, 1,
         {"Please, Check your Input Information. Try again! (File: none given; the FILE line names none: " + Here("job.lcf") + ", "
          "line 2)"}},
        {good, {{0, Id::Cell, "5 6 7 90 100"}}, 1, {"Bad Cell Parameters! Six numbers are needed: 5 6 7 90 100"}},
    };
    for (const Case& c : cases) {
        Write("job.lcf", c.file);
        Recording_Kit k;
        Sievra_State t;
        k.form_steps.push_back({c.typed, {Form_Message_Kind::Push_Button, Id::Dialog, Id::Run, 0}});
        k.form_steps.push_back({{}, {Form_Message_Kind::Push_Button, Id::Dialog, Id::Exit, 0}});
        EXPECT_EQ(Sievra_Main(k, t, {"job"}), c.status) << c.file;
        std::string boxes;
        for (const std::string& b : k.Calls_Named("Show_Message_Box")) boxes += b + "\n";
        for (const std::string& say : c.says) EXPECT_NE(boxes.find(say), std::string::npos) << say << "\n" << boxes;
    }
}

TEST_F(Sievra_Test, PowderOnlyWithAFormatBeyondTheSingleCrystalOnes) {
    using LTCX_UI::Form_Message_Kind;
    for (const auto& [format, powder, item] :
         std::vector<std::tuple<std::string, bool, std::string>>{{"HKL_ 3\n", true, "4"}, {"HKL_ 4\n", true, "4"}, {"HKL_ 12\n", true, "4"},
                                                                   {"HKL_ 1\n", false, "2"}, {"HKL_ 2\n", false, "3"},
                                                                   {"HKL_ 0\n", false, "1"}, {"", false, "1"}}) {
        Recording_Kit k;
        Sievra_State t;
        Write("p.lcf", "POWD\n" + format + "CENT Y\n");
        t.settings.input_file = "p.lcf";
        k.Open_Main_Window({});
        k.form_steps.push_back({{}, {Form_Message_Kind::Push_Button, Id::Dialog, Id::Exit, 0}});
        Run_Sievra_Dialog(k, t);
        EXPECT_EQ(t.settings.powder, powder) << format;
        const auto options = k.Calls_Named("Form_Put_Option");
        ASSERT_FALSE(options.empty());
        EXPECT_EQ(options.back(), "Form_Put_Option(1024, " + item + ")") << format;
        EXPECT_FALSE(t.messages.Info_Window_Open);  // Exit before a run writes nothing
    }
}

TEST_F(Sievra_Test, BrowseProbesCifAndPowderFiles) {
    kit.Open_Main_Window({});
    ASSERT_TRUE(kit.Form_Load(Sievra_Dialog()));
    Write("x.cif", "data_x\n_cell_length_a 5.1\n_cell_length_b 5.2\n_cell_length_c 5.3\n_cell_angle_alpha 90\n"
                   "_cell_angle_beta 90\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'P n m a'\n"
                   "_diffrn_radiation_wavelength 0.71073\n");
    kit.file_choices.push_back({true, (dir / "x.cif").string()});
    Handle_Sievra_Message(kit, s, {LTCX_UI::Form_Message_Kind::Push_Button, Id::Dialog, Id::Browse, 0});
    EXPECT_TRUE(s.settings.cif_chosen);
    EXPECT_EQ(s.settings.code, "x");
    EXPECT_EQ(kit.Form_Text(Id::Dialog, Id::Format), "3");
    EXPECT_EQ(kit.Form_Text(Id::Dialog, Id::System), "2");
    EXPECT_EQ(kit.Form_Text(Id::Dialog, Id::Cell).substr(0, 7), "5.10000");
    EXPECT_NEAR(s.settings.wavelength, 0.71073, 1e-6);
    Write("y.hkl", "Pattern  Lambda: 1.5406  CELL: 5 5 5 90 90 90\n SPGr: F m -3 m <-\n");
    kit.file_choices.push_back({true, (dir / "y.hkl").string()});
    Handle_Sievra_Message(kit, s, {LTCX_UI::Form_Message_Kind::Push_Button, Id::Dialog, Id::Browse, 0});
    EXPECT_FALSE(s.settings.cif_chosen);
    EXPECT_TRUE(s.settings.powder);
    EXPECT_EQ(kit.Form_Text(Id::Dialog, Id::Format), "4");
    EXPECT_EQ(kit.Form_State(Id::Dialog, Id::Max_Angle), LTCX_UI::Field_State::Enabled);
    EXPECT_EQ(kit.Form_State(Id::Dialog, Id::N_Sigma), LTCX_UI::Field_State::Disabled);
    EXPECT_EQ(kit.Form_Text(Id::Dialog, Id::System), "6");
    EXPECT_EQ(kit.Form_Text(Id::Dialog, Id::Cell), "5 5 5 90 90 90");
    EXPECT_NEAR(s.settings.wavelength, 1.5406, 1e-5);
    // A symbol the builder refuses: its message, the system left as it was.
    Write("z.hkl", "Pattern\n SPGr: Q 9 9 <-\n");
    kit.file_choices.push_back({true, (dir / "z.hkl").string()});
    const auto boxes = kit.Calls_Named("Show_Message_Box").size();
    Handle_Sievra_Message(kit, s, {LTCX_UI::Form_Message_Kind::Push_Button, Id::Dialog, Id::Browse, 0});
    EXPECT_EQ(kit.Calls_Named("Show_Message_Box").size(), boxes + 1);
    EXPECT_EQ(kit.Form_Text(Id::Dialog, Id::System), "6");
}

// The head of a reflection file as cctbx writes it (as_cif_simple in the
// dotted names, miller_arrays_as_cif_block in the core ones): the Hall
// symbol with its quote, the H-M with its axes, the system by name.
TEST_F(Sievra_Test, BrowseProbesReflectionCifsInCctbxsNames) {
    kit.Open_Main_Window({});
    ASSERT_TRUE(kit.Form_Load(Sievra_Dialog()));
    for (const char* dot : {".", "_"}) {
        std::string head = "data_global\n";
        for (const char* item : {"space_group#crystal_system trigonal", "space_group#IT_number 167",
                                 "space_group#name_H-M_alt 'R -3 c :H'", "space_group#name_Hall '-R 3 2\"c'",
                                 "cell#length_a 4.633", "cell#length_b 4.633", "cell#length_c 15.013",
                                 "cell#angle_alpha 90.000", "cell#angle_beta 90.000", "cell#angle_gamma 120.000"}) {
            std::string line = std::string("_") + item;
            line[line.find('#')] = *dot;
            head += line + "\n";
        }
        head += std::string("loop_\n_refln") + dot + "index_h\n_refln" + dot + "index_k\n_refln" + dot +
                "index_l\n_refln" + dot + "F_squared_meas\n_refln" + dot + "F_squared_sigma\n0 0 6 4659.3 139.879\n";
        Write("r.cif", head);
        kit.file_choices.push_back({true, (dir / "r.cif").string()});
        const auto boxes = kit.Calls_Named("Show_Message_Box").size();
        Handle_Sievra_Message(kit, s, {LTCX_UI::Form_Message_Kind::Push_Button, Id::Dialog, Id::Browse, 0});
        EXPECT_EQ(kit.Calls_Named("Show_Message_Box").size(), boxes) << dot;
        EXPECT_EQ(kit.Form_Text(Id::Dialog, Id::Format), "3") << dot;
        EXPECT_EQ(kit.Form_Text(Id::Dialog, Id::System), "4") << dot;
        EXPECT_EQ(kit.Form_Text(Id::Dialog, Id::Cell).substr(0, 7), "4.63300") << dot;
    }
}

}  // namespace
}  // namespace Sievra
