// Sequential runs on the recording kit: the number format, the numbering of
// the data files, the argument list and script, the options dialog, a whole
// run with a stand-in for the refinement program, and the .SEQ reader.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "spectrel/seq/seq.hpp"
#include "spectrel/tests/fixture.hpp"

namespace Spectrel {
namespace {

namespace fs = std::filesystem;
using Testing::Fixture;
using Step = LTCX_UI::Recording_Kit::Form_Step;
using ::testing::HasSubstr;

using Testing::Slurp;
// Every entry ends in a newline, so one substring search covers all the message boxes of a test at
// once.
std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& l : v) s += l + "\n";
    return s;
}

TEST(Seq_Names, FormaGivesTheDigitCountOfEveryRow) {
    // The rows sit on both sides of the powers of ten: 99999999 has eight digits and 100000000 has
    // nine. Zero and negative numbers take the nine-digit form as well.
    const struct {
        int n;
        const char* fmt;
        int digits;
    } rows[] = {{1, "(a,i1,a)", 1},         {9, "(a,i1,a)", 1},         {10, "(a,i2,a)", 2},
                {999, "(a,i3,a)", 3},       {1000, "(a,i4,a)", 4},      {99999, "(a,i5,a)", 5},
                {100000, "(a,i6,a)", 6},    {9999999, "(a,i7,a)", 7},   {10000000, "(a,i8,a)", 8},
                {99999999, "(a,i8,a)", 8},  {100000000, "(a,i9,a)", 9}, {0, "(a,i9,a)", 9},
                {-5, "(a,i9,a)", 9}};
    for (const auto& r : rows) {
        // Fresh outputs for every row, so that a value left from the row before cannot satisfy the
        // checks.
        std::string fmt;
        int d = 0;
        forma(r.n, fmt, d);
        EXPECT_EQ(fmt, r.fmt) << r.n;
        EXPECT_EQ(d, r.digits) << r.n;
    }
}

TEST(Seq_Names, PlainAndZeroPaddedNumberingFromTheSmallerNumber) {
    Fixture f("seq_numbering");
    Spectrel_Params& st = f.s.st;
    const std::string folder = f.dir.string() + "/";
    st.seq_data_code = "abc", st.seq_extension = ".dat";
    st.seq_first = 5, st.seq_last = 12;
    // The series crosses from one digit to two, and the names carry no padding. Width 0 stands for
    // this plain form, so the stem is just the code followed by the number.
    for (int n = 5; n <= 12; ++n) f.Write("abc" + std::to_string(n) + ".dat", "x");
    Seq_Numbering plain = Find_Numbering(st, folder);
    EXPECT_TRUE(plain.found);
    EXPECT_EQ(plain.width, 0);
    EXPECT_EQ(Seq_Stem(st, plain, 5) + ".dat", "abc5.dat");
    EXPECT_EQ(Seq_Stem(st, plain, 12) + ".dat", "abc12.dat");
    // Zero-padded: abc5.dat missing, abc05.dat fixes width 2; 20 to 10
    // takes the smaller number.
    st.seq_data_code = "pad";
    st.seq_first = 20, st.seq_last = 10;
    // All numbers here lie between 10 and 20, so each gets "00" in front: 10 becomes pad0010.dat,
    // four digits in all. The width counts the whole number field, not the zeros added.
    for (int n = 10; n <= 20; ++n) f.Write("pad" + std::string(n < 100 ? "00" : "0") + std::to_string(n) + ".dat", "x");
    Seq_Numbering padded = Find_Numbering(st, folder);
    EXPECT_TRUE(padded.found);
    EXPECT_EQ(padded.width, 4);
    EXPECT_EQ(Seq_Stem(st, padded, 10), "pad0010");
    st.seq_data_code = "two", st.seq_first = 5;
    // Only the first file of the series exists. seq_last is still 10 from above, so the smaller
    // number is 5, and two05.dat alone is enough to fix the width.
    f.Write("two05.dat", "x");
    EXPECT_EQ(Find_Numbering(st, folder).width, 2);
    // Nothing there: the last zero-padded name tried is that of width N+1.
    st.seq_data_code = "none";
    // The range is still 5 to 10, so the search starts from 5 and the padded name it reports is
    // none05.dat.
    const Seq_Numbering none = Find_Numbering(st, folder);
    EXPECT_FALSE(none.found);
    EXPECT_EQ(none.last_tried, "none05.dat");
    st.seq_first = st.seq_last = 123456789;
    EXPECT_EQ(Find_Numbering(st, folder).last_tried, "none00000000.dat");
}

TEST(Seq_Names, TheArgumentListAndTheScriptLine) {
    Fixture f("seq_arguments");
    Spectrel_Params& st = f.s.st;
    // The setting carries its own quotes because the path has a blank. The argument list must hold
    // the bare path, since an argument is passed whole, while the script line has to put the
    // quotes back.
    st.korvel_program = "\"/opt/korvel suite/kv2k\"";
    st.kvc_file = "abc.kvc", st.seq_data_code = "abc", st.seq_extension = ".dat";
    st.seq_first = 1, st.seq_last = 10;
    Seq_Options o;
    o.save_prf = 'y';
    // The last parameter chooses between the list for the run (false, "cyc") and the one for the
    // script (true, "seq"). The two numbers are right-aligned in eight characters, so 1 has seven
    // blanks before it and 10 has six.
    const std::vector<std::string> a = Seq_Arguments(st, o, false);
    EXPECT_EQ(a, (std::vector<std::string>{"/opt/korvel suite/kv2k", "cyc", "abc", "abc.dat", "       1", "      10",
                                           "y", "n", "n", "n", "n"}));
    // The line of the old command text: the data-file name, one blank,
    // seven blanks and the digit 1.
    EXPECT_EQ(Seq_Script_Line(Seq_Arguments(st, o, true)),
              "\"/opt/korvel suite/kv2k\" seq abc abc.dat        1       10 y n n n n");
    // With a temperatures file the script keeps "cyc"; a path with blanks
    // stays one argument.
    st.seq_temperatures_file = "/data/run 7/temps.txt";
    const std::vector<std::string> t = Seq_Arguments(st, o, true);
    // Once a temperatures file is set, both forms are the same list. The option and its path come
    // last, after the five y/n flags.
    EXPECT_EQ(t, Seq_Arguments(st, o, false));
    EXPECT_EQ(t[1], "cyc");
    EXPECT_EQ(t[t.size() - 2], "-temp");
    EXPECT_EQ(t.back(), "/data/run 7/temps.txt");
    // multi_pattern without extension; a.b.kvc keeps its whole code.
    st.seq_data_code = "multi_pattern", st.seq_extension.clear();
    // The extension is recognised in upper case, and only the last one is taken off: a.b.KVC gives
    // a.b, not a.
    st.kvc_file = "a.b.KVC";
    const std::vector<std::string> m = Seq_Arguments(st, o, false);
    EXPECT_EQ(m[2], "a.b");
    EXPECT_EQ(m[3], "multi_pattern");
}

// Builds one scripted round of the options dialog: edits of its fields, then a button. Button 26
// accepts, 25 browses for the temperatures file and 27 cancels. The second number of an edit picks
// the field: 2 is the control file, 4 the data file code, 7 and 9 the first and last number, 24
// the temperatures file.
Step Options(std::vector<LTCX_UI::Recording_Kit::Form_Edit> edits, int press = 26) {
    Step st;
    st.edits = std::move(edits);
    st.message.kind = LTCX_UI::Form_Message_Kind::Push_Button;
    st.message.form = 918;
    st.message.value1 = press;
    return st;
}

TEST(Seq_Dialog, CodesExtensionsChecksAndBrowse) {
    Fixture f("seq_dialog");
    Spectrel_Params& st = f.s.st;
    st.kvc_file = "abc.kvc", st.seq_first = 3, st.seq_last = 7;
    // The typed name is split at its last dot, so ni.10K_.xye gives ni.10K_ and .xye. A dot in the
    // folder part does not count: run.2026/abc has no extension and gets .dat. Leading blanks are
    // dropped.
    const struct {
        const char* typed;
        const char* code;
        const char* ext;
    } codes[] = {{"abc.xy", "abc", ".xy"}, {"abc", "abc", ".dat"}, {"  abc.dat", "abc", ".dat"},
                 {"x.abcdefghijklmn", "x", ".abcdefghijklmn"}, {"run.2026/abc", "run.2026/abc", ".dat"},
                 {"ni.10K_.xye", "ni.10K_", ".xye"}};
    for (const auto& c : codes) {
        f.kit.form_steps.push_back(Options({{0, 4, c.typed}, {0, 11, "1"}, {0, 17, "1"}}));
        // New options for each round, so the switches checked below come from this round's edits
        // and the defaults, not from an earlier round.
        Seq_Options o;
        get_kvseq_arguments(f.s, o);
        EXPECT_TRUE(st.dialog_ok);
        EXPECT_EQ(st.seq_data_code, c.code);
        EXPECT_EQ(st.seq_extension, c.ext);
        EXPECT_EQ(o.save_hkl, 'y');
        EXPECT_EQ(o.save_prf, 'n');
        EXPECT_EQ(o.plot_hkl, 1);
        EXPECT_EQ(o.plot_seq, 0);
        // The number fields were not edited, so accepting the dialog must hand back the 3 and 7
        // set before the loop.
        EXPECT_EQ(st.seq_first, 3);
        EXPECT_EQ(st.seq_last, 7);
    }
    // Blank code: refused, the control file kept.
    f.kit.form_steps.push_back(Options({{0, 2, "new.kvc"}}));
    Seq_Options o;
    // Field 4 is not edited, and the code accepted in the last round of the loop does not fill it:
    // the dialog sees a blank code. The refusal ends the call, so a single scripted step is
    // enough.
    get_kvseq_arguments(f.s, o);
    EXPECT_FALSE(st.dialog_ok);
    EXPECT_EQ(st.kvc_file, "new.kvc");
    EXPECT_THAT(Joined(f.Boxes()), HasSubstr(" ! Please fill the data file code !"));
    // The code is filled in this time, so only the check of the control file can refuse.
    f.kit.form_steps.push_back(Options({{0, 2, ""}, {0, 4, "abc"}}));
    get_kvseq_arguments(f.s, o);
    EXPECT_FALSE(st.dialog_ok);
    EXPECT_THAT(Joined(f.Boxes()), HasSubstr(" ! Please fill the KVC input file !"));
    // Browse keeps the folder of the temperatures file; Cancel keeps all.
    const std::string temps = f.Write("temp.txt", "1 10\n");
    f.kit.file_choices = {LTCX_UI::File_Choice{true, temps}};
    f.kit.form_steps.push_back(Options({{0, 2, "abc.kvc"}, {0, 4, "abc"}}, 25));
    // Browse does not close the dialog, so the same call needs a second step. That step edits
    // nothing, which shows that the names typed before Browse were kept.
    f.kit.form_steps.push_back(Options({}));
    get_kvseq_arguments(f.s, o);
    EXPECT_TRUE(st.dialog_ok);
    EXPECT_EQ(st.seq_temperatures_file, temps);
    // Unlike a refusal, which kept new.kvc above, Cancel throws the typed name away, and abc.kvc
    // from the last accepted round stays.
    f.kit.form_steps.push_back(Options({{0, 2, "other.kvc"}}, 27));
    get_kvseq_arguments(f.s, o);
    EXPECT_FALSE(st.dialog_ok);
    EXPECT_EQ(st.kvc_file, "abc.kvc");
}

// A .SEQ file of `blocks` refinements with NPHASE 2 and NUMPAR 10, of which
// three are background parameters.
std::string Seq_File(int blocks, bool same_parval = false) {
    std::string t = "NUMPAR    10\nNPHASE     2\n";
    for (int b = 1; b <= blocks; ++b) {
        t += "NEW_REFINEMENT  block " + std::to_string(b) + "\n";
        // The second number is the one plotted against: 110, 120, 130 for three blocks. The first,
        // 11, 12, 13, differs from it so that a test can tell which of the two became the X
        // values. With same_parval the second is 5.0 in every block.
        t += "PARVAL  " + std::to_string(b + 10) + "  " + (same_parval ? "5.0" : std::to_string(100 + 10 * b)) + "\n";
        t += "GLOBAL_CHI_2  " + std::to_string(1.5 * b) + "\n";
        for (int p = 1; p <= 2; ++p) {
            // Later blocks wrap the R-factors line (the header scan ends at a
            // line of one word, so the first block keeps it whole).
            t += "  " + std::to_string(p) + "  Bragg_R:  " + std::to_string(4 + p) + (b > 1 ? ",\n    " : "  ") +
                 std::to_string(3 + p) + "\n";
            // The value depends on both phase and block, so a curve mixed up with another phase
            // shows: phase 2 gives 2, 4, 6 over three blocks.
            t += "  " + std::to_string(p) + "  Scale:  " + std::to_string(p * b) + "  0.5\n";
            t += "  " + std::to_string(p) + "  Overall_B:  0.25  0.01\n";
        }
        for (int k = 1; k <= 10; ++k) {
            const std::string name = k <= 3 ? "Bck_" + std::to_string(k) : "Par" + std::to_string(k);
            // Parameter k has the value k + b in block b, so Par10 runs 11, 12, 13.
            t += "  " + std::to_string(k) + "  " + name + "  " + std::to_string(k + b) + "  0.1\n";
        }
    }
    return t;
}

// Replaces the interactive routines: the background question is answered with skip, the curve
// selection is accepted with curve 1 chosen, and drawing does nothing. The first lambda copies
// skip because it is called after this function has returned.
void Fake_Selection(Fixture& f, bool skip) {
    f.Fake("skip_background_box", [skip](Session& s, std::string_view) { s.st.seq_skip_bck = skip; });
    f.Fake("dialog_box_select_files_seq", [](Session& s, std::string_view) {
        s.st.dialog_ok = s.st.selection_made = true;
        s.st.nb_plotted = 1, s.st.current_pattern = 1;
    });
    f.Fake("dessin");
}

TEST(Seq_File, CurvesOverTheSeriesWithAndWithoutTheBackground) {
    for (bool skip : {false, true}) {
        Fixture f("seq_curves");
        Fake_Selection(f, skip);
        f.s.st.seq_file = f.Write("abc.SEQ", Seq_File(3));
        lecture_seq_file(f.s);
        Spectrel_Params& st = f.s.st;
        ASSERT_TRUE(st.read_ok);
        const int nc = skip ? 16 : 19;  // 10 + 4 x 2 + 1, less three
        EXPECT_EQ(st.nb_patterns, nc);
        EXPECT_EQ(st.Max_Patterns, 1000);
        // X_Of and Y_Of count curves from 1, while data_file, sigY and nombre_de_points count from
        // 0. Curve 1 is GLOBAL_CHI_2, curves 2 to 5 are RB, RF, Scale and Overall_B of phase 1, 6
        // to 9 the same for phase 2, and the parameters start at curve 10. So Y_Of(8) and sigY[7]
        // belong to the same Scale_2.
        EXPECT_EQ(st.X_Of(1), (std::vector<float>{110, 120, 130}));
        EXPECT_EQ(st.Y_Of(1), (std::vector<float>{1.5f, 3.0f, 4.5f}));
        EXPECT_EQ(st.data_file[0].label, "GLOBAL_CHI_2");
        // RB and RF of phase 2, the second one read from the next line.
        EXPECT_EQ(st.Y_Of(6), (std::vector<float>{6, 6, 6}));
        EXPECT_EQ(st.Y_Of(7), (std::vector<float>{5, 5, 5}));
        EXPECT_EQ(st.data_file[5].label, "RB_2 (%)");
        EXPECT_EQ(st.data_file[7].label, "Scale_2");
        EXPECT_EQ(st.Y_Of(8), (std::vector<float>{2, 4, 6}));
        EXPECT_EQ(st.sigY[7], (std::vector<float>{0.5f, 0.5f, 0.5f}));
        // Skipped background parameters leave no empty slots: Par4 moves up to the place Bck_1
        // would have had.
        EXPECT_EQ(st.data_file[9].label, skip ? "Par4" : "Bck_1");
        EXPECT_EQ(st.data_file[std::size_t(nc - 1)].label, "Par10");
        EXPECT_EQ(st.Y_Of(nc), (std::vector<float>{11, 12, 13}));
        EXPECT_EQ(st.nombre_de_points[0], 3);
        // Index 1 is RB_1, whose line has no error column, and index 3 is Scale_1, which has one.
        EXPECT_EQ(st.sigma[1], 0);
        EXPECT_EQ(st.sigma[3], 1);
        EXPECT_EQ(st.x_legend, "PARVAL");
        EXPECT_EQ(st.seq_first_title, "block 1");
        EXPECT_EQ(st.seq_last_title, "block 3");
    }
}

TEST(Seq_File, EqualParametersGiveTheFileOrderAndBadFilesAreRefused) {
    Fixture f("seq_bad");
    Fake_Selection(f, true);
    Spectrel_Params& st = f.s.st;
    st.seq_file = f.Write("same.SEQ", Seq_File(3, true));
    lecture_seq_file(f.s);
    ASSERT_TRUE(st.read_ok);
    EXPECT_TRUE(st.file_order);
    // The second PARVAL number is 5.0 in every block and gives no usable axis, so the X values are
    // the first numbers on those lines.
    EXPECT_EQ(st.X_Of(1), (std::vector<float>{11, 12, 13}));
    EXPECT_THAT(Joined(f.Boxes()), HasSubstr("File order will be used !"));
    // Each refused file adds nothing.
    const struct {
        const char* name;
        std::string text;
        const char* message;
    } bad[] = {{"nopar.SEQ", "NEW_REFINEMENT x\n", "Number of phase not defined !!"},
               {"parval.SEQ", "NUMPAR 1\nNPHASE 1\nNEW_REFINEMENT x\nPARVAL 1\n", "Invalid PARVAL line !"},
               {"chi.SEQ", "NUMPAR 1\nNPHASE 1\nNEW_REFINEMENT x\nPARVAL 1 2\nGLOBAL_CHI_2 x\n",
                "Invalid GLOBAL_CHI_2 line !"},
               {"big.SEQ", Seq_File(1001), "refinements, more than Max_Points = 1000"}};
    for (const auto& b : bad) {
        // Each file gets its own fixture, so neither curves nor messages from another case can
        // satisfy the checks.
        Fixture g(std::string("seq_bad_") + b.name);
        Fake_Selection(g, true);
        g.s.st.seq_file = g.Write(b.name, b.text);
        lecture_seq_file(g.s);
        EXPECT_FALSE(g.s.st.read_ok) << b.name;
        EXPECT_EQ(g.s.st.nb_patterns, 0) << b.name;
        EXPECT_THAT(Joined(g.Boxes()), HasSubstr(b.message));
    }
    // Too many curves for the free slots, named with the file.
    Fixture h("seq_slots");
    Fake_Selection(h, false);
    // Only 10 of the 1000 slots are free, and with the background kept the file needs 19.
    h.s.st.nb_patterns = 990;
    h.s.st.Max_Patterns = 1000;
    h.s.st.seq_file = h.Write("slots.SEQ", Seq_File(2));
    lecture_seq_file(h.s);
    EXPECT_FALSE(h.s.st.read_ok);
    EXPECT_THAT(Joined(h.Boxes()), HasSubstr("slots.SEQ: 19 curves do not fit"));
}

// Skipping the background frees only the curves of background parameters
// that NUMPAR counts: without NUMPAR (or with fewer than its Bck_ lines) the
// GLOBAL_CHI_2 and phase curves keep their slots. A NUMPAR beyond an int is
// refused, not wrapped.
TEST(Seq_File, BackgroundLinesBeyondNumparAndHugeCounts) {
    // One phase and one refinement: GLOBAL_CHI_2 plus the four phase curves make five curves
    // before any parameter is counted.
    const std::string block = "NEW_REFINEMENT  one\nPARVAL  1  10.0\nGLOBAL_CHI_2  1.5\n"
                              "  1  Bragg_R:  5.1  4.2\n  1  Scale:  2.0  0.1\n  1  B:  0.3  0.01\n";
    const std::string bck = "  1  Bck_0  1.0  0.1\n  2  Bck_1  1.0  0.1\n";
    // In fewer.SEQ, NUMPAR 1 makes six curves and two background names appear; only one may be
    // taken off, leaving 5 and not 4. Without NUMPAR nothing is taken off. The NPHASE of
    // hugephase.SEQ still fits an int, but four curves per phase do not.
    const struct {
        const char* name;
        std::string text;
        int curves;  // 0: refused
    } cases[] = {{"nonumpar.SEQ", "NPHASE 1\n" + bck + block, 5},
                 {"fewer.SEQ", "NUMPAR 1\nNPHASE 1\n" + bck + block + "  1  Bck_0  1.0  0.1\n", 5},
                 {"hugepar.SEQ", "NUMPAR 9223372036854775807\nNPHASE 1\n" + block, 0},
                 {"hugephase.SEQ", "NUMPAR 1\nNPHASE 2147483647\n" + block, 0},
                 {"negative.SEQ", "NUMPAR -8\nNPHASE 1\n" + bck + block, 0}};
    for (const auto& c : cases) {
        Fixture f(std::string("seq_count_") + c.name);
        Fake_Selection(f, true);
        f.s.st.seq_file = f.Write(c.name, c.text);
        lecture_seq_file(f.s);
        EXPECT_EQ(f.s.st.read_ok, c.curves > 0) << c.name;
        EXPECT_EQ(f.s.st.nb_patterns, c.curves) << c.name;
        if (c.curves > 0) {
            EXPECT_EQ(f.s.st.Y_Of(1), (std::vector<float>{1.5f})) << c.name;
            // Curve 5 is the last phase curve, the first to be lost if too many slots were freed.
            EXPECT_EQ(f.s.st.Y_Of(5), (std::vector<float>{0.3f})) << c.name;
        }
    }
}

// A series folder with the stand-in program and its results.
struct Series {
    // Must stay the first member: the folders below are built from its directory.
    Fixture f;
    fs::path run, results;
    explicit Series(const std::string& name, const std::string& kvc = "abc.kvc") : f(name) {
        // The blank in the folder name checks that the working directory reaches the program
        // whole.
        run = f.dir / "run dir";
        results = f.dir / "results";
        fs::create_directories(run);
        fs::create_directories(results);
        fs::create_directories(f.dir / "korvel");
        // Old contents that a run has to replace with its own folder and code. Each temporary
        // stream closes at the end of its statement, so the file is complete before anything reads
        // it.
        std::ofstream(f.dir / "korvel" / "korvel.dir") << "/nowhere\nold\n";
        std::ofstream(run / kvc) << "original\n";
        for (int n = 1; n <= 3; ++n) std::ofstream(run / ("abc" + std::to_string(n) + ".dat")) << "data\n";
        Spectrel_Params& st = f.s.st;
        st.korvel_env_defined = true;
        st.korvel_dir_file = (f.dir / "korvel" / "korvel.dir").string();
        st.korvel_program = SPECTREL_CHILD;
        // One entry per data file, counted from 0, so the 300 belongs to abc2.dat. The entries
        // left at 0 produce no TEMPERATURE line in the combined files.
        st.temperature.assign(std::size_t(st.Max_Patterns), 0);
        st.temperature[1] = 300;
        // The answer to the control file prompt. It serves one run, so a test that calls
        // run_kv_seq again sets a new one first.
        f.kit.file_choices = {LTCX_UI::File_Choice{true, (run / kvc).string()}};
        Fake_Selection(f, false);
        for (const char* r : {"lecture_kvseq_hkl_list", "lecture_seq_dist", "lecture_seq_mic"}) f.Fake(r);
        setenv("CHILD_RESULTS", results.string().c_str(), 1);
    }
    // The variable belongs to the whole process and would otherwise point later tests at this
    // folder.
    ~Series() { unsetenv("CHILD_RESULTS"); }
    void Result(const std::string& name, const std::string& text) { std::ofstream(results / name) << text; }
    std::vector<std::string> Record() {
        std::vector<std::string> lines;
        std::istringstream in(Slurp(run / "child_record.txt"));
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
};

TEST(Seq_Run, TheRunItsFilesAndItsResults) {
    Series r("seq_run");
    Spectrel_Params& st = r.f.s.st;
    r.Result("abc.SEQ", Seq_File(3));
    for (int n = 1; n <= 3; ++n) {
        // The trailing blanks are there to be removed, and the leading ones to be kept, when the
        // lines are copied into the combined file.
        r.Result("abc" + std::to_string(n) + "_1.hkl", "  h k l phase 1 file " + std::to_string(n) + "   \n");
        // The third data file has no reflections for phase 2, so the phases do not have the same
        // number of files to combine.
        if (n < 3) r.Result("abc" + std::to_string(n) + "_2.hkl", "phase 2 file " + std::to_string(n) + "\n");
        r.Result("abc" + std::to_string(n) + "_1.dis", "dist 1\n");
        r.Result("abc" + std::to_string(n) + "_2.dis", "dist 2\n");
    }
    // A .SEQ left from another run is not read as this one's.
    std::ofstream(r.run / "abc.SEQ") << "stale\n";
    // Neither this folder nor the file is created; the test only follows the path, blank included,
    // into the arguments and the script.
    const std::string temps = (r.f.dir / "my temps" / "t.txt").string();
    r.f.kit.form_steps.push_back(Options({{0, 4, "abc"}, {0, 7, "1"}, {0, 9, "3"}, {0, 11, "1"}, {0, 13, "1"},
                                          {0, 16, "1"}, {0, 20, "1"}, {0, 24, temps}}));
    run_kv_seq(r.f.s);
    const std::vector<std::string> rec = r.Record();
    // The working directory plus twelve arguments. It must be an ASSERT because the lines below
    // index into rec.
    ASSERT_EQ(rec.size(), 13u);
    EXPECT_EQ(rec[0], "cwd:" + r.run.string());
    const std::string program = SPECTREL_CHILD;
    std::vector<std::string> args = {"cyc", "abc", "abc.dat", "       1", "       3", "n", "y", "n", "y", "n", "-temp", temps};
    for (std::size_t k = 0; k < args.size(); ++k) EXPECT_EQ(rec[k + 1], std::to_string(args[k].size()) + ":" + args[k]);
    // The stored list for repeating the run starts with the program, which the record leaves out.
    args.insert(args.begin(), program);
    EXPECT_EQ(st.redo_arguments, args);
    EXPECT_EQ(Slurp(r.f.dir / "korvel" / "korvel.dir"), r.run.string() + "/\nabc\n");
    // The control file as before the run, the refined one and the copy kept.
    EXPECT_EQ(Slurp(r.run / "abc.kvc"), "original\n");
    EXPECT_EQ(Slurp(r.run / "abc_save.kvc"), "original\n");
    EXPECT_EQ(Slurp(r.run / "abc_final.kvc"), "original\n! refined\n");
    EXPECT_EQ(Slurp(r.run / "SEQ_abc.bat"), "\"" + program + "\" cyc abc abc.dat        1        3 n y n y n -temp \"" +
                                               temps + "\"\n");
    // One combined file per phase.
    EXPECT_EQ(Slurp(r.run / "abc_kvseq.hkl"),
              "# Sequential Korvel: \n# Number of data files:     3\n"
              "#\n#  KVC file: abc.kvc\n#  DAT file: abc1.dat\n#  HKL file: abc1_1.hkl\n  h k l phase 1 file 1\n"
              "#\n#  KVC file: abc.kvc\n#  DAT file: abc2.dat\n#  HKL file: abc2_1.hkl\n#  TEMPERATURE:  300.00\n"
              "  h k l phase 1 file 2\n"
              "#\n#  KVC file: abc.kvc\n#  DAT file: abc3.dat\n#  HKL file: abc3_1.hkl\n  h k l phase 1 file 3\n");
    EXPECT_THAT(Slurp(r.run / "abc_2_kvseq.hkl"), HasSubstr("#  HKL file: abc2_2.hkl\n#  TEMPERATURE:  300.00\nphase 2 file 2\n"));
    EXPECT_THAT(Slurp(r.run / "abc_1_seq.dis"), HasSubstr("#  DIS file: abc3_1.dis\ndist 1\n"));
    EXPECT_THAT(Slurp(r.run / "abc_2_seq.dis"), HasSubstr("#  DIS file: abc3_2.dis\ndist 2\n"));
    EXPECT_EQ(st.seq_hkl_file, "abc_kvseq.hkl");
    EXPECT_EQ(r.f.calls, (std::vector<std::string>{"lecture_seq_dist(_1.dis)"}));
    EXPECT_THAT(Joined(r.f.Boxes()), HasSubstr("SEQ_abc.bat script file has been created."));
}

TEST(Seq_Run, TheSeqFileOfTheRunAndNothingLostOnCancel) {
    // a.b.kvc: the code a.b everywhere; the stale a.SEQ is never read.
    Series r("seq_dotted", "a.b.kvc");
    Spectrel_Params& st = r.f.s.st;
    // Both candidates are readable but differ in length, three refinements here and two in
    // a.b.SEQ, so the point count below tells which one was read.
    std::ofstream(r.run / "a.SEQ") << Seq_File(3);
    r.Result("a.b.SEQ", Seq_File(2));
    std::ofstream(r.run / "a.b.SEQ") << "stale\n";
    // Cancel first: nothing deleted, no copy made.
    r.f.kit.form_steps.push_back(Options({{0, 4, "abc"}}, 27));
    run_kv_seq(r.f.s);
    // The Cancel must come before any change on disk: the old .SEQ is still there, no copy of the
    // control file exists and the program was not started.
    EXPECT_TRUE(fs::exists(r.run / "a.b.SEQ"));
    EXPECT_FALSE(fs::exists(r.run / "a.b_save.kvc"));
    EXPECT_FALSE(fs::exists(r.run / "child_record.txt"));
    r.f.kit.file_choices = {LTCX_UI::File_Choice{true, (r.run / "a.b.kvc").string()}};
    r.f.kit.form_steps.push_back(Options({{0, 4, "abc"}, {0, 7, "1"}, {0, 9, "3"}}));
    run_kv_seq(r.f.s);
    EXPECT_THAT(r.Record()[2], "3:a.b");
    // The results of this run, two refinements, 19 curves.
    ASSERT_TRUE(st.read_ok);
    EXPECT_EQ(st.nb_patterns, 19);
    EXPECT_EQ(st.nombre_de_points[0], 2);
    EXPECT_EQ(Slurp(r.run / "a.b.kvc"), "original\n");
    EXPECT_TRUE(fs::exists(r.run / "a.b_final.kvc"));
}

TEST(Seq_Run, RefusedControlFilesAndMissingDataFiles) {
    Series r("seq_refused");
    // The name is refused for its extension before the options dialog opens, so no form step is
    // queued for this call.
    r.f.kit.file_choices = {LTCX_UI::File_Choice{true, (r.run / "abc.txt").string()}};
    run_kv_seq(r.f.s);
    EXPECT_THAT(Joined(r.f.Boxes()), HasSubstr("Incorrect Korvel input file !"));
    // Upper case accepted; a gap in the series is reported and the run goes on.
    std::ofstream(r.run / "ABC.KVC") << "upper\n";
    // The first file, abc1.dat, has to remain, since the numbering is found from it. Two of the
    // three files are then counted.
    fs::remove(r.run / "abc2.dat");
    r.f.kit.file_choices = {LTCX_UI::File_Choice{true, (r.run / "ABC.KVC").string()}};
    r.f.kit.form_steps.push_back(Options({{0, 4, "abc"}, {0, 7, "1"}, {0, 9, "3"}}));
    run_kv_seq(r.f.s);
    EXPECT_EQ(r.f.s.st.seq_nb_files, 2);
    EXPECT_THAT(Joined(r.f.Boxes()), HasSubstr("Some sequential data files are lacking ... continuing!"));
    // The code keeps the case of the chosen file name, although abc.kvc is in the same folder.
    EXPECT_EQ(r.Record()[2], "3:ABC");
    EXPECT_EQ(Slurp(r.run / "ABC.KVC"), "upper\n");
    // No numbered file at all: the two messages, no run.
    fs::remove(r.run / "child_record.txt");
    r.f.kit.file_choices = {LTCX_UI::File_Choice{true, (r.run / "abc.kvc").string()}};
    r.f.kit.form_steps.push_back(Options({{0, 4, "xyz"}, {0, 7, "1"}, {0, 9, "3"}}));
    run_kv_seq(r.f.s);
    // The messages name both forms that were looked for, the padded xyz01.dat and the plain
    // xyz1.dat.
    EXPECT_THAT(Joined(r.f.Boxes()), HasSubstr("! Illegal format or names of data files! -> xyz01.dat"));
    EXPECT_THAT(Joined(r.f.Boxes()), HasSubstr(" Initial Datafile -> xyz1.dat"));
    EXPECT_FALSE(fs::exists(r.run / "child_record.txt"));
}

}  // namespace
}  // namespace Spectrel
