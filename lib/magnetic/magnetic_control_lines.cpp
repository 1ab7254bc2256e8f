// The magnetic space group of a control-file phase: the explicit form, as
// the magnetic CIF converter writes it, and the database form.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "magnetic/magnetic_group_support.hpp"
#include "magnetic/magnetic_symmetry.hpp"
#include "math/fixed_text.hpp"
#include "math/math_3d.hpp"
#include "math/norms.hpp"
#include "math/string_numbers.hpp"
#include "math/string_utilities.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/tabulated_rotations.hpp"

namespace LTCX_Magnetic_Symmetry {

namespace {

using namespace detail;
using LTCX_Error::Set_Error;
using LTCX_Math::Mat3;
namespace CS = LTCX_Crystallographic_Symmetry;

constexpr std::size_t Line_Width = 132;
constexpr char No_Symbol[] = " The Magnetic Space Group symbol is not provided in the KVC file! ";
constexpr char No_Count[] = " The number of symmetry operators is not provided in the KVC file! ";

// The working copy of a line: left-adjusted, cut to 132 characters.
std::string Line(std::span<const std::string> lines, int n) {
    // Line numbers count from 1 here and in the callers, hence the subtraction. There is no bounds
    // check: Readn_Set_Magnetic_Space_Group verifies that first and last lie within the lines
    // before either form is read.
    std::string_view s = lines[std::size_t(n - 1)];
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    // Leading blanks go before the cut, so they do not use up the width. The fixed column offsets
    // used further on also rely on a keyword starting at column 0.
    s.remove_prefix(i);
    std::string out(s.substr(0, std::min(s.size(), Line_Width)));
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return out;
}

// Half-open range of zero-based columns, clipped to the text. A start past the end or a reversed
// range gives an empty view instead of the exception substr would throw: columns 1 to 9 of "abc"
// give "bc".
std::string_view Columns(std::string_view s, std::size_t from, std::size_t to_excl) {
    if (from >= s.size() || to_excl <= from) return {};
    return s.substr(from, std::min(to_excl, s.size()) - from);
}

std::string_view After(std::string_view s, std::size_t from) {
    return from < s.size() ? s.substr(from) : std::string_view{};
}

bool Fail(std::string_view text) { return Set_Error(ERR_MagSym, ERR_MagSym_Mess, text); }

std::string Numbered(std::string_view text, int line) {
    return std::string(text) + " (line " + std::to_string(line) + ")";
}

// How the moment matrix of an operator is obtained: derived computes it from the rotation and the
// time inversion, uvw reads the moment text as it stands, and mxmymz first rewrites that text in
// u, v, w.
enum class Notation { derived, uvw, mxmymz };

// Comment lines, and blank ones, stand anywhere among the operator lines.
bool Skipped(std::string_view line) { return line.starts_with('!') || LTCX_Text::Len_Trim(line) == 0; }

// Explicit form; returns false after setting the error state.
bool Explicit_Form(std::span<const std::string> lines, int first, int last, Magnetic_Space_Group_Type& g,
                   bool uvw_notation) {
    const std::string head = Line(lines, first);
    const std::size_t i = head.find("Magnetic Space");
    if (i == std::string::npos) return Fail(No_Symbol);
    const std::size_t j = head.find("number:");
    if (j != std::string::npos) g.BNS_Symbol = Clean_Field(Columns(head, 0, j), 34);
    // The number field starts after the seven characters of "number:", or at column 6 when that
    // word is absent, and stops three columns before "Magnetic Space", where a "<--" stands. With
    // "Pnma number:62.441 <--Magnetic Space" this takes columns 12 to 18. The test i >= 3 keeps
    // the unsigned subtraction from wrapping round to a huge end column.
    const std::size_t number_from = j == std::string::npos ? 6 : j + 7;
    if (i >= 3) g.BNS_Number = Clean_Field(Columns(head, number_from, i - 3), 15);
    if (last < first + 1) return Fail(No_Count);

    int nsym = 0, cen = 0, nclat = 0, nant = 0, next = 0;
    bool counts = false;
    // The descriptive lines are optional and may come in any order, but they must precede the
    // N_Clat line, where the scan stops. Unrecognised lines are passed over. The numbers added to
    // k and m are the lengths of the keywords, so they must change together with the texts.
    for (int l = first + 1; l <= last; ++l) {
        const std::string s = Line(lines, l);
        if (std::size_t k = s.find("Transform to standard:"); k != std::string::npos) {
            g.Trans_To_Standard = Clean_Field(After(s, k + 22), 80);
        } else if (k = s.find("Parent Space Group:"); k != std::string::npos) {
            if (const std::size_t m = s.find("IT_number:"); m != std::string::npos) {
                g.Parent_Symbol = Clean_Field(Columns(s, k + 19, m), 20);
                int number = 0;
                // An unreadable number is stored as 0 and does not stop the reading.
                g.Parent_Number = Read_Int(After(s, m + 10), number) ? number : 0;
            } else {
                g.Parent_Symbol = Clean_Field(After(s, k + 19), 20);
            }
        } else if (k = s.find("Transform from Parent:"); k != std::string::npos) {
            g.Trans_From_Parent = Clean_Field(After(s, k + 22), 80);
        } else if (s.find("N_Clat") != std::string::npos) {
            if (l + 1 > last) return Fail(No_Count);
            std::array<float, 4> c{};
            const std::string values = Line(lines, l + 1);
            // The counts are read as reals and accepted only when whole, not negative and at most
            // a million, so that the conversion to int below is exact. A value such as 2.5 is
            // refused rather than truncated.
            if (!Read_Reals(values, c.data(), 4) || std::any_of(c.begin(), c.end(), [](float x) {
                    return x != std::floor(x) || x < 0.0f || x > 1.0e6f;
                }))
                return Fail(Numbered(" Error reading Nsym, Cen, N_Clat, N_Ant in line: " +
                                         std::string(LTCX_Text::Trimmed(values)),
                                     l + 1));
            nsym = int(c[0]), cen = int(c[1]), nclat = int(c[2]), nant = int(c[3]);
            // From here on, next is the first line not yet consumed. The count line itself is next
            // - 1, which the messages below use until the vectors have been read.
            next = l + 2;
            counts = true;
            break;
        }
    }
    if (!counts || nsym == 0) return Fail(No_Count);
    if (cen > 2)
        return Fail(Numbered(" Cen must be 0, 1 or 2 in the KVC file: " + std::to_string(cen), next - 1));
    // No magnetic group has more operators, nor a cell more centrings, than
    // these; larger counts are typing errors, not groups.
    if (nsym > 384 || nclat > 191 || nant > 192)
        return Fail(
            Numbered(" Too many operators or centring vectors in the KVC file: " + std::to_string(nsym) +
                         " " + std::to_string(cen) + " " + std::to_string(nclat) + " " + std::to_string(nant),
                     next - 1));

    // Entry 0 is the zero translation, which the file does not list; the centring vectors read
    // below therefore start at index 1. The anti-translations have no such entry and start at 0.
    g.Num_Lat = nclat + 1;
    g.Latt_trans.assign(std::size_t(g.Num_Lat), Vec3<float>{});
    if (nant >= 1) {
        g.aLatt_trans.assign(std::size_t(nant), Vec3<float>{});
        g.Num_aLat = nant;
        g.MagType = 4;
    }
    // Values 0 and 1 of cen both count as one; only 2 doubles the group by the inversion.
    g.Centred = cen >= 2 ? cen : 1;
    g.NumOps = nsym;
    // With nsym 4, cen 2, one centring and two anti-translations this is 4 * 2 * (2 + 2) = 32. The
    // limits above keep the product at 384 * 2 * 384 = 294912 or less, well within an int.
    g.Multip = nsym * g.Centred * (g.Num_Lat + g.Num_aLat);
    // The arrays get their final size now because the completion step writes by index and holds
    // references to two elements at once, so nothing may reallocate later.
    g.SymopSymb.assign(std::size_t(g.Multip), std::string());
    g.SymOp.assign(std::size_t(g.Multip), Symmetry_Operator_Type{});
    g.MSymopSymb.assign(std::size_t(g.Multip), std::string());
    g.MSymOp.assign(std::size_t(g.Multip), Magnetic_Operator_Type{});

    // Centring, then anti-centring vectors, each after its keyword line.
    auto read_vectors = [&](const char* key, const char* missing, std::vector<Vec3<float>>& to, int from_col,
                            int n) -> bool {
        // The search starts at next and may pass over other lines, but the vectors themselves must
        // follow the keyword line directly, without comments or blanks between them. The centring
        // block has to come before the anti-centring one, since its keyword is also contained in
        // the longer "Anti-Centring vectors".
        int l = next;
        while (l <= last && Line(lines, l).find(key) == std::string::npos) ++l;
        if (l > last) return Fail(missing);
        for (int v = 0; v < n; ++v) {
            const int at = l + 1 + v;
            if (at > last)
                return Fail(Numbered(std::string(" Missing vector after '") + key + "' in the KVC file", l));
            const std::string s = Line(lines, at);
            if (!Read_Reals(s, to[std::size_t(from_col + v)].data(), 3))
                return Fail(
                    Numbered(" Error reading a vector in line: " + std::string(LTCX_Text::Trimmed(s)), at));
        }
        next = l + n + 1;
        return true;
    };
    if (nclat >= 1 &&
        !read_vectors("Centring vectors", " 'Centring vectors' line is not provided in the KVC file! ",
                      g.Latt_trans, 1, nclat))
        return false;
    if (nant >= 1 && !read_vectors("Anti-Centring vectors",
                                   " 'Anti-Centring vectors' line is not provided in the KVC file! ",
                                   g.aLatt_trans, 0, nant))
        return false;

    auto without_comment = [](std::string s) {
        // An exclamation mark in column 0 is left alone, because such lines are already dropped by
        // Skipped.
        if (const std::size_t c = s.find('!'); c != std::string::npos && c >= 1) s.resize(c);
        return s;
    };

    // The form of the operator lines, from the first one.
    std::array<std::string, 10> words;
    int nwords = 0;
    Notation notation = Notation::derived;
    {
        // This only looks ahead: next is not moved, and the main loop below meets the same line
        // again as its first operator.
        int l = next;
        while (l <= last && Skipped(Line(lines, l))) ++l;
        if (l > last)
            return Fail(Numbered(" Missing symmetry operators in the KVC file: 0 of " + std::to_string(nsym) +
                                     " found up to line " + std::to_string(last),
                                 last));
        const std::string s = without_comment(Line(lines, l));
        LTCX_String_Utilities::GetWord(s, words, nwords);
        // The first word is a label. Two words mean a position text with the time inversion after
        // its last comma; three mean position and moment; four add the time inversion as a word of
        // its own.
        if (nwords < 2 || nwords > 4)
            return Fail(" Error in Shubnikov operator: " + std::string(LTCX_Text::Trimmed(s)));
        // The first operator line fixes the notation and the word count for the whole list. A u
        // anywhere in it wins over mx.
        if (s.find_first_of("uU") != std::string::npos)
            notation = Notation::uvw;
        else if (s.find("mx") != std::string::npos || s.find("MX") != std::string::npos)
            notation = Notation::mxmymz;
        // The derived notation multiplies by the time inversion, which a three-word line does not
        // carry; time would stay 0 and give a zero moment matrix.
        if (notation == Notation::derived && nwords == 3)
            return Fail(" Error in Shubnikov operator (no time reversal): " +
                        std::string(LTCX_Text::Trimmed(s)));
    }
    // This selects the notation of the moment texts that are written, not of those that are read:
    // a request for u, v, w overrides the mx, my, mz of the file.
    g.MCIF_Symbols = notation == Notation::mxmymz && !uvw_notation;

    int k = 0;
    int l = next;
    for (; l <= last; ++l) {
        const std::string input = Line(lines, l);
        if (Skipped(input)) continue;
        std::string s = without_comment(input);
        const std::size_t blank = s.find(' ');
        // The label is discarded without being checked, so operators are stored in the order of
        // their lines. "3 -x,-y,z,1" becomes "-x,-y,z,1"; a line without a blank becomes empty and
        // is refused below.
        s = blank == std::string::npos ? std::string()
                                       : std::string(LTCX_Text::Stripped(std::string_view(s).substr(blank)));
        // Anything after the last announced operator is left unread. In that case k ends at nsym +
        // 1, which still passes the test for a short list.
        if (++k > nsym) break;
        const std::string bad = " Error in Shubnikov operator: " + std::string(LTCX_Text::Trimmed(input));
        const std::string bad_time =
            " Error reading the time inversion in line: " + std::string(LTCX_Text::Trimmed(input));
        std::string xyz, moment;
        int time = 0;
        bool has_time = false;
        if (nwords == 2) {
            // The last comma separates the time inversion: "-x,y,-z,-1" splits into "-x,y,-z" and
            // -1.
            const std::size_t comma = s.rfind(',');
            if (comma == std::string::npos) return Fail(bad);
            xyz = s.substr(0, comma);
            if (!Read_Int(After(s, comma + 1), time)) return Fail(bad_time);
            has_time = true;
        } else {
            int n = 0;
            LTCX_String_Utilities::GetWord(s, words, n);
            // The label is already gone, hence one word fewer than on the first line. Extra words
            // are ignored.
            if (n < nwords - 1) return Fail(bad);
            xyz = words[0];
            moment = words[1];
            if (nwords == 4) {
                if (!Read_Int(words[2], time)) return Fail(bad_time);
                has_time = true;
            }
        }
        if (has_time && time != 1 && time != -1) return Fail(bad_time);
        const std::size_t op = std::size_t(k - 1);
        g.SymopSymb[op] = Clean_Field(xyz, Op_Text_Width);
        CS::Read_Xsym(xyz, 1, g.SymOp[op].Rotation, g.SymOp[op].Translation);
        if (CS::ERR_Symm) return Fail(bad);
        Mat3<int>& mom = g.MSymOp[op].Rotation;
        float phase = 0.0f;
        if (notation == Notation::derived) {
            // A magnetic moment is an axial vector, so it transforms with det(R) * time * R. For a
            // mirror diag(1,-1,1) with time 1 the determinant is -1 and the moment matrix is
            // diag(-1,1,-1); with time -1 it is diag(1,-1,1).
            const int d = LTCX_Math_3D::Determ_A_I(g.SymOp[op].Rotation);
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) mom[a][b] = d * time * g.SymOp[op].Rotation[a][b];
        } else {
            std::string text;
            if (notation == Notation::uvw) {
                text = std::string(LTCX_Text::Trimmed(moment));
            } else {
                // Dropping the m and renaming the axes lets one reader serve both notations:
                // "-mx,my,-mz" becomes "-u,v,-w". Signs and digits pass through unchanged.
                for (char c : moment) {
                    switch (c) {
                        case 'm':
                        case 'M':
                            break;
                        case 'x':
                        case 'X':
                            text += 'u';
                            break;
                        case 'y':
                        case 'Y':
                            text += 'v';
                            break;
                        case 'z':
                        case 'Z':
                            text += 'w';
                            break;
                        default:
                            text += c;
                    }
                }
                text = LTCX_String_Utilities::Pack_String(text);
            }
            CS::Read_Msymm(text + ",0.0", mom, phase, true);
            if (CS::ERR_Symm) return Fail(bad);
        }
        // The time inversion is taken from the two matrices, not from the time word. For an
        // explicit moment text the matrix therefore decides, even when the line also states a
        // value.
        g.MSymOp[op].Phase = float(Time_Reversal(g.SymOp[op].Rotation, mom));
        std::string ignored;
        // The moment text is regenerated from the matrices, while the position text is thrown away
        // because SymopSymb keeps the one from the file.
        Operator_Texts(g.SymOp[op].Rotation, mom, g.SymOp[op].Translation, g.MCIF_Symbols, ignored,
                       g.MSymopSymb[op]);
    }
    if (k < nsym)
        // A short list would leave operators empty in a group that looks complete.
        return Fail(Numbered(" Missing symmetry operators in the KVC file: " + std::to_string(k) + " of " +
                                 std::to_string(nsym) + " found up to line " + std::to_string(last),
                             last));

    // Completion: inversion, centrings, anti-translations.
    int m = nsym;
    // Writes the product of a stored operator with an inversion or a translation into another
    // slot. The translation is inverted first, then shifted and brought back into the cell: 0.75
    // shifted by 0.5 gives 0.25. Inversion leaves the moment matrix as it is, since an axial
    // vector does not change under it; negate applies the time reversal to both the matrix and the
    // phase.
    auto copy = [&](int from, int to, const Vec3<float>& shift, bool negate, bool invert) {
        Symmetry_Operator_Type& op = g.SymOp[std::size_t(to)];
        const Symmetry_Operator_Type& src = g.SymOp[std::size_t(from)];
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b) op.Rotation[a][b] = invert ? -src.Rotation[a][b] : src.Rotation[a][b];
            op.Translation[a] =
                LTCX_Math_General::Modulo_Lat((invert ? -src.Translation[a] : src.Translation[a]) + shift[a]);
        }
        Magnetic_Operator_Type& mop = g.MSymOp[std::size_t(to)];
        mop = g.MSymOp[std::size_t(from)];
        if (negate) {
            for (auto& row : mop.Rotation)
                for (int& x : row) x = -x;
            mop.Phase = -mop.Phase;
        }
        // Both texts are rebuilt from the new matrices, so they agree with the copied operator and
        // not with its source.
        g.SymopSymb[std::size_t(to)] =
            Clean_Field(CS::Get_SymSymbI(op.Rotation, op.Translation), Op_Text_Width);
        g.MSymopSymb[std::size_t(to)] =
            Get_Moment_Symb(CS::Get_SymSymbI(mop.Rotation, Vec3<float>{}), g.MCIF_Symbols, Op_Text_Width);
    };
    // The inversion products must exist before the translations are applied, because each
    // translation copies the first m operators as one block.
    if (cen == 2) {
        for (int q = 0; q < nsym; ++q) copy(q, nsym + q, Vec3<float>{}, false, true);
        m = 2 * nsym;
    }
    // With nsym 4, cen 2, one centring and two anti-translations, m is 8: slots 8 to 15 hold the
    // centring copies and 16 to 31 the anti-translated ones, which fills Multip exactly.
    // Anti-translations act on the first block alone, so the file has to list their combinations
    // with the centrings as vectors of their own.
    int to = m;
    for (int c = 1; c < g.Num_Lat; ++c)
        for (int q = 0; q < m; ++q) copy(q, to++, g.Latt_trans[std::size_t(c)], false, false);
    for (int a = 0; a < g.Num_aLat; ++a)
        for (int q = 0; q < m; ++q) copy(q, to++, g.aLatt_trans[std::size_t(a)], true, false);
    return true;
}

bool Database_Form(std::span<const std::string> lines, int first, int last, Magnetic_Space_Group_Type& g) {
    const std::string head = Line(lines, first);
    if (head.find("Magnetic Space") == std::string::npos) return Fail(No_Symbol);
    // The key for the database is the first word of the header line, or the whole line when it has
    // no blank.
    const std::string key = Clean_Field(head.substr(0, std::min(head.find(' '), head.size())), 40);
    constexpr char No_Setting[] = " The transformation to standard is needed even if it is: a,b,c;0,0,0 ";
    if (last < first + 1) return Fail(No_Setting);
    const std::string s1 = Line(lines, first + 1);
    if (s1.find("Transform to standard:") == std::string::npos) return Fail(No_Setting);
    std::string setting;
    // With a "<--" marker the setting is everything up to it, blanks included; without one, just
    // the first word after the keyword is taken, so that trailing remarks stay out.
    if (const std::size_t p = s1.find("<--"); p != std::string::npos) {
        setting = std::string(Columns(s1, 22, p));
    } else {
        const std::string_view rest = LTCX_Text::Stripped(After(s1, 22));
        setting = std::string(rest.substr(0, std::min(rest.find(' '), rest.size())));
    }
    std::string parent;
    // The parent lines are optional but tied to their positions, the second and third after the
    // header. Their parts are joined into one text: symbol, number, then transformation. The
    // search respects case, and "Parent space group:" is spelled differently from the keyword of
    // the explicit form.
    if (first + 2 <= last) {
        const std::string s2 = Line(lines, first + 2);
        const std::size_t j = s2.find("IT_number:");
        if (s2.find("Parent space group:") != std::string::npos && j != std::string::npos) {
            parent = std::string(LTCX_Text::Trimmed(Columns(s2, 19, j))) + " ";
            // Without the closing marker the number is left out and the symbol alone is kept.
            if (const std::size_t p = s2.find("<--"); p != std::string::npos)
                parent += Columns(s2, j + 10, p);
        }
    }
    if (first + 3 <= last) {
        const std::string s3 = Line(lines, first + 3);
        if (s3.find("Transform from Parent:") != std::string::npos) {
            parent = std::string(LTCX_Text::Trimmed(parent)) + "  ";
            if (const std::size_t p = s3.find("<--"); p != std::string::npos) parent += Columns(s3, 22, p);
        }
    }
    // A blank-padded identity is the database setting, not a change of it.
    const std::string_view wanted = LTCX_Text::Stripped(setting);
    // A blank parent is passed as no value at all, not as an empty text.
    if (LTCX_Text::Stripped(parent).empty())
        Set_Magnetic_Space_Group(key, wanted, g, std::nullopt, false, false, true);
    else
        Set_Magnetic_Space_Group(key, wanted, g, std::string_view(parent), false, false, true);
    // Success is read from the module's error flag, since the result of the call is not used.
    return !ERR_MagSym;
}

}  // namespace

// Resets the group, chooses between the two forms and hands the lines on. Nothing is returned: the
// outcome is in ERR_MagSym, which callers must test, because a failure midway can leave the group
// partly filled. The range first to last counts from 1 and includes both ends.
void Readn_Set_Magnetic_Space_Group(std::span<const std::string> lines, int first, int last,
                                    Magnetic_Space_Group_Type& g, std::string_view mode, bool uvw_notation) {
    g = Magnetic_Space_Group_Type{};
    Init_Magnetic_Space_Group(g);
    if (first < 1 || last < first || std::size_t(last) > lines.size())
        return void(Fail(" The lines of the magnetic space group are out of range (" + std::to_string(first) +
                         " to " + std::to_string(last) + ")"));
    std::string key = LTCX_String_Utilities::L_Case(mode);
    // Eight characters is the length of "database", so a longer mode that begins with that word
    // still selects it.
    if (key.size() > 8) key.resize(8);
    key = std::string(LTCX_Text::Trimmed(key));
    // The lines can overrule the mode: when both marker texts occur anywhere in the range, the
    // database form is used whatever other mode was given. Case does not matter for this test,
    // unlike the searches inside the two forms.
    if (key != "database") {
        bool standard = false, nonmagnetic = false;
        for (int l = first; l <= last && !(standard && nonmagnetic); ++l) {
            const std::string s = LTCX_String_Utilities::L_Case(Line(lines, l));
            standard = standard || s.find("transform to standard:") != std::string::npos;
            nonmagnetic = nonmagnetic || s.find("<--nonmagnetic") != std::string::npos;
        }
        if (standard && nonmagnetic) key = "database";
    }
    if (key == "kvc") {
        Explicit_Form(lines, first, last, g, uvw_notation);
    } else if (key == "database") {
        Database_Form(lines, first, last, g);
    } else if (key == "lcf") {
        // An empty group returned as success would be refined as P1.
        Fail(" => LCF file not yet implemented!");
    } else {
        Fail(" => Unknown form of the magnetic space group lines: " + std::string(LTCX_Text::Trimmed(mode)));
    }
}

}  // namespace LTCX_Magnetic_Symmetry
