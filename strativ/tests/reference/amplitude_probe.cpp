// Prints, for a three-layer model at a few points, the transition matrix T,
// the form factors F and the amplitudes of GET_S (infinite stack) and
// GET_S2 (l_cnt layers), for the numpy check in amplitudes_numpy.py.
#include <cmath>
#include <cstdio>
#include <sstream>

#include "probe_job.hpp"

// Fills a three-layer neutron model by hand, prepares it once, then evaluates each point in turn
// in the shared work area w and prints one line for it. The matrix T passes through
// w.trans_matrix, while F, S and S2 are local. A line holds 18 complex values, 36 numbers: nine of
// T row by row, then three each of F, S and S2. A failed preparation or amplitude call ends the
// program with status 1.
int main() {
    constexpr double Pi = Probe_Job::Pi;
    Probe_Job probe;
    Strativ::Strativ_Job& job = probe.job;
    Strativ::STACK_MODEL& m = job.model;
    m.rad_type = Strativ::Neutron;
    m.lambda = 1.5406;
    m.cell_a = 3.1, m.cell_b = 3.3, m.cell_c = 6.0, m.cell_gamma = 100.0 * Pi / 180;
    const int n = 3;
    m.n_layers = n, m.n_unique_layers = n;
    job.sfc.n_atom_types = n;
    for (int u = 0; u < n; ++u) {
        // Layer and atom type numbers count from 1 while the arrays count from 0, hence u + 1.
        m.layer_equiv[std::size_t(u)] = u + 1;
        m.layer_n_atoms[std::size_t(u)] = 2;
        for (int a = 0; a < 2; ++a) {
            m.atom_pos[std::size_t(u)][std::size_t(a)] = {0.2 * a + 0.1 * u, 0.3 * a, 0.15 * a};
            m.atom_occ[std::size_t(u)][std::size_t(a)] = 1.0;
            job.sfc.atom_type_index[std::size_t(u)][std::size_t(a)] = u + 1;
        }
        job.sfc.neutron_sf[std::size_t(u)] = 0.5 + 0.3 * u;
    }
    // Row i holds the probabilities of leaving layer i, so each row sums to 1; the matrix is not
    // symmetric, so swapping i and j would change the output.
    const double P[3][3] = {{0.5, 0.3, 0.2}, {0.1, 0.6, 0.3}, {0.4, 0.4, 0.2}};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            m.alpha_ij[std::size_t(i)][std::size_t(j)] = P[i][j];
            m.R_ij[std::size_t(i)][std::size_t(j)] = {0.1 * j - 0.05 * i, 0.2 * i, 0.9 + 0.1 * j};
            m.C11[std::size_t(i)][std::size_t(j)] = 0.01 * (i + 1);
            m.C22[std::size_t(i)][std::size_t(j)] = 0.02;
            m.C33[std::size_t(i)][std::size_t(j)] = 0.005 * (j + 1);
        }
    m.recursive = true;
    m.l_cnt = 37;
    Strativ::GET_G(job);
    Strativ::SET_RECIP_METRIC(job);
    Strativ::INIT_TRANS_FACTORS(job);
    if (!Strativ::Prepare_Model(job)) return 1;
    Strativ::PRESCALE_POSITIONS(job);
    Strativ::Point_Work& w = *job.engine.work;
    w.out = &probe.console;
    auto put = [](const Strativ::Complex& z) { std::printf(" %.17g %.17g", z.real(), z.imag()); };
    const int pts[3][2] = {{0, 0}, {1, -1}, {2, 1}};
    const double ls[3] = {0.37, 1.21, 2.9};
    std::printf("%d %d\n", n, int(m.l_cnt + 1.0f));
    for (int p = 0; p < 3; ++p) {
        const int h = pts[p][0], k = pts[p][1];
        const double l = ls[p];
        Strativ::INPLANE_ATOM_PHASES(job, w, h, k);
        Strativ::INPLANE_TRANS_MATRIX(job, w, h, k);
        const double q2 = h * h * m.recip_a2 + k * k * m.recip_b2 + l * l * m.recip_c2 + h * k * m.recip_ab_cos;
        Strativ::Complex_Vector F{}, S{}, S2{};
        Strativ::LAYER_FORM_FACTORS(job, w, F, q2, l);
        Strativ::BUILD_TRANS_MATRIX(job, w, h, k, l);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) put(w.trans_matrix[std::size_t(i)][std::size_t(j)]);
        // S goes into GET_S holding -F and comes back holding the amplitudes.
        for (int i = 0; i < n; ++i) put(F[std::size_t(i)]), S[std::size_t(i)] = -F[std::size_t(i)];
        if (!Strativ::GET_S(job, w, F, S, h, k, l)) return 1;
        for (int i = 0; i < n; ++i) put(S[std::size_t(i)]);
        // T is built again from the same h, k and l, so GET_S2 does not depend on what GET_S left
        // in w.trans_matrix.
        Strativ::BUILD_TRANS_MATRIX(job, w, h, k, l);
        if (!Strativ::GET_S2(job, w, F, S2, h, k, l)) return 1;
        for (int i = 0; i < n; ++i) put(S2[std::size_t(i)]);
        std::printf("\n");
    }
    return 0;
}
