// Existence probabilities of the layer types: the stationary vector of the
// stacking's Markov chain, by a Crout decomposition of its balance equations
// with the normalisation in the last row.
#include <cmath>
#include <ostream>

#include "strativ/engine/engine.hpp"

namespace Strativ {

// Finds the stationary probabilities of the layer types by solving a small linear system. GET_G
// sets up the balance equations, LUDCMP factors the matrix in place with row interchanges, and
// LUBKSB turns the right-hand side into the solution. The pivot list ties the last two together:
// LUBKSB must replay the same interchanges in the same order. Rows lie lda apart, so an n x n
// system can sit in a wider table.
bool LUDCMP(std::span<double> a, int lda, int n, std::span<int> pivot, std::span<double> scale,
            std::ostream& out) {
    if (n > 100) {
        out << " Matrix too large for LUDCMP\n";
        return false;
    }
    auto A = [&](int i, int j) -> double& { return a[std::size_t(i * lda + j)]; };
    for (int i = 0; i < n; ++i) {
        double big = 0.0;
        for (int j = 0; j < n; ++j) big = std::max(big, std::fabs(A(i, j)));
        // A zero row keeps a zero scale: its pivot candidates are 0 anyway.
        scale[std::size_t(i)] = big != 0.0 ? 1.0 / big : 0.0;
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < j; ++i) {
            double sum = A(i, j);
            for (int k = 0; k < i; ++k) sum -= A(i, k) * A(k, j);
            A(i, j) = sum;
        }
        double big = 0.0;
        int imax = j;
        bool any = false;
        for (int i = j; i < n; ++i) {
            double sum = A(i, j);
            for (int k = 0; k < j; ++k) sum -= A(i, k) * A(k, j);
            A(i, j) = sum;
            const double candidate = scale[std::size_t(i)] * std::fabs(sum);
            // The first candidate is taken unconditionally, so imax is a valid row whatever the
            // values; on a tie the later row wins.
            if (!any || candidate >= big) big = candidate, imax = i, any = true;
        }
        if (imax != j) {
            for (int k = 0; k < n; ++k) std::swap(A(imax, k), A(j, k));
            // Only the displaced row needs its scale again, since later columns look at rows below
            // j.
            scale[std::size_t(imax)] = scale[std::size_t(j)];
        }
        pivot[std::size_t(j)] = imax;
        // Keeps the divisions by the pivot here and in LUBKSB from dividing by zero.
        if (A(j, j) == 0.0) A(j, j) = 1.0e-20;
        if (j < n - 1) {
            const double d = 1.0 / A(j, j);
            for (int i = j + 1; i < n; ++i) A(i, j) *= d;
        }
    }
    return true;
}

void LUBKSB(std::span<const double> a, int lda, int n, std::span<const int> pivot, std::span<double> b) {
    auto A = [&](int i, int j) { return a[std::size_t(i * lda + j)]; };
    // Row of the first non-zero right-hand value; the products before it are all zero and are
    // skipped, which suits GET_G, whose right-hand side has a single 1.
    int first = -1;
    for (int i = 0; i < n; ++i) {
        const int p = pivot[std::size_t(i)];
        double sum = b[std::size_t(p)];
        b[std::size_t(p)] = b[std::size_t(i)];
        if (first >= 0)
            for (int k = first; k < i; ++k) sum -= A(i, k) * b[std::size_t(k)];
        else if (sum != 0.0)
            first = i;
        b[std::size_t(i)] = sum;
    }
    for (int i = n - 1; i >= 0; --i) {
        double sum = b[std::size_t(i)];
        for (int k = i + 1; k < n; ++k) sum -= A(i, k) * b[std::size_t(k)];
        b[std::size_t(i)] = sum / A(i, i);
    }
}

// With alpha rows (0.7, 0.3) and (0.6, 0.4) the system is -0.3 g0 + 0.6 g1 = 0 and g0 + g1 = 1, so
// g = (2/3, 1/3). The array g carries the right-hand side in and the solution out.
bool GET_G(Strativ_Job& job) {
    STACK_MODEL& m = job.model;
    const int n = m.n_layers;
    auto& g = m.existence_prob;
    std::array<double, Max_Layers * Max_Layers> a{};
    std::array<double, Max_Layers> scale{};
    std::array<int, Max_Layers> pivot{};
    if (n < 1) return true;
    // Row i: what flows into layer i balances its own probability.
    for (int i = 0; i < n - 1; ++i) {
        g[std::size_t(i)] = 0.0;
        double s = 0.0;
        for (int j = 0; j < n; ++j) s += m.alpha_ij[std::size_t(i)][std::size_t(j)];
        const double r = 1.0 / s;
        for (int j = 0; j < n; ++j)
            a[std::size_t(i * Max_Layers + j)] = m.alpha_ij[std::size_t(j)][std::size_t(i)] * r;
        a[std::size_t(i * Max_Layers + i)] -= 1.0;
    }
    g[std::size_t(n - 1)] = 1.0;
    // When the transition rows sum to 1 the balance equations are dependent, so the last one gives
    // way to sum g = 1; without it the system would have no unique solution.
    for (int j = 0; j < n; ++j) a[std::size_t((n - 1) * Max_Layers + j)] = 1.0;

    // Absorbing layer types share the probability; the rest get none.
    int cnt = 0;
    for (int i = 0; i < n; ++i)
        if (m.alpha_ij[std::size_t(i)][std::size_t(i)] == 1.0) ++cnt;
    // Two absorbing types get 0.5 each. Any mixture of them would be stationary, so the solver
    // could not choose one.
    if (cnt > 0) {
        for (int i = 0; i < n; ++i)
            g[std::size_t(i)] = m.alpha_ij[std::size_t(i)][std::size_t(i)] == 1.0 ? 1.0 / cnt : 0.0;
        return true;
    }
    if (!LUDCMP(a, Max_Layers, n, pivot, scale, job.Console())) {
        job.Console() << " => ERROR: Stacking probabilities give a singular matrix in GET_G\n";
        return false;
    }
    LUBKSB(a, Max_Layers, n, pivot, std::span<double>(g.data(), std::size_t(n)));
    return true;
}

}  // namespace Strativ
