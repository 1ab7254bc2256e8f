/*
 * Works out an atom's element from the first two characters of its symbol, after testing for water
 * and potassium spellings.
 */
#include "control_file/phase/structure_species.hpp"

#include <string_view>

#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"

namespace Korvel {

std::string Structure_Species(const LTCX_Atom_Lists::Atom_Type& atom) {
    using LTCX_Text::Trimmed;
    const std::string& chem = atom.Chem_Symbol;
    auto water = [](std::string_view word) {
        word = Trimmed(word);
        return word.size() >= 2 && LTCX_String_Utilities::U_Case(word.substr(0, 2)) == "WA";
    };
    // Tungsten labelled W1 stays W, since both letters WA are needed; symbol W with label Wat1
    // gives O.
    if (Trimmed(chem) == "W" && (water(atom.Scatt_Symbol) || water(atom.Label))) return "O";
    std::string s = LTCX_Text::Fixed_Text(chem, 2);
    if (LTCX_String_Utilities::U_Case(s) == "WA") return "O";
    if ((s[0] == 'K' || s[0] == 'k') && s[1] != 'r' && s[1] != 'R') return "K";
    return std::string(Trimmed(s));
}

}  // namespace Korvel
