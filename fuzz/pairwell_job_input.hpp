// The bytes of a Pairwell fuzz input as the lines of a job file.
#pragma once

#include <cstdint>
#include <string>

#include "formats/structure_records.hpp"

inline LTCX_Structure_Files::File_Lines_Type Pairwell_Job_Lines(const std::uint8_t* data, std::size_t size) {
    LTCX_Structure_Files::File_Lines_Type lines;
    LTCX_Structure_Files::Get_Text_Lines(std::string(reinterpret_cast<const char*>(data), size), lines, "fuzz.lcf");
    return lines;
}
