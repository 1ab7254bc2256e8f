// The profile file of a refinement in its current layout (the refinement
// program's "Prf 3" and "Prf -3" forms): the header, the counts of
// reflections, propagation vectors and excluded regions, the points and the
// reflection rows, as written; the reader corrects nothing.
#pragma once

#include <array>
#include <istream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace LTCX_Diffraction_Patterns {

inline constexpr int Prf_Max_Phases = 16, Prf_Max_Vectors = 64, Prf_Max_Excluded = 100;

struct Prf_Reflection {
    float position = 0, height = 0;
    int h = 0, k = 0, l = 0, k_index = 0, wave_index = 0;  // wave_index 0 in the -3 form
    bool operator==(const Prf_Reflection&) const = default;
};

// The key that ends line 1 when the intensities are written times a power
// of ten ("YSCALE: 1E-03": every intensity column, the tick heights
// included, holds the run's values times 1E-03); a file without it holds
// them as they are.
inline constexpr std::string_view Prf_Scale_Key = "YSCALE:";

// The factor of line 1 (1 without the key); 0 when the key is followed by
// no positive finite number.
double Prf_Intensity_Scale(std::string_view line1);
// Line 1 without the key and its factor: the title, cell, group and
// temperature a plot shows (its intensities are the run's again).
std::string_view Prf_Title_Part(std::string_view line1);
// The words a writer ends line 1 with when the intensities are written
// times `scale`, a power of ten ("   YSCALE: 1E+03"); none for 1.
std::string Prf_Scale_Text(double scale);
// The decimals of the intensity columns of a file written times `scale`:
// `decimals` (those its largest value leaves in F8), and where the scale
// lowered the values by 10^k up to k more, so that a value far below the
// largest keeps one count of the run (12345.678 at 1E-04 is 1.2346, not
// "1."); a writer's fitting field gives up those that do not fit.
int Prf_Decimals(int decimals, double scale);

struct Prf_Profile {
    std::string title;
    double y_scale = 1.0;  // the intensity columns are the run's values times y_scale
    int nphases = 0, npts = 0;
    float lambda1 = 0, lambda2 = 0, glb1 = 0, glb8 = 0, glb9 = 0;
    int space_code = -1;  // -1 when the second line has seven fields
    std::vector<int> reflections, vectors;  // per phase
    std::vector<std::string> vector_lines;  // phase by phase
    std::vector<std::pair<float, float>> excluded;
    int form = 0;  // 3 or -3, by the length of the column-title line
    std::vector<float> x, yobs, ycalc, diff, back;
    std::vector<Prf_Reflection> refl;
    // The older layout (form 1) only: the grid of the abscissae and the
    // packed reflection codes.
    float x_start = 0, x_end = 0, x_step = 0;
    std::vector<int> codes;
};

// The packed code of a reflection of the older layout: l + 128, k + 128,
// h + 128 a byte each from the lowest, the wavelength number in the next
// three bits and the phase above; a negative code marks phases 9 on.
struct Prf_Code {
    int h = 0, k = 0, l = 0, wave_index = 0, phase = 0;
};
Prf_Code Decode_Prf_Code(int code);

// The five point fields (F12.4,4(A1,F8.0)) of a line of the current layout
// by their columns: the abscissa and the four intensities, each field one
// number of single precision (read as the formatted reader reads it), each
// separator column a blank or a tab. False for a blank field (a line of
// blanks and tabs, a point cut short), a field of anything else or of two
// words, or a separator that holds a figure (two numbers run together).
bool Read_Prf_Point(std::string_view line, std::array<float, 5>& v);

// Whether every number of the second line, (I3,I7,5F12.5[,I5]), stands in
// its own columns: one that runs across the end of its field (a count of
// 2^31 points, wider than its I7) is no value of the line.
bool Prf_Head_Fields_Whole(std::string_view line2);

// Whether the abscissa x of point i (from 0) goes on from those before it:
// the points of a profile follow one direction without a repeat (two lines
// given twice, a stray 0 in an ascending list); `direction` keeps the
// direction of the first two, 0 before them.
bool Prf_Abscissa_Goes_On(float previous, float x, std::size_t i, int& direction);

// Reads the file from its first line. False with `message` (naming the file
// and the line) on a line that does not read (a point by Read_Prf_Point, or
// one whose abscissa does not go on from the one before), more phases,
// vectors or regions than the tables hold, or a column-title line of neither
// form.
bool Read_Prf_Profile(std::istream& in, std::string_view file, Prf_Profile& prf, std::string& message);

// The older fixed-column layout, whose second line begins "3111": the
// points on a grid (x_start, x_step), observed and calculated intensities,
// the packed codes and positions of the reflections, excluded regions and
// propagation vectors. Reads from the first line.
bool Read_Prf_Old_Layout(std::istream& in, std::string_view file, Prf_Profile& prf, std::string& message);

}  // namespace LTCX_Diffraction_Patterns
