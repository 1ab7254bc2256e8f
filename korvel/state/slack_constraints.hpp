// The slack (soft) constraints of each phase.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "state/bounds.hpp"

namespace Korvel {

struct Slack_Constraint {
    std::string Text;          // the definition as read
    float Value = 0.0f, Sigma = 0.0f;
    bool operator==(const Slack_Constraint&) const = default;
};

struct Slack_Constraints {
    // entry[(p - 1) * NCONST + (j - 1)]: constraint j of phase p.
    std::vector<Slack_Constraint> entry = std::vector<Slack_Constraint>(std::size_t(NPHT) * NCONST);
    std::array<int, NPHT> Count{};
    bool operator==(const Slack_Constraints&) const = default;
};

}  // namespace Korvel
