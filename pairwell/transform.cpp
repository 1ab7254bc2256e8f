// Reciprocal-space data d(Q) turned into G(r) by a sine transform, with the
// optional modification function of MODIF.
#include <cmath>
#include <ostream>

#include "pairwell/pairwell_job.hpp"

namespace Pairwell {

namespace {

// 3 (sin x - x cos x) / x^3, by its series near 0 where the formula cancels.
double Modification(double x) {
    // The next term of the series is x^4/280, about 3.6e-11 at x = 0.01, so the two branches agree
    // at the switch. The branch also keeps x = 0, met at Q = 0, out of the division by x^3.
    if (std::fabs(x) < 1.0e-2) return 1.0 - x * x / 10.0;
    return 3.0 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
}

// Modification lengths of the r grid (2 pi / Q_P far from V).
std::vector<double> Modification_Lengths(const PDF_Pattern& work, double qlast) {
    // One length per entry of R, also beyond Npts. W divides, so Prepare must have refused a zero
    // before this runs. With U = 0.5 the length at r = V is half of 2 pi / qlast; where d * d = W
    // / 4 the exponential is 0.5 and the factor 0.75.
    std::vector<double> L(work.R.size(), 0.0);
    const double U = work.Modif[0], W = work.Modif[1], V = work.Modif[2];
    for (std::size_t j = 0; j < L.size(); ++j) {
        const double d = double(work.R[j]) - V;
        L[j] = (6.283185307179586 / qlast) * (1.0 - U * std::exp(-2.7725887 * d * d / W));
    }
    return L;
}

// Gate of both transforms: false leaves G_Obs as it was and gives the reason in message. R must
// hold Npts values because the loops index it that far; a negative Npts turns into a huge size_t
// and is refused too.
bool Prepare(PDF_Pattern& work, const std::vector<std::array<float, 2>>& data, std::ostream* console,
             std::string& message) {
    if (data.size() < 2 || !(data[1][0] > data[0][0]) || work.R.size() < std::size_t(work.Npts) ||
        (work.Modif_On && work.Modif[1] == 0.0f)) {
        message = "The reciprocal-space data cannot be transformed: fewer than two points, no Q step or a zero MODIF width";
        return false;
    }
    if (console) *console << " => Fourier transforming the data... please be patient!\n";
    if (work.Qmax_On && work.Qmax < 0.1f) work.Qmax = data.back()[0];
    work.G_Obs.assign(std::size_t(work.Npts), 0.0f);
    return true;
}

}  // namespace

std::vector<std::vector<float>> Outer_Product(const std::vector<float>& a, const std::vector<float>& b) {
    std::vector<std::vector<float>> o(a.size(), std::vector<float>(b.size()));
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j) o[i][j] = a[i] * b[j];
    return o;
}

bool Transform_Data_To_GR(PDF_Pattern& work, const std::vector<std::array<float, 2>>& data, std::ostream* console,
                          std::string& message) {
    if (!Prepare(work, data, console, message)) return false;
    // The first Q step weights every point, so the sum presumes evenly spaced data.
    const double dQ = double(data[1][0]) - double(data[0][0]), qlast = data.back()[0];
    // Without Modif_On this stays empty, so the loop must test the flag before it indexes L.
    const std::vector<double> L = work.Modif_On ? Modification_Lengths(work, qlast) : std::vector<double>{};
    for (int j = 0; j < work.Npts; ++j) {
        const double r = work.R[std::size_t(j)];
        double s = 0.0;
        for (const auto& p : data) {
            const double q = p[0];
            const double m = work.Modif_On ? Modification(q * L[std::size_t(j)]) : 1.0;
            s += q * dQ * double(p[1]) * std::sin(q * r) * m;
        }
        work.G_Obs[std::size_t(j)] = float(s * 2.0 / 3.141592653589793);
    }
    return true;
}

// Same sum as Transform_Data_To_GR, but products and kernel are stored as float, so the last
// digits can differ. The kernel takes data.size() times Npts floats.
bool Transform_Data_To_GR_Mat(PDF_Pattern& work, const std::vector<std::array<float, 2>>& data, std::ostream* console,
                              std::string& message) {
    if (!Prepare(work, data, console, message)) return false;
    // Prepare has to come first: it ensures that R reaches Npts.
    std::vector<float> Q, R(work.R.begin(), work.R.begin() + work.Npts);
    for (const auto& p : data) Q.push_back(p[0]);
    const double dQ = double(data[1][0]) - double(data[0][0]), qlast = data.back()[0];
    // Kernel sin(Q r) M as matrices, then the row of weights times the kernel.
    auto K = Outer_Product(Q, R);
    std::vector<float> Lf;
    if (work.Modif_On)
        for (double l : Modification_Lengths(work, qlast)) Lf.push_back(float(l));
    const auto QL = Outer_Product(Q, Lf);
    // K is overwritten in place, from Q r to the sine with its factor. Without Modif_On the rows
    // of QL are empty and must not be read.
    for (std::size_t k = 0; k < Q.size(); ++k)
        for (std::size_t j = 0; j < R.size(); ++j)
            K[k][j] = float(std::sin(double(K[k][j])) * (work.Modif_On ? Modification(double(QL[k][j])) : 1.0));
    for (std::size_t j = 0; j < R.size(); ++j) {
        double s = 0.0;
        for (std::size_t k = 0; k < Q.size(); ++k) s += double(Q[k]) * dQ * double(data[k][1]) * double(K[k][j]);
        work.G_Obs[j] = float(s * 2.0 / 3.141592653589793);
    }
    return true;
}

}  // namespace Pairwell
