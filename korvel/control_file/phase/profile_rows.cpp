// The Laue-class tables of the shift, strain and size coefficients: the one
// description both the reader and the writer walk, so a column cannot shift
// between them. Each line is rows of the control file's description, a
// coefficient a row, its code on the line below.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "control_file/phase/profile_block.hpp"
#include "state/phase_params.hpp"

namespace Korvel {

namespace {

// Profile parameter item + I of the phase in the pattern (the item is the
// line's first parameter), and its code.
template <int I>
Kvc_Value_Place Value_Place(const Kvc_Records& r) {
    // Gives the address of the stored number, so whatever is put through it lands directly in the
    // profile. The index is the line's first parameter plus the row: on a line starting at 70, row
    // 3 is parameter 73.
    return {.real = &r.profile->value[Phase_Params::Index(r.p, r.item + I, r.n)]};
}
// Uses the same index as Value_Place but in the code array, so a coefficient and its code stay
// paired by parameter number. Changing the index in one of the two would attach codes to the wrong
// coefficients.
template <int I>
Kvc_Value_Place Code_Place(const Kvc_Records& r) {
    return {.real = &r.profile->code[Phase_Params::Index(r.p, r.item + I, r.n)]};
}
// The counterpart of Value_Place for a Kvc_Held: it returns a copy of the number instead of an
// address, from the same index. The two must keep agreeing, or a value would be read into one
// parameter and written from another.
template <int I>
double Value_Held(const Kvc_Held& r) {
    return r.profile->value[Phase_Params::Index(r.p, r.item + I, r.n)];
}
// The copy of the code that belongs to Value_Held<I>, again at the same index as Code_Place<I>.
template <int I>
double Code_Held(const Kvc_Held& r) {
    return r.profile->code[Phase_Params::Index(r.p, r.item + I, r.n)];
}
// Read from the line's columns, written nowhere.
bool Read_Only(const Kvc_Held&, Kvc_Line) { return false; }

// The fields of a line's values and of their codes.
struct Columns {
    // Values and codes have separate layouts because they stand on separate lines. The width is
    // equal for both in each of the sets below, so a code sits under its value.
    int width, decimals, code_width, code_decimals;
    bool g_form = false;  // the values in G form
};
// The 13-wide strain set serves the lines with six coefficients, which take 6 x 13 = 78 characters
// where 14-wide fields would take 84. The fine set differs from the ordinary strain set only in
// giving codes six decimals instead of two, and only S_2_1 uses it.
constexpr Columns Shift_Columns{12, 5, 12, 2}, Strain_Columns{14, 6, 14, 2}, Strain_Columns_13{13, 6, 13, 2},
    Strain_Columns_Fine{14, 6, 14, 6}, Size_Columns{11, 6, 11, 2}, General_Strain_Columns{13, 5, 13, 2, true};

constexpr std::string_view Shift_Meaning =
    "a peak-shift coefficient of the phase's Laue class (ModS above 100)";
constexpr std::string_view Quartic_Meaning = "a quartic strain coefficient of the phase's Laue class";
constexpr std::string_view Strain_Harmonic_Meaning =
    "a spherical-harmonic strain coefficient of the Laue class";
constexpr std::string_view Size_Harmonic_Meaning = "a spherical-harmonic size coefficient of the Laue class";
constexpr std::string_view Size_Meaning = "a coefficient of the size model";
constexpr std::string_view General_Strain_Meaning = "a general strain parameter of the phase";
// Stands in as the name of a row that has a column to read but no coefficient in the Laue class,
// so each element of the array still has a name.
constexpr std::string_view Unwritten = "unwritten";

// The row number is a template parameter so that each row can carry plain function pointers with
// its offset built in, which also lets the whole table be constant. A written row has a null
// condition, and a read-only one gets Read_Only, which answers false for whatever line it is asked
// about.
template <int I>
constexpr Kvc_Field Coefficient(std::string_view name, Columns c, bool written, std::string_view meaning) {
    return {.name = name,
            .type = Kvc_Type::Real,
            .holder = Kvc_Holder::Phase_Slot,
            .width = c.width,
            .decimals = c.decimals,
            .place = &Value_Place<I>,
            .held = &Value_Held<I>,
            .code_place = &Code_Place<I>,
            .code_held = &Code_Held<I>,
            .code_width = c.code_width,
            .code_decimals = c.code_decimals,
            .written = written ? nullptr : &Read_Only,
            .g_form = c.g_form,
            .meaning = meaning};
}
// The rows of a line that the reader takes `Read` fields from: the named
// ones written, the rest read only.
template <std::size_t Read, class... Names>
constexpr std::array<Kvc_Field, Read> Coefficients(Columns c, std::string_view meaning, Names... names) {
    // Names beyond Read would get no row and vanish silently, so too many stop the build. At least
    // one is needed because the clamp below takes size() - 1, which wraps round for an empty
    // array.
    static_assert(sizeof...(Names) >= 1 && sizeof...(Names) <= Read);
    // The names go into an array because a parameter pack cannot be picked from by number, and the
    // expansion below needs the name at position I.
    const std::array<std::string_view, sizeof...(Names)> named{names...};
    // The index sequence 0 to Read - 1 turns into one Coefficient per column. Coefficients<5> with
    // "S_400" and "S_220" gives rows 0 and 1 those names and marks them written, while rows 2, 3
    // and 4 are called "unwritten" and are read only.
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        // The clamp keeps the subscript inside the array for each I, including those where the
        // condition picks Unwritten: with two names, I = 4 gives min(4, 1) = 1.
        return std::array<Kvc_Field, Read>{
            Coefficient<int(I)>(I < named.size() ? named[std::min(I, named.size() - 1)] : Unwritten, c,
                                I < named.size(), meaning)...};
    }
    (std::make_index_sequence<Read>{});
}
// A line under its header; a line without one follows the codes of the line before.
constexpr Param_Line L(std::string_view header, int start, std::span<const Kvc_Field> rows) {
    // The rows are held as a span, which does not own them, so they must outlive the line. The
    // arrays here are constants at namespace scope and do; a temporary array passed in would leave
    // the line pointing at nothing. The start is the parameter number of row 0, and the other rows
    // count up from it.
    return {{.line = "Laue-class coefficients", .rows = rows, .head = {header}, .codes_below = true}, start};
}

// The order of the names is the order of the columns and also of the parameters, so D2_200 is 64
// and D2_110 is 69. Reordering them would change which stored number each name refers to.
constexpr auto Shift_101_1 =
    Coefficients<6>(Shift_Columns, Shift_Meaning, "D2_200", "D2_020", "D2_002", "D2_011", "D2_101", "D2_110");
constexpr auto Shift_101_2 =
    Coefficients<5>(Shift_Columns, Shift_Meaning, "D4_400", "D4_040", "D4_004", "D4_220", "D4_202");
constexpr auto Shift_101_3 =
    Coefficients<5>(Shift_Columns, Shift_Meaning, "D4_022", "D4_211", "D4_121", "D4_112", "D4_310");
constexpr auto Shift_101_4 =
    Coefficients<5>(Shift_Columns, Shift_Meaning, "D4_301", "D4_130", "D4_103", "D4_013", "D4_031");
// Four second-order terms fill 64 to 67 here, and 68 and 69 go unused, because the fourth-order
// terms start at 70 in each shift table whatever the number of second-order ones.
constexpr auto Shift_102_1 =
    Coefficients<4>(Shift_Columns, Shift_Meaning, "D2_200", "D2_020", "D2_002", "D2_101");
constexpr auto Shift_102_3 =
    Coefficients<4>(Shift_Columns, Shift_Meaning, "D4_022", "D4_121", "D4_301", "D4_103");
// Differs from Shift_102_1 in its last name only: parameter 67 is D2_110 here and D2_101 there.
// The same stored number therefore means another coefficient when ModS changes between 102 and
// -102.
constexpr auto Shift_m102_1 =
    Coefficients<4>(Shift_Columns, Shift_Meaning, "D2_200", "D2_020", "D2_002", "D2_110");
constexpr auto Shift_m102_3 =
    Coefficients<4>(Shift_Columns, Shift_Meaning, "D4_022", "D4_112", "D4_310", "D4_130");
constexpr auto Shift_103_1 = Coefficients<3>(Shift_Columns, Shift_Meaning, "D2_200", "D2_020", "D2_002");
// Puts six fourth-order terms on one line, 70 to 75. D4_022 ends up at 75, the place it also has
// at the head of the third line for 101, 102 and -102.
constexpr auto Shift_103_2 =
    Coefficients<6>(Shift_Columns, Shift_Meaning, "D4_400", "D4_040", "D4_004", "D4_220", "D4_202", "D4_022");
// Shared by the shift tables 104 to 112, so an edit here reaches nine Laue classes at once.
constexpr auto Shift_104_1 = Coefficients<2>(Shift_Columns, Shift_Meaning, "D2_200", "D2_002");
constexpr auto Shift_104_2 =
    Coefficients<4>(Shift_Columns, Shift_Meaning, "D4_400", "D4_004", "D4_220", "D4_202");
constexpr auto Shift_106_2 =
    Coefficients<4>(Shift_Columns, Shift_Meaning, "D4_400", "D4_004", "D4_112", "D4_211");
// Shared by the tables 108 to 112. The first three names match Shift_106_2, which only adds D4_211
// at parameter 73.
constexpr auto Shift_108_2 = Coefficients<3>(Shift_Columns, Shift_Meaning, "D4_400", "D4_004", "D4_112");
constexpr auto Shift_113_1 = Coefficients<1>(Shift_Columns, Shift_Meaning, "D2_200");
constexpr auto Shift_113_2 = Coefficients<2>(Shift_Columns, Shift_Meaning, "D4_400", "D4_220");
constexpr auto S_1_1 =
    Coefficients<5>(Strain_Columns, Quartic_Meaning, "S_400", "S_040", "S_004", "S_220", "S_202");
constexpr auto S_1_2 =
    Coefficients<5>(Strain_Columns, Quartic_Meaning, "S_022", "S_211", "S_121", "S_112", "S_310");
constexpr auto S_1_3 =
    Coefficients<5>(Strain_Columns, Quartic_Meaning, "S_301", "S_130", "S_103", "S_013", "S_031");
// Has the same names as S_1_1 and differs only in the six decimals of its codes, which is why S_2
// does not share the rows that S_1 and S_m2 use.
constexpr auto S_2_1 =
    Coefficients<5>(Strain_Columns_Fine, Quartic_Meaning, "S_400", "S_040", "S_004", "S_220", "S_202");
constexpr auto S_2_2 = Coefficients<4>(Strain_Columns, Quartic_Meaning, "S_022", "S_121", "S_301", "S_103");
constexpr auto S_m2_2 = Coefficients<4>(Strain_Columns, Quartic_Meaning, "S_022", "S_112", "S_310", "S_130");
// The six terms run from 18 to 23, which leaves S_022 at 23, where the second lines of S_1, S_2
// and S_m2 also begin.
constexpr auto S_3_1 =
    Coefficients<6>(Strain_Columns_13, Quartic_Meaning, "S_400", "S_040", "S_004", "S_220", "S_202", "S_022");
constexpr auto S_4_1 = Coefficients<4>(Strain_Columns, Quartic_Meaning, "S_400", "S_004", "S_220", "S_202");
constexpr auto S_6_1 = Coefficients<4>(Strain_Columns, Quartic_Meaning, "S_400", "S_004", "S_112", "S_211");
constexpr auto S_8_1 = Coefficients<3>(Strain_Columns, Quartic_Meaning, "S_400", "S_004", "S_112");
// Five columns are read but two are written: S_400 at 18 and S_220 at 19. Parameters 20 to 22 are
// filled from the line's further columns and never appear on output through these rows.
constexpr auto S_13_1 = Coefficients<5>(Strain_Columns, Quartic_Meaning, "S_400", "S_220");
constexpr auto Y_1_1 =
    Coefficients<5>(Strain_Columns, Strain_Harmonic_Meaning, "Y00", "Y20", "Y21+", "Y21-", "Y22+");
// Only Y22- at parameter 23 is written; 24 to 27 are read and no more.
constexpr auto Y_1_2 = Coefficients<5>(Strain_Columns, Strain_Harmonic_Meaning, "Y22-");
constexpr auto Y_2_1 =
    Coefficients<5>(Strain_Columns, Strain_Harmonic_Meaning, "Y00", "Y20", "Y22+", "Y22-", "Y40");
constexpr auto Y_2_2 =
    Coefficients<4>(Strain_Columns, Strain_Harmonic_Meaning, "Y42+", "Y42-", "Y44+", "Y44-");
constexpr auto Y_3_1 =
    Coefficients<6>(Strain_Columns_13, Strain_Harmonic_Meaning, "Y00", "Y20", "Y22+", "Y40", "Y42+", "Y44+");
// Holds four terms, 18 to 21, so the line after it starts at 22 and not at 23 as it does after a
// line of five. The read count here and the start of the next line in Y_4 and Y_5 have to change
// together.
constexpr auto Y_4_1 = Coefficients<4>(Strain_Columns, Strain_Harmonic_Meaning, "Y00", "Y20", "Y40", "Y44+");
constexpr auto Y_4_2 =
    Coefficients<4>(Strain_Columns, Strain_Harmonic_Meaning, "Y44-", "Y60", "Y64+", "Y64-");
constexpr auto Y_5_2 = Coefficients<4>(Strain_Columns, Strain_Harmonic_Meaning, "Y60", "Y64+");
constexpr auto Y_6_1 = Coefficients<4>(Strain_Columns, Strain_Harmonic_Meaning, "Y00", "Y20", "Y40", "Y43+");
constexpr auto Y_6_2 = Coefficients<4>(Strain_Columns, Strain_Harmonic_Meaning, "Y43-");
constexpr auto Y_7_1 = Coefficients<4>(Strain_Columns, Strain_Harmonic_Meaning, "Y00", "Y20", "Y40", "Y43-");
constexpr auto Y_7_2 = Coefficients<4>(Strain_Columns, Strain_Harmonic_Meaning, "Y60", "Y63-", "Y66+");
constexpr auto Y_11_1 = Coefficients<4>(Strain_Columns, Strain_Harmonic_Meaning, "Y00", "Y20", "Y40", "Y60");
constexpr auto Y_11_2 = Coefficients<4>(Strain_Columns, Strain_Harmonic_Meaning, "Y66+", "Y66-");
constexpr auto Y_12_2 = Coefficients<4>(Strain_Columns, Strain_Harmonic_Meaning, "Y66+");
constexpr auto Y_13_1 =
    Coefficients<5>(Strain_Columns, Strain_Harmonic_Meaning, "K00", "K41", "K61", "K62", "K81");
// Without K62, K81 moves up to parameter 21, whereas Y_13_1 keeps K62 at 21 and K81 at 22. The
// fifth column is still read, into 22, but is not written.
constexpr auto Y_14_1 = Coefficients<5>(Strain_Columns, Strain_Harmonic_Meaning, "K00", "K41", "K61", "K81");
constexpr auto Z_15_1 =
    Coefficients<6>(Size_Columns, Size_Harmonic_Meaning, "Y00", "Y20", "Y22+", "Y22-", "Y40", "Y42+");
constexpr auto Z_15_2 = Coefficients<3>(Size_Columns, Size_Harmonic_Meaning, "Y42-", "Y44+", "Y44-");
constexpr auto Z_16_1 =
    Coefficients<6>(Size_Columns, Size_Harmonic_Meaning, "Y00", "Y20", "Y40", "Y43-", "Y60", "Y63");
// One written term, Y66+ at 57, with 58 and 59 read only. The size lines take six columns and then
// three, whatever number of them has a name.
constexpr auto Z_16_2 = Coefficients<3>(Size_Columns, Size_Harmonic_Meaning, "Y66+");
// Five names for six columns: parameter 56 is read but not written.
constexpr auto Z_17_1 =
    Coefficients<6>(Size_Columns, Size_Harmonic_Meaning, "K00", "K41", "K61", "K62", "K81");
constexpr auto Z_18_1 =
    Coefficients<6>(Size_Columns, Size_Harmonic_Meaning, "Y00", "Y20", "Y22+", "Y40", "Y42+", "Y44+");
constexpr auto Z_19_1 =
    Coefficients<6>(Size_Columns, Size_Harmonic_Meaning, "Y00", "Y20", "Y40", "Y60", "Y66+", "Y66-");
constexpr auto Z_20_1 =
    Coefficients<6>(Size_Columns, Size_Harmonic_Meaning, "Y00", "Y20", "Y40", "Y43+", "Y43-");
constexpr auto Z_21_1 =
    Coefficients<6>(Size_Columns, Size_Harmonic_Meaning, "Y00", "Y20", "Y40", "Y44+", "Y44-", "Y60");
constexpr auto Z_21_2 = Coefficients<3>(Size_Columns, Size_Harmonic_Meaning, "Y64+", "Y64-");
constexpr auto Z_22_1 =
    Coefficients<6>(Size_Columns, Size_Harmonic_Meaning, "Y00", "Y20", "Y21+", "Y21-", "Y22+", "Y22-");
constexpr auto Z_Other_1 =
    Coefficients<6>(Size_Columns, Size_Meaning, "Siz_1", "Siz_2", "Siz_3", "Siz_4", "Siz_5", "Siz_6");

// The four lines cover 64 to 84 without a gap: six terms from 64, then five each from 70, 75 and
// 80. A start must equal the previous start plus the previous row count, or two lines would share
// a parameter or skip one.
constexpr Param_Line Shift_101[] = {
    L("!   D2_200      D2_020      D2_002      D2_011      D2_101      D2_110   (Laue: -1)", 64, Shift_101_1),
    L("!   D4_400      D4_040      D4_004      D4_220      D4_202", 70, Shift_101_2),
    L("!   D4_022      D4_211      D4_121      D4_112      D4_310", 75, Shift_101_3),
    L("!   D4_301      D4_130      D4_103      D4_013      D4_031", 80, Shift_101_4)};
// The middle line reuses the rows of the -1 class, since the same five terms occur there; only the
// first and third lines are particular to this setting.
constexpr Param_Line Shift_102[] = {
    L("!   D2_200      D2_020      D2_002      D2_101   (Laue:2/m||b) ", 64, Shift_102_1),
    L("!   D4_400      D4_040      D4_004      D4_220      D4_202", 70, Shift_101_2),
    L("!   D4_022      D4_121      D4_301      D4_103", 75, Shift_102_3)};
constexpr Param_Line Shift_m102[] = {
    L("!   D2_200      D2_020      D2_002      D2_110   (Laue:2/m||c)", 64, Shift_m102_1),
    L("!   D4_400      D4_040      D4_004      D4_220      D4_202", 70, Shift_101_2),
    L("!   D4_022      D4_112      D4_310      D4_130", 75, Shift_m102_3)};
constexpr Param_Line Shift_103[] = {
    L("!   D2_200      D2_020      D2_002    (Laue:mmm)", 64, Shift_103_1),
    L("!   D4_400      D4_040      D4_004      D4_220      D4_202       D4_022", 70, Shift_103_2)};
constexpr Param_Line Shift_104[] = {L("!   D2_200      D2_002     (Laue:4/m)", 64, Shift_104_1),
                                    L("!   D4_400      D4_004      D4_220      D4_202 ", 70, Shift_104_2)};
// Has the same rows as Shift_104 and differs only in the Laue symbol in its header. The tables
// from 106 to 114 that share rows are likewise kept apart for their header text.
constexpr Param_Line Shift_105[] = {L("!   D2_200      D2_002     (Laue:4/mmm) ", 64, Shift_104_1),
                                    L("!   D4_400      D4_004      D4_220      D4_202 ", 70, Shift_104_2)};
constexpr Param_Line Shift_106[] = {L("!   D2_200      D2_002     (Laue:-3 R)  ", 64, Shift_104_1),
                                    L("!   D4_400      D4_004      D4_112      D4_211", 70, Shift_106_2)};
constexpr Param_Line Shift_107[] = {L("!   D2_200      D2_002     (Laue:-3m R)", 64, Shift_104_1),
                                    L("!   D4_400      D4_004      D4_112      D4_211", 70, Shift_106_2)};
constexpr Param_Line Shift_108[] = {L("!   D2_200      D2_002     (Laue:-3 H)", 64, Shift_104_1),
                                    L("!   D4_400      D4_004      D4_112", 70, Shift_108_2)};
constexpr Param_Line Shift_109[] = {L("!   D2_200      D2_002     (Laue:-3m1)", 64, Shift_104_1),
                                    L("!   D4_400      D4_004      D4_112", 70, Shift_108_2)};
constexpr Param_Line Shift_110[] = {L("!   D2_200      D2_002     (Laue:-31m)", 64, Shift_104_1),
                                    L("!   D4_400      D4_004      D4_112", 70, Shift_108_2)};
constexpr Param_Line Shift_111[] = {L("!   D2_200      D2_002     (Laue:6/m)", 64, Shift_104_1),
                                    L("!   D4_400      D4_004      D4_112", 70, Shift_108_2)};
constexpr Param_Line Shift_112[] = {L("!   D2_200      D2_002     (Laue:6/mmm)", 64, Shift_104_1),
                                    L("!   D4_400      D4_004      D4_112", 70, Shift_108_2)};
constexpr Param_Line Shift_113[] = {L("!   D2_200     (Laue: m3)", 64, Shift_113_1),
                                    L("!   D4_400      D4_220    ", 70, Shift_113_2)};
constexpr Param_Line Shift_114[] = {L("!   D2_200     (Laue: m3m)", 64, Shift_113_1),
                                    L("!   D4_400      D4_220    ", 70, Shift_113_2)};
// The quartic and the harmonic strain tables both start at parameter 18, so the strain type and
// model decide what a stored number means. Parameter 19 is S_040 in this table and Y20 in Y_1.
constexpr Param_Line S_1[] = {
    L("!   S_400         S_040         S_004         S_220         S_202", 18, S_1_1),
    L("!   S_022         S_211         S_121         S_112         S_310", 23, S_1_2),
    L("!   S_301         S_130         S_103         S_013         S_031", 28, S_1_3)};
constexpr Param_Line S_2[] = {
    L("!   S_400         S_040         S_004         S_220         S_202", 18, S_2_1),
    L("!       S_022         S_121         S_301         S_103", 23, S_2_2)};
constexpr Param_Line S_m2[] = {
    L("!       S_400         S_040         S_004         S_220         S_202", 18, S_1_1),
    L("!       S_022         S_112         S_310         S_130", 23, S_m2_2)};
constexpr Param_Line S_3[] = {
    L("!      S_400        S_040        S_004        S_220        S_202        S_022", 18, S_3_1)};
constexpr Param_Line S_4[] = {L("!       S_400         S_004         S_220         S_202", 18, S_4_1)};
constexpr Param_Line S_6[] = {L("!       S_400         S_004         S_112         S_211", 18, S_6_1)};
constexpr Param_Line S_8[] = {L("!       S_400         S_004         S_112", 18, S_8_1)};
constexpr Param_Line S_13[] = {L("!       S_400         S_220", 18, S_13_1)};
constexpr Param_Line Y_1[] = {
    L("!     Y00           Y20          Y21+          Y21-          Y22+  (Strain)", 18, Y_1_1),
    L("!     Y22-                                                         (Strain)", 23, Y_1_2)};
constexpr Param_Line Y_2[] = {
    L("!       Y00           Y20           Y22+          Y22-          Y40  (Strain)", 18, Y_2_1),
    L("!       Y42+          Y42-          Y44+          Y44-               (Strain)", 23, Y_2_2)};
// Uses the same rows as Y_2, in the same order; just the spacing of the headers differs.
constexpr Param_Line Y_m2[] = {
    L("!     Y00           Y20          Y22+          Y22-           Y40  (Strain)", 18, Y_2_1),
    L("!     Y42+          Y42-         Y44+          Y44-                (Strain)", 23, Y_2_2)};
constexpr Param_Line Y_3[] = {
    L("!      Y00          Y20          Y22+         Y40          Y42+         Y44+  (Strain)", 18, Y_3_1)};
constexpr Param_Line Y_4[] = {
    L("!       Y00           Y20           Y40           Y44+  (Strain)", 18, Y_4_1),
    L("!       Y44-          Y60           Y64+          Y64-  (Strain)", 22, Y_4_2)};
constexpr Param_Line Y_5[] = {
    L("!       Y00           Y20           Y40           Y44+   (Strain)", 18, Y_4_1),
    L("!       Y60           Y64+                               (Strain)", 22, Y_5_2)};
constexpr Param_Line Y_6[] = {
    L("!       Y00           Y20           Y40           Y43+   (Strain)", 18, Y_6_1),
    L("!       Y43-                                             (Strain)", 22, Y_6_2)};
constexpr Param_Line Y_7[] = {
    L("!       Y00           Y20           Y40           Y43-  (Strain)", 18, Y_7_1),
    L("!       Y60           Y63-          Y66+                (Strain)", 22, Y_7_2)};
constexpr Param_Line Y_11[] = {
    L("!       Y00           Y20           Y40           Y60     (Strain)", 18, Y_11_1),
    L("!       Y66+          Y66-                                (Strain)", 22, Y_11_2)};
constexpr Param_Line Y_12[] = {
    L("!       Y00           Y20           Y40           Y60      (Strain)", 18, Y_11_1),
    L("!       Y66+                                               (Strain)", 22, Y_12_2)};
constexpr Param_Line Y_13[] = {
    L("!         K00            K41           K61           K62           K81   (Strain)", 18, Y_13_1)};
constexpr Param_Line Y_14[] = {
    L("!          K00           K41           K61           K81   (Strain)", 18, Y_14_1)};
constexpr Param_Line Z_15[] = {
    L("!   Y00        Y20         Y22+       Y22-        Y40       Y42+", 51, Z_15_1),
    L("!   Y42-       Y44+        Y44-", 57, Z_15_2)};
constexpr Param_Line Z_16[] = {
    L("!   Y00        Y20         Y40        Y43-        Y60       Y63 ", 51, Z_16_1),
    L("!   Y66+ ", 57, Z_16_2)};
constexpr Param_Line Z_17[] = {L("!   K00        K41         K61        K62         K81 ", 51, Z_17_1)};
constexpr Param_Line Z_18[] = {
    L("!   Y00        Y20         Y22+       Y40         Y42+      Y44+ ", 51, Z_18_1)};
constexpr Param_Line Z_19[] = {
    L("!   Y00        Y20         Y40        Y60         Y66+      Y66- ", 51, Z_19_1)};
constexpr Param_Line Z_20[] = {L("!   Y00        Y20         Y40        Y43+        Y43- ", 51, Z_20_1)};
constexpr Param_Line Z_21[] = {
    L("!   Y00        Y20         Y40        Y44+        Y44-      Y60 ", 51, Z_21_1),
    L("!   Y64+       Y64-+ ", 57, Z_21_2)};
// Unlike Z_15, Z_16 and Z_21, this table has no second line, so 57 to 59 are neither read nor
// written through it.
constexpr Param_Line Z_22[] = {
    L("!   Y00        Y20         Y21+       Y21-        Y22+      Y22- ", 51, Z_22_1)};
constexpr Param_Line Z_Other[] = {
    L("!   Siz_1      Siz_2       Siz_3      Siz_4       Siz_5     Siz_6", 51, Z_Other_1)};

// The twelve general strain parameters, six a line under one title: those
// of Str 1, -1 and 4 without a strain model, and those Str 3 adds to the
// generalised size.
constexpr auto General_Strain_1 = Coefficients<6>(General_Strain_Columns, General_Strain_Meaning, "Strain4",
                                                  "Strain5", "Strain6", "Strain7", "Strain8", "Strain9");
constexpr auto General_Strain_2 = Coefficients<6>(General_Strain_Columns, General_Strain_Meaning, "Strain10",
                                                  "Strain11", "Strain12", "Strain13", "Strain14", "Strain15");
// Strain4 is parameter 21 and Strain15 is 32, an offset of 17. The range overlaps the tables that
// start at 18: 21 is Strain4 here but S_220 in S_1, so these lines and those of a strain model
// cannot both hold for one phase.
constexpr Param_Line General_Strains[] = {L("! 12 General strain parameters:", 21, General_Strain_1),
                                          L("", 27, General_Strain_2)};
// The same twelve parameters as General_Strains under another title, so the two share their rows
// and differ only in text.
constexpr Param_Line Additional_Strains[] = {L("! 12 Additional strain parameters:", 21, General_Strain_1),
                                             L("", 27, General_Strain_2)};

}  // namespace

// Returns a view of a constant table, which stays valid for the life of the program. Only the
// listed numbers match, and the sign counts: -102 has a table of its own, while -101 gives an
// empty span, meaning no lines.
std::span<const Param_Line> Shift_Row(int mods) {
    switch (mods) {
        case 101: return Shift_101;
        case 102: return Shift_102;
        case -102: return Shift_m102;
        case 103: return Shift_103;
        case 104: return Shift_104;
        case 105: return Shift_105;
        case 106: return Shift_106;
        case 107: return Shift_107;
        case 108: return Shift_108;
        case 109: return Shift_109;
        case 110: return Shift_110;
        case 111: return Shift_111;
        case 112: return Shift_112;
        case 113: return Shift_113;
        case 114: return Shift_114;
        default: return {};
    }
}

// The order of the tests matters. Str 3 is settled before the model is looked at, so Strain_Row(3,
// 13) gives the additional parameters, and model 0 is settled before the switches, neither of
// which lists it. After that the same model number leads to different families: model 5 gives S_4
// for Str 1 and Y_5 for Str 4.
std::span<const Param_Line> Strain_Row(int str, int model) {
    if (str == 3) return Additional_Strains;
    if ((str == 1 || str == -1 || str == 4) && model == 0) return General_Strains;
    if (str == 1 || str == -1) {
        switch (model) {
            case 1: return S_1;
            case 2: return S_2;
            case -2: return S_m2;
            case 3: return S_3;
            // Models that use the same quartic terms share a table, here and in the cases below,
            // because a quartic header names no Laue class.
            case 4: case 5: return S_4;
            case 6: case 7: return S_6;
            case 8: case 9: case 10: case 11: case 12: return S_8;
            case 13: case 14: return S_13;
            default: return {};
        }
    }
    // The harmonic models are grouped differently from the quartic ones: model 8 goes with 6 here
    // but with 9 to 12 above, and 11 and 12 each have their own table. The case lists cannot be
    // copied from one switch to the other.
    if (str == 4) {
        switch (model) {
            case 1: return Y_1;
            case 2: return Y_2;
            case -2: return Y_m2;
            case 3: return Y_3;
            case 4: return Y_4;
            case 5: return Y_5;
            case 6: case 8: return Y_6;
            case 7: case 9: case 10: return Y_7;
            case 11: return Y_11;
            case 12: return Y_12;
            case 13: return Y_13;
            case 14: return Y_14;
            default: return {};
        }
    }
    // Reached by a Str other than 1, -1, 3 and 4. The caller gets an empty span, the same answer
    // as for an unlisted model.
    return {};
}

// The size model is looked up without its sign, so 15 and -15 give the same table, unlike the
// strain models, where 2 and -2 differ.
std::span<const Param_Line> Size_Row(int model) {
    switch (std::abs(model)) {
        case 15: return Z_15;
        case 16: return Z_16;
        case 17: return Z_17;
        case 18: return Z_18;
        case 19: return Z_19;
        case 20: return Z_20;
        case 21: return Z_21;
        case 22: return Z_22;
        // Models from 23 up have no harmonic names and fall to the six general size coefficients,
        // with 30 left out; model 14 gives no lines and model 23 gives Z_Other. Both branches
        // spell out the span type because the conditional operator needs a common type and does
        // not accept bare braces.
        default: return std::abs(model) >= 23 && model != 30 ? std::span<const Param_Line>(Z_Other) : std::span<const Param_Line>{};
    }
}

}  // namespace Korvel
