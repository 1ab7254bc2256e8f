// The symmetry report of a phase: how its symmetry was given, the operators
// the refinement uses with their magnetic matrices or basis functions, and
// the centrosymmetry of its magnetic structure.
#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>

#include "math/fixed_format.hpp"
#include "control_file/phase/phase_group.hpp"
#include "math/fixed_text.hpp"
#include "setup/setup.hpp"
#include "state/job_state.hpp"
#include "state/kvc_places.hpp"
#include "state/messages.hpp"
#include "state/phase_flags.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/laue_point_group.hpp"
#include "symmetry/magnetic_report.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/symmetry_records.hpp"
#include "symmetry/tabulated_rotations.hpp"

namespace Korvel {

namespace {

namespace S = LTCX_Crystallographic_Symmetry;
using LTCX_Format::Fmt_A;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Text::Fixed_Text;

// Shared by the two branches that list operators from a built group and from the control file, so
// both keep the same columns.
constexpr std::string_view Column_Header =
    "  No.  IT   Symmetry symbol    Rotation part     Associated Translation";

// The moment form of a matrix code: in the hexagonal setting a hexagonal
// code takes the 6/mmm entry, in 19 columns; otherwise the m-3m entry, in 19
// columns (hexagonal setting) or its first 13. Empty when the code has none.
std::string Moment_Form(int code, bool hex, bool displacement = false) {
    // Rows 1 to 24 take codes 1 to 24 and rows 25 to 48 their negatives, so -1 gives row 25. With
    // hex set, 25 gives row 49 and -25 gives row 61, the negatives again lying one half-table
    // further on.
    const int a = std::abs(code);
    int row = 0;   // of Moment_Texts: 48 cubic, then 24 hexagonal
    if (hex && a > 24)
        row = 48 + (code > 0 ? code - 24 : a - 12);
    else if (a >= 1 && a <= 24)
        row = code > 0 ? code : 24 + a;
    // Code 0 leaves row at 0, and a code past the table gives a row above 72; both fail here and
    // yield "(?)" padded to the column width, so texts is not indexed for them. A code above 24
    // without hex is refused the same way.
    const bool known = (row >= 1 && row <= 48) || (row >= 49 && row <= 72 && hex && a > 24);
    const auto& texts = displacement ? S::Displacement_Texts : S::Moment_Texts;
    const std::string_view text = known ? texts[std::size_t(row - 1)] : std::string_view("(?)");
    return hex ? Fixed_Text(text, 19) : Fixed_Text(text, 13);
}

// Writes one head line per operator and, below it, either the basis vectors or the displacement
// and moment matrices. The per-operator tables are flat arrays with the operator as outermost
// index, and each read is checked against the table's size.
void Operator_Lines(const Job_State& job, int ph, std::ostream& out, bool hex) {
    const Phase_Entry& pe = job.phase.phase[std::size_t(ph - 1)];
    const Phase_Crystal_Entry& cr = job.crystal.phase[std::size_t(ph - 1)];
    const int jbt = std::abs(job.stfac.phase[std::size_t(ph - 1)].Jbt);
    const bool magnetic = jbt == 1 || jbt == 5 || jbt == 10 || jbt == 15;
    const bool basis = job.stfac.phase[std::size_t(ph - 1)].Isy == -2 && magnetic;
    // The size of MagMat is the number of basis-vector rows per operator, and a negative sign asks
    // for an imaginary row after each real one. Outside the basis description ireps is zero and
    // not used.
    const int ireps = basis ? pe.MagMat : 0;
    const int nbas = std::clamp(pe.N_Bas, 0, 12);
    // Nsym is cut to the number of stored operator codes, so a larger count cannot run past
    // Op_Index.
    const int nsym = std::min<int>(pe.Nsym, int(cr.Op_Index.size()));
    for (int l = 1; l <= nsym; ++l) {
        const int c = cr.Op_Index[std::size_t(l - 1)];
        const auto t = std::size_t(l - 1) < cr.Op_Trans.size() ? cr.Op_Trans[std::size_t(l - 1)]
                                                               : LTCX_Math::Vec3<float>{};
        // k <= 0 in the hexagonal setting is an m-3m code: no line of its own.
        const int k = hex ? (c > 0 ? c - 24 : std::abs(c) - 12) : (c > 0 ? c : 24 + std::abs(c));
        const int rows = hex ? 24 : 48;
        const std::string trans =
            " + {" + Fmt_F(t[0], 8, 4) + Fmt_F(t[1], 8, 4) + Fmt_F(t[2], 8, 4) + "}";
        // Must be tested before k, because code 0 in the cubic setting works out as row 24 and
        // would print that operator's symbol instead of the stored rotation.
        if (c == 0 && std::size_t(l - 1) < cr.Op_Rot.size()) {
            // A rotation the table lacks (a threefold along a): its own text.
            out << Fmt_I(l, 4) << ": (" << Fmt_I(c, 2) << ") " << Fmt_A("", 14) << " --> "
                << Fmt_A("(" + S::Get_SymSymbI(cr.Op_Rot[std::size_t(l - 1)], {}) + ")", 14) << trans << '\n';
        } else if (k >= 1 && k <= rows) {
            const auto row = std::size_t(k - 1);
            out << Fmt_I(l, 4) << ": (" << Fmt_I(k, 2) << ") "
                << Fmt_A(hex ? S::Element_Symbols_Hex[row] : S::Element_Symbols_Cub[row], 14) << " --> "
                << Fmt_A(hex ? S::Rotation_Texts_Hex[row] : S::Rotation_Texts_Cub[row], 14) << trans << '\n';
        } else if (k > rows || (!hex && k < 1)) {
            // A code beyond the table: said, never read past its end.
            out << Fmt_I(l, 4) << ": (" << Fmt_I(c, 2) << ") " << Fmt_A("(no operator)", 14) << trans << '\n';
        }
        if (basis) {
            for (int r = 1; r <= std::abs(ireps); ++r) {
                for (const bool imag : {false, true}) {
                    // The real row is written first; the imaginary one follows only for a negative
                    // MagMat.
                    if (imag && ireps >= 0) continue;
                    const auto& b = imag ? cr.Basis_Imag : cr.Basis_Real;
                    out << ' ' << (imag ? "  Basis Vectors (Imag) : " : "  Basis Vectors (Real) : ");
                    for (int j = 1; j <= nbas; ++j) {
                        // Seven or more vectors go on to a second line. The 26 blanks equal the
                        // leading blank plus the 25 characters of the label, so the vectors stay
                        // aligned; nbas stops at 12, which leaves one break at most.
                        if (j == 7) out << '\n' << std::string(26, ' ');
                        // The order is operator, then representation row, then basis function.
                        // With two rows and three functions, operator 2, row 1, function 3 is
                        // element (1 * 2 + 0) * 3 + 2 = 8.
                        const std::size_t at = (std::size_t(l - 1) * std::size_t(std::abs(ireps)) + std::size_t(r - 1)) *
                                                   std::size_t(nbas) + std::size_t(j - 1);
                        const auto v = at < b.size() ? b[at] : LTCX_Math::Vec3<float>{};
                        out << '(' << Fmt_F(v[0], 8, 4) << Fmt_F(v[1], 8, 4) << Fmt_F(v[2], 8, 4) << ") ";
                    }
                    out << '\n';
                }
            }
            // A phase described by basis functions has no matrix lines, so the rest of the loop is
            // left out for it.
            continue;
        }
        // A modulated phase's displacement matrices, then the magnetic ones.
        const int dm = jbt == 15 ? std::clamp(pe.DepMat, 0, 8) : 0;
        for (int i = 1; i <= dm; ++i) {
            // Displacement matrices are stored operator by operator: with two per operator, the
            // first one of operator 3 is element 4. An element beyond the table is listed with
            // code 0, hence "(?)", and phase 0.
            const std::size_t at = std::size_t(l - 1) * std::size_t(dm) + std::size_t(i - 1);
            const int code = at < cr.Dep_Index.size() ? cr.Dep_Index[at] : 0;
            const float phase = at < cr.Dep_Phase.size() ? cr.Dep_Phase[at] : 0.0f;
            out << "    " << "  (" << Fmt_I(i, 2) << "): " << Moment_Form(code, hex, true) << " DPhas: "
                << Fmt_F(phase, 12, 4) << '\n';
        }
        // |Jbt| 15 counts as magnetic too, so a modulated phase goes on from its displacement
        // matrices to its magnetic ones.
        if (!magnetic) continue;
        for (int i = 1; i <= std::clamp(pe.MagMat, 0, 8); ++i) {
            // The step between operators is the full MagMat although at most eight matrices are
            // listed: with ten per operator, operator 2 starts at element 10. A negative MagMat is
            // clamped to an empty loop, so it does not reach the unsigned cast.
            const std::size_t at = std::size_t(l - 1) * std::size_t(pe.MagMat) + std::size_t(i - 1);
            const int code = at < cr.Mag_Index.size() ? cr.Mag_Index[at] : 0;
            const float phase = at < cr.Mag_Phase.size() ? cr.Mag_Phase[at] : 0.0f;
            out << "    " << "  (" << Fmt_I(i, 2) << "): " << Moment_Form(code, hex) << " MPhas: " << Fmt_F(phase, 12, 4)
                << '\n';
        }
    }
}

}  // namespace

// Isy selects the source: 0 for a group built from the symbol, 2 for a Shubnikov group, and
// otherwise operators read from the file. The parts share the global S::Hex_Axes, which picks the
// operator table and the separators of the indicator line. A phase number outside 1 to NPHT writes
// nothing.
void WRITE_PHASE_SYMMETRY(Job_State& job, int ph, std::ostream& out) {
    if (ph < 1 || ph > NPHT) return;
    Phase_Entry& pe = job.phase.phase[std::size_t(ph - 1)];
    const Phase_Crystal_Entry& cr = job.crystal.phase[std::size_t(ph - 1)];
    const Stfac_Codes& sc = job.stfac.phase[std::size_t(ph - 1)];
    const int jbt = std::abs(sc.Jbt);
    const bool magnetic = jbt == 1 || jbt == 5 || jbt == 10 || jbt == 15;
    const bool basis = sc.Isy == -2 && magnetic;

    if (sc.Isy == 0) {
        const S::Space_Group_Type& g = cr.SpG;
        // For a built group Laue and Cen in the phase entry are overwritten from the group, with
        // Cen held to at least 1. The branch for operators from the file takes both as they stand.
        pe.Laue = S::Get_Laue_Num(Fixed_Text(g.Laue_Class, 5));
        pe.Cen = std::max(g.Centre_Code, 1);
        const std::string centre = Fixed_Text(g.Centre_Text, 25);
        out << "\n => Symmetry information on space group: " << Fixed_Text(pe.SpaceGroup_Symbol, 20) << '\n';
        // A group the symbol built has its operators whether or not a table
        // numbers it: a Hall symbol names settings no table holds (an origin
        // moved, a centred cell on tetragonal axes), and those run.
        if (g.IT_Number == 0 && (g.Multiplicity < 1 || g.SymOp.empty())) {
            WRITE_KVC_PLACE(job, Kvc_Item::Space_Group, ph);
            STOP_WARNING(job,
                         Fixed_Text(" Space Group Symbol " + std::string(LTCX_Text::Trimmed(pe.SpaceGroup_Symbol)) +
                                        " is illegal: reflections cannot be generated!",
                                    132),
                         true);
        }
        // Keep this call ahead of the lattice line, which reads the shared S::Inlat. The index is
        // clamped there to 0 to 8, so an odd value still selects one of the texts.
        Latsym_Of_Built_Group(g, pe.SpaceGroup_Symbol);
        out << " -> The multiplicity of the general position is:" << Fmt_I(g.Multiplicity, 4) << '\n'
            << " -> The space group is " << centre << '\n'
            << " -> Lattice type" << Fixed_Text(S::Lattice_Texts[std::size_t(std::clamp(S::Inlat, 0, 8))], 51) << '\n'
            << " -> Reduced set of symmetry operators:\n\n"
            << Column_Header << '\n';
        // Has to be set before the operators are listed, since it decides how their codes map to
        // table rows. The setting stays in force after the return.
        S::Hex_Axes = g.Is_Hexagonal;
        Operator_Lines(job, ph, out, S::Hex_Axes);
    } else if (sc.Isy == 2) {
        out << "\n => Symmetry operators read from file as a Shubnikov group\n\n";
        for (const std::string& t : pe.Magnetic_SG_Lines) out << "      " << LTCX_Text::Trimmed(t) << '\n';
        out << "      \n";
        // |Jbt| 10 has its complete magnetic group in MGp and prints that; any other phase of this
        // branch lists its reduced operators.
        if (jbt == 10)
            S::Write_Magnetic_Space_Group(cr.MGp, out, true);
        else
            Operator_Lines(job, ph, out, S::Hex_Axes);
    } else {
        out << "\n => Symmetry operators read from file\n\n"
            << "  => NUMSPG:" << Fmt_I(pe.Laue, 3) << " NMAGR:" << Fmt_I(pe.MagMat, 3) << "\n\n"
            << " -> The multiplicity of the general position is:" << Fmt_I(pe.Nsym, 4) << '\n'
            << " -> The structure is treated as" << Fmt_A(pe.Cen == 1 ? "non-centrosymmetric" : "centrosymmetric", 20)
            << "\n\n"
            << Column_Header << '\n';
        // Without a built group the setting follows from the Laue number alone: 8 to 12 use the
        // hexagonal table, while 7 and 13 use the cubic one.
        S::Hex_Axes = pe.Laue >= 8 && pe.Laue <= 12;
        Operator_Lines(job, ph, out, S::Hex_Axes);
    }

    if (basis && !(sc.Isy == 2 && jbt == 10)) {
        out << "\n => Real(0)-Imaginary(1) indicators of basis functions coefficients\n    ";
        // Held to 12 as in Operator_Lines, so the indicators cover the same functions as the
        // vectors listed above.
        const int nbas = std::clamp(pe.N_Bas, 0, 12);
        for (int j = 1; j <= nbas; ++j) {
            if (j == 10) out << '\n';
            out << "  C" << Fmt_I(j, 1) << ':' << Fmt_I(pe.Real_Imag_Ind[std::size_t(j - 1)], 1)
                << (S::Hex_Axes ? "  " : ",");
        }
        out << '\n';
    }
    // Only -1 and 1 produce a line; with any other value the report says nothing about the
    // magnetic centre.
    const int centre = job.setup.Magnetic_Centre[std::size_t(ph - 1)];
    if (centre == -1) out << "\n => The magnetic structure is non-centrosymmetric\n\n";
    if (centre == 1) out << "\n => The magnetic structure is centrosymmetric\n\n";
}

}  // namespace Korvel
