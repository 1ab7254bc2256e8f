// A known structure for the searches: P 1 21/c 1 with one heavy and four
// light atoms at positions drawn once, its unique reflections to sin(theta)/
// lambda 0.5 observed with 2 % noise, and the 15 coordinates as search
// parameters (limits 0 to 1, periodic).
#pragma once

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "search/cost.hpp"
#include "search/search.hpp"
#include "search/tests/search_job.hpp"
#include "state/closing_blocks.hpp"
#include "state/int_data.hpp"
#include "state/run_scalars.hpp"
#include "state/work_arrays.hpp"

namespace Korvel::Testing {

inline std::vector<Test_Atom> Known_Atoms() {
    // Chosen once, general positions well apart.
    return {{"Fe1", "Fe", 0.2134, 0.0871, 0.3382, 0.5},
            {"O1", "O", 0.4627, 0.3316, 0.1293, 0.8},
            {"O2", "O", 0.0871, 0.4102, 0.0684, 0.8},
            {"O3", "O", 0.3755, 0.7598, 0.4471, 0.8},
            {"O4", "O", 0.8412, 0.1826, 0.2897, 0.8}};
}

inline constexpr std::array<double, 6> Known_Cell = {5.52, 6.21, 7.14, 90.0, 104.5, 90.0};

struct Anneal_Job {
    std::unique_ptr<Intint_Job> t;
    Job_State* job = nullptr;
    std::vector<Test_Atom> truth;

    explicit Anneal_Job(const std::string& group = "P 1 21/c 1", std::vector<Test_Atom> atoms = Known_Atoms(),
                        double smax = 0.5, unsigned noise_seed = 7)
        : truth(std::move(atoms)) {
        t = std::make_unique<Intint_Job>(group, Known_Cell, truth, 1500, 200, Search_Species());
        job = &t->job;
        job->kvc.Cry = 3;
        if (group == "P 1 21/c 1") {
            Read_Observations();
        } else {
            Model_Observations(group, smax, noise_seed);
        }
        job->int_data.At(1, 1).Nref = t->nref;
        // The 15 coordinates searched, numbered 1 to 15.
        auto& pa = job->work.param;
        job->closing.limits.clear();
        for (int a = 1; a <= int(truth.size()); ++a)
            for (int s = 1; s <= 3; ++s) {
                const int k = 3 * (a - 1) + s;
                t->cj->Refine(a, s, k);
                Limit_Line l;
                l.Number = k, l.Low = 0.0f, l.High = 1.0f, l.Step = 0.1f, l.Bound_Cond = 1;
                l.Name = std::string(1, "xyz"[s - 1]) + "_" + truth[std::size_t(a - 1)].label;
                pa.VLIM1(std::size_t(k - 1)) = 0.0f, pa.VLIM2(std::size_t(k - 1)) = 1.0f;
                pa.NUMPAR(std::size_t(k - 1)) = k;
                pa.NAMPAR(std::size_t(k - 1)) = l.Name;
                job->closing.limits.push_back(l);
            }
        job->kvc.Nre = int(job->closing.limits.size());
        Search_Params& s = job->closing.search;
        s.T_ini = 10.0f, s.Anneal = 0.9f, s.Accept = 0.01f;
        s.NumTemps = 40, s.NumThCyc = 5, s.InitConf = 0, s.Nconfg = 60;
        s.Nsolu = 3, s.Num_Ref = 0, s.Nscalef = 1, s.NAlgor = 0;
        // Six of the seeds 1 to 8 find the structure in this schedule; 3 is one.
        s.Seed_Random.fill(3);
    }
    // The observations of the known structure: cctbx's F2 with 2 % noise
    // (tools/gen_known_search_int.py).
    void Read_Observations() {
        std::ifstream in(std::string(KORVEL_SOURCE_ROOT) + "/korvel/search/tests/data/known_structure.int");
        std::string line;
        for (int skip = 0; skip < 4; ++skip) std::getline(in, line);
        int h = 0, k = 0, l = 0, code = 0;
        float fo = 0.0f, sigma = 0.0f;
        while (in >> h >> k >> l >> fo >> sigma >> code) t->Add(h, k, l, fo, sigma);
        job->dims.MaxPOINT = std::max(job->dims.MaxPOINT, t->nref * int(truth.size()));
    }
    // Other groups: the unique reflections to smax, observed as the model's
    // F2 with 2 % noise.
    void Model_Observations(const std::string& group, double smax, unsigned noise_seed) {
        // Unique reflections of 2/m (and of -1 for a triclinic group).
        const bool triclinic = group.find("-1") != std::string::npos;
        for (int h = -12; h <= 12; ++h)
            for (int k = triclinic ? -12 : 0; k <= 12; ++k)
                for (int l = 0; l <= 12; ++l) {
                    if (l == 0 && (h < 0 || (triclinic && h == 0 && k < 0))) continue;
                    if (h == 0 && k == 0 && l == 0) continue;
                    if (triclinic && l == 0 && h == 0 && k <= 0) continue;
                    const double s2 = Sin_Theta_Over_Lambda_Sq(Known_Cell, h, k, l);
                    if (std::sqrt(s2) > smax) continue;
                    t->Add(h, k, l, 1.0f, 1.0f);
                }
        job->dims.MaxPOINT = std::max(job->dims.MaxPOINT, t->nref * int(truth.size()));
        // The observations: F2 of the true structure with 2 % noise.
        Search_Cost sc;
        SETUP_SEARCH_COST(*job, sc, 1, 1, t->Slot(1), t->Slot(t->nref), 0);
        float c = 0.0f;
        CALC_COST(*job, sc, {1, 1, 0, t->Slot(1), t->Slot(t->nref)}, 1.0f, c);
        std::mt19937 g(noise_seed);
        std::normal_distribution<double> noise(0.0, 0.02);
        auto& R = job->work.refl;
        for (int j = 1; j <= t->nref; ++j) {
            const float fc = R.FF(t->Row(j), 0) * R.CORR(t->Row(j), 0);
            const float fo = float(fc * (1.0 + noise(g)));
            R.FOBS(t->Row(j), 0) = std::max(fo, 0.01f);
            R.SIGM(t->Row(j), 0) = 0.02f * std::max(fo, 0.01f) + 0.1f;
        }
    }
    void Scramble() {
        for (int a = 1; a <= int(truth.size()); ++a)
            for (int s = 1; s <= 3; ++s) t->cj->Value(a, s) = 0.5f;
    }
    float X(int a, int s) { return t->cj->Value(a, s); }

    // The largest distance (A) of the found atoms from their true sites, up
    // to the eight origins of P 1 21/c 1 (the inversion centres) and a
    // relabelling among atoms of one species.
    double Worst_Distance(bool monoclinic = true) {
        std::vector<std::array<double, 3>> shifts;
        for (int i = 0; i < 8; ++i) shifts.push_back({0.5 * (i & 1), 0.5 * ((i >> 1) & 1), 0.5 * ((i >> 2) & 1)});
        auto images = [&](const std::array<double, 3>& p) {
            std::vector<std::array<double, 3>> v{p, {-p[0], -p[1], -p[2]}};
            if (monoclinic) {
                v.push_back({-p[0], p[1] + 0.5, -p[2] + 0.5});
                v.push_back({p[0], -p[1] + 0.5, p[2] + 0.5});
            }
            return v;
        };
        auto dist = [&](std::array<double, 3> d) {
            for (double& x : d) x -= std::round(x);
            const double a = Known_Cell[0], b = Known_Cell[1], c = Known_Cell[2];
            const double beta = Known_Cell[4] * M_PI / 180.0;
            const double X = a * d[0] + c * d[2] * std::cos(beta), Y = b * d[1], Z = c * d[2] * std::sin(beta);
            return std::sqrt(X * X + Y * Y + Z * Z);
        };
        double best = 1e9;
        for (const auto& sh : shifts) {
            double worst = 0.0;
            for (int a = 1; a <= int(truth.size()); ++a) {
                const std::array<double, 3> f{X(a, 1) - sh[0], X(a, 2) - sh[1], X(a, 3) - sh[2]};
                double nearest = 1e9;
                for (const Test_Atom& tr : truth) {
                    if (tr.typ != truth[std::size_t(a - 1)].typ) continue;
                    for (const auto& im : images({tr.x, tr.y, tr.z}))
                        nearest = std::min(nearest, dist({f[0] - im[0], f[1] - im[1], f[2] - im[2]}));
                }
                worst = std::max(worst, nearest);
            }
            best = std::min(best, worst);
        }
        return best;
    }
};

}  // namespace Korvel::Testing
