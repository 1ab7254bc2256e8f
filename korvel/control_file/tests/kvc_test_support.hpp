// What the control-file reader tests share: the fixtures, the report of the
// reading error, and phase blocks kept as lines (every line up to
// "!END-PHASE"), read and written back unchanged.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "control_file/kvc_frame.hpp"
#include "math/fixed_text.hpp"
#include "math/free_format.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel::Testing {

inline std::string Fixture(const std::string& name) { return Read_File(std::string(KORVEL_TEST_DATA) + "/" + name); }

// The message lines of the reading error, one a line, without trailing blanks.
inline std::string Reading_Report() {
    const auto& st = LTCX_String_Utilities::FindFMT_State;
    std::string s;
    for (int i = 0; i < st.report_count; ++i) s += std::string(LTCX_Text::Trimmed(st.report[std::size_t(i)])) + "\n";
    return s;
}

// Returns the lines kept, for tests that compare the phase blocks.
inline std::shared_ptr<std::vector<std::string>> Keep_Phase_Lines(Job_State& job) {
    auto lines = std::make_shared<std::vector<std::string>>();
    Kvc_Sections& s = job.kvc_sections;
    s.READ_KVC_PHASE = [lines](Job_State&, Kvc_Lines& in, int) {
        for (std::string line; in.Raw(line);) {
            lines->push_back(line);
            if (line.rfind("!END-PHASE", 0) == 0) break;
        }
    };
    s.READ_KVC_ATOMS = s.READ_KVC_PROFILE = s.READ_KVC_SOFT_CONSTRAINTS = [](Job_State&, Kvc_Lines&, int) {};
    s.READ_KVC_CLOSING = [](Job_State&, Kvc_Lines&) {};
    s.WRITE_KVC_PHASE = [lines](Job_State&, std::ostream& out, int) {
        for (const std::string& l : *lines) out << l << '\n';
    };
    s.WRITE_KVC_CLOSING = [](Job_State&, std::ostream&) {};
    return lines;
}

}  // namespace Korvel::Testing
