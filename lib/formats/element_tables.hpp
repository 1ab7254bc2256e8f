// Built-in chemical and scattering tables: the element table (weights, radii,
// oxidation states with ionic radii, neutron scattering data), the X-ray
// form-factor table, the anomalous-dispersion table with the X-ray tube
// lines, and the magnetic form-factor tables <j0>, <j2>, <j4>, <j6>.
//
// Each table is "absent" (an empty span) until its Set_ routine runs and
// "present" afterwards. The rows are constants built once per process and
// never written again: Set_ and Remove_ only switch the public view, so a
// rebuild never moves a row, row numbers and addresses kept by a caller stay
// valid, and any number of threads may read a present table (the
// structure-factor loops evaluate form factors in parallel). Switching a
// view, and a lookup that finds its table absent and builds it, are left to
// one thread.
//
// Row n of a table (numbered from 1, as callers keep them) is element n - 1
// of its span. Texts are blank-padded to their field lengths.
#pragma once

#include <array>
#include <cmath>
#include <span>
#include <string>
#include <string_view>

namespace LTCX_Element_Tables {

inline constexpr int Num_Element_Info = 108;
inline constexpr int Num_Xray_Form = 214;
inline constexpr int Num_Anomalous_Coef = 98;
inline constexpr int Num_Xray_Tube_Lines = 7;
inline constexpr int Num_Magnetic_J0 = 119;
inline constexpr int Num_Magnetic_J2 = 97;
inline constexpr int Num_Magnetic_J4 = 97;
inline constexpr int Num_Magnetic_J6 = 39;

// ---------------------------------------------------------------- elements

// One element of the built-in table: H to LR, KU and HA (elements 104 and
// 105, blank names), then BS (boron-11, Z 5), ZE (zero scatterer, Z 1) and
// D (deuterium, Z 1).
struct Element_Info_Type {
    std::string Symb;                       // 2 characters, upper case ("FE", "H ")
    std::string Name;                       // 12 characters ("Iron        ")
    int Z = 0;                              // atomic number
    float Atomic_Weight = 0;                // g/mol
    float Covalent_Radius = 0;              // angstrom; 0 where none is tabulated
    float Waals_Radius = 0;                 // angstrom; 0 where none is tabulated
    float Atomic_Volume = 0;                // cm3/mol; 0 where none is tabulated
    std::array<int, 5> Oxidation_States{};  // from the first slot, empty slots 0
    std::array<float, 5> Ionic_Radii{};     // angstrom, of the state in the same slot
    float Fermi_Length = 0;                 // bound coherent length, 1e-12 cm, real part
    float Incoherent_Xs = 0;                // barn
    float Absorption_Xs = 0;                // barn, thermal neutrons
};

// Empty (absent) or the 108 rows.
inline std::span<const Element_Info_Type> Element_Info;

void Set_Element_Table();
void Remove_Element_Table();

// Row (1 to 108) of a chemical symbol, 0 when no row has it. Only the first
// two characters count; they are turned into upper case and a second
// character that is not a letter becomes a blank, so "fe", "Fe3+", "O2" and
// "O-" find FE and O. A leading blank finds nothing. Reads the built-in rows,
// present view or not.
int Find_Element_Row(std::string_view Symbol);

// Field lookups by symbol (the key as Find_Element_Row forms it). They build
// the table when it is absent. A symbol that is not in the table gives 0,
// and 1.4 for the covalent radius; a tabulated 0 is returned as 0.
float Get_Element_Weight(std::string_view Symbol);
float Get_Element_Volume(std::string_view Symbol);
float Get_Element_Radius(std::string_view Symbol);
float Get_Element_Fermi_Length(std::string_view Symbol);
float Get_Element_Incoh_Xs(std::string_view Symbol);
float Get_Element_Abs_Xs(std::string_view Symbol);
// Ionic radius of the first slot holding the given oxidation state; 0 when
// the element or the state is not listed (state 0 always gives 0).
float Get_Element_Ionic_Radius(std::string_view Symbol, int State);
// The bond-valence routines' name for the same lookup.
inline float Get_Element_Oxid_States(std::string_view Symbol, int State) {
    return Get_Element_Ionic_Radius(Symbol, State);
}

// The element an atom label or species text begins with: after leading
// blanks, the longest leading letters (two, else one) that are a row of the
// table, so OW1 gives O, HN1 H, Ca1 Ca, CL1 Cl, Fe3+ Fe and D1 D. The row
// (1 to 108), or 0 when the text begins with no element ("Q1", "1C", "");
// the symbol in the file's style ("O", "Ca"), or empty. Reads the built-in
// rows, present view or not.
int Leading_Element_Row(std::string_view Label);
std::string Leading_Element(std::string_view Label);

// Chemical symbol of an atom label or species text ("  Fe3+", "O2-", "CU1",
// "OW1"): the element it begins with (Leading_Element) when it begins with
// one; otherwise the first two characters after leading blanks, a second
// character among "1234567890+-." blanked, then the first letter in upper and
// the second in lower case ("Q1" gives "Q "). Symbol receives it, blank-padded
// to its length (at least 2). The form with Z also builds the table and sets
// Z to the atomic number of the row (D gives 1, BS 5); Z keeps its value when
// the symbol is not in the table ("Xx1" gives "Xx").
void Get_Element_Z(std::string_view Label, std::string& Symbol);
void Get_Element_Z(std::string_view Label, std::string& Symbol, int& Z);

// ------------------------------------------------------------ X-ray form factors

// One row: f(s) = a1 exp(-b1 s^2) + ... + a4 exp(-b4 s^2) + c, s = sin(theta)/lambda.
struct Xray_Form_Factor_Type {
    std::string Symb;  // 4 characters: "fe  ", "fe+3", "cv  ", "ze  ", "d   "
    int Z = 0;         // atomic number of the element (1 for "ze" and "d")
    std::array<float, 4> a{};
    std::array<float, 4> b{};  // square angstrom; a negative b stays negative
    float c = 0;
};

// Empty (absent) or the 214 rows: H to Cf (neutral atom, valence row, ions by
// charge), then "o-2", "ze", "d".
inline std::span<const Xray_Form_Factor_Type> Xray_Form_Coef;

void Set_Xray_Form_Table();
void Remove_Xray_Form_Table();

// The search key of a species: A-Z in lower case, everything else kept,
// blank-padded or cut to 4 characters ("Fe+3" -> "fe+3", "Si" -> "si  ").
std::string Xray_Form_Key(std::string_view Species);
// Row (1 to 214) whose key equals the species' key in all four characters
// (so "Si" finds "si" and never "siv"), the first one; 0 for a miss or while
// the table is absent. No fallback: an ion without a row ("fe+4") or a charge
// written otherwise ("fe3+", "fe+") is a miss, and the caller reports it.
int Find_Xray_Form_Row(std::string_view Species);

// The one four-gaussian formula of the suite, c + a1 exp(-b1 s2) + ... +
// a4 exp(-b4 s2) at s2 = (sin(theta)/lambda)^2, summed in that order. `A`
// and `B` are anything indexed 0 to 3 (arrays of four, pointers).
template <class Real, class A, class B>
inline Real Coef_Form_Factor_S2(Real s2, const A& a, const B& b, Real c) {
    Real f = c;
    for (int k = 0; k < 4; ++k) f += Real(a[k]) * std::exp(-Real(b[k]) * s2);
    return f;
}
// The same at s = sin(theta)/lambda.
template <class Real, class A, class B>
inline Real Coef_Form_Factor(Real s, const A& a, const B& b, Real c) {
    return Coef_Form_Factor_S2(s * s, a, b, c);
}

template <class Real>
Real Xray_Form_Factor(const Xray_Form_Factor_Type& row, Real s) {
    return Coef_Form_Factor(s, row.a, row.b, Real(row.c));
}

// ------------------------------------------------------- anomalous dispersion

// One row: f' and f'' (electrons) at the Kalpha1 lines of Cr, Fe, Cu, Mo, Ag
// (columns 1 to 5, decreasing wavelength).
struct Anomalous_Coef_Type {
    std::string Symb;  // 2 characters, lower case ("fe", "c ")
    std::array<float, 5> Dfp{};
    std::array<float, 5> Dfpp{};
};

// Empty (absent) or the 98 rows: row Z is the element Z (H to Bk), row 98 "ze".
inline std::span<const Anomalous_Coef_Type> Anomalous_Coef;

void Set_Anomalous_Table();
void Remove_Anomalous_Table();

// Row (1 to 98) of a chemical symbol: its first two characters in lower case
// compared with Symb ("Fe" finds "fe", "C" finds "c "); 0 for a miss or while
// the table is absent.
int Find_Anomalous_Row(std::string_view Symbol);

// Column (1 to 5) of the tube line whose Kalpha1 is nearest to the
// wavelength (angstrom), the lower column on a tie; 0 without a usable
// wavelength (not positive, or not a number). Every caller chooses the column
// through this one rule.
int Anomalous_Column(double Lambda);

struct Xray_Tube_Line_Type {
    std::string_view Anode;                     // 2 capital letters
    float Kalpha1 = 0, Kalpha2 = 0, Kbeta = 0;  // angstrom
};

// CR, FE, CU, MO, AG (the anomalous-dispersion columns), CO, NI. Constant and
// present from program start.
extern const std::array<Xray_Tube_Line_Type, Num_Xray_Tube_Lines> Xray_Tube_Lines;

// --------------------------------------------------- magnetic form factors

// One row of any of the four tables: A, a, B, b, C, c, D (a, b, c in A^2).
struct Magnetic_Form_Factor_Type {
    std::string Symb;  // 4 characters: "MFE3", "MV0 ", "JCE2" in <j0>; "FE3 " in the others
    std::array<float, 7> Coef{};
};

// Empty (absent) or present with 119, 97, 97 and 39 rows. Row i of <j2> and
// <j4> belongs to row i of <j0> (i <= 97); row i of <j6> to row i + 58.
inline std::span<const Magnetic_Form_Factor_Type> Magnetic_Form_J0;
inline std::span<const Magnetic_Form_Factor_Type> Magnetic_Form_J2;
inline std::span<const Magnetic_Form_Factor_Type> Magnetic_Form_J4;
inline std::span<const Magnetic_Form_Factor_Type> Magnetic_Form_J6;

void Set_Magnetic_Form_Tables();
void Remove_Magnetic_Form_Tables();

// Index (row of <j0>, 1 to 119) of a form-factor label, compared exactly
// with the rows' labels (case and trailing blanks count; the label is
// blank-padded or cut to 4 characters), the first equal row; 0 for a miss or
// while the tables are absent. Callers turn a label into capitals first.
int Find_Magnetic_Form_J0(std::string_view Label);
// Rows of <j2>/<j4> and <j6> of an ion index; 0 when the ion has none.
inline int Magnetic_Form_J2_Row(int Index) { return Index >= 1 && Index <= Num_Magnetic_J2 ? Index : 0; }
inline int Magnetic_Form_J4_Row(int Index) { return Magnetic_Form_J2_Row(Index); }
inline int Magnetic_Form_J6_Row(int Index) {
    return Index >= 59 && Index <= Num_Magnetic_J2 ? Index - 58 : 0;
}

// <j0>(s) = A exp(-a s^2) + B exp(-b s^2) + C exp(-c s^2) + D;
// <jl>(s) = s^2 (the same sum) for l = 2, 4, 6.
template <class Real>
Real Magnetic_Form_J0_Value(const Magnetic_Form_Factor_Type& row, Real s) {
    const Real s2 = s * s;
    const auto& q = row.Coef;
    return q[0] * std::exp(-q[1] * s2) + q[2] * std::exp(-q[3] * s2) + q[4] * std::exp(-q[5] * s2) + q[6];
}
template <class Real>
Real Magnetic_Form_Jl_Value(const Magnetic_Form_Factor_Type& row, Real s) {
    return s * s * Magnetic_Form_J0_Value(row, s);
}

}  // namespace LTCX_Element_Tables
