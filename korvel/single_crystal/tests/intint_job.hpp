// A one-phase integrated-intensity job for the cycle tests: the atoms of a
// structure-factor test job, its reflections in the top slots of pattern 1
// as the reader leaves them, the phase's metric in Cell_A..Cell_F.
#pragma once

#include <omp.h>

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "single_crystal/intint.hpp"
#include "single_crystal/single_crystal.hpp"
#include "state/code_numbering.hpp"
#include "state/cycle_tables.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/tests/crystal_job.hpp"

namespace Korvel::Testing {

// cj has to stay declared before job, because members are initialised in declaration order and job
// binds to cj->job. The Crystal_Job lives on the heap, so the reference stays good even when the
// struct itself is moved.
struct Intint_Job {
    std::unique_ptr<Crystal_Job> cj;
    Job_State& job;
    int nref = 0;
    Intint_Job(const std::string& group, const std::array<double, 6>& cell, const std::vector<Test_Atom>& atoms,
               int max_reflections = 600, int max_param = 200, const std::vector<Test_Species>& species = {})
        : cj(std::make_unique<Crystal_Job>(group, atoms, species, 0, max_reflections)), job(cj->job) {
        // The work arrays are sized from the limits in job.dims, so raising MaxPARAM calls for a
        // new allocation; it happens here, before any reflection or parameter number is written.
        if (max_param > job.dims.MaxPARAM) {
            job.dims.MaxPARAM = max_param;
            ALLOCATE_WORK_ARRAYS(job);
        }
        cj->cell = cell;
        Phase_Pattern_Entry& pp = job.phase.In_Pattern(1, 1);
        pp.Irf = 4;
        pp.RMua = 1.0f;
        pp.RMub = 0.0f;
        job.int_data.At(1, 1).Lambda = 0.7107f;
        job.shell.INTEGRATED_DATA[1] = true;
        job.cycle.ICYCLE = 1;
        // Cell_A..Cell_F: 4 s^2 of the unit vectors and the cross terms.
        auto s2 = [&](double h, double k, double l) { return Sin_Theta_Over_Lambda_Sq(cell, h, k, l); };
        // 4 s^2 is 1/d^2 = A h^2 + B k^2 + C l^2 + D kl + E hl + F hk. The reflection 0 1 1 gives
        // B + C + D, so taking off B and C leaves the kl term; in a monoclinic cell the hl term
        // alone differs from zero beyond rounding.
        const double A = 4 * s2(1, 0, 0), B = 4 * s2(0, 1, 0), C = 4 * s2(0, 0, 1);
        const double v[6] = {A, B, C, 4 * s2(0, 1, 1) - B - C, 4 * s2(1, 0, 1) - A - C, 4 * s2(1, 1, 0) - A - B};
        for (int q = 0; q < 6; ++q) Param(Phase_Slot::Cell_A + q) = float(v[q]);
        Param(Phase_Slot::Scale) = 1.0f;
    }
    float& Param(int q) { return job.phase_params.value[Phase_Params::Index(1, q, 1)]; }
    void Refine_Param(int q, int p) {
        job.phase_params.number[Phase_Params::Index(1, q, 1)] = p;
        job.phase_params.code[Phase_Params::Index(1, q, 1)] = 1.0f;
        // The count is raised and never lowered, so parameters may be numbered in any order.
        job.codes.NUM_LSQ_PARAMS = std::max(job.codes.NUM_LSQ_PARAMS, p);
    }
    // Slot of the j-th reflection (from 1), 1-based.
    int Slot(int j) const { return job.dims.MaxREFLX - j + 1; }
    std::size_t Row(int j) const { return std::size_t(Slot(j) - 1); }
    // Fills the next slot down from the top and returns its 1-based number. Setting nref back to 0
    // makes the next call overwrite the top slot, which is how the tests start a new list in the
    // same job.
    int Add(int h, int k, int l, float fobs, float sigma, int cod = 1) {
        ++nref;
        const std::size_t r = Row(nref);
        auto& R = job.work.refl;
        R.IREFS(r, 0) = Pack_Int_Reflection(h, k, l, 1);
        R.FOBS(r, 0) = fobs;
        R.SIGM(r, 0) = sigma;
        R.ICOD(r, 0) = cod;
        R.REFS(r, 0, 0) = 1.0f;
        R.REFS(r, 3, 0) = float(std::sqrt(Sin_Theta_Over_Lambda_Sq(cj->cell, h, k, l)));
        job.int_data.At(1, 1).Nref = nref;
        return nref;
    }
    void Set_IWW(int j, int code) { job.work.point.IWW(Row(j), 0) = code; }
    float& FF(int j) { return job.work.refl.FF(Row(j), 0); }
    int Npar() const { return job.codes.NUM_LSQ_PARAMS; }
    void Clear_Normal() {
        std::fill(job.work.lsq.RJAC.data.begin(), job.work.lsq.RJAC.data.end(), 0.0f);
        std::fill(job.work.param.VX.data.begin(), job.work.param.VX.data.end(), 0.0f);
    }
    // The cycle's rows: VX(p) and RJAC(p, q).
    void Cycle(bool domains = false) {
        // Tests write parameter values straight into the tables, so structure terms kept from an
        // earlier evaluation must be dropped first.
        Clear_Structure_Caches(job);
        Clear_Normal();
        (domains ? CALC_INTINT_DOM : CALC_INTINT)(job, 1, Npar());
    }
    float VX(int p) const { return job.work.param.VX(std::size_t(p - 1)); }
    float RJAC(int p, int q) const {
        // Column-major storage with 1-based p and q: the element (2, 3) lies at 1 + extent[0] x 2.
        return job.work.lsq.RJAC.data[std::size_t(p - 1) + job.work.lsq.RJAC.extent[0] * std::size_t(q - 1)];
    }
    // sum Iobs / sum Icalc of the observed reflections.
    float Ratio() {
        Clear_Structure_Caches(job);
        std::array<float, NPHT> r{};
        CALC_INTINT_PATT(job, 1, r);
        return r[0];
    }
};

}  // namespace Korvel::Testing
