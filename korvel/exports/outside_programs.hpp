// Input files for outside programs written at the end of a run from the
// first phase: SHELX (.ins), the Fourier program (.inp), Superflip (.spf)
// and EDMA (edma.input). WRITE_OUTSIDE_PROGRAM_INPUTS chooses by Fou.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "symmetry/symmetry_records.hpp"

namespace Korvel {

struct Job_State;

// <job>.ins for SHELX: every atom with betas anisotropic (U_ij from the
// betas with the Biso on top, as the CIF files give them), fields with the
// digits that give back the floats, no line past SHELX's 80 columns.
void WRITE_SHELX_INS(Job_State& job, int pattern);
// <job>.inp for Fourier, its group by the symbol of at most 12 characters
// that Fourier builds into the phase's own group.
void WRITE_FOURIER_TEMPLATE(Job_State& job, int pattern);
// <job>.spf for Superflip: the amplitudes, fbegin the Fourier file open on
// channel 9.
void WRITE_SUPERFLIP_INP(Job_State& job, int pattern);
// edma.input for EDMA.
void WRITE_EDMA_INP(Job_State& job, int pattern);

// The operators after the identity that the exports list (SHELX SYMM
// lines, atom-file images): the reduced set, or for a centre off the origin
// one representative of every operator modulo the centring translations
// (indices into SymOp).
std::vector<int> Listed_Operators(const LTCX_Crystallographic_Symmetry::Space_Group_Type& g);

// The SHELX names of atoms of these labels and species: at most four
// characters, a letter first, none read as an instruction, unique in
// upper case; an atom's own label where it is such a name and no earlier
// atom's, else its element (or the label's first letters) and a number.
std::vector<std::string> Shelx_Labels(const std::vector<std::string>& labels, const std::vector<std::string>& species);

// The patterns of the run (at least 1).
int Run_Patterns(const Job_State& job);

// The job title of the exported files: a leading "COMM" left out, trailing
// blanks removed.
std::string Export_Title(std::string_view title);

// The species of phase 1 in a pattern, in the order of their first atom,
// with their atoms per cell.
struct Cell_Content {
    std::vector<int> Code;          // species number in the pattern
    std::vector<std::string> Name;  // 4 characters
    std::vector<float> Count;
};
Cell_Content Phase_Cell_Content(const Job_State& job, int pattern);
// A count as the programs take it: the nearest integer, at least 1 for a
// species present at all.
int Rounded_Count(float count);

}  // namespace Korvel
