// The scene file of one magnetic domain of a phase (domains from 1).
#pragma once

#include <string>

namespace Korvel {

struct Job_State;

std::string Domain_Scene_Text(const Job_State& job, int phase, int domain);

}  // namespace Korvel
