// The helix and basis-function moments of the structure writers.
#include "output/moment_models.hpp"

#include <algorithm>
#include <cstdlib>

#include "math/degrees.hpp"
#include "state/atom_tables.hpp"
#include "state/job_state.hpp"
#include "state/phase_flags.hpp"

namespace Korvel {

using LTCX_Math_General::Cosd_sp;
using LTCX_Math_General::Sind_sp;

void Helix_Moment(const Helix_Columns& h, const Mat3f& O, const Vec3f& s, Vec3f& R, Vec3f& I) {
    const float mr = h.mr, mi = h.mi, chi = h.chi, phi = h.phi, theta = h.theta;
    // et and ep are the unit vectors of growing theta and phi. Both are perpendicular to the helix
    // axis, so the moment turns in the plane normal to it.
    const Vec3f et{Cosd_sp(phi) * Cosd_sp(theta), Sind_sp(phi) * Cosd_sp(theta), -Sind_sp(theta)};
    const Vec3f ep{-Sind_sp(phi), Cosd_sp(phi), 0.0f};
    Vec3f u{}, w{};
    for (int c = 0; c < 3; ++c) {
        // chi turns both vectors within that plane and keeps them perpendicular. With chi, phi and
        // theta all 0, u is (mr, 0, 0) and w is (0, mi, 0).
        u[c] = mr * (Cosd_sp(chi) * et[c] + Sind_sp(chi) * ep[c]);
        w[c] = mi * (-Sind_sp(chi) * et[c] + Cosd_sp(chi) * ep[c]);
    }
    for (int i = 0; i < 3; ++i) {
        R[i] = s[i] * (O[i][0] * u[0] + O[i][1] * u[1] + O[i][2] * u[2]);
        I[i] = s[i] * (O[i][0] * w[0] + O[i][1] * w[1] + O[i][2] * w[2]);
    }
}

void Basis_Moment(const Job_State& job, int phase, int i, int op, Vec3f& R, Vec3f& I) {
    R = {};
    I = {};
    const auto& pe = job.phase.phase[std::size_t(phase - 1)];
    const auto& cr = job.crystal.phase[std::size_t(phase - 1)];
    const int nreps = std::max(std::abs(pe.MagMat), 1);
    // A Mag outside 1..nreps falls to the nearest representation, so the index below stays inside
    // its operator's block.
    const int rep = std::clamp(job.atoms.Mag[std::size_t(i - 1)], 1, nreps) - 1;
    // An atom holds nine coefficients: functions beyond the ninth add nothing.
    const int nbas = std::min(pe.N_Bas, 9);
    const bool imaginary_parts = cr.Basis_Imag.size() == cr.Basis_Real.size();
    for (int l = 1; l <= nbas; ++l) {
        // Operators run slowest, then representations, then functions. The stride is the full
        // N_Bas, not the capped nbas: with 2 representations and 3 functions, operator 2,
        // representation 1, function 1 is element 6.
        const std::size_t k = (std::size_t(op - 1) * std::size_t(nreps) + std::size_t(rep)) *
                                  std::size_t(std::max(pe.N_Bas, 1)) + std::size_t(l - 1);
        if (k >= cr.Basis_Real.size()) break;
        // Column 12 is skipped: function 6 reads column 11 and function 7 reads column 13.
        const float cl = job.atoms.value[Atom_Tables::Index(i, l <= 6 ? 5 + l : 6 + l)];
        const bool imaginary = pe.Real_Imag_Ind[std::size_t(l - 1)] == 1;
        const auto& br = cr.Basis_Real[k];
        const LTCX_Math::Vec3<float> bi = imaginary_parts ? cr.Basis_Imag[k] : LTCX_Math::Vec3<float>{};
        // An imaginary coefficient multiplies BASR + i BASI by i.
        for (int c = 0; c < 3; ++c) {
            R[c] += imaginary ? -cl * bi[c] : cl * br[c];
            I[c] += imaginary ? cl * br[c] : cl * bi[c];
        }
    }
}

}  // namespace Korvel
