// The readers' refusals of files that lie in a folder whose path is 200
// characters long: every message keeps the file's whole name and the line,
// however long the message grows. The table stands in this area because it
// reads instrument, pattern and structure files and reaches the magnetic
// reader below it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "formats/structure_frame.hpp"
#include "instruments/vintor_instrm_data.hpp"
#include "magnetic/magnetic_cif.hpp"
#include "math/fixed_text.hpp"
#include "math/tests/long_path.hpp"
#include "patterns/diffraction_patterns.hpp"

namespace {

// Returns a string of its own, which stays valid when the next reader overwrites the message it
// was cut from.
std::string Trim(std::string_view s) { return std::string(LTCX_Text::Trimmed(s)); }

// This helper and the three below turn a reader's outcome into one string: the message if the
// error flag is up, otherwise an empty string, which the test reports as "no refusal". The cell,
// group and atoms are made anew for each call and then dropped, as only the refusal matters here.
std::string Structure_Message(const std::string& path, const char* mode) {
    using namespace LTCX_Structure_Files;
    LTCX_Crystal_Metrics::Cell_Type cell;
    LTCX_Crystallographic_Symmetry::Space_Group_Type spg;
    LTCX_Atom_Lists::Atom_List_Type atoms;
    Readn_set_Xtal_Structure(path, cell, spg, atoms, mode);
    // The flag decides, not the message text, so words left in the message by themselves don't
    // count as a refusal.
    return ERR_Files ? Trim(ERR_Files_Mess) : std::string();
}

// The mode picks the file format, so one helper serves both the free-format and the GSAS case.
std::string Pattern_Message(const std::string& path, const char* mode) {
    using namespace LTCX_Diffraction_Patterns;
    Diffraction_Pattern pat;
    Read_Pattern(path, pat, mode);
    return ERR_Patterns ? Trim(ERR_Patterns_Mess) : std::string();
}

std::string Mcif_Message(const std::string& path) {
    using namespace LTCX_Magnetic_Symmetry;
    LTCX_Crystal_Metrics::Cell_Type cell;
    Magnetic_Space_Group_Type g;
    LTCX_Atom_Lists::Magnetic_Atom_List_Type atoms;
    Readn_Set_Magnetic_Structure_MCIF(path, cell, g, atoms);
    return ERR_MagSym ? Trim(ERR_MagSym_Mess) : std::string();
}

// This reader is given no object to fill; the test looks at nothing but its flag and message.
std::string Instrument_Message(const std::string& path) {
    using namespace LTCX_Vintor_Instrm_Data;
    Read_Current_Instrm(path);
    return ERR_InstrmData ? Trim(ERR_InstrmData_Mess) : std::string();
}

// One row of the table: a file to write and the refusal it must bring about. The text is written
// under the name in file, and the path of that file is handed to read.
struct Refusal {
    const char* what;
    const char* file;
    std::string text;
    int line;          // the line that the message must name
    const char* said;  // a part of the message
    // A std::function takes both the plain helpers, such as Mcif_Message, and the lambdas that
    // bind a mode to a path-only call.
    std::function<std::string(const std::string&)> read;
};

TEST(LongPathRefusals, EveryMessageKeepsTheWholeFileNameAndTheLine) {
    const std::string cell = "CELL 5.0 6.0 7.0 90 100 90\n";
    const std::string gsas_head = "title\nBANK 1 20 2 CONST 1000 5 0 0 STD\n";
    // Ten of the bank's 20 counts, then a line of text.
    const std::string counts =
        "       1       2       3       4       5       6       7       8       9      10\n";
    const std::string mcif_ops =
        "data_t\nloop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n"
        "1 x,y,z,+1\n2 -x,-y,-z,-1\n";
    const auto lcf = [](const std::string& p) { return Structure_Message(p, "LCF"); };
    // The line numbers are counted by hand from each text, so a line added to a text moves the
    // number with it. In the KVC case the header announces two atoms and only one follows; the
    // expected words "this line is no atom line" differ from the file's "this is no atom line", so
    // a mere echo of the line would not match.
    const std::vector<Refusal> cases = {
        {"LCF, an unknown group", "group.lcf", cell + "SPGR Q 9 9\n", 2, "Q 9 9", lcf},
        {"LCF, an atom without coordinates", "atom.lcf",
         cell + "SPGR P 1\nATOM A1 C 0 0 0\nATOM A2 C 0.5 x\nATOM A3 C 0.1 0.1 0.1\n", 4,
         "Coordinates of atom:A2", lcf},
        {"CIF, an unknown group", "group.cif",
         "data_g\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n_cell_angle_beta 100\nloop_\n"
         "_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nFe1 0.1 0.2 0.3\n"
         "_symmetry_space_group_name_H-M 'Q 9'\n",
         12, "Q 9", [](const std::string& p) { return Structure_Message(p, "CIF"); }},
        {"KVC, an atom block that ends early", "halite.kvc",
         "Halite alone\n!Job Npr Nph\n   0   5   1   0   0   0   1\n!  Data for PHASE number:   1\nHalite\n"
         "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt\n   2   0   0 0.0 0.0 1.0   0   0   0   0   0   0.0   0   5   0\n"
         "F m -3 m   <--Space group symbol\n!Atom   Typ       X        Y        Z     Biso       Occ\n"
         "Na1     NA    0.00000  0.00000  0.00000  0.50   1.0   0   0   0    0\n"
         "                 0.00     0.00    0.00     0.00      0.00\nthis is no atom line\n"
         "!       a          b         c        alpha      beta       gamma\n   5.64 5.64 5.64 90 90 90\n",
         12, "this line is no atom line", [](const std::string& p) { return Structure_Message(p, "KVC"); }},
        {"SHELX, a short CELL", "cell.res", "TITL t\nCELL 1 5 6 7 90 90\nSFAC C\n", 2, "Bad CELL instruction",
         [](const std::string& p) { return Structure_Message(p, "SHX"); }},
        {"magnetic CIF, an unreadable coordinate", "atom.mcif",
         mcif_ops + "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                    "Fe1 0.1 abc 0.3\n",
         12, "coordinates of the atom Fe1", Mcif_Message},
        {"free-format pattern, a short range", "range.dat", "1 1 10\n1 2 3 4 5 6 7 8 9 10\n", 1,
         "Problems reading 2Theta_ini", [](const std::string& p) { return Pattern_Message(p, "DEFAULT"); }},
        {"GSAS pattern, text among the counts", "bank.gsa", gsas_head + counts + "  some text in the bank\n",
         4, "unreadable data record", [](const std::string& p) { return Pattern_Message(p, "GSASTOF"); }},
        {"instrument file, an unreadable wavelength", "d19.geom", "! an instrument\nNAME D19\nWAVE 1.3x\n", 3,
         "reading the wavelength", Instrument_Message},
    };
    LTCX_Testing::Deep_Folder folder("refusals");
    // The length is checked first because the test is about paths of this size; a shorter folder
    // would let every case pass without showing anything.
    ASSERT_EQ(folder.Path().size(), 200u);
    for (const Refusal& c : cases) {
        // Adds the case's description to each failure of this pass, since all cases share the same
        // checks.
        SCOPED_TRACE(c.what);
        const std::string path = folder.Write(c.file, c.text);
        const std::string m = c.read(path);
        // An ASSERT leaves the whole test, so the cases after one without a refusal are not run.
        ASSERT_FALSE(m.empty()) << "no refusal";
        // The folder alone has 200 characters, so a message that holds the full path has to be
        // longer.
        EXPECT_GT(m.size(), 200u);
        EXPECT_NE(m.find(c.said), std::string::npos) << m;
        EXPECT_NE(m.find(path), std::string::npos) << m;
        EXPECT_TRUE(m.ends_with("line " + std::to_string(c.line)) ||
                    m.ends_with("line " + std::to_string(c.line) + ")"))
            << m;
    }
}

}  // namespace
