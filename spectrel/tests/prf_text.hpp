// A profile file of the refinement program in its current layout, written
// column by column for the tests (two phases, a few points and ticks).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace Spectrel::Testing {

// Width in the format is a minimum: a value too wide for its field, such as 123456 under "%5.0f",
// comes out whole and moves the columns after it. Text beyond 63 characters is cut by snprintf.
inline std::string Fixed(const char* format, double v) {
    char t[64];
    std::snprintf(t, sizeof t, format, v);
    return t;
}

// Tests change the fields first and then call Text(), which changes nothing in the struct, so one
// object can give several variants.
struct Prf_Text {
    int phases = 2;
    double glb1 = 0.01, glb8 = 0, glb9 = 0;
    int form = 3;
    int extra_points = 0;  // form -3: points beyond the reflections
    std::vector<double> heights = {-20, -20.5};  // of the reflections, one per phase here
    int nexcl = 1;
    std::string title = "Corundum  CELL: 4.75 4.75 12.99   SPGR: R -3 c";

    std::string Text() const {
        // Form 3 has three points whatever the reflections, as these get rows of their own.
        // Otherwise reflections share the point rows, so extra_points must not be negative: two
        // heights and one extra point give npts 3.
        const int nr = int(heights.size()), npts = form == 3 ? 3 : nr + extra_points;
        std::string t = title + "\n";
        char l2[128];
        std::snprintf(l2, sizeof l2, "%3d%7d%12.5f%12.5f%12.5f%12.5f%12.5f%5d\n", phases, npts, 1.5406, 1.5444, glb1,
                      glb8, glb9, 0);
        t += l2;
        // With the defaults the count line reads 2, 0, then 0, 0, then 1: reflections per phase, a
        // zero per phase, and the excluded regions.
        for (int p = 0; p < phases; ++p) t += Fixed("%5.0f", p == 0 ? nr : 0);  // all in phase 1's count
        for (int p = 0; p < phases; ++p) t += "    0";
        t += Fixed("%5.0f", nexcl) + "\n";
        for (int e = 0; e < nexcl; ++e) t += Fixed("%14.5f", 0.0) + Fixed("%14.5f", 5.0) + "\n";
        t += form == 3 ? " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n"
                       : " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tBragg\tPosr\t(hkl)\tK\n";
        auto point = [&](int i) {
            return Fixed("%12.4f", 10.0 + i) + "\t" + Fixed("%8.2f", 100.0 + i) + "\t" + Fixed("%8.2f", 90.0 + i) +
                   "\t" + Fixed("%8.2f", -5.0) + "\t" + Fixed("%8.2f", 1.0);
        };
        auto refl = [&](int j) {
            return Fixed("%12.4f", 20.0 + j) + "\t" + Fixed("%8.0f", heights[std::size_t(j)]) + "\t(  1  0" +
                   Fixed("%3.0f", j) + ")\t  0  1";
        };
        // Tick rows of form 3 leave the four fields after the abscissa blank, so that the height
        // stands under Posr. The last number is 1 for the first reflection and 2 for the others.
        if (form == 3) {
            for (int i = 0; i < npts; ++i) t += point(i) + "\n";
            for (int j = 0; j < nr; ++j)
                t += Fixed("%12.4f", 20.0 + j) + "\t        \t        \t        \t        \t" +
                     Fixed("%8.0f", heights[std::size_t(j)]) + "\t(  1  0" + Fixed("%3.0f", j) + ")\t  0" +
                     Fixed("%3.0f", j == 0 ? 1 : 2) + "\n";
        } else {
            for (int i = 0; i < npts; ++i) t += point(i) + (i < nr ? "\t" + refl(i) : std::string()) + "\n";
        }
        return t;
    }
};

}  // namespace Spectrel::Testing
