// The input files for outside programs: the SHELX instruction file (also
// read back by cctbx in outside_programs_check.py from the samples left in
// KORVEL_EXPORT_SAMPLES), the Fourier template, the Superflip and EDMA
// inputs.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "exports/outside_programs.hpp"
#include "formats/shelx_reader.hpp"
#include "exports/tests/export_job.hpp"
#include "exports/export_writers.hpp"
#include "state/atom_tables.hpp"
#include "state/formf_tables.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/tests/temp_folder.hpp"
#include "symmetry/operator_text.hpp"
#include "math/ascii.hpp"

namespace Korvel {
namespace {

using Testing::Export_Atom;
using Testing::Export_Job;
using Testing::Read_File;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> l;
    std::istringstream in(text);
    for (std::string s; std::getline(in, s);) l.push_back(s);
    return l;
}

std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& head) {
    std::vector<std::string> r;
    for (const auto& l : lines)
        if (l.rfind(head, 0) == 0) r.push_back(l);
    return r;
}

std::string Shelx(Export_Job& j) {
    j.job.patt.pattern[0].Fou = 2;
    WRITE_OUTSIDE_PROGRAM_INPUTS(j.job, 1);
    return Read_File("job.ins");
}

// ---- the phases cctbx reads back ------------------------------------------------------

struct Shelx_Case {
    const char* name;
    const char* group;
    std::array<float, 6> cell;
    std::vector<Export_Atom> atoms;
    int jbt = 0;
};

std::vector<Export_Atom> Many_Species() {
    std::vector<Export_Atom> atoms;
    const char* species[] = {"H", "LI", "BE", "B", "C", "N", "O", "F", "NA", "MG", "AL", "SI", "P", "S"};
    for (int k = 0; k < 14; ++k) {
        std::string label(1, species[k][0]);
        if (species[k][1]) label += LTCX_Ascii::Lower(species[k][1]);
        const float t = float(k);
        atoms.push_back(
            {label + "1", species[k], 0.05f * (t + 1), 0.5f - 0.03f * t, 0.02f * t, 0.5f + 0.1f * t, 1.0f});
    }
    return atoms;
}

std::vector<Shelx_Case> Reference_Phases() {
    const std::array<float, 6> tri{5.1f, 6.2f, 7.3f, 81.0f, 95.0f, 103.0f};
    LTCX_Crystal_Metrics::Cell_Type mono;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({9.7f, 8.9f, 5.3f}, {90.0f, 105.6f, 90.0f}, mono);
    const auto b = LTCX_Crystal_Metrics::Convert_U_Betas({0.012f, 0.015f, 0.010f, 0.0f, 0.003f, 0.0f}, mono);
    return {
        {"p-1", "P -1", tri, {{"Si1", "SI", 0.11f, 0.22f, 0.33f, 0.6f, 1.0f}, {"O1", "O", 0.5f, 0.0f, 0.0f, 0.9f, 1.0f},
                              {"O2", "O", 0.31f, 0.12f, 0.74f, 1.1f, 0.5f}}},
        {"p1", "P 1", tri, {{"C1", "C", 0.0f, 0.0f, 0.0f, 1.5f, 1.0f}, {"N1", "N", 0.21f, 0.42f, 0.13f, 1.8f, 1.0f}}},
        {"c2c", "C 1 2/c 1", {9.7f, 8.9f, 5.3f, 90.0f, 105.6f, 90.0f},
         {{"Fe1", "FE", 0.0f, 0.1234f, 0.25f, 0.0f, 1.0f, 2, b}, {"O1", "O", 0.11f, 0.37f, 0.41f, 0.7f, 1.0f}}},
        {"r-3", "R -3", {4.76f, 4.76f, 12.99f, 90.0f, 90.0f, 120.0f},
         {{"Al1", "AL", 0.0f, 0.0f, 0.3522f, 0.3f, 1.0f}, {"O1", "O", 0.3064f, 0.0f, 0.25f, 0.4f, 1.0f}}},
        {"fm-3m", "F m -3 m", {5.64f, 5.64f, 5.64f, 90.0f, 90.0f, 90.0f},
         {{"Na1", "NA", 0.0f, 0.0f, 0.0f, 0.8f, 1.0f}, {"Cl1", "CL", 0.5f, 0.5f, 0.5f, 1.1f, 1.0f}}},
        // Origin choice 1: the centre off the origin, so LATT -1 and every
        // operator among the SYMM lines.
        {"p4nmm", "P 4/n m m:1", {4.0f, 4.0f, 6.0f, 90.0f, 90.0f, 90.0f},
         {{"Fe1", "FE", 0.0f, 0.0f, 0.0f, 0.4f, 1.0f}, {"Se1", "SE", 0.0f, 0.5f, 0.26f, 0.6f, 1.0f}}},
        {"i41amd", "I 41/a m d", {6.6f, 6.6f, 6.0f, 90.0f, 90.0f, 90.0f},
         {{"Zr1", "ZR", 0.0f, 0.75f, 0.125f, 0.4f, 1.0f}, {"O1", "O", 0.0f, 0.066f, 0.195f, 0.6f, 1.0f}}},
        // Fourteen species: the SFAC line of 88 columns goes on over two.
        {"p1many", "P 1", tri, Many_Species()},
    };
}

std::filesystem::path Samples() {
    const char* d = std::getenv("KORVEL_EXPORT_SAMPLES");
    return d ? std::filesystem::path(d) : std::filesystem::path();
}

// Each phase's file, and the inputs from which the reference check
// computes what cctbx must read.
TEST(Shelx_File, ReferencePhases) {
    Testing::Temp_Folder tmp("shelx_ref");
    for (const Shelx_Case& c : Reference_Phases()) {
        Export_Job j;
        ASSERT_TRUE(j.Phase(1, c.group, c.cell, c.atoms, c.jbt)) << c.group;
        const auto& g = j.job.crystal.phase[0].SpG;
        const auto l = Lines(Shelx(j));
        ASSERT_GE(l.size(), 10u) << c.name;
        // SYMM lines: the operators other than the identity that neither a
        // centring point nor a centre at the origin stands for.
        const int listed = g.Centre_Code == 2 ? g.Multiplicity / (2 * g.Num_Lattice) : g.Multiplicity / g.Num_Lattice;
        EXPECT_EQ(int(Starting(l, "SYMM ").size()), listed - 1) << c.name;
        EXPECT_EQ(std::stoi(l[3].substr(5)) < 0, g.Centre_Code != 2) << c.name;
        // SHELX reads 80 columns of a line: the library's reader, as strict,
        // takes every atom back with its values, an anisotropic one's U_ij
        // (continued after " = " within the columns) too.
        for (const std::string& line : l) EXPECT_LE(line.size(), 80u) << c.name << ": " << line;
        LTCX_Crystal_Metrics::Cell_Type cell;
        LTCX_Crystallographic_Symmetry::Space_Group_Type spg;
        LTCX_Atom_Lists::Atom_List_Type atoms;
        LTCX_Structure_Files::Read_SHELX_Structure(l, int(l.size()), cell, spg, atoms);
        ASSERT_FALSE(LTCX_Structure_Files::ERR_Files)
            << c.name << ": " << LTCX_Structure_Files::ERR_Files_Mess;
        ASSERT_EQ(atoms.N_Atoms, int(c.atoms.size())) << c.name;
        for (std::size_t i = 0; i < c.atoms.size(); ++i) {
            const auto& got = atoms.Atom[i];
            EXPECT_EQ(got.X, (LTCX_Math::Vec3<float>{c.atoms[i].x, c.atoms[i].y, c.atoms[i].z})) << c.name;
            EXPECT_EQ(got.Thermal_Kind == "aniso", c.atoms[i].n_t == 2) << c.name << " " << c.atoms[i].label;
            if (c.atoms[i].n_t != 2) continue;
            for (int k = 0; k < 6; ++k) {  // read as U_ij, held as betas: those of the phase
                const float want = c.atoms[i].beta[std::size_t(k)];
                EXPECT_NEAR(got.Aniso[std::size_t(k)], want, 1e-5 * std::fabs(want) + 1e-9)
                    << c.name << " beta" << k;
            }
        }
        if (Samples().empty()) continue;
        std::filesystem::create_directories(Samples());
        std::filesystem::copy_file("job.ins", Samples() / (std::string(c.name) + ".ins"),
                                   std::filesystem::copy_options::overwrite_existing);
        std::ofstream js(Samples() / (std::string(c.name) + ".json"));
        js << "{\"hall\": \"" << g.Hall_Symbol << "\", \"cell\": [";
        for (int k = 0; k < 6; ++k) js << (k ? ", " : "") << c.cell[std::size_t(k)];
        js << "], \"lambda\": 1.5406, \"M\": " << g.Multiplicity << ", \"atoms\": [";
        for (std::size_t i = 0; i < c.atoms.size(); ++i) {
            const int a = int(i) + 1;
            const auto& r = c.atoms[i];
            js << (i ? ", " : "") << "{\"label\": \"" << r.label << "\", \"species\": \"" << r.species
               << "\", \"x\": [" << r.x << ", " << r.y << ", " << r.z << "], \"b\": " << r.biso
               << ", \"occ\": " << j.job.atoms.value[Atom_Tables::Index(a, 5)]
               << ", \"mult\": " << j.job.atoms.Mult[std::size_t(a - 1)] << ", \"aniso\": " << (r.n_t == 2 ? 1 : 0)
               << ", \"beta\": [";
            for (int k = 0; k < 6; ++k) js << (k ? ", " : "") << r.beta[std::size_t(k)];
            js << "]}";
        }
        js << "]}\n";
    }
}

// ---- the edge cases ---------------------------------------------------------------------

TEST(Shelx_File, TitleLatticeAndSymmetryLines) {
    Testing::Temp_Folder tmp("shelx_lines");
    struct Case {
        const char* title;
        const char* group;
        const char* titl, *latt;
        int symm;
    };
    for (const Case& c : {Case{"COMM My job", "P -1", "TITL  My job", "LATT   1", 0},
                          {"Plain title   ", "P 1", "TITL Plain title", "LATT  -1", 0},
                          {"C job", "C 1 2/c 1", "TITL C job", "LATT   7", 1},
                          {"I job", "I 41/a m d", "TITL I job", "LATT   2", 7},
                          {"F job", "F m -3 m", "TITL F job", "LATT   4", 23},
                          {"I1 job", "I 41/a m d:1", "TITL I1 job", "LATT  -2", 15}}) {
        Export_Job j;
        j.job.kvc.Title = c.title;
        ASSERT_TRUE(j.Phase(1, c.group, {5, 5, 5, 90, 90, 90}, {{"Si1", "SI", 0.1f, 0.2f, 0.3f, 0.5f, 1.0f}}));
        const auto l = Lines(Shelx(j));
        EXPECT_EQ(l[0], c.titl);
        EXPECT_EQ(l[1], "CELL   1.5406    5.0000    5.0000    5.0000   90.0000   90.0000   90.0000");
        EXPECT_EQ(l[2], "ZERR    1    0.0010    0.0010    0.0010    0.0000    0.0000    0.0000");
        EXPECT_EQ(l[3], c.latt) << c.group;
        const auto symm = Starting(l, "SYMM ");
        EXPECT_EQ(int(symm.size()), c.symm) << c.group;
        for (const auto& s : symm) EXPECT_EQ(s.size(), 55u);
        EXPECT_EQ(l.back(), "END  ");
    }
}

TEST(Shelx_File, KeepsTheUsersFileOfTheJobsNameThroughLaterRuns) {
    // Tabrell's INS -> KVC names the job after the SHELX file it reads: the
    // user's file (here with instructions of its own, OMIT and L.S. among
    // them) is kept as .old, and a second run replaces only its own file.
    Testing::Temp_Folder tmp("shelx_users");
    const std::string users = "TITL mine\nCELL 0.71073 5 5 5 90 90 90\nOMIT  \nL.S.  3 \nWGHT  0.1 \nHKLF 4\nEND\n";
    std::ofstream("job.ins") << users;
    for (int run = 1; run <= 2; ++run) {
        Export_Job j;
        ASSERT_TRUE(j.Phase(1, "P -1", {5, 5, 5, 90, 90, 90}, {{"Si1", "SI", 0.1f, 0.2f, 0.3f, 0.5f, 1.0f}}));
        EXPECT_EQ(Lines(Shelx(j))[0], "TITL  Export test job") << "run " << run;
        EXPECT_EQ(Read_File("job.ins.old"), users) << "run " << run;
    }
}

TEST(Shelx_File, SpeciesCountsAndAtomLines) {
    Testing::Temp_Folder tmp("shelx_atoms");
    Export_Job j;
    // P 21/c: M = 4. Two O atoms share a species; Fe is on a general
    // position at 0.1375 of the site (0.55 atoms per cell: now 1 in UNIT).
    LTCX_Crystal_Metrics::Cell_Type cell;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({5, 6, 7}, {90, 100, 90}, cell);
    const std::array<float, 6> u{0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f};
    const auto b = LTCX_Crystal_Metrics::Convert_U_Betas(u, cell);
    ASSERT_TRUE(j.Phase(1, "P 1 21/c 1", {5, 6, 7, 90, 100, 90},
                        {{"O1", "O", 0.1f, 0.2f, 0.3f, 0.7896f, 1.0f},
                         {"O2", "O", 0.4f, 0.1f, 0.2f, 1.5793f, 1.0f},
                         {"Fe1", "FE", 0.3f, 0.3f, 0.3f, 0.0f, 0.1375f, 2, b}}));
    j.job.formf.ISPC(3, 1, 1) = -2;   // a special form factor: its number is the absolute value
    const auto l = Lines(Shelx(j));
    EXPECT_EQ(Starting(l, "SFAC")[0], "SFAC  O     FE");
    EXPECT_EQ(Starting(l, "UNIT")[0], "UNIT    8   1");
    const std::vector<std::string> fixed{"OMIT  ", "L.S.  3 ", "WGHT  0.000 ", "FMAP  2  -3  28  60  0 ",
                                         "GRID -2  -2  -2   2   2   2", "FVAR  1.0"};
    auto at = std::find(l.begin(), l.end(), "OMIT  ");
    ASSERT_NE(at, l.end());
    EXPECT_EQ(std::vector<std::string>(at, at + 6), fixed);
    // HKLF closes what SHELX reads: after the atoms.
    EXPECT_EQ(l[l.size() - 2], "HKLF 3");
    // A reflection file brought down by 1000 to keep its columns: HKLF's
    // scale multiplies every F and sigma by it again.
    j.job.output.HKLF_SCALE = 1000.0;
    EXPECT_EQ(Lines(Shelx(j)).end()[-2], "HKLF 3 1000.");
    at -= 1;
    // sof: occupancy x m1 / (M x occupancy of atom 1) = 1 and 0.1375; Uiso = B / 8 pi^2
    // with the digits that give back the float (0.7896 / 78.95683 = 0.0100004014).
    EXPECT_EQ(at[7], "O1      1      0.10000     0.20000     0.30000    11.00000 0.010000401");
    EXPECT_EQ(at[8], "O2      1      0.40000     0.10000     0.20000    11.00000 0.020002069");
    const auto uc = LTCX_Crystal_Metrics::Convert_Betas_U(b, j.job.crystal.phase[0].Cell);
    EXPECT_NEAR(uc[3], u[3], 1e-6);
    // The U_ij the betas were made from, given back whole (not 0.020000001
    // a single-precision conversion left); U22 on the continuation line, so
    // that no line passes SHELX's 80 columns.
    EXPECT_EQ(at[9], "Fe1     2      0.30000     0.30000     0.30000    10.13750     0.01000 = ");
    EXPECT_EQ(at[10], "               0.02000     0.03000     0.00600     0.00500     0.00400");
    // A rigid-body phase writes every atom isotropic.
    j.job.stfac.phase[0].Jbt = -4;
    const auto r = Lines(Shelx(j));
    EXPECT_EQ(int(Starting(r, "   ").size()), 0);
    EXPECT_EQ(Starting(r, "Fe1")[0], "Fe1     2      0.30000     0.30000     0.30000    10.13750     0.00000");
}

// SHELX reads names of at most four characters, a letter first, compared
// in upper case, and takes a name such as CELL for its instruction: every
// atom gets a name of its own, its label where that is one.
TEST(Shelx_File, LabelsOfAtMostFourCharactersUniqueInTheFile) {
    struct Case { std::vector<std::string> labels, species, names; };
    for (const Case& c : {
             Case{{"Fe1", "O1", "o1", "Fe101", "Fe102", "Oxygen1", "1Fe", "CELL", "Ab_c", "Fe1"},
                  {"FE", "O", "O", "FE", "FE3+", "O", "FE", "C", "N", "FE"},
                  {"Fe1", "O1", "O2", "Fe2", "Fe3", "O3", "Fe4", "C1", "N1", "Fe5"}},
             Case{{"Si1", "Si1", "Si1"}, {"SI", "SI", "SI"}, {"Si1", "Si2", "Si3"}},
             Case{{"Na", "Cl"}, {"NA", "CL"}, {"Na", "Cl"}}}) {
        EXPECT_EQ(Shelx_Labels(c.labels, c.species), c.names);
    }
    // 1300 atoms of one element: names of four characters all different.
    const std::vector<std::string> many(1300, "Fe101"), fe(1300, "FE");
    const auto names = Shelx_Labels(many, fe);
    std::set<std::string> seen;
    for (const auto& n : names) {
        EXPECT_TRUE(n.size() >= 2 && n.size() <= 4 && LTCX_Ascii::Is_Letter(n[0])) << n;
        std::string u = n;
        LTCX_Ascii::To_Upper(u);
        EXPECT_TRUE(seen.insert(u).second) << n;
    }
}

TEST(Shelx_File, ZeroOccupanciesAndTooManySpecies) {
    Testing::Temp_Folder tmp("shelx_faults");
    Export_Job j;
    ASSERT_TRUE(j.Phase(1, "P 1", {5, 5, 5, 90, 90, 90},
                        {{"V1", "V", 0, 0, 0, 0.5f, 0.0f}, {"O1", "O", 0.5f, 0.5f, 0.5f, 0.5f, 1.0f}}));
    // The first atom with an occupancy is the reference: no undefined sof.
    auto l = Lines(Shelx(j));
    EXPECT_EQ(Starting(l, "V1")[0].substr(0, 58),
              "V1      1      0.00000     0.00000     0.00000    10.00000");
    EXPECT_EQ(Starting(l, "O1")[0].substr(0, 58),
              "O1      2      0.50000     0.50000     0.50000    11.00000");
    EXPECT_EQ(Starting(l, "UNIT")[0], "UNIT    0   1");
    // No atom with an occupancy: sof 11 and a warning.
    j.job.atoms.value[Atom_Tables::Index(2, 5)] = 0.0f;
    l = Lines(Shelx(j));
    EXPECT_EQ(Starting(l, "O1")[0].substr(46, 12), "    11.00000");
    // 17 species: refused with a message naming the phase, the earlier file kept.
    std::vector<Export_Atom> many;
    for (int k = 0; k < 17; ++k) many.push_back({"A" + std::to_string(k), "S" + std::to_string(k), 0.01f * k, 0, 0, 0.5f, 1.0f});
    Export_Job big;
    ASSERT_TRUE(big.Phase(1, "P 1", {5, 5, 5, 90, 90, 90}, many));
    const std::string before = Read_File("job.ins");
    EXPECT_EQ(Shelx(big), before);
    EXPECT_FALSE(big.job.run.RUN_ERROR);
}

// ---- the files of a two-pattern job ------------------------------------------------------

// A two-pattern job of a C-centred centrosymmetric phase (C 2/c: 16
// operators in the symmetry block): pattern 1 asks for the Fourier
// template (Fou 3), pattern 2 for the difference synthesis (Fou -6) and
// then, in the second run, for Superflip and EDMA (Fou 7).
struct Two_Patterns : Export_Job {
    Two_Patterns() : Export_Job(2) {
        job.run.PATTERN_SUFFIX_ON = true;
        Phase(1, "C 1 2/c 1", {9.7f, 8.9f, 5.3f, 90.0f, 105.6f, 90.0f},
              {{"Fe1", "FE3+", 0.0f, 0.1234f, 0.25f, 0.3f, 0.5f},
               {"Co1", "CO", 0.0f, 0.1234f, 0.25f, 0.3f, 0.5f},
               {"O1", "O2-", 0.11f, 0.37f, 0.41f, 0.7f, 1.0f},
               {"Li1", "LI", 0.2f, 0.2f, 0.1f, 1.0f, 0.4875f}});
    }
    std::string Run(int n, int fou, const std::string& file) {
        job.patt.pattern[std::size_t(n - 1)].Fou = fou;
        OPEN_RUN_FILE(job, 7, 1);   // the Fourier file, opened for the first pattern that needs it
        WRITE_OUTSIDE_PROGRAM_INPUTS(job, n);
        CLOSE_RUN_FILE(job, 9);
        return Read_File(file);
    }
};

std::string Golden(const std::string& name, const std::string& got) {
    return Testing::Golden_File(std::string(KORVEL_TEST_DATA) + "/" + name, got);
}

TEST(Outside_Inputs, FourierTemplatesOfTwoPatterns) {
    Testing::Temp_Folder tmp("fourier_template");
    Two_Patterns j;
    const std::string one = j.Run(1, 3, "job_1.inp");
    EXPECT_EQ(one, Golden("golden_job_1.inp", one));
    const std::string two = j.Run(2, -6, "job_2.inp");
    EXPECT_EQ(two, Golden("golden_job_2.inp", two));
    // The Fourier file of both patterns is the one opened for pattern 1.
    EXPECT_NE(two.find("\nFile  fou job_1.fou\n"), std::string::npos);
    // Li1: 0.4875 of a general site, the shared first site (Fe1 + Co1) the reference.
    EXPECT_NE(one.find("Atom  Li1      0.20000   0.20000   0.10000   0.48750"), std::string::npos);
    EXPECT_NE(one.find("Atom  Fe1      0.00000   0.12340   0.25000   0.50000"), std::string::npos);
    // No atoms: no atom group, five peaks asked.
    Export_Job empty;
    empty.Phase(1, "P 1", {4, 4, 4, 90, 90, 90}, {});
    empty.job.patt.pattern[0].Fou = 5;
    WRITE_OUTSIDE_PROGRAM_INPUTS(empty.job, 1);
    const std::string e = Read_File("job.inp");
    EXPECT_NE(e.find("90.0000\n\n\n  ! Space group symbol\n"), std::string::npos);
    EXPECT_NE(e.find("Scan   5\n"), std::string::npos);
    EXPECT_EQ(e.find("Form "), std::string::npos);
    EXPECT_NE(e.find("File  fou job.fou\n"), std::string::npos);
    // A job named with a blank: the name in quotes, for Fourier to take it whole.
    Export_Job blank;
    blank.Phase(1, "P 1", {4, 4, 4, 90, 90, 90}, {});
    blank.job.shell.CODEFIL[0] = "cor xray";
    blank.job.patt.pattern[0].Fou = 5;
    WRITE_OUTSIDE_PROGRAM_INPUTS(blank.job, 1);
    EXPECT_NE(Read_File("cor xray.inp").find("\nFile  fou \"cor xray.fou\"\n"), std::string::npos);
}

TEST(Outside_Inputs, SuperflipAndEdmaOfTwoPatterns) {
    Testing::Temp_Folder tmp("superflip");
    Two_Patterns j;
    const std::string spf = j.Run(2, 7, "job.spf");
    EXPECT_EQ(spf, Golden("golden_job.spf", spf));
    const std::string edma = Read_File("edma.input");
    EXPECT_EQ(edma, Golden("golden_edma.input", edma));
    // The file the Fourier pass wrote, with its pattern suffix; amplitudes.
    EXPECT_NE(spf.find("\nfbegin  job_1.fou\n"), std::string::npos);
    EXPECT_NE(spf.find("\ndataformat amplitude sigma\n"), std::string::npos);
    // 4 x 0.5 Fe, 4 x 0.5 Co, 8 O and 8 x 0.4875 = 3.9 Li: rounded, 4.
    EXPECT_NE(spf.find("\ncomposition   Fe3+2  Co2  O2-8  Li4\n"), std::string::npos);
    // The symmetry block: every operator of the group, read back.
    const auto& g = j.job.crystal.phase[0].SpG;
    for (const std::string* text : {&spf, &edma}) {
        const auto l = Lines(*text);
        auto at = std::find(l.begin(), l.end(), "symmetry");
        ASSERT_NE(at, l.end());
        std::vector<std::string> ops(at + 1, std::find(at, l.end(), "endsymmetry"));
        ASSERT_EQ(int(ops.size()), g.Multiplicity);
        ASSERT_EQ(g.Multiplicity, 8);
        for (int k = 0; k < g.Multiplicity; ++k) {
            EXPECT_EQ(ops[std::size_t(k)].size(), 48u);
            std::istringstream in(ops[std::size_t(k)]);
            std::string a, b, c;
            in >> a >> b >> c;
            LTCX_Math::Mat3<int> rot{};
            LTCX_Math::Vec3<float> tr{};
            LTCX_Crystallographic_Symmetry::Read_Xsym(a + "," + b + "," + c, 1, rot, tr);
            const auto& op = g.SymOp[std::size_t(k)];
            EXPECT_EQ(rot, op.Rotation) << ops[std::size_t(k)];
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(tr[i], op.Translation[i], 1e-6) << ops[std::size_t(k)];
        }
    }
}

TEST(Outside_Inputs, CompositionSymbols) {
    Testing::Temp_Folder tmp("composition");
    Export_Job j;
    j.Phase(1, "P 1", {4, 4, 4, 90, 90, 90}, {});
    j.job.patt.pattern[0].Fou = 7;
    WRITE_OUTSIDE_PROGRAM_INPUTS(j.job, 1);
    EXPECT_NE(Read_File("job.spf").find("\n#composition C62 H46 N14 (cell content !)\n"), std::string::npos);
    Export_Job k;
    k.Phase(1, "P 1", {4, 4, 4, 90, 90, 90},
            {{"O1", "o", 0, 0, 0, 1, 0.55f}, {"Fe1", "FE3+", 0.5f, 0.5f, 0.5f, 1, 1.0f}});
    k.job.patt.pattern[0].Fou = -7;
    WRITE_OUTSIDE_PROGRAM_INPUTS(k.job, 1);
    EXPECT_NE(Read_File("edma.input").find("\ncomposition   O1  Fe3+1\n"), std::string::npos);
    // More species than the programs take: neither file, no stop.
    std::vector<Export_Atom> many;
    for (int n = 0; n < 17; ++n) many.push_back({"A" + std::to_string(n), "S" + std::to_string(n), 0.01f * n, 0, 0, 0.5f, 1.0f});
    Testing::Temp_Folder other("composition_many");
    Export_Job big;
    big.Phase(1, "P 1", {5, 5, 5, 90, 90, 90}, many);
    big.job.patt.pattern[0].Fou = 7;
    WRITE_OUTSIDE_PROGRAM_INPUTS(big.job, 1);
    EXPECT_FALSE(Testing::Exists("job.spf"));
    EXPECT_FALSE(Testing::Exists("edma.input"));
    EXPECT_FALSE(big.job.run.RUN_ERROR);
}

}  // namespace
}  // namespace Korvel
