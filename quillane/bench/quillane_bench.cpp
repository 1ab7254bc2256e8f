// Reading, ordering by 2theta and merging 400,000 observations of P 21 21 21
// (about twenty equivalents of each of 20,000 reflections), on one thread.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <sstream>

#include "math/fixed_format.hpp"
#include "math/math_general.hpp"
#include "quillane/quillane.hpp"
#include "symmetry/space_group_builder.hpp"

namespace {

// A stream that drops what it is given, for the listing.
struct Null_Buffer : std::streambuf {
    // Handing back the character reports success; an eof result would set badbit on the stream,
    // and later output would be skipped before reaching the buffer.
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The fixed seed gives the same text on every run. The field widths 4+4+4+8+8 and the newline make
// 29 characters a line, so the reserve of 30 avoids regrowth.
std::string Synthetic_File(int n) {
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::string text;
    text.reserve(std::size_t(n) * 30);
    int written = 0;
    // Has no bound of its own: each h gives 21 * 20 * 20 = 8400 lines, so 400,000 end within h =
    // 47, written as 48.
    for (int h = 0; written < n; ++h)
        for (int k = 0; k <= 20 && written < n; ++k)
            for (int l = 1; l <= 20 && written < n; ++l) {
                // Shared by the whole group, so equivalents differ only by noise of unit
                // deviation, matching the sigma of 1.00 written below.
                const float i0 = 50.0f + float((h * 7 + k * 3 + l) % 97);
                // mmm equivalents of (h k l) with Friedel mates: signs in turn
                for (int e = 0; e < 20 && written < n; ++e, ++written) {
                    // Bits 0 to 2 of e pick the signs: e = 5 gives -h, k, -l. After eight the
                    // pattern repeats.
                    const int sh = (e & 1) ? -1 : 1, sk = (e & 2) ? -1 : 1, sl = (e & 4) ? -1 : 1;
                    text += LTCX_Format::Fmt_I(sh * (h + 1), 4) + LTCX_Format::Fmt_I(sk * k, 4) +
                            LTCX_Format::Fmt_I(sl * l, 4) + LTCX_Format::Fmt_F(i0 + noise(rng), 8, 2) +
                            LTCX_Format::Fmt_F(1.0, 8, 2) + '\n';
                }
            }
    return text;
}

void BM_ReadOrderMerge(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::string file = Synthetic_File(n);
    Null_Buffer nb;
    std::ostream null(&nb);
    for (auto _ : state) {
        // State and input stream are made anew in each pass, as reading uses up the stream; their
        // setup counts in the measured time.
        Quillane::Quillane_State st;
        st.Console = &null;
        st.Out = st.Rej = st.Int = &null;
        auto& j = st.Job;
        j.Hkl_Type = 0;
        j.Cell_Given = j.Wave_Given = true;
        j.Wavelength = 0.5f;
        LTCX_Crystal_Metrics::Set_Crystal_Cell({25, 26, 27}, {90, 90, 90}, j.Cell);
        LTCX_Math_General::Set_Epsg(0.01f);
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 21 21 21", st.Spg);
        std::istringstream in(file);
        Quillane::Read_Reflections(st, in, "bench");
        Quillane::Order_By_Two_Theta(st.Table);
        Quillane::Merge_Equivalents(st);
        benchmark::DoNotOptimize(st.Groups.data());
        state.counters["groups"] = double(st.Groups.size());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ReadOrderMerge)->Arg(400000)->Unit(benchmark::kMillisecond);

}  // namespace
