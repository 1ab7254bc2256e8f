// The structure-factor routes of every data kind through kv2k's own road:
// the same phase simulated on constant wavelength and on time of flight or
// energy-dispersive data gives the same F^2 (and magnetic part) for every
// reflection both lists hold, since the kernels are shared and only what the
// data kind feeds them differs; every data kind runs every structure type
// its table serves, refines its scale back from simulated data, and
// refuses the others at the phase; stops reached inside the parallel width
// pass end the run as an error with their message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "console/tests/routes_job.hpp"
#include "cycle/cycle.hpp"
#include "state/messages.hpp"
#include "math/fixed_text.hpp"
#include "state/cycle_tables.hpp"
#include "state/tests/temp_folder.hpp"

#include <omp.h>

namespace Korvel {
namespace {

using namespace Testing;
using LTCX_Text::Trimmed;

bool All_Finite(const std::vector<Route_Reflection>& r) {
    return std::all_of(r.begin(), r.end(), [](const Route_Reflection& x) { return std::isfinite(x.F2) && std::isfinite(x.magnetic); });
}

// The table a reference script asks for by the environment variable
// `name`; without it nothing is written.
std::ofstream Reference_Table(const char* name) {
    std::ofstream out;
    if (const char* path = std::getenv(name)) out.open(path);
    return out;
}

// Every reflection of `b` that `a` also holds has its F^2 and magnetic part.
void Expect_Same_F2(const Route_Run& a, const Route_Run& b, std::size_t at_least) {
    const auto A = a.By_Key();
    std::size_t common = 0, magnetic = 0;
    float top = 0.0f;
    for (const auto& [key, r] : A) top = std::max(top, std::fabs(r.F2));
    ASSERT_GT(top, 0.0f);
    for (const Route_Reflection& r : b.final) {
        const auto it = A.find({r.h, r.k, r.l, r.v});
        if (it == A.end()) continue;
        ++common;
        SCOPED_TRACE(Fmt("%d %d %d (%d)", r.h, r.k, r.l, r.v));
        const float tol = 2.0e-5f * std::max(std::fabs(it->second.F2), 1.0e-3f * top);
        EXPECT_NEAR(r.F2, it->second.F2, tol);
        EXPECT_NEAR(r.magnetic, it->second.magnetic, tol);
        if (r.magnetic > 1.0e-3f * top) ++magnetic;
    }
    EXPECT_GE(common, at_least);
    // A magnetic phase has magnetic reflections on both roads.
    if (std::any_of(a.final.begin(), a.final.end(), [&](const Route_Reflection& r) { return r.magnetic > 1.0e-3f * top; })) {
        EXPECT_GT(magnetic, 0u);
    }
}

TEST(StructureRoutes, TimeOfFlightAndEnergyDispersiveShareTheConstantWavelengthKernels) {
    Two_Threads threads;
    Temp_Folder dir{"routes_same"};
    struct Case {
        const char* fixture;
        const Data_Kind* kind;
    };
    const Case cases[] = {
        {"crystal", &Time_Of_Flight},   {"magnetic", &Time_Of_Flight},     {"spherical", &Time_Of_Flight},
        {"satellite", &Time_Of_Flight}, {"basis", &Time_Of_Flight},        {"helix", &Time_Of_Flight},
        {"cone", &Time_Of_Flight},      {"nucmag_k0", &Time_Of_Flight},    {"nucmag_k", &Time_Of_Flight},
        {"shubnikov", &Time_Of_Flight}, {"modes", &Time_Of_Flight},        {"nucmag_modes", &Time_Of_Flight},
        {"rigid", &Time_Of_Flight},     {"crystal", &Energy_Dispersive},   {"rigid", &Energy_Dispersive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " on " + c.kind->name);
        const Route_Run cw = Simulate_Route(c.fixture, Constant_Wavelength);
        ASSERT_EQ(cw.exit, 0) << cw.console;
        const Route_Run other = Simulate_Route(c.fixture, *c.kind);
        ASSERT_EQ(other.exit, 0) << other.console;
        EXPECT_EQ(other.console.find("Not yet built"), std::string::npos);
        Expect_Same_F2(cw, other, 15);
    }
}

// The ticks of a profile file: position by indices and vector number.
std::map<Reflection_Key, double> Profile_Ticks(const std::string& path) {
    std::map<Reflection_Key, double> ticks;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t open = line.find('('), close = line.find(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        std::istringstream x(line.substr(0, open)), hkl(line.substr(open + 1, close - open - 1)),
            tail(line.substr(close + 1));
        double at = 0.0;
        Reflection_Key key{};
        if (x >> at && hkl >> key[0] >> key[1] >> key[2] && tail >> key[3]) ticks[key] = at;
    }
    return ticks;
}

// The reflections of time-of-flight and energy-dispersive patterns stand
// where the cell and the instrument put them: d from the cell and the
// indices with their propagation vector, the profile file's tick at
// Zero + Dtt1 d + Dtt2 d^2 (time of flight) or Zero + StE1/d + StE2/d^2
// (energy). Their F^2 go to the independent references of
// routes_reference_check.py: cctbx |F|^2 by direct summation for the
// nuclear and rigid phases, a numpy model of the magnetic interaction
// vector for the magnetic ones.
TEST(StructureRoutes, TimeOfFlightAndEnergyDispersiveReflectionsStandWhereCellAndInstrumentPutThem) {
    Two_Threads threads;
    Temp_Folder dir{"routes_places"};
    std::ofstream out = Reference_Table("KORVEL_ROUTES_TABLE");
    struct Case {
        const char* fixture;
        const Data_Kind* kind;
    };
    const Case cases[] = {{"crystal", &Time_Of_Flight},   {"rigid", &Time_Of_Flight},    {"magnetic", &Time_Of_Flight},
                          {"satellite", &Time_Of_Flight}, {"nucmag_k0", &Time_Of_Flight}, {"nucmag_k", &Time_Of_Flight},
                          {"crystal", &Energy_Dispersive}, {"rigid", &Energy_Dispersive}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " on " + c.kind->name);
        const bool tof = c.kind->uni == 1;
        const double zero = tof ? 5.0 : 0.05, dtt1 = tof ? 10000.0 : 23.95, dtt2 = tof ? -3.0 : 0.4;
        const std::string fixture = Route_Fixture(c.fixture);
        std::string text = Route_Control_File(fixture, *c.kind, true);
        const std::string plain = tof ? "     0.000    0.00 10000.000    0.00     0.000    0.00   150.000"
                                      : "     0.000    0.00    23.950    0.00     0.000    0.00    30.000";
        ASSERT_NE(text.find(plain), std::string::npos);
        text.replace(text.find(plain), plain.size(),
                     tof ? Fmt("%10.3f    0.00 10000.000    0.00 %9.3f    0.00   150.000", zero, dtt2)
                         : Fmt("%10.3f    0.00    23.950    0.00 %9.3f    0.00    30.000", zero, dtt2));
        const std::string code = std::string(c.fixture) + "_at" + std::to_string(c.kind->uni);
        std::ofstream(code + ".kvc") << text;
        const Route_Run r = Run_Route(code);
        ASSERT_EQ(r.exit, 0) << r.console;
        const Route_Phase ph = Split_Fixture(fixture, c.kind->npr);
        std::array<double, 3> kv{};
        if (const auto at = fixture.find("Propagation Vector  1"); at != std::string::npos) {
            std::istringstream v(fixture.substr(fixture.rfind('\n', at) + 1));
            v >> kv[0] >> kv[1] >> kv[2];
        }
        const auto ticks = Profile_Ticks(code + ".prf");
        std::size_t placed = 0;
        for (const Route_Reflection& x : r.final) {
            const int hkl[3] = {x.h, x.k, x.l};
            double q = 0.0;
            for (int i = 0; i < 3; ++i) q += std::pow((hkl[i] + x.v * kv[std::size_t(i)]) / ph.cell[i], 2);
            const double d = 1.0 / std::sqrt(q);
            SCOPED_TRACE(Fmt("%d %d %d (%d)", x.h, x.k, x.l, x.v));
            EXPECT_NEAR(x.d, d, 2.0e-6 * d);
            if (const auto t = ticks.find({x.h, x.k, x.l, x.v}); t != ticks.end()) {
                const double at = tof ? zero + dtt1 * d + dtt2 * d * d : zero + dtt1 / d + dtt2 / (d * d);
                EXPECT_NEAR(t->second, at, 2.0e-6 * at + 1.0e-4);
                ++placed;
            }
            if (out)
                out << c.fixture << ' ' << c.kind->uni << ' ' << x.h << ' ' << x.k << ' ' << x.l << ' ' << x.v << ' '
                    << Fmt("%.8g %.8g %.8g", x.F2, x.magnetic, x.d) << '\n';
        }
        EXPECT_GT(placed, 20u);
    }
}

// A nuclear and magnetic phase with magnetic matrices and no propagation
// vector on a time-of-flight bank: the purely magnetic reflections of MnF2
// ((1 0 0), (0 1 0), (0 0 1): the two Mn and the four F cancel in pairs)
// have their magnetic part, as at constant wavelength.
TEST(StructureRoutes, TimeOfFlightKeepsTheMagneticPartOfAPhaseWithoutPropagationVector) {
    Two_Threads threads;
    Temp_Folder dir{"routes_k0"};
    const Route_Run tof = Simulate_Route("nucmag_k0", Time_Of_Flight);
    ASSERT_EQ(tof.exit, 0) << tof.console;
    int seen = 0;
    for (const Route_Reflection& r : tof.final) {
        if (std::abs(r.h) + std::abs(r.k) + std::abs(r.l) != 1) continue;
        ++seen;
        SCOPED_TRACE(Fmt("%d %d %d", r.h, r.k, r.l));
        EXPECT_GT(r.magnetic, 0.1f);
        EXPECT_NEAR(r.F2, r.magnetic, 1.0e-4f * r.F2);
    }
    EXPECT_GE(seen, 3);
}

// The starting F^2 of a profile-matching phase that lists its atoms: |F|^2
// of the atoms, which the same atoms give as a crystal phase, whatever the
// phase's scale (the cycles multiply by it, so the start is the pattern of
// the atoms at that scale, in the data's unit; the cctbx comparison of the
// same table is matching_start_cctbx_check.py).
TEST(StructureRoutes, ProfileMatchingPhaseStartsFromTheF2OfItsAtoms) {
    Two_Threads threads;
    Temp_Folder dir{"routes_matching"};
    std::ofstream out = Reference_Table("KORVEL_MATCHING_TABLE");
    for (const Data_Kind* k : {&Constant_Wavelength, &Time_Of_Flight}) {
        SCOPED_TRACE(k->name);
        const Route_Run crystal = Simulate_Route("crystal", *k);
        ASSERT_EQ(crystal.exit, 0) << crystal.console;
        const std::string code = "matching" + std::to_string(k->uni);
        const double scale = 2.5;
        std::ofstream(code + ".kvc") << Route_Control_File(Route_Fixture("matching"), *k, false, scale);
        // A scale other than the crystal run's: the stored F^2 the same.
        std::ofstream(code + ".dat") << Route_Data_File(*k, crystal.ycalc);
        const Route_Run pm = Run_Route(code, code + ".dat");
        ASSERT_EQ(pm.exit, 0) << pm.console;
        const auto atoms = crystal.By_Key();
        std::size_t compared = 0;
        for (const Route_Reflection& r : pm.start) {
            const auto it = atoms.find({r.h, r.k, r.l, r.v});
            ASSERT_NE(it, atoms.end()) << r.h << ' ' << r.k << ' ' << r.l;
            EXPECT_NEAR(r.F2, it->second.F2, 1.0e-5 * std::max(1.0f, it->second.F2)) << r.h << ' ' << r.k << ' ' << r.l;
            ++compared;
            if (out) out << k->uni << ' ' << r.h << ' ' << r.k << ' ' << r.l << ' ' << r.F2 << ' ' << scale << '\n';
        }
        EXPECT_GT(compared, 20u);
    }
}

// A profile-matching phase that keeps atoms whose type has no scattering
// data (a magnetic phase switched to Jbt -2, its Mn atoms still MMN2): the
// atoms cannot start its intensities, the pattern does, as for the same
// phase without atoms; the run says so and goes to its end.
TEST(StructureRoutes, ProfileMatchingPhaseWithAtomsWithoutScatteringDataStartsFromThePattern) {
    Two_Threads threads;
    Temp_Folder dir{"routes_matching_magnetic"};
    std::string kept = Route_Fixture("matching");
    const auto swap = [](std::string& t, const std::string& from, const std::string& to) {
        const std::size_t at = t.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        t.replace(at, from.size(), to);
    };
    swap(kept, "1.0   2   0   0", "1.0  -2   0   0");
    swap(kept, "Mn     MN ", "Mn1    MMN2");
    // The same phase without its atoms.
    std::string bare = kept;
    swap(bare, "   2   0   0 0.0 0.0 1.0  -2", "   0   0   0 0.0 0.0 1.0  -2");
    bare.erase(bare.find("Mn1    MMN2"));
    for (const Data_Kind* k : {&Constant_Wavelength, &Time_Of_Flight}) {
        SCOPED_TRACE(k->name);
        const Route_Run crystal = Simulate_Route("crystal", *k);
        ASSERT_EQ(crystal.exit, 0) << crystal.console;
        Route_Run runs[2];
        for (int which = 0; which < 2; ++which) {
            const std::string code = std::string(which == 0 ? "kept" : "bare") + std::to_string(k->uni);
            std::ofstream(code + ".kvc") << Route_Control_File(which == 0 ? kept : bare, *k, false, 2.5);
            std::ofstream(code + ".dat") << Route_Data_File(*k, crystal.ycalc);
            runs[which] = Run_Route(code, code + ".dat");
            ASSERT_EQ(runs[which].exit, 0) << runs[which].console;
            EXPECT_TRUE(All_Finite(runs[which].final));
        }
        EXPECT_NE(runs[0].console.find(" => Phase#  1 (profile matching): no scattering data for the atom type MMN2 in "
                                       "pattern#  1, its intensities start from the pattern"),
                  std::string::npos)
            << runs[0].console;
        // The phase with atoms reaches a little further (its generation
        // range has the margin of a phase with a structure).
        std::map<Reflection_Key, float> bare_start;
        for (const Route_Reflection& b : runs[1].start) bare_start[{b.h, b.k, b.l, b.v}] = b.F2;
        std::size_t common = 0;
        for (const Route_Reflection& a : runs[0].start) {
            const auto it = bare_start.find({a.h, a.k, a.l, a.v});
            if (it == bare_start.end()) continue;
            ++common;
            EXPECT_FLOAT_EQ(a.F2, it->second) << a.h << ' ' << a.k << ' ' << a.l;
        }
        EXPECT_EQ(common, bare_start.size());
        EXPECT_GT(common, 20u);
    }
}

// A stop reached while the reflections' widths are made, on whichever
// thread of the pass: the run ends as an error (exit 1) with the message,
// shown once, and writes no results. A symmetry-mode record naming an
// amplitude the phase does not have is refused before the first reflection.
TEST(StructureRoutes, StopsInTheWidthPassEndTheRunAsAnErrorWithTheirMessage) {
    Temp_Folder dir{"routes_stops"};
    std::string modes = Route_Fixture("modes");
    const std::string record = "   2  O1      GM4-";
    ASSERT_NE(modes.find(record), std::string::npos);
    modes.replace(modes.find(record), record.size(), "   3  O1      GM4-");
    const int before = omp_get_max_threads();
    for (int threads : {1, 2}) {
        omp_set_num_threads(threads);
        for (const Data_Kind* k : {&Constant_Wavelength, &Time_Of_Flight}) {
            SCOPED_TRACE(std::string(k->name) + ", threads " + std::to_string(threads));
            const std::string code = "badmode" + std::to_string(k->uni);
            std::ofstream(code + ".kvc") << Route_Control_File(modes, *k, true);
            const Route_Run r = Run_Route(code);
            EXPECT_EQ(r.exit, 1) << r.console;
            EXPECT_NE(r.console.find("mode record 2 (atom O1) names amplitude 3 of 2"), std::string::npos) << r.console;
            EXPECT_NE(r.console.find("Symmetry-mode limits exceeded"), std::string::npos);
            EXPECT_FALSE(Exists(code + ".prf"));

            // A routine of the pass that stops at one reflection.
            const std::string stop = " => Reflection 7 refused";
            const std::string ok = "crystal" + std::to_string(k->uni);
            std::ofstream(ok + ".kvc") << Route_Control_File(Route_Fixture("crystal"), *k, true);
            const Route_Run s = Run_Route(ok, "", [&](Job_State& job) {
                for (Profile_Pair* pair : {&job.cycle_routines.cw_general, &job.cycle_routines.tof}) {
                    Width_Routine width = pair->width;
                    pair->width = [width, stop](Job_State& j, int refl, int n, Width_Result& w) {
                        if (refl == 7) STOP_WARNING(j, stop, true);
                        width(j, refl, n, w);
                    };
                }
            });
            EXPECT_EQ(s.exit, 1) << s.console;
            const std::size_t at = s.console.find(Trimmed(stop));
            EXPECT_NE(at, std::string::npos) << s.console;
            EXPECT_EQ(s.console.find(Trimmed(stop), at + 1), std::string::npos) << "shown twice:\n" << s.console;
            EXPECT_FALSE(Exists(ok + ".prf"));
        }
    }
    omp_set_num_threads(before);
}

// The line of the phase's structure type in a control file text (the line
// after the column heading of the phase's codes).
int Codes_Line(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
        if (line.rfind("!Nat Dis Ang", 0) == 0) return n + 1;
    return 0;
}

std::string Line_Of(const std::string& text, int n) {
    std::istringstream in(text);
    std::string line;
    for (int i = 1; std::getline(in, line); ++i)
        if (i == n) return line;
    return {};
}

// The scale refined back to 1 from 0.8 on data simulated with it.
void Expect_Scale_Refined(const Route_Run& r, const std::string& name) {
    ASSERT_EQ(r.exit, 0) << r.console;
    // The names as listed, right-aligned.
    const auto p = std::find_if(r.params.begin(), r.params.end(), [&](const auto& q) {
        return q.first.substr(std::min(q.first.find_first_not_of(' '), q.first.size())) == name;
    });
    ASSERT_NE(p, r.params.end()) << r.console;
    EXPECT_NEAR(p->second.value, 1.0, 2.0e-3);
    EXPECT_TRUE(std::isfinite(p->second.sigma) && p->second.sigma > 0.0);
}

// Every data kind with every structure type of the suite's phases: the
// types its table serves run to the end with finite results and refine
// their scale back from data simulated with them (constant wavelength in
// the general and the pseudo-Voigt modes, time of flight, energy-dispersive
// data; integrated intensities from the F^2 the same phase has at constant
// wavelength), a Laue pattern and the global search of the same
// intensities run to their end; the others are refused at the phase's line,
// naming the data kind and the structure type.
TEST(StructureRoutes, EveryDataKindRunsTheTypesItServesAndRefusesTheOthersAtThePhase) {
    Two_Threads threads;
    Temp_Folder dir{"routes_table"};
    struct Type {
        const char* fixture;
        int jbt;
        bool tof, edx;   // the time-of-flight and energy-dispersive tables serve it
    };
    // Constant wavelength (both calculation modes) and integrated
    // intensities serve all of them.
    const Type types[] = {{"crystal", 0, true, true},      {"magnetic", 1, true, false},  {"spherical", -1, true, false},
                          {"satellite", 1, true, false},   {"basis", 1, true, false},     {"helix", -1, true, false},
                          {"cone", 5, true, false},        {"nucmag_k0", 10, true, false}, {"nucmag_k", 10, true, false},
                          {"shubnikov", 10, true, false},  {"modes", 6, true, false},     {"nucmag_modes", -6, true, false},
                          {"rigid", 4, true, true},        {"matching", 2, true, true},   {"modulated", 15, false, false}};
    const Data_Kind* kinds[] = {&Constant_Wavelength, &Pseudo_Voigt, &Time_Of_Flight, &Energy_Dispersive};
    for (const Type& t : types) {
        const bool matching = t.jbt == 2;
        // The simulation of the crystal phase stands for the data of a
        // profile-matching phase.
        const std::string source = matching ? "crystal" : t.fixture;
        for (const Data_Kind* k : kinds) {
            SCOPED_TRACE(std::string(t.fixture) + " on " + k->name);
            const bool served = k->uni == 1 ? t.tof : k->uni == 2 ? t.edx : true;
            const Route_Run sim = Simulate_Route(source, *k);
            if (!served) {
                const std::string text = Route_Control_File(Route_Fixture(t.fixture), *k, true);
                EXPECT_EQ(sim.exit, 1);
                EXPECT_NE(sim.console.find(Fmt(" => Phase#  1 (Jbt =%4d) cannot be calculated in pattern#  1 (%s)", t.jbt,
                                               k->uni == 1 ? "time-of-flight pattern" : "energy-dispersive pattern")),
                          std::string::npos)
                    << sim.console;
                const std::string code = std::string(t.fixture) + "_sim" + std::to_string(k->uni) + std::to_string(k->opt);
                EXPECT_NE(sim.console.find(" => Control file: " + code + ".kvc, line " + std::to_string(Codes_Line(text))),
                          std::string::npos)
                    << sim.console;
                continue;
            }
            ASSERT_EQ(sim.exit, 0) << sim.console;
            EXPECT_TRUE(All_Finite(sim.final));
            const std::string code = std::string(t.fixture) + "_fit" + std::to_string(k->uni) + std::to_string(k->opt);
            std::ofstream(code + ".kvc") << Route_Control_File(Route_Fixture(t.fixture), *k, false, matching ? 1.0 : 0.8,
                                                               !matching);
            std::ofstream(code + ".dat") << Route_Data_File(*k, sim.ycalc);
            const Route_Run fit = Run_Route(code, code + ".dat");
            ASSERT_EQ(fit.exit, 0) << fit.console;
            EXPECT_TRUE(All_Finite(fit.final));
            if (!matching) Expect_Scale_Refined(fit, "Scale_ph1_pat1");
        }
        if (matching) continue;
        SCOPED_TRACE(std::string(t.fixture) + " on integrated intensities");
        const Route_Run cw = Simulate_Route(t.fixture, Constant_Wavelength);
        std::vector<std::array<double, 3>> kvec;
        const std::string fixture = Route_Fixture(t.fixture);
        if (const auto at = fixture.find("Propagation Vector  1"); at != std::string::npos) {
            std::istringstream v(fixture.substr(fixture.rfind('\n', at) + 1));
            std::array<double, 3> x{};
            v >> x[0] >> x[1] >> x[2];
            kvec.push_back(x);
            // Nvk given negative: the vector and its opposite.
            std::istringstream codes(Line_Of(fixture, Codes_Line(fixture)));
            std::vector<std::string> w{std::istream_iterator<std::string>(codes), {}};
            if (w.size() > 12 && std::stoi(w[12]) < 0) kvec.push_back({-x[0], -x[1], -x[2]});
        }
        const std::string code = std::string(t.fixture) + "_int";
        std::ofstream(code + ".kvc") << Intensity_Control_File(fixture, 0.8);
        std::ofstream(code + ".int") << Intensity_File(cw.final, kvec);
        const Route_Run fit = Run_Route(code);
        Expect_Scale_Refined(fit, "Scale1");
        EXPECT_TRUE(std::all_of(fit.intensities.begin(), fit.intensities.end(), [](float f) { return std::isfinite(f); }));
        EXPECT_EQ(fit.intensities.size(), cw.final.size());

        // A Laue pattern of the same intensities, nothing refined.
        {
            SCOPED_TRACE(std::string(t.fixture) + " on a Laue pattern");
            const std::string laue = std::string(t.fixture) + "_lau";
            std::ofstream(laue + ".kvc") << Laue_Control_File(fixture, laue);
            std::ofstream(laue + "_laue.dat") << Laue_File(cw.final, kvec, Split_Fixture(fixture, 7).cell);
            const Route_Run lr = Run_Route(laue);
            EXPECT_EQ(lr.exit, 0) << lr.console;
            EXPECT_TRUE(std::all_of(lr.intensities.begin(), lr.intensities.end(), [](float f) { return std::isfinite(f); }));
            EXPECT_FALSE(lr.intensities.empty());
        }

        // The global search on the same intensities, its one parameter the
        // scale; the search serves no modulated phase.
        SCOPED_TRACE(std::string(t.fixture) + " in the global search");
        const std::string search = std::string(t.fixture) + "_sa";
        const std::string text = Intensity_Control_File(fixture, 0.8, true);
        std::ofstream(search + ".kvc") << text;
        std::ofstream(search + ".int") << Intensity_File(cw.final, kvec);
        const Route_Run sa = Run_Route(search);
        if (t.jbt == 15) {
            EXPECT_EQ(sa.exit, 1);
            EXPECT_NE(sa.console.find(" => Phase#  1 (Jbt =  15) cannot be calculated in the global search"),
                      std::string::npos)
                << sa.console;
            EXPECT_NE(sa.console.find(" => Control file: " + search + ".kvc, line " + std::to_string(Codes_Line(text))),
                      std::string::npos)
                << sa.console;
            continue;
        }
        ASSERT_EQ(sa.exit, 0) << sa.console;
        // The best configuration's agreement: a finite number, the scale
        // within its limits leaving it below 1/2.
        const std::string mark = "Sol#: 1 <R-factor(F2)>:";
        const std::size_t at = sa.console.rfind(mark);
        ASSERT_NE(at, std::string::npos) << sa.console;
        const double r = std::stod(sa.console.substr(at + mark.size(), 12));
        EXPECT_TRUE(std::isfinite(r) && r >= 0.0 && r < 0.5) << r;
    }
}

}  // namespace
}  // namespace Korvel
