/*
 * Turns the text of a Hall symbol into the reduced operators of its group, its centre, its lattice
 * number and its crystal system. The text is upper-cased, an origin shift in parentheses is cut
 * off, and the remaining words become generators that are shifted, closed to a table, checked
 * against the lattice and reduced by the inversion. Translations stay integers in 24ths of a cell
 * until the results are written, so comparisons are exact. Refusals go to the shared error state,
 * which callers must read after the call, and a successful read also sets the shared lattice state
 * through Latsym. Changes of basis are parsed separately in doubles, and only those that amount to
 * an origin shift in 24ths are applied here.
 */
#include "symmetry/hall_symbol.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <span>
#include <sstream>
#include <vector>

#include "math/fixed_text.hpp"
#include "symmetry/crystal_system.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/seitz_table.hpp"

namespace LTCX_Crystallographic_Symmetry {

using LTCX_Error::Set_Error;
using namespace Seitz;

namespace {

// The order of the letters is part of the result: Get_SO_from_Hall returns the position plus one
// as ibravl, so P gives 1, R gives 6 and F gives 7.
constexpr std::string_view Lattice_Letters = "PABCIRF";
// Bounds the operators left once inversion pairs are merged. Work tables take twice as many,
// because improper generators can bring the inversion into the products themselves.
constexpr std::size_t Max_Reduced = 24;
// The reader refuses the sixteenth word, so at most 15 are stored. With the inversion of a leading
// "-" that still fits a list of 16.
constexpr std::size_t Max_Hall_Generators = 16;

// Centring vectors in 24ths, null vector first.
struct Centring_24 {
    std::array<Tr24, 4> v{};
    // One zeroed vector is the default, so a primitive lattice has the null vector alone and loops
    // over the centring need no special case.
    std::size_t n = 1;
    // The span points into this object, which must outlive it. Get_SO_from_Hall therefore keeps
    // the Centring_24 in a named local for as long as it uses the vectors.
    std::span<const Tr24> Vectors() const { return std::span(v).first(n); }
};
Centring_24 Centring24(char letter) {
    switch (letter) {
        case 'A':
            return {{{{0, 0, 0}, {0, 12, 12}}}, 2};
        case 'B':
            return {{{{0, 0, 0}, {12, 0, 12}}}, 2};
        case 'C':
            return {{{{0, 0, 0}, {12, 12, 0}}}, 2};
        case 'I':
            return {{{{0, 0, 0}, {12, 12, 12}}}, 2};
        case 'R':
            return {{{{0, 0, 0}, {16, 8, 8}, {8, 16, 16}}}, 3};
        case 'F':
            return {{{{0, 0, 0}, {0, 12, 12}, {12, 0, 12}, {12, 12, 0}}}, 4};
        default:
            return {};
    }
}

// Axis index: 0 x, 1 y, 2 z, 3 prime, 4 double prime, 5 asterisk.
int Axis_Index(char c) {
    // Capitals only, as the symbol is upper-cased before its words are read. The -1 lets Read_Word
    // go on to try the character as a screw digit or a translation letter.
    switch (c) {
        case 'X':
            return 0;
        case 'Y':
            return 1;
        case 'Z':
            return 2;
        case '\'':
            return 3;
        case '"':
            return 4;
        case '*':
            return 5;
        default:
            return -1;
    }
}

// The rotation of an order and axis (prime axes after the principal axis);
// false where the combination has no matrix.
bool Axis_Matrix(int order, int axis, int principal, Mat3<int>& m) {
    using M = Mat3<int>;
    // The identity has no direction, so x, y and z are accepted and ignored, while the prime marks
    // and the asterisk are refused.
    if (order == 1) {
        if (axis > 2) return false;
        m = Identity();
        return true;
    }
    if (order == 2) {
        static const M two[3] = {{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}},
                                 {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}},
                                 {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}};
        static const M prime[3] = {{{{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}}},
                                   {{{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}},
                                   {{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}}};
        static const M dprime[3] = {{{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
                                    {{{0, 0, 1}, {0, -1, 0}, {1, 0, 0}}},
                                    {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}};
        if (axis <= 2) return m = two[axis], true;
        if (axis == 5) return false;
        if (axis == 3) {
            // After a threefold along the body diagonal ("3*") a primed twofold takes the matrix
            // it has about z: x,y,z goes to -y,-x,-z. The double prime has no such case and is
            // refused there.
            if (principal == 5) return m = prime[2], true;
            // Refuses a mark with no principal axis to refer to. A first word such as "2'" ends
            // here, because it is its own principal axis and that index is 3.
            if (principal < 0 || principal > 2) return false;
            return m = prime[principal], true;
        }
        if (principal < 0 || principal > 2) return false;
        return m = dprime[principal], true;
    }
    if (order == 3) {
        static const M three[3] = {{{{1, 0, 0}, {0, 0, -1}, {0, 1, -1}}},
                                   {{{-1, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
                                   {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}};
        if (axis <= 2) return m = three[axis], true;
        if (axis == 5) return m = M{{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}}, true;
        return false;
    }
    if (order == 4) {
        static const M four[3] = {{{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
                                  {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
                                  {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}};
        if (axis <= 2) return m = four[axis], true;
        return false;
    }
    if (order == 6) {
        static const M six[3] = {{{{1, 0, 0}, {0, 1, -1}, {0, 1, 0}}},
                                 {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 1}}},
                                 {{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}}};
        if (axis <= 2) return m = six[axis], true;
        return false;
    }
    return false;
}

// Translation letters, in 24ths.
bool Letter_Translation(char c, Tr24& t) {
    // Letters add to what is already in t, so "AD" gives 12+6, 6, 6 = 18, 6, 6. Sums may pass a
    // whole cell, as Read_Word reduces them once at the end.
    switch (c) {
        case 'A':
            t[0] += 12;
            return true;
        case 'B':
            t[1] += 12;
            return true;
        case 'C':
            t[2] += 12;
            return true;
        case 'N':
            t[0] += 12, t[1] += 12, t[2] += 12;
            return true;
        case 'U':
            t[0] += 6;
            return true;
        case 'V':
            t[1] += 6;
            return true;
        case 'W':
            t[2] += 6;
            return true;
        case 'D':
            t[0] += 6, t[1] += 6, t[2] += 6;
            return true;
        default:
            return false;
    }
}

// order is the digit as written, positive for an improper word too; the sign shows only in the
// matrix of op. axis uses the numbering of Axis_Index, after defaults are filled in.
struct Word_Result {
    Op24 op;
    int order = 0, axis = -1;
};

// One generator word such as "-4bd", "31", "2\"", "-1n"; index from 0.
bool Read_Word(std::string_view w, int index, int first_order, int principal, Word_Result& out) {
    std::size_t i = 0;
    bool improper = false;
    if (i < w.size() && w[i] == '-') improper = true, ++i;
    if (i >= w.size()) return false;
    // There is no fivefold in the list, so "5" is refused here together with letters and empty
    // orders.
    const auto k = std::string_view("12346").find(w[i]);
    if (k == std::string_view::npos) return false;
    const int order = w[i] - '0';
    ++i;
    const std::size_t screw_at = i;  // a screw digit follows the order ("61"), nothing between
    int axis = -1, screw = 0;
    Tr24 t{0, 0, 0};
    for (; i < w.size(); ++i) {
        const char c = w[i];
        if (const int a = Axis_Index(c); a >= 0) {
            axis = a;
        } else if (c >= '1' && c <= '5') {
            if (order != 3 && order != 4 && order != 6) return false;
            // The digit must directly follow the order and be smaller than it: "62" and "43" pass,
            // while "33" and "6A1" are refused.
            if (i != screw_at || c - '0' >= order) return false;
            screw = c - '0';
        } else if (!Letter_Translation(c, t)) {
            return false;
        }
    }
    // Axes the symbol leaves out follow from the position of the word. In "P 4 2 3" they become z,
    // x and the body diagonal; in "P 3 2" the twofold gets the prime, which with principal axis z
    // is the direction a-b.
    if (axis < 0) {
        if (index == 0)
            axis = 2;
        else if (index == 1)
            axis = (order == 2 && (first_order == 3 || first_order == 6)) ? 3 : 0;
        else if (index == 2)
            axis = order == 3 ? 5 : 0;
        else
            axis = 0;
    }
    // The first word sets the principal axis, so it must use its own; the value passed in is still
    // -1 at that point.
    const int principal_axis = index == 0 ? axis : principal;
    Mat3<int> m;
    if (!Axis_Matrix(order, axis, principal_axis, m)) return false;
    if (screw != 0) {
        if (axis > 2) return false;  // screw components lie along x, y or z
        // The order is 3, 4 or 6 here and divides 24, so nothing is lost in the integer division:
        // "61" adds 24*1/6 = 4 and "42" adds 24*2/4 = 12. The screw part adds to letters in the
        // same word.
        t[axis] += Den * screw / order;
    }
    // Only the rotation changes sign; the translation of an improper word is taken as written.
    out.op.r = improper ? Negated(m) : m;
    out.op.t = Mod(t);
    out.order = order;
    out.axis = axis;
    return true;
}

// A number of a change of basis: "3", "1/4", "0.25".
bool Read_Number(std::string_view s, double& v) {
    // The whole text must be consumed, so "1/2/3" fails on its second part "2/3". The finite test
    // is needed because from_chars also reads "inf" and "nan".
    auto one = [](std::string_view t, double& x) {
        if (t.empty()) return false;
        const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), x);
        return ec == std::errc{} && p == t.data() + t.size() && std::isfinite(x);
    };
    const auto slash = s.find('/');
    if (slash == std::string_view::npos) return one(s, v);
    double d = 0.0;
    if (!one(s.substr(0, slash), v) || !one(s.substr(slash + 1), d) || d == 0.0) return false;
    v /= d;
    return true;
}

// Both cases are accepted because Split_Hall_Change_Of_Basis can be called with text that has not
// been upper-cased.
int Letter_Axis(char c) {
    switch (c) {
        case 'x': case 'X': return 0;
        case 'y': case 'Y': return 1;
        case 'z': case 'Z': return 2;
        default: return -1;
    }
}

// One component of a change of basis, terms "1/2*x", "-y", "x/2", "+1/4".
bool Read_Component(std::string_view c, std::array<double, 3>& row, double& t) {
    row = {0.0, 0.0, 0.0};
    t = 0.0;
    std::array<bool, 3> seen{};
    std::size_t i = 0;
    if (c.empty()) return false;
    while (i < c.size()) {
        double sign = 1.0;
        // One sign at most is taken before each term. A second one, or a sign at the end as in
        // "x+", leaves an empty term, which is refused below.
        if (c[i] == '+' || c[i] == '-') sign = c[i++] == '-' ? -1.0 : 1.0;
        std::size_t j = i;
        while (j < c.size() && c[j] != '+' && c[j] != '-') ++j;
        const std::string_view term = c.substr(i, j - i);
        if (term.empty()) return false;
        std::size_t at = std::string_view::npos;
        for (std::size_t k = 0; k < term.size() && at == std::string_view::npos; ++k)
            if (Letter_Axis(term[k]) >= 0) at = k;
        // A term without a letter is a constant. Constants may repeat and add up: "x+1/4+1/4"
        // shifts by 1/2.
        if (at == std::string_view::npos) {
            double v = 0.0;
            if (!Read_Number(term, v)) return false;
            t += sign * v;
        } else {
            const int axis = Letter_Axis(term[at]);
            std::string_view before = term.substr(0, at), after = term.substr(at + 1);
            // The asterisk is optional, so "2x" and "2*x" read alike.
            if (!before.empty() && before.back() == '*') before.remove_suffix(1);
            double coef = 1.0, div = 1.0;
            if (!before.empty() && !Read_Number(before, coef)) return false;
            if (!after.empty() && (after[0] != '/' || !Read_Number(after.substr(1), div) || div == 0.0)) return false;
            // Each letter may appear once in a component; "x+x" is refused, not summed.
            if (seen[std::size_t(axis)]) return false;
            seen[std::size_t(axis)] = true;
            // Both spellings of a fraction meet here: "1/2*x" has coef 0.5 and div 1, "x/2" has
            // coef 1 and div 2, and both give 0.5.
            row[std::size_t(axis)] = sign * coef / div;
        }
        i = j;
    }
    return true;
}

// Whether the generators of a Hall symbol make a group of its lattice: every
// rotation keeps the centring vectors, the products hold each rotation with
// one translation modulo the centring (table: the closure of the proper
// generators), and each inversion given keeps that table (its conjugates
// are in it), adds no second translation to a rotation and agrees with the
// others. Otherwise the generators close to a group with translations the
// lattice lacks ('P 3 2"a', 'R 4', 'I -3'), which the symbol does not write.
// The reason for the message, empty when they do make one.
// ids: the rotation numbers of the table's entries when the closure knew
// them all (each rotation then once), else null.
std::string Group_Fault(std::span<const Op24> table, std::size_t ngen, std::span<const Op24> inversions,
                        std::span<const Tr24> centring, const std::uint8_t* ids, char letter) {
    // The reasons, made only when one is given: a symbol read must not pay for them.
    auto lattice = [&] { return std::string("its lattice ") + letter; };
    auto extra = [&] { return "its generators make translations that " + lattice() + " does not hold"; };
    // a - b a centring vector (the null vector among them).
    auto same_coset = [&](const Tr24& a, const Tr24& b) {
        // The direction of the difference does not matter, because each centring list also holds
        // the negative of its vectors modulo a cell: for R, minus (16,8,8) is (8,16,16).
        const Tr24 d = Mod(Tr24{a[0] - b[0], a[1] - b[1], a[2] - b[2]});
        if (d == Tr24{0, 0, 0}) return true;
        for (const Tr24& c : centring)
            if (Mod(c) == d) return true;
        return false;
    };
    // Entry 0 is the identity and entries 1 to ngen are the generators. Testing these is enough,
    // since a product of rotations that keep the lattice keeps it too. For "R 4", the fourfold
    // takes (16,8,8) to (-8,16,8), which is (16,16,8) modulo a cell and no centring vector.
    for (std::size_t k = 1; k <= ngen && k < table.size(); ++k)
        for (const Tr24& c : centring) {
            Tr24 rc{0, 0, 0};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) rc[i] += table[k].r[i][j] * c[j];
            if (!same_coset(Mod(rc), {0, 0, 0})) return lattice() + " is not kept by its rotations";
        }
    // The entry of each rotation, by its number.
    const Known_Rotations& known_rotations = Known_Rotation_Table();
    // Left unset unless the rotation numbers are known and an inversion was given, the only case
    // in which it is read.
    std::array<std::int16_t, Known_Rotations::Max> where;
    if (ids && !inversions.empty()) {
        where.fill(-1);
        for (std::size_t k = 0; k < table.size(); ++k) where[ids[k]] = std::int16_t(k);
    }
    // Without rotation numbers nothing guarantees that a rotation occurs once, so the pairs are
    // compared. At most 48 entries keep this small.
    if (!ids)
        for (std::size_t a = 0; a < table.size(); ++a)
            for (std::size_t b = a + 1; b < table.size(); ++b)
                if (Same(table[a].r, table[b].r)) return extra();
    for (std::size_t v = 0; v < inversions.size(); ++v) {
        const Op24& inv = inversions[v];
        // Two inversions multiply to a pure translation, the difference of their vectors, so that
        // difference must belong to the lattice.
        if (v > 0 && !same_coset(inv.t, inversions[0].t)) return extra();
        for (std::size_t k = 1; k <= ngen && k < table.size(); ++k) {
            // inv g inv = (R, v - R v - t) must be g itself.
            const Op24& g = table[k];
            // The generators suffice again: conjugation by the inversion respects products, so
            // once it keeps the generators it keeps the whole table.
            Tr24 conj{};
            for (int i = 0; i < 3; ++i) {
                int rv = 0;
                for (int j = 0; j < 3; ++j) rv += g.r[i][j] * inv.t[j];
                conj[i] = Mod(inv.t[i] - rv - g.t[i]);
            }
            if (!same_coset(conj, g.t)) return extra();
        }
        // The table may already hold the rotation -R when generators are improper. In "-P -3" the
        // cube of the second word is itself an inversion, and it must have the same translation as
        // the one given by the leading "-".
        for (std::size_t k = 0; k < table.size(); ++k) {
            // inv g, against the entry of the same rotation.
            const Op24 p = Mul(inv, table[k]);
            if (ids) {
                const std::uint8_t minus = known_rotations.minus[ids[k]];
                if (minus != Known_Rotations::None && where[minus] >= 0 && !same_coset(table[std::size_t(where[minus])].t, p.t))
                    return extra();
                // The lookup by number has replaced the scan below. A rotation absent from the
                // table has nothing to disagree with.
                continue;
            }
            for (const Op24& e : table)
                if (Same(e.r, p.r) && !same_coset(e.t, p.t)) return extra();
        }
    }
    return {};
}

}  // namespace

// The exact comparison of doubles is intended: a plain "x" is stored as exactly 1 and a letter not
// mentioned as exactly 0.
bool Hall_Change_Of_Basis::Origin_Shift_Only() const {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (m[std::size_t(i)][std::size_t(j)] != (i == j ? 1.0 : 0.0)) return false;
    return true;
}

// Gives the shift reduced to one cell, or nothing when a component is no multiple of 1/24: 1/12
// gives 2, -1/4 gives -6 and so 18, while 1/5 gives 4.8 and is refused.
std::optional<std::array<int, 3>> Hall_Change_Of_Basis::Shift_24ths() const {
    std::array<int, 3> v{};
    for (std::size_t i = 0; i < 3; ++i) {
        const double x = t[i] * Den;
        // The bound keeps the rounding within the range of int. Written as a negated "less than",
        // it refuses a NaN as well.
        if (!(std::fabs(x) < 1.0e6) || std::fabs(x - std::round(x)) > 1.0e-9) return std::nullopt;
        v[i] = Mod(static_cast<int>(std::lround(x)) % Den);
    }
    return v;
}

// There are three outcomes. A value is a change of basis with letters; no value with an empty
// error means no parentheses, or none with x, y or z in them, which the caller may read as
// twelfths; no value with an error text means a malformed one. Callers must look at error to tell
// the last two apart.
std::optional<Hall_Change_Of_Basis> Split_Hall_Change_Of_Basis(std::string_view text, std::string& error) {
    error.clear();
    const auto open = text.find('(');
    if (open == std::string_view::npos) return std::nullopt;
    const auto close = text.find(')', open);
    // Without a closing parenthesis the rest of the text is taken, so that an unfinished "(x,y" is
    // still recognised by its letters and reported as wrong.
    const std::string_view inner =
        text.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
    if (std::none_of(inner.begin(), inner.end(), [](char c) { return Letter_Axis(c) >= 0; })) return std::nullopt;
    const auto wrong = [&] {
        error = " Wrong change of basis in the Hall symbol (x,y,z or twelfths): " + std::string(LTCX_Text::Stripped(text));
        return std::nullopt;
    };
    if (close == std::string_view::npos || LTCX_Text::Len_Trim(text.substr(close + 1)) != 0) return wrong();
    std::string packed;
    // Blanks are dropped before splitting, so "x + 1/4" reads as a single component.
    for (char c : inner)
        if (c != ' ') packed += c;
    Hall_Change_Of_Basis cb;
    std::size_t start = 0;
    for (std::size_t r = 0; r < 3; ++r) {
        const std::size_t comma = packed.find(',', start);
        // The first two components must end at a comma and the third must have none after it,
        // which makes exactly three.
        if ((r < 2) == (comma == std::string::npos)) return wrong();
        const std::string_view part = std::string_view(packed).substr(start, r < 2 ? comma - start : std::string::npos);
        if (!Read_Component(part, cb.m[r], cb.t[r])) return wrong();
        start = comma + 1;
    }
    const auto& m = cb.m;
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // A change of basis must be invertible. A negative determinant passes; a NaN fails through the
    // negated comparison.
    if (!(std::fabs(det) > 1.0e-9)) return wrong();
    cb.hall = std::string(LTCX_Text::Stripped(text.substr(0, open)));
    return cb;
}

// Outputs are cleared before anything is read. After a refusal num_ops and ibravl are 0 and
// bravais is blank, but num_gen, and near the end the centre, may already be filled, so the error
// state is what decides.
void Get_SO_from_Hall(Group_Frame& frame, std::span<Mat3<int>> rot, std::span<Vec3<float>> tr,
                      std::string_view hall) {
    int &crystal_code = frame.crystal_code, &centre_code = frame.centre_code, &ibravl = frame.ibravl;
    int &num_ops = frame.num_ops, &num_gen = frame.num_gen;
    std::string& bravais = frame.bravais;
    Vec3<float>& centre_coord = frame.centre_coord;
    Init_Err_Symm();
    crystal_code = 0;
    ibravl = 0;
    num_ops = 0;
    centre_code = 1;
    num_gen = 0;
    bravais = "  ";
    centre_coord = {0, 0, 0};
    for (auto& r : rot) r = Mat3<int>{};
    for (auto& t : tr) t = Vec3<float>{};

    std::string text(LTCX_Text::Stripped(hall));
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    const std::string whole = text;  // as the messages name it, origin shift and all
    auto quoted = [&] { return " in the Hall symbol: " + whole; };

    // The origin shift between parentheses at the end, in twelfths or as
    // x,y,z with constants alone; any other change of basis is the group
    // builder's.
    Tr24 shift{0, 0, 0};
    std::string cb_error;
    if (const auto cb = Split_Hall_Change_Of_Basis(text, cb_error)) {
        // Both conditions must hold: the axes are unchanged and the shift falls on 24ths. A valid
        // change of basis of another kind is refused, not ignored.
        const auto v = cb->Origin_Shift_Only() ? cb->Shift_24ths() : std::nullopt;
        if (!v)
            return void(Set_Error(ERR_Symm, ERR_Symm_Mess,
                                  " A change of basis other than an origin shift in 24ths" + quoted()));
        shift = *v;
        // The shift has to leave the text before the words are split, or its parts would be read
        // as generators.
        text.erase(text.find('('));
    } else if (!cb_error.empty()) {
        return void(Set_Error(ERR_Symm, ERR_Symm_Mess, cb_error));
    } else if (const auto open = text.find('('); open != std::string::npos) {
        const auto close = text.find(')', open);
        if (close == std::string::npos || LTCX_Text::Len_Trim(text.substr(close + 1)) != 0)
            return void(Set_Error(ERR_Symm, ERR_Symm_Mess, " Wrong origin shift" + quoted()));
        // Plain numbers are twelfths: "(0 0 1)" becomes 0, 0, 2 in 24ths and -1 becomes 22. Fewer
        // than three numbers, or anything after the third, is refused.
        std::istringstream in(text.substr(open + 1, close - open - 1));
        std::string rest;
        for (int& v : shift) {
            if (!(in >> v)) return void(Set_Error(ERR_Symm, ERR_Symm_Mess, " Wrong origin shift" + quoted()));
            v = Mod(2 * (v % Den));  // twelfths to 24ths; any int, no overflow
        }
        if (in >> rest) return void(Set_Error(ERR_Symm, ERR_Symm_Mess, " Wrong origin shift" + quoted()));
        text.erase(open);
    }

    // Words separated by blanks.
    std::size_t cursor = 0;
    // The words are views into text, so text must not change from here on. At the end w keeps its
    // old value and only the result tells.
    auto next_word = [&](std::string_view& w) {
        while (cursor < text.size() && text[cursor] == ' ') ++cursor;
        if (cursor >= text.size()) return false;
        const std::size_t start = cursor;
        while (cursor < text.size() && text[cursor] != ' ') ++cursor;
        w = std::string_view(text).substr(start, cursor - start);
        return true;
    };
    std::string_view word;
    // The result can be ignored: an empty symbol leaves word empty, and the lattice letter test
    // below refuses it.
    next_word(word);
    bool centric = false;
    if (!word.empty() && word[0] == '-') centric = true, word.remove_prefix(1);
    const char letter = word.size() == 1 ? word[0] : ' ';
    const auto li = Lattice_Letters.find(letter);
    if (li == std::string_view::npos || letter == ' ') {
        return void(Set_Error(ERR_Symm, ERR_Symm_Mess, " IBRAVL is Equal Zero" + quoted()));
    }
    const Centring_24 centring_24 = Centring24(letter);
    const std::span<const Tr24> centring = centring_24.Vectors();

    // Generators; an inversion (the leading "-" or a "-1" word) is kept apart.
    // Kept in place: a Hall symbol has three generators at most, and a
    // longer list is refused below rather than read.
    Fixed_Ops<Max_Hall_Generators> gens;
    Fixed_Ops<Max_Hall_Generators> inversions;
    if (centric) inversions.push_back({Negated(Identity()), {0, 0, 0}});
    int first_order = 0, principal = -1, index = 0;
    while (next_word(word)) {
        Word_Result w;
        if (!Read_Word(word, index, first_order, principal, w))
            return void(
                Set_Error(ERR_Symm, ERR_Symm_Mess, " Wrong generator " + std::string(word) + quoted()));
        // Counts words, not stored generators: "P 1" has one although its identity is dropped
        // below. That is why "P" alone is refused for want of a generator while "P 1" and "-P" are
        // read.
        ++num_gen;
        if (num_gen >= static_cast<int>(Max_Hall_Generators))
            return void(Set_Error(ERR_Symm, ERR_Symm_Mess, " Too many generators" + quoted()));
        if (index == 0) first_order = w.order, principal = w.axis;
        ++index;
        if (Is_Inversion(w.op.r))
            inversions.push_back(w.op);
        else if (!(Is_Identity(w.op.r) && w.op.t == Tr24{0, 0, 0}))
            gens.push_back(w.op);
    }
    if (num_gen == 0 && !centric) return void(Set_Error(ERR_Symm, ERR_Symm_Mess, " No generator" + quoted()));

    // The origin shift moves every generator: t + v - R v.
    auto shifted = [&](Op24 op) {
        // A rotation axis is unaffected by a shift along itself, while an inversion moves by twice
        // the shift. With "(0 0 1)" v is 2 along z, so the inversion of "-P" gets 0 + 2 + 2 = 4.
        for (int i = 0; i < 3; ++i) {
            int rv = 0;
            for (int j = 0; j < 3; ++j) rv += op.r[i][j] * shift[j];
            op.t[i] = Mod(op.t[i] + shift[i] - rv);
        }
        return op;
    };
    for (auto& g : gens) g = shifted(g);
    for (auto& g : inversions) g = shifted(g);

    Fixed_Ops<2 * Max_Reduced> table;
    table.push_back({Identity(), {0, 0, 0}});
    for (const auto& g : gens) {
        bool added = false;
        Add(table, g, centring, 2 * Max_Reduced, added);
    }
    // Must be taken before the closure appends products, because Close_Known, Close and
    // Group_Fault all rely on the generators being entries 1 to ngen.
    const std::size_t ngen = table.size() - 1;
    // The rotation numbers the closure finds serve the reduced set too.
    std::array<std::uint8_t, 2 * Max_Reduced> ids;
    const bool known = Close_Known(table, ngen, centring, 2 * Max_Reduced, ids.data());
    // Rotations that close into no crystallographic point group ("P 2 3":
    // a threefold along a beside a twofold along c) make products without
    // end: refused naming the symbol and why, not the table that filled up.
    const auto no_group = [&] {
        return " The Hall symbol '" + std::string(LTCX_Text::Stripped(hall)) +
               "' builds no group: its rotations close into no crystal's point group (more than " +
               std::to_string(2 * Max_Reduced) + " operators)";
    };
    // The general closure runs only when the one by known rotations gives up. From then on known
    // selects the matching variant of each later step, as ids is meaningful only when it is true.
    if (!known && !Close(table, ngen, centring, 2 * Max_Reduced))
        return void(Set_Error(ERR_Symm, ERR_Symm_Mess, no_group()));

    // Checked before any operator is written out, so a symbol that makes no group leaves num_ops
    // at 0.
    if (const std::string fault =
            Group_Fault(std::span<const Op24>(table.data(), table.size()), ngen,
                        std::span<const Op24>(inversions.data(), inversions.size()), centring,
                        known ? ids.data() : nullptr, letter);
        !fault.empty())
        return void(Set_Error(ERR_Symm, ERR_Symm_Mess,
                              " The Hall symbol '" + std::string(LTCX_Text::Stripped(hall)) + "' builds no group: " +
                                  fault));

    // The centre: a given inversion, or one that the products hold.
    const Op24* inversion = nullptr;
    // Has room for a whole table, because a group without inversion is not halved; the limit of 24
    // is applied after the reduction.
    Fixed_Ops<2 * Max_Reduced> reduced;
    const std::span<const Op24> group(table.data(), table.size());
    std::array<std::uint8_t, 2 * Max_Reduced> reduced_ids;
    std::size_t num_reduced_ids = 0;
    if (known) {
        Reduced_Set_Known(group, ids.data(), &inversion, reduced, reduced_ids.data());
        num_reduced_ids = reduced.size();
    } else {
        Reduced_Set(group, &inversion, reduced);
    }
    Tr24 centre{0, 0, 0};
    bool has_centre = false;
    // An inversion given in the symbol takes precedence over one found among the products. The
    // first one can stand for all, since Group_Fault has shown that the others differ from it by
    // centring vectors only.
    if (!inversions.empty()) {
        centre = Canonical(inversions.front().t, centring);
        has_centre = true;
    } else if (inversion) {
        centre = inversion->t;
        has_centre = true;
    }
    if (has_centre) {
        // The codes are 2 for a centre at the origin, 0 for one elsewhere and 1, set at the start,
        // for none.
        if (centre == Tr24{0, 0, 0}) {
            centre_code = 2;
        } else {
            centre_code = 0;
            // The inversion x -> -x + c leaves the point c/2 fixed, so 24ths are divided by 48: a
            // translation of 4 puts the centre at 4/48 = 1/12.
            centre_coord = {centre[0] / 48.0f, centre[1] / 48.0f, centre[2] / 48.0f};
        }
    }
    if (reduced.size() > Max_Reduced) return void(Set_Error(ERR_Symm, ERR_Symm_Mess, no_group()));
    // The caller owns rot and tr and chooses their size, so this must come before the copying
    // loop.
    if (reduced.size() > rot.size() || reduced.size() > tr.size())
        return void(Set_Error(ERR_Symm, ERR_Symm_Mess, " No room for the operators" + quoted()));

    ibravl = static_cast<int>(li) + 1;
    num_ops = static_cast<int>(reduced.size());
    for (int k = 0; k < num_ops; ++k) {
        rot[k] = reduced[k].r;
        tr[k] = To_Fraction(reduced[k].t);
    }
    // Changes the shared lattice state, and only for a symbol that was accepted. A caller that
    // needs the earlier lattice must save and restore it, as Setting_Keys does.
    Latsym(std::string(1, letter));
    char family = ' ';
    if (known)
        Get_Crystal_System_Known(std::span(reduced_ids).first(num_reduced_ids), crystal_code, family);
    else
        Get_Crystal_System_Reduced(num_ops, rot, crystal_code, family);
    // The second character is the lattice letter, which Setting_Keys reads back to choose the
    // centring vectors.
    bravais = std::string(1, family) + letter;
}

Hall_Result Get_SO_from_Hall(std::string_view hall) {
    Hall_Result r;
    // These 24 places equal Max_Reduced, so the refusal for lack of room cannot arise through this
    // overload.
    std::array<Mat3<int>, 24> rot;
    std::array<Vec3<float>, 24> tr;
    Group_Frame f;
    Get_SO_from_Hall(f, rot, tr, hall);
    r.Crystal_Code = f.crystal_code;
    r.Centre_Code = f.centre_code;
    r.Ibravl = f.ibravl;
    r.Num_Gen = f.num_gen;
    r.Bravais = f.bravais;
    r.Centre_Coord = f.centre_coord;
    const int num_ops = f.num_ops;
    // After a refused symbol num_ops is 0 and Ops comes back empty; the reason is found in the
    // error state, not in the result.
    r.Ops.resize(static_cast<std::size_t>(num_ops));
    for (int k = 0; k < num_ops; ++k) r.Ops[k] = {rot[k], tr[k]};
    return r;
}

}  // namespace LTCX_Crystallographic_Symmetry
