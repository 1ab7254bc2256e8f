// Any bytes as a ".Z" file: the decoder refuses or decodes, never crashes
// or writes beyond its tables.
#include <cstddef>
#include <cstdint>
#include <string>

#include "instruments/vintor_instrm_data.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string out, why;
    LTCX_Vintor_Instrm_Data::Decode_Z(std::span(data, size), out, why);
    return 0;
}
