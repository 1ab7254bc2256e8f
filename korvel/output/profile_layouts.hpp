// The further layouts of the profile file and the plot files of a pattern
// (Prf 1, 2, 4 to 7 and Ipr 1). They share the title, the scaling and the
// reflection positions of the tab-separated profile file (profile_file.cpp).
#pragma once

#include <array>
#include <ostream>
#include <string>

namespace Korvel {

struct Job_State;

// Line 1 of every profile layout: the title without a leading "COMM", the
// cell and space group of phase 1 and the temperature of pattern 1.
std::string Prf_Title_Line(const Job_State& job);

// The scale, decimals, tick unit and offsets the profile layouts derive
// from YMAX and BMIN: values times b, tick = int(a / 16) with a = b YMAX,
// difference offset a / 4, background offset b BMIN / 4.
struct Prf_Scaling {
    double b = 1.0, a = 0.0;
    int decimals = 0, tick = 0;
    double diff_offset = 0.0, back_offset = 0.0;
};
Prf_Scaling Prf_Scale(float ymax, float bmin);

// The zero and the two constants of the count line: Zero, SyCos, SySin for
// 2theta; with the resolution file's Zero_i, Dtt1_i, Dtt2_i added otherwise.
std::array<float, 3> Prf_Constants(const Job_State& job, int n);

// The plotted position of reflection j (1-based) of pattern n: the stored
// position with the zero and the displacement terms of its phase.
float Prf_Reflection_Position(const Job_State& job, int n, int j);

// Prf 1: the fixed-column layout ("3111" on line 2) on an open stream.
void WRITE_PRF_FIXED(const Job_State& job, std::ostream& out, int n, int nvk_total, int nr, float zero, float ymax);

// Ipr 1: the profile pages of the listing on a given stream.
void Write_Profile_Listing(const Job_State& job, std::ostream& out, int n);

// A whole file written through an Output_File: the target changes only
// when everything was written; false, with a message naming it, otherwise.
bool Write_Text_File(Job_State& job, const std::string& name, const std::string& text);

// The .calc text of pattern n over its plot range (cut to its points).
std::string Calc_File_Text(const Job_State& job, int n);

// The IGOR text of Prf 2; `date` dd/mm/yyyy and `time` hh:mm:ss.s.
void Write_Igor_File(const Job_State& job, std::ostream& out, int n, int nr, int nph, int npts,
                     const std::string& date, const std::string& time);

// Prf 4, 5, 6: <job code><suffix>.pl1 (the profile) and .pl2 (the
// reflections), the suffix "_<n>" in a run of several patterns. The free
// layout draws excluded points as zeros without changing the run's arrays
// and writes nothing when YMAX - BMIN <= 0.
void WRITE_PL_FREE(Job_State& job, int n, int nr, float bmin, float ymax);
void WRITE_PL_INTEGER(Job_State& job, int n, int nr, float bmin, float ymax);
void WRITE_PL_REAL(Job_State& job, int n, int nr, float bmin, float ymax);

// The .bac text of pattern n by its Ppl (2 background, 3 difference, 4
// zero-corrected difference plus background); `zero` the pattern's zero.
std::string Background_File_Text(const Job_State& job, int n, float zero);
// Y of pattern n replaced by Poisson deviates of mean Y, on the stream
// started from Output_Tables::NOISE_SEED (zeros: a fresh seed, listed).
void ADD_COUNTING_NOISE(Job_State& job, int n);
// The .sim text: the range, the title ("COMM" dropped) and Y as integers.
std::string Simulated_File_Text(const Job_State& job, int n);

}  // namespace Korvel
