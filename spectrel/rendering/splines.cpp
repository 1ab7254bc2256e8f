// The spline, smoothing and sorting helpers of the calculations, on the
// library's spline and index sort.
#include <algorithm>
#include <numeric>
#include <vector>

#include "math/interpolation.hpp"
#include "math/sorting.hpp"
#include "spectrel/rendering/plot_services.hpp"

namespace Spectrel {

namespace LM = LTCX_Math_General;

void derivee_seconde(std::span<const float> x, std::span<const float> y, int n, std::span<float> y2) {
    if (n < 2) return;
    // Both end slopes are those of the end chords (not the natural spline).
    LM::Second_Derivative(x, y, n, y2);
}

void splint(std::span<const float> x, std::span<const float> y, int n, std::span<const float> y2, float xv,
            float& yv) {
    if (n < 2 || x.size() < std::size_t(n) || y.size() < std::size_t(n) || y2.size() < std::size_t(n)) return;
    // The interval the evaluation uses: knots closer than 1.0e-6 give no
    // value.
    int lo = 1, hi = n;
    while (hi - lo > 1) {
        const int k = (hi + lo) / 2;
        if (x[std::size_t(k - 1)] > xv)
            hi = k;
        else
            lo = k;
    }
    const float h = x[std::size_t(hi - 1)] - x[std::size_t(lo - 1)];
    if (!(std::abs(h) > 1.0e-6f)) return;
    LM::Splint(x, y, y2, n, xv, yv);
}

void derivee_premiere(std::span<const float> x, std::span<const float> y, int n, std::span<float> dy,
                      std::span<const float> y2) {
    if (n < 2) return;
    LM::First_Derivative(x, y, n, y2, dy);
}

void interpolation_cubic_spline(std::span<const float> x, std::span<const float> y, int n, float xv, float& yv) {
    if (n < 2 || x.size() < std::size_t(n) || y.size() < std::size_t(n)) return;
    std::vector<float> y2(static_cast<std::size_t>(n));
    derivee_seconde(x, y, n, y2);
    splint(x, y, n, y2, xv, yv);
}

void smoothing_proc(std::span<float> y, int n, int iterations) {
    if (iterations <= 0 || n < 6 || y.size() < std::size_t(n)) return;
    LM::SmoothingVec(y, n, iterations);
}

namespace {

// The entries of v rearranged so that entry i is the old entry order[i].
template <class T>
void Permute(std::span<T> v, const std::vector<int>& order, std::vector<T>& scratch) {
    const std::size_t n = order.size();
    if (v.size() < n) return;
    scratch.resize(n);
    for (std::size_t i = 0; i < n; ++i) scratch[i] = std::move(v[std::size_t(order[i] - 1)]);
    std::move(scratch.begin(), scratch.end(), v.begin());
}

void Permute(Sort_Companion& c, const std::vector<int>& order) {
    if (auto* i = std::get_if<std::span<int>>(&c)) {
        std::vector<int> scratch;
        Permute(*i, order, scratch);
    } else if (auto* r = std::get_if<std::span<float>>(&c)) {
        std::vector<float> scratch;
        Permute(*r, order, scratch);
    }
}

}  // namespace

void classement_par_ordre_croissant(std::span<float> key, std::span<float> values, int n,
                                    std::span<std::string> labels, Sort_Companion first, Sort_Companion second) {
    if (n < 2 || key.size() < std::size_t(n) || values.size() < std::size_t(n)) return;
    std::vector<int> order(static_cast<std::size_t>(n));
    LM::Sort_R(key, n, order);
    if (LM::ERR_MathGen) {
        // The library's sort gave up: the standard one gives the same order.
        std::iota(order.begin(), order.end(), 1);
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return key[std::size_t(a - 1)] < key[std::size_t(b - 1)]; });
    } else {
        // Equal keys back in the order they came in.
        for (std::size_t i = 0; i < order.size();) {
            std::size_t j = i + 1;
            while (j < order.size() && key[std::size_t(order[j] - 1)] == key[std::size_t(order[i] - 1)]) ++j;
            if (j - i > 1) std::sort(order.begin() + long(i), order.begin() + long(j));
            i = j;
        }
    }
    std::vector<float> scratch;
    Permute(key.first(std::size_t(n)), order, scratch);
    Permute(values.first(std::size_t(n)), order, scratch);
    if (labels.size() >= std::size_t(n)) {
        std::vector<std::string> words;
        Permute(labels.first(std::size_t(n)), order, words);
    }
    Permute(first, order);
    Permute(second, order);
}

}  // namespace Spectrel
