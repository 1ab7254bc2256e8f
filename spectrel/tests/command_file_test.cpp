// Command files on fakes: every keyword and its synonyms, the order of the
// limits, the faults of the old interpreter mended (blank and indented
// lines, unreadable factors, one-point patterns, the d to 2theta word).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <cmath>

#include "fixture.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;

// permut_real puts two floats in ascending order in place, through its reference arguments. The
// export limits and the plot range of a command file rest on the same rule: limits given as 80 10
// are taken as 10 80.
TEST(Command_File, PermutReal) {
    struct Case {
        float a, b, lo, hi;
    };
    // 80, 10 has to be swapped, 10, 80 and 5, 5 have to stay as they are, and -1, -3 becomes -3,
    // -1, so the order goes by signed value and not by size.
    const Case cases[] = {{80, 10, 10, 80}, {10, 80, 10, 80}, {5, 5, 5, 5}, {-1, -3, -3, -1}};
    for (const Case& c : cases) {
        float a = c.a, b = c.b;
        permut_real(a, b);
        EXPECT_EQ(a, c.lo);
        EXPECT_EQ(b, c.hi);
    }
    // Comparisons of size with NaN are false, so the pair is expected back unswapped: a is still
    // NaN and b still 1. The check uses isnan because NaN is not equal to itself.
    float a = std::nanf(""), b = 1;
    permut_real(a, b);
    EXPECT_TRUE(std::isnan(a));
    EXPECT_EQ(b, 1);
}

// One long script goes through the interpreter while the routines behind the keywords are fakes
// that note their name and argument in f.calls. The whole list is compared at the end, so a
// missing, extra or misplaced call fails the test.
TEST(Command_File, EveryKeywordOnFakes) {
    Fixture f("cmdkw");
    f.Fake_All();
    f.Fake_Reader();
    // These routines are faked by name on top of Fake_All, so that their calls show up in the list
    // and no file, fit or shift is really made.
    for (const char* n : {"soustraction", "save_as_xy_file", "save_as_instrm_0_file", "create_bmp_file",
                          "create_postscript_file", "constant_time_normalization", "shift_calc", "offset_calc",
                          "fit_single_peak_procedure", "calcul_extrema", "calcul_yextrema_range", "reinitialisation"})
        f.Fake(n);
    // This fake leaves the X values alone and only raises x_space_converted, so that the
    // interpreter finds the state of a conversion that took place. The argument it is called with,
    // such as 2theta,q, still lands in the call list.
    f.Fake("transf_x_space", [](Session& s, std::string_view) { s.st.x_space_converted = true; });
    const std::string a = f.Write("a.dat", "x\n"), b = f.Write("b.dat", "x\n");
    f.s.st.command_line_mode = true;  // as when started with the file
    // The script mixes upper and lower case, an indented line, a blank line and a comment. SHIFT_Y
    // 0 and MULTIPLY_X 0 are neutral lines that leave no call and no message, and MISSPELT_WORD is
    // passed over just as quietly. PLOT 80 10 gives its limits in the wrong order on purpose, for
    // the range checks below.
    const std::string cmd = f.Write("all.cmd",
                                    "! a comment line is skipped\n"
                                    "file " + a + " 1\n"
                                    "\n"
                                    "   SHIFT_X 2.5\n"
                                    "SHIFT_Y 0\n"
                                    "OFFSET_X 1\n"
                                    "offset_y -3\n"
                                    "MULTIPLY_Y 2\n"
                                    "MULTIPLY_X 0\n"
                                    "WAVE\n"
                                    "SAVE_AS_XY 80 10\n"
                                    "SAVE_AS_INSTRM_0\n"
                                    "BITMAP\nBMP\nSAVE_AS_BMP\n"
                                    "EPS\nCREATE_PS\nEXPORT_AS_POSTSCRIPT\n"
                                    "NORM_UXD\nXRDML_NORMALISATION\n"
                                    "FIT_SINGLE_PEAK 12 11\n"
                                    "FIT_SINGLE_DOUBLET_CU\nfit_single_doublet_fe\n"
                                    "TRANSF_2THETA_TO_Q\nTRANSF_Q_D\nTRANSF_D_TO_2THETA\nTRANSF_S_TO_STL\n"
                                    "MISSPELT_WORD 1 2\n"
                                    "SUBSTRACT " + a + " " + b + " 1 0.5\n"
                                    "PLOT 80 10\n"
                                    "RESET\n");
    run_command_file(f.s, cmd);
    // Each bitmap or PostScript keyword gives two entries, dessin first, because the plot has to
    // be drawn before it can be exported. MULTIPLY_Y has no entry: the interpreter scales the
    // values itself. SUBSTRACT reads its two files, takes the difference and saves it, with the
    // coefficient 0.5 passed on in six decimals as 0.500000.
    const std::vector<std::string> expected = {
        "lecture_fichier", "shift_calc(X)", "offset_calc(X)", "offset_calc(Y)", "save_as_xy_file(CMD)",
        "save_as_instrm_0_file(CMD)",
        "dessin", "create_bmp_file(CMD)", "dessin", "create_bmp_file(CMD)", "dessin", "create_bmp_file(CMD)",
        "dessin", "create_postscript_file(CMD)", "dessin", "create_postscript_file(CMD)", "dessin",
        "create_postscript_file(CMD)", "constant_time_normalization(CMD)", "constant_time_normalization(CMD)",
        "fit_single_peak_procedure(CMD)", "fit_single_peak_procedure(CMD_CU)", "fit_single_peak_procedure(CMD_FE)",
        "transf_x_space(2theta,q)", "transf_x_space(q,d)", "transf_x_space(d,2theta)", "transf_x_space(1sd,stl)",
        "lecture_fichier", "lecture_fichier", "soustraction(CMD)", "save_as_xy_file(CMD,SUBSTRACT,0.500000)",
        "calcul_extrema", "calcul_yextrema_range",
        // PLOT opens the window on the plot; its exit ends the run, so
        // RESET never comes.
        "dessin"};
    // Comparing the full vectors also proves that RESET, the last line of the script, was not
    // reached: reinitialisation is faked but absent from the list.
    EXPECT_EQ(f.calls, expected);
    EXPECT_TRUE(f.Boxes().empty()) << f.Boxes().front();
    Spectrel_Params& st = f.s.st;
    // The quit flag is the trace of PLOT having ended the run, and the limits 80 10 are stored in
    // order as Xmin 10 and Xmax 80, with fixed_range marking them as chosen by the user.
    EXPECT_TRUE(f.s.quit);
    EXPECT_FLOAT_EQ(float(st.Xmin), 10);
    EXPECT_FLOAT_EQ(float(st.Xmax), 80);
    EXPECT_TRUE(st.fixed_range);
    EXPECT_EQ(st.nb_patterns, 0);  // SUBSTRACT leaves no pattern counted
    EXPECT_EQ(st.current_pattern, 4);  // the difference, after the three read
}

// RESET has to bring the session back to having no pattern. SAVE_AS_XY after it therefore finds
// nothing to export and is skipped, which leaves the reading of the file as the sole recorded
// call.
TEST(Command_File, ResetBlanksTheNameAndTheFlags) {
    Fixture f("cmdreset");
    f.Fake_All();
    f.Fake_Reader();
    f.Fake("save_as_xy_file");
    const std::string a = f.Write("a.dat", "x\n");
    // Both mode flags start as true, so that finding them false at the end can only come from the
    // run.
    f.s.st.command_line_mode = f.s.st.command_file_mode = true;
    run_command_file(f.s, f.Write("r.cmd", "FILE " + a + " 1\nRESET\nSAVE_AS_XY\n"));
    EXPECT_EQ(f.calls, std::vector<std::string>{"lecture_fichier"});
    EXPECT_TRUE(f.s.st.file_name.empty());
    EXPECT_EQ(f.s.st.nb_patterns, 0);
    EXPECT_FALSE(f.s.st.command_line_mode || f.s.st.command_file_mode);
}

// Here the test looks at the values the keywords leave in the session rather than at the calls.
// The fake reader supplies five points, with X from 10 to 12.
TEST(Command_File, ValuesSetByTheKeywords) {
    Fixture f("cmdval");
    f.Fake_All();
    f.Fake_Reader(5);
    for (const char* n : {"save_as_xy_file", "fit_single_peak_procedure", "shift_calc"}) f.Fake(n);
    const std::string a = f.Write("A.xy", "x\n");
    // FILE accepts its arguments in either order: here the format number 1 comes before the name,
    // elsewhere after it.
    const std::string cmd = f.Write("v.cmd", "FILE 1 " + a + "\n"  // format first
                                             "MULTIPLY_Y 2\nSHIFT_X 2.5\nWAVE\nSAVE_AS_XY 11 10.5\n");
    run_command_file(f.s, cmd);
    Spectrel_Params& st = f.s.st;
    EXPECT_EQ(st.file_name, a);  // as typed
    EXPECT_EQ(st.short_name, "A.xy");
    EXPECT_EQ(st.current_pattern, 1);
    // The step is the span divided by the number of intervals, not of points: (12 - 10) / (5 - 1)
    // = 0.5.
    EXPECT_DOUBLE_EQ(st.export_step, 0.5);  // 10 to 12 over 4 steps
    EXPECT_FLOAT_EQ(st.Xmin, 10);
    EXPECT_FLOAT_EQ(st.Xmax, 12);
    // The last Y value from the fake reader is 104, and MULTIPLY_Y 2 doubles it to 208.
    EXPECT_FLOAT_EQ(st.Y_Of(1)[4], 208);
    // shift_calc is a bare fake here, so the 2.5 must have been stored by the interpreter itself
    // and not by the routine that applies the shift.
    EXPECT_DOUBLE_EQ(st.x_shift, 2.5);
    // WAVE without a value falls back on 1.540598.
    EXPECT_DOUBLE_EQ(st.wavelength[0], 1.540598);
    EXPECT_FLOAT_EQ(float(st.export_x1), 10.5f);  // put in order
    EXPECT_FLOAT_EQ(float(st.export_x2), 11);
    // WAVE 0.001 is taken as it stands.
    run_command_file(f.s, f.Write("w.cmd", "WAVE 0.001\n"));
    // 0.001 is the lowest wavelength accepted; ErrorsNameTheirCause shows 0.0005 being refused.
    EXPECT_DOUBLE_EQ(st.wavelength[0], 0.001);
}

// With a single point there are no intervals to divide by. The step has to be 0 instead of the
// result of a division by zero, and both export limits fall on the one abscissa, 10.
TEST(Command_File, OnePointPatternHasNoStep) {
    Fixture f("cmdone");
    f.Fake_All();
    f.Fake_Reader(1);
    const std::string a = f.Write("one.xy", "x\n");
    run_command_file(f.s, f.Write("o.cmd", "FILE " + a + " 1\n"));
    EXPECT_EQ(f.s.st.export_step, 0);
    EXPECT_FLOAT_EQ(float(f.s.st.export_x1), 10);
    EXPECT_FLOAT_EQ(float(f.s.st.export_x2), 10);
}

// One faulty script and what should come of it. An empty box means that no message is expected and
// that the run counts as successful.
struct Error_Case {
    const char* name;
    std::string body;  // "@" stands for the test folder
    // A part of the expected message, not its full text, since the real one also carries paths
    // that change with the test folder.
    std::string box;
    bool goes_on;      // the line after it still runs
};

// Every script gets the line SHIFT_Y 1 added at its end. Whether shift_calc(Y) was recorded then
// tells if the interpreter stopped at the fault or went on.
TEST(Command_File, ErrorsNameTheirCause) {
    // The argument limit is tested from both sides: eleven words after FILE are refused, ten after
    // SHIFT_X pass. That passing case reads no file at all, so a shift, unlike PLOT or SAVE_AS_XY,
    // does not wait for data.
    const Error_Case cases[] = {
        {"no format", "FILE @/a.dat\n", " ! Error reading 'FILE' arguments in ", false},
        {"refused format", "FILE @/a.dat 20\n", "! Erroneous Spectrel format number !", false},
        {"missing file", "FILE @/none.dat 1\n", " does not exist in the current directory", false},
        {"too many arguments", "FILE 1 2 3 4 5 6 7 8 9 10 11\n", " Too much arguments in the commandFILE !!", false},
        {"ten arguments", "SHIFT_X 1 2 3 4 5 6 7 8 9 10\n", "", true},
        {"few substract arguments", "SUBSTRACT @/a.dat @/b.dat\n",
         " ! \"SUBSTRACT\" keyword needs at least 3 arguments (file_1, file_2, common format) !", false},
        {"substract format 14", "SUBSTRACT @/a.dat @/b.dat 14\n", "! Wrong format (#14) for SUBSTRACT routine !", false},
        {"bad substract coefficient", "SUBSTRACT @/a.dat @/b.dat 1 x\n", " ! Error reading 'SUBSTRACT' argument in ",
         false},
        // A value that does not read ends the file, run by no one at the
        // screen: the lines after it would work on what was not done.
        {"unreadable factor", "FILE @/a.dat 1\nMULTIPLY_X abc\n", "! Unreadable factor in MULTIPLY_X", false},
        {"factor beyond single precision", "FILE @/a.dat 1\nMULTIPLY_Y 1e300\n", "! Unreadable factor in MULTIPLY_Y", false},
        {"shift of a word", "FILE @/a.dat 1\nSHIFT_X 12x5\n", "! Unreadable value in SHIFT_X: the line is refused ! (", false},
        {"offset of NaN", "FILE @/a.dat 1\nOFFSET_Y nan\n", "! Unreadable value in OFFSET_Y", false},
        {"shift of Inf", "FILE @/a.dat 1\nSHIFT_Y inf\n", "! Unreadable value in SHIFT_Y", false},
        {"wave of a word", "FILE @/a.dat 1\nWAVE 12x5\n", "! The wavelength of WAVE must be a number of 0.001 A or more", false},
        {"wave of NaN", "FILE @/a.dat 1\nWAVE NaN\n", "! The wavelength of WAVE must be a number", false},
        {"wave of Inf", "FILE @/a.dat 1\nWAVE Inf\n", "! The wavelength of WAVE must be a number", false},
        {"wave below 0.001", "FILE @/a.dat 1\nWAVE 0.0005\n", "! The wavelength of WAVE must be a number", false},
        // An export of no point is refused, not written empty.
        {"export limits of no point", "FILE @/a.dat 1\nSAVE_AS_XY 100 200\n",
         "! No point of pattern 1 lies between the export limits 100.0000 and 200.0000: no XY file is written !", false},
        {"unknown conversion", "FILE @/a.dat 1\nTRANSF_X_TO_Y\n", "! TRANSF_X_TO_Y is not a known conversion", false},
    };
    for (const Error_Case& c : cases) {
        Fixture f("cmderr");
        f.Fake_All();
        f.Fake_Reader();
        f.Fake("shift_calc");
        f.Write("a.dat", "x\n");
        f.Write("b.dat", "x\n");
        std::string body = c.body;
        // Puts the test folder in place of each "@". The search starts again from the front after
        // every replacement, so the folder's own path must not contain that character.
        for (std::size_t at; (at = body.find('@')) != std::string::npos;) body.replace(at, 1, f.dir.string());
        const std::string path = f.Write("e.cmd", body + "SHIFT_Y 1\n");
        run_command_file(f.s, path);
        const auto boxes = f.Boxes();
        if (c.box.empty()) {
            EXPECT_TRUE(boxes.empty()) << c.name;
        } else {
            // Exactly one message is wanted, so a fault may not set off further ones. The stop on
            // failure also protects the reading of boxes[0] below.
            ASSERT_EQ(boxes.size(), 1u) << c.name;
            EXPECT_NE(boxes[0].find(c.box), std::string::npos) << c.name << ": " << boxes[0];
        }
        const bool went_on = std::find(f.calls.begin(), f.calls.end(), "shift_calc(Y)") != f.calls.end();
        EXPECT_EQ(went_on, c.goes_on) << c.name;
        // command_file_failed has to agree with the message: set in every case that shows a box,
        // clear in the one that does not.
        EXPECT_EQ(f.s.command_file_failed, !c.box.empty()) << c.name;
        if (std::string(c.name) == "unreadable factor") {
            EXPECT_NE(boxes[0].find("e.cmd, line 2"), std::string::npos) << boxes[0];
            EXPECT_FLOAT_EQ(f.s.st.X_Of(1)[0], 10);  // unchanged
        }
        // 1e300 is a valid double but too large for the float values of the pattern, where
        // multiplying by it would give infinities. The factor has to be refused before the data
        // are touched.
        if (std::string(c.name) == "factor beyond single precision") {
            EXPECT_NE(boxes[0].find("e.cmd, line 2"), std::string::npos) << boxes[0];
            for (const float y : f.s.st.Y_Of(1)) EXPECT_TRUE(std::isfinite(y));  // never multiplied
        }
    }
    Fixture f("cmdnone");
    run_command_file(f.s, (f.dir / "absent.cmd").string());
    ASSERT_EQ(f.Boxes().size(), 1u);
    EXPECT_NE(f.Boxes()[0].find("absent.cmd command file does not exist !"), std::string::npos);
    // A file of no command (0 bytes, or blank lines only) did nothing: a failed run.
    for (const char* text : {"", "\n  \n\t\n"}) {
        Fixture e("cmdempty");
        run_command_file(e.s, e.Write("empty.cmd", text));
        ASSERT_EQ(e.Boxes().size(), 1u) << text;
        EXPECT_NE(e.Boxes()[0].find("empty.cmd holds no command: nothing was done !"), std::string::npos);
        EXPECT_TRUE(e.s.command_file_failed);
    }
}

// A conversion of the X axis takes the export limits and the plot range
// with it: an XY file written after it holds the converted pattern whole.
TEST(Command_File, ConversionsCarryTheLimitsToTheNewAxis) {
    // The five points run from 10 to 12 with a step of 0.5, and the fake conversion changes the X
    // values and the flag, nothing else. Limits and step found on the new axis afterwards were
    // thus worked out again by the interpreter.
    Fixture f("cmdtransf");
    f.Fake_All();
    f.Fake_Reader(5);
    f.Fake("save_as_xy_file");
    // The conversion halves every x, as a stand-in for 2theta to d.
    f.Fake("transf_x_space", [](Session& s, std::string_view) {
        for (float& x : s.st.X_Of(s.st.current_pattern)) x *= 0.5f;
        s.st.x_space_converted = true;
    });
    const std::string a = f.Write("A.xy", "x\n");
    run_command_file(f.s, f.Write("t.cmd", "FILE " + a + " 1\nTRANSF_2THETA_TO_D\nSAVE_AS_XY\n"));
    EXPECT_TRUE(f.Boxes().empty()) << f.Boxes().front();
    EXPECT_FALSE(f.s.command_file_failed);
    EXPECT_EQ(f.calls.back(), "save_as_xy_file(CMD)");
    // Halving the axis turns 10 to 12 into 5 to 6. With the old limits kept, the export would look
    // for points between 10 and 12 and find none.
    EXPECT_FLOAT_EQ(float(f.s.st.export_x1), 5);
    EXPECT_FLOAT_EQ(float(f.s.st.export_x2), 6);
    EXPECT_FLOAT_EQ(float(f.s.st.Xmin), 5);
    // Four intervals over the new span: (6 - 5) / 4 = 0.25.
    EXPECT_DOUBLE_EQ(f.s.st.export_step, 0.25);
}

// Without a pattern in the session these keywords are skipped in silence: no routine is called and
// no box is shown, unlike a line whose arguments are wrong.
TEST(Command_File, KeywordsThatNeedDataWaitForAFile) {
    Fixture f("cmdwait");
    f.Fake_All();
    run_command_file(f.s, f.Write("n.cmd", "PLOT\nBITMAP\nSAVE_AS_XY\nTRANSF_Q_D\n"));
    EXPECT_TRUE(f.calls.empty());
    EXPECT_TRUE(f.Boxes().empty());
}

}  // namespace
}  // namespace Spectrel

namespace Spectrel {
namespace {

TEST(Command_File, EverySynonymReachesItsRoutine) {
    // Each keyword is paired with the last call it must lead to. In the conversions the word TO
    // may be left out, and S in the keyword becomes 1sd in the argument.
    const std::pair<const char*, const char*> table[] = {
        {"BITMAP", "create_bmp_file(CMD)"}, {"BMP", "create_bmp_file(CMD)"}, {"CREATE_BITMAP", "create_bmp_file(CMD)"},
        {"CREATE_BMP", "create_bmp_file(CMD)"}, {"EXPORT_AS_BITMAP", "create_bmp_file(CMD)"},
        {"EXPORT_AS_BMP", "create_bmp_file(CMD)"}, {"SAVE_AS_BITMAP", "create_bmp_file(CMD)"},
        {"SAVE_AS_BMP", "create_bmp_file(CMD)"}, {"EPS", "create_postscript_file(CMD)"},
        {"PS", "create_postscript_file(CMD)"}, {"POSTSCRIPT", "create_postscript_file(CMD)"},
        {"CREATE_EPS", "create_postscript_file(CMD)"}, {"CREATE_PS", "create_postscript_file(CMD)"},
        {"CREATE_POSTSCRIPT", "create_postscript_file(CMD)"}, {"EXPORT_AS_EPS", "create_postscript_file(CMD)"},
        {"EXPORT_AS_PS", "create_postscript_file(CMD)"}, {"EXPORT_AS_POSTSCRIPT", "create_postscript_file(CMD)"},
        {"SAVE_AS_EPS", "create_postscript_file(CMD)"}, {"SAVE_AS_PS", "create_postscript_file(CMD)"},
        {"SAVE_AS_POSTSCRIPT", "create_postscript_file(CMD)"},
        {"NORM_UXD", "constant_time_normalization(CMD)"}, {"UXD_NORMA", "constant_time_normalization(CMD)"},
        {"NORMALISATION_UXD", "constant_time_normalization(CMD)"}, {"UXD_NORM", "constant_time_normalization(CMD)"},
        {"UXD_NORMALISATION", "constant_time_normalization(CMD)"}, {"NORM_XRDML", "constant_time_normalization(CMD)"},
        {"XRDML_NORMA", "constant_time_normalization(CMD)"},
        {"NORMALISATION_XRDML", "constant_time_normalization(CMD)"},
        {"XRDML_NORM", "constant_time_normalization(CMD)"},
        {"XRDML_NORMALISATION", "constant_time_normalization(CMD)"},
        {"FIT_SINGLE_DOUBLET_MO", "fit_single_peak_procedure(CMD_MO)"},
        {"FIT_SINGLE_DOUBLET_CO", "fit_single_peak_procedure(CMD_CO)"},
        {"SAVE_AS_INSTRM_0", "save_as_instrm_0_file(CMD)"},
        {"TRANSF_2THETA_Q", "transf_x_space(2theta,q)"}, {"TRANSF_2THETA_TO_D", "transf_x_space(2theta,d)"},
        {"TRANSF_2THETA_D", "transf_x_space(2theta,d)"}, {"TRANSF_2THETA_TO_STL", "transf_x_space(2theta,stl)"},
        {"TRANSF_2THETA_STL", "transf_x_space(2theta,stl)"}, {"TRANSF_2THETA_TO_S", "transf_x_space(2theta,1sd)"},
        {"TRANSF_2THETA_S", "transf_x_space(2theta,1sd)"}, {"TRANSF_Q_TO_2THETA", "transf_x_space(q,2theta)"},
        {"TRANSF_Q_2THETA", "transf_x_space(q,2theta)"}, {"TRANSF_Q_TO_D", "transf_x_space(q,d)"},
        {"TRANSF_Q_TO_STL", "transf_x_space(q,stl)"}, {"TRANSF_Q_STL", "transf_x_space(q,stl)"},
        {"TRANSF_Q_TO_S", "transf_x_space(q,1sd)"}, {"TRANSF_Q_S", "transf_x_space(q,1sd)"},
        {"TRANSF_D_2THETA", "transf_x_space(d,2theta)"}, {"TRANSF_D_TO_Q", "transf_x_space(d,q)"},
        {"TRANSF_D_Q", "transf_x_space(d,q)"}, {"TRANSF_D_TO_STL", "transf_x_space(d,stl)"},
        {"TRANSF_D_STL", "transf_x_space(d,stl)"}, {"TRANSF_D_TO_S", "transf_x_space(d,1sd)"},
        {"TRANSF_D_S", "transf_x_space(d,1sd)"}, {"TRANSF_STL_2THETA", "transf_x_space(stl,2theta)"},
        {"TRANSF_STL_TO_Q", "transf_x_space(stl,q)"}, {"TRANSF_STL_Q", "transf_x_space(stl,q)"},
        {"TRANSF_STL_TO_D", "transf_x_space(stl,d)"}, {"TRANSF_STL_D", "transf_x_space(stl,d)"},
        {"TRANSF_STL_TO_S", "transf_x_space(stl,1sd)"}, {"TRANSF_STL_S", "transf_x_space(stl,1sd)"},
        {"TRANSF_S_2THETA", "transf_x_space(1sd,2theta)"}, {"TRANSF_S_TO_Q", "transf_x_space(1sd,q)"},
        {"TRANSF_S_Q", "transf_x_space(1sd,q)"}, {"TRANSF_S_TO_D", "transf_x_space(1sd,d)"},
        {"TRANSF_S_D", "transf_x_space(1sd,d)"}, {"TRANSF_S_STL", "transf_x_space(1sd,stl)"}};
    // Every keyword gets its own session and a freshly read pattern, so no state from one, such as
    // the page orientation, can reach the next.
    for (const auto& [keyword, call] : table) {
        Testing::Fixture f("synonyms");
        f.Fake_All();
        f.Fake_Reader();
        for (const char* n : {"create_bmp_file", "create_postscript_file", "constant_time_normalization",
                              "fit_single_peak_procedure", "save_as_instrm_0_file"})
            f.Fake(n);
        f.Fake("transf_x_space", [](Session& s, std::string_view) { s.st.x_space_converted = true; });
        f.s.st.command_line_mode = true;
        // Starting from 0 makes the change visible: the PostScript keywords must turn landscape to
        // 1, while the others have to leave it at 0.
        f.s.st.landscape = 0;
        const std::string a = f.Write("a.dat", "x\n");
        run_command_file(f.s, f.Write("k.cmd", "FILE " + a + " 1\n" + keyword + "\n"));
        ASSERT_FALSE(f.calls.empty()) << keyword;
        // Only the last call is compared, because the reading of the file, and for the exports of
        // the plot its drawing, come before it.
        EXPECT_EQ(f.calls.back(), call) << keyword;
        EXPECT_TRUE(f.Boxes().empty()) << keyword;
        EXPECT_EQ(f.s.st.landscape, std::string(call).starts_with("create_postscript") ? 1 : 0) << keyword;
    }
}

}  // namespace
}  // namespace Spectrel

namespace Spectrel {
namespace {

// A profile CIF of four points (10 to 13 degrees) and two reflections.
std::string Profile_Cif() {
    std::string t = "data_b1\n_pd_block_id  block_1\n_diffrn_radiation_wavelength 1.5406\nloop_\n"
                    "_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n_pd_calc_intensity_total\n\n";
    // The first row is "10.0 100 90". The total intensity differs from the calculated one in every
    // row, 100 to 103 against a constant 90, so the two profiles can be told apart.
    for (int i = 0; i < 4; ++i) t += std::to_string(10 + i) + ".0 " + std::to_string(100 + i) + " 90\n";
    // The reflections come in a second loop of their own, with d spacings of 2.0 and 3.0. None of
    // their values may turn up among the exported X values, which have to be 10 to 13.
    return t + "\nloop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_d_spacing\n1 0 0 2.0\n1 1 0 3.0\n";
}

// The X column of an .XY file Spectrel wrote.
std::vector<float> Xy_Points(const std::filesystem::path& p) {
    std::istringstream in(Testing::Slurp(p));
    std::vector<float> x;
    for (std::string l; std::getline(in, l);) {
        // Blank lines and "!" header lines hold no point. stof takes the first number of the
        // remaining lines and ignores the Y value after it; it throws on a line that does not
        // start with a number, which fails the test.
        if (l.empty() || l[0] == '!') continue;
        x.push_back(std::stof(l));
    }
    return x;
}

// SAVE_AS_XY through the real readers and writer: limits given, left out
// (the whole pattern just read: for a profile file, its observed profile),
// and written so that they do not read, which refuses the line by its
// number and writes nothing.
TEST(Command_File, SaveAsXyLimitsAndTheProfileFileRoad) {
    struct Case {
        const char* file;
        int format;
        const char* limits;
        std::vector<float> written;  // empty: the line is refused
    };
    // The limits select points and do not resample: 10.5 to 12.5 keeps 11 and 12, and 12.5 10.5
    // gives the same. Each limits string starts with a blank because it is glued directly to the
    // keyword, and the check of the message counts on that blank.
    const Case cases[] = {
        {"prof.cif", 105, "", {10, 11, 12, 13}},
        {"prof.cif", 105, " 10.5 12.5", {11, 12}},
        {"a.xy", 1, "", {10, 11, 12, 13}},
        {"a.xy", 1, " 12.5 10.5", {11, 12}},
        {"a.xy", 1, " 12x5 60.0", {}},
        {"a.xy", 1, " nan 60.0", {}},
        {"a.xy", 1, " 10.0 inf", {}},
        {"a.xy", 1, " -inf 12", {}},
        // One limit, or a word beside the pair: no pair, not "no limits".
        {"a.xy", 1, " 12x5", {}},
        {"a.xy", 1, " nan", {}},
        {"a.xy", 1, " 1e39", {}},
        {"a.xy", 1, " abc", {}},
        {"a.xy", 1, " 10.5 12.5 13", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + c.limits);
        Testing::Fixture f("cmdxy");
        const std::string data = f.Write(c.file, c.format == 105 ? Profile_Cif() : "10 100\n11 101\n12 102\n13 103\n");
        const std::string cmd = f.Write("x.cmd", "FILE " + data + " " + std::to_string(c.format) + "\nSAVE_AS_XY" +
                                                     c.limits + "\n");
        run_command_file(f.s, cmd);
        // The extension of the source becomes part of the export's name. a.xy gives a_xy.XY, which
        // stays distinct from its source even where file names ignore case.
        const std::filesystem::path xy = f.dir / (c.format == 105 ? "prof_cif.XY" : "a_xy.XY");
        if (!c.written.empty()) {
            EXPECT_FALSE(f.s.command_file_failed) << testing::PrintToString(f.Boxes());
            EXPECT_EQ(Xy_Points(xy), c.written);
        } else {
            EXPECT_TRUE(f.s.command_file_failed);
            ASSERT_EQ(f.Boxes().size(), 1u);
            // Each limit is preceded by one blank, so the number of blanks is the number of
            // limits. Two of them mean that a value did not read; one, or the three of " 10.5 12.5
            // 13", bring the message about the number of limits instead.
            const bool pair = std::count(c.limits, c.limits + std::strlen(c.limits), ' ') == 2;
            EXPECT_NE(f.Boxes()[0].find(pair ? "! Unreadable limit in SAVE_AS_XY: the line is refused ! (" + cmd + ", line 2)"
                                             : "! SAVE_AS_XY takes two limits or none, the line gives "),
                      std::string::npos)
                << f.Boxes()[0];
            EXPECT_NE(f.Boxes()[0].find(" (" + cmd + ", line 2)"), std::string::npos) << f.Boxes()[0];
            EXPECT_FALSE(std::filesystem::exists(xy));
        }
    }
    // The same refusal for the plot range and a fit's range.
    for (const char* line : {"PLOT 12x5 60.0", "FIT_SINGLE_PEAK nan 12", "PLOT 12x5", "FIT_SINGLE_PEAK 12"}) {
        SCOPED_TRACE(line);
        // Fake_All is not used here, so the real reader loads the file and leaves no entry in
        // f.calls. An empty list then means that neither the plot nor the fit was started.
        Testing::Fixture f("cmdlimits");
        f.Fake("fit_single_peak_procedure");
        f.Fake("dessin");
        const std::string data = f.Write("a.xy", "10 100\n11 101\n12 102\n13 103\n");
        run_command_file(f.s, f.Write("l.cmd", "FILE " + data + " 1\n" + line + "\n"));
        EXPECT_TRUE(f.s.command_file_failed);
        EXPECT_EQ(f.calls, std::vector<std::string>{});
        ASSERT_FALSE(f.Boxes().empty());
        // The keyword is the text up to the first blank; all four lines have one, since each gives
        // at least one limit.
        const std::string keyword = std::string(line).substr(0, std::string(line).find(' '));
        // Either wording will do: the lines with two words have a limit that does not read, those
        // with one word have the wrong number of limits.
        EXPECT_TRUE(f.Boxes().back().find("Unreadable limit in " + keyword) != std::string::npos ||
                    f.Boxes().back().find(keyword + " takes two limits or none") != std::string::npos)
            << f.Boxes().back();
        EXPECT_NE(f.Boxes().back().find("l.cmd, line 2)"), std::string::npos) << f.Boxes().back();
    }
}

}  // namespace
}  // namespace Spectrel
