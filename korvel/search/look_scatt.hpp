// LOOK_SCATT: the analytic coefficients a1, b1, ..., a4, b4, c of a
// species given only by a table of scattering-factor values, fitted by a
// variable-metric (Davidon-Fletcher-Powell) minimisation whose first step
// is a steepest descent, with the analytic gradient.
//
// The fit minimises F = sum_i (y_i - sum_j a_j exp(-b_j s_i^2))^2 over the
// coefficient vector x = (a1, b1, a2, b2, a3, b3, a4, b4, c, 0): five pairs
// (a_j, b_j), the fifth with b = 0 so that its a is the constant c. Of x
// the first m = min(n, 9) entries take part; the model uses the first
// min(n + 1, 10) / 2 pairs.
#pragma once

#include <array>
#include <span>
#include <vector>

namespace Korvel {

struct Job_State;

struct Look_Scatt {
    static constexpr int Max_Points = 60;
    static constexpr int Size = 10;
    int n = 0;
    std::array<double, Max_Points> s2{};   // (sin(theta)/lambda)^2
    std::array<double, Max_Points> y{};
    // Fills the table; false (and nothing changed) for a count outside 1..60.
    bool Set_Table(std::span<const double> s, std::span<const double> f);
    int Used() const { return n < 9 ? n : 9; }
    int Pairs() const { return (n + 1 < Size ? n + 1 : Size) / 2; }
    double Model(std::span<const double> x, double s2_i) const;
};

// The objective F and its gradient g = dF/dx (entries beyond the used
// coefficients zero).
double SCATT_OBJECTIVE(const Look_Scatt& d, std::span<const double> x);
void GRAD(const Look_Scatt& d, std::span<const double> x, std::span<double> g);

// `iterations` variable-metric iterations from x (size entries, normally
// 10); `history`, when given, receives F before the first and after every
// iteration.
void STEEP(const Look_Scatt& d, std::span<double> x, int iterations, int size,
           std::vector<double>* history = nullptr);

// The driver: fits the table (abscissae sin(theta)/lambda, at most 60
// points) from the start x_k = k, three iterations, and stores a1 ... c and
// f(0) as the analytic coefficients of species k of pattern p (the table
// of the species is then no longer used). False for a species or a table
// outside the tables' bounds.
bool FIT_SCATT_TABLE(Job_State& job, int pattern, int species, std::span<const double> s, std::span<const double> f);

}  // namespace Korvel
