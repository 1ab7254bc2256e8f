// The Laue cycle: F2 and its derivatives once per measured generated
// reflection (in parallel, each thread with its own workspace), then every
// observation in reading order with its own corrections and the scale of its
// data set; harmonics on one ray (a run of negative observed values closed by
// the observation that carries the spot's intensity) are fitted by their sum.
// The rows of the normal equations are added in observation order, so RJAC
// and VX have the same bits for any number of threads.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "cycle/normal_matrix.hpp"
#include "data/data.hpp"
#include "math/threads.hpp"
#include "single_crystal/intint_context.hpp"
#include "single_crystal/laue/laue.hpp"
#include "state/cycle_tables.hpp"
#include "state/fatal.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/laue_data.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/stfac_crystal.hpp"

namespace Korvel {

float CALC_F2_REFL_LAUE(Job_State& job, const Stfac_Args& a, const std::array<int, 3>& ihkl, float previous,
                        F2_Refl_Work& w, std::string* mdom) {
    return CALC_F2_REFL(job, a, ihkl, previous, w, mdom);
}

namespace {

// Number of equation rows gathered before they are added to the normal matrix in one pass.
constexpr int Block_Rows = 1024;

// The kernels that may run on several threads (those still pending record
// their names in the job, one thread at a time).
bool Parallel_Kernels(const Job_State& job, int ph) {
    // Jbt is compared by its absolute value, so both signs of a type are treated alike. Anything
    // not listed here is computed by Generated_F2 on one thread, which gives up speed but not
    // correctness.
    const Stfac_Codes& k = job.stfac.phase[std::size_t(ph - 1)];
    const int aj = std::abs(k.Jbt);
    const bool plain_mag = k.Hel != 2 && k.Isy != -2;
    return aj == 0 || (aj == 1 && plain_mag) || (aj == 10 && k.Isy != 2 && plain_mag);
}

// The phase's structure and the negative isotropic extinction value, reset
// here once (the threads would race on it) and reported once per job.
void Prepare_Laue_Phase(Job_State& job, int n, int ph) {
    const int aj = std::abs(job.stfac.phase[std::size_t(ph - 1)].Jbt);
    // Jbt 2 and 3 of either sign are profile matching, which has no structure factors and so
    // nothing to prepare.
    if (aj != 2 && aj != 3) PREPARE_STFAC_PHASE(job, ph);
    if (job.crystal.phase[std::size_t(ph - 1)].Ext_Model == 1) {
        // This is a reference to the stored parameter, so the reset value is what LAUE_CORRECTIONS
        // reads afterwards, and later cycles start from it.
        float& e = job.phase_params.value[Phase_Params::Index(ph, Phase_Slot::Ext1, n)];
        if (e < 0.0f) {
            e = 1.0e-5f;
            if (!job.int_data.laue.Ext1_Warned) {
                job.int_data.laue.Ext1_Warned = true;
                WRITE_MESSAGE(job, " => WARNING: a negative isotropic extinction parameter of phase " + std::to_string(ph) +
                                       " is set to 1.0E-05");
            }
        }
    }
}

// F2 and derivatives (dersto, ngen x nparam) of the measured generated reflections.
void Generated_F2(Job_State& job, int n, int ph, Laue_Generated& g, int nparam, std::vector<float>& dersto) {
    const int ngen = g.Count();
    // Row r of the table starts at r * nparam. Rows of reflections that were not measured are
    // never filled and stay zero.
    dersto.assign(std::size_t(ngen) * std::size_t(std::max(nparam, 0)), 0.0f);
    const Stfac_Args base = Phase_Args(job, n, ph);
    const int threads = std::max(1, omp_get_max_threads());
    // A rough cost of one reflection, held in long so that the product with the number of
    // reflections has more room. With 10 atoms, 8 operators and 50 parameters it is 10 * 8 * 40 +
    // 50 = 3250, or 3.25 million for 1000 reflections. Totals below Min_Parallel_Work run on one
    // thread.
    const long per = long(std::max(1, base.Nat)) * std::max(1, base.NS) * 40 + nparam;
    const long total = per * ngen;
    const int nthreads = Parallel_Kernels(job, ph) && total >= LTCX_Threads::Min_Parallel_Work
                             ? std::min(threads, LTCX_Threads::Whole_Team_For(total)) : 1;
    // At least one slot, so that the derivative buffers exist when LAUE_SCALE_ESTIMATE asks for F2
    // alone with nparam = 0.
    const int nderiv = std::max(nparam, 1);
    // The magnetic-domain lines of the first cycle, written in reflection order.
    const bool listing = job.patt.pattern[std::size_t(n - 1)].Hkl == 10 && job.cycle.ICYCLE == 1 &&
                         job.phase.phase[std::size_t(ph - 1)].Domain_Set > 0 && job.run.files.Is_Open(30);
    // One string per reflection lets each thread write only its own; the text reaches the file
    // after the parallel region.
    std::vector<std::string> mdom(listing ? std::size_t(ngen) : 0);
    Region_Stop stop;
#pragma omp parallel num_threads(nthreads) if (nthreads > 1)
    {
        // Declared inside the parallel region, so each thread owns its workspace and derivative
        // buffer.
        F2_Refl_Work w;
        w.Size(job, nderiv);
        std::vector<float> deriv(std::size_t(nderiv), 0.0f);
#pragma omp for schedule(dynamic, 16)
        for (int r = 0; r < ngen; ++r) {
            // Only reflections that some observation was assigned to are computed; the histogram
            // step marks those with -1.
            if (g.measured[std::size_t(r)] == 0) continue;
            const auto& h = g.hkl[std::size_t(r)];
            // The buffer is reused from one reflection to the next and must not carry the previous
            // derivatives over.
            std::fill(deriv.begin(), deriv.end(), 0.0f);
            Stfac_Args a = base;
            a.work = &w.ws;
            a.DERIV = nparam > 0 ? std::span<float>(deriv.data(), std::size_t(nparam)) : std::span<float>{};
            // The kernels leave their magnetic and Fourier quantities in this slot. An observation
            // belongs to one generated reflection, so reflections computed at the same time have
            // different slots.
            a.IREF = g.first_slot[std::size_t(r)];
            a.HKL = {float(h[0]), float(h[1]), float(h[2])};
            const float s = g.stl[std::size_t(r)];
            a.SS = s * s;
            // An OpenMP loop cannot be left with break, so once a stop is recorded the remaining
            // turns pass through without work. STOP_WARNING is called after the region, on one
            // thread.
            if (stop.Stopped()) continue;
            stop.Run([&] {
                // The value of the previous calculation is passed in before it is overwritten,
                // which is why f2 is kept between cycles.
                g.f2[std::size_t(r)] =
                    CALC_F2_REFL_LAUE(job, a, h, g.f2[std::size_t(r)], w, listing ? &mdom[std::size_t(r)] : nullptr);
            });
            std::copy_n(deriv.begin(), nparam, dersto.begin() + std::ptrdiff_t(r) * nparam);
        }
    }
    if (stop.Stopped()) STOP_WARNING(job, stop.Text(), true);
    if (listing) {
        std::ostream& out = job.run.files.Out(30);
        for (const std::string& l : mdom) out << l;
    }
}

// The generated reflections of phase ph when its observations in Laue
// pattern n take part in a cycle (their slots in `sl`), prepared; else none.
Laue_Generated* Laue_Phase_Column(Job_State& job, int n, int ph, Int_Slots& sl) {
    Laue_Data& L = job.int_data.laue;
    const Phase_Pattern_Entry& pp = job.phase.In_Pattern(ph, n);
    if (pp.Contribution == 0 || L.Ngen(ph) == 0) return nullptr;
    if (std::abs(pp.Irf) != 4 && job.kvc.Cry != 4) return nullptr;
    sl = Intint_Slots(job, n, ph);
    // The phase occupies the slots from top down to top - count + 1. With top = 500 and count =
    // 120 the last is 381; a block that would run below slot 1 is refused.
    if (sl.count <= 0 || sl.top - sl.count + 1 < 1) return nullptr;
    Prepare_Laue_Phase(job, n, ph);
    return &L.gen[std::size_t(L.column[std::size_t(ph - 1)] - 1)];
}

// For each phase the F2 values come first, then one pass over the observations. D and Gcal collect
// the derivatives and the intensity of all harmonics on a ray until an observed value that is not
// negative closes the run, which then gives one row of the normal equations or is dropped.
void Laue_Cycle(Job_State& job, int n, int nparam, bool domains) {
    const std::size_t col = std::size_t(n - 1);
    Laue_Data& L = job.int_data.laue;
    Reflection_Arrays& R = job.work.refl;
    const Pattern_Entry& pf = job.patt.pattern[col];
    // Keeps every code accepted below inside the derivative arrays.
    nparam = std::clamp(nparam, 0, int(job.work.param.DERIV.data.size()));
    // The pattern's weight in a multi-pattern refinement, in both variants.
    const float wpat = job.kvc_frame.Pattern_Weight[col];
    float* const rjac = job.work.lsq.RJAC.data.data();
    const int ld = int(job.work.lsq.RJAC.extent[0]);
    float* const vx = job.work.param.VX.data.data();
    // The magnetic parts occupy the last MaxREFLX rows of BK. With MaxPOINT = 10000 and MaxREFLX =
    // 2000, slot 1 is row 8001. The lookup returns null for a row or column outside the array.
    const int mag_row0 = job.dims.MaxPOINT - job.dims.MaxREFLX;
    auto& BK = job.work.point.BK;
    const auto mag = [&](int slot) -> float* {
        const int row = mag_row0 + slot;
        return row >= 1 && std::size_t(row) <= BK.extent[0] && col < BK.extent[1] ? &BK(std::size_t(row - 1), col) : nullptr;
    };
    Point_Rows rows;
    rows.Resize(nparam, Block_Rows);
    std::vector<float> dersto, deriv(std::size_t(std::max(nparam, 1)), 0.0f), D(std::size_t(std::max(nparam, 1)), 0.0f);
    std::span<float> dv(deriv.data(), std::size_t(nparam));
    bool beyond_any = false;
    // Adds the gathered rows to RJAC and VX and empties the block. The work grows with the square
    // of nparam: 1024 rows of 50 parameters make 2.56 million products, from which the number of
    // threads is chosen. An empty block is left alone, so extra calls do no harm.
    const auto flush = [&] {
        if (rows.count == 0) return;
        const long work = long(rows.count) * nparam * nparam;
        const int nthreads = LTCX_Threads::Whole_Team_For(work);
#pragma omp parallel num_threads(nthreads) if (nthreads > 1)
        Add_Point_Rows(rows, rjac, ld, vx);
        rows.count = 0;
    };
    for (int ph = 1; ph <= std::min(job.kvc.Nph, NPHT); ++ph) {
        const Phase_Pattern_Entry& pp = job.phase.In_Pattern(ph, n);
        Int_Slots sl;
        Laue_Generated* const column = Laue_Phase_Column(job, n, ph, sl);
        if (column == nullptr) continue;
        Laue_Generated& g = *column;
        const int ngen = g.Count();
        Generated_F2(job, n, ph, g, nparam, dersto);
        const Phase_Context c = Make_Context(job, n, ph, domains);
        const Int_Phase_Data& d = job.int_data.At(n, ph);
        // Cleared for each phase, so a run left open at the end of one phase cannot leak into the
        // next.
        std::fill(D.begin(), D.end(), 0.0f);
        float Gcal = 0.0f;
        int j = 0;
        // Slots are filled from the top down, so this descending loop follows the reading order.
        // Harmonics are recognised by their neighbours, so the order must not be changed.
        for (int K = sl.top; K > sl.top - sl.count; --K) {
            const std::size_t i = std::size_t(K - 1);
            const int r = L.Kr(n, K);
            // An observation without a generated reflection has no F2; it is passed over before
            // both the sum and the closing test.
            if (r < 1 || r > ngen) continue;
            // An excluded observation adds nothing to the sum but still goes through the closing
            // test below, so it can end a run.
            if (R.ICOD(i, col) == 0) {
                R.FF(i, col) = 0.0f;
                R.CORR(i, col) = 1.0f;
            } else {
                ++j;
                // The report arrays are indexed by j and grow together, before LAUE_CORRECTIONS is
                // called: its report test looks only at the size of FLUX and then writes to the
                // others.
                if (std::size_t(j) > L.LAMBDA.size()) {
                    const std::size_t m = std::size_t(j) * 2;
                    L.LAMBDA.resize(m, 0.0f), L.FLUX.resize(m, 1.0f), L.ABS.resize(m, 1.0f), L.EFF.resize(m, 1.0f);
                    L.EXT.resize(m, 1.0f), L.HKL.resize(m, {0, 0, 0});
                }
                const float lambda = R.REFS(i, 4, col);
                L.LAMBDA[std::size_t(j - 1)] = lambda;
                const float F2 = g.f2[std::size_t(r - 1)];
                const float* ds = dersto.data() + std::ptrdiff_t(r - 1) * nparam;
                // LAUE_CORRECTIONS works with relative derivatives, so dF2/dp is divided by F2
                // here. An F2 of practically zero gives zeros instead of a division.
                for (int p = 0; p < nparam; ++p) dv[std::size_t(p)] = F2 < 1.0e-10f ? 0.0f : ds[p] / F2;
                const auto& h = g.hkl[std::size_t(r - 1)];
                Laue_Observation o;
                o.n = n, o.K = K, o.ph = ph, o.j = j;
                o.hkl = {float(h[0]), float(h[1]), float(h[2])};
                o.s = g.stl[std::size_t(r - 1)], o.lambda = lambda, o.F2 = F2;
                if (LAUE_CORRECTIONS(job, o, dv)) {
                    beyond_any = true;
                    Set_Extinction_Warning(job, {o.hkl[0], o.hkl[1], o.hkl[2]});
                }
                // The scale of the observation's own data set (in the domain
                // variant the data set is the domain of the observation).
                const int t = L.Set(n, K);
                const float scale = Scale_Of(c, t);
                const float corr = R.CORR(i, col);
                const float ical = corr * scale * F2;
                // The intensity is a product, so its derivative is ical times the sum of the
                // logarithmic ones. Harmonics add up, hence += here and in the scale terms.
                for (int p = 0; p < nparam; ++p) D[std::size_t(p)] += ical * dv[std::size_t(p)];
                const auto add = [&](int code, float v) {
                    if (code >= 1 && code <= nparam) D[std::size_t(code - 1)] += v;
                };
                if (c.domains) {
                    if (t >= 1 && t <= c.N) {
                        add(c.scale_code, c.f[std::size_t(t)] * corr * F2);
                        // The last domain has no fraction of its own: it is 1 minus the others.
                        // With three domains f3 = 1 - f1 - f2, so an observation of domain 3 gives
                        // -scale * corr * F2 to the codes of both f1 and f2.
                        if (t == c.N)
                            for (int q = 1; q < c.N; ++q) add(c.fcode[std::size_t(q)], -c.scale * corr * F2);
                        else
                            add(c.fcode[std::size_t(t)], c.scale * corr * F2);
                    }
                } else if (t <= 24) {
                    // Each data set has its own scale here, and the intensity is linear in it, so
                    // the derivative is the intensity without the scale.
                    add(c.scode[std::size_t(t)], corr * F2);
                }
                R.FF(i, col) = F2;
                // What the kernels left in the slot of the reflection's first
                // observation: the magnetic part and the Fourier quantities.
                const int first = g.first_slot[std::size_t(r - 1)];
                // The first observation already holds these values. The others copy them, so each
                // observation of the reflection can be read from its own slot.
                if (first != K && first >= 1) {
                    if (float* m = mag(K)) {
                        const float* m0 = mag(first);
                        *m = m0 ? *m0 : 0.0f;
                    }
                    const std::size_t f = std::size_t(first - 1);
                    R.FHASEN(i, col) = R.FHASEN(f, col), R.ASFA(i, col) = R.ASFA(f, col), R.BSFA(i, col) = R.BSFA(f, col);
                }
                Gcal += ical;
            }
            const float gobs = R.FOBS(i, col), sigma = R.SIGM(i, col);
            // Observed values of -1, -1 and 850 form one spot: the two negative ones fail both
            // tests and leave the sums open, and 850 is compared with the sum of all three. With
            // RMub = 2 and sigma = 10, a value of 15 is below the threshold of 20 but not
            // negative, so its run is discarded without a row.
            if (gobs >= pp.RMub * sigma) {
                if (nparam > 0) {
                    const Int_Weight wt =
                        Intint_Weight(pf.Iwg, pf.Wght, d, pp.RMuc, gobs, Gcal, sigma, R.REFS(i, 3, col));
                    const float f = wt.q * pp.RMua * wpat / wt.v;
                    const int u = rows.count;
                    float* dd = rows.D(u);
                    float* gg = rows.G(u);
                    // One factor is plain and the other carries the weight, so their product is
                    // the weighted normal matrix and the weight enters once.
                    for (int p = 0; p < nparam; ++p) dd[p] = D[std::size_t(p)], gg[p] = f * D[std::size_t(p)];
                    rows.r[std::size_t(u)] = gobs - Gcal;
                    rows.active[std::size_t(u)] = u;
                    // The block has room for Block_Rows rows, so it is emptied as soon as it is
                    // full, before the next row is written.
                    if (++rows.count == Block_Rows) flush();
                }
                std::fill(D.begin(), D.end(), 0.0f);
                Gcal = 0.0f;
            } else if (gobs >= 0.0f) {
                std::fill(D.begin(), D.end(), 0.0f);
                Gcal = 0.0f;
            }
        }
        // The rows left in a partly filled block are added here; after the last phase nothing else
        // would do it.
        flush();
        // The domain variant leaves the reported number of observations as it was.
        if (!domains) L.LAUE_NOBS = j;
    }
    // Reported once for the cycle, then cleared: a later cycle reports only its own.
    if (beyond_any && job.run.EXTINCTION_WARNING) {
        WRITE_MESSAGE(job, job.run.EXTINCTION_WARNING_TEXT.substr(0, 120));
        job.run.EXTINCTION_WARNING = false;
    }
}

}  // namespace

// For each phase, the ratio of the summed observed to the summed calculated intensities at the
// present scales; 5000 against 2500 gives 2. A ratio of 0 means no estimate: the phase took no
// part or nothing positive was calculated.
void LAUE_SCALE_ESTIMATE(Job_State& job, int n, std::array<float, NPHT>& ratios) {
    ratios.fill(0.0f);
    const std::size_t col = std::size_t(n - 1);
    Laue_Data& L = job.int_data.laue;
    Reflection_Arrays& R = job.work.refl;
    // Receives the derivatives of the extinction correction, which are not used here. The extra
    // element keeps it from being empty.
    std::vector<float> dersto, scratch(job.work.param.DERIV.data.size() + 1, 0.0f);
    for (int ph = 1; ph <= std::min(job.kvc.Nph, NPHT); ++ph) {
        const Phase_Pattern_Entry& pp = job.phase.In_Pattern(ph, n);
        Int_Slots sl;
        Laue_Generated* const column = Laue_Phase_Column(job, n, ph, sl);
        if (column == nullptr) continue;
        Laue_Generated& g = *column;
        const int ngen = g.Count();
        Generated_F2(job, n, ph, g, 0, dersto);
        const Phase_Context c = Make_Context(job, n, ph, false);
        double observed = 0.0, calculated = 0.0, Gcal = 0.0;
        for (int K = sl.top; K > sl.top - sl.count; --K) {
            const std::size_t i = std::size_t(K - 1);
            const int r = L.Kr(n, K);
            if (r < 1 || r > ngen) continue;
            if (R.ICOD(i, col) == 0) {
                R.FF(i, col) = 0.0f;
                R.CORR(i, col) = 1.0f;
            } else {
                const float F2 = g.f2[std::size_t(r - 1)];
                const auto& h = g.hkl[std::size_t(r - 1)];
                const float s = g.stl[std::size_t(r - 1)];
                R.FF(i, col) = F2;
                EXTINCTION_CORRECTION(job, n, K, ph, {float(h[0]), float(h[1]), float(h[2])}, s * s, R.REFS(i, 4, col),
                                      true, scratch);
                // EXTINCTION_CORRECTION has to come first, as CORR of this slot is read here.
                Gcal += double(R.CORR(i, col)) * Scale_Of(c, L.Set(n, K)) * F2;
            }
            // A multiplet is closed by the observation that carries its intensity.
            const float gobs = R.FOBS(i, col), sigma = R.SIGM(i, col);
            // The sums grow only when a run closes above the threshold. A weaker one is left out
            // of both, so observed and calculated cover the same spots.
            if (gobs >= pp.RMub * sigma) {
                observed += gobs;
                calculated += Gcal;
                Gcal = 0.0;
            } else if (gobs >= 0.0f) {
                Gcal = 0.0;
            }
        }
        ratios[std::size_t(ph - 1)] = calculated > 0.0 ? float(observed / calculated) : 0.0f;
    }
}

// The two entries differ only in how the scale is differentiated: by data set here, by the common
// scale and the domain fractions in the one below.
void CALC_INTINT_LAUE(Job_State& job, int n, int nparam) { Laue_Cycle(job, n, nparam, false); }
void CALC_INTINT_LAUE_DOM(Job_State& job, int n, int nparam) { Laue_Cycle(job, n, nparam, true); }

}  // namespace Korvel
