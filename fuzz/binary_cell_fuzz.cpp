// Binary cell records from any bytes, plain and framed: Read_Bin_Crystal_Cell.
#include <sstream>
#include <string>

#include "crystal/cell.hpp"
#include "fuzz_input.hpp"

using namespace LTCX_Crystal_Metrics;

// Reads the same bytes as a cell record in each of the two layouts and, where one is accepted,
// writes the cell and requires the result to read again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (bool sequential : {false, true}) {
        std::istringstream in(bytes, std::ios::binary);
        Cell_Type cell;
        bool ok = false;
        Read_Bin_Crystal_Cell(cell, in, ok, sequential);
        // Refusal is a normal end for arbitrary bytes, and the other layout still gets its turn.
        if (!ok) continue;
        std::ostringstream out(std::ios::binary);
        Write_Bin_Crystal_Cell(cell, out, sequential);
        std::istringstream again(out.str(), std::ios::binary);
        Cell_Type back;
        Read_Bin_Crystal_Cell(back, again, ok, sequential);
        Korvel_Fuzz::Check(ok, "a written cell record reads");
    }
    return 0;
}
