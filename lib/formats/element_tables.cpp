/*
 * Turns the constant data rows into public records with fixed-width symbols and offers look-ups by
 * symbol or atom label. The records are built on first use and stay in memory; the public tables
 * are spans over them, which the Set_ functions point at the records and the Remove_ functions
 * empty. Row numbers count from 1, and 0 means not found. Element look-ups work at any time, but
 * the X-ray, anomalous and magnetic ones search their public span and find nothing until its Set_
 * function has run.
 */
#include "formats/element_tables.hpp"

#include <cctype>
#include <vector>

#include "formats/element_tables_data.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "math/ascii.hpp"

namespace LTCX_Element_Tables {

namespace {

using LTCX_Text::Fixed_Text;

// The rows behind each public view, made once per process (thread-safe
// initialisation of a function-local static) and never written afterwards.

const std::vector<Element_Info_Type>& Element_Rows() {
    // The lambda is called on the spot, so the vector is complete before it becomes visible and
    // can be const.
    static const std::vector<Element_Info_Type> rows = [] {
        std::vector<Element_Info_Type> v;
        v.reserve(Num_Element_Info);
        for (const Data::Element_Row& r : Data::Element_Rows) {
            Element_Info_Type e;
            // Symbols are padded to a fixed width because look-ups compare whole strings: "H" is
            // held as "H " and a key of "H" alone would miss it.
            e.Symb = Fixed_Text(r.symb, 2);
            e.Name = Fixed_Text(r.name, 12);
            e.Z = r.z;
            e.Atomic_Weight = r.weight;
            e.Covalent_Radius = r.covalent_radius;
            e.Waals_Radius = r.waals_radius;
            e.Atomic_Volume = r.atomic_volume;
            for (int k = 0; k < 5; ++k) {
                // States and radii are parallel: radius k belongs to oxidation state k, which
                // Get_Element_Ionic_Radius relies on.
                e.Oxidation_States[k] = r.oxidation_states[k];
                e.Ionic_Radii[k] = r.ionic_radii[k];
            }
            e.Fermi_Length = r.fermi_length;
            e.Incoherent_Xs = r.incoherent_xs;
            e.Absorption_Xs = r.absorption_xs;
            v.push_back(std::move(e));
        }
        return v;
    }();
    return rows;
}

// Same scheme as Element_Rows, with symbols four characters wide so that a charge fits, as in
// "fe3+". Xray_Form_Key pads to the same width, and the two must change together.
const std::vector<Xray_Form_Factor_Type>& Xray_Rows() {
    static const std::vector<Xray_Form_Factor_Type> rows = [] {
        std::vector<Xray_Form_Factor_Type> v;
        v.reserve(Num_Xray_Form);
        for (const Data::Xray_Row& r : Data::Xray_Rows) {
            Xray_Form_Factor_Type x;
            x.Symb = Fixed_Text(r.symb, 4);
            x.Z = r.z;
            for (int k = 0; k < 4; ++k) {
                x.a[k] = r.a[k];
                x.b[k] = r.b[k];
            }
            x.c = r.c;
            v.push_back(std::move(x));
        }
        return v;
    }();
    return rows;
}

const std::vector<Anomalous_Coef_Type>& Anomalous_Rows() {
    static const std::vector<Anomalous_Coef_Type> rows = [] {
        std::vector<Anomalous_Coef_Type> v;
        v.reserve(Num_Anomalous_Coef);
        for (const Data::Anomalous_Row& r : Data::Anomalous_Rows) {
            Anomalous_Coef_Type a;
            a.Symb = Fixed_Text(r.symb, 2);
            for (int k = 0; k < 5; ++k) {
                a.Dfp[k] = r.dfp[k];
                a.Dfpp[k] = r.dfpp[k];
            }
            v.push_back(std::move(a));
        }
        return v;
    }();
    return rows;
}

// Shared by the four magnetic tables. It keeps the order of the data, so row numbers found in a
// public table are also those of the data rows, less the offset of 1.
std::vector<Magnetic_Form_Factor_Type> Magnetic_Records(std::span<const Data::Magnetic_Row> data) {
    std::vector<Magnetic_Form_Factor_Type> v;
    v.reserve(data.size());
    for (const Data::Magnetic_Row& r : data) {
        Magnetic_Form_Factor_Type m;
        m.Symb = Fixed_Text(r.symb, 4);
        for (int k = 0; k < 7; ++k) m.Coef[k] = r.coef[k];
        v.push_back(std::move(m));
    }
    return v;
}

struct Magnetic_Tables {
    std::vector<Magnetic_Form_Factor_Type> j0, j2, j4, j6;
};

const Magnetic_Tables& Magnetic_Rows() {
    static const Magnetic_Tables rows{
        Magnetic_Records(Data::Magnetic_J0_Rows), Magnetic_Records(Data::Magnetic_J2_Rows),
        Magnetic_Records(Data::Magnetic_J4_Rows), Magnetic_Records(Data::Magnetic_J6_Rows)};
    return rows;
}

using LTCX_String_Utilities::L_Case;
using LTCX_String_Utilities::U_Case;

// The two-character key of the symbol lookups: upper case, and a second
// character that is not a letter blanked, so "O2", "O-" and "o'" all mean O.
std::string Element_Key(std::string_view symbol) {
    // Padding comes first, so key[1] exists even for an empty symbol. "fe3+" gives "FE" and "O2-"
    // gives "O ".
    std::string key = U_Case(Fixed_Text(symbol, 2));
    if (key[1] < 'A' || key[1] > 'Z') key[1] = ' ';
    return key;
}

// Finds the record for a symbol, or null. The row is searched in Element_Rows but used on
// Element_Info, which fits because Set_Element_Table makes that span cover the same rows from the
// first one on. The pointer stays valid after Remove_Element_Table, as the records themselves are
// not freed.
const Element_Info_Type* Element_Of(std::string_view symbol) {
    if (Element_Info.empty()) Set_Element_Table();
    const int row = Find_Element_Row(symbol);
    return row > 0 ? &Element_Info[row - 1] : nullptr;
}

// One field of the symbol's row; the default when no row has the symbol
// (a tabulated 0 is returned as 0).
float Field_Of(std::string_view symbol, float Element_Info_Type::*field, float missing) {
    const Element_Info_Type* e = Element_Of(symbol);
    return e ? e->*field : missing;
}

// Linear search for an exact match, with the key already in the table's width and letter case. The
// first match wins. The result is the index plus 1, which leaves 0 for a miss, so callers subtract
// 1 before indexing.
template <class Row>
int Find_Row(std::span<const Row> table, std::string_view key) {
    for (std::size_t k = 0; k < table.size(); ++k)
        if (table[k].Symb == key) return static_cast<int>(k) + 1;
    return 0;
}

}  // namespace

// Ties the published counts to the data: a row added to or dropped from a table without changing
// its constant stops the build.
static_assert(std::size(Data::Element_Rows) == Num_Element_Info);
static_assert(std::size(Data::Xray_Rows) == Num_Xray_Form);
static_assert(std::size(Data::Anomalous_Rows) == Num_Anomalous_Coef);
static_assert(std::size(Data::Magnetic_J0_Rows) == Num_Magnetic_J0);
static_assert(std::size(Data::Magnetic_J2_Rows) == Num_Magnetic_J2);
static_assert(std::size(Data::Magnetic_J4_Rows) == Num_Magnetic_J4);
static_assert(std::size(Data::Magnetic_J6_Rows) == Num_Magnetic_J6);

// ---------------------------------------------------------------- elements

void Set_Element_Table() {
    // Points the span at the records only when it is empty, so repeated calls cost next to
    // nothing.
    if (Element_Info.empty()) Element_Info = Element_Rows();
}

// Empties the span and nothing else. The records remain, and the next Get_ call that goes through
// Element_Of sets the span again.
void Remove_Element_Table() { Element_Info = {}; }

// Searches the records and not the span, so it needs no Set_Element_Table beforehand.
int Find_Element_Row(std::string_view Symbol) {
    return Find_Row(std::span<const Element_Info_Type>(Element_Rows()), Element_Key(Symbol));
}

// 0 is the answer both for an unknown symbol and for a tabulated 0. A caller who must tell them
// apart has to ask Find_Element_Row.
float Get_Element_Weight(std::string_view Symbol) {
    return Field_Of(Symbol, &Element_Info_Type::Atomic_Weight, 0.0f);
}

float Get_Element_Volume(std::string_view Symbol) {
    return Field_Of(Symbol, &Element_Info_Type::Atomic_Volume, 0.0f);
}

// An unknown symbol gets a radius of 1.4 here, where the other look-ups give 0, so the result does
// not show that the symbol was missed.
float Get_Element_Radius(std::string_view Symbol) {
    return Field_Of(Symbol, &Element_Info_Type::Covalent_Radius, 1.4f);
}

float Get_Element_Fermi_Length(std::string_view Symbol) {
    return Field_Of(Symbol, &Element_Info_Type::Fermi_Length, 0.0f);
}

float Get_Element_Incoh_Xs(std::string_view Symbol) {
    return Field_Of(Symbol, &Element_Info_Type::Incoherent_Xs, 0.0f);
}

float Get_Element_Abs_Xs(std::string_view Symbol) {
    return Field_Of(Symbol, &Element_Info_Type::Absorption_Xs, 0.0f);
}

// The state has to match a listed one exactly; there is no step to the nearest state. 0 comes back
// for an unknown symbol as well as for a state not listed.
float Get_Element_Ionic_Radius(std::string_view Symbol, int State) {
    const Element_Info_Type* e = Element_Of(Symbol);
    if (!e) return 0.0f;
    for (int k = 0; k < 5; ++k)
        if (e->Oxidation_States[k] == State) return e->Ionic_Radii[k];
    return 0.0f;
}

// Reads the element from the start of an atom label, trying two letters before one. "Fe1" gives
// iron and "Ow1" falls back to oxygen, while "CA1" is calcium even where a carbon was meant. A
// label whose first character after blanks and tabs is not a letter, such as "1H", gives 0.
int Leading_Element_Row(std::string_view Label) {
    std::size_t first = 0;
    while (first < Label.size() && (Label[first] == ' ' || Label[first] == '\t')) ++first;
    auto letter = [&](std::size_t k) {
        return k < Label.size() && LTCX_Ascii::Is_Letter(Label[k]);
    };
    if (!letter(first)) return 0;
    const std::vector<Element_Info_Type>& rows = Element_Rows();
    // Symbols are two upper-case characters ("FE", "H "): compared as such,
    // with no text made for the key.
    auto row_of = [&](char a, char b) {
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const std::string& symb = rows[k].Symb;
            // Rows without a name (elements 104 and 105) are never what a
            // label means: HA1 is a hydrogen atom.
            if (symb.size() == 2 && symb[0] == a && symb[1] == b &&
                rows[k].Name.find_first_not_of(' ') != std::string::npos)
                return static_cast<int>(k) + 1;
        }
        return 0;
    };
    const char a = LTCX_Ascii::Upper(Label[first]);
    if (letter(first + 1))
        if (const int row = row_of(a, LTCX_Ascii::Upper(Label[first + 1])); row > 0) return row;
    // Reached when the second character is not a letter or the pair is no named element. The blank
    // matches the padding of one-letter symbols.
    return row_of(a, ' ');
}

// Gives the symbol in its usual case without padding, "Fe" or "O", and an empty string when the
// label starts with no element.
std::string Leading_Element(std::string_view Label) {
    const int row = Leading_Element_Row(Label);
    if (row == 0) return {};
    const std::string& symb = Element_Rows()[std::size_t(row - 1)].Symb;
    std::string out(1, symb[0]);
    if (symb[1] != ' ') out += LTCX_Ascii::Lower(symb[1]);
    return out;
}

// Widens a Symbol shorter than two characters, then stores the element found in the label. Without
// one it stores the first two characters after leading blanks, a digit, sign or point in second
// place blanked and the case set to upper then lower: "Q1" gives "Q ". A stored symbol is
// therefore no proof that the element exists.
void Get_Element_Z(std::string_view Label, std::string& Symbol) {
    if (Symbol.size() < 2) Symbol.resize(2, ' ');
    if (const std::string element = Leading_Element(Label); !element.empty()) {
        LTCX_Text::Store_Text(Symbol, element);
        return;
    }
    std::size_t first = 0;
    while (first < Label.size() && Label[first] == ' ') ++first;
    std::string symb = Fixed_Text(Label.substr(first), 2);
    if (std::string_view("1234567890+-.").find(symb[1]) != std::string_view::npos) symb[1] = ' ';
    symb = U_Case(symb);
    symb[1] = L_Case(symb.substr(1))[0];
    LTCX_Text::Store_Text(Symbol, symb);
}

// Z is written only when the symbol is found. On a miss it keeps the value it came with, so
// callers should set it beforehand if they want to detect one.
void Get_Element_Z(std::string_view Label, std::string& Symbol, int& Z) {
    Get_Element_Z(Label, Symbol);
    Set_Element_Table();
    // The stored symbol in upper case, compared as it stands: "O_" stays a
    // miss (the lookups' key rule would have read it as O).
    const int row = Find_Row(Element_Info, U_Case(Fixed_Text(Symbol, 2)));
    if (row > 0) Z = Element_Info[row - 1].Z;
}

// ------------------------------------------------------------ X-ray form factors

void Set_Xray_Form_Table() {
    if (Xray_Form_Coef.empty()) Xray_Form_Coef = Xray_Rows();
}

void Remove_Xray_Form_Table() { Xray_Form_Coef = {}; }

std::string Xray_Form_Key(std::string_view Species) { return L_Case(Fixed_Text(Species, 4)); }

// Returns 0 for any species while Xray_Form_Coef is empty. The charge is part of the key, so "Fe"
// and "Fe3+" are different species.
int Find_Xray_Form_Row(std::string_view Species) { return Find_Row(Xray_Form_Coef, Xray_Form_Key(Species)); }

// ------------------------------------------------------- anomalous dispersion

void Set_Anomalous_Table() {
    if (Anomalous_Coef.empty()) Anomalous_Coef = Anomalous_Rows();
}

void Remove_Anomalous_Table() { Anomalous_Coef = {}; }

// The key is only lowered and padded, and a digit stays in it: "O2" is looked up as "o2", not as
// oxygen, unlike in the element look-ups. The span must have been set first.
int Find_Anomalous_Row(std::string_view Symbol) {
    return Find_Row(Anomalous_Coef, L_Case(Fixed_Text(Symbol, 2)));
}

// Picks the tube line whose Kalpha1 lies nearest to Lambda, as a column from 1 to 5. There is no
// limit on the distance, so a wavelength far from all five still gets a column.
int Anomalous_Column(double Lambda) {
    // Written as a negated test so that NaN, for which any comparison is false, gives 0 just as
    // zero and negative wavelengths do.
    if (!(Lambda > 0.0)) return 0;
    int best = 1;
    double best_distance = std::abs(Lambda - Xray_Tube_Lines[0].Kalpha1);
    for (int k = 2; k <= 5; ++k) {
        const double d = std::abs(Lambda - Xray_Tube_Lines[k - 1].Kalpha1);
        if (d < best_distance) {  // strict: a tie keeps the lower column
            best = k;
            best_distance = d;
        }
    }
    return best;
}

// --------------------------------------------------- magnetic form factors

void Set_Magnetic_Form_Tables() {
    // Each of the four spans is tested by itself, so one that is already set is left alone while
    // the empty ones are filled.
    const Magnetic_Tables& rows = Magnetic_Rows();
    if (Magnetic_Form_J0.empty()) Magnetic_Form_J0 = rows.j0;
    if (Magnetic_Form_J2.empty()) Magnetic_Form_J2 = rows.j2;
    if (Magnetic_Form_J4.empty()) Magnetic_Form_J4 = rows.j4;
    if (Magnetic_Form_J6.empty()) Magnetic_Form_J6 = rows.j6;
}

void Remove_Magnetic_Form_Tables() {
    Magnetic_Form_J0 = {};
    Magnetic_Form_J2 = {};
    Magnetic_Form_J4 = {};
    Magnetic_Form_J6 = {};
}

// Letter case counts here, as the label is only padded or cut to four characters. It has to be
// spelt as in the table, and the span must have been set before.
int Find_Magnetic_Form_J0(std::string_view Label) { return Find_Row(Magnetic_Form_J0, Fixed_Text(Label, 4)); }

}  // namespace LTCX_Element_Tables
