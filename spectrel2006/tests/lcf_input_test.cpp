// The structure file of the pair-distribution calculation: imported from a
// CIF, edited in the panels, written and read back by the library.
#include "formats/structure_frame.hpp"
#include "spectrel2006/analysis/lcf_input.hpp"
#include "spectrel2006/analysis/program_runs.hpp"
#include "spectrel2006/tests/fixture.hpp"

namespace Spectrel2006::Testing {
namespace {

using K = LTCX_UI::Form_Message_Kind;
using Step = LTCX_UI::Recording_Kit::Form_Step;

// The round trip below checks values taken from this text, among them the cell length, the atom
// labels and the 1.1 of Cl1, so a change here needs the same change there.
constexpr const char* Rock_Salt_Cif =
    "data_nacl\n_cell_length_a 5.6402\n_cell_length_b 5.6402\n_cell_length_c 5.6402\n"
    "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
    "_symmetry_space_group_name_H-M 'F m -3 m'\nloop_\n_atom_site_label\n_atom_site_type_symbol\n"
    "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_B_iso_or_equiv\n"
    "_atom_site_occupancy\nNa1 Na 0 0 0 1.2 1.0\nCl1 Cl 0.5 0.5 0.5 1.1 1.0\n";

using Lcf_Input = Spectrel_Test;

TEST_F(Lcf_Input, SplitLinesKeepsALastLineWithoutLineFeedAndDropsBlankOnes) {
    // The carriage return goes with the line feed, and a line of blanks only is dropped just like
    // an empty one.
    EXPECT_EQ(Split_Lines("a\r\n\r\n  \nb\nc"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Split_Lines(""), std::vector<std::string>{});
    // A line longer than 132 characters is cut there, and the rest does not become a second line.
    EXPECT_EQ(Split_Lines(std::string(140, 'x')).front().size(), 132u);
}

TEST_F(Lcf_Input, PanelsOfFourAtomsAndAnAnisotropicLineGiveFourAtoms) {
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type atoms;
    std::string why;
    // Five lines for four atoms: the U_ij line belongs to the atom above it and is not counted.
    // Both kinds of line ending occur, and the last line has none.
    const std::string text =
        "Atom A1  Fe  0.1 0.2 0.3 0.5 1.0\r\nU_ij 0.01 0.01 0.01 0 0 0\r\nAtom A2  O  0 0 0 0.5 1\r\n"
        "Atom A3  O  0.5 0 0 0.5 1\nAtom A4  O  0 0.5 0 0.5 1";
    ASSERT_TRUE(Parse_LCF_Panels("5 6 7 90 95 90", "P 21/c", text, cell, spg, atoms, why)) << why;
    EXPECT_EQ(atoms.N_Atoms, 4);
    // Atom counts from 0, so this is the fourth atom, the one on the unterminated line.
    EXPECT_EQ(atoms.Atom[3].Label, "A4");
    EXPECT_FLOAT_EQ(cell.angles[1], 95.0f);
    // Each number a whole word, six and no more: a blank inside one, a decimal
    // comma or a word the C library would read are refused, not read through.
    for (const char* typed : {"5 6 7 90", "5 6 7 9 0 95 90", "5,5 6 7 90 95 90", "0x5 6 7 90 95 90", "5 6 7 90 95 inf"}) {
        // The first text has four words and the second seven, since the blank splits 90 into 9 and
        // 0. The others have six words, one of which is not a plain number.
        EXPECT_FALSE(Parse_LCF_Panels(typed, "P 21/c", text, cell, spg, atoms, why)) << typed;
        EXPECT_NE(why.find("six numbers"), std::string::npos) << typed;
    }
    EXPECT_FALSE(Parse_LCF_Panels("5 6 7 90 90 90", "Q 9", text, cell, spg, atoms, why));
    EXPECT_FALSE(Parse_LCF_Panels("5 6 7 90 90 90", "P 1", "no atoms here", cell, spg, atoms, why));
    // An R symbol without its axes takes the cell's.
    ASSERT_TRUE(Parse_LCF_Panels("5.6743 5.6743 5.6743 48.187 48.187 48.187", "R -3 c", text, cell, spg, atoms, why))
        << why;
    // Equal lengths and equal angles select the rhombohedral axes. The hexagonal cell below holds
    // three lattice points in place of one, hence 3 * 12 = 36.
    EXPECT_EQ(spg.Multiplicity, 12);
    ASSERT_TRUE(Parse_LCF_Panels("4.6328 4.6328 15.0129 90 90 120", "R -3 c", text, cell, spg, atoms, why)) << why;
    EXPECT_EQ(spg.Multiplicity, 36);
    // This cell fits neither setting of the R lattice, so the axes cannot be settled and the
    // symbol is refused.
    EXPECT_FALSE(Parse_LCF_Panels("5 6 7 90 90 90", "R -3 c", text, cell, spg, atoms, why));
    EXPECT_NE(why.find("leaves the axes of its R lattice open"), std::string::npos) << why;
}

TEST_F(Lcf_Input, ACifImportedEditedWrittenAndReadBackByTheLibrary) {
    Write(root_ / "data" / "nacl.cif", Rock_Salt_Cif);
    // Import, then cancel: the panels are kept for the next opening.
    kit.form_steps = {Step{{}, {K::Push_Button, 184, 1452, 0}}, Step{{}, {K::Push_Button, 184, 2, 0}}};
    kit.file_choices = {{true, (root_ / "data" / "nacl.cif").string()}};
    std::string file;
    // Starts as true, so that the false expected after the cancel must have been set by the call.
    bool run = true;
    Prepare_LCF_For_PDF(kit, *s, file, run);
    EXPECT_TRUE(file.empty());
    EXPECT_FALSE(run);
    // An assertion, because the next part extends this text. The panels live in s->pdf and outlast
    // the cancelled dialog.
    ASSERT_NE(s->pdf.Atoms_Text.find("Atom Na1  Na"), std::string::npos) << s->pdf.Atoms_Text;
    EXPECT_EQ(s->pdf.Cell_Text.substr(0, 12), "     5.64020");

    // An atom typed at the end of the panel without a line ending, X-rays.
    const fs::path out = root_ / "data" / "out.lcf";
    // Appended without a separator, so it relies on the imported text ending in a line feed.
    // Otherwise the new atom would run into the Cl1 line and the count of three below would fail.
    const std::string edited = s->pdf.Atoms_Text + "Atom Cl2  Cl  0.25 0.25 0.25 0.9 0.5";
    kit.form_steps = {Step{{{184, 1687, edited}, {184, 1701, "1"}, {184, 1707, out.string()}},
                           {K::Push_Button, 184, 1708, 0}}};
    Prepare_LCF_For_PDF(kit, *s, file, run);
    // Button 1708 writes the file, hands back its path and sets run, whereas the cancel above gave
    // an empty path and false.
    EXPECT_EQ(file, out.string());
    EXPECT_TRUE(run);
    const std::string text = Read(out);
    for (const char* line : {"PATTERN_1   1.00\n", "Title   LCF-file created by Spectrel-2006:\n",
                             "PDF_RANGE    0.5000   0.0100  20.0000\n", "QMAX    30.0000\n", "DAMP     0.0120\n",
                             "BROAD    0.0200\n", "JOBTYPE X-rays\n", "PHASE_01   1.00\n", "DELTAS   0.1000   0.2000\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;

    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type atoms;
    LTCX_Structure_Files::Readn_set_Xtal_Structure(out.string(), cell, spg, atoms, "LCF");
    // The library reports through a global flag and text, so they are checked before any value
    // that was read.
    ASSERT_FALSE(LTCX_Structure_Files::ERR_Files) << LTCX_Structure_Files::ERR_Files_Mess;
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(cell.lengths[k], 5.6402, 1e-5);
        EXPECT_NEAR(cell.angles[k], 90.0, 1e-5);
    }
    // 225 is the number of F m -3 m in the International Tables, so the symbol survived the
    // writing and reading.
    EXPECT_EQ(spg.IT_Number, 225);
    ASSERT_EQ(atoms.N_Atoms, 3);
    EXPECT_EQ(atoms.Atom[0].Label, "Na1");
    EXPECT_NEAR(atoms.Atom[1].X[0], 0.5, 1e-6);
    EXPECT_NEAR(atoms.Atom[1].Biso, 1.1, 1e-5);
    EXPECT_EQ(atoms.Atom[2].Label, "Cl2");
    EXPECT_NEAR(atoms.Atom[2].Occ, 0.5, 1e-6);

    // Saving over the file asks first; No leaves it.
    Write(out, "mine\n");
    // Two steps, since the answer No returns to the dialog, which then has to be cancelled with
    // button 2.
    kit.form_steps = {Step{{}, {K::Push_Button, 184, 1706, 0}}, Step{{}, {K::Push_Button, 184, 2, 0}}};
    kit.box_answers.push_back(LTCX_UI::Answer::No);
    Prepare_LCF_For_PDF(kit, *s, file, run);
    EXPECT_EQ(Read(out), "mine\n");
    // file still held the path from the run before, so an empty string shows that the call clears
    // it.
    EXPECT_TRUE(file.empty());
}

TEST_F(Lcf_Input, AnImportWithoutAtomsIsSaidAndAnUnreadablePanelKeepsTheDialogOpen) {
    Write(root_ / "data" / "empty.cif", "data_x\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n"
                                        "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
                                        "_symmetry_space_group_name_H-M 'P 1'\n");
    // The failed import and the refused cell text each leave the dialog open, so three steps are
    // needed: import, save with three numbers in the cell field, cancel.
    kit.form_steps = {Step{{}, {K::Push_Button, 184, 1452, 0}},
                      Step{{{184, 1709, "1 2 3"}}, {K::Push_Button, 184, 1706, 0}},
                      Step{{}, {K::Push_Button, 184, 2, 0}}};
    kit.file_choices = {{true, (root_ / "data" / "empty.cif").string()}};
    std::string file;
    bool run = false;
    Prepare_LCF_For_PDF(kit, *s, file, run);
    // The library refuses a CIF without an atom loop with its own message.
    EXPECT_TRUE(Box_Shown("no _atom_site_label loop")) << Boxes().front();
    EXPECT_TRUE(Box_Shown("six numbers"));
    EXPECT_TRUE(file.empty());
}

}  // namespace
}  // namespace Spectrel2006::Testing
