// Symmetry constraints that the point symmetry of a site imposes on a
// symmetric second-rank tensor attached to it (components 11, 22, 33, 12,
// 13, 23): which components are equal, opposite, half another, or zero.
#pragma once

#include <array>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>

#include "crystal/atoms.hpp"
#include "symmetry/symmetry_records.hpp"

namespace LTCX_Atom_Lists {

// Six symbols of the last analysis: a..f for independent components, a
// repeated letter for a component tied to the first one carrying it, 0 for
// a component that must vanish.
inline std::string Site_Tensor_Code_Text = "abcdef";

// Makes tensor obey the site symmetry of x and returns refinement codes and
// multipliers that tie the dependent components to the independent ones
// (code 0: not refined). Codes below 1 with a multiplier above 0.01 first
// get new numbers from counter, which is returned increased. When order and
// stabilizer are given they are the site's stabiliser (operator numbers
// from 1 in SymOp, the identity first); otherwise Get_Stabilizer finds it.
// With out, the codes, multipliers and the symmetrised test tensor are
// listed; with total, that tensor is returned. Returns false (ERR_Atoms
// set, nothing changed) when the stabiliser cannot be found or names
// operators the group lacks.
// What a caller may add: the site's stabiliser when it knows it, a stream
// for the listing and the place for the symmetrised test tensor.
struct Site_Tensor_Options {
    std::optional<int> order;
    std::span<const int> stabilizer;
    std::ostream* out = nullptr;
    LTCX_Math::Mat3<double>* total = nullptr;
};
bool Get_Site_Tensor_Constraints(const Vec3<float>& x, std::array<float, 6>& tensor,
                                 const LTCX_Crystallographic_Symmetry::Space_Group_Type& space_group,
                                 int& counter, std::array<int, 6>& codes, std::array<float, 6>& multipliers,
                                 const Site_Tensor_Options& options = {});

}  // namespace LTCX_Atom_Lists
