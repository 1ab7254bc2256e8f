// The fixed description texts of the pattern options. Each function returns
// the lines of one code (empty for a code without a description); the
// callers decide which files they go to.
#pragma once

#include <string>
#include <vector>

namespace Korvel {

using Text_Lines = std::vector<std::string>;

// Geometry (only for X-ray powder patterns) by ILOR; abscissa by IXUNIT.
Text_Lines Geometry_Text(int ilor);
Text_Lines Abscissa_Text(int ixunit);
// Preferred-orientation model by NORI.
Text_Lines Orientation_Text(int nori);
// Background kind by the stored NBCKGD and its sign (the linear
// interpolation of a positive code of 2 or more has its own line).
Text_Lines Background_Text(int nbckgd, int sign);
// The default profile function by NPROF, the lines of its row of the codes'
// table (their time-of-flight form when ixunit is 1 and the row has one).
// `needs_tables` is set for the codes whose profile uses the axial-
// divergence tables.
Text_Lines Profile_Text(int nprof, int ixunit, bool& needs_tables);
// Output options: IPL, lst2 (to .out) and ianaly (to .sum).
Text_Lines Plot_Option_Text(int ipl);
Text_Lines Corrected_Data_Text(int lst2);
Text_Lines Analysis_Text(int ianaly);
// Data-file format by instr (2 to 12), without the pattern number.
Text_Lines Data_Format_Text(int instr);
// The absorption-correction kind (when muR-eff is above 1e-6).
Text_Lines Absorption_Kind_Text(int kind);
// The asymmetry line of the run conditions.
const std::string& Asymmetry_Text();

// The wavelength block of a constant-wavelength pattern, as lines for the
// listing and for the summary.
struct Wavelength_Block_Values {
    float lambda1 = 0, lambda2 = 0, ratio = 0, cthm = 0, rpolarz = 0, asylim = 0, mur = 0, mur2 = 0;
    int instr = 0, absorption_kind = 0;
    bool second_uvw = false;
};
void Wavelength_Block(const Wavelength_Block_Values& v, Text_Lines& out, Text_Lines& sum);

}  // namespace Korvel
