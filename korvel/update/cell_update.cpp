// The propagation vectors and the direct cell of a phase after a cycle: the
// vectors by the slot rule, the cell from the refined reciprocal form with
// right and hexagonal angles made exact, its volume and variance for the
// weight fractions, and the phase's cell record rebuilt.
#include <cmath>
#include <string>

#include "crystal/cell.hpp"
#include "cycle/cell_covariance.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "setup/phase_setup.hpp"
#include "state/code_numbering.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/output_tables.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"
#include "update/update.hpp"

namespace Korvel {

using LTCX_Format::Fmt_I;

namespace {

// det G*, G* = [[A, F/2, E/2], [F/2, B, D/2], [E/2, D/2, C]].
double Metric_Determinant(const std::array<double, 6>& g) {
    const double A = g[0], B = g[1], C = g[2], D = g[3], E = g[4], F = g[5];
    return A * B * C + 0.25 * D * E * F - 0.25 * (A * D * D + B * E * E + C * F * F);
}

}  // namespace

std::array<double, 6> Cell_Volume_Log_Gradient(const std::array<double, 6>& g) {
    // V = det^(-1/2), so d ln V = -d det / (2 det).
    const double A = g[0], B = g[1], C = g[2], D = g[3], E = g[4], F = g[5];
    const double det = Metric_Determinant(g);
    if (!(det > 0.0)) return {};
    return {-0.5 * (B * C - 0.25 * D * D) / det,       -0.5 * (A * C - 0.25 * E * E) / det,
            -0.5 * (A * B - 0.25 * F * F) / det,       -0.5 * (0.25 * E * F - 0.5 * A * D) / det,
            -0.5 * (0.25 * D * F - 0.5 * B * E) / det, -0.5 * (0.25 * D * E - 0.5 * C * F) / det};
}

double Cell_Volume_Variance(const std::array<double, 6>& g, const std::array<double, 36>& cov) {
    const double det = Metric_Determinant(g);
    if (!(det > 0.0)) return 0.0;
    const std::array<double, 6> d = Cell_Volume_Log_Gradient(g);
    double var = 0.0;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) var += d[std::size_t(i)] * d[std::size_t(j)] * cov[std::size_t(i + 6 * j)];
    return std::max(var / det, 0.0);   // V^2 = 1 / det
}

void Snap_Cell_Angles(std::array<float, 6>& cell) {
    for (std::size_t i = 3; i < 6; ++i) {
        float& a = cell[i];
        if (std::fabs(a - 90.0f) < 2.0e-5f) a = 90.0f;
        if (std::fabs(a - 120.0f) < 2.0e-5f) a = 120.0f;
    }
}

void UPDATE_PROPAGATION_VECTORS(Job_State& job, Update_Cycle& uc, Profile_Slots& ps, int p) {
    const int nvk = std::min(job.phase.phase[std::size_t(p - 1)].Nvk, Max_Listed_Kvec);
    auto& kv = job.crystal.phase[std::size_t(p - 1)].Kvec;
    const auto& codes = job.codes.Kvec[std::size_t(p - 1)];
    for (int j = 1; j <= nvk; ++j) {
        auto& sig = ps.vector_sigma[std::size_t(j - 1)];
        auto& sh = ps.vector_shift[std::size_t(j - 1)];
        sig = sh = {};
        if (std::size_t(j) > kv.size() || std::size_t(j) > codes.number.size() ||
            std::size_t(j) > codes.code.size())
            continue;
        for (int c = 0; c < 3; ++c) {
            // The multiplier enters the deviation as in every other slot.
            const Slot_Change ch = Update_Slot(job, uc, kv[std::size_t(j - 1)][std::size_t(c)],
                                               codes.number[std::size_t(j - 1)][std::size_t(c)],
                                               codes.code[std::size_t(j - 1)][std::size_t(c)], job.kvc.R_pr);
            sig[std::size_t(c)] = ch.sigma;
            sh[std::size_t(c)] = ch.shift;
        }
    }
}

void UPDATE_CELL(Job_State& job, Update_Cycle& uc, Profile_Slots& ps, int n, int p) {
    std::array<float, 36> V{};
    std::array<float, 6> cell{};
    CELL_COVARIANCE(job, n, V, cell, p);
    Snap_Cell_Angles(cell);
    auto& stored = job.profile.In_Pattern(p, n).Cell;
    for (int i = 0; i < 6; ++i) {
        ps.cell_shift[std::size_t(i)] = cell[std::size_t(i)] - stored[std::size_t(i)];
        ps.cell_sigma[std::size_t(i)] = V[std::size_t(i + 6 * i)];
        ps.shift[std::size_t(5 + i)] = ps.cell_shift[std::size_t(i)];
    }
    stored = cell;

    const int laue = job.phase.phase[std::size_t(p - 1)].Laue;
    const bool hexagonal = laue >= 8 && laue <= 12;
    auto& pa = job.work.param;
    for (int i = 0; i < 6; ++i) {
        if (hexagonal && i != 0 && i != 2) continue;
        const int num = job.phase_params.number[Phase_Params::Index(p, Phase_Slot::Cell_A + i, n)];
        if (num <= 0 || std::size_t(num) >= pa.VALX.size()) continue;
        pa.VALX(std::size_t(num)) = cell[std::size_t(i)];
        pa.SVALX(std::size_t(num)) = ps.cell_sigma[std::size_t(i)];
    }

    // The variance follows the whole covariance of the reciprocal form, so
    // angles and correlations count.
    std::array<double, 6> g{};
    std::array<double, 36> cov{};
    Metric_Covariance(job, n, p, g, cov);
    const std::size_t t = Output_Tables::Index(p, n);
    job.output.VOL[t] = float(Cell_Volume(stored));
    job.output.VAR_VOL[t] = float(Cell_Volume_Variance(g, cov));

    using LTCX_Crystal_Metrics::Cell_Type;
    const LTCX_Math::Vec3<float> lengths{cell[0], cell[1], cell[2]}, angles{cell[3], cell[4], cell[5]};
    const LTCX_Math::Vec3<float> ls{ps.cell_sigma[0], ps.cell_sigma[1], ps.cell_sigma[2]};
    const LTCX_Math::Vec3<float> as =
        hexagonal ? LTCX_Math::Vec3<float>{}
                  : LTCX_Math::Vec3<float>{ps.cell_sigma[3], ps.cell_sigma[4], ps.cell_sigma[5]};
    Cell_Type rebuilt = job.crystal.phase[std::size_t(p - 1)].Cell;
    // A reciprocal form that is not positive definite describes no lattice,
    // whatever lengths and angles it gives.
    const bool lattice = Metric_Determinant(g) > 0.0;
    if (!lattice || !LTCX_Crystal_Metrics::Set_Crystal_Cell(lengths, angles, rebuilt, 'A', &ls, &as)) {
        // Carrying on with the old cell would mix two geometries in the next cycle.
        const std::string why(lattice ? LTCX_Text::Trimmed(LTCX_Crystal_Metrics::ERR_Crys_Mess)
                                      : std::string_view(" the reciprocal metric is not positive definite"));
        STOP_WARNING(job,
                     " => The refined cell of phase" + Fmt_I(p, 3) + " in cycle" + Fmt_I(uc.cycle, 4) +
                         " is impossible:" + why,
                     true);
        return;
    }
    job.crystal.phase[std::size_t(p - 1)].Cell = rebuilt;
    auto& sp = job.setup.phase[std::size_t(p - 1)];
    sp.Cr_Orth = rebuilt.Cr_Orth_cel;
    sp.Orth_Cr = rebuilt.Orth_Cr_cel;
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) sp.Orth_Cr_T[i][j] = rebuilt.Orth_Cr_cel[j][i];
}

}  // namespace Korvel
