// Irvenna's little-group calculation on any group text (a symbol, or a
// generator list when the first byte is odd) and any k; and the report of
// read representations on any input lines. A calculation that succeeds
// must give irreps whose squared dimensions add up to the order of G_k.
#include <memory>
#include <sstream>
#include <string>

#include "fuzz_input.hpp"
#include "irvenna/little_group.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Korvel_Fuzz::Input in(data, size);
    const std::uint8_t mode = in.Byte();
    LTCX_Math::Vec3<float> k{};
    for (auto& c : k) c = float(int(in.Byte()) - 128) / 24.0f;
    const std::string text(in.Line().substr(0, 120));
    auto st = std::make_unique<Irvenna::Irvenna_State>();
    std::ostringstream out;
    st->Run_Output = &out;
    if (mode & 2) {
        st->Input_Lines = in.Lines(200);
        st->Num_Input_Lines = int(st->Input_Lines.size());
        st->tables.Num_Read_Ops = in.Byte() % 50;
        st->tables.Num_Read_Irreps = in.Byte() % 26;
        st->Full_Group_IR_Given = mode & 4;
        Irvenna::Report_Read_Irreps(*st, out, k, "FZ", text.substr(0, 20));
        return 0;
    }
    if (Irvenna::Calc_Irreps_Gk(*st, out, k, "FZ", text, mode & 1)) {
        const auto& T = st->tables;
        int sum = 0;
        for (int j = 0; j < T.Num_Read_Irreps; ++j) sum += T.Irrep_Dim_K[std::size_t(j)] * T.Irrep_Dim_K[std::size_t(j)];
        Korvel_Fuzz::Check(sum == T.Num_Read_Ops, "the irreps of G_k exhaust its order");
    }
    return 0;
}
