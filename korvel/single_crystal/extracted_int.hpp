// The grouping of extracted intensities into clusters of overlapping peaks.
#pragma once

#include <span>
#include <vector>

namespace Korvel {

// The list in increasing peak position: values and sigmas in, and out the
// cluster sums (on the closing entry; -1 on the other members, or for |Jvi|
// 12 the sum on every member), the cluster size of each entry and its mark
// (Jvi 12: the cluster number; Jvi -12: 1 on the first member of a cluster;
// otherwise 1 on the closing entry).
struct Extracted_Groups {
    std::vector<float> value, sigma;
    std::vector<int> size, mark;
};

// Entry k joins entry k + 1 when their distance is below (fwhm_k +
// fwhm_k+1) cw / 2, or below (fwhm_k + fwhm_k+1) / 2 with value_k+1 below ci
// times the sum so far.
void Group_Extracted(int jvi, float cw, float ci, std::span<const float> pos, std::span<const float> fwhm,
                     Extracted_Groups& g);

}  // namespace Korvel
