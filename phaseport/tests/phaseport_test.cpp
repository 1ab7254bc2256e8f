// Phaseport: the command forms, the pattern buffer, the phases and the
// control files it writes, read back by korvel's own reader.
#include "phaseport/phaseport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "model/kvc_model.hpp"
#include "math/fixed_text.hpp"
#include "math/free_format.hpp"
#include "math/string_utilities.hpp"
#include "math/tests/long_path.hpp"
#include "state/run_scalars.hpp"
#include "state/tests/temp_folder.hpp"
#include "symmetry/space_group_builder.hpp"

namespace {

using namespace Phaseport;
using Korvel::Testing::Exists;
using Korvel::Testing::Read_File;
using Korvel::Testing::Write_File;

struct Program_Run {
    std::unique_ptr<Phaseport_State> st = std::make_unique<Phaseport_State>();
    std::ostringstream console;
    std::istringstream input;
    int status = -1;
};

std::unique_ptr<Program_Run> Phaseport_Run(std::vector<std::string> args) {
    auto r = std::make_unique<Program_Run>();
    r->st->Console = &r->console;
    r->st->Input = &r->input;
    r->status = Run_Phaseport(*r->st, args);
    return r;
}


// What a control file does not hold, taken from the state read back: the
// pattern slots and phases beyond those in use, and what the reader derives
// (the reciprocal metric of each cell, the group's counts, the Bragg R start, the plot range,
// the flags of a fresh reading, the reader's working tables, a range a
// resolution file may widen).
void Take_What_The_Reader_Derives(Korvel::Job_State& a, const Korvel::Job_State& b) {
    const int npatt = a.dims.NumPATT, nph = a.kvc.Nph;
    for (int n = 1; n <= a.npatt; ++n) {
        Korvel::Pattern_Entry& pa = a.patt.pattern[std::size_t(n - 1)];
        const Korvel::Pattern_Entry& pb = b.patt.pattern[std::size_t(n - 1)];
        if (n > npatt) pa = pb;
        pa.Ls2 = pb.Ls2, pa.Plot_Low = pb.Plot_Low, pa.Plot_High = pb.Plot_High;
        if (pa.Res != 0) pa.Thmin = pb.Thmin, pa.Step = pb.Step, pa.Thmax = pb.Thmax;
        for (int ph = 1; ph <= Korvel::NPHT; ++ph) {
            Korvel::Phase_Pattern_Entry& ea = a.phase.In_Pattern(ph, n);
            const Korvel::Phase_Pattern_Entry& eb = b.phase.In_Pattern(ph, n);
            if (ph > nph || n > npatt) ea = eb;
            // A zero orientation direction reads as 001.
            ea.Jtyp = eb.Jtyp, ea.Brind = eb.Brind, ea.Pr = eb.Pr;
            a.profile.In_Pattern(ph, n) = b.profile.In_Pattern(ph, n).Cell == a.profile.In_Pattern(ph, n).Cell
                                              ? b.profile.In_Pattern(ph, n)
                                              : a.profile.In_Pattern(ph, n);
            for (int k = 6; k <= 11; ++k) {
                const std::size_t i = Korvel::Phase_Params::Index(ph, k, n);
                a.phase_params.value[i] = b.phase_params.value[i];
            }
        }
    }
    for (int ph = 1; ph <= Korvel::NPHT; ++ph) {
        Korvel::Phase_Entry& ea = a.phase.phase[std::size_t(ph - 1)];
        const Korvel::Phase_Entry& eb = b.phase.phase[std::size_t(ph - 1)];
        if (ph > nph) ea = eb;
        ea.Nsym = eb.Nsym, ea.Cen = eb.Cen, ea.Laue = eb.Laue, ea.F_Mult = eb.F_Mult, ea.Fsq_Mult = eb.Fsq_Mult;
        ea.Nvk_Sign = eb.Nvk_Sign, ea.Operator_Group = eb.Operator_Group;
        if (ph > nph) a.crystal.phase[std::size_t(ph - 1)].Ext_Model = b.crystal.phase[std::size_t(ph - 1)].Ext_Model;
    }
    a.profile.phase = b.profile.phase;
    a.codes = b.codes;
    a.kvc.Lsq_Flag = b.kvc.Lsq_Flag;
    a.kvc_frame.Chi2_Read = b.kvc_frame.Chi2_Read;
}

// The group of a CIF's operator list, as the library builds it.
void Space_Group_From(const std::string& cif, LTCX_Crystallographic_Symmetry::Space_Group_Type& g) {
    std::vector<std::string> ops;
    std::istringstream in(Read_File(cif));
    for (std::string line; std::getline(in, line);)
        if (const std::size_t q = line.find('\''); q != std::string::npos && line.find("'", q + 1) != std::string::npos &&
                                                      line.find(',') != std::string::npos)
            ops.push_back(line.substr(q + 1, line.find('\'', q + 1) - q - 1));
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(" ", g, ops, int(ops.size()), "GEN");
}

class Phaseport_Test : public ::testing::Test {
protected:
    Korvel::Testing::Temp_Folder folder{"phaseport"};
    void SetUp() override {
        for (const char* f : {"rutile.cif", "mono.cif", "perovskite.cif", "inst3.irf", "inst4.irf", "pnnn_origin1.cif",
                              "rutile_shifted.cif", "nacl_primitive.cif"})
            std::filesystem::copy_file(std::string(KORVEL_TEST_DATA) + "/" + f, f);
    }
    // The control file read back into a fresh state of the same shape.
    static std::unique_ptr<Korvel::Job_State> Read_Back(const Phaseport_State& st, const std::string& file) {
        auto b = std::make_unique<Korvel::Job_State>(Korvel::NPATT_EDITOR);
        for (std::size_t n = 0; n < b->shell.CODEFIL.size(); ++n) {
            b->shell.CODEFIL[n] = st.job.shell.CODEFIL[n];
            b->shell.DATA_EXT[n] = st.job.shell.DATA_EXT[n];
        }
        std::istringstream in(Read_File(file));
        Korvel::Read_Kvc_Stream(*b, in, file);
        return b;
    }
    static void Expect_Reads_Back(Phaseport_State& st, const std::string& file) {
        auto b = Read_Back(st, file);
        ASSERT_EQ(LTCX_String_Utilities::FindFMT_State.code, 0) << LTCX_String_Utilities::FindFMT_State.report[0];
        Take_What_The_Reader_Derives(st.job, *b);
        std::string all;
        for (const std::string& d : Korvel::Compare_Job_States(st.job, *b)) all += d + "\n";
        EXPECT_EQ(all, "") << Read_File(file);
    }
    static float Param(const Phaseport_State& st, int phase, int k, int n = 1) {
        return st.job.phase_params.value[Korvel::Phase_Params::Index(phase, k, n)];
    }
    static float Atom(const Phaseport_State& st, int i, int k) {
        return st.job.atoms.value[Korvel::Atom_Tables::Index(i, k)];
    }
};

TEST_F(Phaseport_Test, CommandFormsEndWithTheirMessagesAndStatus) {
    Write_File("list.buf", "rutile.cif\nmono.cif\n");
    Write_File("a.buffer.cif", "perovskite.cif\n");
    std::filesystem::copy_file("rutile.cif", "X.CIF");
    struct Case { std::vector<std::string> args; int status; const char* says; const char* writes; };
    for (const Case& c : {Case{{"rutile.cif", "--no-wait"}, 0, " => Program finished normally ...", "rutile.kvc"},
                          Case{{"list.buf", "--no-wait"}, 0, " => TOTAL number of phases:   2", "list.kvc"},
                          Case{{"a.buffer.cif", "--no-wait"}, 0, " => Phase #  1  file: perovskite.cif", "a.kvc"},
                          Case{{"X.CIF", "--no-wait"}, 0, " => Program finished normally ...", "X.kvc"},
                          Case{{"rutile.cif", "abc", "--no-wait"}, 2, " => Bad number for the IRF file !", nullptr},
                          Case{{"rutile.xyz", "--no-wait"}, 2, "invoked with the name of a CIF file or a buffer file!", nullptr},
                          Case{{"--no-wait"}, 2, "invoked with the name of a CIF file or a buffer file!", nullptr},
                          Case{{"rutile.cif", "--fast"}, 2, "--fast", nullptr}}) {
        for (const char* f : {"rutile.kvc", "list.kvc", "a.kvc", "X.kvc"}) std::filesystem::remove(f);
        auto r = Phaseport_Run(c.args);
        EXPECT_EQ(r->status, c.status) << c.args[0] << "\n" << r->console.str();
        EXPECT_NE(r->console.str().find(c.says), std::string::npos) << r->console.str();
        // Every end pauses, but --no-wait ends it with no prompt.
        const bool no_wait = std::find(c.args.begin(), c.args.end(), "--no-wait") != c.args.end();
        EXPECT_EQ(r->console.str().find("\n => Press <enter> to finish ") != std::string::npos, !no_wait)
            << r->console.str();
        if (c.writes) {
            EXPECT_TRUE(Exists(c.writes)) << c.writes;
            Expect_Reads_Back(*r->st, c.writes);
        } else {
            EXPECT_FALSE(Exists("rutile.kvc"));
        }
    }
}

// A CIF in a folder of 200 characters: its control file is written beside
// it and reads back; the title and the phase name name the file as from
// that folder, whole, as a run in the folder itself names it.
TEST_F(Phaseport_Test, ACifInADeepFolderAndTheFieldsThatNameIt) {
    const LTCX_Testing::Deep_Folder deep("phaseport");
    ASSERT_EQ(deep.Path().size(), 200u);
    std::filesystem::copy_file("rutile.cif", deep.File("rutile.cif"));
    auto r = Phaseport_Run({deep.File("rutile.cif"), "--no-wait"});
    ASSERT_EQ(r->status, 0) << r->console.str();
    ASSERT_TRUE(Exists(deep.File("rutile.kvc")));
    const std::string text = Read_File(deep.File("rutile.kvc"));
    EXPECT_EQ(text.substr(0, text.find('\n')), "COMM  Phases extracted from file: rutile");
    EXPECT_EQ(r->st->job.phase.phase[0].Name, "rutile.cif");
    EXPECT_EQ(r->console.str().find("Warning"), std::string::npos) << r->console.str();
    Expect_Reads_Back(*r->st, deep.File("rutile.kvc"));
}

TEST(PhaseportNames, AnExtensionIsLookedForInTheFileNameOnly) {
    struct Case { const char* name; const char* ext; std::size_t at; };
    for (const Case& c : {Case{"runs.cif.d/x.buf", ".cif", std::string::npos}, Case{"runs.cif.d/x.buf", ".buf", 12},
                          Case{"a.buf/b.CIF", ".cif", 7}, Case{"a.buf/b", ".buf", std::string::npos}}) {
        EXPECT_EQ(Phaseport::Find_Extension(c.name, c.ext), c.at) << c.name << " " << c.ext;
    }
    EXPECT_EQ(Phaseport::Extension_Dot("run.2026/spinel"), std::string::npos);
}

TEST_F(Phaseport_Test, CifModeStartingValues) {
    auto r = Phaseport_Run({"rutile.cif", "--no-wait"});
    ASSERT_EQ(r->status, 0) << r->console.str();
    const std::string text = Read_File("rutile.kvc");
    EXPECT_EQ(text.substr(0, text.find('\n')), "COMM  Phases extracted from file: rutile");
    EXPECT_NE(text.find("! Files => DAT-file: rutile.dat,  KVC-file: rutile\n"), std::string::npos);
    EXPECT_NE(text.find("! Current global Chi2 (Bragg contrib.) ="), std::string::npos);
    const Korvel::Job_State& job = r->st->job;
    const Korvel::Pattern_Entry& p = job.patt.pattern[0];
    EXPECT_EQ(std::tuple(p.Res, p.Job, p.Npr, p.Nba * p.Nba_Sign, p.Nex, p.Ins, p.Prf), std::tuple(0, 0, 7, -5, 2, 10, 3));
    EXPECT_EQ(std::tuple(p.Thmin, p.Step, p.Thmax, p.Wdt, p.AsyLim), std::tuple(11.0f, 0.02f, 120.0f, 15.0f, 180.0f));
    EXPECT_FLOAT_EQ(job.globals.value[Korvel::Pattern_Globals::Index(14, 1)], 100.0f);
    // The Job 0 shape values.
    EXPECT_EQ(std::tuple(Param(*r->st, 1, 1), Param(*r->st, 1, 3), Param(*r->st, 1, 4), Param(*r->st, 1, 5),
                         Param(*r->st, 1, 15), Param(*r->st, 1, 12)),
              std::tuple(0.00001f, 0.004133f, -0.007618f, 0.006255f, 0.018961f, 1.0f));
    EXPECT_EQ(Korvel::Global_Chi2(job), 999999.0f);
}

TEST_F(Phaseport_Test, ResolutionKindAndFile) {
    auto r = Phaseport_Run({"rutile.cif", "4", "inst4.irf", "--no-wait"});
    ASSERT_EQ(r->status, 0) << r->console.str();
    EXPECT_EQ(r->st->job.patt.pattern[0].Res, 4);
    EXPECT_EQ(r->st->job.shell.IRF_FILE_NAME[1], "inst4.irf");
    EXPECT_EQ(r->st->job.irf.pattern[0].N_List, 3);   // the file was read
    for (int k : {3, 4, 5, 15}) EXPECT_EQ(Param(*r->st, 1, k), 0.0f) << k;
    EXPECT_FLOAT_EQ(Param(*r->st, 1, 1), 0.00001f);
    Expect_Reads_Back(*r->st, "rutile.kvc");

    // A kind without a file still reads the (blank) file, and fails, naming
    // the pattern and the buffer's line that gave the kind; nothing is written.
    std::filesystem::remove("rutile.kvc");
    Write_File("b.buf", "rutile.cif\nNPATT 1\n! no file, Res -1\nIRF_FILE: -1 0\nDAT_FILE: 10 0\n");
    struct Case { std::vector<std::string> args; const char* says; };
    for (const Case& c : {Case{{"rutile.cif", "4", "--no-wait"}, " => Error found in reading IRF file:\n"},
                          Case{{"-file", "b.buf", "--no-wait"}, " => Error found in reading IRF file: (b.buf, line 4)\n"}}) {
        r = Phaseport_Run(c.args);
        EXPECT_EQ(r->status, 1) << c.args[0];
        EXPECT_NE(r->console.str().find(std::string(c.says) +
                                        "   Error opening Instrumental Resolution File: no file is named for pattern #1\n"),
                  std::string::npos)
            << r->console.str();
        EXPECT_FALSE(Exists("rutile.kvc"));
    }
}

TEST_F(Phaseport_Test, PhasesFromStructureFiles) {
    Write_File("list.buf", "mono.cif\nperovskite.cif\n");
    auto r = Phaseport_Run({"list.buf", "--no-wait"});
    ASSERT_EQ(r->status, 0) << r->console.str();
    const Korvel::Job_State& job = r->st->job;
    EXPECT_EQ(job.kvc.Title, "COMM  Phases extracted from file: list.buf");
    EXPECT_EQ(std::tuple(job.phase.phase[0].Nat, job.phase.phase[1].Nat), std::tuple(4, 3));
    EXPECT_EQ(job.phase.phase[1].Name, "perovskite.cif");
    EXPECT_EQ(job.phase.phase[1].SpaceGroup_Symbol, "P m -3 m");
    // Labels cut to six, species: K for potassium, Kr kept, O for water.
    // A B the file gives is that B (0.004, 0): no floor of 0.005.
    struct Atom_Case { int i; const char* label; const char* species; float biso; };
    for (const Atom_Case& c : {Atom_Case{1, "K1", "K", 0.0f}, Atom_Case{2, "Kr2", "Kr", 0.004f}, Atom_Case{3, "Wa3", "O", 0.0051f},
                               Atom_Case{4, "Fe11", "Fe", 0.0f}, Atom_Case{5, "Sr1", "Sr", 0.3947842f}}) {
        EXPECT_EQ(job.atoms.Label[std::size_t(c.i - 1)], c.label);
        EXPECT_EQ(job.atoms.Species[std::size_t(c.i - 1)], c.species) << c.label;
        EXPECT_NEAR(Atom(*r->st, c.i, 4), c.biso, 1e-6) << c.label;
    }
    // The second phase follows the first: entries 5 to 7, the perovskite's oxygen last.
    EXPECT_EQ(job.atoms.Label[6], "O1");
    EXPECT_FLOAT_EQ(Atom(*r->st, 7, 3), 0.0f);
    // K1 is anisotropic: N_t 2, Biso 0, beta_ij = 2 pi^2 U_ij a*_i a*_j with
    // the monoclinic reciprocal lengths a* = 1/(a sin beta), b* = 1/b, c* = 1/(c sin beta).
    EXPECT_EQ(job.atoms.N_t[0], 2);
    const double pi = 3.14159265358979, sb = std::sin(104.3 * pi / 180);
    const double as[3] = {1 / (5.512 * sb), 1 / 7.031, 1 / (9.224 * sb)};
    const double u[6] = {0.011, 0.013, 0.017, 0.001, 0.003, -0.002};
    const int ij[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(Atom(*r->st, 1, 13 + k), 2 * pi * pi * u[k] * as[ij[k][0]] * as[ij[k][1]], 2e-7) << k;
    // Every phase's cell in the pattern.
    EXPECT_FLOAT_EQ(job.profile.In_Pattern(1, 1).Cell[4], 104.3f);
    Expect_Reads_Back(*r->st, "list.kvc");
}

TEST_F(Phaseport_Test, BisoFloorAtItsBoundary) {
    // An LCF file keeps B as written: 0.005 stays, below it becomes 1.0.
    Write_File("b.lcf", "TITLE boundary\nCELL 5 5 5 90 90 90\nSPGR P 1\nATOM A1 C 0.1 0.2 0.3 0.005 1.0\n"
                        "ATOM A2 C 0.2 0.2 0.3 0.0049 1.0\nATOM A3 Wa 0.3 0.2 0.3 0.0 1.0\n");
    Write_File("b.buf", "b.lcf\n");
    auto r = Phaseport_Run({"b.buf", "--no-wait"});
    ASSERT_EQ(r->status, 0) << r->console.str();
    EXPECT_EQ(std::tuple(Atom(*r->st, 1, 4), Atom(*r->st, 2, 4), Atom(*r->st, 3, 4)), std::tuple(0.005f, 1.0f, 1.0f));
    EXPECT_EQ(r->st->job.atoms.Species[2], "O");
    Expect_Reads_Back(*r->st, "b.kvc");
}

TEST_F(Phaseport_Test, LabelModeF) {
    Phaseport_State st;
    st.job.dims.NumPATT = 1;
    ASSERT_TRUE(READ_STRUCTURE_PHASE(st, 1, "mono.cif", "f")) << st.ERR_Conv_Mess;
    ASSERT_TRUE(READ_STRUCTURE_PHASE(st, 2, "rutile.cif", "F")) << st.ERR_Conv_Mess;
    EXPECT_EQ(st.job.atoms.Label[3], "Fe1");
    EXPECT_EQ(st.job.atoms.Label[0], "K");
    EXPECT_EQ(st.job.atoms.Label[5], "Oxygen");   // Oxygen12 -> Oxygen2 -> Oxygen
    EXPECT_FALSE(READ_STRUCTURE_PHASE(st, 3, "noextension", "N"));
    EXPECT_EQ(st.ERR_Conv_Mess, "Impossible to detect the type of atoms data of " +
                                    (std::filesystem::current_path() / "noextension").string());
    // A CIF named by its type alone is one.
    std::filesystem::copy_file("rutile.cif", ".cif");
    EXPECT_TRUE(READ_STRUCTURE_PHASE(st, 3, ".cif", "N")) << st.ERR_Conv_Mess;
}

TEST_F(Phaseport_Test, ListFailuresAndLimits) {
    // At most sixteen phases are taken from a list.
    std::string names;
    for (int i = 0; i < 20; ++i) names += "perovskite.cif\n";
    Write_File("many.buf", names);
    auto r = Phaseport_Run({"many.buf", "--no-wait"});
    EXPECT_EQ(r->status, 0) << r->console.str();
    EXPECT_NE(r->console.str().find(" => TOTAL number of phases:  16"), std::string::npos);
    EXPECT_EQ(r->st->job.kvc.Nph, 16);

    // A missing file fails after the earlier names are listed.
    Write_File("missing.buf", "rutile.cif\nperovskite.cif\nnone.cif\n");
    r = Phaseport_Run({"missing.buf", "--no-wait"});
    EXPECT_EQ(r->status, 1);
    EXPECT_NE(r->console.str().find(" => Phase #  2  file: perovskite.cif"), std::string::npos);
    EXPECT_NE(r->console.str().find(" => ERROR:  The file: none.cif  does not exist! (missing.buf, line 3)\n"
                                    " => Program finished in error ..."),
              std::string::npos)
        << r->console.str();
    EXPECT_FALSE(Exists("missing.kvc"));

    // More atoms than the tables hold is refused.
    std::string big = Read_File("perovskite.cif");
    big = big.substr(0, big.find("Sr1"));
    // One site split 420 ways (a whole atom written 420 times would be no
    // structure).
    for (int i = 0; i < 420; ++i) big += "C" + std::to_string(i) + " C 0.01 0.02 0.03 0.002 0.01\n";
    Write_File("big.cif", big);
    Write_File("big.buf", "big.cif\nbig.cif\n");
    r = Phaseport_Run({"big.buf", "--no-wait"});
    EXPECT_EQ(r->status, 1);
    EXPECT_NE(r->console.str().find("Too many atoms: phase # 2"), std::string::npos) << r->console.str();
}

TEST_F(Phaseport_Test, FailureAtThirdPhaseKeepsTheEarlierFile) {
    Write_File("broken.cif", "data_broken\n_cell_length_a 4.0\nloop_\n_atom_site_label\n");
    Write_File("four.buf", "rutile.cif\nmono.cif\nperovskite.cif\n");
    ASSERT_EQ(Phaseport_Run({"four.buf", "--no-wait"})->status, 0);
    const std::string before = Read_File("four.kvc");
    Write_File("four.buf", "rutile.cif\nmono.cif\nbroken.cif\nperovskite.cif\n");
    auto r = Phaseport_Run({"four.buf", "--no-wait"});
    EXPECT_EQ(r->status, 1);
    EXPECT_NE(r->console.str().find(" for phase # 3\n"), std::string::npos) << r->console.str();
    EXPECT_EQ(Read_File("four.kvc"), before);
    EXPECT_FALSE(Exists("four.kvc.old"));
}

TEST_F(Phaseport_Test, BufferExampleAndRecords) {
    Write_File("x.dat", "1 2 3\n");
    std::filesystem::copy_file("rutile.cif", "x.cif");
    Write_File("p.buf", "x.cif\nNPATT 1\n! IRF file, Res, Job\nIRF_FILE: inst3.irf 3 0\n\n# data\nDAT_FILE: x.dat 10 0\n");
    auto r = Phaseport_Run({"-file", "p.buf", "--no-wait"});
    ASSERT_EQ(r->status, 0) << r->console.str();
    const Korvel::Job_State& job = r->st->job;
    const Korvel::Pattern_Entry& p = job.patt.pattern[0];
    EXPECT_EQ(std::tuple(p.Res, p.Job, p.Ins, p.Nex, job.dims.NumPATT, job.kvc.Nph), std::tuple(3, 0, 10, 2, 1, 1));
    EXPECT_EQ(std::tuple(job.shell.IRF_FILE_NAME[1], job.shell.CODEFIL[1], job.shell.DATA_EXT[1]),
              std::tuple(std::string("inst3.irf"), std::string("x"), std::string(".dat")));
    EXPECT_EQ(r->st->Output_Name, "x.kvc");
    EXPECT_EQ(job.kvc.Title, "COMM  Phases extracted from file: x.cif");
    Expect_Reads_Back(*r->st, "x.kvc");

    // A KVC source is one phase, its output <name>_new.kvc.
    std::filesystem::copy_file("x.kvc", "model.KVC");
    Write_File("k.buf", "model.KVC\nNPATT 1\nIRF_FILE: 0 1\nDAT_FILE: x.dat 10 0\n");
    r = Phaseport_Run({"-file", "k.buf", "--no-wait"});
    ASSERT_EQ(r->status, 0) << r->console.str();
    EXPECT_TRUE(Exists("model_new.kvc"));
    EXPECT_EQ(r->st->job.kvc.Title, "COMM  Phases extracted from file: model_new.kvc");
    EXPECT_EQ(r->st->job.phase.phase[0].Nat, 2);
    EXPECT_EQ(r->st->job.patt.pattern[0].Job, 1);

    // NPATT 2 with three records: two patterns; a record without a data
    // file is calculated (Job 1 becomes 3, both wavelengths 1.5942).
    Write_File("y.dat", "1 2 3\n");
    Write_File("t.buf", "x.cif\nNPATT 2\nIRF_FILE: 0 0\nDAT_FILE: y.dat 10 0\nIRF_FILE: 0 1\nDAT_FILE: 10 0\n"
                        "IRF_FILE: 0 0\nDAT_FILE: x.dat 10 0\n");
    r = Phaseport_Run({"-file", "t.buf", "--no-wait"});
    ASSERT_EQ(r->status, 0) << r->console.str();
    const Korvel::Pattern_Entry& p2 = r->st->job.patt.pattern[1];
    EXPECT_EQ(std::tuple(r->st->job.dims.NumPATT, p2.Job, p2.Lambda1, p2.Lambda2), std::tuple(2, 3, 1.5942f, 1.5942f));
    EXPECT_EQ(r->st->job.shell.CODEFIL[1], "y");
    // The calculated pattern is named by the job code and its number, and
    // the file reads back although no such data file exists.
    EXPECT_EQ(std::tuple(r->st->job.shell.CODEFIL[2], r->st->job.shell.DATA_EXT[2]), std::tuple(std::string("x_2"), std::string()));
    EXPECT_NE(Read_File("x.kvc").find("!File names of data(patterns) files\ny.dat\nx_2\n"), std::string::npos) << Read_File("x.kvc");
    {
        const auto b = Read_Back(*r->st, "x.kvc");
        ASSERT_EQ(LTCX_String_Utilities::FindFMT_State.code, 0) << LTCX_String_Utilities::FindFMT_State.report[0];
        EXPECT_EQ(std::tuple(b->shell.CODEFIL[1], b->shell.CODEFIL[2], b->dims.NumPATT), std::tuple(std::string("y"), std::string("x_2"), 2));
    }

    // Integrated intensities: Irf 4 in every phase, no excluded regions, no extinction.
    Write_File("i.buf", "x.cif\nNPATT 1\nIRF_FILE: 0 1\nDAT_FILE: y.int 0 1\n");
    r = Phaseport_Run({"-file", "i.buf", "--no-wait"});
    ASSERT_EQ(r->status, 0) << r->console.str();
    EXPECT_EQ(std::tuple(r->st->job.patt.pattern[0].Int, r->st->job.patt.pattern[0].Nex, r->st->job.phase.In_Pattern(1, 1).Irf),
              std::tuple(1, 0, 4));
    EXPECT_EQ(std::tuple(Param(*r->st, 1, 3), Param(*r->st, 1, 12)), std::tuple(0.0f, 0.0f));
}

TEST_F(Phaseport_Test, BufferErrorsNameFileAndLine) {
    std::filesystem::copy_file("rutile.cif", "x.cif");
    struct Case { std::string text, message; };
    for (const Case& c :
         {Case{"x.cif\n", "Error in the second line, the keyword NPATT is lacking! (b.buf, line 1)"},
          Case{"x.cif\nPATTERNS 1\n", "Error in the second line, the keyword NPATT is lacking! (b.buf, line 2)"},
          Case{"x.xyz\nNPATT 1\n", "The first line names no structure file or list"},
          Case{"y.cif\nNPATT 1\n", " The file: " + (std::filesystem::current_path() / "y.cif").string() + "  does not exist! (b.buf, line 1)"},
          Case{"x.cif\nNPATT 9\n", "NPATT 9: a control file holds 1 to 7 patterns (b.buf, line 2)"},
          // A count that does not read (or none) would skip the records and
          // write a calculated pattern with default wavelengths.
          Case{"x.cif\nNPATT x\nIRF_FILE: 0 1\nDAT_FILE: y.dat 10 0\n",
               "The number of patterns of the NPATT line cannot be read (b.buf, line 2)"},
          Case{"x.cif\nNPATT 1e39\n", "The number of patterns of the NPATT line cannot be read (b.buf, line 2)"},
          Case{"x.cif\nNPATT 2147483648\n", "The number of patterns of the NPATT line cannot be read (b.buf, line 2)"},
          Case{"x.cif\nNPATT nan\n", "The number of patterns of the NPATT line cannot be read (b.buf, line 2)"},
          Case{"x.cif\nNPATT\nIRF_FILE: 0 1\nDAT_FILE: y.dat 10 0\n",
               "The number of patterns of the NPATT line cannot be read (b.buf, line 2)"},
          Case{"x.cif\nNPATT 0\n", "NPATT 0: a control file holds 1 to 7 patterns (b.buf, line 2)"},
          Case{"x.cif\nNPATT -2\n", "NPATT -2: a control file holds 1 to 7 patterns (b.buf, line 2)"},
          Case{"x.cif\nNPATT 2\nIRF_FILE: 0 0\nIRF_FILE: 0 1\nDAT_FILE: 10 0\n",
               "The DAT_FILE: line of pattern #  1 is missing: an IRF_FILE: line stands in its place (b.buf, line 4)"},
          Case{"x.cif\nNPATT 1\nDAT_FILE: 10 0\n", "A DAT_FILE: line before any IRF_FILE: line (b.buf, line 3)"},
          Case{"x.cif\nNPATT 1\nIRF_FILE: 0 0\n", "The DAT_FILE: line of pattern #  1 is missing at the end"},
          // Cut before its records, or before the last of them: the patterns
          // missing would be defaults (a calculated pattern for the data).
          Case{"x.cif\nNPATT 2\n", "NPATT 2 declares 2 pattern records, the file ends after 0 (b.buf, line 2)"},
          Case{"x.cif\nNPATT 2\nIRF_FILE: 0 0\nDAT_FILE: y.dat 10 0\n",
               "NPATT 2 declares 2 pattern records, the file ends after 1 (b.buf, line 4)"},
          Case{"x.cif\nNPATT 1\nIRF_FILE: a.irf b\n", "Error reading Res and Job for pattern #  1 (b.buf, line 3)"},
          Case{"x.cif\nNPATT 1\nIRF_FILE: none.irf 3 0\n", "Error: The IRF-file: " + (std::filesystem::current_path() / "none.irf").string() + " does not exist! (b.buf, line 3)"},
          Case{"x.cif\nNPATT 1\nIRF_FILE: 0 0\nDAT_FILE: x.dat ten\n", "Error reading Instrm and Int for pattern #  1"}}) {
        Write_File("b.buf", c.text);
        auto r = Phaseport_Run({"-file", "b.buf", "--no-wait"});
        EXPECT_EQ(r->status, 1) << c.text;
        EXPECT_NE(r->console.str().find(std::string(" => ERROR: ") + c.message), std::string::npos) << r->console.str();
        EXPECT_FALSE(Exists("x.kvc")) << c.text;
    }
    auto r = Phaseport_Run({"-file", "absent.buf", "--no-wait"});
    EXPECT_NE(r->console.str().find(" => ERROR:  Error opening the file: " + (std::filesystem::current_path() / "absent.buf").string()),
              std::string::npos);
}

TEST_F(Phaseport_Test, AwkwardFileNamesAreOnlyNames) {
    const std::string name = "we ird 'q\" ;$(touch pwned).cif";
    std::filesystem::copy_file("rutile.cif", name);
    auto r = Phaseport_Run({name, "--no-wait"});
    ASSERT_EQ(r->status, 0) << r->console.str();
    EXPECT_TRUE(Exists("we ird 'q\" ;$(touch pwned).kvc"));
    EXPECT_FALSE(Exists("pwned"));
    Expect_Reads_Back(*r->st, "we ird 'q\" ;$(touch pwned).kvc");
}

// The group the control file gives is the file's own, in its setting: a
// symbol that builds exactly its operators (H-M with its choice, or a Hall
// symbol whose letters spell the origin moved), or the operators themselves,
// never "Unknown" nor the symbol of a smaller group (the 48 operators of rock
// salt on primitive axes are not R -3 m:r). Listed operators of another
// setting than the symbol's are said.
TEST_F(Phaseport_Test, GroupsInTheirOwnSetting) {
    struct Case {
        const char* file;
        int multiplicity;     // the CIF's group (cctbx: P n n n :1, P 42/m n m (a,b,c+1/4), F m -3 m primitive)
        const char* symbol;   // as written (cctbx builds "P 4n 2ab -1c" to the rutile file's group)
        int kind, isy;        // Symbol_Kind (0 H-M, 1 Hall, 2 operators) and Isy
        int nsym, cen;        // operators given: their number and Cen
        bool warned;
    };
    for (const Case& c : {Case{"pnnn_origin1.cif", 8, "P n n n:1", 0, 0, 0, 0, true},
                          Case{"rutile_shifted.cif", 16, "P 4n 2ab -1c", 1, 0, 0, 0, true},
                          Case{"nacl_primitive.cif", 48, "R -3 m:r", 2, -1, 24, 2, false}}) {
        auto r = Phaseport_Run({c.file, "--no-wait"});
        ASSERT_EQ(r->status, 0) << c.file << r->console.str();
        const std::string out = r->console.str();
        EXPECT_EQ(out.find(" => W A R N I N G: the symmetry operators listed in ") != std::string::npos, c.warned) << out;
        const std::string kvc = std::string(c.file).substr(0, std::string(c.file).size() - 4) + ".kvc";
        const std::string text = Read_File(kvc);
        EXPECT_EQ(text.find("Unknown"), std::string::npos) << text;
        const Korvel::Phase_Entry& ph = r->st->job.phase.phase[0];
        EXPECT_EQ(ph.SpaceGroup_Symbol, c.symbol) << c.file;
        EXPECT_EQ(std::tuple(ph.Symbol_Kind, r->st->job.stfac.phase[0].Isy), std::tuple(c.kind, c.isy)) << c.file;
        int symm_lines = 0;
        for (std::size_t at = text.find("\nSYMM "); at != std::string::npos; at = text.find("\nSYMM ", at + 1)) ++symm_lines;
        EXPECT_EQ(symm_lines, c.nsym) << text;
        if (c.isy != 0) {
            EXPECT_EQ(std::tuple(ph.Nsym, ph.Cen), std::tuple(c.nsym, c.cen)) << c.file;
        }
        // The refinement program's reader builds the CIF's group from the file.
        auto b = Read_Back(*r->st, kvc);
        ASSERT_EQ(LTCX_String_Utilities::FindFMT_State.code, 0) << LTCX_String_Utilities::FindFMT_State.report[0];
        const auto& read = b->crystal.phase[0].SpG;
        EXPECT_EQ(read.Multiplicity, c.multiplicity) << c.file;
        LTCX_Crystallographic_Symmetry::Space_Group_Type cif;
        Space_Group_From(c.file, cif);
        EXPECT_TRUE(LTCX_Crystallographic_Symmetry::Same_Group_Operators(read, cif)) << c.file;
        Expect_Reads_Back(*r->st, kvc);
    }
}

TEST_F(Phaseport_Test, AReaderMessageKeepsTheWholeFileName) {
    const std::string name = std::string(170, 'p') + "_data_.cif";
    Write_File(name, "data_x\n_cell_angle_alpha 90\n");
    auto r = Phaseport_Run({name, "--no-wait"});
    EXPECT_EQ(r->status, 1);
    EXPECT_NE(r->console.str().find("(" + name + ") for phase # 1\n"), std::string::npos) << r->console.str();
}

TEST_F(Phaseport_Test, WaitEndsOnEnterOrEndOfInput) {
    auto r = std::make_unique<Program_Run>();
    r->st->Console = &r->console;
    r->input.str("\n");
    r->st->Input = &r->input;
    EXPECT_EQ(Run_Phaseport(*r->st, std::vector<std::string>{"rutile.cif"}), 0);
    EXPECT_TRUE(r->input.eof() || r->input.peek() == EOF);
    auto closed = std::make_unique<Program_Run>();
    closed->st->Console = &closed->console;
    closed->st->Input = &closed->input;
    EXPECT_EQ(Run_Phaseport(*closed->st, std::vector<std::string>{}), 2);
}

}  // namespace

namespace {

// Files as databases give them, through the converter and back through the
// refinement program's reader: R symbols without their axes on both cells
// (the rhombohedral cell kept, the group on it), labels without type
// symbols, and a cell its group forbids, refused with its line.
TEST_F(Phaseport_Test, DatabaseFilesOfOpenAxesLabelsAndForbiddenCells) {
    const std::string lib = std::string(KORVEL_TEST_DATA) + "/../../../lib/formats/tests/data/";
    struct Case {
        const char* file;
        int multiplicity;  // of the group the control file builds back; cctbx's for the file
        float alpha;       // of the cell written
    };
    for (const Case& c : {Case{"magnesite_r.cif", 12, 48.187f}, Case{"magnesite_h.cif", 36, 90.0f},
                          Case{"ilmenite_r.cif", 6, 54.683f}, Case{"ilmenite_h.cif", 18, 90.0f}}) {
        std::filesystem::copy_file(lib + c.file, c.file);
        auto r = Phaseport_Run({c.file, "--no-wait"});
        ASSERT_EQ(r->status, 0) << c.file << r->console.str();
        const std::string kvc = std::string(c.file).substr(0, std::string(c.file).size() - 4) + ".kvc";
        auto b = Read_Back(*r->st, kvc);
        ASSERT_EQ(LTCX_String_Utilities::FindFMT_State.code, 0) << LTCX_String_Utilities::FindFMT_State.report[0];
        EXPECT_EQ(b->crystal.phase[0].SpG.Multiplicity, c.multiplicity) << c.file;
        EXPECT_FLOAT_EQ(b->profile.In_Pattern(1, 1).Cell[3], c.alpha) << c.file;
        // Ilmenite's labels carry no type symbol: Fe1, Ti1, O1 are Fe, Ti, O.
        const char* const elements[] = {"FE", "TI", "O"};
        if (std::string(c.file).starts_with("ilmenite")) {
            for (std::size_t i = 0; i < 3; ++i)
                EXPECT_EQ(LTCX_String_Utilities::U_Case(LTCX_Text::Trimmed(r->st->job.atoms.Species[i])), elements[i])
                    << c.file;
        }
    }
    // Water oxygens and amine hydrogens named by their labels alone.
    Write_File("hydrate.cif", "data_h\n_cell_length_a 6\n_cell_length_b 7\n_cell_length_c 8\n_cell_angle_beta 100\n"
                              "_symmetry_space_group_name_H-M 'P 1 21/c 1'\nloop_\n_atom_site_label\n"
                              "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                              "Ca1 0.1 0.2 0.3\nOW1 0.3 0.1 0.2\nHN1 0.4 0.3 0.1\nQ7 0.2 0.2 0.2\n");
    auto q = Phaseport_Run({"hydrate.cif", "--no-wait"});
    EXPECT_EQ(q->status, 1);
    EXPECT_NE(q->console.str().find("neither the label Q7 (and no _atom_site_type_symbol) begins with a chemical "
                                    "element (hydrate.cif, line 15)"),
              std::string::npos)
        << q->console.str();
    EXPECT_FALSE(Exists("hydrate.kvc"));
    // A tetragonal group on a cell with gamma 120.
    std::string rutile = Read_File("rutile.cif");
    const std::size_t g = rutile.find("_cell_angle_gamma");
    ASSERT_NE(g, std::string::npos);
    rutile.replace(g, rutile.find('\n', g) - g, "_cell_angle_gamma 120");
    Write_File("rutile120.cif", rutile);
    auto t = Phaseport_Run({"rutile120.cif", "--no-wait"});
    EXPECT_EQ(t->status, 1);
    EXPECT_NE(t->console.str().find("is not a cell of the group P 42/m n m (Tetragonal)"), std::string::npos)
        << t->console.str();
    EXPECT_FALSE(Exists("rutile120.kvc"));
}

}  // namespace

namespace {

// A buffer naming a structure file in another folder puts the control file
// there: said on the screen, and a file it replaces kept as .old; one naming
// a file of its own folder says nothing.
TEST_F(Phaseport_Test, AControlFileOutsideTheBuffersFolderIsSaidAndWhatItReplacesKept) {
    namespace fs = std::filesystem;
    fs::create_directories("mine");
    fs::create_directories("colleague");
    fs::copy_file("rutile.cif", "colleague/x.cif");
    Write_File("colleague/x.kvc", "the colleague's own control file\n");
    const std::string tail = "NPATT 1\n! no resolution file\nIRF_FILE: 0 0\n! no data file\nDAT_FILE: 10 0\n";
    Write_File("mine/calc.buf", "../colleague/x.cif\n" + tail);
    auto r = Phaseport_Run({"-file", "mine/calc.buf", "--no-wait"});
    EXPECT_EQ(r->status, 0) << r->console.str();
    const std::string x = (fs::current_path() / "colleague" / "x.kvc").string();
    EXPECT_NE(r->console.str().find(" => A file outside the folder of mine/calc.buf is written: " + x +
                                    " (it replaces the file there, kept as " + x + ".old)"),
              std::string::npos)
        << r->console.str();
    EXPECT_EQ(Read_File("colleague/x.kvc.old"), "the colleague's own control file\n");
    EXPECT_NE(Read_File("colleague/x.kvc").find("COMM  Phases extracted from file:"), std::string::npos);
    fs::copy_file("rutile.cif", "mine/y.cif");
    Write_File("mine/own.buf", "y.cif\n" + tail);
    r = Phaseport_Run({"-file", "mine/own.buf", "--no-wait"});
    EXPECT_EQ(r->status, 0) << r->console.str();
    EXPECT_EQ(r->console.str().find("outside the folder"), std::string::npos) << r->console.str();
    EXPECT_TRUE(Exists("mine/y.kvc"));
}

}  // namespace

// A CIF whose only symmetry item is a Hall symbol whose generators close to
// a group of another lattice than its letter's ('P 3 2"a' gains the
// translations (1/2,0,0) and (0,1/2,0); R 4 and I -3 move their centring
// vectors) is refused, naming the symbol and the file; no control file is
// written, where one with HALL P 3 2"A was.
TEST_F(Phaseport_Test, AHallSymbolThatBuildsNoGroupIsRefusedByName) {
    for (const std::string hall : {"P 3 2\"a", "R 4", "I -3"}) {
        SCOPED_TRACE(hall);
        std::filesystem::remove("nogroup.kvc");
        Write_File("nogroup.cif", "data_x\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 6\n"
                                  "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
                                  "_symmetry_space_group_name_Hall '" + hall + "'\nloop_\n_atom_site_label\n"
                                  "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nFe1 0.1 0.2 0.3\n");
        auto r = Phaseport_Run({"nogroup.cif", "--no-wait"});
        EXPECT_EQ(r->status, 1);
        EXPECT_NE(r->console.str().find("'" + hall + "' builds no group"), std::string::npos) << r->console.str();
        EXPECT_NE(r->console.str().find("nogroup.cif"), std::string::npos) << r->console.str();
        EXPECT_FALSE(std::filesystem::exists("nogroup.kvc"));
    }
}
