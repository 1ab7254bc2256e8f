// The line writer shared by the CIF files of a run (the structure report,
// the simple and the magnetic CIF, the powder-pattern CIF) and the atom-site
// rules they have in common. Lines are collected whole and written through
// an Output_File, so a failed write never leaves half a file.
#pragma once

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "state/job_state.hpp"

namespace Korvel::Cif {

// Padded with blanks to n characters (a longer text is kept whole).
std::string Pad(std::string_view s, std::size_t n);
// The value(su) text with its trailing blanks removed; a non-negative value
// keeps its leading blank.
std::string Su(float value, float sigma);
// The same without the leading blank.
std::string Left(float value, float sigma);
// 'text', trimmed.
std::string Quoted(std::string_view s);
// A fixed field written left-justified (its leading blanks removed).
std::string Left_Field(const std::string& field);

class Lines {
public:
    Lines& operator()(std::string s) {
        l_.push_back(std::move(s));
        return *this;
    }
    Lines& Blank() { return (*this)(" "); }
    Lines& Rule() { return (*this)("#" + std::string(77, '=')); }
    // The name in a field of `width` and "?" (37: the core items, 34: the
    // _chemical_ and _pd_ items).
    Lines& Holder(std::string_view name, std::size_t width = 37) { return (*this)(Pad(name, width) + "?"); }
    Lines& Holders(std::initializer_list<const char*> names, std::size_t width = 37);
    Lines& Text_Field(std::string_view name) { return (*this)(std::string(name))("; ?")(";"); }
    // "loop_", the item lines and the rows; nothing at all without rows, so
    // that no reader meets a loop without values.
    Lines& Loop(const std::vector<std::string>& items, const std::vector<std::string>& rows,
                std::string head = "loop_");
    std::vector<std::string>& All() { return l_; }

private:
    std::vector<std::string> l_;
};

// The data-block name of a phase: the first word of its name, kept to the
// characters a block name allows; "phase_<p>" when nothing is left, and
// "_<p>" appended when the name (ignoring case) is already in `used`.
std::string Block_Name(std::string_view phase_name, int phase, std::set<std::string>& used);

// The factor the files divide an atom's occupancy (over m/M) by: the
// phase's normalisation as Occupancy_Scale_Of_Files keeps it.
float Occupancy_Scale(const Job_State& job, int phase);
// The same for a normalisation f the caller has.
float Occupancy_Scale(const Job_State& job, int phase, float f);

// Which of the files asks: the type-symbol and occupancy rules differ.
enum class Site_File { report, simple, mcif };

// One atom as the site loops write it.
struct Site_Texts {
    std::string label, symbol;       // trimmed; a blank symbol is "?"
    std::array<std::string, 3> xyz;  // value(su), leading blank kept
    std::string u, occ, adp;         // "?" for U when the atom has none
    bool aniso_row = false;          // N_type 2, 3 or 5: the atom has betas
    std::array<std::string, 6> uij;  // U11 U22 U33 U12 U13 U23
};
Site_Texts Site_Of(const Job_State& job, int phase, int atom, Site_File file);
// The multiplicity m of an atom's site for a file that divides by the
// general multiplicity M: for a phase given by its magnetic group (M its
// number of operators) the atom's orbit under the whole group, else
// `otherwise`.
int Site_Multiplicity(const Job_State& job, int phase, int atom, int M, int otherwise);
// Some atom of the phase has N_type 2 to 5.
bool Anisotropy_Level(const Job_State& job, int phase);

// The displacement of an anisotropic atom as the files give it: U_ij
// (11 22 33 12 13 23) and Ueq with their deviations, from its betas and
// its Biso, which the structure factors apply on top of the betas, so that
// a program reading the file computes the run's F^2.
struct Atom_U {
    std::array<float, 6> u{}, su{};
    float ueq = 0.0f, sueq = 0.0f;
};
Atom_U Anisotropic_U(const Job_State& job, int phase, int atom);

// Ueq = trace(U_cart)/3 from the betas and its deviation from theirs
// (correlations ignored): Ueq = sum_ij G_ij beta_ij / (6 pi^2).
void U_Equivalent(const LTCX_Crystal_Metrics::Cell_Type& cell, const std::array<float, 6>& betas,
                  const std::array<float, 6>& sigmas, float& ueq, float& sueq);

// The six cell texts of the phase in pattern n; `any_job` takes a refined
// value whatever the pattern's Job (the magnetic CIF), otherwise only for a
// refinement of X-ray or neutron data.
std::array<std::string, 6> Cell_Texts(const Job_State& job, int phase, int pattern, bool any_job);
std::string Volume_Text(const Job_State& job, int phase, int pattern);

// The symmetry lines (setting, symbols, operator loop) and the cell and
// volume lines that the report and the simple CIF share.
void Symmetry_Lines(Lines& L, const Job_State& job, int phase);
void Cell_Lines(Lines& L, const Job_State& job, int phase, int pattern, bool any_job);
// The site loop ("_atom_site_type_symbol" last, or second for the magnetic
// CIF) and the aniso loop of the phase.
void Site_Loops(Lines& L, const Job_State& job, int phase, Site_File file);

// The four character-set lines that close a mailed CIF.
void Character_Set_Lines(Lines& L);

}  // namespace Korvel::Cif
