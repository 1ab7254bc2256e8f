// Per-atom scattering data for the one-reflection routines, and their reports.
#include "structure_factors/scatterer_tables.hpp"

#include <cmath>

#include "math/fixed_format.hpp"
#include "math/string_utilities.hpp"
#include "structure_factors/table_guard.hpp"

namespace LTCX_Structure_Factors {

namespace ET = LTCX_Element_Tables;
using LTCX_Error::Set_Error;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_String_Utilities::L_Case;
using LTCX_String_Utilities::U_Case;
using LTCX_Text::Fixed_Text;

// ---- radiation -------------------------------------------------------------

Radiation_Kind Radiation_Of(std::optional<std::string_view> radiation) {
    // A missing radiation counts as X-rays, but a text that is present and blank does not: it
    // matches no code and ends as Unknown.
    if (!radiation) return Radiation_Kind::Xrays;
    std::string_view t = *radiation;
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    // After the leading blanks, the first three characters decide, in either case: " neutrons"
    // gives NEU and so Neutrons, while "X-rays" gives X-R and is Unknown.
    const std::string code = U_Case(Fixed_Text(t, 3));
    if (code == "XRA") return Radiation_Kind::Xrays;
    if (code == "ELE") return Radiation_Kind::Electrons;
    if (code == "NUC" || code == "NEU") return Radiation_Kind::Neutrons;
    return Radiation_Kind::Unknown;
}

std::string_view Radiation_Code(Radiation_Kind kind) {
    switch (kind) {
        case Radiation_Kind::Xrays: return "XRA";
        case Radiation_Kind::Electrons: return "ELE";
        case Radiation_Kind::Neutrons: return "NUC";
        default: return "???";
    }
}

// ---- reports ---------------------------------------------------------------

namespace Detail {

int Xray_Row_Of(const Atom_Type& atom) { return ET::Find_Xray_Form_Row(atom.Scatt_Symbol); }

void Unknown_Radiation(std::optional<std::string_view> radiation) {
    Set_Error(ERR_StrFac, ERR_StrFac_Mess,
              "Unknown radiation \"" + std::string(radiation.value_or("")) + "\": XRA, ELE, NUC or NEU expected");
}

bool Is_Ion_Key(std::string_view key) { return key.find_first_of("+-") != std::string_view::npos; }

// The underlines of 78 and 51 signs have the lengths of the two titles, so a changed title needs a
// changed count.
void Write_Xray_Header(std::ostream& out, bool electrons) {
    out << '\n';
    if (electrons) {
        out << "  INFORMATION FROM TABULATED X-RAY SCATTERING FACTORS (For Electron Diffraction)\n";
        out << "  " << std::string(78, '=') << '\n';
    } else {
        out << "  INFORMATION FROM TABULATED X-RAY SCATTERING FACTORS\n";
        out << "  " << std::string(51, '=') << '\n';
    }
    out << '\n';
}

void Write_Missed_Lambda(std::ostream& out) {
    out << "  Missed lambda, anomalous dipersion corrections not applied   \n";
    out << "  The default wavelength is that of Cu-Kalpha1 spectral line  \n";
}

// Label and coefficients take 7 + 9 x 9 = 88 columns; then comes Z in 7, or f' and f'' in 9 each,
// to stand under the headings. The row of each entry must point to a form-factor record that stays
// in place while this runs.
void Write_Coefficient_Table(std::ostream& out, const std::vector<Species_Line>& species, bool electrons) {
    out << '\n';
    if (electrons)
        out << "   ATOMIC SCATTERING FACTOR COEFFICIENTS: {A(i),B(i),I=1,4},C  and Atomic Number \n";
    else
        out << "   ATOMIC SCATTERING FACTOR COEFFICIENTS: {A(i),B(i),I=1,4},C  Dfp  Dfpp \n";
    out << '\n';
    out << "   Number of chemically different species: " << Fmt_I(long(species.size()), 3) << '\n';
    out << '\n';
    if (electrons)
        out << "   Atom     a1       b1       a2       b2       a3       b3       a4       b4        c       Z\n";
    else
        out << "   Atom     a1       b1       a2       b2       a3       b3       a4       b4        c      Dfp     Dfpp\n";
    for (const Species_Line& s : species) {
        std::string line = "     " + Fixed_Text(s.label, 2);
        for (int m = 0; m < 4; ++m) line += Fmt_F(s.row->a[m], 9, 5) + Fmt_F(s.row->b[m], 9, 5);
        line += Fmt_F(s.row->c, 9, 5);
        if (electrons)
            line += Fmt_I(s.row->Z, 7);
        else
            line += Fmt_F(s.fp, 9, 5) + Fmt_F(s.fpp, 9, 5);
        out << line << '\n';
    }
    out << "\n\n\n";
}

}  // namespace Detail

// ---- builders --------------------------------------------------------------

void Set_Scattering_Tables(Structure_Factor_Tables& tables, const Atom_List_Type& atoms,
                           std::optional<std::string_view> radiation, std::optional<float> wavelength,
                           std::ostream* unit) {
    Init_Err_StrFac();
    // Both records are cleared before the radiation is judged, so a refused radiation or a failing
    // builder leaves neither the species tables nor the list tables marked as built.
    tables.Species_Built_For = {};
    tables.List_Built_For = {};  // AFP and AFPP are rebuilt for this path
    const Radiation_Kind kind = Radiation_Of(radiation);
    if (kind == Radiation_Kind::Unknown) {
        Detail::Unknown_Radiation(radiation);
        return;
    }
    const std::size_t n = std::size_t(std::max(atoms.N_Atoms, 0));
    // The builders assign these arrays only when their size differs from the atom count, so this
    // zeroing is what removes values left by an earlier list of the same length.
    tables.AFP.assign(n, 0.0f);
    tables.AFPP.assign(n, 0.0f);
    switch (kind) {
        case Radiation_Kind::Xrays:
            Set_Xray_Species(tables, atoms, wavelength, false, unit);
            break;
        case Radiation_Kind::Electrons:
            // Without a wavelength and with the electron variant chosen, f' and f'' stay at the
            // zeros set above.
            Set_Xray_Species(tables, atoms, std::nullopt, true, unit);
            break;
        default:
            Set_Neutron_Species(tables, atoms, unit);
            break;
    }
    if (ERR_StrFac) return;
    tables.SF_Tables_Ready = true;
    // The record is written last, so it describes only tables whose builder reported no error.
    tables.Species_Built_For = {true, kind, int(n)};
}

// Atoms are grouped by their row of the form-factor table, not by the text of their symbols, and
// the coefficients are then copied once per group. With rows 12, 7, 12 for three atoms, `rows`
// becomes {12, 7}, `first_atom` {1, 2} and the species numbers {1, 2, 1}.
void Set_Xray_Species(Structure_Factor_Tables& tables, const Atom_List_Type& atoms,
                      std::optional<float> wavelength, bool electrons, std::ostream* unit) {
    Init_Err_StrFac();
    // f' and f'' are shared with the per-reflection tables, so those can no longer be taken as
    // built once this has run.
    tables.List_Built_For = {};
    const Table_Guard forms(Table_Guard::Xray_Forms);
    const int n = std::max(atoms.N_Atoms, 0);
    if (tables.AFP.size() != std::size_t(n)) tables.AFP.assign(std::size_t(n), 0.0f);
    if (tables.AFPP.size() != std::size_t(n)) tables.AFPP.assign(std::size_t(n), 0.0f);

    std::vector<int> rows, first_atom, species(std::size_t(n), 0);
    int missing = 0;
    for (int j = 1; j <= n; ++j) {
        const int r = Detail::Xray_Row_Of(atoms.Atom[std::size_t(j - 1)]);
        if (r == 0) {
            // The search goes on after a failure, but the first missing atom is the one kept for
            // the message.
            if (missing == 0) missing = j;
            continue;
        }
        std::size_t e = 0;
        while (e < rows.size() && rows[e] != r) ++e;
        // The search ran off the end, so this row is new; its species number, e + 1, is the new
        // length of `rows`.
        if (e == rows.size()) {
            rows.push_back(r);
            first_atom.push_back(j);
        }
        species[std::size_t(j - 1)] = int(e) + 1;
    }
    if (missing != 0) {
        // Species numbers count from 1, so zeros detach all atoms from the species arrays, which
        // still hold what an earlier call left there.
        tables.Atom_Species.assign(std::size_t(n), 0);
        Set_Error(ERR_StrFac, ERR_StrFac_Mess,
                  "The Species " + ET::Xray_Form_Key(atoms.Atom[std::size_t(missing - 1)].Scatt_Symbol) +
                      " was not found");
        return;
    }
    tables.Atom_Species = std::move(species);
    tables.Num_Species = int(rows.size());
    // The five arrays run in parallel: element e belongs to species e + 1 in Atom_Species.
    tables.Species_A.assign(rows.size(), {});
    tables.Species_B.assign(rows.size(), {});
    tables.Species_C.assign(rows.size(), 0.0f);
    tables.Species_Z.assign(rows.size(), 0.0f);
    tables.Species_Key.assign(rows.size(), std::string());
    for (std::size_t e = 0; e < rows.size(); ++e) {
        const Xray_Form_Factor_Type& row = ET::Xray_Form_Coef[std::size_t(rows[e] - 1)];
        tables.Species_A[e] = row.a;
        tables.Species_B[e] = row.b;
        tables.Species_C[e] = row.c;
        tables.Species_Z[e] = float(row.Z);
        tables.Species_Key[e] = row.Symb;
    }
    // Electrons take no anomalous terms, so without a report nothing is left to do.
    if (!unit && electrons) return;
    if (unit) Detail::Write_Xray_Header(*unit, electrons);
    if (!electrons) {
        if (!wavelength) {
            if (unit) Detail::Write_Missed_Lambda(*unit);
        } else {
            const Table_Guard anomalous(Table_Guard::Anomalous);
            const int col = ET::Anomalous_Column(*wavelength);
            // Column and row numbers count from 1 and 0 stands for none: without a column the loop
            // does not start, and an atom without a row keeps the f' and f'' it had.
            for (int j = 1; j <= n && col > 0; ++j) {
                const int r = ET::Find_Anomalous_Row(atoms.Atom[std::size_t(j - 1)].Chem_Symbol);
                if (r == 0) continue;
                tables.AFP[std::size_t(j - 1)] =
                    ET::Anomalous_Coef[std::size_t(r - 1)].Dfp[std::size_t(col - 1)];
                tables.AFPP[std::size_t(j - 1)] =
                    ET::Anomalous_Coef[std::size_t(r - 1)].Dfpp[std::size_t(col - 1)];
            }
        }
    }
    if (unit) {
        std::vector<Detail::Species_Line> lines;
        for (std::size_t e = 0; e < rows.size(); ++e) {
            // The anomalous terms shown are those of the first atom of the species. They are
            // looked up by chemical symbol, so this loop has to follow the one that fills AFP and
            // AFPP.
            const int j = first_atom[e];
            lines.push_back({atoms.Atom[std::size_t(j - 1)].Chem_Symbol,
                             &ET::Xray_Form_Coef[std::size_t(rows[e] - 1)], tables.AFP[std::size_t(j - 1)],
                             tables.AFPP[std::size_t(j - 1)]});
        }
        Detail::Write_Coefficient_Table(*unit, lines, electrons);
    }
}

// AFP takes one length per atom, while `symbols` and `lengths` gather the distinct elements for
// the report alone. The first element without a length ends the routine, with the atoms before it
// already filled in; callers must look at ERR_StrFac before they use AFP.
void Set_Neutron_Species(Structure_Factor_Tables& tables, const Atom_List_Type& atoms, std::ostream* unit) {
    Init_Err_StrFac();
    // Init_Structure_Factors also comes through here, and sets its record only after this routine
    // has returned.
    tables.List_Built_For = {};
    const Table_Guard elements(Table_Guard::Elements);
    const int n = std::max(atoms.N_Atoms, 0);
    if (tables.AFP.size() != std::size_t(n)) tables.AFP.assign(std::size_t(n), 0.0f);
    if (tables.AFPP.size() != std::size_t(n)) tables.AFPP.assign(std::size_t(n), 0.0f);
    std::vector<std::string> symbols;
    std::vector<float> lengths;
    for (int j = 1; j <= n; ++j) {
        const std::string symbol = Fixed_Text(U_Case(atoms.Atom[std::size_t(j - 1)].Chem_Symbol), 4);
        const float b = ET::Get_Element_Fermi_Length(symbol);
        // The size is tested, not the sign, since scattering lengths can be negative: hydrogen's,
        // about -0.374, passes. Written as a negated comparison, the test also refuses a NaN.
        if (!(std::abs(b) >= 1.0e-4f)) {
            Set_Error(ERR_StrFac, ERR_StrFac_Mess, "The Fermi Length of Species " + symbol + " was not found");
            return;
        }
        tables.AFP[std::size_t(j - 1)] = b;
        bool known = false;
        for (const std::string& s : symbols) known = known || s == symbol;
        if (!known) {
            symbols.push_back(symbol);
            lengths.push_back(b);
        }
    }
    if (!unit) return;
    std::ostream& out = *unit;
    out << "\n  INFORMATION FROM TABULATED NEUTRON SCATTERING FACTORS\n";
    out << "  " << std::string(51, '=') << "\n\n";
    out << "  FERMI LENGTHS \n";
    out << "   Number of chemically different species: " << Fmt_I(long(symbols.size()), 3) << "\n\n";
    out << "   Atom     Fermi Length [10^(-12) cm]\n";
    for (std::size_t e = 0; e < symbols.size(); ++e) out << "     " << symbols[e] << Fmt_F(lengths[e], 15, 6) << '\n';
    out << "\n\n\n";
}

}  // namespace LTCX_Structure_Factors
