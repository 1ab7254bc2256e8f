// Parallel three-dimensional power-of-two transform HFFT on the blocked
// line kernel: planes first (both of their lengths while a plane is in
// cache), then columns.
//
// Every line is transformed on its own, the same way whatever the number of
// threads, so the result does not depend on it.
#include <algorithm>
#include <new>

#include "math/fft.hpp"
#include "math/fft_lines.hpp"
#include "math/threads.hpp"

namespace LTCX_FFT {

void HFFT(std::span<Complex> array, const std::array<int, 3>& n, int ifset, int& iferr) {
    std::array<int, 3> m{};
    for (int d = 0; d < 3; ++d) {
        m[d] = 0;
        for (int e = 3; e <= 20; ++e)
            if (n[d] == (1 << e)) m[d] = e;
        if (m[d] == 0) {
            iferr = 1;
            return;
        }
    }
    const long long total = (long long)n[0] * n[1] * n[2];
    if (array.size() != static_cast<std::size_t>(total)) {
        iferr = 2;
        return;
    }
    iferr = 0;
    if (ifset == 0) return;

    const long work = long(total) * 4 * std::max(*std::max_element(m.begin(), m.end()) - 2, 2);
    const int threads = work >= LTCX_Threads::Min_Parallel_Work ? LTCX_Threads::Threads_For(work) : 1;
    Transform_3D_Work* w = nullptr;
    try {
        w = &Prepare_3D(n, ifset > 0 ? 1 : -1, threads);
    } catch (const std::bad_alloc&) {
        iferr = 3;  // no memory for the tables: the array is untouched
        return;
    }
    Transform_3D(array.data(), n, w->plans, ifset > 0 ? 1.0f : 1.0f / static_cast<float>(total), threads,
                 w->blocks.data());
    Release_Large_3D();
}

}  // namespace LTCX_FFT
