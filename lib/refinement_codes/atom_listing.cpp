// Refined values back into atoms, the listing of refinable parameters,
// constraints and restraints, and the restraint cost report.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "crystal/geometry_primitives.hpp"
#include "math/fixed_format.hpp"
#include "refinement_codes/refcodes_internal.hpp"
#include "symmetry/operator_text.hpp"

namespace LTCX_Refcodes {

using LTCX_Atom_Lists::Atom_List_Type;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_T;
using LTCX_Format::Fmt_TR;
using LTCX_Format::Record;
using LTCX_Text::Trimmed;
using namespace Detail;
namespace CS = LTCX_Crystallographic_Symmetry;

// The mode letter decides what happens to the value: v replaces it by mult times the refined
// value, s adds mult times the refined shift, and with any other letter only the sigma is renewed.
// A code of 0 or below marks a value that is not refined and counts as success with nothing
// touched. With mult -0.5, a refined value of 0.4 and a refined sigma of 0.02, mode v gives a
// value of -0.2 and a sigma of 0.01.
bool Detail::Value_Back(int c, float mult, float& value, float& sigma, char mode) {
    const Refinable_Vectors& v = Vectors;
    if (c <= 0) return true;
    // Codes count from 1 and index the refined vectors, so one above Num_Refined would read past
    // the parameters in use. The error is raised before value and sigma are touched.
    if (c > v.Num_Refined) {
        LTCX_Error::Set_Error(ERR_Codes, ERR_Codes_Mess, "Number of Refinable parameters is wrong");
        return false;
    }
    const std::size_t e = std::size_t(c - 1);
    if (mode == 'v' || mode == 'V') value = mult * v.Refined_Value[e];
    else if (mode == 's' || mode == 'S') value += mult * v.Refined_Shift[e];
    // A standard deviation is never negative, whatever the sign of the tie.
    sigma = std::fabs(mult) * v.Refined_Sigma[e];
    return true;
}

// Each field is computed from its own code and multiplier, so tied fields get their share of the
// same parameter without a separate pass over the constraints. The first bad code ends the run
// with the error set, and the atoms already passed keep their new values.
void Vector_To_Atom_Params(Atom_List_Type& atoms, std::string_view mode) {
    Init_Err_Codes();
    const char m = Mode_Char(mode);
    for (int k = 0; k < Atom_Count(atoms); ++k)
        for (const Atom_Field& f : Fields(atoms.Atom[std::size_t(k)]))
            if (!Value_Back(*f.code, *f.mult, *f.value, *f.sigma, m)) return;
}

void Detail::Write_Param_Header(std::ostream& os) {
    os << " \n => Refinable Parameters: " << Fmt_I(Vectors.Num_Refined, 5) << "\n \n"
       << "    Name      N.Param   Code-Name       Value        L.Bound       "
       << "U.Bound         Step    Condition   Multiplier    N.Atom\n"
       << " =================================================================="
       << "=========================================================\n";
}

// p counts from 1 and is not checked here, so callers must make sure that it lies within 1 ..
// Num_Refined. The value shown is the one in the refined vector, not yet multiplied: a field with
// mult 0.5 on a parameter of 0.3 is listed with 0.3 and 0.5, although mode v would give the field
// 0.15.
std::string Detail::Param_Line(std::string_view name, int p, float mult) {
    const Refinable_Vectors& v = Vectors;
    const std::size_t e = std::size_t(p - 1);
    Record r;
    r << Fmt_T{5} << Trimmed(name) << Fmt_T{16} << Fmt_I(p, 3) << Fmt_T{27} << Trimmed(v.Refined_Name[e])
      << Fmt_T{33} << Fmt_TR{6} << Fmt_F(v.Refined_Value[e], 8, 4);
    for (float x : v.Refined_Limits[e]) r << Fmt_TR{6} << Fmt_F(x, 8, 4);
    r << Fmt_TR{8} << Fmt_I(v.Refined_Condition[e], 2) << Fmt_TR{6} << Fmt_F(mult, 8, 3)
      << Fmt_I(v.Refined_Object[e], 9);
    return r.str();
}

namespace {

std::ostream& Channel(std::ostream* out) { return out ? *out : std::cout; }

// Atom numbers count from 1. One outside the list yields a question mark, so a report goes on past
// a restraint whose atom cannot be named.
std::string Label(const Atom_List_Type& atoms, int n) {
    if (n < 1 || n > Atom_Count(atoms)) return "?";
    return std::string(Trimmed(atoms.Atom[std::size_t(n - 1)].Label));
}

// code_name counts from 1 and must be valid. Atom_Constraint_Lines compares this text with the
// stored parameter name to tell a father from its followers, so a change in how it is joined or
// cut can make a father show up as its own follower.
std::string Field_Name(int code_name, const LTCX_Atom_Lists::Atom_Type& a) {
    const std::string n =
        std::string(Trimmed(Atom_Code_Names[std::size_t(code_name - 1)])) + std::string(Trimmed(a.Label));
    return n.substr(0, 20);
}

// ": " and the operator of a symmetry code in x,y,z form; a code that names
// no operator of the group is shown as it stands.
std::string Operator_Text(std::string_view code, const CS::Space_Group_Type& group) {
    // A blank code leaves this empty, and the result is then the colon alone.
    std::string text;
    if (!Trimmed(code).empty()) {
        int n = 0;
        Vec3<float> t{};
        // The symmetry error is cleared first so that an older one is not taken for a failure of
        // this code, and again after a failure so that the listing leaves none behind.
        CS::Init_Err_Symm();
        CS::Read_SymTrans_Code(Trimmed(code), n, t);
        if (CS::ERR_Symm || n < 1 || n > int(group.SymOp.size())) {
            CS::Init_Err_Symm();
            text = std::string(Trimmed(code));
        } else {
            const auto& op = group.SymOp[std::size_t(n - 1)];
            // The translation read from the code is added to the operator's own: 1/2 along x in
            // the operator and a shift of one cell in the code give 3/2.
            for (int i = 0; i < 3; ++i) t[i] += op.Translation[i];
            text = CS::Get_SymSymbI(op.Rotation, t).substr(0, 25);
        }
    }
    // The limit of 25 covers the colon and the blank too, which leaves 23 characters for the
    // operator.
    return std::string(Trimmed(std::string(": " + std::string(Trimmed(text))).substr(0, 25)));
}

}  // namespace

void Detail::Constraint_Line(std::ostream& os, int& running, std::string_view name, std::string_view father,
                             float mult) {
    Record r;
    r << Fmt_T{10} << Fmt_I(++running, 3) << Fmt_T{21} << name << Fmt_T{31} << father << Fmt_T{39}
      << Fmt_F(mult, 8, 4);
    os << r << '\n';
}

// Ties are worked out from the fields that hold the same code. If parameter 3 is held by three
// fields and one of them bears the stored parameter name, the other two give a line each, with
// that name as father and their own multiplier as factor. Only holders among the atoms passed in
// are counted.
void Detail::Atom_Constraint_Lines(std::ostream& os, std::span<const LTCX_Atom_Lists::Atom_Type> atoms,
                                   int& running) {
    const Refinable_Vectors& v = Vectors;
    for (int p = 1; p <= v.Num_Refined && !atoms.empty(); ++p) {
        int holders = 0;
        for (const auto& a : atoms)
            for (const Atom_Field& f : Fields(a)) holders += *f.code == p;
        // A single holder is an ordinary free parameter, so there is no relation to list.
        if (holders < 2) continue;
        const std::string_view father = Trimmed(v.Refined_Name[std::size_t(p - 1)]);
        for (const auto& a : atoms) {
            const auto f = Fields(a);
            for (std::size_t i = 0; i < f.size(); ++i) {
                if (*f[i].code != p) continue;
                const std::string name = Field_Name(f[i].name, a);
                if (name == father) {
                    if (i == 3 || i == 4) break;  // Biso or occupancy: the rest of this atom is skipped
                    continue;
                }
                Constraint_Line(os, running, name, father, *f[i].mult);
            }
        }
    }
}

// A null out sends the listing to standard output. A section appears only when its counter is at
// least 1. The restraint loops index the record lists by these counters, so a Num_ value must not
// exceed the length of its list.
void Write_Refinable_Params(const Atom_List_Type& atoms, const CS::Space_Group_Type& group, std::ostream* out) {
    std::ostream& os = Channel(out);
    const Refinable_Vectors& v = Vectors;
    if (v.Num_Refined >= 1) {
        Write_Param_Header(os);
        // Fields 3 and 4 change places here, so the listing does not follow the order in which
        // Fields hands them out.
        static constexpr std::array<std::size_t, 11> order{0, 1, 2, 4, 3, 5, 6, 7, 8, 9, 10};
        for (int k = 0; k < Atom_Count(atoms); ++k) {
            const auto& a = atoms.Atom[std::size_t(k)];
            const auto f = Fields(a);
            for (std::size_t i : order) {
                const int p = *f[i].code;
                // Param_Line indexes the vectors without a check of its own, so codes out of range
                // must be dropped here.
                if (p <= 0 || p > v.Num_Refined) continue;
                os << Param_Line(Field_Name(f[i].name, a), p, *f[i].mult) << '\n';
            }
        }
    }
    if (v.Num_Constraints >= 1) {
        os << " \n => Constraints relations: " << Fmt_I(v.Num_Constraints, 5) << "\n \n"
           << "       N.Constr     Name      Father    Factor\n"
           << "    =============================================\n";
        int running = 0;
        // The lines come from the codes the atoms hold now, while Num_Constraints only opens the
        // section and fills its title.
        Atom_Constraint_Lines(os, std::span(atoms.Atom.data(), std::size_t(Atom_Count(atoms))), running);
    }
    const Restraint_Sets& rs = Restraints;
    if (rs.Num_DFIX >= 1) {
        os << " \n => Distance Restraints relations: " << Fmt_I(rs.Num_DFIX, 5) << "\n \n"
           << "   N.Rest  Distance    Sigma    Atom1     Atom2: Symmetry_Op\n"
           << " ===============================================================\n";
        for (int k = 0; k < rs.Num_DFIX; ++k) {
            const DFIX_Record& d = rs.DFIX_Restraints[std::size_t(k)];
            Record r;
            // The first atom carries no symmetry code, so entry 0 of Sym_Codes goes with the
            // second atom. The angle and torsion sections keep the same offset.
            r << Fmt_I(k + 1, 7) << Fmt_TR{3} << Fmt_F(d.Target_Value, 8, 4) << Fmt_TR{4} << Fmt_F(d.Sigma, 6, 3)
              << Fmt_T{34} << Label(atoms, d.Atom_Numbers[0]) << Fmt_T{43}
              << Label(atoms, d.Atom_Numbers[1]) + Operator_Text(d.Sym_Codes[0], group);
            os << r << '\n';
        }
    }
    if (rs.Num_AFIX >= 1) {
        os << " \n => Angle Restraints relations: " << Fmt_I(rs.Num_AFIX, 5) << "\n \n"
           << "   N.Rest   Atom1        Atom2: Symmetry_Op      Atom3: Symmetry_Op              Angle   Sigma\n"
           << " ==============================================================================================\n";
        for (int k = 0; k < rs.Num_AFIX; ++k) {
            const AFIX_Record& d = rs.AFIX_Restraints[std::size_t(k)];
            Record r;
            r << Fmt_I(k + 1, 7) << Fmt_TR{5} << LTCX_Text::Fixed_Text(Label(atoms, d.Atom_Numbers[0]), 20)
              << Fmt_T{22} << Label(atoms, d.Atom_Numbers[1]) + Operator_Text(d.Sym_Codes[0], group) << Fmt_T{50}
              << Label(atoms, d.Atom_Numbers[2]) + Operator_Text(d.Sym_Codes[1], group) << Fmt_T{75}
              << Fmt_F(d.Target_Value, 12, 4) << Fmt_TR{3} << Fmt_F(d.Sigma, 7, 4);
            os << r << '\n';
        }
    }
    if (rs.Num_TFIX >= 1) {
        os << " \n => Torsion Angle Restraints relations: " << Fmt_I(rs.Num_TFIX, 5) << "\n \n"
           << "   N.Rest   Atom1        Atom2: Symmetry_Op      Atom3: Symmetry_Op      Atom4: Symmetry_Op"
              "              Angle   Sigma\n"
           << " ======================================================================================"
              "================================\n";
        for (int k = 0; k < rs.Num_TFIX; ++k) {
            const TFIX_Record& d = rs.TFIX_Restraints[std::size_t(k)];
            Record r;
            r << Fmt_I(k + 1, 7) << Fmt_TR{5} << Label(atoms, d.Atom_Numbers[0]) << Fmt_T{26}
              << Label(atoms, d.Atom_Numbers[1]) + Operator_Text(d.Sym_Codes[0], group) << Fmt_T{50}
              << Label(atoms, d.Atom_Numbers[2]) + Operator_Text(d.Sym_Codes[1], group) << Fmt_T{74}
              << Label(atoms, d.Atom_Numbers[3]) + Operator_Text(d.Sym_Codes[2], group) << Fmt_T{99}
              << Fmt_F(d.Target_Value, 12, 4) << Fmt_TR{3} << Fmt_F(d.Sigma, 7, 4);
            os << r << '\n';
        }
    }
}

namespace {

// Here the symmetry code follows the label as it is stored, not in x,y,z form, and the fixed width
// of 14 keeps the columns in line.
std::string Cost_Atom(const Atom_List_Type& atoms, int n, std::string_view code) {
    return LTCX_Text::Fixed_Text(Label(atoms, n) + std::string(code), 14);
}

// The rule, title, column header and cost line of a section of costs.
struct Cost_Texts {
    const char* rule;
    const char* title;
    const char* header;
    const char* cost_title;
};

// Calc_Value is only read, so it must be filled in before the report is asked for. Sigma must not
// be 0, since both the last column and the cost divide by it.
template <class Rec>
void Cost_Section(std::ostream& os, const Atom_List_Type& atoms, const std::vector<Rec>& list, int first,
                  int num, const Cost_Texts& texts, bool torsions = false) {
    // The range is cut to what the list holds: with 10 records, first 8 and num 5, two are
    // written. A first at or past the end brings num below 1, and then not even the title is
    // printed.
    num = std::min(num, int(list.size()) - first);
    if (num < 1 || first < 0) return;
    os << '\n' << texts.rule << '\n' << texts.title << '\n' << texts.rule << "\n\n" << texts.header << '\n';
    float cost = 0.0f;
    for (int k = 0; k < num; ++k) {
        const Rec& r = list[std::size_t(first + k)];
        // Lines are numbered from 1 within the chosen range, so the number is not the position in
        // the list when first is above 0.
        std::string line = Fmt_I(k + 1, 6) + "    " + Cost_Atom(atoms, r.Atom_Numbers[0], {});
        for (std::size_t j = 1; j < r.Atom_Numbers.size(); ++j)
            line += Cost_Atom(atoms, r.Atom_Numbers[j], r.Sym_Codes[j - 1]);
        // Torsions differ the short way round, as the refinements take them.
        using LTCX_Distances_Angles::Torsion_Difference;
        // A target of 179 and a calculated torsion of -179 degrees are 2 degrees apart, where
        // plain subtraction would give 358 and swamp the cost.
        const float d = torsions ? float(Torsion_Difference(r.Target_Value, r.Calc_Value))
                                 : r.Target_Value - r.Calc_Value;
        // With a target of 1.54, a calculated 1.50 and a sigma of 0.02 the last column shows 2 and
        // the cost grows by 4.
        cost += d * d / (r.Sigma * r.Sigma);
        line += Fmt_F(r.Target_Value, 12, 5) + Fmt_F(r.Calc_Value, 12, 5) + Fmt_F(r.Sigma, 12, 5) +
                LTCX_Format::Fmt_F_Wide(d / r.Sigma, 12, 5);
        os << line << '\n';
    }
    // A sigma near its least (1e-4) gives a valid cost past the field: written whole.
    os << '\n' << texts.cost_title << LTCX_Format::Fmt_F_Wide(cost, 12, 5) << '\n';
}

}  // namespace

void Write_Restraint_Costs(const Atom_List_Type& atoms, std::ostream* out) {
    const Restraint_Sets& rs = Restraints;
    Write_Restraint_Costs(atoms, out, {0, 0, 0}, {rs.Num_DFIX, rs.Num_AFIX, rs.Num_TFIX});
}

// Entry 0 of first and count picks the distances, entry 1 the angles and entry 2 the torsions,
// with first counted from 0. A count of 0 leaves that kind out, so a caller can report one group
// of restraints alone.
void Write_Restraint_Costs(const Atom_List_Type& atoms, std::ostream* out, const std::array<int, 3>& first,
                           const std::array<int, 3>& count) {
    std::ostream& os = Channel(out);
    const Restraint_Sets& rs = Restraints;
    Cost_Section(os, atoms, rs.DFIX_Restraints, first[0], count[0],
                 {" ============================================================",
                  "   Distance Restraints: Atoms, Dobs, Dcalc, Sigma, delt/Sigma",
                  " Rest#    Atom1         Atom2              Dobs        Dcalc       Sigma   (Do-Dc)/Sigma",
                  "   Distance Restraints Cost = Sum{[(dobs-dcalc)/Sigma]^2} = "});
    Cost_Section(os, atoms, rs.AFIX_Restraints, first[1], count[1],
                 {" =============================================================",
                  "   Angle Restraints: Atoms, Angobs, Angcalc, Sigma, delt/Sigma",
                  " Rest#    Atom1         Atom2          Atom3            Ang_obs    Ang_calc      Sigma   "
                  "(Ao-Ac)/Sigma",
                  "   Angle Restraints Cost = Sum{[(Ang_obs-Ang_calc)/Sigma]^2} = "});
    Cost_Section(
        os, atoms, rs.TFIX_Restraints, first[2], count[2],
        {" =====================================================================",
         "   Torsion Angle Restraints: Atoms, Angobs, Angcalc, Sigma, delt/Sigma",
         " Rest#    Atom1         Atom2          Atom3          Atom4            Ang_obs    Ang_calc      "
         "Sigma   (Ao-Ac)/Sigma",
         "   Torsion Angle Restraints Cost = Sum{[(Ang_obs-Ang_calc)/Sigma]^2} = "},
        true);
}

}  // namespace LTCX_Refcodes
