// Routines of the stacking engine below the job-level steps declared in
// strativ_job.hpp: the intensity at a point and the pieces it is made of,
// the integration along l and the spectrum helpers. Each takes the job
// (read only while a spectrum is computed) and the scratch of its thread.
#pragma once

#include <span>

#include "strativ/strativ_job.hpp"

namespace Strativ {

// Crout LU with implicit row scaling; n <= 100 (false with its message).
bool LUDCMP(std::span<double> a, int lda, int n, std::span<int> pivot, std::span<double> scale,
            std::ostream& out);
void LUBKSB(std::span<const double> a, int lda, int n, std::span<const int> pivot, std::span<double> b);

void INPLANE_ATOM_PHASES(const Strativ_Job& job, Point_Work& w, int h, int k);
void INPLANE_TRANS_MATRIX(const Strativ_Job& job, Point_Work& w, int h, int k);
void BUILD_TRANS_MATRIX(const Strativ_Job& job, Point_Work& w, int h, int k, double l);
void LAYER_FORM_FACTORS(const Strativ_Job& job, Point_Work& w, Complex_Vector& F, double q2, double l);
bool GET_S(const Strativ_Job& job, Point_Work& w, const Complex_Vector& F, Complex_Vector& S, int h, int k,
           double l);
bool GET_S2(const Strativ_Job& job, Point_Work& w, const Complex_Vector& F, Complex_Vector& S, int h, int k,
            double l);

double INTENS(const Strativ_Job& job, Point_Work& w, int h, int k, double l, bool& ok);
double INTENS_F(const Strativ_Job& job, Point_Work& w, const Complex_Vector& F, int h, int k, double l,
                bool& ok);
double INTEN2(const Strativ_Job& job, Point_Work& w, const Complex_Vector& F, int h, int k, double l,
              bool& ok);

// The largest abscissa first; the rule on [-1, 1].
extern const std::array<double, 8> Gauss_Legendre_16_X, Gauss_Legendre_16_W;
double GLQ16(const Strativ_Job& job, Point_Work& w, int h, int k, double a, double b, bool& ok);
double AGLQ16(const Strativ_Job& job, Point_Work& w, int h, int k, double a, double b, bool& ok);

// The integration of l of a streak step: GLQ16 or AGLQ16.
using L_Integrator = double (*)(const Strativ_Job&, Point_Work&, int, int, double, double, bool&);
void INTEGRATE_STREAK(Strativ_Job& job, L_Integrator integrator, bool& ok);
// The selected-area pattern on raw_spectrum (false with its message), then
// the image of it as 256 rows of 256 big-endian 16-bit pixels.
bool GETSAD(Strativ_Job& job, int& hk_limit, std::string_view input_file);
void WRTSAD(Strativ_Job& job, std::ostream& file, std::string_view out_file, int hk_limit);
// 1/d^2 of (h, k, l).
inline double Q2(const STACK_MODEL& m, int h, int k, double l) {
    return double(h * k) * m.recip_ab_cos + double(h * h) * m.recip_a2 + double(k * k) * m.recip_b2 +
           m.recip_c2 * l * l;
}

double L_STEP(Strativ_Job& job, bool& ok);
bool BINPOW(Strativ_Job& job, int m);
bool SHARED_FACTOR_TEST(const Strativ_Job& job, const Pair_Table<double>& x, double& shared);
bool THRESH(Strativ_Job& job);
// The polar angle of (h, k, 0) from a* in the a*b* plane.
double Rod_Angle(const STACK_MODEL& m, int h, int k);
bool TST_ROT(Strativ_Job& job, int n, bool& ok);
bool TST_MIR(Strativ_Job& job, int mirror, bool& ok);

// The contributions of one rod to the powder spectrum (points 1..size) and
// the Bragg reflections it meets, kept apart so that rods can run in
// parallel and be added to the spectrum in a fixed order.
struct Rod_Sink {
    std::vector<double> dense;
    int lo = 0, hi = -1;  // touched points, 1-based
    std::vector<std::array<int, 3>> bragg;
    void Size(int n) { dense.assign(std::size_t(n), 0.0), lo = 0, hi = -1; }
    void Add(int i, double v) {
        if (i < 1 || i > int(dense.size())) return;
        dense[std::size_t(i - 1)] += v;
        if (hi < lo) lo = hi = i;
        lo = std::min(lo, i), hi = std::max(hi, i);
    }
    void Clear() {
        for (int i = lo; i <= hi; ++i) dense[std::size_t(i - 1)] = 0.0;
        lo = 0, hi = -1;
        bragg.clear();
    }
};
// One step along rod (h, k): l from l0 to l1, its intensity and the grid
// point (from 1) it falls on.
struct Rod_Step {
    int h = 0, k = 0;
    double l0 = 0.0, l1 = 0.0, value = 0.0;
    int point = 0;
};
void LATERAL_WIDTH_BROADENING(const Strativ_Job& job, Rod_Sink& sink, const Rod_Step& step, int max,
                              double row_width_const);
void ADD_BRAGG_REFLECTION(Strativ_Job& job, int h, int k, double l);
// Same test of the whole number near l, into a rod's list.
void Note_Bragg(Rod_Sink& sink, int h, int k, double l);
bool GETSPC(Strativ_Job& job);
void PV(Strativ_Job& job, double& cut_off, bool& ok);

// Random numbers of the trials: the subtractive generator, seed < 0 starts it.
struct Ran3 {
    std::array<double, 56> ma{};
    int inext = 0, inextp = 0, iff = 0;
    double Next(int& idum);
};

}  // namespace Strativ

namespace Strativ {

// The model's positions scaled by 2 pi for the scope, when they are not yet:
// the set-up trials compute on the phases the calculation uses.
class Scaled_Positions {
  public:
    explicit Scaled_Positions(Strativ_Job& job);
    ~Scaled_Positions();
    Scaled_Positions(const Scaled_Positions&) = delete;
    Scaled_Positions& operator=(const Scaled_Positions&) = delete;

  private:
    Strativ_Job& job;
    Atom_Table<Vec3d> saved;
    bool active = false;
};

// OPTIMZ's shortcuts and checks before the trials; false with the message.
bool Prepare_Model(Strativ_Job& job);
// The trial count and the bounds of the trial points (lambda halved until
// two rods of each axis fit; the caller restores it).
void Trial_Bounds(Strativ_Job& job);

}  // namespace Strativ
