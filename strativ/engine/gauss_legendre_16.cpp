// Written by tools/gen_gauss_legendre.py: the 16-point Gauss-Legendre rule on
// [-1, 1], the positive abscissae from the largest down, and their weights.
#include "strativ/engine/engine.hpp"

namespace Strativ {

const std::array<double, 8> Gauss_Legendre_16_X = {
    0.98940093499164994,
    0.9445750230732326,
    0.86563120238783176,
    0.755404408355003,
    0.61787624440264377,
    0.45801677765722737,
    0.28160355077925892,
    0.095012509837637441};
const std::array<double, 8> Gauss_Legendre_16_W = {
    0.027152459411754096,
    0.062253523938647894,
    0.095158511682492786,
    0.12462897125553388,
    0.14959598881657674,
    0.16915651939500254,
    0.18260341504492358,
    0.1894506104550685};

}  // namespace Strativ
