// A map resampled onto a grid that closes the cell, or onto any box.
#include <cmath>
#include <vector>

#include "maps/map_grid.hpp"
#include "maps/maps_calculations.hpp"
#include "math/threads.hpp"

namespace LTCX_Maps_Calculations {

using LTCX_Error::Set_Error;

namespace {


// A coordinate brought into the cell; values within 1e-5 of 0 or 1 are
// taken as those (1 reads the upper node of the last cell).
float Fold(float v) {
    if (std::fabs(v) <= 1.0e-5f) return 0.0f;
    if (std::fabs(v - 1.0f) <= 1.0e-5f) return 1.0f;
    return v - std::floor(v);
}

// Storage offsets (along one axis, times its stride) of the lower and upper
// node of the cell holding v, and the fraction within it.
struct Node_Pair {
    std::size_t low, high;
    float fraction;
};

Node_Pair Locate(float v, int n, std::size_t stride) {
    int k = int(std::ceil(v * float(n)));
    if (k < 1) k = 1;
    if (k > n) k = n;
    // In double: the node's own rounding would otherwise show in the value.
    float fraction = float(double(v) * double(n) - double(k - 1));
    if (std::fabs(fraction) <= 1.0e-5f) fraction = 0.0f;
    return {std::size_t(k - 1) * stride, std::size_t(k == n ? 0 : k) * stride, fraction};
}

}  // namespace

bool LOAD_EXTENDEDMAP(std::span<const float> Rho, const Vec3<int>& ngrid, const Map_Limits& limits,
                      std::span<float> ext) {
    if (!Detail::Map_Fits(Rho, ngrid))
        return Set_Error(ERR_Maps, ERR_Maps_Mess, " LOAD_EXTENDEDMAP: the map holds fewer values than its grid counts");
    const int nx = ngrid[0], ny = ngrid[1], nz = ngrid[2];
    const std::size_t mx = std::size_t(nx) + 1, my = std::size_t(ny) + 1, mz = std::size_t(nz) + 1;
    if (ext.size() < mx * my * mz)
        return Set_Error(ERR_Maps, ERR_Maps_Mess, " LOAD_EXTENDEDMAP: the extended map has fewer than (nx+1)(ny+1)(nz+1) values");

    if (!Detail::Usable_Bounds(limits))
        return Set_Error(ERR_Maps, ERR_Maps_Mess, " LOAD_EXTENDEDMAP: the limits must be finite and within 1000 cells");
    bool closed = true;
    for (int a = 0; a < 3; ++a)
        closed = closed && std::fabs(limits[a][0]) <= 1.0e-5f && std::fabs(limits[a][1] - 1.0f) <= 1.0e-5f;
    const float* rho = Rho.data();
    float* out = ext.data();
    if (closed) {
        // Index n + 1 repeats index 1; each plane along z is written by one thread.
        const long planes = long(mz);
#pragma omp parallel for schedule(static) if (long(mx * my * mz) >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(long(mx * my * mz)))
        for (long k = 0; k < planes; ++k) {
            const std::size_t kk = std::size_t(k) == std::size_t(nz) ? 0 : std::size_t(k);
            for (std::size_t j = 0; j < my; ++j) {
                const std::size_t jj = j == std::size_t(ny) ? 0 : j;
                const float* line = rho + std::size_t(nx) * (jj + std::size_t(ny) * kk);
                float* target = out + mx * (j + my * std::size_t(k));
                for (std::size_t i = 0; i < std::size_t(nx); ++i) target[i] = line[i];
                target[nx] = line[0];
            }
        }
        return true;
    }

    const float step_x = std::fabs(limits[0][1] - limits[0][0]) / float(nx);
    const float step_y = std::fabs(limits[1][1] - limits[1][0]) / float(ny);
    const float step_z = std::fabs(limits[2][1] - limits[2][0]) / float(nz);
    const std::size_t sy = std::size_t(nx), sz = std::size_t(nx) * std::size_t(ny);
    // The nodes along x are the same on every line: found once.
    std::vector<Node_Pair> along_x(mx);
    for (std::size_t i = 0; i < mx; ++i) along_x[i] = Locate(Fold(limits[0][0] + float(i) * step_x), nx, 1);
    for (std::size_t k = 0; k < mz; ++k) {
        const Node_Pair z = Locate(Fold(limits[2][0] + float(k) * step_z), nz, sz);
        for (std::size_t j = 0; j < my; ++j) {
            const Node_Pair y = Locate(Fold(limits[1][0] + float(j) * step_y), ny, sy);
            for (std::size_t i = 0; i < mx; ++i) {
                const Node_Pair& x = along_x[i];
                const std::array<float, 8> f = {
                    rho[x.low + y.low + z.low],   rho[x.low + y.low + z.high],   rho[x.low + y.high + z.low],
                    rho[x.low + y.high + z.high], rho[x.high + y.low + z.low],   rho[x.high + y.low + z.high],
                    rho[x.high + y.high + z.low], rho[x.high + y.high + z.high]};
                out[i + mx * (j + my * k)] = Trilinear_Interpolation(x.fraction, y.fraction, z.fraction, f);
            }
        }
    }
    return true;
}

}  // namespace LTCX_Maps_Calculations
