// The whole state of the refinement program, passed by reference to every
// routine. There is no other mutable static state in korvel/ but the error
// state of the superspace module, which nothing in the program calls.
//
// Each table has its own header in state/, beside this one: the tables are
// shared by all the steps and owned by none, so state/ includes nothing of
// the task folders. A new table gets its header there and one member here.
// A fresh Job_State is in the default state of a job (KORVEL_INIT), so a
// second job in one process starts exactly like the first; its constructor
// is defined by the driver (run/job_state.cpp), which may call every folder.
#pragma once

#include "state/atom_tables.hpp"
#include "state/bounds.hpp"
#include "state/calc_mode.hpp"
#include "state/closing_blocks.hpp"
#include "state/code_numbering.hpp"
#include "state/cycle_tables.hpp"
#include "state/data_tables.hpp"
#include "state/entry_points.hpp"
#include "state/formf_tables.hpp"
#include "state/int_data.hpp"
#include "state/irf_data.hpp"
#include "state/kvc_frame.hpp"
#include "state/kvc_places.hpp"
#include "state/listed_reflections.hpp"
#include "state/mag_domains.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_crystal.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_agreement.hpp"
#include "state/profile_tables.hpp"
#include "state/rigid_bodies.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/slack_constraints.hpp"
#include "state/spr_file.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"
#include "state/value_tables.hpp"
#include "state/vary_fix.hpp"
#include "state/work_arrays.hpp"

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
    Kvc_Places kvc_places;      // the lines of what the reader took, for the stops of the set-up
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
    Rigid_Body_Tables rigid;    // groups of the rigid-body phases
    Value_Tables value_tables;  // atom-by-reflection tables of the value-only kernels

    // The crystal of each phase.
    Phase_Crystal crystal;

    // Single-crystal data and the agreement sums of step-scanned patterns.
    Profile_Agreement_Table profile_agreement;
    Int_Data int_data;

    // The end-of-run result tables.
    Output_Tables output;
};

// The group of phase p as the headers of the output files name it, whole: a
// magnetic phase by its BNS symbol and number ("Pn'ma'  number:62.448"), as
// its group line in the control file gives them; any other phase by its
// symbol, a long Hall symbol included.
std::string Phase_Group_Label(const Job_State& job, int p);

}  // namespace Korvel
