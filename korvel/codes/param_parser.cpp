// PARSE_PARAM_NAME: from a symbolic name back to the quantity it names.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "codes/param_names.hpp"
#include "math/number_words.hpp"
#include "state/atom_tables.hpp"
#include "state/phase_flags.hpp"
#include "state/stfac_kernel_codes.hpp"

namespace Korvel {

namespace {

using LTCX_Text::Trimmed;

// Turns a parameter name back into its kind, slot and owner numbers. PARSE_PARAM_NAME trims the
// name, looks for the markers "_pat" and "_ph" and hands over to one of four parsers, which fill
// the key and report whether the name is known. The phase, global and atom parsers look the stem
// up in tables sorted longest first; the phase parser then goes on to the amplitude labels and the
// special reflections. Offsets found in the name are also applied to its upper-case copy, so Upper
// has to keep the length of the text.
struct Stem {
    const char* text;
    int slot;       // the slot of the stem, or of number 1 of a family
    int step = 0;   // a family: slot = slot + step * (number - 1)
    int count = 0;  // numbers 1 to count of a family
};

// Phase stems. The numbered families take their number; the special
// reflections are read by their own step, whose slots depend on the phase's
// amplitudes.
const Stem Phase_Stems[] = {
    {"Scale1", 1},          {"Scale", 1},       {"Scale2", 2},
    {"Bover", 2},           {"Scale3", 3},      {"Sig-2", 3},
    {"U-left", 3},          {"U-cagl", 3},      {"Scale4", 4},
    {"Sig-1", 4},           {"V-left", 4},      {"V-cagl", 4},
    {"Scale5", 5},          {"Sig-0", 5},       {"W-left", 5},
    {"W-cagl", 5},          {"Cell_A", 6},      {"Cell_B", 7},
    {"Cell_C", 8},          {"Cell_D", 9},      {"Cell_E", 10},
    {"Cell_F", 11},         {"Scale6", 12},     {"Or1", 12},
    {"Ext1", 13},           {"Or2", 13},        {"Ext2", 14},
    {"Alpha0", 14},         {"Asym1", 14},      {"Ext3", 15},
    {"XTOF", 15},           {"X-left", 15},     {"X-tan", 15},
    {"Ext4", 16},           {"YTOF", 16},       {"Y-left", 16},
    {"Y-cos", 16},          {"Ext5", 17},       {"ExtTOF", 17},
    {"EtaPV", 17},          {"MPears", 17},     {"Ext6", 18},
    {"Strain1", 18},        {"Ext7", 19},       {"Strain2", 19},
    {"Strain3", 20},        {"Strain4", 21},    {"Strain5", 22},
    {"Strain6", 23},        {"Strain7", 24},    {"Strain8", 25},
    {"Strain9", 26},        {"Strain10", 27},   {"Strain11", 28},
    {"Strain12", 29},       {"Strain13", 30},   {"Strain14", 31},
    {"Strain15", 32},       {"LorStr", 33},     {"Z1", 34},
    {"G-Size", 34},         {"Beta0", 35},      {"Asym2", 35},
    {"Alpha1", 36},         {"Asym3", 36},      {"Beta1", 37},
    {"Asym4", 37},          {"Shift1", 38},     {"Shift2", 39},
    {"Shift3", 40},         {"TOF_Abs1", 41},   {"SL_asym", 41},
    {"Shp1", 41},           {"TOF_Abs2", 42},   {"DL_asym", 42},
    {"Shp2", 42},           {"U-Lam2", 43},     {"V-Lam2", 44},
    {"W-Lam2", 45},         {"Gam-2", 46},      {"U-Rght", 46},
    {"Gam-1", 47},          {"V-Rght", 47},     {"Gam-0", 48},
    {"W-Rght", 48},         {"LStr", 49},       {"EtaRght0", 49},
    {"LSiz", 50},           {"X-Rght", 50},     {"Z0", 51},
    {"L-Size", 51},         {"Size1", 51},      {"Size2", 52},
    {"Size3", 53},          {"Size4", 54},      {"Size5", 55},
    {"Size6", 56},          {"Size7", 57},      {"Size8", 58},
    {"Size9", 59},          {"Alph0t", 60},     {"Beta0t", 61},
    {"Alph1t", 62},         {"Beta1t", 63},     {"D2_Shf", 64, 1, 6},
    {"D4_Shf", 70, 1, 15},  {"Shf", 64, 1, 21}, {"PO_MDol_", 85, 2, 5},
    {"PO_Frac_", 86, 2, 5}, {"phZero", 95},     {"phSyCos", 96},
    {"phSySin", 97},        {"Scale7", 20},     {"Scale8", 21},
    {"Scale9", 22},         {"Scale10", 23},    {"Scale11", 24},
    {"Scale12", 25},        {"Scale13", 26},    {"Scale14", 27},
    {"Scale15", 28},        {"Scale16", 29},    {"Scale17", 30},
    {"Scale18", 31},        {"Scale19", 32},    {"Scale20", 33},
    {"Scale21", 34},        {"Scale22", 36},    {"Scale23", 37},
    {"Scale24", 38},
};

// Atom stems; "FF" is followed by the form-factor number and "_".
const Stem Atom_Stems[] = {
    {"X_", 1},
    {"Y_", 2},
    {"Z_", 3},
    {"Biso_", 4},
    {"Occ_", 5},
    {"C1_", 6},
    {"Rx_", 6},
    {"Rmom_", 6},
    {"Mr_", 6},
    {"C2_", 7},
    {"Ry_", 7},
    {"RPhi_", 7},
    {"ThRGB_", 7},
    {"Mi_", 7},
    {"C3_", 8},
    {"Rz_", 8},
    {"RThet_", 8},
    {"PhRGB_", 8},
    {"HChi_", 8},
    {"C4_", 9},
    {"Ix_", 9},
    {"Imon_", 9},
    {"Dm_In_", 9},
    {"HPhi_", 9},
    {"C5_", 10},
    {"Iy_", 10},
    {"IPhi_", 10},
    {"TheIn_", 10},
    {"HThet_", 10},
    {"C6_", 11},
    {"Iz_", 11},
    {"IThet_", 11},
    {"PhiIn_", 11},
    {"Mphas_", 12},
    {"X_RGB_", 12},
    {"C7_", 13},
    {"bet11_", 13},
    {"Y_RGB_", 13},
    {"C8_", 14},
    {"bet22_", 14},
    {"Z_RGB_", 14},
    {"C9_", 15},
    {"bet33_", 15},
    {"ChRGB_", 15},
    {"bet12_", 16},
    {"bet13_", 17},
    {"bet23_", 18},
    {"FF", 19},
    // The conical names, which the naming routine gives and the editor must
    // read back too ("Mphas_" is slot 8 in a conical phase).
    {"PhCon_", 9},
    {"ThCon_", 10},
};

// Global stems of patterns that are not Laue patterns; "Bck_" takes the
// coefficient number from 0.
const Stem Global_Stems[] = {
    {"Zero", 1},     {"SyCos", 2},    {"Dtt1", 2},      {"SySin", 3},       {"Dtt2", 3},   {"Ztherm", 4},
    {"Dtt1t", 5},    {"Dtt2t", 6},    {"Xcross", 7},    {"Wcross", 8},      {"Lambda", 9}, {"TOF_2Theta", 9},
    {"P0_mabs", 10}, {"Cp_mabs", 11}, {"Tau_mabs", 12}, {"Lambda_rat", 13},
};

// Stems are compared in upper case on both sides, so the table entry U-cagl meets the U-Cagl that
// the naming routine writes.
std::string Upper(std::string_view s) { return LTCX_String_Utilities::U_Case(s); }

// A free-format integer: blanks around it allowed, nothing else. The
// status is 0 when read, else non-zero.
int Read_Integer(std::string_view text, int& value) {
    text = LTCX_Text::Trimmed(text);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    // Blank text gives -1 and unreadable text 1, but the callers in this file test the result only
    // against zero.
    if (text.empty()) return -1;
    return LTCX_Number_Words::Read_Integer(text, value) ? 0 : 1;
}

bool All_Digits(std::string_view s) {
    // Signs and blanks are refused, and the limit of four digits keeps a number at 9999 or less,
    // so the slot arithmetic done with it cannot overflow: 5 * (k - 1) is at most 49990.
    return !s.empty() && s.size() <= 4 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A stem table with its stems in upper case, the longest first (table
// order among stems of one length), built once.
struct Stem_Table {
    // The pointers lead into the array the table was built from, so that array must outlive it;
    // the stem arrays here are static and do.
    std::vector<std::pair<std::string, const Stem*>> entries;
    explicit Stem_Table(std::span<const Stem> table) {
        for (const Stem& e : table) entries.emplace_back(Upper(e.text), &e);
        // A plain sort would leave the order of stems of equal length open; the stable one lets
        // the order in the source table settle it.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    }
};

const Stem_Table& Phase_Table() {
    // The table is built on the first call and shared afterwards; a local static is initialised
    // once even when several threads arrive together.
    static const Stem_Table t(Phase_Stems);
    return t;
}
const Stem_Table& Atom_Table() {
    static const Stem_Table t(Atom_Stems);
    return t;
}
const Stem_Table& Global_Table() {
    static const Stem_Table t(Global_Stems);
    return t;
}

// The slot of the longest stem that matches the whole stem part (upper
// case); a family stem takes the number that follows it. 0 when none.
int Table_Slot(const Stem_Table& table, std::string_view part) {
    for (const auto& [stem, e] : table.entries) {
        if (!part.starts_with(stem)) continue;
        const std::string_view rest = part.substr(stem.size());
        // A stem without a count must use up the whole part. Scale25 therefore matches neither
        // Scale2, which leaves 5, nor Scale, which leaves 25, and gives 0.
        if (e->count == 0) {
            if (rest.empty()) return e->slot;
            continue;
        }
        int k = 0;
        // PO_Frac_3 gives 86 + 2 * (3 - 1) = 90, the slot from which Phase_Stem makes that name.
        // D2_Shf7 is refused because its family has only 6 numbers.
        if (All_Digits(rest) && Read_Integer(rest, k) == 0 && k >= 1 && k <= e->count)
            return e->slot + e->step * (k - 1);
    }
    return 0;
}

// Job_Phase_Count never exceeds NPHT, so a phase accepted here can index the phase tables
// directly, as the parsers then do.
bool Phase_In_Job(const Job_State& job, int ph) { return ph >= 1 && ph <= Job_Phase_Count(job); }
// The count is held within npatt, so an accepted pattern is one the job has in its tables.
bool Pattern_In_Job(const Job_State& job, int n) { return n >= 1 && n <= Job_Pattern_Count(job); }

bool Parse_Phase(const Job_State& job, std::string_view name, std::string_view upper, std::size_t i_ph,
                 std::size_t i_pat, Param_Name_Key& key, int& status) {
    key.kind = 3;
    // When "_pat" comes before "_ph", key.phase keeps the 0 of the reset key and the range check
    // below refuses the name. The pattern read then replaces this status, so the phase number is
    // judged by its range alone.
    status = i_ph < i_pat ? Read_Integer(name.substr(i_ph + 3, i_pat - i_ph - 3), key.phase) : 1;
    status = Read_Integer(name.substr(i_pat + 4), key.pattern);
    if (!Phase_In_Job(job, key.phase) || !Pattern_In_Job(job, key.pattern)) return false;
    const std::string_view part = upper.substr(0, std::min(i_ph, i_pat));
    // The fixed stems go first, so an amplitude whose label equals one of them is read as the
    // fixed slot.
    if ((key.slot = Table_Slot(Phase_Table(), part)) > 0) return true;
    const int a = Amplitude_Count(job, key.phase);
    // The first match wins: of two amplitudes with the same label, the lower number is returned.
    for (int t = 1; t <= a; ++t)
        if (part == Upper(Amplitude_Name(job, key.phase, t))) {
            key.slot = 97 + t;
            return true;
        }
    if (job.phase.In_Pattern(key.phase, key.pattern).Nsp_Ref == 0) return false;
    // The order is that of the slots within a group of five, so it must stay in step with the r %
    // 5 lookup in PHASE_PARAM_NAME, where DYG2_ref stands first because its remainder is 0.
    static constexpr std::string_view refl[] = {"DHG2_REF", "DHLO_REF", "SHFT_REF", "DUS1_REF", "DYG2_REF"};
    for (int m = 1; m <= 5; ++m) {
        const std::string_view stem = refl[m - 1];
        int k = 0;
        if (!part.starts_with(stem) || !All_Digits(part.substr(stem.size()))) continue;
        if ((status = Read_Integer(part.substr(stem.size()), k)) != 0 || k < 1) continue;
        // With 4 amplitudes, DHG2_ref2 gives 97 + 4 + 5 * 1 + 1 = 107, the slot that
        // PHASE_PARAM_NAME names so.
        const int slot = 97 + a + 5 * (k - 1) + m;
        // A reflection number that would lead past slot MPAR makes the whole name unrecognised.
        if (slot > MPAR) return false;
        key.slot = slot;
        return true;
    }
    return false;
}

bool Parse_Global(const Job_State& job, std::string_view name, std::string_view upper, std::size_t i_pat,
                  Param_Name_Key& key, int& status) {
    key.kind = 1;
    status = Read_Integer(name.substr(i_pat + 4), key.pattern);
    if (!Pattern_In_Job(job, key.pattern)) return false;
    const std::string_view part = upper.substr(0, i_pat);
    // The unit of the pattern is not consulted: SyCos and Dtt1 both give slot 2, whichever of them
    // the pattern would be named with.
    if ((key.slot = Table_Slot(Global_Table(), part)) > 0) return true;
    if (!part.starts_with("BCK_")) return false;
    int n = 0;
    // An unreadable coefficient number: the key stays with slot 0 and the
    // status of the read.
    if ((status = Read_Integer(part.substr(4), n)) != 0) return true;
    // Coefficients count from 0 at slot 14, so NGL - 14 is the highest number that keeps the slot
    // within NGL.
    if (n < 0 || n > NGL - 14) return false;
    key.slot = 14 + n;
    return true;
}

bool Parse_Kvec(const Job_State& job, std::string_view name, std::size_t i_ph, Param_Name_Key& key,
                int& status) {
    key.kind = 4;
    // PARSE_PARAM_NAME calls this only for names that start with Kx, Ky or Kz, so name[1] exists
    // and z is the one letter left for 3.
    key.slot = name[1] == 'x' ? 1 : name[1] == 'y' ? 2 : 3;
    status = Read_Integer(i_ph == std::string_view::npos ? name.substr(2) : name.substr(i_ph + 3), key.phase);
    const std::size_t under = name.find('_');
    // In Kx_1_ph2 the vector is the 1 between the first underscore and the marker. In Kx_ph2 that
    // underscore is the marker itself, so the vector stays 0 and the return below refuses the
    // name, as it does when there is no "_ph" at all.
    if (i_ph != std::string_view::npos && under < i_ph)
        status = Read_Integer(name.substr(under + 1, i_ph - under - 1), key.vector);
    return Phase_In_Job(job, key.phase) && key.vector >= 1;
}

bool Parse_Atom(const Job_State& job, std::string_view name, std::string_view upper, std::size_t i_ph,
                Param_Name_Key& key, int& status) {
    key.kind = 2;
    if (i_ph == std::string_view::npos) return false;
    status = Read_Integer(name.substr(i_ph + 3), key.phase);
    if (!Phase_In_Job(job, key.phase)) return false;
    int first = 0;
    // The atoms of the phases lie one after another in the atom table. If phases 1 and 2 have 4
    // and 3 atoms, `first` is 7 for phase 3 and its atoms start at 8. A negative count adds
    // nothing.
    for (int ph = 1; ph < key.phase; ++ph) first += std::max(0, job.phase.phase[std::size_t(ph - 1)].Nat);
    // Keeps the label loop within NATS even if the counts add up to more. The inner max is needed
    // because std::clamp is undefined when its upper bound lies below its lower one.
    const int nat = std::clamp(job.phase.phase[std::size_t(key.phase - 1)].Nat, 0, std::max(0, NATS - first));
    // The label is taken from the name as written and the stem from the upper-case copy: for an
    // atom labelled Fe1, x_Fe1_ph1 matches it but X_FE1_ph1 does not.
    const std::string_view part = name.substr(0, i_ph);
    const std::string_view upart = upper.substr(0, i_ph);
    // Stems longest first; a stem counts only when the rest is the label of
    // an atom of the phase (the first such atom), so a label holding "X_"
    // or "RGB_" is never taken for a stem.
    for (const auto& [stem, e] : Atom_Table().entries) {
        if (!upart.starts_with(stem)) continue;
        std::string_view label = part.substr(stem.size());
        int slot = e->slot;
        // Settles the double use of Mphas_ in Atom_Prefix: the table gives slot 12, and a phase
        // with Jbt 5 means slot 8.
        if (slot == 12 && stem == "MPHAS_" && job.stfac.phase[std::size_t(key.phase - 1)].Jbt == 5) slot = 8;
        // Only the FF stem has slot 19 in the table. For FF12_Fe1 the digits before the first
        // underscore give slot 18 + 12 = 30, and Fe1 is left as the label to look up.
        if (slot == 19) {
            const std::size_t under = label.find('_');
            int n = 0;
            if (under == std::string_view::npos || !All_Digits(label.substr(0, under))) continue;
            // The upper limit keeps the slot 18 + n from going past NAT_P.
            if ((status = Read_Integer(label.substr(0, under), n)) != 0 || n < 1 || n > NAT_P - 18) continue;
            slot = 18 + n;
            label.remove_prefix(under + 1);
        }
        for (int i = first + 1; i <= first + nat; ++i)
            if (Trimmed(job.atoms.Label[std::size_t(i - 1)]) == label) {
                key.slot = slot;
                key.atom = i;
                return true;
            }
    }
    return false;
}

}  // namespace

void PARSE_PARAM_NAME(const Job_State& job, std::string_view name, Param_Name_Key& key, int& status) {
    // The parsers rely on this reset: a number missing from the name stays 0, and their range
    // checks then refuse it.
    key = Param_Name_Key{};
    status = 0;
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    // Leading blanks are gone by now, so they do not use up the 30 characters. The view still
    // points into the caller's text.
    name = Trimmed(name.substr(0, std::min<std::size_t>(name.size(), Param_Name_List_Length)));
    const std::string upper = Upper(name);
    // The markers are lower case: CELL_C_PH2_PAT1 is no phase name.
    const std::size_t i_pat = name.find("_pat"), i_ph = name.find("_ph");
    // Both markers together mean a phase name and "_pat" alone a global one. Without "_pat" the
    // name is tried as a propagation vector by its first two letters, then as an atom.
    const bool has_pat = i_pat != std::string_view::npos, has_ph = i_ph != std::string_view::npos;
    bool known = false;
    if (has_pat && has_ph)
        known = Parse_Phase(job, name, upper, i_ph, i_pat, key, status);
    else if (has_pat)
        known = Parse_Global(job, name, upper, i_pat, key, status);
    else if (name.starts_with("Kx") || name.starts_with("Ky") || name.starts_with("Kz"))
        known = Parse_Kvec(job, name, i_ph, key, status);
    else
        known = Parse_Atom(job, name, upper, i_ph, key, status);
    // A parser may have filled part of the key before it gave up, and its last read may have left
    // status at 0, so both are set again here.
    if (!known) {
        key = Param_Name_Key{};
        status = 1;
    }
}

}  // namespace Korvel
