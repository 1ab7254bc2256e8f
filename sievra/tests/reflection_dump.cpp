// Prints the reflections Sievra reads from a file, one "h k l I sigma" a
// line, for the comparison with an independent reader:
//   sievra_reflection_dump FILE CODE   (CODE 0 SHELX, 1 free, 2 CIF)
#include <cstdio>
#include <string>

#include "sievra/sievra.hpp"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: sievra_reflection_dump file code\n", stderr);
        return 2;
    }
    Sievra::Sievra_Settings st;
    st.format_code = std::stoi(argv[2]);
    Sievra::Sievra_Reflections r;
    std::string error;
    if (!Sievra::Read_Reflection_File(argv[1], st, r, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    for (int i = 0; i < r.count; ++i) {
        const auto& h = r.hkl[std::size_t(i)];
        std::printf("%d %d %d %.9g %.9g\n", h[0], h[1], h[2], double(r.intensity[std::size_t(i)]),
                    double(r.sigma[std::size_t(i)]));
    }
    return 0;
}
