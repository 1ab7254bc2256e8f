#include "crystal/distances.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <type_traits>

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

// n elements, all bytes 0 (0 and 0.0f alike); one block clear of the
// storage already there rather than an element-wise fill.
template <class T>
void Zeroed(std::vector<T>& v, std::size_t n) {
    static_assert(std::is_trivially_copyable_v<T>);
    v.resize(n);
    if (n > 0) std::memset(static_cast<void*>(v.data()), 0, n * sizeof(T));
}

// Beyond this many slots per atom a search is hopeless anyway.
constexpr long long Max_Slots = 1 << 20;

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

// Whole-cell translation ranges and plane spacings of a search, and the
// fractional extent of the image-merging distance along each axis.
struct Search_Frame {
    Vec3<float> spacing{};
    Vec3<int> range{};
    Vec3<float> merge{};
};

Search_Frame Frame_Of(const Cell_Type& cell, float dist_max) {
    Search_Frame f;
    for (int m = 0; m < 3; ++m) {
        f.spacing[m] = cell.rlengths[m] > 0.0f ? 1.0f / cell.rlengths[m] : 0.0f;
        f.merge[m] = LTCX_Crystal_Metrics::Image_Merge_Tolerance * cell.rlengths[m] * 1.0001f;
    }
    f.range = LTCX_Crystal_Metrics::Translation_Range(cell, dist_max);
    return f;
}

// An image met before through another operator (a special position). The
// per-axis extents reject nearly every pair before the metric is needed.
[[gnu::always_inline]] inline bool Seen(const Search_Frame& f, const Cell_Type& cell,
                                        const std::vector<Vec3<float>>& accepted,
          const Vec3<float>& x) {
    for (const auto& u : accepted)
        if (std::fabs(x[0] - u[0]) <= f.merge[0] && std::fabs(x[1] - u[1]) <= f.merge[1] &&
            std::fabs(x[2] - u[2]) <= f.merge[2] && LTCX_Crystal_Metrics::Near_Point(cell, x, u))
            return true;
    return false;
}

// One image of a partner atom that may lie within the cutoff of a centre:
// atom p (from 1), operator j (from 1), whole-cell translation t and
// centring vector l (from 0). Sorted, candidates come in the order of the
// nested loops p, j, t1, t2, t3, l, which fixes the order of the tables.
struct Candidate {
    int p, j;
    Vec3<int> t;
    int l;
    bool operator<(const Candidate& o) const {
        if (p != o.p) return p < o.p;
        if (j != o.j) return j < o.j;
        if (t[0] != o.t[0]) return t[0] < o.t[0];
        if (t[1] != o.t[1]) return t[1] < o.t[1];
        if (t[2] != o.t[2]) return t[2] < o.t[2];
        return l < o.l;
    }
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

// Every image y_pj + L of every atom, reduced into the cell and binned by
// the per-axis extent of the cutoff, so a centre visits only the images of
// its own and the neighbouring bins instead of every atom and operator.
class Image_Bins {
  public:
    // False when the cell or the positions are unfit for bins (a degenerate
    // cell, a cutoff of many cells, positions far outside the cell): the
    // caller visits every pair.
    bool Build(const std::vector<Vec3<float>>& images, int n_ops, const std::vector<Vec3<float>>& latt,
               const Cell_Type& cell, float dist_max) {
        if (!(dist_max > 0.0f) || !std::isfinite(dist_max) || n_ops <= 0) return false;
        const std::size_t n_latt = latt.size();
        const std::size_t n = images.size() * n_latt;
        for (int m = 0; m < 3; ++m) {
            const float r = dist_max * cell.rlengths[m];
            if (!(cell.rlengths[m] > 0.0f) || !(r <= Bin_Reach_Limit)) return false;
            reach_[m] = r + Bin_Margin;
            nb_[m] = int(std::clamp(1.0f / reach_[m], 1.0f, 1024.0f));
        }
        // The distance test of the search, widened by more than the rounding
        // of the reduced positions (a few units in 1e-5 of a cell over the
        // lengths of the cell): what fails this fails that test too.
        orth_ = cell.Cr_Orth_cel;
        const float slack =
            std::max(1.0e-3f, 1.0e-4f * (cell.lengths[0] + cell.lengths[1] + cell.lengths[2]));
        reach_d2_ = (dist_max * 1.0001f + slack) * (dist_max * 1.0001f + slack);
        if (!std::isfinite(reach_d2_)) return false;
        // Never many more bins than images: bigger bins only add candidates.
        while (double(nb_[0]) * nb_[1] * nb_[2] > 2.0 * double(n) + 27.0) {
            const int m = int(std::max_element(nb_.begin(), nb_.end()) - nb_.begin());
            nb_[m] = std::max(1, nb_[m] / 2);
        }
        const std::size_t n_bins = std::size_t(nb_[0]) * std::size_t(nb_[1]) * std::size_t(nb_[2]);
        staged_.resize(n);
        bin_.resize(n);
        for (std::size_t k = 0; k < images.size(); ++k)
            for (std::size_t l = 0; l < n_latt; ++l) {
                const std::size_t q = k * n_latt + l;
                Entry& e = staged_[q];
                std::size_t b = 0;
                for (int m = 0; m < 3; ++m) {
                    const float w = images[k][m] + latt[l][m];
                    if (!(std::fabs(w) <= Bin_Coordinate_Limit)) return false;
                    const float s = std::floor(w);
                    e.red[m] = w - s;
                    e.shift[m] = int(s);
                    b = b * std::size_t(nb_[m]) + std::size_t(std::min(nb_[m] - 1, int(e.red[m] * float(nb_[m]))));
                }
                e.p = int(k / std::size_t(n_ops)) + 1;
                e.j = int(k % std::size_t(n_ops)) + 1;
                e.l = int(l);
                bin_[q] = b;
            }
        // Counting sort of the images by bin, each bin's images together.
        first_.assign(n_bins + 1, 0);
        for (std::size_t q = 0; q < n; ++q) ++first_[bin_[q] + 1];
        for (std::size_t b = 0; b < n_bins; ++b) first_[b + 1] += first_[b];
        entries_.resize(n);
        fill_.assign(first_.begin(), first_.end() - 1);
        for (std::size_t q = 0; q < n; ++q) entries_[fill_[bin_[q]]++] = staged_[q];
        return true;
    }

    // The candidates around x0, sorted; a superset of the images that pass
    // the exact per-axis and distance tests, each once.
    bool Gather(const Vec3<float>& x0, std::vector<Candidate>& out) const {
        out.clear();
        Vec3<float> c0;
        Vec3<int> f0, g_lo, g_hi, u_lo, b_lo;
        for (int m = 0; m < 3; ++m) {
            if (!(std::fabs(x0[m]) <= Bin_Coordinate_Limit)) return false;
            const float f = std::floor(x0[m]);
            f0[m] = int(f);
            c0[m] = x0[m] - f;
            g_lo[m] = int(std::floor((c0[m] - reach_[m]) * float(nb_[m])));
            g_hi[m] = int(std::floor((c0[m] + reach_[m]) * float(nb_[m])));
            // The bin and the whole-cell shift of the first bin of the axis;
            // the loops below step both on.
            const int g = g_lo[m], nb = nb_[m];
            u_lo[m] = g >= 0 ? g / nb : -((-g + nb - 1) / nb);
            b_lo[m] = g - u_lo[m] * nb;
        }
        // Along the last axis the bins of one row lie one after the other:
        // the bins g_lo..g_hi are walked as runs of whole-cell shift u2, at
        // most a few per row.
        struct Run {
            int first_bin, last_bin, u;
        };
        Run runs[16];
        int n_runs = 0;
        {
            int u2 = u_lo[2], b2 = b_lo[2];
            for (int g2 = g_lo[2]; g2 <= g_hi[2]; ++g2) {
                if (n_runs > 0 && runs[n_runs - 1].u == u2) {
                    runs[n_runs - 1].last_bin = b2;
                } else {
                    if (n_runs == int(std::size(runs))) return false;  // a cutoff of many cells
                    runs[n_runs++] = {b2, b2, u2};
                }
                if (++b2 == nb_[2]) b2 = 0, ++u2;
            }
        }
        const std::size_t nb1 = std::size_t(nb_[1]), nb2 = std::size_t(nb_[2]);
        const Mat3<float>& M = orth_;
        int u0 = u_lo[0], b0 = b_lo[0];
        for (int g0 = g_lo[0]; g0 <= g_hi[0]; ++g0) {
            const float off0 = float(u0) - c0[0];
            const int t0 = u0 + f0[0];
            int u1 = u_lo[1], b1 = b_lo[1];
            for (int g1 = g_lo[1]; g1 <= g_hi[1]; ++g1) {
                const float off1 = float(u1) - c0[1];
                const int t1 = u1 + f0[1];
                const std::size_t row = (std::size_t(b0) * nb1 + std::size_t(b1)) * nb2;
                for (int r = 0; r < n_runs; ++r) {
                    const float off2 = float(runs[r].u) - c0[2];
                    const int t2 = runs[r].u + f0[2];
                    const std::size_t k_end = first_[row + std::size_t(runs[r].last_bin) + 1];
                    for (std::size_t k = first_[row + std::size_t(runs[r].first_bin)]; k < k_end; ++k) {
                        const Entry& e = entries_[k];
                        const float d0 = e.red[0] + off0, d1 = e.red[1] + off1, d2 = e.red[2] + off2;
                        if (std::fabs(d0) > reach_[0] || std::fabs(d1) > reach_[1] || std::fabs(d2) > reach_[2])
                            continue;
                        const float v0 = M[0][0] * d0 + M[0][1] * d1 + M[0][2] * d2;
                        const float v1 = M[1][0] * d0 + M[1][1] * d1 + M[1][2] * d2;
                        const float v2 = M[2][0] * d0 + M[2][1] * d1 + M[2][2] * d2;
                        if (v0 * v0 + v1 * v1 + v2 * v2 > reach_d2_) continue;
                        out.push_back({e.p, e.j, {t0 - e.shift[0], t1 - e.shift[1], t2 - e.shift[2]}, e.l});
                    }
                }
                if (++b1 == nb_[1]) b1 = 0, ++u1;
            }
            if (++b0 == nb_[0]) b0 = 0, ++u0;
        }
        std::sort(out.begin(), out.end());
        return true;
    }

  private:
    // One image in its cell: reduced position, the whole-cell shift taken
    // off it, its atom and operator (from 1) and centring vector (from 0).
    struct Entry {
        Vec3<float> red;
        Vec3<int> shift;
        int p, j, l;
    };
    Vec3<float> reach_{};
    Vec3<int> nb_{};
    Mat3<float> orth_{};
    float reach_d2_ = 0.0f;
    std::vector<Entry> staged_, entries_;
    std::vector<std::size_t> bin_, first_, fill_;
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

// The common search. With sigmas: every operator of the general position and
// no centring loop, Distance_Sigma for each surviving candidate. Without:
// the operators of one lattice point and the centring vectors innermost.
// False when a centre atom has more neighbours than the tables hold.
template <bool With_Sigma>
bool Search(float dist_max, float angle_dist_max, const Cell_Type& cell, const Space_Group_Type& g,
            const Atom_List_Type& atoms, std::ostream* out, Detail::Restraint_Writer* rw = nullptr) {
    Init_Err_Geometry();
    const int n_atoms = std::min<int>(atoms.N_Atoms, int(atoms.Atom.size()));
    int max_coord = 0;
    Allocate_Coord_Tables(n_atoms, g.Multiplicity, dist_max, max_coord);
    auto& ct = Coord_Tables;

    const int n_ops_all = std::min<int>(g.Multiplicity, int(g.SymOp.size()));
    const int n_latt = With_Sigma ? 1 : std::max(1, std::min<int>(g.Num_Lattice, int(g.Latt_trans.size())));
    // One lattice point's worth of operators: the reduced set together with
    // its products by the inversion whenever the group is centric, wherever
    // the centre lies (an off-origin centre must not lose half the images).
    const int n_ops = With_Sigma ? n_ops_all : std::max(0, std::min(n_ops_all, g.Multiplicity / n_latt));
    std::vector<Vec3<float>> latt(std::size_t(n_latt), Vec3<float>{});
    if (!With_Sigma)
        for (int l = 0; l < n_latt; ++l) latt[std::size_t(l)] = g.Latt_trans[std::size_t(l)];

    if (!Search_Is_Sane(cell, atoms, n_atoms, dist_max, n_latt)) return false;
    const Search_Frame fr = Frame_Of(cell, dist_max);
    const bool listing = out != nullptr;
    const bool angles = angle_dist_max > 0.001f;
    if (rw) rw->Start();

    Deriv_Orth deriv{};
    if (With_Sigma) LTCX_Crystal_Metrics::Get_Deriv_Orth_Cell(cell, deriv);  // the cell's own frame

    if (!With_Sigma && listing && g.Centre_Code == 2) {
        // Operators combined with the inversion, two to a line, at most 12 lines.
        std::vector<std::string> block(12, std::string(80, ' '));
        int line = 0;
        for (int j = n_ops / 2 + 1; j <= n_ops && line < 12; ++j) {
            std::string s = " => SYMM(" + Fmt_I(j, 2) + "): " + std::string(LTCX_Text::Trimmed(Symbol(g, j)));
            const bool odd = j % 2 == 1;
            const std::size_t col = odd ? 0 : 35, w = odd ? 34 : 35;
            block[std::size_t(line)].replace(col, w, LTCX_Text::Fixed_Text(s, w));
            if (!odd) ++line;
        }
        *out << "\n => Symmetry operators combined with inversion centre:\n";
        const int last = std::min(line, 11);
        for (int l = 0; l <= last; ++l) *out << block[std::size_t(l)] << '\n';
    }

    if (n_atoms == 0) return true;

    // The image of every partner through every operator, once per search.
    std::vector<Vec3<float>> images(std::size_t(n_atoms) * std::size_t(std::max(n_ops, 0)));
    for (int p = 0; p < n_atoms; ++p)
        for (int j = 0; j < n_ops; ++j)
            images[std::size_t(p) * std::size_t(n_ops) + std::size_t(j)] =
                LTCX_Crystallographic_Symmetry::ApplySO(g.SymOp[std::size_t(j)],
                                                        atoms.Atom[std::size_t(p)].X);
    Image_Bins bins;
    const bool binned = n_ops > 0 && bins.Build(images, n_ops, latt, cell, dist_max);
    std::vector<Candidate> candidates;
    candidates.reserve(256);

    std::vector<Vec3<float>> accepted;
    accepted.reserve(64);
    std::vector<Vec3<float>> pos(static_cast<std::size_t>(max_coord));
    std::vector<Vec3<float>> psig(static_cast<std::size_t>(max_coord));
    const float dmax2 = dist_max * dist_max;
    const Mat3<float>& M = cell.Cr_Orth_cel;
    std::string text, lp;

    for (int i = 1; i <= n_atoms; ++i) {
        const auto& ai = atoms.Atom[std::size_t(i - 1)];
        const Vec3<float> x0 = ai.X;
        // The label as listed, made only for a listing.
        std::string li;
        if (listing) li = With_Sigma ? Label6(ai.Label) : Label5(ai.Label);
        if (listing) Atom_Header(*out, dist_max, li, x0);
        int c = 0;
        const std::size_t base = std::size_t(i - 1) * std::size_t(max_coord);
        int last_p = 0;
        // One candidate, in the order of the tables; false when the tables
        // have no room for it (the search fails).
        const auto take = [&](const Candidate& cand) {
            const int p = cand.p, j = cand.j;
            const auto& ap = atoms.Atom[std::size_t(p - 1)];
            if (p != last_p) {
                // Images of one partner met through several operators (a
                // special position) are one neighbour.
                accepted.assign(1, x0);
                if (listing) lp = With_Sigma ? Label6(ap.Label) : Label5(ap.Label);
                last_p = p;
            }
            const Vec3<float>& y = images[std::size_t(p - 1) * std::size_t(n_ops) + std::size_t(j - 1)];
            const Vec3<float>& L = latt[std::size_t(cand.l)];
            const Vec3<float> T{L[0] + float(cand.t[0]), L[1] + float(cand.t[1]), L[2] + float(cand.t[2])};
            const Vec3<float> x1{y[0] + T[0], y[1] + T[1], y[2] + T[2]};
            const Vec3<float> dx{x1[0] - x0[0], x1[1] - x0[1], x1[2] - x0[2]};
            if (std::fabs(dx[0]) * fr.spacing[0] > dist_max || std::fabs(dx[1]) * fr.spacing[1] > dist_max ||
                std::fabs(dx[2]) * fr.spacing[2] > dist_max)
                return true;
            if (Seen(fr, cell, accepted, x1)) return true;
            const Vec3<float> v = Cart(M, dx);
            const float d2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
            if (d2 > dmax2 * 1.0001f + 1.0e-6f) return true;
            float d = std::sqrt(d2), sd = 0.0f;
            if constexpr (With_Sigma) {
                // An image of the centre atom itself moves with it.
                if (p == i)
                    Image_Distance_Sigma(cell, deriv, x0, x1, g.SymOp[std::size_t(j - 1)].Rotation,
                                         ai.X_Sigma, d, sd);
                else
                    Distance_Sigma(cell, deriv, x0, x1, ai.X_Sigma, ap.X_Sigma, d, sd);
            }
            if (d < 0.001f || d > dist_max) return true;
            if (++c > max_coord) {
                Too_Many(With_Sigma ? Label6(ai.Label) : Label5(ai.Label));
                for (int k = i; k <= n_atoms; ++k) ct.Neighbour_Count[std::size_t(k - 1)] = 0;
                return false;
            }
            ct.Slots_Written[std::size_t(i - 1)] = c;
            accepted.push_back(x1);
            const std::size_t k = base + std::size_t(c - 1);
            ct.Neighbour_Dist[k] = d;
            ct.Neighbour_Sigma[k] = sd;
            ct.Neighbour_Atom[k] = p;
            ct.Neighbour_Op[k] = With_Sigma ? j : 0;
            ct.Neighbour_Trans[k] = T;
            pos[std::size_t(c - 1)] = x1;
            psig[std::size_t(c - 1)] = ap.X_Sigma;
            // The distance text is shared by the listing and the CIF bond line.
            if (With_Sigma && (listing || rw)) LTCX_String_Utilities::SetNum_Std(d, sd, text);
            if (listing) {
                Record r;
                r << " " << Fmt_I(i, 4) << Fmt_I(p, 4) << Fmt_I(j, 4) << "  (" << li << ")-(" << lp << "):";
                if (With_Sigma)
                    r << Pad(text, 12);
                else
                    r << Fmt_F(d, 9, 4) << Fmt_X(3);
                r << F3(x1, 8, 4) << Fmt_X(2) << Pad(LTCX_String_Utilities::Frac_Trans_1Dig(T), 40)
                  << Fmt_T{85} << Pad(Symbol(g, j), 50);
                *out << r << '\n';
            }
            if (rw) rw->Neighbour(i, p, j, T, d, sd, text);
            return true;
        };
        if (binned && bins.Gather(x0, candidates)) {
            for (const Candidate& cand : candidates)
                if (!take(cand)) return false;
        } else if (dist_max > 0.0f && !Gather_All(fr, dist_max, images, n_atoms, n_ops, latt, x0, take)) {
            return false;
        }
        ct.Neighbour_Count[std::size_t(i - 1)] = c;

        if (!angles || (!listing && !rw)) continue;
        if (rw) rw->Angle_Header(i, c);
        if (listing) Angle_Header(*out, li, x0);
        for (int s = 1; s < c; ++s) {
            const float ds = ct.Neighbour_Dist[base + std::size_t(s - 1)];
            if (ds < 0.001f || ds > angle_dist_max) continue;
            const float ss = ct.Neighbour_Sigma[base + std::size_t(s - 1)];
            const int ps = ct.Neighbour_Atom[base + std::size_t(s - 1)];
            const std::string& labs = atoms.Atom[std::size_t(ps - 1)].Label;
            const std::string ls = With_Sigma ? Label6(labs) : Label5(labs);
            for (int u = s + 1; u <= c; ++u) {
                const float du = ct.Neighbour_Dist[base + std::size_t(u - 1)];
                if (du < 0.001f || du > angle_dist_max) continue;
                const float su = ct.Neighbour_Sigma[base + std::size_t(u - 1)];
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
                const int pu = ct.Neighbour_Atom[base + std::size_t(u - 1)];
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
                    Angle_Sigma(cell, deriv, Ps, x0, Pu, Ss, ai.X_Sigma, Su, ang, s1);
                    Angle_Sigma(cell, deriv, x0, Pu, Ps, ai.X_Sigma, Su, Ss, ang, s2);
                    Angle_Sigma(cell, deriv, x0, Ps, Pu, ai.X_Sigma, Ss, Su, ang, s3);
                    Init_Err_Geometry();  // the search has no failure pending here
                    SetNum_Std(a1, s1, text);
                    if (rw)
                        rw->Pair(i,
                                 {s, ps, ct.Neighbour_Op[base + std::size_t(s - 1)],
                                  ct.Neighbour_Trans[base + std::size_t(s - 1)]},
                                 {u, pu, ct.Neighbour_Op[base + std::size_t(u - 1)],
                                  ct.Neighbour_Trans[base + std::size_t(u - 1)]},
                                 a1, s1, a2, s2, a3, s3, text);
                    if (!listing) continue;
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
    return true;
}

}  // namespace

void Allocate_Coord_Tables(int n_atoms, int n_ops, float dist_max, int& max_coord) {
    // Every array is resized and zeroed; the storage of the last search is
    // reused, so repeated searches do not fault in fresh pages each time.
    const long long na = std::max(n_atoms, 0);
    long long by_ops = na * std::max(n_ops, 0);
    const double r = std::max(0.0, double(dist_max) / 0.4);
    const double cube = r * r * r;
    long long by_volume = cube >= double(Max_Slots) ? Max_Slots : (long long)(cube);
    long long m = std::min(std::max(by_ops, by_volume), Max_Slots);
    max_coord = int(m);
    auto& ct = Coord_Tables;
    const std::size_t n = std::size_t(m) * std::size_t(na);
    // Tables of this very shape whose written slots are known: only those
    // are cleared. The slots far outnumber the neighbours (669 a atom for
    // 3.5 A), so clearing all of them would cost more than the search.
    const bool known = ct.Num_Atoms == int(na) && ct.Max_Coord == max_coord &&
                       ct.Slots_Written.size() == std::size_t(na) && ct.Neighbour_Count.size() == std::size_t(na) &&
                       ct.Neighbour_Atom.size() == n && ct.Neighbour_Op.size() == n &&
                       ct.Neighbour_Dist.size() == n && ct.Neighbour_Sigma.size() == n &&
                       ct.Neighbour_Trans.size() == n;
    if (known) {
        for (std::size_t i = 0; i < std::size_t(na); ++i) {
            const std::size_t used = std::size_t(std::clamp(ct.Slots_Written[i], 0, max_coord));
            if (used > 0) {
                const std::size_t b = i * std::size_t(m);
                std::memset(static_cast<void*>(ct.Neighbour_Atom.data() + b), 0, used * sizeof(int));
                std::memset(static_cast<void*>(ct.Neighbour_Op.data() + b), 0, used * sizeof(int));
                std::memset(static_cast<void*>(ct.Neighbour_Dist.data() + b), 0, used * sizeof(float));
                std::memset(static_cast<void*>(ct.Neighbour_Sigma.data() + b), 0, used * sizeof(float));
                std::memset(static_cast<void*>(ct.Neighbour_Trans.data() + b), 0, used * sizeof(Vec3<float>));
            }
            ct.Neighbour_Count[i] = 0;
            ct.Slots_Written[i] = 0;
        }
        return;
    }
    ct.Num_Atoms = int(na);
    ct.Max_Coord = max_coord;
    Zeroed(ct.Neighbour_Count, std::size_t(na));
    Zeroed(ct.Neighbour_Atom, n);
    Zeroed(ct.Neighbour_Op, n);
    Zeroed(ct.Neighbour_Dist, n);
    Zeroed(ct.Neighbour_Sigma, n);
    Zeroed(ct.Neighbour_Trans, n);
    Zeroed(ct.Slots_Written, std::size_t(na));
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
