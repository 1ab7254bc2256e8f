// Peak search reduced by symmetry, the sub-grid refinement of a maximum and
// map statistics.
#include <algorithm>
#include <cmath>
#include <vector>

#include "crystal/geometry_primitives.hpp"
#include "maps/map_grid.hpp"
#include "maps/maps_calculations.hpp"
#include "math/threads.hpp"
#include "symmetry/operator_algebra.hpp"

namespace LTCX_Maps_Calculations {

using LTCX_Crystal_Metrics::Cell_Type;
using LTCX_Crystallographic_Symmetry::Space_Group_Type;
using LTCX_Distances_Angles::Reduce_To_Cell;
using LTCX_Error::Set_Error;

namespace {


// Duplicates: images closer than this (Angstrom).
constexpr float Same_Peak_Distance = 0.25f;

// The face and edge neighbours of a grid point (the corners are not used).
struct Offset3 { int dx, dy, dz; };
constexpr std::array<Offset3, 18> Neighbours = {{
    {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1},
    {1, 1, 0}, {1, -1, 0}, {-1, 1, 0}, {-1, -1, 0}, {1, 0, 1}, {1, 0, -1},
    {-1, 0, 1}, {-1, 0, -1}, {0, 1, 1}, {0, 1, -1}, {0, -1, 1}, {0, -1, -1},
}};

// Comes before the point in the scan order z, y, x (x fastest).
constexpr bool Earlier(const Offset3& o) {
    return o.dz < 0 || (o.dz == 0 && (o.dy < 0 || (o.dy == 0 && o.dx < 0)));
}

int Operator_Count(const Space_Group_Type& spg) {
    return std::max(0, std::min(spg.Multiplicity, int(spg.SymOp.size())));
}

bool In_Asym_Unit(const Vec3<float>& p, const Space_Group_Type& spg) {
    for (int a = 0; a < 3; ++a)
        if (p[a] < spg.Asym_Unit[a][0] || p[a] > spg.Asym_Unit[a][1] + 1.0e-5f) return false;
    return true;
}

// Grid index range of the asymmetric unit along one axis; the indices are
// wrapped into 1..n when they are read.
void Asym_Range(float a, float b, int n, int& start, int& end) {
    start = a < 0.0f ? Detail::Nearest(a * float(n)) : Detail::Nearest(a * float(n)) + 1;
    end = std::min(n, Detail::Nearest(b * float(n)) + 1);
}

bool All_Finite(std::span<const float> v) {
    for (float x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

// The first image of x inside the asymmetric unit, else the last one made.
Vec3<float> Asym_Image(const Vec3<float>& x, const Space_Group_Type& spg) {
    using LTCX_Crystallographic_Symmetry::ApplySO;
    Vec3<float> image = Reduce_To_Cell(x);
    for (int s = 0; s < Operator_Count(spg); ++s) {
        image = Reduce_To_Cell(ApplySO(spg.SymOp[std::size_t(s)], x));
        if (In_Asym_Unit(image, spg)) break;
    }
    return image;
}

// The images of a listed peak by every operator, reduced into the cell.
void Append_Images(const Vec3<float>& listed, const Space_Group_Type& spg, std::vector<Vec3<float>>& images) {
    const int nops = Operator_Count(spg);
    if (nops == 0) images.push_back(listed);
    for (int s = 0; s < nops; ++s)
        images.push_back(Reduce_To_Cell(LTCX_Crystallographic_Symmetry::ApplySO(spg.SymOp[std::size_t(s)], listed)));
}

// An image of a listed peak near the new one, the difference taken to its
// nearest lattice translation: images on opposite faces of the cell are one
// peak.
bool Near_Any(const Vec3<float>& image, std::span<const Vec3<float>> images, const Cell_Type& cell) {
    const Vec3<float> origin{0.0f, 0.0f, 0.0f};
    for (const Vec3<float>& q : images) {
        Vec3<float> d{};
        for (int a = 0; a < 3; ++a) d[a] = (q[a] - image[a]) - std::nearbyint(q[a] - image[a]);
        if (LTCX_Distances_Angles::Distance_In_Cell(origin, d, cell) <= Same_Peak_Distance) return true;
    }
    return false;
}

void Store_Peak(const Vec3<float>& image, float value, int& npeaks, Matrix<float>& peaks) {
    const std::size_t c = std::size_t(npeaks);
    peaks(0, c) = image[0], peaks(1, c) = image[1], peaks(2, c) = image[2], peaks(3, c) = value;
    ++npeaks;
}

}  // namespace

Vec3<float> Refine_Peak_Position(std::span<const int> map, const Vec3<int>& ngrid, int i, int j, int k) {
    if (!Detail::Map_Fits(map, ngrid)) {
        Set_Error(ERR_Maps, ERR_Maps_Mess, " Refine_Peak_Position: the map holds fewer values than its grid counts");
        return {0.0f, 0.0f, 0.0f};
    }
    const int nx = ngrid[0], ny = ngrid[1], nz = ngrid[2];
    // L(dx, dy, dz): logarithms of the 19 values, each at least 1.
    auto L = [&](int dx, int dy, int dz) {
        const int v = map[Detail::Offset(Detail::Wrap(i + dx, nx), Detail::Wrap(j + dy, ny), Detail::Wrap(k + dz, nz), ngrid)];
        return std::log(double(std::max(v, 1)));
    };
    const double l0 = L(0, 0, 0);
    const double xp = L(1, 0, 0), xm = L(-1, 0, 0), yp = L(0, 1, 0), ym = L(0, -1, 0), zp = L(0, 0, 1), zm = L(0, 0, -1);
    const double xpyp = L(1, 1, 0), xpym = L(1, -1, 0), xmyp = L(-1, 1, 0), xmym = L(-1, -1, 0);
    const double xpzp = L(1, 0, 1), xpzm = L(1, 0, -1), xmzp = L(-1, 0, 1), xmzm = L(-1, 0, -1);
    const double ypzp = L(0, 1, 1), ypzm = L(0, 1, -1), ymzp = L(0, -1, 1), ymzm = L(0, -1, -1);

    // Closed form of the least-squares quadratic on the 19-point stencil.
    const double bx = (xp + xpyp + xpym + xpzp + xpzm - xm - xmyp - xmym - xmzp - xmzm) / 10.0;
    const double by = (yp + xpyp + xmyp + ypzp + ypzm - ym - xpym - xmym - ymzp - ymzm) / 10.0;
    const double bz = (zp + xpzp + xmzp + ypzp + ymzp - zm - xpzm - xmzm - ypzm - ymzm) / 10.0;
    const double cxy = (xpyp + xmym - xpym - xmyp) / 4.0;
    const double cxz = (xpzp + xmzm - xpzm - xmzp) / 4.0;
    const double cyz = (ypzp + ymzm - ypzm - ymzp) / 4.0;
    const double exy = xpyp + xpym + xmyp + xmym, exz = xpzp + xpzm + xmzp + xmzm, eyz = ypzp + ypzm + ymzp + ymzm;
    const double fx = xp + xm, fy = yp + ym, fz = zp + zm;
    const double hxx = (-10.0 * l0 + fx - 6.0 * (fy + fz) + 5.0 * (exy + exz) - 2.0 * eyz) / 21.0;
    const double hyy = (-10.0 * l0 + fy - 6.0 * (fx + fz) + 5.0 * (exy + eyz) - 2.0 * exz) / 21.0;
    const double hzz = (-10.0 * l0 + fz - 6.0 * (fx + fy) + 5.0 * (exz + eyz) - 2.0 * exy) / 21.0;

    // Newton step H s = -b by Cramer's rule; kept only within one grid step.
    const double det = hxx * (hyy * hzz - cyz * cyz) - cxy * (cxy * hzz - cyz * cxz) + cxz * (cxy * cyz - hyy * cxz);
    Vec3<double> shift{0.0, 0.0, 0.0};
    if (det != 0.0) {
        const double rx = -bx, ry = -by, rz = -bz;
        shift[0] = (rx * (hyy * hzz - cyz * cyz) - cxy * (ry * hzz - cyz * rz) + cxz * (ry * cyz - hyy * rz)) / det;
        shift[1] = (hxx * (ry * hzz - cyz * rz) - rx * (cxy * hzz - cyz * cxz) + cxz * (cxy * rz - ry * cxz)) / det;
        shift[2] = (hxx * (hyy * rz - ry * cyz) - cxy * (cxy * rz - ry * cxz) + rx * (cxy * cyz - hyy * cxz)) / det;
        if (std::fabs(shift[0]) > 1.0 || std::fabs(shift[1]) > 1.0 || std::fabs(shift[2]) > 1.0) shift = {0.0, 0.0, 0.0};
    }
    const Vec3<int> index{i, j, k};
    Vec3<float> p{};
    for (int a = 0; a < 3; ++a) {
        const float n = float(ngrid[a]);
        // Reduced without the offset of 10, which would cost the grid point its last digits.
        const float s = float(Detail::Wrap(index[a], ngrid[a]) - 1) / n + float(shift[a]) / n;
        const float v = s - std::floor(s);
        p[a] = (v < 0.001f || v > 0.999f) ? 0.0f : v;
    }
    return p;
}

bool Add_Map_Peak(const std::array<float, 4>& peak, const Space_Group_Type& spg, const Cell_Type& cell, int& npeaks,
                  Matrix<float>& peaks) {
    if (npeaks < 0 || peaks.rows() < 4 || peaks.cols() < std::size_t(npeaks))
        return Set_Error(ERR_Maps, ERR_Maps_Mess, " Add_Map_Peak: the count of peaks exceeds the peak list");
    if (!std::isfinite(peak[0]) || !std::isfinite(peak[1]) || !std::isfinite(peak[2]))
        return Set_Error(ERR_Maps, ERR_Maps_Mess, " Add_Map_Peak: the position of the peak is not finite");
    const Vec3<float> image = Asym_Image({peak[0], peak[1], peak[2]}, spg);
    std::vector<Vec3<float>> images;
    for (int p = 0; p < npeaks; ++p)
        Append_Images({peaks(0, std::size_t(p)), peaks(1, std::size_t(p)), peaks(2, std::size_t(p))}, spg, images);
    if (Near_Any(image, images, cell)) return true;
    if (peaks.cols() == std::size_t(npeaks))
        return Set_Error(ERR_Maps, ERR_Maps_Mess, " Add_Map_Peak: no room in the peak list for another peak");
    Store_Peak(image, peak[3], npeaks, peaks);
    return true;
}

bool SEARCH_PEAKS(std::span<const float> Rho, const Vec3<int>& ngrid, const Space_Group_Type& spg,
                  const Cell_Type& cell, int& npeaks, Matrix<float>& peaks, std::optional<bool> absolute) {
    Init_Err_Maps();
    const int wanted = npeaks;
    npeaks = 0;
    if (wanted < 1) return Set_Error(ERR_Maps, ERR_Maps_Mess, " SEARCH_PEAKS: the number of peaks wanted must be at least 1");
    if (peaks.rows() < 4 || peaks.cols() < std::size_t(wanted))
        return Set_Error(ERR_Maps, ERR_Maps_Mess, " SEARCH_PEAKS: the peak list has fewer columns than peaks wanted");
    peaks.fill(0.0f);
    if (!Detail::Map_Fits(Rho, ngrid))
        return Set_Error(ERR_Maps, ERR_Maps_Mess, " SEARCH_PEAKS: the map holds fewer values than its grid counts");
    const std::size_t size = Detail::Grid_Size(ngrid);
    const std::span<const float> rho = Rho.first(size);
    if (!All_Finite(rho)) return Set_Error(ERR_Maps, ERR_Maps_Mess, " SEARCH_PEAKS: the map holds values that are not finite");

    // The map scaled so that its largest magnitude is 1000.
    const auto [lowest, highest] = std::minmax_element(rho.begin(), rho.end());
    const float top = std::max(*highest, std::fabs(*lowest));
    if (top == 0.0f) return true;  // no positive value, no peak
    std::vector<int> scaled(size);
    const bool magnitude = absolute.value_or(false);
    const int nx = ngrid[0], ny = ngrid[1], nz = ngrid[2];
    const std::size_t plane = std::size_t(nx) * std::size_t(ny);
#pragma omp parallel for schedule(static) if (long(size) * 4 >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(long(size) * 4))
    for (int k = 0; k < nz; ++k) {
        for (std::size_t n = std::size_t(k) * plane; n < std::size_t(k + 1) * plane; ++n) {
            const int v = Detail::Nearest(rho[n] * 1000.0f / top);
            scaled[n] = magnitude ? std::abs(v) : v;
        }
    }

    // The discrete maxima of the asymmetric unit's index range, in scan order.
    struct Maximum { int value, i, j, k; };
    std::vector<Maximum> maxima;
    Vec3<int> start{}, end{};
    for (int a = 0; a < 3; ++a) Asym_Range(spg.Asym_Unit[a][0], spg.Asym_Unit[a][1], ngrid[a], start[a], end[a]);
    for (int kz = start[2]; kz <= end[2]; ++kz) {
        const int k = Detail::Wrap(kz, nz);
        for (int jy = start[1]; jy <= end[1]; ++jy) {
            const int j = Detail::Wrap(jy, ny);
            for (int ix = start[0]; ix <= end[0]; ++ix) {
                const int i = Detail::Wrap(ix, nx);
                const int v = scaled[Detail::Offset(i, j, k, ngrid)];
                if (v <= 0) continue;
                bool is_max = true;
                for (const Offset3& o : Neighbours) {
                    const int w = scaled[Detail::Offset(Detail::Wrap(i + o.dx, nx), Detail::Wrap(j + o.dy, ny),
                                                        Detail::Wrap(k + o.dz, nz), ngrid)];
                    if (Earlier(o) ? !(v > w) : !(v >= w)) {
                        is_max = false;
                        break;
                    }
                }
                if (is_max) maxima.push_back({v, i, j, k});
            }
        }
    }
    // The passes at thresholds 1000, 990, ..., 0 each rescan the range; a
    // maximum seen in an earlier pass is rejected again as its own
    // duplicate, so each pass adds exactly the maxima of its band of 10
    // (t < v <= t + 10), in scan order.
    auto band = [](int v) { return (v + 9) / 10; };
    std::stable_sort(maxima.begin(), maxima.end(), [&](const Maximum& a, const Maximum& b) { return band(a.value) > band(b.value); });
    // As Add_Map_Peak, with the images of the listed peaks made once.
    int found = 0;
    std::vector<Vec3<float>> images;
    for (const Maximum& m : maxima) {
        const Vec3<float> image = Asym_Image(Refine_Peak_Position(scaled, ngrid, m.i, m.j, m.k), spg);
        if (Near_Any(image, images, cell)) continue;
        Store_Peak(image, rho[Detail::Offset(m.i, m.j, m.k, ngrid)], found, peaks);
        Append_Images(image, spg, images);
        if (found == wanted) break;
    }
    npeaks = found;
    return true;
}

bool Map_Statistics(std::span<const float> Rho, const Vec3<int>& ngrid, float& maximum, float& minimum, float& mean,
                    float& sd) {
    Init_Err_Maps();
    if (Detail::Grid_Size(ngrid) == 0) return Set_Error(ERR_Maps, ERR_Maps_Mess, "Some dimension on Rho is zero");
    if (!Detail::Map_Fits(Rho, ngrid))
        return Set_Error(ERR_Maps, ERR_Maps_Mess, " Map_Statistics: the map holds fewer values than its grid counts");
    const std::span<const float> rho = Rho.first(Detail::Grid_Size(ngrid));
    // Sums in double: single-precision sums of a large map lose the variance
    // to cancellation.
    double sum = 0.0, sum2 = 0.0;
    float high = rho[0], low = rho[0];
    bool finite = true;
    for (float v : rho) {
        finite = finite && std::isfinite(v);
        high = std::max(high, v);
        low = std::min(low, v);
        sum += v;
        sum2 += double(v) * double(v);
    }
    if (!finite) return Set_Error(ERR_Maps, ERR_Maps_Mess, " Map_Statistics: the map holds values that are not finite");
    const double n = double(rho.size());
    const double m = sum / n;
    const double variance = sum2 / n - m * m;
    maximum = high;
    minimum = low;
    mean = float(m);
    sd = variance > 1.0e-4 ? float(std::sqrt(variance)) : 0.0f;
    return true;
}

}  // namespace LTCX_Maps_Calculations
