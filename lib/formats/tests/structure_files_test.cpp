#include <gtest/gtest.h>

#include "math/tests/file_kinds.hpp"
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>

#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "formats/cif_reader.hpp"
#include "formats/kvc_reader.hpp"
#include "formats/lcf_reader.hpp"
#include "formats/shelx_reader.hpp"
#include "formats/structure_frame.hpp"
#include "formats/text_case.hpp"
#include "math/tests/damaged_number_words.hpp"
#include "math/tests/process_scratch.hpp"
#include "symmetry/symmetry_records.hpp"

using namespace LTCX_Structure_Files;
using LTCX_Text::Trimmed;

namespace {

const std::string Data = KORVEL_TEST_DATA;

File_Lines_Type Fixture(const std::string& name) {
    File_Lines_Type f;
    Get_File_Lines(Data + "/" + name, f);
    EXPECT_FALSE(ERR_Files) << name << ": " << Trimmed(ERR_Files_Mess);
    return f;
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string Message() { return std::string(Trimmed(ERR_Files_Mess)); }

// 2 pi^2 a*_i a*_j: the factor between U_ij and beta_ij of an orthogonal cell.
double Beta_Factor(double ai, double aj) { return 2.0 * std::numbers::pi * std::numbers::pi / (ai * aj); }

struct Structure {
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type atoms;
};

const Atom_Type* Find(const Atom_List_Type& atoms, std::string_view label) {
    for (const Atom_Type& a : atoms.Atom)
        if (a.Label == label) return &a;
    return nullptr;
}

}  // namespace

// ---- file lines -----------------------------------------------------------------

TEST(FileLines, MissingFileContainsNothingAndLongLinesStayWhole) {
    File_Lines_Type f;
    Get_File_Lines("/nonexistent/dir/x.cif", f);
    EXPECT_TRUE(ERR_Files);
    EXPECT_EQ(Message(), "The file /nonexistent/dir/x.cif contains nothing");
    EXPECT_EQ(f.nlines, 0);
    EXPECT_TRUE(f.line.empty());

    const auto path = LTCX_Testing::Scratch_Path("structure_files_long.txt");
    const std::string long_line(300, 'x');
    { std::ofstream(path) << long_line << "\r\nsecond\n"; }
    Get_File_Lines(path.string(), f);
    ASSERT_FALSE(ERR_Files);
    ASSERT_EQ(f.nlines, 2);
    EXPECT_EQ(f.line[0], long_line);  // whole, and without the Windows '\r'
    EXPECT_EQ(f.line[1], "second");
    Get_File_Lines(Data + "/nacl.cif", f);  // a second read replaces the first
    EXPECT_GT(f.nlines, 2);
    EXPECT_EQ(f.line[1], "data_NaCl");
    Get_File_Lines(path.string(), f);  // and a shorter file after it keeps none of the longer one
    ASSERT_FALSE(ERR_Files);
    EXPECT_EQ(f.line, (std::vector<std::string>{long_line, "second"}));
    EXPECT_EQ(f.nlines, 2);
    // A folder is no file of lines, nor is any other kind that holds no
    // text: each is named as what it is (a device read as a line that
    // never ends).
    Get_File_Lines(path.parent_path().string(), f);
    EXPECT_TRUE(ERR_Files);
    EXPECT_EQ(Message(), "The file " + path.parent_path().string() + " is a folder");
    EXPECT_TRUE(f.line.empty());
    const std::filesystem::path kind = path.parent_path() / "kind.cif";
    for (const LTCX_Testing::File_Kind_Row& row : LTCX_Testing::File_Kinds()) {
        if (row.kind == LTCX_Testing::File_Kind::Sparse && !LTCX_Testing::Holes_Kept(path.parent_path())) continue;
        LTCX_Testing::Plant_File_Kind(kind, row.kind, "data_x\n_cell_length_a 5\n");
        Get_File_Lines(kind.string(), f);
        EXPECT_TRUE(ERR_Files) << row.name;
        EXPECT_NE(Message().find("The file " + kind.string() + " "), std::string::npos) << Message();
        EXPECT_NE(Message().find(row.said), std::string::npos) << row.name << ": " << Message();
        EXPECT_TRUE(f.line.empty()) << row.name;
    }
    std::filesystem::remove_all(kind);
    Init_Err_Files();  // no error left to the tests after this one
    std::filesystem::remove(path);
}

// Texts read one after another into one record: each gives its own lines
// and name, whether the record held more lines, fewer, or longer ones.
TEST(FileLines, TextsReadIntoOneRecordGiveTheirOwnLines) {
    struct Case {
        std::string text, name;
        std::vector<std::string> lines;
    };
    const std::string long_line(100, 'y');
    File_Lines_Type f;
    for (const Case& c : {Case{"a\n" + long_line + "\r\nc\n\nlast", "first.cif", {"a", long_line, "c", "", "last"}},
                          Case{"x\ry", "", {"x", "y"}}, Case{"", "empty.cif", {}},
                          Case{long_line + "\n1\n2\n3\n4\n5\n6", "more.cif", {long_line, "1", "2", "3", "4", "5", "6"}}}) {
        Get_Text_Lines(c.text, f, c.name);
        EXPECT_EQ(f.line, c.lines) << c.name;
        EXPECT_EQ(f.nlines, int(c.lines.size())) << c.name;
        EXPECT_EQ(f.name, c.name);
    }
}

// ---- job description ------------------------------------------------------------

TEST(JobDescription, DefaultsWithoutKeywords) {
    Job_Description_Type job;
    const std::vector<std::string> lines = {"CELL 1 2 3 90 90 90"};
    Get_Job_Description(lines, 1, 1, job);
    EXPECT_EQ(job.title, " General Job: Latticore");
    ASSERT_EQ(job.pattern_count, 1);
    ASSERT_EQ(job.phase_count, 1);
    EXPECT_EQ(job.command_count, 0);
    EXPECT_EQ(job.phase_name[0], job.title);
    EXPECT_EQ(job.pattern_kind[0], "XRAY_2THE");
    EXPECT_FLOAT_EQ(job.wavelengths[0][0], 1.5405f);
    EXPECT_FLOAT_EQ(job.two_theta_range[0][1], 120.0f);
    EXPECT_FLOAT_EQ(job.stl_range[0][1], float(std::sin(60.0 * std::numbers::pi / 180.0) / 1.5405));
}

TEST(JobDescription, PatternsPhasesAndDerivedRanges) {
    const auto lines = Split(
        "TITLE My job\nNPATT 3\nPHASE_1 Quartz\nPHASE_2 Calcite\nCMDL  run fast\n"
        "PATT_1 NEUT_2THE 0 0 0 10 5\nPATT_2 XRAY_ENER 0 0 0 0 0\nPATT_3 NEUT_TOF 5000 10 10000 20000 0\n"
        "PATT_4 NEUT_TOF 4000 0 8000 16000 0\n");
    Job_Description_Type job;
    Get_Job_Description(lines, 1, int(lines.size()), job);
    ASSERT_FALSE(ERR_Files) << Message();
    EXPECT_EQ(job.title, "MY JOB");
    ASSERT_EQ(job.pattern_count, 4);  // NPATT is superseded by the PATT_ lines
    ASSERT_EQ(job.phase_count, 2);
    EXPECT_EQ(job.phase_name[0], " Quartz");
    EXPECT_EQ(job.phase_name[1], " Calcite");
    EXPECT_EQ(job.command_line[0], "run fast");
    // Angle-dispersive defaults: lambda 1.5405 twice, ratio 0, 2theta maximum 120.
    EXPECT_FLOAT_EQ(job.wavelengths[0][1], 1.5405f);
    EXPECT_FLOAT_EQ(job.wavelength_ratio[0], 0.0f);
    EXPECT_FLOAT_EQ(job.two_theta_range[0][0], 10.0f);
    EXPECT_FLOAT_EQ(job.two_theta_range[0][1], 120.0f);
    // Energy-dispersive: E d = 12.4 with E from 0.01 to 2 when not given.
    EXPECT_FLOAT_EQ(job.dtt1[1], 12.4f);
    EXPECT_NEAR(job.d_range[1][0], 6.2f, 1e-5);
    EXPECT_NEAR(job.d_range[1][1], 1240.0f, 1e-2);
    EXPECT_NEAR(job.stl_range[1][0], 0.000403f, 5e-7);
    EXPECT_NEAR(job.stl_range[1][1], 0.0806f, 5e-5);
    // TOF: d solves TOF = dtt1 d + dtt2 d^2, and d = TOF / dtt1 when dtt2 = 0.
    for (int k = 0; k < 2; ++k) {
        const double d = job.d_range[2][k], tof = job.tof_range[2][k];
        EXPECT_NEAR(5000.0 * d + 10.0 * d * d, tof, 1e-3 * tof);
    }
    EXPECT_FLOAT_EQ(job.d_range[3][0], 2.0f);
    EXPECT_FLOAT_EQ(job.d_range[3][1], 4.0f);
    EXPECT_FLOAT_EQ(job.stl_range[3][0], 0.125f);
    EXPECT_NEAR(job.q_range[3][1], 4.0 * std::numbers::pi * 0.25, 1e-5);
}

TEST(JobDescription, RejectedPattLineIsReported) {
    const auto lines = Split("PHASE_1 A\nPATT_1 XRAY_2THE 1.54 abc 0 10 100\n");
    Job_Description_Type job;
    Get_Job_Description(lines, 1, 2, job, "job.lcf");
    EXPECT_TRUE(ERR_Files);
    EXPECT_NE(Message().find("(job.lcf, line 2)"), std::string::npos) << Message();
}

// ---- LCF -----------------------------------------------------------------------------

TEST(LcfReader, TwoPhasesWithUijLinesAndIons) {
    const File_Lines_Type f = Fixture("two_phases.lcf");
    Structure s;
    Job_Description_Type job;
    Read_LCF_Structure(f, s.cell, s.spg, s.atoms, {.job_info = &job});
    ASSERT_FALSE(ERR_Files) << Message();
    EXPECT_FLOAT_EQ(s.cell.lengths[0], 4.5937f);
    EXPECT_FLOAT_EQ(s.cell.length_sigmas[2], 0.0001f);
    EXPECT_EQ(s.spg.Multiplicity, 16);
    EXPECT_EQ(job.phase_count, 2);  // phase 1 runs to the PHASE_2 line, both included
    ASSERT_EQ(s.atoms.N_Atoms, 2);
    const Atom_Type& ti = s.atoms.Atom[0];
    EXPECT_EQ(ti.Label, "Ti1");
    EXPECT_EQ(ti.Chem_Symbol, "Ti");
    EXPECT_EQ(ti.Scatt_Symbol, "Ti4+");
    EXPECT_FLOAT_EQ(ti.Charge, 4.0f);
    EXPECT_EQ(ti.Info, " cation on 2a");
    EXPECT_EQ(ti.Mult, 2);
    EXPECT_FLOAT_EQ(ti.Occ, 2.0f / 16.0f);  // occupancy 0 in the file: Mult / Multip
    EXPECT_EQ(ti.Aniso_Kind, "beta");
    const double a = 4.5937, c = 2.9587;
    EXPECT_NEAR(ti.Aniso[0], 0.0066 * Beta_Factor(a, a), 1e-8);
    EXPECT_NEAR(ti.Aniso[2], 0.0043 * Beta_Factor(c, c), 1e-8);
    EXPECT_NEAR(ti.Aniso_Sigma[0], 0.0002 * Beta_Factor(a, a), 1e-9);  // sigmas converted with the values
    const Atom_Type& o = s.atoms.Atom[1];
    EXPECT_FLOAT_EQ(o.Charge, -2.0f);
    EXPECT_FLOAT_EQ(o.Biso, 0.42f);
    EXPECT_NEAR(o.Biso_Sigma, 0.03f, 1e-7);
    EXPECT_NEAR(o.X_Sigma[0], 0.00006f, 1e-9);
    EXPECT_NEAR(o.Aniso[3], -0.0022 * Beta_Factor(a, a), 1e-8);

    Read_LCF_Structure(f, s.cell, s.spg, s.atoms, {.iphase = 2});
    ASSERT_FALSE(ERR_Files) << Message();
    EXPECT_EQ(s.spg.Multiplicity, 192);
    ASSERT_EQ(s.atoms.N_Atoms, 2);
    EXPECT_FLOAT_EQ(s.atoms.Atom[0].Charge, 1.0f);  // Na+: a sign alone is one
    EXPECT_FLOAT_EQ(s.atoms.Atom[1].Charge, -1.0f);
    EXPECT_FLOAT_EQ(s.atoms.Atom[0].Occ, 4.0f / 192.0f);

    Read_LCF_Structure(f, s.cell, s.spg, s.atoms, {.iphase = 3});
    EXPECT_TRUE(ERR_Files);
    EXPECT_EQ(Message(), " Phase 3 asked for, but the file holds 2 phases (" + f.name + ")");
}

TEST(LcfReader, AtomLinesAndCharges) {
    struct Case {
        const char* line;
        const char* label;
        const char* chem;
        float charge;
        float occ;
    };
    for (auto c : {Case{"ATOM Fe1 FE3+ 0.1 0.2 0.3", "Fe1", "Fe", 3, 0},
                   Case{"ATOM O1 O2- 0.25 0.25 0.25 0.5 1.0 0.0 -2.0", "O1", "O", -2, 1},
                   Case{"atom Fe2 Fe+3 0 0 0", "Fe2", "Fe", 3, 0}, Case{"ATOM K1 K+ 0 0 0", "K1", "K", 1, 0},
                   Case{"ATOM Cl1 Cl- 0 0 0", "Cl1", "Cl", -1, 0}, Case{"ATOM C1 C 0 0 0", "C1", "C", 0, 0},
                   Case{"ATOMS Fe1_12 Fe 0 0 0", "Fe1_12", "Fe", 0, 0}}) {
        Atom_Type atom;
        Read_LCF_Atom_Line(c.line, atom);
        ASSERT_FALSE(ERR_Files) << c.line << ": " << Message();
        EXPECT_EQ(atom.Label, c.label) << c.line;
        EXPECT_EQ(atom.Chem_Symbol, c.chem) << c.line;
        EXPECT_FLOAT_EQ(atom.Charge, c.charge) << c.line;
        EXPECT_FLOAT_EQ(atom.Occ, c.occ) << c.line;
        EXPECT_EQ(atom.Info, "None") << c.line;
    }
    struct Bad {
        const char* line;
        std::string message;
    };
    const std::string label = "Fe1" + std::string(17, ' ');  // the label field: 20 characters
    for (auto c :
         {Bad{"CELL 1 2 3", " Error reading the ATOM keyword (x.lcf, line 7)"},
          Bad{"ATOM Fe1 Fe", "Error reading parameters of atom:" + label + " (x.lcf, line 7)"},
          Bad{"ATOM Fe1 Fe 0.1 0.2", "Error reading Coordinates of atom:" + label + " (x.lcf, line 7)"},
          // A mistyped value must not end the line unseen and drop the
          // occupancy after it.
          Bad{"ATOM Fe1 Fe 0.1 0.2 0.3 nan 0.5", "Error reading parameters of atom:" + label + " (x.lcf, line 7)"},
          Bad{"ATOM Fe1 Fe 0.1 0.2 0.3 0.4 0.5x", "Error reading parameters of atom:" + label + " (x.lcf, line 7)"}}) {
        Atom_Type atom;
        Read_LCF_Atom_Line(c.line, atom, "x.lcf", 7);
        EXPECT_TRUE(ERR_Files) << c.line;
        EXPECT_EQ(Message(), c.message);
    }
}

TEST(LcfReader, KeywordIsTheFirstWordAndBadLinesAreReported) {
    Structure s;
    // A title mentioning the cell is no CELL line; long labels stay apart.
    auto lines = Split(
        "TITLE the cell of iron\nCELL 2.8665 2.8665 2.8665 90 90 90\nSPGR I m -3 m\n"
        "ATOM Fe1_12 Fe 0 0 0\n ATOM Fe9 Fe 0.5 0 0\nATOM Fe1_13 Fe 0.25 0.25 0.25\n");
    Read_LCF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms);
    ASSERT_FALSE(ERR_Files) << Message();
    EXPECT_FLOAT_EQ(s.cell.lengths[0], 2.8665f);
    ASSERT_EQ(s.atoms.N_Atoms, 2);  // the indented ATOM line is no atom
    EXPECT_EQ(s.atoms.Atom[0].Label, "Fe1_12");
    EXPECT_EQ(s.atoms.Atom[1].Label, "Fe1_13");

    // A bad ATOM line that is not the last one is reported with its line.
    lines = Split("CELL 4 4 4 90 90 90\nSPGR P 1\nATOM A1 C 0 0 0\nATOM A2 C 0.5 x\nATOM A3 C 0.1 0.1 0.1\n");
    Read_LCF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms, {.file_name = "b.lcf"});
    EXPECT_TRUE(ERR_Files);
    EXPECT_EQ(Message(), "Error reading Coordinates of atom:A2" + std::string(18, ' ') + " (b.lcf, line 4)");

    // Generators without a symbol; no group at all; a symbol the group builder rejects.
    lines = Split("CELL 5 6 7 90 100 90\nGEN x,y,z\nGEN -x,y+1/2,-z\n");
    Read_LCF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms);
    EXPECT_FALSE(ERR_Files) << Message();
    EXPECT_EQ(s.spg.Multiplicity, 2);
    EXPECT_EQ(s.atoms.N_Atoms, 0);
    // A keyword that is not there names the file (or the phase), not a line that is not at fault.
    lines = Split("CELL 5 6 7 90 100 90\nATOM A1 C 0 0 0\n");
    Read_LCF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms, {.file_name = "c.lcf"});
    EXPECT_EQ(Message(), " Problems reading the Space Group symbol/number: no SPGR, SPACEG, GEN or SYMM line (c.lcf)");
    lines = Split("CELL 5 6 7 90 100 90\nSPGR\nATOM A1 C 0 0 0\n");
    Read_LCF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms, {.file_name = "c.lcf"});
    EXPECT_EQ(Message(), " Problems reading the Space Group symbol/number (c.lcf, line 2)");
    lines = Split("TITLE cut\nPhase_1\nCELL 5 5 5 90 90 90\nSPGR P 1\nPhase_2\nTITLE two\nSPGR P 1\n");
    Read_LCF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms, {.iphase = 2, .file_name = "p.lcf"});
    EXPECT_EQ(Message(), " Bad Cell Parameters... no CELL line in the phase starting at line 5 (p.lcf)");
    lines = Split("CELL 5 6 7 90 100 90\nSPGR Q 9 9\n");
    Read_LCF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms, {.file_name = "d.lcf"});
    EXPECT_TRUE(ERR_Files);
    EXPECT_NE(Message().find("[Q 9 9] (d.lcf, line 2)"), std::string::npos) << Message();
    lines = Split("TITLE no cell\nSPGR P 1\n");
    Read_LCF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms);
    EXPECT_EQ(Message(), " Bad Cell Parameters... no CELL line");
    lines = Split("CELL 5 6 -7 90 100 90\nSPGR P 1\n");
    Read_LCF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms, {.file_name = "e.lcf"});
    EXPECT_TRUE(ERR_Files);
    EXPECT_NE(Message().find("(e.lcf, line 1)"), std::string::npos) << Message();
}

TEST(LcfReader, SingleKeywordReaders) {
    auto lines = Split("! comment\nWAVE 1.5406 1.5444\nRNGSL 0.8\nTRANS 0 1 0 1 0 0 0 0 -1 0.5 0 0\n");
    float l1, l2, ratio, smin, smax;
    Read_LCF_Wave(lines, 1, 4, l1, l2, ratio);
    EXPECT_FLOAT_EQ(l1, 1.5406f);
    EXPECT_FLOAT_EQ(l2, 1.5444f);
    EXPECT_FLOAT_EQ(ratio, 0.5f);
    Read_LCF_Wave(lines, 3, 4, l1, l2, ratio);
    EXPECT_FLOAT_EQ(l1, 1.54056f);
    EXPECT_FLOAT_EQ(ratio, 0.0f);
    Read_LCF_Rngsl(lines, 1, 4, smin, smax);
    EXPECT_FLOAT_EQ(smin, 0.0f);
    EXPECT_FLOAT_EQ(smax, 0.8f);
    LTCX_Math::Mat3<float> m;
    LTCX_Math::Vec3<float> o;
    Read_LCF_Transf(lines, 1, 4, m, o);
    ASSERT_FALSE(ERR_Files) << Message();
    EXPECT_FLOAT_EQ(m[0][1], 1.0f);
    EXPECT_FLOAT_EQ(m[1][0], 1.0f);
    EXPECT_FLOAT_EQ(m[2][2], -1.0f);
    EXPECT_FLOAT_EQ(o[0], 0.5f);
    lines = Split("TRANS a,b,c;0,0,0\nSPACEG P 21/c\nCELL 1 2 3 90 90\n");
    Read_LCF_Transf(lines, 1, 3, m, o);
    ASSERT_FALSE(ERR_Files) << Message();
    EXPECT_FLOAT_EQ(m[0][0], 1.0f);
    EXPECT_FLOAT_EQ(m[0][1], 0.0f);
    std::string symbol;
    Read_LCF_Spg(lines, 1, 3, symbol);
    EXPECT_EQ(symbol, "P 21/c");
    std::array<float, 6> values;
    Read_LCF_Cell_Values(lines, 1, 3, values);
    EXPECT_TRUE(ERR_Files);
    Read_LCF_Cell_Keyword("CELL 1 2 3 90 90 120", values);
    EXPECT_FALSE(ERR_Files);
    EXPECT_FLOAT_EQ(values[5], 120.0f);
    Read_LCF_Cell_Keyword("SPGR 1 2 3 90 90 120", values);
    EXPECT_EQ(Message(), " Error reading the CELL keyword");

    lines = Split("ATOM A1 C 0.1 0.2 0.3\nU_IJ 0.01 0.01 0.01 0 0 0\nATOM B1 O 0.4 0.5 0.6\n");
    Atom_List_Type list;
    LTCX_Atom_Lists::Allocate_Atom_List(1, list);
    Read_LCF_Atoms(lines, 1, 3, list);
    EXPECT_TRUE(ERR_Files);  // two ATOM lines, room for one
    LTCX_Atom_Lists::Allocate_Atom_List(3, list);
    Read_LCF_Atoms(lines, 1, 3, list);
    ASSERT_FALSE(ERR_Files) << Message();
    EXPECT_EQ(list.N_Atoms, 2);
    EXPECT_EQ(list.Atom[0].Aniso_Kind, "u_ij");  // not converted: no cell here
    LTCX_Distances_Angles::Point_List_Type points;
    int status;
    LTCX_Distances_Angles::Allocate_Point_List(4, points, status);
    Read_LCF_Atom_Lines(lines, 1, 3, points);
    ASSERT_EQ(points.N_Points, 2);
    EXPECT_EQ(points.Label[1], "B1");
    EXPECT_FLOAT_EQ(points.X[1][2], 0.6f);
}

// ---- CIF -----------------------------------------------------------------------------

TEST(CifReader, FixturesGiveTheirCellGroupAndAtoms) {
    struct Case {
        const char* file;
        int block;
        float a, c, sigma_a;
        int multip, n_atoms;
        const char* label;  // an atom and what it must hold
        float x, occ;       // occ as stored: site occupancy x Mult / Multip
    };
    for (auto c : {Case{"nacl.cif", 1, 5.6402f, 5.6402f, 0.0001f, 192, 2, "Na1", 0.0f, 4.0f / 192},
                   Case{"corundum_h.cif", 1, 4.7602f, 12.9933f, 0.0004f, 36, 2, "Al1", 0.0f, 12.0f / 36},
                   Case{"corundum_colon_h.cif", 1, 4.7602f, 12.9933f, 0.0004f, 36, 2, "O1", 0.30624f, 0.5f},
                   Case{"rutile_aniso.cif", 1, 4.5937f, 2.9587f, 0.0001f, 16, 2, "O1", 0.30478f, 0.25f},
                   Case{"glycine.cif", 1, 5.1054f, 5.4645f, 0.0003f, 4, 10, "H4", -0.083f, 1.0f},
                   Case{"multiblock.cif", 1, 5.6402f, 5.6402f, 0.0001f, 192, 2, "Cl1", 0.5f, 4.0f / 192},
                   Case{"multiblock.cif", 2, 6.2917f, 6.2917f, 0.0002f, 192, 2, "K1", 0.0f, 0.5f * 4 / 192},
                   Case{"srtio3_unquoted.cif", 1, 3.9053f, 3.9053f, 0.0002f, 48, 3, "Ti1", 0.5f, 0.98f / 48},
                   Case{"p21c_operators.cif", 1, 7.123f, 11.789f, 0.002f, 4, 2, "O12", 0.5f, 0.5f}}) {
        SCOPED_TRACE(std::string(c.file) + " block " + std::to_string(c.block));
        const File_Lines_Type f = Fixture(c.file);
        Structure s;
        Read_CIF_Structure(f, s.cell, s.spg, s.atoms, {.iphase = c.block});
        ASSERT_FALSE(ERR_Files) << Message();
        EXPECT_FLOAT_EQ(s.cell.lengths[0], c.a);
        EXPECT_FLOAT_EQ(s.cell.lengths[2], c.c);
        EXPECT_FLOAT_EQ(s.cell.length_sigmas[0], c.sigma_a);
        EXPECT_EQ(s.spg.Multiplicity, c.multip);
        ASSERT_EQ(s.atoms.N_Atoms, c.n_atoms);
        const Atom_Type* atom = Find(s.atoms, c.label);
        ASSERT_NE(atom, nullptr);
        EXPECT_FLOAT_EQ(atom->X[0], c.x);
        EXPECT_NEAR(atom->Occ, c.occ, 1e-6);
    }
}

TEST(CifReader, KeepsOccupanciesOrderAndSigmas) {
    // Occupancies are the file's (no scaling by the largest), in the file's order.
    const auto lines = Split(
        "data_x\n_cell_length_a 5.4307(12)\n_cell_length_b 5.4307(12)\n_cell_length_c 5.4307(12)\n"
        "_symmetry_space_group_name_H-M 'P "
        "1'\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
        "_atom_site_fract_z\n_atom_site_occupancy\n_atom_site_type_symbol\n"
        "A 0.1 0.2 0.3 0.5 O2-\nB 0.4 0.5 0.6 1.0 Fe3+\nC 0.7 0.8 0.9 0.25(2) CA\n");
    Structure s;
    Read_CIF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms);
    ASSERT_FALSE(ERR_Files) << Message();
    EXPECT_FLOAT_EQ(s.cell.lengths[1], 5.4307f);
    EXPECT_FLOAT_EQ(s.cell.length_sigmas[1], 0.0012f);
    EXPECT_FLOAT_EQ(s.cell.angles[1], 90.0f);
    EXPECT_FLOAT_EQ(s.cell.angle_sigmas[1], 0.0f);
    ASSERT_EQ(s.atoms.N_Atoms, 3);
    EXPECT_EQ(s.atoms.Atom[0].Label, "A");
    EXPECT_FLOAT_EQ(s.atoms.Atom[0].Occ, 0.5f);
    EXPECT_FLOAT_EQ(s.atoms.Atom[2].Occ, 0.25f);
    EXPECT_FLOAT_EQ(s.atoms.Atom[2].Occ_Sigma, 0.02f);
    EXPECT_EQ(s.atoms.Atom[0].Chem_Symbol, "O");
    EXPECT_EQ(s.atoms.Atom[0].Scatt_Symbol, "O2-");
    EXPECT_EQ(s.atoms.Atom[1].Chem_Symbol, "Fe");
    EXPECT_EQ(s.atoms.Atom[2].Chem_Symbol, "Ca");
}

// Some programs write a screw axis with its subscript marked ("P2_1/c") and
// no operators: the same group as the plain symbol, by its number and
// multiplicity in the International Tables.
TEST(CifReader, ScrewAxesWithMarkedSubscriptsAreThePlainSymbols) {
    struct Case {
        const char* symbol;
        const char* cell;
        int number, multiplicity;
    };
    for (const Case& c : {Case{"P2_1/c", "7.1 9.2 6.3 90 101.5 90", 14, 4},
                          Case{"'P 2_1/c'", "7.1 9.2 6.3 90 101.5 90", 14, 4},
                          Case{"P6_3mc", "3.82 3.82 6.26 90 90 120", 186, 12},
                          Case{"I4_1/amd", "3.78 3.78 9.51 90 90 90", 141, 32},
                          Case{"P4_2/mnm", "4.59 4.59 2.96 90 90 90", 136, 16},
                          Case{"P2_12_12_1", "5.1 6.2 7.3 90 90 90", 19, 4}}) {
        SCOPED_TRACE(c.symbol);
        std::istringstream cell(c.cell);
        std::string a, b, cc, al, be, ga;
        cell >> a >> b >> cc >> al >> be >> ga;
        const auto lines = Split("data_x\n_cell_length_a " + a + "\n_cell_length_b " + b + "\n_cell_length_c " + cc +
                                 "\n_cell_angle_alpha " + al + "\n_cell_angle_beta " + be + "\n_cell_angle_gamma " + ga +
                                 "\n_symmetry_space_group_name_H-M " + c.symbol +
                                 "\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
                                 "_atom_site_fract_z\nO1 0.1 0.2 0.3\n");
        Structure s;
        Read_CIF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms);
        ASSERT_FALSE(ERR_Files) << Message();
        EXPECT_EQ(s.spg.IT_Number, c.number);
        EXPECT_EQ(s.spg.Multiplicity, c.multiplicity);
    }
}

// A site shared by two species, or by one species under two labels
// (magnetite's octahedral Fe2+ and Fe3+), and a site split between partial
// atoms read as structures; an atom written twice, on its own place or on a
// symmetry image of it, overfills its site and is refused at its line.
TEST(StructureReaders, SharedAndSplitSitesReadAndAtomsWrittenTwiceAreRefused) {
    const std::string magnetite =
        "data_m\n_cell_length_a 8.396\n_cell_length_b 8.396\n_cell_length_c 8.396\n_cell_angle_alpha 90\n"
        "_cell_angle_beta 90\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'F d -3 m:2'\n"
        "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
        "_atom_site_fract_z\n_atom_site_occupancy\n"
        "FeA Fe3+ 0.125 0.125 0.125 1\nO1 O2- 0.2549 0.2549 0.2549 1\n";
    const std::string mono =
        "data_s\n_cell_length_a 5.1\n_cell_length_b 6.2\n_cell_length_c 7.3\n_cell_angle_alpha 90\n"
        "_cell_angle_beta 101\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'P 1 21/c 1'\n"
        "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
        "_atom_site_fract_z\n_atom_site_occupancy\n";
    const std::string wide =
        "data_w\n_cell_length_a 900\n_cell_length_b 900\n_cell_length_c 900\n_cell_angle_alpha 90\n"
        "_cell_angle_beta 90\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'P 1'\n"
        "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
        "_atom_site_fract_z\n_atom_site_occupancy\n";
    struct Case {
        std::string text, refusal;  // refusal: "" when the file reads
        int atoms;
    };
    const Case cases[] = {
        // The octahedral site of magnetite, half Fe2+ and half Fe3+, under
        // ionic symbols and under the element's symbol alike.
        {magnetite + "FeB2 Fe2+ 0.5 0.5 0.5 0.5\nFeB3 Fe3+ 0.5 0.5 0.5 0.5\n", "", 4},
        {magnetite + "FeB2 Fe 0.5 0.5 0.5 0.5\nFeB3 Fe 0.5 0.5 0.5 0.5\n", "", 4},
        // A site shared by two species, each whole.
        {magnetite + "FeB Fe 0.5 0.5 0.5 1\nMgB Mg 0.5 0.5 0.5 1\n", "", 4},
        // Split sites: at x and x + 0.01, half each on a symmetry image of one
        // place, and 0.6 and 0.4 on one place.
        {mono + "S1 S 0.2 0.3 0.4 0.5\nS2 S 0.21 0.3 0.4 0.5\n", "", 2},
        {mono + "S1 S 0.2 0.3 0.4 0.5\nS2 S -0.2 0.8 0.1 0.5\n", "", 2},
        {mono + "S1 S 0.2 0.3 0.4 0.6\nS2 S 0.2 0.3 0.4 0.4\n", "", 2},
        // Written twice: the same place, or the image (-x, y+1/2, -z+1/2) of it.
        {magnetite + "FeB Fe 0.5 0.5 0.5 1\nFeC Fe 0.5 0.5 0.5 1\n",
         "The atom FeC stands on the place of atom FeB of the same species (line 18)", 0},
        {mono + "S1 S 0.2 0.3 0.4 1\nS2 S -0.2 0.8 0.1 1\n",
         "The atom S2 stands on the place of atom S1 of the same species (line 16)", 0},
        // Two atoms in a cell of 900 A (a grid of far fewer boxes than the
        // cell's angstroms): 0.008 A apart across the cell's edge, and
        // 0.02 A apart.
        {wide + "C1 C 0.999995 0.5 0.5 1\nC2 C 0.000004 0.5 0.5 1\n",
         "The atom C2 stands on the place of atom C1 of the same species (line 16)", 0},
        {wide + "C1 C 0.999995 0.5 0.5 1\nC2 C 0.000017 0.5 0.5 1\n", "", 2},
    };
    for (const Case& c : cases) {
        File_Lines_Type file;
        Get_Text_Lines(c.text, file, "site.cif");
        Structure s;
        Init_Err_Files();
        Read_CIF_Structure(file, s.cell, s.spg, s.atoms);
        if (c.refusal.empty()) {
            EXPECT_FALSE(ERR_Files) << c.text << Message();
            EXPECT_EQ(s.atoms.N_Atoms, c.atoms) << c.text;
            continue;
        }
        EXPECT_TRUE(ERR_Files) << c.text;
        EXPECT_NE(Message().find(c.refusal), std::string::npos) << Message();
        EXPECT_NE(Message().find("site.cif, line " + std::to_string(file.nlines)), std::string::npos) << Message();
    }
    // The same in the LCF's units (of the general position): Mg and Al share
    // the tetrahedral site of spinel, 8 of 192 positions, half each; a second
    // whole Mg on it is refused.
    const std::string spinel = "TITLE spinel\nCELL 8.083 8.083 8.083 90 90 90\nSPGR F d -3 m:2\n"
                               "ATOM O1 O 0.2624 0.2624 0.2624 0.45 0.166667\n";
    const auto refuses = [](const std::string& text) {
        File_Lines_Type file;
        Get_Text_Lines(text, file, "site.lcf");
        Structure s;
        Init_Err_Files();
        Read_LCF_Structure(file, s.cell, s.spg, s.atoms);
        return bool(ERR_Files);
    };
    for (const auto& [atoms, refused] :
         {std::pair<std::string, bool>{"ATOM Mg1 Mg 0.125 0.125 0.125 0.4 0.020833\n"
                                       "ATOM Al1 Al 0.125 0.125 0.125 0.4 0.020833\n", false},
          {"ATOM Mg1 Mg 0.125 0.125 0.125 0.4 0.020833\nATOM Mg2 Mg 0.125 0.125 0.125 0.4 0.020833\n", false},
          {"ATOM Mg1 Mg 0.125 0.125 0.125 0.4 0.041667\nATOM Mg2 Mg 0.875 0.875 0.875 0.4 0.041667\n", true}}) {
        EXPECT_EQ(refuses(spinel + atoms), refused) << atoms << Message();
        if (refused) {
            EXPECT_NE(Message().find("(site.lcf, line 6)"), std::string::npos) << Message();
        }
    }
    // Occupancies relative to the fullest site, in proportion to the site
    // multiplicities (Pairwell's jobs: rutile's Ti 1, O 2): O split in two
    // halves of its site reads; O written twice is refused.
    const std::string rutile = "TITLE rutile\nCELL 4.612 4.612 2.97 90 90 90\nSPGR P 42/m n m\n"
                               "ATOM Ti Ti 0 0 0 0.4 1.0\n";
    for (const auto& [atoms, refused] :
         {std::pair<std::string, bool>{"ATOM O1 O 0.30478 0.30478 0 0.6 1.0\nATOM O2 O 0.30478 0.30478 0 0.6 1.0\n",
                                       false},
          {"ATOM O1 O 0.30478 0.30478 0 0.6 2.0\nATOM O2 O 0.30478 0.30478 0 0.6 2.0\n", true}}) {
        EXPECT_EQ(refuses(rutile + atoms), refused) << atoms << Message();
    }
}

// An atom given only by its tensor (no U_iso_or_equiv column, or ? or . in
// it) gets U_eq, a third of the Cartesian trace, and keeps B 0 beside its
// betas (they carry the displacement). On monoclinic axes (alpha = gamma = 90) the
// third of the Cartesian trace is
// U_eq = (U22 + (U11 + U33 + 2 U13 cos beta) / sin^2 beta) / 3.
TEST(CifReader, TensorOnlyAtomsGetTheirEquivalentU) {
    const double u11 = 0.012, u22 = 0.018, u33 = 0.024, u13 = 0.006, beta = 105.0;
    const double cb = std::cos(beta * M_PI / 180.0), sb = std::sin(beta * M_PI / 180.0);
    const double ueq_mono = (u22 + (u11 + u33 + 2.0 * u13 * cb) / (sb * sb)) / 3.0;
    const double b8 = 8.0 * M_PI * M_PI;
    const std::string head = "data_t\n_cell_length_a 5.1\n_cell_length_b 6.2\n_cell_length_c 7.3\n"
                             "_cell_angle_alpha 90\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'P 1'\n";
    const std::string u_rows = "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n"
                               "_atom_site_aniso_U_33\n_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n"
                               "_atom_site_aniso_U_23\nO1 0.012 0.018 0.024 0 0.006 0\n";
    const std::string b_rows = "loop_\n_atom_site_aniso_label\n_atom_site_aniso_B_11\n_atom_site_aniso_B_22\n"
                               "_atom_site_aniso_B_33\n_atom_site_aniso_B_12\n_atom_site_aniso_B_13\n"
                               "_atom_site_aniso_B_23\nO1 0.4 0.5 0.9 0.1 0 0\n";
    const std::string no_u = "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                             "O1 0.1 0.2 0.3\n";
    const auto with_u = [](const std::string& u) {
        return "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
               "_atom_site_U_iso_or_equiv\n_atom_site_adp_type\nO1 0.1 0.2 0.3 " + u + " Uani\n";
    };
    struct Case {
        const char* what;
        std::string text;
        double biso, tensor_b;  // 8 pi^2 times U_eq as read, and of the tensor
    };
    const Case cases[] = {
        {"U tensor, no U column, beta 105", head + "_cell_angle_beta 105\n" + no_u + u_rows, b8 * ueq_mono,
         b8 * ueq_mono},
        {"U tensor, U given as ?", head + "_cell_angle_beta 105\n" + with_u("?") + u_rows, b8 * ueq_mono,
         b8 * ueq_mono},
        {"U tensor, U given as .", head + "_cell_angle_beta 105\n" + u_rows + with_u("."), b8 * ueq_mono,
         b8 * ueq_mono},
        // Orthogonal axes: B_eq is the mean of the diagonal.
        {"B tensor, no U column", head + "_cell_angle_beta 90\n" + no_u + b_rows, (0.4 + 0.5 + 0.9) / 3.0,
         (0.4 + 0.5 + 0.9) / 3.0},
        {"U tensor, U given", head + "_cell_angle_beta 105\n" + with_u("0.0170") + u_rows, b8 * 0.0170,
         b8 * ueq_mono},
    };
    for (const Case& c : cases) {
        File_Lines_Type file;
        Get_Text_Lines(c.text, file, "t.cif");
        Structure s;
        Init_Err_Files();
        Read_CIF_Structure(file, s.cell, s.spg, s.atoms);
        ASSERT_FALSE(ERR_Files) << c.what << ": " << Message();
        const Atom_Type* o = Find(s.atoms, "O1");
        ASSERT_NE(o, nullptr) << c.what;
        EXPECT_EQ(o->Thermal_Kind, "aniso") << c.what;
        EXPECT_FLOAT_EQ(o->Biso, 0.0f) << c.what;
        EXPECT_NEAR(o->Uequiv, c.biso / b8, 2e-5 * c.biso / b8) << c.what;
        // The betas give back the same U_eq.
        EXPECT_NEAR(LTCX_Crystal_Metrics::U_Equiv(s.cell, LTCX_Crystal_Metrics::Convert_Betas_U(o->Aniso, s.cell)),
                    c.tensor_b / b8, 2e-5 * c.tensor_b / b8)
            << c.what;
    }
}

TEST(CifReader, AnisotropicAtomsComeBackAsBetas) {
    const File_Lines_Type f = Fixture("rutile_aniso.cif");
    Structure s;
    Read_CIF_Structure(f, s.cell, s.spg, s.atoms);
    ASSERT_FALSE(ERR_Files) << Message();
    const Atom_Type* ti = Find(s.atoms, "Ti1");
    ASSERT_NE(ti, nullptr);
    EXPECT_EQ(ti->Thermal_Kind, "aniso");
    EXPECT_EQ(ti->Aniso_Kind, "beta");
    // The tensor carries the displacement; the file's U_iso_or_equiv stands.
    EXPECT_FLOAT_EQ(ti->Biso, 0.0f);
    EXPECT_FLOAT_EQ(ti->Uequiv, 0.0058f);
    const double a = 4.5937, c = 2.9587;
    EXPECT_NEAR(ti->Aniso[0], 0.0066 * Beta_Factor(a, a), 1e-8);
    EXPECT_NEAR(ti->Aniso[2], 0.0043 * Beta_Factor(c, c), 1e-8);
    EXPECT_NEAR(ti->Aniso[3], 0.0003 * Beta_Factor(a, a), 1e-9);
    EXPECT_NEAR(ti->Aniso_Sigma[3], 0.0001 * Beta_Factor(a, a), 1e-9);
}

// A list that held another structure (anisotropic atoms, more of them)
// takes a new file's atoms as a list made new for it does: nothing of the
// earlier records stays behind.
TEST(CifReader, AListReadAgainHoldsOnlyTheNewAtoms) {
    Structure kept;
    Read_CIF_Structure(Fixture("paracetamol_hydrate.cif"), kept.cell, kept.spg, kept.atoms);
    ASSERT_FALSE(ERR_Files) << Message();
    ASSERT_GT(kept.atoms.N_Atoms, 2);
    ASSERT_EQ(kept.atoms.Atom[0].Thermal_Kind, "aniso");
    const File_Lines_Type nacl = Fixture("nacl.cif");
    Structure fresh;
    Read_CIF_Structure(nacl, kept.cell, kept.spg, kept.atoms);
    Read_CIF_Structure(nacl, fresh.cell, fresh.spg, fresh.atoms);
    ASSERT_FALSE(ERR_Files) << Message();
    ASSERT_EQ(kept.atoms.N_Atoms, fresh.atoms.N_Atoms);
    ASSERT_EQ(kept.atoms.Atom.size(), fresh.atoms.Atom.size());
    for (std::size_t k = 0; k < fresh.atoms.Atom.size(); ++k) {
        const Atom_Type &a = kept.atoms.Atom[k], &b = fresh.atoms.Atom[k];
        EXPECT_EQ(a.Label, b.Label);
        EXPECT_EQ(a.Thermal_Kind, b.Thermal_Kind);
        EXPECT_EQ(a.Aniso_Kind, b.Aniso_Kind);
        EXPECT_EQ(a.Aniso, b.Aniso);
        EXPECT_EQ(a.Mult, b.Mult);
        EXPECT_EQ(a.Occ, b.Occ);
        EXPECT_EQ(a.Biso, b.Biso);
        EXPECT_EQ(a.Wyckoff, b.Wyckoff);
    }
}

TEST(CifReader, HermannMauguinEndings) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (auto c : {Case{"R -3 m H", "R -3 m"}, Case{"R -3 m :H", "R -3 m"}, Case{"R 3 R", "R 3 :R"},
                   Case{"R 3 :R", "R 3 :R"}, Case{"P n -3 n S", "P n -3 n"},
                   Case{"F d -3 m S1", "F d -3 m :1"}, Case{"P 21/c", "P 21/c"}, Case{"R -3 c :S", "R -3 c"},
                   Case{"P 4/n Z", "P 4/n"}, Case{"F d -3 m :2", "F d -3 m :2"}})
        EXPECT_EQ(Normalise_CIF_HM(c.in), c.out) << c.in;
}

TEST(CifReader, GroupSourcesAndTheirFailures) {
    const std::string cell =
        "data_g\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n_cell_angle_beta 100\n"
        "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nFe1 0.1 0.2 "
        "0.3\n";
    struct Case {
        std::string extra;
        int multip;
        const char* message;
        std::string head = "";  // another cell
    };
    const std::string rh =
        "data_g\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n_cell_angle_alpha 80\n_cell_angle_beta 80\n"
        "_cell_angle_gamma 80\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
        "Fe1 0.1 0.2 0.3\n";
    const std::string hex =
        "data_g\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 7\n_cell_angle_gamma 120\n"
        "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nFe1 0.1 0.2 0.3\n";
    for (const auto& c :
         {Case{"_symmetry_space_group_name_Hall\n '-P 2ybc'\n", 4, ""},
          Case{"_symmetry_space_group_name_H-M 'R 3 R'\n", 3, "", rh},  // rhombohedral axes: no centring
          Case{"_symmetry_space_group_name_H-M P 21/c\n", 4, ""},       // unquoted, with blanks
          Case{"_symmetry_space_group_name_H-M 'R 3 H'\n", 9, "", hex},
          // A cell the group does not allow is refused, not changed.
          Case{"_symmetry_space_group_name_H-M 'R 3 H'\n", 0,
               " The cell 5.0000 6.0000 7.0000 90.000 100.000 90.000 is not a cell of the group R 3 (Trigonal): its "
               "operators do not keep the cell's metric (g.cif, line 2)"},
          Case{"_symmetry_space_group_name_Hall ?\n_symmetry_equiv_pos_as_xyz 'x,y,z'\n", 1, ""},
          Case{"_symmetry_space_group_name_H-M 'Q 9'\n_space_group_symop_operation_xyz -x,-y,-z\n", 2, ""},
          Case{"_symmetry_space_group_name_H-M 'Q 9'\n", 0, "(g.cif, line 12)"},
          Case{"_journal_year 2001\n", 0,
               " => No Space Group/No Symmetry information in this file: no symbol and no operators in data "
               "block g starting at line 1 (g.cif)"}}) {
        const auto lines = Split((c.head.empty() ? cell : c.head) + c.extra);
        Structure s;
        Read_CIF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms, {.file_name = "g.cif"});
        if (c.multip > 0) {
            EXPECT_FALSE(ERR_Files) << c.extra << Message();
            EXPECT_EQ(s.spg.Multiplicity, c.multip) << c.extra;
        } else {
            EXPECT_TRUE(ERR_Files) << c.extra;
            EXPECT_NE(Message().find(c.message), std::string::npos) << Message();
        }
    }
}

TEST(CifReader, BadBlocksAreReported) {
    struct Case {
        std::string text;
        int block;
        const char* message;
    };
    const std::string atoms =
        "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
    for (const auto& c :
         {Case{"data_a\n_cell_angle_beta 90\n_symmetry_space_group_name_H-M 'P 1'\n" + atoms + "A 0 0 0\n", 1,
               " => No _cell_length_a or _cell.length_a in data block a starting at line 1 (f.cif)"},
          // A later block is named with its own first line, not the file's.
          Case{"data_a\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n" + atoms + "A 0 0 0\n" +
                   "data_b\n_cell.length_a 5\n_cell.length_c 5\n" + atoms + "A 0 0 0\n",
               2, " => No _cell_length_b or _cell.length_b in data block b starting at line 11 (f.cif)"},
          Case{"data_a\n_cell_length_a 5\n_cell_length_b ?\n_cell_length_c 5\n", 1,
               " => Unreadable cell length _cell_length_b (f.cif, line 3)"},
          Case{"data_a\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n", 1,
               " Error reading atoms: no _atom_site_label loop (or _atom_site.label) in data block a "
               "starting at line 1 (f.cif)"},
          Case{"data_a\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n" + atoms + "Al ? 0 0\n", 1,
               " Error reading atoms: coordinate '?' of atom Al (f.cif, line 10)"},
          Case{"data_a\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\nloop_\n_atom_site_label\nA\n",
               1, " Error reading atoms: the atom loop lacks _atom_site_fract_x, _y or _z (f.cif, line 5)"},
          Case{"data_a\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n" + atoms + "A 0 0\n", 1,
               " CIF syntax error: loop of 4 data names holds 3 values, not whole rows (f.cif, line 5)"},
          Case{"data_a\n_publ_section_title\n;\nno end\n", 1,
               " CIF syntax error: text field opened by ';' is never closed (f.cif, line 3)"},
          Case{"data_a\n_chemical_name_common 'open\n", 1,
               " CIF syntax error: quoted value opened by ' is not closed on its line (f.cif, line 2)"},
          Case{"data_a\n_cell_length_a\n_cell_length_b 5\n", 1,
               " CIF syntax error: data name _cell_length_a has no value (f.cif, line 2)"},
          Case{"data_a\n_cell_length_a 5\n", 2, " => Data block 2 asked for, but the file holds 1 (f.cif)"},
          // A file cut after the atom loop's names, a name given twice, a second atom loop.
          Case{"data_a\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n_symmetry_space_group_name_H-M 'P 1'\n" +
                   atoms,
               1, " Error reading atoms: the atom loop holds no atom (f.cif, line 6)"},
          Case{"data_a\n_cell_length_a 3.0\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n" + atoms +
                   "A 0 0 0\n",
               1,
               " CIF syntax error: data name _cell_length_a given twice in one data block (first at line 2) (f.cif, "
               "line 3)"},
          Case{"data_a\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n" + atoms + "A 0 0 0\n" + atoms +
                   "B 0 0 0\n",
               1,
               " CIF syntax error: data name _atom_site_label given twice in one data block (first at line 6) (f.cif, "
               "line 12)"},
          Case{"data_a\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n_cell_angle_beta 90 91\n", 1,
               " => Unreadable cell angle _cell_angle_beta (f.cif, line 5)"}}) {
        const auto lines = Split(c.text);
        Structure s;
        Read_CIF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms, {.iphase = c.block, .file_name = "f.cif"});
        EXPECT_TRUE(ERR_Files) << c.text;
        EXPECT_EQ(Message(), c.message);
        EXPECT_EQ(s.atoms.N_Atoms, 0);
    }
}

// A word that is no number a structure file writes (hexadecimal, inf, a
// lone sign, a decimal comma, ...) where a cell edge or a coordinate
// stands: the CIF and LCF readers refuse it at its line.
TEST(StructureReaders, WordsOfNoNumberAreRefusedAtTheirLine) {
    const std::string atoms =
        "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
    for (const auto& w : LTCX_Testing::Damaged_Number_Words) {
        SCOPED_TRACE(w.name);
        const std::string word(w.word);
        struct Case {
            std::string text, file, place;
            bool cif;
        };
        for (const Case& c :
             {Case{"data_a\n_cell_length_a 5\n_cell_length_b " + word + "\n_cell_length_c 5\n" + atoms + "A 0 0 0\n",
                   "f.cif", "(f.cif, line 3)", true},
              Case{"data_a\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n"
                   "_symmetry_space_group_name_H-M 'P 1'\n" + atoms + "A 0 " + word + " 0\n",
                   "f.cif", "(f.cif, line 11)", true},
              Case{"CELL 4 " + word + " 4 90 90 90\nSPGR P 1\nATOM A1 C 0 0 0\n", "b.lcf", "(b.lcf, line 1)", false},
              Case{"CELL 4 4 4 90 90 90\nSPGR P 1\nATOM A1 C 0 0 0\nATOM A2 C 0.5 " + word + " 0.1\n", "b.lcf",
                   "(b.lcf, line 4)", false}}) {
            const auto lines = Split(c.text);
            Structure s;
            if (c.cif)
                Read_CIF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms, {.file_name = c.file});
            else
                Read_LCF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms, {.file_name = c.file});
            EXPECT_TRUE(ERR_Files) << c.text;
            EXPECT_NE(Message().find(c.place), std::string::npos) << c.text << "\n" << Message();
        }
    }
}

TEST(CifReader, FileWithoutDataLineIsOneBlock) {
    const auto lines = Split(
        "_cell_length_a 4\n_cell_length_b 4\n_cell_length_c 4\n_space_group_name_H-M_alt 'P 1'\nloop_\n"
        "_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nC 0 0 0\n");
    Structure s;
    Read_CIF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms);
    ASSERT_FALSE(ERR_Files) << Message();
    EXPECT_EQ(s.spg.Multiplicity, 1);
    EXPECT_EQ(s.atoms.N_Atoms, 1);
}

// Without type symbols the element is the longest leading letters of the
// label that name one (water and amine hydrogens, lower-case suffixes);
// a label that begins with no element is refused at its line.
TEST(CifReader, ElementsFromLabelsWithoutTypeSymbols) {
    const std::string head =
        "data_a\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n_cell_angle_beta 100\n"
        "_symmetry_space_group_name_H-M 'P 1 21/c 1'\nloop_\n_atom_site_label\n_atom_site_fract_x\n"
        "_atom_site_fract_y\n_atom_site_fract_z\n";
    const std::pair<const char*, const char*> labels[] = {
        {"OW1", "O"}, {"HN1", "H"}, {"Ca1", "Ca"}, {"Ob1", "O"},  {"Oll", "O"}, {"HA", "H"},
        {"CL2", "Cl"}, {"C12", "C"}, {"Si", "Si"}, {"HO1", "Ho"}, {"D3", "D"}, {"Nb_2", "Nb"}};
    std::string text = head;
    double x = 0.0;
    for (const auto& [label, element] : labels) text += std::string(label) + " " + std::to_string(x += 0.07) + " 0.2 0.3\n";
    auto lines = Split(text);
    Structure s;
    Read_CIF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms);
    ASSERT_FALSE(ERR_Files) << Message();
    ASSERT_EQ(s.atoms.N_Atoms, int(std::size(labels)));
    for (std::size_t k = 0; k < std::size(labels); ++k)
        EXPECT_EQ(s.atoms.Atom[k].Chem_Symbol, labels[k].second) << labels[k].first;

    // A type symbol that names no element (Open Babel writes "*" for an atom
    // it found none for) leaves the label to say it, as the element and as
    // the scattering type.
    for (const char* type : {"Q", "*"}) {
        lines = Split(head.substr(0, head.size() - 1) + "\n_atom_site_type_symbol\nOW1 0 0 0 " + type + "\n");
        Read_CIF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms);
        ASSERT_FALSE(ERR_Files) << Message();
        EXPECT_EQ(s.atoms.Atom[0].Chem_Symbol, "O") << type;
        EXPECT_EQ(s.atoms.Atom[0].Scatt_Symbol, "O") << type;
    }

    lines = Split(head + "Ca1 0 0 0\nQ1 0.5 0.5 0.5\n");
    Read_CIF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms, {.file_name = "w.cif"});
    EXPECT_TRUE(ERR_Files);
    EXPECT_EQ(Message(), " Error reading atoms: neither the label Q1 (and no _atom_site_type_symbol) begins with a "
                         "chemical element (w.cif, line 13)");

    // A label that runs on in small letters past its element names the atom
    // by a convention of its own: against a formula that lacks the element it
    // would give, a water label ("Wat") is the water's oxygen where the
    // formula holds O, and any other reading is refused at the atom.
    struct Formula_Case {
        const char* formula;
        const char* row;
        const char* element;  // nullptr: refused
    };
    for (const Formula_Case& c : {Formula_Case{"'Fe O2.25 Cl.5 H2.75'", "Wat 0.1 0.1 0.5", "O"},
                                  Formula_Case{"'(O H2)'", "Wat1 0.1 0.1 0.5", "O"},
                                  Formula_Case{"'Ca O H2'", "WAT2 0.1 0.1 0.5", "W"},   // no small letter
                                  Formula_Case{"'Fe Cl3'", "Wat 0.1 0.1 0.5", nullptr},  // no oxygen either
                                  Formula_Case{"'Ca Cl2'", "Wox1 0.1 0.1 0.5", nullptr}, // no water mark
                                  Formula_Case{"'W O3'", "Wat 0.1 0.1 0.5", "W"},       // the formula holds W
                                  Formula_Case{"?", "Wat 0.1 0.1 0.5", "W"},            // nothing to go against
                                  Formula_Case{"'Al Si2 O6 H'", "Ob1 0.1 0.1 0.5", "O"},
                                  Formula_Case{"'Ca O'", "OW1 0.1 0.1 0.5", "O"},       // OW: no small letter
                                  Formula_Case{"'Ca O'", "W1 0.1 0.1 0.5", "W"}}) {     // W1 is tungsten
        lines = Split("data_a\n_chemical_formula_sum " + std::string(c.formula) + "\n" + head.substr(7) + "Ca1 0 0 0\n" +
                      c.row + "\n");
        Read_CIF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms, {.file_name = "w.cif"});
        if (c.element) {
            ASSERT_FALSE(ERR_Files) << c.row << ": " << Message();
            EXPECT_EQ(s.atoms.Atom[1].Chem_Symbol, c.element) << c.row;
            EXPECT_EQ(s.atoms.Atom[1].Scatt_Symbol, c.element) << c.row;
        } else {
            EXPECT_TRUE(ERR_Files) << c.row;
            const std::string label = std::string(c.row).substr(0, std::string(c.row).find(' '));
            EXPECT_EQ(Message(), " Error reading atoms: the label " + label +
                                     " (and no _atom_site_type_symbol) reads as W, which the formula '" +
                                     std::string(c.formula).substr(1, std::string(c.formula).size() - 2) +
                                     "' does not hold: the atom's _atom_site_type_symbol names its element (w.cif, "
                                     "line 14)");
        }
    }
    // A type symbol says what the label does not.
    lines = Split("data_a\n_chemical_formula_sum 'Fe O H'\n" + head.substr(7, head.size() - 8) +
                  "\n_atom_site_type_symbol\nWat 0.1 0.1 0.5 O\n");
    Read_CIF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms);
    ASSERT_FALSE(ERR_Files) << Message();
    EXPECT_EQ(s.atoms.Atom[0].Chem_Symbol, "O");
}

TEST(CifReader, ManyBlocksAndNamesInAnyCase) {
    std::string text;
    for (int k = 1; k <= 300; ++k)
        text += "data_b" + std::to_string(k) + "\n_CELL_LENGTH_A " + std::to_string(k) +
                "\n_Cell_Length_B 3\n"
                "_cell_length_c 3\n_symmetry_space_group_name_H-M "
                "P1\nloop_\n_ATOM_SITE_LABEL\n_atom_site_fract_x\n"
                "_atom_site_fract_y\n_ATOM_site_fract_z\nFe 0.1 0.2\n  0.3\n";
    const auto lines = Split(text);
    Structure s;
    Read_CIF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms, {.iphase = 299});
    ASSERT_FALSE(ERR_Files) << Message();
    EXPECT_FLOAT_EQ(s.cell.lengths[0], 299.0f);
    ASSERT_EQ(s.atoms.N_Atoms, 1);
    EXPECT_FLOAT_EQ(s.atoms.Atom[0].X[2], 0.3f);
}

// The dotted names of the newer dictionaries (what cctbx and others write:
// _cell.length_a, _atom_site.fract_x, _space_group_symop.operation_xyz)
// give what their CIF 1.1 spellings give, structure and single items alike.
TEST(CifReader, DottedNamesReadAsTheirUnderscoreSpellings) {
    // The category of each name ends at the dot.
    static const std::pair<std::string_view, std::string_view> Dotted[] = {
        {"_atom_site_aniso_", "_atom_site_aniso."},
        {"_atom_site_", "_atom_site."},
        {"_cell_", "_cell."},
        {"_space_group_symop_", "_space_group_symop."},
        {"_space_group_", "_space_group."},
        {"_symmetry_", "_symmetry."},
        {"_chemical_name_", "_chemical_name."},
        {"_chemical_formula_", "_chemical_formula."},
        {"_publ_section_", "_publ_section."},
        {"_diffrn_ambient_", "_diffrn.ambient_"},
        {"_diffrn_radiation_wavelength", "_diffrn_radiation_wavelength.value"}};
    auto dotted = [](const File_Lines_Type& f) {
        std::vector<std::string> out;
        for (int i = 0; i < f.nlines; ++i) {
            std::string line = f.line[std::size_t(i)];
            for (const auto& [from, to] : Dotted)
                if (LTCX_Formats_Text::Starts_No_Case(line, from)) {
                    line = std::string(to) + line.substr(from.size());
                    break;
                }
            out.push_back(line);
        }
        return out;
    };
    for (const char* name : {"rutile_aniso.cif", "p21c_operators.cif", "nacl.cif"}) {
        const File_Lines_Type f = Fixture(name);
        const std::vector<std::string> d = dotted(f);
        ASSERT_NE(d, std::vector<std::string>(f.line.begin(), f.line.begin() + f.nlines)) << name;
        Structure a, b;
        Read_CIF_Structure(f, a.cell, a.spg, a.atoms);
        ASSERT_FALSE(ERR_Files) << name << Message();
        Read_CIF_Structure(d, int(d.size()), b.cell, b.spg, b.atoms, {.file_name = name});
        ASSERT_FALSE(ERR_Files) << name << Message();
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(a.cell.lengths[k], b.cell.lengths[k]) << name;
            EXPECT_EQ(a.cell.angles[k], b.cell.angles[k]) << name;
        }
        EXPECT_EQ(a.spg.Multiplicity, b.spg.Multiplicity) << name;
        EXPECT_EQ(a.spg.Hall_Symbol, b.spg.Hall_Symbol) << name;
        ASSERT_EQ(a.atoms.N_Atoms, b.atoms.N_Atoms) << name;
        for (int i = 0; i < a.atoms.N_Atoms; ++i) {
            const Atom_Type &x = a.atoms.Atom[std::size_t(i)], &y = b.atoms.Atom[std::size_t(i)];
            EXPECT_EQ(x.Label, y.Label);
            EXPECT_EQ(x.Scatt_Symbol, y.Scatt_Symbol);
            EXPECT_EQ(x.X, y.X) << x.Label;
            EXPECT_EQ(x.Occ, y.Occ) << x.Label;
            EXPECT_EQ(x.Biso, y.Biso) << x.Label;
            EXPECT_EQ(x.Thermal_Kind, y.Thermal_Kind) << x.Label;
            EXPECT_EQ(x.Aniso, y.Aniso) << x.Label;
        }
    }
    // The items of nacl.cif (their values are in ValuesAndDefaults) from the dotted names.
    const std::vector<std::string> d = dotted(Fixture("nacl.cif"));
    const int n = int(d.size());
    int start = 1;
    std::array<float, 6> par;
    Read_CIF_Cell(d, start, n, par);
    EXPECT_FLOAT_EQ(par[0], 5.6402f);
    std::string text;
    start = 1;
    Read_CIF_ChemName(d, start, n, text);
    EXPECT_EQ(text, "Sodium chloride");
    start = 1;
    Read_CIF_Title(d, start, n, text);
    EXPECT_EQ(text, "Rock salt at room temperature");
    float value, sigma;
    start = 1;
    Read_CIF_Temperature(d, start, n, value, sigma);
    EXPECT_FLOAT_EQ(value, 295.0f);
    start = 1;
    Read_CIF_Wavelength(d, start, n, value);
    EXPECT_FLOAT_EQ(value, 1.54056f);
    int z;
    start = 1;
    Read_CIF_Z(d, start, n, z);
    EXPECT_EQ(z, 4);
    int n_elements;
    std::vector<std::string> elements;
    start = 1;
    Read_CIF_Formula(d, start, n, n_elements, elements);
    EXPECT_EQ(elements, (std::vector<std::string>{"Cl", "Na"}));

    // Atoms looked for in a range without an atom loop: the range is named, not its first line.
    const auto lines = Split("data_a\n_cell_length_a 5\n_cell_length_b 5\n");
    int n_atoms;
    Atom_List_Type atoms;
    for (const auto& [from, message] :
         {std::pair{1, " Error reading atoms: no _atom_site_label loop (or _atom_site.label) (g.cif)"},
          std::pair{2, " Error reading atoms: no _atom_site_label loop (or _atom_site.label) from line 2 on (g.cif)"}}) {
        start = from;
        Read_CIF_Atoms(lines, start, 3, n_atoms, atoms, "g.cif");
        EXPECT_EQ(Message(), message);
    }
}

TEST(CifItemReaders, ValuesAndDefaults) {
    const File_Lines_Type f = Fixture("nacl.cif");
    const int n = f.nlines;
    int start = 1;
    std::array<float, 6> par, sig;
    const auto empty = Split("data_e\n_journal_year 1999\n");
    Read_CIF_Cell(empty, start, 2, par, &sig);
    EXPECT_FLOAT_EQ(par[0], 1.0f);
    EXPECT_FLOAT_EQ(par[4], 90.0f);
    EXPECT_FLOAT_EQ(sig[0], 0.0f);
    const auto seven = Split("_cell_length_b 7.1(3)\n");
    start = 1;
    Read_CIF_Cell(seven, start, 1, par, &sig);
    EXPECT_FLOAT_EQ(par[1], 7.1f);
    EXPECT_FLOAT_EQ(sig[1], 0.3f);
    const auto two = Split("_cell_length_a 5.43 5.44\n");  // two numbers are no value
    start = 1;
    Read_CIF_Cell(two, start, 1, par, &sig);
    EXPECT_FLOAT_EQ(par[0], 1.0f);
    start = 1;
    std::string text;
    Read_CIF_ChemName(f.line, start, n, text);
    EXPECT_EQ(text, "Sodium chloride");
    start = 1;
    Read_CIF_Title(f.line, start, n, text);
    EXPECT_EQ(text, "Rock salt at room temperature");
    start = 1;
    float value, sigma;
    Read_CIF_Pressure(f.line, start, n, value, sigma);
    EXPECT_FLOAT_EQ(value, 1.0e-4f);
    EXPECT_FLOAT_EQ(sigma, 5.0e-6f);
    start = 1;
    Read_CIF_Temperature(f.line, start, n, value, sigma);
    EXPECT_FLOAT_EQ(value, 295.0f);
    EXPECT_FLOAT_EQ(sigma, 2.0f);
    start = 1;
    Read_CIF_Wavelength(f.line, start, n, value);
    EXPECT_FLOAT_EQ(value, 1.54056f);
    int z;
    start = 1;
    Read_CIF_Z(f.line, start, n, z);
    EXPECT_EQ(z, 4);
    // A Z beyond any int is no Z, as a word is not (never a wrapped count).
    for (const char* text : {"_cell_formula_units_z 1e30\n", "_cell_formula_units_z -3e9\n", "_cell_formula_units_z four\n"}) {
        start = 1;
        Read_CIF_Z(Split(text), start, 1, z);
        EXPECT_EQ(z, 0) << text;
    }
    start = 1;
    Read_CIF_Pressure(empty, start, 2, value, sigma);
    EXPECT_FLOAT_EQ(value, 0.0f);
    EXPECT_FLOAT_EQ(sigma, 1.0e-5f);
    Read_CIF_Temperature(empty, start, 2, value, sigma);
    EXPECT_FLOAT_EQ(value, 298.0f);
    EXPECT_FLOAT_EQ(sigma, 1.0f);
    Read_CIF_Wavelength(empty, start, 2, value);
    EXPECT_FLOAT_EQ(value, 0.71073f);

    for (const char* formula : {"'C6 H12 O6'", "\"C6 H12 O6\"", "?"}) {
        const std::vector<std::string> lines = {std::string("_chemical_formula_sum ") + formula};
        int count;
        std::vector<std::string> elements;
        std::vector<float> counts;
        start = 1;
        Read_CIF_Formula(lines, start, 1, count, elements, &counts);
        if (formula[0] == '?') {
            EXPECT_EQ(count, 0);
            continue;
        }
        ASSERT_EQ(count, 3) << formula;
        EXPECT_EQ(elements[1], "H");
        EXPECT_FLOAT_EQ(counts[1], 12.0f);
        EXPECT_EQ(elements[2], "O");
        EXPECT_FLOAT_EQ(counts[2], 6.0f);
    }
    {
        const std::vector<std::string> lines = {"_chemical_formula_sum 'Si O2'"};
        int count;
        std::vector<std::string> elements;
        std::vector<float> counts;
        start = 1;
        Read_CIF_Formula(lines, start, 1, count, elements, &counts);
        ASSERT_EQ(count, 2);
        EXPECT_EQ(elements[0], "Si");
        EXPECT_FLOAT_EQ(counts[0], 1.0f);
        EXPECT_FLOAT_EQ(counts[1], 2.0f);
    }
    const auto symbols = Split(
        "_symmetry_space_group_name_H-M P21/c\n_space_group_name_Hall\n'-P "
        "2ybc'\nloop_\n_symmetry_equiv_pos_site_id\n"
        "_symmetry_equiv_pos_as_xyz\n1 x,y,z\n2 '-x, y+1/2, -z+1/2'\n");
    start = 1;
    Read_CIF_HM(symbols, start, 8, text);
    EXPECT_EQ(text, "P 21/c");  // the blanks of the settings table, the file's letters
    start = 1;
    Read_CIF_Hall(symbols, start, 8, text);
    EXPECT_EQ(text, "-P 2ybc");
    EXPECT_EQ(start, 3);
    std::vector<std::string> ops;
    int n_ops;
    start = 1;
    Read_CIF_Symops(symbols, start, 8, n_ops, ops);
    ASSERT_EQ(n_ops, 2);
    EXPECT_EQ(ops[1], "-x, y+1/2, -z+1/2");
    EXPECT_EQ(start, 7);
}

// One parse of a file serves every reader: each item read from the parsed
// range is what the line reader gives (value, line, error state and
// message), on a whole file, on a file with a syntax error and on a range
// without the items; the range keeps its own text.
TEST(CifItemReaders, OneParseGivesWhatEachLineReaderGives) {
    using Lines = std::vector<std::string>;
    struct Item {
        const char* name;
        std::function<std::string(const Lines&, int&, int)> from_lines;
        std::function<std::string(const CIF_Range&, int&)> from_range;
    };
    auto floats = [](std::initializer_list<float> v) {
        std::ostringstream o;
        for (float x : v) o << x << ' ';
        return o.str();
    };
    auto texts = [](const std::vector<std::string>& v, int n) {
        std::string t = std::to_string(n) + ":";
        for (const std::string& x : v) t += x + "|";
        return t;
    };
    const std::vector<Item> items = {
        {"cell",
         [&](const Lines& l, int& s, int e) {
             std::array<float, 6> p, g;
             Read_CIF_Cell(l, s, e, p, &g);
             return floats({p[0], p[1], p[2], p[3], p[4], p[5], g[0]});
         },
         [&](const CIF_Range& r, int& s) {
             std::array<float, 6> p, g;
             Read_CIF_Cell(r, s, p, &g);
             return floats({p[0], p[1], p[2], p[3], p[4], p[5], g[0]});
         }},
        {"hm",
         [](const Lines& l, int& s, int e) {
             std::string t;
             Read_CIF_HM(l, s, e, t);
             return t;
         },
         [](const CIF_Range& r, int& s) {
             std::string t;
             Read_CIF_HM(r, s, t);
             return t;
         }},
        {"hall",
         [](const Lines& l, int& s, int e) {
             std::string t;
             Read_CIF_Hall(l, s, e, t);
             return t;
         },
         [](const CIF_Range& r, int& s) {
             std::string t;
             Read_CIF_Hall(r, s, t);
             return t;
         }},
        {"symops",
         [&](const Lines& l, int& s, int e) {
             int n;
             std::vector<std::string> o;
             Read_CIF_Symops(l, s, e, n, o);
             return texts(o, n);
         },
         [&](const CIF_Range& r, int& s) {
             int n;
             std::vector<std::string> o;
             Read_CIF_Symops(r, s, n, o);
             return texts(o, n);
         }},
        {"name",
         [](const Lines& l, int& s, int e) {
             std::string t;
             Read_CIF_ChemName(l, s, e, t);
             return t;
         },
         [](const CIF_Range& r, int& s) {
             std::string t;
             Read_CIF_ChemName(r, s, t);
             return t;
         }},
        {"formula",
         [&](const Lines& l, int& s, int e) {
             int n;
             std::vector<std::string> el;
             std::vector<float> c;
             Read_CIF_Formula(l, s, e, n, el, &c);
             return texts(el, n) + floats({c.empty() ? -1.0f : c[0]});
         },
         [&](const CIF_Range& r, int& s) {
             int n;
             std::vector<std::string> el;
             std::vector<float> c;
             Read_CIF_Formula(r, s, n, el, &c);
             return texts(el, n) + floats({c.empty() ? -1.0f : c[0]});
         }},
        {"title",
         [](const Lines& l, int& s, int e) {
             std::string t;
             Read_CIF_Title(l, s, e, t);
             return t;
         },
         [](const CIF_Range& r, int& s) {
             std::string t;
             Read_CIF_Title(r, s, t);
             return t;
         }},
        {"wavelength",
         [&](const Lines& l, int& s, int e) {
             float w;
             Read_CIF_Wavelength(l, s, e, w);
             return floats({w});
         },
         [&](const CIF_Range& r, int& s) {
             float w;
             Read_CIF_Wavelength(r, s, w);
             return floats({w});
         }},
        {"pressure",
         [&](const Lines& l, int& s, int e) {
             float v, g;
             Read_CIF_Pressure(l, s, e, v, g);
             return floats({v, g});
         },
         [&](const CIF_Range& r, int& s) {
             float v, g;
             Read_CIF_Pressure(r, s, v, g);
             return floats({v, g});
         }},
        {"temperature",
         [&](const Lines& l, int& s, int e) {
             float v, g;
             Read_CIF_Temperature(l, s, e, v, g);
             return floats({v, g});
         },
         [&](const CIF_Range& r, int& s) {
             float v, g;
             Read_CIF_Temperature(r, s, v, g);
             return floats({v, g});
         }},
        {"z",
         [](const Lines& l, int& s, int e) {
             int z;
             Read_CIF_Z(l, s, e, z);
             return std::to_string(z);
         },
         [](const CIF_Range& r, int& s) {
             int z;
             Read_CIF_Z(r, s, z);
             return std::to_string(z);
         }},
        {"atoms",
         [](const Lines& l, int& s, int e) {
             int n;
             Atom_List_Type a;
             Read_CIF_Atoms(l, s, e, n, a, "x.cif");
             return std::to_string(n) + (n ? a.Atom[0].Label : "");
         },
         [](const CIF_Range& r, int& s) {
             int n;
             Atom_List_Type a;
             Read_CIF_Atoms(r, s, n, a);
             return std::to_string(n) + (n ? a.Atom[0].Label : "");
         }},
    };
    const Lines nacl = Fixture("nacl.cif").line;
    struct Case {
        const char* what;
        Lines lines;
        int first;
    };
    const std::vector<Case> cases = {
        {"whole file", nacl, 1},
        {"syntax error", Split("data_x\n_cell_length_a 5.0\n_publ_section_title 'open\nloop_\n"), 1},
        {"range after the items", nacl, 22},
    };
    for (const Case& c : cases) {
        const int end = int(c.lines.size());
        CIF_Range range;
        Init_Err_Files();
        Parse_CIF_Range(c.lines, c.first, end, range, "x.cif");
        for (const Item& item : items) {
            Init_Err_Files();
            int line_start = c.first;
            const std::string by_lines = item.from_lines(c.lines, line_start, end);
            const bool line_error = ERR_Files;
            const std::string line_message = Message();
            Init_Err_Files();
            int range_start = c.first;
            const std::string by_range = item.from_range(range, range_start);
            EXPECT_EQ(by_range, by_lines) << c.what << ": " << item.name;
            EXPECT_EQ(range_start, line_start) << c.what << ": " << item.name;
            EXPECT_EQ(bool(ERR_Files), line_error) << c.what << ": " << item.name;
            // The line readers but the atoms' name no file; the range was given one.
            if (std::string(item.name) == "atoms") {
                EXPECT_EQ(Message(), line_message) << c.what;
            }
        }
    }
    // The values the file writes, from one parse; the range keeps its text.
    CIF_Range range;
    {
        Lines lines = nacl;
        ASSERT_TRUE(Parse_CIF_Range(lines, 1, int(lines.size()), range, "nacl.cif"));
    }
    int start = 1;
    std::array<float, 6> par;
    Read_CIF_Cell(range, start, par);
    EXPECT_FLOAT_EQ(par[0], 5.6402f);
    EXPECT_EQ(start, 14);  // the last cell item read
    std::string text;
    Read_CIF_HM(range, start, text);
    EXPECT_EQ(text, "F m -3 m");
    EXPECT_EQ(start, 19);
    Read_CIF_Title(range, start, text);
    EXPECT_EQ(text, "Rock salt at room temperature");
    float value, sigma;
    Read_CIF_Pressure(range, start, value, sigma);
    EXPECT_FLOAT_EQ(value, 1.0e-4f);  // 100 kPa
    int z;
    Read_CIF_Z(range, start, z);
    EXPECT_EQ(z, 4);
    // A syntax error is reported by the parse and by each reader given the range.
    CIF_Range broken;
    Init_Err_Files();
    EXPECT_FALSE(Parse_CIF_Range(cases[1].lines, 1, 4, broken, "broken.cif"));
    const std::string parse_message = Message();
    EXPECT_NE(parse_message.find("CIF syntax error"), std::string::npos) << parse_message;
    EXPECT_NE(parse_message.find("broken.cif"), std::string::npos) << parse_message;
    Init_Err_Files();
    Read_CIF_Title(broken, start, text);
    EXPECT_TRUE(ERR_Files);
    EXPECT_EQ(Message(), parse_message);
}

// The structure of a parsed range is the structure of its lines, the
// atom limit's refusal included.
TEST(CifReader, ParsedRangeGivesTheStructureOfItsLines) {
    for (const char* name : {"nacl.cif", "glycine.cif", "cod_9004141_rutile.cif"}) {
        const File_Lines_Type f = Fixture(name);
        for (const int max_atoms : {-1, 1}) {
            Structure by_lines, by_range;
            Read_CIF_Structure(f, by_lines.cell, by_lines.spg, by_lines.atoms, {.max_atoms = max_atoms});
            const bool line_error = ERR_Files;
            const std::string line_message = Message();
            CIF_Range range;
            Init_Err_Files();
            Parse_CIF_Range(f, range, max_atoms);
            Read_CIF_Structure(range, by_range.cell, by_range.spg, by_range.atoms);
            EXPECT_EQ(bool(ERR_Files), line_error) << name << " " << max_atoms;
            EXPECT_EQ(Message(), line_message) << name << " " << max_atoms;
            EXPECT_EQ(by_range.atoms.N_Atoms, by_lines.atoms.N_Atoms) << name;
            EXPECT_EQ(by_range.spg.Hall_Symbol, by_lines.spg.Hall_Symbol) << name;
            EXPECT_EQ(by_range.cell.lengths, by_lines.cell.lengths) << name;
            for (int j = 0; j < by_lines.atoms.N_Atoms; ++j) {
                EXPECT_EQ(by_range.atoms.Atom[j].Label, by_lines.atoms.Atom[j].Label) << name;
                EXPECT_EQ(by_range.atoms.Atom[j].X, by_lines.atoms.Atom[j].X) << name;
                EXPECT_EQ(by_range.atoms.Atom[j].Biso, by_lines.atoms.Atom[j].Biso) << name;
            }
            std::vector<char> given_lines, given_range;
            EXPECT_EQ(Read_CIF_Displacements_Given(range, 1, given_range),
                      Read_CIF_Displacements_Given(f, 1, given_lines) && max_atoms < 0)
                << name;
            if (max_atoms < 0) {
                EXPECT_EQ(given_range, given_lines) << name;
            }
        }
    }
}

TEST(CifItemReaders, LocateBlocks) {
    const auto path = LTCX_Testing::Scratch_Path("structure_files_blocks.cif");
    {
        std::ofstream out(path);
        for (int i = 1; i <= 90; ++i) {
            if (i == 1)
                out << "data_global\n";
            else if (i == 10)
                out << "data_A\n";
            else if (i == 50)
                out << "DATA_B\n";
            else
                out << "# line " << i << "\n";
        }
    }
    int n;
    std::vector<std::string> names;
    std::vector<std::array<int, 2>> ranges;
    Locate_Phases_In_File(path.string(), n, names, ranges);
    ASSERT_FALSE(ERR_Files) << Message();
    ASSERT_EQ(n, 2);
    EXPECT_EQ(names[0], "A");
    EXPECT_EQ(names[1], "B");
    EXPECT_EQ(ranges[0], (std::array<int, 2>{10, 49}));
    EXPECT_EQ(ranges[1], (std::array<int, 2>{50, 90}));
    std::filesystem::remove(path);
    Locate_CIF_Blocks(path.string(), n, names, ranges);
    EXPECT_EQ(Message(), "No lines were readen for " + path.string() + " !!");
    Locate_Phases_In_File("structure.res", n, names, ranges);
    EXPECT_EQ(Message(), "Extension for this file not valid!");
    Locate_Phases_In_File("structure", n, names, ranges);
    EXPECT_EQ(Message(), "No extension was found in the name of the file!");
    EXPECT_EQ(n, 0);
}

// ---- SHELX ---------------------------------------------------------------------------

TEST(ShelxReader, ResultFileWithPeaksFreeVariablesAndRidingH) {
    const File_Lines_Type f = Fixture("glycine.res");
    Structure s;
    Read_SHELX_Structure(f, s.cell, s.spg, s.atoms);
    ASSERT_FALSE(ERR_Files) << Message();
    EXPECT_FLOAT_EQ(s.cell.lengths[1], 11.9688f);  // the TITL line mentioning the cell is no CELL line
    EXPECT_FLOAT_EQ(s.cell.angles[1], 111.697f);
    EXPECT_FLOAT_EQ(s.cell.angle_sigmas[1], 0.003f);
    EXPECT_EQ(s.spg.Multiplicity, 4);
    // No Q-peak, no REM line, nothing after HKLF: eight atoms.
    ASSERT_EQ(s.atoms.N_Atoms, 8);
    EXPECT_EQ(Find(s.atoms, "Q1"), nullptr);
    EXPECT_EQ(Find(s.atoms, "C9"), nullptr);
    const Atom_Type& c2 = *Find(s.atoms, "C2");
    const Atom_Type& c2b = *Find(s.atoms, "C2B");
    EXPECT_FLOAT_EQ(c2.Occ, 0.7f);   // 21 with fv(2) = 0.7
    EXPECT_FLOAT_EQ(c2b.Occ, 0.3f);  // -21: 1 - fv(2)
    const Atom_Type& h2a = *Find(s.atoms, "H2A");
    const Atom_Type& h2b = *Find(s.atoms, "H2B");
    EXPECT_FLOAT_EQ(h2b.X[0], 0.25f);            // 30.5: 0.5 x fv(3)
    EXPECT_FLOAT_EQ(h2a.Uequiv, 1.2f * 0.025f);  // rides on C2B, the last atom that is no H
    EXPECT_FLOAT_EQ(h2b.Uequiv, 1.5f * 0.025f);
    EXPECT_NEAR(h2a.Biso, 78.95683f * 0.03f, 1e-5);
    const Atom_Type& o1 = s.atoms.Atom[0];
    EXPECT_EQ(o1.Thermal_Kind, "aniso");
    EXPECT_EQ(o1.Aniso_Kind, "beta");
    // U back from the betas: U33 and U12 of the file (order U11 U22 U33 U23 U13 U12).
    const auto u = LTCX_Crystal_Metrics::Convert_Betas_U(o1.Aniso, s.cell);
    EXPECT_NEAR(u[2], 0.030, 1e-7);
    EXPECT_NEAR(u[3], -0.002, 1e-7);
    EXPECT_NEAR(u[5], 0.001, 1e-7);
    // The tensor carries the displacement: no B beside it (the structure
    // factors would count it twice); U_eq by the monoclinic textbook form,
    // (U22 + (U11 + U33 + 2 U13 cos beta) / sin^2 beta) / 3.
    EXPECT_EQ(o1.Biso, 0.0f);
    const double beta = 111.697 * std::numbers::pi / 180.0;
    const double ueq =
        (0.028 + (0.031 + 0.030 + 2.0 * 0.005 * std::cos(beta)) / std::pow(std::sin(beta), 2)) / 3.0;
    EXPECT_NEAR(o1.Uequiv, ueq, 1e-7);
    EXPECT_NEAR(LTCX_Atom_Lists::Isotropic_B(o1, s.cell), 78.95683 * ueq, 1e-5);
    EXPECT_EQ(Find(s.atoms, "N1")->Chem_Symbol, "N");
}

TEST(ShelxReader, LatticeCodes) {
    struct Case {
        const char* latt;
        const char* symm;
        int multip;
    };
    for (auto c :
         {Case{"LATT 1", "", 2}, Case{"LATT -1", "", 1}, Case{"LATT -7", "SYMM X,-Y,1/2+Z\n", 4},
          Case{"LATT 4", "", 8}, Case{"LATT -5", "", 2}, Case{"LATT 3", "", 6}, Case{"LATT 2", "", 4}}) {
        const auto lines = Split(std::string("CELL 1.0 5 6 7 90 90 90\n") + c.latt + "\n" + c.symm +
                                 "SFAC C\nC1 1 0.1 0.2 0.3 11 0.02\nEND\n");
        Structure s;
        Read_SHELX_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms);
        ASSERT_FALSE(ERR_Files) << c.latt << ": " << Message();
        EXPECT_EQ(s.spg.Multiplicity, c.multip) << c.latt;
        EXPECT_EQ(s.atoms.N_Atoms, 1);
    }
}

// A structure-solution input: its search instructions are no atoms, and a
// file without atoms gives the cell and group with none.
// A structure is its atoms: a substructure search's input (FIND, NTRY)
// is refused as a CIF without an atom loop is, naming what it is.
TEST(ShelxReader, SolutionInputWithoutAtomsIsRefused) {
    const auto lines = Split(
        "TITL search in P -1\nCELL 0.71073 4.123 5.2 6.3 90 100 90\nZERR 1 0.001 0.001 0.001 0 0.01 0\n"
        "LATT 1\nSFAC Cs Cl\nUNIT 1 1\nFIND 2\n"
        "MIND 1.0 -0.1\nPLOP 3 4 5\nNTRY 100\nSEED 1\nTANG 2.0\nHKLF 4\nEND\n");
    Structure s;
    Read_SHELX_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms, std::nullopt, "s.ins");
    EXPECT_TRUE(ERR_Files);
    EXPECT_EQ(Message(), " => No atom in this SHELX file: it is the input of a substructure search (FIND at line 7), "
                         "whose atoms are yet to be found (s.ins)");
    EXPECT_EQ(s.atoms.N_Atoms, 0);
}

// The SHELX files users bring: a '!' comment on any instruction and atom,
// padding and instructions after END (SHELX reads nothing after it), values
// an atom line leaves out (SHELX's sof 11 and U 0.05), and the lines that
// are refused at their place rather than passed over.
TEST(ShelxReader, CommentsEndAndDefaultsOfTheFilesUsersBring) {
    const std::string head = "TITL t ! a title keeps its text\nCELL 0.71073 5 6 7 90 90 90 ! the cell\n"
                             "ZERR 4 0.001 0.001 0.001 0 0 0 ! deviations\nLATT -1 ! P, no centre\n"
                             "SFAC C O ! two elements\nUNIT 4 4 ! counts\nFVAR 1.0 0.25 ! scale, fv2\n";
    struct Case {
        const char* name;
        std::string text;
        int atoms;
        float occ, u;  // of the last atom
        const char* message;
    };
    std::string centric = head;
    centric.replace(centric.find("LATT -1"), 7, "LATT 1");
    const std::string nul(8, '\0');
    for (const Case& c : {
             Case{"comments on every line", head + "O1 2 0.1 0.2 0.3 21.0 0.03 ! occupancy by fv2\nHKLF 4 ! data\nEND\n", 1,
                  0.25f, 0.03f, ""},
             Case{"continuation with a comment", head + "C1 1 0.1 0.2 0.3 11 0.01 0.02 = ! more below\n 0.03 0 0 0\nEND\n",
                  1, 1.0f, 0.02f, ""},
             Case{"Q-peaks, NUL bytes and instructions after END",
                  head + "O1 2 0.1 0.2 0.3 11 0.03\nEND\nQ1 1 0.5 0.5 0.5 11 0.05 1.2\nC9 1 0.9 0.9 0.9 11 0.05\n" + nul +
                      "\n",
                  1, 1.0f, 0.03f, ""},
             Case{"sof and U left out", head + "C1 1 0.1 0.2 0.3\nO2 2 0.4 0.3 0.2 10.5\nEND\n", 2, 0.5f, 0.05f, ""},
             // SHELX's default sof, left out or written 11, is the full
             // site: half of the two points of P -1 on its centre, as
             // SHELXL writes it (10.5); any other sof is the one written.
             Case{"sof and U left out, on the centre of P -1", centric + "C1 1 0 0 0\nEND\n", 1, 0.5f, 0.05f, ""},
             Case{"sof 11 on the centre of P -1", centric + "C1 1 0 0 0 11.00000 0.03\nEND\n", 1, 0.5f, 0.03f, ""},
             Case{"sof 10.25 on the centre of P -1", centric + "C1 1 0 0 0 10.25 0.03\nEND\n", 1, 0.25f, 0.03f, ""},
             Case{"sof 21 on the centre of P -1", centric + "C1 1 0 0 0 21.0 0.03\nEND\n", 1, 0.25f, 0.03f, ""},
             // The continuation of an anisotropic atom after lines of blanks
             // and tabs, and after a comment: its U_ij kept.
             Case{"blank and tab lines before a continuation",
                  head + "C1 1 0.1 0.2 0.3 11 0.01 0.02 =\n \t \n\t\n ! U33 U23 U13 U12\n 0.03 0 0 0\nEND\n", 1, 1.0f,
                  0.02f, ""},
             Case{"SFAC number 12x5", head + "O1 12x5 0.1 0.2 0.3 11 0.03\nEND\n", 0, 0, 0,
                  " Bad atom line: the SFAC number '12x5' of atom O1 is no whole number (s.res, line 8)"},
             Case{"SFAC number 2.5", head + "O1 2.5 0.1 0.2 0.3 11 0.03\nEND\n", 0, 0, 0,
                  " Bad atom line: the SFAC number '2.5' of atom O1 is no whole number (s.res, line 8)"},
             Case{"SFAC number nan", head + "O1 nan 0.1 0.2 0.3 11 0.03\nEND\n", 0, 0, 0,
                  " Bad atom line: the SFAC number 'nan' of atom O1 is no whole number (s.res, line 8)"},
             Case{"SFAC number 1E39", head + "O1 1E39 0.1 0.2 0.3 11 0.03\nEND\n", 0, 0, 0,
                  " Bad atom line: the SFAC number '1E39' of atom O1 is no whole number (s.res, line 8)"},
             Case{"LATT 2.5", "CELL 1 5 5 5 90 90 90\nLATT 2.5\nSFAC C\nC1 1 0 0 0 11 0.02\n", 0, 0, 0,
                  " Bad LATT instruction: one whole lattice code was expected (s.res, line 2)"},
             Case{"no atom", head + "HKLF 4\nEND\nC1 1 0.1 0.2 0.3 11 0.02\n", 0, 0, 0,
                  " => No atom in this SHELX file (s.res)"}}) {
        SCOPED_TRACE(c.name);
        const std::string path = LTCX_Testing::Process_Scratch().string() + "/s.res";
        std::ofstream(path, std::ios::binary) << c.text;
        File_Lines_Type lines;
        Get_File_Lines(path, lines, Text_Until::SHELX_End);
        ASSERT_FALSE(ERR_Files) << Message();
        lines.name = "s.res";
        Structure s;
        Read_SHELX_Structure(lines, s.cell, s.spg, s.atoms);
        EXPECT_EQ(Message(), c.message);
        ASSERT_EQ(s.atoms.N_Atoms, c.atoms);
        if (c.atoms == 0) continue;
        const Atom_Type& a = s.atoms.Atom.back();
        // Occupancies as SHELX writes them (site x Mult / Multip).
        EXPECT_FLOAT_EQ(a.Occ, c.occ);
        EXPECT_NEAR(a.Uequiv, c.u, 1e-6);
        if (c.name == std::string("blank and tab lines before a continuation")) {
            EXPECT_EQ(a.Thermal_Kind, "aniso");
            const auto u = LTCX_Crystal_Metrics::Convert_Betas_U(a.Aniso, s.cell);
            EXPECT_NEAR(u[2], 0.03, 1e-7);  // U33, from the continuation
        }
    }
    // Without END's cut the same padding is refused at its line.
    const std::string path = LTCX_Testing::Process_Scratch().string() + "/p.res";
    std::ofstream(path, std::ios::binary) << head << "O1 2 0.1 0.2 0.3 11 0.03\nEND\n" << nul << "\n";
    File_Lines_Type lines;
    Get_File_Lines(path, lines);
    EXPECT_NE(Message().find("The file holds bytes that are no text"), std::string::npos) << Message();
}

// A value an atom line leaves out reads as SHELX's default written in its
// place (sof 11, U 0.05): the same atom either way, on a special position,
// on the general one and with a free variable.
TEST(ShelxReader, ValuesLeftOutReadAsTheirDefaultsWritten) {
    const std::string head = "CELL 0.71073 4.0 4.0 4.0 90 90 90\nLATT 1\nSYMM -X,-Y,Z\nSYMM -Y,X,Z\nSYMM X,-Y,-Z\n"
                             "SYMM Z,X,Y\nSFAC AL O\nUNIT 1 3\nFVAR 1.0 0.25\n";
    struct Case {
        const char* left_out;
        const char* written;
    };
    for (auto c : {Case{"AL1 1 0.5 0.5 0.5", "AL1 1 0.5 0.5 0.5 11.0 0.05"},
                   Case{"O1 2 0.1 0.2 0.3", "O1 2 0.1 0.2 0.3 11.0 0.05"},
                   Case{"O2 2 0.5 0 0 10.25", "O2 2 0.5 0 0 10.25 0.05"},
                   Case{"O3 2 0.1 0.2 0.3 21.0", "O3 2 0.1 0.2 0.3 21.0 0.05"}}) {
        SCOPED_TRACE(c.left_out);
        Structure a, b;
        const auto one = Split(head + c.left_out + "\nEND\n"), two = Split(head + c.written + "\nEND\n");
        Read_SHELX_Structure(one, int(one.size()), a.cell, a.spg, a.atoms, std::nullopt, "a.ins");
        ASSERT_FALSE(ERR_Files) << Message();
        Read_SHELX_Structure(two, int(two.size()), b.cell, b.spg, b.atoms, std::nullopt, "b.ins");
        ASSERT_FALSE(ERR_Files) << Message();
        ASSERT_EQ(a.atoms.N_Atoms, 1);
        ASSERT_EQ(b.atoms.N_Atoms, 1);
        const Atom_Type &x = a.atoms.Atom[0], &y = b.atoms.Atom[0];
        EXPECT_EQ(x.Occ, y.Occ);
        EXPECT_EQ(x.Uequiv, y.Uequiv);
        EXPECT_EQ(x.Biso, y.Biso);
        EXPECT_EQ(x.Mult, y.Mult);
        EXPECT_EQ(x.Thermal_Kind, y.Thermal_Kind);
        // 78.95683 x 0.05, the B of SHELX's default U.
        EXPECT_NEAR(x.Biso, 3.9478416f, 1e-6);
    }
}

TEST(ShelxReader, BadFilesAreReported) {
    struct Case {
        const char* text;
        const char* message;
    };
    for (auto c :
         {Case{"TITL no cell\nLATT 1\nSFAC C\nC1 1 0.1 0.2 0.3 11 0.02\n",
               " => No CELL instruction in this SHELX file (s.res)"},
          Case{"CELL 1 5 6 7 90 90\nSFAC C\n",
               " Bad CELL instruction: the wavelength and six cell parameters "
               "were expected (s.res, line 1)"},
          Case{"CELL 1 5 6 7 90 90 90\nSFAC C H\nC1 3 0.1 0.2 0.3 11 0.02\n",
               " SFAC number 3 of atom C1 names no element of the SFAC list (2) (s.res, line 3)"},
          Case{"CELL 1 5 6 7 90 90 90\nSFAC C\nFVAR 1.0 0.5\nC1 1 0.1 0.2 0.3 31 0.02\n",
               " Free variable 3 of atom C1 is not given on FVAR (2 values) (s.res, line 4)"},
          Case{"CELL 1 5 6 7 90 90 90\nSFAC C H\nH1 2 0.1 0.2 0.3 11 -1.2\n",
               " Riding atom H1 has no atom before it to ride on (s.res, line 3)"},
          Case{"CELL 1 5 6 7 90 90 90\nSFAC C\nC1 1 0.1 0.2 0.3 11 0.02 0.03 0.04\n",
               " Bad atom line: 8 numbers after the label C1 (4 to 7, or 11 for an anisotropic atom) (s.res, "
               "line 3)"},
          Case{"CELL 1 5 6 7 90 90 90\nSFAC C Qx\nC1 2 0.1 0.2 0.3 11 0.02\n",
               " SFAC Qx of atom C1 names no chemical element (s.res, line 3)"},
          Case{"CELL 1 5 6 7 90 90 90\nLATT 9\n",
               " Bad LATT instruction: lattice code 9 is not one of 1 to 7 (or -1 to -7) (s.res, line 2)"},
          // Z counts formula units; UNIT gives one count for each element of SFAC.
          Case{"CELL 1 5 6 7 90 90 90\nZERR 2.5 0.001 0.001 0.001 0 0 0\nSFAC C\nC1 1 0.1 0.2 0.3 11 0.02\n",
               " Bad ZERR instruction: Z '2.5' is no whole number of formula units (s.res, line 2)"},
          Case{"CELL 1 5 6 7 90 90 90\nZERR 0 0.001 0.001 0.001 0 0 0\nSFAC C\nC1 1 0.1 0.2 0.3 11 0.02\n",
               " Bad ZERR instruction: Z '0' is no whole number of formula units (s.res, line 2)"},
          Case{"CELL 1 5 6 7 90 90 90\nSFAC C O\nUNIT 4 x4\nC1 1 0.1 0.2 0.3 11 0.02\n",
               " Bad UNIT instruction: 'x4' is no number (s.res, line 3)"},
          Case{"CELL 1 5 6 7 90 90 90\nSFAC C O\nUNIT 4.04.0\nC1 1 0.1 0.2 0.3 11 0.02\n",
               " Bad UNIT instruction: '4.04.0' is no number (s.res, line 3)"},
          Case{"CELL 1 5 6 7 90 90 90\nSFAC C O\nUNIT 4 4 4\nC1 1 0.1 0.2 0.3 11 0.02\n",
               " Bad UNIT instruction: 3 counts for the 2 elements of SFAC (s.res, line 3)"},
          Case{"CELL 1 5 6 7 90 90 90\nSFAC C O\nUNIT 4 -4\nC1 1 0.1 0.2 0.3 11 0.02\n",
               " Bad UNIT instruction: a count of -4 atoms (0 or more) (s.res, line 3)"},
          // An error on a continuation line is named at that line.
          Case{"CELL 1 5 6 7 90 90 90\nSFAC C\nC1 1 0.1 0.2 0.3 11 0.01 0.02 =\n 0.03 0.0x 0 0\n",
               " Bad atom line: '0.0x' of atom C1 is no number (s.res, line 4)"},
          Case{"CELL 1 5 6 7 90 90 90\nSFAC C\nC1 1 0.1 0.2 0.3 11 0.01 0.02 =\n\t \n 0.03 0 0 0.01.0\n",
               " Bad atom line: '0.01.0' of atom C1 is no number (s.res, line 5)"},
          Case{"CELL 1 5 6 7 90 90 90\nSFAC C\nFVAR 1.0\nC1 1 0.1 0.2 0.3 11 0.01 0.02 =\n 0.03 0 0 31.0\n",
               " Free variable 3 of atom C1 is not given on FVAR (1 values) (s.res, line 5)"},
          Case{"CELL 1 5 6 7 90 90 90\nSFAC C\nC1 1 0.1 0.2 =\n 0.3 11 0.01x\n",
               " Bad atom line: '0.01x' of atom C1 is no number (s.res, line 4)"},
          // Two values run together there: the count is one short, the word
          // is named at its line.
          Case{"CELL 1 5 6 7 90 90 90\nSFAC C\nC1 1 0.1 0.2 0.3 11 0.01 0.02 =\n 0.03 0.0012-0.0034 0\n",
               " Bad atom line: '0.0012-0.0034' of atom C1 is no number (s.res, line 4)"},
          Case{"CELL 1 5 6 7 90 90 90\nSFAC C\nC1 1 0.1 0.2 0.3 =\n 11 0.01 0.02 0.03 0.0012 0.0034-0.0010\n",
               " Bad atom line: '0.0034-0.0010' of atom C1 is no number (s.res, line 4)"}}) {
        const auto lines = Split(c.text);
        Structure s;
        Read_SHELX_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms, std::nullopt, "s.res");
        EXPECT_TRUE(ERR_Files) << c.text;
        EXPECT_EQ(Message(), c.message);
        EXPECT_EQ(s.atoms.N_Atoms, 0);
    }
}

TEST(ShelxReader, ItemReaders) {
    const File_Lines_Type f = Fixture("glycine.res");
    int start = 1;
    std::array<float, 6> par, sig;
    float lambda;
    int z;
    Read_SHELX_Cell(f.line, start, f.nlines, par, &sig, &lambda, &z);
    EXPECT_FLOAT_EQ(lambda, 0.71073f);
    EXPECT_FLOAT_EQ(par[0], 5.1054f);
    EXPECT_FLOAT_EQ(sig[1], 0.0006f);
    EXPECT_EQ(z, 4);
    EXPECT_EQ(start, 3);
    start = 1;
    int n;
    std::vector<std::string> elements;
    std::vector<float> counts;
    Read_SHELX_Sfac_Unit(f.line, start, f.nlines, n, elements, &counts);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(elements[3], "O");
    EXPECT_FLOAT_EQ(counts[1], 20.0f);
    std::vector<float> fvar;
    Read_SHELX_Fvar(f.line, start, f.nlines, n, fvar);
    ASSERT_EQ(n, 3);
    EXPECT_FLOAT_EQ(fvar[1], 0.7f);
    start = 1;
    int latt;
    Read_SHELX_Latt(f.line, start, f.nlines, latt);
    EXPECT_EQ(latt, 1);
    std::vector<std::string> symm;
    start = 1;
    Read_SHELX_Symm(f.line, start, f.nlines, n, symm);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(symm[0], "0.5-X, 0.5+Y, 0.5-Z");
    EXPECT_EQ(start, 6);
    std::string title;
    start = 1;
    Read_SHELX_Titl(f.line, start, f.nlines, title);
    EXPECT_EQ(title, "glycine: a test of the unit cell reader in P2(1)/n");
    // A UNIT whose word is no count, and a ZERR whose Z is no whole number,
    // are refused as the structure reader refuses them.
    const auto bad = Split("CELL 1 5 6 7 90 90 90\nZERR 2.5 0 0 0 0 0 0\nSFAC C O\nUNIT 4 x4\n");
    start = 1;
    Read_SHELX_Sfac_Unit(bad, start, int(bad.size()), n, elements, &counts, "u.ins");
    EXPECT_EQ(Message(), " Bad UNIT instruction: 'x4' is no number (u.ins, line 4)");
    Init_Err_Files();
    start = 1;
    Read_SHELX_Cell(bad, start, int(bad.size()), par, &sig, &lambda, &z, "u.ins");
    EXPECT_EQ(Message(), " Bad ZERR instruction: Z '2.5' is no whole number of formula units (u.ins, line 2)");
    EXPECT_EQ(z, 0);
    Init_Err_Files();
}

// ---- KVC -----------------------------------------------------------------------------

TEST(KvcReader, TwoPhases) {
    const File_Lines_Type f = Fixture("two_phases.kvc");
    Structure s;
    Read_KVC_Structure(f, s.cell, s.spg, s.atoms);
    ASSERT_FALSE(ERR_Files) << Message();
    EXPECT_FLOAT_EQ(s.cell.lengths[2], 12.9933f);
    EXPECT_FLOAT_EQ(s.cell.angles[2], 120.0f);
    EXPECT_EQ(s.spg.Multiplicity, 36);
    ASSERT_EQ(s.atoms.N_Atoms, 2);
    EXPECT_EQ(s.atoms.Atom[0].Chem_Symbol, "Al");
    EXPECT_EQ(s.atoms.Atom[0].Mult, 12);
    EXPECT_FLOAT_EQ(s.atoms.Atom[0].Occ, 0.33333f);
    EXPECT_FLOAT_EQ(s.atoms.Atom[0].Biso, 0.2053f);
    const Atom_Type& o = s.atoms.Atom[1];
    EXPECT_EQ(o.Thermal_Kind, "aniso");
    EXPECT_FLOAT_EQ(o.Aniso[0], 0.00501f);
    EXPECT_FLOAT_EQ(o.Aniso[5], 0.00024f);

    Read_KVC_Structure(f, s.cell, s.spg, s.atoms, {.iphase = 2});
    ASSERT_FALSE(ERR_Files) << Message();
    EXPECT_FLOAT_EQ(s.cell.lengths[0], 5.6402f);
    EXPECT_EQ(s.spg.Multiplicity, 192);
    ASSERT_EQ(s.atoms.N_Atoms, 2);
    EXPECT_EQ(s.atoms.Atom[0].Label, "Na1");
    EXPECT_EQ(s.atoms.Atom[1].Chem_Symbol, "Cl");

    int n;
    std::vector<std::string> names;
    std::vector<std::array<int, 2>> ranges;
    Locate_Phases_In_File(f.name, n, names, ranges);  // by the extension .kvc
    ASSERT_FALSE(ERR_Files) << Message();
    ASSERT_EQ(n, 2);
    EXPECT_EQ(names[0], "Corundum");
    EXPECT_EQ(names[1], "Halite");
    EXPECT_EQ(ranges[0][1] + 1, ranges[1][0]);
    EXPECT_EQ(ranges[1][1], f.nlines);
}

TEST(KvcReader, PhaseCountOfBothLayouts) {
    // Multi-pattern (an NPATT line): the line after "!Nph" gives the count,
    // single-pattern: the third number of the first data line from line 2.
    struct Case {
        const char* text;
        const char* message;
    };
    for (auto c : {Case{"title\nNPATT 2 1 1\n!Nph Dum\n3 0 0 0\n!Nph\n5 5\n",
                        " Locating Phases failed in this KVC. Please, check it! (0 of 3 phases found)"},
                   Case{"title\n1 2\n0 4 2 0 0 1\n",
                        " Locating Phases failed in this KVC. Please, check it! (0 of 2 "
                        "phases found)"},
                   Case{"title\n!Nph\n3 0 0 0\n",
                        " No Phase information was found in this KVC file. Please, "
                        "check it!"}}) {
        const auto lines = Split(c.text);
        Structure s;
        Read_KVC_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms);
        EXPECT_EQ(Message(), c.message) << c.text;
    }
}

TEST(KvcReader, FewerAtomLinesThanDeclaredIsReported) {
    File_Lines_Type f = Fixture("two_phases.kvc");
    for (std::string& line : f.line)
        if (line.starts_with("   2   0   0 0.0 0.0 1.0")) {
            line[3] = '3';  // three atoms declared for two atom lines
            break;
        }
    Structure s;
    Read_KVC_Structure(f, s.cell, s.spg, s.atoms);
    EXPECT_TRUE(ERR_Files);
    EXPECT_TRUE(Message().starts_with(" => The phase declares 3 atoms but its atom block holds 2"))
        << Message();
    Read_KVC_Structure(f, s.cell, s.spg, s.atoms, {.iphase = 3});
    EXPECT_TRUE(Message().starts_with(" Phase 3 asked for, but the file holds 2 phases")) << Message();

    // A mistyped value on O1's line (its 2 asks for six betas on the next
    // lines) is refused at its line, not read as the end of the numbers.
    File_Lines_Type g = Fixture("two_phases.kvc");
    g.line[15].replace(g.line[15].find("0.23680"), 7, "0.2368O");
    Read_KVC_Structure(g, s.cell, s.spg, s.atoms);
    EXPECT_TRUE(ERR_Files);
    EXPECT_TRUE(Message().find("this line is no atom line") != std::string::npos) << Message();
    EXPECT_TRUE(Message().find("line 16") != std::string::npos) << Message();

    const auto lines = Split("title\n! nothing\n1 2\n");
    Read_KVC_Structure(lines, 3, s.cell, s.spg, s.atoms, {.file_name = "k.kvc"});
    EXPECT_EQ(Message(), " No Phase information was found in this KVC file. Please, check it!  (k.kvc)");
}

// An R symbol that does not name its axes, beside its cell, in every
// structure file that carries both: rhombohedral axes give the 12 operators
// of R -3 c on the primitive cell, hexagonal axes the 36 of the centred
// one; a cell of neither kind is refused at the symbol's line.
TEST(StructureReaders, RSymbolsTakeTheirAxesFromTheCell) {
    const char* rh = "5.6743 5.6743 5.6743 48.187 48.187 48.187";
    const char* hex = "4.6328 4.6328 15.0129 90 90 120";
    const char* mono = "4.6328 4.6328 15.0129 90 95 120";
    auto cif = [](const std::string& cell, const std::string& symbol) {
        const std::string names[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
        std::string text = "data_x\n";
        std::size_t at = 0;
        for (int k = 0; k < 6; ++k) {
            const std::size_t end = cell.find(' ', at);
            text += std::string(k < 3 ? "_cell_length_" : "_cell_angle_") + names[k] + " " +
                    cell.substr(at, end - at) + "\n";
            at = end + 1;
        }
        return text + "_symmetry_space_group_name_H-M '" + symbol +
               "'\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nMg1 0 0 0\n";
    };
    auto lcf = [](const std::string& cell, const std::string& symbol) {
        return "TITLE magnesite\nCELL " + cell + "\nSPGR " + symbol + "\nATOM Mg1 Mg 0 0 0 0.5 1.0\n";
    };
    auto kvc = [](const std::string& cell, const std::string& symbol) {
        std::string text;
        for (const std::string& l : Fixture("two_phases.kvc").line) text += l + "\n";
        text.replace(text.find("R -3 c  "), 8, (symbol + "        ").substr(0, 8));
        text.replace(text.find("   4.760200   4.760200  12.993300  90.000000  90.000000 120.000000"), 66, "  " + cell);
        return text;
    };
    struct Case {
        const char* kind;
        const char* cell;
        const char* symbol;
        int multip;  // 0: refused
        int line;    // of the refusal
    };
    for (const Case& c :
         {Case{"cif", rh, "R -3 c", 12, 0}, Case{"cif", hex, "R -3 c", 36, 0}, Case{"cif", mono, "R -3 c", 0, 8},
          Case{"cif", rh, "R-3c", 12, 0}, Case{"cif", hex, "R -3 c H", 36, 0}, Case{"cif", rh, "R -3 c R", 12, 0},
          Case{"cif", rh, "R -3", 6, 0}, Case{"cif", hex, "R -3", 18, 0}, Case{"cif", rh, "R 3 2", 6, 0},
          Case{"lcf", rh, "R -3 c", 12, 0}, Case{"lcf", hex, "R -3 c", 36, 0}, Case{"lcf", mono, "R -3 c", 0, 3},
          Case{"kvc", rh, "R -3 c", 12, 0}, Case{"kvc", hex, "R -3 c", 36, 0}, Case{"kvc", mono, "R -3 c", 0, 12}}) {
        const std::string what = std::string(c.kind) + " " + c.cell + " " + c.symbol;
        const std::string kind = c.kind;
        const auto lines = Split(kind == "cif" ? cif(c.cell, c.symbol) : kind == "lcf" ? lcf(c.cell, c.symbol)
                                                                                       : kvc(c.cell, c.symbol));
        Structure s;
        const std::string name = "f." + kind;
        if (kind == "cif") Read_CIF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms, {.file_name = name});
        else if (kind == "lcf")
            Read_LCF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms, {.file_name = name});
        else Read_KVC_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms, {.file_name = name});
        if (c.multip == 0) {
            EXPECT_TRUE(ERR_Files) << what;
            EXPECT_NE(Message().find("leaves the axes of its R lattice open"), std::string::npos) << Message();
            EXPECT_NE(Message().find("(" + name + ", line " + std::to_string(c.line) + ")"), std::string::npos)
                << Message();
            continue;
        }
        ASSERT_FALSE(ERR_Files) << what << ": " << Message();
        EXPECT_EQ(s.spg.Multiplicity, c.multip) << what;
    }
}

// A remark in braces beside the symbol, as old files write the axes, is
// never read as a group: the symbol alone is refused naming the remark,
// and operators listed beside it build the group.
TEST(StructureReaders, ASymbolWithARemarkIsRefusedNamingIt) {
    const std::string head = "data_linbo3\n_cell_length_a 5.2719\n_cell_length_b 5.2719\n_cell_length_c 13.8601\n"
                             "_cell_angle_gamma 120\n_symmetry_space_group_name_H-M 'R 3 c {rhombohedral axes}'\n";
    const std::string atoms = "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                              "Nb 0 0 0.0093\n";
    // R 3 c on hexagonal axes: its six operators with the two centrings.
    std::string ops = "loop_\n_symmetry_equiv_pos_as_xyz\n";
    for (const char* o : {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-y,-x,z+1/2", "-x+y,y,z+1/2", "x,x-y,z+1/2",
                          "x+2/3,y+1/3,z+1/3", "-y+2/3,x-y+1/3,z+1/3", "-x+y+2/3,-x+1/3,z+1/3",
                          "-y+2/3,-x+1/3,z+5/6", "-x+y+2/3,y+1/3,z+5/6", "x+2/3,x-y+1/3,z+5/6",
                          "x+1/3,y+2/3,z+2/3", "-y+1/3,x-y+2/3,z+2/3", "-x+y+1/3,-x+2/3,z+2/3",
                          "-y+1/3,-x+2/3,z+1/6", "-x+y+1/3,y+2/3,z+1/6", "x+1/3,x-y+2/3,z+1/6"})
        ops += std::string("'") + o + "'\n";
    const std::string remark = " The space-group symbol 'R 3 c {rhombohedral axes}' carries an annotation that is not read:"
                               " {rhombohedral axes} (give the symbol alone, with :H or :R for its axes, or the symmetry"
                               " operators)";
    struct Case {
        const char* name;
        std::string text;
        int multip;  // 0: refused at line 6 (cif) or 3 (lcf)
    };
    for (const Case& c : {Case{"l.cif", head + atoms, 0}, Case{"l.cif", head + ops + atoms, 18},
                          Case{"l.lcf", "TITLE linbo3\nCELL 5.2719 5.2719 13.8601 90 90 120\n"
                                        "SPGR R 3 c {rhombohedral axes}\nATOM Nb Nb 0 0 0.0093 0.5 1\n", 0}}) {
        const auto lines = Split(c.text);
        Structure s;
        const std::string name = c.name;
        if (name.ends_with("cif")) Read_CIF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms, {.file_name = name});
        else Read_LCF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms, {.file_name = name});
        if (c.multip == 0) {
            EXPECT_TRUE(ERR_Files) << name;
            EXPECT_EQ(Message(), remark + " [R 3 c {rhombohedral axes}] (" + name + ", line " +
                                     (name.ends_with("cif") ? "6" : "3") + ")");
            EXPECT_EQ(s.atoms.N_Atoms, 0) << name;
            continue;
        }
        ASSERT_FALSE(ERR_Files) << name << ": " << Message();
        EXPECT_EQ(s.spg.Multiplicity, c.multip);
        EXPECT_EQ(s.atoms.N_Atoms, 1);
    }
}

// A cell its group forbids (tetragonal P 42/m n m with gamma 120) is the
// file's own fault: every reader refuses it at the cell's line, none
// squares the angle in silence.
TEST(StructureReaders, ACellTheGroupForbidsIsRefusedAtItsLine) {
    const std::string why = " The cell 4.5937 4.5937 2.9587 90.000 90.000 120.000 is not a cell of the group P 42/m n m"
                            " (Tetragonal): its operators do not keep the cell's metric";
    struct Case {
        const char* name;
        std::string text;
        int line;
    };
    std::string kvc;
    for (const std::string& l : Fixture("two_phases.kvc").line) kvc += l + "\n";
    kvc.replace(kvc.find("R -3 c      "), 12, "P 42/m n m  ");
    kvc.replace(kvc.find("   4.760200   4.760200  12.993300  90.000000  90.000000 120.000000"), 66,
                "   4.593700   4.593700   2.958700  90.000000  90.000000 120.000000");
    for (const Case& c :
         {Case{"r.cif",
               "data_r\n_cell_length_a 4.5937\n_cell_length_b 4.5937\n_cell_length_c 2.9587\n_cell_angle_gamma 120\n"
               "_symmetry_space_group_name_H-M 'P 42/m n m'\nloop_\n_atom_site_label\n_atom_site_fract_x\n"
               "_atom_site_fract_y\n_atom_site_fract_z\nTi1 0 0 0\nO1 0.3048 0.3048 0\n",
               2},
          Case{"r.lcf", "TITLE rutile\nSPGR P 42/m n m\nCELL 4.5937 4.5937 2.9587 90 90 120\nATOM Ti1 Ti 0 0 0 0.5 1\n", 3},
          Case{"r.kvc", kvc, 25},
          Case{"r.res", "TITL rutile\nCELL 0.71 4.5937 4.5937 2.9587 90 90 120\nLATT 1\nSYMM -X,-Y,Z\n"
                        "SYMM 1/2-Y,1/2+X,1/2+Z\nSFAC Ti O\nTi1 1 0 0 0 11 0.01\nEND\n",
               2}}) {
        const auto lines = Split(c.text);
        Structure s;
        const std::string name = c.name;
        if (name.ends_with("cif")) Read_CIF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms, {.file_name = name});
        else if (name.ends_with("lcf"))
            Read_LCF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms, {.file_name = name});
        else if (name.ends_with("kvc")) Read_KVC_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms, {.file_name = name});
        else Read_SHELX_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms, std::nullopt, name);
        EXPECT_TRUE(ERR_Files) << name;
        std::string expected = why + " (" + name + ", line " + std::to_string(c.line) + ")";
        if (name.ends_with("res")) {
            // SHELX names no group: its operators (with those of LATT) make it.
            const std::string hall(Trimmed(s.spg.Hall_Symbol));
            expected.replace(expected.find("P 42/m n m"), 10,
                             hall.empty() || hall == "Unknown" ? "of the file's operators" : hall);
        }
        EXPECT_EQ(Message(), expected) << name;
        EXPECT_EQ(s.atoms.N_Atoms, 0) << name;
    }
}

// Published files users bring (lib/formats/tests/data/README.md), through
// the front door as the programs read them: read whole, or refused for the
// real reason at its line.
TEST(StructureFilesUsersBring, ReadOrRefusedForTheRealReason) {
    struct Case {
        const char* file;
        const char* mode;
        int atoms;
        const char* message;
    };
    for (const Case& c :
         {Case{"ags4.res", "shx", 8, ""}, Case{"sigi.ins", "shx", 11, ""},
          Case{"shelxd_se.ins", "shx", 0, "No atom in this SHELX file: it is the input of a substructure search"},
          Case{"cesi182.cif", "cif", 0,
               "The structure is described by a superspace group (_space_group_ssg_name), which is not read"},
          // Two names, not one given twice: the reason is its coordinates.
          Case{"pdb_3jqh.cif", "cif", 0, "Error reading atoms: no _atom_site_label loop"}}) {
        SCOPED_TRACE(c.file);
        Structure s;
        Readn_set_Xtal_Structure(Data + "/" + c.file, s.cell, s.spg, s.atoms, c.mode);
        EXPECT_EQ(s.atoms.N_Atoms, c.atoms);
        if (*c.message) {
            EXPECT_TRUE(ERR_Files);
            EXPECT_NE(Message().find(c.message), std::string::npos) << Message();
        } else {
            EXPECT_FALSE(ERR_Files) << Message();
        }
    }
    // cesi182.cif names its item's line; sigi.ins has no LATT: P -1.
    Structure s;
    Readn_set_Xtal_Structure(Data + "/cesi182.cif", s.cell, s.spg, s.atoms, "cif");
    EXPECT_NE(Message().find("cesi182.cif, line 167)"), std::string::npos) << Message();
    Readn_set_Xtal_Structure(Data + "/sigi.ins", s.cell, s.spg, s.atoms, "shx");
    EXPECT_EQ(s.spg.Multiplicity, 2);
}

// A site occupancy given is that occupancy, however small; only a missing
// one is the whole site. A number may carry a leading plus. Stored as
// site occupancy x Mult / Multip: Rb at (1/2, 1/2, z) of P m m m is a
// site of 2 of 8 general positions.
TEST(CifReader, OccupanciesGivenAreKeptAndSignedNumbersRead) {
    struct Case { const char* occ; float stored; };
    for (const Case& c : {Case{"0", 0.0f}, Case{"0.00001", 0.25e-5f}, Case{"0.083333", 0.25f * 0.083333f},
                          Case{"1", 0.25f}, Case{"+0.5", 0.125f}, Case{"?", 0.25f}, Case{".", 0.25f}}) {
        SCOPED_TRACE(c.occ);
        const auto lines = Split(std::string("data_rb\n_cell_length_a +5.64\n_cell_length_b 6\n_cell_length_c 7\n"
                                             "_symmetry_space_group_name_H-M 'P m m m'\nloop_\n_atom_site_label\n"
                                             "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                                             "_atom_site_occupancy\n_atom_site_B_iso_or_equiv\nRb1 0.5 0.5 +0.2 ") +
                                 c.occ + " 0.001\n");
        Structure s;
        Read_CIF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms, {.file_name = "rb.cif"});
        ASSERT_FALSE(ERR_Files) << Message();
        EXPECT_FLOAT_EQ(s.cell.lengths[0], 5.64f);
        ASSERT_EQ(s.atoms.N_Atoms, 1);
        EXPECT_EQ(s.atoms.Atom[0].Mult, 2);
        EXPECT_FLOAT_EQ(s.atoms.Atom[0].X[2], 0.2f);
        EXPECT_NEAR(s.atoms.Atom[0].Occ, c.stored, 1e-7f);
        EXPECT_FLOAT_EQ(s.atoms.Atom[0].Biso, 0.001f);
    }
}

// A reader told how many atoms its caller takes stops at the first beyond,
// before the rest of the file is parsed, and says so at that line.
TEST(CifReader, AnAtomLimitStopsAtTheFirstAtomBeyond) {
    std::string text = "data_big\n_cell_length_a 50\n_cell_length_b 50\n_cell_length_c 50\n"
                       "_symmetry_space_group_name_H-M 'P 1'\nloop_\n_atom_site_label\n_atom_site_fract_x\n"
                       "_atom_site_fract_y\n_atom_site_fract_z\n";
    for (int i = 0; i < 2000; ++i)  // 2.5 A apart
        text += "C" + std::to_string(i) + " " + std::to_string(0.01 + 0.05 * (i % 20)) + " " +
                std::to_string(0.01 + 0.05 * (i / 20 % 20)) + " " + std::to_string(0.01 + 0.1 * (i / 400)) + "\n";
    const auto lines = Split(text);
    Structure s;
    Read_CIF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms, {.file_name = "big.cif", .max_atoms = 830});
    EXPECT_EQ(Message(), " => Too many atoms: the atom loop holds more than 830, the most that can be taken (big.cif, line 841)");
    EXPECT_EQ(s.atoms.N_Atoms, 0);
    Read_CIF_Structure(lines, int(lines.size()), s.cell, s.spg, s.atoms, {.file_name = "big.cif", .max_atoms = 2000});
    EXPECT_FALSE(ERR_Files) << Message();
    EXPECT_EQ(s.atoms.N_Atoms, 2000);
}

#include "formats/structure_files_common.hpp"
#include "symmetry/operator_algebra.hpp"
#include "symmetry/orbits.hpp"
#include "symmetry/space_group_builder.hpp"

namespace {

// The atoms near each atom found by comparing every image of every earlier
// atom with it, and the verdict that follows (the message's atom and the
// earlier atom it names), against the search from one image of each atom
// in the box of an asymmetric unit. Groups of many operators, boxes that
// wrap or begin below 0 (F d -3 m's second origin, I a -3 d), hexagonal and
// rhombohedral axes, a box that holds no asymmetric unit (every image then
// searched); atoms written beyond the cell, and twins of an earlier atom's
// image 0.006 A (one place) or 0.014 A (two) from it, whole or at 0.4; two
// atoms on one place just beyond a face of the box.
using LTCX_Math::Vec3;

TEST(DistinctPlaces, TheImagesInAnAsymmetricBoxFindWhatEveryImageFinds) {
    namespace S = LTCX_Crystallographic_Symmetry;
    struct Group {
        const char* symbol;
        float a, b, c, alpha, beta, gamma;
        bool spoil_box;
    } groups[] = {{"F m -3 m", 9, 9, 9, 90, 90, 90, false},     {"F d -3 m:2", 9, 9, 9, 90, 90, 90, false},
                  {"I a -3 d", 10, 10, 10, 90, 90, 90, false},  {"P 6/m m m", 7, 7, 8, 90, 90, 120, false},
                  {"R -3 m", 6, 6, 14, 90, 90, 120, false},     {"R -3 c:R", 6, 6, 6, 70, 70, 70, false},
                  {"P 1 21/c 1", 6, 7, 8, 90, 101, 90, false},  {"P 32 2 1", 5, 5, 6, 90, 90, 120, false},
                  {"F m -3 m", 9, 9, 9, 90, 90, 90, true}};
    unsigned state = 2024u;
    const auto uniform = [&] { return float((state = state * 1664525u + 1013904223u) >> 8) / 16777216.0f; };
    int refusals = 0, passes = 0;
    for (const Group& gr : groups) {
        S::Space_Group_Type g;
        S::Set_SpaceGroup(gr.symbol, g);
        ASSERT_FALSE(S::ERR_Symm) << gr.symbol;
        if (gr.spoil_box) g.Asym_Unit = {{{0.0f, 0.01f}, {0.0f, 0.01f}, {0.0f, 0.01f}}};
        Cell_Type cell;
        LTCX_Crystal_Metrics::Set_Crystal_Cell({gr.a, gr.b, gr.c}, {gr.alpha, gr.beta, gr.gamma}, cell);
        const float multip = float(g.Multiplicity);
        for (int trial = 0; trial < 150; ++trial) {
            // Atoms of two species at random places, a few of them written
            // beyond the cell, then twins of earlier atoms' images.
            std::vector<Atom_Type> atoms;
            const auto add = [&](Vec3<float> x, const char* species, float site_fraction) {
                Atom_Type a;
                a.Label = species + std::to_string(atoms.size() + 1);
                a.Scatt_Symbol = species;
                a.X = x;
                a.Mult = S::Get_Multip_Pos(x, g);
                a.Occ = float(a.Mult) / multip * site_fraction;
                atoms.push_back(a);
            };
            for (int k = 0; k < 6; ++k) {
                Vec3<float> x{uniform(), uniform(), uniform()};
                if (k == 3) x = {x[0] + 1.0f, x[1] - 2.0f, x[2] + 3.0f};
                add(x, k % 2 ? "O" : "Si", 1.0f);
            }
            for (int k = 0; k < 2; ++k) {
                const Atom_Type& of = atoms[std::size_t(state % atoms.size())];
                const auto& op = g.SymOp[std::size_t(state / 7 % std::size_t(g.Multiplicity))];
                const Vec3<float> y = S::ApplySO(op, of.X);
                // A step of 0.006 or 0.014 A along a random direction (the
                // second twin of a trial always the far one).
                const float step = trial % 2 && k == 0 ? 0.006f : 0.014f;
                Vec3<float> e{uniform() - 0.5f, uniform() - 0.5f, uniform() - 0.5f}, d{};
                const float len = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
                for (int m = 0; m < 3; ++m)
                    for (int c = 0; c < 3; ++c) d[m] += cell.Orth_Cr_cel[m][c] * e[c] / len * step;
                add({y[0] + d[0] + float(k), y[1] + d[1], y[2] + d[2]}, of.Scatt_Symbol.c_str(),
                    trial % 3 == 0 ? 0.4f : 1.0f);
            }
            // Every image of every earlier atom against each atom.
            std::string expected;
            for (std::size_t k = 1; k < atoms.size() && expected.empty(); ++k) {
                std::vector<std::size_t> near;
                for (std::size_t j = 0; j < k; ++j) {
                    bool found = false;
                    for (int m = 0; m < g.Multiplicity && !found; ++m)
                        found = atoms[j].Scatt_Symbol == atoms[k].Scatt_Symbol &&
                                LTCX_Crystal_Metrics::Same_Image(cell, S::ApplySO(g.SymOp[std::size_t(m)], atoms[j].X),
                                                                 atoms[k].X);
                    if (found) near.push_back(j);
                }
                double filled = atoms[k].Occ;
                for (const std::size_t j : near) filled += atoms[j].Occ;
                if (!near.empty() && filled > double(atoms[k].Mult) / multip * 1.01)
                    expected = "The atom " + atoms[k].Label + " stands on the place of atom " + atoms[near[0]].Label + " ";
            }
            const std::vector<int> lines(atoms.size(), 0);
            Init_Err_Files();
            const bool distinct = Detail::Atoms_On_Distinct_Places(atoms, lines, cell, g, "twins.cif");
            EXPECT_EQ(distinct, expected.empty()) << gr.symbol << " trial " << trial << ": " << expected << Message();
            if (!expected.empty()) {
                EXPECT_NE(Message().find(expected), std::string::npos) << gr.symbol << ": " << Message();
            }
            (expected.empty() ? passes : refusals) += 1;
        }
    }
    EXPECT_GT(refusals, 25);
    EXPECT_GT(passes, 25);
    // Two atoms 0.009 A apart beyond the face z = 1/4 of F m -3 m's box
    // (0.017 and 0.008 A out): found from an image inside the box.
    S::Space_Group_Type g;
    S::Set_SpaceGroup("F m -3 m", g);
    Cell_Type cell;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({9, 9, 9}, {90, 90, 90}, cell);
    std::vector<Atom_Type> pair(2);
    for (int k = 0; k < 2; ++k) {
        pair[std::size_t(k)].Label = "C" + std::to_string(k + 1);
        pair[std::size_t(k)].Scatt_Symbol = "C";
        pair[std::size_t(k)].X = {0.3f, 0.1f, 0.25f + (k == 0 ? 0.017f : 0.008f) / 9.0f};
        pair[std::size_t(k)].Mult = 192;
        pair[std::size_t(k)].Occ = 1.0f;
    }
    Init_Err_Files();
    EXPECT_FALSE(Detail::Atoms_On_Distinct_Places(pair, std::vector<int>{3, 4}, cell, g, "face.cif"));
    EXPECT_NE(Message().find("The atom C2 stands on the place of atom C1 of the same species (line 3)"), std::string::npos)
        << Message();
}

}  // namespace

// The multiplicities of every kind of site of P 6/m m m and of R -3 m on
// hexagonal (obverse) and on rhombohedral axes, as International Tables
// list their Wyckoff positions, through the CIF reader; and an atom written
// again at an image of another (a threefold turn, on hexagonal axes with
// the centring vector 2/3 1/3 1/3; a diagonal mirror and the inversion on
// rhombohedral ones) refused 0.004 A from it, taken 0.03 A from it.
TEST(DistinctPlaces, HexagonalAndRhombohedralSitesHaveTheirWyckoffMultiplicities) {
    struct Site {
        float x, y, z;
        int mult;
    };
    struct Group {
        const char* symbol;
        const char* cell;  // a, c or alpha
        float a;
        std::vector<Site> sites;
        Vec3<float> image;  // of the general site 0.13 0.27 0.41
    };
    const std::vector<Group> groups = {
        {"P 6/m m m",
         "_cell_length_a 7\n_cell_length_b 7\n_cell_length_c 8\n_cell_angle_alpha 90\n_cell_angle_beta 90\n"
         "_cell_angle_gamma 120\n",
         7.0f,
         {{0, 0, 0, 1},          {0, 0, 0.5f, 1},       {0.333333f, 0.666667f, 0, 2}, {0.333333f, 0.666667f, 0.5f, 2},
          {0, 0, 0.2f, 2},       {0.5f, 0, 0, 3},       {0.5f, 0, 0.5f, 3},           {0.333333f, 0.666667f, 0.2f, 4},
          {0.5f, 0, 0.2f, 6},    {0.2f, 0, 0, 6},       {0.2f, 0, 0.5f, 6},           {0.2f, 0.4f, 0, 6},
          {0.2f, 0.4f, 0.5f, 6}, {0.2f, 0, 0.3f, 12},   {0.2f, 0.4f, 0.3f, 12},       {0.2f, 0.3f, 0, 12},
          {0.2f, 0.3f, 0.5f, 12}, {0.13f, 0.27f, 0.41f, 24}},
         {0.73f, 0.86f, 0.41f}},  // -y, x-y, z
        {"R -3 m",
         "_cell_length_a 6\n_cell_length_b 6\n_cell_length_c 14\n_cell_angle_alpha 90\n_cell_angle_beta 90\n"
         "_cell_angle_gamma 120\n",
         6.0f,
         {{0, 0, 0, 3},
          {0, 0, 0.5f, 3},
          {0, 0, 0.2f, 6},
          {0.5f, 0, 0.5f, 9},
          {0.5f, 0, 0, 9},
          {0.2f, 0, 0, 18},
          {0.2f, 0, 0.5f, 18},
          {0.2f, 0.8f, 0.3f, 18},
          {0.13f, 0.27f, 0.41f, 36}},
         {0.396667f, 0.193333f, 0.743333f}},  // -y, x-y, z and 2/3 1/3 1/3
        {"R -3 m :R",
         "_cell_length_a 6\n_cell_length_b 6\n_cell_length_c 6\n_cell_angle_alpha 70\n_cell_angle_beta 70\n"
         "_cell_angle_gamma 70\n",
         6.0f,
         {{0, 0, 0, 1},
          {0.5f, 0.5f, 0.5f, 1},
          {0.2f, 0.2f, 0.2f, 2},
          {0.5f, 0, 0, 3},
          {0, 0.5f, 0.5f, 3},
          {0.2f, 0.8f, 0, 6},
          {0.2f, 0.8f, 0.5f, 6},
          {0.2f, 0.2f, 0.35f, 6},
          {0.13f, 0.27f, 0.41f, 12}},
         {0.59f, 0.73f, 0.87f}},  // -z, -y, -x
    };
    const auto cif = [](const Group& g, const std::vector<Site>& sites, const char* species) {
        std::string text = "data_w\n" + std::string(g.cell) + "_symmetry_space_group_name_H-M '" + g.symbol +
                           "'\nloop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                           "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_occupancy\n";
        char line[120];
        for (std::size_t k = 0; k < sites.size(); ++k) {
            static const char* const types[] = {"C", "N", "O"};
            const char* type = species ? species : types[k % 3];
            std::snprintf(line, sizeof line, "%s%zu %s %.6f %.6f %.6f 1\n", type, k + 1, type, double(sites[k].x),
                          double(sites[k].y), double(sites[k].z));
            text += line;
        }
        return text;
    };
    for (const Group& g : groups) {
        File_Lines_Type file;
        Get_Text_Lines(cif(g, g.sites, nullptr), file, "wyckoff.cif");
        Structure s;
        Init_Err_Files();
        Read_CIF_Structure(file, s.cell, s.spg, s.atoms);
        ASSERT_FALSE(ERR_Files) << g.symbol << ": " << Message();
        ASSERT_EQ(s.atoms.N_Atoms, int(g.sites.size())) << g.symbol;
        for (std::size_t k = 0; k < g.sites.size(); ++k)
            EXPECT_EQ(s.atoms.Atom[k].Mult, g.sites[k].mult)
                << g.symbol << " site " << g.sites[k].x << " " << g.sites[k].y << " " << g.sites[k].z;
        for (const float apart : {0.004f, 0.03f}) {
            const std::vector<Site> pair = {{0.13f, 0.27f, 0.41f, 0}, {g.image[0] + apart / g.a, g.image[1], g.image[2], 0}};
            Get_Text_Lines(cif(g, pair, "Fe"), file, "twins.cif");
            Init_Err_Files();
            Read_CIF_Structure(file, s.cell, s.spg, s.atoms);
            if (apart > 0.01f) {
                EXPECT_FALSE(ERR_Files) << g.symbol << ": " << Message();
            } else {
                EXPECT_TRUE(ERR_Files) << g.symbol;
                EXPECT_NE(Message().find("The atom Fe2 stands on the place of atom Fe1 of the same species"),
                          std::string::npos)
                    << g.symbol << ": " << Message();
            }
        }
    }
}

// One rule for a special position through every road that sets a site's
// multiplicity: the CIF, LCF and SHELX readers and Get_Multip_Pos itself
// (kv2k's phases). Sites of 2-, 3-, 4- and 6-fold positions of F m -3 m,
// P 6/m m m and R -3 m, moved by (1, 0.37, 0.13) times 0.0002 of a cell
// (every image within 0.0004 of the site on each coordinate: on the
// position) or 0.01 (every image of an operator that does not keep the
// exact site at least 0.0026 away: general), in a cell of 5 A and one of
// 50 A. The tolerance is 0.001 of a cell on each coordinate, so a move in
// cell fractions has one answer in both cells (0.001 A and 0.01 A on,
// 0.05 A and 0.5 A off). The multiplicities are International Tables';
// the images, counted with gemmi's operators at the same tolerance, give
// the same numbers.
TEST(SiteMultiplicity, EveryReaderFollowsOneRuleInSmallAndLargeCells) {
    namespace S = LTCX_Crystallographic_Symmetry;
    struct Site {
        float x, y, z;
        int on;  // the position's multiplicity
    };
    struct Group {
        const char* symbol;
        bool hexagonal;
        int latt;  // SHELX's lattice code, acentric: every coset written out
        std::vector<Site> sites;
    };
    const Group groups[] = {
        {"F m -3 m", false, -4, {{0, 0, 0, 4}, {0.25f, 0.25f, 0.25f, 8}, {0.2f, 0, 0, 24}, {0.2f, 0.2f, 0.2f, 32}}},
        {"P 6/m m m", true, -1, {{0, 0, 0.2f, 2}, {0.333333f, 0.666667f, 0.2f, 4}, {0.5f, 0, 0.2f, 6}}},
        {"R -3 m", true, -3, {{0, 0, 0.2f, 6}, {0.5f, 0, 0, 9}}},
    };
    const char* const species[] = {"C", "N", "O", "S"};
    for (const Group& gr : groups) {
        S::Space_Group_Type g;
        S::Set_SpaceGroup(gr.symbol, g);
        ASSERT_FALSE(S::ERR_Symm) << gr.symbol;
        for (const float a : {5.0f, 50.0f})
            for (const float move : {0.0002f, 0.01f}) {
                const std::string where = std::string(gr.symbol) + ", a = " + std::to_string(a) +
                                          ", moved by " + std::to_string(move);
                const float c = gr.hexagonal ? 1.2f * a : a;
                char cell[200];
                std::snprintf(cell, sizeof cell, "%g %g %g 90 90 %d", double(a), double(a), double(c),
                              gr.hexagonal ? 120 : 90);
                std::string cif = "data_m\n", lcf = std::string("CELL ") + cell + "\nSPGR " + gr.symbol + "\n",
                            shelx = std::string("CELL 0.71073 ") + cell + "\nLATT " + std::to_string(gr.latt) + "\n";
                std::snprintf(cell, sizeof cell,
                              "_cell_length_a %g\n_cell_length_b %g\n_cell_length_c %g\n_cell_angle_alpha 90\n"
                              "_cell_angle_beta 90\n_cell_angle_gamma %d\n",
                              double(a), double(a), double(c), gr.hexagonal ? 120 : 90);
                cif += cell;
                cif += "_symmetry_space_group_name_H-M '" + std::string(gr.symbol) +
                       "'\nloop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                       "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_occupancy\n";
                for (int k = 1; k < g.Multiplicity / std::max(g.Num_Lattice, 1); ++k)
                    shelx += "SYMM " + std::string(Trimmed(g.SymopSymb[std::size_t(k)])) + "\n";
                shelx += "SFAC C N O S\n";
                std::vector<Vec3<float>> places;
                for (std::size_t k = 0; k < gr.sites.size(); ++k) {
                    const Site& s = gr.sites[k];
                    places.push_back({s.x + move, s.y + 0.37f * move, s.z + 0.13f * move});
                    const Vec3<float>& x = places.back();
                    char line[160];
                    std::snprintf(line, sizeof line, "%s%zu %s %.6f %.6f %.6f 1\n", species[k], k + 1, species[k],
                                  double(x[0]), double(x[1]), double(x[2]));
                    cif += line;
                    std::snprintf(line, sizeof line, "ATOM %s%zu %s %.6f %.6f %.6f 0.5 1\n", species[k], k + 1,
                                  species[k], double(x[0]), double(x[1]), double(x[2]));
                    lcf += line;
                    std::snprintf(line, sizeof line, "%s%zu %zu %.6f %.6f %.6f 11 0.02\n", species[k], k + 1, k + 1,
                                  double(x[0]), double(x[1]), double(x[2]));
                    shelx += line;
                }
                shelx += "END\n";
                Structure read[3];
                File_Lines_Type file;
                Get_Text_Lines(cif, file, "m.cif");
                Init_Err_Files();
                Read_CIF_Structure(file, read[0].cell, read[0].spg, read[0].atoms);
                ASSERT_FALSE(ERR_Files) << where << " (CIF): " << Message();
                const auto lcf_lines = Split(lcf), shelx_lines = Split(shelx);
                Read_LCF_Structure(lcf_lines, int(lcf_lines.size()), read[1].cell, read[1].spg, read[1].atoms);
                ASSERT_FALSE(ERR_Files) << where << " (LCF): " << Message();
                Read_SHELX_Structure(shelx_lines, int(shelx_lines.size()), read[2].cell, read[2].spg, read[2].atoms);
                ASSERT_FALSE(ERR_Files) << where << " (SHELX): " << Message();
                for (std::size_t k = 0; k < gr.sites.size(); ++k) {
                    const int expected = move < 0.001f ? gr.sites[k].on : g.Multiplicity;
                    EXPECT_EQ(S::Get_Multip_Pos(places[k], g), expected) << where << ", site " << k + 1;
                    for (int r = 0; r < 3; ++r) {
                        ASSERT_EQ(read[r].atoms.N_Atoms, int(gr.sites.size())) << where << ", reader " << r;
                        EXPECT_EQ(read[r].atoms.Atom[k].Mult, expected)
                            << where << ", site " << k + 1 << ", reader " << (r == 0 ? "CIF" : r == 1 ? "LCF" : "SHELX");
                    }
                }
            }
    }
}
