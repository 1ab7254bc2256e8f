// The routines that take operator or position texts themselves: the first
// line is a symbol of a group, the second and third are texts, the fourth
// and fifth book codes.
// Wyckoff_Orbit, Symmetry_Symbol_Xyz, Sym_Prod_St, Sym_B_Relations_St,
// Get_Crystal_System_R_ST and the book setting change by its codes.
#include <array>
#include <string>

#include "fuzz_input.hpp"
#include "symmetry/book_settings.hpp"
#include "symmetry/crystal_system.hpp"
#include "symmetry/geometric_symbol.hpp"
#include "symmetry/operator_algebra.hpp"
#include "symmetry/orbits.hpp"
#include "symmetry/space_group_builder.hpp"

using namespace LTCX_Crystallographic_Symmetry;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Korvel_Fuzz::Input in(data, size);
    const std::string symbol(in.Line());
    const std::string a(in.Line()), b(in.Line());
    (void)Symmetry_Symbol_Xyz(a);
    std::string product;
    Sym_Prod_St(a, b, product, size % 2 == 0);
    std::array<int, 6> codes;
    std::array<float, 6> multipliers;
    Sym_B_Relations_St(a, codes, multipliers);
    const std::array<std::string, 2> texts{a, b};
    int system = 0;
    char letter = ' ';
    Get_Crystal_System_R_ST(2, texts, system, letter);
    Space_Group_Type g;
    Set_SpaceGroup(symbol, g);
    if (ERR_Symm) return 0;
    std::array<std::string, 48> orbit;
    int n = 0;
    Wyckoff_Orbit(g, a, n, orbit);
    Korvel_Fuzz::Check(n >= 0 && n <= 48, "orbit within its room");
    std::string trans, inverse;
    const std::string from(in.Line()), to(in.Line());
    Setting_Change_Conv(from, to, g, trans, inverse);
    return 0;
}
