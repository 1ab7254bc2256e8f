// Fixed bounds of the refinement program's tables.
//
// They size the fixed tables of the job state and bound the reset loops; the
// listing reports them at the end of a run. The number of pattern slots is a
// parameter of the job state (Job_State::npatt): NPATT in the refinement
// program, NPATT_EDITOR in the builds inside the control-file editor and the
// converter.
#pragma once

namespace Korvel {

inline constexpr int NPATT = 80;         // pattern slots
inline constexpr int NPATT_EDITOR = 7;   // pattern slots of the editor's build
inline constexpr int NATS = 830;         // atoms of all phases together
inline constexpr int MPAR = 1800;        // non-atomic parameters of a phase in one pattern
inline constexpr int IEXCL = 30;         // excluded regions of a pattern
inline constexpr int IBACP = 377;        // background points for interpolation
inline constexpr int NPHT = 16;          // phases
inline constexpr int NMAGM = 8;          // rotation-matrix sets of a magnetic structure
inline constexpr int NBASIS = 12;        // basis functions of one atom
inline constexpr int NIREPS = 9;         // irreducible representations combined
inline constexpr int N_EQ = 384;         // user-given operators or propagation vectors of a phase
inline constexpr int NGL = 400;          // global parameters of a pattern
inline constexpr int N_LINC = 30;        // global linear restraints
inline constexpr int NAT_P = 64;         // parameters of one atom
inline constexpr int NCONST = 500;       // slack constraints of a phase
inline constexpr int N_SPE = 30;         // chemical species / additional scattering factors
inline constexpr int N_FORM = 60;        // values of a user scattering-factor table
inline constexpr int NPR = 150;          // points of a numerical profile
inline constexpr int INPR = 25;          // numerical peak shapes
inline constexpr int NPRC = 150;         // terms of the intensity-correction table
inline constexpr int NSOL = 10;          // solutions kept by the global search

// Bounds of tables that only their own Parts size.
inline constexpr int N_COMMAND_LINES = 20;      // COMMANDS lines kept per phase
inline constexpr int N_MAG_SG_LINES = 7680;     // magnetic space-group lines per phase
inline constexpr int N_SASH = 50;               // harmonic (SASH) descriptions
inline constexpr int N_MULTIPOLE = 50;          // multipole model records
inline constexpr int N_DOMAIN_SETS = 3;         // magnetic-domain sets of a job
inline constexpr int N_DOMAINS = 24;            // domains of one set
inline constexpr int N_IRF_LIST = 400;          // rows of a resolution look-up table
inline constexpr int N_R_FACTOR_SUMS = 41;      // agreement sums of a pattern
inline constexpr int N_MODE_FLAGS = 830;        // output flags of symmetry-mode amplitudes
inline constexpr int MAX_NKI = 6;               // further Fourier components of a modulated atom

}  // namespace Korvel
