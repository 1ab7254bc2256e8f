// The efficiency correction: offsets added to x and counts divided by the
// efficiencies of a file, by point number, for every loaded profile.
#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include "math/files.hpp"

#include "spectrel2006/analysis/analysis.hpp"

namespace Spectrel2006 {

namespace {

// The next blank-separated word of the file and the line it stands on.
bool Next_Word(std::istream& in, std::string& word, int& line) {
    word.clear();
    int c;
    while ((c = in.get()) != EOF) {
        if (c == '\n') ++line;
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != ',') {
            word += char(c);
            break;
        }
    }
    if (word.empty()) return false;
    while ((c = in.peek()) != EOF && c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != ',') word += char(in.get());
    return true;
}

}  // namespace

void Efficiency_Correction(Kit& kit, S_State& s, bool& err, std::string& msg) {
    Profile_Store& st = s.store;
    err = false;
    int nmax = 0;
    for (int i = 1; i <= st.nperfiles; ++i) nmax = std::max(nmax, st.Data(i).npts);
    if (st.nperfiles > 0 && nmax == 0) {
        msg = "ERROR zero points in profiles!";
        err = true;
        return;
    }
    const LTCX_UI::File_Choice f =
        kit.Select_Open_File({"Select Eff files to open", "Input Efficiency File |*.eff;*.xy|", "", ""});
    if (!f.confirmed) return;
    std::ifstream in(LTCX_Files::To_Path(f.path));
    if (!in) {
        msg = "ERROR opening the file " + Trim_Right(f.path);
        err = true;
        return;
    }
    std::vector<double> a(std::size_t(nmax), 0.0), b(std::size_t(nmax), 1.0);
    int line = 1;
    for (int r = 0; r < nmax; ++r) {
        // Each read starts on a new line; what a line holds beyond three values is skipped.
        std::string wk, wa, wb;
        const int at = line;
        if (!Next_Word(in, wk, line) || !Next_Word(in, wa, line) || !Next_Word(in, wb, line)) break;
        int k = 0;
        double va = 0, vb = 0;
        auto whole = [](const std::string& w, auto& v) {
            auto res = std::from_chars(w.data(), w.data() + w.size(), v);
            return res.ec == std::errc() && res.ptr == w.data() + w.size();
        };
        if (!whole(wk, k) || !whole(wa, va) || !whole(wb, vb)) break;
        if (k < 1 || k > nmax) {
            // A point the profiles do not have: the file is refused whole.
            msg = "ERROR: point number " + std::to_string(k) + " outside 1.." + std::to_string(nmax) + " in " +
                  Trim_Right(f.path) + ", line " + std::to_string(std::max(at, line));
            err = true;
            return;
        }
        a[std::size_t(k - 1)] = va, b[std::size_t(k - 1)] = vb;
        int c;
        while ((c = in.peek()) != EOF && c != '\n') in.get();
    }
    for (double& v : b)
        if (v < 1.0e-4) v = 1.0;
    for (int m = 1; m <= st.nperfiles; ++m) {
        Diffraction_Pattern& d = st.Data(m);
        for (int j = 0; j < d.npts && j < int(d.x.size()) && j < int(d.y.size()); ++j) {
            d.x[std::size_t(j)] = float(d.x[std::size_t(j)] + a[std::size_t(j)]);
            d.y[std::size_t(j)] = float(d.y[std::size_t(j)] / b[std::size_t(j)]);
        }
    }
}

}  // namespace Spectrel2006
