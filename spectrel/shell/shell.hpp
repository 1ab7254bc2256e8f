// The shell's outside programs: the refinement run and what follows it.
#pragma once

#include <string_view>

#include "spectrel/spectrel.hpp"

namespace Spectrel {

void Install_Shell_Routines(Session& s);

// Chooses a control file, runs the refinement program on it in its folder
// (waiting for it) and shows its results.
void run_korvel(Session& s);
// The profile of the last run drawn, then the editor, Tabrell or Vistaro as
// the settings ask.
void after_korvel(Session& s);
// The control and profile files of the last run from korvel.dir; sets
// file_read_ok.
void get_dernier_fichier_kvc(Session& s);
// Reloads and draws the profile file of the last run.
void trace_dernier_fichier_prf(Session& s);
// The refinement program's status: 1 ended normally, -1 stopped or failed,
// 0 still working.
int lecture_korvel_tmp(Session& s);
// Vistaro on the job's scene: "auto" after a run, anything else the button.
void launch_vistaro(Session& s, std::string_view mode);

}  // namespace Spectrel
