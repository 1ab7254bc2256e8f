// Random deviates of continuous and discrete distributions, drawn from one
// process-wide stream of single-precision uniform values.
//
// The stream is a small seedable generator of our own (xoroshiro64**, two
// 32-bit words of state, the two integers of the seed), so a seeded run is
// reproducible on every platform. Draws lie strictly inside (0, 1): the
// logarithms and divisions of the methods below never meet 0 or 1.
//
// Routines with a first-call flag compute the constants of their method only
// when it is true and keep them for the calls with it false, whatever
// parameters those pass; callers pass true on the first call and whenever the
// parameters change. A call with the flag false before any set-up has
// succeeded sets up from its own parameters (the kept zeros would make some
// methods loop forever). Everything here is process-wide and unguarded: one
// thread at a time.
//
// Failures set ERR_Random / ERR_Random_Mess; a failed deviate is returned as
// 0, a failed count as 0.
#pragma once

#include <cstdint>
#include <iostream>
#include <span>

#include "math/error_state.hpp"

namespace LTCX_Random_Deviates {

LTCX_MODULE_ERR_STATE(ERR_Random, ERR_Random_Mess, Init_Err_Random)

// ---- uniform source --------------------------------------------------------

namespace Detail {
struct Uniform_State {
    std::uint32_t s0 = 0x9E3779B9u, s1 = 0x243F6A88u;  // the stream of an unseeded run
};
inline Uniform_State Uniform_Stream;

inline std::uint32_t Rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

inline std::uint32_t Next_Bits() {
    Uniform_State& st = Uniform_Stream;
    const std::uint32_t s0 = st.s0;
    std::uint32_t s1 = st.s1;
    const std::uint32_t result = Rotl(s0 * 0x9E3779BBu, 5) * 5u;
    s1 ^= s0;
    st.s0 = Rotl(s0, 26) ^ s1 ^ (s1 << 9);
    st.s1 = Rotl(s1, 13);
    return result;
}
}  // namespace Detail

// Number of integers in a seed.
inline constexpr int Random_Seed_Size() { return 2; }

// Restarts the stream from a seed of Random_Seed_Size() integers (any
// values: they are mixed into the generator's state). Fewer integers: error,
// stream unchanged.
bool Random_Set_Seed(std::span<const int> seed);

// Next uniform value, 0 < u < 1, a multiple of 2^-24.
inline float Random_Uniform() {
    for (;;) {
        const std::uint32_t k = Detail::Next_Bits() >> 8;
        if (k != 0) return float(k) * 0x1p-24f;
    }
}

// Asks for the seed on `console`, reads it from `in`, echoes it on `out` and
// seeds the stream. False (with the error state, stream unchanged) when the
// integers cannot be read.
bool Random_Seed_Dialogue(std::istream& in = std::cin, std::ostream& out = std::cout,
                          std::ostream& console = std::cout);

// ---- continuous distributions ----------------------------------------------

float Normal_Deviate();                   // ratio of uniforms with quadratic bounds
float Normal_Deviate_Method(int method);  // 2 Box-Muller, 3 plain ratio of uniforms
float Exponential_Deviate();
float Weibull_Deviate(float a);  // shape a > 0
float Cauchy_Deviate();

float Gamma_Deviate(float s, bool first);   // density ~ x^(s-1) exp(-x), s > 0
float Gamma1_Deviate(float s, bool first);  // s > 1
float Gamma2_Deviate(float s, bool first);  // 0 < s < 1
float Chisq_Deviate(int ndf, bool first);
float Beta_Deviate(float aa, float bb, bool first);
float Student_T_Deviate(int m);  // sets up again whenever m changes
// Density ~ x^(h-1) exp(-b (x + 1/x) / 2), h >= 0, b > 0.
float Inv_Gauss_Deviate(float h, float b, bool first);

// One vector x(1..n) of the normal distribution with means h and covariance
// d (upper triangle packed by columns: (i,j), j >= i, at j(j-1)/2 + i). The
// Cholesky factor f (lower triangle packed by columns) is computed when
// `first`, else taken as given. ier = 1: the covariance is not positive
// definite, x untouched.
void Multinormal_Deviate(int n, std::span<const float> h, std::span<const float> d, std::span<float> f,
                         bool first, std::span<float> x, int& ier);

// Angle in [-pi, pi] of the von Mises distribution of concentration k
// (0 <= k < 10).
float random_von_Mises(float k, bool first);
// Integral of exp(k cos x) from a to b, six-point Gauss-Legendre.
float Von_Mises_Integral(float a, float b, double k);

// ---- discrete distributions ------------------------------------------------

int Poisson_Deviate(float mu);
int Poisson_Normal_Deviate(float mu, int method, int approximation);
int Poisson_Product_Deviate(float mu);
int Binomial_Deviate(int n, float p, bool first);
int Binomial_Modal_Deviate(int n, float p, bool first);
float Binomial_Probability(int n, float p, int r);
double Log_Gamma(double x);
int Neg_Binomial_Deviate(float sk, float p);
// order(1..n) = the integers 1..n in random order.
void Random_Permutation(std::span<int> order, int n);

}  // namespace LTCX_Random_Deviates
