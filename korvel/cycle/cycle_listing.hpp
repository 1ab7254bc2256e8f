// The listing records of the cycle loop, as functions of what they show.
#pragma once

#include <ostream>
#include <string_view>

namespace Korvel {

// The matrix dump of Mat 3: its header (/, A, I5, /), then one row per
// parameter with RJAC(i, 1..n) (G10.3) and VX(i) (G14.3).
void Write_Matrix_Dump(std::ostream& out, std::string_view header, int cycle, const float* rjac, int ld,
                       const float* vx, int n);
// The header alone (the first dump also shows it on the console).
void Write_Dump_Header(std::ostream& out, std::string_view header, int cycle);
// The rows alone.
void Write_Matrix_Rows(std::ostream& out, const float* rjac, int ld, const float* vx, int n);
// The diagonal dump of Mat 2: header, then 8(I3, A, G9.2).
void Write_Diagonal_Dump(std::ostream& out, int cycle, const float* rjac, int ld, int n);

}  // namespace Korvel
