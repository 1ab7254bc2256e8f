// Random and semi-random layer sequences: the open positions of layer_seq
// drawn from the existence and transition probabilities, on the job's own
// stream (seeded afresh at every call: from the clock, or from the seed a
// test gives).
#include <chrono>
#include <ctime>
#include <cmath>
#include <ostream>

#include "math/fixed_format.hpp"
#include "strativ/engine/engine.hpp"

namespace Strativ {

namespace {

// A deviate strictly inside (0, 1): a zero would pick the first layer type
// even when its weight is 0.
double Deviate(std::mt19937_64& stream) {
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    double x = 0.0;
    while (x <= 0.0) x = uniform(stream);
    return x;
}

// The layer type (1-based) of deviate x among weights w(j) = weight(j - 1);
// 0 when the weights add up to less than x.
template <class Weight>
int Draw(double x, int n_layers, Weight weight) {
    if (x == 1.0) x -= 1.0e-7;
    int j = 1;
    double sum = weight(0);
    while (x > sum) {
        if (++j > n_layers) return 0;
        sum += weight(j - 1);
    }
    return j;
}

}  // namespace

bool GETLAY(Strativ_Job& job) {
    STACK_MODEL& m = job.model;
    Engine_Storage& e = job.engine;
    std::ostream& out = job.Console();
    const auto clock = std::chrono::system_clock::now().time_since_epoch().count();
    e.layer_stream.seed(job.layer_seed ? std::uint64_t(*job.layer_seed)
                                       : std::uint64_t(clock) ^ std::uint64_t(std::clock()) << 32);
    out << " => Generating a random sequence of " << LTCX_Format::Fmt_F(m.l_cnt, 14, 7) << " layers.\n";
    const long N = std::lround(double(m.l_cnt));
    if (N > Max_Sequence) {
        out << " ERROR: GETLAY cannot generate " << N << " layers; at most " << Max_Sequence << ".\n";
        return false;
    }
    auto& seq = m.layer_seq;  // position i at index i - 1
    int i = 2;
    if (N >= 1 && seq[0] == 0) {
        seq[0] = Draw(Deviate(e.layer_stream), m.n_layers, [&](int j) { return m.existence_prob[std::size_t(j)]; });
        if (seq[0] == 0) {
            out << " ERROR: GETLAY could not generate the first layer.\n";
            return false;
        }
    } else {
        while (i <= Max_Sequence && seq[std::size_t(i - 1)] != 0) ++i;
    }
    for (; i <= N; ++i) {
        int& here = seq[std::size_t(i - 1)];
        const int before = seq[std::size_t(i - 2)];
        if (here == 0) {
            here = Draw(Deviate(e.layer_stream), m.n_layers,
                        [&](int j) { return m.alpha_ij[std::size_t(before - 1)][std::size_t(j)]; });
            if (here == 0) {
                out << " ERROR: GETLAY could not generate layer " << LTCX_Format::Fmt_I(i, 4) << ".$\n";
                return false;
            }
        } else if (m.alpha_ij[std::size_t(before - 1)][std::size_t(here - 1)] == 0.0) {
            // A fixed run that cannot follow its predecessor moves one place
            // back over it; the position it leaves is drawn next.
            int p = i;
            while (p <= Max_Sequence && seq[std::size_t(p - 1)] != 0) {
                seq[std::size_t(p - 2)] = seq[std::size_t(p - 1)];
                ++p;
            }
            seq[std::size_t(p - 2)] = 0;
            i = p - 2;  // the loop's ++i lands on the cleared position
        }
    }
    return true;
}

}  // namespace Strativ
