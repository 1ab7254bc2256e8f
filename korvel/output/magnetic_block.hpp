// The lines of the magnetic block of scene files that the domain files
// share: packed operator lines, K lines, MATOM and SKP lines.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "output/moment_helpers.hpp"

namespace Korvel {

// Leading blanks off, the first word and one blank kept, the other blanks
// removed: "SYMM  -x, y, -z+1/2" -> "SYMM -x,y,-z+1/2".
std::string Pack_Line(std::string_view line);
// "K  " and the vector as 3F10.5.
std::string K_Line(const LTCX_Math::Vec3<float>& k);
// Characters 2 and 3 of a magnetic form-factor name in four columns.
std::string Magnetic_Species(std::string_view typ);
void Matom_Line(std::string_view label, std::string_view species, const Vec3f& x, const std::string& envelope,
                std::ostream& out);
// With text null nothing follows the phase.
void Skp_Line(int i1, int i2, const Vec3f& R, const Vec3f& I, float phase, const std::string* text, std::ostream& out);

// The display text of a magnetic atom's comment and the envelope text,
// which carries over from atom to atom until another comment gives one.
struct Atom_Texts {
    std::string envelope;
    std::string Display(std::string_view comment, bool poly);
};

}  // namespace Korvel
