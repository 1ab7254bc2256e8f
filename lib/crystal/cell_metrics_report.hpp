// The cell-metrics report of the symmetry calculators: direct and
// reciprocal parameters, volumes, metric tensors, the Cartesian frame, the
// orthogonalisation and Busing-Levy matrices of a cell, as one text.
#pragma once

#include <string>

#include "crystal/cell.hpp"

namespace LTCX_Crystal_Metrics {

// The report, each line ended by CR LF and written without trailing blanks;
// values too wide for their columns print as asterisks.
std::string Show_Cell_Metrics(const Cell_Type& cell);

}  // namespace LTCX_Crystal_Metrics
