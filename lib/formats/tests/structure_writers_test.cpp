#include "formats/structure_writers.hpp"

#include "formats/cif_reader.hpp"
#include "formats/shelx_reader.hpp"

#include <gtest/gtest.h>

#include "scratch_files.hpp"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "math/fixed_format.hpp"
#include "writer_structures.hpp"

using namespace LTCX_Structure_Files;
namespace fs = std::filesystem;

namespace {

using Scratch_Files::Read;

struct Scratch : Scratch_Files::Scratch {
    Scratch() : Scratch_Files::Scratch("writers") {}
};

// Compares with a golden file of tests/data; KORVEL_WRITE_GOLDEN=1 rewrites it.
void Expect_Golden(const std::string& file, const std::string& name) {
    const fs::path golden = fs::path(KORVEL_TEST_DATA) / name;
    if (std::getenv("KORVEL_WRITE_GOLDEN")) fs::copy_file(file, golden, fs::copy_options::overwrite_existing);
    EXPECT_EQ(Read(file), Read(golden)) << name;
}

Writer_Structures::Structure Named(const std::string& name) {
    for (auto& s : Writer_Structures::All())
        if (s.name == name) return s;
    ADD_FAILURE() << name;
    return {};
}

}  // namespace

TEST(CIFWriter, GoldenKindsAndPowderProfile) {
    Scratch tmp;
    const auto s = Named("triclinic");
    for (int kind : {0, 1, 2}) {
        const std::string f = tmp / ("k" + std::to_string(kind) + ".cif");
        Write_CIF_Template(f, kind, "triclinic", s.cell, s.spg, s.atoms);
        ASSERT_FALSE(ERR_Files) << ERR_Files_Mess;
        Expect_Golden(f, "cif_template_kind" + std::to_string(kind) + ".cif");
    }
    for (int id : {0, 7}) {
        const std::string f = tmp / "p.cif";
        Write_CIF_Powder_Profile(f, id);
        Expect_Golden(f, "cif_powder_profile_" + std::to_string(id) + ".cif");
    }
    const std::string k0 = Read(tmp / "k0.cif");
    EXPECT_NE(k0.find("\n#" + std::string(78, '=') + "\n \n# 3. TITLE AND AUTHOR LIST\n"), std::string::npos);
    EXPECT_EQ(k0.find("# 2."), std::string::npos);
    EXPECT_NE(k0.find("\n# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ \n"), std::string::npos);
    EXPECT_NE(Read(tmp / "p.cif").find("\n_pd_block_id         7\n"), std::string::npos);
}

// Block names become one CIF word; kind 2 ends with the atom sites.
TEST(CIFWriter, BlockNamesAndKindTwoEnd) {
    Scratch tmp;
    const auto s = Named("cubic");
    struct Case {
        const char* name;
        const char* line;
    };
    for (const Case& c : {Case{"  Valdris job  title ", "\ndata_Valdris_job_title\n"}, Case{"   ", "\ndata_?\n"},
                          Case{"phase_01", "\ndata_phase_01\n"}}) {
        Write_CIF_Template(tmp / "b.cif", 2, c.name, s.cell, s.spg, s.atoms);
        const std::string text = Read(tmp / "b.cif");
        EXPECT_NE(text.find(c.line), std::string::npos) << c.name;
        // Cl1: Biso 0.87(1) is U = 0.87 / 8 pi^2 = 0.011019(127).
        EXPECT_EQ(text.substr(text.size() - 26), "0.01102(13)  1.00000 Uiso\n") << text;
        EXPECT_EQ(text.find("abcdefghij"), std::string::npos);
    }
}

// Any name becomes one word that CIF 1.1 readers take: printable ASCII
// without blanks, 75 characters at most.
TEST(CIFWriter, BlockCodeFromAnyName) {
    struct Case {
        std::string name, code;
    };
    const std::string long_name(200, 'x');
    for (const Case& c : {Case{"cor xray_1_dis", "cor_xray_1_dis"}, Case{" \t a \t\r b \n", "a_b"},
                          Case{"mesures de Zo\xc3\xab", "mesures_de_Zo_"}, Case{"O'Hara's", "O'Hara's"},
                          Case{"", "?"}, Case{"\t", "?"}, Case{long_name, long_name.substr(0, 75)},
                          Case{std::string(74, 'y') + " z", std::string(74, 'y') + "_"}}) {
        const std::string code = CIF_Block_Code(c.name);
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_LE(code.size(), 75u);
        for (char ch : code) EXPECT_TRUE(ch > ' ' && ch < 127) << c.name;
    }
}

// Kind 2 read back by our CIF reader: cell, positions, occupancies (in the
// stored form) and displacement parameters within the printed digits.
TEST(CIFWriter, KindTwoRoundTripThroughTheReader) {
    Scratch tmp;
    for (const auto& s : Writer_Structures::All()) {
        SCOPED_TRACE(s.name);
        const std::string f = tmp / (s.name + ".cif");
        Write_CIF_Template(f, 2, s.name, s.cell, s.spg, s.atoms);
        ASSERT_FALSE(ERR_Files);
        File_Lines_Type lines;
        Get_File_Lines(f, lines);
        Cell_Type cell;
        Space_Group_Type spg;
        Atom_List_Type atoms;
        Read_CIF_Structure(lines, cell, spg, atoms);
        ASSERT_FALSE(ERR_Files) << ERR_Files_Mess;
        EXPECT_EQ(spg.Multiplicity, s.spg.Multiplicity);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(cell.lengths[k], s.cell.lengths[k], 1e-4);
            EXPECT_NEAR(cell.angles[k], s.cell.angles[k], 1e-3);
        }
        ASSERT_EQ(atoms.N_Atoms, s.atoms.N_Atoms);
        for (int i = 0; i < atoms.N_Atoms; ++i) {
            const auto& a = atoms.Atom[std::size_t(i)];
            const auto& b = s.atoms.Atom[std::size_t(i)];
            EXPECT_EQ(a.Label, b.Label);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.X[k], b.X[k], 1e-4);
            // Site occupancy as given (0.3/0.7 split, a half-occupied first atom).
            EXPECT_NEAR(a.Occ * float(spg.Multiplicity) / float(a.Mult), s.sites[std::size_t(i)].occ, 1e-4)
                << a.Label;
            if (b.Thermal_Kind == "aniso") {
                const auto ub = b.Aniso_Kind == "beta" ? LTCX_Crystal_Metrics::Convert_Betas_U(b.Aniso, s.cell) : b.Aniso;
                const auto ua = LTCX_Crystal_Metrics::Convert_Betas_U(a.Aniso, cell);
                for (int k = 0; k < 6; ++k) EXPECT_NEAR(ua[std::size_t(k)], ub[std::size_t(k)], 2e-4) << k;
            } else {
                EXPECT_NEAR(a.Biso, b.Biso, 0.005f);
            }
        }
    }
}

// The U_iso_or_equiv of an anisotropic atom is its U_eq; a diagonal U in a
// cubic cell has U_eq = U11 and sigma(U_eq) = sqrt(sum sigma_ii^2) / 3.
TEST(CIFWriter, UequivAndItsSigmaOfACubicTensor) {
    auto s = Named("cubic");
    auto& a = s.atoms.Atom[0];
    a.Thermal_Kind = "aniso", a.Aniso_Kind = "u_ij";
    a.Aniso = {0.012f, 0.012f, 0.012f, 0, 0, 0};
    a.Aniso_Sigma = {0.0003f, 0.0003f, 0.0003f, 0.0001f, 0.0001f, 0.0001f};
    const auto lines = CIF_Template_Lines(2, "x", s.cell, s.spg, s.atoms);
    // sqrt(3) * 0.0003 / 3 = 0.000173 -> "0.01200(17)".
    bool found = false;
    for (const auto& l : lines) found = found || (l.rfind(" Na1", 0) == 0 && l.find(" 0.01200(17) ") != std::string::npos);
    EXPECT_TRUE(found);
    // An atom without displacement parameters of a known kind has no value.
    s.atoms.Atom[1].Thermal_Kind = "none";
    const auto none = CIF_Template_Lines(2, "x", s.cell, s.spg, s.atoms);
    bool unknown = false;
    for (const auto& l : none) unknown = unknown || (l.rfind(" Cl1", 0) == 0 && l.ends_with(" ?  1.00000 ."));
    EXPECT_TRUE(unknown);
}

TEST(CIFWriter, UnwritableFileIsReported) {
    const auto s = Named("cubic");
    Write_CIF_Template("/nonexistent_dir_ltcx/x.cif", 2, "x", s.cell, s.spg, s.atoms);
    ASSERT_TRUE(ERR_Files);
    EXPECT_NE(ERR_Files_Mess.find("Error opening the file: /nonexistent_dir_ltcx/x.cif"), std::string::npos);
    Write_CIF_Powder_Profile("/nonexistent_dir_ltcx/p.cif", 0);
    EXPECT_TRUE(ERR_Files);
}

TEST(SHELXTemplate, LatticeCodesAndReadBack) {
    Scratch tmp;
    struct Case {
        const char* group;
        int latt;
    };
    for (const Case& c : {Case{"P 21/c", 1}, Case{"C c", -7}, Case{"F m -3 m", 4}, Case{"I a -3", 2}}) {
        SCOPED_TRACE(c.group);
        auto s = Writer_Structures::Build({"s", c.group, {7, 8, 9}, {90, 90, 90}, {}, {}, {}});
        if (std::string(c.group) != "P 21/c") s.cell = Named("cubic").cell;
        const std::string f = tmp / "t.ins";
        Write_SHELX_Template(f, 1, "  title  ", 0.71073f, 4, s.cell, s.spg, s.atoms);
        ASSERT_FALSE(ERR_Files);
        const std::string text = Read(f);
        EXPECT_NE(text.find("\nLATT " + LTCX_Format::Fmt_I(c.latt, 2) + "\n"), std::string::npos) << text;
        EXPECT_EQ(text.rfind("TITL   title\n", 0), 0u);
        EXPECT_NE(text.find("\nTREF \nHKLF 4\nEND \n"), std::string::npos);
        File_Lines_Type lines;
        Get_File_Lines(f, lines);
        // A template of no atom reads as none (the reader refuses it): one
        // atom put in to read its group back.
        for (std::string& l : lines.line)
            if (l.rfind("SFAC", 0) == 0) l = "SFAC C";
        lines.line.insert(lines.line.end() - 2, "C1 1 0.1 0.2 0.3 11 0.02");
        lines.nlines = int(lines.line.size());
        Cell_Type cell;
        Space_Group_Type spg;
        Atom_List_Type atoms;
        Read_SHELX_Structure(lines, cell, spg, atoms);
        ASSERT_FALSE(ERR_Files) << ERR_Files_Mess;
        EXPECT_EQ(spg.Multiplicity, s.spg.Multiplicity);
        EXPECT_EQ(spg.Centre_Code, s.spg.Centre_Code);
        EXPECT_EQ(spg.Lattice_Type, s.spg.Lattice_Type);
        EXPECT_NEAR(cell.lengths[0], s.cell.lengths[0], 1e-3);
    }
    // P 21/c: one SYMM line of 55 characters; the atom line of the least-squares job.
    auto s = Writer_Structures::Build({"s", "P 21/c", {7, 8, 9}, {90, 100, 90}, {}, {}, {}});
    LTCX_Atom_Lists::Allocate_Atom_List(1, s.atoms);
    s.atoms.Atom[0].Label = "Fe12xx", s.atoms.Atom[0].X = {0.25f, 0.25f, 0.25f}, s.atoms.Atom[0].Occ = 0.5f;
    Write_SHELX_Template(tmp / "ls.ins", 2, "t", 1.5406f, 4, s.cell, s.spg, s.atoms);
    const std::string text = Read(tmp / "ls.ins");
    EXPECT_NE(text.find("\nSYMM -X,Y+1/2,-Z+1/2" + std::string(55 - 20, ' ') + "\nSFAC \n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\nFe12  0    0.25000    0.25000    0.25000   10.50000\nHKLF 4\n"), std::string::npos);
}

// A fixed sof is 10 + sof written from the sof's shortest text, so that the
// text less 10 gives back the float: 10 + 1/12 in float keeps six decimals
// only (10.083333 less 10 is 0.0833330, not 0.083333336).
TEST(SHELXTemplate, FixedSofsGiveBackTheirFloat) {
    struct Case { float sof; const char* text; };
    for (auto c : {Case{1.0f / 12.0f, " 10.083333336"}, Case{1.0e-5f, "    10.00001"}, Case{2.5e-6f, "  10.0000025"},
                   Case{0.5f, "    10.50000"}, Case{1.0f, "    11.00000"}, Case{0.0f, "    10.00000"},
                   Case{0.1375f, "    10.13750"}, Case{-0.5f, "     9.50000"}}) {
        const std::string t = Shelx_Fixed_Sof(c.sof, 12);
        EXPECT_EQ(t, c.text) << c.sof;
        EXPECT_EQ(float(std::strtod(t.c_str(), nullptr) - 10.0), c.sof) << t;
    }
    // In the template, with the atom's coordinates to their last figure.
    Scratch tmp;
    auto s = Writer_Structures::Build({"s", "P 21/c", {7, 8, 9}, {90, 100, 90}, {}, {}, {}});
    LTCX_Atom_Lists::Allocate_Atom_List(1, s.atoms);
    s.atoms.Atom[0].Label = "O1", s.atoms.Atom[0].X = {0.0812012f, 0.25f, 0.3417012f}, s.atoms.Atom[0].Occ = 1.0f / 12.0f;
    Write_SHELX_Template(tmp / "ls.ins", 2, "t", 1.5406f, 4, s.cell, s.spg, s.atoms);
    EXPECT_NE(Read(tmp / "ls.ins").find("\nO1    0  0.0812012    0.25000  0.3417012 10.083333336\n"), std::string::npos)
        << Read(tmp / "ls.ins");
}

TEST(SHELXTemplate, OffOriginCentreIsReportedAndWritesNoFile) {
    Scratch tmp;
    auto s = Writer_Structures::Build({"s", "P n n n:1", {6, 7, 8}, {90, 90, 90}, {}, {}, {}});
    ASSERT_EQ(s.spg.Centre_Code, 0);
    const std::string f = tmp / "old.ins";
    std::ofstream(f) << "earlier\n";
    Write_SHELX_Template(f, 0, "t", 1.0f, 1, s.cell, s.spg, s.atoms);
    EXPECT_TRUE(ERR_Files);
    EXPECT_NE(ERR_Files_Mess.find("inversion centre is not at the origin"), std::string::npos);
    EXPECT_EQ(Read(f), "earlier\n");
}

// Atoms read from SHELX have no scattering symbol, and labels may hold a
// blank or begin with "_": every value is one CIF value, so each row holds
// as many values as its loop has names, and the file reads back whole
// (here by the suite's reader; writer_reference.py reads it with gemmi and
// PyCifRW).
TEST(CIFWriter, LabelsAndTypesOfAnyAtomAreOneValueEach) {
    Scratch tmp;
    const auto lines = [] {
        std::vector<std::string> l = {"CELL 0.71 5 6 7 90 90 90", "LATT -1", "SFAC C O", "FVAR 1.0",
                                      "C1 1 0.1 0.2 0.3 11 0.01 0.02 =", " 0.03 0 0 0", "O1 2 0.4 0.3 0.2 11 0.03",
                                      "END"};
        return l;
    }();
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type atoms;
    Read_SHELX_Structure(lines, int(lines.size()), cell, spg, atoms);
    ASSERT_FALSE(ERR_Files) << ERR_Files_Mess;
    ASSERT_EQ(atoms.N_Atoms, 2);
    atoms.Atom[1].Label = "O 1";
    const std::string f = tmp / "shelx.cif";
    Write_CIF_Template(f, 2, "from shelx", cell, spg, atoms);
    ASSERT_FALSE(ERR_Files);
    const std::string text = Read(f);
    EXPECT_NE(text.find("\n 'O 1'"), std::string::npos) << text;
    EXPECT_NE(text.find(" 0.00000  0.00000  0.00000  C"), std::string::npos) << text;  // the aniso row's type: the element
    File_Lines_Type back;
    Get_File_Lines(f, back);
    Cell_Type c2;
    Space_Group_Type g2;
    Atom_List_Type a2;
    Read_CIF_Structure(back, c2, g2, a2);
    ASSERT_FALSE(ERR_Files) << ERR_Files_Mess;
    ASSERT_EQ(a2.N_Atoms, 2);
    EXPECT_EQ(a2.Atom[1].Label, "O 1");
    EXPECT_EQ(a2.Atom[0].Thermal_Kind, "aniso");
    EXPECT_EQ(a2.Atom[0].Scatt_Symbol, "C");
}

// A value set for a template item lands where the template holds it, in
// its own section, not after the block.
TEST(CIFWriter, TemplateItemsTakeTheirValuesInPlace) {
    const auto s = Writer_Structures::All().front();
    const std::vector<CIF_Item_Value> values = {{"_cell_measurement_temperature", "295(2)"},
                                                {"_exptl_crystal_colour", "'pale blue'"},
                                                {"_cell_special_details", "measured twice"}};
    const auto lines = CIF_Template_Lines(0, "x", s.cell, s.spg, s.atoms, values);
    auto at = [&](std::string_view start) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(start, 0) == 0) return int(i);
        return -1;
    };
    const int t = at("_cell_measurement_temperature"), c = at("_exptl_crystal_colour"), d = at("_cell_special_details");
    ASSERT_GE(t, 0);
    EXPECT_EQ(lines[std::size_t(t)], "_cell_measurement_temperature        295(2)");
    EXPECT_EQ(lines[std::size_t(c)], "_exptl_crystal_colour                'pale blue'");
    EXPECT_EQ(lines[std::size_t(d + 1)], ";measured twice");
    EXPECT_LT(t, at("# 7. EXPERIMENTAL DATA"));
    EXPECT_LT(c, at("# 7. EXPERIMENTAL DATA"));
}
