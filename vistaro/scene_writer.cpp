// The KVW scene file writer: the scene in the reader's grammar, so that a
// saved scene reads back as it was saved. Number fields keep their widths
// but always begin with a blank (a value that does not fit widens its
// field), and names that fill their field are followed by a blank.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/norms.hpp"
#include "symmetry/space_group_builder.hpp"
#include "vistaro/scene.hpp"

namespace Vistaro {

namespace {

float Same(float x) { return x; }

// Fw.d, widened with a leading blank when the value fills or overflows it.
// Where d decimals do not give back the float held (an SKP coefficient
// -1.01330 in F9.3, a cell edge 5.313437 in F10.4), the fewest further
// decimals that do. `back` is what the reader does to the number it reads
// before it holds it: a position 0.3048 is held reduced into the cell as
// 0.30480003, which its five decimals give back.
void F(std::string& out, double x, int w, int d, float (*back)(float) = Same) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", d, x);
    const float held = float(x);
    // Below a unit of the sixth decimal (the finest any scene is written
    // with) a value is the rounding of a zero, as cos 90 in float.
    if (std::isfinite(held) && std::abs(x) >= 0.5e-6) {
        bool same = back(std::strtof(buf, nullptr)) == held;
        for (int e = d + 1; !same && e <= d + 12; ++e) {
            std::snprintf(buf, sizeof buf, "%.*f", e, x);
            same = back(std::strtof(buf, nullptr)) == held;
        }
        if (!same) {
            char exact[64];
            const auto r = std::to_chars(exact, exact + sizeof exact - 1, held, std::chars_format::fixed);
            if (r.ec == std::errc()) {
                *r.ptr = '\0';
                std::snprintf(buf, sizeof buf, "%s", exact);
            }
        }
    }
    // A value that rounds to zero is written as zero, without a sign.
    if (std::strtod(buf, nullptr) == 0.0) std::snprintf(buf, sizeof buf, "%.*f", d, 0.0);
    const std::string t = buf;
    if (int(t.size()) < w) out.append(std::size_t(w) - t.size(), ' ');
    else out += ' ';
    out += t;
}

// Positions in the cell are held reduced into it.
float Reduced(float x) { return LTCX_Math_General::Modulo_Lat_Exact(x); }

void I(std::string& out, int n, int w) {
    const std::string t = std::to_string(n);
    if (int(t.size()) < w) out.append(std::size_t(w) - t.size(), ' ');
    else out += ' ';
    out += t;
}

void Colour_Fields(std::string& out, const Colour& c, int w, int d) {
    for (float x : {c.red, c.green, c.blue, c.alpha}) F(out, x, w, d);
}

// A name in its field of n characters: quoted when it holds a blank, and
// followed by a blank when it fills the field.
std::string Name(std::string_view name, std::size_t n) {
    const std::string t = Trim(name);
    if (t.find(' ') != std::string::npos) return '"' + t + "\" ";
    std::string r = Pad(t, n);
    if (t.size() >= n) r += ' ';
    return r;
}

std::string Hidden(bool nodisplay) { return nodisplay ? " NODISPLAY" : std::string(10, ' '); }

}  // namespace

void Write_Atom_Lines(const Viewer_State& s, std::string& out) {
    for (const auto& a : s.atoms) {
        out += "ATOM " + Name(a.label, 10) + Name(a.symbol, 2);
        for (float x : a.xyz) F(out, x, 9, 5, s.molecule_mode ? Same : Reduced);
        if (!a.default_colour) {
            out += " COLOR";
            Colour_Fields(out, a.colour, 6, 3);
        }
        out += " RADIUS";
        F(out, a.radius, 6, 3);
        out += Hidden(a.nodisplay) + '\n';
    }
}

void Write_Bond_Rules(const Viewer_State& s, std::string& out) {
    for (const auto& r : s.bond_rules) {
        out += (r.by_species ? "CONN " : "BOND ") + Name(r.from_name, 10) + Name(r.to_name, 10);
        const int w = r.has_colour ? 7 : 6;
        F(out, r.dmin, w, 3);
        F(out, r.dmax, w, 3);
        out += " RADIUS";
        F(out, r.radius, w, 3);
        if (r.has_colour) {
            out += " COLOR";
            Colour_Fields(out, r.segments.empty() ? Colour{1, 1, 1, 1} : r.segments.front().colour_from, 6, 3);
        }
        out += Hidden(r.nodisplay) + '\n';
    }
}

void Write_Magnetic_Block(const Viewer_State& s, std::string& out) {
    out += "{\n";
    if (s.mag_symmetry) {
        const Mag_Symmetry& m = *s.mag_symmetry;
        out += std::string("LATTICE ") + m.lattice + '\n';
        for (const auto& k : m.k_vectors) {
            out += "K ";
            for (float x : k) F(out, x, 8, 4);
            out += '\n';
        }
        for (std::size_t j = 0; j < m.operators.size(); ++j) {
            out += "SYMM " + Pad(m.operators[j], 80) + '\n';
            if (j < m.moment_parts.size())
                for (const auto& p : m.moment_parts[j]) out += "MSYM " + Pad(p, 80) + '\n';
        }
    }
    for (const auto& a : s.mag_atoms) {
        out += "MATOM " + Name(a.label, 10) + Name(a.symbol, 2);
        for (float x : a.xyz) F(out, x, 9, 5, Reduced);
        out += " SCALE ";
        F(out, a.moment_scale, 5, 2);
        out += a.group_sum ? " GROUP" : std::string(6, ' ');
        if (a.envelope) {
            out += " ENVELOP ENVELOPCOL ";
            Colour_Fields(out, a.envelope_colour, 5, 2);
            if (a.edges) {
                out += " EDGE EDGECOL ";
                Colour_Fields(out, a.edge_colour, 5, 2);
                out += " RADIUS ";
                F(out, a.envelope_width, 5, 2);
            }
        }
        out += Hidden(a.nodisplay) + '\n';
        for (const auto& t : a.terms) {
            out += "SKP ";
            I(out, t.k_index, 3);
            I(out, t.set_index, 3);
            for (const auto& c : t.coef) F(out, c.real(), 9, 3);
            for (const auto& c : t.coef) F(out, c.imag(), 9, 3);
            F(out, t.phase, 9, 3);
            out += " COLOR ";
            Colour_Fields(out, t.colour, 6, 3);
            out += '\n';
        }
    }
    out += "}\n";
}

// One line per rule: the rule builds a polyhedron around every atom of its
// label, so a line per polyhedron would read back as that many rules.
void Write_Poly_Lines(const Viewer_State& s, std::string& out) {
    for (const auto& r : s.poly_rules) {
        if (r.polyhedra.empty()) continue;
        const Polyhedron_Type& p = r.polyhedra.front();
        out += "POLY " + Name(r.centre_label, 10);
        // Faces of different colours took them from their atoms: without a colour they do so again.
        const bool one_colour = std::all_of(r.polyhedra.begin(), r.polyhedra.end(),
                                            [&](const Polyhedron_Type& q) { return q.colour == p.colour; });
        if (one_colour) {
            out += " COLOR";
            Colour_Fields(out, p.colour, 6, 3);
        }
        // The edges and their width, so that the rule reads back whole.
        if (p.edges) {
            out += " EDGECOL";
            for (float x : p.edge_colour) F(out, x, 6, 3);
        }
        out += " RADIUS";
        F(out, r.edge_radius, 6, 3);
        out += Hidden(r.nodisplay) + '\n';
    }
}

std::string Scene_File_Text(const Viewer_State& s, const Quaternion& view) {
    std::string out;
    if (!s.title.empty()) out += "TITLE " + s.title + '\n';
    out += "BKG";
    Colour_Fields(out, s.background_colour, 7, 3);
    out += '\n';
    // Before the atoms: it decides how their coordinates are read.
    if (s.molecule_mode) out += "MOLECULE\n";
    if (s.primitives.arrow_offset == 0) out += "ARROW_DISP\n";
    if (s.cell) {
        const auto& c = *s.cell;
        out += "CELL ";
        for (float x : {c.a, c.b, c.c, c.alpha, c.beta, c.gamma}) F(out, x, 10, 4);
        out += " COLOR";
        Colour_Fields(out, c.cell_colour, 7, 3);
        out += c.multiple ? " MULTIPLE" : std::string(9, ' ');
        out += Hidden(c.nodisplay) + '\n';
    }
    if (s.box) {
        out += "BOX";
        for (float x : *s.box) F(out, x, 8, 3);
        out += '\n';
    }
    // The orientation of a unit quaternion; no axis left means no turn.
    double angle = 0;
    Vec3<double> axis{};
    const double qn = std::sqrt(view[0] * view[0] + view[1] * view[1] + view[2] * view[2] + view[3] * view[3]);
    if (qn > 0 && std::isfinite(qn)) Quat_To_Axis({view[0] / qn, view[1] / qn, view[2] / qn, view[3] / qn}, angle, axis);
    if (std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]) < 1.0e-5) angle = 0, axis = {0, 0, 0};
    if (s.rotax_read && s.rotax_read->view == view) {
        const auto& r = s.rotax_read->values;
        angle = r[0], axis = {r[1], r[2], r[3]};
    }
    out += "ROTAX ";
    F(out, angle, 9, 3);
    for (double x : axis) F(out, x, 9, 5);
    out += '\n';
    if (!s.group_as_read.empty()) {
        // The reader's P 1 stands in for the user's group: theirs is kept.
        out += "SPACEG " + Pad(s.group_as_read, 20) + '\n';
    } else if (s.space_group) {
        const auto& g = *s.space_group;
        if (LTCX_Crystallographic_Symmetry::Symbol_Builds_Group(g.HM_Symbol, g)) {
            out += "SPACEG " + Pad(g.HM_Symbol, 20) + '\n';
        } else {
            // A group without a symbol of its setting (a Hall symbol's
            // change of basis gives "Unknown") is written as its complete
            // operator list, which the reader builds back into the same group (as
            // generators it might be named, and read back otherwise).
            for (const auto& op : g.SymopSymb) out += "SYMM " + Trim(op) + '\n';
        }
    }
    Write_Atom_Lines(s, out);
    Write_Bond_Rules(s, out);
    Write_Magnetic_Block(s, out);
    Write_Poly_Lines(s, out);
    return out;
}

bool Write_Scene_File(const Viewer_State& s, const std::string& name, const Quaternion& view, std::string& message,
                      bool editing) {
    if (editing) {
        message = " The file is being edited! Please close the file before saving!";
        return false;
    }
    LTCX_Files::Output_File out(LTCX_Files::To_Path(name));
    if (!out) {
        message = " Error opening the file " + out.Path_And_Reason();
        return false;
    }
    out.Stream() << Scene_File_Text(s, view);
    if (!out.Commit()) {
        message = " Error opening the file " + out.Path_And_Reason();
        return false;
    }
    return true;
}

}  // namespace Vistaro
