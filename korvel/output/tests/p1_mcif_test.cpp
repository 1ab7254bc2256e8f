// The P1 magnetic CIF: multipliers of the magnetic cell, translations,
// duplicates, labels, moments, and the file read back by the library.
#include "output/p1_mcif.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/cell.hpp"
#include "magnetic/magnetic_cif.hpp"
#include "output/pending_writers.hpp"
#include "state/atom_tables.hpp"
#include "state/job_state.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/tests/temp_folder.hpp"
#include "symmetry/orbits.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Korvel {
namespace {

using V = LTCX_Math::Vec3<float>;

TEST(P1Mcif, MultipliersOfTheMagneticCell) {
    struct Case { std::vector<V> k; int used; std::array<int, 3> m; };
    for (const auto& c : {Case{{{1.0f / 3.0f, 0, 0.5f}}, 1, {3, 1, 2}}, Case{{{0.5f, 0, 0}, {0, 0.25f, 0}}, 2, {2, 4, 1}},
                          Case{{{0.123f, 0, 0}}, 1, {1, 1, 1}}, Case{{{0.5f, 0, 0}, {0, 0.25f, 0}}, 1, {2, 1, 1}},
                          Case{{{0.125f, 0.2f, 1.0f}}, 1, {8, 5, 1}}}) {
        EXPECT_EQ(Magnetic_Cell_Multipliers(c.k, c.used), c.m) << c.k[0][0];
    }
    Phase_Entry pe;
    pe.Nvk = 2;
    pe.Nvk_Sign = "Y";
    EXPECT_EQ(Used_Propagation_Vectors(pe), 1);
    pe.Nvk = 1;
    EXPECT_EQ(Used_Propagation_Vectors(pe), 0);
}

TEST(P1Mcif, TranslationsWithCentrings) {
    const auto t = Magnetic_Cell_Translations('I', {2, 1, 1});
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0], (Vec3f{0, 0, 0}));
    EXPECT_EQ(t[1], (Vec3f{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(t[2], (Vec3f{1, 0, 0}));
    EXPECT_EQ(t[3], (Vec3f{1.5f, 0.5f, 0.5f}));
    EXPECT_EQ(Magnetic_Cell_Translations('F', {1, 1, 1}).size(), 4u);
    EXPECT_EQ(Magnetic_Cell_Translations('R', {1, 1, 2}).size(), 6u);
    EXPECT_EQ(Magnetic_Cell_Translations('P', {3, 2, 2}).size(), 12u);
    // i3 fastest.
    EXPECT_EQ(Magnetic_Cell_Translations('P', {1, 2, 2})[1], (Vec3f{0, 0, 1}));
    // More than the 900 translations of a fixed list.
    EXPECT_EQ(Magnetic_Cell_Translations('F', {8, 8, 8}).size(), 2048u);
}

TEST(P1Mcif, TypeSymbols) {
    struct Case { const char* typ; const char* symbol; };
    for (const auto& c : {Case{"MFE3", "Fe"}, Case{"JCE3", "Ce"}, Case{"MN", "Mn"}, Case{"O", "O"}, Case{"MMN2", "Mn"},
                          Case{"FE", "Fe"}})
        EXPECT_EQ(Mcif_Type_Symbol(c.typ), c.symbol) << c.typ;
}

struct Mcif_Job {
    std::unique_ptr<Job_State> owner = std::make_unique<Job_State>();
    Job_State& job = *owner;
    Mcif_Job(const char* symbol, std::array<float, 3> abc, std::array<float, 3> angles = {90, 90, 90}) {
        auto& pe = job.phase.phase[0];
        auto& cr = job.crystal.phase[0];
        pe.Name = "magnetic test phase";
        pe.SpaceGroup_Symbol = symbol;
        job.shell.CODEFIL[0] = "abc";
        job.kvc.Nph = 1;
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup(symbol, cr.SpG);
        pe.Nsym = cr.SpG.Num_Ops;
        EXPECT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({abc[0], abc[1], abc[2]}, {angles[0], angles[1], angles[2]}, cr.Cell));
        job.stfac.phase[0].Jbt = 1;
    }
    void K(std::vector<V> k) {
        job.phase.phase[0].Nvk = int(k.size());
        job.crystal.phase[0].Kvec = std::move(k);
    }
    void Atom(const char* label, const char* typ, std::array<float, 3> x, std::array<float, 7> p = {}, float occ = 1.0f) {
        const int i = ++job.phase.phase[0].Nat;
        auto& a = job.atoms;
        a.Label[std::size_t(i - 1)] = label;
        a.Species[std::size_t(i - 1)] = typ;
        a.value[Atom_Tables::Index(i, 5)] = occ;   // the site full where the group's M is the site's m
        for (int q = 0; q < 3; ++q) a.value[Atom_Tables::Index(i, q + 1)] = x[std::size_t(q)];
        for (int q = 0; q < 7; ++q) a.value[Atom_Tables::Index(i, 6 + q)] = p[std::size_t(q)];
    }
};

struct Read_Back {
    LTCX_Crystal_Metrics::Cell_Type cell;
    LTCX_Magnetic_Symmetry::Magnetic_Space_Group_Type g;
    LTCX_Atom_Lists::Magnetic_Atom_List_Type atoms;
    explicit Read_Back(const std::string& name) {
        LTCX_Magnetic_Symmetry::Readn_Set_Magnetic_Structure_MCIF(name, cell, g, atoms);
    }
};

TEST(P1Mcif, CartesianPhaseWrittenAndReadBack) {
    Testing::Temp_Folder folder("p1mcif");
    Mcif_Job m("P 1", {4, 5, 6});
    m.K({{0.5f, 0, 0}});
    m.Atom("Fe1", "MFE3", {0, 0, 0}, {1, 0, 0, 0, 0.5f, 0, 0.1f});
    m.Atom("O1", "O", {0.25f, 0.5f, 0.5f});
    GENERATE_P1_MCIF(m.job, 1, nullptr);
    const std::string text = Testing::Read_File("abc1.mcif");
    EXPECT_NE(text.find("\ndata_abc1\n"), std::string::npos);
    EXPECT_NE(text.find("\nKv_1  '1/2,0,0'\n"), std::string::npos);
    EXPECT_NE(text.find("_parent_space_group.name_H-M  \"P 1\"\n"), std::string::npos);
    EXPECT_NE(text.find("_atomic_positions_source_other    .  \n"), std::string::npos);
    EXPECT_NE(text.find("\n" + std::string("Fe1_1") + std::string(10, ' ') + "  Fe  " + "       0.00000" + "       0.00000" + "       0.00000" + "  1.0000\n"), std::string::npos);
    Read_Back r("abc1.mcif");
    EXPECT_NEAR(r.cell.lengths[0], 8.0f, 1e-5);
    EXPECT_NEAR(r.cell.lengths[1], 5.0f, 1e-5);
    ASSERT_EQ(r.atoms.N_Atoms, 4);
    const std::vector<std::string> labels = {"Fe1_1", "Fe1_2", "O1_1", "O1_2"};
    const std::vector<Vec3f> x = {{0, 0, 0}, {0.5f, 0, 0}, {0.125f, 0.5f, 0.5f}, {0.625f, 0.5f, 0.5f}};
    for (int k = 0; k < 4; ++k) {
        const auto& a = r.atoms.Atom[std::size_t(k)];
        EXPECT_EQ(a.Label, labels[std::size_t(k)]);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.X[c], x[std::size_t(k)][c], 1e-5) << k;
    }
    // R cos(2 pi (k.t + 0.1)) + I sin(...) along the axes.
    for (int k = 0; k < 2; ++k) {
        const double th = 2 * M_PI * (0.5 * k + 0.1);
        const auto& a = r.atoms.Atom[std::size_t(k)];
        EXPECT_NEAR(a.SkR[0][0], std::cos(th), 2e-5) << k;
        EXPECT_NEAR(a.SkR[0][1], 0.5 * std::sin(th), 2e-5) << k;
        EXPECT_NEAR(a.SkR[0][2], 0.0, 1e-5) << k;
    }
}

// Each entry keeps its site's occupancy: a site of 1E-5 is no full atom,
// and a label starting with _ is one CIF value, quoted.
TEST(P1Mcif, EntriesKeepTheirSitesOccupancyAndLabelsReadAsOneValue) {
    Testing::Temp_Folder folder("p1mcif_occ");
    Mcif_Job m("P 1", {4, 5, 6});
    m.K({{0.5f, 0, 0}});
    m.Atom("Fe1", "MFE3", {0, 0, 0}, {1, 0, 0, 0, 0.5f, 0, 0.1f});
    m.Atom("_O1", "O", {0.25f, 0.5f, 0.5f}, {}, 1.0e-5f);
    GENERATE_P1_MCIF(m.job, 1, nullptr);
    std::istringstream file(Testing::Read_File("abc1.mcif"));
    int full = 0, small = 0;
    for (std::string l; std::getline(file, l);) {
        std::istringstream in(l);
        std::vector<std::string> w{std::istream_iterator<std::string>(in), {}};
        if (w.size() != 6) continue;
        if (w[0].rfind("Fe1_", 0) == 0) full += w[5] == "1.0000";
        if (w[0].rfind("'_O1_", 0) == 0) small += std::strtof(w[5].c_str(), nullptr) == 1.0e-5f;
    }
    EXPECT_EQ(full, 2);
    EXPECT_EQ(small, 2);
    Read_Back r("abc1.mcif");
    ASSERT_EQ(r.atoms.N_Atoms, 4);
    EXPECT_EQ(r.atoms.Atom[2].Label, "_O1_1");
}

TEST(P1Mcif, MultcellKeepsTheFacesAndRefusesZero) {
    Testing::Temp_Folder folder("p1mcif");
    Mcif_Job m("P 1", {4, 4, 4});
    m.Atom("Fe1", "MFE3", {0, 0, 0}, {0, 0, 2, 0, 0, 0, 0});
    m.Atom("Fe2", "MFE3", {0.5f, 0.5f, 0.5f}, {0, 0, 2, 0, 0, 0, 0});
    const int one[3] = {1, 1, 1};
    GENERATE_P1_MCIF(m.job, 1, one);
    Read_Back r("abc1.mcif");
    // The corner at 0 and at 1 along each axis: 8; the centre once.
    ASSERT_EQ(r.atoms.N_Atoms, 9);
    EXPECT_EQ(r.atoms.Atom[7].Label, "Fe1_8");
    EXPECT_EQ(r.atoms.Atom[8].Label, "Fe2_1");
    EXPECT_NEAR(r.cell.lengths[0], 4.0f, 1e-5);
    const int two[3] = {2, 1, 1};
    P1_Cell cell;
    ASSERT_TRUE(P1_Magnetic_Cell(m.job, 1, two, cell));
    EXPECT_EQ(cell.m, (std::array<int, 3>{3, 2, 2}));
    // A cell too large to list is refused before anything is built.
    const int huge[3] = {2000000000, 2000000000, 2000000000};
    EXPECT_FALSE(P1_Magnetic_Cell(m.job, 1, huge, cell));
    // A multiplier of 0 writes no file and leaves the old one.
    const int zero[3] = {1, 0, 1};
    std::filesystem::remove("abc1.mcif");
    GENERATE_P1_MCIF(m.job, 1, zero);
    EXPECT_FALSE(std::filesystem::exists("abc1.mcif"));
}

TEST(P1Mcif, CentricImagesAndThePrimedCentre) {
    Mcif_Job m("P -1", {4, 4, 4});
    m.job.phase.phase[0].Cen = 2;
    m.K({{0, 0, 0.5f}});
    m.Atom("Fe1", "MFE3", {0.1f, 0.2f, 0.3f}, {1, 2, 3, 0, 0, 0, 0});
    P1_Cell cell;
    ASSERT_TRUE(P1_Magnetic_Cell(m.job, 1, nullptr, cell));
    EXPECT_EQ(cell.m, (std::array<int, 3>{1, 1, 2}));
    // Per translation the copy, then its image (divided by m, not brought back).
    ASSERT_EQ(cell.x.size(), 4u);
    EXPECT_NEAR(cell.x[1][2], -0.15f, 1e-6);
    EXPECT_NEAR(cell.x[3][2], 0.35f, 1e-6);
    EXPECT_EQ(cell.moment[1], cell.moment[0]);
    EXPECT_NEAR(cell.moment[2][2], -3.0f, 1e-5);   // k.t = 1/2
    // Time reversal on the centre: the images turn round.
    m.job.phase.phase[0].Time_Reversal = {1, -1};
    ASSERT_TRUE(P1_Magnetic_Cell(m.job, 1, nullptr, cell));
    EXPECT_NEAR(cell.moment[1][0], -1.0f, 1e-6);
    EXPECT_NEAR(cell.moment[3][2], 3.0f, 1e-5);
}

// One entry for each point of a site's orbit in each cell of the magnetic
// cell, whatever the images' distances: a site near a special position is on
// it (as its multiplicity counts it) or off it, never a count that is no
// orbit's (International Tables' multiplicities of the conventional cell;
// the sites between half and one tolerance off of the library's table).
TEST(P1Mcif, EntriesAreTheOrbitOfTheSite) {
    struct Case {
        const char* group;
        std::array<float, 3> x;
        int on, off;  // the position's multiplicity and the site's off it
        std::array<float, 3> abc;
        std::array<float, 3> angles;
    };
    const std::array<float, 3> right{90, 90, 90}, hex{90, 90, 120};
    const Case cases[] = {
        {"P 4", {0.0004f, 0.0002f, 0.0f}, 1, 1, {4, 4, 6}, right},            // 1a: images 0.0008 and 0.0012 apart
        {"P -1", {0.5f, 0.0f, 0.0f}, 1, 1, {4, 5, 6}, {80, 95, 100}},         // 1d: the image at -1/2 is the site
        {"P -1", {0.1f, 0.2f, 0.3f}, 2, 2, {4, 5, 6}, {80, 95, 100}},         // 2i
        {"P 4/m", {0.1f, 0.2f, 0.3f}, 8, 8, {4, 4, 6}, right},                // 8l
        {"I 4/m", {0.0006f, 0.0f, 0.0f}, 2, 8, {9.1f, 9.1f, 10.3f}, right},   // 2a or 8h
        {"I 4/m", {0.0009f, 0.0f, 0.0f}, 2, 8, {9.1f, 9.1f, 10.3f}, right},
        {"P 6/m c c", {0.333333f, 0.667507f, -0.0046f}, 8, 24, {9.1f, 9.1f, 11.3f}, hex},  // 8h or general
        {"P -3", {0.3338f, 0.6662f, 0.1f}, 2, 6, {9.1f, 9.1f, 11.3f}, hex},   // 2d or general
        {"F m -3 m", {0.2502f, 0.2499f, 0.25f}, 8, 8, {5, 5, 5}, right},      // 8c
    };
    for (const Case& c : cases)
        for (const bool doubled : {false, true}) {
            SCOPED_TRACE(std::string(c.group) + " " + std::to_string(c.x[0]) + " " + std::to_string(c.x[1]) +
                         (doubled ? " in a cell doubled along c" : ""));
            Mcif_Job m(c.group, c.abc, c.angles);
            auto& pe = m.job.phase.phase[0];
            const auto& g = m.job.crystal.phase[0].SpG;
            pe.Cen = std::max(g.Centre_Code, 1);
            m.K({{0, 0, doubled ? 0.5f : 0.0f}});
            m.Atom("Fe1", "MFE3", c.x, {0, 0, 2, 0, 0, 0, 0});
            P1_Cell cell;
            ASSERT_TRUE(P1_Magnetic_Cell(m.job, 1, nullptr, cell));
            const int kept = int(std::count(cell.keep.begin(), cell.keep.end(), 1));
            const int cells = doubled ? 2 : 1;
            EXPECT_TRUE(kept == c.on * cells || kept == c.off * cells) << kept;
            // The count of the run's multiplicity, which the occupancies written use.
            EXPECT_EQ(kept, LTCX_Crystallographic_Symmetry::Get_Multip_Pos(Vec3f{c.x[0], c.x[1], c.x[2]}, g) * cells);
        }
}

// With KORVEL_MCIF_OUT set (by p1_mcif_reference.py), the reference case is
// written there for gemmi, PyCifRW and numpy.
TEST(P1McifReference, WritesTheReferenceCase) {
    const char* out = std::getenv("KORVEL_MCIF_OUT");
    if (!out) GTEST_SKIP() << "run through p1_mcif_reference.py";
    Mcif_Job m("P 1 2 1", {5.1f, 6.2f, 7.3f}, {90, 101.5f, 90});
    m.job.shell.CODEFIL[0] = std::string(out) + "/ref";
    m.K({{0.5f, 0, 0.5f}});
    m.Atom("Fe1", "MFE3", {0.1f, 0.2f, 0.3f}, {1.5f, -0.5f, 2.0f, 0.3f, 0.4f, -0.7f, 0.125f});
    m.Atom("Co2", "MCO2", {0, 0.4f, 0}, {0.5f, 0.0f, 1.0f, 0, 0, 0, 0.0f});
    GENERATE_P1_MCIF(m.job, 1, nullptr);
    Read_Back r(std::string(out) + "/ref1.mcif");
    std::ofstream back(std::string(out) + "/read_back.txt");
    for (int k = 0; k < r.atoms.N_Atoms; ++k) {
        const auto& a = r.atoms.Atom[std::size_t(k)];
        back << a.Label << ' ' << a.X[0] << ' ' << a.X[1] << ' ' << a.X[2] << ' ' << a.SkR[0][0] << ' ' << a.SkR[0][1]
             << ' ' << a.SkR[0][2] << '\n';
    }
}

}  // namespace
}  // namespace Korvel
