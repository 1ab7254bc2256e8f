// The control file as a model: what the programs that make or edit control
// files without running a job (the editor Tabrell, the converter Phaseport)
// reach of the refinement program, and all they reach of it.
//
// The model is a Job_State: the tables a control file fills (the job's
// values through Job_Values_In, pattern and phase flags, the phases' parameters, the atoms, the closing
// blocks, the codes), the routines that read them from a control file
// (Read_Kvc_Stream, READ_KVC, READ_IRF), write them back (Write_Kvc_Lines,
// WRITE_KVC), start them afresh (INIT_ALL_VALUES), keep them consistent
// between an edit and a write (SET_PARAMETER_CODES, RESTORE_CODES,
// SYMMETRY_CONSTRAINTS, COPY_PHASE, DELETE_PATTERN, ...), name their
// parameters (PARAM_NAME), read a resolution file (READ_IRF) and compare
// two models (Compare_Job_States). Of the run's work arrays the model holds
// the dimensions (Run_Dimensions) and the parameters' names and limits
// (Param_Arrays_Of); the others, the cycle's tables and the set-up driver
// stay behind it, as does the table of the job's values (a new field of the
// job's line is a row and a member there, and rebuilds none of those programs'
// sources) (the "hidden" line of tools/korvel_floors.txt), so a change
// there rebuilds none of those programs. Those programs include this header and
// no other of korvel/ (their tests may add korvel's test helpers and the
// program's entry, to run kv2k on what they wrote): tools/
// check_korvel_floors.py holds them to it. It stands above the task
// folders, as the shells do: nothing of korvel/ includes it.
#pragma once

#include "state/atom_tables.hpp"
#include "state/bounds.hpp"
#include "state/closing_blocks.hpp"
#include "state/code_numbering.hpp"
#include "state/fatal.hpp"
#include "state/formf_tables.hpp"
#include "state/init_values.hpp"
#include "state/irf_data.hpp"
#include "state/job_state.hpp"
#include "state/job_values.hpp"
#include "state/kvc_frame.hpp"
#include "state/kvc_layout.hpp"
#include "state/message_hooks.hpp"
#include "state/messages.hpp"
#include "state/param_arrays.hpp"
#include "state/pattern_flags.hpp"
#include "state/pattern_slots.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_codes.hpp"
#include "state/profile_tables.hpp"
#include "state/run_dimensions.hpp"
#include "state/run_outcome.hpp"
#include "state/setup_tables.hpp"
#include "state/shell_state.hpp"
#include "state/slot_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"
#include "state/vary_fix.hpp"

#include "codes/codes.hpp"
#include "codes/holes.hpp"
#include "codes/param_names.hpp"
#include "codes/refinement_code.hpp"
#include "codes/unnumbered_codes.hpp"
#include "control_file/closing_blocks.hpp"
#include "control_file/compare_states.hpp"
#include "control_file/control_file.hpp"
#include "control_file/phase/phase_group.hpp"
#include "control_file/phase/phase_sections.hpp"
#include "control_file/phase/profile_block.hpp"
#include "control_file/phase/structure_species.hpp"
#include "resolution/resolution.hpp"
