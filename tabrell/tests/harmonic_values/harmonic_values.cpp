// The angular functions of the library for the size-term check: each line
// "Y l m p x y z" or "K l j x y z" of the input gives one value on the
// output (lib/math's real and cubic harmonics of the direction x, y, z).
#include <iostream>
#include <sstream>
#include <string>

#include "math/harmonics.hpp"

int main() {
    std::string line;
    std::cout.precision(9);
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        char kind = 0;
        int l = 0, m = 0, p = 0;
        float x = 0, y = 0, z = 0;
        if (!(in >> kind)) continue;
        if (kind == 'Y' && in >> l >> m >> p >> x >> y >> z) {
            std::cout << LTCX_Harmonic_Functions::Real_Harmonic_Ylmp(l, m, p, {x, y, z}) << '\n';
        } else if (kind == 'K' && in >> l >> m >> x >> y >> z) {
            std::cout << LTCX_Harmonic_Functions::Cubic_Harmonic_Vec(l, m, {x, y, z}) << '\n';
        } else {
            std::cerr << "harmonic_values: unreadable line: " << line << '\n';
            return 2;
        }
    }
    return 0;
}
