// The group builder on Hall symbols made from the input, word by word, so
// that every input is a symbol of Hall's form: a lattice letter with or
// without a centre, one to four generators (an order, an improper sign, an
// axis, a screw digit, translation letters) and an origin shift. A symbol
// either builds a group of its lattice (the operators a group, as many as
// the reduced set, the centre and the centring say) or is refused with a
// message that names it; Get_SO_from_Hall and Set_SpaceGroup agree.
#include <cctype>
#include <string>

#include "fuzz_input.hpp"
#include "group_checks.hpp"
#include "symmetry/hall_symbol.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/space_group_builder.hpp"
#include "math/ascii.hpp"

using namespace LTCX_Crystallographic_Symmetry;

namespace {

std::string Upper(std::string s) {
    LTCX_Ascii::To_Upper(s);
    return s;
}

// Byte layout: lattice (letter, bit 7 the centre), words (count 1-4, bit 7
// an origin shift), then three bytes a word (order, improper bit 3, axis in
// bits 4-6; translation letters as a bit mask; screw digit), then the
// three components of the shift.
std::string Symbol(Korvel_Fuzz::Input& in) {
    static constexpr const char* Axes[8] = {"", "x", "y", "z", "'", "\"", "*", ""};
    const std::uint8_t head = in.Byte(), count = in.Byte();
    std::string s = (head & 0x80) ? "-" : "";
    s += "PABCIRF"[head % 7];
    for (int w = 0; w < (count & 3) + 1; ++w) {
        const std::uint8_t kind = in.Byte(), letters = in.Byte(), screw = in.Byte();
        const char order = "12346"[(kind & 7) % 5];
        s += ' ';
        if (kind & 8) s += '-';
        s += order;
        if (const int d = screw % 6; d > 0) s += char('0' + d);
        s += Axes[(kind >> 4) & 7];
        for (int b = 0; b < 8; ++b)
            if (letters & (1 << b)) s += "abcnuvwd"[b];
    }
    if (count & 0x80) {
        s += " (";
        for (int i = 0; i < 3; ++i) s += (i ? " " : "") + std::to_string(int(static_cast<std::int8_t>(in.Byte())) % 12);
        s += ')';
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Korvel_Fuzz::Input in(data, size);
    const std::string symbol = Symbol(in);
    const Hall_Result r = Get_SO_from_Hall(symbol);
    const bool read = !ERR_Symm;
    Space_Group_Type g;
    Set_SpaceGroup(symbol, g, {}, std::nullopt, "HAL");
    // The builder reads a symbol of at most 20 characters (an origin shift
    // aside) whole, or refuses it; the reader takes any length.
    Korvel_Fuzz::Check(read == !ERR_Symm || (symbol.size() > 20 && symbol.find('(') == std::string::npos),
                       "the Hall reader and the builder agree");
    if (ERR_Symm) {
        Korvel_Fuzz::Check(Upper(ERR_Symm_Mess).find(Upper(symbol)) != std::string::npos,
                           "a refusal names the symbol");
        return 0;
    }
    Korvel_Fuzz::Check(!r.Ops.empty() && r.Ops.size() <= 24, "a reduced set of at most 24");
    const char letter = symbol[symbol[0] == '-' ? 1 : 0];
    Korvel_Fuzz::Check(g.Num_Lattice == int(Conventional_Centring(letter).size()), "the centring of the letter");
    Korvel_Fuzz::Check(g.Multiplicity == g.Num_Ops * g.Num_Lattice * (g.Centre_Code == 1 ? 1 : 2),
                       "as many operators as the reduced set, centre and centring make");
    Korvel_Fuzz::Check(Korvel_Fuzz::Operators_Form_Group(g), "the operators form a group");
    return 0;
}
