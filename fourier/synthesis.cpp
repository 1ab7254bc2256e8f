// The Fourier synthesis: one coefficient per reflection by the kind of map,
// spread over the equivalent reflections of the group and their Friedel
// mates, transformed and scaled into the density by the library synthesis.
//
// rho(x) = scale (F000/V + (1/V) sum over all h of F(h) exp(-2 pi i h.x)),
// with F(hR) = F(h) exp(-2 pi i h.t), the convention in which F(h) sums
// exp(+2 pi i h.x) over the atoms: peaks fall on the atoms.
#include <complex>
#include <exception>
#include <vector>

#include "fourier/fourier_job.hpp"
#include "maps/maps_calculations.hpp"
#include "math/degrees.hpp"

namespace Fourier {

using Complex = std::complex<float>;

void Calc_Fourier_Map(Fourier_Job_Type& job) {
    const int nx = job.ngrid[0], ny = job.ngrid[1], nz = job.ngrid[2];
    job.nref_used = 0;
    job.limits = {{{0.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 1.0f}}};
    job.steps = {1.0f / float(nx), 1.0f / float(ny), 1.0f / float(nz)};

    // The coefficients by kind (AA in Aux2, BB in Aux3).
    for (auto& r : job.refl) {
        const float c = LTCX_Math_General::Cosd_sp(r.Phase), s = LTCX_Math_General::Sind_sp(r.Phase);
        const float w = r.Aux1;
        switch (job.kind) {
        case 1: r.Aux2 = w * r.Fobs * c; r.Aux3 = w * r.Fobs * s; break;
        case 2: r.Aux2 = w * r.Fc * c; r.Aux3 = w * r.Fc * s; break;
        case 3: r.Aux2 = (r.Fobs - r.Fc) * c; r.Aux3 = (r.Fobs - r.Fc) * s; break;
        case 4: r.Aux2 = r.Fobs * r.Fobs; r.Aux3 = 0.0f; break;
        case 5: r.Aux2 = r.Fc * r.Fc; r.Aux3 = 0.0f; break;
        default: r.Aux2 = r.A; r.Aux3 = r.B; break;
        }
    }

    const std::size_t npoints = std::size_t(nx) * std::size_t(ny) * std::size_t(nz);
    try {
        job.rho.assign(npoints, 0.0f);
    } catch (const std::exception&) {
        job.rho.clear();
        return Step_Error(job, "Allocating memory for RHO array");
    }
    // The reflections used and their coefficients c = (AA + i BB)/V.
    const float volume = job.cell.volume;
    std::vector<LTCX_Maps_Calculations::Fourier_Coefficient> used;
    used.reserve(job.refl.size());
    float F0 = 0.0f;
    for (const auto& r : job.refl) {
        if (r.SinTh_Lda < job.smin || r.SinTh_Lda > job.smax) continue;
        if (r.Fobs < job.sigma_factor * r.SFobs) continue;
        ++job.nref_used;
        F0 = job.f000 / volume;
        used.push_back({r.H, Complex(r.Aux2 / volume, r.Aux3 / volume)});
    }
    // The Patterson coefficients |F|^2 are the same at every h R: no shift.
    const bool shifted = job.kind != 4 && job.kind != 5;
    // The grid sides are powers of two (the grid choice makes them so): the
    // synthesis fails only for want of memory.
    if (!LTCX_Maps_Calculations::Fourier_Synthesis(used, job.spg, shifted, job.ngrid, F0, job.scale, job.rho))
        return Step_Error(job, "Allocating memory for Re[RHO]");

    if (!LTCX_Maps_Calculations::Map_Statistics(job.rho, job.ngrid, job.rho_max, job.rho_min, job.rho_mean,
                                                 job.rho_sigma))
        return Step_Error(job, LTCX_Text::Trimmed(LTCX_Maps_Calculations::ERR_Maps_Mess));
}

}  // namespace Fourier
