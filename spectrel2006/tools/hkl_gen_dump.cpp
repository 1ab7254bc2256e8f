// The HKL generation of the plotter for the reference checks: a group, a
// cell, an x-space window and the first profile's dtt1 (or wavelength) and
// dtt2; prints "h k l mult x" per generated reflection, or "error MESSAGE".
// Usage: spectrel2006_hkl_gen_dump GROUP SYSTEM A B C ALPHA BETA GAMMA XSPACE XMIN XMAX DTT1 DTT2
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "spectrel2006/analysis/hkl_gen.hpp"

int main(int argc, char** argv) {
    if (argc != 14) {
        std::fprintf(stderr, "usage: %s GROUP SYSTEM A B C ALPHA BETA GAMMA XSPACE XMIN XMAX DTT1 DTT2\n", argv[0]);
        return 2;
    }
    auto s = std::make_unique<Spectrel2006::S_State>();
    s->hklgen.HKLGen_SpaceGroup = argv[1];
    s->hklgen.HKLGen_CrystalSystem = argv[2];
    for (int k = 0; k < 6; ++k) s->hklgen.HKLGen_Cell[std::size_t(k)] = std::strtof(argv[3 + k], nullptr);
    s->plot.XSpace = argv[9];
    s->plot.Plot_Limits.xmin = std::strtod(argv[10], nullptr);
    s->plot.Plot_Limits.xmax = std::strtod(argv[11], nullptr);
    s->store.nperfiles = 1;
    auto& d = s->store.Data(1);
    d.conversion[0] = std::strtof(argv[12], nullptr);
    d.conversion[1] = std::strtof(argv[13], nullptr);
    d.x = {float(s->plot.Plot_Limits.xmin), float(s->plot.Plot_Limits.xmax)};
    d.y = {1, 1};
    bool error = true;
    std::string message;
    Spectrel2006::HKLGen_Generate(*s, error, message);
    if (error) {
        std::printf("error %s\n", message.c_str());
        return 0;
    }
    for (int i = 0; i < s->plot.HKLGen_Nref; ++i) {
        const auto& r = s->hklgen.Work[std::size_t(i)];
        std::printf("%d %d %d %d %.9g\n", r.H[0], r.H[1], r.H[2], r.Mult, double(s->plot.HKLGen_Refl[std::size_t(i)].x));
    }
    return 0;
}
