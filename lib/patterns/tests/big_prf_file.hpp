// The benchmarks' profile file of the refinement program: 100,000 points in
// the -3 form with 20,000 reflections of three phases beside them.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace LTCX_Testing {

inline constexpr int Big_Prf_Points = 100000, Big_Prf_Reflections = 20000;

inline void Write_Big_Prf_File(const std::filesystem::path& path) {
    std::ofstream out(path);
    out << "Bench  CELL: 4.75 4.75 12.99   SPGR: R -3 c\n";
    char line[256];
    std::snprintf(line, sizeof line, "%3d%7d%12.5f%12.5f%12.5f%12.5f%12.5f%5d\n", 3, Big_Prf_Points, 1.5406, 1.5444,
                  0.01, 0.002, 0.003, 0);
    out << line << " 7000 7000 6000    0    0    0    0\n";
    out << " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tBragg\tPosr\t(hkl)\tK\n";
    for (int i = 0; i < Big_Prf_Points; ++i) {
        // n is the length of the five profile columns. The reflection columns are printed from
        // there, over the terminating null; rows from 20,000 on keep the five columns alone.
        const int n = std::snprintf(line, sizeof line, "%12.4f\t%8.2f\t%8.2f\t%8.2f\t%8.2f", 5 + 0.0015 * i,
                                    1000.0 + i % 97, 990.0 + i % 89, -200.0, 50.0);
        if (i < Big_Prf_Reflections) {
            // The limits follow the counts 7000, 7000 and 6000 written in the head and must change
            // with them.
            const int phase = i < 7000 ? 0 : i < 14000 ? 1 : 2;
            // Reflections stand five point steps apart (0.0075 against 0.0015), so both lists run
            // from 5 to nearly 155.
            std::snprintf(line + n, sizeof line - std::size_t(n), "\t%12.4f\t%8d\t(%3d%3d%3d)\t%3d%3d", 5 + 0.0075 * i,
                          -20 * (phase + 1), i % 7, i % 5, i % 3, 0, 1);
        }
        out << line << '\n';
    }
}

}  // namespace LTCX_Testing
