// The unit-area Gaussian of one pair added onto a G(r) grid
// (gaussians.cpp): a wide one in vector lanes, two products a point.
#pragma once

namespace Pairwell {

// The points from..to of the grid that a run of Gaussians wrote.
struct Touched {
    long from, to;
    void Add(long a, long b) {
        if (a < from) from = a;
        if (b > to) to = b;
    }
};

// A grid of npts points from Rmin in steps Dr, the sums `out` on it.
struct Gaussian_Grid {
    float* out;
    int npts;
    double Rmin, Dr, inv_Dr;
};

// The unit-area Gaussian of FWHM W at r, weight w, on its window of
// +-2.15 W clamped to the grid (a window beyond the grid keeps its end
// point; one far beyond it, where a float G could show nothing, adds
// nothing); the points written are added to `touched`.
void Add_Pair_Gaussian(const Gaussian_Grid& grid, double r, double W, double w, Touched& touched);

}  // namespace Pairwell
