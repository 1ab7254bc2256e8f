// The magnetic block of a scene file: lattice, propagation vectors, the
// magnetic operators as SYMM/MSYM pairs, and per magnetic atom a MATOM line
// with one SKP line per Fourier component of its moment.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

#include "math/degrees.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/number_text.hpp"
#include "math/string_utilities.hpp"
#include "output/moment_helpers.hpp"
#include "output/moment_models.hpp"
#include "output/magnetic_block.hpp"
#include "output/pending_writers.hpp"
#include "output/scene_file.hpp"
#include "state/atom_tables.hpp"
#include "state/job_state.hpp"
#include "state/output_tables.hpp"
#include "state/phase_flags.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "symmetry/operator_text.hpp"
#include "math/ascii.hpp"

namespace Korvel {

using namespace Moment_Slot;

namespace {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Math_General::Cosd_sp;
using LTCX_Math_General::Sind_sp;
using LTCX_String_Utilities::U_Case;
using LTCX_Text::Fixed_Text;

std::string Trim(std::string_view s) { return std::string(LTCX_Text::Trimmed(s)); }

// GEN_KVW_MAGNETIC_BLOCK chooses one per call: Conical for |Jbt| 5 outside mode -10, else Basis
// for Isy -2, else General. The choice steers the K lines, the symmetry lines and the atom writer
// of Block.
enum class Variant { General, Basis, Conical };

// Leading blanks off, the first word and one blank kept, the other blanks
// removed: "SYMM  -x, y, -z+1/2" -> "SYMM -x,y,-z+1/2".
}  // namespace

std::string Pack_Line(std::string_view line) {
    const auto first = line.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    std::string_view s = line.substr(first);
    const auto blank = s.find(' ');
    std::string out(s.substr(0, blank == std::string_view::npos ? s.size() : blank + 1));
    if (blank != std::string_view::npos)
        for (char c : s.substr(blank + 1))
            if (c != ' ') out += c;
    return Trim(out);
}

namespace {

// F9.5 with a blank before it, widened where the value needs more (a MagPh
// of 1500) and with the digits that give back the float (a moment of
// 2.5E-6): the viewer reads the scene's numbers as words. Below a unit of
// the sixth decimal a component is the rounding of a zero (cos 90 in
// float), written as zero as the viewer writes it.
std::string F9(float v) {
    // The test takes the sign away as well: -4E-7 is written as 0.00000. A NaN fails the
    // comparison and goes on to Float_Field_Text.
    return std::fabs(v) < 0.5e-6f ? Fmt_F(0.0, 9, 5) : LTCX_String_Utilities::Float_Field_Text(v, 9, 5);
}
std::string Vec_Text(const Vec3f& v) { return F9(v[0]) + F9(v[1]) + F9(v[2]); }

}  // namespace

std::string K_Line(const LTCX_Math::Vec3<float>& k) {
    using LTCX_String_Utilities::Float_Field_Text;
    return "K  " + Float_Field_Text(k[0], 10, 5) + Float_Field_Text(k[1], 10, 5) + Float_Field_Text(k[2], 10, 5);
}

namespace {

void Identity_Pair(std::ostream& out) { out << "SYMM  x,y,z\nMSYM  u,v,w,0.0\n"; }

void Stored_Lines(const Phase_Entry& pe, std::ostream& out) {
    for (const std::string& line : pe.Magnetic_SG_Lines) out << Pack_Line(line) << '\n';
}

// The stored lines again with every SYMM operator inverted.
void Centric_Copies(const Phase_Entry& pe, std::ostream& out) {
    // Just the SYMM lines change; an MSYM line is repeated as stored, because a moment is an axial
    // vector and inversion leaves it as it is. The order of the lines is kept, so a SYMM line
    // keeps its MSYM partner.
    for (const std::string& line : pe.Magnetic_SG_Lines) {
        const auto first = line.find_first_not_of(' ');
        std::string l = first == std::string::npos ? std::string() : line.substr(first);
        if (U_Case(Fixed_Text(l, 4)) == "SYMM") {
            LTCX_Math::Mat3<int> R{};
            LTCX_Math::Vec3<float> t{};
            LTCX_Crystallographic_Symmetry::Read_Xsym(l, 5, R, t);
            // The rotation alone is negated and the translation stays: x,y,z+1/2 becomes
            // -x,-y,-z+1/2, the operator applied after an inversion at the origin.
            for (auto& row : R)
                for (int& e : row) e = -e;
            l = "SYMM " + LTCX_Crystallographic_Symmetry::Get_SymSymbI(R, t);
        }
        out << Pack_Line(l) << '\n';
    }
}

// `op` counts from 1, and one outside the table writes nothing, so no SYMM is left without its
// MSYM. `sign` is the time-reversal sign handed to SYMM_OP_UVW for the moment's transformation.
void Space_Group_Pair(const LTCX_Crystallographic_Symmetry::Space_Group_Type& g, int op, int sign, std::ostream& out) {
    if (op < 1 || op > int(g.SymOp.size())) return;
    const std::string symbol = op <= int(g.SymopSymb.size()) ? std::string(g.SymopSymb[std::size_t(op - 1)]) : "";
    std::string uvw;
    SYMM_OP_UVW(g.SymOp[std::size_t(op - 1)], sign, uvw, 40);
    out << "SYMM " << Fixed_Text(symbol, std::max<std::size_t>(50, symbol.size())) << '\n'
        << "MSYM " << Trim(uvw) << ",0.0\n";
}

void Symmetry_Lines(const Job_State& job, int n, int mode, Variant variant, std::ostream& out) {
    const auto& pe = job.phase.phase[std::size_t(n - 1)];
    const auto& cr = job.crystal.phase[std::size_t(n - 1)];
    const int isy = job.stfac.phase[std::size_t(n - 1)].Isy;
    const bool stored = !pe.Magnetic_SG_Lines.empty();
    if (variant == Variant::Conical) return Identity_Pair(out);
    if (mode != -10) {
        // Under Isy -2 Block::Basis writes the symmetry images as atoms of their own, so the
        // identity is enough here; stored operators would produce them again.
        if (!stored || isy == -2) return Identity_Pair(out);
        Stored_Lines(pe, out);
        if (pe.Cen == 2) Centric_Copies(pe, out);
        return;
    }
    // In mode -10 the first source that applies is used: the magnetic space group, the stored
    // lines, the space group with time-reversal signs, and last the identity.
    if (isy == 2) {
        const auto& m = cr.MGp;
        const int count = std::min<int>({m.Multip, int(m.SymopSymb.size()), int(m.MSymopSymb.size())});
        for (int k = 1; k <= count; ++k)
            out << "SYMM  " << Trim(m.SymopSymb[std::size_t(k - 1)]) << '\n'
                << "MSYM  " << Trim(m.MSymopSymb[std::size_t(k - 1)]) << ",0.0\n";
    } else if (stored && isy != -2) {
        Stored_Lines(pe, out);
        if (pe.Cen == 2) Centric_Copies(pe, out);
    } else if (pe.Time_Reversal[0] == 1) {
        const auto& g = cr.SpG;
        const int count = std::min(g.Num_Ops, 24);
        for (int k = 1; k <= count; ++k) Space_Group_Pair(g, k, pe.Time_Reversal[std::size_t(k - 1)], out);
        // Time_Reversal holds the centre's own sign right after those of the operators. With count
        // 4, operator 6 is the centred copy of operator 2, and its sign is element 4 times element
        // 1: -1 times 1 gives -1.
        if (g.Centre_Code == 2)
            for (int k = 1; k <= count; ++k)
                Space_Group_Pair(g, count + k, pe.Time_Reversal[std::size_t(count)] * pe.Time_Reversal[std::size_t(k - 1)],
                                 out);
    } else {
        Identity_Pair(out);
    }
}

}  // namespace

// "MFE3" -> "Fe  ": characters 2 and 3 of the magnetic form-factor name,
// in the four columns of the species of ATOM lines.
std::string Magnetic_Species(std::string_view typ) {
    // The name is brought to four characters first, so a short one can still be cut at 1 and 2. A
    // one-letter element leaves a digit in the second place, which becomes a blank: "MV3" gives
    // "V" and three blanks.
    std::string s = Fixed_Text(typ, 4).substr(1, 2);
    s[0] = LTCX_Ascii::Upper(s[0]);
    s[1] = LTCX_Ascii::Lower(s[1]);
    if (LTCX_Ascii::Is_Digit(s[1])) s[1] = ' ';
    return s + "  ";
}

// A comment with ENVELOP in it is not display text: from that word on it becomes `envelope`, which
// stays in force for later atoms until another such comment, and the text returned is empty. The
// word is sought in an upper-case copy, so its case does not matter.
std::string Atom_Texts::Display(std::string_view comment, bool poly) {
    const std::string a = Fixed_Text(comment, 80), ua = U_Case(a);
    if (const auto e = ua.find("ENVELOP"); e != std::string::npos) {
        envelope = a.substr(e);
        return {};
    }
    return Scene_Display_Text(comment, poly);
}

void Matom_Line(std::string_view label, std::string_view species, const Vec3f& x, const std::string& envelope,
                std::ostream& out) {
    out << "MATOM " << label << "  " << species << "  " << Vec_Text(x) << "  SCALE 1.0 GROUP "
        << Trim(envelope) << '\n';
}

// `i1` is the place of the propagation vector among the K lines of the block, from 1. `text` may
// be null, and then nothing follows the phase.
void Skp_Line(int i1, int i2, const Vec3f& R, const Vec3f& I, float phase, const std::string* text, std::ostream& out) {
    out << "SKP         " << Fmt_I(i1, 3) << Fmt_I(i2, 3) << Vec_Text(R) << "  " << Vec_Text(I) << "  " << F9(phase);
    if (text) out << "  " << Trim(*text);
    out << '\n';
}

namespace {

Vec3f Mat_Vec(const Mat3f& M, const Vec3f& v) {
    Vec3f r{};
    for (int i = 0; i < 3; ++i) r[i] = M[i][0] * v[0] + M[i][1] * v[1] + M[i][2] * v[2];
    return r;
}

// Holds what the three writers share for one phase. The phase's atoms are offset + 1 to offset +
// nat in the tables of the whole job. `job`, `M` and `out` are references, so a Block must not
// outlive them. The atoms go in table order because `texts` carries the envelope from one to the
// next.
struct Block {
    Job_State& job;
    int n, offset, mode;
    int nat;
    const Mat3f& M;
    Vec3f s;
    Atom_Texts texts;

    float P(int i, int q) const { return job.atoms.value[Atom_Tables::Index(i, q)]; }
    Vec3f X(int i) const { return {P(i, Atom_Slot::X), P(i, Atom_Slot::Y), P(i, Atom_Slot::Z)}; }
    // The three columns of a moment's part from `first` (Moment_Slot).
    Vec3f Part(int i, int first) const { return {P(i, first), P(i, first + 1), P(i, first + 2)}; }
    const std::string& Comment(int i) const { return job.atoms.Comment_Text[std::size_t(i - 1)]; }
    const std::string& Typ(int i) const { return job.atoms.Species[std::size_t(i - 1)]; }

    void General(bool poly) {
        const auto& code = job.stfac.phase[std::size_t(n - 1)];
        const auto& at = job.atoms;
        int counted = 0;
        for (int i = offset + 1; i <= offset + nat; ++i) {
            const std::size_t a = std::size_t(i - 1);
            if (mode == -10 && at.N_t[a] != 1 && at.N_t[a] != 3) continue;
            Vec3f R{}, I{};
            // Hel 2 is tested first and so overrides the Jbt cases. The spherical form is
            // recognised by Jbt -10 in mode -10 and by Jbt -1 in the other modes.
            if (code.Hel == 2) {
                Helix_Moment({P(i, Helix_Mr), P(i, Helix_Mi), P(i, Helix_Chi), P(i, Helix_Phi), P(i, Helix_Theta)},
                             M, s, R, I);
            } else if ((mode == -10 && code.Jbt == -10) || (mode != -10 && code.Jbt == -1)) {
                SPHER_TO_CRYST(P(i, Real + Modulus), P(i, Real + Phi), P(i, Real + Theta), M, s, R);
                SPHER_TO_CRYST(P(i, Imaginary + Modulus), P(i, Imaginary + Phi), P(i, Imaginary + Theta), M, s, I);
            } else if (mode == -10 && code.Jbt == -6) {
                // The moments of the mode phase as the last listing left them;
                // an atom beyond the table keeps its stored components.
                const int c = ++counted;
                if (c <= job.output.MAG_MOMENT_COUNT[std::size_t(n - 1)]) {
                    const auto& m = job.output.MAG_MOMENT_LIST[std::size_t(n - 1)][std::size_t(c - 1)];
                    R = {m[0], m[1], m[2]};
                } else {
                    R = Part(i, Real);
                }
            } else {
                R = Part(i, Real);
                I = Part(i, Imaginary);
            }
            // Must run before Matom_Line, since it may set the envelope that line prints; it runs
            // for a shared site too, whose SKP line still carries the text.
            const std::string display = texts.Display(Comment(i), poly);
            // A second component on a site already written adds an SKP line only.
            bool shared = false;
            // The three differences are summed in cell fractions: x of 0.2500 and 0.2503 with
            // equal y and z give 0.0003, one site. The search stops at the first match.
            for (int j = offset + 1; j < i && !shared; ++j)
                shared = std::fabs(P(j, Atom_Slot::X) - P(i, Atom_Slot::X)) + std::fabs(P(j, Atom_Slot::Y) - P(i, Atom_Slot::Y)) +
                             std::fabs(P(j, Atom_Slot::Z) - P(i, Atom_Slot::Z)) <
                         0.001f;
            if (!shared) Matom_Line(Fixed_Text(at.Label[a], 6), Magnetic_Species(Typ(i)), X(i), texts.envelope, out);
            // A vector number of 0 becomes 1 and -2 becomes 2, as the K lines count from 1.
            Skp_Line(std::max(1, std::abs(at.Vek[a])), at.Mag[a], R, I, P(i, Atom_Slot::MagPh), &display, out);
        }
    }

    void Basis(bool poly) {
        const auto& pe = job.phase.phase[std::size_t(n - 1)];
        const auto& cr = job.crystal.phase[std::size_t(n - 1)];
        const auto& at = job.atoms;
        const int nsym = std::min<int>(pe.Nsym, int(cr.SpG.SymOp.size()));
        for (int i = offset + 1; i <= offset + nat; ++i) {
            const std::size_t a = std::size_t(i - 1);
            if (at.N_t[a] == 0 || at.N_t[a] == 2) continue;
            const std::string display = texts.Display(Comment(i), poly);
            std::string label = Trim(at.Label[a]);
            for (int j = 1; j <= nsym; ++j) {
                const auto& op = cr.SpG.SymOp[std::size_t(j - 1)];
                Vec3f x{};
                // The image is R x + t and is not moved back into the cell: -x,y+1/2,z takes (0.1,
                // 0.2, 0.3) to (-0.1, 0.7, 0.3).
                for (int r = 0; r < 3; ++r) {
                    x[r] = op.Translation[r];
                    for (int c = 0; c < 3; ++c) x[r] += float(op.Rotation[r][c]) * X(i)[c];
                }
                Vec3f R{}, I{};
                Basis_Moment(job, n, i, j, R, I);
                std::string lj = label + "_" + std::to_string(j);
                // A label with a blank inside would read as two words on the MATOM line; "Fe 1"
                // and operator 2 give "Fe1_2".
                lj.erase(std::remove(lj.begin(), lj.end(), ' '), lj.end());
                Matom_Line(Fixed_Text(lj, std::max<std::size_t>(15, lj.size())), Magnetic_Species(Typ(i)), x, texts.envelope, out);
                Skp_Line(std::max(1, std::abs(at.Vek[a])), 1, R, I, P(i, Atom_Slot::MagPh), &display, out);
            }
        }
    }

    void Conical(bool poly, int irf) {
        const auto& cr = job.crystal.phase[std::size_t(n - 1)];
        const auto& at = job.atoms;
        const LTCX_Math::Vec3<float> k = cr.Kvec.empty() ? LTCX_Math::Vec3<float>{} : cr.Kvec[0];
        Vec3f A{}, B{}, C{};
        for (int i = offset + 1; i <= offset + nat; ++i) {
            const std::size_t a = std::size_t(i - 1);
            // The cone axis is read from the first atom of the phase and serves the others, so A,
            // B and C are set once; the axis angles stored with later atoms are not used.
            if (i == offset + 1) {
                const float phi = P(i, Axis_Phi), theta = P(i, Axis_Theta);
                // C points along the axis, A and B across it, with components scaled by the cell
                // lengths. For phi and theta 0, A is (s[0], 0, 0), B is (0, s[1], 0) and C is (0,
                // 0, s[2]).
                A = {s[0] * Cosd_sp(phi) * Cosd_sp(theta), s[1] * Sind_sp(phi) * Cosd_sp(theta), -s[2] * Sind_sp(theta)};
                B = {-s[0] * Sind_sp(phi), s[1] * Cosd_sp(phi), 0.0f};
                C = {s[0] * Cosd_sp(phi) * Sind_sp(theta), s[1] * Sind_sp(phi) * Sind_sp(theta), s[2] * Cosd_sp(theta)};
            }
            const float m = P(i, Atom_Slot::Moment), psi = P(i, Cone_Angle);
            Vec3f vR{}, vI{}, vF{};
            for (int c = 0; c < 3; ++c) {
                // The moment splits into a part turning in the plane of A and B and a fixed part
                // along C: m = 2 and psi = 30 give 1 and 1.732.
                vR[c] = m * Sind_sp(psi) * A[c];
                vI[c] = m * Sind_sp(psi) * B[c];
                vF[c] = m * Cosd_sp(psi) * C[c];
            }
            const Vec3f R = Mat_Vec(M, vR), I = Mat_Vec(M, vI), F = Mat_Vec(M, vF);
            const float p = k[0] * P(i, Atom_Slot::X) + k[1] * P(i, Atom_Slot::Y) + k[2] * P(i, Atom_Slot::Z) +
                            P(i, Spiral_Phase) + P(i, Atom_Slot::MagPh);
            const std::string display = texts.Display(Comment(i), poly);
            Matom_Line(Fixed_Text(at.Label[a], 6), Magnetic_Species(Typ(i)), X(i), texts.envelope, out);
            if (irf == 0) {
                Skp_Line(1, 1, F, {}, 0.0f, &display, out);
                Skp_Line(2, 1, R, I, p, nullptr, out);
            } else {
                Skp_Line(1, 1, R, I, p, &display, out);
            }
        }
    }

    std::ostream& out;
};

}  // namespace

void GEN_KVW_MAGNETIC_BLOCK(Job_State& job, int n, int offset, std::ostream& out, int mode) {
    if (n < 1 || n > NPHT) return;
    const auto& pe = job.phase.phase[std::size_t(n - 1)];
    const auto& cr = job.crystal.phase[std::size_t(n - 1)];
    const auto& code = job.stfac.phase[std::size_t(n - 1)];
    const int jbt = code.Jbt, ajbt = std::abs(jbt);
    const Variant variant = (ajbt == 5 && mode != -10) ? Variant::Conical
                            : code.Isy == -2           ? Variant::Basis
                                                       : Variant::General;
    const int irf = job.phase.In_Pattern(n, 1).Irf;
    const char lattice = pe.SpaceGroup_Symbol.empty() ? ' ' : pe.SpaceGroup_Symbol[0];
    const bool magnetic_cell = (ajbt == 10 && code.Isy == 2) || jbt == -6 || ajbt == 7;

    out << " \n{\n";
    if (variant != Variant::Conical && magnetic_cell) out << "LATTICE  P\n";
    else out << "LATTICE " << lattice << '\n';

    const LTCX_Math::Vec3<float> zero{};
    if (variant == Variant::Conical) {
        if (irf == 0) out << K_Line(zero) << '\n';
        out << K_Line(cr.Kvec.empty() ? zero : cr.Kvec[0]) << '\n';
    } else {
        // Nvk is held to the vectors stored. With Nvk_Sign "Y" just the first half is written, 4
        // giving 2; a result of 0 still yields one zero vector, so vector number 1 on the SKP
        // lines has its K line.
        int nk = std::min<int>(pe.Nvk, int(cr.Kvec.size()));
        if (pe.Nvk_Sign == "Y") nk /= 2;
        if (nk <= 0) out << K_Line(zero) << '\n';
        for (int q = 1; q <= nk; ++q) out << K_Line(cr.Kvec[std::size_t(q - 1)]) << '\n';
    }

    Symmetry_Lines(job, n, mode, variant, out);

    const Vec3f s{cr.Cell.lengths[0], cr.Cell.lengths[1], cr.Cell.lengths[2]};
    // Keeps offset + nat within NATS, the most atoms the tables take. std::clamp needs an upper
    // bound not below 0, so the offset may be at most NATS.
    const int nat = std::clamp(pe.Nat, 0, NATS - std::max(offset, 0));
    Block b{job, n, offset, mode, nat, cr.Cell.Orth_Cr_cel, s, {}, out};
    // POLY ends the display text in appended blocks and, for basis
    // functions, in the crystal-and-magnetic file too.
    const bool appended = mode != -1 && mode != -10;
    switch (variant) {
        case Variant::Conical: b.Conical(appended, irf); break;
        case Variant::Basis: b.Basis(mode != -1); break;
        case Variant::General: b.General(appended); break;
    }
    out << "}\n";
}

}  // namespace Korvel
