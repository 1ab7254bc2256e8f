// Point kernels of the set-up and the cycle: the backgrounds and the intensity
// corrections, each over the points of one pattern. They only read their
// arguments and write the output spans, so they are safe on any thread and
// set no error state; the callers check their input first.
#pragma once

#include <array>
#include <span>
#include <vector>

namespace Korvel {

// Room of the spline work table: every background point and the one
// appended at the end of the range.
inline constexpr int IBACP_WORK = 378;

// Chebyshev background c0 + sum c_k T_k(u), u the abscissa mapped onto
// [-1, 1] over [thmin, thmax] and clamped there. Parallel over the points.
void Chebyshev_Background(std::span<const float> x, float thmin, float thmax,
                          std::span<const float, 24> c, std::span<float> bk);

// Polynomial in t = x/bkpos - 1 with three inverse terms (12 coefficients).
void Polynomial_Background(std::span<const float> x, float bkpos, std::span<const float, 12> c,
                           std::span<float> bk);

// Adds the six Debye-like terms A_k sin(Q R_k)/(Q R_k), Q = 4 pi sin(theta)/lambda.
void Add_Debye_Terms(std::span<const float> x, float lambda, std::span<const float, 6> a,
                     std::span<const float, 6> r, std::span<float> bk);

// c1 + sum over m = 1..17 of c_(m+1) cos(m s x) in degrees.
void Cosine_Background(std::span<const float> x, float scale, std::span<const float, 18> c,
                       std::span<float> bk);

// Background points of a pattern for the interpolating kinds: positions and
// heights with room for the point appended at the end of the range.
struct Background_Points {
    std::vector<float> pos, height;   // n entries (after an append, n + 1)
};
struct Pattern_Range {
    float thmin = 0.0f, step = 0.0f, thmax = 0.0f;
    bool const_step = true;
};
// Linear interpolation between the points; appends (thmax, h_N) when the
// last point lies at or below thmax. Returns true when a point was appended.
bool Linear_Background(std::span<const float> x, const Pattern_Range& range, Background_Points& pts,
                       std::span<float> bk);
// Natural cubic spline through the points; appends (thmax, h_N) when the
// last point lies below thmax. `y2` is the caller's work table, at least
// pts.pos.size() + 1 entries.
bool Spline_Background(std::span<const float> x, const Pattern_Range& range, Background_Points& pts,
                       std::span<float> y2, std::span<float> bk);

// The intensity-correction function of a pattern (correction file, layout 2):
// form 1 a polynomial, form 2 a Maxwellian term plus Gaussian terms.
struct Correction_Function {
    int form = 1, m = 0;
    std::span<const float> coef, sigma;   // at least m entries each
};
// Divides Y by F(x) and sets VAR = VAR/F^2 + S/Y. Points whose Y or F is 0
// keep Y and VAR (their numbers, 1-based, go to `zero_points`). Form 2 runs
// as a parallel loop.
void Apply_Correction(std::span<const float> x, std::span<float> y, std::span<float> var,
                      const Correction_Function& f, std::vector<int>& zero_points);

// Anomalous-dispersion index (1 to 5) of the tabulated wavelength nearest
// above lambda.
int Anomalous_Index(float lambda);
// Smallest power of two (at least 2) not below 2 (npts + nint(fwindow)).
long long Fourier_Size(int npts, float fwindow);
// Points of a generated pattern: int((last - first)/step + 1.5).
int Generated_Points(float first, float step, float last);

}  // namespace Korvel
