// The job state's own constructor: every table sized for its pattern slots
// and reset to the defaults of a job (the routines of the task folders are
// bound by the run driver when it starts a job, Bind_Default_Routines), and
// the group of a phase as the output files name it.
#include "state/job_state.hpp"

#include "math/fixed_text.hpp"
#include "state/atom_tables.hpp"
#include "state/calc_mode.hpp"
#include "state/closing_blocks.hpp"
#include "state/code_numbering.hpp"
#include "state/cycle_tables.hpp"
#include "state/data_tables.hpp"
#include "state/entry_points.hpp"
#include "state/formf_tables.hpp"
#include "state/init_values.hpp"
#include "state/int_data.hpp"
#include "state/irf_data.hpp"
#include "state/kvc_frame.hpp"
#include "state/kvc_places.hpp"
#include "state/listed_reflections.hpp"
#include "state/mag_domains.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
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

// The tables are plain members of one heap object, so they are made and released together. A new
// table needs three things besides its member here: a reference in the header, its binding in the
// constructor below, and, if it is sized by pattern, a place in this initialiser list.
struct Job_State::Tables {
    // Tables with a slot per pattern take npatt, the others are default-constructed. Irf_Data, for
    // instance, makes npatt entries and Int_Data makes NPHT times npatt, entry 0 being phase 1 of
    // pattern 1.
    explicit Tables(int npatt)
        : shell(npatt), kvc_frame(npatt), patt(npatt), globals(npatt), vary_fix(npatt), phase(npatt),
          phase_params(npatt), profile(npatt), irf(npatt), setup(npatt), calc_mode(npatt), cycle(npatt), data(npatt),
          formf(npatt), profile_agreement(npatt), int_data(npatt), output(npatt) {}
    Shell_State shell;
    Run_State run;
    Entry_Points entry_points;
    Run_Dimensions dims;
    Work_Arrays work;
    Run_Scalars kvc;
    Kvc_Frame kvc_frame;
    Kvc_Places kvc_places;
    Kvc_Sections kvc_sections;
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
    Profile_Tables profile;
    Closing_Blocks closing;
    Irf_Data irf;
    Spr_Points spr;
    Setup_Tables setup;
    Calc_Mode calc_mode;
    Cycle_State cycle;
    Cycle_Routines cycle_routines;
    Data_Tables data;
    Code_Numbering codes;
    Formf_Tables formf;
    Stfac_Kernel_Codes stfac;
    Rigid_Body_Tables rigid;
    Value_Tables value_tables;
    Profile_Agreement_Table profile_agreement;
    Int_Data int_data;
    Output_Tables output;
};

// The header declares tables_ before the references, and members are initialised in declaration
// order, so the storage exists when the references are bound to it. Moving tables_ below them
// would bind them through a pointer not yet set. The crystals are held by value and so have no
// binding here.
Job_State::Job_State(int npatt_)
    : npatt(npatt_), tables_(std::make_unique<Tables>(npatt_)), shell(tables_->shell), run(tables_->run),
      entry_points(tables_->entry_points), dims(tables_->dims), work(tables_->work), kvc(tables_->kvc),
      kvc_frame(tables_->kvc_frame), kvc_places(tables_->kvc_places), kvc_sections(tables_->kvc_sections),
      patt(tables_->patt), globals(tables_->globals), vary_fix(tables_->vary_fix), slack(tables_->slack),
      phase(tables_->phase), phase_params(tables_->phase_params), atoms(tables_->atoms), domains(tables_->domains),
      modes(tables_->modes), special_refl(tables_->special_refl), profile(tables_->profile),
      closing(tables_->closing), irf(tables_->irf), spr(tables_->spr), setup(tables_->setup),
      calc_mode(tables_->calc_mode), cycle(tables_->cycle), cycle_routines(tables_->cycle_routines),
      data(tables_->data), codes(tables_->codes), formf(tables_->formf), stfac(tables_->stfac),
      rigid(tables_->rigid), value_tables(tables_->value_tables), profile_agreement(tables_->profile_agreement),
      int_data(tables_->int_data), output(tables_->output) {
    // Runs last, with every reference bound, because the reset reaches the tables through the job
    // itself. The control-file frame keeps what its own constructor gave it: each pattern refined
    // with weight 1, and a Chi2_Read of 1e8.
    INIT_ALL_VALUES(*this);
}

// Defaulted here, where Tables is complete: the unique_ptr must see the whole type to delete it,
// and the header only declares it.
Job_State::~Job_State() = default;

// Each kind of pattern gets the names of its width and profile routines as text, while the four
// entries after them start empty. The values are positional.
Cycle_Routines::Cycle_Routines()
    : tof{"REFL_WIDTHS_TOF", "PROFILE_TOF", {}, {}, {}, {}},
      edx{"REFL_WIDTHS_EDX", "PROFILE_EDX", {}, {}, {}, {}},
      cw_nx{"REFL_WIDTHS_NX", "PROFILE_NX", {}, {}, {}, {}},
      cw_general{"REFL_WIDTHS_CW", "PROFILE_CW", {}, {}, {}, {}},
      cw_pv{"REFL_WIDTHS_PV", "PROFILE_PV", {}, {}, {}, {}} {}

std::string Phase_Group_Label(const Job_State& job, int p) {
    const Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    if (ph.Magnetic_SG_Phase) {
        // The symbol field of the group line holds 20 columns, where the
        // symbol and its BNS number often run on past them.
        const auto& g = job.crystal.phase[std::size_t(p - 1)].MGp;
        const std::string_view symbol = LTCX_Text::Stripped(g.BNS_Symbol), number = LTCX_Text::Stripped(g.BNS_Number);
        // A magnetic phase with a blank BNS symbol falls through to the space-group symbol below;
        // a blank number just leaves the symbol standing alone.
        if (!symbol.empty())
            return std::string(symbol) + (number.empty() ? std::string() : "  number:" + std::string(number));
    }
    return std::string(LTCX_Text::Trimmed(ph.SpaceGroup_Symbol));
}

}  // namespace Korvel
