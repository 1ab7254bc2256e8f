// The current instrument: its definition file against the generator's
// values, the reader's edge cases and errors, the keyword form read back,
// the listing and the update of a definition file.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

#include "instrm_test_support.hpp"
#include "math/data_lines.hpp"
#include "math/fixed_format.hpp"
#include "math/string_utilities.hpp"
#include "math/tests/process_scratch.hpp"

using namespace LTCX_Vintor_Instrm_Data;
using namespace Instrm_Test;

namespace {

// Both accessors give references into the global Instrm_Data, so what they show changes with the
// next read, reset or update. A test that needs the earlier state copies it first, as `before` and
// `a` do below.
const Diffractometer_Type& Instrm() { return Instrm_Data.Current_Instrm; }
const Orient_Type& Orient() { return Instrm_Data.Current_Orient; }

// Base gives the name of the field and Indices its numbers. The name picks a plain member from one
// of three maps or, failing that, an indexed member from the chain of comparisons. A name found in
// neither fails the test, so a new field in the table of expected values cannot pass unnoticed.
void Check_Instrm_Field(const std::string& field, const std::string& want) {
    const Diffractometer_Type& d = Instrm();
    const auto ix = Indices(field);
    const std::string b = Base(field);
    // The indices in a field name count from 1, those of the arrays from 0, so index 3 becomes
    // element 2. Range and Alphas count from 1 themselves and therefore get ix unchanged.
    auto at = [&](int k) { return std::size_t(ix[std::size_t(k)] - 1); };
    // The maps are filled anew on each call and so show the instrument just read. Made static, the
    // two maps of numbers would keep the values of the first call.
    const std::map<std::string, const std::string*> texts = {
        {"Info", &d.Info}, {"Name", &d.Name}, {"Geom", &d.Geom}, {"Det_Type", &d.Det_Type}, {"Rot_Order", &d.Rot_Order}};
    // The flags are compared as integers, so the table has to give them as 0 or 1: std::stoi
    // throws on a text that does not begin with a number.
    const std::map<std::string, int> ints = {{"Igeom", d.Igeom},       {"Ipsd", d.Ipsd},
                                             {"Np_Horiz", d.Np_Horiz}, {"Np_Vert", d.Np_Vert},
                                             {"Num_Ang", d.Num_Ang},   {"Num_Disp", d.Num_Disp},
                                             {"Tilted", d.Tilted},     {"Limits_Given", d.Limits_Given},
                                             {"Has_Range_Time", d.Has_Range_Time}};
    const std::map<std::string, float> reals = {
        {"Dist_SDetr", d.Dist_SDetr}, {"Wave", d.Wave},           {"Wave_Min", d.Wave_Min},
        {"Wave_Max", d.Wave_Max},     {"Horiz", d.Horiz},         {"Vert", d.Vert},
        {"Anode_Gap", d.Anode_Gap},   {"Cathode_Gap", d.Cathode_Gap}, {"Gamma_Centre", d.Gamma_Centre},
        {"Nu_Centre", d.Nu_Centre},   {"D_Min", d.D_Min},         {"Gam_Neg_Min", d.Gam_Neg_Min},
        {"Z_Min", d.Z_Min},           {"Orient_Wave", Orient().Orient_Wave}};
    if (texts.count(b)) EXPECT_EQ(*texts.at(b), want) << field;
    else if (ints.count(b)) EXPECT_EQ(ints.at(b), std::stoi(want)) << field;
    else if (reals.count(b)) Expect_Real(reals.at(b), want, field);
    else if (b == "Ang_Names") EXPECT_EQ(d.Ang_Names[at(0)], want);
    else if (b == "Ang_Limits") Expect_Real(d.Ang_Limits[at(0)][at(1)], want, field);
    else if (b == "Ang_Offsets") Expect_Real(d.Ang_Offsets[at(0)], want, field);
    else if (b == "Ang_Velocity") Expect_Real(d.Ang_Velocity[at(0)], want, field);
    else if (b == "Disp_Names") EXPECT_EQ(d.Disp_Names[at(0)], want);
    else if (b == "Disp_Limits") Expect_Real(d.Disp_Limits[at(0)][at(1)], want, field);
    else if (b == "Disp_Offsets") Expect_Real(d.Disp_Offsets[at(0)], want, field);
    else if (b == "Det_Offsets") Expect_Real(d.Det_Offsets[at(0)], want, field);
    else if (b == "Range_Time") Expect_Real(d.Range(ix[0], ix[1], ix[2]), want, field);
    else if (b == "Alphas") Expect_Real(d.Alphas(ix[0], ix[1]), want, field);
    else if (b == "Setting") Expect_Real(d.Setting[at(0)][at(1)], want, field);
    else if (b == "UB") Expect_Real(Orient().UB[at(0)][at(1)], want, field);
    else ADD_FAILURE() << "unknown field " << field;
}

// A definition file of these lines, read; false when the read failed. A
// short path, so that the message's 150 characters hold its end.
std::string Short_Path() { return LTCX_Testing::Scratch_Path("i.ins").string(); }
// The unnamed argument makes the caller hold a Scratch object while the file exists. The result is
// the reader's own error flag, so the caller can still look at the message and the instrument
// afterwards.
bool Read_Text(const Scratch&, const std::string& text) {
    // The stream is a temporary: it closes at the end of this statement, which puts the text on
    // disk before the reader opens the file. Binary mode keeps the line ends as the test wrote
    // them.
    std::ofstream(Short_Path(), std::ios::binary) << text;
    Read_Current_Instrm(Short_Path());
    fs::remove(Short_Path());
    return !ERR_InstrmData;
}

// The keywords that end a group of lines.
const std::set<std::string> Keywords = {
    "INFO",      "NAME",        "GEOM",        "BLFR",      "DIST_UNITS", "ANGL_UNITS", "DET_TYPE",
    "DIST_DET",  "WAVE",        "WAVE_LIMITS", "WAV_LIMITS", "DIM_XY",    "DIM_XZ",     "DIM_XZP",
    "GAPS_DET",  "GN_CENTRE",   "ROT_ORDER",   "TILT_ANGLES", "RESOL",    "GAM+_LIMITS", "GAM-_LIMITS",
    "NU_LIMITS", "X_LIMITS",    "Z_LIMITS",    "UBMAT",     "SETTING",    "NUM_ANG",    "NUM_DISP",
    "ANG_LIMITS", "DISP_LIMITS", "DET_OFF",    "DISP_CENTRE", "RANGE_TIME", "DET_ALPHAS"};
// The keywords whose data stand on the lines after them. A new keyword of that kind belongs in
// both sets, since the cutting test uses this one to tell where a file may not end.
const std::set<std::string> Groups = {"UBMAT", "ANG_LIMITS", "DISP_LIMITS", "RANGE_TIME", "DET_ALPHAS"};

// Takes the line by value because Adjust_Left works in place. A line without a blank is taken
// whole, and an empty line gives an empty key, which is no keyword and so counts as part of the
// group around it.
std::string Key_Of(std::string line) {
    LTCX_Text::Adjust_Left(line);
    return LTCX_String_Utilities::U_Case(line.substr(0, line.find(' ')));
}

// Every field of the record and the orientation that a keyword file keeps.
void Expect_Same_Instrument(const Diffractometer_Type& a, const Orient_Type& oa, const Diffractometer_Type& b,
                            const Orient_Type& ob) {
    EXPECT_EQ(a.Info, b.Info);
    EXPECT_EQ(a.Name, b.Name);
    // Only 12 characters of the geometry name come through writing and reading, so "4C-Diff
    // High-Ch" returns as "4C-Diff High".
    EXPECT_EQ(a.Geom.substr(0, 12), b.Geom);
    EXPECT_EQ(a.Det_Type, b.Det_Type);
    for (auto [x, y] : {std::pair{&a.BL_Frame, &b.BL_Frame}, {&a.Rot_Order, &b.Rot_Order},
                        {&a.Dist_Units, &b.Dist_Units}, {&a.Angl_Units, &b.Angl_Units}})
        EXPECT_EQ(*x, *y);
    EXPECT_EQ(a.Igeom, b.Igeom);
    EXPECT_EQ(a.Ipsd, b.Ipsd);
    EXPECT_EQ(a.Np_Horiz, b.Np_Horiz);
    EXPECT_EQ(a.Np_Vert, b.Np_Vert);
    EXPECT_EQ(a.Tilted, b.Tilted);
    EXPECT_EQ(a.Limits_Given, b.Limits_Given);
    EXPECT_EQ(a.Num_Ang, b.Num_Ang);
    EXPECT_EQ(a.Num_Disp, b.Num_Disp);
    EXPECT_EQ(a.Has_Range_Time, b.Has_Range_Time);
    // Only the file of a Laue instrument has a WAVE_LIMITS line, so only then can the lower limit
    // come back.
    if (a.Laue()) {
        EXPECT_NEAR(a.Wave_Min, b.Wave_Min, 1e-3);
    }
    // The two arrays must list the same members in the same order. A failure prints only the
    // position: 3, for example, is Anode_Gap.
    const float reals_a[] = {a.Dist_SDetr, a.Horiz, a.Vert, a.Anode_Gap, a.Cathode_Gap, a.Gamma_Centre,
                             a.Nu_Centre, a.Tilt_X, a.D_Min, a.Gam_Pos_Min, a.Gam_Pos_Max, a.Gam_Neg_Min,
                             a.Gam_Neg_Max, a.Nu_Min, a.Nu_Max, a.X_Min, a.X_Max, a.Z_Min, a.Z_Max};
    const float reals_b[] = {b.Dist_SDetr, b.Horiz, b.Vert, b.Anode_Gap, b.Cathode_Gap, b.Gamma_Centre,
                             b.Nu_Centre, b.Tilt_X, b.D_Min, b.Gam_Pos_Min, b.Gam_Pos_Max, b.Gam_Neg_Min,
                             b.Gam_Neg_Max, b.Nu_Min, b.Nu_Max, b.X_Min, b.X_Max, b.Z_Min, b.Z_Max};
    for (std::size_t i = 0; i < std::size(reals_a); ++i) EXPECT_NEAR(reals_a[i], reals_b[i], 1e-3) << i;
    // Entries beyond the number of motors in use are not compared. The loop runs to the count of
    // the first instrument; that the second has the same count is checked above.
    for (int m = 0; m < a.Num_Ang; ++m) {
        EXPECT_EQ(a.Ang_Names[m], b.Ang_Names[m]);
        EXPECT_NEAR(a.Ang_Limits[m][0], b.Ang_Limits[m][0], 5e-3);
        EXPECT_NEAR(a.Ang_Limits[m][1], b.Ang_Limits[m][1], 5e-3);
        EXPECT_NEAR(a.Ang_Offsets[m], b.Ang_Offsets[m], 1e-4);
        EXPECT_NEAR(a.Ang_Velocity[m], b.Ang_Velocity[m], 1e-4);
    }
    for (int m = 0; m < a.Num_Disp; ++m) {
        EXPECT_EQ(a.Disp_Names[m], b.Disp_Names[m]);
        EXPECT_NEAR(a.Disp_Limits[m][1], b.Disp_Limits[m][1], 5e-3);
        EXPECT_NEAR(a.Disp_Offsets[m], b.Disp_Offsets[m], 1e-4);
    }
    if (a.Has_Range_Time) {
        // The sizes are asserted because the loop indexes both vectors by the first one's size. An
        // assertion here ends only this helper: the rest of its checks are skipped, but the
        // calling test goes on.
        ASSERT_EQ(a.Range_Time.size(), b.Range_Time.size());
        for (std::size_t i = 0; i < a.Range_Time.size(); ++i) EXPECT_NEAR(a.Range_Time[i], b.Range_Time[i], 1e-4);
    }
    // Reading a Laue file leaves the efficiencies that were there before, so the two tables need
    // not agree for such an instrument.
    if (!a.Laue()) {
        ASSERT_EQ(a.Alphas.rows, b.Alphas.rows);
        for (std::size_t i = 0; i < a.Alphas.v.size(); ++i) EXPECT_NEAR(a.Alphas.v[i], b.Alphas.v[i], 1e-4);
    }
    EXPECT_NEAR(oa.Orient_Wave, ob.Orient_Wave, 1e-5);
    // The file just read must leave the wavelength of the orientation and that of the instrument
    // equal.
    EXPECT_NEAR(ob.Orient_Wave, b.Wave, 1e-6);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(oa.UB[i][j], ob.UB[i][j], 2e-7) << i << j;
            // The inverse gets a wider tolerance than the matrix, because an error in UB reaches
            // it multiplied twice by elements of the inverse: with elements near 10, an error of
            // 1e-7 becomes about 1e-5.
            EXPECT_NEAR(oa.UBINV[i][j], ob.UBINV[i][j], 1e-4) << i << j;
            // Half a unit of the first decimal is 0.05, so 0.051 lets through a setting that was
            // rounded to one decimal.
            EXPECT_NEAR(a.Setting[i][j], b.Setting[i][j], 0.051);
        }
}

}  // namespace

// Both fixtures pass through the same field check. The read is asserted first, since after a
// failed read the fields would be those of the instrument before it.
TEST(InstrumentFile, EveryFieldReadEqualsTheGeneratorsValue) {
    const auto expected = Expected("expected_instrm.tsv");
    // Without this count an empty table would let the loop below run zero times and the test pass.
    ASSERT_EQ(expected.size(), 2u);
    for (const auto& [fixture, fields] : expected) {
        SCOPED_TRACE(fixture);
        Read_Current_Instrm(Fixture(fixture));
        ASSERT_FALSE(ERR_InstrmData) << Message();
        EXPECT_TRUE(Instrm_Data.Current_Instrm_Set);
        for (const auto& [field, want] : fields) Check_Instrm_Field(field, want);
    }
}

// The first loop ends the file after each line in turn and works out from the keywords whether the
// reader has to complain. With UBMAT and three rows followed by another keyword, a cut after
// UBMAT, row 1 or row 2 leaves the group open and must fail, while a cut after row 3 must succeed.
// The second loop spoils one number at a time.
TEST(InstrumentFile, CutInsideAGroupOrDamagedNumbersGiveAMessageAndChangeNothing) {
    const Scratch s;
    const auto lines = Lines_Of(Slurp(Fixture("instr_4c.ins")));
    Set_Default_Instrm();
    const std::string name = Instrm().Name;
    // A copy, not a reference: a successful read replaces the matrix in the global record.
    const Matrix3 ub = Orient().UB;
    bool in_group = false;
    // The last cut leaves one line out, so lines[cut], the first line missing, exists on every
    // pass.
    for (std::size_t cut = 1; cut < lines.size(); ++cut) {
        const std::string key = Key_Of(lines[cut - 1]);
        // The state carries over the data lines, which hold no keyword. A keyword outside Groups
        // sets it back to false, because its data end with its own line.
        if (Keywords.count(key)) in_group = Groups.count(key) > 0;
        // The group goes on when the next line is none of its keyword's.
        const bool open = in_group && !Keywords.count(Key_Of(lines[cut]));
        const bool ok = Read_Text(s, Join(lines, cut));
        EXPECT_EQ(ok, !open) << "cut after line " << cut << ": " << Message();
        if (!ok) {
            EXPECT_NE(Message().find("Error in file: "), std::string::npos);
            EXPECT_NE(Message().find(", line "), std::string::npos);
            EXPECT_EQ(Instrm().Name, name);
            EXPECT_EQ(Orient().UB, ub);
        }
        // A successful read has replaced the instrument. The default is put back so that the name
        // and matrix saved above are again what the next failed read has to preserve.
        if (ok) Set_Default_Instrm();
    }
    // The first number of every line that holds one, made unreadable.
    for (std::size_t at = 0; at < lines.size(); ++at) {
        std::istringstream words(lines[at]);
        std::string w, damaged;
        bool done = false;
        for (std::size_t pos = 0; words >> w;) {
            // The search starts behind the word before, so a word that occurs twice, or inside an
            // earlier one, is found at its own place. The position is needed to replace the word
            // and keep the spacing around it.
            pos = lines[at].find(w, pos);
            float x;
            if (!done && LTCX_Lines::List_Value(w, x)) {
                // A line such as "WAVE 2.0" becomes "WAVE 1x": the word still begins like a number
                // but can no longer be read as one.
                damaged = lines[at].substr(0, pos) + "1x" + lines[at].substr(pos + w.size());
                done = true;
            }
            pos += w.size();
        }
        if (!done) continue;
        auto copy = lines;
        copy[at] = damaged;
        // The instrument need not be set again in this loop, because every read in it is expected
        // to fail and so to leave the default in place.
        EXPECT_FALSE(Read_Text(s, Join(copy, copy.size()))) << "damaged line " << at + 1 << ": " << copy[at];
        EXPECT_EQ(Instrm().Name, name);
    }
}

TEST(InstrumentFile, EdgeCasesOfTheKeywords) {
    const Scratch s;
    struct Case {
        std::string text;
        // Run after a successful read. The lambdas capture nothing and look at the global
        // instrument, so they see the state at the time of the call.
        std::function<void()> check;
    };
    // Some cases lie on a limit. A tilt of 0.0001 does not count and 0.00011 does. After
    // wavelength limits of 0.8 and 3.2 the orientation gets their mean, 2.0, although a wave line
    // of 1.54 came first. Limits_Given needs a gamma line beside the NU, X and Z lines. An
    // unreadable motor count is passed over, and words after a count are ignored.
    const std::vector<Case> cases = {
        {"GEOM 2 Eulerian_4C\n", [] { EXPECT_EQ(Instrm().Geom, "Eulerian_4C"); EXPECT_EQ(Instrm().Igeom, 2); }},
        // The code and the name share 15 characters: two go to "2 ".
        {"GEOM 2 4C-Diff High-Chi\n", [] { EXPECT_EQ(Instrm().Geom, "4C-Diff High-"); }},
        {"DET_TYPE Flat_rect ipsd 3\n", [] { EXPECT_EQ(Instrm().Det_Type, "Flat_rect ipsd 3"); EXPECT_EQ(Instrm().Ipsd, 3); }},
        {"DET_TYPE Flat_rect\n", [] { EXPECT_EQ(Instrm().Ipsd, 2); }},
        {"TILT_ANGLES 0.0001 0 0\n", [] { EXPECT_FALSE(Instrm().Tilted); }},
        {"TILT_ANGLES 0.00011 0 0\n", [] { EXPECT_TRUE(Instrm().Tilted); }},
        {"wave 1.54\nWAVE_LIMITS 0.8 3.2\nUBMAT\n1 0 0\n0 1 0\n0 0 1\n",
         [] { EXPECT_FLOAT_EQ(Orient().Orient_Wave, 2.0f); EXPECT_FLOAT_EQ(Instrm().Wave_Max, 3.2f); }},
        {"GAM-_LIMITS 0 1\nNU_LIMITS 0 1\nX_LIMITS 0 1\nZ_LIMITS 0 1\n", [] { EXPECT_TRUE(Instrm().Limits_Given); }},
        {"NU_LIMITS 0 1\nX_LIMITS 0 1\nZ_LIMITS 0 1\n", [] { EXPECT_FALSE(Instrm().Limits_Given); }},
        {"NUM_ANG 2\nRANGE_TIME\nA 3\n1 1\n2 2\n3 3\nB 0\n",
         [] {
             // Motor A has three pairs, so its third holds 3 and the fourth, never given, is 0.
             // Motor B with a count of 0 takes no further lines, and the file may end there.
             EXPECT_FLOAT_EQ(Instrm().Range(1, 3, 1), 3.0f);
             EXPECT_FLOAT_EQ(Instrm().Range(1, 4, 1), 0.0f);
             EXPECT_TRUE(Instrm().Has_Range_Time);
         }},
        {"NUM_ANG -1\nRANGE_TIME\n", [] { EXPECT_TRUE(Instrm().Has_Range_Time); EXPECT_TRUE(Instrm().Range_Time.empty()); }},
        {"DIM_XZ 64 32 4 2\nDET_ALPHAS\n1 2 3 4\n\n5 6\n7 8\n",
         [] {
             // The table has 4 rows and 2 columns and is filled column by column: 1 to 4 make the
             // first column and 5 to 8 the second. The numbers may break over lines anywhere, and
             // the blank line between them is skipped.
             ASSERT_EQ(Instrm().Alphas.rows, 4);
             ASSERT_EQ(Instrm().Alphas.cols, 2);
             EXPECT_FLOAT_EQ(Instrm().Alphas(4, 1), 4.0f);
             EXPECT_FLOAT_EQ(Instrm().Alphas(1, 2), 5.0f);
         }},
        {"! only comments\n\n   # and blanks\n",
         [] {
             // A file without a single keyword is read without error. The record falls back to its
             // initial values, while the efficiencies stay those of the default set just before.
             EXPECT_EQ(Instrm().Info, "Current_Instrument");
             EXPECT_EQ(Instrm().Alphas.rows, 32);
             EXPECT_EQ(Instrm().Alphas.v, std::vector<float>(32 * 32, 1.0f));
             EXPECT_FLOAT_EQ(Orient().Orient_Wave, 0.71f);  // the orientation before
         }},
        {"NUM_ANG x\nNUM_ANG 4 motors\n", [] { EXPECT_EQ(Instrm().Num_Ang, 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case starts from the same default, so neither its order in the list nor a failure
        // of an earlier case can alter its result.
        Set_Default_Instrm();
        ERR_InstrmData = true;  // a reader clears what an earlier call left
        ASSERT_TRUE(Read_Text(s, c.text)) << Message();
        c.check();
    }
    // SETTING before or after UBMAT: the same orientation.
    const std::string ub = "UBMAT\n0.1 0.2 0.3\n0.4 0.5 0.6\n0.7 0.8 1.9\n", setting = "SETTING 0 1 0 -1 0 0 0 0 1\n";
    // The last element of ub is 1.9 because 0.9 would make the rows linearly dependent and leave
    // the matrix without an inverse.
    ASSERT_TRUE(Read_Text(s, setting + ub));
    const Orient_Type first = Orient();
    ASSERT_TRUE(Read_Text(s, ub + setting));
    EXPECT_EQ(Orient().UB, first.UB);
    EXPECT_FLOAT_EQ(first.UB[0][0], -0.4f);  // e2 = -x: row 1 of setting x ub is -(row 2 of ub)
    // e1 = +y, so row 2 of the product is row 1 of ub, 0.1 0.2 0.3.
    EXPECT_FLOAT_EQ(first.UB[1][2], 0.3f);
    // A Laue instrument without efficiencies keeps those it had.
    Set_Default_Instrm();
    ASSERT_TRUE(Read_Text(s, "GEOM 3 Laue\nDIM_XZ 10 10 5 5\n"));
    EXPECT_EQ(Instrm().Alphas.rows, 32);
}

// Each case is a small file and the end of the message it must give. The line named is the one the
// reader had reached: the row that cannot be read, or the last line of the file when the data
// simply stop.
TEST(InstrumentFile, ErrorsNameTheFileAndLineAndKeepTheInstrument) {
    const Scratch s;
    // The limits are tried just beyond their ends: 16 motors against 15, 11 against 10, 11 pairs
    // against 10. A detector of 100000 by 100000 would have 10^10 pixels, more than a 32-bit
    // integer can count, and is refused at its own line.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"NAME x\nANG_LIMITS\n", ", Number of angular motors missing!, line 2"},
        {"NUM_ANG 0\nANG_LIMITS\n", ", Number of angular motors missing!, line 2"},
        {"NUM_DISP 0\nDISP_LIMITS\n", ", Number of displacement motors missing!, line 2"},
        {"NUM_ANG 16\n", ", too many angular motors (at most 15), line 1"},
        {"NUM_DISP 11\n", ", too many displacement motors (at most 10), line 1"},
        {"RANGE_TIME\n", ", the number of angular motors is needed before giving range_time values, line 1"},
        {"NUM_ANG 1\nRANGE_TIME\nA 11\n", ", more than 10 pairs range - time for motor: A 11, line 3"},
        {"NUM_ANG 1\nRANGE_TIME\n", ", reading section of pairs range - time, line 2"},
        {"NUM_ANG 1\nRANGE_TIME\nA x\n", ", reading name of motor and number of pairs range - time, line 3"},
        {"NUM_ANG 1\nRANGE_TIME\nAlpha 2\n1 2\n3 y\n", ", reading pairs range - time for motor: Alpha 2, line 5"},
        {"UBMAT\n1 0 0\n0 1\n", ", reading the UB-matrix, line 3"},
        {"WAVE fast\n", ", reading the wavelength, line 1"},
        {"GEOM Eulerian\n", ", reading the geometry code, line 1"},
        {"DIM_XZ 1 1 100000 100000\n", ", reading the dimensions of the detector, line 1"},
        {"DIM_XZ 1 1 2 2\nDET_ALPHAS\n1 1\n1\n", ", reading the efficiency of 2D-detector, line 4"},
        {"DET_TYPE flat ipsd three\n", ", reading the type of detector (ipsd), line 1"},
    };
    Set_Default_Instrm();
    // Copied once before the loop: every case must fail and keep this record, even where lines
    // before the faulty one were good.
    const Diffractometer_Type before = Instrm();
    for (const auto& [text, want] : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Read_Text(s, text));
        EXPECT_EQ(Message(), "Error in file: " + Short_Path() + want);
        EXPECT_EQ(Instrm().Name, before.Name);
        EXPECT_EQ(Instrm().Num_Ang, before.Num_Ang);
        EXPECT_EQ(Instrm().Alphas, before.Alphas);
        EXPECT_TRUE(Instrm_Data.Current_Instrm_Set);
    }
    // A file that cannot be opened gives a message without a line number, since no line was read.
    Read_Current_Instrm(s.dir.string() + "/absent.ins");
    EXPECT_EQ(Message(), "Error opening the file: " + s.dir.string() + "/absent.ins");
    Read_Current_Instrm(s.dir.string());  // a folder is no file
    EXPECT_EQ(Message(), "Error opening the file: " + s.dir.string());
}

// Without arguments the default is the four-circle instrument. A first argument, true or false,
// selects the Laue one, and the second sets its wavelength limits.
TEST(InstrumentFile, DefaultDiffractometers) {
    Set_Default_Instrm(true);
    EXPECT_FLOAT_EQ(Instrm().Wave_Min, 0.7f);
    EXPECT_FLOAT_EQ(Instrm().Wave_Max, 5.5f);
    EXPECT_EQ(Instrm().Alphas.rows, 2560);
    EXPECT_FLOAT_EQ(Orient().Orient_Wave, 2.0f);
    Set_Default_Instrm(false, std::array<float, 2>{1.0f, 4.0f});  // the value of the first is not looked at
    EXPECT_EQ(Instrm().Geom, "Laue");
    EXPECT_FLOAT_EQ(Instrm().Wave_Max, 4.0f);
    Set_Default_Instrm();
    EXPECT_EQ(Instrm().Geom, "4C-Diff High-Ch");
    EXPECT_EQ(Instrm().Ang_Names[0], "2Theta");
    EXPECT_FLOAT_EQ(Orient().Orient_Wave, 0.71f);
    // UBINV is the inverse of UB.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The product is formed in single precision, hence a tolerance of 1e-5 and not exact
            // equality.
            float x = 0;
            for (int k = 0; k < 3; ++k) x += Orient().UB[i][k] * Orient().UBINV[k][j];
            EXPECT_NEAR(x, i == j ? 1.0f : 0.0f, 1e-5);
        }
    // Row 2 is twice row 1, so the determinant is 0. UBINV then becomes all zeros and does not
    // keep the inverse of the matrix before.
    Update_Current_Instrm_UB(1.0f, Matrix3{{{1, 2, 3}, {2, 4, 6}, {0, 0, 1}}});
    EXPECT_EQ(Orient().UBINV, Matrix3{});
    Init_Current_Instrm();
    EXPECT_EQ(Instrm().Info, "Current_Instrument");
    EXPECT_FLOAT_EQ(Instrm().Nu_Min, -15.0f);
    EXPECT_EQ(Instrm().Alphas.rows, 32);  // kept by the reset
}

// Each instrument is written in keyword form, the global record is set to a default, and the text
// is read back. What agrees afterwards must have come through the text, apart from the orientation
// put back by hand and the efficiencies a file may leave out.
TEST(InstrumentKeywordForm, ReadBackGivesTheSameInstrumentAndOrientation) {
    const Scratch s;
    for (const std::string& source : {std::string("instr_4c.ins"), std::string("instr_laue.ins"),
                                      std::string("default 4C"), std::string("default Laue")}) {
        SCOPED_TRACE(source);
        if (source == "default 4C") Set_Default_Instrm();
        else if (source == "default Laue") Set_Default_Instrm(true);
        else Read_Current_Instrm(Fixture(source));
        ASSERT_FALSE(ERR_InstrmData) << Message();
        // Gives the Laue fixture a wavelength of orientation of its own, which the comparison then
        // expects back.
        if (source == "instr_laue.ins") Update_Current_Instrm_UB(1.5f, Orient().UB);
        // Both records are copied before the reset below overwrites the globals they come from.
        const Diffractometer_Type a = Instrm();
        const Orient_Type oa = Orient();
        std::ostringstream out;
        // The second argument selects the keyword form; without it the same function writes the
        // listing for people to read.
        Write_Current_Instrm_Data(&out, true);
        // An empty optional stands for an argument left out and gives the four-circle default; one
        // that holds a value gives the Laue default.
        Set_Default_Instrm(source != "default Laue" ? std::optional<bool>{} : std::optional<bool>{true});
        Update_Current_Instrm_UB(oa.Orient_Wave, oa.UB);  // a Laue file carries no matrix
        ASSERT_TRUE(Read_Text(s, out.str())) << Message() << "\n" << out.str();
        Expect_Same_Instrument(a, oa, Instrm(), Orient());
        const std::string text = out.str();
        EXPECT_EQ(text.find("UBMAT") == std::string::npos, a.Laue());
        EXPECT_EQ(text.find("WAVE_LIMITS") != std::string::npos, a.Laue());
        // The efficiencies are written only for a detector of at most 512 horizontal pixels on an
        // instrument that is not a Laue one.
        EXPECT_EQ(text.find("DET_ALPHAS") != std::string::npos, !a.Laue() && a.Np_Horiz <= 512);
    }
    // A detector type that fills its field gives up its end to the code.
    Set_Default_Instrm();
    // The name has 29 characters and " ipsd 3" another 7. The type read back has 30: the first 23
    // of the name, then the code.
    Instrm_Data.Current_Instrm.Det_Type = "Cylinder of one hundred wires";
    Instrm_Data.Current_Instrm.Ipsd = 3;
    std::ostringstream typed;
    Write_Current_Instrm_Data(&typed, true);
    ASSERT_TRUE(Read_Text(s, typed.str())) << Message();
    EXPECT_EQ(Instrm().Det_Type, "Cylinder of one hundred ipsd 3");
    EXPECT_EQ(Instrm().Ipsd, 3);
    // Limits that do not fit their fields are widened, with a blank before them.
    std::ostringstream out;
    Read_Current_Instrm(Fixture("instr_4c.ins"));
    Write_Current_Instrm_Data(&out, true);
    const auto lines = Lines_Of(out.str());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "GAM+_LIMITS  0.00000 140.00000"), lines.end()) << out.str();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "GAM-_LIMITS  -120.00000 -2.00000"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Omega          0"), lines.end());  // no pairs
}

// The same instruments in the form for reading. Whole lines are compared, so a change of column
// width or decimals shows here.
TEST(InstrumentListing, LaueAndFourCircleLines) {
    Set_Default_Instrm(true);
    std::ostringstream laue;
    Write_Current_Instrm_Data(&laue);
    auto lines = Lines_Of(laue.str());
    EXPECT_EQ(lines[1], " ---   INFORMATION ABOUT THE CURRENT INSTRUMENT AND ORIENTATION MATRIX   ---");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  LAMBDA_MIN:    0.700 Angstroms"), lines.end());
    // A Laue instrument is listed with its wavelength limits and must have no line for a single
    // wavelength.
    EXPECT_EQ(laue.str().find("WAVELENGTH"), std::string::npos);
    Read_Current_Instrm(Fixture("instr_4c.ins"));
    std::ostringstream four;
    Write_Current_Instrm_Data(&four);
    lines = Lines_Of(four.str());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  WAVELENGTH:  2.0000 angstroms"), lines.end());
    // A motor's line ends with its number of pairs, and the pairs follow on lines of their own. A
    // motor with none, like Omega below, still gets its line.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "            2Theta         3"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "               10.0000    1.0000"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "            Omega          0"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "         Chi axis       77.000  202.000    0.000    3.000"),
              lines.end());
}

// The update changes a file on disk and the current orientation together. The cases go from a file
// lacking both keywords to files that hold them in unusual places, and then to calls that must
// change nothing.
TEST(InstrumentUpdate, WaveAndUbLinesReplacedOrAddedAndTheOldFileKept) {
    const Scratch s;
    Read_Current_Instrm(Fixture("instr_4c.ins"));
    ASSERT_FALSE(ERR_InstrmData);
    const Matrix3 ub = {{{0.1f, 0.2f, 0.3f}, {-0.4f, 0.5f, 0.6f}, {0.7f, 0.8f, -0.9f}}};
    // The nine decimals show the stored floats, so 0.1f appears as 0.100000001 and 0.3f as
    // 0.300000012.
    const std::string rows = "     0.100000001     0.200000003     0.300000012\n"
                             "    -0.400000006     0.500000000     0.600000024\n"
                             "     0.699999988     0.800000012    -0.899999976\n";
    // No WAVE or UBMAT line: five lines added.
    const std::string plain = "NAME x\n" + std::string(150, 'y') + "\n";
    // The line of 150 characters has to come through the update uncut.
    const std::string file = s.Write("plain.ins", plain);
    Update_Current_Instrm_File(file, ub, 1.5f);
    ASSERT_FALSE(ERR_InstrmData) << Message();
    EXPECT_EQ(Slurp(file), plain + "WAVE    1.50000\nUBMAT\n" + rows);
    EXPECT_EQ(Slurp(file + ".bak"), plain);
    // The orientation is the setting times the matrix (e2 = -x).
    EXPECT_FLOAT_EQ(Orient().UB[0][0], 0.4f);
    EXPECT_FLOAT_EQ(Orient().Orient_Wave, 1.5f);
    // A second update keeps the first's file as the backup.
    const std::string after_first = Slurp(file);
    Update_Current_Instrm_File(file, ub, 2.25f);
    EXPECT_EQ(Slurp(file + ".bak"), after_first);
    EXPECT_EQ(Slurp(file), plain + "WAVE    2.25000\nUBMAT\n" + rows);
    // A lower-case WAVE with leading blanks after a UBMAT line; a late UBMAT
    // line gets the rows it lacks.
    const std::string mixed = "UBMAT\n1 0 0\n0 1 0\n0 0 1\n   wave   0.7 ! old\n# UBMAT\nNAME y\nUBMAT\n";
    const std::string mixed_file = s.Write("mixed.ins", mixed);
    Update_Current_Instrm_File(mixed_file, ub, 1.0f);
    ASSERT_FALSE(ERR_InstrmData) << Message();
    // Only the number changes on the wave line: its indent and lower case stay, and the remark
    // behind it goes. The commented UBMAT is left alone, and the second UBMAT line gets no rows,
    // since the first has taken them.
    EXPECT_EQ(Slurp(mixed_file), "UBMAT\n" + rows + "   wave    1.00000\n# UBMAT\nNAME y\nUBMAT\n");
    // This UBMAT has one row where three are needed. The row is replaced and the two missing ones
    // are added.
    const std::string late = s.Write("late.ins", "WAVE 1\nUBMAT\n1 0 0\n");
    Update_Current_Instrm_File(late, ub, 1.0f);
    EXPECT_EQ(Slurp(late), "WAVE    1.00000\nUBMAT\n" + rows);
    // Without a current instrument nothing changes.
    Instrm_Data.Current_Instrm_Set = false;
    const Orient_Type before = Orient();
    Update_Current_Instrm_File(file, Matrix3{}, 9.0f);
    EXPECT_EQ(Message(), "Current Instrument not set! (call subroutine: Read_Current_Instrm)");
    // The refusal comes before any writing: even the backup is still the one from the second
    // update.
    EXPECT_EQ(Slurp(file + ".bak"), after_first);
    EXPECT_EQ(Orient().UB, before.UB);
    Instrm_Data.Current_Instrm_Set = true;
    Update_Current_Instrm_File(s.dir.string() + "/absent.ins", ub, 1.0f);
    EXPECT_EQ(Message(), "Error opening the file: " + s.dir.string() + "/absent.ins => ZERO lines found!");
}
