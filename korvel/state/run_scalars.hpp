// The job-wide values of the control file (its job and global lines).
#pragma once

#include <string>

namespace Korvel {

struct Run_Scalars {
    std::string Title;         // 150 characters at most
    int Nph = 1;               // number of phases
    int Kvc = 1;               // rewrite of the control file
    int NCY = 1;               // maximum number of cycles
    float Eps = 0.1f;          // convergence criterion
    float R_at = 1.0f, R_an = 1.0f, R_pr = 1.0f, R_gl = 1.0f;  // relaxation factors
    int Pattern_to_plot = 1;
    // Flags of the line "!Nph Dum Ias Nre Cry Opt Aut" and its neighbours.
    int Dum = 0, Ias = 0, Nre = 0;
    int Cry = 0;               // run mode: |Cry| 3 annealing, 2 Monte Carlo, else cycles
    int Opt = 0, Aut = 0;
    int Mat = 0, NLI = 0, Sym = 0, Rpa = 0, Sho = 0;
    int Num_Refined = 0;       // the count of the "Number of refined parameters" line
    int Lsq_Flag = 0;          // set to 1 by each reading; tested by the cycles
    bool operator==(const Run_Scalars&) const = default;
};

}  // namespace Korvel
