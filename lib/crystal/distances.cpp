#include "crystal/distances.hpp"
#include "crystal/restraints_help.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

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

Vec3<float> Cart(const Mat3<float>& m, const Vec3<float>& v) {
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
bool Seen(const Search_Frame& f, const Cell_Type& cell, const std::vector<Vec3<float>>& accepted,
          const Vec3<float>& x) {
    for (const auto& u : accepted)
        if (std::fabs(x[0] - u[0]) <= f.merge[0] && std::fabs(x[1] - u[1]) <= f.merge[1] &&
            std::fabs(x[2] - u[2]) <= f.merge[2] && LTCX_Crystal_Metrics::Near_Point(cell, x, u))
            return true;
    return false;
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

    std::vector<Vec3<float>> accepted;
    accepted.reserve(64);
    std::vector<Vec3<float>> pos(static_cast<std::size_t>(max_coord));
    std::vector<Vec3<float>> psig(static_cast<std::size_t>(max_coord));
    const float dmax2 = dist_max * dist_max;
    const Mat3<float>& M = cell.Cr_Orth_cel;
    std::string text;

    for (int i = 1; i <= n_atoms; ++i) {
        const auto& ai = atoms.Atom[std::size_t(i - 1)];
        const Vec3<float> x0 = ai.X;
        const std::string li = With_Sigma ? Label6(ai.Label) : Label5(ai.Label);
        if (listing) Atom_Header(*out, dist_max, li, x0);
        int c = 0;
        const std::size_t base = std::size_t(i - 1) * std::size_t(max_coord);
        for (int p = 1; p <= n_atoms; ++p) {
            const auto& ap = atoms.Atom[std::size_t(p - 1)];
            accepted.assign(1, x0);
            const std::string lp =
                listing ? (With_Sigma ? Label6(ap.Label) : Label5(ap.Label)) : std::string();
            for (int j = 1; j <= n_ops; ++j) {
                const Vec3<float> y =
                    LTCX_Crystallographic_Symmetry::ApplySO(g.SymOp[std::size_t(j - 1)], ap.X);
                // Only translations that can bring some centring image within
                // the plane limits are visited; the order stays t1, t2, t3, L.
                // The limits are counted from the centre itself, so atoms given
                // outside the cell lose no neighbours; they never span more
                // than the translation range of the plane spacings.
                Vec3<int> lo, hi;
                for (int m = 0; m < 3; ++m) {
                    const float r = fr.spacing[m] > 0.0f ? dist_max / fr.spacing[m] + 1.0e-4f : 1.0e30f;
                    float a = 1.0e30f, b = -1.0e30f;
                    for (const auto& L : latt) {
                        a = std::min(a, x0[m] - y[m] - L[m] - r);
                        b = std::max(b, x0[m] - y[m] - L[m] + r);
                    }
                    lo[m] = int(std::max(std::ceil(a), -1.0e6f));
                    hi[m] = int(std::min(std::floor(b), 1.0e6f));
                    if (hi[m] - lo[m] > 2 * fr.range[m]) {
                        // No plane spacing to bound the axis (a degenerate cell):
                        // the range around the nearest translation.
                        const int near = int(std::round(std::clamp(x0[m] - y[m], -1.0e6f, 1.0e6f)));
                        lo[m] = std::max(lo[m], near - fr.range[m]);
                        hi[m] = std::min(hi[m], near + fr.range[m]);
                    }
                }
                for (int t1 = lo[0]; t1 <= hi[0]; ++t1) {
                    // Whole slabs along one axis fall outside the cutoff for every
                    // centring vector: skip them before the inner loops.
                    bool any = false;
                    for (const auto& L : latt)
                        any = any || std::fabs(y[0] + L[0] + float(t1) - x0[0]) * fr.spacing[0] <= dist_max;
                    if (!any) continue;
                    for (int t2 = lo[1]; t2 <= hi[1]; ++t2) {
                        any = false;
                        for (const auto& L : latt)
                            any =
                                any || std::fabs(y[1] + L[1] + float(t2) - x0[1]) * fr.spacing[1] <= dist_max;
                        if (!any) continue;
                        for (int t3 = lo[2]; t3 <= hi[2]; ++t3) {
                            for (const auto& L : latt) {
                                const Vec3<float> T{L[0] + float(t1), L[1] + float(t2), L[2] + float(t3)};
                                const Vec3<float> x1{y[0] + T[0], y[1] + T[1], y[2] + T[2]};
                                const Vec3<float> dx{x1[0] - x0[0], x1[1] - x0[1], x1[2] - x0[2]};
                                if (std::fabs(dx[0]) * fr.spacing[0] > dist_max ||
                                    std::fabs(dx[1]) * fr.spacing[1] > dist_max ||
                                    std::fabs(dx[2]) * fr.spacing[2] > dist_max)
                                    continue;
                                if (Seen(fr, cell, accepted, x1)) continue;
                                const Vec3<float> v = Cart(M, dx);
                                const float d2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
                                if (d2 > dmax2 * 1.0001f + 1.0e-6f) continue;
                                float d = std::sqrt(d2), sd = 0.0f;
                                if constexpr (With_Sigma) {
                                    // An image of the centre atom itself moves with it.
                                    if (p == i)
                                        Image_Distance_Sigma(cell, deriv, x0, x1,
                                                             g.SymOp[std::size_t(j - 1)].Rotation, ai.X_Sigma,
                                                             d, sd);
                                    else
                                        Distance_Sigma(cell, deriv, x0, x1, ai.X_Sigma, ap.X_Sigma, d, sd);
                                }
                                if (d < 0.001f || d > dist_max) continue;
                                if (++c > max_coord) {
                                    Too_Many(With_Sigma ? Label6(ai.Label) : Label5(ai.Label));
                                    for (int k = i; k <= n_atoms; ++k)
                                        ct.Neighbour_Count[std::size_t(k - 1)] = 0;
                                    return false;
                                }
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
                                    r << " " << Fmt_I(i, 4) << Fmt_I(p, 4) << Fmt_I(j, 4) << "  (" << li
                                      << ")-(" << lp << "):";
                                    if (With_Sigma)
                                        r << Pad(text, 12);
                                    else
                                        r << Fmt_F(d, 9, 4) << Fmt_X(3);
                                    r << F3(x1, 8, 4) << Fmt_X(2)
                                      << Pad(LTCX_String_Utilities::Frac_Trans_1Dig(T), 40) << Fmt_T{85}
                                      << Pad(Symbol(g, j), 50);
                                    *out << r << '\n';
                                }
                                if (rw) rw->Neighbour(i, p, j, T, d, sd, text);
                            }
                        }
                    }
                }
            }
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
                    if (rw) rw->Pair(i, {s, ps, ct.Neighbour_Op[base + std::size_t(s - 1)],
                                         ct.Neighbour_Trans[base + std::size_t(s - 1)]},
                                     {u, pu, ct.Neighbour_Op[base + std::size_t(u - 1)],
                                      ct.Neighbour_Trans[base + std::size_t(u - 1)]},
                                     a1, s1, a2, s2, a3, s3, text);
                    if (!listing) continue;
                    *out << "\n     Atm-1   Atm-2   Atm-3           "
                         << Pad(" d12 =" + SetNum_Std(ds, ss), 21) << Pad("  d23 =" + SetNum_Std(du, su), 21)
                         << Pad("   d13 =" + SetNum_Std(dsu, ssu), 21) << '\n';
                    *out << "    (" << ls << ")-(" << li << ")-(" << lu << "):" << Pad(text, 12)
                         << '\n';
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
    ct.Num_Atoms = int(na);
    ct.Max_Coord = max_coord;
    const std::size_t n = std::size_t(m) * std::size_t(na);
    ct.Neighbour_Count.assign(std::size_t(na), 0);
    ct.Neighbour_Atom.assign(n, 0);
    ct.Neighbour_Op.assign(n, 0);
    ct.Neighbour_Dist.assign(n, 0.0f);
    ct.Neighbour_Sigma.assign(n, 0.0f);
    ct.Neighbour_Trans.assign(n, Vec3<float>{});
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
