// An integrated-intensity job for the search tests: a crystal of n atoms in
// a given group, its reflections in the top slots of pattern 1, and the
// search's cost set-up.
#pragma once

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "search/cost.hpp"
#include "single_crystal/tests/intint_job.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/work_arrays.hpp"

namespace Korvel::Testing {

// Species rows of the International Tables fit (a1, b1, ..., a4, b4, c).
inline std::vector<Test_Species> Search_Species() {
    return {{"Fe", {11.7695f, 4.7611f, 7.3573f, 0.3072f, 3.5222f, 15.3535f, 2.3045f, 76.8805f, 1.0369f}, 0.0f, 0.0f},
            {"Si", {6.2915f, 2.4386f, 3.0353f, 32.3337f, 1.9891f, 0.6785f, 1.541f, 81.6937f, 1.1407f}, 0.0f, 0.0f},
            {"O", {3.0485f, 13.2771f, 2.2868f, 5.7011f, 1.5463f, 0.3239f, 0.867f, 32.9089f, 0.2508f}, 0.0f, 0.0f}};
}

inline std::vector<Test_Atom> Random_Atoms(int n, unsigned seed) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const char* typ[3] = {"Fe", "Si", "O"};
    std::vector<Test_Atom> atoms;
    for (int j = 0; j < n; ++j) {
        Test_Atom a;
        a.typ = typ[j % 3 == 0 ? 0 : (j % 3 == 1 ? 1 : 2)];
        a.label = a.typ + std::to_string(j + 1);
        a.x = u(g), a.y = u(g), a.z = u(g);
        a.biso = 0.3 + u(g);
        atoms.push_back(a);
    }
    return atoms;
}

struct Search_Job {
    std::unique_ptr<Intint_Job> t;
    Job_State* job = nullptr;
    Search_Cost sc;

    // nref reflections h, k, l >= 0 (not all zero) in order of h, k, l, each
    // observed with Fo = F2 of the model x 1.1 and sigma 1 + 0.05 Fo.
    Search_Job(const std::string& group, const std::vector<Test_Atom>& atoms, int nref,
               const std::array<double, 6>& cell = {7.123, 9.348, 10.477, 90, 90, 90}) {
        t = std::make_unique<Intint_Job>(group, cell, atoms, nref + 20, 200, Search_Species());
        job = &t->job;
        job->dims.MaxPOINT = std::max(job->dims.MaxPOINT, nref * int(atoms.size()));
        job->kvc.Cry = 3;
        for (int h = 0; h < 40 && t->nref < nref; ++h)
            for (int k = 0; k < 40 && t->nref < nref; ++k)
                for (int l = 0; l < 40 && t->nref < nref; ++l)
                    if (h + k + l > 0) t->Add(h, k, l, 1.0f, 1.0f);
    }
    int Hi() const { return t->Slot(1); }
    int Lo() const { return t->Slot(t->nref); }
    void Setup(int nre = 0) { SETUP_SEARCH_COST(*job, sc, 1, 1, Hi(), Lo(), nre); }
    float Cost(float sum_obs, std::span<const int> moved = {}, bool plot = false) {
        float c = 0.0f;
        CALC_COST(*job, sc, {1, 1, 0, Hi(), Lo()}, sum_obs, c, plot, moved);
        return c;
    }
    // The observed total the search forms (FOBS > 0 and >= RMub sigma).
    float Sum_Obs() const {
        double s = 0.0;
        const auto& R = job->work.refl;
        for (int j = 1; j <= t->nref; ++j) {
            const float fo = R.FOBS(t->Row(j), 0);
            if (fo > 0.0f && fo >= job->phase.In_Pattern(1, 1).RMub * R.SIGM(t->Row(j), 0)) s += fo;
        }
        return float(s);
    }
    float& FOBS(int j) { return job->work.refl.FOBS(t->Row(j), 0); }
    float& SIGM(int j) { return job->work.refl.SIGM(t->Row(j), 0); }
    int& ICOD(int j) { return job->work.refl.ICOD(t->Row(j), 0); }
    float FF(int j) const { return job->work.refl.FF(t->Row(j), 0); }
    float CORR(int j) const { return job->work.refl.CORR(t->Row(j), 0); }
    float& Atom(int a, int q) { return t->cj->Value(a, q); }
};

}  // namespace Korvel::Testing
