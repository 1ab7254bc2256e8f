// The CIF files of a run: value(su) texts, block names, loops only with
// rows, the powder CIF of each abscissa and the magnetic CIF read back by
// the library. The sample files are also left in KORVEL_CIF_SAMPLES when
// that is set, for cif_files_check.py to read with gemmi and PyCifRW.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>


#include "crystal/cell.hpp"
#include "exports/cif_lines.hpp"
#include "formats/cif_reader.hpp"
#include "magnetic/magnetic_cif.hpp"
#include "magnetic/magnetic_symmetry.hpp"
#include "math/tests/file_size_limit.hpp"
#include "exports/export_writers.hpp"
#include "state/atom_tables.hpp"
#include "state/closing_blocks.hpp"
#include "state/code_numbering.hpp"
#include "state/data_tables.hpp"
#include "state/formf_tables.hpp"
#include "state/job_state.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_agreement.hpp"
#include "state/profile_tables.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Korvel {
namespace {

using Testing::Read_File;

struct Atom_Row {
    const char* label;
    const char* species;
    int n_t;
    float x, y, z, biso, occ;
    int mult;
    std::array<float, 6> beta{};
};

// A job of some phases in one or more patterns, each phase with its group,
// cell and atoms; some parameters refined with known deviations.
struct Cif_Job {
    Job_State job;
    int next_param = 1;
    explicit Cif_Job(int npatt = 1) {
        job.dims.NumPATT = npatt;
        job.dims.MaxPOINT = 400;
        job.dims.MaxREFLX = 100;
        job.dims.MaxOVERL = 10;
        job.dims.MaxPARAM = 100;
        ALLOCATE_WORK_ARRAYS(job);
        job.kvc.Title = "COMM Sample job for the CIF files";
        job.shell.CODEFIL[0] = "job";
        for (int n = 1; n <= npatt; ++n) {
            job.patt.pattern[std::size_t(n - 1)].Job = 1;
            job.patt.pattern[std::size_t(n - 1)].Lambda1 = 1.594f;
        }
    }
    // Refines slot value v with deviation s: its parameter number.
    int Refine(float v, float s) {
        const int n = next_param++;
        job.work.param.VALX(std::size_t(n)) = v;
        job.work.param.SVALX(std::size_t(n)) = s;
        return n;
    }
    void Phase(int p, const std::string& name, const std::string& group, std::array<float, 6> cell, int laue,
               const std::vector<Atom_Row>& atoms, int jbt = 0) {
        job.kvc.Nph = std::max(job.kvc.Nph, p);
        Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
        ph.Name = name;
        ph.Nat = int(atoms.size());
        ph.Laue = laue;
        job.stfac.phase[std::size_t(p - 1)].Jbt = jbt;
        auto& cr = job.crystal.phase[std::size_t(p - 1)];
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup(group, cr.SpG);
        LTCX_Crystal_Metrics::Set_Crystal_Cell({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, cr.Cell);
        for (int n = 1; n <= job.dims.NumPATT; ++n) {
            auto& c = job.profile.In_Pattern(p, n).Cell;
            for (int i = 0; i < 6; ++i) c[std::size_t(i)] = cell[std::size_t(i)];
            job.output.VOL[Output_Tables::Index(p, n)] = cr.Cell.volume;
            job.phase.In_Pattern(p, n).Jtyp = job.patt.pattern[std::size_t(n - 1)].Job;
        }
        int off = 0;
        for (int q = 1; q < p; ++q) off += job.phase.phase[std::size_t(q - 1)].Nat;
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            const int a = off + int(i) + 1;
            const Atom_Row& r = atoms[i];
            job.atoms.Label[std::size_t(a - 1)] = r.label;
            job.atoms.Species[std::size_t(a - 1)] = r.species;
            job.atoms.N_t[std::size_t(a - 1)] = r.n_t;
            job.atoms.Mult[std::size_t(a - 1)] = r.mult;
            const float v[5] = {r.x, r.y, r.z, r.biso, r.occ};
            for (int k = 1; k <= 5; ++k) job.atoms.value[Atom_Tables::Index(a, k)] = v[k - 1];
            for (int k = 0; k < 6; ++k) job.atoms.value[Atom_Tables::Index(a, Atom_Slot::Beta + k)] = r.beta[std::size_t(k)];
        }
    }
    void Refine_Atom(int a, int slot, float s) {
        const std::size_t i = Atom_Tables::Index(a, slot);
        job.atoms.number[i] = Refine(job.atoms.value[i], s);
    }
    void Refine_Cell(int p, int n, int i, float s) {
        const std::size_t k = Phase_Params::Index(p, Phase_Slot::Cell_A + i, n);
        job.phase_params.number[k] = Refine(job.profile.In_Pattern(p, n).Cell[std::size_t(i)], s);
    }
};

std::filesystem::path Samples() {
    const char* d = std::getenv("KORVEL_CIF_SAMPLES");
    return d ? std::filesystem::path(d) : std::filesystem::path();
}

// The file is also kept for the reference check when it asks for samples.
void Keep(const std::string& name) {
    if (Samples().empty()) return;
    std::filesystem::create_directories(Samples());
    std::filesystem::copy_file(name, Samples() / name, std::filesystem::copy_options::overwrite_existing);
}

// The text of a file that `write` writes, kept as a sample.
template <class W>
std::string Written(const std::string& name, W&& write) {
    write(name);
    Keep(name);
    return Read_File(name);
}

int Count(const std::string& s, const std::string& what) {
    int n = 0;
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

TEST(Cif_Texts, ValueAndDeviation) {
    struct Case {
        float v, s;
        const char* su;
        const char* left;
    };
    for (const Case& c : {Case{5.4321f, 0.00015f, " 5.43210(15)", "5.43210(15)"},
                          {-0.25f, 0.012f, "-0.250(12)", "-0.250(12)"},
                          {12.0f, 0.0f, " 12.0000", "12.0000"},
                          {NAN, 0.1f, "?", "?"}}) {
        EXPECT_EQ(Cif::Su(c.v, c.s), c.su) << c.v;
        EXPECT_EQ(Cif::Left(c.v, c.s), c.left) << c.v;
    }
}

TEST(Cif_Texts, BlockNamesAreUniqueFirstWords) {
    std::set<std::string> used = {"global"};
    EXPECT_EQ(Cif::Block_Name("  Fe2O3 hematite", 1, used), "Fe2O3");
    EXPECT_EQ(Cif::Block_Name("   ", 2, used), "phase_2");
    EXPECT_EQ(Cif::Block_Name("fe2o3 again", 3, used), "fe2o3_3");   // names ignore case
    EXPECT_EQ(Cif::Block_Name("GLOBAL", 4, used), "GLOBAL_4");
    EXPECT_EQ(Cif::Block_Name("'#;", 5, used), "phase_5");
    // CIF 1.1 takes block codes of 75 characters at most (PyCifRW refuses longer ones).
    EXPECT_EQ(Cif::Block_Name(std::string(164, 'A'), 6, used), std::string(75, 'A'));
}

// Ueq = trace(U_cart)/3 in an oblique cell is not the mean of U11, U22, U33
// (for beta = 110 degrees the U13 term counts: 2 cos(beta) a c U13* ...).
TEST(Cif_Sites, EquivalentUOfAnObliqueCell) {
    LTCX_Crystal_Metrics::Cell_Type cell;
    ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({5.0f, 6.0f, 7.0f}, {90.0f, 110.0f, 90.0f}, cell));
    const std::array<float, 6> u = {0.02f, 0.015f, 0.03f, 0.0f, 0.015f, 0.0f};
    const auto b = LTCX_Crystal_Metrics::Convert_U_Betas(u, cell);
    float ueq = 0.0f, s = 0.0f;
    Cif::U_Equivalent(cell, b, {}, ueq, s);
    // U_cart = A N U N A^T (A: the direct axes, N = diag(a*, b*, c*)), so
    // trace(U_cart) = sum_ij G_ij a*_i a*_j U_ij, without the betas.
    double ref = 0.0;
    const double ar[3] = {cell.rlengths[0], cell.rlengths[1], cell.rlengths[2]};
    const int I[6] = {0, 1, 2, 0, 0, 1}, J[6] = {0, 1, 2, 1, 2, 2};
    for (int k = 0; k < 6; ++k) {
        const double g = double(cell.GD[std::size_t(I[k])][std::size_t(J[k])]);
        ref += (k < 3 ? 1.0 : 2.0) * u[std::size_t(k)] * ar[I[k]] * ar[J[k]] * g;
    }
    ref /= 3.0;
    EXPECT_NEAR(ueq, ref, 1e-6);
    EXPECT_GT(std::fabs(ueq - (u[0] + u[1] + u[2]) / 3.0f), 2e-4f);   // the old mean would be wrong
    // One refined beta: sigma(Ueq) = G_11 sigma(b11) / (6 pi^2).
    std::array<float, 6> sb{};
    sb[0] = 1e-4f;
    Cif::U_Equivalent(cell, b, sb, ueq, s);
    EXPECT_NEAR(s, cell.GD[0][0] * 1e-4 / (6.0 * M_PI * M_PI), 1e-9);
}

// A three-phase neutron job: a blank and a repeated phase name, a species
// shared by two phases, an anisotropic monoclinic phase, a phase whose only
// anisotropic atom has N_type 5 (betas after its form-factor lines) and an
// atom of an unknown N_type.
struct Three_Phase : Cif_Job {
    explicit Three_Phase(int npatt = 1) : Cif_Job(npatt) {
        Phase(1, "  NaCl rock salt", "F m -3 m", {5.64f, 5.64f, 5.64f, 90, 90, 90}, 14,
              {{"Na1", "NA", 0, 0, 0, 0, 0.8f, 1.0f / 48.0f, 4}, {"Cl1", "CL", 0, 0.5f, 0.5f, 0.5f, 1.1f, 1.0f / 48.0f, 4}});
        LTCX_Crystal_Metrics::Cell_Type mono;
        LTCX_Crystal_Metrics::Set_Crystal_Cell({5.0f, 6.0f, 7.0f}, {90.0f, 110.0f, 90.0f}, mono);
        const auto b = LTCX_Crystal_Metrics::Convert_U_Betas({0.02f, 0.015f, 0.03f, 0.0f, 0.008f, 0.0f}, mono);
        Phase(2, "", "P 1 21/c 1", {5, 6, 7, 90, 110, 90}, 2,
              {{"Fe1", "FE", 2, 0.1f, 0.2f, 0.3f, 0.0f, 1.0f, 4, b},
               {"O1", "O", 0, -0.25f, 0.1f, 0.4f, 0.5f, 1.0f, 4},
               {"X1", "NA", 7, 0.3f, 0.3f, 0.3f, 0.5f, 1.0f, 4}});
        Phase(3, "NaCl second", "P 63/m m c", {3.0f, 3.0f, 5.0f, 90, 90, 120}, 12,
              {{"Na2", "NA", 5, 0.3333f, 0.6667f, 0.25f, 0.0f, 2.0f / 24.0f, 2}});
        Refine_Atom(3, 1, 0.002f);       // Fe1 x
        Refine_Atom(3, Atom_Slot::Beta, 0.0001f);  // Fe1 beta11
        Refine_Atom(4, 4, 0.05f);        // O1 B
        Refine_Atom(1, 5, 0.001f);       // Na1 occupancy
        Refine_Cell(1, 1, 0, 0.0003f);   // a of NaCl
        Refine_Cell(3, 1, 0, 0.0002f);   // a of the hexagonal phase: b takes its text
        Refine_Cell(3, 1, 1, 0.5f);
        for (int p = 1; p <= 3; ++p) job.output.VAR_VOL[Output_Tables::Index(p, 1)] = 0.0004f;
        // Species of the pattern: Na, Cl, Fe, O with their scattering lengths.
        const char* names[4] = {"NA", "CL", "FE", "O"};
        const float b_len[4] = {0.363f, 0.9577f, 0.945f, 0.5803f};
        for (int n = 1; n <= npatt; ++n) {
            for (int k = 0; k < 4; ++k) {
                job.formf.Species(k + 1, n).SYMB = names[k];
                job.formf.Species(k + 1, n).Dfp = b_len[k];
            }
            const int spc[6] = {1, 2, 3, 4, 1, 1};
            for (int a = 1; a <= 6; ++a) job.formf.ISPC(a, 1, n) = spc[a - 1];
        }
    }
};

TEST(Cif_Report, ThreePhasesHaveUniqueBlocksAndLoopsWithRows) {
    Testing::Temp_Folder dir("cif_report");
    Three_Phase j;
    const std::string t = Written("three.cif", [&](const std::string& f) { WRITE_CIF_REPORT(j.job, f, 1); });
    EXPECT_EQ(Count(t, "data_global"), 1);
    EXPECT_NE(t.find("\ndata_NaCl\n"), std::string::npos);
    EXPECT_NE(t.find("\ndata_phase_2\n"), std::string::npos);
    EXPECT_NE(t.find("\ndata_NaCl_3\n"), std::string::npos);
    // Only the "COMM" prefix leaves the title (the blank after it stays).
    EXPECT_NE(t.find("\n; ' Sample job for the CIF files'\n"), std::string::npos);
    // Na is listed once (phase 1); phase 3 has no new species, so no loop.
    EXPECT_EQ(Count(t, "_atom_type_scat_length_neutron"), 2);
    EXPECT_EQ(Count(t, "\nNA     0.36300"), 1);
    // Hexagonal b repeats the text of a; its own code is not used.
    EXPECT_NE(t.find("_cell_length_a                       3.00000(20)\n_cell_length_b                       3.00000(20)"),
              std::string::npos);
    // Phase 3's only anisotropic atom has N_type 5 (form-factor lines and
    // betas): Uani with its row, as the N_type 2 atom of phase 2.
    EXPECT_EQ(Count(t, "_atom_site_aniso_label"), 2);
    EXPECT_NE(t.find("\n Na2 "), std::string::npos);
    // The unknown N_type: "." as adp type and "?" in the U column.
    EXPECT_NE(t.find(" X1  0.30000  0.30000  0.30000 ?  1.00000 . Na"), std::string::npos);
    // Refined occupancy of Na1 (r = 4/192): 1/48 / (4/192) = 1 with 0.001 / r.
    // Uiso = B / 8 pi^2 without a deviation: every figure of the float.
    EXPECT_NE(t.find(" Na1  0.00000  0.00000  0.00000  0.010132119  1.00(5) Uiso Na"), std::string::npos) << t;
}

// A CIF the disk refuses (full, or a folder that is not there) is named
// with the system's reason and kept among the run's unwritten files, so the
// run ends failed; the file it would have replaced stays whole.
TEST(Cif_Report, AFileTheDiskRefusesIsNamedWithItsReason) {
    Testing::Temp_Folder dir("cif_refused");
    { std::ofstream("job.cif") << "old\n"; }
    const std::vector<std::string> lines(4000, "_cell_length_a                       3.00000(20)");
    struct Case { const char* name; bool limited; std::string reason; };
    for (const Case& c : {Case{"no_such_folder/job.cif", false, std::generic_category().message(ENOENT)},
                          Case{"job.cif", true, std::generic_category().message(EFBIG)}}) {
        SCOPED_TRACE(c.name);
        Cif_Job j;
        bool written;
        {
            std::optional<LTCX_Testing::File_Size_Limit> limit;
            if (c.limited) {
                ASSERT_TRUE(limit.emplace(8192).Held());
            }
            written = Write_Run_Output(j.job, c.name, lines);
        }
        EXPECT_FALSE(written);
        ASSERT_EQ(j.job.run.unwritten.size(), 1u);
        const std::string& text = j.job.run.unwritten[0];
        EXPECT_NE(text.find(std::filesystem::absolute(c.name).string()), std::string::npos) << text;
        EXPECT_NE(text.find("(" + c.reason + ")"), std::string::npos) << text;
    }
    EXPECT_EQ(Read_File("job.cif"), "old\n");
}

TEST(Cif_Report, SingleCrystalKindAndCharacterSetLines) {
    Testing::Temp_Folder dir("cif_report_sx");
    Three_Phase j;
    j.job.kvc.Cry = 1;
    const std::string t = Written("sx.cif", [&](const std::string& f) { WRITE_CIF_REPORT(j.job, f, 1); });
    EXPECT_EQ(Count(t, "# 6. CRYSTAL DATA"), 3);
    EXPECT_EQ(Count(t, "_pd_spec_size_axial"), 0);
    EXPECT_EQ(Count(t, "_computing_data_reduction            'QUILLANE (LTCX-v.1)'"), 3);
    EXPECT_NE(t.find("# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ \n"), std::string::npos);
}

TEST(Cif_Simple, AllPhasesWithTheirSitesAndAnisoRows) {
    Testing::Temp_Folder dir("cif_simple");
    Three_Phase j;
    const std::string t = Written("job_parent.cif", [&](const std::string& f) { WRITE_SIMPLE_CIF(j.job, f, 1); });
    EXPECT_EQ(Count(t, "\ndata_"), 3);
    EXPECT_EQ(Count(t, "_atom_site_aniso_U_11"), 2);
    EXPECT_NE(t.find(" O1 -0.2500  0.10000  0.40000  0.0063(6)  1.00000 Uiso O"), std::string::npos) << t;
}

// A label holding a blank or starting with _ is one CIF value, quoted, in
// the site and the aniso loop: the file reads back with every label whole.
TEST(Cif_Simple, LabelsWithBlanksOrAnUnderscoreAreQuoted) {
    Testing::Temp_Folder dir("cif_labels");
    Three_Phase j;
    j.job.atoms.Label[2] = "Fe 1";   // phase 2's anisotropic atom
    j.job.atoms.Label[3] = "_O1";
    // Not kept among the samples the reference check reads, whose sites keep their labels.
    WRITE_SIMPLE_CIF(j.job, "job_parent.cif", 1);
    const std::string t = Read_File("job_parent.cif");
    EXPECT_NE(t.find("\n 'Fe 1' "), std::string::npos) << t;
    EXPECT_NE(t.find("\n '_O1' "), std::string::npos) << t;
    LTCX_Structure_Files::File_Lines_Type lines;
    LTCX_Structure_Files::Get_File_Lines("job_parent.cif", lines);
    LTCX_Crystal_Metrics::Cell_Type cell;
    LTCX_Crystallographic_Symmetry::Space_Group_Type spg;
    LTCX_Atom_Lists::Atom_List_Type atoms;
    LTCX_Structure_Files::Read_CIF_Structure(lines, cell, spg, atoms, {.iphase = 2});
    ASSERT_FALSE(LTCX_Structure_Files::ERR_Files) << LTCX_Structure_Files::ERR_Files_Mess;
    ASSERT_EQ(atoms.N_Atoms, 3);
    EXPECT_EQ(atoms.Atom[0].Label, "Fe 1");
    EXPECT_EQ(atoms.Atom[0].Thermal_Kind, "aniso");
    EXPECT_EQ(atoms.Atom[1].Label, "_O1");
}

// A pattern of 50 points with one excluded region and three reflections
// (one of the second wavelength, one outside the range).
void Powder_Pattern(Cif_Job& j, int n, int uni) {
    const std::size_t nn = std::size_t(n - 1);
    Pattern_Entry& pf = j.job.patt.pattern[nn];
    pf.Uni = uni;
    pf.Thmin = uni == 0 ? 10.0f : (uni == 1 ? 1000.0f : 10.0f);
    pf.Step = uni == 0 ? 0.5f : (uni == 1 ? 100.0f : 0.5f);
    pf.Thmax = pf.Thmin + 49.0f * pf.Step;
    pf.Nex = 1;
    pf.Exc_Low[0] = pf.Thmin - 1.0f;
    pf.Exc_High[0] = pf.Thmin + 4.5f * pf.Step;   // points 1 to 5
    pf.Ioc = 1;
    j.job.globals.value[Pattern_Globals::Index(Global_Slot::Zero, n)] = uni == 0 ? 0.05f : 0.0f;
    j.job.globals.value[Pattern_Globals::Index(Global_Slot::Dtt1, n)] = 5000.0f;  // Dtt1
    j.job.setup.pattern[nn].NPTS = 50;
    auto& P = j.job.work.point;
    for (std::size_t i = 0; i < 50; ++i) {
        P.TXV(i, nn) = pf.Thmin + float(i) * pf.Step;
        P.Y(i, nn) = 100.0f + float(i);
        P.VAR(i, nn) = 100.0f + float(i);
        P.YC(i, nn) = 99.0f + float(i);
        P.BK(i, nn) = 50.0f;
    }
    j.job.data.NREF(1, n) = 3;
    auto& R = j.job.work.refl;
    const float pos[3] = {pf.Thmin + 10 * pf.Step, pf.Thmin + 10 * pf.Step, pf.Thmax + 10 * pf.Step};
    const int kind[3] = {1, 2, 1};
    for (std::size_t r = 0; r < 3; ++r) {
        R.IREFS(r, nn) = Pack_IREFS({1, 1, int(r), kind[r], 1});
        R.MLT(r, nn) = 6;
        R.FOBS(r, nn) = 10.0f;
        R.FF(r, nn) = 11.0f;
        R.REFS(r, 1, nn) = pos[r];
        R.REFS(r, 3, nn) = uni == 0 ? 0.05f : 2.0f;
    }
}

// The whole report of a two-phase powder job, against a reviewed copy
// (KORVEL_UPDATE_GOLDEN=1 rewrites it).
TEST(Cif_Report, GoldenTwoPhasePowderReport) {
    Testing::Temp_Folder dir("cif_golden");
    Three_Phase j;
    j.job.kvc.Nph = 2;
    Powder_Pattern(j, 1, 0);
    Profile_Agreement& r = j.job.profile_agreement.row[0];
    r.Rp = 3.02f, r.Rwp = 4.03f, r.Rp_conv = 8.83f, r.Rwp_conv = 7.99f;
    Pattern_Agreement& a = j.job.setup.agreement[0];
    a.A.Rexp = 3.95f, a.A.Re_net = 7.84f, a.A.Chi2 = 1.04f, a.B.Chi2 = 1.03f;
    j.job.output.BRAGG_R[Output_Tables::Index(1, 1)] = 0.83f;
    j.job.output.BRAGG_R[Output_Tables::Index(2, 1)] = 2.5f;
    j.job.data.NREF(2, 1) = 7;
    j.job.codes.NUM_LSQ_PARAMS = 14;
    j.job.closing.soft_calc[1].Dist.Count = 2;
    j.job.closing.soft_calc[1].Ang.Count = 1;
    const std::string got = Written("golden.cif", [&](const std::string& f) { WRITE_CIF_REPORT(j.job, f, 1); });
    EXPECT_EQ(got, Testing::Golden_File(std::string(KORVEL_TEST_DATA) + "/golden_two_phase_report.cif", got));
}

TEST(Cif_Powder, AbscissaColumnsExcludedPointsAndReflections) {
    Testing::Temp_Folder dir("cif_powder");
    for (int uni : {0, 1, 2}) {
        Three_Phase j;
        Powder_Pattern(j, 1, uni);
        const std::string name = "pattern" + std::to_string(uni) + "_prof.cif";
        j.job.shell.CODEFIL[1] = "pattern" + std::to_string(uni);
        WRITE_POWDER_CIF(j.job, name, 1);
        const std::string t = Read_File(name);
        Keep(name);
        EXPECT_NE(t.find("_pd_proc_number_of_points     45"), std::string::npos) << uni;
        EXPECT_EQ(t.find("\n     1 "), std::string::npos) << uni;   // point 1 is excluded
        EXPECT_NE(t.find("\n     6 "), std::string::npos) << uni;
        const char* item = uni == 0 ? "_pd_proc_2theta_corrected" : uni == 1 ? "_pd_proc_d_spacing" : "_pd_proc_energy_incident";
        EXPECT_NE(t.find(std::string("\n") + item + "\n"), std::string::npos) << uni;
        // One reflection row: the doublet's partner and the one beyond the range are left out.
        EXPECT_EQ(Count(t, "  o  "), 1) << uni;
        // Point 6 of the time-of-flight pattern: d = (1500 - Zero) / Dtt1 = 0.3.
        if (uni == 1) {
            EXPECT_NE(t.find("\n     6     0.3000 "), std::string::npos) << t;
        }
    }
}

TEST(Cif_Powder, ASecondBlockForTheSameFileIsAppended) {
    Testing::Temp_Folder dir("cif_powder2");
    Three_Phase j(2);
    Powder_Pattern(j, 1, 0);
    Powder_Pattern(j, 2, 0);
    j.job.shell.CODEFIL[1] = "same";
    j.job.shell.CODEFIL[2] = "same";
    WRITE_POWDER_CIF(j.job, "same_prof.cif", 1);
    WRITE_POWDER_CIF(j.job, "same_prof.cif", 2);
    const std::string t = Read_File("same_prof.cif");
    Keep("same_prof.cif");
    EXPECT_NE(t.find("\ndata_same\n"), std::string::npos);
    EXPECT_NE(t.find("\ndata_same_2\n"), std::string::npos);
    // A new run (the list cleared) replaces the file.
    j.job.output.POWDER_CIF_NAMES.clear();
    WRITE_POWDER_CIF(j.job, "same_prof.cif", 1);
    EXPECT_EQ(Count(Read_File("same_prof.cif"), "\ndata_"), 1);
}

// The block of a powder CIF is named by the data file's own name, the same
// from any folder the job was started in; a blank becomes '_' (a block code
// is one word).
TEST(Cif_Powder, BlockNamedByTheDataFileOwnName) {
    Testing::Temp_Folder dir("cif_powder3");
    const std::pair<std::string, std::string> cases[] = {
        {"abc1", "abc1"}, {"beam.2026.00 scans/beam.2026.01 scans/abc1", "abc1"}, {"my scans/scan 7.5", "scan_7.5"}};
    for (const auto& [data, block] : cases) {
        Three_Phase j;
        Powder_Pattern(j, 1, 0);
        j.job.shell.CODEFIL[1] = data;
        WRITE_POWDER_CIF(j.job, "p_prof.cif", 1);
        const std::string t = Read_File("p_prof.cif");
        EXPECT_NE(t.find("\ndata_" + block + "\n"), std::string::npos) << data << "\n" << t.substr(0, 300);
        EXPECT_EQ(t.find("scans"), std::string::npos) << data;
    }
}

// A group known by its operators only has no symbol: CIF's mark '?' (not a
// quoted name "unknown").
TEST(Cif_Simple, GroupOfOperatorsHasUnknownSymbols) {
    Testing::Temp_Folder dir("cif_operators");
    Three_Phase j;
    for (int p = 1; p <= 3; ++p) {
        j.job.crystal.phase[std::size_t(p - 1)].SpG.HM_Symbol = "unknown";
        j.job.crystal.phase[std::size_t(p - 1)].SpG.Hall_Symbol = "unknown";
    }
    WRITE_SIMPLE_CIF(j.job, "ops.cif", 1);
    const std::string t = Read_File("ops.cif");
    EXPECT_EQ(t.find("unknown"), std::string::npos) << t;
    EXPECT_EQ(Count(t, "_symmetry_space_group_name_H-M       ?\n"), 3) << t;
    EXPECT_EQ(Count(t, "_symmetry_space_group_name_Hall      ?\n"), 3) << t;
}

// A magnetic phase of each of three groups of the database, its moments
// from the moment list, read back by the library's magnetic CIF reader.
TEST(Cif_Magnetic, OperatorsAndMomentsReadBack) {
    Testing::Temp_Folder dir("cif_mcif");
    // The database of magnetic groups ships in the source tree.
    setenv("KORVEL", (std::string(KORVEL_SOURCE_ROOT) + "/data").c_str(), 0);
    int file = 0;
    for (const char* group : {"Pn'ma'", "P_c2/c", "C2'/c'"}) {
        Cif_Job j;
        LTCX_Magnetic_Symmetry::Magnetic_Space_Group_Type g;
        LTCX_Magnetic_Symmetry::Set_Magnetic_Space_Group(group, "", g, std::nullopt, false, true);
        ASSERT_GT(g.Multip, 0) << group;
        j.Phase(10, "MnO2 magnetic", "P 1", {5, 6, 7, 90, 90, 90}, 3,
                {{"Mn1", "MMN3", 1, 0.1f, 0.2f, 0.3f, 0.4f, 1.0f, g.Multip}, {"O1", "O", 0, 0.3f, 0.1f, 0.2f, 0.5f, 1.0f, g.Multip}},
                -10);
        j.job.stfac.phase[9].Isy = 2;
        j.job.crystal.phase[9].MGp = g;
        j.job.output.MAG_MOMENT_LIST[9][0] = {1.5f, -2.0f, 0.25f};
        j.job.output.MAG_MOMENT_SIGMA[9][0] = {0.02f, 0.0f, 0.00005f};
        const std::string name = "job10_" + std::to_string(++file) + ".mcif";
        WRITE_MCIF(j.job, name, 10);
        Keep(name);
        const std::string t = Read_File(name);
        EXPECT_NE(t.find(" Mn1  1.500(20) -2.0000  0.25000"), std::string::npos) << t;
        EXPECT_NE(t.find("\n Mn1 Mn "), std::string::npos);
        LTCX_Crystal_Metrics::Cell_Type cell;
        LTCX_Magnetic_Symmetry::Magnetic_Space_Group_Type back;
        LTCX_Atom_Lists::Magnetic_Atom_List_Type atoms;
        LTCX_Magnetic_Symmetry::Readn_Set_Magnetic_Structure_MCIF(name, cell, back, atoms);
        EXPECT_EQ(back.Multip, g.Multip) << group << "\n" << t;
        ASSERT_EQ(atoms.N_Atoms, 2) << group;
        EXPECT_NEAR(atoms.Atom[0].SkR[0][0], 1.5f, 1e-5f);
        EXPECT_NEAR(atoms.Atom[0].SkR[0][1], -2.0f, 1e-5f);
        // The same operators and time reversals, in any order.
        std::multiset<std::string> a, b;
        for (int i = 0; i < g.Multip; ++i) {
            std::string s;
            for (const auto& row : g.SymOp[std::size_t(i)].Rotation)
                for (int v : row) s += std::to_string(v) + ",";
            a.insert(s + (g.MSymOp[std::size_t(i)].Phase < 0 ? "-" : "+"));
        }
        for (int i = 0; i < back.Multip && std::size_t(i) < back.SymOp.size(); ++i) {
            std::string s;
            for (const auto& row : back.SymOp[std::size_t(i)].Rotation)
                for (int v : row) s += std::to_string(v) + ",";
            b.insert(s + (back.MSymOp[std::size_t(i)].Phase < 0 ? "-" : "+"));
        }
        EXPECT_EQ(a, b) << group;
    }
}

}  // namespace
}  // namespace Korvel
