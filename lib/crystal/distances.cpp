#include "crystal/distances.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "crystal/coord_table_rows.hpp"
#include "crystal/neighbour_window.hpp"
#include "crystal/restraints_help.hpp"
#include "math/degrees.hpp"
#include "math/error_state.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/number_text.hpp"
#include "symmetry/operator_algebra.hpp"

namespace LTCX_Distances_Angles {

using LTCX_Atom_Lists::Atom_List_Type;
using LTCX_Crystallographic_Symmetry::Space_Group_Type;
using LTCX_Format::Fmt_A;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_T;
using LTCX_Format::Fmt_X;
using LTCX_Format::Record;

namespace {

// A text cut or blank-padded on the right to its field.
std::string Pad(std::string_view s, int w) { return LTCX_Text::Fixed_Text(s, std::size_t(w)); }

std::string Label5(const std::string& l) { return Pad(l, 5); }

std::string Label6(const std::string& l) { return Detail::Padded_Label(l); }

std::string Dashes(int lead, int n) {
    return std::string(std::size_t(lead), ' ') + std::string(std::size_t(n), '-');
}

std::string F3(const Vec3<float>& v, int w, int d) {
    return Fmt_F(v[0], w, d) + Fmt_F(v[1], w, d) + Fmt_F(v[2], w, d);
}

const std::string& Symbol(const Space_Group_Type& g, int j) {
    static const std::string none;
    return std::size_t(j - 1) < g.SymopSymb.size() ? g.SymopSymb[std::size_t(j - 1)] : none;
}

void Atom_Header(std::ostream& out, float dist_max, const std::string& lab, const Vec3<float>& x0) {
    out << "\n\n" << Dashes(4, 67) << '\n';
    out << "    Distances less than" << Fmt_F(dist_max, 8, 4) << "  to atom: " << lab << F3(x0, 8, 4) << '\n';
    out << Dashes(4, 67) << "\n\n\n";
    out << "\n\n Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. "
           "op.\n\n\n";
}

void Angle_Header(std::ostream& out, const std::string& lab, const Vec3<float>& x0) {
    out << "\n\n" << Dashes(3, 55) << '\n';
    out << "   -  Angles around atom: " << lab << F3(x0, 8, 4) << '\n';
    out << Dashes(3, 55) << "\n\n";
}

[[gnu::always_inline]] inline Vec3<float> Cart(const Mat3<float>& m, const Vec3<float>& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

float Norm(const Vec3<float>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The three angles of the triangle centre-s-u from its sides: A1 at the
// centre, A2 at u, A3 at s.
void Triangle(float ds, float du, float dsu, float& a1, float& a2, float& a3) {
    a1 = LTCX_Math_General::Acosd_sp(0.5f * (ds / du + du / ds - dsu * dsu / ds / du));
    a2 = LTCX_Math_General::Acosd_sp(0.5f * (dsu / du + du / dsu - ds * ds / dsu / du));
    a3 = 180.0f - a1 - a2;
}

void Too_Many(const std::string& lab) {
    LTCX_Error::Set_Error(ERR_Geometry, ERR_Geometry_Mess, " => Too many distances around atom: " + lab);
}

// Whole-cell translation ranges and plane spacings of a search.
struct Search_Frame {
    Vec3<float> spacing{};
    Vec3<int> range{};
};

Search_Frame Frame_Of(const Cell_Type& cell, float dist_max) {
    Search_Frame f;
    for (int m = 0; m < 3; ++m) f.spacing[m] = cell.rlengths[m] > 0.0f ? 1.0f / cell.rlengths[m] : 0.0f;
    f.range = LTCX_Crystal_Metrics::Translation_Range(cell, dist_max);
    return f;
}

// One image of a partner atom that may lie within the cutoff of a centre:
// atom p (from 1), operator j (from 1), whole-cell translation t and
// centring vector l (from 0).
struct Candidate {
    int p, j;
    Vec3<int> t;
    int l;
};

// An image of a partner within reach of a centre, found in the bins: the
// Cartesian vector from the centre to it, its square length and its place
// in the order of the tables (partner, operator, t1, t2, t3, centring
// vector, as one number: see Image_Bins::Key).
struct Hit {
    Vec3<float> v;
    float d2;
    std::uint64_t key;
};

// The most cells (and centring images) a search visits around one atom per
// partner image, and a translation no search reaches.
constexpr long long Max_Search_Cells = 1LL << 24;
constexpr int Max_Translation = 1 << 26;

// Positions this far from the origin (in cells) keep fractional steps well
// above their rounding, so the binned search finds what the full one finds.
constexpr float Bin_Coordinate_Limit = 100.0f;
// Margin of the bin search over the exact per-axis test (fractional units).
constexpr float Bin_Margin = 1.0e-3f;
// A cutoff of more cells than this along an axis visits every image anyway.
constexpr float Bin_Reach_Limit = 4.0f;
// Bins per reach of the cutoff along the third axis.
constexpr float Bin_Split_Rows = 3.0f;

// Bit k (k < w <= 64) set for the candidates k whose square distance from
// the centre, |(px, py, pz)[k] + (o0, o1, o2)|^2 (summed in this order),
// is within r2. Reads up to three values past w: the arrays are padded.
[[gnu::always_inline]] inline std::uint64_t Within_Reach(const float* px, const float* py, const float* pz,
                                                        std::size_t w, float o0, float o1, float o2, float r2) {
    std::uint64_t mask = 0;
#if defined(__SSE2__)
    const __m128 a = _mm_set1_ps(o0), b = _mm_set1_ps(o1), c = _mm_set1_ps(o2), r = _mm_set1_ps(r2);
    for (std::size_t k = 0; k < w; k += 4) {
        const __m128 v0 = _mm_add_ps(_mm_loadu_ps(px + k), a), v1 = _mm_add_ps(_mm_loadu_ps(py + k), b),
                     v2 = _mm_add_ps(_mm_loadu_ps(pz + k), c);
        const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(v0, v0), _mm_mul_ps(v1, v1)), _mm_mul_ps(v2, v2));
        mask |= std::uint64_t(unsigned(_mm_movemask_ps(_mm_cmple_ps(d2, r)))) << k;
    }
    return w == 64 ? mask : mask & ((std::uint64_t(1) << w) - 1);
#else
    for (std::size_t k = 0; k < w; ++k) {
        const float v0 = px[k] + o0, v1 = py[k] + o1, v2 = pz[k] + o2;
        mask |= std::uint64_t(v0 * v0 + v1 * v1 + v2 * v2 <= r2) << k;
    }
    return mask;
#endif
}

// Every image y_pj + L of every atom, reduced into the cell and binned by
// the per-axis extent of the cutoff, so a centre visits only the images of
// its own and the neighbouring bins instead of every atom and operator.
// Each image is kept with its Cartesian position in the cell: a candidate
// costs the sum of that and of one offset per run of bins, and its
// distance is computed once.
class Image_Bins {
  public:
    // False when the cell or the positions are unfit for bins (a degenerate
    // cell, a cutoff of many cells, positions far outside the cell, more
    // operators or centring vectors than a key holds): the caller visits
    // every pair.
    bool Build(const std::vector<Vec3<float>>& images, int n_ops, const std::vector<Vec3<float>>& latt,
               const Cell_Type& cell, float dist_max) {
        if (!(dist_max > 0.0f) || !std::isfinite(dist_max) || n_ops <= 0) return false;
        const std::size_t n_latt = latt.size();
        const std::size_t n = images.size() * n_latt;
        if (n_latt > Key_Centrings || std::size_t(n_ops) > Key_Operators || images.size() / std::size_t(n_ops) >= Key_Atoms)
            return false;
        packs_ = images.size() / std::size_t(n_ops) < (std::size_t(1) << 17);
        for (int m = 0; m < 3; ++m) {
            const float r = dist_max * cell.rlengths[m];
            if (!(cell.rlengths[m] > 0.0f) || !(r <= Bin_Reach_Limit)) return false;
            reach_[m] = r + Bin_Margin;
            // Along the first two axes bins a reach wide, 3 x 3 rows of them
            // around a centre; along the third, whose bins lie one after the
            // other in a row, a third of that: a row costs a little, a bin
            // nothing, so the space visited narrows at no cost.
            nb_[m] = int(std::clamp((m == 2 ? Bin_Split_Rows : 1.0f) / reach_[m], 1.0f, 1024.0f));
        }
        orth_ = cell.Cr_Orth_cel;
        // The distance test of the search itself: a hit is a neighbour but
        // for the duplicate and the 0.001 A tests.
        reach_d2_ = dist_max * dist_max * 1.0001f + 1.0e-6f;
        if (!std::isfinite(reach_d2_)) return false;
        // Every image reduced into the cell, in Cartesian terms there.
        points_.resize(n);
        // k = p n_ops + j over the atoms p and operators j (from 0).
        for (std::size_t k = 0, p = 0, j = 0; k < images.size(); ++k) {
            for (std::size_t l = 0; l < n_latt; ++l) {
                Image_Point& pt = points_[k * n_latt + l];
                for (int m = 0; m < 3; ++m) {
                    const float w = images[k][m] + latt[l][m];
                    if (!(std::fabs(w) <= Bin_Coordinate_Limit)) return false;
                    const float s = float(Detail::Floor_Int(w));
                    pt.red[m] = w - s;
                    pt.shift[m] = int(s);
                }
                pt.cart = Cart(orth_, pt.red);
                pt.key = Key_Part(p, j, l, pt.shift);
            }
            if (++j == std::size_t(n_ops)) j = 0, ++p;
        }
        const std::size_t kept = Drop_Coinciding_Images(images.size() / std::size_t(n_ops), n_ops * n_latt);
        // So few images without centring vectors: a centre visits each of
        // them, through the translations that can bring it within reach.
        few_ = 0;
        if (kept <= Few_Images && n_latt == 1) {
            for (std::size_t q = 0; q < n; ++q)
                if (bin_[q] != Dropped) {
                    const Image_Point& pt = points_[q];
                    for (int m = 0; m < 3; ++m) few_red_[m][few_] = pt.red[m], few_cart_[m][few_] = pt.cart[m];
                    few_key_[few_++] = pt.key;
                }
            return true;
        }
        // One image an atom and a cutoff within half a cell along every
        // axis: a centre meets each partner once at most (see Gather).
        unique_ = n_ops == 1 && n_latt == 1 && reach_[0] < 0.5f && reach_[1] < 0.5f && reach_[2] < 0.5f;
        if (unique_) {
            // Partners of at most 16 bits are ordered by their digits.
            radix_bits_ = images.size() <= 65536 ? std::max(1, int(std::bit_width(images.size() - 1))) : 0;
            words_ = (images.size() + 63) / 64;
            bits_.assign(words_, 0);
            place_.resize(images.size());
        }
        // Never many more bins than images: bigger bins only add candidates.
        // No more rows of bins than a tenth of the images: a row costs
        // about as much as ten candidates.
        while (double(nb_[0]) * nb_[1] > 0.1 * double(kept) + 1.0) {
            const int m = nb_[0] >= nb_[1] ? 0 : 1;
            nb_[m] = std::max(1, nb_[m] / 2);
        }
        while (double(nb_[0]) * nb_[1] * nb_[2] > 3.0 * double(kept) + 27.0) {
            const int m = int(std::max_element(nb_.begin(), nb_.end()) - nb_.begin());
            nb_[m] = std::max(1, nb_[m] / 2);
        }
        // Each row of bins along the third axis is held twice, the second
        // time one cell on along that axis: a stretch of the row that runs
        // over the cell's end is one run of images (see Gather).
        const std::size_t nz = std::size_t(nb_[2]), n_bins = std::size_t(nb_[0]) * std::size_t(nb_[1]) * 2 * nz;
        bin_.resize(n);
        for (std::size_t q = 0; q < n; ++q) {
            if (bin_[q] == Dropped) continue;
            std::uint32_t b = 0;
            for (int m = 0; m < 3; ++m)
                b = b * std::uint32_t(m == 2 ? 2 * nb_[m] : nb_[m]) +
                    std::uint32_t(std::min(nb_[m] - 1, int(points_[q].red[m] * float(nb_[m]))));
            bin_[q] = b;
        }
        // Counting sort of the images by bin, each bin's images together,
        // coordinate by coordinate.
        first_.assign(n_bins + 1, 0);
        for (std::size_t q = 0; q < n; ++q)
            if (bin_[q] != Dropped) ++first_[bin_[q] + 1], ++first_[bin_[q] + nz + 1];
        for (std::size_t b = 0; b < n_bins; ++b) first_[b + 1] += first_[b];
        const std::size_t held = 2 * kept;
        // Three values of room past the last: the hits are found four
        // candidates at a time (Within_Reach).
        xyz_.resize(3 * held + 4);
        key_.resize(held);
        held_ = held;
        const Vec3<float> C{orth_[0][2], orth_[1][2], orth_[2][2]};
        for (std::size_t q = 0; q < n; ++q) {
            if (bin_[q] == Dropped) continue;
            const Image_Point& pt = points_[q];
            // One cell on along the third axis, the translation is one more
            // (see Key_Part).
            const std::uint64_t key = pt.key;
            const std::uint32_t at = first_[bin_[q]]++, on = first_[bin_[q] + nz]++;
            for (std::size_t m = 0; m < 3; ++m) {
                xyz_[m * held + at] = pt.cart[m];
                xyz_[m * held + on] = pt.cart[m] + C[m];
            }
            key_[at] = key;
            key_[on] = key + (std::uint64_t(1) << 4);
        }
        // The fill moved every start one bin on: back to the starts.
        for (std::size_t b = n_bins; b > 0; --b) first_[b] = first_[b - 1];
        first_[0] = 0;
        return true;
    }

    // The images within the cutoff of x0 (and a hair beyond), each once, at
    // the places of out that order gives, in the order of the tables (out
    // holds more, as scratch). False when x0 is unfit for the bins.
    bool Gather(const Vec3<float>& x0, std::vector<Hit>& out, std::vector<std::uint32_t>& order) {
        if (few_ > 0) return Gather_Few(x0, out, order);
        Vec3<float> c0;
        Vec3<int> f0, g_lo, g_hi, u_lo, b_lo;
        for (int m = 0; m < 3; ++m) {
            if (!(std::fabs(x0[m]) <= Bin_Coordinate_Limit)) return false;
            // (No library floor: positions and reach are bounded.)
            f0[m] = Detail::Floor_Int(x0[m]);
            c0[m] = x0[m] - float(f0[m]);
            g_lo[m] = Detail::Floor_Int((c0[m] - reach_[m]) * float(nb_[m]));
            g_hi[m] = Detail::Floor_Int((c0[m] + reach_[m]) * float(nb_[m]));
            // The bin and the whole-cell shift of the first bin of the axis
            // (the shift from the fraction itself, then set right by the
            // bin should rounding differ: no integer division); the loops
            // below step both on.
            u_lo[m] = Detail::Floor_Int(c0[m] - reach_[m]);
            b_lo[m] = g_lo[m] - u_lo[m] * nb_[m];
            if (b_lo[m] < 0) b_lo[m] += nb_[m], --u_lo[m];
            else if (b_lo[m] >= nb_[m]) b_lo[m] -= nb_[m], ++u_lo[m];
        }
        // Along the last axis the bins of one row lie one after the other,
        // and after them those one cell on: the bins g_lo..g_hi are one
        // run of whole-cell shift u2 when they span no more than a cell,
        // else they are walked as runs of one cell's bins, at most a few.
        struct Run {
            int first_bin, last_bin, u;
        };
        Run runs[16];
        int n_runs = 0;
        const int nz = nb_[2];
        if (g_hi[2] - g_lo[2] < nz) {
            runs[n_runs++] = {b_lo[2], b_lo[2] + (g_hi[2] - g_lo[2]), u_lo[2]};
        } else {
            int u2 = u_lo[2], b2 = b_lo[2];
            for (int g2 = g_lo[2]; g2 <= g_hi[2]; ++g2) {
                if (n_runs > 0 && runs[n_runs - 1].u == u2) {
                    runs[n_runs - 1].last_bin = b2;
                } else {
                    if (n_runs == int(std::size(runs))) return false;  // a cutoff of many cells
                    runs[n_runs++] = {b2, b2, u2};
                }
                if (++b2 == nz) b2 = 0, ++u2;
            }
        }
        const std::size_t nb1 = std::size_t(nb_[1]), nb2 = 2 * std::size_t(nz);
        // The centre, and the bins' whole-cell shifts, in Cartesian terms:
        // a shift u is u0 A + u1 B + u2 C with A, B, C the cell's edges.
        const Vec3<float> centre = Cart(orth_, c0);
        const Vec3<float> A{orth_[0][0], orth_[1][0], orth_[2][0]}, B{orth_[0][1], orth_[1][1], orth_[2][1]},
            C{orth_[0][2], orth_[1][2], orth_[2][2]};
        const float r2 = reach_d2_;
        std::size_t n = 0;
        int u0 = u_lo[0], b0 = b_lo[0];
        for (int g0 = g_lo[0]; g0 <= g_hi[0]; ++g0) {
            int u1 = u_lo[1], b1 = b_lo[1];
            for (int g1 = g_lo[1]; g1 <= g_hi[1]; ++g1) {
                const std::size_t row = (std::size_t(b0) * nb1 + std::size_t(b1)) * nb2;
                const float fu0 = float(u0), fu1 = float(u1);
                const Vec3<float> o01{fu0 * A[0] + fu1 * B[0] - centre[0], fu0 * A[1] + fu1 * B[1] - centre[1],
                                      fu0 * A[2] + fu1 * B[2] - centre[2]};
                const std::uint64_t cell01 = std::uint64_t(std::uint32_t(u0 + f0[0] + Key_Offset)) << 22 |
                                             std::uint64_t(std::uint32_t(u1 + f0[1] + Key_Offset)) << 13;
                for (int r = 0; r < n_runs; ++r) {
                    const std::uint32_t k_begin = first_[row + std::size_t(runs[r].first_bin)];
                    const std::uint32_t k_end = first_[row + std::size_t(runs[r].last_bin) + 1];
                    if (k_begin == k_end) continue;
                    const float fu2 = float(runs[r].u);
                    const float o0 = o01[0] + fu2 * C[0], o1 = o01[1] + fu2 * C[1], o2 = o01[2] + fu2 * C[2];
                    const std::uint64_t cell =
                        cell01 | std::uint64_t(std::uint32_t(runs[r].u + f0[2] + Key_Offset)) << 4;
                    const std::size_t m = k_end - k_begin;
                    if (out.size() < n + m) out.resize(2 * (n + m));
                    const float* px = xyz_.data() + k_begin;
                    const float *py = px + held_, *pz = py + held_;
                    const std::uint64_t* pq = key_.data() + k_begin;
                    Hit* h = out.data();
                    // The run 64 candidates at a time: which of them are hits,
                    // as the bits of a mask, then the hits alone, one branch
                    // a block instead of one a candidate.
                    for (std::size_t k0 = 0; k0 < m; k0 += 64) {
                        const std::size_t w = std::min<std::size_t>(64, m - k0);
                        std::uint64_t mask = Within_Reach(px + k0, py + k0, pz + k0, w, o0, o1, o2, r2);
                        for (; mask != 0; mask &= mask - 1) {
                            const std::size_t k = k0 + std::size_t(std::countr_zero(mask));
                            const float v0 = px[k] + o0, v1 = py[k] + o1, v2 = pz[k] + o2;
                            h[n++] = {{v0, v1, v2}, v0 * v0 + v1 * v1 + v2 * v2, cell + pq[k]};
                        }
                    }
                }
                if (++b1 == nb_[1]) b1 = 0, ++u1;
            }
            if (++b0 == nb_[0]) b0 = 0, ++u0;
        }
        // The hits in the order of the tables: few (the neighbours
        // themselves), sorted as plain numbers, key and place together.
        // When every partner has one hit at most, and the hits are many
        // beside the atoms, the order is that of the partners: marked in a
        // set of bits, read back in order, or, when the bits would be many
        // words to read, by the partners' digits.
        order.resize(n);
        if (unique_ && n >= 8 && n * 4 >= words_ && words_ >= 64 && radix_bits_ > 0) {
            Order_By_Partner(out, n, order);
            return true;
        }
        if (unique_ && n >= 8 && n * 4 >= words_) {
            std::uint64_t* bits = bits_.data();
            std::uint32_t* place = place_.data();
            std::size_t lo = words_, hi = 0;
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t p = std::size_t(out[k].key >> 39);
                bits[p >> 6] |= std::uint64_t(1) << (p & 63u);
                place[p] = std::uint32_t(k);
                lo = std::min(lo, p >> 6), hi = std::max(hi, p >> 6);
            }
            std::size_t j = 0;
            for (std::size_t w = lo; w <= hi; ++w)
                for (std::uint64_t b = bits[w]; b != 0; b &= b - 1)
                    order[j++] = place[w * 64 + std::size_t(std::countr_zero(b))];
            for (std::size_t w = lo; w <= hi; ++w) bits[w] = 0;
            return true;
        }
        bool packed = n <= 256 && packs_;
        if (packed) {
            std::vector<std::uint64_t>& w = packed_;
            w.resize(n);
            for (std::size_t k = 0; k < n; ++k) w[k] = out[k].key << 8 | k;
            Sort_Keys(w);
            for (std::size_t k = 0; k < n; ++k) order[k] = std::uint32_t(w[k] & 255u);
        } else {
            for (std::size_t k = 0; k < n; ++k) order[k] = std::uint32_t(k);
            std::sort(order.begin(), order.end(),
                      [&](std::uint32_t a, std::uint32_t b) { return out[a].key < out[b].key; });
        }
        return true;
    }

    // The partner (from 1), operator (from 1), translation and centring
    // vector (from 0) of a hit.
    static int Partner(std::uint64_t key) { return int(key >> 39) + 1; }
    static Candidate Decode(std::uint64_t key) {
        const auto t = [&](int at) { return int((key >> at) & 511u) - Key_Offset; };
        return {int(key >> 39) + 1, int((key >> 31) & 255u) + 1, {t(22), t(13), t(4)}, int(key & 15u)};
    }

  private:
    // Gather for the few images of few_: each image q in turn, in the order
    // of the tables, and for it the whole-cell offsets u (from the centre's
    // cell) that bring it within the per-axis reach, t3 innermost; no
    // ordering is needed after.
    bool Gather_Few(const Vec3<float>& x0, std::vector<Hit>& out, std::vector<std::uint32_t>& order) {
        Vec3<float> c0;
        Vec3<int> f0;
        for (int m = 0; m < 3; ++m) {
            if (!(std::fabs(x0[m]) <= Bin_Coordinate_Limit)) return false;
            f0[m] = Detail::Floor_Int(x0[m]);
            c0[m] = x0[m] - float(f0[m]);
        }
        const Vec3<float> centre = Cart(orth_, c0);
        const Vec3<float> A{orth_[0][0], orth_[1][0], orth_[2][0]}, B{orth_[0][1], orth_[1][1], orth_[2][1]},
            C{orth_[0][2], orth_[1][2], orth_[2][2]};
        // The offsets of every image at once.
        int lo[3][Few_Images], hi[3][Few_Images];
        for (int m = 0; m < 3; ++m) {
            const float a = c0[m] - reach_[m], b = c0[m] + reach_[m];
            const float* red = few_red_[m];
#pragma omp simd
            for (std::size_t f = 0; f < few_; ++f) {
                lo[m][f] = Detail::Ceil_Int(a - red[f]);
                hi[m][f] = Detail::Floor_Int(b - red[f]);
            }
        }
        std::size_t n = 0;
        for (std::size_t f = 0; f < few_; ++f) {
            if (lo[0][f] > hi[0][f] || lo[1][f] > hi[1][f] || lo[2][f] > hi[2][f]) continue;
            const std::size_t room = std::size_t(hi[0][f] - lo[0][f] + 1) * std::size_t(hi[1][f] - lo[1][f] + 1) *
                                     std::size_t(hi[2][f] - lo[2][f] + 1);
            if (out.size() < n + room) out.resize(2 * (n + room));
            Hit* h = out.data();
            const std::uint64_t base = few_key_[f];
            const Vec3<float> from{few_cart_[0][f] - centre[0], few_cart_[1][f] - centre[1],
                                   few_cart_[2][f] - centre[2]};
            for (int u0 = lo[0][f]; u0 <= hi[0][f]; ++u0)
                for (int u1 = lo[1][f]; u1 <= hi[1][f]; ++u1) {
                    const float fu0 = float(u0), fu1 = float(u1);
                    const float o0 = from[0] + fu0 * A[0] + fu1 * B[0], o1 = from[1] + fu0 * A[1] + fu1 * B[1],
                                o2 = from[2] + fu0 * A[2] + fu1 * B[2];
                    const std::uint64_t k01 = base + (std::uint64_t(std::uint32_t(u0 + f0[0] + Key_Offset)) << 22 |
                                                      std::uint64_t(std::uint32_t(u1 + f0[1] + Key_Offset)) << 13);
                    for (int u2 = lo[2][f]; u2 <= hi[2][f]; ++u2) {
                        const float fu2 = float(u2);
                        const float v0 = o0 + fu2 * C[0], v1 = o1 + fu2 * C[1], v2 = o2 + fu2 * C[2];
                        const float d2 = v0 * v0 + v1 * v1 + v2 * v2;
                        h[n] = {{v0, v1, v2}, d2, k01 + (std::uint64_t(std::uint32_t(u2 + f0[2] + Key_Offset)) << 4)};
                        n += d2 <= reach_d2_;
                    }
                }
        }
        order.resize(n);
        for (std::size_t k = 0; k < n; ++k) order[k] = std::uint32_t(k);
        return true;
    }

    // Images of one atom that coincide (a special position: its images by
    // the operators of its site symmetry) are one image in the bins, the
    // first in the order of the tables: a centre meets each neighbour once
    // instead of once per operator. Only images that fall in the same cell
    // of a 2^-17 grid and lie within 1e-5 A are merged, far closer than the
    // merging distance of the search: any others stay, and the search
    // merges them as it meets them. bin_ marks the dropped images; returns
    // the number kept.
    std::size_t Drop_Coinciding_Images(std::size_t n_atoms, int per_atom) {
        const std::size_t n = n_atoms * std::size_t(per_atom);
        bin_.assign(n, 0);
        if (per_atom <= 1 || per_atom > 4096) return n;
        std::size_t kept = n;
        // Grid cell (17 bits an axis) and the image's place among the atom's (12 bits).
        std::vector<std::uint64_t>& points = packed_;
        points.resize(std::size_t(per_atom));
        for (std::size_t p = 0; p < n_atoms; ++p) {
            const std::size_t q0 = p * std::size_t(per_atom);
            for (int k = 0; k < per_atom; ++k) {
                std::uint64_t key = 0;
                for (int m = 0; m < 3; ++m)
                    key = key << 17 |
                          std::uint64_t(std::min(131071, int(points_[q0 + std::size_t(k)].red[m] * 131072.0f)));
                points[std::size_t(k)] = key << 12 | std::uint64_t(k);
            }
            std::sort(points.begin(), points.end());
            for (std::size_t a = 0; a < points.size();) {
                std::size_t b = a + 1;
                const Vec3<float>& first = points_[q0 + (points[a] & 4095u)].cart;
                for (; b < points.size() && points[b] >> 12 == points[a] >> 12; ++b) {
                    const std::size_t q = q0 + (points[b] & 4095u);
                    const Vec3<float>& c = points_[q].cart;
                    const float e0 = c[0] - first[0], e1 = c[1] - first[1], e2 = c[2] - first[2];
                    if (e0 * e0 + e1 * e1 + e2 * e2 <= 1.0e-10f) bin_[q] = Dropped, --kept;
                }
                a = b;
            }
        }
        return kept;
    }

    // The first n hits in the order of their partners, each met once at
    // most: two counting passes over the partner's digits (low, then high),
    // no comparison and no branch that depends on the data. Partners and
    // places have 16 bits each (radix_bits_).
    void Order_By_Partner(const std::vector<Hit>& out, std::size_t n, std::vector<std::uint32_t>& order) {
        std::vector<std::uint32_t>& a = radix_;
        a.resize(2 * n);
        std::uint32_t* const first = a.data();
        std::uint32_t* const second = first + n;
        const int lo_bits = (radix_bits_ + 1) / 2;
        const std::uint32_t lo_mask = (1u << lo_bits) - 1;
        const std::size_t lo_buckets = std::size_t(1) << lo_bits, hi_buckets = std::size_t(1) << (radix_bits_ - lo_bits);
        // Both digits' counts in one pass, each bucket's start after it.
        std::uint32_t lo[257], hi[257];
        std::fill(lo, lo + lo_buckets + 1, 0u);
        std::fill(hi, hi + hi_buckets + 1, 0u);
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint32_t p = std::uint32_t(out[k].key >> 39);
            first[k] = p << 16 | std::uint32_t(k);
            ++lo[(p & lo_mask) + 1];
            ++hi[(p >> lo_bits) + 1];
        }
        for (std::size_t d = 0; d < lo_buckets; ++d) lo[d + 1] += lo[d];
        for (std::size_t d = 0; d < hi_buckets; ++d) hi[d + 1] += hi[d];
        for (std::size_t k = 0; k < n; ++k) second[lo[(first[k] >> 16) & lo_mask]++] = first[k];
        std::uint32_t* const to = order.data();
        for (std::size_t k = 0; k < n; ++k) to[hi[second[k] >> (16 + lo_bits)]++] = second[k] & 0xFFFFu;
    }

    // Sorts keys of hits (key << 8 | place, at most 256 of them). The hits
    // of a centre are mostly distinct partners spread over the atom list:
    // one counting pass by partner puts them nearly in order, and insertion
    // finishes; many images of few partners go to std::sort instead.
    void Sort_Keys(std::vector<std::uint64_t>& w) {
        const std::size_t n = w.size();
        const auto insertion = [](std::uint64_t* a, std::size_t m) {
            for (std::size_t k = 1; k < m; ++k) {
                const std::uint64_t x = a[k];
                std::size_t u = k;
                for (; u > 0 && a[u - 1] > x; --u) a[u] = a[u - 1];
                a[u] = x;
            }
        };
        if (n <= 16) return insertion(w.data(), n);
        constexpr int Partner_Bit = 47;  // of the partner in key << 8
        std::uint64_t lo = ~std::uint64_t(0), hi = 0;
        for (const std::uint64_t x : w) lo = std::min(lo, x >> Partner_Bit), hi = std::max(hi, x >> Partner_Bit);
        const std::uint64_t span = hi - lo + 1;
        if (span < n) {
            std::sort(w.begin(), w.end());
            return;
        }
        std::size_t buckets = 16;
        while (buckets < n) buckets *= 2;
        // Bucket (p - lo) buckets / span by a multiplication: below buckets.
        const std::uint64_t scale = (std::uint64_t(buckets) << 32) / span;
        std::uint32_t start[257];
        std::fill(start, start + buckets + 1, 0u);
        for (const std::uint64_t x : w) ++start[(((x >> Partner_Bit) - lo) * scale >> 32) + 1];
        for (std::size_t b = 0; b < buckets; ++b) start[b + 1] += start[b];
        spare_.resize(n);
        for (const std::uint64_t x : w) spare_[start[((x >> Partner_Bit) - lo) * scale >> 32]++] = x;
        insertion(spare_.data(), n);
        w.swap(spare_);
    }

    // A key orders the hits as the tables do: the partner p - 1 in the top
    // 25 bits, the operator j - 1 in 8, then t1, t2, t3 offset by 256 in 9
    // bits each (the translations of the bins stay within +-210: positions
    // within 100 cells and reach within 5), and the centring vector in 4.
    // A translation is the bin's whole-cell shift less the image's reducing
    // shift: as the fields never leave their bits, the key is the sum of
    // the two parts' keys.
    static constexpr int Key_Offset = 256;
    static constexpr std::size_t Key_Centrings = 16, Key_Operators = 256, Key_Atoms = std::size_t(1) << 25;
    // The key of image (p, j, l) (from 0) less its reducing shift s: the
    // key of a hit is this plus the fields of its whole-cell offset from
    // the centre's cell, offset by 256.
    static std::uint64_t Key_Part(std::size_t p, std::size_t j, std::size_t l, const Vec3<int>& s) {
        const std::uint64_t base = std::uint64_t(p) << 39 | std::uint64_t(j) << 31 | std::uint64_t(l);
        return base - (std::uint64_t(std::int64_t(s[0])) << 22) - (std::uint64_t(std::int64_t(s[1])) << 13) -
               (std::uint64_t(std::int64_t(s[2])) << 4);
    }

    Vec3<float> reach_{};
    Vec3<int> nb_{};
    Mat3<float> orth_{};
    float reach_d2_ = 0.0f;
    // The images in bin order: Cartesian position in the cell and key part,
    // coordinate by coordinate.
    std::vector<float> xyz_;  // all x, then all y, then all z
    std::size_t held_ = 0;
    std::vector<std::uint64_t> key_;
    bool packs_ = true;  // keys leave the low 8 bits for a hit's place (below 2^17 atoms)
    // Every image q reduced into the cell: fractional, Cartesian, and the
    // whole cells taken off it.
    struct Image_Point {
        Vec3<float> red, cart;
        Vec3<int> shift;
        std::uint64_t key;  // see Key_Part
    };
    std::vector<Image_Point> points_;
    static constexpr std::uint32_t Dropped = ~std::uint32_t(0);
    std::vector<std::uint32_t> bin_, first_;
    static constexpr std::size_t Few_Images = 24;
    // The images when they are few (see Gather_Few): reduced and Cartesian
    // coordinates, key part.
    std::size_t few_ = 0;
    float few_red_[3][Few_Images], few_cart_[3][Few_Images];
    std::uint64_t few_key_[Few_Images];
    // Partners met by a centre, as bits, and the place of each one's hit.
    bool unique_ = false;
    int radix_bits_ = 0;  // bits of the largest partner number, when 16 or fewer
    std::size_t words_ = 0;
    std::vector<std::uint64_t> bits_;
    std::vector<std::uint32_t> place_;
    std::vector<std::uint64_t> packed_, spare_;
    std::vector<std::uint32_t> radix_;
};

// The candidates around x0 without bins, handed to `take` in the order of
// the tables (it returns false to stop): every partner and operator, the
// translations within the plane limits of some centring image. Only
// translations that can bring some centring image within the limits are
// visited; the limits are counted from the centre itself, so atoms given
// outside the cell lose no neighbours; they never span more than the
// translation range of the plane spacings. The ranges are bounded before
// they become integers (positions and cutoff are checked by the caller,
// see Search_Is_Sane), and nothing is kept but the candidate at hand.
template <class Take>
bool Gather_All(const Search_Frame& fr, float dist_max, const std::vector<Vec3<float>>& images, int n_atoms,
                int n_ops, const std::vector<Vec3<float>>& latt, const Vec3<float>& x0, Take&& take) {
    const auto whole = [](float v, int lo_limit, int hi_limit) {
        return int(std::clamp(double(v), double(lo_limit), double(hi_limit)));
    };
    for (int p = 1; p <= n_atoms; ++p)
        for (int j = 1; j <= n_ops; ++j) {
            const Vec3<float>& y = images[std::size_t(p - 1) * std::size_t(n_ops) + std::size_t(j - 1)];
            Vec3<int> lo, hi;
            for (int m = 0; m < 3; ++m) {
                const float r = fr.spacing[m] > 0.0f ? dist_max / fr.spacing[m] + 1.0e-4f : 1.0e30f;
                float a = 1.0e30f, b = -1.0e30f;
                for (const auto& L : latt) {
                    a = std::min(a, x0[m] - y[m] - L[m] - r);
                    b = std::max(b, x0[m] - y[m] - L[m] + r);
                }
                // No plane spacing to bound the axis (a degenerate cell):
                // the range around the nearest translation.
                const int near = whole(std::round(x0[m] - y[m]), -Max_Translation, Max_Translation);
                lo[m] = whole(std::ceil(a), near - fr.range[m], near + fr.range[m]);
                hi[m] = whole(std::floor(b), near - fr.range[m], near + fr.range[m]);
            }
            // Whole slabs along one axis fall outside the cutoff for every
            // centring vector: skip them before the inner loops.
            const auto near_slab = [&](int m, int t) {
                for (const auto& L : latt)
                    if (std::fabs(y[m] + L[m] + float(t) - x0[m]) * fr.spacing[m] <= dist_max) return true;
                return false;
            };
            for (int t1 = lo[0]; t1 <= hi[0]; ++t1) {
                if (!near_slab(0, t1)) continue;
                for (int t2 = lo[1]; t2 <= hi[1]; ++t2) {
                    if (!near_slab(1, t2)) continue;
                    for (int t3 = lo[2]; t3 <= hi[2]; ++t3)
                        for (int l = 0; l < int(latt.size()); ++l)
                            if (!take(Candidate{p, j, {t1, t2, t3}, l})) return false;
                }
            }
        }
    return true;
}

// Positions a search can place and a cutoff whose translations it can
// visit: false, with the error set, for a position that is no fraction of a
// cell (not finite, or beyond Max_Fractional_Coordinate cells) or a cutoff
// that spans more cells than Max_Search_Cells around an atom. A cutoff that
// is not positive finds nothing and needs no check.
bool Search_Is_Sane(const Cell_Type& cell, const Atom_List_Type& atoms, int n_atoms, float dist_max,
                    int n_latt) {
    for (int i = 0; i < n_atoms; ++i)
        if (const auto& a = atoms.Atom[std::size_t(i)]; !Is_Fractional_Position(a.X)) {
            LTCX_Error::Set_Error(ERR_Geometry, ERR_Geometry_Mess,
                                  " => Position of atom " + std::string(LTCX_Text::Trimmed(a.Label)) +
                                      " is not a fraction of a cell");
            return false;
        }
    if (!(dist_max > 0.0f)) return true;
    double cells = double(n_latt);
    for (int m = 0; m < 3; ++m)
        cells *= cell.rlengths[m] > 0.0f ? 2.0 * double(dist_max) * double(cell.rlengths[m]) + 3.0 : 5.0;
    if (!(cells <= double(Max_Search_Cells))) {
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, dist_max).ptr;
        LTCX_Error::Set_Error(ERR_Geometry, ERR_Geometry_Mess,
                              " => The distance cutoff of " + std::string(text, end) + " A spans more than " +
                                  std::to_string(Max_Search_Cells) + " cells of this cell");
        return false;
    }
    return true;
}

// The neighbours a homogeneous structure gives the most crowded of its n
// atoms, about the mean plus sqrt(2 ln n) of their spread (a Poisson count
// of mean m from the images' density), with a few besides: the slots the
// tables are first made with.
int Expected_Neighbours(const Cell_Type& cell, int n_atoms, int n_images, float dist_max) {
    if (!(cell.volume > 0.0f) || !(dist_max > 0.0f) || n_atoms <= 0) return 0;
    const double r = double(dist_max);
    const double mean = double(n_images) / double(cell.volume) * 4.18879 * r * r * r;
    if (!(mean < 1.0e6)) return 0;
    return int(mean + std::sqrt(2.0 * std::log(double(n_atoms) + 1.0) * mean) + 4.0);
}

// The operators combined with the inversion centre, listed two
// to a line, at most 12 lines.
void Write_Inversion_Operators(std::ostream& out, const Space_Group_Type& g, int n_ops) {
    std::vector<std::string> block(12, std::string(80, ' '));
    int line = 0;
    for (int j = n_ops / 2 + 1; j <= n_ops && line < 12; ++j) {
        std::string s = " => SYMM(" + Fmt_I(j, 2) + "): " + std::string(LTCX_Text::Trimmed(Symbol(g, j)));
        const bool odd = j % 2 == 1;
        const std::size_t col = odd ? 0 : 35, w = odd ? 34 : 35;
        block[std::size_t(line)].replace(col, w, LTCX_Text::Fixed_Text(s, w));
        if (!odd) ++line;
    }
    out << "\n => Symmetry operators combined with inversion centre:\n";
    const int last = std::min(line, 11);
    for (int l = 0; l <= last; ++l) out << block[std::size_t(l)] << '\n';
}

// What the angles of a search's centres are made from.
struct Angle_Search {
    const Cell_Type& cell;
    const Deriv_Orth& deriv;  // the cell's own frame, for the sigmas
    const Atom_List_Type& atoms;
    float angle_dist_max;
    std::ostream* out;  // the listing, if any
    Detail::Restraint_Writer* rw;
};

// The angles at centre i between each pair of its neighbours within the
// angle distance: row the neighbours, pos and psig their positions and
// position sigmas.
template <bool With_Sigma>
__attribute__((noinline)) void Angles_Of_Centre(const Angle_Search& a, int i,
                                                 std::span<const Detail::Neighbour_Slot> row,
                                                 const std::vector<Vec3<float>>& pos,
                                                 const std::vector<Vec3<float>>& psig) {
    const Cell_Type& cell = a.cell;
    const Deriv_Orth& deriv = a.deriv;
    const Atom_List_Type& atoms = a.atoms;
    const float angle_dist_max = a.angle_dist_max;
    Detail::Restraint_Writer* rw = a.rw;
    const Mat3<float>& M = cell.Cr_Orth_cel;
    const auto& ai = atoms.Atom[std::size_t(i - 1)];
    const Vec3<float> x0 = ai.X;
    const int c = int(row.size());
    const std::string li = a.out ? (With_Sigma ? Label6(ai.Label) : Label5(ai.Label)) : std::string();
    std::string text;
    if (rw) rw->Angle_Header(i, c);
    if (a.out) Angle_Header(*a.out, li, x0);
    std::ostream* out = a.out;
    for (int s = 1; s < c; ++s) {
        const Detail::Neighbour_Slot& ns = row[std::size_t(s - 1)];
        const float ds = ns.dist;
        if (ds < 0.001f || ds > angle_dist_max) continue;
        const float ss = ns.sigma;
        const int ps = ns.atom;
        const std::string& labs = atoms.Atom[std::size_t(ps - 1)].Label;
        const std::string ls = With_Sigma ? Label6(labs) : Label5(labs);
        for (int u = s + 1; u <= c; ++u) {
            const Detail::Neighbour_Slot& nu = row[std::size_t(u - 1)];
            const float du = nu.dist;
            if (du < 0.001f || du > angle_dist_max) continue;
            const float su = nu.sigma;
            const Vec3<float>& Ps = pos[std::size_t(s - 1)];
            const Vec3<float>& Pu = pos[std::size_t(u - 1)];
            float dsu = 0.0f, ssu = 0.0f;
            if constexpr (With_Sigma)
                Distance_Sigma(cell, deriv, Pu, Ps, psig[std::size_t(u - 1)], psig[std::size_t(s - 1)],
                               dsu, ssu);
            else
                dsu = Norm(Cart(M, Vec3<float>{Pu[0] - Ps[0], Pu[1] - Ps[1], Pu[2] - Ps[2]}));
            // Two neighbours at one place form no angle (the formulas divide by d_su).
            if (dsu < 0.0001f) continue;
            float a1, a2, a3;
            Triangle(ds, du, dsu, a1, a2, a3);
            const int pu = nu.atom;
            const std::string& labu = atoms.Atom[std::size_t(pu - 1)].Label;
            const std::string lu = With_Sigma ? Label6(labu) : Label5(labu);
            if constexpr (With_Sigma) {
                using LTCX_String_Utilities::SetNum_Std;
                // Each angle's sigma from the positions and the cell together: the
                // three sides share their atoms, so treating their errors as
                // independent would be wrong (a shift along one bond does not
                // change the angle at the centre).
                const Vec3<float>& Ss = psig[std::size_t(s - 1)];
                const Vec3<float>& Su = psig[std::size_t(u - 1)];
                float ang = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
                Angle_Sigma(cell, deriv, {Ps, Ss}, {x0, ai.X_Sigma}, {Pu, Su}, ang, s1);
                Angle_Sigma(cell, deriv, {x0, ai.X_Sigma}, {Pu, Su}, {Ps, Ss}, ang, s2);
                Angle_Sigma(cell, deriv, {x0, ai.X_Sigma}, {Ps, Ss}, {Pu, Su}, ang, s3);
                Init_Err_Geometry();  // the search has no failure pending here
                text = SetNum_Std(a1, s1);
                if (rw)
                    rw->Pair(i, {s, ps, ns.op, ns.trans}, {u, pu, nu.op, nu.trans}, {a1, s1, a2, s2, a3, s3},
                             text);
                if (!out) continue;
                *out << "\n     Atm-1   Atm-2   Atm-3           "
                     << Pad(" d12 =" + SetNum_Std(ds, ss), 21) << Pad("  d23 =" + SetNum_Std(du, su), 21)
                     << Pad("   d13 =" + SetNum_Std(dsu, ssu), 21) << '\n';
                *out << "    (" << ls << ")-(" << li << ")-(" << lu << "):" << Pad(text, 12) << '\n';
                *out << "    (" << li << ")-(" << lu << ")-(" << ls << "):" << Pad(SetNum_Std(a2, s2), 12)
                     << '\n';
                *out << "    (" << li << ")-(" << ls << ")-(" << lu << "):" << Pad(SetNum_Std(a3, s3), 12)
                     << '\n';
                *out << "         (" << ls << ") :" << F3(Ps, 9, 5) << "  (" << lu
                     << ") :" << F3(Pu, 9, 5) << '\n';
            } else {
                *out << "\n     Atm-1   Atm-2   Atm-3            d12 =" << Fmt_F(ds, 8, 4)
                     << "  d23 =" << Fmt_F(du, 8, 4) << "   d13 =" << Fmt_F(dsu, 8, 4) << '\n';
                *out << "    (" << ls << ")-(" << li << ")-(" << lu << "):" << Fmt_F(a1, 8, 3) << '\n';
                *out << "    (" << li << ")-(" << lu << ")-(" << ls << "):" << Fmt_F(a2, 8, 3) << '\n';
                *out << "    (" << li << ")-(" << ls << ")-(" << lu << "):" << Fmt_F(a3, 8, 3) << '\n';
                *out << "         (" << ls << ") :" << F3(Ps, 8, 4) << "  (" << lu
                     << ") :" << F3(Pu, 8, 4) << '\n';
            }
        }
    }
}

// The common search. With sigmas: every operator of the general position and
// no centring loop, Distance_Sigma for each surviving candidate. Without:
// the operators of one lattice point and the centring vectors innermost.
// False when a centre atom has more neighbours than a search may give it.
template <bool With_Sigma>
bool Search(float dist_max, float angle_dist_max, const Cell_Type& cell, const Space_Group_Type& g,
            const Atom_List_Type& atoms, std::ostream* out, Detail::Restraint_Writer* rw = nullptr) {
    Init_Err_Geometry();
    const int n_atoms = std::max(0, std::min<int>(atoms.N_Atoms, int(atoms.Atom.size())));
    const int max_coord = Detail::Max_Neighbours(n_atoms, g.Multiplicity, dist_max);

    const int n_ops_all = std::min<int>(g.Multiplicity, int(g.SymOp.size()));
    const int n_latt = With_Sigma ? 1 : std::max(1, std::min<int>(g.Num_Lattice, int(g.Latt_trans.size())));
    // One lattice point's worth of operators: the reduced set together with
    // its products by the inversion whenever the group is centric, wherever
    // the centre lies (an off-origin centre must not lose half the images).
    const int n_ops = With_Sigma ? n_ops_all : std::max(0, std::min(n_ops_all, g.Multiplicity / n_latt));
    std::vector<Vec3<float>> latt(std::size_t(n_latt), Vec3<float>{});
    if (!With_Sigma)
        for (int l = 0; l < n_latt; ++l) latt[std::size_t(l)] = g.Latt_trans[std::size_t(l)];

    const int expected = Expected_Neighbours(cell, n_atoms, n_atoms * std::max(n_ops_all, 1), dist_max);
    Detail::Row_Writer tables(n_atoms, expected);
    if (!Search_Is_Sane(cell, atoms, n_atoms, dist_max, n_latt)) {
        tables.Finish();
        return false;
    }
    // The frame of the search without bins, made if it is needed.
    Search_Frame fr;
    bool framed = false;
    const bool listing = out != nullptr;
    const bool angles = angle_dist_max > 0.001f && (listing || rw);
    if (rw) rw->Start();

    Deriv_Orth deriv{};
    if (With_Sigma) LTCX_Crystal_Metrics::Get_Deriv_Orth_Cell(cell, deriv);  // the cell's own frame
    const Angle_Search angle_search{cell, deriv, atoms, angle_dist_max, out, rw};

    if (!With_Sigma && listing && g.Centre_Code == 2) Write_Inversion_Operators(*out, g, n_ops);

    if (n_atoms == 0) {
        tables.Finish();
        return true;
    }

    // The image of every partner through every operator, once per search.
    std::vector<Vec3<float>> images(std::size_t(n_atoms) * std::size_t(std::max(n_ops, 0)));
    for (int p = 0; p < n_atoms; ++p)
        for (int j = 0; j < n_ops; ++j)
            images[std::size_t(p) * std::size_t(n_ops) + std::size_t(j)] =
                LTCX_Crystallographic_Symmetry::ApplySO(g.SymOp[std::size_t(j)],
                                                        atoms.Atom[std::size_t(p)].X);
    Image_Bins bins;
    const bool binned = n_ops > 0 && bins.Build(images, n_ops, latt, cell, dist_max);
    std::vector<Hit> hits;
    std::vector<std::uint32_t> order;

    // Cartesian vectors from the centre to the images of the current
    // partner accepted so far, the centre itself first: an image within the
    // merging distance of one of them is the same site (a special position).
    // (Both grow as they fill: a small search makes no large scratch.)
    std::vector<Vec3<float>> accepted(16);
    // The neighbours of the current centre, and for the angles their
    // positions and position sigmas.
    std::vector<Detail::Neighbour_Slot> row(std::size_t(std::clamp(expected, 16, 4096)));
    std::vector<Vec3<float>> pos, psig;
    const float dmax2 = dist_max * dist_max;
    constexpr float merge2 = LTCX_Crystal_Metrics::Image_Merge_Tolerance * LTCX_Crystal_Metrics::Image_Merge_Tolerance;
    const Mat3<float>& M = cell.Cr_Orth_cel;
    std::string text, lp;
    // Nothing but the tables: no listing, angles, restraints or sigmas.
    const bool plain = !With_Sigma && !listing && !angles && !rw;

    // The listing line and the restraints of an accepted neighbour, out of
    // the way of the search itself.
    const auto Report = [&](int i, int p, int j, const std::string& li, const std::string& lp, float d, float sd,
                            const Vec3<float>& x1, const Vec3<float>& T) __attribute__((noinline)) {
        // The distance text is shared by the listing and the CIF bond line.
        // Each text whole: the in-place form would cut it at the last one's length.
        if (With_Sigma) text = LTCX_String_Utilities::SetNum_Std(d, sd);
        if (listing) {
            Record r;
            r << " " << Fmt_I(i, 4) << Fmt_I(p, 4) << Fmt_I(j, 4) << "  (" << li << ")-(" << lp << "):";
            if (With_Sigma)
                r << Pad(text, 12);
            else
                r << Fmt_F(d, 9, 4) << Fmt_X(3);
            r << F3(x1, 8, 4) << Fmt_X(2) << Pad(LTCX_String_Utilities::Frac_Trans_1Dig(T), 40) << Fmt_T{85}
              << Pad(Symbol(g, j), 50);
            *out << r << '\n';
        }
        if (rw) rw->Neighbour(i, p, j, T, d, sd, text);
    };

    for (int i = 1; i <= n_atoms; ++i) {
        const auto& ai = atoms.Atom[std::size_t(i - 1)];
        const Vec3<float> x0 = ai.X;
        // The label as listed, made only for a listing.
        std::string li;
        if (listing) li = With_Sigma ? Label6(ai.Label) : Label5(ai.Label);
        if (listing) Atom_Header(*out, dist_max, li, x0);
        // Slots and accepted images are counted, their vectors only grow:
        // a neighbour costs a few stores.
        int c = 0, n_acc = 0;
        pos.clear();
        psig.clear();
        int last_p = 0;
        // One image within reach, in the order of the tables, v the
        // Cartesian vector from the centre to it; false when the centre has
        // more neighbours than a search may give it (the search fails).
        const auto take = [&](const Candidate& cand, const Vec3<float>& v, float d2) __attribute__((always_inline)) {
            const int p = cand.p, j = cand.j;
            if (p != last_p) {
                // Images of one partner met through several operators (a
                // special position) are one neighbour; the centre is met first.
                n_acc = 1;
                accepted[0] = Vec3<float>{};
                if (listing) lp = With_Sigma ? Label6(atoms.Atom[std::size_t(p - 1)].Label) : Label5(atoms.Atom[std::size_t(p - 1)].Label);
                last_p = p;
            }
            for (int a = 0; a < n_acc; ++a) {
                const Vec3<float>& u = accepted[std::size_t(a)];
                const float e0 = v[0] - u[0], e1 = v[1] - u[1], e2 = v[2] - u[2];
                if (e0 * e0 + e1 * e1 + e2 * e2 <= merge2) return true;
            }
            const Vec3<float>& L = latt[std::size_t(cand.l)];
            const Vec3<float> T{L[0] + float(cand.t[0]), L[1] + float(cand.t[1]), L[2] + float(cand.t[2])};
            float d = std::sqrt(d2), sd = 0.0f;
            Vec3<float> x1{};
            if (With_Sigma || listing || angles) {
                const Vec3<float>& y = images[std::size_t(p - 1) * std::size_t(n_ops) + std::size_t(j - 1)];
                x1 = {y[0] + T[0], y[1] + T[1], y[2] + T[2]};
            }
            if constexpr (With_Sigma) {
                const auto& ap = atoms.Atom[std::size_t(p - 1)];
                // An image of the centre atom itself moves with it.
                if (p == i)
                    Image_Distance_Sigma(cell, deriv, x0, x1, g.SymOp[std::size_t(j - 1)].Rotation,
                                         ai.X_Sigma, d, sd);
                else
                    Distance_Sigma(cell, deriv, x0, x1, ai.X_Sigma, ap.X_Sigma, d, sd);
            }
            if (d < 0.001f || d > dist_max) return true;
            if (c == max_coord) {
                Too_Many(With_Sigma ? Label6(ai.Label) : Label5(ai.Label));
                return false;
            }
            if (std::size_t(n_acc) == accepted.size()) accepted.resize(2 * accepted.size());
            accepted[std::size_t(n_acc++)] = v;
            if (std::size_t(c) == row.size()) row.resize(2 * row.size());
            row[std::size_t(c++)] = {p, With_Sigma ? j : 0, d, sd, T};
            if (angles) {
                pos.push_back(x1);
                psig.push_back(atoms.Atom[std::size_t(p - 1)].X_Sigma);
            }
            if (listing || rw) Report(i, p, j, li, lp, d, sd, x1, T);
            return true;
        };
        bool room = true, written = false;
        if (binned && bins.Gather(x0, hits, order)) {
            if (plain) {
                // Only the tables are asked for: the accepting of take, with
                // its state in registers, the slots written where they lie
                // in the tables when the row has room for every hit.
                if (accepted.size() < order.size() + 1) accepted.resize(2 * order.size() + 1);
                const bool direct = int(order.size()) <= tables.Room();
                if (!direct && row.size() < order.size()) row.resize(2 * order.size());
                const Detail::Row_Writer::Slots out = direct ? tables.Open(i, int(order.size()))
                                                             : Detail::Row_Writer::Slots{};
                Detail::Neighbour_Slot* slot = row.data();
                Vec3<float>* seen = accepted.data();
                int n_seen = 0, partner = 0;
                for (const std::uint32_t k : order) {
                    const Hit& h = hits[k];
                    const int p = Image_Bins::Partner(h.key);
                    if (p != partner) partner = p, n_seen = 0;
                    // The centre itself, then the images of p kept so far.
                    if (h.d2 <= merge2) continue;
                    bool same = false;
                    for (int a = 0; a < n_seen; ++a) {
                        const float e0 = h.v[0] - seen[a][0], e1 = h.v[1] - seen[a][1], e2 = h.v[2] - seen[a][2];
                        same = same || e0 * e0 + e1 * e1 + e2 * e2 <= merge2;
                    }
                    if (same) continue;
                    const float d = std::sqrt(h.d2);
                    if (d > dist_max) continue;
                    if (c == max_coord) {
                        Too_Many(Label5(ai.Label));
                        room = false;
                        break;
                    }
                    seen[n_seen++] = h.v;
                    const Candidate cand = Image_Bins::Decode(h.key);
                    const Vec3<float>& L = latt[std::size_t(cand.l)];
                    const Vec3<float> T{L[0] + float(cand.t[0]), L[1] + float(cand.t[1]), L[2] + float(cand.t[2])};
                    if (direct) {
                        out.atom[c] = p;
                        out.dist[c] = d;
                        out.trans[c] = T;
                        ++c;  // operator and sigma stay 0
                    } else {
                        slot[c++] = {p, 0, d, 0.0f, T};
                    }
                }
                if (direct && room) {
                    tables.Close(i, c);
                    written = true;
                }
            } else {
                for (const std::uint32_t k : order) {
                    const Hit& h = hits[k];
                    if (!(room = take(Image_Bins::Decode(h.key), h.v, h.d2))) break;
                }
            }
        } else if (dist_max > 0.0f) {
            if (!framed) fr = Frame_Of(cell, dist_max), framed = true;
            room = Gather_All(fr, dist_max, images, n_atoms, n_ops, latt, x0, [&](const Candidate& cand) {
                const Vec3<float>& y =
                    images[std::size_t(cand.p - 1) * std::size_t(n_ops) + std::size_t(cand.j - 1)];
                const Vec3<float>& L = latt[std::size_t(cand.l)];
                const Vec3<float> dx{y[0] + L[0] + float(cand.t[0]) - x0[0], y[1] + L[1] + float(cand.t[1]) - x0[1],
                                     y[2] + L[2] + float(cand.t[2]) - x0[2]};
                if (std::fabs(dx[0]) * fr.spacing[0] > dist_max || std::fabs(dx[1]) * fr.spacing[1] > dist_max ||
                    std::fabs(dx[2]) * fr.spacing[2] > dist_max)
                    return true;
                const Vec3<float> v = Cart(M, dx);
                const float d2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
                return d2 > dmax2 * 1.0001f + 1.0e-6f || take(cand, v, d2);
            });
        }
        if (!room) {
            tables.Fail(i);
            return false;
        }
        if (!written) tables.Write(i, std::span(row).first(std::size_t(c)));

        if (angles) Angles_Of_Centre<With_Sigma>(angle_search, i, std::span(row).first(std::size_t(c)), pos, psig);
    }
    tables.Finish();
    return true;
}

}  // namespace

void Allocate_Coord_Tables(int n_atoms, int n_ops, float dist_max, int& max_coord) {
    // Tables of n_atoms atoms without slots: the searches add them as they
    // find neighbours. The storage of the last search stays for them.
    max_coord = Detail::Max_Neighbours(n_atoms, n_ops, dist_max);
    Detail::Row_Writer(n_atoms).Finish();
}


void Deallocate_Coord_Tables() { Coord_Tables = Coord_Tables_Type{}; }

void Calc_Distances_Angles(float dist_max, float angle_dist_max, const Cell_Type& cell,
                           const Space_Group_Type& g, const Atom_List_Type& atoms, std::ostream* out) {
    Search<false>(dist_max, angle_dist_max, cell, g, atoms, out);
}

void Calc_Distances_Angles_Sigma(float dist_max, float angle_dist_max, const Cell_Type& cell,
                                 const Space_Group_Type& g, const Atom_List_Type& atoms, std::ostream* out) {
    Search<true>(dist_max, angle_dist_max, cell, g, atoms, out);
}

void Calc_Distances_Angles_Sigma(float dist_max, float angle_dist_max, const Cell_Type& cell,
                                 const Space_Group_Type& g, const Atom_List_Type& atoms, std::ostream* out,
                                 const Restraint_Options& restraints) {
    Detail::Restraint_Writer rw(restraints, dist_max, g, atoms);
    // A failed search leaves no restraints file: the earlier one stays.
    if (!Search<true>(dist_max, angle_dist_max, cell, g, atoms, out, rw.Active() ? &rw : nullptr)) return;
    std::string error;
    if (rw.Active() && !rw.End(error))
        LTCX_Error::Set_Error(ERR_Geometry, ERR_Geometry_Mess, "Restraints file not written: " + error);
}

}  // namespace LTCX_Distances_Angles
