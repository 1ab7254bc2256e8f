// Prints the unbroadened X-ray powder spectrum (30 to 90 degrees by 0.01) of
// ABC stacking of one close-packed layer of one atom (fcc, a = 4 A), the
// atom's nine form-factor coefficients given as arguments, for the cctbx
// check in fcc_cctbx.py.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "probe_job.hpp"

int main(int argc, char** argv) {
    if (argc != 10) return 2;
    constexpr double Pi = Probe_Job::Pi;
    Probe_Job probe;
    Strativ::Strativ_Job& job = probe.job;
    Strativ::STACK_MODEL& m = job.model;
    m.rad_type = Strativ::X_Ray;
    m.lambda = 1.5406;
    m.cell_a = m.cell_b = 4.0 / std::sqrt(2.0), m.cell_c = 4.0 / std::sqrt(3.0), m.cell_gamma = 2 * Pi / 3;
    m.n_layers = m.n_unique_layers = 1;
    m.layer_equiv[0] = 1, m.layer_n_atoms[0] = 1;
    m.atom_occ[0][0] = 1.0;
    job.sfc.n_atom_types = 1;
    job.sfc.atom_type_index[0][0] = 1;
    for (int c = 0; c < 9; ++c) job.sfc.xray_sf_coeff[0][std::size_t(c)] = std::atof(argv[c + 1]);
    m.alpha_ij[0][0] = 1.0;
    m.R_ij[0][0] = {2.0 / 3, 1.0 / 3, 1.0};
    m.recursive = m.infinite_stack = true;
    m.point_group_no = 6;  // -3M
    job.calc.th2_min = 30.0 * Pi / 180, job.calc.th2_max = 90.0 * Pi / 180;
    job.calc.d_theta = 0.5 * 0.01 * Pi / 180;
    job.calc.n_points = 6001;
    bool ok = Strativ::GET_G(job);
    Strativ::SET_RECIP_METRIC(job);
    Strativ::INIT_TRANS_FACTORS(job);
    Strativ::OPTIMZ(job, "", ok);
    Strativ::PRESCALE_POSITIONS(job);
    if (!ok || !Strativ::GETSPC(job)) return 1;
    std::printf("30.0 0.01 6001\n");
    for (int i = 0; i < 6001; ++i) std::printf("%.17g\n", job.engine.raw_spectrum[std::size_t(i)]);
    return 0;
}
