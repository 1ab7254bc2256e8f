// The registry of the control-file tables that carry a pattern, a phase or
// an atom index: one list, walked by the comparison of two job states and by
// the deletion of a pattern or a phase, so a table added here is both
// compared and moved. A table holding a new per-pattern or per-phase value
// belongs here.
//
// Each visit hands the visitor the table's name, where its slot index lies
// (`Slot_Axis`), how it is compared, and the table of every job given
// (one job to move, two to compare).
#pragma once

#include <cstddef>
#include <tuple>

#include "state/atom_tables.hpp"
#include "state/calc_mode.hpp"
#include "state/closing_blocks.hpp"
#include "state/code_numbering.hpp"
#include "state/formf_tables.hpp"
#include "state/irf_data.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/listed_reflections.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_tables.hpp"
#include "state/shell_state.hpp"
#include "state/slack_constraints.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"
#include "state/vary_fix.hpp"

namespace Korvel {

// Entry (i, s, o) of a table, s the 0-based slot, lies at
// first + i + inner * (s + count * o); `count` (the slots) 0: the rest of the table
// after `first` divided by `inner` (one outer run).
struct Slot_Axis {
    std::size_t first = 0, inner = 1, count = 0;
};

enum class Compare_As {
    Fields,   // entry by entry (the comparison names the entry)
    Whole,    // the table at once ("tables differ")
    Skip,     // run-time caches and records built from the file's other values
};

namespace Slot_Detail {
template <class J, class... R>
J& First(J& j, R&...) {
    return j;
}
}  // namespace Slot_Detail

// Tables with a pattern index.
template <class V, class... J>
void Visit_Pattern_Tables(V&& v, J&... jobs) {
    const auto& j = Slot_Detail::First(jobs...);
    using C = Compare_As;
    v("patt", Slot_Axis{}, C::Fields, jobs.patt.pattern...);
    v("globals.value", Slot_Axis{0, NGL}, C::Fields, jobs.globals.value...);
    v("globals.code", Slot_Axis{0, NGL}, C::Fields, jobs.globals.code...);
    v("globals.number", Slot_Axis{0, NGL}, C::Whole, jobs.globals.number...);
    v("vary_fix", Slot_Axis{}, C::Fields, jobs.vary_fix.pattern...);
    // The shell's tables keep entry n for pattern n (entry 0 the job code).
    v("shell.CODEFIL", Slot_Axis{1}, C::Fields, jobs.shell.CODEFIL...);
    v("shell.DATA_EXT", Slot_Axis{1}, C::Fields, jobs.shell.DATA_EXT...);
    v("shell.IRF_FILE_NAME", Slot_Axis{1}, C::Fields, jobs.shell.IRF_FILE_NAME...);
    v("shell.TEMP_FILE", Slot_Axis{1}, C::Fields, jobs.shell.TEMP_FILE...);
    v("shell.INTEGRATED_DATA", Slot_Axis{1}, C::Fields, jobs.shell.INTEGRATED_DATA...);
    v("kvc_frame.Pattern_Refined", Slot_Axis{}, C::Fields, jobs.kvc_frame.Pattern_Refined...);
    v("kvc_frame.Pattern_Weight", Slot_Axis{}, C::Fields, jobs.kvc_frame.Pattern_Weight...);
    v("kvc_frame.R_Bragg", Slot_Axis{0, NPHT}, C::Fields, jobs.kvc_frame.R_Bragg...);
    v("phase.in_pattern", Slot_Axis{0, NPHT}, C::Whole, jobs.phase.in_pattern...);
    v("phase_params.value", Slot_Axis{0, Phase_Params::Slot_Size}, C::Fields, jobs.phase_params.value...);
    v("phase_params.code", Slot_Axis{0, Phase_Params::Slot_Size}, C::Fields, jobs.phase_params.code...);
    v("phase_params.number", Slot_Axis{0, Phase_Params::Slot_Size}, C::Whole, jobs.phase_params.number...);
    v("profile.in_pattern", Slot_Axis{0, NPHT}, C::Whole, jobs.profile.in_pattern...);
    v("irf.pattern", Slot_Axis{}, C::Whole, jobs.irf.pattern...);
    v("calc_mode.mode", Slot_Axis{}, C::Whole, jobs.calc_mode.mode...);
    v("formf.pattern", Slot_Axis{}, C::Whole, jobs.formf.pattern...);
    v("formf.ispc", Slot_Axis{0, std::size_t(NATS) * 2}, C::Whole, jobs.formf.ispc...);
    v("codes.Pattern_Use", Slot_Axis{}, C::Whole, jobs.codes.Pattern_Use...);
    v("codes.Dlim", Slot_Axis{0, NPHT}, C::Whole, jobs.codes.Dlim...);
    v("codes.Mag_Dlim", Slot_Axis{0, NPHT}, C::Whole, jobs.codes.Mag_Dlim...);
    const Special_Reflections& s = j.special_refl;
    v("special_refl.hkl_nvk", Slot_Axis{0, std::size_t(s.room) * std::size_t(s.phases), std::size_t(s.patterns)},
      C::Whole, jobs.special_refl.hkl_nvk...);
}

// Tables with a phase index (those with a pattern index too are compared
// with the pattern tables).
template <class V, class... J>
void Visit_Phase_Tables(V&& v, J&... jobs) {
    const auto& j = Slot_Detail::First(jobs...);
    using C = Compare_As;
    const Slot_Axis phase{0, 1, NPHT};
    v("phase.phase", Slot_Axis{}, C::Whole, jobs.phase.phase...);
    v("phase.in_pattern", phase, C::Skip, jobs.phase.in_pattern...);
    v("kvc_frame.R_Bragg", phase, C::Skip, jobs.kvc_frame.R_Bragg...);
    v("stfac.phase", Slot_Axis{}, C::Whole, jobs.stfac.phase...);
    v("stfac.Structure_Ready", Slot_Axis{}, C::Skip, jobs.stfac.Structure_Ready...);
    v("stfac.Moments_Converted", Slot_Axis{}, C::Whole, jobs.stfac.Moments_Converted...);
    v("stfac.cache", Slot_Axis{}, C::Skip, jobs.stfac.cache...);
    v("profile.phase", Slot_Axis{}, C::Whole, jobs.profile.phase...);
    v("profile.in_pattern", phase, C::Skip, jobs.profile.in_pattern...);
    v("phase_params.value", phase, C::Skip, jobs.phase_params.value...);
    v("phase_params.code", phase, C::Skip, jobs.phase_params.code...);
    v("phase_params.number", phase, C::Skip, jobs.phase_params.number...);
    v("closing.soft", Slot_Axis{}, C::Whole, jobs.closing.soft...);
    v("closing.soft_calc", Slot_Axis{}, C::Skip, jobs.closing.soft_calc...);
    v("slack.entry", Slot_Axis{0, NCONST}, C::Whole, jobs.slack.entry...);
    v("slack.Count", Slot_Axis{}, C::Whole, jobs.slack.Count...);
    // Groups and cells are built again from the symbols and cell values.
    v("crystal", Slot_Axis{}, C::Skip, jobs.crystal.phase...);
    v("codes.Kvec", Slot_Axis{}, C::Whole, jobs.codes.Kvec...);
    v("codes.Cell_Set", Slot_Axis{}, C::Whole, jobs.codes.Cell_Set...);
    v("codes.Phase_Excluded", Slot_Axis{}, C::Whole, jobs.codes.Phase_Excluded...);
    v("codes.Atom_Level", Slot_Axis{}, C::Whole, jobs.codes.Atom_Level...);
    v("codes.Fixed_Structure", Slot_Axis{}, C::Whole, jobs.codes.Fixed_Structure...);
    v("codes.Dlim", phase, C::Skip, jobs.codes.Dlim...);
    v("codes.Mag_Dlim", phase, C::Skip, jobs.codes.Mag_Dlim...);
    v("modes.phase", Slot_Axis{}, C::Whole, jobs.modes.phase...);
    v("formf.NSPECIAL", Slot_Axis{}, C::Whole, jobs.formf.NSPECIAL...);
    const Special_Reflections& s = j.special_refl;
    v("special_refl.hkl_nvk", Slot_Axis{0, std::size_t(s.room), std::size_t(s.phases)}, C::Skip,
      jobs.special_refl.hkl_nvk...);
}

// Tables with an atom index (the atoms of all phases in phase order).
template <class V, class... J>
void Visit_Atom_Tables(V&& v, J&... jobs) {
    using C = Compare_As;
    const Slot_Axis atom{0, 1, NATS};
    v("atoms.Label", atom, C::Fields, jobs.atoms.Label...);
    v("atoms.Species", atom, C::Fields, jobs.atoms.Species...);
    v("atoms.Comment_Text", atom, C::Fields, jobs.atoms.Comment_Text...);
    v("atoms.value", atom, C::Fields, jobs.atoms.value...);
    v("atoms.code", atom, C::Fields, jobs.atoms.code...);
    v("atoms.number", atom, C::Fields, jobs.atoms.number...);
    v("atoms.In", atom, C::Fields, jobs.atoms.In...);
    v("atoms.Fin", atom, C::Fields, jobs.atoms.Fin...);
    v("atoms.N_t", atom, C::Fields, jobs.atoms.N_t...);
    v("atoms.Spc", atom, C::Fields, jobs.atoms.Spc...);
    v("atoms.Mag", atom, C::Fields, jobs.atoms.Mag...);
    v("atoms.Vek", atom, C::Fields, jobs.atoms.Vek...);
    v("atoms.Nki", atom, C::Fields, jobs.atoms.Nki...);
    v("atoms.Dep", atom, C::Fields, jobs.atoms.Dep...);
    v("atoms.Dvek", atom, C::Fields, jobs.atoms.Dvek...);
    v("atoms.DEG", atom, C::Fields, jobs.atoms.DEG...);
    v("atoms.KIND", atom, C::Fields, jobs.atoms.KIND...);
    v("atoms.Mult", atom, C::Skip, jobs.atoms.Mult...);     // set by the run set-up
    v("atoms.Radius", atom, C::Skip, jobs.atoms.Radius...);
    v("formf.ispc", atom, C::Skip, jobs.formf.ispc...);
}

}  // namespace Korvel
