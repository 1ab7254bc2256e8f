// The neighbour search against gemmi's NeighborSearch (its headers, called in
// this very process, one thread on both sides), as Google Benchmarks.
//
// Work like users': 10 to 5,000 random atoms at crystal density (13.3 A^3 an
// atom, a monoclinic cell) in P 1, and MgAl2O4 spinel in F d -3 m (192
// operators), at cutoffs of 2, 3.5 and 6 A. Ours is timed as a first search
// (the tables freed before each call, so they are made afresh) and as a
// repeated one (the tables of the last search in place); gemmi's search is
// the same each time: a NeighborSearch made and populated, then the
// neighbours of every site. Before the timings both sides' neighbours of
// every atom are compared (counts and distance sums); after them a table
// gives our medians over gemmi's.
//
// gemmi's grid finds every neighbour only when the cell is at least three
// cutoffs wide across each pair of faces (its cells must be as wide as the
// cutoff, and it visits 3 x 3 x 3 of them, each image once). For a smaller
// cell gemmi is given what a user of it would have to give: the structure
// expanded to P 1 and repeated to that width, its sites searched among all
// of them. The lines before the timings say so, with what gemmi finds on
// the cell itself.
//
//   peers_gemmi_neighbours_bench [Google Benchmark flags]
//   peers_gemmi_neighbours_bench --memory   the peak memory of a first search
//                                           of 5,000 atoms at 6 A, alone
// Without flags: 5 repetitions in random interleaving (both sides see the
// same load), medians reported.
#include <benchmark/benchmark.h>

#include <gemmi/neighbor.hpp>
#include <gemmi/small.hpp>
#include <gemmi/unitcell.hpp>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "crystal/distances.hpp"
#include "peer_timing.hpp"
#include "symmetry/space_group_builder.hpp"

namespace {

using LTCX_Distances_Angles::Coord_Tables;

struct Case {
    std::string name;
    float cutoff = 0.0f;
    LTCX_Crystal_Metrics::Cell_Type cell;
    LTCX_Crystallographic_Symmetry::Space_Group_Type g;
    LTCX_Atom_Lists::Atom_List_Type atoms;
    gemmi::SmallStructure small;  // the structure as given to us
    // What gemmi searches (small itself, or its P 1 supercell), and the
    // sites whose neighbours it lists (small's sites, placed in it).
    gemmi::SmallStructure searched;
    std::vector<gemmi::SmallStructure::Site> sites;
    std::array<int, 3> repeat{1, 1, 1};
};

void Add_Atom(Case& c, const std::string& label, const char* element, float x, float y, float z) {
    LTCX_Atom_Lists::Atom_Type a;
    a.Label = label;
    a.X = {x, y, z};
    c.atoms.Atom.push_back(a);
    c.atoms.N_Atoms = int(c.atoms.Atom.size());
    gemmi::SmallStructure::Site s;
    s.label = label;
    s.type_symbol = element;
    s.element = gemmi::Element(element);
    s.fract = gemmi::Fractional(x, y, z);
    c.small.sites.push_back(s);
}

void Set_Cell(Case& c, const char* group, float a, float b, float cc, float beta) {
    LTCX_Crystal_Metrics::Set_Crystal_Cell({a, b, cc}, {90.0f, beta, 90.0f}, c.cell);
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(group, c.g);
    c.small.cell.set(a, b, cc, 90, beta, 90);
    c.small.spacegroup_hm = group;
}

// What gemmi must search to find every neighbour (see the head).
void Set_Searched(Case& c) {
    c.small.setup_cell_images();
    const gemmi::UnitCell& u = c.small.cell;
    const std::array<double, 3> width{1.0 / u.ar, 1.0 / u.br, 1.0 / u.cr};
    for (int m = 0; m < 3; ++m) c.repeat[std::size_t(m)] = std::max(1, int(std::ceil(3.0 * c.cutoff / width[std::size_t(m)])));
    c.sites = c.small.sites;
    if (c.repeat == std::array<int, 3>{1, 1, 1}) {
        c.searched = c.small;
        return;
    }
    const auto [n1, n2, n3] = c.repeat;
    c.searched = gemmi::SmallStructure{};
    c.searched.cell.set(u.a * n1, u.b * n2, u.c * n3, u.alpha, u.beta, u.gamma);
    c.searched.spacegroup_hm = "P 1";
    for (const auto& site : c.small.get_all_unit_cell_sites())
        for (int i = 0; i < n1; ++i)
            for (int j = 0; j < n2; ++j)
                for (int k = 0; k < n3; ++k) {
                    auto t = site;
                    t.fract = gemmi::Fractional((site.fract.x + i) / n1, (site.fract.y + j) / n2,
                                                (site.fract.z + k) / n3);
                    c.searched.sites.push_back(t);
                }
    c.searched.setup_cell_images();
    for (auto& site : c.sites)
        site.fract = gemmi::Fractional(site.fract.x / n1, site.fract.y / n2, site.fract.z / n3);
}

// n atoms at random in a P 1 cell of 13.3 A^3 an atom (a : b : c = 1 :
// 1.05 : 1.1, beta = 97 degrees), as dense as an oxide or a silicate.
Case Random_Case(int n, float cutoff) {
    Case c;
    c.name = std::to_string(n) + " atoms P 1, " + std::to_string(cutoff).substr(0, 3) + " A";
    c.cutoff = cutoff;
    const double volume = 13.3 * n, shape = 1.05 * 1.1 * std::sin(97.0 * M_PI / 180.0);
    const float a = float(std::cbrt(volume / shape));
    Set_Cell(c, "P 1", a, 1.05f * a, 1.1f * a, 97.0f);
    std::mt19937 rng{unsigned(n)};
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int k = 0; k < n; ++k) {
        const float x = u(rng), y = u(rng), z = u(rng);
        Add_Atom(c, "O" + std::to_string(k + 1), "O", x, y, z);
    }
    Set_Searched(c);
    return c;
}

// Normal spinel MgAl2O4, origin choice 2: three sites on special positions.
Case Spinel_Case(float cutoff) {
    Case c;
    c.name = "spinel F d -3 m, " + std::to_string(cutoff).substr(0, 3) + " A";
    c.cutoff = cutoff;
    Set_Cell(c, "F d -3 m:2", 8.0832f, 8.0832f, 8.0832f, 90.0f);
    Add_Atom(c, "Mg1", "Mg", 0.125f, 0.125f, 0.125f);
    Add_Atom(c, "Al1", "Al", 0.5f, 0.5f, 0.5f);
    Add_Atom(c, "O1", "O", 0.2624f, 0.2624f, 0.2624f);
    Set_Searched(c);
    return c;
}

void Ours(const Case& c) { LTCX_Distances_Angles::Calc_Distances_Angles(c.cutoff, 0.0f, c.cell, c.g, c.atoms); }

// gemmi's whole search.
void Gemmi(Case& c) {
    gemmi::NeighborSearch ns(c.searched, c.cutoff);
    ns.populate();
    for (const auto& site : c.sites) {
        const auto found = ns.find_site_neighbors(site, 0.001f, c.cutoff);
        benchmark::DoNotOptimize(found.data());
    }
}

// Neighbours of each site found by one side: all of them, those farther
// than 1e-5 A inside the cutoff (single precision puts a pair nearer than
// that on either side), and the sum of their distances.
struct Found {
    std::vector<int> all, inside;
    std::vector<double> sum;
    explicit Found(std::size_t n) : all(n), inside(n), sum(n) {}
    long Total() const { return std::accumulate(all.begin(), all.end(), 0L); }
    void Add(std::size_t k, double d, float cutoff) {
        ++all[k];
        inside[k] += d < cutoff - 1e-5;
        sum[k] += d;
    }
};

Found Gemmi_Results(gemmi::SmallStructure& searched, const std::vector<gemmi::SmallStructure::Site>& sites,
                    float cutoff) {
    Found f(sites.size());
    gemmi::NeighborSearch ns(searched, cutoff);
    ns.populate();
    for (std::size_t k = 0; k < sites.size(); ++k) {
        const gemmi::Position p = ns.grid.unit_cell.orthogonalize(sites[k].fract);
        ns.for_each(p, '\0', cutoff, [&](gemmi::NeighborSearch::Mark&, float d2) {
            if (d2 >= 0.001f * 0.001f) f.Add(k, std::sqrt(double(d2)), cutoff);
        });
    }
    return f;
}

Found Our_Results(Case& c) {
    Ours(c);
    Found f(c.small.sites.size());
    for (std::size_t k = 0; k < c.small.sites.size(); ++k)
        for (int m = 1; m <= Coord_Tables.Count(int(k) + 1); ++m) f.Add(k, Coord_Tables.Dist(m, int(k) + 1), c.cutoff);
    return f;
}

// Atoms whose neighbours differ (farther inside the cutoff than rounding
// reaches), and how closely the distance sums of the others agree.
std::pair<int, double> Differences(const Found& a, const Found& b) {
    int differ = 0;
    double worst = 0.0;
    for (std::size_t k = 0; k < a.all.size(); ++k) {
        if (a.inside[k] != b.inside[k]) ++differ;
        else if (a.all[k] == b.all[k]) worst = std::max(worst, std::fabs(a.sum[k] - b.sum[k]) / std::max(1.0, a.sum[k]));
    }
    return {differ, worst};
}

// Both sides' neighbours of every atom, compared, one line a case. When
// gemmi finds on the cell itself all that it finds on the supercell, its
// search is timed on the cell.
void Compare_Results(Case& c) {
    const Found ours = Our_Results(c);
    Found peer = Gemmi_Results(c.searched, c.sites, c.cutoff);
    if (c.repeat != std::array<int, 3>{1, 1, 1}) {
        const Found on_cell = Gemmi_Results(c.small, c.small.sites, c.cutoff);
        if (on_cell.all == peer.all) {
            c.searched = c.small;
            c.sites = c.small.sites;
            c.repeat = {1, 1, 1};
        } else {
            std::printf("%-28s gemmi on the cell finds %ld: timed on a %d x %d x %d P 1 supercell (%zu sites)\n",
                        c.name.c_str(), on_cell.Total(), c.repeat[0], c.repeat[1], c.repeat[2],
                        c.searched.sites.size());
        }
    }
    const auto [differ, worst] = Differences(ours, peer);
    std::printf("%-28s neighbours: ours %ld, gemmi %ld; %d atoms differ; distance sums agree to %.1e\n",
                c.name.c_str(), ours.Total(), peer.Total(), differ, worst);
}

std::vector<Case>& Cases() {
    static std::vector<Case> cases;
    return cases;
}

// Median (or single) real time per benchmark name, in seconds.
class Collecting_Reporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> median, single;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // Processor time: on a shared machine it counts what this thread
            // did, not the time others held the processor.
            const double t = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                median[r.run_name.function_name] = t;
            else if (r.run_type == Run::RT_Iteration)
                single[r.run_name.function_name] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Time(const std::string& name) const {
        if (const auto it = median.find(name); it != median.end()) return it->second;
        const auto it = single.find(name);
        return it == single.end() ? 0.0 : it->second;
    }
};

// The peak resident memory of this process (MB), and a first search of
// 5,000 atoms at 6 A without anything else made before it.
double Peak_MB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

int First_Search_Memory() {
    Peer_Timing::Print_Load("before");
    Case c = Random_Case(5000, 6.0f);
    const double before = Peak_MB();
    Ours(c);
    long found = 0;
    for (int i = 1; i <= c.atoms.N_Atoms; ++i) found += Coord_Tables.Count(i);
    std::printf("first search, 5000 atoms at 6 A: %ld neighbours, %d slots an atom; peak resident memory %.1f MB "
                "(%.1f MB before the search, with the structure and gemmi's copy of it)\n",
                found, Coord_Tables.Max_Coord, Peak_MB(), before);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--memory") return First_Search_Memory();
    // Defaults first, so that flags given on the command line win.
    std::vector<char*> args{argv[0]};
    char reps[] = "--benchmark_repetitions=5", inter[] = "--benchmark_enable_random_interleaving=true",
         only[] = "--benchmark_report_aggregates_only=true";
    args.insert(args.end(), {reps, inter, only});
    for (int k = 1; k < argc; ++k) args.push_back(argv[k]);
    int n_args = int(args.size());
    benchmark::Initialize(&n_args, args.data());

    for (int n : {10, 100, 1000, 5000})
        for (float r : {2.0f, 3.5f, 6.0f}) Cases().push_back(Random_Case(n, r));
    for (float r : {2.0f, 3.5f, 6.0f}) Cases().push_back(Spinel_Case(r));

    Peer_Timing::Print_Load("before");
    for (Case& c : Cases()) Compare_Results(c);
    std::fflush(stdout);

    for (std::size_t k = 0; k < Cases().size(); ++k) {
        Case* c = &Cases()[k];
        benchmark::RegisterBenchmark((c->name + " | ours first").c_str(), [c](benchmark::State& st) {
            for (auto _ : st) {
                LTCX_Distances_Angles::Deallocate_Coord_Tables();
                Ours(*c);
            }
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((c->name + " | ours repeated").c_str(), [c](benchmark::State& st) {
            Ours(*c);
            for (auto _ : st) Ours(*c);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((c->name + " | gemmi").c_str(), [c](benchmark::State& st) {
            for (auto _ : st) Gemmi(*c);
        })->Unit(benchmark::kMicrosecond);
    }
    Collecting_Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-28s %12s %12s %12s %8s %8s\n", "case (median CPU times, us)", "ours first", "ours again", "gemmi",
                "first/g", "again/g");
    int met = 0, rows = 0;
    for (const Case& c : Cases()) {
        const auto get = [&](const char* side) { return reporter.Time(c.name + " | " + side); };
        const double f = get("ours first"), r = get("ours repeated"), p = get("gemmi");
        if (!(p > 0.0) || !(f > 0.0) || !(r > 0.0)) continue;
        ++rows;
        met += f <= p && r <= p;
        std::printf("%-28s %12.2f %12.2f %12.2f %8.2f %8.2f\n", c.name.c_str(), f * 1e6, r * 1e6, p * 1e6, f / p,
                    r / p);
    }
    std::printf("%d of %d cases at or below gemmi's time on both searches\n", met, rows);
    Peer_Timing::Print_Load("after");
    benchmark::Shutdown();
    return 0;
}
