// The whole state of the refinement program, passed by reference to every
// routine. There is no other mutable static state in korvel/.
//
// Each table has its own header in the folder of the subsystem that owns it,
// so a later issue adds its fields there; a new table gets one member here.
// A fresh Job_State is in the default state of a job (KORVEL_INIT), so a
// second job in one process starts exactly like the first.
#pragma once

#include "codes/code_numbering.hpp"
#include "control_file/kvc_frame.hpp"
#include "control_file/pattern_flags.hpp"
#include "control_file/phase/atom_tables.hpp"
#include "control_file/phase/mag_domains.hpp"
#include "control_file/phase/phase_flags.hpp"
#include "control_file/phase/phase_params.hpp"
#include "control_file/phase/listed_reflections.hpp"
#include "control_file/phase/profile_tables.hpp"
#include "control_file/closing_blocks.hpp"
#include "control_file/phase/symmetry_modes.hpp"
#include "control_file/run_scalars.hpp"
#include "control_file/slack_constraints.hpp"
#include "control_file/spr_file.hpp"
#include "control_file/vary_fix.hpp"
#include "cycle/calc_mode.hpp"
#include "cycle/cycle_tables.hpp"
#include "data/data_tables.hpp"
#include "output/output_tables.hpp"
#include "resolution/irf_data.hpp"
#include "run/bounds.hpp"
#include "run/entry_points.hpp"
#include "run/run_state.hpp"
#include "run/work_arrays.hpp"
#include "setup/setup_tables.hpp"
#include "structure_factors/formf_tables.hpp"
#include "control_file/phase/phase_crystal.hpp"
#include "single_crystal/int_data.hpp"
#include "single_crystal/profile_agreement.hpp"
#include "structure_factors/stfac_kernel_codes.hpp"

namespace Korvel {

struct Job_State {
    // `npatt`: the pattern slots of the fixed per-pattern tables, NPATT in
    // the refinement program, NPATT_EDITOR in the editor's build.
    explicit Job_State(int npatt = NPATT);
    Job_State(const Job_State&) = delete;
    Job_State& operator=(const Job_State&) = delete;

    const int npatt;

    // Shell and run.
    Shell_State shell;
    Run_State run;
    Entry_Points entry_points;

    // Dimensions and work arrays.
    Run_Dimensions dims;
    Work_Arrays work;

    // Control-file tables.
    Run_Scalars kvc;
    Kvc_Frame kvc_frame;        // not reset by INIT_ALL_VALUES
    Kvc_Sections kvc_sections;  // phase and closing blocks of the control file
    Pattern_Flags patt;
    Pattern_Globals globals;
    Vary_Fix_Lines vary_fix;
    Slack_Constraints slack;
    Phase_Flags phase;
    Phase_Params phase_params;
    Atom_Tables atoms;
    Mag_Domains domains;
    Symmetry_Modes modes;
    Special_Reflections special_refl;
    Profile_Tables profile;     // profile-block items beside PHASE_PARAMS
    Closing_Blocks closing;     // soft constraints, limits, search and restraint blocks
    Irf_Data irf;
    Spr_Points spr;             // the profile-points file of an annealing job

    // Set-up, cycle, codes, structure factors.
    Setup_Tables setup;
    Calc_Mode calc_mode;
    Cycle_State cycle;
    Cycle_Routines cycle_routines;   // fakes in tests of the cycle
    Data_Tables data;           // data-file readers and reflection corrections
    Code_Numbering codes;
    Formf_Tables formf;
    Stfac_Kernel_Codes stfac;

    // The crystal of each phase.
    Phase_Crystal crystal;

    // Single-crystal data and the agreement sums of step-scanned patterns.
    Profile_Agreement_Table profile_agreement;
    Int_Data int_data;

    // The end-of-run result tables.
    Output_Tables output;
};

}  // namespace Korvel
