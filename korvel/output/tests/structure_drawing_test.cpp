// The structure-drawing file of a phase against golden files written from
// the edit descriptors of its two layouts (write_sch_golden.py).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "output/output.hpp"
#include "output/pending_writers.hpp"
#include "state/atom_tables.hpp"
#include "state/fatal.hpp"
#include "state/job_state.hpp"
#include "state/phase_flags.hpp"
#include "state/run_state.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

namespace Sym = LTCX_Crystallographic_Symmetry;

struct Sch_Atom {
    const char* label;
    float x, y, z;
};

// Sets up one phase and writes its drawing file in a temporary folder. dir is the first member, so
// the folder is destroyed after the job.
struct Sch_Job {
    Testing::Temp_Folder dir{"sch"};
    std::unique_ptr<Job_State> owner = std::make_unique<Job_State>();
    Job_State& job = *owner;
    Sch_Job(const char* title, const char* symbol, std::array<float, 6> cell, const std::vector<Sch_Atom>& atoms,
            int nsym, int cen, int jvi) {
        job.shell.CODEFIL[0] = "abc";
        auto& pe = job.phase.phase[0];
        pe.Name = title;
        pe.SpaceGroup_Symbol = symbol;
        pe.Nat = int(atoms.size());
        pe.Nsym = nsym;
        pe.Cen = cen;
        pe.Jvi = jvi;
        auto& c = job.crystal.phase[0].Cell;
        // Only the lengths and angles of the cell are filled; matrices derived from them are not
        // set up here.
        c.lengths = {cell[0], cell[1], cell[2]};
        c.angles = {cell[3], cell[4], cell[5]};
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            // Index counts atoms from 1, the label array from 0.
            const int a = int(i) + 1;
            job.atoms.Label[i] = atoms[i].label;
            job.atoms.value[Atom_Tables::Index(a, 1)] = atoms[i].x;
            job.atoms.value[Atom_Tables::Index(a, 2)] = atoms[i].y;
            job.atoms.value[Atom_Tables::Index(a, 3)] = atoms[i].z;
        }
        auto& ops = job.crystal.phase[0].SpG.SymOp;
        // Three operators are stored whatever nsym says, so a writer that looped over the list
        // instead of up to Nsym would show up in the golden comparison.
        ops.resize(3);
        ops[0].Rotation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        ops[1].Rotation = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
        ops[1].Translation = {0.25f, 0.5f, 0.0f};
        ops[2].Rotation = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};  // beyond Nsym: never written
    }
    std::string Write() {
        // The file name is CODEFIL, the phase number and ".sch". It is read back at once, so
        // WRITE_SCH must have finished the file when it returns.
        WRITE_SCH(job, 1);
        return Testing::Read_File("abc1.sch");
    }
};

std::string Golden(const std::string& name) { return Testing::Read_File(std::string(KORVEL_TEST_DATA) + "/" + name); }

// Labels of two and four characters and a negative coordinate exercise the column alignment of the
// atom lines.
const std::vector<Sch_Atom> Three{{"O1", 0.2549f, 0.2549f, 0.2549f}, {"Fe12", 0.125f, 0.125f, 0.125f}, {"Ow", 0.5f, -0.5f, 0.75f}};
const std::array<float, 6> Cubic{8.3941f, 8.3941f, 8.3941f, 90, 90, 90};

TEST(StructureDrawing, BothLayoutsMatchTheGoldenFiles) {
    struct Case {
        const char* title;
        const char* symbol;
        std::array<float, 6> cell;
        std::vector<Sch_Atom> atoms;
        int nsym, cen, jvi;
        const char* golden;
    };
    // Jvi chooses the layout, so the same phase is listed with 1 and 2 against different golden
    // files. The P rows cover the empty limits, no atoms and Nsym = 0, and the R row a 120 degree
    // angle.
    const std::vector<Case> cases{
        {"Ferrite F centric", "F d -3 m", Cubic, Three, 2, 2, 1, "sch_F_1.sch"},
        {"Ferrite F centric", "F d -3 m", Cubic, Three, 2, 2, 2, "sch_F_2.sch"},
        {"Corundum-like R", "R -3 c", {5, 5, 13.7f, 90, 90, 120}, {Three[0]}, 1, 1, 1, "sch_R_1.sch"},
        {"No atoms P", "P 21/c", {5.1f, 6.2f, 7.3f, 90, 101.25f, 90}, {}, 0, 2, 1, "sch_P_1.sch"},
        {"No atoms P", "P 21/c", {5.1f, 6.2f, 7.3f, 90, 101.25f, 90}, {}, 0, 2, 2, "sch_P_2.sch"},
    };
    for (const Case& c : cases) {
        // A new job for every case keeps operators, atoms and cell from carrying over to the next.
        Sch_Job s(c.title, c.symbol, c.cell, c.atoms, c.nsym, c.cen, c.jvi);
        EXPECT_EQ(s.Write(), Golden(c.golden)) << c.golden;
    }
    // Any other Jvi leaves the file empty.
    Sch_Job none("x", "P 1", Cubic, Three, 1, 1, 0);
    EXPECT_EQ(none.Write(), "");
}

// A failed open must not throw: the run goes on and the failure is kept as a single entry in
// run.unwritten.
TEST(StructureDrawing, AFileThatCannotBeOpenedIsNamed) {
    Sch_Job s("x", "P 1", Cubic, Three, 1, 1, 1);
    // Replaces the "abc" set by the constructor; the phase number is still appended, giving
    // no_such_folder/abc1.sch.
    s.job.shell.CODEFIL[0] = "no_such_folder/abc";
    EXPECT_NO_THROW(WRITE_SCH(s.job, 1));
    ASSERT_EQ(s.job.run.unwritten.size(), 1u);
    // Searching for a part leaves the rest of the entry free, but the reason in brackets is the
    // system's own error text and depends on the platform.
    EXPECT_NE(s.job.run.unwritten[0].find("no_such_folder/abc1.sch Unit:18 (No such file or directory)"), std::string::npos)
        << s.job.run.unwritten[0];
}

}  // namespace
}  // namespace Korvel
