// The phase steps of the set-up on small phases: site multiplicities, orbits
// and stabilisers against cctbx, unit-cell content and density against
// pymatgen, K against -K, the banners that change the run, the one
// conversion of rigid-body angles, the magnetic-domain file and the
// library tolerance after a stopped listing.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <streambuf>

#include "control_file/phase/phase_sections.hpp"
#include "crystal/cell.hpp"
#include "math/degrees.hpp"
#include "math/fixed_format.hpp"
#include "math/math_general.hpp"
#include "setup/setup.hpp"
#include "setup/tests/golden.hpp"
#include "setup/tests/setup_job.hpp"
#include "state/atom_tables.hpp"
#include "state/cycle_tables.hpp"
#include "state/fatal.hpp"
#include "state/job_state.hpp"
#include "state/mag_domains.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/orbits.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Korvel {
namespace {

namespace CS = LTCX_Crystallographic_Symmetry;
using LTCX_Math::Vec3;

// Builds small jobs in memory, runs the set-up's phase writers on them and checks both the listing
// text and the numbers left in the job. The fixture fills the crystal, phase and atom tables that
// the writers share, and tests adjust further fields before the call. References come from data
// files, from numbers worked out beside the checks, or from golden listings. A stop arrives as an
// exception, and the library tolerance is global, so some tests look at what remains after a
// writer ends.
std::string Data_Path(const std::string& name) { return std::string(KORVEL_TEST_DATA) + "/" + name; }

using Testing::Golden;

// occ is stored as it stands. Where masses matter it is m/M, not a site fraction: a full 4-fold
// site with M = 192 has 4/192 = 0.0208.
struct Atom {
    std::string label, species;
    float x, y, z, occ;
    int n_t = 0;
};

struct Phase_Job : Testing::Setup_Job {
    Phase_Job() {
        job.kvc.Nph = 1;
        job.dims.NumPATT = 1;
        P().Job = 1;
        P().Npr = 5;
    }
    // Fills phase p, counted from 1, but leaves the phase count alone, so a test with more phases
    // raises Nph itself. A second call for the same p overwrites these entries; fields not touched
    // here, such as Jbt or Nvk, keep their values. Atoms of a phase follow those of earlier phases
    // in the shared tables, so phases are filled in rising p.
    void Phase(int p, const std::string& symbol, Vec3<float> lengths, Vec3<float> angles, const std::vector<Atom>& atoms,
               const char* mode = nullptr) {
        auto& cr = job.crystal.phase[std::size_t(p - 1)];
        if (mode)
            CS::Set_SpaceGroup(symbol, cr.SpG, {}, std::nullopt, mode);
        else
            CS::Set_SpaceGroup(symbol, cr.SpG);
        LTCX_Crystal_Metrics::Set_Crystal_Cell(lengths, angles, cr.Cell);
        Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
        ph.Nat = int(atoms.size());
        ph.Name = "phase " + std::to_string(p);
        job.phase.In_Pattern(p, 1).Contribution = 1;
        job.phase.In_Pattern(p, 1).Jtyp = 1;
        job.phase.In_Pattern(p, 1).Npr = 5;
        const int n0 = First_Atom_Of_Phase(job, p);
        for (std::size_t j = 0; j < atoms.size(); ++j) {
            const int n = n0 + int(j) + 1;
            job.atoms.Label[std::size_t(n - 1)] = atoms[j].label;
            job.atoms.Species[std::size_t(n - 1)] = atoms[j].species;
            job.atoms.N_t[std::size_t(n - 1)] = atoms[j].n_t;
            V(n, 1) = atoms[j].x;
            V(n, 2) = atoms[j].y;
            V(n, 3) = atoms[j].z;
            V(n, 5) = atoms[j].occ;
        }
    }
    // Both n and k count from 1, while Label, Species, N_t and Mult are indexed from 0. Slots 1 to
    // 3 hold x, y, z and slot 5 the occupancy.
    float& V(int n, int k) { return job.atoms.value[Atom_Tables::Index(n, k)]; }
    int& Jbt(int p = 1) { return job.stfac.phase[std::size_t(p - 1)].Jbt; }
    // An empty result means that f returned normally, so comparing with an empty string asserts
    // that the run was not stopped. Exceptions other than Run_Stop pass through.
    std::string Stop(const std::function<void()>& f) {
        try {
            f();
        } catch (const Run_Stop& e) {
            return e.what();
        }
        return "";
    }
};

// Every Wyckoff position of four groups, at a special and a general point.
TEST(PhaseSites, MultiplicityOrbitAndStabiliserAgreeWithCctbx) {
    // A data line reads Hall symbol | x y z | multiplicity | stabiliser order. The symbol can
    // contain blanks, hence the cut at the first bar; the later bars are read as words and need
    // blanks around them.
    std::ifstream in(Data_Path("phase_site_cases.txt"));
    ASSERT_TRUE(in) << "phase_site_cases.txt";
    std::string line;
    int cases = 0;
    Phase_Job j;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::stringstream ss(line);
        std::string hall, bar;
        std::getline(ss, hall, '|');
        hall.erase(hall.find_last_not_of(' ') + 1);
        float x, y, z;
        int mult, order;
        ss >> x >> y >> z >> bar >> mult >> bar >> order;
        j.Phase(1, hall, {5, 6, 7}, {90, 90, 90}, {{"A1", "FE", x, y, z, 1.0f}}, "HAL");
        const auto& g = j.job.crystal.phase[0].SpG;
        // A coordinate such as 1/3 has no exact decimal, so images of a special point coincide
        // only within a tolerance. The guard holds 0.001 for the rest of this case, site listing
        // included.
        LTCX_Math_General::Scoped_Epsg tolerance(0.001f);
        EXPECT_EQ(CS::Get_Multip_Pos({x, y, z}, g), mult) << line;
        std::array<int, 192> ops{};
        std::array<Vec3<float>, 192> shifts{};
        int stab = 0;
        CS::Get_Stabilizer({x, y, z}, g, stab, ops, shifts);
        EXPECT_EQ(stab, order) << line;
        // The .sym block lists the whole orbit, one line per image.
        j.job.atoms.Mult[0] = mult;
        std::ostringstream sym;
        WRITE_SITE_SYMMETRY(j.job, 1, 1, sym, 12);
        const std::string s = sym.str();
        int images = 0;
        for (std::size_t k = s.find("A1("); k != std::string::npos; k = s.find("A1(", k + 1)) ++images;
        EXPECT_EQ(images, mult) << line;
        // Multiplicity times stabiliser order equals the order of the group, so a stabiliser of
        // order 1, the identity alone, marks a general position.
        EXPECT_EQ(s.find("general position") != std::string::npos, order == 1) << line;
        ++cases;
    }
    // Without this count a shortened data file would pass with few checks or none.
    EXPECT_EQ(cases, 37);
}

// A missing file gives an empty map rather than a failure here; the caller's size check catches
// that. A repeated name keeps its last value.
std::map<std::string, double> Densities() {
    std::ifstream in(Data_Path("phase_densities.txt"));
    std::map<std::string, double> d;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::stringstream ss(line);
        std::string name, bar;
        double rho;
        ss >> name >> bar >> rho;
        d[name] = rho;
    }
    return d;
}

TEST(PhaseContent, DensityAgreesWithPymatgenAndOccupanciesAsMOverMGiveScaleOne) {
    const auto ref = Densities();
    ASSERT_EQ(ref.size(), 3u);
    struct Case {
        std::string name, group;
        Vec3<float> a, angles;
        std::vector<Atom> atoms;
    };
    const float m = 192.0f;   // Fm-3m and Fd-3m, centring images counted
    // M is that of the cell in use: corundum on hexagonal axes has M = 36, so Al on a 12-fold site
    // gets 12/36. In the spinel Mg and Al share sites, and 0.8 * 8/192 + 0.2 * 8/192 adds up to
    // the full 8/192.
    const std::vector<Case> cases = {
        {"NaCl", "F m -3 m", {5.64f, 5.64f, 5.64f}, {90, 90, 90},
         {{"Na", "NA", 0, 0, 0, 4 / m}, {"Cl", "CL", 0.5f, 0.5f, 0.5f, 4 / m}}},
        {"corundum", "R -3 c", {4.759f, 4.759f, 12.991f}, {90, 90, 120},
         {{"Al", "AL", 0, 0, 0.352f, 12 / 36.0f}, {"O", "O", 0.306f, 0, 0.25f, 18 / 36.0f}}},
        {"spinel", "F d -3 m:2", {8.08f, 8.08f, 8.08f}, {90, 90, 90},
         {{"Mg1", "MG", 0.125f, 0.125f, 0.125f, 0.8f * 8 / m},
          {"Al1", "AL", 0.125f, 0.125f, 0.125f, 0.2f * 8 / m},
          {"Al2", "AL", 0.5f, 0.5f, 0.5f, 0.9f * 16 / m},
          {"Mg2", "MG", 0.5f, 0.5f, 0.5f, 0.1f * 16 / m},
          {"O", "O", 0.2624f, 0.2624f, 0.2624f, 32 / m}}},
    };
    for (const Case& c : cases) {
        Phase_Job j;
        j.Phase(1, c.group, c.a, c.angles, c.atoms);
        WRITE_PHASE_DATA(j.job, 1);
        const Setup_Phase& sp = j.job.setup.phase[0];
        // OccScale is M times the occupancy sum on the first site over its multiplicity: 192 *
        // (4/192) / 4 = 1 for NaCl. The spinel reaches 1 only if both atoms on its first site are
        // summed.
        EXPECT_NEAR(sp.OccScale, 1.0f, 1e-5f) << c.name;
        EXPECT_NEAR(j.job.phase.phase[0].ATZ, sp.Cell_Mass, 1e-3f * sp.Cell_Mass) << c.name;
        // Atomic mass units per cubic angstrom times 1.66058 give g/cm3, the powers of ten
        // cancelling. NaCl: about 233.8 * 1.66058 / 179.4 = 2.16.
        const double rho = sp.Cell_Mass * 1.66058 / j.job.crystal.phase[0].Cell.volume;
        EXPECT_NEAR(rho / ref.at(c.name), 1.0, 1e-4) << c.name;
        EXPECT_NE(j.Sum().find(" => The density (volumic mass) of phase 1 is: " + LTCX_Format::Fmt_F(rho, 8, 3) + " g/cm3"),
                  std::string::npos)
            << c.name;
        // Full sites give site fractions of 1 and the mean says so; the
        // mixed sites of the spinel are partly occupied by each atom.
        const std::string message = c.name == "spinel" ? "    The phase contains sites partially occupied"
                                                       : "    The given occupation factors have been obtained mutiplying m/M by   1.0000";
        EXPECT_NE(j.Out().find(message), std::string::npos) << c.name;
        EXPECT_FLOAT_EQ(LTCX_Math_General::Epss_Val(), 1.0e-5f);
    }
}

TEST(PhaseContent, SiteFractionIsOccupancyOverMultOverM) {
    Phase_Job j;
    // Two atoms sharing a 4-fold site of a group with M = 8, each half full.
    j.Phase(1, "P m m m", {3, 4, 5}, {90, 90, 90},
            {{"Fe1", "FE", 0.5f, 0.5f, 0.5f, 0.0625f}, {"Co1", "CO", 0.5f, 0.5f, 0.5f, 0.0625f}});
    j.job.crystal.phase[0].SpG.Multiplicity = 8;
    float mass = 0, atz = 0;
    WRITE_ATOM_MASSES(j.job, 1, mass, atz);
    const int mult = j.job.atoms.Mult[0];
    // In P m m m the point (1/2, 1/2, 1/2) has site symmetry mmm, so mult comes out as 1. Then
    // expected = 0.0625 / (1/8) = 0.5, OccScale = 8 * 0.125 / 1 = 1, and the stored fraction is
    // 0.5.
    const float expected = 0.0625f / (float(mult) / 8.0f);
    // The first site holds both atoms: OccScale = M (o1 + o2) / m1.
    EXPECT_NEAR(j.job.setup.phase[0].OccScale, 8.0f * 0.125f / float(mult), 1e-6f);
    EXPECT_NEAR(j.job.setup.SiteFraction[0], expected / j.job.setup.phase[0].OccScale, 1e-6f);
}

TEST(PhaseContent, APhaseWithoutAtomsHasNoMassAndDensityZero) {
    Phase_Job j;
    j.Phase(1, "P 1", {3, 4, 5}, {90, 90, 90}, {});
    // Phase 1 has no atoms, so row 1 of the atom tables is the first row of phase 2. A loop that
    // ran at least once would weigh this iron atom.
    j.job.phase.phase[1].Nat = 1;   // a next phase whose atom must not be weighed
    j.job.atoms.Species[0] = "FE";
    j.job.atoms.value[Atom_Tables::Index(1, 5)] = 1.0f;
    float mass = -1, atz = -1;
    WRITE_ATOM_MASSES(j.job, 1, mass, atz);
    EXPECT_EQ(mass, 0.0f);
    EXPECT_EQ(atz, 0.0f);
    WRITE_CELL_CONTENT(j.job, 1);
    EXPECT_EQ(j.job.phase.phase[0].ATZ, 0.0f);
    EXPECT_NE(j.Sum().find(" => The density (volumic mass) of phase 1 is:    0.000 g/cm3"), std::string::npos);
}

TEST(PhaseContent, AnEmptyFirstSiteGivesAFiniteMass) {
    // Empty, or all but empty (the smallest float, 1e-45): the scale is left
    // at 1 and the mass and ATZ are the second atom's.
    for (const float first : {0.0f, 1e-45f, 1e-30f}) {
        Phase_Job j;
        j.Phase(1, "P 1", {3, 4, 5}, {90, 90, 90}, {{"Va1", "FE", 0, 0, 0, first}, {"Fe2", "FE", 0.5f, 0.5f, 0.5f, 1.0f}});
        float mass = 0, atz = 0;
        WRITE_ATOM_MASSES(j.job, 1, mass, atz);
        // A scale taken from the first site would spoil the second atom's share. With M = m = 1
        // and occupancy 1e-30, dividing by it would make the iron atom weigh 5.6e31; with 0 or
        // 1e-45 the quotient leaves the float range.
        EXPECT_EQ(j.job.setup.phase[0].OccScale, 1.0f) << first;
        EXPECT_NEAR(mass, 55.847f, 0.01f) << first;   // one iron atom
        EXPECT_NEAR(atz, 55.847f, 0.01f) << first;
    }
}

// A listing that stops half way leaves the library tolerance as it was.
struct Stop_At : std::streambuf {
    std::string text, seen;
    explicit Stop_At(std::string t) : text(std::move(t)) {}
    // No put area is set up, so the stream hands over each character here, and the throw comes at
    // the last character of text. Returning c tells the stream that the character was taken.
    int overflow(int c) override {
        seen += char(c);
        if (seen.find(text) != std::string::npos) throw Run_Stop("stopped");
        return c;
    }
};

TEST(PhaseData, TheToleranceIsTheDefaultAgainAfterAStoppedListing) {
    Phase_Job j;
    j.Phase(1, "P m m m", {3, 4, 5}, {90, 90, 90}, {{"Fe1", "FE", 0.5f, 0.5f, 0.5f, 0.125f}});
    LTCX_Math_General::Set_Epsg_Default();
    std::ostream& out = j.job.run.files.Out(7);
    Stop_At stop(" => Initial parameters");
    // The old buffer is kept because stop is destroyed before j, and the stream must not point to
    // it by then.
    std::streambuf* old = out.rdbuf(&stop);
    // An output stream catches what its buffer throws and sets badbit; it passes the exception on
    // only if badbit is in its mask. Without this line Run_Stop would vanish inside the stream and
    // the listing would run on.
    out.exceptions(std::ios::badbit);
    float during = 0;
    stop.text = "Fe1";   // inside the atom list
    EXPECT_THROW(
        {
            try {
                WRITE_PHASE_DATA(j.job, 1);
            } catch (...) {
                // The handler runs after the writer's locals have been destroyed, so this reads
                // the tolerance its guard left behind. The rethrow lets EXPECT_THROW see the stop.
                during = LTCX_Math_General::Epss_Val();
                throw;
            }
        },
        Run_Stop);
    // The throw has left badbit set. Mask, state and buffer are all put back so that the job's
    // stream works again.
    out.exceptions(std::ios::goodbit);
    out.clear();
    out.rdbuf(old);
    EXPECT_FLOAT_EQ(during, 1.0e-5f);   // read after the guard ended
    EXPECT_FLOAT_EQ(LTCX_Math_General::Epss_Val(), 1.0e-5f);
}

TEST(PropagationVectors, KAgainstMinusKOnAPrimitiveLattice) {
    Phase_Job j;
    j.Phase(1, "P 1", {3, 4, 5}, {90, 90, 90}, {});
    Phase_Entry& ph = j.job.phase.phase[0];
    // Nvk counts both halves of the list: vectors 3 and 4 are the negatives of 1 and 2.
    ph.Nvk = 4;
    ph.Nvk_Sign = "Y";
    j.job.crystal.phase[0].Kvec = {{1.0f / 3, 0, 0}, {0.5f, 0, 0}, {-1.0f / 3, 0, 0}, {-0.5f, 0, 0}};
    WRITE_PROPAGATION_VECTORS(j.job, 1);
    // K and -K are equivalent when 2K is a reciprocal lattice vector. On a P lattice 2 * (1/2, 0,
    // 0) = (1, 0, 0) is one, so vectors 2 and 4 get 1; 2 * (1/3, 0, 0) = (2/3, 0, 0) is not, so 1
    // and 3 get 0. The IBZ column shows the same flags.
    EXPECT_EQ(j.job.setup.phase[0].KeqMinusK, (std::vector<int>{0, 1, 0, 1}));
    const std::string out = j.Out();
    EXPECT_NE(out.find(" k-vector:    2 ->    0.50000   0.00000   0.00000       IBZ:  1  Lattice: P"), std::string::npos);
    EXPECT_NE(out.find(" k-vector:    1 ->    0.33333   0.00000   0.00000       IBZ:  0"), std::string::npos);
    // Only the copy of (1/2, 0, 0) in the second half adds nothing.
    EXPECT_NE(out.find(" => Vector [K]:   4 -0.5000  0.0000  0.0000 -> Not used (eq. to a previous k-vector)"),
              std::string::npos);
    EXPECT_EQ(out.find(" => Vector [K]:   2  0.5000  0.0000  0.0000 -> Not used"), std::string::npos);
    EXPECT_NE(out.find(" => The list of [K] vectors has been augmented with [-K]"), std::string::npos);
}

TEST(PhaseBanners, StructureTypesThatChangeTheRun) {
    {
        Phase_Job j;
        j.Phase(1, "P 1", {3, 4, 5}, {90, 90, 90}, {});
        j.Jbt() = 3;
        // Irf 0 is refused with Jbt 3, while Jbt -3 with Irf 2 and Jbt 3 with Irf -4 pass in the
        // blocks below.
        j.job.phase.In_Pattern(1, 1).Irf = 0;
        EXPECT_EQ(j.Stop([&] { WRITE_PHASE_HEADER(j.job, 1); }), " Illegal JBT and IRF");
    }
    {
        Phase_Job j;
        j.Phase(1, "P 1", {3, 4, 5}, {90, 90, 90}, {});
        j.Jbt() = -3;
        j.job.phase.In_Pattern(1, 1).Irf = 2;
        EXPECT_EQ(j.Stop([&] { WRITE_PHASE_HEADER(j.job, 1); }), "");
        EXPECT_NE(j.Out().find(" => Input data if irf=2: F(H)^2"), std::string::npos);
        EXPECT_TRUE(j.job.cycle.CONV_TEST);
    }
    {
        // A preferred-orientation direction is any multiple of itself: one
        // of -99999999 is listed whole after a blank, not as asterisks.
        Phase_Job j;
        j.Phase(1, "P 1", {3, 4, 5}, {90, 90, 90}, {});
        j.Jbt() = 2;
        // Floats near 1e8 lie 8 apart, so -99999999 is stored as -100000000, the number in the
        // expected line.
        j.job.phase.In_Pattern(1, 1).Pr = {0.0f, 0.0f, -99999999.0f};
        WRITE_PHASE_HEADER(j.job, 1);
        EXPECT_NE(j.Out().find(" => Preferred orientation vector:   0.0000  0.0000 -100000000.0000\n"), std::string::npos)
            << j.Out();
    }
    {
        Phase_Job j;
        j.Phase(1, "P 1", {3, 4, 5}, {90, 90, 90}, {});
        j.Jbt() = 2;
        WRITE_PHASE_HEADER(j.job, 1);
        EXPECT_FALSE(j.job.cycle.CONV_TEST);
        EXPECT_NE(j.Sum().find(" => Profile Matching (fixed scale) for phase: 1"), std::string::npos);
    }
    {
        // An integrated-intensity pattern: no size/strain model, no profile banners.
        Phase_Job j;
        j.Phase(1, "P 1", {3, 4, 5}, {90, 90, 90}, {});
        j.Jbt() = 3;
        j.job.phase.phase[0].Str = 1;
        j.job.phase.In_Pattern(1, 1).Irf = -4;
        // The index here is the pattern number itself, so [1] is pattern 1, unlike the phase
        // vectors, which need p - 1.
        j.job.shell.INTEGRATED_DATA[1] = true;
        EXPECT_EQ(j.Stop([&] { WRITE_PHASE_HEADER(j.job, 1); }), "");
        EXPECT_EQ(j.job.phase.phase[0].Str, 0);
        const std::string out = j.Out();
        EXPECT_NE(out.find("    Partial Structure Factors, Fp=A+iB, read from file"), std::string::npos);
        EXPECT_EQ(out.find("Preferred orientation"), std::string::npos);
    }
}

TEST(RigidBodies, AnglesAreTurnedToRadiansOnceAndBackByTheWriterRule) {
    Phase_Job j;
    j.Phase(1, "P 1", {10, 10, 10}, {90, 90, 90}, {{"C1", "C", 0.1f, 0.2f, 0.3f, 1.0f}});
    j.Jbt() = 4;
    j.job.atoms.DEG[0] = 1;
    j.V(1, 7) = 30.0f;
    j.V(1, 8) = 60.0f;
    j.V(1, 15) = 90.0f;
    std::array<int, 5> slots{};
    // The slots that hold angles are asked from the code under test and count from 1, as V
    // expects. They are read before the writer runs, because it converts them in place. At least
    // three must come back, or the loops below would check too little.
    const int ns = Rigid_Angle_Slots(j.job, 1, slots);
    ASSERT_GE(ns, 3);
    std::array<float, 5> before{};
    for (int k = 0; k < ns; ++k) before[std::size_t(k)] = j.V(1, slots[std::size_t(k)]);
    WRITE_PHASE_DATA(j.job, 1);
    // Converting on both passes would leave 30 * (pi/180)^2 = 0.00914 in slot 7 instead of
    // 0.5235988.
    WRITE_PHASE_DATA(j.job, 1);   // a second pass converts nothing more
    for (int k = 0; k < ns; ++k)
        EXPECT_NEAR(j.V(1, slots[std::size_t(k)]), before[std::size_t(k)] * LTCX_Math_General::To_Rad, 1e-6)
            << "slot " << slots[std::size_t(k)];
    EXPECT_NEAR(j.V(1, 7), 0.5235988f, 1e-6f);
}

TEST(MagneticDomainFile, OneFileHoldsTheHeadOfEveryPhase) {
    Phase_Job j;
    j.job.kvc.Nph = 2;
    j.P().Hkl = 10;
    for (int p = 1; p <= 2; ++p) {
        j.Phase(p, "P 1", {3, 4, 5}, {90, 90, 90}, {});
        j.job.phase.phase[std::size_t(p - 1)].Domain_Set = p;
        Mag_Domain_Set& set = j.job.domains.Set[std::size_t(p - 1)];
        set.N_Dom = 2;
        // Only the second set has chirality, which doubles its columns: two domains give D: 1, D:
        // 2, Ch: 1 and Ch: 2.
        set.Chirality = p == 2;
        for (auto& d : set.Domain) d.Rot = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    }
    // Both heads go to one file on unit 30, which stays open between the calls; opening it afresh
    // for phase 2 could lose the head of phase 1. Closing it brings buffered text to the disk
    // before the read.
    WRITE_PHASE_HEADER(j.job, 1);
    WRITE_PHASE_HEADER(j.job, 2);
    CLOSE_RUN_FILE(j.job, 30);
    const std::string f = Testing::Read_File("job_mdom.hkl");
    EXPECT_NE(f.find("Magnetic Domains for phase: 1"), std::string::npos);
    EXPECT_NE(f.find("Magnetic Domains for phase: 2"), std::string::npos);
    EXPECT_NE(f.find(std::string(31, ' ') + "      D: 1      D: 2\n"), std::string::npos);
    EXPECT_NE(f.find("      D: 2     Ch: 1     Ch: 2\n"), std::string::npos);
    // 24 domains with chirality keep all 48 labels.
    const std::string labels = Mdom_Label_Line(24, true);
    // A margin of 31 columns and 10 for each label: 24 domains taken twice give 48 labels, so 31 +
    // 480 = 511 characters.
    EXPECT_EQ(labels.size(), 31u + 48u * 10u);
    EXPECT_EQ(labels.substr(labels.size() - 10), "     Ch:24");
    Golden("phase_mdom.hkl", f);
}

TEST(MagneticDomainFile, AFailedOpenIsReportedAndTheRunGoesOn) {
    Phase_Job j;
    j.job.shell.CODEFIL[0] = "no_such_folder/job";
    j.P().Hkl = 10;
    j.Phase(1, "P 1", {3, 4, 5}, {90, 90, 90}, {});
    j.job.phase.phase[0].Domain_Set = 1;
    j.job.domains.Set[0].N_Dom = 1;
    EXPECT_EQ(j.Stop([&] { WRITE_PHASE_HEADER(j.job, 1); }), "");
    EXPECT_FALSE(j.job.run.files.Is_Open(30));
    // Named with its reason; the run then fails at its end.
    ASSERT_EQ(j.job.run.unwritten.size(), 1u);
    EXPECT_NE(j.job.run.unwritten[0].find("no_such_folder/job_mdom.hkl (No such file or directory)"), std::string::npos)
        << j.job.run.unwritten[0];
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

TEST(ModeListings, AVectorNamingNoAtomOfThePhaseIsReportedOnce) {
    Phase_Job j;
    j.Phase(1, "P 1", {3, 4, 5}, {90, 90, 90}, {{"Ti1", "TI", 0, 0, 0, 1.0f}});
    j.Jbt() = 6;
    Phase_Modes& m = j.job.modes.phase[0];
    // Both entries carry number 1, but O9 is absent from the phase, so one run tests the warning
    // together with the normal listing of Ti1.
    m.Vector_Modes = {{1, "Ti1", "GM4-", 1.0f, {0, 0, 1}}, {1, "O9", "GM4-", 1.0f, {0, 0, -1}}};
    m.N_amplitudes = 1;
    m.Further_Param_Labels = {"A1"};
    m.Scalar_Modes = {{1, "Ti1", "GM1+", 0.5f}};   // no occupational amplitude: not listed
    j.job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Amplitude(1), 1)] = 0.25f;
    WRITE_MODE_LISTINGS(j.job, 1);
    const std::string out = j.Out();
    EXPECT_NE(out.find("  The atom label O9     is not in the asymmetric unit! "), std::string::npos);
    EXPECT_EQ(out.find("Ti1    is not in"), std::string::npos);
    EXPECT_EQ(out.find("Occupational"), std::string::npos);
    // A1 padded to 14 columns leaves 12 blanks, 3 more follow, and 0.250000 fills 8 of its 14
    // columns: 12 + 3 + 6 = 21 blanks.
    EXPECT_NE(out.find("      A1" + std::string(21, ' ') + "0.250000"), std::string::npos);   // (6X, A14, 3X, F14.6)
    int warnings = 0;
    // The lines are counted, since a plain search would also accept a repeated warning.
    for (const auto& l : j.hooks->lines) warnings += l.find("W A R N I N G! The atom label O9") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

// The phase section of five kinds of phase in .out, .sum and .sym.
TEST(PhaseSections, GoldenListingsOfNuclearMagneticRigidBodyModeAndMagneticPhases) {
    Phase_Job j;
    j.job.kvc.Nph = 4;
    j.job.kvc.Sym = 1;
    j.job.kvc.Aut = 1;
    // The .sym file on unit 3 has to be open before the sections are written; a failed open ends
    // the test here instead of as a golden mismatch.
    OPEN_RUN_FILE(j.job, 3, 0, 1);
    ASSERT_FALSE(j.job.run.RUN_ERROR);
    // 1: rutile with anisotropic atoms.
    j.Phase(1, "P 42/m n m", {4.594f, 4.594f, 2.959f}, {90, 90, 90},
            {{"Ti", "TI", 0, 0, 0, 0.125f, 2}, {"O", "O", 0.3048f, 0.3048f, 0, 0.25f, 2}});
    for (int n = 1; n <= 2; ++n)
        for (int k = 13; k <= 18; ++k) j.V(n, k) = k <= 15 ? 0.004f * float(n) : 0.0005f;
    j.job.phase.phase[0].Name = "Rutile TiO2";
    // 2: crystal + magnetic atoms with time-reversal operators.
    j.Phase(2, "P 21/c", {5.0f, 6.0f, 7.0f}, {90, 101.5f, 90}, {{"Fe1", "MFE3", 0.1f, 0.2f, 0.3f, 1.0f, 1}});
    j.Jbt(2) = 10;
    j.job.phase.phase[1].Shubnikov_Below = 1;
    // Rutile holds atoms 1 and 2, so this phase's atom is number 3: index 2 in Mag and Vek, but 3
    // in V. The later phases go on with atoms 4, 5 and 6.
    j.job.atoms.Mag[2] = 1;
    j.job.atoms.Vek[2] = 1;
    j.V(3, 6) = 2.5f;
    // 3: a rigid body in degrees.
    j.Phase(3, "P 1", {10, 10, 10}, {90, 90, 90}, {{"C1", "C", 0.1f, 0.2f, 0.3f, 1.0f}});
    j.Jbt(3) = 4;
    j.job.atoms.DEG[3] = 1;
    j.V(4, 7) = 30.0f;
    j.V(4, 8) = 60.0f;
    // 4: a mode phase.
    j.Phase(4, "P m -3 m", {3.9f, 3.9f, 3.9f}, {90, 90, 90}, {{"Ti1", "TI", 0.5f, 0.5f, 0.5f, 1.0f / 48}});
    j.Jbt(4) = 6;
    Phase_Modes& m = j.job.modes.phase[3];
    m.Vector_Modes = {{1, "Ti1", "GM4-", 1.0f, {0, 0, 1}}};
    m.N_amplitudes = 1;
    m.Further_Param_Labels = {"A1"};
    // 5: a magnetic phase of operators with a propagation vector.
    j.Phase(5, "P b n m", {5.3f, 5.6f, 7.5f}, {90, 90, 90}, {{"Mn1", "MMN3", 0.5f, 0.0f, 0.0f, 0.5f, 1}});
    j.Jbt(5) = 1;
    j.job.atoms.Mag[5] = 1;
    j.job.atoms.Vek[5] = 1;
    j.V(6, 6) = 3.8f;
    j.job.phase.phase[4].Nvk = 1;
    // The list holds no negative copies here, so Nvk is 1, in contrast to the four vectors listed
    // under Y above.
    j.job.phase.phase[4].Nvk_Sign = "N";
    j.job.phase.phase[4].SpaceGroup_Symbol = "P b n m";
    j.job.crystal.phase[4].Kvec = {{0.5f, 0, 0}};
    j.job.kvc.Nph = 5;
    for (int p = 1; p <= 5; ++p) WRITE_PHASE_SECTIONS(j.job, p);
    j.job.run.files.Out(3).flush();
    Golden("phase_sections.out", j.Out());
    Golden("phase_sections.sum", j.Sum());
    CLOSE_RUN_FILE(j.job, 3);
    Golden("phase_sections.sym", Testing::Read_File("job.sym"));
}

}  // namespace
}  // namespace Korvel
