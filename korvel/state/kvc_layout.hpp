// The control file's lines of numbers described once, one row per field:
// its name, its type and Fortran field, the refinement code beside it when
// it has one, where its value is held (per job, per pattern, per phase, per
// phase in a pattern), when it is written, and the layouts it stands in. A
// block is one kind of line: its rows in their order, the comment line
// over it, and whether the codes of its values stand on a line of their
// own below. The reader and the writer of those lines, the comparison of
// two jobs and Tabrell's dialogs take a field from its row, so a new field
// is one row here (with its member in the table that holds it, and its line
// on kv2k's page, which a test holds to the rows).
//
// A line of the job's blocks stands in two layouts: the single-pattern
// layout has one line of all the block's fields (the job's and pattern 1's,
// in the order of the rows); the multi-pattern layout has one line of the
// job's fields, then one line per pattern of the pattern's fields (a field
// of the multi-pattern layout only stands there alone). Which of a
// pattern's or a phase's blocks stand in the file (the instrument line of
// a time-of-flight pattern or that of a wavelength) is the reader's and
// the writer's walk through the file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace Korvel {

struct Job_State;
struct Pattern_Entry;
struct Pattern_Globals;
struct Phase_Entry;
struct Phase_Params;
struct Phase_Crystal_Entry;
struct Profile_Pattern_Entry;
struct Profile_Phase_Entry;
struct Phase_Pattern_Entry;
struct Run_Scalars;
struct Closing_Blocks;
struct Stfac_Codes;

// A text field is read as the line's next word, of at most its width (or
// of its read width, where the reader takes a shorter word than the writer
// gives room for); a flag is held as a bool and stands in the file as an integer, 1 for true
// (read: any integer but 0).
enum class Kvc_Type : std::uint8_t { Integer, Real, Text, Flag };

// Where a value is held: one per job (Run_Scalars), one per pattern (its
// Pattern_Entry, or a global parameter of the pattern with its code), one
// per phase (Phase_Entry or its structure-type codes), one per phase in a
// pattern (its entry, or a profile parameter of the phase with its code),
// one per job in the search of the closing block (Search_Params), or one
// per job in its single-crystal calculation (Sxtal_Calc_Params).
enum class Kvc_Holder : std::uint8_t { Job, Pattern, Pattern_Slot, Phase, Phase_Pattern, Search, Phase_Slot, Sxtal };
inline constexpr int Kvc_Holder_Count = 8;

// The bound the reader holds a real to: that of any quantity of the file,
// that of a value on the scale of the counts, or none (a limit a huge value
// lifts).
enum class Kvc_Bound : std::uint8_t { Quantity, Counts, Any };

// The kinds of line the rows describe.
enum class Kvc_Block : std::uint8_t {
    Job_Line,         // "!Job Npr Nph ...", and "!Nph Dum ..." with "!Job Npr Nba ..."
    Output_Flags,     // "!Ipr Ppl Ioc ...", and "!Mat Kvc ..." with "!Ipr Ppl Ioc Ls1 ..."
    Cycle_Line,       // "!NCY  Eps  R_at  R_an  R_pr  R_gl" (the range after it is the pattern's own)
    Wavelength_Line,  // "! Lambda1  Lambda2    Ratio ...": a pattern of a wavelength
    Tof_Line,         // "!  Bkpos        Wdt    Iabscor": a time-of-flight or energy pattern
    Range_Angle,      // "Thmin Step Thmax PSD Sent0": the range of a pattern of a wavelength
    Range_Energy,     // "Emin <Step> Emax"
    Range_Tof,        // "TOF-min <Step> TOF-max"
    Background_Point, // a point of an interpolated background, a line each
    Excluded_Region,  // an excluded region, a line each
    Zero_Angle,       // "!  Zero    Code    SyCos ...": the zero line of a pattern of a wavelength
    Zero_Tof,         // "!    Zero    Code      Dtt1 ...": that of a time-of-flight pattern
    Zero_Energy,      // "!    Zero    Code      StE1 ...": that of an energy pattern
    Crossover,        // "!   Zerot/Code    Dtt1t/Code ...": the epithermal-thermal cross-over
    Microabsorption,  // "!   P0    Cod_P0    Cp ..."
    Fourier_Window,   // the window of a Fourier-filtered background
    Background_Group, // six coefficients of an analytical background, their codes below
    Background_Transform,  // the four coefficients of a background read from a file (Nba 1)
    Phase_Line,       // "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf ...": a phase in the single-pattern layout
    Phase_More,       // "!Jvi Jdi Hel Sol Mom Ter  Brind ...": its line when More is not 0
    Phase_Line_Multi, // "!Nat Dis Ang Jbt Isy ...": a phase in the multi-pattern layout
    Phase_More_Multi, // "!Jvi Jdi Hel Sol Mom Ter  N_Domains"
    Phase_Pattern_Line,    // "!Irf Npr Jtyp  Nsp_Ref Ph_Shift": the phase in a pattern it contributes to
    Phase_Direction_Line,  // "! Pr1    Pr2    Pr3   Brind. ...": its orientation and absorption there
    Symmetry_Counts,       // "!Nsym Cen Laue MagMat": the counts over the operators of a phase (Isy not 0)
    Modulated_Counts,      // "!Nsym Cen Laue DepMat MagMat": those of a modulated phase (Jbt 15)
    Basis_Counts,          // "! Nsym   Cen  Laue Ireps N_Bas": those of a phase of basis functions (Isy -2)
    Bond_Valence_Counts,   // "!  N_cations   N_anions     Tolerance(%) ...": a bond-valence calculation
    Distance_Line,         // "! Max_dst(dist) (angles)  Bond-Valence Calc.": a phase's distance calculation (Jdi 3, 4)
    Monte_Carlo_Line,      // "! Nconfg   Nsolu  Num_Ref  Nscalef": the closing block of a Monte Carlo search (|Cry| 2)
    Anneal_Line,           // "!  T_ini    Anneal   Accept ...": that of simulated annealing (|Cry| 3)
    Anneal_Counts,         // "! NCyclM   Nsolu Num_Ref Nscalef  NAlgor": its counts, after it
    Swap_Line,             // "! ISwap     Var-Real/Imag": its last line
    Real_Imag_Line,        // "! Coefficients for Real/Imag switch": Var-Real/Imag of them, after it
    Sxtal_Line,            // "! Lambda   itypd ...  UB_mat": the closing block of a single-crystal calculation (Cry 4)
    UB_Row,                // "! UB_matrix": a row of its UB matrix a line each (UB_mat not 0)
    // The lines of a phase's profile block in a pattern, their codes on the
    // line below.
    Scale_Factors,         // "!   Sc1        Sc2 ...": the first line of the layout of scale factors
    Scale_Factors_Counted, // "...   Num_ScaleFact": the same with more than the six
    Scale_Factors_7,       // "!   Sc7        Sc8 ...": scale factors 7 to 12 (and the domains' fractions)
    Scale_Factors_13,      // "!   Sc13       Sc14 ...": 13 to 18
    Scale_Factors_19,      // "!   Sc19       Sc20 ...": 19 to 24
    Extinction_Line,       // "! Ext1       Ext2 ...   Ext-Model": the extinction of the layout of scale factors
    Scale_Shape_Line,      // "!  Scale        Shape1      Bov ...": a pattern of a wavelength
    Scale_Shape_Tof,       // "!  Scale       Extinc      Bov ...": a time-of-flight pattern
    Widths_Line,           // "!       U         V          W ... Size-Model"
    Widths_Split,          // "!       Ul        Vl ... Size-Model": the left half of a split peak
    Widths_Tof,            // "!     Sig-2      Sig-1 ... Size-Model": a time-of-flight pattern
    Cell_Line,             // "!     a          b         c        alpha ...": the cell of the phase
    Shift_Line,            // "!   Shift1    Shift2    Shift3    ModS": the phase's peak shifts (Sol 1)
    General_Size,          // "!      h2           k2 ...": the generalised size (quadratic form)
    Orientation_Line,      // "!  Pref1    Pref2      Asy1 ...": a pattern of a wavelength
    Orientation_Axial,     // "!  Pref1 ... S_L      D_L": the same with the axial divergence
    Orientation_Tof,       // "!      Pref1      Pref2        alph0 ...": a time-of-flight pattern
    Orientation_Ikeda,     // "... alph1       Kappa": that of the Ikeda-Carpenter function
    Lambda2_Widths,        // "!Additional U,V,W parameters for Lambda2": a second wavelength of its own widths
    Right_Widths,          // "!       Ur        Vr ...": the right half of a split peak
    Lorentz_Widths,        // "!    Gam-2     Gam-1 ...": the Lorentzian widths of a time-of-flight pattern
    Phase_Shift_Line,      // "!      Zero_ph      SyCos_ph ...": the phase's own zero (Ph_Shift not 0)
    Crossover_Rise_Decay,  // "!     alph0t      beta0t ...": the thermal rise and decay of a cross-over pattern
    Added_Strains,         // "! 5 additional strain parameters ...": strain models 9 and above
    Scale_Spares,          // "! x-Lambda/2  + ...": the line after the cell in the layout of scale factors
    Tls_Line,              // "! TLS parameters: ": a further parameter of a rigid-body phase (Furth), a line each
};
inline constexpr Kvc_Block Kvc_Blocks[] = {
    Kvc_Block::Job_Line,         Kvc_Block::Output_Flags,       Kvc_Block::Cycle_Line,
    Kvc_Block::Wavelength_Line,  Kvc_Block::Tof_Line,           Kvc_Block::Range_Angle,
    Kvc_Block::Range_Energy,     Kvc_Block::Range_Tof,          Kvc_Block::Background_Point,
    Kvc_Block::Excluded_Region,  Kvc_Block::Zero_Angle,         Kvc_Block::Zero_Tof,
    Kvc_Block::Zero_Energy,      Kvc_Block::Crossover,          Kvc_Block::Microabsorption,
    Kvc_Block::Fourier_Window,   Kvc_Block::Background_Group,   Kvc_Block::Background_Transform,
    Kvc_Block::Phase_Line,       Kvc_Block::Phase_More,         Kvc_Block::Phase_Line_Multi,
    Kvc_Block::Phase_More_Multi, Kvc_Block::Phase_Pattern_Line, Kvc_Block::Phase_Direction_Line,
    Kvc_Block::Symmetry_Counts,  Kvc_Block::Modulated_Counts,   Kvc_Block::Basis_Counts,
    Kvc_Block::Bond_Valence_Counts, Kvc_Block::Distance_Line,      Kvc_Block::Monte_Carlo_Line,
    Kvc_Block::Anneal_Line,      Kvc_Block::Anneal_Counts,      Kvc_Block::Swap_Line,
    Kvc_Block::Real_Imag_Line,   Kvc_Block::Sxtal_Line,         Kvc_Block::UB_Row,
    Kvc_Block::Scale_Factors,    Kvc_Block::Scale_Factors_Counted, Kvc_Block::Scale_Factors_7,
    Kvc_Block::Scale_Factors_13, Kvc_Block::Scale_Factors_19,   Kvc_Block::Extinction_Line,
    Kvc_Block::Scale_Shape_Line, Kvc_Block::Scale_Shape_Tof,    Kvc_Block::Widths_Line,
    Kvc_Block::Widths_Split,     Kvc_Block::Widths_Tof,         Kvc_Block::Cell_Line,
    Kvc_Block::Shift_Line,       Kvc_Block::General_Size,
    Kvc_Block::Orientation_Line, Kvc_Block::Orientation_Axial,  Kvc_Block::Orientation_Tof,
    Kvc_Block::Orientation_Ikeda, Kvc_Block::Lambda2_Widths,    Kvc_Block::Right_Widths,
    Kvc_Block::Lorentz_Widths,   Kvc_Block::Phase_Shift_Line,   Kvc_Block::Crossover_Rise_Decay,
    Kvc_Block::Added_Strains,    Kvc_Block::Scale_Spares,       Kvc_Block::Tls_Line,
};

// The records a row's value is held in, for pattern n and phase p: the
// job's (its scalars and its closing block), the pattern's (its entry and its
// global parameters), the phase's (its entry and its codes) and the phase's
// in the pattern (its entry and the profile parameters), the models of
// the phase's profile (its size and strain models) and of its crystal (its
// extinction), and the phase's profile in the pattern (its count of scale
// factors). `item` is the
// entry of a block that stands once per entry (a background point, from
// 0), or the first global parameter of a group after the block's own.
template <bool Const>
struct Kvc_Records_Of {
    template <class T>
    using Ref = std::conditional_t<Const, const T*, T*>;
    Ref<Run_Scalars> job = nullptr;
    Ref<Pattern_Entry> pattern = nullptr;
    Ref<Pattern_Globals> globals = nullptr;
    Ref<Phase_Entry> phase = nullptr;
    Ref<Stfac_Codes> codes = nullptr;
    Ref<Phase_Pattern_Entry> in_pattern = nullptr;
    Ref<Closing_Blocks> closing = nullptr;  // its search and its single-crystal calculation
    Ref<Phase_Params> profile = nullptr;
    Ref<Profile_Phase_Entry> models = nullptr;
    Ref<Phase_Crystal_Entry> crystal = nullptr;
    Ref<Profile_Pattern_Entry> profile_in_pattern = nullptr;
    int n = 1, p = 0, item = 0;
    // The same records as the writer sees them.
    operator Kvc_Records_Of<true>() const
        requires(!Const)
    {
        return {job, pattern, globals, phase, codes, in_pattern, closing, profile, models, crystal, profile_in_pattern, n, p, item};
    }
};
using Kvc_Records = Kvc_Records_Of<false>;  // as the reader and the editor change them
using Kvc_Held = Kvc_Records_Of<true>;      // as the writer and the comparison see them
// Those of pattern n (from 1) and phase p (from 1; 0: no phase) of a job.
Kvc_Records Kvc_Records_In(Job_State& job, int n, int p = 0, int item = 0);
Kvc_Held Kvc_Records_In(const Job_State& job, int n, int p = 0, int item = 0);

// Where a number is read to: the one pointer of its type, the other null,
// and the bound a real read there is held to (a text's place is its row's
// word_place; its value place has neither pointer).
struct Kvc_Value_Place {
    int* integer = nullptr;
    float* real = nullptr;
    Kvc_Bound bound = Kvc_Bound::Quantity;
};

// The fields of the block's line in a layout: the single-pattern line, the
// multi-pattern line of the job, or that of a pattern; or the whole line of
// a block that stands alike in both layouts (a pattern's or a phase's).
enum class Kvc_Line : std::uint8_t { Single, Multi_Job, Multi_Pattern, Whole };

struct Kvc_Field {
    std::string_view name;
    Kvc_Type type;
    Kvc_Holder holder;
    int width, decimals;  // the field: I4 is (4, 0), F5.2 (5, 2), a text of 3 (3, 0)
    int read_width = 0;   // a text's longest word read, where shorter than its width (0: its width)
    Kvc_Value_Place (*place)(const Kvc_Records&) = nullptr;
    double (*held)(const Kvc_Held&) = nullptr;  // the value as written (a number)
    // A text's place and the text as written (null for a number).
    std::string* (*word_place)(const Kvc_Records&) = nullptr;
    const std::string& (*held_word)(const Kvc_Held&) = nullptr;
    bool* (*flag_place)(const Kvc_Records&) = nullptr;  // a flag's place (null for any other)
    // The refinement code of the value (null: none) and its field: beside
    // the value, or on the codes line of a block whose codes stand below.
    Kvc_Value_Place (*code_place)(const Kvc_Records&) = nullptr;
    double (*code_held)(const Kvc_Held&) = nullptr;
    int code_width = 0, code_decimals = 0;
    // When the value is written (null: wherever its line is); it is read
    // wherever its line is, so a writer that leaves it out reads its columns
    // as nothing.
    bool (*written)(const Kvc_Held&, Kvc_Line) = nullptr;
    Kvc_Bound bound = Kvc_Bound::Quantity;
    bool multi_only = false;  // stands in the multi-pattern layout only
    // Written in its field's own columns when it fits them (no blank kept
    // before it), and whole after a blank only when it is wider.
    bool tight = false;
    bool g_form = false;  // a real written in G form (Gw.d): a scale factor, whatever its size
    int blanks_before = 0, blanks_after = 0;  // the blank columns written around the field
    std::string_view meaning;  // what the value says, as kv2k's page lists it

    constexpr bool Per_Pattern() const {
        return holder == Kvc_Holder::Pattern || holder == Kvc_Holder::Pattern_Slot || holder == Kvc_Holder::Phase_Pattern ||
               holder == Kvc_Holder::Phase_Slot;
    }
    constexpr bool Coded() const { return code_place != nullptr; }
    // The value held, as written (a value held as its magnitude with its
    // sign apart is written with the sign).
    double Held(const Kvc_Held& r) const { return held(r); }
    const std::string& Held_Word(const Kvc_Held& r) const { return held_word(r); }
    bool Written(const Kvc_Held& r, Kvc_Line line) const { return !written || written(r, line); }
};

// A comment text with the number of the pattern after it in I<number_width>
// (0: no number).
struct Kvc_Text {
    std::string_view text;
    int number_width = 0;
};

struct Kvc_Block_Description {
    std::string_view line;  // its name on kv2k's page
    std::span<const Kvc_Field> rows;
    // The comment line over the block's line, and the one of the
    // single-pattern layout where that differs; none given: the names of
    // the fields, each over its field.
    Kvc_Text head = {}, single_head = {};
    Kvc_Text tail = {};  // after the values
    bool codes_below = false;  // the codes on a line of their own, after the values' line
    // A line for each entry of a table (a background point, an excluded
    // region: the records' item), under one head.
    bool entries = false;
};
const Kvc_Block_Description& Kvc_Block_Of(Kvc_Block block);
inline std::span<const Kvc_Field> Kvc_Fields(Kvc_Block block) { return Kvc_Block_Of(block).rows; }
// The row named `name` in a block; null when the block has none.
const Kvc_Field* Kvc_Field_Named(Kvc_Block block, std::string_view name);

// Inline: the reader and the writer ask it of every field of every line.
inline bool On_Line(const Kvc_Field& f, Kvc_Line line) {
    switch (line) {
        case Kvc_Line::Single: return !f.multi_only;
        case Kvc_Line::Multi_Job: return !f.Per_Pattern();
        case Kvc_Line::Multi_Pattern: return f.Per_Pattern();
        case Kvc_Line::Whole: return true;
    }
    return false;
}
// The comment line over the block's fields on `line` for pattern n: the
// block's text, or each name right under its field's last column, a '!' in
// column 1.
std::string Kvc_Head(Kvc_Block block, Kvc_Line line, int n = 1);

// Where the value of a field is held in a job, for pattern n (from 1; a
// job's field whatever n) and phase p.
Kvc_Value_Place Kvc_Place(Job_State& job, const Kvc_Field& f, int n, int p = 0);
// The same for a text's row.
std::string* Kvc_Word_Place(Job_State& job, const Kvc_Field& f, int n, int p = 0);

}  // namespace Korvel
