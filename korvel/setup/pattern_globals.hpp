// The pieces of the pattern block of the set-up listing (step 19), callable
// one by one.
#pragma once

namespace Korvel {

struct Job_State;
struct Pattern_Entry;

void WRITE_PATTERN_HEADER(Job_State& job, int pattern);
// A refined wavelength (code above 0.5, value above 0.01, 2theta data)
// becomes lambda1; lambda2 keeps its ratio to lambda1 for a doublet.
void APPLY_REFINED_WAVELENGTH(Job_State& job, int pattern);
// The rule itself, also used by the per-cycle update: lambda becomes lambda1
// and a second wavelength in use keeps its ratio to it.
void Set_Refined_Wavelength(Pattern_Entry& p, float lambda);
void WRITE_MICROABSORPTION(Job_State& job, int pattern);
void WRITE_BACKGROUND_PARAMETERS(Job_State& job, int pattern);
void WRITE_ABSCISSA_COEFFICIENTS(Job_State& job, int pattern);
// The fixed histogram of a Laue pattern's incident spectrum, read and listed.
void READ_LAUE_HISTOGRAM(Job_State& job, int pattern);

}  // namespace Korvel
