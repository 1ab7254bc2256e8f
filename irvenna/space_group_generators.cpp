// The space group of the analysis, its generators as Seitz records and its
// coset representatives with respect to the lattice translations.
#include <algorithm>
#include <string>

#include "irvenna/irvenna_detail.hpp"
#include "irvenna/little_group.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "symmetry/geometric_symbol.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/space_group_report.hpp"

namespace Irvenna {

namespace CS = LTCX_Crystallographic_Symmetry;
using Detail::Fail;
using LTCX_Format::Fmt_I;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

// Records where c occurs, counting from 1 so that 0 can mark an unused slot: in "x,y,z;-x,-y,z"
// the only ';' gives position 6 and count 1. Occurrences beyond the span are still counted but not
// stored, so a caller learns of an overlong list from count alone and must check it before using
// the positions.
void Char_Positions(std::string_view text, char c, int& count, std::span<int> positions) {
    for (int& p : positions) p = 0;
    count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != c) continue;
        if (static_cast<std::size_t>(count) < positions.size()) positions[std::size_t(count)] = int(i) + 1;
        ++count;
    }
}

// Works in two halves: it builds a local group and checks it, then moves it into the state and
// writes the generator records. When gen_list is set the text is cut into operator pieces and
// symbol plays no part in the building; otherwise a given symbol takes precedence over group_text.
bool Get_SpG_Generators(Irvenna_State& state, std::ostream& unit, std::string_view group_text, bool gen_list,
                        std::optional<std::string_view> symbol) {
    Detail::Clear_Error(state);
    CS::Space_Group_Type spg;
    if (gen_list) {
        const std::string_view used = group_text.substr(0, LTCX_Text::Len_Trim(group_text));
        int nsep = 0;
        Char_Positions(used, ';', nsep, state.Sep_Positions);
        // Separators split the text into nsep + 1 pieces. This test has to precede the loop, which
        // uses the piece number as an index into Sep_Positions and Gen_Texts.
        if (nsep + 1 > Max_Gen_Pieces)
            return Fail(state, " => More than " + std::to_string(Max_Gen_Pieces) +
                                   " generators in the list: " + std::string(used));
        // The last piece runs to the end of the text as declared; the
        // 30-character field cuts its trailing blanks.
        std::size_t start = 0;
        // A stored position less 1 is the index of the separator, which is the exclusive end of
        // its piece, and start then steps over it. In "x,y,z;-x,-y,z" the first piece is substr(0,
        // 5) and the next starts at 6. After a ';' at the very end, start equals the size of the
        // text, which substr accepts, and the last piece is blank.
        for (int i = 0; i <= nsep; ++i) {
            const std::size_t end = i < nsep ? std::size_t(state.Sep_Positions[std::size_t(i)] - 1) : group_text.size();
            state.Gen_Texts[std::size_t(i)] = Fixed_Text(group_text.substr(start, end - start), 30);
            start = end + 1;
        }
        // The generators carry the group; the list itself would be refused
        // as a symbol (it is longer than one).
        CS::Set_SpaceGroup("", spg, std::span<const std::string>(state.Gen_Texts).first(std::size_t(nsep + 1)),
                           nsep + 1, "GEN");
    } else if (symbol) {
        CS::Set_SpaceGroup(*symbol, spg, {}, std::nullopt, "ITC");
    } else {
        CS::Set_SpaceGroup(group_text, spg, {}, std::nullopt, {}, true);
    }
    // A group the library refused, or one without operators, is never analysed.
    if (CS::ERR_Symm || spg.Num_Ops < 1 || spg.SymOp.empty()) {
        // Library messages may or may not begin with a blank; the test on why keeps one blank
        // after the arrow either way.
        const std::string why = CS::ERR_Symm ? std::string(Trimmed(CS::ERR_Symm_Mess)) : " No operator came back";
        return Fail(state, " => The space group was not built from: " +
                               std::string(Trimmed(symbol && !gen_list ? *symbol : group_text)) + "\n =>" +
                               (why.starts_with(' ') ? "" : " ") + why);
    }

    // The generators are operators 2 to g + 1 of the reduced set; the
    // library counts the identity of P 1 and P -1 as one, which names no
    // operator of that set.
    const int g = std::min(spg.Num_Gen, spg.Num_Ops - 1);
    // Code 0 is a centre off the origin and code 2 one at the origin, as the inversion record
    // below shows; either adds one generator to the g proper ones. A centric group with a single
    // reduced operator has g = 0 and n_g = 1, the inversion alone.
    const bool centric = spg.Centre_Code == 0 || spg.Centre_Code == 2;
    const int n_g = g + (centric ? 1 : 0);
    // Operators 1 to g are read below by index, and for a centric group also the one at index
    // Num_Ops, the first after the reduced set. Both must exist before anything is copied.
    if (g < 0 || g + 1 > int(spg.SymOp.size()) || (centric && spg.Num_Ops >= int(spg.SymOp.size())))
        return Fail(state, " => The space group " + std::string(Trimmed(spg.HM_Symbol)) +
                               " came back without its generators");
    if (n_g > Max_Gen_Records)
        return Fail(state, " => The space group has more than " + std::to_string(Max_Gen_Records) +
                               " generators: " + std::to_string(n_g));

    // The refusals above come before this move, so a failed call leaves Analysis_SpG, the
    // generator records and their count as the previous call set them. From here on only G may be
    // read, since spg has been moved from.
    state.Analysis_SpG = std::move(spg);
    const auto& G = state.Analysis_SpG;
    CS::Write_SpaceGroup(G, Detail::Run_Output(state, unit), true);

    for (int i = 1; i <= g; ++i)
        state.Gen_Records[std::size_t(i - 1)] = Seitz_Of(G.SymOp[std::size_t(i)].Rotation, G.SymOp[std::size_t(i)].Translation);
    if (centric) {
        // The inversion takes the last record, so the coset list is extended by it after the
        // proper generators. Its translation stays zero for a centre at the origin; otherwise it
        // is that of the first operator after the reduced set, rounded to 24ths, so 0.25 becomes
        // 6.
        Seitz inv = Seitz_Identity();
        for (int j = 1; j <= 3; ++j) inv(j, j) = -1;
        if (G.Centre_Code == 0) {
            const auto& t = G.SymOp[std::size_t(G.Num_Ops)].Translation;
            for (int j = 1; j <= 3; ++j) inv(j, 4) = static_cast<int>(std::lround(24.0f * t[std::size_t(j - 1)]));
        }
        state.Gen_Records[std::size_t(g)] = inv;
    }
    state.Num_Gen_Records = n_g;

    unit << "\n => Number of generators of space group: " << Fmt_I(n_g, 3) << "\n\n";
    for (int i = 1; i <= g; ++i)
        unit << " GEN(" << Fmt_I(i, 1) << "): " << Fixed_Text(G.SymopSymb[std::size_t(i)], 50) << '\n';
    if (centric)
        unit << " GEN(" << Fmt_I(g + 1, 1) << "): " << Fixed_Text(G.SymopSymb[std::size_t(G.Num_Ops)], 50) << '\n';
    return true;
}

// Extends the group in target[0 .. n-2], identity first, by laying out the cosets gH, g^2 H, ...
// until a power of g falls back into the list. n is the next free position counted from 1, so the
// order is n - 1. From the identity alone (n = 2) a four-fold rotation fills positions 2 to 4 and
// leaves n = 5. The result is sure to be a group when g maps H onto itself by conjugation. On Full
// or Overflow n is unchanged, but entries from n onwards may have been overwritten.
Extend_Status Extend_Group(Seitz generator, std::span<Seitz> target, int& n) {
    const int capacity = int(target.size());
    // Only rotations are compared. A two-fold screw with translation (0, 12, 0) squares to the
    // identity rotation with (0, 24, 0); compared in full, its powers would never repeat and the
    // loop would run until the list was full.
    const auto present = [&](const Seitz& e, int last) {
        for (int p = 1; p <= last; ++p)
            if (Seitz_Rot_Equal(3, e, target[std::size_t(p - 1)])) return true;
        return false;
    };
    if (present(generator, n - 1)) return Extend_Status::Ok;
    const int m = n - 1;  // order of the group extended
    int next = n;
    Seitz first = generator;  // g^j, the first element of the coset being laid out
    while (true) {
        // The whole coset must fit before any of it is written. With capacity 48 and m = 24, a
        // coset starting at 25 ends exactly at 48, while one starting at 49 is refused.
        if (next + m - 1 > capacity) return Extend_Status::Full;
        target[std::size_t(next - 1)] = first;
        // Starts at 2 because element 1 is the identity, whose product is first itself, already
        // stored.
        for (int h = 2; h <= m; ++h)
            if (!Seitz_Product(first, target[std::size_t(h - 1)], target[std::size_t(next + h - 2)]))
                return Extend_Status::Overflow;
        const int coset = next;
        next += m;
        Seitz power;
        if (!Seitz_Product(generator, target[std::size_t(coset - 1)], power)) return Extend_Status::Overflow;
        if (present(power, next - 1)) break;
        first = power;
    }
    n = next;
    return Extend_Status::Ok;
}

Extend_Status Extend_Group(std::span<const Seitz> source, int pos, std::span<Seitz> target, int& n) {
    return Extend_Group(source[std::size_t(pos - 1)], target, n);  // copied before anything is written
}

// Any status but Full reads as an overflow, so call this only after testing for Ok.
std::string Extend_Failure(Extend_Status s) {
    return s == Extend_Status::Full ? "the group outgrows " + std::to_string(Max_Elements) + " elements"
                                    : "a translation of a product overflows";
}

// Builds the list inside one array: the identity grows upwards from the front while the generators
// wait at the back, and Extend_Group takes them in turn with the array as both source and target.
bool Get_Coset_Reps(Irvenna_State& state, std::ostream& unit, std::string_view group_text, bool gen_list,
                    std::optional<std::string_view> symbol) {
    if (!Get_SpG_Generators(state, unit, group_text, gen_list, symbol))
        return Fail(state, " => Generators of the Space group: " + std::string(Trimmed(group_text)) +
                               " not determined!\n => Please provide the generators in a XX.in file\n" +
                               state.ERR_Irvenna_Mess);
    const auto& G = state.Analysis_SpG;
    auto& ops = state.Coset_Ops;
    // Generator h waits at position 49 - h until its turn.
    for (int h = 1; h <= state.Num_Gen_Records; ++h) ops[std::size_t(Max_Elements - h)] = state.Gen_Records[std::size_t(h - 1)];
    ops[0] = Seitz_Identity();
    int n = 2;
    for (int h = 1; h <= state.Num_Gen_Records; ++h) {
        const int waiting = Max_Elements + 1 - h;
        // Once the list has reached this slot the waiting generator has been overwritten. Its own
        // extension may run over the slot, because Extend_Group works on a copy: an inversion
        // waiting at 44 can still double a list of 24 up to position 48.
        if (n - 1 >= waiting)
            return Fail(state, " => The coset list of " + std::string(Trimmed(group_text)) +
                                   " reached generator " + std::to_string(h) + " before its turn");
        if (const auto s = Extend_Group(ops, waiting, ops, n); s != Extend_Status::Ok)
            return Fail(state, " => Coset representatives of " + std::string(Trimmed(group_text)) + ": " +
                                   Extend_Failure(s));
    }
    // n is one past the last element. For F m -3 m the test below expects 192 / 4 = 48; it is
    // skipped when Num_Lattice is zero, which also avoids the division.
    const int n_c = n - 1;
    // The point-group order is what the coset list must reach.
    if (G.Num_Lattice > 0 && n_c != G.Multiplicity / G.Num_Lattice)
        return Fail(state, " => Coset representatives of " + std::string(Trimmed(group_text)) + ": " +
                               std::to_string(n_c) + " found for a point group of order " +
                               std::to_string(G.Multiplicity / G.Num_Lattice));
    // Entries after Num_Coset_Ops may still hold waiting generators, so readers must stop at this
    // count.
    state.Num_Coset_Ops = n_c;
    for (int i = 1; i <= n_c; ++i) {
        const Seitz& s = ops[std::size_t(i - 1)];
        state.Coset_Texts[std::size_t(i - 1)] = Fixed_Text(CS::Get_SymSymbI(Rotation_Of(s), Translation_Of(s)), 30);
    }

    unit << "\n  TRANSLATIONAL COSET REPRESENTATIVES OF SPACE GROUP: " << group_text << "\n\n"
         << "  Num          Symmetry-Element                  Eqv. Positions \n"
         << " -------------------------------------------------------------- \n";
    for (int i = 1; i <= n_c; ++i) {
        const std::string symb = i <= int(G.SymopSymb.size()) ? CS::Symmetry_Symbol_Xyz(G.SymopSymb[std::size_t(i - 1)]) : "";
        unit << " (" << Fmt_I(i, 3) << ")   " << Fixed_Text(symb, 40) << Trimmed(state.Coset_Texts[std::size_t(i - 1)])
             << '\n';
    }
    unit << '\n';
    return true;
}

}  // namespace Irvenna
