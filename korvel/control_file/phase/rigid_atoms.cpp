// Rigid-body atoms (Jbt 4, -4): free atoms as plain atoms, the first atom of
// a group with its orientation, origin, DEG and KIND, further atoms with
// their internal coordinates and connectivity; the kind follows the label.
// The run holds group angles in radians while DEG is positive; the writer
// converts a copy back to degrees, so writing leaves the tables as they are.
#include <cmath>
#include <string>

#include "control_file/kvc_frame.hpp"
#include "control_file/phase/atom_lines.hpp"
#include "control_file/phase/phase_sections.hpp"
#include "math/degrees.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/point_sets.hpp"
#include "state/atom_tables.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/phase_flags.hpp"

namespace Korvel {

using namespace LTCX_Format;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

namespace {

// The class decides how many values and codes an atom has on its lines, and both the reader and
// the writer branch on it. It is not stored but worked out again from the label each time.
enum class Rigid_Kind { free, first, further };

// A label without a digit is tested first, so only labels with a number reach the test that
// separates the first atom of a group from its followers.
Rigid_Kind Kind_Of(const std::string& label) {
    if (NO_DIGIT_LABEL(label)) return Rigid_Kind::free;
    return IS_FIRST_LABEL(label) ? Rigid_Kind::first : Rigid_Kind::further;
}

// The angle slots of the internal coordinates by KIND (as read for the
// conversion of radians, final afterwards).
int Internal_Angles(int kind, std::array<int, 5>& slots, int n) {
    // The slots are those of the representation after conversion: -20 ends as spherical and so
    // counts like 0, with two angles, while -2 ends as cylindrical and has one. Kinds ending as
    // Cartesian (1, -1, -21) add nothing. New slots go in from position n on, and the new count is
    // returned; with three group angles already entered, two more just fill the five places.
    if (kind == 0 || kind == 3 || kind == -10 || kind == -20) {
        slots[std::size_t(n++)] = 10;
        slots[std::size_t(n++)] = 11;
    } else if (kind == 2 || kind == -2 || kind == -12) {
        slots[std::size_t(n++)] = 10;
    }
    return n;
}

// KIND = -(10 x from + to): 0 spherical, 1 Cartesian, 2 cylindrical. The
// slots 9-11 are converted in place; the final KIND is returned.
int Convert_Representation(std::array<float, 3>& s, int kind, bool degrees) {
    using namespace LTCX_Math_3D;
    // The mode tells the helpers that the angles are degrees; with the empty string they stay in
    // radians.
    const char* mode = degrees ? "D" : "";
    LTCX_Math::Vec3<float> x{};
    switch (kind) {
        case -1: Get_Cart_From_Spher_Sp(s[0], s[1], s[2], x, mode); s = {x[0], x[1], x[2]}; return 1;
        case -2:
            // There is no direct step from spherical to cylindrical, so x holds the Cartesian
            // point between the two calls, while s is overwritten with the result.
            Get_Cart_From_Spher_Sp(s[0], s[1], s[2], x, mode);
            Get_Cylindr_Coord_Sp(x, s[0], s[1], s[2], mode);
            return 2;
        case -10: Get_Spheric_Coord_Sp({s[0], s[1], s[2]}, s[0], s[1], s[2], mode); return 0;
        case -12: Get_Cylindr_Coord_Sp({s[0], s[1], s[2]}, s[0], s[1], s[2], mode); return 2;
        case -20:
            Get_Cart_From_Cylin_Sp(s[0], s[1], s[2], x, mode);
            Get_Spheric_Coord_Sp(x, s[0], s[1], s[2], mode);
            return 0;
        case -21: Get_Cart_From_Cylin_Sp(s[0], s[1], s[2], x, mode); s = {x[0], x[1], x[2]}; return 1;
        default: return kind;
    }
}

// This must stay in step with the return values of Convert_Representation, because the reader
// drops those and sets the stored KIND from here. For example, -12 becomes 2 and -20 becomes 0.
int Final_Kind(int kind) {
    switch (kind) {
        case -1: case -21: return 1;
        case -2: case -12: return 2;
        case -10: case -20: return 0;
        default: return kind;
    }
}

// The internal coordinates by KIND: three reals of width 9 with the
// decimals of their kind (angles 3), all 5 decimals for the other values.
void Write_Internal(std::ostream& out, const std::array<float, 3>& s, int kind, bool degrees) {
    // The first value is a length in each layout and keeps 5 decimals. Radians keep 5 as well,
    // since a step of 0.001 rad is already about 0.06 degrees.
    std::array<int, 3> d{5, 5, 5};
    if (degrees && (kind == 0 || kind == 3)) d = {5, 3, 3};
    else if (degrees && kind == 2) d = {5, 3, 5};
    for (int k = 0; k < 3; ++k) out << Atom_Lines::F(s[std::size_t(k)], 9, d[std::size_t(k)]);
}

}  // namespace

// Lists the slots in V that hold angles for atom i (counted from 1) and returns their number. Zero
// means nothing to convert: DEG is not positive or the atom is free. A group's first atom gives 7,
// 8 and 15 plus its internal angles, so KIND 0 yields 7, 8, 15, 10, 11; a further atom with KIND 2
// yields only 10.
int Rigid_Angle_Slots(const Job_State& job, int i, std::array<int, 5>& slots) {
    const Atom_Tables& at = job.atoms;
    if (at.DEG[std::size_t(i - 1)] <= 0) return 0;
    const Rigid_Kind kind = Kind_Of(at.Label[std::size_t(i - 1)]);
    if (kind == Rigid_Kind::free) return 0;
    int n = 0;
    if (kind == Rigid_Kind::first) {
        slots[0] = 7;
        slots[1] = 8;
        slots[2] = 15;
        n = 3;
    }
    const int k = at.KIND[std::size_t(i - 1)];
    return (k >= 0 && k <= 3) ? Internal_Angles(k, slots, n) : n;
}

// Reads the atoms of phase p in two passes. The first reads and converts the values while DEG and
// KIND keep their signs as entered; the second replaces them by their final values. A return on an
// error leaves before the second pass.
void READ_KVC_RIGID_ATOMS(Job_State& job, Kvc_Lines& in, int p, int first) {
    const Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    Atom_Tables& at = job.atoms;
    for (int n = 1; n <= ph.Nat; ++n) {
        // Here first is the number of atoms before this phase: with first = 10 the first atom is i
        // = 11, stored at index 10 of the tables.
        const int i = first + n;
        if (!Atom_Lines::Room(in, i, p)) return;
        auto v = [&](int k) -> float& { return Atom_Lines::V(at, i, k); };
        auto c = [&](int k) -> float& { return Atom_Lines::C(at, i, k); };
        int& deg = at.DEG[std::size_t(i - 1)];
        int& kind = at.KIND[std::size_t(i - 1)];
        at.N_t[std::size_t(i - 1)] = 0;
        if (!Atom_Lines::Read_First_Line(in, at, i, "64ffffffffi", v(1), v(2), v(3), v(4), v(5), v(6), v(7), v(8),
                                         at.Spc[std::size_t(i - 1)]))
            return;
        const std::string& lab = at.Label[std::size_t(i - 1)];
        const Rigid_Kind rk = Kind_Of(lab);
        if (rk == Rigid_Kind::free) {
            // A free atom's first three values are its position (a group's
            // are its own coordinates or angles).
            if (!Atom_Lines::Fractional_Coordinates(in, at, i, ph.Layer_Axis)) return;
            // P6 is the atom's N_t; the writer writes it as an integer.
            at.N_t[std::size_t(i - 1)] = int(std::lround(v(6)));
            v(6) = float(at.N_t[std::size_t(i - 1)]);
            v(7) = v(8) = 0.0f;
            // Zero DEG and KIND keep free atoms out of any angle conversion.
            deg = kind = 0;
            if (!in.Items("fffff", c(1), c(2), c(3), c(4), c(5))) return;
            if (!Read_Plain_Further_Lines(job, in, p, i)) return;
        } else if (rk == Rigid_Kind::first) {
            if (!in.Items("ffffffff", c(1), c(2), c(3), c(4), c(5), c(6), c(7), c(8))) return;
            if (!in.Items("ffffffffii", v(9), v(10), v(11), v(12), v(13), v(14), v(15), v(16), deg, kind)) return;
            if (kind < -21 || kind > 3) {
                in.Fail({" KIND =" + Fmt_I(kind, 4) + " of the rigid group " + lab + ": allowed 0 to 3, or -1, -2, -10," +
                         " -12, -20, -21 to convert. Phase: " + Fmt_I(p, 3)});
                return;
            }
            if (!in.Items("fffffff", c(9), c(10), c(11), c(12), c(13), c(14), c(15))) return;
        } else {
            // The first atom of the phase has no predecessor here; index i - 2 below would reach
            // into the previous phase, or before the table when first is 0.
            if (n == 1) {
                in.Fail({" Atom " + lab + " continues a rigid group, but no group was opened before it (the first " +
                         "atom of a group has the number 1). Phase: " + Fmt_I(p, 3)});
                return;
            }
            // A further atom has no DEG or KIND of its own and takes those of the atom before it,
            // so the values pass down the group. They must still carry their signs here, or the
            // followers' coordinates would not be converted like the first atom's.
            deg = at.DEG[std::size_t(i - 2)];
            kind = at.KIND[std::size_t(i - 2)];
            for (int k = 6; k <= 8; ++k) v(k) = std::round(v(k));   // connectivity numbers
            if (!in.Items("fffff", c(1), c(2), c(3), c(4), c(5))) return;
            if (!in.Items("fff", v(9), v(10), v(11))) return;
            if (!in.Items("fff", c(9), c(10), c(11))) return;
        }
        Atom_Lines::Position_Warnings(job, i, ph.Layer_Axis == 0, Atom_Lines::Coordidate);
        if (rk == Rigid_Kind::free) continue;
        std::array<float, 3> s{v(9), v(10), v(11)};
        // The returned kind is ignored on purpose: storing it now would hide the conversion from
        // the next atom of the group.
        Convert_Representation(s, kind, deg > 0);
        v(9) = s[0];
        v(10) = s[1];
        v(11) = s[2];
        // A negative DEG means radians that are to become degrees. This comes after the change of
        // representation, which worked in radians, because the slots fit the new layout only. With
        // DEG = -1 and KIND = -10, the new angles in 10 and 11 are turned into degrees, 1.5708
        // becoming 90.
        if (deg < 0) {
            std::array<int, 5> slots{};
            // For a further atom the count starts at 0, so the three group slots entered below are
            // overwritten or left unused.
            int ns = rk == Rigid_Kind::first ? 3 : 0;
            slots[0] = 7;
            slots[1] = 8;
            slots[2] = 15;
            ns = Internal_Angles(kind, slots, ns);
            for (int k = 0; k < ns; ++k) v(slots[std::size_t(k)]) = float(double(v(slots[std::size_t(k)])) * LTCX_Math_General::To_Deg);
        }
    }
    if (in.Failed()) return;
    for (int n = 1; n <= ph.Nat; ++n) {
        const std::size_t i = std::size_t(first + n - 1);
        // The angles are in degrees by now, so DEG = -1 becomes 1 and the atom counts as one with
        // degrees.
        at.DEG[i] = std::abs(at.DEG[i]);
        at.KIND[i] = Final_Kind(at.KIND[i]);
    }
}

// Writes the atoms of phase p in the line order the reader expects. DEG and KIND are already
// final, so reading the output again asks for no further conversion.
void WRITE_KVC_RIGID_BODY(Job_State& job, std::ostream& out, int p, int first) {
    const Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    Atom_Tables& at = job.atoms;
    const std::array<float, 5> factor = Atom_Lines::Coordinate_Factors(job, p);
    out << "!Atom   Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc\n";
    bool internal = false;
    // A single atom with P6 of 4 or -4 switches the heading for the whole phase; the values below
    // are laid out by label and KIND alone.
    for (int n = 1; n <= ph.Nat; ++n) internal = internal || std::lround(std::abs(Atom_Lines::V(at, first + n, 6))) == 4;
    out << (internal ? "!     dist   Bond-ang  Torsion-ang  X0       Y0       Z0      CHI    Connectiv DEG  KIND\n"
                     : "!    r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND\n");
    for (int n = 1; n <= ph.Nat; ++n) {
        const int i = first + n;
        // A copy, with the angles of the run's radians in degrees.
        std::array<float, 17> v{};
        // Element 0 stays unused so that the copy has the same slot numbers as V.
        for (int k = 1; k <= 16; ++k) v[std::size_t(k)] = Atom_Lines::V(at, i, k);
        std::array<int, 5> slots{};
        const int ns = Rigid_Angle_Slots(job, i, slots);
        for (int k = 0; k < ns; ++k) {
            float& x = v[std::size_t(slots[std::size_t(k)])];
            x = float(double(x) * LTCX_Math_General::To_Deg);
        }
        auto c = [&](int k) { return Atom_Lines::C(at, i, k); };
        const std::string& lab = at.Label[std::size_t(i - 1)];
        const int deg = at.DEG[std::size_t(i - 1)], kind = at.KIND[std::size_t(i - 1)];
        const Rigid_Kind rk = Kind_Of(lab);
        out << Fixed_Text(lab, 6) << ' ' << Fixed_Text(at.Species[std::size_t(i - 1)], 4) << Fmt_X(2);
        // The factors count from 0 and the values from 1: the first three belong to x, y, z, the
        // fourth to B and the fifth to the occupancy.
        for (int k = 1; k <= 4; ++k) out << Atom_Lines::F(v[std::size_t(k)] * factor[std::size_t(k - 1)], 9, 5);
        out << Atom_Lines::Occ(v[5] * factor[4], 9, 5);
        if (rk == Rigid_Kind::free) {
            out << Fmt_X(20) << Atom_Lines::I(at.N_t[std::size_t(i - 1)], 3) << Atom_Lines::I(0, 3) << Atom_Lines::I(0, 3);
        } else if (rk == Rigid_Kind::first) {
            out << Atom_Lines::F(v[6], 9, 5) << Atom_Lines::F(v[7], 9, deg > 0 ? 3 : 5) << Atom_Lines::F(v[8], 9, deg > 0 ? 3 : 5);
        } else {
            // Blanks and integers add up to 8 + 3 x 4 + 7 = 27 columns, the width of the three
            // reals of a group's first atom, so Spc stays in its column.
            out << Fmt_X(8);
            for (int k = 6; k <= 8; ++k) out << Atom_Lines::I(std::lround(v[std::size_t(k)]), 4);
            out << Fmt_X(7);
        }
        out << Atom_Lines::I(at.Spc[std::size_t(i - 1)], 3);
        if (!at.Comment_Text[std::size_t(i - 1)].empty()) out << Fmt_X(2) << Trimmed(at.Comment_Text[std::size_t(i - 1)]);
        // The 13 blanks equal label, space, species and gap (6 + 1 + 4 + 2), which puts each code
        // under its value.
        out << '\n' << Fmt_X(13);
        const int ncodes = rk == Rigid_Kind::first ? 8 : 5;
        for (int k = 1; k <= ncodes; ++k) out << Atom_Lines::F(c(k), 9, 2);
        out << '\n';
        if (rk == Rigid_Kind::free) {
            Write_Plain_Further_Lines(job, out, i, true);
            continue;
        }
        out << Fmt_X(4);
        Write_Internal(out, {v[9], v[10], v[11]}, kind, deg > 0);
        if (rk == Rigid_Kind::first) {
            // The origin X0, Y0, Z0 takes the same three factors as x, y, z.
            for (int k = 12; k <= 14; ++k) out << Atom_Lines::F(v[std::size_t(k)] * factor[std::size_t(k - 12)], 9, 5);
            for (int k = 15; k <= 16; ++k) out << Atom_Lines::F(v[std::size_t(k)], 9, deg > 0 ? 3 : 5);
            // Only the first atom carries DEG and KIND; the reader hands them on to the rest of
            // the group.
            out << Atom_Lines::I(deg, 6) << Atom_Lines::I(kind, 6);
        }
        out << '\n' << Fmt_X(4);
        // Seven codes for a first atom and three for a further one, matching what the reader asks
        // for.
        for (int k = 9; k <= (rk == Rigid_Kind::first ? 15 : 11); ++k) out << Atom_Lines::F(c(k), 9, 2);
        out << '\n';
    }
}

}  // namespace Korvel
