/*
 * Translates in both directions between group symbols and generating operators. One function
 * splits a Hermann-Mauguin symbol into its elements and looks for an operator of the group for
 * each; the other takes generators and composes a symbol from a lattice letter, an inversion mark
 * and one token per remaining operator. Both depend on the geometric symbol that
 * Symmetry_Symbol_Str writes for an operator, whose first word names the element. Problems in the
 * first direction are reported through ERR_Symm.
 */
#include "symmetry/generator_symbols.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "math/fixed_text.hpp"
#include "math/number_text.hpp"
#include "math/string_utilities.hpp"
#include "symmetry/crystal_system.hpp"
#include "symmetry/geometric_symbol.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/operator_text.hpp"

namespace LTCX_Crystallographic_Symmetry {

namespace {

// The result is a view into s, so the text behind it must outlive its use. Blank input gives an
// empty view.
std::string_view First_Word(std::string_view s) {
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    s.remove_prefix(b);
    return s.substr(0, s.find(' '));
}

// Screw axes stand for their rotation order.
std::string Rotation_Of_Part(const std::string& part) {
    static constexpr std::array<std::string_view, 11> screws = {"21", "31", "32", "41", "42", "43",
                                                                "61", "62", "63", "64", "65"};
    for (std::string_view s : screws)
        if (part == s) return std::string(1, s[0]);
    return part;
}

// The element named by a geometric symbol: its first word without the sense.
std::string Element_Of(std::string_view word) {
    std::string e(word);
    // "4+" and "4-" both become "4", to compare with symbol parts that carry no sense. The size
    // test keeps a lone sign from becoming empty.
    if (!e.empty() && (e.back() == '+' || e.back() == '-') && e.size() > 1) e.pop_back();
    return e;
}

}  // namespace

// ind receives operator numbers counted from 1, with 0 for an element not found. ngen is the
// number of elements in the symbol and can exceed the room in the arrays.
void Get_Generators_from_SpGSymbol(const Space_Group_Type& spg, std::span<std::string> gen, std::span<int> ind,
                                   int& ngen) {
    std::fill(ind.begin(), ind.end(), 0);
    ngen = 0;
    std::string_view hm = spg.HM_Symbol;
    if (hm.empty()) return;
    // Drops the lattice letter; a suffix from ":" on is cut off below.
    hm.remove_prefix(1);
    std::string body(LTCX_Text::Stripped(hm));
    if (auto c = body.find(':'); c != std::string::npos) body.resize(c);

    // Words, each split once at "/" ("4/m" gives "4" and "m").
    std::vector<std::string> parts;
    std::string_view rest = body;
    for (int w = 0; w < 3; ++w) {
        std::size_t b = rest.find_first_not_of(' ');
        if (b == std::string_view::npos) break;
        rest.remove_prefix(b);
        // The third word takes whatever is left of the text. "P 4/m m m" gives the parts 4, m, m,
        // m.
        std::string_view word = w < 2 ? rest.substr(0, rest.find(' ')) : rest;
        rest.remove_prefix(word.size());
        std::string wtxt(LTCX_Text::Stripped(word));
        if (auto s = wtxt.find('/'); s != std::string::npos) {
            parts.push_back(wtxt.substr(0, s).substr(0, 6));
            parts.push_back(wtxt.substr(s + 1).substr(0, 6));
        } else {
            parts.push_back(wtxt.substr(0, 6));
        }
    }
    std::vector<std::string> kept;
    // A part starting with 1 marks a direction without an element: "P 1 21 1" keeps just "2". The
    // part "-1" starts with a minus sign and stays.
    for (const auto& p : parts)
        if (!p.empty() && p[0] != '1') kept.push_back(Rotation_Of_Part(p));
    ngen = static_cast<int>(kept.size());
    if (ngen == 0) return;

    const int room = static_cast<int>(std::min(gen.size(), ind.size()));
    const int nsought = std::min(ngen, room);
    std::vector<int> found(ngen, 0);
    int nfound = 0;
    const int nops = std::min<int>(spg.Multiplicity, static_cast<int>(spg.SymopSymb.size()));
    Mat3<int> rot{};
    Vec3<float> tr{};
    std::string symb;
    // Starts at the second operator, the first being taken as the identity. Parts are matched by
    // element and not by direction.
    for (int op = 2; op <= nops && nfound < ngen; ++op) {
        Read_Xsym(spg.SymopSymb[op - 1], 1, rot, tr);
        if (ERR_Symm) continue;
        Symmetry_Symbol_Str(rot, tr, symb);
        const std::string element = Element_Of(First_Word(symb));
        for (int k = 0; k < ngen; ++k) {
            if (found[k] == 0 && kept[k] == element) {
                found[k] = op;
                ++nfound;
                // One operator serves one part, so the three m of "m m m" get three different
                // operators, in list order.
                break;
            }
        }
    }
    // Clears what unreadable operator texts left behind, so that the error state on return
    // reflects the tests below.
    Init_Err_Symm();
    for (int k = 0; k < nsought; ++k) {
        ind[k] = found[k];
        gen[k] = found[k] > 0 ? spg.SymopSymb[found[k] - 1] : std::string();
    }
    // Lack of room is reported ahead of a missing element; the entries that fit have been written
    // by then.
    if (nsought < ngen)
        LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, " Too many generators for the arrays given");
    else if (nfound < ngen)
        LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess,
                              " No operator found for an element of the symbol " + spg.HM_Symbol);
}

std::string Get_GenSymb_from_Gener(std::span<const std::string> gen, int ngen, std::size_t width) {
    ngen = std::clamp<int>(ngen, 0, static_cast<int>(gen.size()));
    std::string symb;
    if (ngen == 0) return symb;
    char lattice = 'P';

    // The signed marks must be tried first: "-P" also contains "P", and a search for single
    // letters would lose the inversion. Within a list the order of its entries decides, not the
    // position in the text.
    static constexpr std::array<std::string_view, 8> two = {"-I", "-A", "-B", "-C", "-R", "-F", "-Z", "-P"};
    static constexpr std::array<char, 8> one = {'I', 'A', 'B', 'C', 'R', 'F', 'P', 'Z'};
    for (std::string_view t : two)
        if (gen[0].find(t) != std::string::npos) {
            symb = t;
            break;
        }
    if (symb.empty())
        for (char c : one)
            if (gen[0].find(c) != std::string::npos) {
                symb = std::string(1, c);
                break;
            }
    // No lattice mark in gen[0] means it is itself an operator, so reading starts at 0 instead of
    // 1 and the lattice has to be found from the operators.
    const bool all_ops = symb.empty();
    if (symb.size() == 1) lattice = symb[0];
    // A two-character part names the lattice too.
    if (symb.size() == 2) lattice = symb[1];

    struct Op {
        Mat3<int> r{};
        Vec3<float> t{};
        bool deleted = false;
    };
    std::vector<Op> ops;
    for (int k = all_ops ? 0 : 1; k < ngen; ++k) {
        Op o;
        Read_Xsym(gen[k], 1, o.r, o.t);
        ops.push_back(o);
    }
    const Mat3<int> identity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    const Mat3<int> minus_identity = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};

    if (all_ops) {
        std::array<Vec3<float>, Max_Lattice_Vectors> latc{};
        int l = 0;
        // Operators with an identity matrix are pure translations. They determine the lattice
        // letter and are marked deleted so that they get no token of their own.
        for (auto& o : ops)
            if (o.r == identity) {
                if (l < Max_Lattice_Vectors) latc[l++] = o.t;
                o.deleted = true;
            }
        if (l > 0) {
            std::string lt;
            Get_Centring_Vectors(l, latc, lt);
            if (!lt.empty()) lattice = lt[0];
        }
    }

    bool has_inversion = false;
    Vec3<float> centre{};
    // Takes the first inversion out of the list; a further one would be written as an ordinary
    // token.
    for (auto& o : ops)
        if (!o.deleted && o.r == minus_identity) {
            has_inversion = true;
            centre = o.t;
            o.deleted = true;
            break;
        }
    std::string inv_text;
    if (has_inversion) {
        const float s = std::fabs(centre[0]) + std::fabs(centre[1]) + std::fabs(centre[2]);
        if (s < 0.0002f) {
            symb = std::string("-") + lattice;
        } else {
            if (all_ops) symb = std::string(1, lattice);
            // The operator -x + t leaves the point t/2 fixed, so a translation of (1/2, 1/2, 0)
            // puts the centre at (1/4, 1/4, 0). This text is kept aside and goes to the end of the
            // symbol.
            const Vec3<float> half = {0.5f * centre[0], 0.5f * centre[1], 0.5f * centre[2]};
            inv_text = "-1" + std::string(LTCX_Text::Stripped(LTCX_String_Utilities::Frac_Trans_2Dig(half)));
        }
    } else if (all_ops) {
        symb = std::string(1, lattice);
    }

    std::string text;
    for (const auto& o : ops) {
        if (o.deleted) continue;
        Symmetry_Symbol_Str(o.r, o.t, text);
        std::string token;
        // An operator without a geometric symbol is written as its signed order. One with a
        // bracketed part is kept up to the first ")", and whatever follows is dropped.
        if (LTCX_Text::Stripped(text).empty()) {
            token = std::to_string(Axes_Rotation(o.r));
        } else if (auto p = text.find(')'); p != std::string::npos) {
            std::string cut = text.substr(0, p + 1);
            if (auto plus = cut.find('+'); plus != std::string::npos) cut[plus] = ' ';
            token = LTCX_String_Utilities::Pack_String(cut);
        } else {
            // Just the plus sense is removed: "4+" becomes "4", while "4-" stays and remains
            // distinct.
            std::string word(First_Word(text));
            // An element without a sense keeps its whole word.
            if (auto plus = word.find('+'); plus != std::string::npos) word.resize(plus);
            token = word;
        }
        symb = std::string(LTCX_Text::Trimmed(symb)) + " " + token;
    }
    symb = std::string(LTCX_Text::Trimmed(symb));
    if (!inv_text.empty()) symb += " " + inv_text;
    // The cut comes after the inversion text is added, so in a long symbol that text is the first
    // to be lost. The last trim removes a blank the cut may leave at the end.
    if (symb.size() > width) symb.resize(width);
    return std::string(LTCX_Text::Trimmed(symb));
}

}  // namespace LTCX_Crystallographic_Symmetry
