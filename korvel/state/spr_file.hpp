// The profile-points file (.spr) of a simulated-annealing job: the observed
// profile of a pattern point by point, with the share of each reflection in
// each point, as a refinement wrote it.
#pragma once

#include <vector>

namespace Korvel {

struct Spr_Point {
    float yobs = 0.0f, ycal = 0.0f, backg = 0.0f, sigma2 = 0.0f, x = 0.0f;
    int n_contributions = 0;
    // The reflections NRef1..NRef2 reversed into the reflection tables:
    // max(0, MaxREFLX - NRef2) + 1 and max(0, MaxREFLX - NRef1) + 1.
    int first_reversed = 0, last_reversed = 0;
    std::vector<float> contribution;   // NRef1..NRef2
    bool operator==(const Spr_Point&) const = default;
};

// Rebuilt by each READ_SPR.
struct Spr_Points {
    int Npoi = 0;               // points kept
    double Sum_Yobs = 0.0;      // over the points kept
    double Mean_Sigma2 = 0.0;   // over the points kept
    std::vector<Spr_Point> point;
    bool operator==(const Spr_Points&) const = default;
};

}  // namespace Korvel
