// User scattering species from keyword lines (B_, DELT_, XCOEFF_): every
// input line a line of the file. Read_Added_Scattering either gives a record
// of at most 20 whole entries, or refuses with a message and an empty record.
#include <cmath>
#include <string>

#include "fuzz_input.hpp"
#include "structure_factors/scatterer_tables.hpp"

using namespace LTCX_Structure_Factors;

// Turns the fuzzer's bytes into the lines of a keyword file, reads the scattering species from
// them and checks the record against the outcome reported. Refusal is a normal result and ends the
// run early; an accepted record has its count, array lengths, symbol widths and numbers checked in
// that order, since each check relies on the ones before.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Korvel_Fuzz::Input in(data, size);
    File_Lines_Type file;
    file.line = in.Lines(64);
    file.nlines = int(file.line.size());
    Added_Scattering_Type record;
    bool ok = false;
    std::string message;
    Read_Added_Scattering(file, record, ok, message);
    if (!ok) {
        Korvel_Fuzz::Check(record.Count == 0 && record.Symbol.empty(), "a refused read leaves the record empty");
        Korvel_Fuzz::Check(!message.empty(), "a refused read says why");
        return 0;
    }
    // Comes before the cast below, which would turn a negative count into a huge size.
    Korvel_Fuzz::Check(record.Count >= 0 && record.Count <= Max_Added_Scattering, "at most 20 entries");
    const auto n = std::size_t(record.Count);
    // The loop indexes these arrays with one m, so their lengths must agree first.
    Korvel_Fuzz::Check(record.Symbol.size() == n && record.Fermi_Real.size() == n && record.Fermi_Imag.size() == n &&
                           record.Anom_Real.size() == n && record.Anom_Imag.size() == n && record.Xray_Coef.size() == n,
                       "every array holds Count entries");
    for (std::size_t m = 0; m < n; ++m) {
        Korvel_Fuzz::Check(record.Symbol[m].size() == 6 && record.Xray_Coef[m].Symb.size() == 4, "symbol widths");
        const auto& x = record.Xray_Coef[m];
        bool finite = std::isfinite(record.Fermi_Real[m]) && std::isfinite(record.Fermi_Imag[m]) &&
                      std::isfinite(record.Anom_Real[m]) && std::isfinite(record.Anom_Imag[m]) && std::isfinite(x.c);
        // Four pairs a and b join the constant c; one NaN or infinity spoils the entry.
        for (int k = 0; k < 4; ++k) finite = finite && std::isfinite(x.a[std::size_t(k)]) && std::isfinite(x.b[std::size_t(k)]);
        Korvel_Fuzz::Check(finite, "only finite numbers are accepted");
    }
    return 0;
}
