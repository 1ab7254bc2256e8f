// The species of the atoms in every pattern, from the user species and the
// built-in tables, with their listing.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/element_tables.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "state/atom_tables.hpp"
#include "state/fatal.hpp"
#include "state/formf_tables.hpp"
#include "state/job_state.hpp"
#include "state/kvc_places.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "structure_factors/scattering_factor.hpp"
#include "structure_factors/stfac_contract.hpp"
#include "structure_factors/structure_factors.hpp"
#include "math/ascii.hpp"

namespace Korvel {

namespace {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_String_Utilities::L_Case;
using LTCX_String_Utilities::U_Case;
namespace ET = LTCX_Element_Tables;

constexpr int LISTING = 7;

void Out(Job_State& job, std::string_view s) { job.run.Out(LISTING) << s << '\n'; }

std::string Four(std::string_view s) { return LTCX_Text::Fixed_Text(s, 4); }
// Trimming after the cut to four characters makes keys independent of padding, so "FE" and "FE  "
// give the same key. Case is kept here; callers that need one case apply L_Case or U_Case
// themselves.
std::string Key(std::string_view s) { return std::string(LTCX_Text::Trimmed(LTCX_Text::Fixed_Text(s, 4))); }
// An orbital model whose record chooses the tabulated radial function (its
// radial model 0..l; an atom without a record takes 0) reads that function
// from the atom's magnetic species: it needs one as an MPOL atom does.
bool Tabulated_Orbital(const Job_State& job, int a, std::string_view key) {
    // The highest radial model that still reads the tabulated function equals the order l of the
    // type, and any other type gives 0 and is refused on the next line. For example, a DIPO atom
    // with radial model 1 is tabulated and with 2 is not, while a QUAD atom with 2 still is.
    const int l = key == "DIPO" ? 1 : key == "QUAD" ? 2 : key == "HXAP" ? 3 : 0;
    if (l == 0) return false;
    const int spc = job.atoms.Spc[std::size_t(a - 1)];
    // Spc is a 1-based index into Multipole. Zero or an index past N_Multipole means the atom has
    // no record, and the resulting 0 passes the test below, so such an atom counts as tabulated.
    const int v = spc >= 1 && spc <= job.formf.N_Multipole ? job.formf.Multipole[std::size_t(spc - 1)].Radial[1] : 0;
    return v >= 0 && v <= l;
}

// Species labels compare under the element tables' key rule (four
// characters, case ignored): a user species "Ti" is the atoms' "TI" or "ti".
std::string Species_Key(std::string_view s) { return std::string(LTCX_Text::Trimmed(ET::Xray_Form_Key(s))); }
bool Same(std::string_view a, std::string_view b) { return Species_Key(a) == Species_Key(b); }

// Characters 2 and 3 of a magnetic form-factor label ("MFE3" -> "FE"), a
// digit in the second place blanked; also the chemical part of an object
// atom's label (characters 1 and 2).
std::string Two_Chars(std::string_view s, std::size_t first) {
    // Four pads a short label first, so the two characters and t[1] exist whatever the length
    // given. With first = 1, "MU4" yields "U4", the digit is blanked and the trimmed result is
    // "U".
    std::string t = Four(s).substr(first, 2);
    if (LTCX_Ascii::Is_Digit(t[1])) t[1] = ' ';
    return Key(t);
}

// Returns the 1-based number of the first match among the first n species, or 0. Entries past n
// are not examined, so n must already cover the user species if they are to be found.
int Find_Species(const Pattern_Species& ps, int n, std::string_view s) {
    for (int k = 1; k <= n; ++k)
        if (Same(ps.species[std::size_t(k - 1)].SYMB, s)) return k;
    return 0;
}

// Atom types whose form factor comes from a user-supplied object. The chemical species is then
// taken from the atom's label, because the type itself names no element.
constexpr std::array<std::string_view, 8> OBJECT_TYPES = {"SPHS", "PARA", "ELLI", "CYLI",
                                                          "SASH", "TORE", "SPHE", "ANOM"};
// Magnetic atom types that the neutron part of SET_SCATT_FACTORS accepts besides the objects. The
// X-ray part does not consult this list.
constexpr std::array<std::string_view, 7> MULTIPOLE_TYPES = {"MPOL", "DIPO", "QUAD", "HXAP",
                                                             "OCTU", "DISP", "MULT"};
template <std::size_t N>
bool Is_One_Of(const std::array<std::string_view, N>& list, std::string_view typ) {
    // Key only pads and trims, so the type must be in upper case to match the lists.
    return std::find(list.begin(), list.end(), Key(typ)) != list.end();
}

// A fresh species n + 1; the run ends before anything is stored past N_SPE.
Species_Entry& New_Species(Job_State& job, Pattern_Species& ps, int& n) {
    // The caller's n is both the count and the index of the next free entry, since species n + 1
    // lives at ps.species[n]. After the call n is the 1-based number of the new species, which is
    // why callers copy it into k straight away.
    if (n + 1 > N_SPE) {
        WRITE_MESSAGE(job, " => Maximum number of chemical species: " + Fmt_I(N_SPE, 2));
        STOP_WARNING(job, " Too many chemical species", true);
    }
    Species_Entry& e = ps.species[std::size_t(n)];
    // The entry may hold data from an earlier set-up. The reset matters because callers fill in
    // only some fields, and the unset coefficients take part in the scattering-factor sum.
    e = Species_Entry{};
    ++n;
    return e;
}

// The species named on the control-file line of `item` (an atom, or a
// scattering-factor line of the pattern) that no table holds.
[[noreturn]] void Not_Found(Job_State& job, std::string_view what, std::string_view name, std::string_view stop,
                            Kvc_Item item, int i, int j = 0) {
    // The same line goes to the listing and to the messages, followed by the place in the control
    // file that `item`, i and j point at, so the user can find the name that failed.
    const std::string line = std::string(what) + std::string(name) + " *";
    Out(job, line);
    WRITE_MESSAGE(job, line);
    WRITE_KVC_PLACE(job, item, i, j);
    STOP_WARNING(job, stop, true);
    throw Run_Stop(std::string(stop));   // STOP_WARNING(.., true) never returns
}

// Stores a table row in the order Scattering_Factor reads it: a1, b1, ..., a4, b4 in FFV[0..7], c
// in FFV[8], f(0) in FFV[9] and Z in FFV[10]. Dfp and Dfpp are left alone, but SYMB is replaced by
// the table's own symbol.
void Fill_Xray(Species_Entry& s, const ET::Xray_Form_Factor_Type& row) {
    for (int i = 0; i < 4; ++i) {
        s.FFV[std::size_t(2 * i)] = row.a[std::size_t(i)];
        s.FFV[std::size_t(2 * i + 1)] = row.b[std::size_t(i)];
    }
    s.FFV[8] = row.c;
    // At s = 0 every exponential is 1, so f(0) is the plain sum of the four a values and c.
    s.FFV[9] = row.a[0] + row.a[1] + row.a[2] + row.a[3] + row.c;
    s.FFV[10] = float(row.Z);
    s.SYMB = Key(row.Symb);
}

// The terms are zeroed before the range test, so an unknown element or a wavelength index outside
// 1 to 5 gives no anomalous correction. This also clears a value the caller put in Dfp beforehand.
void Anomalous_Terms(Species_Entry& s, int z, int iwave) {
    s.Dfp = s.Dfpp = 0.0f;
    if (z < 1 || z > int(ET::Anomalous_Coef.size()) || iwave < 1 || iwave > 5) return;
    const ET::Anomalous_Coef_Type& a = ET::Anomalous_Coef[std::size_t(z - 1)];
    s.Dfp = a.Dfp[std::size_t(iwave - 1)];
    s.Dfpp = a.Dfpp[std::size_t(iwave - 1)];
}

// The eleven coefficients and the two anomalous terms follow the column order of the heading that
// SET_SCATT_FACTORS prints, so the heading, this loop and the layout of FFV must change together.
std::string Xray_Record(const Species_Entry& s) {
    std::string r = " " + U_Case(Four(s.SYMB)) + " ";
    for (int i = 0; i < 11; ++i) r += Fmt_F(s.FFV[std::size_t(i)], 9, 4);
    return r + Fmt_F(s.Dfp, 9, 4) + Fmt_F(s.Dfpp, 9, 4);
}

// Formats one block of FFV. The magnetic species keep blocks of seven, so first = 7 with count = 7
// prints the <j2> coefficients.
std::string Values(const Species_Entry& s, int first, int count) {
    std::string r;
    for (int i = first; i < first + count; ++i) r += Fmt_F(s.FFV[std::size_t(i)], 9, 4);
    return r;
}

// Only warns, and the run goes on. The values quoted are those the new species is left with: for
// X-rays Dfp stays 1.0 over zero coefficients, and for neutrons the length stays 0.0.
void Warn_No_Element(Job_State& job, std::string_view label, bool xray) {
    const std::string line = " => W A R N I N G : no chemical element in the label " + std::string(label) +
                             (xray ? " of an object atom: its scattering factor is 1.0"
                                   : " of an object atom: its Fermi length is 0.0");
    Out(job, line);
    WRITE_MESSAGE(job, line);
}

int Iwave(int iwave) { return iwave; }

// An atom whose species has no scattering data, where the caller takes it
// (the atoms of a profile-matching phase): no species, the first such type
// kept for the caller's message.
void Skip_Species(Formf_Tables& t, int a, int pattern, std::string_view type, std::string& missing) {
    // Zero is the mark Atoms_Scatter looks for. It must be written, because the slot could still
    // hold a number from an earlier set-up.
    t.ISPC(a, 1, pattern) = 0;
    if (missing.empty()) missing = Key(type);
}

}  // namespace

void INTERP_FORMF(const Job_State& job, int pattern, float x, int species, float& f) {
    // A species number outside the table leaves f as the caller set it. That covers the zero and
    // negative numbers kept in ISPC for atoms without a species or with a special form factor.
    if (species < 1 || species > N_SPE) return;
    Interp_Formf(job.formf.Species(species, pattern), x, f);
}

bool Atoms_Scatter(const Job_State& job, int pattern, int phase) {
    const int offset = Atom_Offset(job, phase);
    // Only the first slot (kind 1) is tested, and a negative number counts as scattering. A phase
    // without atoms returns true.
    for (int j = 1; j <= job.phase.phase[std::size_t(phase - 1)].Nat; ++j)
        if (job.formf.ISPC(offset + j, 1, pattern) == 0) return false;
    return true;
}

void MATCHING_SCATT_FACTORS(Job_State& job, int pattern, int phase, int n_scat, int anomalous_index, int jtyp,
                            bool report) {
    std::string missing;
    // Passing &missing is what turns an unknown atom type into a skipped atom in the chemical
    // species loops; with a null pointer the same type would end the run.
    SET_SCATT_FACTORS(job, pattern, phase, job.phase.phase[std::size_t(phase - 1)].Nat, n_scat, anomalous_index,
                      jtyp, &missing);
    // With report false the atoms are still marked with species 0, so the caller can learn of them
    // through Atoms_Scatter without a message being written.
    if (missing.empty() || !report) return;
    // The atoms only start the intensities of the phase, which the pattern
    // can start as well: the run goes on.
    const std::string line = " => Phase#" + Fmt_I(phase, 3) + " (profile matching): no scattering data for the atom type " +
                             missing + " in pattern#" + Fmt_I(pattern, 3) + ", its intensities start from the pattern";
    Out(job, line);
    WRITE_MESSAGE(job, line);
}

void GET_XRAY_COEFF(Job_State& job, int pattern, int species) {
    Species_Entry& s = job.formf.Species(species, pattern);
    // The label is copied before Fill_Xray replaces SYMB with the table's symbol, and the copy is
    // what the error message quotes.
    const std::string given = Four(s.SYMB);
    const int row = ET::Find_Xray_Form_Row(L_Case(given));
    if (row == 0)
        Not_Found(job, " => Scattering coefficients NOT FOUND for * ", given, " Some scattering coefficients NOT FOUND",
                  Kvc_Item::Scattering, pattern, species);
    // The anomalous terms of a user species come from the control file, not from the wavelength
    // columns, so they are carried across the fill.
    const float dfp = s.Dfp, dfpp = s.Dfpp;
    Fill_Xray(s, ET::Xray_Form_Coef[std::size_t(row - 1)]);
    s.Dfp = dfp;
    s.Dfpp = dfpp;
}

void LOAD_USER_SPECIES(Job_State& job, int pattern) {
    const Pattern_Entry& p = job.patt.pattern[std::size_t(pattern - 1)];
    Pattern_Species& ps = job.formf.pattern[std::size_t(pattern - 1)];
    // The sign of Nsc selects the kind of data (positive for coefficients, negative for tables of
    // pairs) and its size gives the count, limited here by both the species table and the list
    // actually read.
    const int nsc = std::min(std::abs(p.Nsc), std::min(N_SPE, int(p.Scatt.size())));
    const bool neutron = std::abs(p.Job) == 1 || std::abs(p.Job) == 3;
    for (int k = 1; k <= nsc; ++k) {
        const Scatt_Factor& u = p.Scatt[std::size_t(k - 1)];
        Species_Entry& s = ps.species[std::size_t(k - 1)];
        s = Species_Entry{};
        s.SYMB = Key(p.Scatt_Names[std::size_t(k - 1)]);
        s.Dfp = u.Value1;
        s.Dfpp = u.Value2;
        s.SF_FLAG = u.Type;
        // Type 2 only needs its label here, since LOAD_PATTERN_SPECIES fetches the coefficients
        // afterwards. A neutron species of type 0 is complete already: its length sits in Dfp, and
        // with zero coefficients Scattering_Factor returns just that, so Value1 = 0.5 gives f =
        // 0.5.
        if (u.Type == 2 || (neutron && u.Type == 0)) continue;
        if (p.Nsc > 0) {
            std::copy(u.Coeff.begin(), u.Coeff.end(), s.FFV.begin());
            // f(0) and the atomic number, as a species of the built-in table
            // has them: the electron factor (Z - fx)/s^2 takes Z from here.
            s.FFV[9] = s.FFV[0] + s.FFV[2] + s.FFV[4] + s.FFV[6] + s.FFV[8];
            std::string element;
            int z = 0;
            ET::Get_Element_Z(s.SYMB, element, z);
            s.FFV[10] = float(z);
            // Only electron patterns need Z, for the difference Z - fx, so a species without a
            // known element is fatal there and accepted elsewhere with Z = 0.
            if (z == 0 && std::abs(p.Job) == 4)
                Not_Found(job, " => No chemical element (atomic number) in the scattering-factor species * ",
                          s.SYMB, " Some scattering coefficients NOT FOUND", Kvc_Item::Scattering, pattern, k);
            continue;
        }
        // NFF also tells Scattering_Factor whether to interpolate: with no pairs it takes the
        // coefficient formula instead, even when Nsc is negative.
        s.NFF = std::clamp(u.N_Pairs, 0, N_FORM - 1);
        for (int i = 0; i < s.NFF; ++i) {
            s.SFF[std::size_t(i)] = u.X[std::size_t(i)];
            s.FFV[std::size_t(i)] = u.Y[std::size_t(i)];
        }
        // The interpolation needs ascending abscissae: a table out of order
        // would give the scattering factor 1 without a word.
        for (int i = 1; i < s.NFF; ++i)
            if (!(s.SFF[std::size_t(i)] > s.SFF[std::size_t(i - 1)])) {
                // The negated comparison refuses equal abscissae and NaN as well as descending
                // ones. For 0, 100, 100 it fails at i = 2 and reports point 3, counted from 1.
                const std::string line = " => The abscissae of the scattering-factor table of species " + s.SYMB +
                                         " in pattern#" + Fmt_I(pattern, 3) + " do not ascend (point" +
                                         Fmt_I(i + 1, 3) + ")";
                Out(job, line);
                WRITE_MESSAGE(job, line);
                STOP_WARNING(job, " Scattering-factor table not in ascending order", true);
            }
    }
    // The count is never lowered here, so species already registered beyond the user's own stay
    // within reach of Find_Species.
    ps.NSPEC = std::max(ps.NSPEC, nsc);
}

void LOAD_PATTERN_SPECIES(Job_State& job, int pattern) {
    // The user data must be loaded first, since it sets the SF_FLAG and SYMB that the loop below
    // relies on.
    LOAD_USER_SPECIES(job, pattern);
    const Pattern_Entry& p = job.patt.pattern[std::size_t(pattern - 1)];
    const int nsc = std::min(std::abs(p.Nsc), std::min(N_SPE, int(p.Scatt.size())));
    for (int k = 1; k <= nsc; ++k)
        if (job.formf.Species(k, pattern).SF_FLAG == 2) GET_XRAY_COEFF(job, pattern, k);
}

// Gives each atom a species number in ISPC: kind 1 for the chemical species, kind 2 for the
// magnetic one. A positive number is an ordinary species and a negative one marks a special form
// factor whose associated species is the absolute value. Neutron patterns (jtyp 1 or 3) go through
// up to two atom loops chosen by Jbt, other patterns through one. Species are shared: an atom
// reuses a matching entry before a new one is made.
void SET_SCATT_FACTORS(Job_State& job, int pattern, int phase, int n_atoms, int n_scat, int anomalous_index,
                       int jtyp, std::string* missing) {
    Formf_Tables& t = job.formf;
    Pattern_Species& ps = t.pattern[std::size_t(pattern - 1)];
    const int jbt = job.stfac.phase[std::size_t(phase - 1)].Jbt;
    const int ajbt = std::abs(jbt);
    const Atom_Tables& at = job.atoms;
    const int ioff = Atom_Offset(job, phase);
    const int iwave = Iwave(anomalous_index);
    // The first phase restarts the pattern's list and later phases extend it, so phase 1 must be
    // set up before the others. Restarting for a later phase would overwrite species that atoms of
    // earlier phases point to.
    int n = phase == 1 ? 0 : ps.NSPEC;
    // Each atom with a special form factor counts once, whatever the number
    // of patterns the phase takes part in.
    t.NSPECIAL[std::size_t(phase - 1)] = 0;
    // One flag for each atom rather than a counter, because an MPOL atom can be marked in both
    // neutron loops below and must still count once.
    std::vector<bool> special(std::size_t(std::max(n_atoms, 0)), false);
    auto mark_special = [&](int j) { special[std::size_t(j - 1)] = true; };
    // A species already defined in the pattern: the atom takes its number.
    auto known = [&](int a, int kind, const std::string& symbol) {
        // ISPC is written only on a hit, so after a miss the caller goes on to the tables and sets
        // the slot itself.
        const int k = Find_Species(ps, n, symbol);
        if (k != 0) t.ISPC(a, kind, pattern) = k;
        return k != 0;
    };

    Out(job, " => Scattering coefficients from internal table");
    Out(job, "");
    const bool magnetic_type = ajbt == 10 || ajbt == 15 || NUC_MAG_PH(job, phase);

    if (jtyp != 1 && jtyp != 3) {
        Out(job, "");
        Out(job, " => X-ray scattering coeff. (A1, B1, A2,...C, f(0), Z, Dfp,Dfpp)");
        Out(job, "");
        if (jtyp == 4) {
            Out(job, "    These coefficients are used together with the Mott-Bethe formula { fe(s) = 0.023934 * "
                     "(Z-fx(s))/s^2 } ");
            Out(job, "    for calculating Electron Diffraction Scattering Factors.");
            Out(job, "    The coefficients {a(i), b(i)} below correspond to the calculation of fx(s)= "
                     "Sum{a(i)exp(-b(i)*s^2)}+c  ");
            Out(job, "");
        }
        for (int j = 1; j <= n_atoms; ++j) {
            const int a = ioff + j;
            // The first n_scat entries belong to the user species. Raising n puts them within the
            // search and keeps New_Species from overwriting them: with n_scat = 2 in phase 1, the
            // first new species is number 3.
            n = std::max(n, n_scat);
            const std::string& typ = at.Species[std::size_t(a - 1)];
            const int nt = at.N_t[std::size_t(a - 1)];
            std::string s = Key(L_Case(typ));
            // In a magnetic phase the type can be a magnetic label, whose first character is no
            // part of the element: "mfe3" becomes "fe" before the X-ray table is searched.
            if (magnetic_type && (nt == 1 || nt == 3)) s = Two_Chars(s, 1);
            if (known(a, 1, s)) continue;
            if (const int row = ET::Find_Xray_Form_Row(s)) {
                Species_Entry& e = New_Species(job, ps, n);
                const int k = n;
                Fill_Xray(e, ET::Xray_Form_Coef[std::size_t(row - 1)]);
                if (jtyp != 4) Anomalous_Terms(e, int(e.FFV[10]), iwave);
                // Later atoms of this element find the entry through `known`, so its record is
                // listed once, when it is created.
                t.ISPC(a, 1, pattern) = k;
                Out(job, Xray_Record(e));
                continue;
            }
            if (Is_One_Of(OBJECT_TYPES, typ)) {
                mark_special(j);
                const std::string label = at.Label[std::size_t(a - 1)];
                const std::string chem = Key(L_Case(Two_Chars(label, 0)));
                Out(job, " " + Four(typ) + " " + "  Form-factor of an user-supplied object");
                // Objects with the same element in their labels share one species, and also share
                // it with ordinary atoms of that element.
                int k = Find_Species(ps, n, chem);
                bool listed = k != 0;
                if (k == 0) {
                    Species_Entry& e = New_Species(job, ps, n);
                    k = n;
                    e.SYMB = chem;
                    // Fallback for a label that names no element: the coefficients stay zero, so
                    // the X-ray factor is 1.0 at every angle. When a table row is found,
                    // Anomalous_Terms overwrites this value.
                    e.Dfp = 1.0f;
                    if (const int row = ET::Find_Xray_Form_Row(chem)) {
                        Fill_Xray(e, ET::Xray_Form_Coef[std::size_t(row - 1)]);
                        Anomalous_Terms(e, int(e.FFV[10]), iwave);
                        listed = true;
                    } else {
                        Warn_No_Element(job, label, true);
                    }
                }
                // The minus sign makes Scattering_Factor return its neutral factor 1 for a number
                // used as it stands, while the absolute value still leads to the chemical species.
                t.ISPC(a, 1, pattern) = -k;
                if (listed) {
                    Out(job, " => X-ray chemical Species form-factor associated to the object:");
                    Out(job, Xray_Record(ps.species[std::size_t(k - 1)]));
                }
                continue;
            }
            if (missing) {
                // The caller asked to be told of unknown types, so the atom gets no species and
                // the loop goes on.
                Skip_Species(t, a, pattern, typ, *missing);
                continue;
            }
            Not_Found(job, " => Scattering coefficients NOT FOUND for * ", Four(typ),
                      " Some scattering coefficients NOT FOUND", Kvc_Item::Atom, a);
        }
    } else {
        // With Jbt of size 1 or 5 the nuclear lengths are not needed and only the magnetic loop
        // below runs; sizes 10 and 15 and the value -6 go through both.
        if (ajbt != 1 && ajbt != 5) {
            Out(job, " => Scattering lengths:");
            Out(job, "");
            for (int j = 1; j <= n_atoms; ++j) {
                const int a = ioff + j;
                n = std::max(n, n_scat);
                const std::string& typ = at.Species[std::size_t(a - 1)];
                const int nt = at.N_t[std::size_t(a - 1)];
                std::string s = Key(typ);
                if ((ajbt == 10 || ajbt == 15 || jbt == -6) && (nt == 1 || nt == 3)) s = Two_Chars(s, 1);
                if (known(a, 1, s)) continue;
                if (const int row = ET::Find_Element_Row(U_Case(s))) {
                    Species_Entry& e = New_Species(job, ps, n);
                    const int k = n;
                    // A neutron species keeps its Fermi length in Dfp. The form-factor
                    // coefficients stay zero, so the shared scattering-factor rule yields a
                    // constant independent of angle.
                    e.Dfp = ET::Element_Info[std::size_t(row - 1)].Fermi_Length;
                    e.SYMB = s;
                    t.ISPC(a, 1, pattern) = k;
                    Out(job, " " + Four(e.SYMB) + " " + Fmt_F(e.Dfp, 8, 4));
                    continue;
                }
                // Tested only after the species search and the element table have failed, so a
                // type that matches an element is treated as an ordinary atom.
                const bool object = Is_One_Of(OBJECT_TYPES, typ);
                if (object || Is_One_Of(MULTIPOLE_TYPES, typ)) {
                    mark_special(j);
                    const std::string label = at.Label[std::size_t(a - 1)];
                    const std::string chem = Key(U_Case(Two_Chars(label, 0)));
                    Out(job, " " + LTCX_Text::Fixed_Text(label, 6) + "   " + Four(typ) + " " +
                                 (object ? "  Form-factor of an user-supplied object"
                                         : "  User-supplied Refinable Magnetic Form-factor  "));
                    int k = Find_Species(ps, n, chem);
                    bool listed = k != 0;
                    if (k == 0) {
                        Species_Entry& e = New_Species(job, ps, n);
                        k = n;
                        e.SYMB = chem;
                        // The row is tested together with an empty name, so a blank label falls
                        // through to the warning and is not given the length of some table row.
                        if (const int row = ET::Find_Element_Row(chem); row != 0 && !chem.empty()) {
                            e.Dfp = ET::Element_Info[std::size_t(row - 1)].Fermi_Length;
                            e.SYMB = Key(ET::Element_Info[std::size_t(row - 1)].Symb);
                            listed = true;
                        } else {
                            Warn_No_Element(job, label, false);
                        }
                    }
                    t.ISPC(a, 1, pattern) = -k;
                    if (listed)
                        Out(job, std::string(object ? " => Fermi length of the Chemical Species of the object: "
                                                    : " => Associated Fermi length: ") +
                                     Four(chem) + " " + Fmt_F(ps.species[std::size_t(k - 1)].Dfp, 9, 4));
                    continue;
                }
                if (missing) {
                    Skip_Species(t, a, pattern, s, *missing);
                    continue;
                }
                Not_Found(job, " => Scattering length NOT FOUND for *", Four(s), " Some scattering length NOT FOUND",
                          Kvc_Item::Atom, a);
            }
        }
        // Works on kind 2 and appends to the same species list. The complete four-character label
        // is the key here, so "MFE3" and the "FE" made from it in the nuclear loop are two
        // separate species.
        if (ajbt == 1 || ajbt == 5 || ajbt == 10 || ajbt == 15 || jbt == -6) {
            Out(job, "");
            Out(job, " => Magnetic form-factor coeff. (A,a,B,b,C,c,D)");
            Out(job, "");
            for (int j = 1; j <= n_atoms; ++j) {
                const int a = ioff + j;
                n = std::max(n, n_scat);
                const std::string& typ = at.Species[std::size_t(a - 1)];
                const std::string l = Key(typ);
                if (known(a, 2, l)) continue;
                if (const int r = ET::Find_Magnetic_Form_J0(l)) {
                    Species_Entry& e = New_Species(job, ps, n);
                    const int k = n;
                    // The seven <j0> coefficients go to FFV[0..6] in the order of the heading
                    // above. This layout differs from the X-ray one, so a magnetic species must
                    // not be passed to the X-ray formula.
                    std::copy_n(ET::Magnetic_Form_J0[std::size_t(r - 1)].Coef.begin(), 7, e.FFV.begin());
                    e.SYMB = l;
                    t.ISPC(a, 2, pattern) = k;
                    Out(job, " " + Four(l) + " " + Values(e, 0, 7));
                    continue;
                }
                if (Is_One_Of(MULTIPOLE_TYPES, typ)) {
                    mark_special(j);
                    // The other models give their own form factor.
                    if (Key(typ) != "MPOL" && !Tabulated_Orbital(job, a, Key(typ))) continue;
                    const std::string label = LTCX_Text::Fixed_Text(at.Label[std::size_t(a - 1)], 6);
                    // Builds the ion label from the atom label. A digit in second place means a
                    // one-letter element, so only two characters are taken: "U4" gives "MU4",
                    // while "Fe3" gives "MFE3".
                    const std::string ml = Key(U_Case(LTCX_Ascii::Is_Digit(label[1])
                                                          ? "M" + label.substr(0, 2) + " "
                                                          : "M" + label.substr(0, 3)));
                    if (const int k = Find_Species(ps, n, ml)) {
                        // Negative as for the objects: the atom has a refinable form factor, and
                        // the absolute value tells where its radial coefficients are.
                        t.ISPC(a, 2, pattern) = -k;
                        Out(job, " => Spin component of the magnetic moment <j0> :");
                        Out(job, " " + Four(ps.species[std::size_t(k - 1)].SYMB) + " " +
                                     Values(ps.species[std::size_t(k - 1)], 0, 7));
                        continue;
                    }
                    const int r = ET::Find_Magnetic_Form_J0(ml);
                    if (r == 0)
                        Not_Found(job, " => Scattering coefficients NOT FOUND for * ", Four(typ),
                                  " Some scattering coefficients NOT FOUND", Kvc_Item::Atom, a);
                    Species_Entry& e = New_Species(job, ps, n);
                    const int k = n;
                    std::copy_n(ET::Magnetic_Form_J0[std::size_t(r - 1)].Coef.begin(), 7, e.FFV.begin());
                    // A row of 0 means the ion is not in that table; its blocks then stay at the
                    // fresh entry's values and are not listed.
                    const int r2 = ET::Magnetic_Form_J2_Row(r), r6 = ET::Magnetic_Form_J6_Row(r);
                    if (r2 != 0) {
                        // FFV holds four blocks of seven: <j0> at 0, <j2> at 7, <j4> at 14 and
                        // <j6> at 21. The <j2> row number also serves the <j4> table, so those two
                        // tables must keep the same row order.
                        std::copy_n(ET::Magnetic_Form_J2[std::size_t(r2 - 1)].Coef.begin(), 7, e.FFV.begin() + 7);
                        std::copy_n(ET::Magnetic_Form_J4[std::size_t(r2 - 1)].Coef.begin(), 7, e.FFV.begin() + 14);
                    }
                    if (r6 != 0)
                        std::copy_n(ET::Magnetic_Form_J6[std::size_t(r6 - 1)].Coef.begin(), 7, e.FFV.begin() + 21);
                    e.SYMB = ml;
                    t.ISPC(a, 2, pattern) = -k;
                    Out(job, " " + Four(typ) + " " + "  Magnetic Form-factor of an user-supplied object");
                    const std::string head = " " + Four(ml) + " ";
                    Out(job, head + "<j0>: " + Values(e, 0, 7));
                    if (r2 != 0) {
                        Out(job, head + "<j2>: " + Values(e, 7, 7));
                        Out(job, head + "<j4>: " + Values(e, 14, 7));
                    }
                    if (r6 != 0) Out(job, head + "<j6>: " + Values(e, 21, 7));
                    continue;
                }
                Not_Found(job, " => Scattering coefficients NOT FOUND for * ", Four(typ),
                          " Some scattering coefficients NOT FOUND", Kvc_Item::Atom, a);
            }
        }
    }
    t.NSPECIAL[std::size_t(phase - 1)] = int(std::count(special.begin(), special.end(), true));
    // Stored last so that the next phase of this pattern starts its numbering after the species
    // added here.
    ps.NSPEC = n;
}

}  // namespace Korvel
