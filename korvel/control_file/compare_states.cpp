/*
 * Compares the control-file tables of two job states and collects one line of text for each
 * difference found. Compare_Job_States hands a Diff, which holds the output list and the
 * tolerance, to the scalars, the registry's tables and the remaining blocks in turn. The overloads
 * of Diff pick the rule by type and call each other for nested values, building up the name on the
 * way. Fields of described file lines are reached through Compared_Rows. Tables compared as a
 * whole use their own ==, outside the tolerance, and give a single line without naming the entry.
 */
#include "control_file/compare_states.hpp"

#include <algorithm>
#include <cmath>
#include <concepts>
#include <sstream>

#include "state/calc_mode.hpp"
#include "state/closing_blocks.hpp"
#include "state/code_numbering.hpp"
#include "state/formf_tables.hpp"
#include "state/irf_data.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/kvc_layout.hpp"
#include "state/listed_reflections.hpp"
#include "state/mag_domains.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/slot_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"
#include "state/vary_fix.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

namespace {

// The rows the comparison takes for a holder: a field that stands in
// several blocks (Bkpos on either instrument line) once; those held in
// tables (the global parameters, a block's entries) are compared with
// their tables.
const std::vector<const Kvc_Field*>& Compared_Rows(Kvc_Holder holder) {
    // Built on the first call and shared afterwards. The lists hold addresses of rows, so
    // Kvc_Fields must return rows that outlive them.
    static const auto rows = [] {
        std::array<std::vector<const Kvc_Field*>, Kvc_Holder_Count> by_holder;
        for (Kvc_Block block : Kvc_Blocks) {
            if (Kvc_Block_Of(block).entries) continue;
            for (const Kvc_Field& f : Kvc_Fields(block)) {
                auto& list = by_holder[std::size_t(f.holder)];
                // Names are compared within one holder only: the first block to list a name
                // supplies the row, while the same name under another holder keeps a row of its
                // own.
                if (std::none_of(list.begin(), list.end(), [&](const Kvc_Field* g) { return g->name == f.name; }))
                    list.push_back(&f);
            }
        }
        return by_holder;
    }();
    return rows[std::size_t(holder)];
}

// Serves as the visitor of the registry's tables as well as being called directly. `out` is a
// reference, so the list must outlive the Diff.
struct Diff {
    std::vector<std::string>& out;
    float tol;

    template <class T>
    void Report(const std::string& name, const T& a, const T& b) {
        std::ostringstream s;
        s << name << ": " << a << " / " << b;
        out.push_back(s.str());
    }
    void operator()(const std::string& name, float a, float b) {
        // The tolerance is relative above magnitude 1 and absolute below it. At 1e-5, 2000 and
        // 2000.01 agree, since 0.02 is allowed, but 0.001 and 0.00102 differ, since only 0.00001
        // is.
        const float scale = std::max({1.0f, std::fabs(a), std::fabs(b)});
        if (std::fabs(a - b) > tol * scale) Report(name, a, b);
    }
    void operator()(const std::string& name, int a, int b) {
        if (a != b) Report(name, a, b);
    }
    void operator()(const std::string& name, bool a, bool b) {
        if (a != b) Report(name, a, b);
    }
    void operator()(const std::string& name, const std::string& a, const std::string& b) {
        // The quotes make leading and trailing blanks visible in the report.
        if (a != b) Report(name, "\"" + a + "\"", "\"" + b + "\"");
    }
    template <class T, std::size_t N>
    void operator()(const std::string& name, const std::array<T, N>& a, const std::array<T, N>& b) {
        // Entries are named from 1, and the call goes back through the overloads, so an array
        // inside an array yields names such as "[2][1]".
        for (std::size_t i = 0; i < N; ++i) (*this)(name + "[" + std::to_string(i + 1) + "]", a[i], b[i]);
    }
    template <class T>
    void operator()(const std::string& name, const std::vector<T>& a, const std::vector<T>& b) {
        // Unequal sizes give one line and end the comparison; going on would read past the end of
        // the shorter vector.
        if (a.size() != b.size()) return Report(name + ".size", a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) (*this)(name + "[" + std::to_string(i + 1) + "]", a[i], b[i]);
    }
    // Large tables: the name of an entry is made only where it differs.
    void operator()(const std::string& name, const std::vector<float>& a, const std::vector<float>& b) {
        if (a.size() != b.size()) return Report(name + ".size", a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            const float scale = std::max({1.0f, std::fabs(a[i]), std::fabs(b[i])});
            if (std::fabs(a[i] - b[i]) > tol * scale) Report(name + "[" + std::to_string(i + 1) + "]", a[i], b[i]);
        }
    }
    // Elements of vector<bool> are proxy objects; the conversion to bool sends them to the flag
    // overload. Names count from 0 here, unlike those of the other vectors.
    void operator()(const std::string& name, const std::vector<bool>& a, const std::vector<bool>& b) {
        if (a.size() != b.size()) return Report(name + ".size", a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) (*this)(name + "[" + std::to_string(i) + "]", bool(a[i]), bool(b[i]));
    }
    void operator()(const std::string& name, const Scatt_Factor& a, const Scatt_Factor& b) {
// Relies on the names `name`, `a` and `b` of the function it is used in, and makes the reported
// field name from the member itself. It stays defined for the record overloads below, up to the
// #undef.
#define KORVEL_FIELD(f) (*this)(name + "." #f, a.f, b.f);
        KORVEL_FIELD(Value1) KORVEL_FIELD(Value2) KORVEL_FIELD(Type) KORVEL_FIELD(N_Pairs) KORVEL_FIELD(X)
        KORVEL_FIELD(Y) KORVEL_FIELD(Coeff)
    }
    void operator()(const std::string& name, const Vary_Fix_Entry& a, const Vary_Fix_Entry& b) {
        KORVEL_FIELD(Vary_Flag) KORVEL_FIELD(Fix_Flag) KORVEL_FIELD(Vary_Text) KORVEL_FIELD(Fix_Text)
    }
    // The fields of the control file's described lines held in a record of
    // `holder`, by their rows.
    void Described(const std::string& name, Kvc_Holder holder, const Kvc_Held& a, const Kvc_Held& b) {
        // The row's type picks the overload: text and integers must match exactly, reals within
        // the tolerance. Held values are narrowed to float or int first, to reach those overloads.
        for (const Kvc_Field* f : Compared_Rows(holder)) {
            const std::string field = name + "." + std::string(f->name);
            if (f->type == Kvc_Type::Text) (*this)(field, f->Held_Word(a), f->Held_Word(b));
            else if (f->type == Kvc_Type::Real) (*this)(field, float(f->Held(a)), float(f->Held(b)));
            else (*this)(field, int(f->Held(a)), int(f->Held(b)));
        }
    }
    // Every field of a pattern: those of the described lines by their rows,
    // the others here; a field added to Pattern_Entry outside those lines is
    // added here.
    void operator()(const std::string& name, const Pattern_Entry& a, const Pattern_Entry& b) {
        // Both sides get the same default job record, so only the pattern's fields can differ in
        // the rows compared.
        static const Run_Scalars job;
        Kvc_Held ra, rb;
        ra.job = rb.job = &job, ra.pattern = &a, rb.pattern = &b;
        Described(name, Kvc_Holder::Pattern, ra, rb);
        KORVEL_FIELD(Lambda1_Weight) KORVEL_FIELD(Exc_Low) KORVEL_FIELD(Exc_High) KORVEL_FIELD(Bkg_Pos)
        KORVEL_FIELD(Plot_Low) KORVEL_FIELD(Plot_High) KORVEL_FIELD(Scatt_Names) KORVEL_FIELD(Scatt)
        KORVEL_FIELD(Debye_Scherrer) KORVEL_FIELD(Nba_Sign) KORVEL_FIELD(Ratio_Sign) KORVEL_FIELD(Bkg_Refined)
        KORVEL_FIELD(Xray_Mark) KORVEL_FIELD(Wght) KORVEL_FIELD(Wght_Refine) KORVEL_FIELD(Dum_Factor)
        KORVEL_FIELD(Nadd_Back) KORVEL_FIELD(Back_Profile_Codes)
        KORVEL_FIELD(Dtt1_Eff) KORVEL_FIELD(Dtt2_Eff) KORVEL_FIELD(Dtt1t_Eff)
        KORVEL_FIELD(Dtt2t_Eff) KORVEL_FIELD(Multiphase) KORVEL_FIELD(Yc_Multiplier)
        KORVEL_FIELD(Laue_Sets) KORVEL_FIELD(Inc_Spect) KORVEL_FIELD(Abs_Model) KORVEL_FIELD(Det_Eff)
        KORVEL_FIELD(Delta_SinTL) KORVEL_FIELD(Lambda_min) KORVEL_FIELD(Lambda_max) KORVEL_FIELD(Lambda_norm)
        KORVEL_FIELD(Laue_Files) KORVEL_FIELD(Histogram_File)
    }
    void operator()(const std::string& name, const Run_Scalars& a, const Run_Scalars& b) {
        // The mirror case of the pattern overload: one default pattern stands on both sides, and
        // the two jobs differ.
        static const Pattern_Entry pattern;
        Kvc_Held ra, rb;
        ra.pattern = rb.pattern = &pattern, ra.job = &a, rb.job = &b;
        Described(name, Kvc_Holder::Job, ra, rb);
        KORVEL_FIELD(Title) KORVEL_FIELD(Pattern_to_plot) KORVEL_FIELD(Num_Refined) KORVEL_FIELD(Lsq_Flag)
    }
    void operator()(const std::string& name, const Kvc_Frame& a, const Kvc_Frame& b) {
        KORVEL_FIELD(Single_Pattern_Layout) KORVEL_FIELD(Chi2_Read)   // its tables are in the registry
        KORVEL_FIELD(Flags_Before_Series)
#undef KORVEL_FIELD
    }
    // Tables compared as a whole (this readers leave them at their reset).
    template <class T>
    void Whole(const std::string& name, const T& a, const T& b) {
        if (!(a == b)) out.push_back(name + ": tables differ");
    }
    // Entries without a field list of their own.
    template <class T>
    void operator()(const std::string& name, const T& a, const T& b) {
        // Taken when no more specific overload fits. An exact template match beats a conversion,
        // so a std::size_t or a double also lands here and is compared without tolerance.
        if (!(a == b)) out.push_back(name + ": differs");
    }
    // The shell's tables keep entry n for pattern n (entry 0 the job code).
    template <class T>
    void Indexed_From_0(const std::string& name, const T& a, const T& b) {
        // The conversion to value_type below turns the proxies of vector<bool> into plain values
        // before an overload is chosen.
        if (a.size() != b.size()) return Report(name + ".size", a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i)
            (*this)(name + "[" + std::to_string(i) + "]", typename T::value_type(a[i]), typename T::value_type(b[i]));
    }
    // A table of the registry of per-pattern, per-phase and per-atom tables.
    template <class T>
    void operator()(const char* name, Slot_Axis ax, Compare_As how, const T& a, const T& b) {
        // For a value type without == the body is discarded at compile time; an ordinary if would
        // still have to compile the comparisons. A `how` other than Fields or Whole compares
        // nothing.
        if constexpr (std::equality_comparable<typename T::value_type>) {   // skipped records may lack ==
            if (how == Compare_As::Fields && ax.first > 0) Indexed_From_0(name, a, b);
            else if (how == Compare_As::Fields) (*this)(std::string(name), a, b);
            else if (how == Compare_As::Whole) Whole(name, a, b);
        }
    }
};

}  // namespace

std::vector<std::string> Compare_Job_States(const Job_State& a, const Job_State& b, float tolerance) {
    std::vector<std::string> out;
    Diff d{out, tolerance};
    // Reported first, because the loop over patterns further down stops at the smaller count and
    // would not show the surplus ones.
    d("dims.NumPATT", a.dims.NumPATT, b.dims.NumPATT);
    d("kvc", a.kvc, b.kvc);
    d("kvc_frame", a.kvc_frame, b.kvc_frame);
    Visit_Pattern_Tables(d, a, b);
    Visit_Phase_Tables(d, a, b);
    Visit_Atom_Tables(d, a, b);
    // The job-wide rest of the tables the registry walks in part.
    d.Whole("phase", a.phase, b.phase);
    // The fields of the phase lines by their names.
    for (int p = 1; p <= std::min(std::max(a.kvc.Nph, b.kvc.Nph), NPHT); ++p) {
        // The loop runs to the larger phase count, capped at NPHT: with 2 and 3 phases, the third
        // is still compared field by field.
        const std::string name = "phase[" + std::to_string(p) + "]";
        d.Described(name, Kvc_Holder::Phase, Kvc_Records_In(a, 1, p), Kvc_Records_In(b, 1, p));
        // Only patterns present in both states are compared, as a surplus one has no counterpart.
        for (int n = 1; n <= std::min(a.dims.NumPATT, b.dims.NumPATT); ++n)
            d.Described(name + ".in_pattern[" + std::to_string(n) + "]", Kvc_Holder::Phase_Pattern,
                        Kvc_Records_In(a, n, p), Kvc_Records_In(b, n, p));
    }
    // These two blocks are first compared by field, within the tolerance and with names. The
    // comparison of the whole of `closing` after them takes in its lists, such as limits and
    // restraints, and can report a difference in the same block again.
    d.Described("closing.search", Kvc_Holder::Search, Kvc_Records_In(a, 1), Kvc_Records_In(b, 1));
    d.Described("closing.sxtal", Kvc_Holder::Sxtal, Kvc_Records_In(a, 1), Kvc_Records_In(b, 1));
    d.Whole("closing", a.closing, b.closing);
    // Goes over all NPHT entries, whatever the phase counts, so differences left in unused phases
    // are reported too. Only these three members of a crystal entry are looked at.
    for (int p = 1; p <= NPHT; ++p) {
        const Phase_Crystal_Entry &ca = a.crystal.phase[std::size_t(p - 1)], &cb = b.crystal.phase[std::size_t(p - 1)];
        d("crystal[" + std::to_string(p) + "].Kvec", ca.Kvec, cb.Kvec);
        d("crystal[" + std::to_string(p) + "].Dep_Index", ca.Dep_Index, cb.Dep_Index);
        d("crystal[" + std::to_string(p) + "].Dep_Phase", ca.Dep_Phase, cb.Dep_Phase);
    }
    // From here on a table adds at most one line, which says that it differs but not where.
    d.Whole("domains", a.domains, b.domains);
    d.Whole("modes", a.modes, b.modes);
    d.Whole("special_refl", a.special_refl, b.special_refl);
    d.Whole("irf", a.irf, b.irf);
    d.Whole("formf", a.formf, b.formf);
    d.Whole("stfac", a.stfac, b.stfac);
    d.Whole("calc_mode", a.calc_mode, b.calc_mode);
    d.Whole("codes", a.codes, b.codes);
    return out;
}

}  // namespace Korvel
