/*
 * Describes the lines of the control file as constant tables: each row gives a field's name,
 * columns and meaning, with functions that find where its value is stored and what is to be
 * written for it. Accessor templates turn a member pointer or a slot number into those functions,
 * the Field helpers pack them into rows, and Block_Rows gathers the rows by line under the index
 * of their Kvc_Block. Records_In points a set of records at the tables of one pattern and phase,
 * and a row's functions are then run on that set. Rows of a phase need a phase number above 0,
 * since the phase pointers are set only then. Reading goes through the writable records and
 * writing through the const ones, and the two may differ on purpose, as for signs and for the
 * cell.
 */
#include "state/kvc_layout.hpp"

#include <algorithm>
#include <array>

#include "math/fixed_format.hpp"
#include "state/closing_blocks.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_crystal.hpp"
#include "state/phase_params.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"

namespace Korvel {

namespace {

// ---- where a row's value is held ---------------------------------------------------

template <class C>
struct Record_Of;
// Each specialisation ties a record type to the pointer that reaches it and to the holder its rows
// report. The primary template stays undefined, so a row made from a member of any other class
// does not compile. Of is a template so that one body serves both the writable and the const
// records, the returned pointer keeping their constness.
template <>
struct Record_Of<Run_Scalars> {
    static constexpr Kvc_Holder holder = Kvc_Holder::Job;
    template <class R>
    static auto* Of(const R& r) { return r.job; }
};
template <>
struct Record_Of<Pattern_Entry> {
    static constexpr Kvc_Holder holder = Kvc_Holder::Pattern;
    template <class R>
    static auto* Of(const R& r) { return r.pattern; }
};
template <>
struct Record_Of<Phase_Entry> {
    static constexpr Kvc_Holder holder = Kvc_Holder::Phase;
    template <class R>
    static auto* Of(const R& r) { return r.phase; }
};
// These codes lie in the structure-factor table, apart from Phase_Entry, but there is likewise one
// record per phase. Jbt, Isy and Hel come from here although they stand on the same lines as
// members of Phase_Entry.
template <>
struct Record_Of<Stfac_Codes> {
    static constexpr Kvc_Holder holder = Kvc_Holder::Phase;
    template <class R>
    static auto* Of(const R& r) { return r.codes; }
};
// One record for each pair of phase and pattern, so the same row gives another place when n
// changes. Irf and the phase's own Npr are such values.
template <>
struct Record_Of<Phase_Pattern_Entry> {
    static constexpr Kvc_Holder holder = Kvc_Holder::Phase_Pattern;
    template <class R>
    static auto* Of(const R& r) { return r.in_pattern; }
};
// Also one record per phase, but taken from the profile tables: the size, strain and shift models
// and the TLS labels. They do not change with the pattern, unlike the parameters on the same
// lines.
template <>
struct Record_Of<Profile_Phase_Entry> {
    static constexpr Kvc_Holder holder = Kvc_Holder::Phase;
    template <class R>
    static auto* Of(const R& r) { return r.models; }
};

template <>
struct Record_Of<Phase_Crystal_Entry> {
    static constexpr Kvc_Holder holder = Kvc_Holder::Phase;
    template <class R>
    static auto* Of(const R& r) { return r.crystal; }
};
// The profile table's record of a phase in one pattern, distinct from the Phase_Pattern_Entry of
// the phase table. It holds the number of scale factors and the completed cell.
template <>
struct Record_Of<Profile_Pattern_Entry> {
    static constexpr Kvc_Holder holder = Kvc_Holder::Phase_Pattern;
    template <class R>
    static auto* Of(const R& r) { return r.profile_in_pattern; }
};

// The search lies inside the closing blocks, so the address of that member is taken instead of a
// pointer of its own. The closing blocks are set in the records for any p, so these rows work with
// p = 0.
template <>
struct Record_Of<Search_Params> {
    static constexpr Kvc_Holder holder = Kvc_Holder::Search;
    template <class R>
    static auto* Of(const R& r) { return &r.closing->search; }
};

template <>
struct Record_Of<Sxtal_Calc_Params> {
    static constexpr Kvc_Holder holder = Kvc_Holder::Sxtal;
    template <class R>
    static auto* Of(const R& r) { return &r.closing->sxtal; }
};

template <class M>
struct Member_Class;
// Takes the class out of a member pointer's type: &Run_Scalars::Nph has the type int
// Run_Scalars::*, which gives Run_Scalars and so selects its Record_Of. In C++ a pointer to an
// inherited member carries the base class, so a member moved into a base would need a Record_Of
// for that base.
template <class C, class T>
struct Member_Class<T C::*> {
    using type = C;
};

// A member of a record, or entry `item` of an array member.
template <auto M>
struct Member {
    using Record = Record_Of<typename Member_Class<decltype(M)>::type>;
    static constexpr Kvc_Holder holder = Record::holder;
    // The reference returned is const or not as the record is, so the same accessor gives the
    // reader a place to fill and the writer a value to print.
    template <class R>
    static auto& Of(const R& r) { return Record::Of(r)->*M; }
};
// The array entry is chosen at run time by the records' item, counted from 0, which lets one row
// describe a list that takes a line per entry. The index is not tested here, so the caller must
// keep the item within the array.
template <auto M>
struct Element {
    using Record = Record_Of<typename Member_Class<decltype(M)>::type>;
    static constexpr Kvc_Holder holder = Record::holder;
    template <class R>
    static auto& Of(const R& r) { return (Record::Of(r)->*M)[std::size_t(r.item)]; }
};
// Here the entry is fixed by the row itself and the item plays no part: Pr1, Pr2 and Pr3 are
// entries 0, 1 and 2 of the one array Pr.
template <auto M, int I>
struct Entry {
    using Record = Record_Of<typename Member_Class<decltype(M)>::type>;
    static constexpr Kvc_Holder holder = Record::holder;
    template <class R>
    static auto& Of(const R& r) { return (Record::Of(r)->*M)[I]; }
};
// Column K of row `item` of the UB matrix.
template <int K>
struct UB_Entry {
    // The item chooses the matrix row and K the column, so the three rows of UB_Rows, used with
    // items 0, 1 and 2, cover the whole matrix.
    static constexpr Kvc_Holder holder = Kvc_Holder::Sxtal;
    template <class R>
    static auto& Of(const R& r) { return r.closing->sxtal.UB[std::size_t(r.item)][K]; }
};
// Global parameter k (plus the row's item) of the pattern, and its code.
template <int K>
struct Slot_Value {
    // The item is added to the slot, so a fixed parameter needs item 0. For lists it moves along
    // the slots: Bck_0 with item 4 is the value of the fifth background point. A leftover item
    // would silently reach a neighbouring parameter.
    static constexpr Kvc_Holder holder = Kvc_Holder::Pattern_Slot;
    template <class R>
    static auto& Of(const R& r) { return r.globals->value[Pattern_Globals::Index(K + r.item, r.n)]; }
};
template <int K>
struct Slot_Code {
    // The same index as for the value, in the parallel array of codes; the two must keep the same
    // sum of K and item, or a code would belong to another parameter.
    static constexpr Kvc_Holder holder = Kvc_Holder::Pattern_Slot;
    template <class R>
    static auto& Of(const R& r) { return r.globals->code[Pattern_Globals::Index(K + r.item, r.n)]; }
};
// Profile parameter k of the phase in the pattern, and its code.
template <int K>
struct Phase_Slot_Value {
    // Indexed by phase, slot and pattern. The item is not added here; the TLS lines, which do step
    // through slots, have their own accessors further down.
    static constexpr Kvc_Holder holder = Kvc_Holder::Phase_Slot;
    template <class R>
    static auto& Of(const R& r) { return r.profile->value[Phase_Params::Index(r.p, K, r.n)]; }
};
template <int K>
struct Phase_Slot_Code {
    static constexpr Kvc_Holder holder = Kvc_Holder::Phase_Slot;
    template <class R>
    static auto& Of(const R& r) { return r.profile->code[Phase_Params::Index(r.p, K, r.n)]; }
};
// A value held as its magnitude, its sign apart: written as their product.
template <class A, int (*Sign)(const Kvc_Held&)>
struct Signed : A {
    // Of is inherited and still finds the stored magnitude, so the place given to a reader carries
    // no sign; only the written value does. A Ratio stored as 0.5 with Ratio_Sign 1 is written as
    // -0.5.
    static double Held(const Kvc_Held& r) { return A::Of(r) * Sign(r); }
};

// A value the writer gives as 0 where its line's model does not hold it
// (the strains of a model whose own lines hold them); it is read wherever
// its line is.
template <class A, bool (*Held_There)(const Kvc_Held&)>
struct Zero_Unless : A {
    // The test changes the written number alone. The place found through the inherited Of stays
    // the real slot, so a number read from the line is stored whatever the model is.
    static double Held(const Kvc_Held& r) { return Held_There(r) ? double(A::Of(r)) : 0.0; }
};

// The bare type of the value, without reference or const, found without running the accessor.
// Field uses it to choose between integer, real and text.
template <class A>
using Value_Of = std::remove_cvref_t<decltype(A::Of(std::declval<const Kvc_Records&>()))>;

// One of the two pointers is set, the first for an int and the second for a float, and that tells
// the caller how to store the number. The bound is not known here; Kvc_Place adds it.
template <class A>
Kvc_Value_Place Place_At(const Kvc_Records& r) {
    auto& v = A::Of(r);
    if constexpr (std::is_same_v<Value_Of<A>, int>) return {&v, nullptr};
    else return {nullptr, &v};
}
// Text and flag rows use this so that their place function exists as well: Kvc_Place calls it
// without a test and then returns two null pointers.
Kvc_Value_Place No_Number(const Kvc_Records&) { return {}; }
template <class A>
std::string* Word_Place_At(const Kvc_Records& r) {
    return &A::Of(r);
}
template <class A>
double Held_At(const Kvc_Held& r) {
    // An accessor that defines Held has a written value different from the stored one, as Signed,
    // Zero_Unless, Nsym_Written and Cell_Value do; the others give the stored number, widened to
    // double. Adding a Held to an accessor is therefore enough to change what is written without
    // touching what is read.
    if constexpr (requires { A::Held(r); }) return A::Held(r);
    else return A::Of(r);
}
template <class A>
const std::string& Word_At(const Kvc_Held& r) {
    // Returns a reference, so the accessor must return one to a string that outlives the call.
    // Tls_Label keeps a static empty string for that reason.
    return A::Of(r);
}

// Builds a row from its accessor: the type of the stored value decides the field's type, and the
// accessor supplies the holder. Everything is settled at compile time, so a row cannot disagree
// with the type of the member it names.
template <class A>
constexpr Kvc_Field Field(std::string_view name, int width, int decimals, std::string_view meaning) {
    using V = Value_Of<A>;
    // Other types stop the compilation here. A bool in particular must go through Flag_Field,
    // since it has neither a number's place nor a string's.
    static_assert(std::is_same_v<V, int> || std::is_same_v<V, float> || std::is_same_v<V, std::string>);
    constexpr bool text = std::is_same_v<V, std::string>;
    Kvc_Field f{.name = name,
                .type = text ? Kvc_Type::Text : std::is_same_v<V, int> ? Kvc_Type::Integer : Kvc_Type::Real,
                .holder = A::holder,
                .width = width,
                .decimals = decimals,
                .meaning = meaning};
    // A text row gets the word functions and a place without a number; a numeric row gets the
    // place and the written value and no word function. Kvc_Word_Place relies on that and tests
    // word_place before calling it.
    if constexpr (text) f.place = &No_Number, f.word_place = &Word_Place_At<A>, f.held_word = &Word_At<A>;
    else f.place = &Place_At<A>, f.held = &Held_At<A>;
    return f;
}
// A value held as a bool, written as 0 or 1 in an I<width> field.
template <class A>
bool* Flag_Place_At(const Kvc_Records& r) {
    return &A::Of(r);
}
template <class A>
double Flag_Held_At(const Kvc_Held& r) {
    return A::Of(r) ? 1.0 : 0.0;
}
template <class A>
constexpr Kvc_Field Flag_Field(std::string_view name, int width, std::string_view meaning) {
    static_assert(std::is_same_v<Value_Of<A>, bool>);
    Kvc_Field f{.name = name, .type = Kvc_Type::Flag, .holder = A::holder, .width = width, .decimals = 0, .meaning = meaning};
    // The bool has its own place function, as it can be pointed to neither as an int nor as a
    // float. A reader that took only the numeric place of such a row would find both pointers
    // null. For writing, the flag becomes 1.0 or 0.0.
    f.place = &No_Number, f.flag_place = &Flag_Place_At<A>, f.held = &Flag_Held_At<A>;
    return f;
}

// The code of global parameter k beside a value.
template <int K>
constexpr Kvc_Field Coded(Kvc_Field f, int width, int decimals) {
    // Adds the code of slot K to a row whose value may come from somewhere else: the bank's value
    // is a member of the pattern, its code that of the slot TOF_2Theta. The row is passed by
    // value, so the helpers can be nested and each returns a changed copy.
    f.code_place = &Place_At<Slot_Code<K>>;
    f.code_held = &Held_At<Slot_Code<K>>;
    f.code_width = width, f.code_decimals = decimals;
    return f;
}
// A global parameter with its code.
template <int K>
constexpr Kvc_Field Parameter(std::string_view name, int width, int decimals, int code_width, int code_decimals,
                              std::string_view meaning) {
    // The usual case, with value and code from the same slot K. The two widths are given apart
    // because the columns of the code are often narrower, as 9 and 7 for Zero.
    return Coded<K>(Field<Slot_Value<K>>(name, width, decimals, meaning), code_width, code_decimals);
}

constexpr Kvc_Field Multi_Only(Kvc_Field f) {
    f.multi_only = true;
    return f;
}
// The bound takes no part in finding the value. It stays in the row until Kvc_Place copies it into
// the place it returns, so a caller that runs f.place itself gets no bound from the row.
constexpr Kvc_Field Bounded(Kvc_Field f, Kvc_Bound bound) {
    f.bound = bound;
    return f;
}
// Sets both counts at once, so wrapping a row twice keeps the outer pair alone.
constexpr Kvc_Field Blanks(Kvc_Field f, int before, int after) {
    f.blanks_before = before, f.blanks_after = after;
    return f;
}
constexpr Kvc_Field G_Form(Kvc_Field f) {
    f.g_form = true;
    return f;
}
// The test gets the layout of the line beside the records, because the same row can be written in
// one layout and left out in another, as in Range_Energy_Rows. It must be a plain function: the
// row holds a bare pointer to it.
constexpr Kvc_Field Written_When(Kvc_Field f, bool (*when)(const Kvc_Held&, Kvc_Line)) {
    f.written = when;
    return f;
}

// The rows of the integer flags, an I4 each.
template <auto M>
constexpr Kvc_Field Flag(std::string_view name, std::string_view meaning) {
    return Field<Member<M>>(name, 4, 0, meaning);
}

// The three signs are stored in different ways. Nba_Sign is itself the factor; Ratio_Sign is a
// mark whose value 1 means that the ratio is written negative; and muR has no mark at all, its
// sign following from Iabscor being 4. A muR of 0.8 with Iabscor 4 is thus written as -0.8.
int Nba_Sign(const Kvc_Held& r) { return r.pattern->Nba_Sign; }
int Ratio_Sign(const Kvc_Held& r) { return r.pattern->Ratio_Sign == 1 ? -1 : 1; }
int muR_Sign(const Kvc_Held& r) { return r.pattern->Iabscor == 4 ? -1 : 1; }

// ---- the job's blocks --------------------------------------------------------------

constexpr Kvc_Field Job_Line_Rows[] = {
    Flag<&Pattern_Entry::Job>("Job", "the radiation and the data: 0 X-ray powder, 1 or -1 neutron powder, 2 and 3 or -3 a "
                                     "pattern calculated with X-rays or neutrons, 4 or -4 electrons"),
    Flag<&Pattern_Entry::Npr>("Npr", "the peak shape (the profile codes below)"),
    Flag<&Run_Scalars::Nph>("Nph", "the number of phases"),
    Field<Signed<Member<&Pattern_Entry::Nba>, &Nba_Sign>>(
        "Nba", 4, 0,
        "the background: 2 or more points interpolated, -6 or less points of a spline, 0, 1, -1, -3, -4, -5 analytical "
        "forms, -2 a Fourier-filtered background"),
    Flag<&Pattern_Entry::Nex>("Nex", "the number of excluded regions"),
    Flag<&Pattern_Entry::Nsc>("Nsc", "the number of user scattering factors (below 0: as tables)"),
    Flag<&Pattern_Entry::Nor>("Nor", "the preferred-orientation model, 0 to 3"),
    Flag<&Run_Scalars::Dum>("Dum", "2: the run stops at a cycle whose Chi2 does not fall; 3: the analysis takes a margin "
                                   "of Wdt; not 0: a calculated pattern is also written with counting noise"),
    Flag<&Pattern_Entry::Iwg>("Iwg", "the weights: 0 1/variance, 1 the variance of the calculated profile, 2 unit "
                                     "weights, 3 those of the WGHT line"),
    Flag<&Pattern_Entry::Ilo>("Ilo", "the geometry and its Lorentz-polarisation factor: 0 Bragg-Brentano, 1 a flat plate "
                                     "and a position-sensitive detector, 2 transmission, 3 synchrotron Debye-Scherrer, -1 "
                                     "none, -2 X-ray Debye-Scherrer"),
    Flag<&Run_Scalars::Ias>("Ias", "1: the reflections ordered again at every cycle (a profile-matching phase sets it)"),
    Flag<&Pattern_Entry::Res>("Res", "the kind of instrument resolution file (0: none)"),
    Flag<&Pattern_Entry::Ste>("Ste", "the points of the data taken together in the reading (0 to 1000)"),
    Flag<&Run_Scalars::Nre>("Nre", "the number of parameter limits"),
    Flag<&Run_Scalars::Cry>("Cry", "the run mode: 0 least squares on powder patterns, 1 integrated intensities, 2 Monte "
                                   "Carlo, 3 simulated annealing, 4 calculation"),
    Flag<&Pattern_Entry::Uni>("Uni", "the x axis: 0 2theta, 1 time of flight, 2 energy, 3 Q, 4 S, 10 single-crystal or "
                                     "Laue data"),
    Flag<&Pattern_Entry::Cor>("Cor", "1: intensity corrections read from the job's .cor file"),
    Flag<&Run_Scalars::Opt>("Opt", "1: the optimised calculation of the routine tasks where the job allows it"),
    Flag<&Run_Scalars::Aut>("Aut", "1: the refinement codes numbered by the program"),
    Multi_Only(Flag<&Pattern_Entry::Anm>("Anm", "1 or 2: the anomalous-dispersion difference patterns, measured or "
                                                "simulated")),
    Multi_Only(Flag<&Pattern_Entry::Int>("Int", "not 0: the pattern holds integrated intensities")),
};

// The order of the rows is the order of the fields on the line, so a row cannot be moved without
// changing the file's format. Members of the run and of the pattern alternate: with several
// patterns the run's rows give the same place for each n, the pattern's rows a separate one.
constexpr Kvc_Field Output_Flag_Rows[] = {
    Flag<&Pattern_Entry::Ipr>("Ipr", "the observed and calculated profile in the listing; -1 or -2: the profile-points "
                                     "file (.spr)"),
    Flag<&Pattern_Entry::Ppl>("Ppl", "1 a printed plot, 2 the background file, 3 with the difference"),
    Flag<&Pattern_Entry::Ioc>("Ioc", "the integrated intensities in the listing"),
    Flag<&Run_Scalars::Mat>("Mat", "the correlation matrix in the listing"),
    Flag<&Run_Scalars::Kvc>("Kvc", "0 the control file not written, 1 written over it, 2 written to job.new"),
    Flag<&Pattern_Entry::Ls1>("Ls1", "the reflection list in the listing"),
    Flag<&Pattern_Entry::Ls2>("Ls2", "1 the corrected data in the listing; 4 or -4 the pattern plotted at each cycle"),
    Flag<&Pattern_Entry::Ls3>("Ls3", "the merged reflection list in the listing"),
    Flag<&Run_Scalars::NLI>("NLI", "the number of linear restraints"),
    Flag<&Pattern_Entry::Prf>("Prf", "the profile file for the plotters (3: the layout they read)"),
    Flag<&Pattern_Entry::Ins>("Ins", "the format of the data file"),
    Flag<&Run_Scalars::Rpa>("Rpa", "the files of the refined parameters (below 0: CIF files)"),
    Flag<&Run_Scalars::Sym>("Sym", "the symmetry operators in the listing"),
    Flag<&Pattern_Entry::Hkl>("Hkl", "the reflection files"),
    Flag<&Pattern_Entry::Fou>("Fou", "the Fourier files and the input of other programs"),
    Flag<&Run_Scalars::Sho>("Sho", "1: only the last cycle in the listing"),
    Flag<&Pattern_Entry::Ana>("Ana", "1: the analysis of the refinement at the end"),
};

// The cycle line: the count in I3 and the five reals in F5.2, a blank
// after each.
template <auto M>
constexpr Kvc_Field Cycle_Real(std::string_view name, std::string_view meaning) {
    // Five columns with two decimals and the blank after them make six columns for each real.
    return Blanks(Field<Member<M>>(name, 5, 2, meaning), 0, 1);
}
constexpr Kvc_Field Cycle_Count(Kvc_Field f) {
    f.tight = true;
    return Blanks(f, 0, 1);
}
// The count takes 3 columns and a blank, then each of the five reals takes 5 and a blank: 4 + 5 *
// 6 = 34 columns with the last blank. The block has no head text, so Kvc_Head builds one from
// these names and widths.
constexpr Kvc_Field Cycle_Line_Rows[] = {
    Cycle_Count(Field<Member<&Run_Scalars::NCY>>("NCY", 3, 0, "the number of cycles")),
    Cycle_Real<&Run_Scalars::Eps>("Eps", "the convergence limit: every shift below Eps times its deviation"),
    Cycle_Real<&Run_Scalars::R_at>("R_at", "the relaxation factor of the shifts of the atoms"),
    Cycle_Real<&Run_Scalars::R_an>("R_an", "the relaxation factor of the shifts of the anisotropic parameters"),
    Cycle_Real<&Run_Scalars::R_pr>("R_pr", "the relaxation factor of the shifts of the profile parameters"),
    Cycle_Real<&Run_Scalars::R_gl>("R_gl", "the relaxation factor of the shifts of the global parameters"),
};

// ---- the pattern's blocks ----------------------------------------------------------

constexpr std::string_view Bkpos_Meaning = "the origin of the background polynomial";
constexpr std::string_view Wdt_Meaning = "the range of a peak, in its full widths at half maximum";

// Two fields carry a second fact in their sign. Editing Iabscor therefore also changes how muR is
// written, and Ratio_Sign how Ratio is. The second muR has a sign of neither kind and is written
// as it is stored.
constexpr Kvc_Field Wavelength_Rows[] = {
    Field<Member<&Pattern_Entry::Lambda1>>("Lambda1", 9, 6, "the first wavelength (Angstrom)"),
    Field<Member<&Pattern_Entry::Lambda2>>("Lambda2", 9, 6, "the second wavelength"),
    Field<Signed<Member<&Pattern_Entry::Ratio>, &Ratio_Sign>>(
        "Ratio", 9, 5, "the intensity of the second wavelength over the first (below 0: it has its own U, V, W)"),
    Field<Member<&Pattern_Entry::Bkpos>>("Bkpos", 9, 3, Bkpos_Meaning),
    Field<Member<&Pattern_Entry::Wdt>>("Wdt", 8, 4, Wdt_Meaning),
    Field<Member<&Pattern_Entry::Cthm>>("Cthm", 8, 4, "the monochromator's term of the polarisation factor"),
    Field<Signed<Member<&Pattern_Entry::muR>, &muR_Sign>>(
        "muR", 8, 4, "the absorption of the sample, muR (below 0: the correction of kind 4, Iabscor)"),
    // Any size: the asymmetry is corrected below that angle, at every angle above 180.
    Blanks(Bounded(Field<Member<&Pattern_Entry::AsyLim>>("AsyLim", 8, 2, "the angle below which the asymmetry is "
                                                                         "corrected"),
                   Kvc_Bound::Any),
           0, 1),
    Field<Member<&Pattern_Entry::Rpolarz>>("Rpolarz", 9, 4, "the polarisation of the beam"),
    Field<Member<&Pattern_Entry::muR2>>("2nd-muR", 8, 4, "a second muR (none with a ratio below 1: muR)"),
};

// The kind of absorption correction stands openly here as an integer, whereas the wavelength line
// can tell kind 4 only, through the sign of muR. Bkpos and Wdt are the same members as on that
// line, in other columns.
constexpr Kvc_Field Tof_Rows[] = {
    Field<Member<&Pattern_Entry::Bkpos>>("Bkpos", 12, 3, Bkpos_Meaning),
    Field<Member<&Pattern_Entry::Wdt>>("Wdt", 8, 2, Wdt_Meaning),
    Field<Member<&Pattern_Entry::Iabscor>>("Iabscor", 6, 0, "the kind of absorption correction"),
};

// The range: the reader takes all five values of any pattern, a field the
// writer leaves out reading as nothing.
constexpr std::string_view Thmin_Meaning = "the first point of the pattern", Step_Meaning = "the step between points",
                           Thmax_Meaning = "the last point";
constexpr std::string_view PSD_Meaning = "the incidence angle of a flat plate with a position-sensitive detector";
constexpr std::string_view Sent0_Meaning =
    "the angle below which the counts are scaled by sin(theta)/sin(Sent0/2) (0: none)";
// Makes a field that is read but not written: the row must stay in the block so that a number
// found there still has a place.
bool Never(const Kvc_Held&, Kvc_Line) { return false; }
bool In_Multi_Layout(const Kvc_Held&, Kvc_Line line) { return line != Kvc_Line::Single; }
// The energy and time-of-flight ranges take rows from this table by index, 3 and 4 being PSD and
// Sent0. A row inserted before them would quietly change the other two lines.
constexpr Kvc_Field Range_Angle_Rows[] = {
    Field<Member<&Pattern_Entry::Thmin>>("Thmin", 11, 4, Thmin_Meaning),
    Field<Member<&Pattern_Entry::Step>>("Step", 11, 6, Step_Meaning),
    Field<Member<&Pattern_Entry::Thmax>>("Thmax", 11, 4, Thmax_Meaning),
    Field<Member<&Pattern_Entry::PSD>>("PSD", 8, 3, PSD_Meaning),
    Field<Member<&Pattern_Entry::Sent0>>("Sent0", 8, 3, Sent0_Meaning),
};
// In the single-pattern layout only the first three fields are written; in the other layouts PSD
// and Sent0 follow them. The reading positions are the same five either way.
constexpr Kvc_Field Range_Energy_Rows[] = {
    Range_Angle_Rows[0],
    Range_Angle_Rows[1],
    Range_Angle_Rows[2],
    Written_When(Range_Angle_Rows[3], &In_Multi_Layout),
    Written_When(Range_Angle_Rows[4], &In_Multi_Layout),
};
// The first three fields need wider columns here, so they are defined anew instead of being taken
// from the angle's rows; the last two have their columns left out of the written line in any
// layout.
constexpr Kvc_Field Range_Tof_Rows[] = {
    Field<Member<&Pattern_Entry::Thmin>>("Thmin", 12, 4, Thmin_Meaning),
    Field<Member<&Pattern_Entry::Step>>("Step", 12, 4, Step_Meaning),
    Field<Member<&Pattern_Entry::Thmax>>("Thmax", 12, 4, Thmax_Meaning),
    Written_When(Range_Angle_Rows[3], &Never),
    Written_When(Range_Angle_Rows[4], &Never),
};

// The code of a point is written for an interpolated background (a
// spline's points carry none).
bool Interpolated(const Kvc_Held& r, Kvc_Line) { return r.pattern->Nba * r.pattern->Nba_Sign >= 2; }
// One item serves the three fields: it picks the entry of Bkg_Pos and is added to Bck_0, which
// keeps a point's position, value and code together. The code is written when Nba times its sign
// is at least 2: 12 points with sign 1 give 12 and have codes, while 8 points with sign -1 give -8
// and have none.
constexpr Kvc_Field Background_Point_Rows[] = {
    Blanks(Field<Element<&Pattern_Entry::Bkg_Pos>>("Position", 14, 4, "the position of a background point"), 1, 0),
    Blanks(Bounded(Field<Slot_Value<Global_Slot::Bck_0>>("Background", 14, 4, "the background there"), Kvc_Bound::Counts),
           1, 0),
    Written_When(Field<Slot_Code<Global_Slot::Bck_0>>("Code", 14, 2, "its refinement code (interpolated points only)"),
                 &Interpolated),
};
// Both limits are taken with the same item, so the start and the end of a region stay a pair. The
// line is repeated for each region.
constexpr Kvc_Field Excluded_Region_Rows[] = {
    Field<Element<&Pattern_Entry::Exc_Low>>("LowT", 12, 2, "the start of an excluded region"),
    Field<Element<&Pattern_Entry::Exc_High>>("HighT", 12, 2, "its end"),
};

constexpr std::string_view MORE_Meaning =
    "1 the microabsorption line follows, 2 the added background profiles, 3 both";
constexpr std::string_view Zero_Meaning = "the zero shift of the x axis";
// MORE must remain the fifth row, because the time-of-flight and energy lines below take it as
// Zero_Angle_Rows[4]. The code of Lambda is 8 columns wide with two decimals, the other codes 7
// with one.
constexpr Kvc_Field Zero_Angle_Rows[] = {
    Parameter<Global_Slot::Zero>("Zero", 9, 5, 7, 1, Zero_Meaning),
    Parameter<Global_Slot::SyCos>("SyCos", 9, 5, 7, 1, "the displacement of the sample, the term in cos(theta)"),
    Parameter<Global_Slot::SySin>("SySin", 9, 5, 7, 1, "the transparency of the sample, the term in sin(2theta)"),
    Parameter<Global_Slot::Lambda>("Lambda", 9, 6, 8, 2, "the wavelength refined"),
    Field<Member<&Pattern_Entry::MORE>>("MORE", 4, 0, MORE_Meaning),
};
// The bank is written as its 2theta, with the code of the global parameter
// that holds it as 2 sin(theta).
constexpr Kvc_Field Bank_Row = Coded<Global_Slot::TOF_2Theta>(
    Field<Member<&Pattern_Entry::Bank_2Theta>>("2ThetaBank", 10, 3, "the 2theta of the detector bank (at most 2: 2 "
                                                                    "sin(theta))"),
    8, 2);
// Each value has its code beside it on the same line, in 10 and 8 columns. The first three take
// both from the global slots, whereas the bank takes its value from the pattern entry.
constexpr Kvc_Field Zero_Tof_Rows[] = {
    Parameter<Global_Slot::Zero>("Zero", 10, 3, 8, 2, Zero_Meaning),
    Parameter<Global_Slot::Dtt1>("Dtt1", 10, 3, 8, 2, "the term of the time of flight in d"),
    Parameter<Global_Slot::Dtt2>("Dtt2", 10, 3, 8, 2, "the term in d squared"),
    Bank_Row,
    Zero_Angle_Rows[4],
};
// StE1 and StE2 are kept in the slots Dtt1 and Dtt2, so an energy pattern and a time-of-flight
// pattern use the same storage for different quantities. A search by name has to use the label of
// the right block: Dtt1 is not found in this one.
constexpr Kvc_Field Zero_Energy_Rows[] = {
    Parameter<Global_Slot::Zero>("Zero", 10, 5, 8, 2, Zero_Meaning),
    Parameter<Global_Slot::Dtt1>("StE1", 10, 5, 8, 2, "the term of the energy in 1/d"),
    Parameter<Global_Slot::Dtt2>("StE2", 10, 5, 8, 2, "the term in 1/d squared"),
    Bank_Row,
    Zero_Angle_Rows[4],
};

// Value and code both have 14 columns because the block sets codes_below: the codes go on a second
// line, each right under its value. A width changed on one side alone would break that alignment.
constexpr Kvc_Field Crossover_Rows[] = {
    Parameter<Global_Slot::Ztherm>("Zerot", 14, 4, 14, 2, "the zero of the thermal neutrons"),
    Parameter<Global_Slot::Dtt1t>("Dtt1t", 14, 4, 14, 2, "their term in d"),
    Parameter<Global_Slot::Dtt2t>("Dtt2t", 14, 4, 14, 2, "their term in d squared"),
    Parameter<Global_Slot::Xcross>("x-cross", 14, 4, 14, 2, "the place of the cross-over from epithermal to thermal"),
    Parameter<Global_Slot::Wcross>("Width", 14, 4, 14, 2, "its width"),
};
// This block does not set codes_below, so each code stands beside its value on the one line, as
// the pairs of names in its head show.
constexpr Kvc_Field Microabsorption_Rows[] = {
    Parameter<Global_Slot::P0_Mabs>("P0", 8, 4, 8, 2, "the microabsorption coefficient P0"),
    Parameter<Global_Slot::Cp_Mabs>("Cp", 8, 4, 8, 2, "the microabsorption coefficient Cp"),
    Parameter<Global_Slot::Tau_Mabs>("Tau", 8, 4, 8, 2, "the microabsorption coefficient Tau"),
};
constexpr Kvc_Field Fourier_Window_Rows[] = {
    Field<Member<&Pattern_Entry::Fourier_Window>>("Window", 10, 2, "the window of the Fourier filtering"),
};
// Six coefficients of a group (the group's first after Bck_0 is the
// records' item), the values on the scale of the counts.
template <int K>
constexpr Kvc_Field Coefficient(std::string_view name, int width, int decimals, int code_decimals) {
    // Slot and item add up: Coefficient<2> with item 6 reaches Bck_0 + 8, the third coefficient of
    // the second group of six. The code takes the width of the value because the codes form a line
    // of their own below.
    return Bounded(Parameter<Global_Slot::Bck_0 + K>(name, width, decimals, width, code_decimals,
                                                       "a background coefficient, of its group"),
                   Kvc_Bound::Counts);
}
constexpr Kvc_Field Background_Group_Rows[] = {
    Coefficient<0>("Bck_0", 12, 3, 2), Coefficient<1>("Bck_1", 12, 3, 2), Coefficient<2>("Bck_2", 12, 3, 2),
    Coefficient<3>("Bck_3", 12, 3, 2), Coefficient<4>("Bck_4", 12, 3, 2), Coefficient<5>("Bck_5", 12, 3, 2),
};
// Four coefficients in 14 columns instead of six in 12, so one line covers four slots. Their codes
// are written with five decimals, where those of the ordinary groups have two.
constexpr Kvc_Field Background_Transform_Rows[] = {
    Coefficient<0>("Bck_0", 14, 5, 5), Coefficient<1>("Bck_1", 14, 5, 5),
    Coefficient<2>("Bck_2", 14, 5, 5), Coefficient<3>("Bck_3", 14, 5, 5),
};

// ---- a phase's blocks -------------------------------------------------------------

// The propagation vectors, written as given: a count given negative (its
// vectors and their opposites held) is written as that of the vectors
// given, negative.
struct Nvk_Given : Member<&Phase_Entry::Nvk> {
    // With the sign mark "Y" the held count includes the opposites, so a held 6 is written as -3;
    // without it 6 is written as 6. The place used for reading is Nvk itself, so after a reading
    // the count has to be brought to the held form before it is written.
    static double Held(const Kvc_Held& r) { return r.phase->Nvk_Sign == "Y" ? -(r.phase->Nvk / 2) : r.phase->Nvk; }
};

// Rows that stand on more than one phase line are defined once and shared, so their columns and
// storage agree between the single-pattern and the multi-pattern layout. A change made here
// reaches each block that lists the row.
constexpr Kvc_Field Nat_Row = Flag<&Phase_Entry::Nat>("Nat", "the number of atoms");
constexpr Kvc_Field Dis_Row = Flag<&Phase_Entry::Dis>("Dis", "the number of distance constraints");
constexpr Kvc_Field Ang_Row = Flag<&Phase_Entry::Ang>("Ang", "the number of angle constraints");
constexpr Kvc_Field Jbt_Row = Flag<&Stfac_Codes::Jbt>(
    "Jbt", "the structure type: 0 crystal, 1 or -1 magnetic, 2 or 3 profile matching with a fixed or a refined scale, 4 "
           "rigid bodies, 5 a conical spiral, 6 or -6 structural (and magnetic) modes, 10 crystal and magnetic, 15 "
           "modulated");
// Stored for each phase in each pattern. For that reason the multi-pattern layout moves Irf and
// the phase's Npr from the phase line to the line of the phase in a pattern.
constexpr Kvc_Field Irf_Row = Flag<&Phase_Pattern_Entry::Irf>(
    "Irf", "how the reflections are had: 0 generated, 2 intensities given for profile matching, 3 a list with partial "
           "structure factors, 4 integrated intensities observed");
constexpr Kvc_Field Isy_Row = Flag<&Stfac_Codes::Isy>("Isy", "0: the space group by its symbol; otherwise a line of counts "
                                                            "and the operators follow the symbol line");
constexpr Kvc_Field Str_Row = Flag<&Phase_Entry::Str>("Str", "the model of size and strain, which selects their lines");
constexpr Kvc_Field Furth_Row = Flag<&Phase_Entry::Furth>("Furth", "the number of further parameters (TLS, mode amplitudes)");
constexpr std::string_view ATZ_Meaning = "the cell mass the weight fractions use (0: from the atoms)";
constexpr Kvc_Field Nvk_Row = Field<Nvk_Given>("Nvk", 4, 0, "the number of propagation vectors (below 0: with their "
                                                             "opposites)");
constexpr Kvc_Field Phase_Npr_Row = Flag<&Phase_Pattern_Entry::Npr>("Npr", "the peak shape of the phase (0: the "
                                                                          "pattern's)");
constexpr Kvc_Field More_Row = Flag<&Phase_Entry::More>("More", "1: the line of Jvi follows");
constexpr Kvc_Field Jvi_Row = Flag<&Phase_Entry::Jvi>("Jvi", "further files of the phase: 1 Schakal, 2 STRUPLO, 11 or 12 clusters of overlapped reflections");
constexpr Kvc_Field Jdi_Row = Flag<&Phase_Entry::Jdi>("Jdi", "3 or 4: the distance lines follow; 2 or -2: a cell "
                                                            "transformation after the atoms");
constexpr Kvc_Field Hel_Row = Flag<&Stfac_Codes::Hel>("Hel", "1 Fourier coefficients with u.v = 0, 2 the multi-helical description of the moments");
constexpr Kvc_Field Sol_Row = Flag<&Phase_Entry::Sol>("Sol", "1: the phase's peak-shift line");
constexpr Kvc_Field Mom_Row = Flag<&Phase_Entry::Mom>("Mom", "the number of moment constraints");
constexpr Kvc_Field Ter_Row = Flag<&Phase_Entry::Ter>("Ter", "a switch of the phase, kept and written back");
template <auto M>
constexpr Kvc_Field Wide(std::string_view name, int width, std::string_view meaning) {
    return Field<Member<M>>(name, width, 0, meaning);
}
constexpr Kvc_Field N_Domains_Row = Wide<&Phase_Entry::N_Domains>("N_Domains", 7, "the number of domain fractions");
constexpr std::string_view Brind_Meaning = "the Brindley coefficient of the phase in the pattern";
constexpr std::string_view RMu_Meaning = "a term of its absorption";
// The single-pattern line mixes values of the phase with values of the phase in the pattern, which
// works because there is one pattern to refer to. The directions have only 4 columns and one
// decimal here.
constexpr Kvc_Field Phase_Line_Rows[] = {
    Nat_Row, Dis_Row, Ang_Row,
    Field<Entry<&Phase_Pattern_Entry::Pr, 0>>("Pr1", 4, 1, "the preferred-orientation direction"),
    Field<Entry<&Phase_Pattern_Entry::Pr, 1>>("Pr2", 4, 1, "its second component"),
    Field<Entry<&Phase_Pattern_Entry::Pr, 2>>("Pr3", 4, 1, "its third"),
    Jbt_Row, Irf_Row, Isy_Row, Str_Row, Furth_Row,
    Field<Member<&Phase_Entry::ATZ>>("ATZ", 15, 3, ATZ_Meaning),
    Nvk_Row, Phase_Npr_Row, More_Row,
};
// Rows 10 to 12, that is Jtyp, Nsp_Ref and Ph_Shift, are taken by index into Phase_Pattern_Rows.
// Adding or removing a row above them means changing those indices too.
constexpr Kvc_Field Phase_More_Rows[] = {
    Jvi_Row, Jdi_Row, Hel_Row, Sol_Row, Mom_Row, Ter_Row,
    Field<Member<&Phase_Pattern_Entry::Brind>>("Brind", 8, 4, Brind_Meaning),
    Field<Member<&Phase_Pattern_Entry::RMua>>("RMua", 8, 4, RMu_Meaning),
    Field<Member<&Phase_Pattern_Entry::RMub>>("RMub", 8, 4, RMu_Meaning),
    Field<Member<&Phase_Pattern_Entry::RMuc>>("RMuc", 8, 4, RMu_Meaning),
    // Read and written, and set again from the pattern's Job by the reader.
    Wide<&Phase_Pattern_Entry::Jtyp>("Jtyp", 5, "the radiation of the pattern, as its Job"),
    Wide<&Phase_Pattern_Entry::Nsp_Ref>("Nsp_Ref", 7, "the number of special reflections"),
    Wide<&Phase_Pattern_Entry::Ph_Shift>("Ph_Shift", 7, "not 0: the zero and displacement line of the phase"),
    N_Domains_Row,
};
// Holds only what belongs to the phase as a whole; what depends on the pattern follows on separate
// lines, described by Phase_Pattern_Rows and Phase_Direction_Rows. ATZ has one more column and one
// more decimal than in the single-pattern layout.
constexpr Kvc_Field Phase_Line_Multi_Rows[] = {
    Nat_Row, Dis_Row, Ang_Row, Jbt_Row, Isy_Row, Str_Row, Furth_Row,
    Field<Member<&Phase_Entry::ATZ>>("ATZ", 16, 4, ATZ_Meaning),
    Nvk_Row, More_Row,
};
constexpr Kvc_Field Phase_More_Multi_Rows[] = {Jvi_Row, Jdi_Row, Hel_Row, Sol_Row, Mom_Row, Ter_Row, N_Domains_Row};
constexpr Kvc_Field Phase_Pattern_Rows[] = {
    Irf_Row, Phase_Npr_Row, Phase_More_Rows[10], Phase_More_Rows[11], Phase_More_Rows[12],
};
template <auto M, int I>
constexpr Kvc_Field Direction(std::string_view name, std::string_view meaning) {
    // Seven columns and three decimals, against four and one on the single-pattern phase line: a
    // component of 0.577 is written as 0.577 here and as 0.6 there.
    return Field<Entry<M, I>>(name, 7, 3, meaning);
}
constexpr Kvc_Field Phase_Direction_Rows[] = {
    Direction<&Phase_Pattern_Entry::Pr, 0>("Pr1", "the preferred-orientation direction"),
    Direction<&Phase_Pattern_Entry::Pr, 1>("Pr2", "its second component"),
    Direction<&Phase_Pattern_Entry::Pr, 2>("Pr3", "its third"),
    Field<Member<&Phase_Pattern_Entry::Brind>>("Brind", 7, 3, Brind_Meaning),
    Field<Member<&Phase_Pattern_Entry::RMua>>("RMua", 7, 3, RMu_Meaning),
    Field<Member<&Phase_Pattern_Entry::RMub>>("RMub", 7, 3, RMu_Meaning),
    Field<Member<&Phase_Pattern_Entry::RMuc>>("RMuc", 7, 3, RMu_Meaning),
};

// The count over the operator lines: the number of the stored lines when
// they are operators alone (given as text, without magnetic or displacement
// matrices), which the reader may have reduced to one per coset or
// completed from generators; else Nsym.
struct Nsym_Written : Member<&Phase_Entry::Nsym> {
    // Picked up by Held_At when the count is written; reading still fills Nsym. With four stored
    // lines and an Nsym of 8 the written count is 4, so that it matches the lines that follow it.
    // If either matrix count is not 0, or no line is stored, Nsym itself is written.
    static double Held(const Kvc_Held& r) {
        const Phase_Entry& ph = *r.phase;
        const int isy = r.codes->Isy;
        const bool operators_alone = isy != 0 && isy != 1 && isy != 2 && ph.MagMat == 0 && ph.DepMat == 0;
        return operators_alone && !ph.Magnetic_SG_Lines.empty() ? int(ph.Magnetic_SG_Lines.size()) : ph.Nsym;
    }
};
// Shubnikov operators (Isy 2) carry their time reversal themselves: no
// magnetic matrix is written, the reader sets one.
struct MagMat_Written : Member<&Phase_Entry::MagMat> {
    static double Held(const Kvc_Held& r) { return r.codes->Isy == 2 ? 0 : r.phase->MagMat; }
};
constexpr std::string_view Nsym_Meaning = "the number of operator lines that follow";
constexpr std::string_view Cen_Meaning = "1 acentric, 2 centric: the inversion at the origin added to the operators";
constexpr std::string_view Laue_Meaning = "the Laue class of the operators, by its number";
constexpr std::string_view MagMat_Meaning =
    "the number of magnetic matrices after each operator (with basis functions: of irreducible representations, "
    "negative for functions of real and imaginary parts)";
constexpr Kvc_Field Symmetry_Count_Rows[] = {
    Field<Nsym_Written>("Nsym", 4, 0, Nsym_Meaning),
    Flag<&Phase_Entry::Cen>("Cen", Cen_Meaning),
    Flag<&Phase_Entry::Laue>("Laue", Laue_Meaning),
    Field<MagMat_Written>("MagMat", 4, 0, MagMat_Meaning),
};
// A modulated phase (Jbt 15) counts its displacement matrices as well; the
// counts stand as they are held.
constexpr Kvc_Field Modulated_Count_Rows[] = {
    Flag<&Phase_Entry::Nsym>("Nsym", Nsym_Meaning),
    Flag<&Phase_Entry::Cen>("Cen", Cen_Meaning),
    Flag<&Phase_Entry::Laue>("Laue", Laue_Meaning),
    Flag<&Phase_Entry::DepMat>("DepMat", "the number of displacement matrices after each operator"),
    Flag<&Phase_Entry::MagMat>("MagMat", MagMat_Meaning),
};
// A magnetic phase of basis functions (Isy -2): the counts in wider fields,
// with the number of functions, whose real or imaginary indicators follow.
constexpr Kvc_Field Basis_Count_Rows[] = {
    Field<Nsym_Written>("Nsym", 6, 0, Nsym_Meaning),
    Wide<&Phase_Entry::Cen>("Cen", 6, Cen_Meaning),
    Wide<&Phase_Entry::Laue>("Laue", 6, Laue_Meaning),
    Wide<&Phase_Entry::MagMat>("MagMat", 6, MagMat_Meaning),
    Wide<&Phase_Entry::N_Bas>("N_Bas", 6, "the number of basis functions (at most 12)"),
};
// The blanks before the fields place the three numbers under the words of the head: they end in
// columns 8, 20 (8 + 4 + 8) and 40 (20 + 12 + 8).
constexpr Kvc_Field Bond_Valence_Rows[] = {
    Wide<&Phase_Entry::N_cations>("N_cations", 8, "the number of cation names on the line below (at most 16)"),
    Blanks(Wide<&Phase_Entry::N_anions>("N_anions", 8, "the number of anion names on the line after it"), 4, 0),
    Blanks(Field<Member<&Phase_Entry::BV_Tolerance>>("BV_Tolerance", 8, 2,
                                                     "the tolerance (%) of the bond lengths the valence sums take"),
           12, 0),
};

// The limits of a phase's distance calculation, and whether the bond
// valences are summed ("BVS"): the word is read as it stands and kept in
// upper case by the reader.
constexpr Kvc_Field Distance_Rows[] = {
    Field<Member<&Phase_Entry::Max_dst>>("Max_dst", 12, 4, "the longest distance listed (Angstrom)"),
    Field<Member<&Phase_Entry::Max_ang>>("Max_ang", 12, 4, "the distance limit of the angles listed (0: no angles)"),
    Blanks(Field<Member<&Phase_Entry::BV_Calc>>("BV_Calc", 3, 0, "BVS: the bond-valence sums, the counts and names follow"),
           8, 0),
};

// ---- the search of the closing block ----------------------------------------------

constexpr std::string_view Nsolu_Meaning = "the number of best configurations kept (at most 10)";
constexpr std::string_view Num_Ref_Meaning = "the number of reflections the cost is computed on (0: all)";
constexpr std::string_view Nscalef_Meaning = "not 0: the scale refined at each configuration";
template <auto M>
constexpr Kvc_Field Count8(std::string_view name, std::string_view meaning) {
    return Field<Member<M>>(name, 8, 0, meaning);
}
// The Monte Carlo search and the annealing share the record Search_Params, so these four members
// are also those of Anneal_Count_Rows.
constexpr Kvc_Field Monte_Carlo_Rows[] = {
    Count8<&Search_Params::Nconfg>("Nconfg", "the number of configurations drawn"),
    Count8<&Search_Params::Nsolu>("Nsolu", Nsolu_Meaning),
    Count8<&Search_Params::Num_Ref>("Num_Ref", Num_Ref_Meaning),
    Count8<&Search_Params::Nscalef>("Nscalef", Nscalef_Meaning),
};
// The acceptance is held as its magnitude, a negative one marked.
int Accept_Sign(const Kvc_Held& r) { return r.closing->search.Accept_Negative ? -1 : 1; }
// A seed of 0 stands for none given, so the field is left out and not written as 0. Only the first
// entry of the seed array is tested and written.
bool Seed_Given(const Kvc_Held& r, Kvc_Line) { return r.closing->search.Seed_Random[0] != 0; }
// The temperatures and the acceptance are reals, the rest integers. Accept is stored without its
// sign, which Accept_Negative holds apart, so code that compares the percentage need not strip it,
// while the file gets back the form it was given in.
constexpr Kvc_Field Anneal_Rows[] = {
    Field<Member<&Search_Params::T_ini>>("T_ini", 9, 5, "the starting temperature"),
    Field<Member<&Search_Params::Anneal>>("Anneal", 9, 4, "the factor of the temperature from one step to the next"),
    Field<Signed<Member<&Search_Params::Accept>, &Accept_Sign>>(
        "Accept", 9, 5, "the percentage of moves accepted at which the search stops (given "
                 "negative: so written back)"),
    Field<Member<&Search_Params::NumTemps>>("NumTemps", 9, 0, "the number of temperatures"),
    Field<Member<&Search_Params::NumThCyc>>("NumThCyc", 9, 0, "the thermalisation cycles of a temperature"),
    Field<Member<&Search_Params::InitConf>>("InitConf", 9, 0, "1: the search starts from the values of the file"),
    Written_When(Field<Entry<&Search_Params::Seed_Random, 0>>("Seed_Random", 13, 0,
                                                              "the seed of the random numbers (0: from the clock)"),
                 &Seed_Given),
};
// Nconfg is called NCyclM on this line: the label differs from that of the Monte Carlo line, the
// member is the same. Code that looks the field up by name must use the label of the block it asks
// for.
constexpr Kvc_Field Anneal_Count_Rows[] = {
    Count8<&Search_Params::Nconfg>("NCyclM", "the Monte Carlo cycles of a temperature"),
    Count8<&Search_Params::Nsolu>("Nsolu", Nsolu_Meaning),
    Count8<&Search_Params::Num_Ref>("Num_Ref", Num_Ref_Meaning),
    Count8<&Search_Params::Nscalef>("Nscalef", Nscalef_Meaning),
    Count8<&Search_Params::NAlgor>("NAlgor", "the algorithm: 0 and 1 Corana's adaptive steps from the whole "
                                             "interval or from the steps given, 2 fixed steps"),
};
constexpr Kvc_Field Swap_Rows[] = {
    Count8<&Search_Params::ISwap>("ISwap", "not 0: atoms are swapped, every ISwap configurations"),
    Count8<&Search_Params::Var_Real_Imag>("Var-Real/Imag", "the number of real/imaginary switches of the basis "
                                                           "functions (their line follows)"),
};

// The coefficients of the real/imaginary switches: the first Var-Real/Imag
// of them are written; the reader takes the whole line, those after the
// count reading as 0.
template <int K>
bool Switch_Given(const Kvc_Held& r, Kvc_Line) {
    // K counts from 0 while the labels count from 1: with Var_Real_Imag at 3 the rows K = 0, 1 and
    // 2 are written, which are Coeff1 to Coeff3. With 0 none is.
    return K < r.closing->search.Var_Real_Imag;
}
template <int K>
constexpr Kvc_Field Switch_Coeff() {
    constexpr std::string_view names[] = {"Coeff1", "Coeff2", "Coeff3",  "Coeff4",  "Coeff5",  "Coeff6",
                                          "Coeff7", "Coeff8", "Coeff9", "Coeff10", "Coeff11", "Coeff12"};
    // Ties the list of labels to the size of the coefficient array, so that names[K] cannot lack
    // an entry when the array grows.
    static_assert(std::size(names) == Max_Real_Imag_Coeff);
    return Written_When(Field<Entry<&Search_Params::Real_Imag_Coeff, K>>(
                            names[K], 8, 0, "a coefficient of a real/imaginary switch (as many as Var-Real/Imag)"),
                        &Switch_Given<K>);
}
// K is a template argument, so each coefficient has to be named one by one. The assertion after
// the table makes a longer coefficient array fail to compile until its rows are added.
constexpr Kvc_Field Real_Imag_Rows[] = {
    Switch_Coeff<0>(), Switch_Coeff<1>(), Switch_Coeff<2>(), Switch_Coeff<3>(),  Switch_Coeff<4>(),  Switch_Coeff<5>(),
    Switch_Coeff<6>(), Switch_Coeff<7>(), Switch_Coeff<8>(), Switch_Coeff<9>(), Switch_Coeff<10>(), Switch_Coeff<11>(),
};
static_assert(std::size(Real_Imag_Rows) == Max_Real_Imag_Coeff);

// UB_mat is held as a bool and so needs Flag_Field. It announces the matrix lines: a writer that
// gives 1 here must follow with the rows of UB_Rows.
constexpr Kvc_Field Sxtal_Rows[] = {
    Field<Member<&Sxtal_Calc_Params::Lambda>>("Lambda", 8, 4, "the wavelength of the single-crystal calculation"),
    Count8<&Sxtal_Calc_Params::itypd>("itypd", "the kind of data of the single-crystal calculation"),
    Count8<&Sxtal_Calc_Params::ipow>("ipow", "the power of the structure factors given"),
    Field<Member<&Sxtal_Calc_Params::Polarp>>("Polarp", 10, 5, "the polarisation of the beam, plus"),
    Field<Member<&Sxtal_Calc_Params::Polarm>>("Polarm", 10, 5, "the polarisation of the beam, minus"),
    Flag_Field<Member<&Sxtal_Calc_Params::UB_Given>>("UB_mat", 5, "1: the UB matrix follows, a row a line"),
};
// Three numbers a line; the line is repeated with items 0 to 2, one for each row of the matrix.
constexpr Kvc_Field UB_Rows[] = {
    Field<UB_Entry<0>>("UB1", 12, 6, "a row of the UB matrix, its first column"),
    Field<UB_Entry<1>>("UB2", 12, 6, "its second column"),
    Field<UB_Entry<2>>("UB3", 12, 6, "its third column"),
};

// ---- the profile block's lines of parameters ---------------------------------------

// A profile parameter of the phase in the pattern, its code on the line
// below, in the value's field and the code's.
template <class Value, class Code>
constexpr Kvc_Field Profile_Field(std::string_view name, int width, int decimals, int code_width, int code_decimals,
                                  std::string_view meaning) {
    // Value and code have separate accessors so that the written value can come from elsewhere
    // than the slot its code belongs to, as for the cell, or be replaced by 0, as for the strains.
    Kvc_Field f = Field<Value>(name, width, decimals, meaning);
    f.code_place = &Place_At<Code>;
    f.code_held = &Held_At<Code>;
    f.code_width = code_width, f.code_decimals = code_decimals;
    return f;
}
// A value with its code beside it, at the places given.
constexpr Kvc_Field Coded_Beside(Kvc_Field f, Kvc_Value_Place (*place)(const Kvc_Records&),
                                 double (*held)(const Kvc_Held&), int width, int decimals) {
    // Takes ready-made functions instead of a slot number, which allows a code whose slot also
    // depends on the item. The row does not itself say whether a code stands beside or below; that
    // is the block's codes_below.
    f.code_place = place, f.code_held = held;
    f.code_width = width, f.code_decimals = decimals;
    return f;
}
template <int K>
constexpr Kvc_Field Profile(std::string_view name, int width, int decimals, int code_width, int code_decimals,
                            std::string_view meaning) {
    return Profile_Field<Phase_Slot_Value<K>, Phase_Slot_Code<K>>(name, width, decimals, code_width, code_decimals,
                                                                  meaning);
}
// The same, given as 0 (value and code) where the phase's models do not
// hold it on this line.
template <int K, bool (*Held_There)(const Kvc_Held&)>
constexpr Kvc_Field Profile_Unless(std::string_view name, int width, int decimals, int code_width, int code_decimals,
                                   std::string_view meaning) {
    // The value and the code pass the same test, so they turn to 0 together; a code left standing
    // beside a zeroed value would claim a parameter that this line does not hold.
    return Profile_Field<Zero_Unless<Phase_Slot_Value<K>, Held_There>, Zero_Unless<Phase_Slot_Code<K>, Held_There>>(
        name, width, decimals, code_width, code_decimals, meaning);
}

// The layout of scale factors: six a line, in G form, their codes below;
// the first line on the scale of the counts, with their number where more
// than six are given (the reader takes it wherever the line is).
template <int K>
constexpr Kvc_Field Scale_Factor(std::string_view name, Kvc_Bound bound = Kvc_Bound::Quantity) {
    // K is the phase parameter's number, not the scale's. The numbers must agree with
    // SCALE_CODE_TABLE: scale 6 lies in slot 12, scales 7 to 21 in slots 20 to 34, and scales 22
    // to 24 in slots 36 to 38, slot 35 being passed over.
    return G_Form(Bounded(Profile<K>(name, 12, 4, 12, 2, "a scale factor (of a pattern, or the fraction of a domain)"),
                          bound));
}
bool Counted(const Kvc_Held& r, Kvc_Line) { return r.profile_in_pattern->Num_ScaleFact != 0; }
// Two blocks use these rows, one for up to six scale factors and one for more; they differ in
// their head, which names Num_ScaleFact only in the second. The count itself is written when it is
// not 0, so the block chosen for the head should match it.
constexpr Kvc_Field Scale_Factor_Rows[] = {
    Scale_Factor<1>("Sc1", Kvc_Bound::Counts),  Scale_Factor<2>("Sc2", Kvc_Bound::Counts),
    Scale_Factor<3>("Sc3", Kvc_Bound::Counts),  Scale_Factor<4>("Sc4", Kvc_Bound::Counts),
    Scale_Factor<5>("Sc5", Kvc_Bound::Counts),  Scale_Factor<12>("Sc6", Kvc_Bound::Counts),
    Written_When(Field<Member<&Profile_Pattern_Entry::Num_ScaleFact>>(
                     "Num_ScaleFact", 6, 0, "the number of scale factors (0: six at most, the number not written)"),
                 &Counted),
};
// This line and the two after it use the default bound, Quantity, where the first six factors have
// Counts.
constexpr Kvc_Field Scale_Factor_7_Rows[] = {
    Scale_Factor<20>("Sc7"),  Scale_Factor<21>("Sc8"),  Scale_Factor<22>("Sc9"),
    Scale_Factor<23>("Sc10"), Scale_Factor<24>("Sc11"), Scale_Factor<25>("Sc12"),
};
constexpr Kvc_Field Scale_Factor_13_Rows[] = {
    Scale_Factor<26>("Sc13"), Scale_Factor<27>("Sc14"), Scale_Factor<28>("Sc15"),
    Scale_Factor<29>("Sc16"), Scale_Factor<30>("Sc17"), Scale_Factor<31>("Sc18"),
};
constexpr Kvc_Field Scale_Factor_19_Rows[] = {
    Scale_Factor<32>("Sc19"), Scale_Factor<33>("Sc20"), Scale_Factor<34>("Sc21"),
    Scale_Factor<36>("Sc22"), Scale_Factor<37>("Sc23"), Scale_Factor<38>("Sc24"),
};
template <int K>
constexpr Kvc_Field Extinction(std::string_view name) {
    return G_Form(Profile<K>(name, 11, 4, 11, 2, "an extinction parameter of the extinction model"));
}
// The seven parameters fill slots 13 to 19, which is why the scale factors jump from slot 12 to
// slot 20. The model at the end is a member of the phase's crystal and so is common to its
// patterns, while the parameters belong to one pattern each.
constexpr Kvc_Field Extinction_Rows[] = {
    Extinction<13>("Ext1"), Extinction<14>("Ext2"), Extinction<15>("Ext3"), Extinction<16>("Ext4"),
    Extinction<17>("Ext5"), Extinction<18>("Ext6"), Extinction<19>("Ext7"),
    Field<Member<&Phase_Crystal_Entry::Ext_Model>>("Ext-Model", 4, 0,
                                                   "the extinction model, 0 to 4 (1 where Ext1 is refined and none given)"),
};

// The first line of a profile block: the scale (on the scale of the
// counts, in G form), the shape or the extinction, the overall B and the
// strains of the models whose own lines hold them not, then the strain
// model.
bool Own_Strains(const Kvc_Held& r) {
    // True where this line itself holds the strains: for Str 0 and 3 always, for Str 1 only with
    // strain model 0. With Str 1 and strain model 2, for example, Str1 to Str3 and their codes are
    // all written as 0, and the numbers in the slots are left alone.
    const int str = r.phase->Str;
    return str == 0 || str == 3 || (str == 1 && r.models->Strain_Model == 0);
}
constexpr std::string_view Scale_Meaning = "the scale factor of the phase";
constexpr std::string_view Bover_Meaning = "the overall isotropic displacement (B, square angstroms)";
constexpr std::string_view Str_Meaning = "a strain parameter (0 where the strain model's own lines hold the strains)";
constexpr Kvc_Field Strain_Model_Row = Field<Member<&Profile_Phase_Entry::Strain_Model>>(
    "Strain-Model", 8, 0, "the strain model, which selects the lines of the strains");
// Shared by the angle and the time-of-flight line. The code has the value's width and five
// decimals, more than the codes beside it, so the number's columns line up on the two lines.
constexpr Kvc_Field Scale_Row =
    G_Form(Bounded(Profile<Phase_Slot::Scale>("Scale", 12, 5, 12, 5, Scale_Meaning), Kvc_Bound::Counts));
template <int K>
constexpr Kvc_Field Strain_Of_Line(std::string_view name, int width, int decimals, int code_decimals) {
    // The slot comes from Phase_Slot::Strain, counted from 1; strains 4 to 8 continue the series
    // in Added_Strain_Rows. Using Profile here instead of Profile_Unless would write the strains
    // on this line as well as on the model's own.
    return Profile_Unless<Phase_Slot::Strain(K), &Own_Strains>(name, width, decimals, width, code_decimals, Str_Meaning);
}
constexpr Kvc_Field Scale_Shape_Rows[] = {
    Scale_Row,
    Profile<Phase_Slot::Shape1>("Shape1", 10, 5, 10, 3, "the shape of the peak (the mixing parameter eta)"),
    Profile<Phase_Slot::Bover>("Bov", 10, 5, 10, 3, Bover_Meaning),
    Strain_Of_Line<1>("Str1", 10, 5, 3),
    Strain_Of_Line<2>("Str2", 10, 5, 3),
    Strain_Of_Line<3>("Str3", 10, 5, 3),
    Strain_Model_Row,
};
// The time-of-flight form puts the extinction where the angle form has Shape1, and the fields
// after the scale are a column narrower. The strains and the model are the same slots and member
// in both, so the two blocks must not both be written for one phase and pattern.
constexpr Kvc_Field Scale_Shape_Tof_Rows[] = {
    Scale_Row,
    Profile<Phase_Slot::ExtTOF>("Extinc", 9, 4, 9, 2, "the extinction of a time-of-flight pattern"),
    Profile<Phase_Slot::Bover>("Bov", 9, 4, 9, 2, Bover_Meaning),
    Strain_Of_Line<1>("Str1", 9, 4, 2),
    Strain_Of_Line<2>("Str2", 9, 4, 2),
    Strain_Of_Line<3>("Str3", 9, 4, 2),
    Strain_Model_Row,
};

// The widths line: the Gaussian and Lorentzian widths, the Lorentzian size
// where no size model's own lines hold it, then the size model.
bool Own_Lorentz_Size(const Kvc_Held& r) {
    // False for size models of 15 and above and for -9 to -2, whose own lines hold the size. So 0,
    // 1, 14, -1 and also -10 keep the Lorentzian size on this line, while 15 or -2 has it written
    // as 0.
    const int size = r.models->Size_Model;
    return !(size >= 15 || (size >= -9 && size <= -2));
}
constexpr std::string_view Size_Model_Meaning = "the size model, which selects the lines of the size";
template <int K>
constexpr Kvc_Field Width(std::string_view name, std::string_view meaning) {
    return Profile<K>(name, 11, 6, 11, 3, meaning);
}
constexpr std::string_view U_Meaning = "the Gaussian width, its term in tan^2(theta)";
constexpr std::string_view V_Meaning = "its term in tan(theta)";
constexpr std::string_view W_Meaning = "its constant term";
constexpr std::string_view X_Meaning = "the Lorentzian width, its term in tan(theta)";
// The last four fields are the same for an ordinary and a split peak, and both tables take them by
// index 0 to 3; their order here is the order of the columns.
constexpr Kvc_Field Widths_Tail[] = {
    Width<Phase_Slot::Y>("Y", "the Lorentzian width, its term in 1/cos(theta) (size)"),
    Width<Phase_Slot::G_Size>("GauSiz", "the Gaussian size"),
    Profile_Unless<Phase_Slot::L_Size, &Own_Lorentz_Size>("LorSiz", 11, 6, 11, 3,
                                                         "the Lorentzian size (0 where the size model's lines hold it)"),
    Field<Member<&Profile_Phase_Entry::Size_Model>>("Size-Model", 5, 0, Size_Model_Meaning),
};
constexpr Kvc_Field Widths_Rows[] = {
    Width<Phase_Slot::U>("U", U_Meaning), Width<Phase_Slot::V>("V", V_Meaning),
    Width<Phase_Slot::W>("W", W_Meaning), Width<Phase_Slot::X>("X", X_Meaning),
    Widths_Tail[0], Widths_Tail[1], Widths_Tail[2], Widths_Tail[3],
};
// The left half uses the ordinary slots U, V, W and X under other labels, and the right half has
// slots of its own in Right_Width_Rows. Y and the sizes have no separate right-hand value.
constexpr Kvc_Field Widths_Split_Rows[] = {
    Width<Phase_Slot::U>("Ul", "the U of the left half of a split peak"),
    Width<Phase_Slot::V>("Vl", "its V"),
    Width<Phase_Slot::W>("Wl", "its W"),
    Width<Phase_Slot::X>("Xl", "its X"),
    Widths_Tail[0], Widths_Tail[1], Widths_Tail[2], Widths_Tail[3],
};
template <int K>
constexpr Kvc_Field Tof_Width(std::string_view name, std::string_view meaning) {
    return Profile<K>(name, 11, 3, 11, 2, meaning);
}
// Xt and Yt keep their rows although time of flight does not use them: their columns are part of
// the line, and without a row the numbers given there would be lost on writing. Z0 passes the same
// size-model test as LorSiz.
constexpr Kvc_Field Widths_Tof_Rows[] = {
    Tof_Width<Phase_Slot::Sig2>("Sig-2", "the Gaussian variance, its term in d^4"),
    Tof_Width<Phase_Slot::Sig1>("Sig-1", "its term in d^2"),
    Tof_Width<Phase_Slot::Sig0>("Sig-0", "its constant term"),
    Tof_Width<Phase_Slot::X>("Xt", "not used for time of flight, kept and written back"),
    Tof_Width<Phase_Slot::Y>("Yt", "not used for time of flight, kept and written back"),
    Tof_Width<Phase_Slot::Z1>("Z1", "the isotropic Gaussian size"),
    Profile_Unless<Phase_Slot::Z0, &Own_Lorentz_Size>("Z0", 11, 3, 11, 2,
                                                     "not used for time of flight, kept (0 where the size model's lines hold its slot)"),
    Field<Member<&Profile_Phase_Entry::Size_Model>>("Size-Model", 4, 0, Size_Model_Meaning),
};
template <int K>
constexpr Kvc_Field Angle_Profile(std::string_view name, std::string_view meaning) {
    return Profile<K>(name, 9, 5, 9, 2, meaning);
}
template <int K>
constexpr Kvc_Field Tof_Profile(std::string_view name, std::string_view meaning) {
    return Profile<K>(name, 12, 6, 12, 2, meaning);
}
// The cell of the phase: read into its profile parameters, which the
// cell's constraints complete and turn into the metric after; written as
// the cell they completed.
template <int I>
struct Cell_Value : Phase_Slot_Value<Phase_Slot::Cell_A + I> {
    // Writing takes the completed cell, in edges and angles, while the inherited Of sends what is
    // read to the slot Cell_A + I. Writing the slot instead would give the metric terms it holds
    // after the conversion.
    static double Held(const Kvc_Held& r) { return r.profile_in_pattern->Cell[I]; }
};
template <int I>
constexpr Kvc_Field Cell_Edge(std::string_view name, std::string_view meaning) {
    return Profile_Field<Cell_Value<I>, Phase_Slot_Code<Phase_Slot::Cell_A + I>>(name, 11, 6, 11, 5, meaning);
}
constexpr Kvc_Field Cell_Rows[] = {
    Cell_Edge<0>("a", "the cell's edge a (angstrom)"), Cell_Edge<1>("b", "its edge b"),
    Cell_Edge<2>("c", "its edge c"),                   Cell_Edge<3>("alpha", "its angle alpha (degrees)"),
    Cell_Edge<4>("beta", "its angle beta"),            Cell_Edge<5>("gamma", "its angle gamma"),
};

// The peak shifts of the phase and the model of their lines.
constexpr Kvc_Field Shift_Rows[] = {
    Profile<Phase_Slot::Shift1>("Shift1", 10, 5, 10, 2, "the first peak-shift parameter of the phase"),
    Profile<Phase_Slot::Shift2>("Shift2", 10, 5, 10, 2, "the second"),
    Profile<Phase_Slot::Shift3>("Shift3", 10, 5, 10, 2, "the third"),
    Field<Member<&Profile_Phase_Entry::ModS>>("ModS", 8, 0, "the model of the peak shifts, which selects their lines"),
};
// The generalised size, a quadratic form in h, k and l, in G form.
template <int K>
constexpr Kvc_Field General(std::string_view name, std::string_view meaning) {
    // The terms can differ widely in magnitude, hence the G form; the codes are written in 13
    // columns with two decimals.
    return G_Form(Profile<K>(name, 13, 5, 13, 2, meaning));
}
// The six coefficients lie in consecutive slots, 51 to 56, in the order of the head's labels:
// squares first, then the cross terms.
constexpr Kvc_Field General_Size_Rows[] = {
    General<51>("h2", "the generalised size, its term in h^2"), General<52>("k2", "its term in k^2"),
    General<53>("l2", "its term in l^2"),                       General<54>("2hk", "its term in 2hk"),
    General<55>("2hl", "its term in 2hl"),                      General<56>("2kl", "its term in 2kl"),
};

constexpr std::string_view Pref1_Meaning = "the first preferred-orientation parameter";
constexpr std::string_view Pref2_Meaning = "the second preferred-orientation parameter";
// The block with axial divergence takes all six rows by index, so its columns follow any change
// made here.
constexpr Kvc_Field Orientation_Rows[] = {
    Angle_Profile<Phase_Slot::Or1>("Pref1", Pref1_Meaning),
    Angle_Profile<Phase_Slot::Or2>("Pref2", Pref2_Meaning),
    Angle_Profile<Phase_Slot::Asym1>("Asy1", "the first asymmetry parameter"),
    Angle_Profile<Phase_Slot::Asym2>("Asy2", "the second asymmetry parameter"),
    Angle_Profile<Phase_Slot::Asym3>("Asy3", "the third asymmetry parameter"),
    Angle_Profile<Phase_Slot::Asym4>("Asy4", "the fourth asymmetry parameter"),
};
// The ordinary orientation line with S_L and D_L added at its end. The first six slots are the
// same, so a phase can pass from one line to the other without its values being moved.
constexpr Kvc_Field Orientation_Axial_Rows[] = {
    Orientation_Rows[0], Orientation_Rows[1], Orientation_Rows[2], Orientation_Rows[3],
    Orientation_Rows[4], Orientation_Rows[5],
    Angle_Profile<Phase_Slot::SL_Asym>("S_L", "the axial divergence: the sample's half length over the distance"),
    Angle_Profile<Phase_Slot::DL_Asym>("D_L", "the axial divergence: the detector's half length over the distance"),
};
// Rows 0 to 4 are used again by the Ikeda-Carpenter line, which changes the sixth only.
constexpr Kvc_Field Orientation_Tof_Rows[] = {
    Tof_Profile<Phase_Slot::Or1>("Pref1", Pref1_Meaning),
    Tof_Profile<Phase_Slot::Or2>("Pref2", Pref2_Meaning),
    Tof_Profile<Phase_Slot::Alpha0>("alph0", "the rise of the peak, its constant term"),
    Tof_Profile<Phase_Slot::Beta0>("beta0", "the decay of the peak, its constant term"),
    Tof_Profile<Phase_Slot::Alpha1>("alph1", "the rise of the peak, its term in 1/d"),
    Tof_Profile<Phase_Slot::Beta1>("beta1", "the decay of the peak, its term in 1/d^4"),
};
// Kappa is held in the slot Beta1: the same number means a decay term on one line and kappa on the
// other. The phase's peak shape must therefore be known before the slot is interpreted.
constexpr Kvc_Field Orientation_Ikeda_Rows[] = {
    Orientation_Tof_Rows[0], Orientation_Tof_Rows[1], Orientation_Tof_Rows[2],
    Orientation_Tof_Rows[3], Orientation_Tof_Rows[4],
    Tof_Profile<Phase_Slot::Beta1>("Kappa", "the kappa of the Ikeda-Carpenter function"),
};
constexpr Kvc_Field Lambda2_Width_Rows[] = {
    Profile<Phase_Slot::U_Lam2>("U2", 11, 6, 11, 6, "the U of the second wavelength"),
    Profile<Phase_Slot::V_Lam2>("V2", 11, 6, 11, 6, "its V"),
    Profile<Phase_Slot::W_Lam2>("W2", 11, 6, 11, 6, "its W"),
};
// Continues Widths_Split_Rows with the other half of the peak. The codes have two decimals here,
// where those of the left half have three.
constexpr Kvc_Field Right_Width_Rows[] = {
    Profile<Phase_Slot::U_Rght>("Ur", 11, 6, 11, 2, "the U of the right half of a split peak"),
    Profile<Phase_Slot::V_Rght>("Vr", 11, 6, 11, 2, "its V"),
    Profile<Phase_Slot::W_Rght>("Wr", 11, 6, 11, 2, "its W"),
    Profile<Phase_Slot::Eta_Rght0>("Etar0", 11, 6, 11, 2, "its mixing parameter"),
    Profile<Phase_Slot::X_Rght>("Xr", 11, 6, 11, 2, "its X"),
};
constexpr Kvc_Field Lorentz_Width_Rows[] = {
    Profile<Phase_Slot::Gam2>("Gam-2", 10, 3, 10, 2, "the Lorentzian width, its term in d^2"),
    Profile<Phase_Slot::Gam1>("Gam-1", 10, 3, 10, 2, "its term in d"),
    Profile<Phase_Slot::Gam0>("Gam-0", 10, 3, 10, 2, "its constant term"),
    Profile<Phase_Slot::LStr>("LStr", 10, 3, 10, 2, "the Lorentzian strain"),
    Profile<Phase_Slot::LSiz>("LSiz", 10, 3, 10, 2, "the Lorentzian size"),
};
// These three belong to the phase in its pattern and repeat in form the first three terms of the
// pattern's zero line, which are global slots.
constexpr Kvc_Field Phase_Shift_Rows[] = {
    Profile<Phase_Slot::Ph_Zero>("Zero_ph", 14, 6, 14, 6, "the phase's own zero shift"),
    Profile<Phase_Slot::Ph_SyCos>("SyCos_ph", 14, 6, 14, 6, "its displacement term in cos(theta)"),
    Profile<Phase_Slot::Ph_SySin>("SySin_ph", 14, 6, 14, 6, "its transparency term in sin(2theta)"),
};
// The reader takes six numbers from each of these lines, the last two of
// either not kept.
constexpr Kvc_Field Crossover_Rise_Decay_Rows[] = {
    Tof_Profile<Phase_Slot::Alph0t>("alph0t", "the rise of the peak for the thermal neutrons, its constant term"),
    Tof_Profile<Phase_Slot::Beta0t>("beta0t", "their decay, its constant term"),
    Tof_Profile<Phase_Slot::Alph1t>("alph1t", "their rise, its term in 1/d"),
    Tof_Profile<Phase_Slot::Beta1t>("beta1t", "their decay, its term in 1/d"),
};
// K runs on from the three strains of the scale line, so Str4 is Strain(4). There is no test for
// the model here: the values are written whenever the line is, so the choice of the line decides.
template <int K>
constexpr Kvc_Field Added_Strain(std::string_view name) {
    return Profile<Phase_Slot::Strain(K)>(name, 14, 5, 14, 2, "a further strain parameter of strain models 9 and above");
}
constexpr Kvc_Field Added_Strain_Rows[] = {
    Added_Strain<4>("Str4"), Added_Strain<5>("Str5"), Added_Strain<6>("Str6"),
    Added_Strain<7>("Str7"), Added_Strain<8>("Str8"),
};
template <int K>
constexpr Kvc_Field Scale_Spare(std::string_view name) {
    return Profile<K>(name, 12, 5, 12, 2, "a parameter not yet used, kept and written back");
}
// Spare1 to Spare3 name slots 36 to 38, which Scale_Factor_19_Rows names Sc22 to Sc24. The labels
// differ but the storage is one, so giving a spare a meaning has to take those scale factors into
// account.
constexpr Kvc_Field Scale_Spare_Rows[] = {
    Profile<Phase_Slot::X_Lamb1_2>("x-Lambda/2", 12, 5, 12, 2, "the fraction of the half wavelength"),
    Scale_Spare<36>("Spare1"), Scale_Spare<37>("Spare2"), Scale_Spare<38>("Spare3"), Scale_Spare<39>("Spare4"),
};

// The further parameters of a rigid-body phase, a line each (the records'
// item from 0): the parameter's label, read as a word of at most nine
// characters and written in fourteen columns, then its value and code.
struct Tls_Label {
    static constexpr Kvc_Holder holder = Kvc_Holder::Phase;
    // The place of a label is made where it is asked for.
    static std::string& Of(const Kvc_Records& r) {
        // Reading may ask for a label beyond the present list, so the list grows to item + 1
        // entries, the ones in between blank: item 3 on an empty list makes four. Growing it can
        // move the strings, so a place obtained earlier should be used up before the next one is
        // asked for.
        auto& labels = r.models->TLS_Labels;
        if (labels.size() <= std::size_t(r.item)) labels.resize(std::size_t(r.item) + 1);
        return labels[std::size_t(r.item)];
    }
    // A label never given (Furth raised by hand) is written blank.
    static const std::string& Of(const Kvc_Held& r) {
        // The function returns a reference, so the blank label must outlive the call; one static
        // string serves each missing label. The const records cannot lengthen the list, which is
        // why this overload answers without changing anything.
        static const std::string none;
        const auto& labels = r.models->TLS_Labels;
        return std::size_t(r.item) < labels.size() ? labels[std::size_t(r.item)] : none;
    }
};
template <int K>
struct Phase_Slot_Item_Value {
    // Unlike Phase_Slot_Value this adds the item to the slot, so that one row serves the whole
    // list: item 0 is Amplitude(1) itself, item 3 the slot three further on.
    static constexpr Kvc_Holder holder = Kvc_Holder::Phase_Slot;
    template <class R>
    static auto& Of(const R& r) { return r.profile->value[Phase_Params::Index(r.p, K + r.item, r.n)]; }
};
template <int K>
struct Phase_Slot_Item_Code {
    static constexpr Kvc_Holder holder = Kvc_Holder::Phase_Slot;
    template <class R>
    static auto& Of(const R& r) { return r.profile->code[Phase_Params::Index(r.p, K + r.item, r.n)]; }
};
// Reading and writing may differ in width: the label is written in 14 columns, but its word is
// limited to 9 characters when it is read.
constexpr Kvc_Field Read_Width(Kvc_Field f, int read_width) {
    f.read_width = read_width;
    return f;
}
// Label, value and code stand on one line, which is repeated with the next item. The three use the
// same item, so a label stays with its parameter.
constexpr Kvc_Field Tls_Rows[] = {
    Read_Width(Field<Tls_Label>("TLS_Label", 14, 0, "the label of a further parameter of a rigid-body phase"), 9),
    Coded_Beside(Field<Phase_Slot_Item_Value<Phase_Slot::Amplitude(1)>>("TLS_Value", 14, 6,
                                                                        "the value of the further parameter"),
                 &Place_At<Phase_Slot_Item_Code<Phase_Slot::Amplitude(1)>>,
                 &Held_At<Phase_Slot_Item_Code<Phase_Slot::Amplitude(1)>>, 14, 6),
};

// ---- the blocks -------------------------------------------------------------------

constexpr Kvc_Text Wavelength_Head{
    "! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt#", 2};
// The number after the text is the width in which Kvc_Head appends the pattern's number: width 3
// turns pattern 5 into "  5" after "Pattern#". Heads without a width, such as that of the
// cross-over, get no number.
constexpr Kvc_Text Tof_Head{"!  Bkpos        Wdt    Iabscor for Pattern#", 3};
constexpr Kvc_Text Point_Head{"!2Theta/TOF/E(Kev)   Background  for Pattern#", 3};
constexpr Kvc_Text Region_Head{"! Excluded regions (LowT  HighT) for Pattern#", 3};
constexpr Kvc_Text Zero_Angle_Head{"!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt#", 2};
constexpr Kvc_Text Zero_Tof_Head{
    "!    Zero    Code      Dtt1    Code      Dtt2    Code   2ThetaBank    Code MORE  -> Patt#", 2};
constexpr Kvc_Text Zero_Energy_Head{
    "!    Zero    Code      StE1    Code      StE2    Code    2ThetaBank    Code MORE  -> Patt#", 2};
constexpr Kvc_Text Crossover_Head{"!   Zerot/Code    Dtt1t/Code    Dtt2t/Code    x-cross/Code   Width/Code"};
constexpr Kvc_Text Microabsorption_Head{"!   P0    Cod_P0    Cp   Cod_Cp     Tau  Cod_Tau"};

// The position of an entry is the value of its Kvc_Block, so entries must stand in the order of
// that enumeration and a new block goes in at the same place in both. Heads and tails are part of
// the file's text and their columns are set by hand: when the width of a field changes, its head
// has to be changed with it.
constexpr Kvc_Block_Description Block_Rows[] = {
    {.line = "job line", .rows = Job_Line_Rows},
    {.line = "output flags", .rows = Output_Flag_Rows},
    {.line = "cycle line", .rows = Cycle_Line_Rows},
    {.line = "instrument line", .rows = Wavelength_Rows, .head = Wavelength_Head},
    {.line = "instrument line (time of flight, energy)", .rows = Tof_Rows, .head = Tof_Head},
    {.line = "range",
     .rows = Range_Angle_Rows,
     .head = {"!     Thmin       Step       Thmax    PSD    Sent0  -> Patt#:", 2},
     .single_head = {"     Thmin       Step       Thmax    PSD    Sent0"}},
    {.line = "range (energy)",
     .rows = Range_Energy_Rows,
     .head = {"!      Emin      <Step>       Emax    -> Patt#:", 2},
     .single_head = {"      Emin       <Step>       Emax    "}},
    {.line = "range (time of flight)",
     .rows = Range_Tof_Rows,
     .head = {"!    TOF-min      <Step>       TOF-max  -> Patt#:", 2},
     .single_head = {"    TOF-min      <Step>       TOF-max "}},
    {.line = "background point", .rows = Background_Point_Rows, .head = Point_Head, .entries = true},
    {.line = "excluded region", .rows = Excluded_Region_Rows, .head = Region_Head, .entries = true},
    {.line = "zero line", .rows = Zero_Angle_Rows, .head = Zero_Angle_Head},
    {.line = "zero line (time of flight)", .rows = Zero_Tof_Rows, .head = Zero_Tof_Head},
    {.line = "zero line (energy)",
     .rows = Zero_Energy_Rows,
     .head = Zero_Energy_Head},
    {.line = "cross-over",
     .rows = Crossover_Rows,
     .head = Crossover_Head,
     .codes_below = true},
    {.line = "microabsorption",
     .rows = Microabsorption_Rows,
     .head = Microabsorption_Head},
    {.line = "Fourier window", .rows = Fourier_Window_Rows, .tail = {"    Window for Fourier filtering for Pattern#", 3}},
    // The head of the first group of a background; the writer adds its kind.
    {.line = "background coefficients",
     .rows = Background_Group_Rows,
     .head = {"!   Background coefficients/codes  for Pattern#", 3},
     .codes_below = true},
    {.line = "background coefficients (Nba 1)",
     .rows = Background_Transform_Rows,
     .head = {"!   Background Tranf_coefficients/codes for Pattern#", 3},
     .codes_below = true},
    {.line = "phase line", .rows = Phase_Line_Rows, .head = {"!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More"}},
    {.line = "More line",
     .rows = Phase_More_Rows,
     .head = {"!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains"}},
    {.line = "phase line (multi-pattern layout)",
     .rows = Phase_Line_Multi_Rows,
     .head = {"!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More"}},
    {.line = "More line (multi-pattern layout)",
     .rows = Phase_More_Multi_Rows,
     .head = {"!Jvi Jdi Hel Sol Mom Ter  N_Domains"}},
    {.line = "phase in a pattern", .rows = Phase_Pattern_Rows, .head = {"!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#", 3}},
    {.line = "phase in a pattern: orientation and absorption",
     .rows = Phase_Direction_Rows,
     .head = {"! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#", 3}},
    {.line = "symmetry counts", .rows = Symmetry_Count_Rows, .head = {"!Nsym Cen Laue MagMat"}},
    {.line = "symmetry counts (modulated phase)", .rows = Modulated_Count_Rows, .head = {"!Nsym Cen Laue DepMat MagMat"}},
    {.line = "symmetry counts (basis functions)", .rows = Basis_Count_Rows, .head = {"! Nsym   Cen  Laue Ireps N_Bas"}},
    {.line = "bond-valence counts",
     .rows = Bond_Valence_Rows,
     .head = {"!  N_cations   N_anions     Tolerance(%) / Name or cations/ and Anions"}},
    {.line = "distance line", .rows = Distance_Rows, .head = {"! Max_dst(dist) (angles)  Bond-Valence Calc."}},
    {.line = "Monte Carlo search", .rows = Monte_Carlo_Rows, .head = {"! Nconfg   Nsolu  Num_Ref  Nscalef"}},
    // The writer adds the seed's name where it writes the seed.
    {.line = "simulated annealing",
     .rows = Anneal_Rows,
     .head = {"!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf"}},
    {.line = "annealing counts", .rows = Anneal_Count_Rows, .head = {"! NCyclM   Nsolu Num_Ref Nscalef  NAlgor"}},
    {.line = "annealing swaps", .rows = Swap_Rows, .head = {"! ISwap     Var-Real/Imag"}},
    {.line = "real/imaginary switches", .rows = Real_Imag_Rows, .head = {"! Coefficients for Real/Imag switch"}},
    {.line = "single-crystal calculation",
     .rows = Sxtal_Rows,
     .head = {"! Lambda   itypd    ipow    Polarp    Polarm  UB_mat"}},
    {.line = "UB matrix", .rows = UB_Rows, .head = {"! UB_matrix"}, .entries = true},
    {.line = "scale factors",
     .rows = Scale_Factor_Rows,
     .head = {"!   Sc1        Sc2         Sc3         Sc4         Sc5         Sc6"},
     .codes_below = true},
    {.line = "scale factors (more than six)",
     .rows = Scale_Factor_Rows,
     .head = {"!   Sc1        Sc2         Sc3         Sc4         Sc5         Sc6   Num_ScaleFact"},
     .codes_below = true},
    {.line = "scale factors 7 to 12",
     .rows = Scale_Factor_7_Rows,
     .head = {"!   Sc7        Sc8         Sc9         Sc10        Sc11        Sc12  "},
     .codes_below = true},
    {.line = "scale factors 13 to 18",
     .rows = Scale_Factor_13_Rows,
     .head = {"!   Sc13       Sc14        Sc15        Sc16        Sc17        Sc18  "},
     .codes_below = true},
    {.line = "scale factors 19 to 24",
     .rows = Scale_Factor_19_Rows,
     .head = {"!   Sc19       Sc20        Sc21        Sc22        Sc23        Sc24  "},
     .codes_below = true},
    {.line = "extinction",
     .rows = Extinction_Rows,
     .head = {"! Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model"},
     .codes_below = true},
    {.line = "scale and shape",
     .rows = Scale_Shape_Rows,
     .head = {"!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model"},
     .codes_below = true},
    {.line = "scale and extinction (time of flight)",
     .rows = Scale_Shape_Tof_Rows,
     .head = {"!  Scale       Extinc      Bov     Str1     Str2     Str3    Strain-Model"},
     .codes_below = true},
    {.line = "widths",
     .rows = Widths_Rows,
     .head = {"!       U         V          W           X          Y        GauSiz   LorSiz Size-Model"},
     .codes_below = true},
    {.line = "widths (split peak)",
     .rows = Widths_Split_Rows,
     .head = {"!       Ul        Vl         Wl          Xl         Y        GauSiz    LorSiz Size-Model"},
     .codes_below = true},
    {.line = "widths (time of flight)",
     .rows = Widths_Tof_Rows,
     .head = {"!     Sig-2      Sig-1      Sig-0        Xt         Yt         Z1      Z0      Size-Model"},
     .codes_below = true},
    // The writer adds the cell's words after '#' (of pattern 1's line).
    {.line = "cell",
     .rows = Cell_Rows,
     .head = {"!     a          b         c        alpha      beta       gamma      #Cell Info"},
     .codes_below = true},
    {.line = "peak shifts",
     .rows = Shift_Rows,
     .head = {"!   Shift1    Shift2    Shift3    ModS"},
     .codes_below = true},
    {.line = "generalised size",
     .rows = General_Size_Rows,
     .head = {"!      h2           k2           l2          2hk          2hl          2kl"},
     .codes_below = true},
    {.line = "orientation and asymmetry",
     .rows = Orientation_Rows,
     .head = {"!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4  "},
     .codes_below = true},
    {.line = "orientation, asymmetry and axial divergence",
     .rows = Orientation_Axial_Rows,
     .head = {"!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L"},
     .codes_below = true},
    {.line = "orientation and peak rise and decay (time of flight)",
     .rows = Orientation_Tof_Rows,
     .head = {"!      Pref1      Pref2        alph0       beta0       alph1       beta1"},
     .codes_below = true},
    {.line = "orientation and peak rise and decay (Ikeda-Carpenter)",
     .rows = Orientation_Ikeda_Rows,
     .head = {"!      Pref1      Pref2        alph0       beta0       alph1       Kappa"},
     .codes_below = true},
    {.line = "widths of the second wavelength",
     .rows = Lambda2_Width_Rows,
     .head = {"!Additional U,V,W parameters for Lambda2"},
     .tail = {"   <--  U2,V2,W2 for lambda(2) "},
     .codes_below = true},
    {.line = "right half of a split peak",
     .rows = Right_Width_Rows,
     .head = {"!       Ur        Vr         Wr        Etar0       Xr   "},
     .codes_below = true},
    {.line = "Lorentzian widths (time of flight)",
     .rows = Lorentz_Width_Rows,
     .head = {"!    Gam-2     Gam-1     Gam-0     LStr       LSiz  "},
     .codes_below = true},
    {.line = "phase's zero shift",
     .rows = Phase_Shift_Rows,
     .head = {"!      Zero_ph      SyCos_ph      SySin_ph "},
     .codes_below = true},
    {.line = "thermal rise and decay (cross-over)",
     .rows = Crossover_Rise_Decay_Rows,
     .head = {"!     alph0t      beta0t      alph1t      beta1t"},
     .codes_below = true},
    {.line = "further strains",
     .rows = Added_Strain_Rows,
     .head = {"! 5 additional strain parameters (IstrainModel>8)"},
     .codes_below = true},
    {.line = "spare parameters (scale layout)",
     .rows = Scale_Spare_Rows,
     .head = {"! x-Lambda/2  +          Not yet used parameters"},
     .codes_below = true},
    {.line = "TLS parameters", .rows = Tls_Rows, .head = {"! TLS parameters: "}, .entries = true},
};
// Compares the two counts. It catches a block without a description, while two entries in the
// wrong order keep the counts equal and still compile.
static_assert(std::size(Block_Rows) == std::size(Kvc_Blocks), "a description for every block, in their order");

}  // namespace

const Kvc_Block_Description& Kvc_Block_Of(Kvc_Block block) { return Block_Rows[std::size_t(block)]; }

// Compares the label exactly, case included, and gives the first match or null. The block has to
// be named because labels repeat between lines: Lambda stands on the zero line and on the
// single-crystal line, in different tables.
const Kvc_Field* Kvc_Field_Named(Kvc_Block block, std::string_view name) {
    for (const Kvc_Field& f : Kvc_Fields(block))
        if (f.name == name) return &f;
    return nullptr;
}

std::string Kvc_Head(Kvc_Block block, Kvc_Line line, int n) {
    const Kvc_Block_Description& d = Kvc_Block_Of(block);
    // The separate head of the single-pattern layout is used only where a block has one, as the
    // ranges do; the other blocks give the same head in both layouts.
    const Kvc_Text& given = line == Kvc_Line::Single && !d.single_head.text.empty() ? d.single_head : d.head;
    // A head given as text is taken as it is. The pattern's number n matters here alone, so a head
    // built from the names below does not contain it.
    if (!given.text.empty())
        return std::string(given.text) + (given.number_width > 0 ? LTCX_Format::Fmt_I(n, given.number_width) : "");
    // Each name ends in its field's last column; the first moves right by
    // one where it would start in column 1, which the '!' takes.
    std::string head;
    // Builds the head from the widths. For the cycle line, NCY would start in column 1 and is
    // moved to column 2, and its blank leaves 4 characters; Eps then ends at 4 + 5 = 9 and, being
    // 3 long, starts after 6. The result begins "!NCY  Eps  R_at".
    for (const Kvc_Field& f : d.rows) {
        // Fields that are not on the line in this layout take no columns, so the names after them
        // move left together with their numbers.
        if (!On_Line(f, line)) continue;
        const std::size_t end = head.size() + std::size_t(f.width), name = f.name.size();
        // The sizes are unsigned, so the comparison comes before the subtraction, which would
        // otherwise wrap round to a huge number. The outer maximum keeps a name longer than its
        // field from starting inside the previous one; it then runs past its column instead.
        std::size_t from = std::max(end > name ? end - name : 0, head.size());
        if (from == 0) from = 1;
        head.resize(from, ' ');
        head.append(f.name);
        // Pads to the end of the field and its blanks after, without cutting a name that ran over.
        // The next field is measured from here; blanks before a field are not counted, and the
        // blocks that come this way have none.
        head.resize(std::max(head.size(), end + std::size_t(f.blanks_after)), ' ');
    }
    while (!head.empty() && head.back() == ' ') head.pop_back();
    // The first name starts in column 2 at the earliest, so this replaces a blank and not a
    // letter. A block with no field on the line gives an empty head.
    if (!head.empty()) head[0] = '!';
    return head;
}

namespace {
// One template fills the writable and the const records, so both always point at the same tables.
// n and p count from 1, the vectors from 0.
template <class Records, class Job>
Records Records_In(Job& job, int n, int p, int item) {
    Records r;
    r.job = &job.kvc;
    r.pattern = &job.patt.pattern[std::size_t(n - 1)];
    r.globals = &job.globals;
    r.closing = &job.closing;
    // With p = 0 the pointers of the phase are not set here, which suits the job's and the
    // pattern's lines. A row whose holder is the phase, or the phase in a pattern, must not be
    // used on such records.
    if (p > 0) {
        r.profile = &job.phase_params;
        r.p = p;
        r.phase = &job.phase.phase[std::size_t(p - 1)];
        r.codes = &job.stfac.phase[std::size_t(p - 1)];
        r.in_pattern = &job.phase.In_Pattern(p, n);
        r.models = &job.profile.phase[std::size_t(p - 1)];
        r.crystal = &job.crystal.phase[std::size_t(p - 1)];
        r.profile_in_pattern = &job.profile.In_Pattern(p, n);
    }
    // The item is set even without a phase, since background points, excluded regions and the UB
    // matrix use it too.
    r.n = n, r.item = item;
    return r;
}
}  // namespace

// The constness of the job chooses between the two: a const job gives Kvc_Held, through which the
// writer can change nothing.
Kvc_Records Kvc_Records_In(Job_State& job, int n, int p, int item) { return Records_In<Kvc_Records>(job, n, p, item); }
Kvc_Held Kvc_Records_In(const Job_State& job, int n, int p, int item) { return Records_In<Kvc_Held>(job, n, p, item); }

Kvc_Value_Place Kvc_Place(Job_State& job, const Kvc_Field& f, int n, int p) {
    // No item is passed, so this serves fields that stand once; a field of a repeated line needs
    // records made with its own item. For text and flag rows both pointers come back null.
    Kvc_Value_Place v = f.place(Kvc_Records_In(job, n, p));
    v.bound = f.bound;
    return v;
}

std::string* Kvc_Word_Place(Job_State& job, const Kvc_Field& f, int n, int p) {
    // Null tells the caller that the field is not text and that its value has to be sought through
    // Kvc_Place. The test is needed because numeric rows have no word function.
    return f.word_place ? f.word_place(Kvc_Records_In(job, n, p)) : nullptr;
}

}  // namespace Korvel
