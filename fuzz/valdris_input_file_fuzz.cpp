// The instructions of a Valdris input file (the lines after the structure):
// read, then the sizes they set are refused or within what a run holds.
#include <cmath>

#include "fuzz_input.hpp"
#include "valdris/valdris_state.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Korvel_Fuzz::Input in(data, size);
    Valdris::Reading_Mode mode;
    const std::uint8_t flags = in.Byte();
    mode.GII_Only = flags & 1;
    mode.No_Percolation = flags & 2;
    const std::vector<std::string> lines = in.Lines(400);
    Valdris::Valdris_Instructions ins;
    Valdris::Read_Instructions(lines, mode, ins);
    Korvel_Fuzz::Check(ins.Dmax_Line >= 0 && ins.Dmax_Line <= int(lines.size()), "DMAX line outside the file");
    Korvel_Fuzz::Check(ins.Map_Line >= 0 && ins.Map_Line <= int(lines.size()), "map line outside the file");
    if (!Valdris::Instruction_Size_Fault(ins, "fuzz.lcf").empty()) return 0;
    Korvel_Fuzz::Check(ins.Dmax > 0.0f && ins.Dmax <= Valdris::Max_Distance, "an accepted DMAX beyond the limit");
    if (ins.Map_BVS || ins.Map_BVEL) {
        Korvel_Fuzz::Check(ins.Na >= 1 && ins.Nb >= 1 && ins.Nc >= 1, "an accepted empty map");
        Korvel_Fuzz::Check((long long)ins.Na * ins.Nb * ins.Nc <= Valdris::Max_Map_Points, "an accepted map too big");
        Korvel_Fuzz::Check(ins.Map_Dmax > 0.0f && ins.Map_Dmax <= Valdris::Max_Distance, "an accepted map cutoff");
    }
    return 0;
}
