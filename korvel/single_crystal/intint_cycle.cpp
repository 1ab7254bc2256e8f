// The integrated-intensity cycle of a pattern and its value-only twin.
//
// The cycle runs the reflections of a phase in parallel: a group of
// overlapping reflections (members and the reflection that carries their
// observed total) is one unit of work, each with its own rows of the normal
// equations, and the rows are added in reflection order, so RJAC and VX have
// the same bits for any number of threads. The harmonic (lambda/2) slots are
// counted before the loop.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "cycle/normal_matrix.hpp"
#include "data/data.hpp"
#include "math/threads.hpp"
#include "single_crystal/intint.hpp"
#include "single_crystal/intint_context.hpp"
#include "single_crystal/single_crystal.hpp"
#include "state/cycle_tables.hpp"
#include "state/fatal.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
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

Int_Weight Intint_Weight(int iwg, const std::array<float, 6>& wght, const Int_Phase_Data& d, float rmuc, float fobs,
                         float ical, float sigma, float t) {
    Int_Weight w;
    const float s2 = sigma * sigma;
    switch (iwg) {
        case 1: w.v = d.MeanVar; break;
        case 2: {
            const float g = (2.0f * ical + fobs) / 3.0f;
            w.v = s2 + 0.01f * g * g;
            break;
        }
        case 3: {
            const float a = wght[0], b = wght[1], c = wght[2], dd = wght[3], e = wght[4], f = wght[5];
            if (c > 1.0e-4f) w.q = std::exp(c * t * t);
            else if (c < -1.0e-4f) w.q = 1.0f - std::exp(c * t * t);
            const float p = f * fobs + (1.0f - f) * ical;
            w.v = s2 + (a * p) * (a * p) + b * p + dd + e * t;
            break;
        }
        default: w.v = s2;
    }
    // As the reader does: a Chi2 not yet formed (or near 0) leaves the
    // variances alone rather than flooring them all.
    if (rmuc > 0.9f && d.Chi2 > 0.1f) w.v *= d.Chi2;
    // Only a variance of no size (or none at all) is raised: intensities on
    // a small scale keep the variances of their sigmas.
    if (!(w.v > 0.0f)) w.v = 1.0e-10f;
    return w;
}

Int_Slots Intint_Slots(const Job_State& job, int n, int k) {
    Int_Slots s;
    int before = 0;
    for (int p = 1; p <= NPHT; ++p) {
        const int nref = job.int_data.At(n, p).Nref;
        s.total += nref;
        if (p <= k) before += nref;
    }
    s.count = job.int_data.At(n, k).Nref;
    s.top = std::max(0, job.dims.MaxREFLX - before) + s.count;
    return s;
}

Phase_Context Make_Context(const Job_State& job, int n, int P, bool domains) {
    Phase_Context c;
    c.n = n;
    c.P = P;
    const Int_Slots sl = Intint_Slots(job, n, P);
    c.top = sl.top;
    c.count = sl.count;
    auto value = [&](int q) { return job.phase_params.value[Phase_Params::Index(P, q, n)]; };
    auto number = [&](int q) { return int(job.phase_params.number[Phase_Params::Index(P, q, n)]); };
    const Int_Phase_Data& d = job.int_data.At(n, P);
    c.x = value(Phase_Slot::X_Lamb1_2);
    c.x_code = number(Phase_Slot::X_Lamb1_2);
    c.half = job.phase_params.code[Phase_Params::Index(P, Phase_Slot::X_Lamb1_2, n)] != 0.0f ||
             c.x_code != 0 || c.x > 1.0e-4f;
    c.lambda = d.Lambda;
    c.flipping = std::abs(job.stfac.phase[std::size_t(P - 1)].Jbt) == 10 && d.Itypdata == 2;
    for (int q = 0; q < 6; ++q) c.metric[std::size_t(q)] = value(Phase_Slot::Cell_A + q);
    for (int k = 0; k <= 24; ++k) {
        c.sval[std::size_t(k)] = value(SCALE_CODE_TABLE[std::size_t(k)]);
        c.scode[std::size_t(k)] = number(SCALE_CODE_TABLE[std::size_t(k)]);
    }
    // A phase without domain fractions keeps the scale of its own code.
    c.N = std::clamp(job.phase.phase[std::size_t(P - 1)].N_Domains, 0, 24);
    c.domains = domains && c.N > 0;
    if (c.domains) {
        c.scale = value(Phase_Slot::Scale);
        c.scale_code = number(Phase_Slot::Scale);
        float sum = 0.0f;
        for (int k = 1; k < c.N; ++k) {
            c.f[std::size_t(k)] = value(SCALE_CODE_TABLE[std::size_t(k + 1)]);
            c.fcode[std::size_t(k)] = number(SCALE_CODE_TABLE[std::size_t(k + 1)]);
            sum += c.f[std::size_t(k)];
        }
        c.f[std::size_t(c.N)] = 1.0f - sum;
    }
    c.base = Phase_Args(job, n, P);
    return c;
}

void Int_Reflection_Vector(const Job_State& job, const Phase_Context& c, int r, std::array<int, 3>& ihkl,
                           std::array<float, 3>& H, float& s2) {
    const std::size_t row = std::size_t(r - 1), col = std::size_t(c.n - 1);
    const Reflection_Arrays& R = job.work.refl;
    const Reflection_Identity id = Unpack_Int_Reflection(R.IREFS(row, col));
    ihkl = {id.h, id.k, id.l};
    H = {float(id.h), float(id.k), float(id.l)};
    const Phase_Entry& pe = job.phase.phase[std::size_t(c.P - 1)];
    const int v = pe.Nvk > 0 ? R.IHKL(row, col) : 0;
    const auto& kvec = job.crystal.phase[std::size_t(c.P - 1)].Kvec;
    if (v > 0 && std::size_t(v) <= kvec.size())
        for (int j = 0; j < 3; ++j) H[std::size_t(j)] += kvec[std::size_t(v - 1)][std::size_t(j)];
    const auto& M = c.metric;
    s2 = 0.25f * (M[0] * H[0] * H[0] + M[1] * H[1] * H[1] + M[2] * H[2] * H[2] + M[3] * H[1] * H[2] +
                  M[4] * H[0] * H[2] + M[5] * H[0] * H[1]);
}

void Finish_Extinction_Warnings(Job_State& job) {
    if (job.run.EXTINCTION_WARNING) {
        WRITE_MESSAGE(job, job.run.EXTINCTION_WARNING_TEXT.substr(0, 120));
        job.run.EXTINCTION_WARNING = false;
    }
}

double Sigma_F_Of_Member(double fc, double fobs, double sigma, double G) {
    if (!(G > 0.0) || !(fc > 0.0)) return 0.0;
    const double share = fc * fc * sigma / G;  // sigma(F^2) of the member
    if (!(fobs >= sigma) || !(fobs > 0.0)) return share;
    return share / (2.0 * fc * std::sqrt(fobs / G));
}

float Scale_Of(const Phase_Context& c, int d) {
    if (c.domains) return d >= 1 && d <= c.N ? c.scale * c.f[std::size_t(d)] : 0.0f;
    return d >= 0 && d <= 24 ? c.sval[std::size_t(d)] : 0.0f;
}


void Intint_Harmonic_Slots(const Job_State& job, int n, int k, std::vector<int>& hm) {
    const int total = Intint_Slots(job, n, 1).total;
    int counter = 0;
    for (int p = 1; p <= k; ++p) {
        if (std::abs(job.phase.In_Pattern(p, n).Irf) != 4 && job.kvc.Cry != 4) continue;
        Harmonic_Slots(job, Make_Context(job, n, p, false), total, counter, hm);
    }
    if (k < 1) hm.clear();
}

namespace {

void Set(std::span<float> v, int code, float x) {
    if (code >= 1 && std::size_t(code) <= v.size()) v[std::size_t(code - 1)] = x;
}
void Add(std::span<float> v, int code, float x) {
    if (code >= 1 && std::size_t(code) <= v.size()) v[std::size_t(code - 1)] += x;
}

// The derivatives of S x F with respect to the scale of code d (deriv
// already multiplied by S).
void Scale_Derivatives(const Phase_Context& c, int d, float F, std::span<float> deriv) {
    if (c.domains) {
        if (d < 1 || d > c.N) return;
        Set(deriv, c.scale_code, c.f[std::size_t(d)] * F);
        if (d == c.N)
            for (int k = 1; k < c.N; ++k) Add(deriv, c.fcode[std::size_t(k)], -F * c.scale);
        else
            Add(deriv, c.fcode[std::size_t(d)], F * c.scale);
    } else if (d >= 1 && d <= 24) {
        Set(deriv, c.scode[std::size_t(d)], F);
    }
}

int IWW_Of(const Job_State& job, int slot, int n) {
    const auto& IWW = job.work.point.IWW;
    const std::size_t row = std::size_t(slot - 1), col = std::size_t(n - 1);
    return row < IWW.extent[0] && col < IWW.extent[1] ? int(IWW(row, col)) : 0;
}

struct Reflection_Result {
    float ical = 0.0f;
    bool beyond = false;   // sin(theta) above 1 in the extinction correction
};

// Where a reflection's derivatives are made (the thread's span) and the
// sums of the nparam parameters they are added to (null: the intensity
// alone).
struct Derivative_Room {
    std::span<float> deriv;
    float* local = nullptr;
    int nparam = 0;
};

// Ical of slot r (harmonic in slot m when m > 0) with, when the room has
// sums, its derivatives added there.
Reflection_Result Reflection_Intensity(Job_State& job, const Phase_Context& c, int r, int m, F2_Refl_Work& w,
                                       const Derivative_Room& room, std::string* mdom) {
    const std::span<float> deriv = room.deriv;
    float* const local = room.local;
    const int nparam = room.nparam;
    Reflection_Result out;
    const int n = c.n;
    const std::size_t row = std::size_t(r - 1), col = std::size_t(n - 1);
    Reflection_Arrays& R = job.work.refl;
    std::array<int, 3> ihkl{};
    Hkl3 H{};
    float s2 = 0.0f;
    Int_Reflection_Vector(job, c, r, ihkl, H, s2);
    const Reflection_Identity id{ihkl[0], ihkl[1], ihkl[2]};
    const bool derivs = local != nullptr;
    std::span<float> kd = derivs ? deriv : std::span<float>{};
    if (derivs) std::fill(deriv.begin(), deriv.end(), 0.0f);
    const int icod = R.ICOD(row, col), d = std::abs(icod);
    const int iww = IWW_Of(job, r, n);
    const bool harmonic = c.half && iww != 0 && m > 0 && !c.flipping;
    float S = 0.0f;
    float lambda = job.phase.In_Pattern(c.P, n).Jtyp == -1 ? R.REFS(row, 4, col) : c.lambda;
    Stfac_Args a = c.base;
    a.work = &w.ws;
    a.DERIV = kd;
    if (icod == 0) {
        R.FF(row, col) = 0.0f;
        R.CORR(row, col) = 1.0f;
        if (!harmonic) return out;
        S = Scale_Of(c, std::abs(iww));
    } else {
        a.IREF = r;
        a.HKL = H;
        a.SS = s2;
        const float F = CALC_F2_REFL(job, a, ihkl, R.FF(row, col), w, mdom);
        R.FF(row, col) = F;
        if (c.flipping) {
            // The ratio as FLIPR returns it, its own factors inside.
            if (derivs)
                for (int i = 0; i < nparam; ++i) local[i] += deriv[std::size_t(i)];
            out.ical = F;
            return out;
        }
        S = Scale_Of(c, d);
        out.beyond = EXTINCTION_CORRECTION(job, n, r, c.P, H, s2, lambda, false, deriv, derivs);
        const float corr = R.CORR(row, col);
        if (derivs) {
            for (int i = 0; i < nparam; ++i) deriv[std::size_t(i)] *= S;
            Scale_Derivatives(c, d, F, deriv);
            for (int i = 0; i < nparam; ++i) local[i] += deriv[std::size_t(i)] * corr;
        }
        out.ical = S * F * corr;
    }
    if (!harmonic) return out;
    // The harmonic (2h, 2k, 2l) at half the wavelength, in its own slot,
    // which carries the reflection's codes.
    const std::size_t hrow = std::size_t(m - 1);
    const int dh = d != 0 ? d : std::abs(iww);
    R.ICOD(hrow, col) = d != 0 ? icod : std::abs(iww);
    R.IHKL(hrow, col) = R.IHKL(row, col);
    const std::array<int, 3> ihkl2{2 * id.h, 2 * id.k, 2 * id.l};
    const Hkl3 H2{2.0f * H[0], 2.0f * H[1], 2.0f * H[2]};
    if (derivs) std::fill(deriv.begin(), deriv.end(), 0.0f);
    a.IREF = m;
    a.HKL = H2;
    a.SS = 4.0f * s2;
    const float Fm = CALC_F2_REFL(job, a, ihkl2, R.FF(hrow, col), w, mdom);
    R.FF(hrow, col) = Fm;
    out.beyond = EXTINCTION_CORRECTION(job, n, m, c.P, H2, 4.0f * s2, 0.5f * lambda, false, deriv, derivs) || out.beyond;
    const float corr = R.CORR(hrow, col);
    if (derivs) {
        for (int i = 0; i < nparam; ++i) deriv[std::size_t(i)] *= S;
        // The scale that applies to the harmonic: the reflection's own code,
        // or for a reflection seen only through its harmonic its lambda/2 code.
        Scale_Derivatives(c, dh, Fm, deriv);
        for (int i = 0; i < nparam; ++i) local[i] += deriv[std::size_t(i)] * corr * c.x;
        if (c.x_code >= 1 && c.x_code <= nparam) local[c.x_code - 1] += Fm * S * corr;
    }
    out.ical += S * c.x * Fm * corr;
    return out;
}

// Whether the phase's kernels may run on several threads: the kernels still
// pending record their names in the job, one thread at a time.
bool Parallel_Phase(const Job_State& job, const Phase_Context& c) {
    if (c.flipping) return false;
    const Stfac_Codes& k = job.stfac.phase[std::size_t(c.P - 1)];
    const int aj = std::abs(k.Jbt);
    const bool plain_mag = k.Hel != 2 && k.Isy != -2;
    return aj == 0 || (aj == 1 && plain_mag) || (aj == 10 && k.Isy != 2 && plain_mag);
}

// Serial set-up of a phase before its reflections: the kernels' caches, and
// the negative isotropic extinction value the threads would race to reset.
void Prepare_Phase(Job_State& job, const Phase_Context& c) {
    const int aj = std::abs(job.stfac.phase[std::size_t(c.P - 1)].Jbt);
    if (aj != 2 && aj != 3) PREPARE_STFAC_PHASE(job, c.P);
    if (job.crystal.phase[std::size_t(c.P - 1)].Ext_Model == 1) {
        float& e = job.phase_params.value[Phase_Params::Index(c.P, Phase_Slot::Ext1, c.n)];
        if (e < 0.0f) e = 1.0e-5f;
    }
}

}  // namespace

// The harmonic slot of each reflection (visiting order), from the call's
// running counter; 0 where none (or no room below the reflections).
void Harmonic_Slots(const Job_State& job, const Phase_Context& c, int total, int& counter, std::vector<int>& hm) {
    hm.assign(std::size_t(c.count), 0);
    if (!c.half || c.flipping) return;
    for (int i = 0; i < c.count; ++i) {
        if (IWW_Of(job, c.top - i, c.n) == 0) continue;
        const int m = job.dims.MaxREFLX - total - (++counter);
        hm[std::size_t(i)] = m >= 1 ? m : 0;
    }
}

namespace {


void Note_Beyond(Job_State& job, const Phase_Context& c, int r) {
    const Reflection_Identity id = Unpack_Int_Reflection(job.work.refl.IREFS(std::size_t(r - 1), std::size_t(c.n - 1)));
    Set_Extinction_Warning(job, {float(id.h), float(id.k), float(id.l)});
}

// Units per block of rows: each block ends at barriers, so it must hold
// enough work for every thread, and its rows stay in the cache while they
// are added.
constexpr int Block_Units = 1024;

void Intint_Cycle(Job_State& job, int n, int nparam, bool domains) {
    const std::size_t col = std::size_t(n - 1);
    const int nderiv = int(job.work.param.DERIV.data.size());
    nparam = std::clamp(nparam, 0, nderiv);
    const Pattern_Entry& pf = job.patt.pattern[col];
    const float wpat = job.kvc_frame.Pattern_Weight[col];
    float* const rjac = job.work.lsq.RJAC.data.data();
    const int ld = int(job.work.lsq.RJAC.extent[0]);
    float* const vx = job.work.param.VX.data.data();
    const int total = Intint_Slots(job, n, 1).total;
    int counter = 0;
    const int threads = std::max(1, omp_get_max_threads());
    std::vector<F2_Refl_Work> work(static_cast<std::size_t>(threads));
    std::vector<std::vector<float>> deriv(std::size_t(threads), std::vector<float>(std::size_t(std::max(nderiv, 1)), 0.0f));
    for (auto& w : work) w.Size(job, std::max(nderiv, 1));
    Point_Rows rows;
    rows.Resize(nparam, Block_Units);
    std::vector<int> hm, unit_end;
    std::vector<signed char> state(static_cast<std::size_t>(Block_Units));
    std::vector<std::string> mdom;
    std::vector<unsigned char> beyond;
    for (int P = 1; P <= std::min(job.kvc.Nph, NPHT); ++P) {
        const Phase_Pattern_Entry& pp = job.phase.In_Pattern(P, n);
        if (std::abs(pp.Irf) != 4 && job.kvc.Cry != 4) continue;
        const Phase_Context c = Make_Context(job, n, P, domains);
        if (c.count <= 0 || c.top < 1 || c.top - c.count + 1 < 1) continue;
        Prepare_Phase(job, c);
        Harmonic_Slots(job, c, total, counter, hm);
        const Int_Phase_Data& d = job.int_data.At(n, P);
        const Reflection_Arrays& R = job.work.refl;
        // The units: members of a group and the reflection that closes it.
        unit_end.clear();
        for (int i = 0; i < c.count; ++i) {
            const std::size_t row = std::size_t(c.top - i - 1);
            if (!Int_Group_Member(d, R.FOBS(row, col), R.SIGM(row, col), pp.RMub)) unit_end.push_back(i);
        }
        const bool listing = pf.Hkl == 10 && job.cycle.ICYCLE == 1 && job.phase.phase[std::size_t(P - 1)].Domain_Set > 0 &&
                             job.run.files.Is_Open(30);
        mdom.assign(listing ? std::size_t(c.count) : 0, std::string());
        beyond.assign(std::size_t(c.count), 0);
        const int nunits = int(unit_end.size());
        const long per_refl = long(std::max(1, c.base.Nat)) * std::max(1, c.base.NS) * 40 + long(nparam) * nparam / 2;
        const long work_total = per_refl * c.count;
        const bool parallel = Parallel_Phase(job, c) && work_total >= LTCX_Threads::Min_Parallel_Work;
        const int nthreads = parallel ? std::min(threads, LTCX_Threads::Whole_Team_For(work_total)) : 1;
        const int iwg = pf.Iwg;
        Region_Stop stop;
#pragma omp parallel num_threads(nthreads) if (nthreads > 1)
        {
            const int t = omp_get_thread_num();
            F2_Refl_Work& w = work[std::size_t(t)];
            std::span<float> dv(deriv[std::size_t(t)]);
            for (int start = 0; start < nunits; start += Block_Units) {
                const int len = std::min(Block_Units, nunits - start);
#pragma omp for schedule(dynamic, 4)
                for (int u = 0; u < len; ++u) {
                    const int last = unit_end[std::size_t(start + u)];
                    const int first = start + u == 0 ? 0 : unit_end[std::size_t(start + u - 1)] + 1;
                    float* const local = nparam > 0 ? rows.D(u) : nullptr;
                    if (local) std::fill(local, local + nparam, 0.0f);
                    float C = 0.0f;
                    state[std::size_t(u)] = 0;
                    // A stop on this thread is reported after the region
                    // (the region's barriers are met all the same).
                    if (stop.Stopped()) continue;
                    stop.Run([&] {
                        for (int i = first; i <= last; ++i) {
                            const Reflection_Result res =
                                Reflection_Intensity(job, c, c.top - i, hm[std::size_t(i)], w, {dv, local, nparam},
                                                     listing ? &mdom[std::size_t(i)] : nullptr);
                            C += res.ical;
                            if (res.beyond) beyond[std::size_t(i)] = 1;
                        }
                    });
                    if (stop.Stopped()) continue;
                    const std::size_t row = std::size_t(c.top - last - 1);
                    const float fobs = R.FOBS(row, col), sigma = R.SIGM(row, col);
                    if (!Int_Observed(d, fobs, sigma, pp.RMub) || nparam == 0) continue;
                    const Int_Weight wt = Intint_Weight(iwg, pf.Wght, d, pp.RMuc, fobs, C, sigma, R.REFS(row, 3, col));
                    const float f = wt.q * pp.RMua * wpat / wt.v;
                    float* const g = rows.G(u);
                    for (int p = 0; p < nparam; ++p) g[p] = local[p] * f;
                    rows.r[std::size_t(u)] = fobs - C;
                    state[std::size_t(u)] = 1;
                }
#pragma omp single
                {
                    rows.count = 0;
                    for (int u = 0; u < len; ++u)
                        if (state[std::size_t(u)] == 1) rows.active[std::size_t(rows.count++)] = u;
                }
                if (nparam > 0) Add_Point_Rows(rows, rjac, ld, vx);   // ends with a barrier
            }
        }
        if (stop.Stopped()) STOP_WARNING(job, stop.Text(), true);
        // Trailing members of a group left open at the phase's end: their
        // values are stored, nothing is fitted.
        const int tail = nunits > 0 ? unit_end.back() + 1 : 0;
        for (int i = tail; i < c.count; ++i) {
            const Reflection_Result res = Reflection_Intensity(job, c, c.top - i, hm[std::size_t(i)], work[0], {deriv[0]},
                                                               listing ? &mdom[std::size_t(i)] : nullptr);
            if (res.beyond) beyond[std::size_t(i)] = 1;
        }
        for (int i = c.count - 1; i >= 0; --i)
            if (beyond[std::size_t(i)]) Note_Beyond(job, c, c.top - i);
        if (listing) {
            std::ostream& out = job.run.files.Out(30);
            for (const std::string& l : mdom) out << l;
        }
    }
    Finish_Extinction_Warnings(job);
}

}  // namespace

void CALC_INTINT(Job_State& job, int n, int nparam) { Intint_Cycle(job, n, nparam, false); }
void CALC_INTINT_DOM(Job_State& job, int n, int nparam) { Intint_Cycle(job, n, nparam, true); }

void CALC_INTINT_PATT(Job_State& job, int n, std::span<float> ratios, std::span<float> fitted) {
    const std::size_t col = std::size_t(n - 1);
    const Pattern_Entry& pf = job.patt.pattern[col];
    const int total = Intint_Slots(job, n, 1).total;
    int counter = 0;
    F2_Refl_Work w;
    const int nderiv = std::max(1, int(job.work.param.DERIV.data.size()));
    w.Size(job, nderiv);
    std::vector<float> scratch(std::size_t(nderiv), 0.0f);
    std::vector<int> hm;
    for (int P = 1; P <= std::min(job.kvc.Nph, NPHT); ++P) {
        const Phase_Pattern_Entry& pp = job.phase.In_Pattern(P, n);
        if (std::abs(pp.Irf) != 4 && job.kvc.Cry != 4) continue;
        const Phase_Context c = Make_Context(job, n, P, job.phase.Domain_Fractions_Present);
        double sum_obs = 0.0, sum_calc = 0.0, sum_wocal = 0.0, sum_wcal2 = 0.0;
        if (c.count > 0 && c.top >= 1 && c.top - c.count + 1 >= 1) {
            Prepare_Phase(job, c);
            Harmonic_Slots(job, c, total, counter, hm);
            const Int_Phase_Data& d = job.int_data.At(n, P);
            Reflection_Arrays& R = job.work.refl;
            float C = 0.0f;
            for (int i = 0; i < c.count; ++i) {
                const int r = c.top - i;
                const std::size_t row = std::size_t(r - 1);
                const Reflection_Result res = Reflection_Intensity(job, c, r, hm[std::size_t(i)], w, {scratch}, nullptr);
                if (res.beyond) Note_Beyond(job, c, r);
                if (c.flipping && job.kvc.Cry == 4 && R.ICOD(row, col) != 0) R.FOBS(row, col) = R.FF(row, col);
                C += res.ical;
                const float fobs = R.FOBS(row, col), sigma = R.SIGM(row, col);
                if (Int_Group_Member(d, fobs, sigma, pp.RMub)) continue;   // joins the next reflection
                if (Int_Observed(d, fobs, sigma, pp.RMub)) {
                    sum_obs += fobs;
                    sum_calc += C;
                    const Int_Weight wt = Intint_Weight(pf.Iwg, pf.Wght, d, pp.RMuc, fobs, C, sigma, R.REFS(row, 3, col));
                    const double f = double(wt.q) / double(wt.v);
                    sum_wocal += f * double(fobs) * double(C);
                    sum_wcal2 += f * double(C) * double(C);
                }
                C = 0.0f;
            }
        }
        const float ratio = sum_calc > 0.0 ? float(sum_obs / sum_calc) : 0.0f;
        if (std::size_t(P) <= ratios.size()) ratios[std::size_t(P - 1)] = ratio;
        if (std::size_t(P) <= fitted.size())
            fitted[std::size_t(P - 1)] =
                c.flipping || !(sum_wcal2 > 0.0) || !(sum_wocal > 0.0) ? ratio : float(sum_wocal / sum_wcal2);
    }
    Finish_Extinction_Warnings(job);
}

}  // namespace Korvel
