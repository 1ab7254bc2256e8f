// The sample correction of one reflection: overall temperature factor,
// preferred orientation (exponential, March-Dollase averaged over the
// equivalents, multi-axial, multi-axial with integration), and by data kind
// the second-wavelength ratio with microabsorption, or the time-of-flight
// absorption and extinction. With derivatives, the scaled DERIV vector
// receives the terms of the parameters the factor holds.
#include <algorithm>
#include <cmath>
#include <span>

#include "data/data.hpp"
#include "state/data_tables.hpp"
#include "state/fatal.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

namespace {

// Computes the factor that multiplies one reflection's intensity and, on request, updates the
// derivatives to match. The three PREF_ORIENT entry points take the orientation part from
// Preferred_Orientation, multiply in the factors of their own data kind, store the result in CORR
// and multiply it into product. Common_Derivatives then scales the whole vector, and only after
// that does Add put in the terms of the factor's own parameters, because those terms use the
// product with the factor already in it. PO_Value carries the intermediate values from the first
// step to the second. Phase k, pattern n and reflection i count from 1.
enum class Kind { cw, tof, edx };

// Short access to the parameters of phase k in pattern n: V gives a slot's value, N the number of
// the refined parameter tied to it, which Add ignores when it is 0.
struct Params {
    const Job_State& job;
    int k, n;
    float V(int slot) const { return job.phase_params.value[Phase_Params::Index(k, slot, n)]; }
    int N(int slot) const { return job.phase_params.number[Phase_Params::Index(k, slot, n)]; }
};

// g.M.P with the off-diagonal coefficients taken once, so g.M.g = 1/d^2.
float Product(const Hkl3& g, const Metric3& M, const Hkl3& P) {
    // Only the upper triangle of M is read, and its off-diagonal elements must already hold the
    // doubled coefficients. With g = P the first bracket is 2hk, and the 0.5 brings the term back
    // to M[0][1]*hk.
    return M[0][0] * g[0] * P[0] + M[1][1] * g[1] * P[1] + M[2][2] * g[2] * P[2] +
           0.5f * (M[0][1] * (g[0] * P[1] + g[1] * P[0]) + M[0][2] * (g[0] * P[2] + g[2] * P[0]) +
                   M[1][2] * (g[1] * P[2] + g[2] * P[1]));
}

// March-Dollase value and its derivative with respect to r.
void March_Dollase(float r, float c2, float& P, float& dP) {
    // P is base to the power -3/2, so dP is -3/2 times base to the power -5/2 times d(base)/dr.
    // The absolute value keeps s from going negative when rounding puts c2 just above 1. r must be
    // positive. With r = 1 the base is 1 and P is 1 for every direction; with r = 0.5 and c2 = 1
    // the base is 0.25 and P is 8.
    const float s = std::fabs(1.0f - c2);
    const float base = r * r * c2 + s / r;
    const float inv = 1.0f / std::sqrt(base);
    P = inv * inv * inv;
    dP = -1.5f * (2.0f * r * c2 - s / (r * r)) * P * inv * inv;
}

// The equivalents of h used by the averages.
int Equivalent_Count(const Job_State& job, int k) {
    const auto& spg = job.crystal.phase[std::size_t(k - 1)].SpG;
    const int m = spg.Num_Ops;
    // A full operator list is averaged as given; a group built from a symbol
    // or from generators adds the centre's images.
    int neq = job.phase.phase[std::size_t(k - 1)].Fixed_Operator_List ? m : m * spg.Centre_Code;
    // A product of zero, as with Centre_Code 0, counts the operators twice: 4 operators give 8.
    if (neq == 0) neq = 2 * m;
    // The count may not pass the length of SymOp, since Equivalent indexes that list with it. An
    // empty list gives 1, and Equivalent then returns h itself.
    return std::clamp(neq, 1, std::max(1, int(spg.SymOp.size())));
}

// Multiplies h as a row vector by the rotation, so g[j] runs down column j of R. Translations play
// no part in the indices.
Hkl3 Equivalent(const Job_State& job, int k, int e, const Hkl3& h) {
    const auto& spg = job.crystal.phase[std::size_t(k - 1)].SpG;
    if (spg.SymOp.empty()) return h;
    const auto& R = spg.SymOp[std::size_t(e)].Rotation;
    Hkl3 g{};
    for (int j = 0; j < 3; ++j) g[std::size_t(j)] = h[0] * float(R[0][j]) + h[1] * float(R[1][j]) + h[2] * float(R[2][j]);
    return g;
}

// Squared cosine of the angle between g and the axis P. The equivalents share q2, the squared
// length of h, because a symmetry rotation keeps lengths. A zero axis or a zero q2 gives 0 instead
// of a division by zero.
float Cos2(const Hkl3& g, const Metric3& M, const Hkl3& P, float P2, float q2) {
    const float gp = Product(g, M, P);
    const float den = P2 * q2;
    return den > 0.0f ? gp * gp / den : 0.0f;
}

[[noreturn]] void Stop(Job_State& job, const char* text) {
    STOP_WARNING(job, text, true);
    throw Run_Stop(text);  // not reached: STOP_WARNING ends the run
}

// Each data kind allows its own models: energy-dispersive 0 and 1, time-of-flight 0 to 2, constant
// wavelength 0 to 3. The later code branches on the model without testing it again for the kind.
void Check_Model(Job_State& job, Kind kind, int nor) {
    if (kind == Kind::edx) {
        if (nor == 2) Stop(job, " P.Orient. Model not available ");
        if (nor != 0 && nor != 1) Stop(job, " Illegal value of NORI  ");
    } else if (kind == Kind::tof) {
        if (nor == 3) Stop(job, " Illegal value of NORI for TOF ");
        if (nor < 0 || nor > 3) Stop(job, " Illegal value of NORI  ");
    } else if (nor < 0 || nor > 3) {
        Stop(job, " Illegal value of NORI  ");
    }
}

// The preferred-orientation factor and what its derivatives need.
struct PO_Value {
    // The defaults describe no correction: t is 1, and alpha2, 1 - Pexp, dA and 1 - A are 0, so
    // the orientation terms built from them vanish too.
    float t = 1.0f;
    float Pexp = 1.0f, alpha2 = 0.0f;          // Nor 0
    float A = 1.0f, dA = 0.0f;                 // Nor 1
    std::array<float, Max_PO_Axes> Aj{}, dAj{}, vj{};
    int naxes = 0;
};

PO_Value Preferred_Orientation(Job_State& job, Kind kind, int k, int n, const Hkl3& h, const Metric3& M, float q2,
                               float sinth) {
    const Params par{job, k, n};
    const int nor = job.patt.pattern[std::size_t(n - 1)].Nor;
    const float p1 = par.V(Phase_Slot::Or1), p2 = par.V(Phase_Slot::Or2);
    PO_Value r;
    // A parameter that is zero but has a number still makes the model active, because its
    // derivative is needed. For the first two kinds a model above 1 is active by itself, as its
    // parameters lie in other slots than Or1 and Or2.
    const bool active = std::fabs(p1) >= 1.0e-7f || std::fabs(p2) >= 1.0e-7f || par.N(Phase_Slot::Or1) != 0 ||
                        par.N(Phase_Slot::Or2) != 0 || (kind != Kind::edx && nor > 1);
    if (!active) return r;
    Check_Model(job, kind, nor);
    const auto& pr = job.phase.In_Pattern(k, n).Pr;
    const Hkl3 P{pr[0], pr[1], pr[2]};
    const float P2 = Product(P, M, P);
    if (nor == 0) {
        const float c2 = Cos2(h, M, P, P2, q2);
        const float small = kind == Kind::edx ? 1.0e-7f : 1.0e-8f;
        // The angle comes from tan^2 = (1 - c2)/c2, so c2 = 0.5 gives pi/4 and alpha2 = 0.617.
        // Near c2 = 0 the quotient would blow up, so the limit, the square of pi/2, is used
        // instead.
        if (std::fabs(c2) >= small) {
            const float a = std::atan(std::sqrt(std::fabs((1.0f - c2) / c2)));
            r.alpha2 = a * a;
        } else {
            r.alpha2 = 2.4674013f;
        }
        r.Pexp = std::exp(p1 * r.alpha2);
        // p2 is the part of the sample without orientation: at p2 = 1 the factor is 1 whatever p1
        // is.
        r.t = (1.0f - p2) * r.Pexp + p2;
        return r;
    }
    if (nor == 1) {
        // Energy-dispersive data use h alone; the other kinds average value and derivative over
        // the equivalents.
        const int neq = kind == Kind::edx ? 1 : Equivalent_Count(job, k);
        float sum = 0.0f, dsum = 0.0f;
        for (int e = 0; e < neq; ++e) {
            const Hkl3 g = kind == Kind::edx ? h : Equivalent(job, k, e, h);
            float v, dv;
            March_Dollase(p1, Cos2(g, M, P, P2, q2), v, dv);
            sum += v;
            dsum += dv;
        }
        r.A = sum / float(neq);
        r.dA = dsum / float(neq);
        r.t = (1.0f - p2) * r.A + p2;
        return r;
    }
    // Multi-axial models: the last fraction completes the others to 1.
    // The axes are those the phase's profile block read for this pattern.
    const Profile_Pattern_Entry& ax = job.profile.In_Pattern(k, n);
    r.naxes = std::clamp(ax.naxes, 0, Max_PO_Axes);
    r.t = 0.0f;
    if (r.naxes == 0) return r;
    float vsum = 0.0f;
    for (int j = 1; j <= r.naxes; ++j) {
        // Only the first naxes - 1 fractions are parameters. With three axes and fractions 0.3 and
        // 0.5, the last one becomes 0.2.
        r.vj[std::size_t(j - 1)] = j < r.naxes ? par.V(Phase_Slot::PO_Frac(j)) : 1.0f - vsum;
        vsum += r.vj[std::size_t(j - 1)];
    }
    const int neq = Equivalent_Count(job, k);
    const int nsteps = nor == 3 ? std::max(ax.N_Int_steps, 1) : 1;
    // These two serve the integration of model 3 only, so sinth has no effect on the other models.
    const float cos2th = std::fabs(1.0f - sinth * sinth), sin2th = sinth * sinth;
    for (int j = 1; j <= r.naxes; ++j) {
        const auto& axis = ax.PO_Axes[std::size_t(j - 1)];
        const Hkl3 Pj{axis[0], axis[1], axis[2]};
        // The fourth element of an axis is its squared length when positive; otherwise the length
        // is worked out from the metric of this call.
        const float L2 = axis[3] > 0.0f ? axis[3] : Product(Pj, M, Pj);
        const float rj = par.V(Phase_Slot::PO_MDol(j));
        float sum = 0.0f, dsum = 0.0f;
        for (int e = 0; e < neq; ++e) {
            const float c2 = Cos2(Equivalent(job, k, e, h), M, Pj, L2, q2);
            if (nor == 2) {
                float v, dv;
                March_Dollase(rj, c2, v, dv);
                sum += v;
                dsum += dv;
                continue;
            }
            for (int q = 1; q <= nsteps; ++q) {
                // Averages over a full turn in nsteps equal steps. With 4 steps sq runs 1, 0, -1,
                // 0; for c2 = 0.25 and sinth = 0.5 the squared cosine then alternates between
                // 0.625 and 0.0625.
                const float sq = std::sin(6.2831853f * float(q) / float(nsteps));
                float v, dv;
                March_Dollase(rj, c2 * sin2th + std::fabs(1.0f - c2) * cos2th * sq * sq, v, dv);
                sum += v / float(nsteps);
                dsum += dv / float(nsteps);
            }
        }
        r.Aj[std::size_t(j - 1)] = sum / float(neq);
        r.dAj[std::size_t(j - 1)] = dsum / float(neq);
        r.t += r.vj[std::size_t(j - 1)] * r.Aj[std::size_t(j - 1)];
    }
    return r;
}

// Numbers count from 1, and a number outside the vector, such as 0 for a parameter that is not
// refined, is skipped. The term is added, not assigned, so parameters that share a number sum
// their contributions.
void Add(std::span<float> D, int number, float term) {
    if (number >= 1 && std::size_t(number) <= D.size()) D[std::size_t(number - 1)] += term;
}

// Scales DERIV by the factor and adds the common terms (Bover, orientation).
void Common_Derivatives(Job_State& job, std::span<float> D, Kind kind, int k, int n, float corr, float s2, float I,
                        const PO_Value& po) {
    const Params par{job, k, n};
    const int npar = std::min<int>(job.kvc.Num_Refined, int(D.size()));
    // Product rule: the entries so far are derivatives of the intensity without the factor, so
    // they are multiplied by it once. Scaling after the additions below would apply the factor
    // twice to the new terms.
    for (int j = 0; j < npar; ++j) D[std::size_t(j)] *= corr;
    Add(D, par.N(Phase_Slot::Bover), -2.0f * s2 * I);
    const int nor = job.patt.pattern[std::size_t(n - 1)].Nor;
    // Checked again because Preferred_Orientation returns before its own check when the model is
    // inactive.
    if (kind == Kind::edx && nor != 0 && nor != 1) Stop(job, " P.Orient. Model not available ");
    if (nor < 0 || nor > 3) Stop(job, " Illegal value of NORI  ");
    if (po.t == 0.0f) return;
    const float p2 = par.V(Phase_Slot::Or2);
    if (nor == 0) {
        Add(D, par.N(Phase_Slot::Or1), po.alpha2 * (1.0f - p2) * po.Pexp * I / po.t);
        Add(D, par.N(Phase_Slot::Or2), (1.0f - po.Pexp) * I / po.t);
    } else if (nor == 1) {
        Add(D, par.N(Phase_Slot::Or1), (1.0f - p2) * po.dA * I / po.t);
        Add(D, par.N(Phase_Slot::Or2), (1.0f - po.A) * I / po.t);
    } else {
        for (int j = 1; j <= po.naxes; ++j) {
            Add(D, par.N(Phase_Slot::PO_MDol(j)),
                po.vj[std::size_t(j - 1)] * po.dAj[std::size_t(j - 1)] * I / po.t);
            // Raising fraction j lowers the last one by the same amount, hence the difference of
            // the two axis values. The last axis has no fraction parameter of its own.
            if (j < po.naxes)
                Add(D, par.N(Phase_Slot::PO_Frac(j)),
                    (po.Aj[std::size_t(j - 1)] - po.Aj[std::size_t(po.naxes - 1)]) * I / po.t);
        }
    }
}

bool Want_Derivatives(const Job_State& job, int derivatives) { return derivatives != 0 && job.kvc.Num_Refined > 0; }

}  // namespace

// Puts the derivatives in the job's shared DERIV vector; the other overload lets the caller supply
// the vector.
void PREF_ORIENT_CW(Job_State& job, int n, int i, int w, int k, float q2, float s2, const Hkl3& h, const Metric3& M,
                    float sinth, float& product, int derivatives) {
    PREF_ORIENT_CW(job, n, i, w, k, q2, s2, h, M, sinth, product, derivatives, job.work.param.DERIV.data);
}

// On entry product holds the intensity without this factor, on return with it. CORR and product
// are updated even when no derivatives are wanted, and D is then left alone.
void PREF_ORIENT_CW(Job_State& job, int n, int i, int w, int k, float q2, float s2, const Hkl3& h, const Metric3& M,
                    float sinth, float& product, int derivatives, std::span<float> D) {
    const Params par{job, k, n};
    const Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
    const PO_Value po = Preferred_Orientation(job, Kind::cw, k, n, h, M, q2, sinth);
    const float T = std::exp(-2.0f * par.V(Phase_Slot::Bover) * s2);
    const float L = w == 2 ? p.Ratio : 1.0f;
    auto G = [&](int g) { return job.globals.value[Pattern_Globals::Index(g, n)]; };
    float F = 1.0f, u = 0.0f;
    const bool micro = (p.MORE == 1 || p.MORE == 3) && (p.Ilo == 0 || p.Ilo == 3 || p.Ilo == -1 || p.Ilo == -2) &&
                       (p.Job == 0 || p.Job == 2);
    if (micro) {
        u = G(Global_Slot::Tau_Mabs) / std::sqrt(sinth);
        // With P0 = 0.1, Cp = 0.2 and u = 0.5, F is 1 - 0.1 - 0.05 = 0.85. The terms added later
        // are the derivatives of this expression divided by F, so the two must change together.
        F = 1.0f - G(Global_Slot::P0_Mabs) - G(Global_Slot::Cp_Mabs) * u * (1.0f - u);
    }
    const float corr = T * po.t * F * L;
    job.work.refl.CORR(std::size_t(i - 1), std::size_t(n - 1)) = corr;
    product *= corr;
    if (!Want_Derivatives(job, derivatives)) return;
    const float I = product;
    Common_Derivatives(job, D, Kind::cw, k, n, corr, s2, I, po);
    auto N = [&](int g) { return job.globals.number[Pattern_Globals::Index(g, n)]; };
    // Only the second wavelength's factor holds the ratio.
    if (w == 2 && L != 0.0f) Add(D, N(Global_Slot::Lambda_Rat), I / L);
    if (micro && F != 0.0f) {
        Add(D, N(Global_Slot::P0_Mabs), -I / F);
        Add(D, N(Global_Slot::Cp_Mabs), -u * (1.0f - u) * I / F);
        Add(D, N(Global_Slot::Tau_Mabs),
            -(G(Global_Slot::Cp_Mabs) / std::sqrt(sinth)) * (1.0f - 2.0f * u) * I / F);
    }
}

void PREF_ORIENT_TOF(Job_State& job, int n, int i, int k, float q2, float s2, const Hkl3& h, const Metric3& M,
                     float& product, int derivatives) {
    const std::span<float> D(job.work.param.DERIV.data);
    const Params par{job, k, n};
    const Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
    auto& refl = job.work.refl;
    // g9 acts as twice the sine of the Bragg angle: lambda = d * g9 is Bragg's law, and half of g9
    // is the sine.
    const float g9 = job.globals.value[Pattern_Globals::Index(Global_Slot::TOF_2Theta, n)];
    const float d = refl.REFS(std::size_t(i - 1), 3, std::size_t(n - 1));
    const float sinth = 0.5f * g9;
    const PO_Value po = Preferred_Orientation(job, Kind::tof, k, n, h, M, q2, sinth);
    const float T = std::exp(-2.0f * par.V(Phase_Slot::Bover) * s2);
    const float lambda = d * g9;
    const auto& cyl = job.data.pattern[std::size_t(n - 1)].CYL_ABS_COEFS;
    const float t1 = par.V(Phase_Slot::TOF_Abs1), t2 = par.V(Phase_Slot::TOF_Abs2);
    float a = 1.0f, g1 = 0.0f, g2 = 0.0f;
    switch (p.Iabscor) {
        case 1: {
            const float mu = t1 * lambda + t2;
            // Below the limit the series 1 - mu + 2mu^2/3 replaces (1 - e)/(2mu), which would lose
            // its digits and divide by zero at mu = 0.
            if (mu <= 0.001f) {
                a = 1.0f - mu * (1.0f - 2.0f * mu / 3.0f);
                g2 = (4.0f * mu / 3.0f - 1.0f) / a;
            } else {
                const float e = std::exp(-2.0f * mu);
                a = (1.0f - e) / (2.0f * mu);
                g2 = (e / a - 1.0f) / mu;
            }
            g1 = lambda * g2;
            break;
        }
        case 2: {
            const float mu = t1 * lambda;
            a = Cylinder_Model2(cyl, mu);
            // This slope, like the one in case 4, is written out by hand and has to stay in step
            // with the cylinder function that gives a.
            g1 = -lambda * (cyl[0] + 2.0f * cyl[1] * mu);
            break;
        }
        case 3: a = std::exp(-t1 * lambda); g1 = -lambda; break;
        case 4: {
            const float mu = t1 * lambda;
            a = Cylinder_Model4(cyl, mu);
            if (mu < 3.0f) {
                g1 = -lambda * (cyl[2] + 2.0f * cyl[3] * mu + 3.0f * cyl[4] * mu * mu + 4.0f * cyl[5] * mu * mu * mu);
            } else {
                const float b = 1.0f + cyl[7] * (mu - 3.0f);
                const float da = -(cyl[6] - cyl[9]) * cyl[8] * cyl[7] * std::pow(b, -cyl[8] - 1.0f);
                g1 = a != 0.0f ? lambda * da / a : 0.0f;
            }
            break;
        }
        default: break;
    }
    // Extinction: Bragg and Laue parts mixed by sin^2 of the bank angle.
    float E = 1.0f, dlogE = 0.0f;
    const float ext = par.V(Phase_Slot::ExtTOF);
    // Without a positive coefficient E stays 1 and its derivative term 0.
    if (ext > 0.0f) {
        const float V = job.crystal.phase[std::size_t(k - 1)].Cell.volume;
        const float lv = V != 0.0f ? lambda / V : 0.0f;
        const float dx = refl.FF(std::size_t(i - 1), std::size_t(n - 1)) * lv * lv;
        const float x = ext * dx;
        const float EB = 1.0f / std::sqrt(1.0f + x), dEB = -0.5f * EB / (1.0f + x);
        float EL, dEL;
        // The Laue part uses a power series below x = 1 and an expansion in 1/x from there on.
        // Each dEL is the derivative of its own branch with respect to x, so a changed coefficient
        // needs its partner changed.
        if (x < 1.0f) {
            EL = 1.0f - x / 2.0f + x * x / 4.0f - 5.0f * x * x * x / 48.0f;
            dEL = -0.5f + x / 2.0f - 0.3125f * x * x;
        } else {
            const float c = std::sqrt(2.0f / (3.14159265f * x));
            const float P = 1.0f - 1.0f / (8.0f * x) - 3.0f / (128.0f * x * x) - 15.0f / (1024.0f * x * x * x);
            const float dP = 1.0f / (8.0f * x * x) + 6.0f / (128.0f * x * x * x) + 45.0f / (1024.0f * x * x * x * x);
            EL = c * P;
            dEL = c * (dP - 0.5f * P / x);
        }
        const float sb = 0.25f * g9 * g9;
        E = EB * sb + EL * (1.0f - sb);
        // x = ext * dx, so the derivative with respect to ext is dx times the one with respect to
        // x; dividing by E makes it logarithmic, like g1 and g2.
        dlogE = E != 0.0f ? dx * (sb * dEB + (1.0f - sb) * dEL) / E : 0.0f;
    }
    const float corr = a * po.t * T * E;
    refl.CORR(std::size_t(i - 1), std::size_t(n - 1)) = corr;
    product *= corr;
    if (!Want_Derivatives(job, derivatives)) return;
    const float I = product;
    Common_Derivatives(job, D, Kind::tof, k, n, corr, s2, I, po);
    Add(D, par.N(Phase_Slot::TOF_Abs1), g1 * I);
    Add(D, par.N(Phase_Slot::TOF_Abs2), g2 * I);
    Add(D, par.N(Phase_Slot::ExtTOF), dlogE * I);
}

void PREF_ORIENT_EDX(Job_State& job, int n, int i, int k, float q2, float s2, const Hkl3& h, const Metric3& M,
                     float& product, int derivatives) {
    const std::span<float> D(job.work.param.DERIV.data);
    const Params par{job, k, n};
    // The sine can be passed as 0 because only model 3 uses it, and that model stops the run for
    // this kind.
    const PO_Value po = Preferred_Orientation(job, Kind::edx, k, n, h, M, q2, 0.0f);
    const float corr = std::exp(-2.0f * par.V(Phase_Slot::Bover) * s2) * po.t;
    job.work.refl.CORR(std::size_t(i - 1), std::size_t(n - 1)) = corr;
    product *= corr;
    if (!Want_Derivatives(job, derivatives)) return;
    Common_Derivatives(job, D, Kind::edx, k, n, corr, s2, product, po);
}

}  // namespace Korvel
