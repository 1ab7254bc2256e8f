// Inputs shared by the benchmark programs, so that a kernel and its peer
// comparison time the same data.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "crystal/atoms.hpp"
#include "math/fft.hpp"
#include "math/matrix.hpp"

namespace Bench_Inputs {

// n complex values, both parts uniform in [-1, 1).
inline std::vector<LTCX_FFT::Complex> Random_Complex(std::size_t n) {
    std::mt19937 gen(1);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<LTCX_FFT::Complex> v(n);
    for (auto& z : v) z = LTCX_FFT::Complex(u(gen), u(gen));
    return v;
}

// A symmetric positive definite matrix like a least-squares normal matrix.
template <class Real>
LTCX_Math::Matrix<Real> Normal_Matrix(std::size_t n) {
    LTCX_Math::Matrix<Real> m(n, n);
    unsigned state = 2024u;
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t i = 0; i <= j; ++i) {
            state = state * 1664525u + 1013904223u;
            const Real v = Real((state >> 9) % 2001) / Real(1000) - Real(1);
            m(i, j) = v;
            m(j, i) = v;
        }
    for (std::size_t i = 0; i < n; ++i) m(i, i) += Real(n);
    return m;
}

// A control-file-like block: atom lines with a label, a species, five reals
// and four integer codes, with a comment line every 20 lines.
inline std::string Atom_Line_File(int lines) {
    std::string s;
    s.reserve(std::size_t(lines) * 80);
    for (int i = 0; i < lines; ++i) {
        if (i % 20 == 0) s += "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n";
        s += "O" + std::to_string(i % 97) + "      OXY   0.12345  0." + std::to_string(10000 + i % 89999) +
             "  -0.25000  0.54321   1.00000   0   0   0    0\n";
    }
    return s;
}

// count atoms A1, A2, ... at uniform random fractional positions.
inline LTCX_Atom_Lists::Atom_List_Type Random_Atoms(int count, unsigned seed) {
    LTCX_Atom_Lists::Atom_List_Type atoms;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int k = 0; k < count; ++k) {
        LTCX_Atom_Lists::Atom_Type t;
        t.Label = "A" + std::to_string(k + 1);
        t.X = {u(rng), u(rng), u(rng)};
        t.X_Sigma = {0.001f, 0.001f, 0.001f};
        atoms.Atom.push_back(t);
    }
    atoms.N_Atoms = count;
    return atoms;
}

}  // namespace Bench_Inputs
