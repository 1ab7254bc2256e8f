// The propagation-vector search: parents, special vectors, the grid (in
// parallel over blocks, bookkept in scan order) and the final report.
#include <algorithm>
#include <cmath>
#include <ostream>

#include <omp.h>

#include "crystal/cell.hpp"
#include "math/fixed_format.hpp"
#include "math/threads.hpp"
#include "vectrix/vectrix.hpp"

namespace Vectrix {

using LTCX_Format::Fmt_F;
// d*, positions and R-factors wider than their fields take the columns they need.
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;

// Takes the three lengths, then the three angles, and keeps the six distinct terms of the
// symmetric matrix GR; the off-diagonal ones are single here, and whoever expands the quadratic
// form must double them.
Metric Reciprocal_Metric(const float cell[6]) {
    LTCX_Crystal_Metrics::Cell_Type c;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, c);
    Metric g;
    g.g11 = c.GR[0][0], g.g22 = c.GR[1][1], g.g33 = c.GR[2][2];
    g.g12 = c.GR[0][1], g.g13 = c.GR[0][2], g.g23 = c.GR[1][2];
    return g;
}

namespace {

// Says whether the parent (h k l) exists for a centring code; an unlisted code keeps every parent.
// Negative indices work, since an odd negative sum leaves -1, which is not 0 either. With code 2,
// (1 0 0) gives -1, folded to 2, and is refused, while (-1 1 1) gives 3, folded to 0, and is kept.
bool Centring_Allows(int code, int h, int k, int l) {
    switch (code) {
    case 2: return ((-h + k + l) % 3 + 3) % 3 == 0;
    case 3: return (h + k) % 2 == 0 && (k + l) % 2 == 0;
    case 4: return (h + k + l) % 2 == 0;
    case 5: return (h + k) % 2 == 0;
    case 6: return (k + l) % 2 == 0;
    case 7: return (h + l) % 2 == 0;
    default: return true;
    }
}

std::string K_Text(const float k[3], int w, int d) {
    return Fmt_F(k[0], w, d) + Fmt_F(k[1], w, d) + Fmt_F(k[2], w, d);
}

}  // namespace

namespace {
// Copies the parents into three separate float arrays for the vector loop. Index j must mean the
// same parent in all four lists, so this has to run again after any change of s.parents.
void Fill_Float_Parents(Vectrix_State& s) {
    s.px.clear(), s.py.clear(), s.pz.clear();
    for (const auto& H : s.parents) s.px.push_back(float(H[0])), s.py.push_back(float(H[1])), s.pz.push_back(float(H[2]));
}
}  // namespace

// Bounds from the direct lengths: a satellite H - n k inside the largest
// window end S has |h - n kx| <= S a in any cell, so |h| <= S a + n |kx|
// (and likewise for k, l): the box holds every parent whose satellites can
// match, for the special vectors tried and the grid's range.
void Generate_Parents(Vectrix_State& s) {
    const Search_Input& in = s.input;
    float smax = 0.0f;
    for (int i = 0; i < in.n_obs; ++i) smax = std::max(smax, in.dstar[i] + in.window[i]);
    // At least 1, so that k itself is covered when there is no harmonic; the sign of the order
    // does not matter for a reach.
    const float order = float(std::max(1, std::abs(in.harmonic)));
    auto bound = [&](float length, int axis) {
        float reach = 0.0f;
        // With a range of 0 to 1 and harmonic 3 the reach is 3, as the satellites H - 3k move
        // three times as far as H - k.
        if (!in.commensurate_only)
            reach = order * std::max(std::fabs(in.k_range[2 * axis]), std::fabs(in.k_range[2 * axis + 1]));
        // Special vectors are tried without their harmonic, so their components count once and are
        // not multiplied by the order.
        if (in.special_vectors)
            for (int x = 0; x < Number_Special_Vectors; ++x)
                if (in.lattice != 1 || !Special_Skipped_For_P[x])
                    reach = std::max(reach, std::fabs(Special_K_Vectors[x][axis]));
        // Beyond 50000 on an axis the list is full before the axis ends anyway.
        return int(std::min(smax * length + reach, float(Max_Satellites)));
    };
    // Cutting the bound to a whole number loses nothing, as indices are whole: a window end of
    // 0.52, an edge of 10 and a reach of 1 give 6.2, hence -6 to 6.
    s.hmax = bound(in.cell[0], 0);
    s.kmax = bound(in.cell[1], 1);
    s.lmax = bound(in.cell[2], 2);
    s.parents.clear();
    for (int h = -s.hmax; h <= s.hmax; ++h)
        for (int k = -s.kmax; k <= s.kmax; ++k)
            for (int l = -s.lmax; l <= s.lmax; ++l) {
                // Tested before each push, so the list cannot pass Max_Satellites; the float
                // arrays are filled on this way out too, or they would not agree with the parents.
                if (int(s.parents.size()) >= Max_Satellites) return Fill_Float_Parents(s);
                if (Centring_Allows(in.lattice, h, k, l)) s.parents.push_back({h, k, l});
            }
    Fill_Float_Parents(s);
}

// Squared distances: the search compares them with squared window bounds
// and takes roots only for the matches.
namespace {
// One squared satellite, the same operations in the loop and alone, so the
// candidates of the grid get the very values of the whole list.
struct Squared_Form {
    // The cross terms are stored already doubled, which spares the inner loop a multiplication for
    // each.
    float g11, g22, g33, g12, g13, g23;
    explicit Squared_Form(const Metric& g)
        : g11(g.g11), g22(g.g22), g33(g.g33), g12(2 * g.g12), g13(2 * g.g13), g23(2 * g.g23) {}
    // Rounding can leave a tiny negative result for a satellite near the origin, so callers clamp
    // at 0 before they take a root.
    float operator()(float hx, float hy, float hz, float kx, float ky, float kz) const {
        const float x = hx - kx, y = hy - ky, z = hz - kz;
        return g11 * x * x + g22 * y * y + g33 * z * z + g12 * x * y + g13 * x * z + g23 * y * z;
    }
};

// The squared d* of every parent of s shifted by k, into out.
inline void Squared_Satellites(const Vectrix_State& s, float kx, float ky, float kz, float* out) {
    // The output needs room for one float per parent and must not overlap the parent arrays,
    // because the simd loop takes its steps as independent.
    const Squared_Form q(s.metric);
    const float *hx = s.px.data(), *hy = s.py.data(), *hz = s.pz.data();
    const int n = int(s.parents.size());
#pragma omp simd
    for (int j = 0; j < n; ++j) out[j] = q(hx[j], hy[j], hz[j], kx, ky, kz);
}

// The length of one vector in double precision, used for the bounds of the candidate lists; the
// clamp keeps a rounding error below 0 from giving NaN.
double Metric_Length(const Metric& g, double x, double y, double z) {
    return std::sqrt(std::max(0.0, g.g11 * x * x + g.g22 * y * y + g.g33 * z * z + 2.0 * g.g12 * x * y +
                                       2.0 * g.g13 * x * z + 2.0 * g.g23 * y * z));
}
}  // namespace

// Lists for each observation the satellites that can enter its window somewhere in the k box, so
// that a grid point need not test them all. Entry j below the parent count stands for H - k, and
// parent count + j for H - n k. The lists come out in ascending order, the order in which
// Match_Satellites scans, so both stop at the same matches when Max_Matches cuts them off.
Candidate_Lists Grid_Candidates(const Vectrix_State& s, const float k_lo[3], const float k_hi[3], bool harmonics) {
    const Search_Input& in = s.input;
    const int nref = int(s.parents.size());
    Candidate_Lists out(std::size_t(in.n_obs));
    for (int pass = 0; pass < (harmonics ? 2 : 1); ++pass) {
        // |H - n k| for k in the box lies within R of |H - n c|, c its centre
        // and R its largest half-diagonal.
        const double n = pass == 0 ? 1.0 : double(in.harmonic);
        // Centre and half-widths of the box scaled by n: a range of 0 to 1 with harmonic 3 gives
        // 1.5 and 1.5. A negative n turns all half-widths negative together, which leaves the
        // lengths below unchanged.
        double c[3], h[3];
        for (int a = 0; a < 3; ++a) {
            c[a] = n * 0.5 * (double(k_lo[a]) + double(k_hi[a]));
            h[a] = n * 0.5 * std::fabs(double(k_hi[a]) - double(k_lo[a]));
        }
        // Opposite corners of the box are equally far from its centre, so four of the eight, with
        // the sign of the first axis fixed, give the largest distance.
        double R = 0.0;
        for (int sy = -1; sy <= 1; sy += 2)
            for (int sz = -1; sz <= 1; sz += 2) R = std::max(R, Metric_Length(s.metric, h[0], sy * h[1], sz * h[2]));
        for (int j = 0; j < nref; ++j) {
            const auto& H = s.parents[std::size_t(j)];
            const double d = Metric_Length(s.metric, H[0] - c[0], H[1] - c[1], H[2] - c[2]);
            // Keeps the satellite when the interval from d - R to d + R overlaps the window. With
            // d = 0.50 and R = 0.10, a window of 0.58 to 0.62 is reached, since 0.40 <= 0.62 and
            // 0.60 >= 0.58.
            for (int i = 0; i < in.n_obs; ++i) {
                const double lo = std::max(double(in.dstar[i]) - double(in.window[i]), 0.0),
                             hi = double(in.dstar[i]) + double(in.window[i]);
                // A margin for the single-precision values the match compares.
                if (d - R <= hi * (1.0 + 1.0e-4) + 1.0e-6 && d + R >= lo * (1.0 - 1.0e-4) - 1.0e-6)
                    out[std::size_t(i)].push_back(pass * nref + j);
            }
        }
    }
    return out;
}

// Tests one k against the candidate lists and gives false at the first observation left without a
// match; the entries of w for later observations are then stale. Values are written to calc at the
// tested indices alone, so only matched indices may be read from it afterwards.
bool Match_Candidates(const Vectrix_State& s, const Candidate_Lists& c, const float k[3], Trial_Work& w) {
    const Search_Input& in = s.input;
    const Squared_Form q(s.metric);
    const int nref = int(s.parents.size());
    const float n = float(in.harmonic), kn[3] = {n * k[0], n * k[1], n * k[2]};
    float* calc = w.calc.data();
    for (int i = 0; i < in.n_obs; ++i) {
        const float d = in.dstar[i], e = in.window[i];
        // The lower end is clamped before squaring: for d = 0.1 and e = 0.3 an unclamped -0.2
        // would square to 0.04 and shut out satellites near the origin.
        const float lo = std::max(d - e, 0.0f), hi = d + e, lo2 = lo * lo, hi2 = hi * hi;
        int mi = 0;
        for (const int j : c[std::size_t(i)]) {
            // Undoes the numbering of Grid_Candidates: with 100 parents, entry 130 is the harmonic
            // satellite of parent 30.
            const bool harmonic = j >= nref;
            const int p = harmonic ? j - nref : j;
            const float* kk = harmonic ? kn : k;
            const float v = q(s.px[std::size_t(p)], s.py[std::size_t(p)], s.pz[std::size_t(p)], kk[0], kk[1], kk[2]);
            // Stored under the full index j, not the parent index p, because Satellite_R_Factor
            // looks it up through the match list.
            calc[j] = v;
            if (v <= hi2 && v >= lo2) {
                // A full list keeps its first Max_Matches entries, and later candidates for this
                // observation are passed over.
                if (mi == Max_Matches) break;
                w.match[i][mi++] = j;
            }
        }
        w.matches[i] = mi;
        if (mi == 0) return false;
    }
    return true;
}

// Fills calc with squared values for every parent, the harmonic ones straight after the first set;
// with harmonics, calc must hold twice the number of parents.
void Compute_Satellites(const Vectrix_State& s, const float k[3], bool harmonics, Trial_Work& w) {
    const int nref = int(s.parents.size());
    float* c = w.calc.data();
    Squared_Satellites(s, k[0], k[1], k[2], c);
    if (harmonics) {
        const float n = float(s.input.harmonic);
        Squared_Satellites(s, n * k[0], n * k[1], n * k[2], c + nref);
    }
}

// The full scan over the first m values of calc, which Compute_Satellites must have filled for the
// same k. It uses the same squared bounds, match limit and early exit as Match_Candidates.
bool Match_Satellites(const Vectrix_State& s, int m, Trial_Work& w) {
    const Search_Input& in = s.input;
    const float* c = w.calc.data();
    for (int i = 0; i < in.n_obs; ++i) {
        const float d = in.dstar[i], e = in.window[i];
        const float lo = std::max(d - e, 0.0f), hi = d + e, lo2 = lo * lo, hi2 = hi * hi;
        int mi = 0;
        for (int j = 0; j < m; ++j)
            if (c[j] <= hi2 && c[j] >= lo2) {
                if (mi == Max_Matches) break;
                w.match[i][mi++] = j;
            }
        w.matches[i] = mi;
        if (mi == 0) return false;
    }
    return true;
}

// Adds up, over the observations, the relative distance to the closest match, times 100; the sum
// is not divided by their number. Two observations at 0.5 matched at 0.49 and 0.505 give 0.02 +
// 0.01, hence 3. Call it only after a match function returned true, since it reads the first match
// of every observation.
float Satellite_R_Factor(const Vectrix_State& s, Trial_Work& w) {
    const Search_Input& in = s.input;
    float r = 0;
    for (int i = 0; i < in.n_obs; ++i) {
        float best = 1e30f;
        int at = w.match[i][0];
        for (int m = 0; m < w.matches[i]; ++m) {
            int j = w.match[i][m];
            float ri = std::fabs(in.dstar[i] - std::sqrt(std::max(w.calc[j], 0.0f))) / in.dstar[i];
            // The strict comparison leaves a tie with the earlier match.
            if (ri < best) best = ri, at = j;
        }
        // Update_Solution_List reads this index when it takes the snapshot of a new best solution.
        w.closest[i] = at;
        r += best;
    }
    return 100.0f * r;
}

// Keeps a list of fixed length in ascending R-factor and drops the last entry at each insertion;
// the list must hold at least one entry. With 2, 4, 7 in it, an R-factor of 3 gives 2, 3, 4, and
// one of 9 changes nothing.
void Update_Solution_List(Vectrix_State& s, const float k[3], float r, bool grid, const Trial_Work& w) {
    auto& list = s.solutions;
    const int nsol = int(list.size());
    const Solution entry{{k[0], k[1], k[2]}, r};
    // An equal R-factor takes first place when it comes from the grid, but a special vector must
    // be strictly better.
    if (r < s.r_best || (grid && r <= s.r_best)) {
        s.r_best = r;
        std::move_backward(list.begin(), list.end() - 1, list.end());
        list[0] = entry;
        // The work area is overwritten by the next trial, so the report's indices and values are
        // copied now, with the roots taken here. Only a new best reads w, a fact the grid loop
        // relies on.
        for (int i = 0; i < s.input.n_obs; ++i) {
            s.snapshot.closest[i] = w.closest[i];
            s.snapshot.value[i] = std::sqrt(std::max(w.calc[w.closest[i]], 0.0f));
        }
        return;
    }
    // Place 0 was settled above, so the search starts at 1; an entry goes behind those equal to
    // it.
    for (int p = 1; p < nsol; ++p)
        if (r < list[p].r) {
            std::move_backward(list.begin() + p, list.end() - 1, list.end());
            list[p] = entry;
            return;
        }
}

namespace {

void Both(Vectrix_State& s, const std::string& line) {
    *s.console << line << '\n';
    *s.kup << line << '\n';
}

void Final_Report(Vectrix_State& s) {
    const Search_Input& in = s.input;
    std::ostream& o = *s.kup;
    // Without an accepted solution no snapshot was taken, so the report has to end before it reads
    // one.
    if (s.a_count == 0) {
        Both(s, " => No solution found within the given tolerance: Error <" + Fmt_F_Wide(in.tolerance, 12, 4));
        return;
    }
    Both(s, "\n => List of the best " + Fmt_I(in.nsol, 2) + " solutions for " + Fmt_I(in.n_obs, 2) + " satellites");
    Both(s, "\n       Kx          Ky          Kz         R-factor ");
    for (const auto& e : s.solutions) {
        // The list ascends, so the first R-factor above 29 ends the table.
        if (e.r > 29.0f) break;
        Both(s, K_Text(e.k.data(), 12, 6) + Fmt_F_Wide(e.r, 14, 6));
    }
    // best_special is the table index plus 1, which leaves 0 free to mean that none was accepted.
    if (s.best_special > 0) {
        Both(s, "\n => A probable solution is the special kvector ks =(" +
                    K_Text(Special_K_Vectors[s.best_special - 1], 8, 4) + ")");
        Both(s, " => The corresponding R-factor is: " + Fmt_F_Wide(s.best_special_r, 12, 4) + "\n");
    }
    const float* k = s.solutions[0].k.data();
    o << "\n => List of satellites (hkl)+(Kx,Ky,Kz) for the best solution:\n\n";
    o << "    " << "       Kx=" << Fmt_F(k[0], 7, 4) << "    Ky=" << Fmt_F(k[1], 7, 4) << "    Kz=" << Fmt_F(k[2], 7, 4)
      << "\n\n";
    const bool cw = in.constant_wavelength;
    if (cw)
        o << "     H  K  L   n     D*(cal)     D*(obs)    2Th(cal)    2Th(obs)  2Th(obs-cal) \n"
          << "     " << std::string(73, '-') << " \n";
    else
        o << "     H  K  L   n      D*(cal)     D*(obs)     TOF(cal)      TOF(obs)  TOF(obs-cal) \n"
          << "     " << std::string(77, '-') << " \n";
    const int nref = int(s.parents.size());
    for (int i = 0; i < in.n_obs; ++i) {
        int j = s.snapshot.closest[i];
        int label = 1;
        // An index past the parents is a harmonic satellite: with 500 parents and harmonic 3,
        // index 620 prints parent 120 with n = 3.
        if (j >= nref) j -= nref, label = in.harmonic;
        const auto& H = s.parents[j];
        const float c = s.snapshot.value[i];
        // Indices of a long cell edge pass their I3 fields: written whole, apart.
        o << "   " << LTCX_Format::Fmt_I_Wide(H[0], 3) << LTCX_Format::Fmt_I_Wide(H[1], 3)
          << LTCX_Format::Fmt_I_Wide(H[2], 3) << Fmt_I(label, 4);
        if (cw) {
            float tt = 114.59156f * std::asin(std::min(1.0f, in.lambda * c / 2.0f));
            o << "    " << Fmt_F_Wide(c, 8, 4) << "    " << Fmt_F_Wide(in.dstar[i], 8, 4) << "    " << Fmt_F_Wide(tt, 8, 4) << "    "
              << Fmt_F_Wide(in.position[i], 8, 4) << "    " << Fmt_F_Wide(in.position[i] - tt, 8, 4) << '\n';
        } else {
            // The time is dtt1 · d, here dtt1 / d*: 5000 and a d* of 0.5 give 10000 μs.
            float tof = in.dtt1 / c;
            o << "    " << Fmt_F_Wide(c, 8, 4) << "    " << Fmt_F_Wide(in.dstar[i], 8, 4) << "  " << Fmt_F_Wide(tof, 12, 3) << "  "
              << Fmt_F_Wide(in.position[i], 12, 3) << "  " << Fmt_F_Wide(in.position[i] - tof, 12, 3) << '\n';
        }
    }
    o << "\n =>  Best R-factor:" << Fmt_F_Wide(s.r_best, 8, 4) << " %  for propagation vector: \n"
      << "                                   k  = (" << K_Text(k, 8, 4) << ") \n";
    if (in.harmonic != 0) {
        const float n = float(in.harmonic), kn[3] = {n * k[0], n * k[1], n * k[2]};
        o << "     and its harmonic of order " << Fmt_I(in.harmonic, 2) << ", kn = (" << K_Text(kn, 8, 4) << ") \n";
    }
}

}  // namespace

// Runs the whole search on an input already read: parents, special vectors, then the grid unless
// the input asks for special vectors alone, and the report. Both output streams must be set.
void Search_K_Vectors(Vectrix_State& s) {
    const Search_Input& in = s.input;
    std::ostream& con = *s.console;
    std::ostream& o = *s.kup;
    // Parents already in the state are used again with their metric and float arrays, so they must
    // belong to the present input.
    if (s.parents.empty()) {
        s.metric = Reciprocal_Metric(in.cell);
        Generate_Parents(s);
    }
    const int nref = int(s.parents.size());
    // A long cell edge gives a limit past three columns: written whole.
    o << "\n => Calculated H,K,L(MAX) =" << LTCX_Format::Fmt_I_Wide(s.hmax, 3) << LTCX_Format::Fmt_I_Wide(s.kmax, 3)
      << LTCX_Format::Fmt_I_Wide(s.lmax, 3) << '\n'
      << " => Total number of generated parent reflections: " << Fmt_I(nref, 8) << '\n';
    s.solutions.assign(std::size_t(in.nsol), Solution{});
    // An R-factor must come below 30, or equal it on the grid, to take first place. s_count counts
    // the vectors that match every observation, a_count those that also pass the threshold.
    s.r_best = 30.0f, s.best_special = 0, s.best_special_r = 30.0f, s.s_count = 0, s.a_count = 0;
    const bool harm = in.harmonic != 0;
    Trial_Work w;
    // Room for both sets of satellites when there is a harmonic; the extra element keeps the array
    // from being empty when there are no parents.
    w.calc.assign(std::size_t(harm ? 2 * nref : nref) + 1, 0.0f);

    con << " => Testing 90 internal k-vectors\n";
    for (int x = 0; x < Number_Special_Vectors; ++x) {
        if (in.lattice == 1 && Special_Skipped_For_P[x]) continue;
        const float* k = Special_K_Vectors[x];
        Compute_Satellites(s, k, false, w);
        if (!Match_Satellites(s, nref, w)) continue;
        ++s.s_count;
        float r = Satellite_R_Factor(s, w);
        con << "     Solution:" << Fmt_I(s.s_count, 8) << " k =(" << K_Text(k, 7, 4) << ")  R-F: " << Fmt_F_Wide(r, 8, 4)
            << '\n';
        // The screen has shown the match by now; the results file and the solution list take it
        // only within the threshold.
        if (r > in.threshold) continue;
        o << "     Solution: " << Fmt_I(s.s_count, 8) << "   k =(" << K_Text(k, 7, 4) << ")    R-Factor: "
          << Fmt_F_Wide(r, 8, 4) << '\n';
        ++s.a_count;
        // Of special vectors with equal R-factors the last one tried is named in the report,
        // although the first keeps its place in the list.
        if (s.best_special_r >= r) s.best_special = x + 1, s.best_special_r = r;
        Update_Solution_List(s, k, r, false, w);
    }
    // This asks for matches, not accepted solutions, so Final_Report may still say that none lies
    // within the tolerance.
    if (s.s_count > 0) {
        Both(s, " => Special k-vector solutions found! ");
        if (in.commensurate_only) return Final_Report(s);
        o << "    Try these solutions before others with better R-factors!\n";
        con << "    Try these solutions before others with better R-factors!\n";
    } else if (in.commensurate_only) {
        Both(s, " => No solutions found! for commensurate special k-vectors");
        Both(s, "    Remove the keyword K_COMMENSURATE in the input file and give k_range & k_ndiv!");
        return;
    }

    int div[3];
    // A range without width becomes 0 steps, hence a single point, and its step length below is 0
    // without a division.
    for (int a = 0; a < 3; ++a) div[a] = in.k_range[2 * a + 1] - in.k_range[2 * a] < 1e-6f ? 0 : in.k_div[a];
    const long long ny = div[1] + 1, nz = div[2] + 1;
    // Each axis has one point more than its steps: 200 steps on each give 201 cubed, 8120601
    // points. The product is formed in long long, and a negative step count gives an empty grid.
    const long long points = div[0] < 0 || div[1] < 0 || div[2] < 0 ? 0 : (div[0] + 1LL) * ny * nz;
    s.grid_points = points;
    con << " => End special k-vectors test ... continuing with general k-vectors\n"
        << " =>  Total number of points in the grid :" << Fmt_I(points, 12) << '\n';
    o << "\n =>  Total number of points in the grid :" << Fmt_I(points, 12) << "\n\n";
    const char* axes[3] = {"I from", "J from", "K from"};
    const char* fors[3] = {"  for (Kxmin, Kxmax) = (", "  for (Kymin, Kymax) = (", "  for (Kzmin, Kzmax) = ("};
    for (int a = 0; a < 3; ++a)
        o << "     " << axes[a] << Fmt_I(0, 5) << " to" << Fmt_I(div[a], 9) << fors[a]
          << Fmt_F(in.k_range[2 * a], 8, 4) << Fmt_F(in.k_range[2 * a + 1], 8, 4) << ")\n";
    o << '\n';

    const float step[3] = {div[0] ? (in.k_range[1] - in.k_range[0]) / float(in.k_div[0]) : 0.0f,
                           div[1] ? (in.k_range[3] - in.k_range[2]) / float(in.k_div[1]) : 0.0f,
                           div[2] ? (in.k_range[5] - in.k_range[4]) / float(in.k_div[2]) : 0.0f};
    // Turns a point's number into its k, with kz running fastest. With 201 points per axis, point
    // 40603 has the indices 1, 1, 1. Each k comes from its indices, not from a running sum, so the
    // two loops below get the same k for the same point and no rounding error builds up.
    auto k_of = [&](long long p, float k[3]) {
        long long i = p / (ny * nz), j = (p / nz) % ny, l = p % nz;
        k[0] = in.k_range[0] + float(i) * step[0];
        k[1] = in.k_range[2] + float(j) * step[1];
        k[2] = in.k_range[4] + float(l) * step[2];
    };
    const int m = harm ? 2 * nref : nref;
    const int threads = s.threads > 0 ? s.threads : omp_get_max_threads();
    // 65536 points at a time, so the R-factors held in memory stay bounded however large the grid
    // is.
    const long long block = 1 << 16;
    std::vector<float> rblock(std::size_t(std::min(points, block)) + 1);
    // One work area per thread, as matching overwrites calc and the match lists.
    std::vector<Trial_Work> works(static_cast<std::size_t>(threads));
    for (auto& tw : works) tw.calc.assign(w.calc.size(), 0.0f);
    const long long work_per_point = (long long)(m) * in.n_obs;
    // Threads start only if a full block would cost at least 2000000 comparisons, counted without
    // the saving from the candidate lists: 10 observations and 4 satellites make 40 per point,
    // which is enough, while 30 per point is not.
    const bool parallel = threads > 1 && work_per_point * block >= 2000000LL;
    // Each point tests only the satellites that can reach each window.
    float k_lo[3], k_hi[3];
    // The box ends are computed with the same float steps as the points, so that the last point of
    // an axis does not fall outside through rounding.
    for (int a = 0; a < 3; ++a) {
        const float end = in.k_range[2 * a] + float(div[a]) * step[a];
        k_lo[a] = std::min(in.k_range[2 * a], end), k_hi[a] = std::max(in.k_range[2 * a], end);
    }
    const Candidate_Lists candidates = Grid_Candidates(s, k_lo, k_hi, harm);
    long long c_counter = 0;
    // Each block is computed in any order, then booked by one thread in scan order; counts,
    // printed lines and the winner of a tie thus do not depend on the number of threads.
    for (long long p0 = 0; p0 < points; p0 += block) {
        const long long p1 = std::min(points, p0 + block);
#pragma omp parallel for schedule(dynamic, 64) num_threads(threads) if (parallel)
        for (long long p = p0; p < p1; ++p) {
            Trial_Work& tw = works[std::size_t(omp_get_thread_num())];
            float k[3];
            k_of(p, k);
            // Each point writes its own slot, so no lock is needed. An R-factor is a sum of
            // absolute values, which leaves -1 free to mark a point without a full match.
            rblock[std::size_t(p - p0)] = Match_Candidates(s, candidates, k, tw) ? Satellite_R_Factor(s, tw) : -1.0f;
        }
        for (long long p = p0; p < p1; ++p) {
            const float r = rblock[std::size_t(p - p0)];
            if (r < 0) continue;
            float k[3];
            k_of(p, k);
            ++s.s_count, ++c_counter;
            // Called before the list is updated, so the R-best shown is that of the earlier
            // vectors, even when this point is about to beat it.
            auto progress = [&] {
                con << Fmt_F(double(p + 1) * 100.0 / double(points), 7, 2) << "%  S:" << Fmt_I(s.s_count, 8)
                    << " k =(" << K_Text(k, 7, 4) << ")  R-F: " << Fmt_F_Wide(r, 8, 4) << "   R-best:"
                    << Fmt_F_Wide(s.r_best, 8, 4) << '\n';
            };
            const bool within = r <= in.threshold;
            const std::string file_line = "  Solution: " + Fmt_I(s.s_count, 8) + "   k =(" + K_Text(k, 7, 4) +
                                          ")    R-Factor: " + Fmt_F_Wide(r, 8, 4);
            if (in.long_output) {
                progress();
                if (within) o << file_line << '\n';
            } else if (in.short_output) {
                // The counter runs over matching grid points: the 99th may go to the results file,
                // and the 100th goes to the screen and starts the count again.
                if (c_counter == 100) progress(), c_counter = 0;
                else if (c_counter == 99 && within) o << file_line << '\n';
            }
            if (!within) continue;
            ++s.a_count;
            // The thread's work area has moved on to other points, so the matches are rebuilt in
            // w. The condition must stay the same as the one for a grid point in
            // Update_Solution_List, or the snapshot would be taken from another vector's values.
            if (r <= s.r_best) {  // a new best: its matches again, for the snapshot
                Compute_Satellites(s, k, harm, w);
                Match_Satellites(s, m, w);
                // Called for the closest indices it leaves in w; the R-factor already in hand is
                // the one entered in the list.
                Satellite_R_Factor(s, w);
            }
            Update_Solution_List(s, k, r, true, w);
        }
    }
    Final_Report(s);
}

}  // namespace Vectrix
