// The reciprocal-space map of a numor: every pixel of every frame through
// the detector geometry and the inverse UB matrix, the truncated values
// averaged per grid cell. The geometry of a block of frames is evaluated
// in parallel, one frame a thread; the values are then added serially in
// frame order, so the map does not depend on the thread count.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>

#include "math/threads.hpp"
#include "spectrel2006/detector/detector2d.hpp"

#ifdef _OPENMP
#include <omp.h>
#endif

namespace Spectrel2006 {

namespace {

using namespace LTCX_Diffractometer_Geometry;
using LTCX_Vintor_Instrm_Data::Instrm_Data;

// Bins the pixels of one numor into a regular hkl grid and keeps the mean count of each cell.
// Build_HKL_Map lays a box round the corner pixels, takes its steps from how far hkl moves between
// neighbouring pixels, adds up the counts and lets Fill_Map_Holes close the gaps. The wavelength,
// UBINV and detector layout come from global instrument data, which must be set for this numor
// beforehand. The result grows in a local map and reaches d.Map at the end, while d.Map_Work keeps
// its buffers from one build to the next.
Vec3f Times(const Mat3f& m, const Vec3f& z) {
    return {m[0][0] * z[0] + m[0][1] * z[1] + m[0][2] * z[2], m[1][0] * z[0] + m[1][1] * z[1] + m[1][2] * z[2],
            m[2][0] * z[0] + m[2][1] * z[1] + m[2][2] * z[2]};
}

std::string Line3(const char* label, const std::array<float, 3>& v) {
    char b[96];
    std::snprintf(b, sizeof b, "%s%15.7g%15.7g%15.7g\n", label, double(v[0]), double(v[1]), double(v[2]));
    return b;
}

// The arguments go to a C variable argument list, so each must match its conversion in fmt. Text
// beyond 255 characters is cut.
std::string Text(const char* fmt, auto... a) {
    char b[256];
    std::snprintf(b, sizeof b, fmt, a...);
    return b;
}

}  // namespace

// The geometry counts pixels from 0.
Vec3f Pixel_HKL_2D(const SXTAL_Numor& num, const Mat3f& ubinv, int column, int row, int frame) {
    Vec3f z1;
    // Callers count columns and rows from 1, so pixel (1, 1) goes in as (0, 0). The row comes
    // first in this call, and the frame keeps its count from 1.
    Get_Pixel_Angles(row - 1, column - 1, frame, num, z1);
    return Times(ubinv, z1);
}

// An empty interior cell (below 0.001) takes the mean of its six face
// neighbours as they were before any hole was filled; border cells stay.
void Fill_Map_Holes(HKL_Map& m, std::vector<float>& copy) {
    const int n[3] = {m.Map_NH, m.Map_NK, m.Map_NL};
    // The neighbour offsets below hold only if the vector has exactly NH x NK x NL values; any
    // other map is left as it is.
    if (m.Map_HKL.size() != std::size_t(n[0]) * std::size_t(n[1]) * std::size_t(n[2])) return;
    copy = m.Map_HKL;
    // h runs fastest, then k, then l. With 4 x 3 x 5 cells a step in k is 4 places and a step in l
    // is 12.
    const std::size_t sj = std::size_t(n[0]), sm = sj * std::size_t(n[1]);
    const long work = long(m.Map_HKL.size()) * 2;
#pragma omp parallel for schedule(static) if (work >= LTCX_Threads::Min_Parallel_Work) \
    num_threads(LTCX_Threads::Threads_For(work))
    for (int km = 1; km < n[2] - 1; ++km)
        for (int kj = 1; kj + 1 < n[1]; ++kj)
            for (int ki = 1; ki + 1 < n[0]; ++ki) {
                const std::size_t q = std::size_t(ki) + sj * std::size_t(kj) + sm * std::size_t(km);
                // The test looks at the value alone, so a cell whose counts average 0 is filled
                // like one that no pixel reached. Neighbours of 6, 0, 0, 0, 0 and 0 give 1.
                if (copy[q] < 0.001f)
                    m.Map_HKL[q] = float((double(copy[q - 1]) + copy[q + 1] + copy[q - sj] + copy[q + sj] +
                                          copy[q - sm] + copy[q + sm]) /
                                         6.0);
            }
}

// On false, mess holds the reason and d.Map is still the old map, because each failing return
// comes before the swap. The listing in out may already be written by then.
bool Build_HKL_Map(Detector2D_State& d, std::ostream& out, std::string& mess) {
    if (d.Numor_Index < 1 || d.Numor_Index > int(d.Numors2D.size())) {
        mess = "No numor is shown";
        return false;
    }
    const SXTAL_Numor& num = d.Numors2D[std::size_t(d.Numor_Index - 1)];
    const Detector_Layout_Type& lay = SXTGeom.Detector_Layout;
    const float lambda = Instrm_Data.Current_Orient.Orient_Wave;
    // Written as a negation so that a wavelength that is not a number is refused too.
    if (!Detector_Described(lay) || !(lambda > 0.0f)) {
        mess = "The detector geometry or the wavelength of the instrument is not set";
        return false;
    }
    const int NC = lay.Np_H, NR = lay.Np_V, NF = num.N_Frames;
    const std::size_t npix = std::size_t(NC) * std::size_t(NR);
    // Counts holds a row per pixel and a column per frame. A larger matrix is accepted, a smaller
    // one would be read past its end.
    if (NF < 1 || num.Counts.rows < int(npix) || num.Counts.cols < NF) {
        mess = Text("The counts of numor %d do not fill %d frames of %d x %d pixels", num.Numor, NF, NC, NR);
        return false;
    }
    const Mat3f ubinv = Instrm_Data.Current_Orient.UBINV;

    HKL_Map m;
    // The box starts from the limits in the numor's header and is widened by the corner pixels of
    // the first and last frames.
    m.Map_Box_Min = num.HKL_Min;
    m.Map_Box_Max = num.HKL_Max;
    for (int c : {1, NC})
        for (int r : {1, NR})
            for (int f : {1, NF}) {
                const Vec3f h = Pixel_HKL_2D(num, ubinv, c, r, f);
                for (int a = 0; a < 3; ++a) {
                    m.Map_Box_Min[a] = std::min(m.Map_Box_Min[a], h[a]);
                    m.Map_Box_Max[a] = std::max(m.Map_Box_Max[a], h[a]);
                }
            }
    const int C = NC / 2, R = NR / 2, F = NF / 2;
    const Vec3f h0 = Pixel_HKL_2D(num, ubinv, C, R, F);
    const Vec3f hn[3] = {Pixel_HKL_2D(num, ubinv, C + 1, R, F), Pixel_HKL_2D(num, ubinv, C, R + 1, F),
                         Pixel_HKL_2D(num, ubinv, C, R, F + 1)};
    std::array<int, 3> n{};
    for (int a = 0; a < 3; ++a) {
        float s = 0;
        // The step along an axis is the largest move caused by one column, one row or one frame.
        // Moves of 0.01, 0.002 and 0.03 in h give a step of 0.03.
        for (const Vec3f& h : hn) s = std::max(s, std::fabs(h[a] - h0[a]));
        m.Map_Step[a] = s;
        m.Map_Range[a] = m.Map_Box_Max[a] - m.Map_Box_Min[a];
    }
    static const char axis[3] = {'h', 'k', 'l'};
    for (int a = 0; a < 3; ++a) {
        // A zero step makes q infinite or not a number, which the test below catches. The bound of
        // 1e7 also keeps the rounded value within an int.
        const double q = double(m.Map_Range[a]) / double(m.Map_Step[a]);
        if (!(m.Map_Step[a] > 0.0f) || !std::isfinite(q) || q > 1e7) {
            mess = Text("The map has no step along %c: the pixels do not move in %c", axis[a], axis[a]);
            return false;
        }
        n[a] = int(std::lround(q));
    }
    out << Line3("       h-min(r.l.u.) : ", m.Map_Box_Min) << Line3("       h-max(r.l.u.) : ", m.Map_Box_Max)
        << Line3("     h-range(r.l.u.) : ", m.Map_Range)
        << Text("   Initial divisions : %12d%12d%12d\n", n[0], n[1], n[2])
        << Line3("     h-steps(r.l.u.) : ", m.Map_Step)
        // no conversion to reciprocal angstroms is known here
        << Line3("   h-steps(1/angstr) : ", {0.0f, 0.0f, 0.0f});
    // A range under half a step rounds to no divisions: 0.01 over 0.03 is 0.33, hence 0. The
    // message names the first such axis.
    if (n[0] < 1 || n[1] < 1 || n[2] < 1) {
        mess = Text("The map box has no extent along %c: no map is built", axis[n[0] < 1 ? 0 : n[1] < 1 ? 1 : 2]);
        return false;
    }
    // Scales the three steps alike so that the map has about as many cells as there are measured
    // values. With 200 x 200 x 200 divisions and 1e6 values the ratio is 8 and the scale 2, which
    // leaves 100 x 100 x 100 cells.
    const double scale = std::cbrt(double(n[0]) * double(n[1]) * double(n[2]) / (double(NF) * double(npix)));
    for (int a = 0; a < 3; ++a) {
        m.Map_Step[a] = float(scale * m.Map_Step[a]);
        n[a] = std::max(1, int(std::lround(m.Map_Range[a] / m.Map_Step[a])));
    }
    m.Map_Divisions = n;
    m.Map_NH = n[0], m.Map_NK = n[1], m.Map_NL = n[2];
    std::vector<float>* grids[3] = {&m.Map_QH, &m.Map_QK, &m.Map_QL};
    for (int a = 0; a < 3; ++a) {
        grids[a]->resize(std::size_t(n[a]));
        for (int i = 0; i < n[a]; ++i) (*grids[a])[std::size_t(i)] = m.Map_Box_Min[a] + float(i) * m.Map_Step[a];
    }
    const std::size_t cells = std::size_t(n[0]) * std::size_t(n[1]) * std::size_t(n[2]);
    // Cell numbers are stored as 32-bit integers, with -1 for outside.
    if (cells > std::size_t(INT32_MAX)) {
        mess = "The map would have too many cells";
        return false;
    }
    HKL_Map_Scratch& w = d.Map_Work;
    m.Map_HKL.swap(d.Map.Map_HKL);  // its pages reused; the old map is replaced below
    m.Map_HKL.resize(cells);
    w.sum.resize(cells);
    w.count.resize(cells);
    const long zero_work = long(cells);
#pragma omp parallel for schedule(static) if (zero_work >= LTCX_Threads::Min_Parallel_Work) \
    num_threads(LTCX_Threads::Threads_For(zero_work))
    // resize keeps what an earlier build left in these buffers, so every cell has to be cleared.
    for (std::size_t q = 0; q < cells; ++q) m.Map_HKL[q] = 0.0f, w.sum[q] = 0.0, w.count[q] = 0;
    std::vector<double>& sum = w.sum;
    std::vector<std::int32_t>& count = w.count;

    // Blocks of frames: the cell of every pixel found in parallel, one
    // frame a thread, then the values added.
    const long work = long(npix) * 40;  // operations a frame
    const int threads = work * NF >= LTCX_Threads::Min_Parallel_Work ? LTCX_Threads::Threads_For(work * NF) : 1;
    // Two frames a thread bound the size of cell_of whatever NF is. With 8 threads and 100 frames
    // the blocks hold 16 frames and the last one 4.
    const int block = std::min(NF, 2 * threads);
    // each adder reads every cell index of a block: a few of them suffice
    const int adders = std::min(threads, 4);
    w.gammas.resize(std::size_t(threads) * npix);
    w.nus.resize(std::size_t(threads) * npix);
    w.z1.resize(std::size_t(threads) * 3 * npix);
    w.cell_of.resize(std::size_t(block) * npix);
    std::vector<std::int32_t>& cell_of = w.cell_of;
    const float bmin[3] = {m.Map_Box_Min[0], m.Map_Box_Min[1], m.Map_Box_Min[2]};
    const float step[3] = {m.Map_Step[0], m.Map_Step[1], m.Map_Step[2]};
    for (int f0 = 1; f0 <= NF; f0 += block) {
        const int nb = std::min(block, NF - f0 + 1);
#pragma omp parallel for schedule(static) if (threads > 1) num_threads(threads)
        for (int k = 0; k < nb; ++k) {
#ifdef _OPENMP
            // The thread number picks a slice of the scratch buffers, so no two threads write the
            // same angles or vectors.
            const std::size_t th = std::size_t(omp_get_thread_num());
#else
            const std::size_t th = 0;
#endif
            const std::span<float> gammas(w.gammas.data() + th * npix, npix), nus(w.nus.data() + th * npix, npix),
                z1(w.z1.data() + th * 3 * npix, 3 * npix);
            std::int32_t* cell = cell_of.data() + std::size_t(k) * npix;
            float g, o, c, p;
            Frame_Setting(num, f0 + k, g, o, c, p);
            if (!Frame_Pixel_Vectors(lay, lambda, {g, o, c, p}, gammas, nus, z1)) {
                // cell_of still holds the indices of the previous block, so a frame without
                // vectors must be marked as outside throughout.
                std::fill(cell, cell + npix, -1);
                continue;
            }
            for (std::size_t q = 0; q < npix; ++q) {
                const Vec3f z{z1[3 * q], z1[3 * q + 1], z1[3 * q + 2]};
                const Vec3f h = Times(ubinv, z);
                // the nearest grid value, halves away from zero; below
                // -0.5 the pixel is outside
                std::int32_t idx[3];
                bool inside = true;
                for (int a = 0; a < 3; ++a) {
                    const float u = (h[a] - bmin[a]) / step[a];
                    inside = inside && u > -0.5f && u < float(n[a]);
                    // Converted only once u is known to be in range, since a float that is not a
                    // number or is too large has no defined integer value. A u of 2.6 gives 2 and
                    // then 3, and -0.3 gives 0. With 100 divisions 99.5 becomes 100 and is dropped
                    // by the next test.
                    const auto i = inside ? std::int32_t(u) : 0;
                    idx[a] = i + (u - float(i) >= 0.5f ? 1 : 0);
                    inside = inside && idx[a] < n[a];
                }
                cell[q] = inside ? idx[0] + n[0] * (idx[1] + n[1] * idx[2]) : -1;
            }
        }
        // Each thread adds the cells of its own slice of the map, frame by
        // frame: every cell receives its values in frame order.
#pragma omp parallel for schedule(static) if (adders > 1) num_threads(adders)
        for (int t = 0; t < adders; ++t) {
            // The product is formed in 64 bits because cells times t can pass the 32-bit range.
            // Ten cells and four adders give the bounds 0, 2, 5, 7 and 10, without gap or overlap.
            const std::int64_t lo = std::int64_t(cells) * t / adders, hi = std::int64_t(cells) * (t + 1) / adders;
            for (int k = 0; k < nb; ++k) {
                const std::int32_t* cell = cell_of.data() + std::size_t(k) * npix;
                const std::span<const float> v = num.Counts.Column(f0 + k);
                for (std::size_t q = 0; q < npix; ++q) {
                    const std::int64_t c = cell[q];
                    // The -1 of an outside pixel lies below every lo, so it is dropped here. A
                    // count that is not finite adds neither to the sum nor to the number of
                    // values.
                    if (c < lo || c >= hi || !std::isfinite(v[q])) continue;
                    ++count[std::size_t(c)];
                    sum[std::size_t(c)] += std::trunc(double(v[q]));
                }
            }
        }
    }
    const long mean_work = long(cells) * 2;
#pragma omp parallel for schedule(static) if (mean_work >= LTCX_Threads::Min_Parallel_Work) \
    num_threads(LTCX_Threads::Threads_For(mean_work))
    for (std::size_t q = 0; q < cells; ++q)
        if (count[q] != 0) m.Map_HKL[q] = float(sum[q] / count[q]);
    // Runs after the averaging, when cells without a value still hold 0, and before the move,
    // which empties m.
    Fill_Map_Holes(m, w.copy);
    d.Map = std::move(m);
    return true;
}

}  // namespace Spectrel2006
