// The KVW scene file: the reader's cases, the scenes the refinement program
// writes, and saved scenes that read back as they were saved.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "symmetry/space_group_builder.hpp"
#include "ui/recording_kit.hpp"
#include "vistaro/scene.hpp"
#include "math/tests/process_scratch.hpp"

using namespace Vistaro;

namespace {

namespace fs = std::filesystem;

struct Scene_File : ::testing::Test {
    LTCX_UI::Recording_Kit kit;
    Viewer_State s{kit};
    Quaternion view{1, 0, 0, 0};
    void Read(const std::string& text) {
        std::istringstream in(text);
        Read_Scene_Stream(s, in, &view);
    }
};

std::string Korvel_Scene(const char* name) {
    const fs::path root = fs::path(KORVEL_TEST_DATA).parent_path().parent_path().parent_path();
    return (root / "korvel" / "output" / "tests" / "data" / name).string();
}

TEST_F(Scene_File, AtomLinesWithUncertaintiesRadiusAndColour) {
    Read("cell 5 5 5 90 90 90\n"
         "atom fe1 fe 0.1 0.2 0.3\n"
         "ATOM O1 O 0.2500(3) 0.1(2) 0 RADIUS 0.6 COLOR 1 0 0 1\n"
         "! ATOM X1 C 0 0 0\n"
         "ATOM Cu1 Cu 1.0 0.5 0.5 NODISPLAY\n");
    ASSERT_EQ(s.atoms.size(), 3u);
    EXPECT_EQ(s.atoms[0].symbol, "fe");
    const auto& o = s.atoms[1];
    EXPECT_EQ(o.label, Pad("O1", 10));
    EXPECT_NEAR(o.xyz[0], 0.25f, 1e-6);
    EXPECT_NEAR(o.xyz[1], 0.1f, 1e-6);
    EXPECT_EQ(o.xyz[2], 0.0f);
    EXPECT_EQ(o.radius, 0.6f);
    EXPECT_EQ(o.colour, (Colour{1, 0, 0, 1}));
    EXPECT_FALSE(o.default_colour);
    // x = 1.0 is stored at 0.0; NODISPLAY hides the line's item only.
    EXPECT_EQ(s.atoms[2].xyz[0], 0.0f);
    EXPECT_TRUE(s.atoms[2].nodisplay);
    EXPECT_FALSE(s.atoms[0].nodisplay);
    // No BOX line: the default box.
    EXPECT_EQ(*s.box, (std::array<float, 6>{-0.15f, 1.15f, -0.15f, 1.15f, -0.15f, 1.15f}));
}

TEST_F(Scene_File, KeywordsInsideWordsAndLinesTheyDoNotMake) {
    Read("TITLE a cell with a group of atoms\n"
         "MULTCELL 4 5 6 90 100 90 DISPLAY MULTIPLE\n"
         "SVIEW 0 1 0\n"
         "SPACEG P 21/c\n"
         "GENR -x,-y,-z\n"
         "ATOM Fe1 Fe 0.1 0.2 0.3\n"
         "ATOM Fe2 Fe 0.3 0.3 0.3\n"
         "BOND Fe1 Fe2 0 3\n"
         "BOND Fe1 Fe2 3\n"
         "CONN Fe Fe 0 1.5\n"
         "CONN Fe Fe 0 2.4\n");
    EXPECT_EQ(s.title, "a cell with a group of atoms");
    ASSERT_TRUE(s.cell);
    EXPECT_EQ(s.cell->b, 5.0f);
    EXPECT_TRUE(s.cell->multiple);
    EXPECT_EQ(Trim(s.space_group->HM_Symbol), "P 21/c");
    EXPECT_EQ(s.atoms.size(), 2u);
    EXPECT_EQ(s.bond_rules.size(), 3u);  // the BOND line with three numbers adds none
    EXPECT_EQ(s.conn_reach, 2.4f);
    // SVIEW turns z onto b.
    const auto m = Quat_To_Matrix(view);
    EXPECT_NEAR(m[8], 0, 1e-6);
    EXPECT_NEAR(std::abs(m[9]), 1, 1e-6);
    // A title alone makes nothing (no 10/90 cell, no group).
    Read("TITLE CELL GROUP ATOM\n");
    EXPECT_EQ(s.atoms.size(), 0u);
    EXPECT_EQ(s.cell->b, 5.0f);  // the cell stays from the last scene
    EXPECT_EQ(Trim(s.space_group->HM_Symbol), "P 1");
    // A SPACEG line after GENR lines replaces the group.
    Read("GENR -x,-y,-z\nSPACEG F m -3 m\n");
    EXPECT_EQ(Trim(s.space_group->HM_Symbol), "F m -3 m");
}

TEST_F(Scene_File, MagneticBlockWithCentricLatticeAndPotassium) {
    Read("CELL 5 5 5 90 90 90\n"
         "{\n"
         "LATTICE -P\n"
         "K 0.5 0 0\n"
         "KVECT 0 0.5 0\n"
         "SYMM x,y,z\n"
         "MSYM u,v,w,0.0\n"
         "SYMM -x,y+1/2,-z\n"
         "MSYM -u,v,-w,0.0\n"
         "MATOM K1 K 0.1 0.2 0.3 SCALE 2 GROUP\n"
         "SKP 1 1 1 0 0 0 0 0 0 COLOR 0 0 1 1\n"
         "SKP 2 1 0 1 0 0 0 0 0.25\n"
         "}\n"
         "MAG_STRUCTURE\n"
         "LATTICE I\n"
         "SYMM x,y,z\n"
         "MSYM u,v,w,0.0\n"
         "MATOM Co Co 0 0 0\n"
         "SKP 1 1 0 0 1 0 0 0 0\n"
         "END_MAG_STRUCTURE\n");
    ASSERT_TRUE(s.mag_symmetry);
    EXPECT_EQ(s.mag_symmetry->lattice, 'P');
    ASSERT_EQ(s.mag_symmetry->operators.size(), 4u);
    EXPECT_EQ(s.mag_symmetry->k_vectors.size(), 2u);
    ASSERT_EQ(s.mag_atoms.size(), 2u);
    const auto& k = s.mag_atoms[0];
    EXPECT_EQ(k.label, Pad("K1", 10));
    EXPECT_EQ(k.symbol, "K ");
    EXPECT_TRUE(k.group_sum);
    EXPECT_EQ(k.moment_scale, 2.0f);
    ASSERT_EQ(k.terms.size(), 2u);
    EXPECT_EQ(k.terms[1].k_index, 2);
    EXPECT_EQ(k.terms[0].colour, (Colour{0, 0, 1, 1}));
    EXPECT_EQ(k.orbit.size(), 4u);
    // The scale and the group flag last for one atom.
    EXPECT_FALSE(s.mag_atoms[1].group_sum);
    EXPECT_EQ(s.mag_atoms[1].moment_scale, 1.0f);
    // No plain atom in the file: each magnetic atom is shown as one too.
    EXPECT_EQ(s.atoms.size(), 2u);
}

// A line of the magnetic block that is no operator (SYMM of a tab, MSYM
// of no component) is left out and said with its line, where it was kept
// as an operator of nothing that a second save dropped.
TEST_F(Scene_File, MagneticLinesOfNoOperatorAreLeftOutAndTold) {
    const std::string head = "CELL 5 5 5 90 90 90\n{\nLATTICE P\nK 0.5 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\n";
    const std::string tail = "MATOM Co Co 0.1 0.2 0.3\nSKP 1 1 0 0 1 0 0 0 0\n}\n";
    struct Case { std::string lines, note; int line; std::size_t operators, parts; };
    for (const Case& c : {Case{"SYMM -x,-y,z\nMSYM ,,,0.0\n", "MSYM line skipped, it holds no moment operator", 8, 2, 0},
                          Case{"SYMM \t\nMSYM -u,-v,w,0.0\n", "SYMM line skipped, it holds no operator", 7, 1, 1},
                          Case{"SYMM x,y\nMSYM -u,-v,w,0.0\n", "SYMM line skipped, it holds no operator", 7, 1, 1}}) {
        SCOPED_TRACE(c.lines);
        Read(head + c.lines + tail);
        ASSERT_TRUE(s.mag_symmetry);
        EXPECT_EQ(s.mag_symmetry->operators.size(), c.operators);
        EXPECT_EQ(s.mag_symmetry->moment_parts.back().size(), c.parts);
        ASSERT_FALSE(s.read_notes.empty());
        EXPECT_NE(s.read_notes[0].find(c.note + " (scene, line " + std::to_string(c.line) + ")"), std::string::npos)
            << s.read_notes[0];
        EXPECT_FALSE(s.lines_left_out.empty());
    }
}

TEST_F(Scene_File, TableLinesOfNoOperatorAreLeftOutAndTold) {
    for (const char* row : {"3 x,y\n", "3 -x,-y\n", "3\n", "3 -x,-y,z\n"}) {
        SCOPED_TRACE(row);
        Read(std::string("CELL 5 5 5 90 90 90\n{\nSHUB\n1 x,y,z +1\n") + row + "2 -x,-y,z -1\nMATOM Fe Fe 0 0 0\nSKP 1 1 2 0 90 0 0 0 0\n}\n");
        ASSERT_TRUE(s.mag_symmetry);
        EXPECT_EQ(s.mag_symmetry->operators.size(), 2u);
        ASSERT_EQ(s.read_notes.size(), 1u);
        EXPECT_NE(s.read_notes[0].find("operator line skipped, it holds no number, operator and moment part (scene, line 5)"),
                  std::string::npos)
            << s.read_notes[0];
    }
}

TEST_F(Scene_File, SphericalTermsAndTheOperatorTable) {
    Read("CELL 5 5 5 90 90 90\n"
         "SPHERICAL\n"
         "{\n"
         "SHUB\n"
         "1 x,y,z +1\n"
         "2 -x,-y,z -1\n"
         "MATOM Fe Fe 0 0 0\n"
         "SKP 1 1 2 0 90 0 0 0 0\n"
         "}\n");
    ASSERT_TRUE(s.mag_symmetry);
    ASSERT_EQ(s.mag_symmetry->operators.size(), 2u);
    EXPECT_TRUE(s.read_notes.empty()) << s.read_notes[0];
    EXPECT_EQ(s.mag_symmetry->moment_parts[1][0], "u,v,-w,0.0");  // det(2z) t R = -(-u,-v,w)
    ASSERT_EQ(s.mag_atoms.size(), 1u);
    const auto& c = s.mag_atoms[0].terms[0].coef;
    EXPECT_NEAR(c[0].real(), 2, 1e-5);
    EXPECT_NEAR(c[1].real(), 0, 1e-5);
    EXPECT_NEAR(c[2].real(), 0, 1e-5);
    // Saved with components along the axes and no SPHERICAL line.
    const std::string text = Scene_File_Text(s, view);
    EXPECT_EQ(text.find("SPHERICAL"), std::string::npos);
    EXPECT_NE(text.find("SKP   1  1    2.000    0.000    0.000"), std::string::npos) << text;
}

TEST_F(Scene_File, ScenesTheRefinementProgramWrites) {
    ASSERT_TRUE(Read_Scene_File(s, Korvel_Scene("abc3.kvw"), &view));
    EXPECT_EQ(Trim(s.space_group->HM_Symbol), "F m -3 m");
    EXPECT_EQ(s.cell->a, 4.177f);
    EXPECT_TRUE(s.cell->multiple);
    ASSERT_EQ(s.atoms.size(), 2u);
    EXPECT_EQ(s.atoms[0].colour, (Colour{1, 0, 0, 1}));
    EXPECT_EQ(s.atoms[1].multiplicity, 4);
    EXPECT_EQ(s.bond_rules.size(), 1u);
    EXPECT_EQ(s.background_colour, (Colour{1, 1, 1, 1}));
    ASSERT_TRUE(Read_Scene_File(s, Korvel_Scene("abc12.kvw"), &view));
    EXPECT_EQ(Trim(s.space_group->HM_Symbol), "F d -3 m");
    EXPECT_EQ(s.atoms[0].multiplicity, 8);
    EXPECT_EQ(s.atoms[1].multiplicity, 32);
    EXPECT_EQ(*s.box, (std::array<float, 6>{-0.5f, 1.5f, -0.5f, 1.5f, -0.5f, 1.5f}));
    // A file that cannot be opened leaves the scene as it was.
    EXPECT_FALSE(Read_Scene_File(s, "no_such_scene.kvw", &view));
    EXPECT_EQ(Trim(s.space_group->HM_Symbol), "F d -3 m");
    EXPECT_EQ(s.atoms.size(), 2u);
}

// Read, write, read: the second text is the first.
std::string Round_Trip(Viewer_State& s, const std::string& text, Quaternion& view) {
    std::istringstream in(text);
    Read_Scene_Stream(s, in, &view);
    const std::string first = Scene_File_Text(s, view);
    std::istringstream again(first);
    Read_Scene_Stream(s, again, &view);
    const std::string second = Scene_File_Text(s, view);
    EXPECT_EQ(first, second);
    return first;
}

// Values of more figures than the fields' decimals (kv2k writes SKP with
// five, CELL with six, ATOM with six) come back as the floats held.
TEST_F(Scene_File, SavedValuesKeepEveryFigureHeld) {
    std::istringstream in("CELL 5.313437 5.313437 13.123456 90 90 119.99999\n"
                          "ATOM Fe Fe 0.250123 0.000001 -0.3333333 RADIUS 0.1234\n"
                          "{\nLATTICE P\nK 0.12345 0 0.5\nSYMM x,y,z\nMSYM u,v,w,0.0\n"
                          "MATOM Fe Fe 0.250123 0 0 SCALE 1.255\n"
                          "SKP 1 1 -1.01330 1.38020 2.46340 0.00001 0 0 0.123456\n}\n");
    Read_Scene_Stream(s, in, &view);
    ASSERT_TRUE(s.cell);
    EXPECT_EQ(s.cell->a, 5.313437f);
    ASSERT_EQ(s.mag_atoms.size(), 1u);
    ASSERT_EQ(s.mag_atoms[0].terms.size(), 1u);
    EXPECT_EQ(s.mag_atoms[0].terms[0].coef[0].real(), -1.01330f);
    const Viewer_State held = s;
    const std::string text = Round_Trip(s, Scene_File_Text(held, view), view);
    EXPECT_NE(text.find(" -1.0133 "), std::string::npos) << text;
    const auto& c = *s.cell;
    const auto& h = *held.cell;
    EXPECT_EQ((std::array<float, 6>{c.a, c.b, c.c, c.alpha, c.beta, c.gamma}),
              (std::array<float, 6>{h.a, h.b, h.c, h.alpha, h.beta, h.gamma}));
    ASSERT_EQ(s.atoms.size(), held.atoms.size());
    for (std::size_t k = 0; k < s.atoms.size(); ++k) {
        EXPECT_EQ(s.atoms[k].xyz, held.atoms[k].xyz) << k;
        EXPECT_EQ(s.atoms[k].radius, held.atoms[k].radius) << k;
    }
    ASSERT_EQ(s.mag_atoms.size(), 1u);
    ASSERT_EQ(s.mag_atoms[0].terms.size(), 1u);
    const auto& t = s.mag_atoms[0].terms[0];
    const auto& u = held.mag_atoms[0].terms[0];
    for (int k = 0; k < 3; ++k) EXPECT_EQ(t.coef[std::size_t(k)], u.coef[std::size_t(k)]) << k;
    EXPECT_EQ(t.phase, u.phase);
    EXPECT_EQ(s.mag_atoms[0].xyz, held.mag_atoms[0].xyz);
    EXPECT_EQ(s.mag_atoms[0].moment_scale, 1.255f);
    EXPECT_EQ(s.mag_symmetry->k_vectors[0], held.mag_symmetry->k_vectors[0]);
}

// A group given by a Hall symbol with a change of basis (kv2k's scenes give
// them so) has no H-M symbol of its own setting: it is saved so that it
// reads back as the same group.
TEST_F(Scene_File, GroupsInOtherSettingsReadBackAsTheSameGroup) {
    namespace Symm = LTCX_Crystallographic_Symmetry;
    for (const std::string hall : {"-P 4n 2n (y,z,x)", "-P 4n 2n (1/2*x+1/2*y,-1/2*x+1/2*y,z)", "-P 4n 2n (0 0 3)",
                                   "-R 3 2\"c (y,z,x)", "P 42/m n m"}) {
        SCOPED_TRACE(hall);
        Symm::Space_Group_Type given;
        Symm::Set_SpaceGroup(hall, given);
        ASSERT_FALSE(Symm::ERR_Symm) << Symm::ERR_Symm_Mess;
        const std::string saved = Round_Trip(s, "CELL 4.6 4.6 2.96 90 90 90\nSPACEG " + hall + "\nATOM Ti Ti 0 0 0\n", view);
        ASSERT_TRUE(s.space_group);
        EXPECT_TRUE(Symm::Same_Group_Operators(*s.space_group, given)) << saved;
    }
}

TEST_F(Scene_File, SavedScenesReadBackAsSaved) {
    const std::string first = Round_Trip(s,
                                         "TITLE rutile\n"
                                         "CELL 4.5937 4.5937 2.9587 90 90 90 COLOR 0 0 1 1\n"
                                         "SPACEG P 42/m n m\n"
                                         "BOX -0.2 1.2 -0.2 1.2 -0.2 1.2\n"
                                         "ROTAX 30 0 0 1\n"
                                         "ATOM Ti1234567 Ti 0 0 0 RADIUS 0.8\n"
                                         "ATOM O1 O 0.3048 0.3048 0 COLOR 1 0 0 1\n"
                                         "BOND Ti1234567 O1 0 2.1 RADIUS 0.5 COLOR 0 1 0 1\n"
                                         "POLY Ti1234567 COLOR 0.2 0.3 0.4 0.5 EDGECOL 1 1 0 RADIUS 0.3\n"
                                         "ARROW_DISP\n"
                                         "{\n"
                                         "LATTICE P\n"
                                         "K 0 0 0.5\n"
                                         "SYMM x,y,z\n"
                                         "MSYM u,v,w,0.0\n"
                                         "MATOM Ti1234567 Ti 0 0 0 SCALE 1.5 GROUP ENVELOP ENVELOPCOL 0.1 0.2 0.3 0.4 "
                                         "EDGE EDGECOL 0.5 0.5 0.5 RADIUS 3\n"
                                         "SKP 1 1 1 0 0 0 1 0 0.125 COLOR 1 0 1 1\n"
                                         "}\n",
                                         view);
    EXPECT_EQ(s.title, "rutile");
    ASSERT_EQ(s.atoms.size(), 2u);
    EXPECT_EQ(s.atoms[0].label, "Ti1234567 ");
    EXPECT_EQ(s.atoms[1].orbit.size(), 4u);
    ASSERT_EQ(s.bond_rules.size(), 1u);
    EXPECT_TRUE(s.bond_rules[0].has_colour);
    ASSERT_EQ(s.poly_rules.size(), 1u);
    EXPECT_EQ(s.poly_rules[0].edge_radius, 0.3f);
    EXPECT_TRUE(s.poly_rules[0].polyhedra.front().edges);
    EXPECT_EQ(s.primitives.arrow_offset, 0.0f);
    ASSERT_EQ(s.mag_atoms.size(), 1u);
    EXPECT_TRUE(s.mag_atoms[0].edges);
    EXPECT_EQ(s.mag_atoms[0].envelope_width, 3.0f);
    EXPECT_EQ(s.mag_atoms[0].envelope_colour, (Colour{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_NEAR(s.mag_atoms[0].terms[0].phase, 0.125f, 1e-6);
    double angle;
    Vec3<double> axis;
    Quat_To_Axis(view, angle, axis);
    EXPECT_NEAR(angle, 30, 1e-3);
    EXPECT_NE(first.find("TITLE rutile\n"), std::string::npos);

    // A molecule keeps its Cartesian coordinates through a save.
    Round_Trip(s, "MOLECULE\nATOM C1 C 1.5 -2.25 12.5\nATOM C2 C 0 0 0\n", view);
    EXPECT_TRUE(s.molecule_mode);
    EXPECT_EQ(s.atoms[0].xyz, (Vec3f{1.5f, -2.25f, 12.5f}));
    // Values wider than their fields stay apart from their neighbours.
    Round_Trip(s, "MOLECULE\nATOM C1 C 1234.5 -123.25 -12.5 RADIUS 1500\n", view);
    EXPECT_EQ(s.atoms[0].xyz, (Vec3f{1234.5f, -123.25f, -12.5f}));
    EXPECT_EQ(s.atoms[0].radius, 1500.0f);
    // The identity and a scene without a cell or magnetic atoms.
    const std::string plain = Round_Trip(s, "GENR -x,-y,-z\nATOM C C 0.1 0.2 0.3\n", view);
    EXPECT_NE(plain.find("ROTAX     0.000  0.00000  0.00000  0.00000\n"), std::string::npos) << plain;
    EXPECT_NE(plain.find("{\n}\n"), std::string::npos);
}

// A rule builds a polyhedron around every atom of its label: it is saved as one line, not one per
// polyhedron, else each save would double the polyhedra. Faces coloured by their atoms keep them.
// Tabs stand for blanks: a SYMM line (of a group or of the magnetic block)
// with a leading tab, or a tab after its keyword, reads and saves as the
// same line with blanks.
TEST_F(Scene_File, SymmetryLinesWithTabsReadAndSaveAsWithBlanks) {
    for (const std::string& lines : {std::string("SYMM x,y,z\nSYMM -x+1/2,-y,-z\nATOM C C 0.1 0.2 0.3\n"),
                                     std::string("CELL 5 5 5 90 90 90\n{\nLATTICE P\nK 0 0 0.5\nSYMM x,y,z\n"
                                                 "MSYM u,v,w,0.0\nSYMM -x,-y,z\nMSYM -u,-v,w,0.0\nMATOM Fe Fe 0 0 0\n"
                                                 "SKP 1 1 1 0 0 0 1 0 0\n}\n")}) {
        const std::string blanks = Round_Trip(s, lines, view);
        std::string tabs;
        std::istringstream in(lines);
        for (std::string l; std::getline(in, l);)
            tabs += l.rfind("SYMM ", 0) == 0 ? "\tSYMM\t" + l.substr(5) + "\n" : l + "\n";
        EXPECT_EQ(Round_Trip(s, tabs, view), blanks) << tabs;
    }
}

TEST_F(Scene_File, PolyhedraAroundAtomsOfOneLabelAreOneRule) {
    const std::string rutile = "CELL 4.5937 4.5937 2.9587 90 90 90\nSPACEG P 42/m n m\n"
                               "ATOM Ti1 Ti 0 0 0 RADIUS 0.8\nATOM O1 O 0.3048 0.3048 0 RADIUS 0.5\n"
                               "ATOM Ti1 Ti 0 0 0.5 COLOR 0 0 1 1 RADIUS 0.8\nCONN Ti O 0 2.4\n";
    struct Case { std::string poly; bool colour_written; };
    for (const Case& c : {Case{"POLY Ti1 COLOR 0.2 0.3 0.4 0.5 EDGECOL 1 1 0\n", true}, Case{"POLY Ti1 EDGECOL 1 1 0\n", false}}) {
        const std::string first = Round_Trip(s, rutile + c.poly, view);
        ASSERT_EQ(s.poly_rules.size(), 1u) << first;
        ASSERT_EQ(s.poly_rules[0].polyhedra.size(), 2u);
        const std::size_t at = first.find("POLY ");
        ASSERT_NE(at, std::string::npos) << first;
        EXPECT_EQ(first.find("POLY ", at + 1), std::string::npos) << first;
        EXPECT_EQ(first.find("COLOR", at) != std::string::npos, c.colour_written) << first;
        if (!c.colour_written) {
            EXPECT_EQ(s.poly_rules[0].polyhedra[1].colour, (Colour{0, 0, 1, 1}));
            EXPECT_NE(s.poly_rules[0].polyhedra[0].colour, s.poly_rules[0].polyhedra[1].colour);
        }
    }
}

// Lines whose values do not read: an atom or a moment term is skipped (a
// NaN, an infinity, a number beyond single precision or a word would put it
// at 0), a cell or box line takes its default, a bond line is skipped; each
// is told with its file and line, and the lines around it read as written.
TEST_F(Scene_File, LinesThatDoNotReadAreSkippedOrDefaultedAndTold) {
    struct Case {
        std::string line, note;
        std::size_t atoms, bonds, terms;
    };
    const std::string head = "CELL 5 5 5 90 90 90\nATOM Fe1 Fe 0.1 0.2 0.3\n";
    const std::string mag = "{\nLATTICE P\nK 0 0 0.5\nSYMM x,y,z\nMSYM u,v,w,0.0\nMATOM Fe1 Fe 0.1 0.2 0.3\n";
    const std::vector<Case> cases = {
        {"ATOM O1 O nan 0.5 0.5\n", "ATOM line skipped", 1, 0, 0},
        {"ATOM O1 O inf 0.5 0.5\n", "ATOM line skipped", 1, 0, 0},
        {"ATOM O1 O 1E39 0.5 0.5\n", "ATOM line skipped", 1, 0, 0},
        {"ATOM O1 O 0.5 x0.5 0.5\n", "ATOM line skipped", 1, 0, 0},
        {"ATOM O1 O 0.5 0.5\n", "ATOM line skipped", 1, 0, 0},
        {"BOND Fe1 O1 0 x\n", "BOND line skipped", 1, 0, 0},
        {"CELL 5 5 x 90 90 90\n", "CELL line read as the cell 10 10 10 90 90 90", 1, 0, 0},
        // Numbers that make no cell: no volume, or one beyond single precision.
        {"CELL 5 5 5 90 90 -90\n", "CELL line read as the cell 10 10 10 90 90 90", 1, 0, 0},
        {"CELL 5 5 5 170 170 170\n", "CELL line read as the cell 10 10 10 90 90 90", 1, 0, 0},
        {"CELL 1e30 1e30 1e30 90 90 90\n", "CELL line read as the cell 10 10 10 90 90 90", 1, 0, 0},
        {"CELL 5 5 5 180 90 90\n", "CELL line read as the cell 10 10 10 90 90 90", 1, 0, 0},
        {"BOX -0.1 1.1 -0.1 1.1 -0.1 nan\n", "BOX line read as the default box", 1, 0, 0},
        {mag + "SKP 1 1 1 0 0 0 1 0 0\nSKP 1 1 1 x 0 0 0 0 0\n}\n", "SKP line skipped", 1, 0, 1},
        // The sizes, colours and orientation a line gives: a word, nan,
        // inf, a value left out or a line cut keeps what stood before, told.
        {"ATOM O1 O 0.5 0.5 0.5 RADIUS x\n", "RADIUS not read, its value does not read", 2, 0, 0},
        {"ATOM O1 O 0.5 0.5 0.5 RADIUS\n", "RADIUS not read, its value does not read", 2, 0, 0},
        {"ATOM O1 O 0.5 0.5 0.5 COLOR 1 0 nan 1\n", "COLOR not read, its 4 values do not read", 2, 0, 0},
        {"ATOM O1 O 0.5 0.5 0.5 COLOR 1 0 0\n", "COLOR not read, its 4 values do not read", 2, 0, 0},
        {"CONN Fe O 0 inf\n", "CONN line skipped", 1, 0, 0},
        {"CONN Fe O 0\n", "CONN line skipped", 1, 0, 0},
        {"BKG 1 1 x 1\n", "BKG not read, its 4 values do not read", 1, 0, 0},
        {"SPHER 30 nan\n", "SPHER not read, its 2 values do not read", 1, 0, 0},
        {"ROTXYZ 10 20 inf\n", "ROTXYZ not read, its 3 values do not read", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Read(head + c.line + "ATOM O2 O 0.5 0.5 0.5\n");
        EXPECT_EQ(s.atoms.size(), c.atoms + 1);
        EXPECT_EQ(s.atoms.back().xyz, (Vec3f{0.5f, 0.5f, 0.5f}));
        EXPECT_EQ(s.bond_rules.size(), c.bonds);
        if (c.terms > 0) {
            ASSERT_EQ(s.mag_atoms.size(), 1u);
            EXPECT_EQ(s.mag_atoms[0].terms.size(), c.terms);
        }
        ASSERT_EQ(s.read_notes.size(), 1u);
        EXPECT_EQ(s.read_notes[0].rfind(c.note, 0), 0u) << s.read_notes[0];
        // The line that holds the damage: the third (the SKP block's ninth).
        const std::string line = c.terms > 0 ? "line 10" : "line 3";
        EXPECT_NE(s.read_notes[0].find("(scene, " + line + "): "), std::string::npos) << s.read_notes[0];
    }
    // In the magnetic block: a propagation vector that does not read is no
    // vector (it was 0 0 0 in part), a scale that does not read keeps 1.
    Read(head + "{\nLATTICE P\nK 0 0 nan\nSYMM x,y,z\nMSYM u,v,w,0.0\nMATOM Fe1 Fe 0.1 0.2 0.3 SCALE x\n"
                "SKP 1 1 1 0 0 0 1 0 0\n}\n");
    ASSERT_EQ(s.read_notes.size(), 2u);
    EXPECT_EQ(s.read_notes[0].rfind("K line skipped, its three components do not read (scene, line 5)", 0), 0u)
        << s.read_notes[0];
    EXPECT_EQ(s.read_notes[1].rfind("SCALE not read, its value does not read: the moments keep the scale before it "
                                    "(scene, line 8)", 0),
              0u)
        << s.read_notes[1];
    // A magnetic atom none of whose terms reads has no moment: left out and
    // told, so the scene saved reads back the same.
    Read(head + mag + "SKP 1 1 1 x 0 0 0 0 0\n}\n");
    EXPECT_TRUE(s.mag_atoms.empty());
    ASSERT_EQ(s.read_notes.size(), 2u);
    EXPECT_EQ(s.read_notes[1].rfind("MATOM Fe1 left out, none of its SKP lines reads", 0), 0u) << s.read_notes[1];
    // A file read whole has no notes, and the notes name the file read.
    Read(head);
    EXPECT_TRUE(s.read_notes.empty());
    const fs::path file = LTCX_Testing::Scratch_Path("vistaro_notes.kvw");
    std::ofstream(file) << head << "ATOM O1 O 0.5 nan 0.5\n";
    ASSERT_TRUE(Read_Scene_File(s, file.string(), &view));
    ASSERT_EQ(s.read_notes.size(), 1u);
    EXPECT_NE(s.read_notes[0].find("(" + file.string() + ", line 3): ATOM O1 O 0.5 nan 0.5"), std::string::npos)
        << s.read_notes[0];
    // Read again without the view (a reload keeps the one shown): the
    // orientation that does not read is told all the same.
    std::ofstream(file) << head << "SPHER 30 12x5\n";
    ASSERT_TRUE(Read_Scene_File(s, file.string()));
    ASSERT_EQ(s.read_notes.size(), 1u);
    EXPECT_EQ(s.read_notes[0].rfind("SPHER not read, its 2 values do not read", 0), 0u) << s.read_notes[0];
    fs::remove(file);
}

TEST_F(Scene_File, FailedSavesLeaveTheFileAsItWas) {
    const fs::path dir = LTCX_Testing::Scratch_Path("vistaro_scene");
    fs::create_directories(dir);
    const std::string name = (dir / "old.kvw").string();
    std::ofstream(name) << "ATOM X X 0 0 0\n";
    Read("ATOM C C 0.1 0.2 0.3\n");
    std::string message;
    EXPECT_FALSE(Write_Scene_File(s, name, view, message, true));
    EXPECT_EQ(message, " The file is being edited! Please close the file before saving!");
    const std::string missing = (dir / "no_folder" / "x.kvw").string();
    EXPECT_FALSE(Write_Scene_File(s, missing, view, message));
    EXPECT_EQ(message, " Error opening the file " + missing + " (No such file or directory)");
    std::ifstream in(name);
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), "ATOM X X 0 0 0\n");
    ASSERT_TRUE(Write_Scene_File(s, name, view, message));
    LTCX_UI::Recording_Kit other;
    Viewer_State t{other};
    ASSERT_TRUE(Read_Scene_File(t, name));
    EXPECT_EQ(t.atoms.size(), 1u);
    fs::remove_all(dir);
}

}  // namespace

namespace {

// An R symbol without its axes takes those of the cell, before or after it;
// on a cell of neither axes the scene shows no group and says why.
TEST_F(Scene_File, RSymbolsTakeTheirAxesFromTheCell) {
    const std::string rh = "CELL 5.6743 5.6743 5.6743 48.187 48.187 48.187\n",
                      hex = "CELL 4.6328 4.6328 15.0129 90 90 120\n", atom = "ATOM Mg1 Mg 0 0 0\n";
    struct Case {
        std::string text;
        int multip;
    };
    for (const Case& c : {Case{rh + "SPACEG R -3 c\n" + atom, 12}, Case{"SPGR R -3 c\n" + rh + atom, 12},
                          Case{hex + "SPACEG R -3 c\n" + atom, 36}, Case{"SPACEG R -3 c\n" + hex + atom, 36}}) {
        Read(c.text);
        ASSERT_TRUE(s.space_group) << c.text;
        EXPECT_EQ(s.space_group->Multiplicity, c.multip) << c.text;
        EXPECT_TRUE(s.read_notes.empty()) << c.text;
    }
    Read("SPACEG R -3 c\nCELL 5 5 6 90 90 90\n" + atom);
    ASSERT_TRUE(s.space_group);
    EXPECT_EQ(s.space_group->Multiplicity, 1);
    ASSERT_EQ(s.read_notes.size(), 1u);
    EXPECT_NE(s.read_notes[0].find("leaves the axes of its R lattice open"), std::string::npos) << s.read_notes[0];
    EXPECT_NE(s.read_notes[0].find("(scene, line 1)"), std::string::npos) << s.read_notes[0];
}

}  // namespace

namespace {

// A group the reader had to drop (its cell does not fit an R symbol without
// axes, the damaged cell's 10 10 10 90 90 90 among them) is saved as the
// user wrote it: the saved file reads back alike, and on a cell that fits
// the group is theirs again. A group set afterwards is saved instead.
TEST_F(Scene_File, AGroupTheCellDoesNotFitIsSavedAsGiven) {
    const std::string atom = "ATOM Al1 Al 0 0 0.3523\n";
    for (const std::string cell : {"CELL 4.7602 x\n", "CELL 5 5 6 90 90 90\n", "CELL 4.7602 4.7602 nan 90 90 120\n"}) {
        const std::string text = Round_Trip(s, "SPACEG R -3 c\n" + cell + atom, view);
        ASSERT_TRUE(s.space_group) << cell;
        EXPECT_EQ(s.space_group->Multiplicity, 1) << cell;
        EXPECT_NE(text.find("\nSPACEG R -3 c "), std::string::npos) << text;
        EXPECT_EQ(text.find("P 1"), std::string::npos) << text;
        // The saved file with a hexagonal cell in place of its own: R -3 c
        // on hexagonal axes, 36 general positions.
        const std::size_t at = text.find("CELL ");
        ASSERT_NE(at, std::string::npos) << text;
        std::string mended = text;
        mended.replace(at, text.find('\n', at) - at, "CELL 4.7602 4.7602 12.9933 90 90 120");
        Read(mended);
        ASSERT_TRUE(s.space_group);
        EXPECT_EQ(s.space_group->Multiplicity, 36) << cell;
        EXPECT_TRUE(s.read_notes.empty()) << s.read_notes.front();
    }
    Read("SPACEG R -3 c\nCELL 4.7602 x\n" + atom);
    ASSERT_TRUE(Set_Scene_Group(s, "P -1"));
    const std::string text = Scene_File_Text(s, view);
    EXPECT_NE(text.find("\nSPACEG P -1 "), std::string::npos) << text;
    EXPECT_EQ(text.find("R -3 c"), std::string::npos) << text;
}

// Numbers are written in their fields' decimals wherever those read back as
// the value held; a position already in the cell is held as read, one
// beyond it reduced into it. Each text reads back as the same float.
TEST_F(Scene_File, NumbersAreWrittenInTheirFieldsWhereTheyReadBack) {
    struct Case {
        const char* line;  // read
        const char* text;  // among the saved lines
    };
    const Case cases[] = {
        {"ATOM O O 0.3048 0.3048 0", "ATOM O         O   0.30480  0.30480  0.00000 "},
        {"ATOM O O -0.25 1.0 0.1", "ATOM O         O   0.75000  0.00000  0.10000 "},
        {"ATOM O O 0.123456 0.5 0.7", "ATOM O         O  0.123456  0.50000  0.70000 "},
        {"{\nLATTICE P\nK 0 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\nMATOM Mn Mn 0.3048 0.6952 0\nSKP 1 1 1 0 0 0 0 0 0\n}", "MATOM Mn        Mn   0.30480  0.69520  0.00000 "},
        {"CELL 4.5937 4.5937 2.9587 90 90 90", "CELL     4.5937    4.5937    2.9587   90.0000"},
        {"MOLECULE\nATOM C C 0.3048 -1.25 12.125", "ATOM C         C   0.30480 -1.25000 12.12500 "},
    };
    for (const Case& c : cases) {
        Read(std::string(c.line) + "\n");
        const Viewer_State held = s;
        const std::string text = Scene_File_Text(held, view);
        EXPECT_NE(text.find(c.text), std::string::npos) << c.line << "\n" << text;
        Read(text);
        ASSERT_EQ(s.atoms.size(), held.atoms.size()) << c.line;
        for (std::size_t k = 0; k < s.atoms.size(); ++k) EXPECT_EQ(s.atoms[k].xyz, held.atoms[k].xyz) << c.line;
        ASSERT_EQ(s.mag_atoms.size(), held.mag_atoms.size()) << c.line;
        for (std::size_t k = 0; k < s.mag_atoms.size(); ++k)
            EXPECT_EQ(s.mag_atoms[k].xyz, held.mag_atoms[k].xyz) << c.line;
    }
    // A position already in the cell is held as read, bit for bit.
    Read("ATOM O O 0.3048 0 0\n");
    EXPECT_EQ(s.atoms.at(0).xyz[0], 0.3048f);
}

// A save-open-save gives back every value bit for bit with the shortest
// text that does: sites whose reduction through x + 10 used to move them
// (0.0812012 read back as 0.081202), a cell edge whose four decimals give
// its float (11.2314), a magnetic site, and the ROTAX axis, which the
// orientation gives back only over its length.
TEST_F(Scene_File, SaveOpenSaveGivesBackEveryValue) {
    Read("CELL 11.2314 7.3 5.25 90 101.5 90\nROTAX 35 1 2 0.5\n"
         "ATOM Fe1 Fe 0.0812012 0.3417012 0.9999\nATOM O1 O 1.0812012 -0.25 0.123456\n"
         "{\nLATTICE P\nK 0 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\nMATOM Fe1 Fe 0.0812012 0.3417012 0\n"
         "SKP 1 1 1.7320508 0 0 0 0 0 0\n}\n");
    ASSERT_EQ(s.atoms.size(), 2u);
    EXPECT_EQ(s.atoms[0].xyz[0], 0.0812012f);
    EXPECT_EQ(s.atoms[0].xyz[1], 0.3417012f);
    const Viewer_State first = s;
    const Quaternion first_view = view;
    const std::string saved = Scene_File_Text(s, view);
    EXPECT_NE(saved.find("CELL    11.2314 "), std::string::npos) << saved;
    EXPECT_NE(saved.find("ATOM Fe1       Fe  0.0812012 0.3417012  0.99990 "), std::string::npos) << saved;
    EXPECT_NE(saved.find("\nROTAX    35.000  1.00000  2.00000  0.50000\n"), std::string::npos) << saved;
    for (int round = 0; round < 3; ++round) {
        Read(saved);
        EXPECT_EQ(Scene_File_Text(s, view), saved) << round;
        EXPECT_EQ(view, first_view);
        ASSERT_EQ(s.atoms.size(), first.atoms.size());
        for (std::size_t k = 0; k < s.atoms.size(); ++k) EXPECT_EQ(s.atoms[k].xyz, first.atoms[k].xyz);
        ASSERT_EQ(s.mag_atoms.size(), 1u);
        EXPECT_EQ(s.mag_atoms[0].xyz, first.mag_atoms[0].xyz);
        EXPECT_EQ(s.cell->a, 11.2314f);
    }
    // A view turned after reading is saved as it now stands, and that file
    // too saves again as it is.
    view = Quat_Product(Quat_From_Axis(10, {0, 0, 1}), view);
    const std::string turned = Scene_File_Text(s, view);
    EXPECT_EQ(turned.find("\nROTAX    35.000  1.00000  2.00000  0.50000\n"), std::string::npos) << turned;
    Read(turned);
    EXPECT_EQ(Scene_File_Text(s, view), turned);
}

}  // namespace
