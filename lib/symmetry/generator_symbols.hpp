// Generators read off a group's Hermann-Mauguin symbol, and the compact
// generator symbol of a list of generator texts ("-C 2 m", "P 4 2 -1(...)").
#pragma once

#include <span>
#include <string>

#include "symmetry/symmetry_records.hpp"

namespace LTCX_Crystallographic_Symmetry {

// One operator of spg for every element named in its H-M symbol (parts
// starting with "1" skipped, screw axes taken as their rotation): gen[k] is
// the operator text and ind[k] its number (from 1) in SymopSymb; ngen is the
// number of parts sought. An element is matched by the first word of the
// operator's geometric symbol without its sense ("3" names "3+", never
// "-3+"). A part with no operator keeps ind[k] = 0 and a blank gen[k], and
// sets ERR_Symm; so do arrays too short for the parts (the parts that fit
// are filled).
void Get_Generators_from_SpGSymbol(const Space_Group_Type& spg, std::span<std::string> gen, std::span<int> ind,
                                   int& ngen);

// The generator symbol of gen[0..ngen-1]: gen[0] may be a lattice part
// ("-C", "P"); otherwise identity operators among the texts give the
// centring. The lattice part comes first, then one token per operator from
// its geometric symbol, then "-1" and the centre when the inversion lies off
// the origin. Cut to width characters.
std::string Get_GenSymb_from_Gener(std::span<const std::string> gen, int ngen,
                                   std::size_t width = Widths::Gen_Hall_Symbol);
inline void Get_GenSymb_from_Gener(std::span<const std::string> gen, int ngen, std::string& symb,
                                   std::size_t width = Widths::Gen_Hall_Symbol) {
    symb = Get_GenSymb_from_Gener(gen, ngen, width);
}

}  // namespace LTCX_Crystallographic_Symmetry
