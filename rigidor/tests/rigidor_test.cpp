// Rigidor: names, the scan of the input, the frames, the failures of a
// molecule, and the rigid-body blocks read back by the refinement
// program's control-file reader.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "control_file/control_file.hpp"
#include "crystal/geometry_primitives.hpp"
#include "exports/rigid_molecule.hpp"
#include "math/fixed_format.hpp"
#include "math/free_format.hpp"
#include "rigidor/rigidor.hpp"
#include "state/atom_tables.hpp"
#include "state/job_state.hpp"
#include "state/rigid_bodies.hpp"
#include "state/run_state.hpp"
#include "state/tests/temp_folder.hpp"

namespace {

using namespace Rigidor;
using Korvel::Testing::Exists;
using Korvel::Testing::Read_File;
using Korvel::Testing::Write_File;

struct Program_Run {
    std::unique_ptr<Rigidor_State> st = std::make_unique<Rigidor_State>();
    std::ostringstream console;
    std::istringstream input;
    int status = -1;
};

std::unique_ptr<Program_Run> Rigidor_Run(std::vector<std::string> args, const std::string& input = "") {
    auto r = std::make_unique<Program_Run>();
    r->st->Console = &r->console;
    r->input.str(input);
    r->st->Input = &r->input;
    args.push_back("--no-wait");
    r->status = Run_Rigidor(*r->st, args);
    return r;
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// A molecule block of the LCF layout.
std::string Molecule_Block(const std::string& name, const std::string& type, const std::vector<std::string>& atoms,
                           const std::string& angle_kind = "P") {
    std::string s = "MOLEX " + std::to_string(atoms.size()) + " " + name + " " + type + "\n  0.0 0.0 0.0  0.0 0.0 0.0  " +
                    angle_kind + "  NON\n  0 0 0 0 0 0\n";
    for (const std::string& a : atoms) s += a + "\n";
    return s;
}

const std::vector<std::string> Water = {"O1  O   0.10  0.10  0.10  0 0 0  1.5 1.0", "H2  H   0.19  0.10  0.10  1 0 0  2.5 1.0",
                                        "H3  H   0.08  0.19  0.10  1 2 0  2.5 1.0"};

class Rigidor_Test : public ::testing::Test {
protected:
    Korvel::Testing::Temp_Folder folder{"rigidor"};
    void SetUp() override {
        std::filesystem::copy_file(std::string(KORVEL_TEST_DATA) + "/molecules.lcf", "molecules.lcf");
    }
};

TEST_F(Rigidor_Test, FileNames) {
    std::filesystem::create_directory("dir.d");
    struct Case { std::vector<std::string> args; std::string input, output; bool error; };
    for (const Case& c : {Case{{"benzene"}, "benzene.lcf", "benzene.tkvc", false},
                          Case{{"data.lcf"}, "data.lcf", "data.tkvc", false},
                          Case{{"data.lcf", "out"}, "data.lcf", "out.tkvc", false},
                          Case{{"data.lcf", "out.res.txt"}, "data.lcf", "out.tkvc", false},
                          Case{{"mol.300K.lcf"}, "mol.300K.lcf", "mol.tkvc", false},
                          Case{{"dir.d/benzene"}, "dir.d/benzene.lcf", "dir.d/benzene.tkvc", false},
                          Case{{"dir.d\\benzene.x"}, "dir.d\\benzene.x", "dir.d\\benzene.tkvc", false},
                          Case{{"mol.tkvc"}, "mol.tkvc", "mol.tkvc", true},
                          Case{{"a", "b", "c"}, "", "", true}}) {
        Rigidor_State st;
        Get_File_Names(st, c.args);
        EXPECT_EQ(std::tuple(st.Input_Name, st.Output_Name, st.Run_Error), std::tuple(c.input, c.output, c.error))
            << c.args[0];
    }
    // Without arguments the names are asked for.
    Rigidor_State st;
    std::istringstream in("benzene\nresult.txt\n");
    std::ostringstream out;
    st.Input = &in;
    st.Console = &out;
    Get_File_Names(st, {});
    EXPECT_EQ(std::tuple(st.Input_Name, st.Output_Name), std::tuple(std::string("benzene.lcf"), std::string("result.tkvc")));
    EXPECT_EQ(out.str(), " =>  Input Data File (.lcf ):  => Output Data File (.tkvc): ");
}

TEST_F(Rigidor_Test, MisuseCreatesNothing) {
    auto r = Rigidor_Run({"molecules.lcf", "x", "y"});
    EXPECT_EQ(r->status, 2);
    EXPECT_NE(r->console.str().find(" => No molecule is loaded!... program interrupted!"), std::string::npos);
    EXPECT_FALSE(Exists("x.tkvc"));
    // An output that would be the input is refused; the input stays.
    Write_File("mol.tkvc", Read_File("molecules.lcf"));
    r = Rigidor_Run({"mol.tkvc"});
    EXPECT_EQ(r->status, 2);
    EXPECT_EQ(Read_File("mol.tkvc"), Read_File("molecules.lcf"));
    // A file without molecules: the reader's message, nothing created.
    Write_File("empty.lcf", "TITLE nothing\nCELL 5 5 5 90 90 90\n");
    Write_File("empty.tkvc", "kept\n");
    r = Rigidor_Run({"empty"});
    EXPECT_EQ(r->status, 1);
    EXPECT_NE(r->console.str().find(" => Error in read_molecule: Not found Molecule: no MOLE or MOLEX block in "
                                    "empty.lcf\n"),
              std::string::npos)
        << r->console.str();
    EXPECT_EQ(Read_File("empty.tkvc"), "kept\n");
    r = Rigidor_Run({"absent.lcf"});
    EXPECT_EQ(r->status, 1);
    EXPECT_NE(r->console.str().find("absent.lcf cannot be opened"), std::string::npos);
    // An empty file, a folder and a file of bytes that are no text are
    // named, never "Not found Molecule" alone.
    Write_File("nothing.lcf", "");
    std::filesystem::create_directory("folder.lcf");
    Write_File("bytes.lcf", Read_File("molecules.lcf") + std::string("\x01\x02\xff\x1b\n", 5));
    const std::size_t bytes_line = Count(Read_File("molecules.lcf"), "\n") + 1;
    struct Case {
        std::string name, message;
    };
    for (const Case& c : {Case{"nothing", "The input file nothing.lcf is empty: no MOLE or MOLEX block"},
                          Case{"folder", "folder.lcf is a folder"},
                          Case{"bytes", "The file holds bytes that are no text (bytes.lcf, line " +
                                            std::to_string(bytes_line) + ")"}}) {
        r = Rigidor_Run({c.name});
        EXPECT_EQ(r->status, 1) << c.name;
        EXPECT_NE(r->console.str().find(c.message), std::string::npos) << c.name << r->console.str();
        EXPECT_FALSE(Exists(c.name + ".tkvc")) << c.name;
    }
}

TEST_F(Rigidor_Test, FramedMoleculesGiveReportsAndThreeBlocks) {
    auto r = Rigidor_Run({"molecules"});
    ASSERT_EQ(r->status, 0) << r->console.str();
    const std::string con = r->console.str();
    EXPECT_NE(con.find(" => Number of molecules read:  2\n        Name of molecule # 1: benzene\n"
                       "        Type of coordinates : F\n        Name of molecule # 2: silicate\n"),
              std::string::npos)
        << con;
    const std::string out = Read_File("molecules.tkvc");
    EXPECT_EQ(out.substr(0, 75), "  " + std::string(70, '-') + "\n  ");
    EXPECT_NE(out.find("  Information about the unit cell and reference frames: \n"), std::string::npos);
    EXPECT_NE(out.find("Metric information"), std::string::npos);
    EXPECT_EQ(Count(out, " => INPUT MOLECULE #"), 2u);
    EXPECT_EQ(Count(out, " => OUTPUT MOLECULE #"), 2u);
    for (const char* t : {" => Spherical internal coordinates r,the,phi", " => Cartesian internal coordinates xc,yc,zc",
                          " => Z-matrix type: distance - bond angle - torsion angle"})
        EXPECT_EQ(Count(out, t), 2u) << t;
    EXPECT_EQ(Count(out, "ERROR"), 0u);
    // The benzene ring in the spherical block: first atom at r = 1.397 on the z axis.
    EXPECT_NE(out.find("C1   C       0.69676  0.50000  0.50000  1.50000  1.00000  1.00000   90.000    0.000  0\n"),
              std::string::npos);
    EXPECT_NE(out.find("    1.39700    0.000    0.000  0.50000  0.50000  0.50000   90.000    0.000     1     0\n"),
              std::string::npos);
}

TEST_F(Rigidor_Test, FrameOfTheAxesIsTheIdentity) {
    Write_File("axes.lcf", "CELL 1 1 1 90 90 90\n" + Molecule_Block("water", "F", Water) +
                               "XYZ_FRAME 0 0 1  1 0 0  0 0 0\n");
    auto r = Rigidor_Run({"axes"});
    ASSERT_EQ(r->status, 0) << r->console.str();
    const std::string out = Read_File("axes.tkvc");
    // Rows of M, of the points and of the cell's matrix: M the unit matrix.
    std::istringstream rows(out.substr(out.find("Fractional to Cartesian\n") + 24));
    const double expected[3][9] = {{1, 0, 0, 0, 0, 1, 1, 0, 0}, {0, 1, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 1, 0, 0, 0, 0, 0, 1}};
    for (const auto& row : expected)
        for (double e : row) {
            double got = -9;
            rows >> got;
            EXPECT_NEAR(got, e, 1e-5);
        }
    const auto& m = r->st->Molecule[0];
    EXPECT_NEAR(m.Orientation[0], 0.0f, 1e-4);
    EXPECT_NEAR(m.Orientation[1], 0.0f, 1e-4);
    EXPECT_NEAR(m.Orientation[2], 0.0f, 1e-4);
}

TEST_F(Rigidor_Test, FailuresAreThoseOfTheirMolecule) {
    // Collinear and coincident points, a frame without a cell: each an error
    // of its molecule, without its block; a Cartesian molecule whose first
    // atom is off the origin is described with the cell given (it once
    // failed asking for one), and the clean molecule after them keeps its
    // blocks.
    const std::vector<std::string> cartesian = {"N1  N   0.5  0.2  0.1  0 0 0  1.0 1.0", "H2  H   1.5  0.2  0.1  0 0 0  1.0 1.0",
                                                "H3  H   0.5  1.2  0.1  0 0 0  1.0 1.0"};
    Write_File("faults.lcf", "CELL 5 6 7 90 90 90\n" + Molecule_Block("line", "F", Water) +
                                 "XYZ_Frame 0.2 0.2 0.2  0.3 0.3 0.3  0.1 0.1 0.1\n" + Molecule_Block("same", "F", Water) +
                                 "XYZ_Frame 0.1 0.1 0.1  0.2 0.1 0.1  0.1 0.1 0.1\n" +
                                 Molecule_Block("ammonia", "C", cartesian) + "xyz_frame 0.2 0.1 0.1 0.1 0.2 0.1 0.1 0.1 0.1\n" +
                                 Molecule_Block("clean", "F", Water) + "XYZ_Frame 0.19 0.1 0.1  0.08 0.19 0.1  0.1 0.1 0.1\n");
    auto r = Rigidor_Run({"faults"});
    EXPECT_EQ(r->status, 1);
    const std::string out = Read_File("faults.tkvc");
    // Each named with the line its block starts at: the first after the
    // cell line, the second after the first block and its frame.
    const std::string block = Molecule_Block("line", "F", Water);
    const std::string second = std::to_string(3 + std::count(block.begin(), block.end(), '\n'));
    EXPECT_NE(out.find(" => ERROR for Molecule # 1 (faults.lcf, line 2)\n   The points P1, P2, P3 of XYZ_Frame lie on one line\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" => ERROR for Molecule # 2 (faults.lcf, line " + second +
                       ")\n   The points P1, P2, P3 of XYZ_Frame: P1 or P2 coincides with P3\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(Count(out, " => ERROR for Molecule # 3"), 0u) << out;
    EXPECT_EQ(Count(out, " => ERROR for Molecule # 4"), 0u);
    // Molecules 3 and 4 have all three blocks.
    EXPECT_EQ(Count(out, " => Spherical internal coordinates r,the,phi"), 2u);
    EXPECT_EQ(Count(out, " => Z-matrix type: distance - bond angle - torsion angle"), 2u);

    Write_File("nocell.lcf", Molecule_Block("framed", "F", Water) + "XYZ_Frame 0.19 0.1 0.1  0.08 0.19 0.1  0.1 0.1 0.1\n");
    r = Rigidor_Run({"nocell"});
    EXPECT_EQ(r->status, 1);
    EXPECT_NE(r->console.str().find(" => No cell given! ... program interrupted!"), std::string::npos);
    EXPECT_NE(Read_File("nocell.tkvc").find(" => ERROR for Molecule # 1 (nocell.lcf, line 1)\n   A reference frame needs the cell"),
              std::string::npos);
}

TEST_F(Rigidor_Test, ZmatrixTorsionsAreTheLibrarysDihedrals) {
    // A Cartesian chain off the origin: with the cell its Z-matrix is written.
    // The report's torsions are the library's dihedral angles of the same four
    // atoms; the block, built by the refinement program's construction, gives
    // the chain again, not its mirror image.
    const std::vector<LTCX_Math::Vec3<float>> x = {{1.0f, 2.0f, 3.0f}, {2.52f, 2.0f, 3.0f}, {3.03f, 3.43f, 3.0f},
                                                   {4.3f, 3.6f, 3.9f}, {4.5f, 5.0f, 4.6f}};
    std::vector<std::string> atoms;
    for (std::size_t i = 0; i < x.size(); ++i)
        atoms.push_back("C" + std::to_string(i + 1) + "  C  " + LTCX_Format::Fmt_F(x[i][0], 8, 3) +
                        LTCX_Format::Fmt_F(x[i][1], 8, 3) + LTCX_Format::Fmt_F(x[i][2], 8, 3) + "  0 0 0  1.0 1.0");
    Write_File("chain.lcf", "CELL 9 10 11 90 100 90\n" + Molecule_Block("chain", "C", atoms) +
                                "XYZ_Frame 0.3 0.3 0.3  0.4 0.3 0.3  0.35 0.35 0.3\n");
    auto r = Rigidor_Run({"chain"});
    ASSERT_EQ(r->status, 0) << r->console.str();
    const std::string out = Read_File("chain.tkvc");
    const auto p = [&](int k) { return x[std::size_t(k - 1)]; };
    const auto dihedral = [](const std::array<float, 3>& a, const std::array<float, 3>& b, const std::array<float, 3>& c,
                             const std::array<float, 3>& d) {
        return LTCX_Distances_Angles::Dihedral_Angle({a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {c[0], c[1], c[2]},
                                                     {d[0], d[1], d[2]});
    };
    // The report: "C4  C  distance angle torsion N1 N2 N3 ...".
    const std::size_t report = out.find("Type of Molecular description: Z-MATRIX");
    const std::size_t block = out.find(" => Z-matrix type");
    ASSERT_NE(report, std::string::npos);
    ASSERT_NE(block, std::string::npos);
    Korvel::RB_Molecule built;
    Korvel::RB_INIT_MOLECULE(built, 5);
    built.type = 'Z';
    for (int i = 1; i <= 5; ++i) {
        std::istringstream line(out.substr(out.find("C" + std::to_string(i) + "  ", report + 40)));
        std::string label, species;
        float d = 0, angle = 0, torsion = 0;
        int n1 = 0, n2 = 0, n3 = 0;
        line >> label >> species >> d >> angle >> torsion >> n1 >> n2 >> n3;
        if (i >= 4) {
            ASSERT_EQ(std::tuple(n1, n2, n3), std::tuple(i - 1, i - 2, i - 3));
            EXPECT_NEAR(torsion, LTCX_Distances_Angles::Dihedral_Angle(p(i), p(i - 1), p(i - 2), p(i - 3)), 2e-3f) << i;
        }
        // The block's internal line, two lines below the atom's.
        std::istringstream lines(out.substr(out.find("\nC" + std::to_string(i) + "   C ", block) + 1));
        std::string atom, codes, internal;
        std::getline(lines, atom), std::getline(lines, codes), std::getline(lines, internal);
        std::istringstream values(internal);
        values >> built.coord[std::size_t(i - 1)][0] >> built.coord[std::size_t(i - 1)][1] >> built.coord[std::size_t(i - 1)][2];
        built.conn[std::size_t(i - 1)] = {n1, n2, n3};
    }
    Korvel::RB_ZMATRIX_TO_CART(built);
    const auto q = [&](int k) { return built.coord[std::size_t(k - 1)]; };
    for (int i : {4, 5})
        EXPECT_NEAR(dihedral(q(i), q(i - 1), q(i - 2), q(i - 3)),
                    LTCX_Distances_Angles::Dihedral_Angle(p(i), p(i - 1), p(i - 2), p(i - 3)), 2e-3f)
            << i;
}

TEST_F(Rigidor_Test, MoleculesWithoutFrames) {
    Write_File("free.lcf", "Cell 5 6 7 90 90 90\n" + Molecule_Block("water", "F", Water));
    auto r = Rigidor_Run({"free"});
    EXPECT_EQ(r->status, 0) << r->console.str();
    EXPECT_NE(r->console.str().find(" => No XYZ_Frame instruction has been given for molecule #           1\n"
                                    " => Transformation to Z-matrix of molecule #           1\n"),
              std::string::npos)
        << r->console.str();
    const std::string out = Read_File("free.tkvc");
    EXPECT_EQ(Count(out, "internal coordinates"), 0u);
    // A Z-matrix without a cell: the molecule, its spherical and Cartesian reports.
    const std::vector<std::string> zmat = {"O1  O   0.0    0.0    0.0   0 0 0  1.5 1.0",
                                           "H2  H   0.957  0.0    0.0   1 0 0  2.5 1.0",
                                           "H3  H   0.957  104.5  0.0   1 2 0  2.5 1.0"};
    Write_File("zfree.lcf", Molecule_Block("water", "Z", zmat));
    r = Rigidor_Run({"zfree"});
    EXPECT_EQ(r->status, 0) << r->console.str();
    EXPECT_NE(r->console.str().find(" => Transformation from Z-matrix to cartesian of molecule #           1"), std::string::npos);
}

TEST_F(Rigidor_Test, FlatCellIsRefusedWithItsLine) {
    // Angles of a fraction of a degree close the cell flat: its volume is zero in single precision.
    Write_File("flat.lcf", "TITLE flat\nCell 5 6 7 90 90 90\nCELL 7.1 0.40 0.087 0.196 0.25 0.20 0.30\n" +
                               Molecule_Block("water", "F", Water));
    Write_File("flat.tkvc", "kept\n");
    auto r = Rigidor_Run({"flat"});
    EXPECT_EQ(r->status, 1);
    EXPECT_NE(r->console.str().find(" => The cell of flat.lcf, line 3, is no cell (edges from 0.1 to 10000 angstroms, angles between 0 and 180 degrees): CELL 7.1 0.40 0.087 0.196 0.25 0.20 0.30"),
              std::string::npos)
        << r->console.str();
    EXPECT_EQ(Read_File("flat.tkvc"), "kept\n");
}

TEST_F(Rigidor_Test, DamagedInputsAreRefusedNamingTheirFileAndLine) {
    // Each run ends with exit 1, the message naming the file and the line,
    // and the earlier output kept.
    const std::string block = Molecule_Block("water", "F", Water);
    const std::string frame = "XYZ_Frame 0.19 0.1 0.1  0.08 0.19 0.1  0.1 0.1 0.1\n";
    struct Case {
        std::string text, says;
    };
    const Case cases[] = {
        // Cut in the atom lines: three atoms announced, the file ends after two.
        {"CELL 5 6 7 90 90 90\n" + block.substr(0, block.rfind("H3")),
         " => Error in read_molecule: Error reading Molecule information! (bad.lcf, line 6)"},
        // A second block damaged: never dropped unseen.
        {"CELL 5 6 7 90 90 90\n" + block + frame + Molecule_Block("two", "F", {Water[0], "H2  H   0.19  O.10  0.10"}),
         " => Error in read_molecule: Error reading the atoms in the molecule: two, atom H2 (bad.lcf, line 13)"},
        // An atom line without its coordinates, or with two of them.
        {"CELL 5 6 7 90 90 90\n" + block + frame + Molecule_Block("two", "F", {Water[0], "H2  H"}),
         " => Error in read_molecule: Error reading the atoms in the molecule: two, atom H2 (bad.lcf, line 13)"},
        {"CELL 5 6 7 90 90 90\n" + block + frame + Molecule_Block("two", "F", {Water[0], "H2  H   0.19  0.10"}),
         " => Error in read_molecule: Error reading the atoms in the molecule: two, atom H2 (bad.lcf, line 13)"},
        // An atom split over two lines: its connectivity, Biso and occupancy
        // on the next line, which would be read as the next atom.
        {"CELL 5 6 7 90 90 90\n" + block + frame +
             Molecule_Block("two", "F", {Water[0], "H2  H   0.19  0.10  0.10", "1 0 0  2.5 1.0"}),
         " => Error in read_molecule: A line of numbers stands for an atom (an atom split over two lines?): two, "
         "atom 3: 1 0 0  2.5 1.0 (bad.lcf, line 14)"},
        // The last atom split: its second line follows the block.
        {"CELL 5 6 7 90 90 90\n" + block.substr(0, block.rfind("H3")) + "H3  H   0.10  0.19  0.10\n   1 2 0  2.5 1.0\n" +
             frame,
         " => Error in read_molecule: A line of numbers follows the last atom (an atom split over two lines?): water, "
         "atom 3 (H3): 1 2 0  2.5 1.0 (bad.lcf, line 8)"},
        // A connectivity that names one atom twice (1 1 0 for 1 2 0): no
        // Z-matrix is made of it, and its atom and line are named.
        {"CELL 5 6 7 90 90 90\n" + Molecule_Block("water", "F", {Water[0], Water[1], "H3  H   0.08  0.19  0.10  1 1 0  2.5 1.0"}) +
             frame,
         " => Error in read_molecule: The connectivity of atom H3 names atom 1 twice: water (bad.lcf, line 7)"},
        {"CELL 7.39 9.42 x 90 90 90\n" + block + frame,
         " => The cell of bad.lcf, line 1, cannot be read (six numbers): CELL 7.39 9.42 x 90 90 90"},
        {"CELL 7.39 9.42 1e300 90 90 90\n" + block + frame,
         " => The cell of bad.lcf, line 1, cannot be read (six numbers): CELL 7.39 9.42 1e300 90 90 90"},
        {"CELL 5 6 7 90 90 90\n" + block + "XYZ_Frame 0.19 0.1 0.1  0.08 1e39 0.1  0.1 0.1 0.1\n",
         " => The XYZ_Frame line of bad.lcf, line 8, needs nine numbers (P1, P2, P3): XYZ_Frame 0.19 0.1 0.1  0.08 1e39 0.1  0.1 0.1 0.1"},
    };
    for (const Case& c : cases) {
        Write_File("bad.lcf", c.text);
        Write_File("bad.tkvc", "kept\n");
        auto r = Rigidor_Run({"bad"});
        EXPECT_EQ(r->status, 1) << c.text;
        EXPECT_NE(r->console.str().find(c.says + "\n"), std::string::npos) << r->console.str();
        EXPECT_EQ(Read_File("bad.tkvc"), "kept\n") << c.text;
    }
    // A frame without any cell line: the molecule's error names the file.
    Write_File("bad.lcf", block + frame);
    auto r = Rigidor_Run({"bad"});
    EXPECT_EQ(r->status, 1);
    EXPECT_NE(Read_File("bad.tkvc").find("   A reference frame needs the cell: no cell is given in bad.lcf\n"),
              std::string::npos);
}

TEST_F(Rigidor_Test, ElevenMoleculesGiveTen) {
    std::string text = "CELL 5 6 7 90 90 90\n";
    for (int i = 1; i <= 11; ++i) text += Molecule_Block("m" + std::to_string(i), "F", Water);
    Write_File("eleven.lcf", text);
    auto r = Rigidor_Run({"eleven"});
    EXPECT_EQ(r->st->N_Molecules, 10);
    EXPECT_NE(r->console.str().find(" => Number of molecules read: 10"), std::string::npos);
    EXPECT_EQ(r->console.str().find("Name of molecule #11"), std::string::npos);
    // A frame line after the next MOLE line belongs to that molecule; two
    // accepted cell lines: the last one counts.
    Write_File("order.lcf", "CELL 5 6 7 90 90 90\n" + Molecule_Block("a", "F", Water) + Molecule_Block("b", "F", Water) +
                                "  Xyz_Frame 0.19 0.1 0.1  0.08 0.19 0.1  0.1 0.1 0.1\ncell 8 9 10 90 90 90\n");
    r = Rigidor_Run({"order"});
    EXPECT_EQ(std::tuple(r->st->Frame[0].Given, r->st->Frame[1].Given), std::tuple(false, true));
    EXPECT_FLOAT_EQ(r->st->Cell.lengths[0], 8.0f);
}

TEST_F(Rigidor_Test, BlocksReadBackAsRigidBodies) {
    // The frame's origin at the ring, and 600 cells away: there the centre
    // fills its F9.5 field and the distances overflow it, and every value
    // must still read back as written.
    const std::string benzene = Read_File("molecules.lcf").substr(0, Read_File("molecules.lcf").find("MOLEX 5"));
    std::string far = benzene;
    far.replace(far.find("  0.5 0.5 0.5"), 13, "  600.5 0.5 0.5");
    for (const std::string& input : {benzene, far}) {
        SCOPED_TRACE(input);
        Write_File("benzene.lcf", input);
        auto r = Rigidor_Run({"benzene"});
        ASSERT_EQ(r->status, 0) << r->console.str();
        const std::string out = Read_File("benzene.tkvc");
        // The three blocks pasted after one another: their comment lines kept.
        std::string atoms;
        for (const char* t : {" => Spherical internal", " => Cartesian internal", " => Z-matrix type"}) {
            std::size_t p = out.find(t);
            ASSERT_NE(p, std::string::npos);
            p = out.find("!Atom", p);
            const std::size_t end = out.find("\n\n", p);
            atoms += out.substr(p, end == std::string::npos ? std::string::npos : end - p + 1);
        }
        std::string kvc = Read_File(std::string(KORVEL_TEST_DATA) + "/rigid_phase_frame.kvc");
        kvc.replace(kvc.find("@NAT@"), 5, LTCX_Format::Fmt_I(18, 4));
        kvc.replace(kvc.find("@ATOMS@"), 7, atoms);
        auto job = std::make_unique<Korvel::Job_State>(Korvel::NPATT_EDITOR);
        job->shell.CODEFIL[0] = job->shell.CODEFIL[1] = "benzene";
        job->shell.DATA_EXT[1] = ".dat";
        std::istringstream in(kvc);
        Korvel::Read_Kvc_Stream(*job, in, "benzene.kvc");
        const auto& fmt = LTCX_String_Utilities::FindFMT_State;
        ASSERT_EQ(fmt.code, 0) << fmt.report[0] << "\n" << fmt.report[1] << "\n" << kvc;
        const Korvel::Atom_Tables& at = job->atoms;
        auto v = [&](int i, int k) { return at.value[Korvel::Atom_Tables::Index(i, k)]; };
        const Rigidor_State& st = *r->st;
        const LTCX_Molecules::Molecule_Type* mols[3] = {&st.Sphe, &st.Cart, &st.Zmat};
        const int kinds[3] = {0, 1, 3};
        for (int b = 0; b < 3; ++b) {
            const int first = 1 + 6 * b;
            const LTCX_Molecules::Molecule_Type& m = *mols[b];
            EXPECT_EQ(std::tuple(at.KIND[std::size_t(first - 1)], at.DEG[std::size_t(first - 1)]), std::tuple(kinds[b], 1)) << b;
            // Centre, THETA, PHI, CHI of the group.
            EXPECT_NEAR(v(first, 12), m.Centre[0], 1e-5);
            EXPECT_NEAR(v(first, 14), m.Centre[2], 1e-5);
            EXPECT_NEAR(v(first, 7), m.Orientation[1], 1e-3) << b;
            EXPECT_NEAR(v(first, 8), m.Orientation[0], 1e-3) << b;
            EXPECT_NEAR(v(first, 15), m.Orientation[2], 1e-3) << b;
            for (int j = 0; j < 6; ++j) {
                const int i = first + j;
                EXPECT_NEAR(v(i, 1), st.Frac.Atom_Coords[std::size_t(j)][0], 1e-5);
                EXPECT_NEAR(v(i, 9), m.Atom_Coords[std::size_t(j)][0], 1e-5) << b << " " << j;
                EXPECT_NEAR(v(i, 10), m.Atom_Coords[std::size_t(j)][1], 1e-3) << b << " " << j;
                EXPECT_NEAR(v(i, 11), m.Atom_Coords[std::size_t(j)][2], 1e-3) << b << " " << j;
                if (b == 2 && j > 0) {
                    EXPECT_EQ(int(v(i, 6)), m.Atom_Connect[std::size_t(j)][0]);
                }
            }
        }
    }
}

TEST_F(Rigidor_Test, AwkwardNamesAreOnlyNames) {
    const std::string name = "we ird 'q\" ;$(touch pwned)";
    std::filesystem::copy_file("molecules.lcf", name + ".lcf");
    auto r = Rigidor_Run({name});
    EXPECT_EQ(r->status, 0) << r->console.str();
    EXPECT_TRUE(Exists(name + ".tkvc"));
    EXPECT_FALSE(Exists("pwned"));
}

}  // namespace
