// The whole state of the refinement program, passed by reference to every
// routine. There is no other mutable static state in korvel/ but the error
// state of the superspace module, which nothing in the program calls.
//
// Each table has its own header in state/, beside this one: the tables are
// shared by all the steps and owned by none, so state/ includes nothing of
// the task folders. Job_State holds each table by reference to storage its
// constructor makes, so this header names the tables without their
// definitions: a source includes the headers of the tables it uses, and a
// field added to one table rebuilds only those sources. A new table gets its
// header there, a declaration and one member here, and its place in the
// storage (state/job_state.cpp). The crystals of the phases are held as a
// value: their symmetry records make their texts on the first reading,
// which a const job must reach through a const table.
// A fresh Job_State is in the default state of a job (KORVEL_INIT), so a
// second job in one process starts exactly like the first; its constructor
// (state/job_state.cpp) sizes and resets the tables and binds no routine of
// the task folders.
#pragma once

#include <memory>
#include <string>

#include "state/bounds.hpp"
#include "state/phase_crystal.hpp"

namespace Korvel {

// The tables, each declared in its own header of state/.
struct Atom_Tables;
struct Calc_Mode;
struct Closing_Blocks;
struct Code_Numbering;
struct Cycle_Routines;
struct Cycle_State;
struct Data_Tables;
struct Entry_Points;
struct Formf_Tables;
struct Int_Data;
struct Irf_Data;
struct Kvc_Frame;
class Kvc_Places;
struct Kvc_Sections;
struct Mag_Domains;
struct Output_Tables;
struct Pattern_Flags;
struct Pattern_Globals;
struct Phase_Flags;
struct Phase_Params;
struct Profile_Agreement_Table;
struct Profile_Tables;
struct Rigid_Body_Tables;
struct Run_Dimensions;
struct Run_Scalars;
struct Run_State;
struct Setup_Tables;
struct Shell_State;
struct Slack_Constraints;
struct Special_Reflections;
struct Spr_Points;
struct Stfac_Kernel_Codes;
struct Symmetry_Modes;
struct Value_Tables;
struct Vary_Fix_Lines;
struct Work_Arrays;

struct Job_State {
    // `npatt`: the pattern slots of the fixed per-pattern tables, NPATT in
    // the refinement program, NPATT_EDITOR in the editor's build.
    explicit Job_State(int npatt = NPATT);
    ~Job_State();
    Job_State(const Job_State&) = delete;
    Job_State& operator=(const Job_State&) = delete;

    const int npatt;

private:
    struct Tables;  // the storage of the tables below (state/job_state.cpp)
    std::unique_ptr<Tables> tables_;

public:

    // Shell and run.
    Shell_State& shell;
    Run_State& run;
    Entry_Points& entry_points;

    // Dimensions and work arrays.
    Run_Dimensions& dims;
    Work_Arrays& work;

    // Control-file tables.
    Run_Scalars& kvc;
    Kvc_Frame& kvc_frame;        // not reset by INIT_ALL_VALUES
    Kvc_Places& kvc_places;      // the lines of what the reader took, for the stops of the set-up
    Kvc_Sections& kvc_sections;  // phase and closing blocks of the control file
    Pattern_Flags& patt;
    Pattern_Globals& globals;
    Vary_Fix_Lines& vary_fix;
    Slack_Constraints& slack;
    Phase_Flags& phase;
    Phase_Params& phase_params;
    Atom_Tables& atoms;
    Mag_Domains& domains;
    Symmetry_Modes& modes;
    Special_Reflections& special_refl;
    Profile_Tables& profile;     // profile-block items beside PHASE_PARAMS
    Closing_Blocks& closing;     // soft constraints, limits, search and restraint blocks
    Irf_Data& irf;
    Spr_Points& spr;             // the profile-points file of an annealing job

    // Set-up, cycle, codes, structure factors.
    Setup_Tables& setup;
    Calc_Mode& calc_mode;
    Cycle_State& cycle;
    Cycle_Routines& cycle_routines;   // fakes in tests of the cycle
    Data_Tables& data;           // data-file readers and reflection corrections
    Code_Numbering& codes;
    Formf_Tables& formf;
    Stfac_Kernel_Codes& stfac;
    Rigid_Body_Tables& rigid;    // groups of the rigid-body phases
    Value_Tables& value_tables;  // atom-by-reflection tables of the value-only kernels

    // The crystal of each phase.
    Phase_Crystal crystal;

    // Single-crystal data and the agreement sums of step-scanned patterns.
    Profile_Agreement_Table& profile_agreement;
    Int_Data& int_data;

    // The end-of-run result tables.
    Output_Tables& output;
};

// The group of phase p as the headers of the output files name it, whole: a
// magnetic phase by its BNS symbol and number ("Pn'ma'  number:62.448"), as
// its group line in the control file gives them; any other phase by its
// symbol, a long Hall symbol included.
std::string Phase_Group_Label(const Job_State& job, int p);

}  // namespace Korvel
