#include "state/init_values.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "state/atom_tables.hpp"
#include "state/calc_mode.hpp"
#include "state/closing_blocks.hpp"
#include "state/code_numbering.hpp"
#include "state/data_tables.hpp"
#include "state/formf_tables.hpp"
#include "state/int_data.hpp"
#include "state/irf_data.hpp"
#include "state/job_state.hpp"
#include "math/threads.hpp"
#include "state/listed_reflections.hpp"
#include "state/mag_domains.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_agreement.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/slack_constraints.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"
#include "state/vary_fix.hpp"
#include "state/work_arrays.hpp"

// The reset runs as one parallel region: INIT_ALL_VALUES forms the team once
// and each part shares its loops out with orphaned worksharing directives
// (a part called on its own runs them on the calling thread). Forming a team
// for every loop would cost more than the fills themselves on a busy machine.
// Every iteration writes only its own slice, and the few values set apart
// (pattern 1's wavelengths, phase 1's defaults in pattern 1) are set by the
// iteration that owns them, so no part waits for another: the only barrier
// is the end of the region. No locks.

namespace Korvel {

namespace {

constexpr std::ptrdiff_t Chunk = 1 << 15;

// True when every byte of the value is zero: such fills are one memset,
// which the library does in wide stores (and a checked build checks once
// per call instead of once per element).
template <class T>
bool Zero_Bytes(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    if constexpr (sizeof(T) == 1) return std::bit_cast<std::uint8_t>(value) == 0;
    else if constexpr (sizeof(T) == 4) return std::bit_cast<std::uint32_t>(value) == 0;
    else if constexpr (sizeof(T) == 8) return std::bit_cast<std::uint64_t>(value) == 0;
    else {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        return std::all_of(bytes, bytes + sizeof(T), [](unsigned char b) { return b == 0; });
    }
}

template <class T>
void Fill(T* first, std::ptrdiff_t n, const T& value) {
    if (n <= 0) return;
    if (Zero_Bytes(value)) std::memset(static_cast<void*>(first), 0, std::size_t(n) * sizeof(T));
    else std::fill(first, first + n, value);
}

template <class T>
void Fill(std::vector<T>& v, const T& value) {
    Fill(v.data(), std::ptrdiff_t(v.size()), value);
}

// Fills a vector with a value in chunks shared by the team (no barrier).
template <class T>
void Team_Fill(T* data, std::ptrdiff_t n, const T& value) {
    const std::ptrdiff_t chunks = (n + Chunk - 1) / Chunk;
#pragma omp for schedule(static) nowait
    for (std::ptrdiff_t c = 0; c < chunks; ++c) Fill(data + c * Chunk, std::min(n, (c + 1) * Chunk) - c * Chunk, value);
}

template <class T>
void Reset_Array(Work_Array<T>& a, const T& value) {
    if (a.allocated) Team_Fill(a.data.data(), std::ptrdiff_t(a.data.size()), value);
}

void Clear_Texts(Work_Array<std::string>& a) {
    if (!a.allocated) return;
    const std::ptrdiff_t n = std::ptrdiff_t(a.data.size());
    std::string* data = a.data.data();
#pragma omp for schedule(static) nowait
    for (std::ptrdiff_t i = 0; i < n; ++i) data[i].clear();
}

}  // namespace

void INIT_ALL_VALUES(Job_State& job) {
    // One thread or the whole team, never a part of it: a run after a run
    // in one process (a sequential refinement, the window program) would
    // otherwise start threads again in its first cycle. The fills are bound
    // by memory: the whole team ends them sooner too.
    const int team = LTCX_Threads::Whole_Team_For(long(job.dims.NumPATT) * job.dims.MaxPOINT * 8 +
                                                  long(job.dims.MaxPARAM) * job.dims.MaxPARAM);
#pragma omp parallel if (team > 1) num_threads(team)
    {
#pragma omp single nowait
        {
            // File-opening error of the run.
            job.run.RUN_ERROR = false;
            job.run.RUN_ERROR_TEXT.clear();
            // Run-control scalars: Nph 1, Kvc 1, NCY 1, the rest of the job line 0.
            job.kvc = Run_Scalars{};
        }
        INIT_VAL_FLAGS(job);
        INIT_VAL3(job);
        INIT_VAL4(job);
        INIT_VAL_ARRAYS(job);
        INIT_VAL_GLOBALS(job);
    }
}

void INIT_VAL_FLAGS(Job_State& job) {
    // Every pattern starts with Job 2, Npr 7, Ioc 1, Prf 1, the range 1 / 0.02
    // / 150, Bkpos 40, Wdt 8, Cthm 0.91, Iabscor 2 and no wavelengths; only
    // pattern 1 has the Cu K-alpha pair.
    auto& patterns = job.patt.pattern;
    const int n = int(patterns.size());
#pragma omp for schedule(static) nowait
    for (int i = 0; i < n; ++i) {
        Pattern_Entry& p = patterns[std::size_t(i)];
        p = Pattern_Entry{};
        if (i == 0) {
            p.Lambda1 = 1.54056f;
            p.Lambda2 = 1.54439f;
            p.Lambda1_Weight = 1.0f;
            p.Ratio = 0.5f;
        }
        job.vary_fix.pattern[std::size_t(i)] = Vary_Fix_Entry{};
        job.irf.pattern[std::size_t(i)] = Irf_Entry{};
    }
#pragma omp single nowait
    {
        job.irf.IRF_Open = false;
        job.setup.profiles = Numerical_Profiles{};
    }
}

void INIT_VAL3(Job_State& job) {
#pragma omp single nowait
    {
        for (Phase_Entry& p : job.phase.phase) p = Phase_Entry{};  // Max_Amplitude 2.0, HKL_Check_Phase 1, ...
        job.stfac = Stfac_Kernel_Codes{};
        job.modes = Symmetry_Modes{};
        job.domains = Mag_Domains{};
        job.formf = Formf_Tables(job.npatt);
        // The special-reflection table is made again by the job that needs it.
        job.special_refl = Special_Reflections{};
        job.profile = Profile_Tables(job.npatt);
        job.closing = Closing_Blocks{};
    }
    const int n = job.npatt;
#pragma omp for schedule(static) nowait
    for (int i = 0; i < n; ++i) {
        job.setup.agreement[std::size_t(i)] = Pattern_Agreement{};
        job.profile_agreement.row[std::size_t(i)] = Profile_Agreement{};
        job.profile_agreement.points[std::size_t(i)] = Pattern_Points{};
    }
#pragma omp single nowait
    {
        job.int_data = Int_Data(job.npatt);
        // Copied from one blank entry: a whole Phase_Crystal temporary is
        // some 700 kB, and building each entry anew doubles the writes.
        static const Phase_Crystal_Entry blank{};
        for (Phase_Crystal_Entry& e : job.crystal.phase) e = blank;
        job.setup.Reset_Phase_Values();
    }
}

void INIT_VAL4(Job_State& job) {
    auto& in_pattern = job.phase.in_pattern;
    const int n = job.npatt;
#pragma omp for schedule(static) nowait
    for (int i = 0; i < n; ++i) {
        for (int p = 0; p < NPHT; ++p) in_pattern[std::size_t(p) + NPHT * std::size_t(i)] = Phase_Pattern_Entry{};
        if (i == 0) in_pattern[0].Jtyp = 2;  // phase 1 in pattern 1
        job.setup.correction[std::size_t(i)] = Correction_Table{};
    }
#pragma omp single nowait
    job.slack.Count.fill(0);
    auto& slack = job.slack.entry;
    const int m = int(slack.size());
#pragma omp for schedule(static) nowait
    for (int i = 0; i < m; ++i) {
        // Most of the 8,000 entries are never written: only the others are reset.
        Slack_Constraint& e = slack[std::size_t(i)];
        if (!e.Text.empty() || !Zero_Bytes(e.Value) || !Zero_Bytes(e.Sigma)) e = Slack_Constraint{};
    }
    Reset_Array(job.work.refl.SPEC_REF, Logical_Byte(0));
}

void INIT_VAL_ARRAYS(Job_State& job) {
    Atom_Tables& atoms = job.atoms;
#pragma omp single nowait
    {
        Fill(atoms.value, 0.0f);
        Fill(atoms.code, 0.0f);
        Fill(atoms.number, 0);
        for (auto* texts : {&atoms.Label, &atoms.Species, &atoms.Comment_Text})
            for (std::string& t : *texts) t.clear();
        Pattern_Globals& g = job.globals;
        Fill(g.value, 0.0f);
        Fill(g.code, 0.0f);
        Fill(g.number, 0);
    }

    // The phase parameters, one pattern slot per iteration; then the five
    // non-zero values of phase 1 in pattern 1.
    Phase_Params& pp = job.phase_params;
    const int n = job.npatt;
    const std::size_t slot = Phase_Params::Slot_Size;
#pragma omp for schedule(static) nowait
    for (int i = 0; i < n; ++i) {
        const std::size_t b = slot * std::size_t(i);
        Fill(pp.value.data() + b, std::ptrdiff_t(slot), 0.0f);
        Fill(pp.code.data() + b, std::ptrdiff_t(slot), 0.0f);
        Fill(pp.number.data() + b, std::ptrdiff_t(slot), 0);
        if (i == 0) {
            pp.value[Phase_Params::Index(1, Phase_Params::Scale, 1)] = 0.001f;
            pp.value[Phase_Params::Index(1, Phase_Params::U, 1)] = 0.004133f;
            pp.value[Phase_Params::Index(1, Phase_Params::V, 1)] = -0.007618f;
            pp.value[Phase_Params::Index(1, Phase_Params::W, 1)] = 0.006255f;
            pp.value[Phase_Params::Index(1, Phase_Params::X, 1)] = 0.018961f;
        }
    }

    // The work arrays over their allocated extent; WGHT and Aux_Arr keep
    // what the allocation gave them.
    Param_Arrays& p = job.work.param;
    Clear_Texts(p.NAMPAR);
    for (auto* a : {&p.ILI, &p.NUMPAR, &p.JPOUT, &p.IANA}) Reset_Array(*a, 0);
    for (auto* a : {&p.SHF, &p.VLIM1, &p.VLIM2, &p.DERIV, &p.VX, &p.DVX, &p.VALX, &p.SVALX}) Reset_Array(*a, 0.0f);
    Reset_Array(p.VL_Ch, Logical_Byte(0));
    Lsq_Arrays& l = job.work.lsq;
    for (auto* a : {&l.RJAC, &l.TANN, &l.TANN2, &l.HSS, &l.DERSTO, &l.SOLUC}) Reset_Array(*a, 0.0f);
    Reflection_Arrays& r = job.work.refl;
    Reset_Array(r.IREFS, std::int64_t(0));
    Clear_Texts(r.extraSXinfo);
    for (auto* a : {&r.MLT, &r.ICOD, &r.IHKL}) Reset_Array(*a, 0);
    Reset_Array(r.Code_ph, std::int8_t(1));
    for (auto* a : {&r.FF, &r.FHASEN, &r.HALFL, &r.HALFG, &r.GAM, &r.GGI, &r.CCI, &r.ALFI, &r.BETI, &r.SL_I, &r.DL_I,
                    &r.ASFA, &r.BSFA, &r.FOBS, &r.SIGM, &r.CORR, &r.REFS})
        Reset_Array(*a, 0.0f);
    Reset_Array(r.Mhv, std::complex<float>{});
    Point_Arrays& t = job.work.point;
    for (auto* a : {&t.TXV, &t.Y, &t.VAR, &t.YC, &t.BK}) Reset_Array(*a, 0.0f);
    Reset_Array(t.KR, std::int64_t(0));
    Reset_Array(t.IWW, 0);
}

void INIT_VAL_GLOBALS(Job_State& job) {
#pragma omp single nowait
    {
        Fill(job.calc_mode.mode.data(), std::ptrdiff_t(job.calc_mode.mode.size()), 0);
        job.codes = Code_Numbering{};
        job.data = Data_Tables(job.npatt);
    }
}

}  // namespace Korvel
