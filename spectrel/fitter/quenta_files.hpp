// The fitting input files of the built-in peak fitter (.pik, and the .new
// a run writes back): their jobs read and written, the starting parameters
// kept in old_quenta_CWL.pik / old_quenta_TOF.pik, and the commands that
// run the jobs of a chosen file.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "spectrel/spectrel.hpp"

namespace Spectrel {

struct Pik_Parameter {
    double value = 0;
    int code = 0;  // 0 fixed, anything else refined
    bool operator==(const Pik_Parameter&) const = default;
};

// One constant-wavelength job: the control line, the wavelengths, the nine
// global parameters (Kalpha2/Kalpha1 ratio, S_L, D_L, U, V, W, Z, Eta0,
// X), the background points and the peaks (position, intensity, width
// shift, mixing shift).
struct Cw_Pik_Job {
    std::string title;
    double ang_init = 0, ang_fin = 0;
    int nbac = 0, npeak = 0, ncyc = 0, inte = 0, inst = 0, jobt = 0, cont = 0, weight = 0, corr = 50, constr = 0;
    double percent = 0;
    int irf = 0;
    double lambda1 = 0, lambda2 = 0;
    Pik_Parameter global[9];
    std::vector<double> bg_pos;
    std::vector<Pik_Parameter> bg;
    struct Peak {
        Pik_Parameter p[4];
        bool operator==(const Peak&) const = default;
    };
    std::vector<Peak> peaks;
    bool operator==(const Cw_Pik_Job&) const = default;
};

// One time-of-flight job: the d to time-of-flight coefficient, the six
// global parameters (alpha, beta, sigma2^2, sigma1^2, sigma0^2, eta), the
// background and the peaks (position, intensity, shifts of sigma, alpha,
// beta and eta).
struct Tof_Pik_Job {
    std::string title;
    double tof_init = 0, tof_fin = 0;
    int nbac = 0, npeak = 0, ncyc = 0, inst = 0, jobt = 0, cont = 0, weight = 0, corr = 50, constr = 0;
    double percent = 0;
    double dtt1 = 0;
    Pik_Parameter global[6];
    std::vector<double> bg_pos;
    std::vector<Pik_Parameter> bg;
    struct Peak {
        Pik_Parameter p[6];
        bool operator==(const Peak&) const = default;
    };
    std::vector<Peak> peaks;
    bool operator==(const Tof_Pik_Job&) const = default;
};

// The plotter's format number of the data file of an Inst code; 0 for a
// code it cannot read.
int Pik_Inst_Format(int inst);

// The jobs of a file in order. A job that cannot be read is left out with
// `error` naming the file and the line (the jobs before it are kept); the
// fixed messages of the fitter open the error text.
struct Pik_Read {
    std::vector<Cw_Pik_Job> cw;
    std::vector<Tof_Pik_Job> tof;
    std::string error;
    bool ok() const { return error.empty(); }
};
Pik_Read Read_Cw_Pik(const std::filesystem::path& file);
Pik_Read Read_Tof_Pik(const std::filesystem::path& file);

// The jobs written in the layout the readers read (false when the file
// could not be written whole; the old file then stays).
bool Write_Cw_Pik(const std::filesystem::path& file, const std::vector<Cw_Pik_Job>& jobs);
// One constant-wavelength job in that layout, saying whether another
// follows; a fit's refined file adds its final chi-square.
void Write_Cw_Pik_Job(std::ostream& o, const Cw_Pik_Job& j, int cont, std::optional<double> chi2 = {});
bool Write_Tof_Pik(const std::filesystem::path& file, const std::vector<Tof_Pik_Job>& jobs);
// The chi-square a fit's refined file states ("!  Chi2 =" line); none when
// it states none, or more than one (a file of several jobs).
std::optional<double> Pik_Chi2(const std::filesystem::path& file);
void Write_Tof_Pik_Job(std::ostream& o, const Tof_Pik_Job& j, int cont);

// What the fitting commands keep: the job of each kind last read, chosen
// or prepared, the data file it fits and the run's switches.
struct Quenta_Jobs {
    Cw_Pik_Job cw;
    Tof_Pik_Job tof;
    std::string job_name;  // the result files' name: the data file up to its last '.'
    std::filesystem::path source;  // the fitting input file the jobs were read from
    int fit_nb_peaks = 0;
    bool constraints = false, asymmetry_active = false, asymmetry_sum_mode = false, irf_requested = false;
    bool failed = false;
    LTCX_UI::Window_Id listing_window = LTCX_UI::No_Window;  // the cycles of the fit
};
Quenta_Jobs& Quenta_Jobs_Of(Session& s);

// The starting parameters of the fit the dialog accepted, in the working
// folder.
void save_as_quenta_cwl_file(Session& s);
void save_as_quenta_tof_file(Session& s);
// The commands that pick a fitting input file and run its jobs.
void cwl_profile_fitting_start(Session& s);
void tof_profile_fitting_start(Session& s);

void Install_Quenta_File_Routines(Session& s);

}  // namespace Spectrel
