// The species a control file names for an atom of a structure file.
#pragma once

#include <string>

#include "crystal/atoms.hpp"

namespace Korvel {

// The element of the atom as the scattering tables know it: the reader's
// chemical symbol (an ion's charge dropped: Fe2+ is Fe), with a water
// oxygen (a type symbol or label Wat, WA..., which the readers take for
// tungsten) made O, and a potassium written with a second letter other
// than r (Ka, K+) made K. A type symbol that marks a role rather than an
// element (Ow, Hw, Oh) thus names its element, never a species the tables
// lack.
std::string Structure_Species(const LTCX_Atom_Lists::Atom_Type& atom);

}  // namespace Korvel
