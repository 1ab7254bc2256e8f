// Any bytes as the pairs file that a G(r) file of the pair-distribution
// refinement names (read by Read_Prf_File with the G(r) file, as the
// plotter opens it): a refusal comes with its message; a file that reads
// gives one reflection a pair, each with its label, within the one phase
// of the pairs file.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "fuzz_input.hpp"
#include "spectrel2006/io/io.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path dir = [] {
        const auto d = LTCX_Testing::Scratch_Path("spectrel2006_pairs_fuzz");
        std::filesystem::create_directories(d);
        std::ofstream(d / "fuzz.prf") << "Nickel G(r)\n# R           Gobs(R)       Sigma(Gobs)    Gcalc(R)\n"
                                         "# Pairs file of phase: fuzz.pairs\n# Number of points: 3\n#\n"
                                         "#  R  Gobs  Sigma  Gcalc\n   0.100 0.5 0.01   0.0010\n"
                                         "   0.200 0.5 0.01   0.0020\n   0.300 0.5 0.01   0.0030\n";
        return d;
    }();
    std::ofstream(dir / "fuzz.pairs", std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    static Spectrel2006::S_State s;
    s.config.Sep = "/";
    Spectrel2006::Diffraction_Pattern d;
    Spectrel2006::Profile_Info info;
    int status = 0;
    std::string message;
    Spectrel2006::Read_Prf_File(s, (dir / "fuzz.prf").string(), d, info, status, message);
    if (status != 0) {
        Korvel_Fuzz::Check(status == -1 && message.find("fuzz.pairs") != std::string::npos,
                           "a refusal not naming the pairs file");
        return 0;
    }
    Korvel_Fuzz::Check(d.npts == 3 && info.nphases == 1, "the G(r) file read otherwise");
    const std::size_t nr = std::size_t(info.nrefl);
    Korvel_Fuzz::Check(info.refl_pos.size() == nr && info.refl_phase.size() == nr && info.refl_label.size() == nr &&
                           info.refl_code.size() == nr,
                       "reflection arrays");
    for (std::size_t i = 0; i < nr; ++i) {
        Korvel_Fuzz::Check(info.refl_phase[i] == 1, "a pair outside the pairs file's phase");
        Korvel_Fuzz::Check(info.refl_code[i] >= 1 && !info.refl_label[i].empty(), "a pair without its kind");
    }
    return 0;
}
