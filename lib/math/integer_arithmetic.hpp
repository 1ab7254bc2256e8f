// Small-integer arithmetic of crystallography: greatest common divisors,
// least common multiples (common denominators of fractional coordinates),
// co-prime tests and the reduction of an integer vector by its common factor.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "math/math_general.hpp"

namespace LTCX_Math_General {

// The first 1000 primes in increasing order (2, 3, 5, ..., 7919); entry k of
// the numbered table is Primes[k - 1].
extern const std::array<int, 1000> Primes;

// Greatest common divisor of |a| and |b|, never negative: Pgcd(a, 0) = |a|,
// Pgcd(0, 0) = 0. A result of 2^31 (only from -2^31 with 0 or itself) does
// not fit: the error state is set and 0 returned.
int Pgcd(int a, int b);

// Least common multiple of |a| and |b|. When the smaller magnitude is below 2
// the larger one is returned (Ppcm(0, 5) = 5, Ppcm(1, 7) = 7). A multiple
// beyond the 32-bit range sets the error state and gives 0.
int Ppcm(int a, int b);

// True when no prime of the tested range divides every component of v. The
// range is every prime when mp is absent, else the primes up to the first
// prime >= mp. The zero vector is not co-prime.
bool Co_Prime(std::span<const int> v, std::optional<int> mp = std::nullopt);

// cv = v divided by the product f of its common prime factors. Vectors with a
// component of magnitude 7919 or more are returned unreduced with f = 1.
// cv needs the size of v; less room sets the error state and writes nothing.
void Co_Prime_Vector(std::span<const int> v, std::span<int> cv, int* f = nullptr);

}  // namespace LTCX_Math_General
