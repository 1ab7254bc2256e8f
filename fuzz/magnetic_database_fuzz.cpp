// Any bytes, read as the text database and as its binary copy: the readers
// must fail cleanly, and whatever they accept must survive the binary copy
// unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "magnetic/magnetic_database_store.hpp"

using namespace LTCX_Magnetic_Database;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string error;
    MagDB_Store store, copy;
    if (Parse_Magnetic_Text(input, "fuzz.txt", store, error)) {
        if (!Parse_Magnetic_Binary(Magnetic_Binary_Bytes(store), "fuzz.bin", copy, error) || !(copy == store))
            __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();
    }
    error.clear();
    if (Parse_Magnetic_Binary(input, "fuzz.bin", store, error)) {
        if (Magnetic_Binary_Bytes(store) != input) __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();
    }
    return 0;
}
