// WRITE_MAG_FOURIER: the Fourier coefficients of the magnetic moments of a
// phase given in spherical form, as components along the cell axes.
#include <cmath>
#include <string>

#include "magnetic_output/magnetic_output.hpp"
#include "math/fixed_format.hpp"
#include "state/atom_tables.hpp"
#include "state/output_tables.hpp"
#include "state/phase_flags.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

namespace {

// Radians per degree, applied to the stored angles and also to their standard deviations.
constexpr double DEG = 0.017453292;

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

// Components along the unit vectors of the axes of the Cartesian vector v:
// L_l (Q v)_l.
std::array<double, 3> To_Axes(const LTCX_Crystal_Metrics::Cell_Type& cell, const std::array<double, 3>& v) {
    std::array<double, 3> r{};
    for (int l = 0; l < 3; ++l) {
        double s = 0;
        // Row l gives the fractional coordinate, and the axis length turns it into a component
        // along the unit vector. For a = b = 4 and gamma = 120, Cartesian y has fractions 0.1443
        // and 0.2887, hence components 0.5774 and 1.1547.
        for (int k = 0; k < 3; ++k) s += double(cell.Orth_Cr_cel[std::size_t(l)][std::size_t(k)]) * v[std::size_t(k)];
        r[std::size_t(l)] = double(cell.lengths[std::size_t(l)]) * s;
    }
    return r;
}

// Angles are in radians, theta from z and phi from x. u() leaves out m, so it is also the
// derivative of the vector by m.
struct Spherical {
    double m, phi, theta;
    std::array<double, 3> u() const {
        return {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
    }
};

}  // namespace

// Makes one pass over the atoms: each is listed first, and only then is it decided whether its
// real part enters the moment list. Phase and atom numbers count from 1, the tables behind them
// from 0.
void WRITE_MAG_FOURIER(Job_State& job, int pattern, int phase, int ioff) {
    (void)pattern;   // the phase's cell serves every pattern
    std::ostream& out = job.run.Out(7);
    const std::size_t ip = std::size_t(phase - 1);
    const auto& cell = job.crystal.phase[ip].Cell;
    const Atom_Tables& at = job.atoms;
    const int jbt = job.stfac.phase[ip].Jbt;
    const int nat = job.phase.phase[ip].Nat;
    Output_Tables& ot = job.output;
    out << "\n => Crystallographic components of Fourier Coefficients of Magnetic Moments\n\n";
    out << "    Atom        Rx        Ry        Rz        Ix        Iy        Iz    Phase(mod 2pi)\n\n";
    int n = 0;
    bool warned = false;
    // Parameter number 0 means not refined and gives a sigma of 0, as does a number beyond SVALX.
    // SVALX is indexed by the parameter number itself.
    auto sigma_of = [&](int A, int q) {
        const int P = at.number[Atom_Tables::Index(A, q)];
        const auto& sv = job.work.param.SVALX;
        return P > 0 && std::size_t(P) < sv.data.size() ? double(sv(std::size_t(P))) : 0.0;
    };
    for (int i = 1; i <= nat; ++i) {
        const int A = ioff + i;
        auto V = [&](int q) { return double(at.value[Atom_Tables::Index(A, q)]); };
        const Spherical re{V(6), V(7) * DEG, V(8) * DEG}, im{V(9), V(10) * DEG, V(11) * DEG};
        const auto ur = re.u(), ui = im.u();
        const auto R = To_Axes(cell, {re.m * ur[0], re.m * ur[1], re.m * ur[2]});
        const auto I = To_Axes(cell, {im.m * ui[0], im.m * ui[1], im.m * ui[2]});
        std::string line = "     " + at.Label[std::size_t(A - 1)];
        for (double v : {R[0], R[1], R[2], I[0], I[1], I[2], V(12)}) line += Fmt_F(v, 10, 4);
        out << line << '\n';
        const int nt = at.N_t[std::size_t(A - 1)];
        if (!(nt == 1 || (nt == 3 && (jbt == -1 || jbt == -10)))) continue;
        // The loop goes on after the list is full, because the remaining atoms must still be
        // listed.
        if (n >= Output_Tables::MAG_MOMENT_ENTRIES) {
            if (!warned)
                out << " => Warning: more than " << Output_Tables::MAG_MOMENT_ENTRIES << " magnetic atoms in phase"
                    << Fmt_I(phase, 3) << ": the moment list keeps the first " << Output_Tables::MAG_MOMENT_ENTRIES
                    << '\n';
            warned = true;
            continue;
        }
        // Standard deviations by propagation: per radian of each angle.
        const double sm = sigma_of(A, 6), sp = sigma_of(A, 7) * DEG, st = sigma_of(A, 8) * DEG;
        const double sT = std::sin(re.theta), cT = std::cos(re.theta), sP = std::sin(re.phi), cP = std::cos(re.phi);
        const auto dm = To_Axes(cell, ur);
        // Derivative by phi; the z component does not depend on phi. At theta = 0 it vanishes, so
        // an uncertain phi then adds nothing.
        const auto dp = To_Axes(cell, {-re.m * sT * sP, re.m * sT * cP, 0.0});
        const auto dt = To_Axes(cell, {re.m * cT * cP, re.m * cT * sP, -re.m * sT});
        auto& list = ot.MAG_MOMENT_LIST[ip][std::size_t(n)];
        auto& sig = ot.MAG_MOMENT_SIGMA[ip][std::size_t(n)];
        for (int l = 0; l < 3; ++l) {
            const std::size_t k = std::size_t(l);
            list[k] = float(R[k]);
            // The three contributions add in quadrature, without correlations between the
            // parameters. For m = 2 along a in an orthogonal cell, a sigma of 3 degrees in phi
            // gives 2 * 0.05236 = 0.105 along b.
            sig[k] = float(std::sqrt(std::pow(dm[k] * sm, 2) + std::pow(dp[k] * sp, 2) + std::pow(dt[k] * st, 2)));
        }
        ++n;
    }
    // Entries past n are not cleared and may hold values of an earlier call, so readers must go by
    // this count.
    ot.MAG_MOMENT_COUNT[ip] = n;
}

}  // namespace Korvel
