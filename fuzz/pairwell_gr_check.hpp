// The checks of Pairwell's observed G(r) fuzz targets: a pattern that reads
// has matching array lengths, an increasing grid and positive sigmas.
#pragma once

#include <string>

#include "fuzz_input.hpp"
#include "pairwell/pairwell_job.hpp"

inline void Check_Read_Pattern(bool ok, const Pairwell::PDF_Pattern& p, const std::string& message) {
    if (!ok) {
        Korvel_Fuzz::Check(!message.empty(), "a failed read without a message");
        return;
    }
    const std::size_t n = std::size_t(p.Npts);
    Korvel_Fuzz::Check(p.R.size() == n && p.G_Obs.size() == n && p.Sigma.size() == n && n >= 2, "array lengths");
    Korvel_Fuzz::Check(p.Dr > 0.0f, "grid not increasing");
    for (float s : p.Sigma) Korvel_Fuzz::Check(s > 0.0f, "sigma not positive");
}
