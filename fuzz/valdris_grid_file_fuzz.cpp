// Read_Grid_Bytes on any bytes: a grid is read only when the file holds all
// the values its header announces, and then exactly that many.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "valdris/percolation.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LTCX_Percolation::Percolation_State st;
    std::vector<float> grid;
    std::string message;
    const bool ok = LTCX_Percolation::Read_Grid_Bytes(st, std::span<const std::uint8_t>(data, size), "fuzz.pgrid",
                                                      grid, message);
    if (ok) {
        const std::uint64_t n = std::uint64_t(st.file_grid[0]) * std::uint64_t(st.file_grid[1]) *
                                std::uint64_t(st.file_grid[2]);
        Korvel_Fuzz::Check(grid.size() == n, "grid size differs from the header");
        Korvel_Fuzz::Check(152 + 4 * n <= size, "values read beyond the file");
    } else {
        Korvel_Fuzz::Check(grid.empty() && message.find("fuzz.pgrid") != std::string::npos,
                           "a refused file left values or no message");
    }
    return 0;
}
