// Output shared by the engines: screen and listing lines, the temperature
// log. Internal to lib/annealing.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "annealing/simann_engines.hpp"

namespace LTCX_Simulated_Annealing::Detail {

class Reporter {
public:
    Reporter(std::ostream& listing, const Line_Sink& screen) : listing_(listing), screen_(screen) {}
    void Screen(std::string_view line) const;
    void Listing(std::string_view line) const;
    void Both(std::string_view line) const {
        Screen(line);
        Listing(line);
    }

private:
    std::ostream& listing_;
    const Line_Sink& screen_;
};

// (i6, a, nf16.5): a number, a name as stored, the values.
std::string Name_Line(int i, std::string_view name, std::span<const float> values);

// The closing report of every engine: the best configuration with the
// sigmas of the last temperature; cost_line is the engine's own.
void Final_Report(const Reporter& report, std::string_view cost_line, int npar, std::span<const std::string> names,
                  std::span<const float> best_conf, std::span<const float> sigma);

// The temperature log <anl_code>.anl. Its text is kept and the file
// rewritten whole after every record, so a run that stops leaves the log of
// the temperatures done, never a partial line. A log that cannot be written
// is reported once; the run goes on without it.
class Anl_Log {
public:
    Anl_Log(const std::optional<std::string>& anl_code, const Reporter& report);
    bool Active() const { return active_; }
    // The two header lines.
    void Header(std::string_view cost_function_name, std::span<const std::string> names, int npar);
    // One record (i4, 31f10.4); values beyond 31 continue on further lines,
    // four blanks then up to 31 f10.4 fields.
    void Record(int nt, std::span<const float> values);

private:
    void Write();
    const Reporter& report_;
    std::string path_, text_;
    bool active_ = false;
};

}  // namespace LTCX_Simulated_Annealing::Detail
