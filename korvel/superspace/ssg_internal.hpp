// Helpers the files of the superspace module share.
#pragma once

#include <string>
#include <string_view>

#include "superspace/superspace_groups.hpp"

namespace Korvel::KV_SUPERSPACEGROUPS::SSG_Detail {

void Set_SSG_Error(std::string_view text);
void Clear_SSG_Error();
// The reduced rational as "n" or "n/d".
std::string Rat_Text(Rational r);
// t in [0, 1), reduced.
Rational Modulo_One(Rational t);
// An integer rotation block and the affine last row (0, ..., 0, 1).
bool Integer_Rotation(const Rational_Matrix& M);
// P = A B with the translations brought into [0, 1); P's storage is reused.
void Product_Into(const Rational_Matrix& A, const Rational_Matrix& B, Rational_Matrix& P);
// The same when the caller knows whether both are Integer_Rotation.
void Product_Into(const Rational_Matrix& A, const Rational_Matrix& B, bool integer, Rational_Matrix& P);

}  // namespace Korvel::KV_SUPERSPACEGROUPS::SSG_Detail
