// The extinction correction of one integrated-intensity reflection: the
// factor CORR and, for the refined extinction parameters, FF times the
// derivative of CORR divided by CORR, so that the callers' product with CORR
// is the derivative of FF x CORR.
#include <cmath>
#include <cstdlib>

#include "data/data.hpp"
#include "math/fixed_format.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;

void Set_Extinction_Warning(Job_State& job, const Hkl3& H) {
    job.run.EXTINCTION_WARNING_TEXT = " ----> WARNING!: Extinction correction fixed to 1.0 for reflection: " +
                                      Fmt_F(H[0], 8, 2) + Fmt_F(H[1], 8, 2) + Fmt_F(H[2], 8, 2) +
                                      "  Check cell parameters !!!";
    job.run.EXTINCTION_WARNING = true;
}

bool EXTINCTION_CORRECTION(Job_State& job, int n, int i, int k, const Hkl3& H, float s2, float lambda, bool serial,
                           std::span<float> deriv_span, bool through_ff) {
    const std::size_t row = std::size_t(i - 1), col = std::size_t(n - 1);
    Reflection_Arrays& r = job.work.refl;
    const Phase_Entry& ph = job.phase.phase[std::size_t(k - 1)];
    const Phase_Pattern_Entry& pp = job.phase.In_Pattern(k, n);
    const int model = job.crystal.phase[std::size_t(k - 1)].Ext_Model;
    float& corr = r.CORR(row, col);
    auto value = [&](int j) -> float& {
        return job.phase_params.value[Phase_Params::Index(k, Phase_Slot::Ext(j), n)];
    };
    auto number = [&](int j) {
        return job.phase_params.number[Phase_Params::Index(k, Phase_Slot::Ext(j), n)];
    };
    auto deriv = [&](int j, float d) {
        const int m = number(j);
        if (m <= 0) return;
        if (deriv_span.empty()) job.work.param.DERIV(std::size_t(m - 1)) = d;
        else if (std::size_t(m) <= deriv_span.size()) deriv_span[std::size_t(m - 1)] = d;
    };
    // The derivatives of FF in the span times d(FF y)/dFF / y, before the
    // extinction parameters' own are put in.
    auto through = [&](float ratio) {
        if (through_ff && ratio != 1.0f)
            for (float& v : deriv_span) v *= ratio;
    };

    // 1. Base value.
    float b = 1.0f;
    if (ph.Nvk_Sign == "Y" && ph.Eff_Moment && r.IHKL(row, col) != 0) b = float(ph.Nvk);
    if (pp.Jtyp == -1 && r.REFS(row, 5, col) > 0.0f) b *= r.REFS(row, 5, col);
    // 2, 3. The origin, and cluster intensities that carry their own factor.
    if (std::fabs(H[0]) + std::fabs(H[1]) + std::fabs(H[2]) <= 1.0e-5f) {
        corr = b;
        return false;
    }
    if (std::abs(job.int_data.At(n, k).iPow) > 1) {
        corr = r.REFS(row, 0, col);
        return false;
    }
    const float FF = r.FF(row, col);
    const float sinth = lambda * std::sqrt(s2);
    auto beyond = [&] {
        corr = b;
        if (serial) Set_Extinction_Warning(job, H);
        return true;
    };
    if (model < 1 || model > 4) {
        corr = b;
        return false;
    }
    if (std::fabs(sinth) > 1.0f) return beyond();
    const float costh = std::sqrt(std::max(0.0f, 1.0f - sinth * sinth));
    const float sin2th = 2.0f * sinth * costh;

    if (model == 1) {
        const float q = 0.001f * lambda * lambda * lambda * FF / sin2th;
        float ext = value(1);
        if (ext < 0.0f) {
            ext = 1.0e-5f;
            // Reset in the table by the serial callers only: a parallel
            // caller's threads would race on the one value.
            if (serial) value(1) = ext;
        }
        const float y = 1.0f / std::sqrt(1.0f + ext * q);
        corr = b * y;
        through(1.0f - 0.5f * ext * q * y * y);
        deriv(1, FF * (-0.5f * q * y * y * y) / y);
        return false;
    }
    if (model == 2 || model == 3) {
        const float p = pp.Jtyp == -1 ? (lambda / sinth) * (lambda / sinth) : lambda / sin2th;
        const float g = value(2);
        float y = 1.0f, dr = 0.0f, dg = 0.0f, dq = 0.0f;
        if (g == 0.0f) {
            // The limit g -> 0 is a crystal without extinction.
            if (serial && !job.run.EXTINCTION_WARNING) {
                job.run.EXTINCTION_WARNING_TEXT = " ----> WARNING!: Extinction parameter g is zero for phase " +
                                                  std::to_string(k) + ": no extinction correction";
                job.run.EXTINCTION_WARNING = true;
            }
        } else {
            const std::array<float, 4> record{r.REFS(row, 0, col), p, r.REFS(row, 1, col), r.REFS(row, 2, col)};
            EXTINCTION_FACTOR(FF, record, value(1), g, model - 1, y, &dr, &dg, &dq);
        }
        corr = b * y;
        through(1.0f + FF * dq / y);
        deriv(1, FF * dr / y);
        if (g != 0.0f) deriv(2, FF * dg / y);
        return false;
    }
    // Model 4.
    const float eps = pp.Jtyp == 0 || pp.Jtyp == 2 ? 1.0e-6f : 1.0e-3f;
    const float t = eps * lambda * lambda * lambda * FF / (4.0f * s2 * sin2th);
    const float c[6] = {H[0] * H[0], H[1] * H[1], H[2] * H[2], H[0] * H[1], H[0] * H[2], H[1] * H[2]};
    float Q = 0.0f;
    for (int j = 0; j < 6; ++j) Q += value(j + 1) * c[j];
    const float y = 1.0f / std::sqrt(1.0f + Q * t);
    corr = b * y;
    through(1.0f - 0.5f * Q * t * y * y);
    for (int j = 0; j < 6; ++j) deriv(j + 1, FF * c[j] * (-0.5f * t * y * y));
    return false;
}

}  // namespace Korvel
