// What the section readers store: the model file, and the edge cases of
// each section as edits of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <sstream>
#include <ctime>

#include "patterns/refinement_profile.hpp"
#include "strativ/list_input.hpp"
#include "strativ_test_support.hpp"

using namespace Strativ_Test;
using Strativ::Read_List;

// Each read that should succeed starts with a, b and c at -1, a value none of the texts contains,
// so a variable the read left alone can be told from one that was given a value.
TEST(ListInput, ListDirectedRules) {
    float a = -1, b = -1, c = -1;
    // A comma with blanks around it is one separator, not an empty value. Reading stops once the
    // three variables are filled, so the words behind 3e1 do no harm.
    EXPECT_TRUE(Read_List("1.5, 2 ,3e1 trailing words", a, b, c));
    EXPECT_EQ(a, 1.5f);
    EXPECT_EQ(b, 2.0f);
    EXPECT_EQ(c, 30.0f);
    a = b = c = -1;
    EXPECT_TRUE(Read_List("2*4.5 1.0D1", a, b, c));  // r*v and a D exponent
    EXPECT_EQ(a, 4.5f);
    EXPECT_EQ(b, 4.5f);
    EXPECT_EQ(c, 10.0f);
    a = b = c = -1;
    EXPECT_TRUE(Read_List("1,,3", a, b, c));  // an empty value leaves its variable
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, -1.0f);
    EXPECT_EQ(c, 3.0f);
    a = b = c = -1;
    EXPECT_TRUE(Read_List("7 / 8 9", a, b, c));  // a slash ends the read
    EXPECT_EQ(a, 7.0f);
    EXPECT_EQ(b, -1.0f);
    EXPECT_EQ(c, -1.0f);
    a = b = c = -1;
    // The leading comma is an empty value for a, and 2* covers b and c. The 5 is therefore a
    // fourth value with no variable to go to, and the read still succeeds with nothing changed.
    EXPECT_TRUE(Read_List(",2*,5", a, b, c));  // r* is r empty values
    EXPECT_EQ(a, -1.0f);
    EXPECT_EQ(b, -1.0f);
    EXPECT_EQ(c, -1.0f);
    // For the refused texts only the result is checked. What a failed read leaves in the variables
    // is not fixed by this test.
    EXPECT_FALSE(Read_List("1 2", a, b, c));      // too few values
    EXPECT_FALSE(Read_List("1 x 3", a, b, c));    // a word for a number
    EXPECT_FALSE(Read_List("1 nan 3", a, b, c));  // no finite number
    int n = 0;
    EXPECT_FALSE(Read_List("2.5", n));  // an integer is written as one
    std::string word;
    // Quotes keep the blank inside the word and are not stored themselves. Without them the word
    // would end at the blank and "file.dat'" would be read for the integer.
    EXPECT_TRUE(Read_List("'my file.dat' 3", word, n));
    EXPECT_EQ(word, "my file.dat");
    EXPECT_EQ(n, 3);
    // A slash inside a word belongs to the word, unlike the slash standing alone above, which ends
    // the read. Treating both alike would cut every path at its first folder.
    EXPECT_TRUE(Read_List("data/obs.dat 5", word, n));  // a folder in a file name
    EXPECT_EQ(word, "data/obs.dat");
    EXPECT_EQ(n, 5);
    EXPECT_TRUE(Read_List("name,4", word, n));
    EXPECT_EQ(word, "name");
    EXPECT_EQ(n, 4);
}

// The unedited model is the baseline of the tests below, each of which replaces a piece of this
// text. A change to the model's wording can therefore break edits elsewhere, not only the values
// here.
TEST(InputValues, TheModelFile) {
    Read_Job r(Clay());
    ASSERT_TRUE(r.ok) << r->error_message;
    const Strativ::STACK_INPUT& in = r->input;
    EXPECT_EQ(in.title, "Graphite with stacking faults");
    EXPECT_EQ(in.rad_code, 0);
    EXPECT_FLOAT_EQ(in.lambda, 1.5406f);
    EXPECT_FLOAT_EQ(in.lambda2, 1.5444f);
    EXPECT_FLOAT_EQ(in.ratio, 0.5f);
    EXPECT_EQ(in.broadening_code, 3);
    EXPECT_TRUE(in.trim_origin);
    EXPECT_FLOAT_EQ(in.v, -0.036f);
    // The cell angle is held twice in different units: radians in the input, degrees in the
    // parameter table at index 13. 120 * pi / 180 = 2.0943951.
    EXPECT_FLOAT_EQ(in.cell_gamma, 2.0943951f);  // 120 degrees in radians
    EXPECT_EQ(r->tables.global_par_value[13], 120.0f);
    EXPECT_EQ(in.point_group_code, 10);
    EXPECT_FLOAT_EQ(in.symm_tolerance, 0.01f);
    EXPECT_EQ(in.n_layers, 2);
    EXPECT_EQ(in.n_fund_layers, 1);
    // Arrays are indexed from 0 but hold layer numbers counted from 1. Layer 2 repeats layer 1, so
    // both entries are 1, only the first layer is new, and there is one fundamental layer among
    // two. In layer_same_as, 0 marks a layer that copies no other.
    EXPECT_EQ(in.layer_equiv[0], 1);
    EXPECT_EQ(in.layer_equiv[1], 1);
    EXPECT_TRUE(in.layer_is_new[0]);
    EXPECT_FALSE(in.layer_is_new[1]);
    EXPECT_EQ(in.layer_same_as[0], 0);
    EXPECT_EQ(in.layer_same_as[1], 1);
    EXPECT_EQ(in.layer_n_atoms[0], 2);
    EXPECT_EQ(in.max_atoms, 2);
    // The comparison is exact: a fraction in the file must give the same float as the division
    // 1.0f / 3.0f, which a rounded decimal such as 0.3333 would not.
    EXPECT_EQ(in.atom_pos[0][1][0], 1.0f / 3.0f);
    EXPECT_EQ(in.atom_pos[0][1][1], 2.0f / 3.0f);
    EXPECT_EQ(in.atom_name[0][1], "C");
    EXPECT_EQ(in.atom_number[0][1], 2);
    EXPECT_TRUE(in.recursive);
    EXPECT_FALSE(in.infinite_stack);
    EXPECT_EQ(in.l_cnt, 200.0f);
    // Index 16 of the parameter table holds the same layer count as l_cnt, so the two must agree
    // after reading.
    EXPECT_EQ(r->tables.global_par_value[16], 200.0f);
    // LT lines fill (1,1), (1,2), (2,1), (2,2); FW the transition 2 to 1.
    EXPECT_EQ(in.alpha_ij[0][1], 0.3f);
    // The first index is the layer a transition leaves, the second the layer it goes to; R_ij adds
    // the x, y, z component as its third.
    EXPECT_EQ(in.alpha_ij[1][0], 0.5f);
    EXPECT_EQ(in.R_ij[1][0][0], -1.0f / 3.0f);
    EXPECT_EQ(in.R_ij[1][0][2], 1.0f);
    EXPECT_EQ(in.FW_11[1][0], 0.01f);
    EXPECT_EQ(in.FW_11[0][1], 0.0f);
    EXPECT_EQ(r->calc.opt_mode, 0);
    EXPECT_EQ(r->calc.calc_type, 3);
    // Both ends of the range count: (80 - 5) / 0.02 + 1 = 3751 points.
    EXPECT_EQ(r->calc.n_points, 3751);
    EXPECT_EQ(in.Scale_Factor, 1.0f);
    // The file gives the step in 2theta, while d_theta is the step in theta and in radians: 0.02 /
    // 2 = 0.01 degrees, times pi / 180.
    EXPECT_NEAR(r->calc.d_theta, 0.01 * 0.017453292519943295, 1e-15);
    EXPECT_EQ(r->tables.n_global_par, 0);  // a simulation reads no EXPERIMENTAL section
}

TEST(InputValues, FrameTitleAndHeaders) {
    // A lower-case header and TITLES are headers; the last text line is the title.
    Read_Job r(Edit(Edit(Clay(), "TITLE\n", "titles\nfirst line\n"), "INSTRUMENTAL", "instrumental"));
    ASSERT_TRUE(r.ok) << r->error_message;
    EXPECT_EQ(r->input.title, "Graphite with stacking faults");
    // Without a STACKING header none after it is located either.
    Read_Job s(Edit(Clay(), "STACKING\n", "STACK\n"));
    EXPECT_FALSE(s.ok);
    // A position of 0 means the section was not found. CALCULATION is still in the text, but the
    // search for it does not get past the missing STACKING.
    EXPECT_EQ(s->section_pos[Strativ::S_Stacking], 0);
    EXPECT_EQ(s->section_pos[Strativ::S_Calculation], 0);
    // The layer section then runs to the end of the file, and its reader
    // refuses the first line that is none of its keywords (this once passed
    // silently and failed later, naming line 0).
    EXPECT_EQ(s->error_message, "ERROR: unknown keyword STACK (test.stvx, line 26)");
    // Lines beyond 132 characters are read whole.
    Read_Job t(Edit(Clay(), "Graphite with stacking faults", std::string(140, 'x') + " end"));
    EXPECT_EQ(t->input.title, std::string(140, 'x') + " end");
}

TEST(InputValues, InstrumentalEdgeCases) {
    // With one wavelength given, the second must be 0 rather than a leftover or default value. The
    // lower-case keyword is accepted as well.
    Read_Job one(Edit(Clay(), "WAVELENGTH 1.5406 1.5444 0.5", "wavelength 1.54"));
    EXPECT_TRUE(one.ok);
    EXPECT_FLOAT_EQ(one->input.lambda, 1.54f);
    EXPECT_EQ(one->input.lambda2, 0.0f);
    Read_Job neutron(Edit(Clay(), "RADIATION X-RAY", "   radiation    neutron ! comment"));
    EXPECT_TRUE(neutron.ok);
    EXPECT_EQ(neutron->input.rad_code, 1);
    // GAUSSIAN takes one size where PSEUDO-VOIGT takes two, so its code line is one entry shorter
    // as well. The 400 goes to Dg, while Dl gets the fixed value 100000. TRIM must still be
    // recognised behind the shorter list.
    Read_Job gauss(
        Edit(Clay(), "PSEUDO-VOIGT 0.1 -0.036 0.009 0.0 5000.0 5000.0 TRIM\n   0.00 0.00 0.00 0.00 0.00 0.00",
             "GAUSSIAN 0.1 -0.036 0.009 0.0 400 TRIM\n 0 0 0 0 0"));
    ASSERT_TRUE(gauss.ok) << gauss->error_message;
    EXPECT_EQ(gauss->input.broadening_code, 4);
    EXPECT_EQ(gauss->input.Dl, 100000.0f);
    EXPECT_EQ(gauss->input.Dg, 400.0f);
    EXPECT_TRUE(gauss->input.trim_origin);
    EXPECT_FALSE(Read_Job(Clay())->extras.aberrations_on);
    // The search text includes the start of the next line, PSEUDO, so that the edit hits the row
    // directly above it and no other row of zeros. One code of 21.0 there is enough to switch
    // aberrations_on.
    Read_Job coded(Edit(Clay(), "   0.00 0.00 0.00\nPSEUDO", "   21.0 0.00 0.00\nPSEUDO"));
    EXPECT_TRUE(coded->extras.aberrations_on);
}

TEST(InputValues, StructuralEdgeCases) {
    // One row of the table: the SYMM line to put in, the group code expected from it, and the
    // tolerance as a fraction. The file gives the tolerance in percent, so 5 becomes 0.05, and a
    // line without a number gets 0.01.
    struct Symm {
        const char* line;
        int code;
        float tolerance;
    };
    for (const Symm& s :
         {Symm{"SYMM -1", 1, 0.01f}, Symm{"symm 2/m(1) 5", 2, 0.05f}, Symm{"SYMM 2/M(2)", 3, 0.01f},
          Symm{"SYMM UNKNOWN", -1, 0.01f}, Symm{"SYMM AXIAL 2", 11, 0.02f}, Symm{"SYMM MMM", 4, 0.01f},
          Symm{"SYMM -3", 5, 0.01f}, Symm{"SYMM -3m", 6, 0.01f}, Symm{"SYMM 4/M", 7, 0.01f},
          Symm{"SYMM 4/MMM", 8, 0.01f}, Symm{"SYMM 6/M 3", 9, 0.03f}}) {
        Read_Job r(Edit(Clay(), "SYMM 6/MMM 1.0", s.line));
        // A failed ASSERT leaves the whole test, so the rows after a refused line are not tried.
        // The line is printed to show which row it was.
        ASSERT_TRUE(r.ok) << s.line << r->error_message;
        EXPECT_EQ(r->input.point_group_code, s.code) << s.line;
        EXPECT_FLOAT_EQ(r->input.symm_tolerance, s.tolerance) << s.line;
    }
    // INFINITE replaces both the two widths and the row of codes below them, as there is no width
    // left to refine.
    Read_Job inf(Edit(Clay(), "LWIDTH 500.0 500.0\n   0.00 0.00", "LWIDTH INFINITE"));
    EXPECT_TRUE(inf.ok);
    EXPECT_FALSE(inf->input.finite_width);
    // The optional lines follow NLAYERS. CALCAVERCELL announces three layers, and the comment
    // between it and its sequence must not be taken for the sequence.
    Read_Job extras(
        Edit(Clay(), "NLAYERS 2",
             "NLAYERS 2\nSPGR P 63/m m c ! average\nAVERCELL 2.46 2.46 6.7 90 90 120\nCALCAVERCELL 3\n"
             "! the sequence\n1 2 1\nKVW_CMD  box  seq 0 1"));
    ASSERT_TRUE(extras.ok) << extras->error_message;
    // The symbol keeps its inner blanks and its case, but loses the trailing comment and the blank
    // before it.
    EXPECT_EQ(extras->extras.aver_spg_symbol, "P 63/m m c");
    EXPECT_TRUE(extras->extras.aver_spg_given);
    EXPECT_TRUE(extras->extras.aver_cell_given);
    EXPECT_EQ(extras->extras.n_aver_layers, 3);
    // The sequence 1 2 1 is stored from index 0, so index 2 is its last layer. Index 3 lies beyond
    // the count of 3 and is expected to hold 1.
    EXPECT_EQ(extras->extras.aver_layers[2], 1);
    EXPECT_EQ(extras->extras.aver_layers[3], 1);
    EXPECT_EQ(extras->extras.n_kvw_cmd, 1);
    // Blanks between the keyword and the command are dropped, those inside the command are kept,
    // so "box  seq" still has two.
    EXPECT_EQ(extras->extras.kvw_cmd[0], "box  seq 0 1");
    EXPECT_TRUE(extras->extras.kvw_seq);
    // An unknown keyword was once only warned about; it is now refused with
    // its line (InputErrors.UnknownKeywordsOfEverySection).
}

TEST(InputValues, LayerEdgeCases) {
    // Centrosymmetric z range made symmetric; z = 0.1 and 0.3 give top 0.3.
    Read_Job z(Edit(Edit(Clay(), "ATOM C 1 0.0 0.0 0.0 1.0 1.0", "ATOM C 1 0.0 0.0 0.1 1.0 1.0"),
                    "ATOM C 2 1/3 2/3 0.0 1.0 1.0", "ATOM C 2 1/3 2/3 0.3 1.0 0"));
    ASSERT_TRUE(z.ok) << z->error_message;
    EXPECT_EQ(z->input.layer_z_top[0], 0.3f);
    EXPECT_EQ(z->input.layer_z_bottom[0], -0.3f);
    // An occupancy written as 0 must stay 0 and not be taken for a missing value.
    EXPECT_EQ(z->input.atom_occ[0][1], 0.0f);
    // LAYER 7 as the first LAYER line is layer 1.
    Read_Job seven(Edit(Clay(), "LAYER 1\n", "LAYER 7\n"));
    EXPECT_TRUE(seven.ok);
    EXPECT_EQ(seven->input.layer_equiv[0], 1);
}

TEST(InputValues, StackingEdgeCases) {
    const std::string recursive = "RECURSIVE\n200\n   0.00\n";
    // Swaps the model's stacking mode, its count and the count's code line for the given text,
    // leaving the rest of the file as it is. Each text has to bring every line its own mode needs;
    // INFINITE needs no code line.
    auto with = [&](const std::string& text) { return Read_Job(Edit(Clay(), recursive, text)); };
    Read_Job inf = with("RECURSIVE\nINFINITE\n");
    EXPECT_TRUE(inf.ok);
    EXPECT_TRUE(inf->input.infinite_stack);
    // A large finite count is treated as an infinite stack. 1500 is beyond the limit and 1022 is
    // not, so the limit lies between them.
    EXPECT_TRUE(with("RECURSIVE\n1500\n 0\n")->input.infinite_stack);
    EXPECT_FALSE(with("RECURSIVE\n1022\n 0\n")->input.infinite_stack);
    Read_Job comment = with("RECURSIVE\n! the count\n100\n 0\n");
    EXPECT_TRUE(comment.ok);
    EXPECT_EQ(comment->input.l_cnt, 100.0f);
    // One comment line before the count is passed over, a second one is refused.
    EXPECT_FALSE(with("RECURSIVE\n! one\n! two\n100\n 0\n").ok);
    Read_Job random = with("EXPLICIT\nRANDOM 300\n");
    ASSERT_TRUE(random.ok) << random->error_message;
    EXPECT_TRUE(random->input.explicit_random);
    EXPECT_EQ(random->input.l_cnt, 300.0f);
    EXPECT_TRUE(random->model.random_stacking);
    // An explicit stack has no code line for its count, so the code at index 16 must be 0 and the
    // count is not refined.
    EXPECT_EQ(random->tables.global_par_code[16], 0.0f);
    // SEQ gives a first and a last position, counted from 1, and a pattern repeated to fill them.
    // 10 to 15 with 1 2 fills indices 9 to 14 with 1 2 1 2 1 2; index 15, the 16th position, stays
    // 0.
    Read_Job semi = with("EXPLICIT\nSEMIRANDOM 100\nSEQ 10 15 1 2\n");
    ASSERT_TRUE(semi.ok) << semi->error_message;
    const int expected[] = {1, 2, 1, 2, 1, 2};
    for (int p = 10; p <= 15; ++p) EXPECT_EQ(semi->input.layer_seq[std::size_t(p - 1)], expected[p - 10]);
    EXPECT_EQ(semi->input.layer_seq[15], 0);
    EXPECT_TRUE(with("EXPLICIT\nSEMIRANDOM 100\nSEQ 0 0 0 0\n").ok);  // a written file without SEQ reads back
    // A specific sequence may run over several lines, and its length becomes the layer count: 6 +
    // 4 = 10.
    Read_Job specific = with("EXPLICIT\nSPECIFIC\n1 2 1 2 1 2\n   1 1 2 2\n");
    ASSERT_TRUE(specific.ok) << specific->error_message;
    EXPECT_EQ(specific->input.l_cnt, 10.0f);
    const int seq[] = {1, 2, 1, 2, 1, 2, 1, 1, 2, 2};
    for (int p = 0; p < 10; ++p) EXPECT_EQ(specific->input.layer_seq[std::size_t(p)], seq[p]);
    std::string full = "EXPLICIT\nSPECIFIC\n";
    // 250 lines of 20 layers make the 5000.
    for (int k = 0; k < 250; ++k) full += "1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2\n";
    EXPECT_EQ(with(full)->input.l_cnt, 5000.0f);  // a sequence of 5000 fits
}

TEST(InputValues, TransitionsEdgeCases) {
    // 2/3 and 1/3 are rounded as floats, so the check that the probabilities from a layer sum to 1
    // must allow for rounding.
    Read_Job thirds(Edit(Edit(Clay(), "LT 0.7 0 0 1", "LT 2/3 0 0 1"), "LT 0.3 1/3", "LT 1/3 1/3"));
    EXPECT_TRUE(thirds.ok);
    // 0.7 + 0.4 = 1.1 is well outside that allowance. The job is refused although every line could
    // be read, so read_error stays false and the message is looked for on the console.
    Read_Job bad(Edit(Clay(), "LT 0.3 1/3", "LT 0.4 1/3"));
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(bad->read_error);
    EXPECT_NE(bad.console.str().find(
                  " => Stacking probabilities from LAYER   1 do not sum  1. (test.stvx, line 33)\n => The sum is    1.10000"),
              std::string::npos)
        << bad.console.str();
    // Tables: a comment row is skipped; FW13 fills C13 (FW_31), A the x components.
    Read_Job table(
        Edit(Clay(), "CALCULATION\n",
             "TABLE ALPHA\n! rows\n0.6 0.4\n1/2 1/2\nTABLE FW13\n0.1 0.2\n0.3 0.4\nTABLE A\n0 1/3\n-1/3 0\n"
             "CALCULATION\n"));
    ASSERT_TRUE(table.ok) << table->error_message << table.console.str();
    EXPECT_EQ(table->input.alpha_ij[0][1], 0.4f);
    EXPECT_EQ(table->input.alpha_ij[1][0], 0.5f);
    EXPECT_EQ(table->input.FW_31[1][0], 0.3f);
    EXPECT_EQ(table->input.R_ij[0][1][0], 1.0f / 3.0f);
    EXPECT_TRUE(table->extras.table_given[3]);
    EXPECT_TRUE(table->extras.table_given[8]);
    EXPECT_EQ(table->tables.trans_par_value[1][0][8], 0.3f);
    // Codes and factors a line leaves out keep their values; a comment may end the line.
    Read_Job short_lines(Edit(Edit(Clay(), "LT 0.3 1/3 2/3 1\n   0.00 0.00 0.00 0.00", "LT 0.3 1/3 2/3 1\n   0.00 21.0 ! ty"),
                              "FW 0.01 0.01 0.0 0.0 0.0 0.0", "FW 0.02 0.03"));
    ASSERT_TRUE(short_lines.ok) << short_lines->error_message << short_lines.console.str();
    // 21: number 2, multiplier 1; the only number, 1 once the gap below it is closed.
    EXPECT_EQ(short_lines->tables.trans_par_code[0][1][1], 1.0f);
    EXPECT_EQ(short_lines->tables.trans_par_number[0][1][1], 1);
    // Only two of the six factors are given. The second goes to FW_22, and FW_33 keeps its 0.
    EXPECT_EQ(short_lines->input.FW_22[1][0], 0.03f);
    EXPECT_EQ(short_lines->input.FW_33[1][0], 0.0f);
}

TEST(InputValues, CalculationEdgeCases) {
    const std::string powder = "POWDER 5.0 80.0 0.02";
    // An upper limit of 180 degrees is accepted but held just below it.
    Read_Job top(Edit(Clay(), powder, "POWDER 5 180 0.02"));
    EXPECT_TRUE(top.ok);
    EXPECT_FLOAT_EQ(top->calc.thmax_sp, 179.9999f);
    Read_Job scaled(Edit(Clay(), powder, "POWDER 5 80 0.02 SCALEF 2.5 BCKG_LEVEL 40"));
    EXPECT_EQ(scaled->input.Scale_Factor, 2.5f);
    EXPECT_EQ(scaled->input.Bckg_Level, 40.0f);
    // A word where the background level should be leaves the level at 100.
    EXPECT_EQ(Read_Job(Edit(Clay(), powder, "POWDER 5 80 0.02 BCKG_LEVEL high"))->input.Bckg_Level, 100.0f);
    // Covers the header and the POWDER line together, so an edit of it replaces the whole
    // simulation with refinement settings.
    const std::string sim = "SIMULATION\n" + powder;
    // CORRMAX stands before and after LMA, and the later 40 must win. A BOXP line behind NPRINT
    // leaves constr false and boxp at 0.
    Read_Job lma(Edit(Clay(), sim, "CORRMAX 30\nLMA\nMAXFUN 200\nTOL 0.0001\nCORRMAX 40\nNPRINT 1\nBOXP 5"));
    ASSERT_FALSE(lma.ok);  // complete LMA settings, but no EXPERIMENTAL section
    EXPECT_EQ(lma->calc.lsq_conditions.corrmax, 40);
    EXPECT_EQ(lma->calc.lsq_conditions.maxfun, 200);
    EXPECT_FALSE(lma->calc.lsq_conditions.constr);
    EXPECT_EQ(lma->calc.lsq_conditions.boxp, 0.0f);
    // rfind with position 0 tests only whether the message starts with this text; what follows may
    // vary.
    EXPECT_EQ(lma->error_message.rfind("ERROR: file details", 0), 0u) << lma->error_message;
    // LMA sets the conditions back to their defaults, so the 30 given before it is lost and
    // corrmax is 50. A setting counts only when it comes after LMA.
    Read_Job reset(Edit(Clay(), sim, "CORRMAX 30\nLMA\nSTREAK 1 1 0 0.0 10.0 0.01"));
    EXPECT_EQ(reset->calc.lsq_conditions.corrmax, 50);
    Read_Job streak(Edit(Clay(), powder, "STREAK 1 1 0 0.0 10.0 0.01"));
    ASSERT_TRUE(streak.ok) << streak->error_message;
    EXPECT_EQ(streak->calc.n_points, 1001);
    // The streak has 10 / 0.01 + 1 = 1001 points. The entry after its own start is the index one
    // past its last point, where a next streak would begin.
    EXPECT_EQ(streak->calc.streak_start[1], 1001);
}

TEST(InputValues, ExperimentalEdgeCases) {
    // Turns the model into a refinement with a complete set of LMA settings and ends with the
    // given EXPERIMENTAL lines, so a failure comes from those lines and not from the settings.
    auto refine = [](const std::string& experimental) {
        return Read_Job(
            Edit(Clay(), "SIMULATION\nPOWDER 5.0 80.0 0.02\n",
                 "LMA\nCORRMAX 50\nMAXFUN 200\nTOL 0.0001\nNPRINT 1\nEXPERIMENTAL\n" + experimental));
    };
    // File names keep their case, since they must match the disk, while the format word is stored
    // in upper case.
    Read_Job file = refine("   FILE  My_Sample.dat  2.0  11.00\nFFORMAT xysigma\nBGRINTER Back.BGR\n");
    ASSERT_TRUE(file.ok) << file->error_message;
    EXPECT_EQ(file->data.pattern_file, "My_Sample.dat");
    EXPECT_EQ(file->data.pattern_format, "XYSIGMA");
    EXPECT_EQ(file->data.bgr_file, "Back.BGR");
    EXPECT_EQ(file->data.bgr_mode, "INTERPOLATION");
    EXPECT_EQ(file->tables.n_global_par, 17);
    // The 11.00 on the FILE line is the code of the scale: number 1 with multiplier 1. It is the
    // only code set, so the scale is the one refined parameter.
    EXPECT_EQ(file->input.n_refined, 1);
    EXPECT_EQ(file->tables.ref_name[0], "Scale_Factor");
    // The counts come from the lines found, not from the numbers announced: BGRNUM says 5 but two
    // patterns follow, EXCLUDED_REGIONS says 2 but one region follows.
    Read_Job patt = refine(
        "FILE s.dat 1.0 0.0\nFFORMAT XYSIGMA\nBGRCHEB 2\n! c\n100 -2\n! codes\n0 0\nBGRNUM 5\n"
        "BGRPATT a.dat 0.5 0.0 a.hkl\nBGRPATT b.dat 0.25 0.0\nEXCLUDED_REGIONS 2\n0.0 5.0\n");
    ASSERT_TRUE(patt.ok) << patt->error_message;
    EXPECT_EQ(patt->input.n_bgr_patterns, 2);
    // The 17 parameters of a plain refinement, two Chebyshev coefficients and two pattern scales
    // make 21. The coefficients take indices 17 and 18, so index 19 is the scale of the first
    // pattern.
    EXPECT_EQ(patt->tables.n_global_par, 21);
    EXPECT_EQ(patt->tables.global_par_value[19], 0.5f);
    EXPECT_EQ(patt->input.bgr_hkl_file[0], "a.hkl");
    EXPECT_EQ(patt->input.bgr_hkl_file[1], "");
    EXPECT_EQ(patt->input.cheb_coeff[1], -2.0f);
    EXPECT_EQ(patt->data.n_excluded, 1);
    EXPECT_EQ(patt->data.excluded_high[0], 5.0f);
    const std::string out = patt.console.str();
    // The two patterns give different messages because only the first names an hkl file.
    EXPECT_NE(out.find(" => The background pattern and hkl files have been successfully read: a.dat a.hkl"),
              std::string::npos);
    EXPECT_NE(out.find(" => No hkl file was found for background pattern #  2\n"
                       " => The background pattern file has been successfully read: b.dat"),
              std::string::npos);
    // Two streak files are announced, with a comment between their lines. It must not count as one
    // of the two, or S2.dat and its k of 1 would be missed.
    Read_Job streaks = refine("FFORMAT XYSIGMA\nEXPSTREAK 2 1.0 0.0\nS1.dat 1 0\n! between\nS2.dat 1 1\n");
    ASSERT_TRUE(streaks.ok) << streaks->error_message;
    EXPECT_EQ(streaks->data.streak_file[1], "S2.dat");
    EXPECT_EQ(streaks->calc.k_streak[1], 1);
    EXPECT_TRUE(streaks->data.exp_streak);
    EXPECT_EQ(streaks->calc.adapt_quad, 1);
}

// Intensities at the edges of the profile file's F8 columns read back held
// by the suite's profile reader: below the last decimal of F8.4 (the
// maximum 50), far beyond the width, negative; background less ymin / 4.
// A maximum that is not finite keeps the scale and the file ends.
TEST(InputValues, ProfileFileEdgeIntensitiesReadBackHeld) {
    // Three points per case: observed, calculated and background intensities. The last two cases
    // differ only in the calculated maximum, infinite or not a number.
    struct Case { std::array<float, 3> y, yc, bgr; };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {{3.2e-5f, 50.0f, 1.0f}, {50.0f, 2.5e-7f, 1.0f}, {3.21e-7f, -4.0e-6f, 0.0f}},
        {{-1.0e9f, 50.0f, 1.0f}, {50.0f, 40.0f, 1.0f}, {0.0f, 2.0e9f, 0.0f}},
        {{5000.0f, 1000.0f, 1.0f}, {inf, 900.0f, 1.0f}, {0.0f, 0.0f, 0.0f}},
        {{5000.0f, 1000.0f, 1.0f}, {nan, 900.0f, 1.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        Read_Job r(Clay());
        ASSERT_TRUE(r.ok) << r->error_message;
        // The transfer comes before the writer here, as a profile is written from the model and
        // not straight from the input.
        Strativ::TRANSFER_INPUT_TO_MODEL(*r);
        LTCX_Diffraction_Patterns::Diffraction_Pattern p;
        LTCX_Diffraction_Patterns::Allocate_Diffraction_Pattern(p, 3);
        for (std::size_t i = 0; i < 3; ++i)
            p.x[i] = 10.0f + float(i), p.y[i] = c.y[i], p.ycalc[i] = c.yc[i], p.bgr[i] = c.bgr[i];
        // The writer lowers the background by a quarter of this minimum. In the second case it is
        // -1e9, so the background rises by 2.5e8 and the 2e9 becomes 2.25e9.
        p.y_min = *std::min_element(c.y.begin(), c.y.end());
        std::ostringstream prf;
        Strativ::WRITE_STACK_PRF(*r, prf, p);
        const std::string text = prf.str();
        // A Fortran F field prints asterisks for a number too wide for it, which no reader can
        // turn back into a value.
        EXPECT_EQ(text.find('*'), std::string::npos) << text;
        std::istringstream in(text);
        LTCX_Diffraction_Patterns::Prf_Profile back;
        std::string message;
        if (!std::isfinite(c.yc[0])) {
            // The finite counts as they are, in the columns the reader takes.
            const std::string point2 = Lines(text)[4 + 1];
            EXPECT_EQ(std::stod(point2.substr(13, 8)), 1000.0) << text;
            continue;
        }
        ASSERT_TRUE(LTCX_Diffraction_Patterns::Read_Prf_Profile(in, "test.prf", back, message)) << message << text;
        ASSERT_EQ(back.npts, 3);
        // The maximum is 50 in both finite cases: no scaling, the difference
        // lowered by 12.5.
        for (std::size_t i = 0; i < 3; ++i) {
            // The offset is a quarter of the maximum, 50 / 4 = 12.5. The first point of the first
            // case gives 3.2e-5 - 50 - 12.5, about -62.5. The sums are done in double so that the
            // expected values add no float rounding of their own.
            const double want[4] = {c.y[i], c.yc[i], double(c.y[i]) - c.yc[i] - 12.5, double(c.bgr[i]) - p.y_min / 4.0};
            const float got[4] = {back.yobs[i], back.ycalc[i], back.diff[i], back.back[i]};
            // The tolerance is relative, with a tiny floor for zeros. The 2.5e-7 must come back
            // within about 2.5e-10, so a field that prints it as 0.0000 fails.
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(got[k], want[k], 1e-3 * std::fabs(want[k]) + 1e-12)
                    << "point " << i << " column " << k << "\n" << text;
        }
    }
}

// The Bragg ticks of an average cell that reaches millions of reflections
// below the profile's end are left out with a line, not searched for.
TEST(InputValues, AnAverageCellOfTooManyReflectionsWritesNoTicks) {
    // With 1.5406 as wavelength and an end at 80 degrees, the small cell has about 85 reciprocal
    // lattice points in reach, the large one tens of billions. The small cell shows that the limit
    // does not stop ordinary cells.
    for (const char* cell : {"AVERCELL 2.46 2.46 6.7 90 90 120", "AVERCELL 1000 1000 32000 90 90 120"}) {
        Read_Job r(Edit(Clay(), "NLAYERS 2", std::string("NLAYERS 2\nSPGR P 1\n") + cell));
        ASSERT_TRUE(r.ok) << r->error_message;
        Strativ::TRANSFER_INPUT_TO_MODEL(*r);
        // Sets the upper 2theta that bounds the reflections. The three points of the pattern
        // itself reach only 12 degrees.
        r->calc.thmax_sp = 80.0f;
        LTCX_Diffraction_Patterns::Diffraction_Pattern p;
        LTCX_Diffraction_Patterns::Allocate_Diffraction_Pattern(p, 3);
        for (int i = 0; i < 3; ++i) p.x[std::size_t(i)] = 10.0f + float(i), p.y[std::size_t(i)] = 1.0f;
        std::ostringstream prf;
        // CPU seconds only a hang reaches, on a loaded machine and under the sanitizers too.
        constexpr double Hang_Limit = 30.0;
        const std::clock_t start = std::clock();
        Strativ::WRITE_STACK_PRF(*r, prf, p);
        EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, Hang_Limit) << cell;
        const bool huge = std::string(cell).find("32000") != std::string::npos;
        // Compared with huge rather than only looked for: the line must appear for the large cell
        // and must not appear for the small one.
        EXPECT_EQ(r.console.str().find("reflections below 2theta max: no Bragg positions are written") != std::string::npos,
                  huge)
            << cell << r.console.str();
    }
}
