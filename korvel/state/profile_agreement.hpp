// The agreement sums of a step-scanned pattern, formed once per cycle, and
// the points that the correlated-residual factor Scor walks.
#pragma once

#include <vector>

namespace Korvel {

// One row per pattern slot; sums over the points outside the excluded
// regions, the _B items over the points with a Bragg contribution.
struct Profile_Agreement {
    float SumYdif = 0, Residual = 0, SumYcal = 0, SumYobs = 0, SumwYobsSQ = 0;
    float Rp_conv = 0, Rp = 0, Rwp = 0, Rwp_conv = 0;
    float Deviance = 0, DevC = 0, DW_Stat = 0, SumYnet = 0, SumwYnetSQ = 0;
    float Scor = 0;
    float SumYdif_B = 0, Residual_B = 0, SumYcal_B = 0, SumYobs_B = 0, SumwYobsSQ_B = 0;
    float Rp_conv_B = 0, Rp_B = 0, Rwp_B = 0, Rwp_conv_B = 0;
    float Deviance_B = 0, DevC_B = 0, DW_Stat_B = 0, SumYnet_B = 0, SumwYnetSQ_B = 0;
    bool operator==(const Profile_Agreement&) const = default;
};

// The table, and the points of each pattern that CALC_SCOR walks: their
// number, and the constant step (first x and step) when the pattern has one
// (otherwise the excluded limits are located in TXV).
struct Pattern_Points {
    int NPTS = 0;
    bool Constant_Step = false;
    float First_X = 0.0f, Step_X = 0.0f;
    bool operator==(const Pattern_Points&) const = default;
};

struct Profile_Agreement_Table {
    explicit Profile_Agreement_Table(int npatt) : row(std::size_t(npatt)), points(std::size_t(npatt)) {}
    std::vector<Profile_Agreement> row;      // row[n - 1]
    std::vector<Pattern_Points> points;      // points[n - 1]
    bool operator==(const Profile_Agreement_Table&) const = default;
};

}  // namespace Korvel
