// The GUI shell's readers of user files: the head of a control file (both
// looks), the window fraction of korvel.dim and the working folder of
// .korvel_dir, all on the same bytes.
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_input.hpp"
#include "gui/shell_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        std::istringstream in(text);
        const Korvel::Kvc_Head h = Korvel::Scan_Command_Line_Head(in);
        Korvel_Fuzz::Check(!h.job || (*h.job >= -1000000000 && *h.job <= 1000000000), "a job value in range");
    }
    {
        std::istringstream in(text);
        const Korvel::Kvc_Head h = Korvel::Scan_Load_Head(in);
        Korvel_Fuzz::Check(h.readable == h.job.has_value(), "readable exactly when a job value was read");
    }
    {
        std::istringstream in(text);
        const float f = Korvel::Window_Fraction(in);
        Korvel_Fuzz::Check(f > 0.0f && f <= 1.0f, "a window fraction in (0, 1]");
    }
    {
        std::istringstream in(text);
        const std::string dir = Korvel::Working_Folder(in, '/');
        Korvel_Fuzz::Check(dir.empty() || (dir.back() == '/' && dir.front() != ' '), "a folder with its separator");
    }
    return 0;
}
