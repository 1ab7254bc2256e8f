// The profile file of the last calculation.
#include <string>

#include "dunmoor/dunmoor.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"

namespace Dunmoor {

bool Write_Profile_File(Dunmoor_State& st) {
    using LTCX_Format::Fmt_F;
    const auto& pat = st.pattern;
    LTCX_Files::Output_File file(st.profile_file);
    if (!file) {
        st.message = "Cannot create the file " + st.profile_file + ": " + file.Error();
        st.command_state = 1;
        return false;
    }
    auto& out = file.Stream();
    std::string title = pat.title;
    while (!title.empty() && title.back() == ' ') title.pop_back();
    out << '!' << title << '\n';
    out << Fmt_F(st.cond.thmin, 10, 4) << Fmt_F(st.cond.step, 10, 4) << Fmt_F(st.cond.thmax, 10, 4) << '\n';
    std::string line;
    for (int p = 0; p < pat.npts; ++p) {
        line += Fmt_F(double(pat.ycalc[std::size_t(p)]) + double(st.cond.bkg), 16, 4);
        if ((p + 1) % 8 == 0 || p + 1 == pat.npts) {
            out << line << '\n';
            line.clear();
        }
    }
    if (!file.Commit()) {
        st.message = "Cannot write the file " + st.profile_file + ": " + file.Error();
        st.command_state = 1;
        return false;
    }
    return true;
}

}  // namespace Dunmoor
