// CELL_COVARIANCE. The propagation works in double precision: the squared
// cosine of a nearly right angle is a small difference of large products.
#include "cycle/cell_covariance.hpp"

#include <algorithm>
#include <cmath>

#include "crystal/cell.hpp"
#include "state/job_state.hpp"
#include "state/profile_tables.hpp"
#include "state/phase_params.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

namespace {

constexpr double Deg = 180.0 / 3.1415927;

// g^T V g over the six coefficients.
double Quadratic(const std::array<double, 6>& g, const std::array<double, 36>& V) {
    double s = 0.0;
    for (int i = 0; i < 6; ++i) {
        s += g[std::size_t(i)] * g[std::size_t(i)] * V[std::size_t(i + 6 * i)];
        for (int j = i + 1; j < 6; ++j) s += 2.0 * g[std::size_t(i)] * g[std::size_t(j)] * V[std::size_t(i + 6 * j)];
    }
    return s;
}

}  // namespace

void Cell_From_Metric(const std::array<double, 6>& g, const std::array<double, 36>& cov, std::array<float, 36>& V,
                      std::array<float, 6>& cell) {
    // The roles (P, Q, R, S, T, U) of the coefficients for a, b and c.
    static constexpr int role[3][6] = {{0, 1, 2, 3, 4, 5}, {1, 2, 0, 4, 5, 3}, {2, 0, 1, 5, 3, 4}};
    std::array<double, 6> sigma{};
    for (int ax = 0; ax < 3; ++ax) {
        const int* r = role[ax];
        const double P = g[std::size_t(r[0])], Q = g[std::size_t(r[1])], R = g[std::size_t(r[2])];
        const double S = g[std::size_t(r[3])], T = g[std::size_t(r[4])], U = g[std::size_t(r[5])];
        const double M = 4.0 * Q * R - S * S;
        const double D = 4.0 * P * Q * R + S * T * U - P * S * S - Q * T * T - R * U * U;
        const double len = std::sqrt(std::fabs(M / D));
        cell[std::size_t(ax)] = float(len);
        // Gradient of a^2 = M/D, placed by role.
        const double D2 = D * D;
        std::array<double, 6> gl{};
        gl[std::size_t(r[0])] = -(M / D) * (M / D);
        gl[std::size_t(r[1])] = (4.0 * R * D - M * (4.0 * P * R - T * T)) / D2;
        gl[std::size_t(r[2])] = (4.0 * Q * D - M * (4.0 * P * Q - U * U)) / D2;
        gl[std::size_t(r[3])] = -(2.0 * S * D + M * (T * U - 2.0 * P * S)) / D2;
        gl[std::size_t(r[4])] = M * (2.0 * Q * T - S * U) / D2;
        gl[std::size_t(r[5])] = M * (2.0 * R * U - S * T) / D2;
        sigma[std::size_t(ax)] = len > 0.0 ? std::sqrt(std::max(0.0, Quadratic(gl, cov))) / (2.0 * len) : 0.0;

        // The angle opposite the axis: c^2 = N^2 / (Pi1 Pi2).
        const double N = T * U - 2.0 * P * S;
        const double Pi1 = 4.0 * P * Q - U * U, Pi2 = 4.0 * P * R - T * T, Pi = Pi1 * Pi2;
        const double c2 = Pi != 0.0 ? N * N / Pi : 0.0;
        double angle = 90.0, sa = 0.0;
        if (std::fabs(c2) > 1.0e-10) {
            const double dN[6] = {-2.0 * S, 0.0, 0.0, -2.0 * P, U, T};
            const double dPi[6] = {4.0 * Q * Pi2 + 4.0 * R * Pi1, 4.0 * P * Pi2, 4.0 * P * Pi1, 0.0,
                                   -2.0 * T * Pi1, -2.0 * U * Pi2};
            std::array<double, 6> gc{};
            for (int j = 0; j < 6; ++j) gc[std::size_t(r[j])] = (2.0 * N * dN[j] * Pi - N * N * dPi[j]) / (Pi * Pi);
            angle = std::atan(std::sqrt(std::fabs(1.0 - c2) / c2)) * Deg;
            sa = std::sqrt(std::max(0.0, Quadratic(gc, cov))) / (2.0 * std::sqrt(std::fabs(c2 * (1.0 - c2)))) * Deg;
        }
        if (N < 0.0) angle = 180.0 - angle;
        // An unrefined mixed coefficient leaves the angle without a deviation.
        if (std::fabs(cov[std::size_t(r[3] + 6 * r[3])]) <= 1.0e-30) sa = 0.0;
        cell[std::size_t(3 + ax)] = float(angle);
        sigma[std::size_t(3 + ax)] = sa;
    }
    if (std::fabs(double(cell[0]) - double(cell[1])) < 1.0e-9) sigma[0] = sigma[1];
    for (int i = 0; i < 36; ++i) V[std::size_t(i)] = float(cov[std::size_t(i)]);
    for (int i = 0; i < 6; ++i) V[std::size_t(i + 6 * i)] = float(sigma[std::size_t(i)]);
}

void Metric_Covariance(const Job_State& job, int p, int k, std::array<double, 6>& g, std::array<double, 36>& cov) {
    std::array<double, 6> m{};
    std::array<int, 6> num{};
    for (int i = 0; i < 6; ++i) {
        const std::size_t s = Phase_Params::Index(k, Phase_Slot::Cell_A + i, p);
        g[std::size_t(i)] = job.phase_params.value[s];
        num[std::size_t(i)] = job.phase_params.number[s];
        m[std::size_t(i)] = job.phase_params.code[s];
    }
    for (int i = 0; i < 6; ++i)
        for (int j = i; j < 6; ++j)
            cov[std::size_t(i + 6 * j)] = cov[std::size_t(j + 6 * i)] =
                m[std::size_t(i)] * m[std::size_t(j)] * Parameter_Covariance(job, num[std::size_t(i)], num[std::size_t(j)]);
}

double Parameter_Covariance(const Job_State& job, int a, int b) {
    const auto& rjac = job.work.lsq.RJAC;
    if (a <= 0 || b <= 0 || std::size_t(a) > rjac.extent[0] || std::size_t(b) > rjac.extent[0]) return 0.0;
    // The inverse is symmetric; its upper triangle is the one kept.
    return double(rjac(std::size_t(std::min(a, b) - 1), std::size_t(std::max(a, b) - 1)));
}

bool Gives_Metric(const std::array<float, 6>& cell, const std::array<double, 6>& g) {
    LTCX_Crystal_Metrics::Cell_Type c;
    if (!LTCX_Crystal_Metrics::Set_Crystal_Cell({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, c, 'A')) {
        LTCX_Crystal_Metrics::Init_Err_Crys();
        return false;
    }
    // As the control file's reader forms the coefficients.
    const float made[6] = {c.GR[0][0], c.GR[1][1], c.GR[2][2], 2.0f * c.GR[1][2], 2.0f * c.GR[0][2], 2.0f * c.GR[0][1]};
    for (int i = 0; i < 6; ++i)
        if (made[i] != float(g[std::size_t(i)])) return false;
    return true;
}

void CELL_COVARIANCE(const Job_State& job, int p, std::array<float, 36>& V, std::array<float, 6>& cell, int k) {
    std::array<double, 6> g{};
    std::array<double, 36> cov{};
    Metric_Covariance(job, p, k, g, cov);
    Cell_From_Metric(g, cov, V, cell);
    // The way back gives the cell held where that cell gives the very
    // coefficients again: rounded the other way, a cell that did not move
    // (fixed, or converged) would move by a float step every run
    // (5.980700, 5.9807005, ...), and no control file written, read and
    // written would be the same.
    const auto& held = job.profile.In_Pattern(k, p).Cell;
    if (Gives_Metric(held, g)) cell = held;
}

}  // namespace Korvel
