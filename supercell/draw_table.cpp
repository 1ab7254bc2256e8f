// How a random basic cell is drawn for each crystal system: the parameters
// drawn in order, and what the others are (a copy of a drawn one or fixed).
#include "supercell/supercell.hpp"

namespace Supercell {

// Parameters: 0 a, 1 b, 2 c, 3 alpha, 4 beta, 5 gamma. from: -2 drawn,
// -1 the fixed value, n a copy of parameter n.
const Cell_Draw_Rule Cell_Draw_Table[7] = {
    // triclinic: everything drawn
    {1, 6, {0, 1, 2, 3, 4, 5}, {-2, -2, -2, -2, -2, -2}, {0, 0, 0, 0, 0, 0}},
    // monoclinic: a, b, c, then beta; alpha = gamma = 90
    {2, 4, {0, 1, 2, 4, 0, 0}, {-2, -2, -2, -1, -2, -1}, {0, 0, 0, 90, 0, 90}},
    // orthorhombic: a, b, c
    {3, 3, {0, 1, 2, 0, 0, 0}, {-2, -2, -2, -1, -1, -1}, {0, 0, 0, 90, 90, 90}},
    // tetragonal: a, then c; b = a
    {4, 2, {0, 2, 0, 0, 0, 0}, {-2, 0, -2, -1, -1, -1}, {0, 0, 0, 90, 90, 90}},
    // rhombohedral: a, then alpha; b = c = a, beta = gamma = alpha
    {5, 2, {0, 3, 0, 0, 0, 0}, {-2, 0, 0, -2, 3, 3}, {0, 0, 0, 0, 0, 0}},
    // hexagonal: a, then c; b = a, alpha = beta = 90, gamma = 120
    {6, 2, {0, 2, 0, 0, 0, 0}, {-2, 0, -2, -1, -1, -1}, {0, 0, 0, 90, 90, 120}},
    // cubic: a; b = c = a
    {7, 1, {0, 0, 0, 0, 0, 0}, {-2, 0, 0, -1, -1, -1}, {0, 0, 0, 90, 90, 90}},
};

}  // namespace Supercell
