// A space group moved to a new setting and rebuilt as an ordinary record
// with integral operators, from the operators that stay conventional there.
#pragma once

#include <string_view>

#include "symmetry/symmetry_records.hpp"

namespace LTCX_Crystallographic_Symmetry {

// spg in the setting of new basis mat and origin orig (the convention of
// Setting_Change_NonConv). Generators: the centring of the new cell (lat
// when given, else searched), the operators of the reduced set that stay
// integral with entries 0 and +-1, with conventional translations and
// without mixing axes the crystal system keeps apart, and the inversion;
// the group is rebuilt from them (Set_SpaceGroup, "GEN") and identified.
//
// ERR_Symm (its flag cleared on entry): "Inversion Matrix Failed on:
// similar_SG" for a singular matrix (spgn fresh); and, with spgn built, a
// result with fewer operators than the source in the new cell, naming the
// operators left out and the generators dropped for making translations
// that are no lattice translations.
void Similar_Transf_SG(const Mat3<float>& mat, const Vec3<float>& orig, const Space_Group_Type& spg,
                       Space_Group_Type& spgn, std::string_view matkind = {}, std::string_view lat = {});

}  // namespace LTCX_Crystallographic_Symmetry
