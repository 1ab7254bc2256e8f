// Small pieces the export writers share: a slot's points and file record
// (empty ones for a slot not there), the WAVE line, trimmed texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "spectrel/spectrel.hpp"

namespace Spectrel::Export_Parts {

inline std::string Trim(std::string_view t) { return std::string(LTCX_Text::Trimmed(t)); }
inline const std::vector<float>& Column(const std::vector<std::vector<float>>& v, int p) {
    static const std::vector<float> none;
    return p >= 1 && p <= int(v.size()) ? v[std::size_t(p - 1)] : none;
}
inline const Data_File_Features& File_Of(const Spectrel_Params& st, int p) {
    static const Data_File_Features none;
    return p >= 1 && p <= int(st.data_file.size()) ? st.data_file[std::size_t(p - 1)] : none;
}
// The first slot ticked for plotting (1 when none is).
inline int First_Plotted(const Spectrel_Params& st) {
    for (int p = 1; p <= int(st.trace_pattern.size()); ++p)
        if (st.trace_pattern[std::size_t(p - 1)]) return p;
    return 1;
}
// A label, then the three wavelength values each after two blanks.
inline std::string Wave_Line(const Spectrel_Params& st, const std::string& label) {
    using LTCX_Format::Fmt_F;
    return label + "  " + Fmt_F(st.default_wavelength, 10, 5) + "  " + Fmt_F(st.default_wavelength2, 10, 5) + "  " +
           Fmt_F(st.default_intensity_ratio, 10, 5);
}

}  // namespace Spectrel::Export_Parts
