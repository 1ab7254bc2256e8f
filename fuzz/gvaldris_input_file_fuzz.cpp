// Any bytes as the lines of a GValdris input file (the structure reader
// having found a byte's worth of atoms): the form's data stay sound, and
// the file written from them is read into the same data again.
#include "fuzz_input.hpp"
#include "gvaldris/gvaldris.hpp"
#include "ui/recording_kit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Korvel_Fuzz::Input in(data, size);
    const int atoms = in.Byte() % 8;
    const bool user_symmetry = in.Byte() % 2;
    auto read = [&](const std::vector<std::string>& lines) {
        auto d = std::make_unique<GValdris::GValdris_Data>();
        d->atoms_read.N_Atoms = atoms;
        d->group_read.HM_Symbol = user_symmetry ? "" : "P 1";
        d->lines_read.line = lines;
        d->lines_read.nlines = int(lines.size());
        LTCX_UI::Recording_Kit kit;
        GValdris::Take_File_Lines(kit, *d);
        Korvel_Fuzz::Check(int(d->atoms.size()) == d->n_atoms && d->n_atoms == atoms, "atom count");
        Korvel_Fuzz::Check(int(d->parameters.size()) == d->n_parameters && d->n_parameters <= 15, "parameter count");
        Korvel_Fuzz::Check(int(d->commands.size()) == d->n_commands && d->n_commands <= 15, "command count");
        Korvel_Fuzz::Check(d->map_type >= 1 && d->map_type <= 3 && d->map_layout >= 1 && d->map_layout <= 3,
                           "map settings");
        return d;
    };
    auto lines_of = [](const std::string& text) {
        std::vector<std::string> v;
        for (std::size_t p = 0, nl; p < text.size(); p = nl + 1) {
            nl = text.find('\n', p);
            v.push_back(text.substr(p, nl - p));
        }
        return v;
    };
    // The cutoffs come back in the loader's own layout after the first
    // save; from then on saving and loading changes nothing.
    const auto a = read(in.Lines(300));
    const auto b = read(lines_of(GValdris::Input_File_Text(*a)));
    const std::string text = GValdris::Input_File_Text(*b);
    const auto c = read(lines_of(text));
    Korvel_Fuzz::Check(GValdris::Input_File_Text(*c) == text, "written file read differently");
    Korvel_Fuzz::Check(b->map_type == a->map_type && b->map_line == a->map_line && b->atoms == a->atoms &&
                           b->parameters == a->parameters && b->commands == a->commands && b->title == a->title,
                       "the first save lost data");
    return 0;
}
