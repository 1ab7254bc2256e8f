// The VESTA project of a run: the names it imports, the bounds and bond
// rules from the first phase's display texts, the title.
#include <gtest/gtest.h>

#include <string>

#include "exports/tests/export_job.hpp"
#include "exports/vesta_file.hpp"
#include "exports/export_writers.hpp"
#include "state/atom_tables.hpp"
#include "state/fatal.hpp"
#include "state/int_data.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

using Testing::Export_Job;
using Testing::Read_File;

// Builds a small job, has the VESTA project written to disk and checks the text that comes back.
// Vesta_Job supplies a two-atom cubic phase with a box, a bond rule and a polyhedron centre in its
// display texts; Run sets the CIF option, writes the project and reads it under the name the
// writer gives it. Golden compares whole projects with stored ones, while the other checks look
// for single sections. Tests change the job between runs, so a later Run sees what earlier lines
// set.
struct Vesta_Job : Export_Job {
    explicit Vesta_Job(int npatt = 1) : Export_Job(npatt) {
        job.kvc.Title = "COMM Cubic test";
        // Entry 0 keeps the run's own name; the data file names start at index 1, one for each
        // pattern.
        for (int n = 1; n <= npatt; ++n) job.shell.CODEFIL[std::size_t(n)] = "data" + std::to_string(n);
        Phase(1, "F m -3 m", {5.64f, 5.64f, 5.64f, 90, 90, 90},
              {{"Fe1", "FE", 0, 0, 0, 0.5f, 1.0f}, {"O1", "O", 0.5f, 0.5f, 0.5f, 0.5f, 1.0f}});
        job.profile.phase[0].Cell_Info = "# box -0.2 1.2 -0.2 1.2 -0.1 1.1";
        // Keywords are found in any letter case, hence "conn" and "box" in small letters beside
        // "POLY".
        job.atoms.Comment_Text[0] = "conn Fe O 0.0 2.5";
        job.atoms.Comment_Text[1] = "POLY Fe";
    }
    std::string Run(int rpa, int phase = 0) {
        job.kvc.Rpa = rpa;
        WRITE_VESTA_FILE(job, phase);
        return Read_File("job" + (phase > 0 ? std::to_string(phase) : std::string()) + ".vesta");
    }
};

std::string Golden(const std::string& name, const std::string& got) {
    return Testing::Golden_File(std::string(KORVEL_TEST_DATA) + "/" + name, got);
}

TEST(Vesta_File, ProjectsOfRpaMinusOneAndMinusFour) {
    Testing::Temp_Folder tmp("vesta");
    Vesta_Job j;
    const std::string one = j.Run(-1);
    EXPECT_EQ(one, Golden("golden_rpa1.vesta", one));
    EXPECT_NE(one.find("\nTITLE\n  Cubic test\n"), std::string::npos);   // only "COMM" is left out
    EXPECT_NE(one.find("\nIMPORT_STRUCTURE\njob.cif\n \nIMPORT_DENSITY 1\n+1.000000E+000 job.pgrid\n"), std::string::npos);
    EXPECT_NE(one.find("\nBOUND\n -0.2 1.2 -0.2 1.2 -0.1 1.1\n"), std::string::npos);
    // Traced from "conn Fe O 0.0 2.5": Fe is cut to two characters, O keeps the blank after it,
    // and the rest is the distance range. The third flag after the range is 1 because the second
    // atom's "POLY Fe" names the same first element.
    EXPECT_NE(one.find("\nSBOND\n  1  Fe  O   0.0 2.5  0  1  1  0  1\n  0 0 0 0\n"), std::string::npos);
    // "POLYS  1" and its newline are nine characters, so this also checks that nothing follows
    // them.
    EXPECT_EQ(one.substr(one.size() - 9), "POLYS  1\n");
    // Rpa -4: the report CIF is named after the data file; that file is imported.
    const std::string four = j.Run(-4);
    EXPECT_EQ(four, Golden("golden_rpa4.vesta", four));
    EXPECT_NE(four.find("\nIMPORT_STRUCTURE\ndata1.cif\n"), std::string::npos);
}

TEST(Vesta_File, NamesTitlesAndDisplayTexts) {
    Testing::Temp_Folder tmp("vesta_names");
    Vesta_Job three(3);
    // With three patterns the chosen number becomes a suffix of both the CIF and the grid name,
    // here _2.
    three.job.kvc.Pattern_to_plot = 2;
    three.job.kvc.Title = "Plain title";
    // Without a box text the project falls back to bounds of -0.1 to 1.1 along each axis.
    three.job.profile.phase[0].Cell_Info.clear();
    three.job.atoms.Comment_Text[0] = "CONN Fe1 O 0.0 2.2";
    three.job.atoms.Comment_Text[1].clear();
    const std::string t = three.Run(-1);
    EXPECT_NE(t.find("\nTITLE\n  Plain title\n"), std::string::npos);
    EXPECT_NE(t.find("\njob_2.cif\n"), std::string::npos);
    EXPECT_NE(t.find("+1.000000E+000 job_2.pgrid\n"), std::string::npos);
    EXPECT_NE(t.find("\nBOUND\n    -0.1      1.1      -0.1      1.1      -0.1     1.1 \n"), std::string::npos);
    EXPECT_NE(t.find("\n  1  Fe  O   0.0 2.2  0  1  0  0  1\n"), std::string::npos);   // Fe1 cut to Fe, no polyhedra
    EXPECT_EQ(t.substr(t.size() - 9), "POLYS  0\n");
    // Rpa -5 names the CIF after the data file of the plotted pattern: entry 2 is "data2", and the
    // pattern suffix is still added.
    EXPECT_EQ(three.Run(-5).find("\ndata2_2.cif\n") != std::string::npos, true);
    // A magnetic phase: its number in full in both names; phase 1's texts.
    Vesta_Job j;
    // Phases up to 12 are set up so that a two-digit number is tried in the names.
    for (int p = 2; p <= 12; ++p) j.Phase(p, "P 1", {4, 4, 4, 90, 90, 90}, {});
    const std::string m = j.Run(-1, 12);
    EXPECT_NE(m.find("\nIMPORT_STRUCTURE\njob12.mcif\n"), std::string::npos);
    EXPECT_NE(m.find("  1  Fe  O   0.0 2.5"), std::string::npos);
    // For a magnetic phase the name is settled before Rpa is looked at, so 0 serves as well as -1.
    EXPECT_NE(j.Run(0, 2).find("\njob2.mcif\n"), std::string::npos);
    // Flipping ratios in pattern 1: the spin-density grid.
    j.job.int_data.At(1, 1).Itypdata = 2;
    EXPECT_NE(j.Run(-1).find("+1.000000E+000 job_dens.pgrid\n"), std::string::npos);
    // No display text: no bond rule.
    Export_Job bare;
    bare.Phase(1, "P 1", {4, 4, 4, 90, 90, 90}, {{"C1", "C", 0, 0, 0, 0.5f, 1.0f}});
    WRITE_VESTA_FILE(bare.job, 0);
    const std::string b = Read_File("job.vesta");
    EXPECT_NE(b.find("\nSBOND\n  0 0 0 0\n"), std::string::npos);
}

TEST(Vesta_File, AFailedWriteIsNamedAndTheRunGoesOn) {
    Testing::Temp_Folder tmp("vesta_fail");
    Vesta_Job j;
    // The folder does not exist, so the file cannot be opened; the failure must end up in
    // run.unwritten with the system's reason and not as an exception.
    j.job.shell.CODEFIL[0] = "no_such_folder/job";
    EXPECT_NO_THROW(WRITE_VESTA_FILE(j.job, 0));
    ASSERT_EQ(j.job.run.unwritten.size(), 1u);
    EXPECT_NE(j.job.run.unwritten[0].find("no_such_folder/job.vesta (No such file or directory)"), std::string::npos)
        << j.job.run.unwritten[0];
}

}  // namespace
}  // namespace Korvel
