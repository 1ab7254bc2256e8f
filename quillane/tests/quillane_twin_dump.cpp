// Prints the final direct matrix of every domain of the twin law of a
// control file (kind, count, then nine numbers a domain), for the numpy
// reference test.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "math/math_general.hpp"
#include "quillane/quillane.hpp"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::ifstream in(argv[1]);
    std::string title;
    std::getline(in, title);
    Quillane::Quillane_State st;
    std::ostringstream con, out;
    st.Console = &con;
    try {
        Quillane::Read_Control_File(st, in, argv[1]);
    } catch (const Quillane::Run_Stop&) {
        std::cerr << con.str();
        return 1;
    }
    Quillane::Write_Twin_Law(st, out, st.Job.Cell_Given ? &st.Job.Cell : nullptr);
    const auto& tw = st.Twin;
    std::printf("%d %d\n", tw.Law.Twin_Type, tw.Law.N_Twin);
    for (int d = 1; d <= tw.Law.N_Twin; ++d) {
        const auto& m = tw.M(d);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) std::printf("%.9g ", double(m[i][j]));
        std::printf("\n");
    }
    return 0;
}
