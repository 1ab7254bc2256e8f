// Strativ's scattering-factor file reader on any bytes. The model asks for
// the names of the first records and for two common ones, with the
// radiation the first byte chooses; a file that reads gives finite values
// for every type.
#include <cmath>
#include <sstream>
#include <string>

#include "fuzz_input.hpp"
#include "strativ/strativ_job.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto job = std::make_unique<Strativ::Strativ_Job>();
    std::ostringstream console;
    job->console = &console;
    job->sfc_path = "";  // no file for the list of legal types
    job->model.rad_type = data[0] % 3;
    job->model.n_unique_layers = 1;
    std::istringstream names(text);
    int n = 0;
    for (std::string line; n < 4 && std::getline(names, line);)
        job->model.atom_name[0][std::size_t(n++)] = line.substr(0, 4);
    job->model.atom_name[0][std::size_t(n++)] = "Fe";
    job->model.atom_name[0][std::size_t(n++)] = "O";
    job->model.layer_n_atoms[0] = n;
    // Types as READ_SFC_FILE numbers them, then the records.
    auto& s = job->sfc;
    s.atom_type_name.fill("    ");
    int count = 0;
    for (int a = 0; a < n; ++a) {
        std::string name = job->model.atom_name[0][std::size_t(a)];
        for (char& c : name)
            if (c >= 'a' && c <= 'z') c = char(c - 32);
        name.resize(4, ' ');
        int t = 0;
        for (int q = 0; q < count; ++q)
            if (s.atom_type_name[std::size_t(q)] == name) t = q + 1;
        if (t == 0) s.atom_type_name[std::size_t(count++)] = name, t = count;
        s.atom_type_index[0][std::size_t(a)] = t;
    }
    s.n_atom_types = count;
    std::istringstream in(text);
    if (!Strativ::READ_SFC_RECORDS(*job, in)) return 0;
    for (int t = 0; t < count; ++t) {
        for (double v : s.xray_sf_coeff[std::size_t(t)])
            Korvel_Fuzz::Check(std::isfinite(v), "a coefficient not finite");
        Korvel_Fuzz::Check(std::isfinite(s.neutron_sf[std::size_t(t)]), "a scattering length not finite");
    }
    return 0;
}
