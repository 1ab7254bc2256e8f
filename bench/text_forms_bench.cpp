// The text forms under every listing writer and structure-file reader:
// value(sigma) texts, fractions, operator triplets, setting texts and the
// keyword search over a file held as lines.
#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <string>
#include <vector>

#include "math/keyword_lines.hpp"
#include "math/number_text.hpp"
#include "math/string_numbers.hpp"
#include "math/symmetry_text.hpp"

using namespace LTCX_String_Utilities;

namespace {

// Value and sigma are taken by the same index, so the two arrays must stay equal in length, and
// the mask 7 holds only for eight entries. The sixth pair, -7.25 with a sigma of zero, is the case
// without an uncertainty.
void BM_SetNum_Std(benchmark::State& state) {
    const float values[] = {1.2345f, -0.5f, 12.3f, 123.4f, 0.98765f, -7.25f, 5.4321f, 90.0f};
    const float sigmas[] = {0.005f, 0.12f, 0.25f, 5.0f, 0.0004f, 0.0f, 0.0012f, 0.03f};
    std::string text(20, ' ');
    std::size_t k = 0;
    for (auto _ : state) {
        SetNum_Std(values[k & 7], sigmas[k & 7], text);
        benchmark::DoNotOptimize(text.data());
        ++k;
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()));
}
BENCHMARK(BM_SetNum_Std);

// The numbers of a structure file's atom lines (x y z Biso Occ), as the
// structure readers take them: GetNum, which refuses a word of two points;
// beside it std::from_chars on the same words, the standard library's own.
constexpr const char* Atom_Numbers[] = {"0.28745 0.25000 1.00151 0.80000 0.50000",
                                        "-0.131245 -0.038179 0.137873 3.0 1.0",
                                        "0.5 0.5 0.5 0.40 0.020833", "0.10186 0.25 0.77586 0.78 1.2E-3"};
// Each call reads one whole line of five numbers, so the arrays of eight have room to spare. The
// mask 3 goes with the four lines of Atom_Numbers.
void BM_GetNum_Atom_Lines(benchmark::State& state) {
    std::array<float, 8> v{};
    std::array<int, 8> iv{};
    int n = 0;
    std::size_t k = 0;
    for (auto _ : state) {
        GetNum(Atom_Numbers[k & 3], v, iv, n);
        benchmark::DoNotOptimize(v.data());
        ++k;
    }
    // Items are numbers, not lines: five for each iteration, as in the from_chars benchmark, so
    // the two rates can be compared directly.
    state.SetItemsProcessed(5 * std::int64_t(state.iterations()));
}
BENCHMARK(BM_GetNum_Atom_Lines);
void BM_From_Chars_Atom_Lines(benchmark::State& state) {
    std::array<float, 8> v{};
    std::size_t k = 0;
    for (auto _ : state) {
        const std::string_view line = Atom_Numbers[k & 3];
        std::size_t n = 0;
        // Each pass skips blanks, finds the end of a word and converts it; std::from_chars does
        // not skip leading blanks itself. In "0.5 0.5 0.5 0.40 0.020833" the first word spans 0 to
        // 3 and the next search starts at the blank there. The test on n keeps the writes inside
        // v, and since no line ends in a blank, each pass finds a word.
        for (std::size_t i = 0; i < line.size() && n < v.size();) {
            while (i < line.size() && line[i] == ' ') ++i;
            std::size_t j = line.find(' ', i);
            // The last word has no blank after it, so its end is the end of the line, which also
            // ends the loop.
            if (j == std::string_view::npos) j = line.size();
            std::from_chars(line.data() + i, line.data() + j, v[n++]);
            i = j;
        }
        benchmark::DoNotOptimize(v.data());
        ++k;
    }
    state.SetItemsProcessed(5 * std::int64_t(state.iterations()));
}
BENCHMARK(BM_From_Chars_Atom_Lines);

void BM_Frac_Trans_2Dig(benchmark::State& state) {
    // The vectors mix halves and quarters, thirds and sixths that floats hold only nearly,
    // twelfths and twenty-fourths, and 0.37, which is no simple fraction.
    const LTCX_Math::Vec3<float> v[] = {{0.5f, 0.25f, 0.0f}, {1.0f / 3, 2.0f / 3, 1.0f / 6}, {0.37f, 0.0f, 0.75f},
                                        {1.0f / 12, 5.0f / 24, 0.0f}};
    std::string text(40, ' ');
    std::size_t k = 0;
    for (auto _ : state) {
        Frac_Trans_2Dig(v[k & 3], text);
        benchmark::DoNotOptimize(text.data());
        ++k;
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()));
}
BENCHMARK(BM_Frac_Trans_2Dig);

void BM_Get_Mat_From_Symb(benchmark::State& state) {
    const char* ops[] = {"x,y,z", "-y,x-y,z+1/3", "-x+y,-x,z+2/3", "y,x,-z", "x-y,-y,-z+1/2", "-x,-x+y,-z"};
    LTCX_Math::Mat3<float> m;
    std::size_t k = 0;
    for (auto _ : state) {
        // Six texts are no power of two, so the index needs a remainder and not a mask. Some texts
        // carry a translation, such as z+1/3, for which the 3x3 matrix has no place.
        Get_Mat_From_Symb(ops[k % 6], m, "xyz");
        benchmark::DoNotOptimize(m.data());
        ++k;
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()));
}
BENCHMARK(BM_Get_Mat_From_Symb);

void BM_Get_Symb_From_Mat(benchmark::State& state) {
    // The first three hold only 0, 1 and -1, as symmetry operators do; the last has 0.5, 2 and
    // -1.5 on its diagonal, so factors have to be written as well.
    const LTCX_Math::Mat3<float> ms[] = {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
                                         {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}},
                                         {{{-1, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
                                         {{{0.5f, 0, 0}, {0, 2, 0}, {0, 0, -1.5f}}}};
    std::string text(40, ' ');
    std::size_t k = 0;
    for (auto _ : state) {
        Get_Symb_From_Mat(ms[k & 3], text, "xyz");
        benchmark::DoNotOptimize(text.data());
        ++k;
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()));
}
BENCHMARK(BM_Get_Symb_From_Mat);

void BM_Get_Transf(benchmark::State& state) {
    LTCX_Math::Mat3<float> m;
    LTCX_Math::Vec3<float> o;
    for (auto _ : state) {
        // The part before the semicolon gives the axes and goes to m; the part after it gives the
        // origin, 1/2, 0, 1/4, and goes to o. The new axes a-b and a+b double the area of the a-b
        // face.
        Get_Transf("a-b,a+b,c;1/2,0,1/4", m, o);
        benchmark::DoNotOptimize(o.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()));
}
BENCHMARK(BM_Get_Transf);

// A structure file of n lines with the keyword line at its end: the search
// visits every line, as a reader looking for a missing keyword does.
void BM_Read_Key_Value(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<std::string> lines;
    // One line in ten is a comment. For n = 100 that makes 10 comments and 89 atom lines, with the
    // keyword line added below as the hundredth.
    for (int i = 0; i < n - 1; ++i)
        lines.push_back(i % 10 == 0 ? "! atoms of the asymmetric unit" : "Atom  O" + std::to_string(i) + "  O  0.1234 0.5678 0.25 0.5");
    // The file has "Cell" where the search asks for "cell", so the line is found only if case is
    // ignored.
    lines.push_back("Cell  5.4321 5.4321 7.1234 90.0 90.0 120.0");
    std::array<float, 8> r;
    std::array<int, 8> iv;
    Key_Numbers numbers{r, iv};
    for (auto _ : state) {
        // The start is set back to the first line for each search, so a position moved by one call
        // cannot shorten the next.
        int first = 1;
        Read_Key_Value(lines, first, n, "cell", numbers);
        benchmark::DoNotOptimize(r.data());
    }
    // Items are lines visited, so a search of linear cost shows about the same rate for 100 and
    // 10,000 lines.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * n);
}
BENCHMARK(BM_Read_Key_Value)->Arg(100)->Arg(10000);

}  // namespace
