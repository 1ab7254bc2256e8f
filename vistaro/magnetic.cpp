// Magnetic moments: the stored magnetic symmetry, magnetic atoms expanded
// into their orbits with the Fourier coefficients of every position, and
// their lists (arrows in every cell of the box, envelope discs).
#include <cmath>
#include <numbers>

#include "math/norms.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/operator_text.hpp"
#include "vistaro/scene.hpp"

namespace Vistaro {

namespace {

// Turns magnetic atoms, given by Fourier coefficients, into model lists of arrows and envelope
// discs. Add_Mag_Atom reduces the position, corrects the phases, has Expand_Orbit work out the
// symmetry copies and compiles the lists; Term_Moment and Envelope_Point read the stored orbit
// coefficients back. The magnetic symmetry has to be in the state before an atom is added, because
// the expansion is done then and kept with the atom. Indices of k-vectors, sets, atoms and orbit
// positions count from 1. Drawing calls one combined list, which in turn calls the list of each
// atom that is not hidden.
constexpr double Two_Pi = 2 * std::numbers::pi;

using Cd = std::complex<double>;

// An index outside the stored k-vectors, or no magnetic symmetry at all, gives the zero vector.
// The phase k.T is then 0 in every cell, so such a term repeats unchanged with the lattice.
Vec3f Vector_Of(const Viewer_State& s, int k_index) {
    if (!s.mag_symmetry || k_index < 1 || k_index > int(s.mag_symmetry->k_vectors.size())) return {0, 0, 0};
    return s.mag_symmetry->k_vectors[std::size_t(k_index - 1)];
}

double Dot(const Vec3f& k, const Vec3<double>& v) { return k[0] * v[0] + k[1] * v[1] + k[2] * v[2]; }

// Components along the crystal axes into the scene's Cartesian frame.
Vec3<double> To_Cart(const Viewer_State& s, const Vec3<double>& m) {
    if (!s.cell) return m;
    const auto& t = s.cell->moment_to_cart;
    Vec3<double> r{};
    for (int i = 0; i < 3; ++i) r[i] = t[i][0] * m[0] + t[i][1] * m[1] + t[i][2] * m[2];
    return r;
}

// Re[c exp(-2 pi i x)] of a complex 3-vector.
Vec3<double> Real_Part(const Moment_Coef& c, double x) {
    // A real coefficient of 2 gives 2 at x = 0, 0 at x = 0.25 and -2 at x = 0.5; an imaginary part
    // b adds b sin(2 pi x).
    const Cd e = std::exp(Cd(0, -Two_Pi * x));
    Vec3<double> r{};
    for (int i = 0; i < 3; ++i) r[i] = (Cd(c[std::size_t(i)]) * e).real();
    return r;
}

// The atom holds the ids of its lists, so this has to run before the atom is erased from
// s.mag_atoms.
void Delete_Lists(Viewer_State& s, Mag_Atom_Type& a) {
    s.kit->Delete_Model_List(a.gl_list);
    for (List_Id id : a.disc_lists) s.kit->Delete_Model_List(id);
    for (List_Id id : a.outline_lists) s.kit->Delete_Model_List(id);
    a.disc_lists.clear();
    a.outline_lists.clear();
}

// Makes one orbit entry for each pair of centring vector and operator, so 2 centring vectors and 4
// operators give 8, and positions that coincide are not merged. Each term's orbit_coef is filled
// in the same order, which lets one number o address both. Without magnetic symmetry the orbit
// stays empty and the atom draws nothing.
void Expand_Orbit(const Viewer_State& s, Mag_Atom_Type& a) {
    namespace Sym = LTCX_Crystallographic_Symmetry;
    a.orbit.clear();
    for (auto& t : a.terms) t.orbit_coef.clear();
    if (!s.mag_symmetry) return;
    const Mag_Symmetry& ms = *s.mag_symmetry;
    const auto centring = Sym::Conventional_Centring(ms.lattice);
    for (const Vec3f& c : centring)
        for (std::size_t j = 0; j < ms.operators.size(); ++j) {
            LTCX_Math::Mat3<int> R{};
            Vec3f tr{};
            Sym::Read_Xsym(ms.operators[j], 1, R, tr, false);
            Vec3f p{};
            for (int i = 0; i < 3; ++i)
                p[std::size_t(i)] = float(R[i][0]) * a.xyz[0] + float(R[i][1]) * a.xyz[1] + float(R[i][2]) * a.xyz[2] +
                                    tr[std::size_t(i)];
            const Vec3f q = LTCX_Math_General::Modulo_Lat_Exact(Vec3f{p[0] + c[0], p[1] + c[1], p[2] + c[2]});
            // The move from the operator's own image to the stored position. It holds the centring
            // vector as well as whole cells, so it may be fractional and cannot be rounded like
            // the shift in Add_Mag_Atom.
            const Vec3<double> D{double(q[0]) - p[0], double(q[1]) - p[1], double(q[2]) - p[2]};
            a.orbit.push_back(q);
            for (auto& t : a.terms) {
                LTCX_Math::Mat3<int> Rm{};
                float phim = 0;
                const auto& parts = ms.moment_parts[j];
                // A set_index below 1 is taken as 1. If the operator has no such set, Rm stays
                // zero and with it the coefficient: the copy exists but has no moment.
                const std::size_t set = std::size_t(std::max(1, t.set_index) - 1);
                if (set < parts.size()) Sym::Read_Msymm(parts[set], Rm, phim);
                // The copy's moment belongs to the place the operator sends it to, so moving it by
                // D costs a phase k.D on top of the operator's own phim. With k = (0.5, 0, 0) and
                // D = (1, 0, 0) the factor is -1 and the moment turns over.
                const Cd e = std::exp(Cd(0, -Two_Pi * (Dot(Vector_Of(s, t.k_index), D) + phim)));
                Moment_Coef oc{};
                for (int i = 0; i < 3; ++i) {
                    Cd v = 0;
                    for (int m = 0; m < 3; ++m) v += double(Rm[i][m]) * Cd(t.coef[std::size_t(m)]);
                    oc[std::size_t(i)] = std::complex<float>(v * e);
                }
                t.orbit_coef.push_back(oc);
            }
        }
}

}  // namespace

void Set_Mag_Symmetry(Viewer_State& s, char lattice, const std::vector<Vec3f>& k_vectors,
                      const std::vector<std::string>& operators,
                      const std::vector<std::vector<std::string>>& moment_parts) {
    Mag_Symmetry m;
    m.lattice = lattice;
    m.k_vectors = k_vectors;
    m.operators = operators;
    m.moment_parts = moment_parts;
    // Expand_Orbit indexes moment_parts by operator number without a check, so the two lengths
    // must agree. Operators without parts get an empty set list, and parts beyond the last
    // operator are dropped.
    m.moment_parts.resize(operators.size());
    s.mag_symmetry = std::move(m);
}

void Clear_Mag_Symmetry(Viewer_State& s) { s.mag_symmetry.reset(); }

void Append_K_Vector(Viewer_State& s, const Vec3f& k) {
    // A symmetry created here has no operators yet, so an atom added in that state gets an empty
    // orbit.
    if (!s.mag_symmetry) s.mag_symmetry.emplace();
    s.mag_symmetry->k_vectors.push_back(k);
}

void Remove_K_Vector(Viewer_State& s, int n) {
    if (!s.mag_symmetry || n < 1 || n > int(s.mag_symmetry->k_vectors.size())) return;
    s.mag_symmetry->k_vectors.erase(s.mag_symmetry->k_vectors.begin() + (n - 1));
}

void Replace_K_Vector(Viewer_State& s, int n, const Vec3f& k) {
    if (!s.mag_symmetry || n < 1 || n > int(s.mag_symmetry->k_vectors.size())) return;
    s.mag_symmetry->k_vectors[std::size_t(n - 1)] = k;
}

// The moment of orbit position o in the cell displaced by T, as components along the crystal axes
// and without moment_scale. With k = (0, 0, 0.5), coefficient (0, 0, 2) and phase 0, the cell T =
// (0, 0, 0) gives 2 along c and T = (0, 0, 1) gives -2. An o outside the orbit gives a zero
// moment.
Vec3<double> Term_Moment(const Viewer_State& s, const Mag_Atom_Type&, const Moment_Term_Type& t, int o,
                         const Vec3<double>& T) {
    if (o < 1 || o > int(t.orbit_coef.size())) return {0, 0, 0};
    // With k not equivalent to -k the moment is the mean of the k term and
    // its conjugate -k partner: the same real part.
    return Real_Part(t.orbit_coef[std::size_t(o - 1)], Dot(Vector_Of(s, t.k_index), T) + t.phase);
}

// Replaces k.T by a running phase j/200, the same for all terms, so j from 0 to 200 goes once
// round the curve of the summed moment. For a single coefficient (2, 0, 0) with phase 0 and scale
// 1, j = 0 gives 1 along a, j = 50 gives 0 and j = 100 gives -1, before the change to Cartesian
// axes.
Vec3<double> Envelope_Point(const Viewer_State& s, const Mag_Atom_Type& a, int o, int j) {
    Vec3<double> m{};
    for (const auto& t : a.terms) {
        if (o < 1 || o > int(t.orbit_coef.size())) continue;
        const Vec3<double> v = Real_Part(t.orbit_coef[std::size_t(o - 1)], double(j) / 200.0 + t.phase);
        for (int i = 0; i < 3; ++i) m[i] += v[i];
    }
    for (int i = 0; i < 3; ++i) m[i] *= double(a.moment_scale) * 0.5;
    return To_Cart(s, m);
}

void Add_Mag_Atom(Viewer_State& s, std::string_view label, std::string_view symbol, const Vec3f& xyz,
                  std::vector<Moment_Term_Type> terms, const Mag_Atom_Options& o) {
    // One arrow shape serves all moments and must exist before Build_Mag_Atom_Lists refers to it.
    if (s.mag_atoms.empty() && s.moment_arrow_list == 0) Build_Moment_Arrow(s);
    Mag_Atom_Type a;
    a.label = Pad(label, 10);
    a.symbol = Pad(symbol, 2);
    a.xyz = LTCX_Math_General::Modulo_Lat_Exact(xyz);
    a.moment_scale = o.moment_scale;
    a.nodisplay = o.nodisplay;
    a.group_sum = o.group_sum;
    a.envelope = o.envelope;
    if (a.envelope) {
        a.edges = o.edges;
        a.envelope_colour = o.envelope_colour ? *o.envelope_colour
                                              : (terms.empty() ? Colour{0.4f, 0.4f, 0, 0.5f} : terms.front().colour);
        // A colour borrowed from the first term, which also draws the arrow, is made half
        // transparent; a colour given by the caller keeps its own alpha.
        if (!o.envelope_colour) a.envelope_colour.alpha = 0.5f;
        a.edge_colour = o.edge_colour ? *o.edge_colour : Colour{0, 0, 0, 1};
        a.envelope_width = o.envelope_width ? *o.envelope_width : 2.0f;
    }
    // The phase that keeps each term's meaning at the reduced position.
    // The reduction moves by whole cells (rounded: the reduced value carries
    // the rounding of single precision).
    const Vec3<double> shift{std::round(double(a.xyz[0]) - xyz[0]), std::round(double(a.xyz[1]) - xyz[1]),
                             std::round(double(a.xyz[2]) - xyz[2])};
    // An atom given at x = 1.25 is stored at 0.25, a shift of -1. With k = (0.5, 0, 0) its phase
    // changes by -0.5, so the cell T = (1, 0, 0), where the given position lies, gets 0.5 - 0.5 =
    // 0 and shows the coefficient as entered.
    for (auto& t : terms) t.phase = float(t.phase + Dot(Vector_Of(s, t.k_index), shift));
    a.terms = std::move(terms);
    // The expansion copies from a.terms and fixes the orbit size, so it comes after the move of
    // the terms and before the disc lists, one per orbit position, are made.
    Expand_Orbit(s, a);
    a.gl_list = s.kit->New_Model_List();
    if (a.envelope)
        for (std::size_t i = 0; i < a.orbit.size(); ++i) {
            a.disc_lists.push_back(s.kit->New_Model_List());
            if (a.edges) a.outline_lists.push_back(s.kit->New_Model_List());
        }
    s.mag_atoms.push_back(std::move(a));
    Build_Mag_Atom_Lists(s, s.mag_atoms.back());
    Rebuild_Mag_Combined(s);
}

// Recompiles the atom's lists under the ids they already have, so lists that call them stay valid.
// The discs are finished before a.gl_list is begun, which keeps one list from being opened inside
// another.
void Build_Mag_Atom_Lists(Viewer_State& s, Mag_Atom_Type& a) {
    if (!s.box) Reset_Box(s);
    auto& k = *s.kit;
    const int norb = int(a.orbit.size());
    auto envelope = [&](int o) {
        std::vector<LTCX_UI::Vec3d> pts;
        pts.reserve(201);
        // Point 200 falls on point 0 again, which closes both the fan and the outline.
        for (int j = 0; j <= 200; ++j) {
            const auto p = Envelope_Point(s, a, o, j);
            pts.push_back({p[0], p[1], p[2]});
        }
        return pts;
    };
    if (a.envelope)
        for (int o = 1; o <= norb && o <= int(a.disc_lists.size()); ++o) {
            auto pts = envelope(o);
            k.Begin_Model_List(a.disc_lists[std::size_t(o - 1)]);
            k.Model_Material({a.envelope_colour, {0, 0, 0, 1}, 0});
            std::vector<LTCX_UI::Vec3d> fan{{0, 0, 0}};
            fan.insert(fan.end(), pts.begin(), pts.end());
            k.Model_Fan(std::move(fan));
            k.End_Model_List();
            if (a.edges && o <= int(a.outline_lists.size())) {
                k.Begin_Model_List(a.outline_lists[std::size_t(o - 1)]);
                k.Model_Line_Width(a.envelope_width);
                k.Model_Colour(a.edge_colour);
                k.Model_Line_Strip(std::move(pts));
                k.End_Model_List();
            }
        }
    // Turns the shared arrow from the x axis into the moment's direction and stretches it along x
    // alone, so a long moment gets a longer arrow, not a thicker one. A length of 3 with
    // moment_scale 0.5 scales x by 1.5.
    auto arrow = [&](const Vec3<double>& m, const Colour& c) {
        double L, phi, eps;
        Vector_Angles(To_Cart(s, m), L, phi, eps);
        k.Model_Push();
        k.Model_Rotate(phi, 0, 0, 1);
        k.Model_Rotate(-eps, 0, 1, 0);
        // A vanishing moment has no usable direction and draws nothing; the push and pop stay
        // paired either way.
        if (L > 1.0e-4) {
            k.Model_Scale(L * a.moment_scale, 1, 1);
            k.Model_Material({c, {0, 0, 0, 1}, 0});
            k.Call_Model_List(s.moment_arrow_list);
        }
        k.Model_Pop();
    };
    k.Begin_Model_List(a.gl_list);
    // A molecule is drawn once, not repeated over the box.
    const auto r = s.molecule_mode ? std::array<int, 6>{} : Box_Translations(*s.box, -1, 1);
    for (int o = 1; o <= norb; ++o)
        for (int tx = r[0]; tx <= r[1]; ++tx)
            for (int ty = r[2]; ty <= r[3]; ++ty)
                for (int tz = r[4]; tz <= r[5]; ++tz) {
                    const Vec3f& p = a.orbit[std::size_t(o - 1)];
                    const Vec3f P{p[0] + float(tx), p[1] + float(ty), p[2] + float(tz)};
                    if (!Point_In_Box(s, P)) continue;
                    // The phase takes whole cells only: the position inside the cell is already
                    // accounted for in orbit_coef.
                    const Vec3<double> T{double(tx), double(ty), double(tz)};
                    const auto c = Frac_To_Cart(s, P);
                    k.Model_Push();
                    k.Model_Translate(c[0], c[1], c[2]);
                    // With group_sum the terms are added into one arrow in the first term's
                    // colour, and the envelope is drawn with it. Otherwise each term gets its own
                    // arrow and no envelope.
                    if (a.group_sum) {
                        Vec3<double> M{};
                        for (const auto& t : a.terms) {
                            const auto m = Term_Moment(s, a, t, o, T);
                            for (int i = 0; i < 3; ++i) M[i] += m[i];
                        }
                        arrow(M, a.terms.empty() ? Colour{1, 0, 0, 1} : a.terms.front().colour);
                        if (a.envelope && o <= int(a.disc_lists.size())) {
                            k.Model_Material({a.envelope_colour, {0, 0, 0, 1}, 0});
                            k.Call_Model_List(a.disc_lists[std::size_t(o - 1)]);
                            if (a.edges && o <= int(a.outline_lists.size()))
                                k.Call_Model_List(a.outline_lists[std::size_t(o - 1)]);
                        }
                    } else {
                        for (const auto& t : a.terms) arrow(Term_Moment(s, a, t, o, T), t.colour);
                    }
                    k.Model_Pop();
                }
    k.End_Model_List();
}

// With no atoms and no list yet there is nothing to do. An existing list is recompiled even when
// the last atom has gone, so that it becomes empty and no longer calls deleted lists.
void Rebuild_Mag_Combined(Viewer_State& s) {
    auto& k = *s.kit;
    if (s.mag_combined_list == 0) {
        if (s.mag_atoms.empty()) return;
        s.mag_combined_list = k.New_Model_List();
    }
    k.Begin_Model_List(s.mag_combined_list);
    for (const auto& a : s.mag_atoms)
        if (!a.nodisplay) k.Call_Model_List(a.gl_list);
    k.End_Model_List();
}

void Rebuild_All_Mag_Atoms(Viewer_State& s) {
    for (auto& a : s.mag_atoms) Build_Mag_Atom_Lists(s, a);
}

void Draw_Mag_Atoms(Viewer_State& s) {
    if (s.mag_combined_list == 0) return;
    // Which copies lie in the box, and where, depends on box and cell. The combined list is left
    // alone, since it refers to the atoms' lists by ids that do not change.
    if (s.box_changed || s.cell_changed) Rebuild_All_Mag_Atoms(s);
    s.kit->Call_Model_List(s.mag_combined_list);
}

void Set_Mag_Atoms_Hidden(Viewer_State& s, bool hidden) {
    for (auto& a : s.mag_atoms) a.nodisplay = hidden;
    Rebuild_Mag_Combined(s);
}

void Remove_Mag_Atom(Viewer_State& s, int n) {
    if (n < 1 || n > int(s.mag_atoms.size())) return;
    Delete_Lists(s, s.mag_atoms[std::size_t(n - 1)]);
    s.mag_atoms.erase(s.mag_atoms.begin() + (n - 1));
    Rebuild_Mag_Combined(s);
}

void Clear_Mag_Atoms(Viewer_State& s) {
    for (auto& a : s.mag_atoms) Delete_Lists(s, a);
    s.mag_atoms.clear();
    if (s.mag_combined_list != 0) s.kit->Delete_Model_List(s.mag_combined_list);
    // Zero means that no list exists: Draw_Mag_Atoms then skips, and Rebuild_Mag_Combined makes a
    // new one with the next atom.
    s.mag_combined_list = 0;
}

void Clear_Scene(Viewer_State& s) {
    Reset_Box(s);
    Clear_Atoms(s);
    Clear_Bond_Rules(s);
    Clear_Mag_Atoms(s);
    Clear_Poly_Rules(s);
    Clear_Mag_Symmetry(s);
    Reset_Scene_Group(s);
}

}  // namespace Vistaro
