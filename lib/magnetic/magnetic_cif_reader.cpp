// Magnetic CIF reader: the items and loops of the file through the CIF
// tokenizer, then the group (operators times centrings, completed), the
// propagation vectors and representations, and the atoms with moments,
// constraints, atom types and form factors.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "formats/cif_items.hpp"
#include "crystal/cell.hpp"
#include "crystal/distances.hpp"
#include "formats/cif_tokenizer.hpp"
#include "formats/element_tables.hpp"
#include "formats/structure_files_common.hpp"
#include "magnetic/magnetic_cif.hpp"
#include "magnetic/magnetic_group_support.hpp"
#include "magnetic/magnetic_operators.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/math_3d.hpp"
#include "math/norms.hpp"
#include "math/string_numbers.hpp"
#include "math/string_utilities.hpp"
#include "math/symmetry_text.hpp"
#include "math/tolerance_predicates.hpp"
#include "symmetry/operator_text.hpp"

namespace LTCX_Magnetic_Symmetry {

namespace {

using LTCX_CIF::CIF_Document;
using LTCX_CIF::CIF_Loop;
using LTCX_CIF::CIF_Value;
using LTCX_Error::Set_Error;
using LTCX_Math::Mat3;
using LTCX_Structure_Files::Detail::Where;

// 8 pi^2, the factor from a mean-square displacement U to B: U = 0.01 gives B = 0.7896.
constexpr float B_From_U = 78.95683f;

// Dotted and underscore spellings of a tag are one name.
using LTCX_CIF::Data_Name_Key;

// Blanks and tabs go before the cut, so width counts just the characters that are kept: "x, y, -z"
// becomes "x,y,-z".
std::string Packed(std::string_view s, std::size_t width) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\t') out += c;
    return out.substr(0, std::min(out.size(), width));
}

// Trimmed a second time because the cut can end on a blank. Labels in the atom, moment, constraint
// and tensor loops pass through here with width 10, so a longer label is shortened alike in each
// and still matches.
std::string Field(std::string_view s, std::size_t width) {
    s = LTCX_Text::Stripped(s);
    return std::string(LTCX_Text::Trimmed(s.substr(0, std::min(s.size(), width))));
}

// Accepts an optional sign followed by digits alone and leaves v untouched on failure.
bool Read_Integer(std::string_view s, int& v) {
    s = LTCX_Text::Stripped(s);
    if (s.empty()) return false;
    std::size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    if (i == s.size()) return false;
    long value = 0;
    for (std::size_t k = i; k < s.size(); ++k) {
        // The bound is tested before the next digit is added, so the largest value that can result
        // is 1000000009, which fits a 32-bit int.
        if (s[k] < '0' || s[k] > '9' || value > 100000000L) return false;
        value = value * 10 + (s[k] - '0');
    }
    v = int(s[0] == '-' ? -value : value);
    return true;
}

// A number by CIF's rule, with an optional deviation in parentheses:
// 5.4321(3), +0.5.
bool Read_Number(std::string_view s, float& value, float& sigma) {
    // Read into locals so that a text refused by CIF_Number leaves the caller's value and
    // deviation as they were.
    float v = 0.0f, d = 0.0f;
    if (!LTCX_CIF::CIF_Number(LTCX_Text::Stripped(s), v, d)) return false;
    value = v;
    sigma = d;
    return true;
}

// A loop of the document with its column names in normalised form, in the same order, so an index
// into names is also a column of the loop. It points into the reader's CIF_Document and needs that
// to stay alive.
struct Loop_View {
    const CIF_Loop* loop = nullptr;
    std::vector<std::string> names;  // normalised
    // A tag as written before a spelling of it (a dot for an underscore).
    int Column(std::initializer_list<const char*> tags) const {
        // The as-written pass runs over all tags before the normalised pass begins, so an exact
        // match of a later tag wins over a mere spelling of an earlier one. Within a pass the
        // order of tags decides.
        for (const char* t : tags)
            for (std::size_t c = 0; c < names.size(); ++c)
                if (LTCX_CIF::Same_Data_Name(loop->names[c], t)) return int(c);
        for (const char* t : tags)
            for (std::size_t c = 0; c < names.size(); ++c)
                if (names[c] == t) return int(c);
        return -1;
    }
};

// Fills the caller's cell, group and atom list from one parsed document. Run indexes the single
// items and the loops, then calls the steps in a fixed order and stops at the first that returns
// false. Later steps use earlier results: Atoms divides by the group's Multip set in Operators and
// needs the cell from Items for the anisotropic tensors. An error leaves what was filled so far in
// place.
class Reader {
  public:
    Reader(const LTCX_Structure_Files::File_Lines_Type& f, Cell_Type& cell, Magnetic_Space_Group_Type& g,
           Magnetic_Atom_List_Type& atoms)
        : f_(f), cell_(cell), g_(g), atoms_(atoms) {}
    bool Run();

  private:
    bool Fail(const std::string& text, int line) {
        Set_Error(ERR_MagSym, ERR_MagSym_Mess, text + Where(f_.name, line));
        return false;
    }
    std::string_view Text(const CIF_Value& v) const { return doc_.Text(v); }
    bool Null(const CIF_Value& v) const { return doc_.Is_Null(v); }
    // A missing column and a null value both come back as an empty view, so callers test for empty
    // alone.
    std::string_view Cell(const Loop_View& l, int row, int col) const {
        if (col < 0) return {};
        const CIF_Value& v = l.loop->At(row, col);
        return Null(v) ? std::string_view() : Text(v);
    }
    int Line(const Loop_View& l, int row) const { return l.loop->At(row, 0).line; }
    std::string Row_Text(const Loop_View& l, int row) const {
        std::string s;
        for (int c = 0; c < l.loop->Columns(); ++c)
            s += (c ? " " : "") + std::string(Text(l.loop->At(row, c)));
        return s;
    }
    const Loop_View* Find(std::initializer_list<const char*> tags) const {
        for (const auto& l : loops_)
            if (l.Column(tags) >= 0) return &l;
        return nullptr;
    }
    int Count(std::initializer_list<const char*> tags) const {
        int n = 0;
        for (const auto& l : loops_) n += l.Column(tags) >= 0;
        return n;
    }

    bool Items();
    bool Operators();
    bool Representations();
    bool Vectors();
    bool Atoms();
    bool Equivalent_B(const std::vector<char>& tensor_only);
    bool Operator_Row(const Loop_View& l, int row, int xyz, int time_col, Mat3<int>& rot, Vec3<float>& tr,
                      int& time, std::string& symb);

    const LTCX_Structure_Files::File_Lines_Type& f_;
    Cell_Type& cell_;
    Magnetic_Space_Group_Type& g_;
    Magnetic_Atom_List_Type& atoms_;
    // Owns the parsed values that items_ and loops_ point into, so it must not be parsed again or
    // moved while they are in use.
    CIF_Document doc_;
    std::map<std::string, const CIF_Value*> items_;  // last value of each normalised name
    std::vector<Loop_View> loops_;
};

// Whether a Pp_abc text ("a-b,a+b,c;1/2,0,0") is a change of setting:
// it reads, its numbers are finite and its new axes span a cell.
bool Setting_Change(std::string_view text) {
    Mat3<float> m{};
    Vec3<float> origin{};
    // The parser reports through a shared flag. It is cleared before the call so that an old error
    // is not taken for this one, and again after the result is saved, so that a refused text
    // leaves no error behind.
    LTCX_String_Utilities::Init_Err_String();
    LTCX_String_Utilities::Get_Transf(text, m, origin);
    const bool read = !LTCX_String_Utilities::ERR_String;
    LTCX_String_Utilities::Init_Err_String();
    if (!read) return false;
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(origin[std::size_t(i)])) return false;
        for (int j = 0; j < 3; ++j)
            if (!std::isfinite(m[std::size_t(i)][std::size_t(j)])) return false;
    }
    const float det = LTCX_Math_3D::Determ_A_R(m);
    // Axes that are linearly dependent span no cell: "a,a,c;0,0,0" has determinant 0 and is
    // refused.
    return std::isfinite(det) && std::fabs(det) > 1.0e-6f;
}

// Reads the values that stand outside loops, namely names and numbers of the groups,
// transformations and the cell, and last the transforms loop, which can replace the transformation
// to the standard setting. A name that is missing or null leaves its field at the initial state; a
// malformed number, transformation or cell value fails with its own line.
bool Reader::Items() {
    auto text = [&](std::initializer_list<const char*> tags, std::string& out, std::size_t width, bool pack) {
        // No break after a match: when several spellings carry a value, the last tag of the list
        // wins.
        for (const char* t : tags)
            if (auto it = items_.find(t); it != items_.end() && !Null(*it->second))
                out = pack ? Packed(Text(*it->second), width) : Field(Text(*it->second), width);
    };
    if (auto it = items_.find("_magnetic_space_group_standard_setting"); it != items_.end()) {
        const std::string_view v = LTCX_Text::Stripped(Text(*it->second));
        g_.Standard_Setting =
            LTCX_Formats_Text::Equal_No_Case(v, "yes") || LTCX_Formats_Text::Equal_No_Case(v, "y");
    }
    text({"_parent_space_group_name_h-m", "_parent_space_group_name_h-m_alt"}, g_.Parent_Symbol, 20, false);
    for (const char* t : {"_parent_space_group_it_number"})
        if (auto it = items_.find(t); it != items_.end() && !Null(*it->second)) {
            if (!Read_Integer(Text(*it->second), g_.Parent_Number))
                return Fail(" Error reading the number of the parent space group", it->second->line);
            if (g_.Parent_Number < 1 || g_.Parent_Number > 230)  // the numbers of the 230 groups
                return Fail(" The number of the parent space group must lie from 1 to 230: " +
                                std::string(LTCX_Text::Stripped(Text(*it->second))),
                            it->second->line);
        }
    text({"_magnetic_space_group_bns_number", "_space_group_magn_number_bns"}, g_.BNS_Number, 15, false);
    text({"_magnetic_space_group_bns_name", "_space_group_magn_name_bns"}, g_.BNS_Symbol, 34, true);
    text({"_magnetic_space_group_og_number", "_space_group_magn_number_og"}, g_.OG_Number, 15, false);
    // The numbers of a magnetic group are integers joined by points
    // (136.499, 136.4.1178): another text is no number of one.
    for (const char* t : {"_magnetic_space_group_bns_number", "_space_group_magn_number_bns",
                          "_magnetic_space_group_og_number", "_space_group_magn_number_og"})
        if (auto it = items_.find(t); it != items_.end() && !Null(*it->second)) {
            const std::string_view n = LTCX_Text::Stripped(Text(*it->second));
            if (n.empty() || n.find_first_not_of("0123456789.") != std::string_view::npos || n.front() == '.' ||
                n.back() == '.')
                return Fail(" The number of the magnetic group is no such number: " + std::string(n),
                            it->second->line);
        }
    text({"_magnetic_space_group_og_name", "_space_group_magn_name_og"}, g_.OG_Symbol, 34, true);
    text({"_magnetic_space_group_point_group", "_space_group_magn_point_group"}, g_.Mag_Point_Group, 34,
         true);
    text({"_magnetic_space_group_transform_from_parent_pp_abc", "_parent_space_group_child_transform_pp_abc"},
         g_.Trans_From_Parent, 80, true);
    text({"_parent_space_group_transform_pp_abc"}, g_.Trans_To_Parent, 80, true);
    // The refinement program writes the transformation to the standard
    // setting as _magnetic_space_group.transform_BNS_Pp_abc: taken too, so
    // that a second pass over its file keeps it.
    text({"_magnetic_space_group_transform_to_standard_pp_abc", "_space_group_magn_transform_bns_pp_abc",
          "_magnetic_space_group_transform_bns_pp_abc"},
         g_.Trans_To_Standard, 80, true);
    // A transformation is copied into the control files: one that is no
    // change of setting ("a,b,c;NaN,0,0") is refused at its item.
    for (const char* t : {"_magnetic_space_group_transform_from_parent_pp_abc",
                          "_parent_space_group_child_transform_pp_abc", "_parent_space_group_transform_pp_abc",
                          "_magnetic_space_group_transform_to_standard_pp_abc",
                          "_space_group_magn_transform_bns_pp_abc", "_magnetic_space_group_transform_bns_pp_abc"})
        if (auto it = items_.find(t); it != items_.end() && !Null(*it->second) &&
                                      !LTCX_Text::Stripped(Text(*it->second)).empty())
            if (!Setting_Change(Text(*it->second)))
                return Fail(" The transformation " + std::string(LTCX_Text::Stripped(Text(*it->second))) +
                                " is no change of setting (new axes;origin)",
                            it->second->line);

    // The cell.
    const char* names[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
    const auto& tags = LTCX_CIF::Cell_Item_Names;
    // Both arrays follow the order of names: 0 to 2 are the edges, 3 to 5 the angles. A parameter
    // the file does not give stays 0.
    float value[6] = {}, sigma[6] = {};
    int cell_line = 0;
    // The magnetic spelling is tried first and the plain one second without leaving the loop, so
    // the plain value stands when a file gives both.
    for (int i = 0; i < 6; ++i)
        for (const std::string& t :
             {"_magnetic" + std::string(tags[std::size_t(i)]), std::string(tags[std::size_t(i)])}) {
            auto it = items_.find(t);
            if (it == items_.end()) continue;
            if (!Read_Number(Text(*it->second), value[i], sigma[i]))
                return Fail(std::string(" Error reading the magnetic unit cell parameter '") + names[i] +
                                "': '" + std::string(Text(*it->second)) + "' is no CIF number",
                            it->second->line);
            // An edge or angle no cell has, refused at its item as the
            // other structure readers refuse it.
            namespace SF = LTCX_Structure_Files::Detail;
            // Written as a negated range so that NaN, for which both comparisons are false, is
            // refused too.
            if (i < 3 && !(value[i] >= SF::Min_Cell_Length && value[i] <= SF::Max_Cell_Length))
                return Fail(std::string(" Bad cell parameters: the cell length ") + names[i] +
                                " must lie between 0.1 and 10000 angstroms",
                            it->second->line);
            if (i >= 3 && !(value[i] > 0.0f && value[i] < 180.0f))
                return Fail(std::string(" Bad cell parameters: the cell angle ") + names[i] +
                                " must lie between 0 and 180 degrees",
                            it->second->line);
            // Keeps the first cell item met as the place to report a cell that is refused as a
            // whole, where no single value is at fault.
            if (cell_line == 0) cell_line = it->second->line;
            g_.Magnetic_Cell = true;
        }
    // One cell item is enough to get here; whether six values make a cell is left to
    // Set_Crystal_Cell, whose refusal is passed on through ERR_MagSym.
    if (g_.Magnetic_Cell) {
        LTCX_Crystal_Metrics::Init_Err_Crys();
        if (!LTCX_Crystal_Metrics::Set_Crystal_Cell({value[0], value[1], value[2]},
                                                    {value[3], value[4], value[5]}, cell_))
            return Fail(" Error in the magnetic unit cell: " +
                            std::string(LTCX_Text::Trimmed(LTCX_Crystal_Metrics::ERR_Crys_Mess)),
                        cell_line);
        cell_.length_sigmas = {sigma[0], sigma[1], sigma[2]};
        cell_.angle_sigmas = {sigma[3], sigma[4], sigma[5]};
    }

    // The transformation to the standard setting from the transforms loop.
    if (const Loop_View* l = Find({"_space_group_magn_transforms_id"})) {
        const int abc = l->Column({"_space_group_magn_transforms_pp_abc"});
        // The setting a row leads to is named in its description or, as
        // ISOCIF writes it, in its source ("BNS", "OG").
        const int what = l->Column({"_space_group_magn_transforms_description", "_space_group_magn_transforms_source"});
        if (abc < 0 || what < 0)
            return Fail(" Error reading _space_group_magn_transforms in loop", l->loop->line);
        for (int r = 0; r < l->loop->Rows(); ++r)
            if (Cell(*l, r, what).substr(0, 3) == "BNS") {
                if (!LTCX_Text::Stripped(Cell(*l, r, abc)).empty() && !Setting_Change(Cell(*l, r, abc)))
                    return Fail(" The transformation " + std::string(LTCX_Text::Stripped(Cell(*l, r, abc))) +
                                    " is no change of setting (new axes;origin)",
                                Line(*l, r));
                // Overrides a value taken from the single items above. With several BNS rows the
                // last one stands.
                g_.Trans_To_Standard = Packed(Cell(*l, r, abc), 80);
            }
    }
    return true;
}

// One operator or centring row: x,y,z text with its time reversal (a
// column of its own, or the last comma-separated item).
bool Reader::Operator_Row(const Loop_View& l, int row, int xyz, int time_col, Mat3<int>& rot, Vec3<float>& tr,
                          int& time, std::string& symb) {
    // With time_col negative the time reversal is the last item of the text: "x,y,z,-1" splits at
    // its last comma into "x,y,z" and "-1". A text without a comma leaves both parts empty and
    // fails at the integer test.
    std::string_view s = LTCX_Text::Stripped(Cell(l, row, xyz));
    std::string_view t;
    if (time_col >= 0) {
        t = Cell(l, row, time_col);
    } else {
        const auto comma = s.rfind(',');
        if (comma == std::string_view::npos) s = {};
        t = comma == std::string_view::npos ? std::string_view() : s.substr(comma + 1);
        s = comma == std::string_view::npos ? std::string_view() : s.substr(0, comma);
    }
    if (!Read_Integer(t, time) || (time != 1 && time != -1))
        return Fail(" Error reading the time inversion in line: " + Row_Text(l, row), Line(l, row));
    // ERR_Symm is shared with the symmetry module and is read right after Read_Xsym, so an older
    // error has to be cleared first.
    LTCX_Crystallographic_Symmetry::Init_Err_Symm();
    symb = Packed(s, 40);
    LTCX_Crystallographic_Symmetry::Read_Xsym(symb, 1, rot, tr);
    if (symb.empty() || LTCX_Crystallographic_Symmetry::ERR_Symm)
        return Fail(" Error reading the symmetry operator in line: " + Row_Text(l, row), Line(l, row));
    return true;
}

// Checks the loops first, then reads the centrings, then the listed operators into the front of
// the group's arrays, then multiplies those by the further centrings and hands the result to
// Complete_Magnetic_Space_Group. Rotation parts for positions go to SymOp, those for moments to
// MSymOp, at the same index, with the time reversal in Phase.
bool Reader::Operators() {
    const auto xyz_tags = {"_magnetic_space_group_symop_operation_xyz",
                           "_space_group_symop_magn_operation_xyz", "_space_group_magn_symop_operation_xyz"};
    const auto id_tags = {"_magnetic_space_group_symop_id", "_space_group_symop_magn_operation_id",
                          "_space_group_symop_magn_id", "_space_group_magn_symop_operation_id"};
    const auto cen_xyz = {"_space_group_symop_magn_centering_xyz"};
    const auto cen_id = {"_space_group_symop_magn_centering_id"};
    // An id column without its operator column means the loop is there but unusable; it is
    // reported as such before the search below could say that no operators were given.
    for (const auto& l : loops_) {
        if (l.Column(id_tags) >= 0 && l.Column(xyz_tags) < 0)
            return Fail(l.Column({"_magnetic_space_group_symop_id"}) >= 0
                            ? " Error reading the _magnetic_space_group_symop_operation loop"
                            : " Error reading the _space_group_symop_magn_operation loop",
                        l.loop->line);
        if (l.Column(cen_id) >= 0 && l.Column(cen_xyz) < 0)
            return Fail(" Error reading the _space_group_symop_magn_centering loop", l.loop->line);
    }
    // An incommensurate structure: superspace operators (x1,x2,x3,x4), no
    // three-dimensional group to build.
    for (const auto& l : loops_)
        for (const auto& name : l.names)
            if (name.find("_magn_ssg_") != std::string::npos)
                return Fail(" The MCIF file describes an incommensurate structure by a superspace group (" +
                                name + "), which is not read",
                            l.loop->line);
    if (auto it = items_.find("_cell_modulation_dimension"); it != items_.end() && !Null(*it->second)) {
        int d = 0;
        if (!Read_Integer(Text(*it->second), d) || d != 0)
            return Fail(" The MCIF file describes a modulated structure (_cell_modulation_dimension " +
                            std::string(LTCX_Text::Stripped(Text(*it->second))) + "), which is not read",
                        it->second->line);
    }
    const Loop_View* ops = Find(xyz_tags);
    // An ordinary CIF (named .mcif) gives operators without time reversal:
    // said so, not that it gives none.
    if (!ops)
        for (const char* tag : {"_space_group_symop_operation_xyz", "_symmetry_equiv_pos_as_xyz"})
            if (const Loop_View* plain = Find({tag}))
                return Fail(std::string(" The symmetry operators of the file (") + tag +
                                ") are not magnetic: a magnetic CIF gives them with their time reversal "
                                "(_space_group_symop_magn_operation_xyz)",
                            plain->loop->line);
    if (!ops) return Fail(" No symmetry operators have been provided in the MCIF file " + f_.name, 0);
    if (Count(xyz_tags) > 1)
        return Fail(" A second loop of symmetry operators in the MCIF file", Find(xyz_tags)->loop->line);
    if (Count(cen_xyz) > 1) {
        // Two spellings of the centrings (_space_group_symop_magn_centering.xyz
        // and _space_group_symop.magn_centering_xyz) are two loops of them.
        int seen = 0, line = 0;
        for (const auto& l : loops_)
            if (l.Column(cen_xyz) >= 0 && ++seen == 2) line = l.loop->line;
        return Fail(" A second loop of centring operators in the MCIF file", line);
    }
    const int xyz = ops->Column(xyz_tags);
    const int mom =
        ops->Column({"_magnetic_space_group_symop_operation_mxmymz",
                     "_space_group_symop_magn_operation_mxmymz", "_space_group_magn_symop_operation_mxmymz"});
    // The older tags have a column for the time reversal. Without one, time_col is -1 and
    // Operator_Row takes it from the end of the xyz text.
    const int time_col = ops->Column({"_magnetic_space_group_symop_operation_timereversal"});
    const int nsym = ops->loop->Rows();
    if (nsym < 1) return Fail(" No symmetry operators have been provided in the MCIF file " + f_.name, 0);

    // The centrings, the identity first (added when the file leaves it out).
    std::vector<Vec3<float>> cen_t;
    // cen_t and cen_w run in parallel: translation and time reversal of the same centring. Entry 0
    // is the identity once the checks below are done, which the multiplication loop relies on by
    // starting at 1.
    std::vector<int> cen_w;
    if (const Loop_View* cl = Find(cen_xyz)) {
        const int cx = cl->Column(cen_xyz);
        for (int r = 0; r < cl->loop->Rows(); ++r) {
            Mat3<int> rot;
            Vec3<float> t;
            int w = 1;
            std::string symb;
            if (!Operator_Row(*cl, r, cx, -1, rot, t, w, symb)) return false;
            // A centring combines with the operators through its translation and time reversal
            // alone, so a row with a rotation part cannot be used here.
            if (!detail::Is_Identity(rot))
                return Fail(" Error reading the _space_group_symop_magn_centering loop: not a translation: " +
                                Row_Text(*cl, r),
                            Line(*cl, r));
            // Identity needs time reversal +1 as well as a whole-cell translation: 0,0,0 with -1
            // is a centring of its own, reversing moments, and is kept.
            const bool identity = w == 1 && LTCX_Math_General::Zbelongv(t);
            if (identity && !cen_t.empty() && cen_w[0] == 1 && LTCX_Math_General::Zbelongv(cen_t[0]))
                continue;
            // The identity goes to the front wherever it stands in the file, and the others keep
            // their order behind it.
            cen_t.insert(identity ? cen_t.begin() : cen_t.end(), t);
            cen_w.insert(identity ? cen_w.begin() : cen_w.end(), w);
        }
    }
    if (cen_t.empty() || cen_w[0] != 1 || !LTCX_Math_General::Zbelongv(cen_t[0])) {
        cen_t.insert(cen_t.begin(), Vec3<float>{});
        cen_w.insert(cen_w.begin(), 1);
    }
    // Four operators and two centrings, the identity among them, give 8. The limit is applied
    // before the conversion to int and before the arrays are sized.
    const std::size_t total = cen_t.size() * std::size_t(nsym);
    if (total > 100000) return Fail(" Too many symmetry operators in the MCIF file", ops->loop->line);
    g_.Multip = int(total);
    // The four arrays are sized once, up front. References to their elements are held during the
    // fill, so nothing in these loops may resize them.
    g_.SymOp.assign(total, {});
    g_.MSymOp.assign(total, {});
    g_.SymopSymb.assign(total, "");
    g_.MSymopSymb.assign(total, "");
    for (int k = 0; k < nsym; ++k) {
        auto& so = g_.SymOp[k];
        auto& mo = g_.MSymOp[k];
        int time = 1;
        if (!Operator_Row(*ops, k, xyz, time_col, so.Rotation, so.Translation, time, g_.SymopSymb[k]))
            return false;
        mo.Phase = float(time);
        const std::string_view m = LTCX_Text::Stripped(Cell(*ops, k, mom));
        if (!m.empty()) {
            std::string plain;
            // Read_Xsym is given x, y and z, so the letter m is dropped: "-mx,my,mz" is read as
            // "-x,y,z".
            for (char c : m)
                if (c != 'm' && c != 'M' && c != ' ') plain += c;
            LTCX_Crystallographic_Symmetry::Init_Err_Symm();
            Vec3<float> dummy;
            LTCX_Crystallographic_Symmetry::Read_Xsym(plain, 1, mo.Rotation, dummy);
            if (LTCX_Crystallographic_Symmetry::ERR_Symm)
                return Fail(" Error reading the moment part of the operator in line: " + Row_Text(*ops, k),
                            Line(*ops, k));
            g_.MSymopSymb[k] = Packed(m, 40);
        } else {
            // A moment is an axial vector, so it turns with the rotation times its determinant,
            // and time reversal flips it. For x,y,-z with time +1 the determinant is -1, which
            // gives -x,-y,z for the moment.
            const int d = LTCX_Math_3D::Determ_A_I(so.Rotation) > 0 ? 1 : -1;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) mo.Rotation[i][j] = time * d * so.Rotation[i][j];
            g_.MSymopSymb[k] = Get_Moment_Symb(
                LTCX_Crystallographic_Symmetry::Get_SymSymbI(mo.Rotation, Vec3<float>{}), true);
        }
    }
    // Every operator times every further centring, block by block.
    std::size_t m = nsym;
    // m runs on from nsym, so operator k times centring l lands at l * nsym + k. With 4 operators,
    // centring 1 fills 4 to 7. Centring 0 is the identity, whose products are the listed operators
    // themselves.
    for (std::size_t l = 1; l < cen_t.size(); ++l)
        for (int k = 0; k < nsym; ++k, ++m) {
            auto& so = g_.SymOp[m];
            so.Rotation = g_.SymOp[k].Rotation;
            // The sum can pass a full cell, as 3/4 + 1/2 = 5/4 does, and goes through Modulo_Lat
            // before it is stored.
            for (int i = 0; i < 3; ++i)
                so.Translation[i] = LTCX_Math_General::Modulo_Lat(g_.SymOp[k].Translation[i] + cen_t[l][i]);
            auto& mo = g_.MSymOp[m];
            // A centring with time reversal -1 reverses the moment part and the phase, while the
            // position part above takes the translation alone.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) mo.Rotation[i][j] = cen_w[l] * g_.MSymOp[k].Rotation[i][j];
            mo.Phase = float(cen_w[l]) * g_.MSymOp[k].Phase;
            g_.SymopSymb[m] = LTCX_Crystallographic_Symmetry::Get_SymSymbI(so.Rotation, so.Translation);
            g_.MSymopSymb[m] = Get_Moment_Symb(
                LTCX_Crystallographic_Symmetry::Get_SymSymbI(mo.Rotation, Vec3<float>{}), true);
        }
    Complete_Magnetic_Space_Group(g_);
    if (ERR_MagSym) {
        // Copied out because Fail writes its message, with the line added, to the same
        // ERR_MagSym_Mess.
        const std::string mess(LTCX_Text::Trimmed(ERR_MagSym_Mess));
        return Fail(mess, ops->loop->line);
    }
    return true;
}

// The loop is optional, and so are its columns other than the id: a missing one gives an empty
// text, which becomes 0 or a blank field.
bool Reader::Representations() {
    const Loop_View* l = Find({"_irrep_id"});
    if (!l) return true;
    const int id = l->Column({"_irrep_id"});
    const int dim = l->Column({"_irrep_dimension"});
    const int small = l->Column({"_small_irrep_dimension", "_irrep_small_dimension"});
    const int dir = l->Column({"_irrep_direction_type"});
    const int act = l->Column({"_irrep_action"});
    const int modes = l->Column({"_irrep_modes_number"});
    const int n = l->loop->Rows();
    g_.Num_Irreps = n;
    g_.Irrep_Dim.assign(n, 0);
    g_.Small_Irrep_Dim.assign(n, 0);
    g_.Irrep_Modes_Number.assign(n, 0);
    g_.Irrep_Id.assign(n, "");
    g_.Irrep_Direction.assign(n, "");
    g_.Irrep_Action.assign(n, "");
    for (int r = 0; r < n; ++r) {
        // A null id stands for no representations: the count goes to 0 and the arrays, sized
        // above, are emptied below to agree with it. Rows read before it are dropped as well.
        if (Null(l->loop->At(r, id))) {
            g_.Num_Irreps = 0;
            break;
        }
        g_.Irrep_Id[r] = Field(Cell(*l, r, id), 15);
        if (!Read_Integer(Cell(*l, r, dim), g_.Irrep_Dim[r])) g_.Irrep_Dim[r] = 0;
        if (!Read_Integer(Cell(*l, r, small), g_.Small_Irrep_Dim[r])) g_.Small_Irrep_Dim[r] = 0;
        if (!Read_Integer(Cell(*l, r, modes), g_.Irrep_Modes_Number[r])) g_.Irrep_Modes_Number[r] = 0;
        g_.Irrep_Direction[r] = Field(Cell(*l, r, dir), 20);
        g_.Irrep_Action[r] = Field(Cell(*l, r, act), 20);
    }
    if (g_.Num_Irreps == 0) {
        g_.Irrep_Dim.clear(), g_.Small_Irrep_Dim.clear(), g_.Irrep_Modes_Number.clear();
        g_.Irrep_Id.clear(), g_.Irrep_Direction.clear(), g_.Irrep_Action.clear();
    }
    return true;
}

// Reads the vectors as one text of three components or as three separate columns; the single text
// is taken when both are there. A row that does not give three readable numbers fails the file.
bool Reader::Vectors() {
    const Loop_View* l = Find({"_magnetic_propagation_vector_seq_id", "_parent_propagation_vector_id",
                               "_magnetic_propagation_vector_kxkykz", "_parent_propagation_vector_kxkykz"});
    if (!l) return true;
    const int id = l->Column({"_magnetic_propagation_vector_seq_id", "_parent_propagation_vector_id"});
    const int k3 = l->Column({"_magnetic_propagation_vector_kxkykz", "_parent_propagation_vector_kxkykz"});
    int kc[3];
    const char* comp[3] = {"_kx", "_ky", "_kz"};
    // The joined name is a temporary that lives until the end of the statement using it, long
    // enough for Column.
    for (int i = 0; i < 3; ++i)
        kc[i] = l->Column({(std::string("_magnetic_propagation_vector") + comp[i]).c_str()});
    if (k3 < 0 && (kc[0] < 0 || kc[1] < 0 || kc[2] < 0))
        return Fail(" Error reading the propagation vector loop", l->loop->line);
    const int n = l->loop->Rows();
    g_.Num_Kvec = n;
    g_.Kvec_Label.assign(n, "");
    g_.Kvec.assign(n, Vec3<float>{});
    for (int r = 0; r < n; ++r) {
        // Without an id column the rows are numbered from 1. The view of the to_string result is
        // valid just within this statement; Field returns a copy.
        g_.Kvec_Label[r] = Field(id >= 0 ? Cell(*l, r, id) : std::string_view(std::to_string(r + 1)), 15);
        std::vector<std::string> parts;
        if (k3 >= 0) {
            // "[1/2 0 0]" and "1/2,0,0" alike.
            std::string_view k = Cell(*l, r, k3);
            // The brackets are removed as a pair; a lone one stays and is refused by the character
            // test below.
            if (k.size() >= 2 && k.front() == '[' && k.back() == ']') k = k.substr(1, k.size() - 2);
            std::string cur;
            // The added comma closes the last component. Runs of separators give no empty parts,
            // so "1/2, 0, 0" splits into "1/2", "0" and "0".
            for (char c : std::string(k) + ",") {
                if (c == ',' || c == ' ' || c == '\t') {
                    if (!cur.empty()) parts.push_back(cur);
                    cur.clear();
                } else {
                    cur += c;
                }
            }
        } else {
            for (int i = 0; i < 3; ++i) parts.emplace_back(Cell(*l, r, kc[i]));
        }
        bool ok = parts.size() == 3;
        for (int i = 0; i < 3 && ok; ++i) {
            LTCX_String_Utilities::Init_Err_String();
            const std::string& p = parts[i];
            // Demands a digit and admits just signs, points and slashes beside digits, before
            // Read_Fract sees the text: "-1/2" and "0.25" pass, "1e-3" and an empty part do not.
            // The isfinite test below stops a result that is infinite or NaN.
            ok = p.find_first_of("0123456789") != std::string::npos &&
                 p.find_first_not_of("0123456789+-./") == std::string::npos;
            if (ok) g_.Kvec[r][i] = LTCX_String_Utilities::Read_Fract(p);
            ok = ok && !LTCX_String_Utilities::ERR_String && std::isfinite(g_.Kvec[r][i]);
        }
        if (!ok) return Fail(" Error reading the propagation vector loop: " + Row_Text(*l, r), Line(*l, r));
    }
    return true;
}

// An atom whose displacement the file gives only in the anisotropic loop
// takes B = 8 pi^2 U_eq of that tensor (the first row of its label).
bool Reader::Equivalent_B(const std::vector<char>& tensor_only) {
    // Runs after the atom list is filled, as tensor_only is indexed like atoms_.Atom.
    const Loop_View* al = Find({"_atom_site_aniso_label"});
    // The equivalent U depends on the cell metric, so without a cell the atoms keep the values
    // they have.
    if (!al || !(cell_.volume > 0.0f)) return true;
    static constexpr const char* U[6] = {"_atom_site_aniso_u_11", "_atom_site_aniso_u_22", "_atom_site_aniso_u_33",
                                         "_atom_site_aniso_u_12", "_atom_site_aniso_u_13", "_atom_site_aniso_u_23"};
    static constexpr const char* B[6] = {"_atom_site_aniso_b_11", "_atom_site_aniso_b_22", "_atom_site_aniso_b_33",
                                         "_atom_site_aniso_b_12", "_atom_site_aniso_b_13", "_atom_site_aniso_b_23"};
    int c[6];
    bool is_u = true, all = true;
    for (int k = 0; k < 6; ++k) all = (c[k] = al->Column({U[k]})) >= 0 && all;
    if (!all) {
        // A loop is used if it has all six U columns or, failing that, all six B columns; a
        // mixture of the two kinds is passed over.
        is_u = false, all = true;
        for (int k = 0; k < 6; ++k) all = (c[k] = al->Column({B[k]})) >= 0 && all;
    }
    if (!all) return true;
    const int lab = al->Column({"_atom_site_aniso_label"});
    std::vector<char> done(tensor_only.size(), 0);
    for (int r = 0; r < al->loop->Rows(); ++r) {
        const std::string name = Field(Cell(*al, r, lab), 10);
        for (std::size_t i = 0; i < tensor_only.size(); ++i) {
            LTCX_Atom_Lists::Magnetic_Atom_Type& a = atoms_.Atom[i];
            // A row serves one atom: the loop leaves after the first match, and done keeps later
            // rows of that label away from it.
            if (!tensor_only[i] || done[i] || a.Label != name) continue;
            LTCX_Crystal_Metrics::Six t{}, ts{};
            for (int k = 0; k < 6; ++k)
                if (!Read_Number(Cell(*al, r, c[k]), t[std::size_t(k)], ts[std::size_t(k)]))
                    return Fail(" Error reading the anisotropic parameters of the atom " + a.Label + ": " +
                                    Row_Text(*al, r),
                                Line(*al, r));
            a.Uequiv = LTCX_Crystal_Metrics::U_Equiv(cell_, is_u ? t : LTCX_Crystal_Metrics::Convert_B_U(t));
            a.Biso = B_From_U * a.Uequiv;
            done[i] = 1;
            break;
        }
    }
    return true;
}

// Builds the atom list row by row, then adds what other loops say by label: tensors, moments,
// constraints and form-factor symbols, in that order. Constraints act on the moments already
// stored, and the form-factor search at the end needs the final Scatt_Symbol and Moment.
bool Reader::Atoms() {
    using LTCX_Atom_Lists::Magnetic_Atom_Type;
    const Loop_View* l = Find({"_magnetic_atom_site_label", "_atom_site_label"});
    if (!l || l->loop->Rows() == 0) {
        atoms_.N_Atoms = 0;
        return true;
    }
    // Columns by name, with or without the "_magnetic" prefix.
    auto col = [&](const char* tag) {
        // Held in a named string because Column receives a bare pointer to its text.
        const std::string m = std::string("_magnetic") + tag;
        return l->Column({tag, m.c_str()});
    };
    const int label = col("_atom_site_label"), type = col("_atom_site_type_symbol");
    const int xc[3] = {col("_atom_site_fract_x"), col("_atom_site_fract_y"), col("_atom_site_fract_z")};
    const int uc = col("_atom_site_u_iso_or_equiv"), bc = col("_atom_site_b_iso_or_equiv");
    const int occ = col("_atom_site_occupancy"), mult = col("_atom_site_symmetry_multiplicity");
    const int wyck = col("_atom_site_wyckoff_label");
    if (xc[0] < 0 || xc[1] < 0 || xc[2] < 0)
        return Fail(" Error reading the asymmetric unit of magnetic atoms", l->loop->line);
    const int n = l->loop->Rows();
    LTCX_Atom_Lists::Allocate_Magnetic_Atom_List(n, atoms_);
    // Marks the atoms with neither an isotropic U nor B, which Equivalent_B may fill from the
    // anisotropic loop.
    std::vector<char> tensor_only(std::size_t(n), 0);
    for (int r = 0; r < n; ++r) {
        Magnetic_Atom_Type& a = atoms_.Atom[r];
        const auto bad = [&](const char* what) {
            return Fail(std::string(" Error reading the ") + what + " of the atom " + a.Label + ": " +
                            Row_Text(*l, r),
                        Line(*l, r));
        };
        // Set before the other fields because bad() quotes it in its messages.
        a.Label = Field(Cell(*l, r, label), 10);
        const std::string_view sym =
            type >= 0 && !Cell(*l, r, type).empty() ? Cell(*l, r, type) : Cell(*l, r, label);
        if (sym.empty()) return bad("label");
        a.Chem_Symbol = LTCX_Structure_Files::Detail::Chem_Symbol_Of(sym);
        // A type naming no element is no scattering type: the label's element is both.
        const bool typed = type >= 0 && !Cell(*l, r, type).empty() && !a.Chem_Symbol.empty();
        // The type symbol is tried first; when it names no element the label is used, and typed is
        // already false by then, so the scattering symbol follows the element.
        if (a.Chem_Symbol.empty()) a.Chem_Symbol = LTCX_Structure_Files::Detail::Chem_Symbol_Of(Cell(*l, r, label));
        if (a.Chem_Symbol.empty())
            return Fail(" The atom " + a.Label + " names no chemical element: " + Row_Text(*l, r), Line(*l, r));
        // An element taken from the label alone is a reading of free text, so it is checked, with
        // the chemical formula when the file has one.
        if (type < 0 || Cell(*l, r, type).empty()) {
            const auto formula = items_.find("_chemical_formula_sum");
            const std::string why = LTCX_Structure_Files::Detail::Check_Label_Element(
                Cell(*l, r, label), a.Chem_Symbol,
                formula != items_.end() && !Null(*formula->second) ? Text(*formula->second) : std::string_view{});
            if (!why.empty()) return Fail(" Error reading atoms: " + why, Line(*l, r));
        }
        a.Scatt_Symbol = typed ? Field(sym, 4) : a.Chem_Symbol;
        for (int i = 0; i < 3; ++i)
            if (!Read_Number(Cell(*l, r, xc[i]), a.X[i], a.X_Sigma[i])) return bad("coordinates");
        float v = 0, sv = 0;
        tensor_only[std::size_t(r)] = (uc < 0 || Cell(*l, r, uc).empty()) && (bc < 0 || Cell(*l, r, bc).empty());
        // U wins over B when a row has both. The two fields are kept in step: B = 78.95683 U one
        // way, U = B / 78.95683 the other.
        if (uc >= 0 && !Cell(*l, r, uc).empty()) {
            if (!Read_Number(Cell(*l, r, uc), v, sv)) return bad("displacement factor");
            a.Uequiv = v;
            a.Biso = B_From_U * v;
            a.Biso_Sigma = B_From_U * sv;
        } else if (bc >= 0 && !Cell(*l, r, bc).empty()) {
            if (!Read_Number(Cell(*l, r, bc), v, sv)) return bad("displacement factor");
            a.Biso = v;
            a.Biso_Sigma = sv;
            a.Uequiv = v / B_From_U;
        }
        a.Aniso_Kind = "u_ij";
        a.Occ = 1.0f;
        a.Occ_Sigma = 0.0f;
        if (occ >= 0 && !Cell(*l, r, occ).empty() && !Read_Number(Cell(*l, r, occ), a.Occ, a.Occ_Sigma))
            return bad("occupancy");
        // Values no structure holds, as the other structure readers refuse them.
        namespace SF = LTCX_Structure_Files::Detail;
        if (!LTCX_Distances_Angles::Is_Fractional_Position(a.X))
            return Fail(" Coordinates of atom " + std::string(LTCX_Text::Trimmed(a.Label)) +
                            " are no fractions of a cell",
                        Line(*l, r));
        if (!(std::fabs(a.Biso) <= SF::Max_Biso) || !(std::fabs(a.Occ) <= SF::Max_Atom_Value))
            return Fail(" The Biso or occupancy of atom " + std::string(LTCX_Text::Trimmed(a.Label)) +
                            " lies beyond +/-1000",
                        Line(*l, r));
        // Multiplicity: the file's, or the size of the orbit under the group.
        int m = 0;
        // The file's value needs a column, an integer text and a value of at least 1; failing one
        // of these the orbit is counted. Get_Magnetic_Site_Multiplicity is given the group, so
        // Operators has to have completed it by now.
        if (mult < 0 || !Read_Integer(Cell(*l, r, mult), m) || m < 1) {
            m = Get_Magnetic_Site_Multiplicity(a.X, g_);
            if (m < 1) return Fail(std::string(LTCX_Text::Trimmed(ERR_MagSym_Mess)), Line(*l, r));
        }
        a.Mult = m;
        // Occupancies are stored scaled by site multiplicity over the number of operators: a full
        // site of multiplicity 4 in a group of 16 becomes 4 * 1 / 16 = 0.25. A full general
        // position stays at 1.
        a.Occ = float(m) * a.Occ / float(g_.Multip);
        a.Occ_Sigma = float(m) * a.Occ_Sigma / float(g_.Multip);
        if (wyck >= 0 && !Cell(*l, r, wyck).empty())
            a.Wyckoff = std::string(1, LTCX_Text::Stripped(Cell(*l, r, wyck))[0]);
    }

    if (!Equivalent_B(tensor_only)) return false;

    // Moments: every atom of the label.
    if (const Loop_View* ml = Find({"_magnetic_atom_site_moment_label", "_atom_site_moment_label"})) {
        const int lab = ml->Column({"_magnetic_atom_site_moment_label", "_atom_site_moment_label"});
        int mc[3];
        const char* axis[3] = {"x", "y", "z"};
        for (int i = 0; i < 3; ++i) {
            const std::string t = std::string("_atom_site_moment_crystalaxis_") + axis[i];
            const std::string tm = "_magnetic" + t;
            mc[i] = ml->Column({t.c_str(), tm.c_str()});
        }
        if (mc[0] < 0 || mc[1] < 0 || mc[2] < 0)
            return Fail(" Error reading the magnetic_atom_site_moment loop", ml->loop->line);
        for (int r = 0; r < ml->loop->Rows(); ++r) {
            Vec3<float> mv{}, ms{};
            for (int i = 0; i < 3; ++i)
                if (!Read_Number(Cell(*ml, r, mc[i]), mv[i], ms[i]) ||
                    !(std::fabs(mv[i]) <= LTCX_Structure_Files::Detail::Max_Atom_Value))
                    return Fail(" Error reading magnetic moment #" + LTCX_Format::Fmt_I(r + 1, 4) + " -> " +
                                    Row_Text(*ml, r).substr(0, 150),
                                Line(*ml, r));
            const std::string name = Field(Cell(*ml, r, lab), 10);
            // No break, so atoms sharing a label get the same moment. The imaginary part is
            // cleared, as the file gives a real vector.
            for (auto& a : atoms_.Atom)
                if (a.Label == name) {
                    a.SkR[0] = mv;
                    a.SkR_Sigma[0] = ms;
                    a.SkI[0] = {};
                    a.SkI_Sigma[0] = {};
                    // A Moment above 0.001 marks the atom as magnetic for the form-factor check at
                    // the end of this method.
                    a.Moment = 99.0f;
                }
        }
    }

    // Constraints, after the moments: the first atom of the label.
    if (const Loop_View* cl = Find({"_magnetic_atom_site_moment_symmetry_constraints_label"})) {
        const int lab = cl->Column({"_magnetic_atom_site_moment_symmetry_constraints_label"});
        const int con = cl->Column({"_atom_site_magnetic_moment_symmetry_constraints_mxmymz"});
        if (con < 0)
            return Fail(" Error reading the magnetic_atom_site_moment_symmetry_constraints loop",
                        cl->loop->line);
        g_.Moment_Constraints = true;
        for (int r = 0; r < cl->loop->Rows(); ++r) {
            std::string c(LTCX_Text::Stripped(Cell(*cl, r, con)));
            if (c.find(',') == std::string::npos) {
                // "mx my mz" in quotes: the words joined by commas.
                std::string joined, cur;
                // The added blank closes the last word: "mx my 0" becomes "mx,my,0".
                for (char ch : c + " ") {
                    if (ch == ' ' || ch == '\t') {
                        if (!cur.empty()) joined += (joined.empty() ? "" : ",") + cur;
                        cur.clear();
                    } else {
                        cur += ch;
                    }
                }
                c = joined;
            }
            std::string plain;
            // Letters m are dropped, as Get_Mat_From_Symb is told to look for x, y and z.
            for (char ch : c)
                if (ch != 'm' && ch != 'M' && ch != ' ') plain += ch;
            LTCX_Math::Mat3<float> C{};
            LTCX_String_Utilities::Get_Mat_From_Symb(plain, C, "xyz");
            if (LTCX_String_Utilities::ERR_String)
                return Fail(" Error reading the moment constraint: " + Row_Text(*cl, r), Line(*cl, r));
            const std::string name = Field(Cell(*cl, r, lab), 10);
            for (auto& a : atoms_.Atom) {
                if (a.Label != name) continue;
                for (auto& sk : a.SkR) {
                    Vec3<float> t{};
                    // Row i of C gives component i of the moment. For "mx,mx,0" a stored (2,1,0)
                    // becomes (2,2,0). The result is gathered in t because sk is still being read
                    // while it is built.
                    for (int i = 0; i < 3; ++i) t[i] = C[i][0] * sk[0] + C[i][1] * sk[1] + C[i][2] * sk[2];
                    sk = t;
                }
                a.Info = Field(Row_Text(*cl, r), 40);
                a.Moment = 99.0f;
                break;
            }
        }
    }

    // Atom types: the form-factor symbol of every atom of the element.
    if (const Loop_View* tl = Find({"_atom_type_symbol"});
        tl && tl->loop->Columns() >= 2 && tl->names[1].find("_atom_type_symbol") != std::string::npos) {
        for (int r = 0; r < tl->loop->Rows(); ++r) {
            const std::string el(LTCX_Text::Stripped(Cell(*tl, r, 0)));
            const CIF_Value& form = tl->loop->At(r, 1);
            // Chem_Symbol is compared exactly, so an entry longer than two characters, such as an
            // ion, names no element here and is passed over.
            if (el.empty() || el.size() > 2) continue;
            for (auto& a : atoms_.Atom)
                if (a.Chem_Symbol == el) {
                    a.Scatt_Symbol = Field(Text(form), 4);
                    if (!Null(form)) a.Moment = 99.0f;
                }
        }
    }

    // The <j0> row of each magnetic atom.
    LTCX_Element_Tables::Set_Magnetic_Form_Tables();
    for (int r = 0; r < n; ++r) {
        auto& a = atoms_.Atom[r];
        const std::string code = Write_Magnetic_Form_Code(a.Scatt_Symbol);
        a.Index[1] = LTCX_Element_Tables::Find_Magnetic_Form_J0(code);
        // 0 means no row was found. That is tolerated for atoms whose Moment is not above 0.001,
        // which need no magnetic scattering.
        if (a.Index[1] == 0 && a.Moment > 0.001f)
            return Fail(" No magnetic form factor for the atom " + a.Label + " (" + a.Scatt_Symbol + " -> " +
                            code + ")",
                        Line(*l, r));
    }
    return true;
}

bool Reader::Run() {
    LTCX_CIF::CIF_Syntax_Error error;
    if (!LTCX_CIF::Parse_CIF(f_.line, 1, int(f_.line.size()), doc_, error))
        return Fail(" CIF syntax error: " + error.message, error.line);
    // The first data block that holds anything.
    const LTCX_CIF::CIF_Block* block = nullptr;
    // An empty leading block would otherwise hide the data behind it; blocks after the chosen one
    // are not read.
    for (const auto& b : doc_.blocks)
        if (!b.items.empty() || !b.loops.empty()) {
            block = &b;
            break;
        }
    if (!block) return Fail(" No symmetry operators have been provided in the MCIF file " + f_.name, 0);
    // Two names of one spelling (mmCIF's _a.b_c and _a_b.c are two names):
    // the one written as the tag is looked up by, else the first.
    for (const auto& it : block->items) {
        const auto [at, fresh] = items_.try_emplace(Data_Name_Key(it.name), &it.value);
        if (!fresh && LTCX_CIF::Same_Data_Name(it.name, at->first)) at->second = &it.value;
    }
    for (const auto& lp : block->loops) {
        Loop_View v{&lp, {}};
        for (const auto& nm : lp.names) v.names.push_back(Data_Name_Key(nm));
        loops_.push_back(std::move(v));
    }
    return Items() && Operators() && Representations() && Vectors() && Atoms();
}

}  // namespace

// The group and atoms are reset before reading, so nothing of an earlier file survives in them;
// the cell is not reset. Run's result is dropped because a failure is already recorded in
// ERR_MagSym.
void Readn_Set_Magnetic_Structure_MCIF(const LTCX_Structure_Files::File_Lines_Type& lines, Cell_Type& cell,
                                       Magnetic_Space_Group_Type& g, Magnetic_Atom_List_Type& atoms) {
    Init_Err_MagSym();
    g = Magnetic_Space_Group_Type{};
    Init_Magnetic_Space_Group(g);
    atoms = Magnetic_Atom_List_Type{};
    Reader(lines, cell, g, atoms).Run();
}

// Loads the lines and hands them to the other overload. When the file cannot be loaded, the group
// and atoms are reset here just as that overload would do, and the message moves from ERR_Files to
// ERR_MagSym, so callers have one flag to test.
void Readn_Set_Magnetic_Structure_MCIF(std::string_view file_name, Cell_Type& cell,
                                       Magnetic_Space_Group_Type& g, Magnetic_Atom_List_Type& atoms) {
    LTCX_Structure_Files::File_Lines_Type lines;
    LTCX_Structure_Files::Init_Err_Files();
    LTCX_Structure_Files::Get_File_Lines(file_name, lines);
    if (LTCX_Structure_Files::ERR_Files) {
        g = Magnetic_Space_Group_Type{};
        Init_Magnetic_Space_Group(g);
        atoms = Magnetic_Atom_List_Type{};
        Set_Error(ERR_MagSym, ERR_MagSym_Mess,
                  std::string(LTCX_Text::Trimmed(LTCX_Structure_Files::ERR_Files_Mess)));
        return;
    }
    if (lines.name.empty()) lines.name = std::string(file_name);
    Readn_Set_Magnetic_Structure_MCIF(lines, cell, g, atoms);
}

// Splits the symbol into element and remainder in lower case, finds the charge in the remainder
// and joins prefix, element and charge to at most four upper-case characters. For a rare earth the
// form-factor table decides between the two prefixes; for other elements the code is returned
// without a look at the table.
std::string Write_Magnetic_Form_Code(std::string_view symbol) {
    std::string s;
    for (char c : LTCX_Text::Stripped(symbol)) s += LTCX_Formats_Text::Lower(c);
    s = s.substr(0, std::min<std::size_t>(s.size(), 6));
    // The element: one letter, or two when the second is a letter.
    const std::size_t el = s.size() > 1 && s[1] >= 'a' && s[1] <= 'z' ? 2 : 1;
    // For "V3+" the second character is a digit, so the element is "v" and the remainder "3+". The
    // min covers an empty symbol, whose element is empty too.
    const std::string element = s.substr(0, std::min(el, s.size()));
    std::string rest = s.substr(element.size());
    static const char* rare_earths[] = {"ce", "pr", "nd", "sm", "eu", "gd",
                                        "tb", "dy", "ho", "er", "tm", "yb"};
    const bool rare = std::find_if(std::begin(rare_earths), std::end(rare_earths),
                                   [&](const char* r) { return element == r; }) != std::end(rare_earths);
    auto upper = [](std::string t) {
        for (char& c : t) c = LTCX_Formats_Text::Upper(c);
        // The cut to four drops surplus digits at the end: "mfe22", from "Fe2" without a plus
        // sign, becomes "MFE2".
        return t.substr(0, std::min<std::size_t>(t.size(), 4));
    };
    const std::size_t plus = rest.find('+');
    if (rare) {
        int charge = 3;
        if (plus != std::string::npos) {
            std::string digits = rest;
            // The sign is removed wherever it stands, so "3+" and "+3" both give 3. A remainder
            // with no digits falls back to 3.
            digits.erase(plus, 1);
            if (!Read_Integer(digits, charge)) charge = 3;
        }
        // Reduced to one non-negative digit, so prefix, two-letter element and charge fill exactly
        // four characters.
        const std::string j = upper("j" + element + std::to_string(((charge % 10) + 10) % 10));
        // Loaded on demand, as this function can be called without the reader having run.
        if (LTCX_Element_Tables::Magnetic_Form_J0.empty()) LTCX_Element_Tables::Set_Magnetic_Form_Tables();
        if (LTCX_Element_Tables::Find_Magnetic_Form_J0(j) > 0) return j;
        // No <j0> of the J form for this ion (Sm3+, Eu3+): its M row.
        return upper("m" + element + std::to_string(((charge % 10) + 10) % 10));
    }
    if (plus != std::string::npos) {
        int charge = 3;
        // The charge is the one digit before the plus: "Fe3+" leaves "3+", giving charge 3, and
        // erasing both characters leaves nothing between element and charge, hence "MFE3". With no
        // digit there, as in "Fe+", 3 is assumed.
        if (plus == 0 || !Read_Integer(rest.substr(plus - 1, 1), charge)) charge = 3;
        if (plus > 0)
            rest.erase(plus - 1, 2);
        else
            rest.erase(0, 1);
        return upper("m" + element + std::string(LTCX_Text::Stripped(rest)) + std::to_string(charge));
    }
    return upper("m" + element + std::string(LTCX_Text::Stripped(rest)) + "2");
}

}  // namespace LTCX_Magnetic_Symmetry
