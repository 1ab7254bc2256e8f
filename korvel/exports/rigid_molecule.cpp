// Z-matrix groups through the program's molecule record.
#include "exports/rigid_molecule.hpp"

#include <cmath>
#include <cstdlib>
#include <string>

#include "crystal/geometry_primitives.hpp"
#include "math/degrees.hpp"
#include "math/fixed_format.hpp"
#include "math/point_sets.hpp"
#include "molecules/molecules.hpp"
#include "state/atom_tables.hpp"
#include "state/rigid_bodies.hpp"
#include "state/run_state.hpp"
#include "math/ascii.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

// Turns the internal coordinates of Z-matrix groups into atom positions. RB_GENERATE_ATOMS drives
// the rest: it fills a molecule record from the atom value table, converts a copy first to
// body-frame Cartesian and then to fractional coordinates, and writes the positions back to the
// same table. The record's type letter follows the state of the coordinates, from Z to C to F, and
// selects the headings of the listing. The group table and the group counts of the earlier phases
// in job.rigid must be filled before the call.
constexpr double Degrees = 57.29577951308232;

// Cuts as well as pads, so "Fe3+" at width 2 becomes "Fe".
std::string Padded(std::string s, std::size_t w) {
    s.resize(w, ' ');
    return s;
}
std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

void RB_ALLOC_MOLECULE(RB_Molecule& m, int n) {
    m.label.clear();
    m.species.clear();
    m.coord.clear();
    m.biso.clear();
    m.occ.clear();
    m.conn.clear();
    // The vectors are already empty here while N keeps its old value, so the Z-matrix conversion
    // and the listing bound their loops by the vector size too.
    if (n <= 0) return;
    m.N = n;
    const std::size_t k = std::size_t(n);
    m.label.assign(k, std::string(6, ' '));
    m.species.assign(k, std::string(4, ' '));
    m.coord.assign(k, {});
    m.biso.assign(k, 0.0f);
    m.occ.assign(k, 0.0f);
    m.conn.assign(k, {});
}

void RB_INIT_MOLECULE(RB_Molecule& m, int n) {
    m = RB_Molecule{};
    m.name = std::string(80, ' ');
    RB_ALLOC_MOLECULE(m, n);
}

// The first three atoms fix the body frame: atom 1 at the origin, atom 2 on the x axis, atom 3 in
// the xy plane. Each later atom is built on atoms already converted, so the order of the atoms
// matters.
void RB_ZMATRIX_TO_CART(RB_Molecule& m) {
    const int n = std::min<int>(m.N, int(m.coord.size()));
    auto& c = m.coord;
    auto& l = m.conn;
    if (n >= 1) {
        c[0] = {0, 0, 0};
        l[0] = {0, 0, 0};
    }
    if (n >= 2) {
        c[1] = {c[1][0], 0, 0};
        l[1] = {1, 0, 0};
    }
    if (n >= 3) {
        // Read before the row is overwritten; a3 is the angle in degrees at the atom that atom 3
        // is bonded to.
        const float r2 = c[1][0], r3 = c[2][0], a3 = c[2][1];
        if (l[2][0] == 1) {
            c[2] = {r3 * LTCX_Math_General::Cosd_sp(a3), r3 * LTCX_Math_General::Sind_sp(a3), 0};
            l[2] = {1, 2, 0};
        } else {
            // Any first reference but 1 counts as atom 2. With r2 = 1.5, r3 = 1 and a3 = 120, x =
            // 1.5 + cos 60 = 2.0 and y = sin 60 = 0.866.
            c[2] = {r2 + r3 * LTCX_Math_General::Cosd_sp(180 - a3), r3 * LTCX_Math_General::Sind_sp(180 - a3), 0};
            l[2] = {2, 1, 0};
        }
    }
    for (int i = 4; i <= n; ++i) {
        const auto [n1, n2, n3] = l[std::size_t(i - 1)];
        if (n1 == 0 || n2 == 0 || n3 == 0) continue;   // kept as given
        // A reference outside the earlier atoms has no position yet.
        if (n1 < 1 || n2 < 1 || n3 < 1 || n1 >= i || n2 >= i || n3 >= i) continue;
        auto v = [&](int k) { return LTCX_Math::Vec3<float>{c[std::size_t(k - 1)][0], c[std::size_t(k - 1)][1], c[std::size_t(k - 1)][2]}; };
        // The result goes to xyz first, so z is still intact during the call and a conversion that
        // returns false leaves the atom's values as they were.
        const auto& z = c[std::size_t(i - 1)];
        LTCX_Math::Vec3<float> xyz{};
        // The control file's construction turns a positive torsion towards
        // (Q2 - Q1) x (Q3 - Q2): the opposite of the IUPAC sign the library's
        // Z-matrices use.
        if (LTCX_Molecules::Zmatrix_Atom_to_Cartesian({z[0], z[1], -z[2]}, xyz, v(n1), v(n2), v(n3)))
            c[std::size_t(i - 1)] = {xyz[0], xyz[1], xyz[2]};
    }
    m.type = 'C';
}

void RB_MOLECULE_TO_FRAC(RB_Molecule& m, const LTCX_Crystal_Metrics::Cell_Type& cell) {
    const auto& C = cell.Orth_Cr_cel;
    const auto& E = m.Euler;
    for (auto& x : m.coord) {
        // The rotated vector needs its own storage because x is overwritten in place. With E the
        // identity, C diagonal at 0.1 and a centre of 0.5, a body-frame 1 becomes 0.6.
        float e[3];
        for (int i = 0; i < 3; ++i)
            e[i] = E[std::size_t(i)][0] * x[0] + E[std::size_t(i)][1] * x[1] + E[std::size_t(i)][2] * x[2];
        for (int i = 0; i < 3; ++i)
            x[std::size_t(i)] = m.centre[std::size_t(i)] + C[std::size_t(i)][0] * e[0] + C[std::size_t(i)][1] * e[1] +
                                C[std::size_t(i)][2] * e[2];
    }
    m.type = 'F';
}

void RB_WRITE_MOLECULE(const RB_Molecule& m, std::ostream& out) {
    const std::string name = Trimmed(m.name);
    const char t = LTCX_Ascii::Upper(m.type);
    out << "\n\n =>  MOLECULE of name :  " << name << '\n';
    const char* kind = t == 'C'   ? "CARTESIAN COORDINATES"
                       : t == 'F' ? "FRACTIONAL COORDINATES"
                       : t == 'S' ? "SPHERICAL COORDINATES"
                       : t == 'Z' ? "Z-MATRIX"
                                  : "UNKNOWN ";
    out << "            Type of Molecular description: " << kind << '\n';
    out << "                          Number of atoms: " << Fmt_I(m.N, 3) << '\n';
    std::string line = "         Fractional coordinates of centre: ";
    for (float x : m.centre) line += Fmt_F(x, 11, 5);
    out << line << '\n';
    line = "   Orientation POLAR angles (PHI,THE,CHI): ";
    for (float x : m.orient) line += Fmt_F(x, 11, 5);
    line += " (radians:";
    for (float x : m.orient) line += Fmt_F(x * 0.017453292519943295, 9, 5);
    out << line << ")\n";
    // Each position is tested for its own letter: "TLS" prints all three tensors, while the "ISO"
    // set by RB_GENERATE_ATOMS has I, S, O there and prints none.
    const std::string th = Padded(m.therm, 3);
    if (th[0] == 'T') {
        line = "       T-tensor (T11,T22,T33,T12,T13,T23): ";
        for (float x : m.T) line += Fmt_F(x, 11, 5);
        out << line << '\n';
    }
    if (th[1] == 'L') {
        line = "       L-tensor (L11,L22,L33,L12,L13,L23): ";
        for (float x : m.L) line += Fmt_F(x, 11, 5);
        out << line << '\n';
    }
    if (th[2] == 'S') {
        const char* heads[3] = {"       S-tensor             (S11,S12,S13): ", "     + Refinement codes     (S21,S22,S23): ",
                                "                            (S31,S32,S33): "};
        for (int i = 0; i < 3; ++i) {
            line = heads[i];
            for (int j = 0; j < 3; ++j) line += Fmt_F(m.S[std::size_t(i)][std::size_t(j)], 11, 5);
            out << line << '\n';
        }
    }
    const std::string tab(28, ' ');
    const char* header = t == 'C'   ? "Atom    Type        XC          YC          ZC    N1  N2  N3      Biso        Occ "
                         : t == 'F' ? "Atom    Type        X           Y           Z     N1  N2  N3      Biso        Occ "
                         : t == 'S' ? "Atom    Type    distance      Theta       Phi     N1  N2  N3      Biso        Occ "
                         : t == 'Z' ? "Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ "
                                    : "Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3      Biso        Occ ";
    out << tab << header << '\n';
    const int n = std::min<int>(m.N, int(m.coord.size()));
    for (int i = 0; i < n; ++i) {
        line = tab + Padded(m.label[std::size_t(i)], 6) + "  " + Padded(m.species[std::size_t(i)], 4);
        for (float x : m.coord[std::size_t(i)]) line += Fmt_F(x, 12, 5);
        for (int k : m.conn[std::size_t(i)]) line += Fmt_I(k, 4);
        line += Fmt_F(m.biso[std::size_t(i)], 12, 5) + Fmt_F(m.occ[std::size_t(i)], 12, 5);
        out << line << '\n';
    }
    // Means are formed only for Cartesian and fractional records; averaged distances and angles
    // would not give a centre.
    if (t == 'C' || t == 'F') {
        double g[3] = {};
        for (int i = 0; i < n; ++i)
            if (Padded(m.species[std::size_t(i)], 2).substr(0, 2) != "ZE")
                for (int k = 0; k < 3; ++k) g[k] += m.coord[std::size_t(i)][std::size_t(k)];
        line = "\n\n  => Geometrical centre of molecule ( " + name + " ):";
        for (double x : g) line += Fmt_F(n > 0 ? x / n : 0.0, 10, 5);
        out << line << '\n';
    }
    out << "\n  => Euler Matrix of molecule ( " << name << " ):\n";
    for (int i = 0; i < 3; ++i) {
        line = tab;
        for (int j = 0; j < 3; ++j) line += Fmt_F(m.Euler[std::size_t(i)][std::size_t(j)], 10, 5);
        out << line << '\n';
    }
}

void RB_GENERATE_ATOMS(Job_State& job, int phase, bool full) {
    Rigid_Body_Tables& rb = job.rigid;
    const auto& cell = job.crystal.phase[std::size_t(phase - 1)].Cell;
    auto V = [&](int a, int q) -> float& { return job.atoms.value[Atom_Tables::Index(a, q)]; };
    // Molecule records are numbered through all phases, so the Z-matrix groups of the earlier
    // phases are skipped: with 2 in phase 1, phase 2 starts at index 2.
    int k = 0;
    for (int p = 1; p < phase; ++p) k += rb.zgroups[std::size_t(p - 1)];
    // Half-open range of zero-based group indices; the atoms carry the one-based number gi + 1.
    const int g_lo = rb.groups_before[std::size_t(phase - 1)], g_hi = rb.groups_before[std::size_t(phase)];
    for (int gi = g_lo; gi < g_hi; ++gi) {
        const Rigid_Group& g = rb.group[std::size_t(gi)];
        if (std::abs(g.option) != 4 || g.first_atom < 1) continue;
        const int u = g.first_atom;
        // The group's atoms must follow one another: the count ends at the first atom of another
        // group or at NATS.
        int n = 0;
        while (u + n <= NATS && rb.atom[std::size_t(u + n - 1)].group == gi + 1) ++n;
        RB_Molecule& m = rb.molecules[std::size_t(k++)];
        // Tested apart from N, because N can agree while the vectors are still empty.
        if (m.coord.empty()) RB_ALLOC_MOLECULE(m, n);
        if (m.N != n) RB_ALLOC_MOLECULE(m, n);
        m.name = "RGB_" + g.symbol;
        m.type = 'Z';
        m.therm = "ISO";
        m.centre = {V(u, 12), V(u, 13), V(u, 14)};
        // The slots hold radians. The record takes degrees for the listing and the conversion,
        // while the Euler matrix is built from the radians.
        m.orient = {float(V(u, 8) * Degrees), float(V(u, 7) * Degrees), float(V(u, 15) * Degrees)};
        m.Euler = LTCX_Distances_Angles::Matrix_From_PhiTheChi(V(u, 8), V(u, 7), V(u, 15));
        for (int j = 0; j < n; ++j) {
            const int a = u + j;
            m.label[std::size_t(j)] = job.atoms.Label[std::size_t(a - 1)];
            m.species[std::size_t(j)] = job.atoms.Species[std::size_t(a - 1)];
            m.coord[std::size_t(j)] = {V(a, 9), float(V(a, 10) * Degrees), float(V(a, 11) * Degrees)};
            m.biso[std::size_t(j)] = V(a, 4);
            m.occ[std::size_t(j)] = V(a, 5);
            m.conn[std::size_t(j)] = {int(std::lround(V(a, 6))), int(std::lround(V(a, 7))), int(std::lround(V(a, 8)))};
        }
        // In the first atom slots 6, 7 and 8 hold the group option and angles, not references, so
        // what was just read as connectivity is discarded.
        if (n > 0) m.conn[0] = {0, 0, 0};
        RB_Molecule w = m;
        const bool list = full && !rb.zmatrix_listed[std::size_t(phase - 1)];
        std::ostream& out = job.run.Out(7);
        if (list) RB_WRITE_MOLECULE(w, out);
        RB_ZMATRIX_TO_CART(w);
        if (list) RB_WRITE_MOLECULE(w, out);
        // Must come before RB_MOLECULE_TO_FRAC, which overwrites the body-frame coordinates that
        // the offset (E v) and the spherical coordinates are taken from.
        for (int j = 0; j < n; ++j) {
            Rigid_Atom& ra = rb.atom[std::size_t(u + j - 1)];
            const auto& v = w.coord[std::size_t(j)];
            for (int i = 0; i < 3; ++i)
                ra.offset[std::size_t(i)] = w.Euler[std::size_t(i)][0] * v[0] + w.Euler[std::size_t(i)][1] * v[1] +
                                            w.Euler[std::size_t(i)][2] * v[2];
            LTCX_Math_3D::Get_Spheric_Coord(LTCX_Math::Vec3<float>{v[0], v[1], v[2]}, ra.r, ra.theta, ra.phi);
        }
        RB_MOLECULE_TO_FRAC(w, cell);
        if (list) RB_WRITE_MOLECULE(w, out);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < 3; ++i) V(u + j, 1 + i) = w.coord[std::size_t(j)][std::size_t(i)];
    }
    // Set after the loop so that every Z-matrix group of the phase is listed in the first full
    // pass.
    if (full) rb.zmatrix_listed[std::size_t(phase - 1)] = true;
}

}  // namespace Korvel
