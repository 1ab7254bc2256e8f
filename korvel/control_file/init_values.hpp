// The reset of a job's tables lives with the tables, in state/; the control
// file's readers and the programs that include it by this name reach it here.
#pragma once

#include "state/init_values.hpp"
