// The files for other programs written at the end of a run: the end of the
// run (output/, a floor below) reaches them through Entry_Points::exports,
// which the run driver binds to these.
#pragma once

#include <string_view>

namespace Korvel {

struct Job_State;

void WRITE_SIMPLE_CIF(Job_State& job, std::string_view name, int pattern);
void WRITE_VESTA_FILE(Job_State& job, int phase);
void WRITE_MCIF(Job_State& job, std::string_view name, int phase);
void WRITE_OUTSIDE_PROGRAM_INPUTS(Job_State& job, int pattern);
void WRITE_ATM_FILE(Job_State& job, int phase);
void WRITE_CIF_REPORT(Job_State& job, std::string_view name, int pattern);
// True when the file `name` is a structure report CIF this program wrote (its
// second line says so): a run replaces such a file, and keeps any other CIF of
// the report's name (the structure file a control file was started from) as .old.
bool Is_Cif_Report(std::string_view name);
void WRITE_POWDER_CIF(Job_State& job, std::string_view name, int pattern);

}  // namespace Korvel
