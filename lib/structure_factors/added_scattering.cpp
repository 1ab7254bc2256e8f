// User species from keyword lines, and the scattering record of the species
// of an atom list.
#include <charconv>
#include <cmath>

#include "math/fixed_format.hpp"
#include "math/string_utilities.hpp"
#include "math/number_words.hpp"
#include "structure_factors/scatterer_tables.hpp"
#include "structure_factors/table_guard.hpp"

namespace LTCX_Structure_Factors {

namespace ET = LTCX_Element_Tables;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_String_Utilities::L_Case;
using LTCX_String_Utilities::U_Case;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

namespace {

// n reals in free format: blanks or commas between them, text after the
// last one ignored; false when fewer are there or one is no finite number.
bool Read_Reals(std::string_view text, float* values, int n) {
    // Shared by all n numbers: each one starts where the last ended. A run of separators counts as
    // one, so "1,,2" gives two numbers and no empty one between.
    std::size_t pos = 0;
    for (int i = 0; i < n; ++i) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == ',' || text[pos] == '\t')) ++pos;
        std::size_t end = pos;
        while (end < text.size() && text[end] != ' ' && text[end] != ',' && text[end] != '\t') ++end;
        // The text has run out before n numbers were found.
        if (end == pos) return false;
        // On failure the numbers already read stay in values, so the caller must not use them
        // after a false.
        if (!LTCX_Number_Words::Read_Real(text.substr(pos, end - pos), values[i], LTCX_Number_Words::Exponents::E)) return false;
        pos = end;
    }
    return true;
}

struct Keyword {
    std::string_view key;   // upper case
    int count;              // numbers after the symbol
    std::string_view error; // message before the line
};
// No key begins with another, so a line matches at most one. The order of the table has no effect.
constexpr Keyword Keywords[] = {
    {"B_", 2, "Error reading scattering length on line containing: "},
    {"DELT_", 2, "Error reading anomalous scattering terms on line containing: "},
    {"XCOEFF_", 9, "Error reading X-ray scattering coefficients on line containing: "},
};

// What one line supplies. Fields the line does not mention stay 0, and Set_Species_Scattering
// later takes such zeros as not given. A B_ and a DELT_ line for the same species make two entries
// with the same symbol.
struct Entry {
    std::string symbol;  // 4 characters
    float br = 0, bi = 0, fp = 0, fpp = 0;
    std::array<float, 4> a{}, b{};
    float c = 0;
};

}  // namespace

// Sizes all columns of the record together and discards what they held. Symbols are six blanks
// wide here, while the symbol inside the form factor has four; later comparisons and listings rely
// on these widths.
void Allocate_Added_Scattering(int n, Added_Scattering_Type& record) {
    const std::size_t m = std::size_t(std::max(n, 0));
    record.Count = n;
    record.Symbol.assign(m, std::string(6, ' '));
    record.Fermi_Real.assign(m, 0.0f);
    record.Fermi_Imag.assign(m, 0.0f);
    record.Anom_Real.assign(m, 0.0f);
    record.Anom_Imag.assign(m, 0.0f);
    Xray_Form_Factor_Type blank;
    blank.Symb = std::string(4, ' ');
    record.Xray_Coef.assign(m, blank);
}

// Lines are first collected as entries and copied into the record only when all have been read, so
// the record is either complete or empty. A text without keywords is no error: ok stays true and
// the record stays empty.
void Read_Added_Scattering(const File_Lines_Type& lines, Added_Scattering_Type& record, bool& ok,
                           std::string& message) {
    record = Added_Scattering_Type{};
    ok = true;
    message.clear();
    std::vector<Entry> entries;
    // The declared count may exceed the lines present; the smaller of the two bounds the loop.
    const int nlines = std::min<int>(lines.nlines, int(lines.line.size()));
    for (int l = 0; l < nlines; ++l) {
        std::string_view text = lines.line[std::size_t(l)];
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        // Cut after the leading blanks are gone, so an indented line still keeps 132 characters of
        // content.
        text = text.substr(0, 132);
        // Seven characters are enough for the longest key, XCOEFF_. A longer key would never match
        // unless this length grew with it.
        const std::string upper = U_Case(text.substr(0, 7));
        for (const Keyword& k : Keywords) {
            if (upper.compare(0, k.key.size(), k.key) != 0) continue;
            // Tested before the new line is stored: exactly Max_Added_Scattering entries are
            // accepted and the next keyword line is refused.
            if (int(entries.size()) == Max_Added_Scattering) {
                record = Added_Scattering_Type{};
                ok = false;
                message = "The number of additional scattering factors is limited to " +
                          Fmt_I(Max_Added_Scattering, 3) + " !!!";
                return;
            }
            // The symbol ends at the first blank; the numbers follow it. A line
            // without a blank has no numbers, so it is refused like one whose
            // numbers do not read.
            const std::size_t blank = text.find(' ');
            Entry e;
            float v[9] = {};
            if (blank == std::string_view::npos || blank < k.key.size() ||
                !Read_Reals(text.substr(blank), v, k.count)) {
                record = Added_Scattering_Type{};
                ok = false;
                message = std::string(k.error) + std::string(Trimmed(text));
                return;
            }
            // For "B_Fe 0.9 0" the blank is at 4 and the key has 2 characters, so the symbol is
            // the 2 characters "Fe", padded to four.
            e.symbol = Fixed_Text(text.substr(k.key.size(), blank - k.key.size()), 4);
            if (k.count == 9) {
                // The nine numbers come as a1 to a4, then b1 to b4, then c. The listing further
                // down alternates a and b instead.
                for (int m = 0; m < 4; ++m) e.a[std::size_t(m)] = v[m], e.b[std::size_t(m)] = v[4 + m];
                e.c = v[8];
            } else if (k.key == "B_") {
                e.br = v[0], e.bi = v[1];
            } else {
                e.fp = v[0], e.fpp = v[1];
            }
            entries.push_back(e);
        }
    }
    if (entries.empty()) return;
    Allocate_Added_Scattering(int(entries.size()), record);
    for (std::size_t m = 0; m < entries.size(); ++m) {
        const Entry& e = entries[m];
        // Padded from four to six characters, the width at which symbols are compared with those
        // of the atom list.
        record.Symbol[m] = Fixed_Text(e.symbol, 6);
        record.Fermi_Real[m] = e.br;
        record.Fermi_Imag[m] = e.bi;
        record.Anom_Real[m] = e.fp;
        record.Anom_Imag[m] = e.fpp;
        record.Xray_Coef[m].Symb = e.symbol;
        record.Xray_Coef[m].a = e.a;
        record.Xray_Coef[m].b = e.b;
        record.Xray_Coef[m].c = e.c;
    }
}

// Works in stages: it finds the species, looks up their table values, numbers the atoms, lays the
// user's values on top and writes the listing. The atoms are changed on the way, in Chem_Symbol,
// Atomic_Number and Index. When ok comes back false, atoms may already be changed and the record
// may be partly filled, so the caller should not use it.
void Set_Species_Scattering(Atom_List_Type& atoms, Added_Scattering_Type& scattering, bool& ok,
                            std::string& message, std::optional<float> wavelength, std::ostream* unit,
                            const Added_Scattering_Type* user_values) {
    scattering = Added_Scattering_Type{};
    ok = true;
    message.clear();
    const int n = std::max(0, std::min<int>(atoms.N_Atoms, int(atoms.Atom.size())));

    // Species by chemical symbol (normalised, upper case, 4 characters).
    std::vector<std::string> chem, scatt;
    std::vector<float> fermi;
    {
        // The guard lives as long as the block around the element lookups. Code that reads this
        // table has to stay inside the braces; the two blocks below follow the same pattern for
        // their tables.
        const Table_Guard elements(Table_Guard::Elements);
        for (int j = 0; j < n; ++j) {
            Atom_Type& atom = atoms.Atom[std::size_t(j)];
            const std::string key = Fixed_Text(U_Case(atom.Chem_Symbol), 4);
            std::string symbol;
            // Fills both the normalised symbol and the atomic number of the atom. The Fermi length
            // below is still looked up with the key made before normalising.
            ET::Get_Element_Z(key, symbol, atom.Atomic_Number);
            atom.Chem_Symbol = std::string(Trimmed(symbol));
            const float b = ET::Get_Element_Fermi_Length(key);
            // Written as a negation so that a NaN is refused as well. The absolute value lets
            // negative lengths through, since some elements do have them.
            if (!(std::abs(b) >= 1.0e-4f)) {
                ok = false;
                message = "The Fermi Length of Species " + key + " was not found";
                return;
            }
            const std::string upper = Fixed_Text(U_Case(atom.Chem_Symbol), 4);
            bool known = false;
            // Species are told apart by the normalised element alone, so atoms labelled Fe1 and
            // Fe2 with the same chemical symbol share one entry.
            for (const std::string& c : chem) known = known || c == upper;
            if (!known) {
                chem.push_back(upper);
                // The scattering symbol of the first atom of a species decides which form factor
                // is looked up for all its atoms.
                scatt.push_back(Fixed_Text(atom.Scatt_Symbol, 4));
                fermi.push_back(b);
            }
        }
    }
    const int ns = int(chem.size());
    Allocate_Added_Scattering(ns, scattering);
    for (int k = 0; k < ns; ++k) scattering.Fermi_Real[std::size_t(k)] = fermi[std::size_t(k)];

    if (wavelength) {
        const Table_Guard anomalous(Table_Guard::Anomalous);
        const int col = ET::Anomalous_Column(*wavelength);
        // A column of 0 means the wavelength has none in the table; the loop then does not run and
        // the anomalous terms stay 0.
        for (int k = 0; k < ns && col > 0; ++k) {
            const int r = ET::Find_Anomalous_Row(L_Case(chem[std::size_t(k)]));
            // An element without a row keeps terms of 0. This is not an error, unlike a missing
            // form factor below.
            if (r == 0) continue;
            // Row and column numbers count from 1, with 0 kept for "not found", hence the - 1 on
            // both.
            scattering.Anom_Real[std::size_t(k)] = ET::Anomalous_Coef[std::size_t(r - 1)].Dfp[std::size_t(col - 1)];
            scattering.Anom_Imag[std::size_t(k)] = ET::Anomalous_Coef[std::size_t(r - 1)].Dfpp[std::size_t(col - 1)];
        }
    }

    {
        const Table_Guard forms(Table_Guard::Xray_Forms);
        for (int k = 0; k < ns; ++k) {
            // An ion symbol is looked up as written; any other symbol longer
            // than an element symbol (a label such as Fe1) by its element.
            std::string key(Trimmed(L_Case(scatt[std::size_t(k)])));
            // "fe1" is no ion key and has three characters, so "fe" from the chemical symbol is
            // used instead. Symbols of one or two characters are tried as they stand.
            if (!Detail::Is_Ion_Key(key) && key.size() > 2) key = std::string(Trimmed(L_Case(chem[std::size_t(k)])));
            const int r = ET::Find_Xray_Form_Row(key);
            if (r == 0) {
                ok = false;
                message = "Error: X-ray scattering form factor coefficients not found for " + Fixed_Text(key, 4);
                return;
            }
            scattering.Xray_Coef[std::size_t(k)] = ET::Xray_Form_Coef[std::size_t(r - 1)];
        }
    }

    // Has to follow the form factor lookup: that step copies whole table rows, which would
    // overwrite the Z set here.
    for (int j = 0; j < n; ++j) {
        Atom_Type& atom = atoms.Atom[std::size_t(j)];
        const std::string upper = Fixed_Text(U_Case(atom.Chem_Symbol), 4);
        for (int k = 0; k < ns; ++k) {
            if (chem[std::size_t(k)] != upper) continue;
            // Species numbers on the atoms count from 1, while the columns of the record count
            // from 0.
            atom.Index[0] = k + 1;
            scattering.Xray_Coef[std::size_t(k)].Z = atom.Atomic_Number;
            // Each atom of the species writes this again, so the last one decides the symbol that
            // is listed and matched with the user's. Cutting to four characters before padding to
            // six treats it just like the symbols from the keyword lines.
            scattering.Symbol[std::size_t(k)] = Fixed_Text(Fixed_Text(atom.Scatt_Symbol, 4), 6);
            break;
        }
    }

    if (user_values) {
        const Added_Scattering_Type& u = *user_values;
        const int nu = std::min<int>(u.Count, int(u.Symbol.size()));
        // Entries are applied in the order they were read, so for the same symbol a later value
        // replaces an earlier one. A B_ and a DELT_ entry complement each other, because each
        // leaves the other's fields at 0.
        for (int m = 0; m < nu; ++m) {
            for (int k = 0; k < ns; ++k) {
                if (Fixed_Text(u.Symbol[std::size_t(m)], 6) != scattering.Symbol[std::size_t(k)]) continue;
                auto replace = [](float value, float& target) {
                    // A value this small counts as not given, so a 0 on a keyword line keeps the
                    // tabulated number.
                    if (std::abs(value) > 1.0e-5f) target = value;
                };
                replace(u.Fermi_Real[std::size_t(m)], scattering.Fermi_Real[std::size_t(k)]);
                replace(u.Fermi_Imag[std::size_t(m)], scattering.Fermi_Imag[std::size_t(k)]);
                replace(u.Anom_Real[std::size_t(m)], scattering.Anom_Real[std::size_t(k)]);
                replace(u.Anom_Imag[std::size_t(m)], scattering.Anom_Imag[std::size_t(k)]);
                const Xray_Form_Factor_Type& x = u.Xray_Coef[std::size_t(m)];
                // The sum of the four a tells whether the entry came with X-ray coefficients. If
                // so, a, b and c are replaced together, zeros included, since parts of two
                // different fits would not make a form factor. Symb and Z stay those of the table.
                if (std::abs(x.a[0] + x.a[1] + x.a[2] + x.a[3]) > 1.0e-5f) {
                    Xray_Form_Factor_Type& t = scattering.Xray_Coef[std::size_t(k)];
                    t.a = x.a;
                    t.b = x.b;
                    t.c = x.c;
                }
            }
        }
    }

    // Reached only when each lookup succeeded, so a failed call writes no listing. The values
    // below already include the user's.
    if (!unit) return;
    std::ostream& out = *unit;
    if (wavelength)
        out << "\n  WAVELENGTH: " << Fmt_F(*wavelength, 10, 6) << " Angstroms\n";
    else
        out << "\n  WAVELENGTH NOT PROVIDED! \n";
    out << "\n  INFORMATION FROM TABULATED NEUTRON SCATTERING FACTORS\n";
    out << "  ===================================================\n\n";
    out << "  FERMI LENGTHS \n";
    out << "   Number of chemically different species: " << Fmt_I(ns, 3) << "\n\n";
    out << "   Atom     Fermi Length (Br,Bi)[10^(-12) cm]      Atomic Number\n";
    for (int k = 0; k < ns; ++k)
        out << "     " << scattering.Symbol[std::size_t(k)] << Fmt_F(scattering.Fermi_Real[std::size_t(k)], 10, 6)
            << Fmt_F(scattering.Fermi_Imag[std::size_t(k)], 10, 6) << std::string(20, ' ')
            << Fmt_I(scattering.Xray_Coef[std::size_t(k)].Z, 8) << '\n';
    out << "\n\n\n";
    out << "\n  INFORMATION FROM TABULATED X-RAY SCATTERING FACTORS\n";
    out << "  ===================================================\n\n";
    out << "\n   ATOMIC SCATTERING FACTOR COEFFICIENTS: {A(i),B(i),I=1,4},C  Dfp  Dfpp \n\n";
    out << "   Number of chemically different species: " << Fmt_I(ns, 3) << "\n\n";
    out << " Atom(ScF)  Atom(ScFX)           a1       b1       a2       b2       a3       b3       a4       b4        c"
           "      Dfp     Dfpp\n";
    for (int k = 0; k < ns; ++k) {
        const Xray_Form_Factor_Type& x = scattering.Xray_Coef[std::size_t(k)];
        // The first symbol is the one from the atom list, the second the one of the table row
        // used, so the listing shows when an ion or label was replaced by its element.
        std::string line = "  " + scattering.Symbol[std::size_t(k)] + std::string(8, ' ') + Fixed_Text(x.Symb, 4) +
                           std::string(8, ' ');
        for (int m = 0; m < 4; ++m) line += Fmt_F(x.a[std::size_t(m)], 9, 5) + Fmt_F(x.b[std::size_t(m)], 9, 5);
        line += Fmt_F(x.c, 9, 5) + Fmt_F(scattering.Anom_Real[std::size_t(k)], 9, 5) +
                Fmt_F(scattering.Anom_Imag[std::size_t(k)], 9, 5);
        out << line << '\n';
    }
    out << "\n\n\n";
}

}  // namespace LTCX_Structure_Factors
