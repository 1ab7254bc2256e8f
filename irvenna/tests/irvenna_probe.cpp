// What the little-group calculation makes of groups and k-vectors, for the
// reference scripts. Each input line: a space-group symbol (Hall or H-M),
// "|", then k1 k2 k3. Each output line: the number of coset
// representatives, the order of G_k and the number of irreps, or "ERROR".
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "irvenna/little_group.hpp"

int main() {
    auto state = std::make_unique<Irvenna::Irvenna_State>();
    std::ostringstream sink;
    state->Run_Output = &sink;
    std::string line;
    while (std::getline(std::cin, line)) {
        const auto bar = line.find('|');
        if (bar == std::string::npos) continue;
        std::istringstream in(line.substr(bar + 1));
        LTCX_Math::Vec3<float> k{};
        in >> k[0] >> k[1] >> k[2];
        sink.str("");
        if (!Irvenna::Calc_Irreps_Gk(*state, sink, k, "GM", line.substr(0, bar), false)) {
            std::string why = state->ERR_Irvenna_Mess;
            for (char& c : why)
                if (c == '\n') c = '|';
            std::cout << "ERROR " << why << std::endl;
            continue;
        }
        std::cout << state->Num_Coset_Ops << ' ' << state->tables.Num_Read_Ops << ' '
                  << state->tables.Num_Read_Irreps << std::endl;
    }
    return 0;
}
