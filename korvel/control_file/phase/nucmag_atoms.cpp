// Nuclear-and-magnetic atoms (Jbt 10, -10 and the atoms of -6): the atom
// line, then by N_type the moment line, the betas, or a form-factor model
// (multipole and orbital models with their exponents and local frame, or
// SASH), each values line followed by its codes.
#include <cmath>
#include <string>

#include "control_file/kvc_frame.hpp"
#include "control_file/phase/atom_lines.hpp"
#include "control_file/phase/phase_sections.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "state/atom_tables.hpp"
#include "state/formf_tables.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/phase_flags.hpp"
#include "state/stfac_kernel_codes.hpp"

namespace Korvel {

using namespace LTCX_Format;
using LTCX_String_Utilities::FindFMT_State;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

namespace {

// -3 and -5 carry the lines of 1 and 4: what is read is written back.
bool Has_Moment(int n_type) { return n_type == 1 || n_type == 3 || n_type == -3; }
// N_type 5 has betas as well, but they follow its model lines, so reader and writer handle them
// separately and it must stay out of this test. -3 gets the moment lines without betas.
bool Has_Leading_Betas(int n_type) { return n_type == 2 || n_type == 3; }
// -5 gets the model lines but no betas after them, since the tests for those betas ask for exactly
// 5.
bool Has_Model(int n_type) { return n_type == 4 || n_type == 5 || n_type == -5; }

bool Is_Multipole(const std::string& typ) {
    return typ == "MULT" || typ == "DIPO" || typ == "QUAD" || typ == "HXAP" || typ == "DISP";
}
// The number of seven-value groups must agree with the rows Write_Model lists for the type. MULT
// has 4 * 7 + 4 = 32 values, so 5 groups; HXAP has 15, so 3; the other types, SASH included, take
// 2.
int Model_Groups(const std::string& typ) { return typ == "MULT" ? 5 : typ == "HXAP" ? 3 : 2; }

// The exponent line and the frame line (angle and axis, or two integers and
// four atom labels kept as text).
bool Read_Multipole_Lines(Job_State& job, Kvc_Lines& in, int i) {
    Formf_Tables& f = job.formf;
    Multipole_Model_Record r;
    auto& e = r.Radial;
    // Six integers are asked for whatever the type; Model_Refusal then looks only at those its
    // type uses.
    if (!in.Items("iiiiii", e[0], e[1], e[2], e[3], e[4], e[5])) return false;
    std::string line, format, error;
    // The line is kept in `line` so that, when it does not parse as four reals, the same text can
    // be given back and tried as the atom form.
    const bool angle_axis = in.Data("ffff", line, format) &&
                            Read_Formatted(line, format, error, r.Angle, r.Axis[0], r.Axis[1], r.Axis[2]);
    if (angle_axis && !in.In_Range(r.Angle, r.Axis[0], r.Axis[1], r.Axis[2])) return false;
    if (!angle_axis) {
        // Code -1 is not treated as a mismatch of layout: it stays set and ends the reading, while
        // other codes are cleared for the second attempt.
        if (FindFMT_State.code == -1) return false;
        // Not four reals: the frame is given by atoms; read the same line again.
        FindFMT_State.code = 0;
        FindFMT_State.report_count = 0;
        in.Give_Back(line);
        int ia = 0, ip = 0;
        std::string a1, a2, a3, a4;
        // The integers and labels parsed here only prove that the line has the atom layout. What
        // is kept is the text itself, up to 80 characters, which Write_Model prints back.
        if (!in.Items("ii6666", ia, ip, a1, a2, a3, a4)) return false;
        r.Axes_From_Atoms = true;
        r.Frame = std::string(Trimmed(line.substr(0, 80)));
        // The failed attempt may have filled some of these four numbers before it stopped, so they
        // are reset; the zero axis then becomes z below.
        r.Angle = 0.0f;
        r.Axis = {};
    }
    // An axis of zero length gives no direction to rotate about, so (0, 0, 1) stands in for it.
    if (std::abs(r.Axis[0]) + std::abs(r.Axis[1]) + std::abs(r.Axis[2]) <= 1.0e-7f) r.Axis = {0.0f, 0.0f, 1.0f};
    // N_Multipole is the zero-based index of the next free record before the increment and the
    // one-based number of this record after it. The first model goes to index 0 and its atom gets
    // Spc 1, replacing what the atom line gave. The caller has checked that there is room.
    f.Multipole[std::size_t(f.N_Multipole)] = r;
    ++f.N_Multipole;
    job.atoms.Spc[std::size_t(i - 1)] = f.N_Multipole;
    return true;
}

// The radial functions of the density models are normalised with exact
// factorials: quantum numbers beyond them, a model without a routine and a
// non-positive exponent are refused here, before the first cycle. So is a
// Slater power too low for the orders it is transformed at: the library's
// integral of r^(N+2) exp(-r) j_L gives 0 for L > N + 1, not the transform.
std::string Model_Refusal(const Job_State& job, int i) {
    // Returns the message of the first refusal, or an empty text when the atom is accepted. It
    // needs the values, the codes and the exponent record, so it can run only after all of these
    // are read.
    const Atom_Tables& at = job.atoms;
    const std::string typ(Trimmed(at.Species[std::size_t(i - 1)]));
    const std::string who = " => Atom " + std::string(Trimmed(at.Label[std::size_t(i - 1)])) + " (" + typ + "): ";
    // OCTU is not in Is_Multipole, so it has to be caught before that test lets it through.
    if (typ == "OCTU") return who + "no form-factor model is available for OCTU";
    if (!Is_Multipole(typ)) return {};
    const int spc = at.Spc[std::size_t(i - 1)];
    if (spc < 1 || spc > job.formf.N_Multipole) return {};
    const auto& r = job.formf.Multipole[std::size_t(spc - 1)].Radial;
    const auto value = [&](int k) { return at.value[Atom_Tables::Index(i, k)]; };
    const auto coded = [&](int k) { return at.code[Atom_Tables::Index(i, k)] != 0.0f; };
    const auto too_low = [&](const std::string& name, int n, int least, int order) {
        return who + "Slater power " + name + " below " + std::to_string(least) + " for the order-" +
               std::to_string(order) + " radial integral: " + std::to_string(n);
    };
    const auto radial = [&](int n, int l, bool slater, int slot) -> std::string {
        if (slater && (n < 0 || n > 5)) return who + "Slater power n outside 0..5: " + std::to_string(n);
        // The shell must exceed the order, and n + l must not pass 12: for l = 2 the accepted
        // range is 3 to 10, as the message prints it.
        if (!slater && (n <= l || n + l > 12))
            return who + "hydrogen-like n outside " + std::to_string(l + 1) + ".." + std::to_string(12 - l) + ": " +
                   std::to_string(n);
        // Written as a negated comparison so that a NaN exponent is refused too.
        if (!(value(slot) > 0.0f)) return who + "exponent (Zeff) smaller or equal zero in parameter " + std::to_string(slot);
        return {};
    };
    if (typ == "MULT") {
        for (int k = 0; k < 6; ++k)
            if (r[std::size_t(k)] < 0 || r[std::size_t(k)] > 10)
                return who + "power of a Slater function outside 0..10: " + std::to_string(r[std::size_t(k)]);
        // The term of order l (power r[l + 1]) is transformed at L = l, its
        // exponent derivative at power + 1. A term is computed while its
        // exponent is positive or refined, and matters while a population
        // of it is non-zero or refined.
        constexpr int zed[5] = {0, 26, 32, 40, 50}, first[5] = {0, 23, 27, 33, 41};
        // Order 1 needs a power of at least 0, which the range check above already ensures, so the
        // loop starts at 2. The two tables hold parameter slots: for l = 4 the exponent is slot 50
        // and the nine populations are slots 41 to 49.
        for (int l = 2; l <= 4; ++l) {
            const int n = r[std::size_t(l + 1)];
            // The integral needs l <= n + 1, hence n >= l - 1. With l = 4 and power 2 the term
            // would vanish, so it is refused if it is in use.
            if (n >= l - 1 || !(value(zed[l]) > 0.0f || coded(zed[l]))) continue;
            for (int k = first[l]; k < first[l] + 2 * l + 1; ++k)
                if (value(k) != 0.0f || coded(k)) return too_low("n" + std::to_string(l), n, l - 1, l);
        }
        return {};
    }
    if (typ == "DISP") {
        // For DISP the sign of the third integer selects Slater functions for both shells; the
        // other orbital types carry that choice in the sign of their second integer.
        const bool slater = r[2] < 0;
        // Slots 27 and 28 are Zeff(p) and Zeff(s), the second and third values of the second DISP
        // row.
        std::string e = radial(std::abs(r[0]), 1, slater, 27);
        if (e.empty()) e = radial(std::abs(r[1]), slater ? 0 : 1, slater, 28);   // the s-p overlap needs ns >= 2
        // The p density r^(2 np) is transformed up to L = 2.
        if (e.empty() && slater && r[0] == 0) e = too_low("np", 0, 1, 2);
        return e;
    }
    const int l = typ == "DIPO" ? 1 : typ == "QUAD" ? 2 : 3, v = r[1];
    // The exponent is not checked on this path, so a zero Zeff is accepted with a tabulated
    // function.
    if (v >= 0 && v <= l) return {};   // the tabulated radial function
    // Zeff follows the occupation and the 2l + 1 amplitudes with their phases, the first amplitude
    // having no phase: slot 25 for DIPO, 29 for QUAD, 33 for HXAP.
    std::string e = radial(v < 0 ? -v : v, l, v < 0, 19 + 2 * (2 * l + 1));
    // The Slater density r^(2n) is transformed up to L = 2l.
    if (e.empty() && v < 0 && -v < l) e = too_low("n", -v, l, 2 * l);
    return e;
}

// One row of the model's values, with the header printed above it and the marker passed on for its
// values line.
struct Model_Lines {
    const char* comment;   // before the values line, or null
    int count;             // values the line holds
    const char* marker;
};

void Write_Model(Job_State& job, std::ostream& out, int i) {
    Atom_Tables& at = job.atoms;
    const std::string& typ = at.Species[std::size_t(i - 1)];
    std::vector<Model_Lines> lines;
    const char* exp_comment = "! Exponent(n) & Radial Model :";
    int exponents = 2;
    if (typ == "MULT") {
        lines = {{"!   A(00+)   Zed(s1)    B(00+)   Zed(s2)    A(11-)    A(10+)    A(11+)   ", 7, " <-Multipole"},
                 {"!   Zed(1)    A(22-)    A(21-)    A(20+)    A(21+)    A(22+)    Zed(2)  ", 7, ""},
                 {"!   A(33-)    A(32-)    A(31-)    A(30+)    A(31+)    A(32+)    A(33+) ", 7, ""},
                 {"!   Zed(3)    A(44-)    A(43-)    A(42-)    A(41-)    A(40+)    A(41+) ", 7, ""},
                 {"!   A(42+)    A(43+)    A(44+)    Zed(4)", 4, ""}};
        exp_comment = "! Exponents of Slater Functions (ns1,ns2,n1,n2,n3,n4):";
        exponents = 6;
    } else if (typ == "DIPO") {
        lines = {{"!     Occ     A(11+)    A(11-)  Phi(11-)    A(10+)  Phi(10+)      Zeff", 7, " <- p-orbital"},
                 {nullptr, 7, ""}};
    } else if (typ == "QUAD") {
        lines = {{"!      Occ    A(22+)    A(22-)  Phi(22-)    A(21+)  Phi(21+)    A(21-)", 7, " <- d-orbital"},
                 {"! Phi(21-)    A(20+)  Phi(20+)      Zeff", 4, ""}};
    } else if (typ == "HXAP") {
        lines = {{"!      Occ    A(33+)    A(33-)  Phi(33-)    A(32+)  Phi(32+)    A(32-)", 7, " <- f-orbital"},
                 {"! Phi(32-)    A(31+)  Phi(31+)    A(31-)  Phi(31-)    A(30+)  Phi(30+)", 7, ""},
                 {"!     Zeff", 1, ""}};
    } else if (typ == "DISP") {
        lines = {{"!     Occ     A(11+)    A(11-)  Phi(11-)    A(10+)  Phi(10+)    A(00+) ", 7, " <- sp-hybrid orbital"},
                 {"! Phi(00+)   Zeff(p)   Zeff(s)", 3, ""}};
        exp_comment = "! Exponents(np, ns) & Radial Model :";
        exponents = 3;
    } else {
        // Types without named columns, SASH among them, write fourteen values with no header.
        lines = {{nullptr, 7, " <-FormFactor"}, {nullptr, 7, ""}};
    }
    for (std::size_t g = 0; g < lines.size(); ++g) {
        if (lines[g].comment) out << lines[g].comment << '\n';
        // Each row starts seven slots after the one before, from slot 19: row 2 of MULT starts at
        // 33, its A(33-). A short row may therefore only come last.
        Atom_Lines::Write_Group(out, at, i, 19 + 7 * int(g), lines[g].count, 7, 10, 5, "", lines[g].marker);
    }
    if (typ == "SASH") {
        Atom_Lines::Write_Sash_Lines(job, out);
        return;
    }
    if (!Is_Multipole(typ)) return;
    Formf_Tables& f = job.formf;
    if (f.N_Multipole >= N_MULTIPOLE) return;
    // The record is found by the running counter, not by the atom's Spc. The counter must start
    // from 0 and the atoms must be written in the order they were read, or an atom gets another's
    // exponents and frame.
    const Multipole_Model_Record& r = f.Multipole[std::size_t(f.N_Multipole)];
    ++f.N_Multipole;
    // Widens the line so that no non-zero integer is dropped: a DIPO record whose fourth integer
    // is set writes four instead of two.
    for (int k = exponents; k < 6; ++k)
        if (r.Radial[std::size_t(k)] != 0) exponents = k + 1;
    out << exp_comment << '\n';
    for (int k = 0; k < exponents; ++k) out << Atom_Lines::I(r.Radial[std::size_t(k)], 3);
    out << '\n';
    if (r.Axes_From_Atoms) {
        out << "! Ia  Ip   Atom1   Atom2   Atom3   Atom4  <-- Info to calculate local Cartesian frame\n"
            << Trimmed(r.Frame) << '\n';
    } else {
        out << "! Angle and axis of rotation matrix to local orthogonal frame\n"
            << Atom_Lines::F(r.Angle, 8, 4) << Fmt_X(2) << Atom_Lines::F(r.Axis[0], 8, 4) << Atom_Lines::F(r.Axis[1], 8, 4)
            << Atom_Lines::F(r.Axis[2], 8, 4) << '\n';
    }
}

}  // namespace

void READ_KVC_NUCMAG_ATOMS(Job_State& job, Kvc_Lines& in, int p, int first) {
    const Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    Atom_Tables& at = job.atoms;
    for (int n = 1; n <= ph.Nat; ++n) {
        const int i = first + n;
        // Atom numbers count from 1 over all phases, so the room is checked before any table is
        // indexed with i - 1.
        if (!Atom_Lines::Room(in, i, p)) return;
        auto v = [&](int k) -> float& { return Atom_Lines::V(at, i, k); };
        auto c = [&](int k) -> float& { return Atom_Lines::C(at, i, k); };
        // A reference into the table: reading the first line sets N_t through it, and the tests
        // below then see the new value.
        int& n_type = at.N_t[std::size_t(i - 1)];
        if (!Atom_Lines::Read_First_Line(in, at, i, "64iifffffii", at.Mag[std::size_t(i - 1)], at.Vek[std::size_t(i - 1)],
                                         v(1), v(2), v(3), v(4), v(5), n_type, at.Spc[std::size_t(i - 1)]))
            return;
        if (!Atom_Lines::Fractional_Coordinates(in, at, i, ph.Layer_Axis)) return;
        // Without propagation vectors a vector number has no meaning, so it is cleared before
        // Check_Vector sees it.
        if (ph.Nvk == 0) at.Vek[std::size_t(i - 1)] = 0;
        if (!Atom_Lines::Check_Vector(in, job, p, i, at.Vek[std::size_t(i - 1)], "Vek", true)) return;
        // The records of the models have a fixed room in the job.
        if (Has_Model(n_type) && Is_Multipole(at.Species[std::size_t(i - 1)]) && job.formf.N_Multipole >= N_MULTIPOLE) {
            in.Fail({" Too many multipole form-factor atoms: at most " + Fmt_I(N_MULTIPOLE, 2) +
                     " in all phases. Phase: " + Fmt_I(p, 3)});
            return;
        }
        Atom_Lines::Position_Warnings(job, i, true, Atom_Lines::Coordinate);
        if (!in.Items("fffff", c(1), c(2), c(3), c(4), c(5))) return;
        // Parameter slots are fixed whatever the N_type: 1 to 5 for the atom line, 6 to 12 for the
        // moment, 13 to 18 for the betas, and 19 onwards for the model.
        if (Has_Moment(n_type)) {
            if (!in.Items("fffffff", v(6), v(7), v(8), v(9), v(10), v(11), v(12))) return;
            if (!in.Items("fffffff", c(6), c(7), c(8), c(9), c(10), c(11), c(12))) return;
        }
        if (Has_Leading_Betas(n_type) && !Atom_Lines::Read_Beta_Lines(job, in, i)) return;
        if (Has_Model(n_type)) {
            const std::string& typ = at.Species[std::size_t(i - 1)];
            if (!Atom_Lines::Read_Form_Factor_Groups(in, at, i, Model_Groups(typ))) return;
            if (Is_Multipole(typ) && !Read_Multipole_Lines(job, in, i)) return;
            if (typ == "SASH" && !Atom_Lines::Read_Sash_Lines(job, in, p, i)) return;
            if (const std::string why = Model_Refusal(job, i); !why.empty()) {
                in.Fail({why});
                return;
            }
            if (n_type == 5 && !Atom_Lines::Read_Beta_Lines(job, in, i)) return;
        }
        Atom_Lines::Mark_Moment_Vector(job, p, i);
    }
}

void WRITE_KVC_NUCMAG_ATOMS(Job_State& job, std::ostream& out, int p, int first) {
    const Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    const Stfac_Codes& sc = job.stfac.phase[std::size_t(p - 1)];
    Atom_Tables& at = job.atoms;
    out << "!Atom   Typ    Mag Vek      X         Y    "
        << "     Z       Biso      Occ    N_type  Spc/Fftype /Line below:Codes\n";
    // These branches choose only the column titles of slots 6 to 12. Negative Jbt other than -6 is
    // tested first, so Isy -2 counts only for the remaining phases.
    if (sc.Jbt < 0 && sc.Jbt != -6 && sc.Hel == 2)
        out << "!       Mr       Mi        Chi        Phi   " << "   Theta   unused      MagPh  / Line below:Codes\n";
    else if (sc.Jbt < 0 && sc.Jbt != -6)
        out << "!       Rm      Rphi   Rtheta        Im   " << "    Rphi     Rtheta      MagPh  / Line below:Codes\n";
    else if (sc.Isy == -2)
        out << "!       C1       C2        C3        C4   " << "     C5        C6      MagPh  / Line below:Codes\n";
    else
        out << "!       Rx       Ry        Rz        Ix   " << "     Iy        Iz      MagPh  / Line below:Codes\n";
    out << "!      beta11   beta22   beta33   beta12" << "   beta13   beta23  / Line below:Codes\n";
    const std::array<float, 5> factor = Atom_Lines::Coordinate_Factors(job, p);
    for (int n = 1; n <= ph.Nat; ++n) {
        const int i = first + n;
        const int n_type = at.N_t[std::size_t(i - 1)];
        Atom_Lines::Write_Magnetic_Atom_Lines(out, at, i, factor, at.Spc[std::size_t(i - 1)]);
        // The blocks must come in the order the reader takes them: moment, leading betas, model,
        // then the betas of type 5.
        if (Has_Moment(n_type)) Atom_Lines::Write_Group(out, at, i, 6, 7, 7, 10, 5, "  ", " <-MagPar");
        if (Has_Leading_Betas(n_type)) Atom_Lines::Write_Group(out, at, i, 13, 6, 6, 10, 5, "  ", " <-Betas");
        if (Has_Model(n_type)) {
            Write_Model(job, out, i);
            if (n_type == 5) {
                out << "! Anisotropic displacement parameters (bet11, bet22, bet33, bet12, bet13, bet23)\n";
                Atom_Lines::Write_Group(out, at, i, 13, 6, 6, 10, 5, "", " <-Betas");
            }
        }
    }
}

}  // namespace Korvel
