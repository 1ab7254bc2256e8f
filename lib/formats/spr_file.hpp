// The profile-points file (.spr) a refinement writes for a simulated-
// annealing search: the observed profile point by point with the share of
// each reflection in each point. Its layout is read here once; the programs
// keep their own records of it.
#pragma once

#include <functional>
#include <istream>
#include <string>
#include <vector>

namespace LTCX_Structure_Files {

struct Spr_Point_Data {
    int nref1 = 0, nref2 = 0;  // the reflections NRef1..NRef2 contributing
    float yobs = 0.0f, sigma2 = 0.0f, ycal = 0.0f, backg = 0.0f, x = 0.0f;
    std::vector<float> contribution;  // NRef2 - NRef1 + 1 values
};

enum class Spr_Error {
    None,
    Ends_Title,          // no first line
    Ends_Counts,         // no line of Npoi and Neff
    Bad_Counts,          // that line does not read
    Ends_Headers,        // the two column headers missing
    Ends_Point,          // the file ends before point `point`
    Bad_Point,           // the line of point `point` does not read
    Bad_Range,           // NRef1 below 1 or NRef2 below NRef1 - 1
    Ends_Contributions,  // the file ends within the contributions of `point`
    Bad_Contributions,   // a contribution of `point` is no number
};

struct Spr_Read_Result {
    Spr_Error error = Spr_Error::None;
    int line = 0;       // the line of the error (from 1)
    int point = 0;      // the point it concerns (from 1)
    int npoi = 0, neff = 0;
    int nref1 = 0, nref2 = 0;  // of the point with a bad range
    std::string text;   // the line that does not read, stripped
    bool ok() const { return error == Spr_Error::None; }
};

// Reads a title line, "Npoi Neff ..." (free format, more may follow), two
// column headers, then for each of Npoi points a line of nine numbers (two
// unused, NRef1 and NRef2 as whole numbers, Yobs, Sigma2, Ycal, Backg, X)
// followed by its contributions eight to a line in columns 25 to 120 (F12.4
// fields, blank 0). cut(Npoi, Neff) is asked once after the counts: the
// first point whose NRef2 exceeds it ends the table (the rest of the file is
// not read). Points read whole stay in `points` also when an error follows.
Spr_Read_Result Read_Spr_Points(std::istream& in, const std::function<int(int npoi, int neff)>& cut,
                                std::vector<Spr_Point_Data>& points);

}  // namespace LTCX_Structure_Files
