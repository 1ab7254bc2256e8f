// Raw multi-detector files of the plotter (the first byte picks 20, 50 or
// 70 detectors): a file that reads gives consistent detector slots, a
// refused one a message and an unchanged count.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "fuzz_input.hpp"
#include "spectrel2006/io/io.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const int counts[3] = {20, 50, 70};
    const int ndet = counts[data[0] % 3];
    const std::string path =
        LTCX_Testing::Scratch_Path("spectrel_raw_fuzz.tz1")
            .string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    static Spectrel2006::S_State s;
    s.io.Efficiency_On = (data[0] & 8) != 0;
    int count = 0;
    bool error = false;
    std::string message;
    Spectrel2006::Read_Raw_TwoAxis(s, path, ndet, count, error, message);
    if (error) {
        Korvel_Fuzz::Check(count == 0 && !message.empty(), "a refusal without its message");
        return 0;
    }
    Korvel_Fuzz::Check(count == ndet, "one profile per detector");
    const int m = s.store.Data(1).npts;
    for (int k = 1; k <= ndet; ++k) {
        const auto& d = s.store.Data(k);
        Korvel_Fuzz::Check(d.npts == m && d.x.size() == std::size_t(m) && d.y.size() == std::size_t(m), "point arrays");
        Korvel_Fuzz::Check(m == 0 || d.x_min <= d.x_max, "x extent");
    }
    return 0;
}
