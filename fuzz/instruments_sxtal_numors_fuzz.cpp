// Any bytes as a single-crystal numor (the first byte chooses the reader,
// the next ones a VR9 frame selection and a header-only read): every reader ends normally or with
// its message, never crashes, and a numor read without a message has
// tables of the sizes it declares, one column per frame read.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "fuzz_input.hpp"
#include "instruments/vintor_instrm_data.hpp"

using namespace LTCX_Vintor_Instrm_Data;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Korvel_Fuzz::Input input(data, size);
    const int reader = input.Byte() % 8;
    const std::uint8_t choice = input.Byte();
    const bool header_only = (choice & 0x80) != 0;
    std::vector<int> frames;
    for (int n = choice % 4, i = 0; i < n; ++i) frames.push_back(int(input.Byte() % 8) - 1);
    static const std::string file = LTCX_Testing::Scratch_Path("ltcx_sxtal_fuzz").string();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << input.Rest();
    // Each input is a new file, whatever its size and time.
    Instrm_Data.Frame_Indexes.clear();
    static const char* const names[] = {"VR6", "VR7", "VR8", "VR9"};
    SXTAL_Numor n;
    Read_SXTAL_Numor(file, names[reader % 4], n, header_only,
                     reader >= 4 && !frames.empty() ? std::optional<std::span<const int>>(frames) : std::nullopt);
    if (!ERR_InstrmData && n.Counts.Allocated()) {
        Korvel_Fuzz::Check(n.Counts.v.size() == std::size_t(n.Counts.rows) * std::size_t(n.Counts.cols) &&
                               n.Counts.rows == n.N_Pixels,
                           "counts of another size");
        Korvel_Fuzz::Check(n.Per_Frame_Values.cols == n.Counts.cols, "one column per frame");
        if (reader % 4 == 3)
            Korvel_Fuzz::Check(n.Counts.cols == int(n.Selected_Frames.size()), "the frames selected");
        // A second call on the same file reads the same frames again.
        const Real_Table counts = n.Counts;
        Read_SXTAL_Numor(file, names[reader % 4], n, false,
                         reader >= 4 && !frames.empty() ? std::optional<std::span<const int>>(frames) : std::nullopt);
        Korvel_Fuzz::Check(!ERR_InstrmData && n.Counts == counts, "the same frames");
    }
    ::unlink(file.c_str());
    return 0;
}
