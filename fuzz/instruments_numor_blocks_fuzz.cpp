// Any lines as a numor held in memory: the blocks are counted and located,
// and every occurrence of every type is read by its reader. No reader looks
// outside the lines or beyond a block, and the stores hold what the block
// declares.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "instruments/vintor_instrm_data.hpp"

using namespace LTCX_Vintor_Instrm_Data;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Korvel_Fuzz::Input input(data, size);
    std::vector<std::string> lines = input.Lines(4000);
    for (std::string& l : lines) l.resize(Numor_Line_Length, ' ');
    const int n = int(lines.size());
    Count_Numor_Blocks(lines, n);
    Locate_Numor_Blocks(lines, n);
    for (int t = 1; t <= 7; ++t)
        for (int j = 1; j <= Instrm_Data.Block_Counts[std::size_t(t - 1)] + 1; ++j) {
            const int first = Block_Pos(t, j, 1), last = Block_Pos(t, j, 2);
            int a = 0, b = 0;
            std::string text;
            std::array<int, 4> four{};
            bool ok = false;
            switch (t) {
                case Block_R: ok = Read_Block_R(lines, first, last, a, b); break;
                case Block_A: ok = Read_Block_A(lines, first, last, a, text, 1024); break;
                case Block_S: ok = Read_Block_S(lines, first, last, four, b); break;
                case Block_F: ok = Read_Block_F(lines, first, last); break;
                case Block_I: ok = Read_Block_I(lines, first, last); break;
                case Block_J: ok = Read_Block_J(lines, first, last); break;
                default: ok = Read_Block_V(lines, first, last); break;
            }
            Korvel_Fuzz::Check(text.size() <= 1024, "A text longer than asked");
            if (ok && t == Block_F)
                Korvel_Fuzz::Check(int(Instrm_Data.Block_Real.size()) == Instrm_Data.Block_NReal, "F count");
            if (ok && (t == Block_I || t == Block_J))
                Korvel_Fuzz::Check(int(Instrm_Data.Block_Int.size()) == Instrm_Data.Block_NInt, "I/J count");
            Korvel_Fuzz::Check(int(Instrm_Data.Block_Text.size()) <= n, "more text lines than the numor has");
        }
    return 0;
}
