// The LCF export with the distance report and bond-valence sums.
#include "output/lcf_distances.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bond_valence/bvs_energy_calc.hpp"
#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "crystal/distances.hpp"
#include "formats/cif_tokenizer.hpp"
#include "formats/structure_records.hpp"
#include "formats/structure_frame.hpp"
#include "math/math_general.hpp"
#include "output/pending_writers.hpp"
#include "output/tests/output_cases.hpp"
#include "state/atom_tables.hpp"
#include "state/fatal.hpp"
#include "state/job_state.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Korvel {
namespace {

using Testing::Lines;

// Builds small jobs in memory, runs the LCF export on them, and checks the files by their text, by
// reading them back, and by comparing the bond-valence sums with direct library calls. Lcf_Job
// owns the job state and prepares one phase: the constructor sets the space group, cell and
// limits, Bvs names the ions, Atom appends an atom and Refined gives one of its values a parameter
// number and a sigma. Atom and Refined add up the atom counts of the earlier phases at each call,
// so those counts must be set first. The export uses relative file names, so the working directory
// decides where the results land.
struct Lcf_Job {
    std::unique_ptr<Job_State> owner = std::make_unique<Job_State>();
    // Bound to the heap object and not to the pointer, so it stays valid when Rutile returns an
    // Lcf_Job by value and owner is moved.
    Job_State& job = *owner;
    int ph;
    Lcf_Job(int phase, const char* symbol, std::array<float, 6> c, int jdi = 3) : ph(phase) {
        job.shell.CODEFIL[0] = "abc";
        job.kvc.Nph = phase;
        auto& pe = job.phase.phase[std::size_t(ph - 1)];
        auto& cr = job.crystal.phase[std::size_t(ph - 1)];
        pe.Name = "test phase";
        pe.SpaceGroup_Symbol = symbol;
        pe.Jdi = jdi;
        pe.Max_dst = 3.0f;
        pe.Max_ang = 2.5f;
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup(symbol, cr.SpG);
        // An EXPECT and not an ASSERT: the fatal form returns from the function with a void value,
        // which does not compile in a constructor.
        EXPECT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, cr.Cell));
        // Room for parameter numbers up to 40. Refined writes into this array without growing it,
        // so a test that needs a higher number must enlarge both the data and the extent.
        job.work.param.SVALX.data.assign(40, 0.0f);
        job.work.param.SVALX.extent = {40, 1, 1};
    }
    void Bvs(std::vector<std::string> cations, std::vector<std::string> anions, float tol = 25.0f) {
        auto& pe = job.phase.phase[std::size_t(ph - 1)];
        pe.BV_Calc = "BVS";
        // The counts are taken before the name lists are moved away below; after the move the
        // sizes could no longer be relied on.
        pe.N_cations = int(cations.size());
        pe.N_anions = int(anions.size());
        pe.Cation_Names = std::move(cations);
        pe.Anion_Names = std::move(anions);
        pe.BV_Tolerance = tol;
    }
    // The five values are x, y, z, Biso and occupation. A nonzero spc is the one-based place of
    // the atom's ion in the cations followed by the anions: in Rutile 1 gives TI+4 and 2 gives
    // O-2.
    void Atom(const char* label, const char* typ, std::array<float, 5> v, int spc = 0) {
        int offset = 0;
        for (int p = 1; p < ph; ++p) offset += job.phase.phase[std::size_t(p - 1)].Nat;
        // The phase count goes up before it is added, which gives a one-based row in the table
        // shared by the phases. With one atom in phase 1, the first atom of phase 2 gets 1 + 1 =
        // 2.
        const int i = offset + ++job.phase.phase[std::size_t(ph - 1)].Nat;
        job.atoms.Label[std::size_t(i - 1)] = label;
        job.atoms.Species[std::size_t(i - 1)] = typ;
        job.atoms.Spc[std::size_t(i - 1)] = spc;
        for (int q = 0; q < 5; ++q) job.atoms.value[Atom_Tables::Index(i, q + 1)] = v[std::size_t(q)];
    }
    void Refined(int atom_in_phase, int q, int number, float sigma) {
        int offset = 0;
        for (int p = 1; p < ph; ++p) offset += job.phase.phase[std::size_t(p - 1)].Nat;
        // The parameter number is the link between a value and its sigma: the atom table holds the
        // number, and SVALX holds the sigma under it. Here q is the one-based value column, 1
        // being x.
        job.atoms.number[Atom_Tables::Index(offset + atom_in_phase, q)] = number;
        job.work.param.SVALX(std::size_t(number)) = sigma;
    }
};

Lcf_Job Rutile(int phase = 3) {
    Lcf_Job j(phase, "P 42/m n m", {4.5937f, 4.5937f, 2.9587f, 90, 90, 90});
    j.Bvs({"TI+4"}, {"O-2"});
    // Occupations are site multiplicity over general multiplicity. The general position has 16
    // points, so Ti on a twofold site gets 2/16 = 0.125 and O on a fourfold site 4/16 = 0.25.
    j.Atom("Ti", "TI", {0, 0, 0, 0.4f, 0.125f}, 1);
    j.Atom("O", "O", {0.30478f, 0.30478f, 0, 0.5f, 0.25f}, 2);
    return j;
}

TEST(LcfDistances, FilesOfAPhaseWithBondValenceSums) {
    Testing::Temp_Folder folder("lcf_files");
    Lcf_Job j = Rutile(3);
    j.job.kvc.Rpa = -1;
    WRITE_LCF_DISTANCES(j.job, 3);
    for (const char* f : {"abc_3.lcf", "abc_3.dis", "abc_3_dis.cif", "LTCX_Restraints_3.tkvc", "abc_3_sum.bvs"})
        EXPECT_TRUE(std::filesystem::exists(f)) << f;
    const auto lcf = Lines(Testing::Read_File("abc_3.lcf"));
    // Fatal, because the indexed lines and the iterator five before the end need a file of this
    // size.
    ASSERT_GE(lcf.size(), 14u);
    EXPECT_EQ(lcf[1], "Title  LCF-file generated from Korvel for phase: test phase");
    EXPECT_EQ(lcf[5], "SpGR  P 42/m n m");
    // The bond-valence species in the species column.
    EXPECT_EQ(lcf[8].substr(0, 18), "Atom Ti     TI+4  ");
    EXPECT_EQ(lcf[9].substr(0, 18), "Atom O      O-2   ");
    // Taken from the end, so the check does not depend on how many lines come before. DMAX repeats
    // Max_dst and Max_ang from the constructor, and TOL the tolerance given to Bvs.
    EXPECT_EQ(std::vector<std::string>(lcf.end() - 5, lcf.end()),
              (std::vector<std::string>{"!   Valdris instructions", "DISTANCE", "RESTRAINTS", "DMAX   3.0000  2.5000",
                                        "TOL   25.0000"}));
    const std::string dis = Testing::Read_File("abc_3.dis");
    EXPECT_NE(dis.find("====== PROGRAM VALDRIS ======"), std::string::npos);
    EXPECT_NE(dis.find("         SpGR  P 42/m n m\n"), std::string::npos);
    EXPECT_NE(dis.find(" => PARVAL (Numfile/Temperature):         1"), std::string::npos);
    // The tolerance is library-wide state. An exact comparison is right here, since the same
    // constant must be back after the export and not merely a value near it.
    EXPECT_EQ(LTCX_Math_General::Epss, 1.0e-5f);
    // Phase 12 and Jdi 4: no distance instructions, no restraints file.
    Lcf_Job k = Rutile(12);
    // Set after construction and before the export. The table index is one below the phase number,
    // hence 11 for phase 12.
    k.job.phase.phase[11].Jdi = 4;
    WRITE_LCF_DISTANCES(k.job, 12);
    EXPECT_TRUE(std::filesystem::exists("abc_12.lcf"));
    EXPECT_FALSE(std::filesystem::exists("LTCX_Restraints_12.tkvc"));
    EXPECT_FALSE(std::filesystem::exists("abc_12_dis.cif"));
    const std::string lcf12 = Testing::Read_File("abc_12.lcf");
    EXPECT_EQ(lcf12.find("DISTANCE"), std::string::npos);
    // Bond-valence species still reach the report of a phase that has no distance instructions.
    EXPECT_NE(Testing::Read_File("abc_12.dis").find("TI+4"), std::string::npos);
}

TEST(LcfDistances, SumsEqualTheLibraryCalledDirectly) {
    Testing::Temp_Folder folder("lcf_bvs");
    Lcf_Job j = Rutile(1);
    WRITE_LCF_DISTANCES(j.job, 1);
    // The same structure read from the same file, through the same steps.
    LTCX_Math_General::Scoped_Epsg tolerance(0.001f);
    LTCX_Crystal_Metrics::Cell_Type cell;
    LTCX_Crystallographic_Symmetry::Space_Group_Type spg;
    LTCX_Atom_Lists::Atom_List_Type atoms;
    LTCX_Structure_Files::Readn_set_Xtal_Structure("abc_1.lcf", cell, spg, atoms, "LCF");
    ASSERT_FALSE(LTCX_Structure_Files::ERR_Files);
    LTCX_Atom_Lists::Atoms_Conf_List conf;
    // The list must have its size before the loop below assigns atoms by index.
    LTCX_Atom_Lists::Allocate_Atoms_Conf_List(atoms.N_Atoms, conf);
    for (int k = 0; k < atoms.N_Atoms; ++k) conf.Atom[std::size_t(k)] = atoms.Atom[std::size_t(k)];
    namespace BV = LTCX_BVS_Energy_Calc;
    BV::Set_Species_Table(conf, spg.Multiplicity, 25.0f);
    BV::Set_BVS_Table(conf);
    // The limits 3.0 and 2.5, like the 25 per cent above, repeat the figures in the job. If one of
    // them changes in Lcf_Job, it must change here too, or the two sets of sums describe different
    // neighbourhoods.
    LTCX_Distances_Angles::Calc_Distances_Angles_Sigma(3.0f, 2.5f, cell, spg, atoms, nullptr);
    std::ostringstream direct;
    // The name "direct" keeps this result in direct_sum.bvs, beside the exported abc_1_sum.bvs and
    // not over it.
    BV::Calc_BVS(conf, direct, std::nullopt, std::string_view("direct"));
    ASSERT_FALSE(BV::ERR_BVS);
    // Equal but for the file named in the title line.
    auto written = Lines(Testing::Read_File("abc_1_sum.bvs")), called = Lines(Testing::Read_File("direct_sum.bvs"));
    ASSERT_GE(written.size(), 5u);
    // Equal length is required first, because the loop uses one index for both files.
    ASSERT_EQ(written.size(), called.size());
    for (std::size_t k = 0; k < written.size(); ++k)
        if (k != 1) {
            EXPECT_EQ(written[k], called[k]) << k;
        }
    // Ti in rutile near 4.
    EXPECT_NE(direct.str().find("BVS"), std::string::npos);
}

TEST(LcfDistances, AtomLinesSigmasAndLongTexts) {
    Testing::Temp_Folder folder("lcf_atoms");
    Lcf_Job j(1, "P 1", {5, 6, 7, 90, 90, 90}, 4);
    j.Atom("Fe1234", "FE", {0.1234f, 0.5f, 0.25f, 0.5f, 1.0f});
    // The sigma is shown in units of the last printed place: 0.0012 on 0.1234 is 12 times 0.0001,
    // hence 0.1234(12) below.
    j.Refined(1, 1, 17, 0.0012f);
    const auto lcf = Lines(Lcf_Text(j.job, 1));
    const std::string atom = lcf[8];
    EXPECT_EQ(atom.substr(0, 17), "Atom Fe1234 FE   ");
    // Column 19 holds the sign place of the value(sigma) text.
    EXPECT_EQ(atom.substr(18, 11), " 0.1234(12)");
    // A fixed Biso has no standard deviation.
    EXPECT_EQ(atom.substr(60, 8), " 0.50000");
    // A text longer than its 14 columns pushes the next one along.
    const std::string l = Lcf_Atom_Line("O1", "O", {"-1234.56789(123456)", "0.5", "0.25", "1.0", "1.0"});
    // The 19-character text runs from offset 18 to 37, so 0.5 follows after one blank at 38
    // instead of 32. The next value is back in its own column at 46, so one long text does not
    // shift the rest of the line.
    EXPECT_EQ(l, "Atom O1     O     -1234.56789(123456) 0.5     0.25          1.0           1.0");
    // Blank or "unknown" symbols: the operators.
    j.job.phase.phase[0].SpaceGroup_Symbol = "unknown";
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P -1", j.job.crystal.phase[0].SpG);
    const auto sym = Lines(Lcf_Text(j.job, 1));
    EXPECT_EQ(sym[5], "Symm  x,y,z");
    EXPECT_EQ(sym[6], "Symm  -x,-y,-z");
    EXPECT_EQ(sym[7], "!");
    // No atoms: the instructions follow the "!" after the symmetry.
    j.job.phase.phase[0].Nat = 0;
    j.job.phase.phase[0].SpaceGroup_Symbol = "P 1";
    const auto none = Lines(Lcf_Text(j.job, 1));
    EXPECT_EQ(none[6], "!");
    EXPECT_EQ(none[7], "!   Valdris instructions");
    EXPECT_EQ(none[8], "DMAX   3.0000  2.5000");
}

TEST(LcfDistances, ReadBackWithTheWrittenValues) {
    Testing::Temp_Folder folder("lcf_read");
    Lcf_Job j(2, "P 1", {5, 6, 7, 90, 95, 90}, 4);
    // Set before the first Atom call, so that Cu1 lands in row 2 and O1 in row 3. An export that
    // left out the offset would start with the empty row 1.
    j.job.phase.phase[0].Nat = 1;   // one atom of phase 1 before
    j.Atom("Cu1", "CU", {0.1234f, 0.5f, 0.25f, 0.7f, 0.5f});
    j.Atom("O1", "O", {0.75f, 0.125f, 0.0625f, 1.1f, 1.0f});
    j.Refined(1, 1, 5, 0.0003f);
    WRITE_LCF_DISTANCES(j.job, 2);
    LTCX_Crystal_Metrics::Cell_Type cell;
    LTCX_Crystallographic_Symmetry::Space_Group_Type spg;
    LTCX_Atom_Lists::Atom_List_Type atoms;
    LTCX_Structure_Files::Readn_set_Xtal_Structure("abc_2.lcf", cell, spg, atoms, "LCF");
    ASSERT_FALSE(LTCX_Structure_Files::ERR_Files) << LTCX_Structure_Files::ERR_Files_Mess;
    // Two and not three: the atom counted for phase 1 must not enter the file of phase 2.
    ASSERT_EQ(atoms.N_Atoms, 2);
    EXPECT_EQ(atoms.Atom[0].Label, "Cu1");
    EXPECT_NEAR(atoms.Atom[0].X[0], 0.1234f, 1e-6);
    EXPECT_NEAR(atoms.Atom[0].X_Sigma[0], 0.0003f, 1e-6);
    EXPECT_NEAR(atoms.Atom[1].X[2], 0.0625f, 1e-6);
    EXPECT_NEAR(atoms.Atom[1].Biso, 1.1f, 1e-6);
    EXPECT_NEAR(atoms.Atom[0].Occ, 0.5f, 1e-6);
    // Looser than the limits above, because neighbouring floats near 95 are already about 7.6e-6
    // apart.
    EXPECT_NEAR(cell.angles[1], 95.0f, 1e-4);
}

TEST(LcfDistances, FailuresKeepTheToleranceAndTheOldFiles) {
    Testing::Temp_Folder folder("lcf_fail");
    // A mode phase reads the mode writer's file: none there.
    Lcf_Job j(1, "P 1", {5, 5, 5, 90, 90, 90});
    j.job.stfac.phase[0].Jbt = -6;
    // A planted report shows whether the failing run touches it: had the file been opened for
    // writing before the input was found, this text would be gone.
    Testing::Write_File("abc_1.dis", "old report\n");
    WRITE_LCF_DISTANCES(j.job, 1);
    EXPECT_EQ(Testing::Read_File("abc_1.dis"), "old report\n");
    EXPECT_EQ(LTCX_Math_General::Epss, 1.0e-5f);
    // An LCF file that cannot be written is named with its reason; the
    // distances are those of the text it would have held, and the tolerance
    // is back.
    std::filesystem::create_directory("abc_2.lcf");
    Lcf_Job k(2, "P 1", {5, 5, 5, 90, 90, 90});
    EXPECT_NO_THROW(WRITE_LCF_DISTANCES(k.job, 2));
    ASSERT_FALSE(k.job.run.unwritten.empty());
    EXPECT_NE(k.job.run.unwritten[0].find("abc_2.lcf (Is a directory)"), std::string::npos) << k.job.run.unwritten[0];
    EXPECT_NE(Testing::Read_File("abc_2.dis").find("Cell    5.00000  5.00000  5.00000"), std::string::npos);
    EXPECT_EQ(LTCX_Math_General::Epss, 1.0e-5f);
}

// The geometry CIF names every atom by its whole label, quoted where CIF's
// rule needs it: each label of both loops is a label of the phase (a label
// of six characters is not cut to four, one starting with _ is one value).
TEST(LcfDistances, GeometryCifTakesTheLabelsWhole) {
    Testing::Temp_Folder folder("lcf_labels");
    Lcf_Job j(1, "P 42/m n m", {4.5937f, 4.5937f, 2.9587f, 90, 90, 90});
    j.Atom("_Ti1", "TI", {0, 0, 0, 0.4f, 0.125f});
    j.Atom("Oxy_01", "O", {0.30478f, 0.30478f, 0, 0.5f, 0.25f});
    j.job.kvc.Rpa = -1;  // the CIF files asked for
    WRITE_LCF_DISTANCES(j.job, 1);
    const std::vector<std::string> lines = Lines(Testing::Read_File("abc_1_dis.cif"));
    LTCX_CIF::CIF_Document doc;
    LTCX_CIF::CIF_Syntax_Error error;
    ASSERT_TRUE(LTCX_CIF::Parse_CIF(lines, 1, int(lines.size()), doc, error)) << error.line << error.message;
    ASSERT_EQ(doc.blocks.size(), 1u) << Testing::Read_File("abc_1_dis.cif");
    const std::set<std::string> labels{"_Ti1", "Oxy_01"};
    for (const char* name : {"_geom_bond_atom_site_label_1", "_geom_bond_atom_site_label_2",
                             "_geom_angle_atom_site_label_1", "_geom_angle_atom_site_label_2",
                             "_geom_angle_atom_site_label_3"}) {
        int column = -1;
        const LTCX_CIF::CIF_Loop* loop = doc.blocks[0].Find_Loop(name, column);
        ASSERT_NE(loop, nullptr) << name;
        // Needed for the subset check below to mean anything: an empty set is a subset of every
        // set, so a loop without rows would pass.
        ASSERT_GT(loop->Rows(), 0) << name;
        std::set<std::string> seen;
        for (int r = 0; r < loop->Rows(); ++r) seen.insert(std::string(doc.Text(loop->At(r, column))));
        // Both ranges must be sorted for std::includes, which std::set guarantees.
        EXPECT_TRUE(std::includes(labels.begin(), labels.end(), seen.begin(), seen.end())) << name;
    }
    // Ti-O bonds around Ti and O-Ti around O, both labels whole.
    int column = -1;
    const LTCX_CIF::CIF_Loop* bonds = doc.blocks[0].Find_Loop("_geom_bond_atom_site_label_1", column);
    std::set<std::string> centres;
    for (int r = 0; r < bonds->Rows(); ++r) centres.insert(std::string(doc.Text(bonds->At(r, column))));
    // Equality asks for more than the subset check above: each of the two atoms must appear as a
    // bond centre.
    EXPECT_EQ(centres, labels);
}

// With KORVEL_DIS_OUT set (by lcf_distances_reference.py): rutile and
// corundum written there for gemmi and PyCifRW.
TEST(LcfDistancesReference, WritesRutileAndCorundum) {
    const char* out = std::getenv("KORVEL_DIS_OUT");
    if (!out) GTEST_SKIP() << "run through lcf_distances_reference.py";
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(out);
    Lcf_Job r = Rutile(1);
    // Both structures are phase 1 and go to the same folder, so the code name is what keeps their
    // files apart.
    r.job.shell.CODEFIL[0] = "rutile";
    r.job.kvc.Rpa = -1;
    WRITE_LCF_DISTANCES(r.job, 1);
    Lcf_Job c(1, "R -3 c", {4.7589f, 4.7589f, 12.991f, 90, 90, 120});
    c.job.shell.CODEFIL[0] = "corundum";
    c.job.kvc.Rpa = -1;
    c.job.phase.phase[0].Max_dst = 3.2f;
    c.Bvs({"AL+3"}, {"O-2"});
    // On hexagonal axes R -3 c has 36 general positions. Al fills 12 of them, giving 1/3, and O
    // fills 18, giving 0.5.
    c.Atom("Al", "AL", {0, 0, 0.35216f, 0.3f, 1.0f / 3.0f}, 1);
    c.Atom("O", "O", {0.30624f, 0, 0.25f, 0.4f, 0.5f}, 2);
    WRITE_LCF_DISTANCES(c.job, 1);
    // The working directory belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    std::filesystem::current_path(old);
}

}  // namespace
}  // namespace Korvel
