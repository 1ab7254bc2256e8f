// Constant tables of the harmonic functions: density normalisation factors,
// cubic harmonics as combinations of real harmonics, and the cubic
// harmonics allowed by each cubic point group.
#pragma once

#include <array>

namespace LTCX_Harmonic_Functions::Data {

// One term c y(l, m, p) of a cubic harmonic (p = 1 cosine, -1 sine part).
struct Cubic_Term {
    float c;
    int m;
    int p;
};

// K(l, j) = sum of its terms; j = 0 where one harmonic of that l exists.
struct Cubic_Combination {
    int l;
    int j;
    int nterms;
    std::array<Cubic_Term, 6> terms;
};

struct Cubic_Group {
    const char* group;        // Hermann-Mauguin text
    const char* schoenflies;  // point-group symbol
    int count;
    std::array<std::array<int, 2>, 11> lj;  // (l, j) pairs
    const char* count_line;
};

extern const double Density_Norm_Table[11][11][2];
extern const Cubic_Combination Cubic_Table[];
extern const int Cubic_Table_Rows;
extern const Cubic_Group Cubic_Groups[5];

}  // namespace LTCX_Harmonic_Functions::Data
