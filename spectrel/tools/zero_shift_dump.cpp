// The zero-shift dialog confirmed twice with the values given on the
// command line (z1 z2 z3), on a pattern of 2theta values from 5 to 175:
// prints "x before after" a line.
#include <cstdio>
#include <string>

#include "spectrel/dialogs/plot_dialogs.hpp"
#include "ui/recording_kit.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: zero_shift_dump z1 z2 z3\n");
        return 2;
    }
    LTCX_UI::Recording_Kit kit;
    Spectrel::Session s(kit);
    s.routines["dessin"] = [](Spectrel::Session&, std::string_view) {};
    Spectrel::Spectrel_Params& st = s.st;
    st.nb_patterns = 1;
    st.cw_data = true;
    st.X = {{}};
    st.Y = {{}};
    for (int k = 0; k <= 34; ++k) st.X[0].push_back(5.0f + 5.0f * float(k)), st.Y[0].push_back(1.0f);
    st.trace_pattern = {true};
    const std::vector<float> before = st.X[0];
    for (int twice = 0; twice < 2; ++twice) {
        LTCX_UI::Recording_Kit::Form_Step step;
        step.edits = {{0, 2, argv[1]}, {0, 4, argv[2]}, {0, 6, argv[3]}};
        step.message = {LTCX_UI::Form_Message_Kind::Push_Button, 3621, 7, 0};
        kit.form_steps.push_back(step);
        Spectrel::dialog_box_zero_shifts(s);
        if (!st.dialog_ok) return 1;
    }
    for (std::size_t k = 0; k < before.size(); ++k) std::printf("%.9g %.9g\n", double(before[k]), double(st.X[0][k]));
    return kit.script_ran_out ? 1 : 0;
}
