// Vectrix's run: banner, file names, results file, reading, search, CPU
// report and the closing wait.
#include <ctime>
#include <istream>
#include <ostream>
#include <sstream>

#include "math/files.hpp"
#include "math/job_files.hpp"
#include "math/fixed_format.hpp"
#include "math/line_ends.hpp"
#include "math/string_utilities.hpp"
#include "vectrix/vectrix.hpp"

namespace Vectrix {

using LTCX_Format::Fmt_F;

namespace {

void Take_Names(const std::vector<std::string>& args, Vectrix_State& s) {
    std::string arg = args.empty() ? std::string() : args[0];
    if (arg.find_first_not_of(' ') != std::string::npos) {
        // tbmno3.300K names tbmno3.300K.sat where that is there.
        // A backslash that separates folders where the file lies (sub\tbmno3)
        // names it there, and the results go beside it.
        s.input_name = LTCX_Files::To_Path(LTCX_Files::Job_File_Named(arg, ".sat")).string();
        s.output_name = LTCX_String_Utilities::Without_Extension(s.input_name) + ".kup";
        return;
    }
    std::ostream& con = *s.console;
    std::string line;
    con << " => Name of the  input file: " << std::flush;
    if (!s.console_in || !LTCX_Lines::Get_Line(*s.console_in, line)) line.clear();
    s.input_name = line.find_first_not_of(' ') == std::string::npos ? "vectrix.sat" : LTCX_Files::To_Path(line).string();
    con << " => Name of the output file: " << std::flush;
    if (!s.console_in || !LTCX_Lines::Get_Line(*s.console_in, line)) line.clear();
    s.output_name = line.find_first_not_of(' ') == std::string::npos ? "vectrix.kup" : LTCX_Files::To_Path(line).string();
}

}  // namespace

int Vectrix_Main(const std::vector<std::string>& args, Vectrix_State& s, bool wait_at_end) {
    std::ostream& con = *s.console;
    con << "\n\n   *******************************************\n"
        << "   *            PROGRAM VECTRIX             *\n"
        << "   *******************************************\n"
        << "   (Korvel suite, propagation-vector search, January 2009)\n\n";
    Take_Names(args, s);
    const std::clock_t start = std::clock();
    int code = 0;
    {
        // Written in full before it replaces an older file, which an input
        // error leaves as it was.
        LTCX_Files::Output_File out(s.output_name);
        if (!out) {
            con << " => The results file " << s.output_name << " cannot be written: " << out.Error() << '\n';
            code = 1;  // a run that failed, no misuse of the command line
        } else {
            s.kup = &out.Stream();
            if (Read_Sat_Input(s)) {
                con << " => Some errors have been found \n";
                code = 1;
            } else {
                Search_K_Vectors(s);
                const double secs = double(std::clock() - start) / CLOCKS_PER_SEC;
                std::ostringstream t;
                t << "\n                  Total CPU-Time \n\n"
                  << "             CPU-seconds: " << Fmt_F(secs, 14, 2) << '\n'
                  << "             CPU-minutes: " << Fmt_F(secs / 60.0, 14, 2) << '\n'
                  << "             CPU-hours  : " << Fmt_F(secs / 3600.0, 14, 2) << '\n';
                con << t.str();
                *s.kup << t.str();
                if (!out.Commit()) {
                    con << " => The results file " << s.output_name << " cannot be written: " << out.Error() << '\n';
                    code = 1;
                }
            }
            s.kup = nullptr;
        }
    }
    if (wait_at_end) {
        con << "\n => Press <enter> to finish " << std::flush;
        std::string line;
        if (s.console_in) LTCX_Lines::Get_Line(*s.console_in, line);
    }
    return code;
}

}  // namespace Vectrix
