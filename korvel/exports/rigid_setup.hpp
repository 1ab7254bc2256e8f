// The rigid-body set-up of a phase: groups found from the atom labels,
// their options, satellites, frames and TLS tensors, the group atoms'
// positions rewritten once per phase and cycle, centres of mass and the
// conversion of free atoms' Uij.
#pragma once

#include <string>
#include <string_view>

#include "state/job_state.hpp"

namespace Korvel {

// The letter part (two characters, blank-padded) before the first digit
// and the integer read from that digit on (0 without a digit).
void SPLIT_LABEL(std::string_view label, std::string& symbol, int& number);

// The mass of a chemical species for the centre of mass: the element part
// of the species (letters before a digit or charge, upper case) in the
// 98-row table; another element takes the weight of the chemical tables;
// 0 and `found` false for no element.
float Rigid_Mass(std::string_view species, bool& found);

// The full set-up of (pattern, phase) with its atoms offset + 1..offset + count.
void RB_SETUP(Job_State& job, int pattern, int phase, int count, int offset);
// The value-only kernel's reduced set-up: group frames and the positions of
// standard and satellite groups; returns the phase's Z-matrix groups.
int RB_SETUP_ND(Job_State& job, int pattern, int phase, int count, int offset);

// The kernels' per-cycle entry: runs the set-up of the kernel (`full`) for
// the phase once per cycle and prepares its atoms for the crystal sums.
void Rigid_Body_Setup(Job_State& job, int pattern, int phase, bool full);

}  // namespace Korvel
