// Non-atomic parameters: gfix and gvary instructions, group words, labels,
// the cell relations of each crystal system and values back.
#include <gtest/gtest.h>

#include "refcodes_fixtures.hpp"

using namespace LTCX_Refcodes;
using namespace Refcodes_Fixtures;

namespace {

// Sixteen records, all starting with code 0. The tests index them by position: 0 the scale, 1 to 6
// the cell, 7 to 9 Up, Vp and Wp, 10 and 11 the background, 12 eta, 13 beta0, 14 and 15 the two
// extinction names. Inserting a name anywhere but at the end shifts every expected code vector
// below.
NonAtomic_Parameter_List_Type Profile_List() {
    NonAtomic_Parameter_List_Type l;
    for (const char* n : {"Scalef_01", "Cell-a_01", "Cell-b_01", "Cell-c_01", "C-alpha_01", "C-beta_01",
                          "C-gamma_01", "Up", "Vp", "Wp", "bkg1", "bkg2", "eta", "beta0", "Extinct", "BCExt1"})
        l.Par.push_back({1.0f, 0.0f, 0, 0.0f, n});
    // The three lengths differ and no angle is 90, so a length copied from a, or an angle reset by
    // the crystal system, shows up in the value and cannot pass by chance.
    l.Par[1].Value = 5.1f, l.Par[2].Value = 5.2f, l.Par[3].Value = 5.3f;
    l.Par[4].Value = 91.0f, l.Par[5].Value = 101.0f, l.Par[6].Value = 92.0f;
    l.Num_Parameters = int(l.Par.size());
    return l;
}

std::vector<int> Codes(const NonAtomic_Parameter_List_Type& l) {
    std::vector<int> c;
    for (const auto& p : l.Par) c.push_back(p.Code);
    return c;
}

void Read(const std::string& line, NonAtomic_Parameter_List_Type& l, std::string_view crystal = {}, int phase = 0) {
    Read_RefCodes_NonAtomic(Lines({line}), 1, 1, l, crystal, phase);
}

}  // namespace

TEST(NonAtomicCodes, GroupWordsAndLabels) {
    struct Case {
        const char* line;
        int phase;
        std::vector<int> codes;  // of the 16 records
    };
    // Codes are handed out in the order the labels are written, not in record order: "gvary Wp Up"
    // gives Wp 1 and Up 2. The last case has a word that is neither gvary nor gfix, so it codes
    // nothing and raises no error.
    const Case cases[] = {
        {"gvary scalefs", 0, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"GVARY uvw", 0, {0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0, 0, 0, 0, 0, 0}},
        {"gvary bkg", 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0}},
        {"gvary extinct", 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
        // Without a crystal text the records named cell (of the phase) are
        // coded one by one.
        {"gvary cell", 1, {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // An exact name first: eta is not beta0.
        {"gvary eta", 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
        {"gvary Scalef 0.1 2.0 0.01", 1, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"gvary Wp Up", 0, {0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 0, 0, 0, 0, 0}},
        // A name containing the label, when it is the only one.
        {"gvary Extin", 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
        {"gvar cell", 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Fresh();
        auto l = Profile_List();
        Read(c.line, l, {}, c.phase);
        EXPECT_FALSE(ERR_Codes) << c.line << ": " << Message();
        EXPECT_EQ(Codes(l), c.codes) << c.line;
        // Codes run from 1 without gaps, so the highest one must equal the number of refined
        // parameters.
        int highest = 0;
        for (int v : c.codes) highest = std::max(highest, v);
        EXPECT_EQ(Vectors.Num_Refined, highest) << c.line;
    }
    Fresh();
    auto l = Profile_List();
    // The numbers after a label are the lower limit, the upper limit, the step and the condition,
    // and they are stored under the code of the parameter, here entry 0 for code 1.
    Read("gvary Scalef 0.1 2.0 0.01 3", l, {}, 1);
    EXPECT_EQ(Vectors.Refined_Name[0], "Scalef_01");
    EXPECT_EQ(Vectors.Refined_Limits[0], (std::array<float, 3>{0.1f, 2.0f, 0.01f}));
    EXPECT_EQ(Vectors.Refined_Condition[0], 3);
    EXPECT_EQ(Vectors.Refined_Object[0], 1);
}

TEST(NonAtomicCodes, Errors) {
    struct Case {
        const char* line;
        const char* message;
    };
    // The label "et" fails because it sits inside several names, eta and beta0 among them, and
    // equals none. "Extin" in the test above passes because only one name contains it.
    const Case cases[] = {
        {"gvary 1 2 3 4 5", "Maximum of 4 numbers in 1 2 3 4 5"},
        {"gvary Qzz", " NonAtomic label not found for Qzz"},
        {"gvary et", " NonAtomic label et names several parameters in et"},
        // A group word followed by more is no group word.
        {"gvary scalefs Qx", " NonAtomic label not found for scalefs Qx"},
        // Limits that do not read or fit no box.
        {"gvary Scalef 0.1 9e18", "The number 9e18 is no finite value below 1e6 in magnitude: line 1 of test.cfl: gvary Scalef 0.1 9e18"},
        {"gvary Scalef 0.1 2.O 0.01", "The limit or step 2.O does not read as a number in Scalef 0.1 2.O 0.01"},
    };
    for (const Case& c : cases) {
        Fresh();
        auto l = Profile_List();
        Read(c.line, l);
        EXPECT_TRUE(ERR_Codes) << c.line;
        EXPECT_EQ(Message(), c.message);
        // Message() strips the place that the reader appends, so the place is checked on the whole
        // text.
        EXPECT_NE(Whole_Message().find("line 1 of test.cfl"), std::string::npos) << Whole_Message();
    }
    Fresh();
    auto l = Profile_List();
    // These calls go to the setter without the reader, so no place is added. The error state is
    // not reset between them: the second message has to replace the first.
    Set_Codes_NonAtomic(0, "gvar", "  ", {0, 0, 0, 0}, l);
    EXPECT_EQ(Message(), "No name for a parameter to be refined");
    Set_Codes_NonAtomic(9, "gvar", "Up", {0, 0, 0, 0}, l);
    EXPECT_EQ(Message(), "Incompatible information for this Non-atomic parameter Up");
}

TEST(NonAtomicCodes, CellRelationsByCrystalSystem) {
    struct Case {
        const char* crystal;
        std::array<int, 6> codes;
        std::array<float, 6> values;
    };
    // Lengths that the system makes equal share one code and take the value of the first: Cubic
    // turns 5.2 and 5.3 into 5.1. Angles it fixes get code 0 and their exact value. Plain
    // "Monoclinic" names no unique axis, so its angles are neither coded nor changed and stay 91,
    // 101 and 92.
    const Case cases[] = {
        {"Cubic", {1, 1, 1, 0, 0, 0}, {5.1f, 5.1f, 5.1f, 90, 90, 90}},
        {"Monoclinic b", {1, 2, 3, 0, 4, 0}, {5.1f, 5.2f, 5.3f, 90, 101, 90}},
        {"Tetragonal", {1, 1, 2, 0, 0, 0}, {5.1f, 5.1f, 5.3f, 90, 90, 90}},
        {"Hexagonal", {1, 1, 2, 0, 0, 0}, {5.1f, 5.1f, 5.3f, 90, 90, 120}},
        {"Orthorhombic", {1, 2, 3, 0, 0, 0}, {5.1f, 5.2f, 5.3f, 90, 90, 90}},
        {"Triclinic", {1, 2, 3, 4, 5, 6}, {5.1f, 5.2f, 5.3f, 91, 101, 92}},
        {"Monoclinic", {1, 2, 3, 0, 0, 0}, {5.1f, 5.2f, 5.3f, 91, 101, 92}},
    };
    for (const Case& c : cases) {
        Fresh();
        auto l = Profile_List();
        Read("gvary cell", l, c.crystal, 1);
        ASSERT_FALSE(ERR_Codes) << Message();
        int highest = 0;
        // The cell starts at record 1, behind the scale factor, hence i + 1.
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(l.Par[std::size_t(i + 1)].Code, c.codes[std::size_t(i)]) << c.crystal << " " << i;
            EXPECT_FLOAT_EQ(l.Par[std::size_t(i + 1)].Value, c.values[std::size_t(i)]) << c.crystal << " " << i;
            highest = std::max(highest, c.codes[std::size_t(i)]);
            if (c.codes[std::size_t(i)] != 0) {
                EXPECT_FLOAT_EQ(l.Par[std::size_t(i + 1)].Multiplier, 1.0f);
            }
        }
        EXPECT_EQ(Vectors.Num_Refined, highest) << c.crystal;
        // The cell coded again: its first codes are freed, none is orphaned.
        Read("gvary scalefs", l);
        Read("gvary cell", l, c.crystal, 1);
        // For Cubic the cell holds code 1 and the scale takes 2. Coding the cell again frees 1,
        // the scale drops to 1 and the cell gets 2, so the count is one more than for the cell
        // alone.
        EXPECT_EQ(Vectors.Num_Refined, highest + 1) << c.crystal;
        EXPECT_EQ(l.Par[0].Code, 1) << c.crystal;
        EXPECT_EQ(Vectors.Refined_Name[0], "Scalef_01");
    }
}

TEST(NonAtomicCodes, FixingRenumbers) {
    Fresh();
    auto l = Profile_List();
    Read("gvary scalefs", l);
    Read("gvary bkg", l);
    Read("gvary eta", l);
    // An assertion, since the renumbering below means nothing unless the codes start out as 1 to
    // 4.
    ASSERT_EQ(Codes(l), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 4, 0, 0, 0}));
    // Every background record, as gvary bkg codes every one.
    Read("gfix bkg", l);
    // Freeing codes 2 and 3 closes the gap, so eta falls from 4 to 2. The entries of Vectors must
    // move with the codes, otherwise entry 1 would still carry a background name.
    EXPECT_EQ(Codes(l), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0}));
    EXPECT_EQ(Vectors.Refined_Name[1], "eta");
    EXPECT_EQ(l.Par[10].Multiplier, 0.0f);
    Read("gfix all", l);
    EXPECT_EQ(Vectors.Num_Refined, 0);
}

TEST(NonAtomicCodes, ValuesBackAndCount) {
    Fresh();
    auto l = Profile_List();
    // Cubic ties a, b and c to code 1, so Up gets code 2. Entry 0 of the vectors therefore serves
    // three records and entry 1 serves Up.
    Read("gvary cell", l, "Cubic", 1);
    Read("gvary Up", l);
    Vectors.Refined_Value[0] = 6.0f;
    Vectors.Refined_Sigma[0] = 0.01f;
    Vectors.Refined_Shift[1] = 0.5f;
    l.Par[7].Multiplier = -1.0f;
    // With "Values" a record takes its multiplier times the refined value: Up becomes -1 times
    // 1.0, and the shift of 0.5 is not used.
    Vector_To_NonAtomic_Params(l, "Values");
    EXPECT_FLOAT_EQ(l.Par[1].Value, 6.0f);
    EXPECT_FLOAT_EQ(l.Par[3].Value, 6.0f);
    EXPECT_FLOAT_EQ(l.Par[3].Sigma, 0.01f);
    EXPECT_FLOAT_EQ(l.Par[7].Value, -1.0f);
    // Without a mode the multiplier times the shift is added to the present value: -1.0 +
    // (-1)(0.5) = -1.5. The shift of code 1 is 0, so the cell stays at 6.
    Vector_To_NonAtomic_Params(l);
    EXPECT_FLOAT_EQ(l.Par[7].Value, -1.5f);
    EXPECT_FLOAT_EQ(l.Par[1].Value, 6.0f);
    // Code 7 does not fit a list with two refined parameters, and the routine has to report the
    // mismatch.
    l.Par[0].Code = 7;
    Vector_To_NonAtomic_Params(l, "s");
    EXPECT_EQ(Message(), "Number of Refinable parameters is wrong");
}
