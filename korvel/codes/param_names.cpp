// The naming routines of the refinable parameters and the name dispatcher.
#include "codes/param_names.hpp"

#include <algorithm>
#include <cmath>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "state/atom_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_codes.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"

namespace Korvel {

// Builds the text name of a refinable parameter from its slot number and the tables of the job,
// which are read and never changed here. A naming routine picks a stem from the slot and the flags
// of the phase or pattern, appends the owner, phase and pattern numbers, and passes the result
// through Fit_Param_Name or Cut to keep it within the caller's length. Phase slots 1 to 97 are
// fixed; the amplitudes counted by Amplitude_Count follow, then the special reflections in groups
// of five. PARSE_PARAM_NAME reads the same stems and slot layout back, so a change to either has
// to be made in both places.
int Job_Phase_Count(const Job_State& job) { return std::clamp(job.kvc.Nph, 0, NPHT); }

using LTCX_Format::Fmt_I;
using LTCX_Text::Trimmed;

namespace {

// One or two characters for a phase, vector, domain or pattern number.
int Width_2(int i) { return i > 9 ? 2 : 1; }
// One to three characters for the first index of a two-index name.
int Width_3(int i) { return i > 99 ? 3 : i > 9 ? 2 : 1; }

std::string Cut(std::string_view text, std::size_t length) {
    // The cut comes before the trim, so a blank left at the new end goes too and the result can be
    // shorter than `length`.
    return std::string(Trimmed(text.substr(0, std::min(text.size(), length))));
}

std::string Label_Of(const Job_State& job, int atom) {
    // An atom outside 1 to NATS gives an empty label instead of an index outside the table; the
    // caller still composes a name, such as X__ph1.
    if (atom < 1 || atom > NATS) return "";
    const std::string& label = job.atoms.Label[std::size_t(atom - 1)];
    return Cut(label, 6);
}

const Stfac_Codes& Codes_Of(const Job_State& job, int phase) {
    // The static default lives as long as the program, so the reference returned for a phase out
    // of range stays valid.
    static const Stfac_Codes none{};
    return phase >= 1 && phase <= NPHT ? job.stfac.phase[std::size_t(phase - 1)] : none;
}

// Prefix of atom slots 1 to 18 by the phase's structure-type codes.
const char* Atom_Prefix(int slot, int jbt, int isy, int hel, float slot12) {
    // The cases below test basis before helix and helix before the jbt codes, and that order
    // decides when several hold: isy -2 with jbt 1 gives C1_ for slot 6, not Rx_.
    const bool basis = isy == -2, helix = hel == 2;
    const bool cart = jbt == 1 || jbt == 10, sph = jbt == -1 || jbt == -10;
    const int ajbt = std::abs(jbt);
    const bool spherical_modes = slot12 > 1.0f;  // false for NaN too
    switch (slot) {
        case 1:
            return "X_";
        case 2:
            return "Y_";
        case 3:
            return "Z_";
        case 4:
            return "Biso_";
        case 5:
            return "Occ_";
        case 6:
            if (basis) return "C1_";
            if (helix) return "Mr_";
            if (cart) return "Rx_";
            if (jbt == -6) return spherical_modes ? "Rmom_" : "Rx_";
            return "Rmom_";
        case 7:
            if (basis) return "C2_";
            if (helix) return "Mi_";
            if (cart) return "Ry_";
            if (sph || jbt == 5) return "RPhi_";
            if (jbt == -6) return spherical_modes ? "RPhi_" : "Ry_";
            return "ThRGB_";
        case 8:
            if (basis) return "C3_";
            if (helix) return "HChi_";
            if (cart) return "Rz_";
            if (sph) return "RThet_";
            // Mphas_ names slot 8 when jbt is 5 but slot 12 when ajbt is 1 or 10. The stem alone
            // is ambiguous, so Parse_Atom looks at the Jbt of the phase to tell the two apart.
            if (jbt == 5) return "Mphas_";
            if (jbt == -6) return spherical_modes ? "RThet_" : "Rz_";
            return "PhRGB_";
        case 9:
            if (basis) return "C4_";
            if (helix) return "HPhi_";
            if (cart) return "Ix_";
            if (sph) return "Imon_";
            if (jbt == 5) return "PhCon_";
            return "Dm_In_";
        case 10:
            if (basis) return "C5_";
            if (helix) return "HThet_";
            if (cart) return "Iy_";
            if (sph) return "IPhi_";
            if (jbt == 5) return "ThCon_";
            return "TheIn_";
        case 11:
            if (basis) return "C6_";
            if (cart) return "Iz_";
            if (sph) return "IThet_";
            return "PhiIn_";
        case 12:
            return ajbt == 1 || ajbt == 10 ? "Mphas_" : "X_RGB_";
        case 13:
            // Slots 13 to 15 ignore the sign of jbt: 4 and -4 both give the RGB stems unless basis
            // holds.
            return basis ? "C7_" : ajbt == 4 ? "Y_RGB_" : "bet11_";
        case 14:
            return basis ? "C8_" : ajbt == 4 ? "Z_RGB_" : "bet22_";
        case 15:
            return basis ? "C9_" : ajbt == 4 ? "ChRGB_" : "bet33_";
        case 16:
            return "bet12_";
        case 17:
            return "bet13_";
        case 18:
            return "bet23_";
        default:
            return "";
    }
}

}  // namespace

std::string Amplitude_Name(const Job_State& job, int phase, int j) {
    if (phase < 1 || phase > NPHT || j < 1) return "";
    const auto& modes = job.modes.phase[std::size_t(phase - 1)].Further_Param_Labels;
    // A mode label that is not empty wins; otherwise the same j is looked up in TLS_Labels, so the
    // fallback is decided for each amplitude by itself. Parse_Phase compares against this form,
    // cut to 14 characters.
    if (j <= int(modes.size()) && !modes[std::size_t(j - 1)].empty())
        return Cut(modes[std::size_t(j - 1)], 14);
    const auto& tls = job.profile.phase[std::size_t(phase - 1)].TLS_Labels;
    if (j <= int(tls.size())) return Cut(tls[std::size_t(j - 1)], 14);
    return "";
}

int Amplitude_Count(const Job_State& job, int phase) {
    // A negative Furth counts as no amplitudes. The special reflections start right after this
    // count, so a negative result would push them down into the fixed slots.
    return phase >= 1 && phase <= NPHT ? std::max(0, job.phase.phase[std::size_t(phase - 1)].Furth) : 0;
}

namespace {

std::string Numbered(const char* stem, int k) { return stem + std::to_string(k); }

// Stem of phase slots 1 to 97; empty for a blank name.
std::string Phase_Stem(int s, bool integrated, bool domains, int ixunit, int npr, int mods) {
    const bool tof = ixunit == 1, tth = ixunit == 0;
    const Profile_Code& code = Profile_Of(npr);
    // Dom_x numbers run one behind the Scale numbers because slot 1 is a plain Scale when there
    // are domains: slots 1, 2, 3 are Scale, Dom_x1, Dom_x2 with domains and Scale1, Scale2, Scale3
    // without.
    auto ii = [&](int dom_x, int scale) {
        return domains ? Numbered("Dom_x", dom_x) : Numbered("Scale", scale);
    };
    // Unit 1 takes the first name; unit 0 takes the second for a profile with split widths, else
    // the third. Any other unit gives an empty stem, which PHASE_PARAM_NAME turns into an empty
    // name.
    auto peak = [&](const char* t, const char* left, const char* other) -> std::string {
        if (tof) return t;
        if (tth) return code.width == Width_Rule::Split ? left : other;
        return "";
    };
    switch (s) {
        case 1:
            return integrated && !domains ? "Scale1" : "Scale";
        case 2:
            return integrated ? ii(1, 2) : "Bover";
        case 3:
            return integrated ? ii(2, 3) : peak("Sig-2", "U-left", "U-Cagl");
        case 4:
            return integrated ? ii(3, 4) : peak("Sig-1", "V-left", "V-Cagl");
        case 5:
            return integrated ? ii(4, 5) : peak("Sig-0", "W-left", "W-Cagl");
        case 6:
            return "Cell_A";
        case 7:
            return "Cell_B";
        case 8:
            return "Cell_C";
        case 9:
            return "Cell_D";
        case 10:
            return "Cell_E";
        case 11:
            return "Cell_F";
        case 12:
            return integrated ? ii(5, 6) : "Or1";
        case 13:
            return integrated ? "Ext1" : "Or2";
        case 14:
            return integrated ? "Ext2" : tof ? "Alpha0" : "Asym1";
        case 15:
            return integrated ? "Ext3" : peak("XTOF", "X-left", "X-tan");
        case 16:
            return integrated ? "Ext4" : peak("YTOF", "Y-left", "Y-cos");
        case 17:
            if (integrated) return "Ext5";
            if (tof) return "ExtTOF";
            // The name of this slot depends on the profile function, so it comes from the profile
            // table. A name added there also needs an entry in Phase_Stems to be read back.
            if (tth) return std::string(code.shape1_name);
            return "";
        case 18:
            return integrated ? "Ext6" : "Strain1";
        case 19:
            return integrated ? "Ext7" : "Strain2";
        case 33:
            return integrated ? ii(19, 20) : "LorStr";
        case 34:
            return integrated ? ii(20, 21) : tof ? "Z1" : "G-Size";
        case 35:
            // This slot takes no Scale or Dom_x number: without domains, slot 34 of an integrated
            // pattern is Scale21 and slot 36 goes on with Scale22.
            return tof ? "Beta0" : integrated ? "x-Lamb1_2" : "Asym2";
        case 36:
            return integrated ? ii(21, 22) : tof ? "Alpha1" : "Asym3";
        case 37:
            return integrated ? ii(22, 23) : tof ? "Beta1" : "Asym4";
        case 38:
            return integrated ? ii(23, 24) : "Shift1";
        case 39:
            return integrated ? "Chir_frac" : "Shift2";
        case 40:
            return integrated ? "" : "Shift3";
        case 41:
            return tof ? "TOF_Abs1" : code.axial ? "SL_asym" : "Shp1";
        case 42:
            return tof ? "TOF_Abs2" : code.axial ? "DL_asym" : "Shp2";
        case 43:
            return "U-Lam2";
        case 44:
            return "V-Lam2";
        case 45:
            return "W-Lam2";
        case 46:
            return tof ? "Gam-2" : "U-Rght";
        case 47:
            return tof ? "Gam-1" : "V-Rght";
        case 48:
            return tof ? "Gam-0" : "W-Rght";
        case 49:
            return tof ? "LStr" : "EtaRght0";
        case 50:
            return tof ? "LSiz" : "X-Rght";
        case 51:
            return tof ? "Z0" : "L-Size";
        case 60:
            return "Alph0t";
        case 61:
            return "Beta0t";
        case 62:
            return "Alph1t";
        case 63:
            return "Beta1t";
        case 95:
            return "phZero";
        case 96:
            return "phSyCos";
        case 97:
            return "phSySin";
        default:
            break;
    }
    // An integrated pattern continues the run left off at slot 12: slot 20 is Dom_x6 or Scale7,
    // slot 32 is Dom_x18 or Scale19. Otherwise these are Strain3 to Strain15, following the two
    // strains of slots 18 and 19.
    if (s >= 20 && s <= 32) return integrated ? ii(s - 14, s - 13) : Numbered("Strain", s - 17);
    if (s >= 52 && s <= 59) return Numbered("Size", s - 50);
    if (s >= 64 && s <= 84) {
        const int k = s - 63;
        // The 21 slots split into 6 and 15 when mods is at least 100 in size: slot 69 is D2_Shf6
        // and slot 70 is D4_Shf1. Otherwise slot 70 is Shf7.
        if (std::abs(mods) >= 100) return k <= 6 ? Numbered("D2_Shf", k) : Numbered("D4_Shf", k - 6);
        return Numbered("Shf", k);
    }
    // Five pairs share these ten slots, the odd slot and the even one after it having the same
    // number: 85 and 86 give 1, 93 and 94 give 5.
    if (s >= 85 && s <= 94)
        return s % 2 == 1 ? Numbered("PO_MDol_", (s - 83) / 2) : Numbered("PO_Frac_", (s - 84) / 2);
    return "";
}

}  // namespace

std::string Fit_Param_Name(std::string_view text, std::size_t length) {
    if (text.size() <= length) return std::string(Trimmed(text));
    static constexpr std::string_view mark = " ..?";
    // A length of 4 or less leaves no room beside the mark. Returning here also keeps the unsigned
    // subtraction below from wrapping round.
    if (length <= mark.size()) return std::string(mark.substr(0, length));
    // With length 20, Pop_Chir_MagD_10_ph12 has 21 characters, so its first 16, Pop_Chir_MagD_10,
    // are kept and the mark brings the name to exactly 20.
    return Cut(text, length - mark.size()) + std::string(mark);
}

std::string ATOM_PARAM_NAME(const Job_State& job, int atom, int slot, int phase, std::size_t length) {
    if (slot <= 0) return "";
    const std::string label = Label_Of(job, atom);
    const std::string ph = Fmt_I(phase, Width_2(phase));
    if (slot <= 18) {
        const Stfac_Codes& c = Codes_Of(job, phase);
        // Slot 12 is read only for Jbt -6, the one code for which Atom_Prefix looks at it, and
        // only for an atom inside the table. Otherwise 0 is passed.
        const float slot12 =
            c.Jbt == -6 && atom >= 1 && atom <= NATS ? job.atoms.value[Atom_Tables::Index(atom, 12)] : 0.0f;
        return Fit_Param_Name(Atom_Prefix(slot, c.Jbt, c.Isy, c.Hel, slot12) + label + "_ph" + ph, length);
    }
    // Slots from 19 on count from FF1, so slot 30 of atom Fe1 in phase 2 is FF12_Fe1_ph2.
    // Parse_Atom finds the end of the number by the underscore after it.
    const int n = slot - 18;
    return Fit_Param_Name("FF" + Fmt_I(n, Width_2(n)) + "_" + label + "_ph" + ph, length);
}

std::string KVEC_PARAM_NAME(int phase, int vector, int component, std::size_t length) {
    static constexpr const char* prefix[] = {"Kx_", "Ky_", "Kz_"};
    // The component is checked before it indexes `prefix`; any other value gives a name that the
    // parser does not recognise.
    const char* p = component >= 1 && component <= 3 ? prefix[component - 1] : "PVK_unknown";
    return Fit_Param_Name(p + Fmt_I(vector, Width_2(vector)) + "_ph" + Fmt_I(phase, Width_2(phase)), length);
}

std::string MAGDOM_PARAM_NAME(int phase, int kind, int domain, std::size_t length) {
    const char* p = kind == 1 ? "Pop_MagD_" : kind == 2 ? "Pop_Chir_MagD_" : "PMagD_unknown";
    return Fit_Param_Name(p + Fmt_I(domain, Width_2(domain)) + "_ph" + Fmt_I(phase, Width_2(phase)), length);
}

void TWO_INDEX_FORMAT(int first, int second, std::string& format) {
    if (first <= 0) return;
    // Indices 12 and 3, for example, give "(a,i2,a,i1)".
    format = "(a,i" + std::to_string(Width_3(first)) + ",a,i" + std::to_string(Width_2(second)) + ")";
}

std::string PHASE_PARAM_NAME(const Job_State& job, int phase, int slot, int pattern, std::size_t length) {
    // Fields of three characters with the blanks squeezed out: numbers of up
    // to three digits come out whole.
    const std::string suffix = std::string(
        Trimmed(LTCX_String_Utilities::Pack_String("_ph" + Fmt_I(phase, 3) + "_pat" + Fmt_I(pattern, 3))));
    if (slot <= 0) return Fit_Param_Name("PAR_unknown" + suffix, length);
    const bool known = phase >= 1 && phase <= NPHT && pattern >= 1 && pattern <= job.npatt;
    if (slot <= 97) {
        // These values stand when the phase or pattern is out of range: the slot is then named as
        // for unit 0 in a pattern that is not integrated, and the job tables are not touched.
        int ixunit = 0, npr = 0, mods = 0;
        bool integrated = false, domains = false;
        if (known) {
            const Phase_Pattern_Entry& e = job.phase.In_Pattern(phase, pattern);
            integrated = e.Irf == 4;
            npr = e.Npr;
            domains = job.phase.phase[std::size_t(phase - 1)].N_Domains != 0;
            ixunit = job.patt.pattern[std::size_t(pattern - 1)].Uni;
            mods = job.profile.phase[std::size_t(phase - 1)].ModS;
        }
        const std::string stem = Phase_Stem(slot, integrated, domains, ixunit, npr, mods);
        // A slot without a name gives an empty string rather than a bare suffix, for example slot
        // 40 of an integrated pattern.
        if (stem.empty()) return "";
        // Slots 95 to 97 are cut without the " ..?" mark, as the amplitude names below are.
        if (slot >= 95) return Cut(stem + suffix, length);
        return Fit_Param_Name(stem + suffix, length);
    }
    // Past slot 97 the meaning of a slot depends on the amplitude count of the phase, so nothing
    // can be named without a valid phase and pattern.
    if (!known) return "";
    const int a = Amplitude_Count(job, phase);
    if (slot <= 97 + a) return Cut(Amplitude_Name(job, phase, slot - 97) + suffix, length);
    const int r = slot - 97 - a;
    if (job.phase.In_Pattern(phase, pattern).Nsp_Ref <= 0) return "";
    static constexpr const char* stems[] = {"DYG2_ref", "DHG2_ref", "DHLo_ref", "Shft_ref", "DUS1_ref"};
    // DYG2_ref is the fifth of its group but stands first in `stems`, because r % 5 is 0 there.
    // With 4 amplitudes, slot 106 has r = 5 and is DYG2_ref1, while slot 107 has r = 6 and is
    // DHG2_ref2.
    return Fit_Param_Name(stems[r % 5] + std::to_string((r - 1) / 5 + 1) + suffix, length);
}

std::string GLOBAL_PARAM_NAME(const Job_State& job, int slot, int pattern, std::size_t length) {
    const int ixunit =
        pattern >= 1 && pattern <= job.npatt ? job.patt.pattern[std::size_t(pattern - 1)].Uni : 0;
    const std::string pat = "_pat" + Fmt_I(pattern, Width_2(pattern));
    // Unit 10 has its own layout of three runs, each numbered from 1: slot 12 is Laue_DEff_12,
    // slot 13 is Laue_Abs_1 and slot 41 is Laue_flux_1.
    if (ixunit == 10) {
        if (slot <= 0) return "";
        const char* stem = slot <= 12 ? "Laue_DEff_" : slot <= 40 ? "Laue_Abs_" : "Laue_flux_";
        const int index = slot <= 12 ? slot : slot <= 40 ? slot - 12 : slot - 40;
        return Fit_Param_Name(stem + Fmt_I(index, Width_3(index)) + pat, length);
    }
    if (slot <= 0) return Fit_Param_Name("GLB_unknown" + pat, length);
    // This has to come before the lookup in `stems`, which has entries for slots 1 to 13 only. The
    // coefficients count from 0: slot 14 is Bck_0 and slot 20 is Bck_6.
    if (slot >= 14) {
        const int index = slot - 14;
        return Fit_Param_Name("Bck_" + Fmt_I(index, Width_3(index)) + pat, length);
    }
    static constexpr const char* stems[] = {"Zero",    "SyCos",    "SySin",     "Ztherm", "Dtt1t",
                                            "Dtt2t",   "Xcross",   "Wcross",    "Lambda", "P0_mabs",
                                            "Cp_mabs", "Tau_mabs", "Lambda_rat"};
    std::string stem = stems[slot - 1];
    // Three slots change their stem when the unit is not 0. Parse_Global takes either spelling
    // without looking at the unit.
    if (ixunit != 0 && slot == 2) stem = "Dtt1";
    if (ixunit != 0 && slot == 3) stem = "Dtt2";
    if (ixunit != 0 && slot == 9) stem = "TOF_2Theta";
    return Fit_Param_Name(stem + pat, length);
}

std::string Shorten_Param_Name(std::string_view name) {
    // Only a "_ph1" that ends the phase part: X_Fe1_ph12 is phase 12, not 1.
    std::size_t k = std::string_view::npos;
    // The search goes on after a hit, so the last one that qualifies is kept. X_Fe1_ph1 qualifies
    // by its empty rest and Cell_A_ph1_pat2 by the "_pat" that follows.
    for (std::size_t at = name.find("_ph1"); at != std::string_view::npos; at = name.find("_ph1", at + 1)) {
        const std::string_view after = name.substr(at + 4);
        if (Trimmed(after).empty() || after.starts_with("_pat")) k = at;
    }
    if (k == std::string_view::npos) return std::string(name);
    std::string s(name.substr(0, k));
    // Padding to eight characters keeps s.substr(8) below from throwing on a short name.
    s.resize(std::max<std::size_t>(s.size(), 8), ' ');
    std::string head = s.substr(0, 8);
    const std::size_t used = LTCX_Text::Len_Trim(head);
    // The trailing blanks of the head move to its front: Scale_ph1_pat1 is cut to Scale and comes
    // out as three blanks and Scale. When all eight places are filled, nothing moves.
    head = std::string(8 - used, ' ') + head.substr(0, used);
    return std::string(Trimmed(head + s.substr(8)));
}

}  // namespace Korvel
