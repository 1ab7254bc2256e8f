// State of the numbering of refined parameters.
#pragma once

namespace Korvel {

struct Code_Numbering {
    bool PARAM_NUMBERS_SET = false;   // codes split into numbers and multipliers
    int NUM_LSQ_PARAMS = 0;           // refined parameters of the last numbering
    bool operator==(const Code_Numbering&) const = default;
};

}  // namespace Korvel
