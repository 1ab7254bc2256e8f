// Loading a three-scan XRDML file of 100,000 counts a scan, every scan a
// slot (the multiscan form), as one file is read from the disk.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "math/tests/process_scratch.hpp"
#include "spectrel/io/io.hpp"
#include "ui/recording_kit.hpp"

namespace {

// Times lecture_fichier on a generated XRDML file whose three scans are expected as three
// patterns. Write_File writes the document once, as its path is kept in a static. One Session
// serves all passes, so the pattern counts go back to zero before each read.
std::string Write_File() {
    const auto path = LTCX_Testing::Scratch_Path("spectrel_bench_three.xrdml");
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xrdMeasurements status=\"Completed\">\n"
           "\t<xrdMeasurement measurementType=\"Scan\">\n\t\t<usedWavelength intended=\"K-Alpha 1\">\n"
           "\t\t\t<kAlpha1 unit=\"Angstrom\">1.5405980</kAlpha1>\n\t\t</usedWavelength>\n";
    // The scans differ in range and counting time: 5 to 105 at 1 second, 15 to 115 at 2 and 25 to
    // 125 at 3.
    for (int scan = 0; scan < 3; ++scan) {
        out << "\t\t<scan>\n\t\t\t<dataPoints>\n\t\t\t\t<positions axis=\"2Theta\" unit=\"deg\">\n"
            << "\t\t\t\t\t<startPosition>" << 5 + 10 * scan << "</startPosition>\n"
            << "\t\t\t\t\t<endPosition>" << 105 + 10 * scan << "</endPosition>\n\t\t\t\t</positions>\n"
            << "\t\t\t\t<commonCountingTime unit=\"seconds\">" << 1 + scan << "</commonCountingTime>\n"
            << "\t\t\t\t<intensities unit=\"counts\">";
        // The blank goes before every count but the first. The counts lie between 100 and 5099;
        // scan 0 begins with 100, 137, 174.
        for (int i = 0; i < 100000; ++i) out << (i ? " " : "") << 100 + (i * 37 + scan) % 5000;
        out << "</intensities>\n\t\t\t</dataPoints>\n\t\t</scan>\n";
    }
    out << "\t</xrdMeasurement>\n</xrdMeasurements>\n";
    return path.string();
}

void BM_Data_Panalytical_Xrdml(benchmark::State& state) {
    static const std::string file = Write_File();
    LTCX_UI::Recording_Kit kit;
    Spectrel::Session s(kit);
    s.st.command_line_mode = true;
    s.st.Max_Points = 200000;
    for (auto _ : state) {
        s.st.nb_patterns = s.st.nb_plotted = 0;
        s.st.file_name = file;
        s.st.format_number = 58;
        Spectrel::lecture_fichier(s);
        // X[2] is the third slot, so a scan that is missing or cut short is reported as an error
        // and not as a fast read.
        if (!s.st.read_ok || s.st.nb_patterns != 3 || s.st.X[2].size() != 100000) state.SkipWithError("not read");
        benchmark::DoNotOptimize(s.st.Y[2].data());
    }
}
BENCHMARK(BM_Data_Panalytical_Xrdml)->Unit(benchmark::kMillisecond);

}  // namespace
