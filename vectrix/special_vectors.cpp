// The special (commensurate) k-vectors tried before any grid, as printed
// in the program's documentation; 0.33333 and 0.66667 stand as written.
#include "vectrix/vectrix.hpp"

namespace Vectrix {

// Two tables read by the same index: the k-vectors and, for each, whether it is passed over where
// the skip flags apply. Row i of one belongs to row i of the other, so a vector inserted, moved or
// dropped here needs the same change in the flags. The numbers in the comments count from 1 and
// the arrays from 0: number 28 is index 27, the vector (1.5 0 0), and is the first one flagged. Of
// the 90 vectors 14 are flagged, which leaves 76. A row too few would still build, as C++ fills
// the tail with zeros and false.
const float Special_K_Vectors[Number_Special_Vectors][3] = {
    {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}, {0.5f, 0.5f, 0}, {0.5f, 0, 0.5f}, {0, 0.5f, 0.5f},
    {0.5f, 0.5f, 0.5f}, {0.25f, 0, 0}, {0, 0.25f, 0}, {0, 0, 0.25f}, {0.25f, 0.25f, 0}, {0.25f, 0, 0.25f},
    {0, 0.25f, 0.25f}, {0.25f, 0.25f, 0.25f}, {0.5f, 0.25f, 0.25f}, {0.25f, 0.5f, 0.25f}, {0.25f, 0.25f, 0.5f},
    {0.5f, 0.5f, 0.25f}, {0.25f, 0.5f, 0.5f}, {0.5f, 0.25f, 0.5f}, {0.5f, 0, 0.25f}, {0, 0.5f, 0.25f},
    {0.5f, 0.25f, 0}, {0, 0.25f, 0.5f}, {0.25f, 0, 0.5f}, {0.25f, 0.5f, 0}, {1.5f, 0, 0}, {0, 1.5f, 0},
    {0, 0, 1.5f}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.33333f, 0, 0}, {0, 0.33333f, 0}, {0, 0, 0.33333f},
    {0.33333f, 0.33333f, 0}, {0.33333f, 0, 0.33333f}, {0, 0.33333f, 0.33333f}, {0.33333f, 0.33333f, 0.33333f},
    {0.33333f, 0.66667f, 0}, {0.66667f, 0.33333f, 0}, {0.66667f, 0.66667f, 0}, {0.66667f, 0, 0.66667f},
    {0, 0.66667f, 0.66667f}, {0.66667f, 0.33333f, 0.66667f}, {0.66667f, 0.66667f, 0.33333f},
    {0.33333f, 0.66667f, 0.66667f}, {0.125f, 0, 0}, {0, 0.125f, 0}, {0, 0, 0.125f}, {0.125f, 0.125f, 0},
    {0.125f, 0, 0.125f}, {0, 0.125f, 0.125f}, {0.125f, 0.125f, 0.125f}, {0.125f, 0.25f, 0}, {0.125f, 0, 0.25f},
    {0, 0.125f, 0.25f}, {0.25f, 0.125f, 0}, {0.25f, 0, 0.125f}, {0, 0.25f, 0.125f}, {0.25f, 0.25f, 0.125f},
    {0.25f, 0.125f, 0.25f}, {0.125f, 0.25f, 0.25f}, {0.125f, 0.25f, 0.125f}, {0.125f, 0.125f, 0.25f},
    {0, 0.5f, 0.125f}, {0.5f, 0, 0.125f}, {0.5f, 0.125f, 0}, {0, 0.125f, 0.5f}, {0.125f, 0, 0.5f},
    {0.125f, 0.5f, 0}, {0.125f, 0.5f, 0.5f}, {0.5f, 0.125f, 0.5f}, {0.5f, 0.5f, 0.125f}, {0.5f, 0.125f, 0.125f},
    {0.125f, 0.5f, 0.125f}, {0.125f, 0.125f, 0.5f}, {0.33333f, 0.5f, 0}, {0.33333f, 0, 0.5f}, {0, 0.33333f, 0.5f},
    {0.5f, 0.33333f, 0}, {0.5f, 0, 0.33333f}, {0, 0.5f, 0.33333f}, {0.5f, 0.33333f, 0.5f}, {0.5f, 0.5f, 0.33333f},
    {0.33333f, 0.5f, 0.5f}, {0.33333f, 0.5f, 0.33333f}, {0.33333f, 0.33333f, 0.5f}, {0.5f, 0.33333f, 0.33333f},
};

// Numbers 28 to 33 and 41 to 48.
const bool Special_Skipped_For_P[Number_Special_Vectors] = {
    false, false, false, false, false, false, false, false, false, false, false, false, false, false, false,
    false, false, false, false, false, false, false, false, false, false, false, false, true,  true,  true,
    true,  true,  true,  false, false, false, false, false, false, false, true,  true,  true,  true,  true,
    true,  true,  true,  false, false, false, false, false, false, false, false, false, false, false, false,
    false, false, false, false, false, false, false, false, false, false, false, false, false, false, false,
    false, false, false, false, false, false, false, false, false, false, false, false, false, false, false,
};

}  // namespace Vectrix
