// Every fixture cut after each of its lines, and with random bytes damaged:
// each reader gives an error or a structure, never a crash or a hang.
#include <gtest/gtest.h>

#include <random>

#include "formats/cif_reader.hpp"
#include "formats/kvc_reader.hpp"
#include "formats/lcf_reader.hpp"
#include "formats/shelx_reader.hpp"

using namespace LTCX_Structure_Files;

namespace {

// Feeds shortened and damaged copies of the fixture files to the structure readers, in memory.
// Load turns a fixture into lines, the tests alter copies of them, and Read_As picks the reader by
// the name's extension and checks the record it filled. A refusal passes as well as a structure
// does, so no message is compared. SCOPED_TRACE names the cut or the variant, which is enough to
// rebuild a failing input.
const std::string Data = KORVEL_TEST_DATA;

// Reads the lines as the fixture's kind and checks the record is coherent.
void Read_As(const std::string& name, const std::vector<std::string>& lines) {
    const std::string ext = name.substr(name.rfind('.') + 1);
    const int n = int(lines.size());
    // Phase 2 is asked of files that hold a single phase too, so the refusal of a missing phase is
    // exercised as well.
    for (int phase : {1, 2}) {
        Cell_Type cell;
        Space_Group_Type spg;
        Atom_List_Type atoms;
        if (ext == "cif") {
            Read_CIF_Structure(lines, n, cell, spg, atoms, {.iphase = phase, .file_name = name});
            int start = 1, n_atoms;
            std::array<float, 6> par;
            Read_CIF_Cell(lines, start, n, par);
            std::string text;
            // The readers move start to the line where they found their item, so it goes back to 1
            // before the next one.
            start = 1;
            Read_CIF_Title(lines, start, n, text);
            start = 1;
            Atom_List_Type more;
            Read_CIF_Atoms(lines, start, n, n_atoms, more);
            ASSERT_EQ(std::size_t(more.N_Atoms), more.Atom.size());
        } else if (ext == "res") {
            // The SHELX reader takes no phase number, so a second pass would repeat the first.
            if (phase == 2) return;
            Read_SHELX_Structure(lines, n, cell, spg, atoms, std::nullopt, name);
        } else if (ext == "kvc") {
            Read_KVC_Structure(lines, n, cell, spg, atoms, {.iphase = phase, .file_name = name});
        } else {
            Job_Description_Type job;
            Read_LCF_Structure(lines, n, cell, spg, atoms, {.iphase = phase, .file_name = name, .job_info = &job});
        }
        // Checked before ERR_Files is looked at: the count must match the vector after a refused
        // file as well.
        ASSERT_EQ(std::size_t(atoms.N_Atoms), atoms.Atom.size()) << name;
        if (!ERR_Files) {
            for (const Atom_Type& a : atoms.Atom) ASSERT_LE(a.Label.size(), 20u) << name;
        }
    }
}

const char* const Fixtures[] = {"nacl.cif",    "corundum_h.cif", "corundum_colon_h.cif", "rutile_aniso.cif",
                                "glycine.cif", "multiblock.cif", "srtio3_unquoted.cif",  "p21c_operators.cif",
                                "glycine.res", "two_phases.lcf", "two_phases.kvc"};

std::vector<std::string> Load(const std::string& name) {
    File_Lines_Type f;
    Get_File_Lines(Data + "/" + name, f);
    EXPECT_FALSE(ERR_Files) << name;
    return f.line;
}

}  // namespace

TEST(StructureFileRobustness, FixturesCutAfterEveryLine) {
    for (const char* name : Fixtures) {
        const std::vector<std::string> all = Load(name);
        // Both ends are included: k = 0 gives a file of no lines, k = all.size() the whole
        // fixture.
        for (std::size_t k = 0; k <= all.size(); ++k) {
            const std::vector<std::string> cut(all.begin(), all.begin() + std::ptrdiff_t(k));
            SCOPED_TRACE(std::string(name) + " cut after line " + std::to_string(k));
            Read_As(name, cut);
        }
    }
}

TEST(StructureFileRobustness, FixturesWithDamagedBytes) {
    // The fixed seed repeats the same damage on every run, so a variant number identifies its
    // input.
    std::mt19937 rng(20261219);
    // Bytes that mean something to one reader or another, and a few that mean nothing.
    const std::string special =
        "'\";#!_()=-+./:?0123456789 \t\r\0\xff\x80"
        "eE"
        "data_loop_";
    for (const char* name : Fixtures) {
        const std::vector<std::string> all = Load(name);
        for (int variant = 0; variant < 150; ++variant) {
            std::vector<std::string> lines = all;
            const int damages = 1 + int(rng() % 6);
            for (int d = 0; d < damages; ++d) {
                std::string& line = lines[rng() % lines.size()];
                const char c = rng() % 3 == 0 ? char(rng() % 256) : special[rng() % special.size()];
                // An earlier damage may have emptied this line, and a remainder by its size would
                // then divide by zero, so an empty line always gets an insertion. Otherwise 1/4
                // insert, 3/20 erase up to 8 bytes and 3/5 overwrite one.
                if (line.empty() || rng() % 4 == 0)
                    line.insert(line.empty() ? 0 : rng() % line.size(), 1, c);
                else if (rng() % 5 == 0)
                    line.erase(rng() % line.size(), 1 + rng() % 8);
                else
                    line[rng() % line.size()] = c;
            }
            SCOPED_TRACE(std::string(name) + " variant " + std::to_string(variant));
            Read_As(name, lines);
        }
    }
}

// Inputs the fuzzer found, kept as cases.
TEST(StructureFileRobustness, FoundByFuzzing) {
    Read_As("lone_continuation.res",
            {" =", "", "CELL 0.7 5 6 7 90 90 90", "SFAC C", "C1 1 0.1 0.2 0.3 11 0.02"});
}
