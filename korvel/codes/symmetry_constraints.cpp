// SYMMETRY_CONSTRAINTS: after a control file is read, the codes of every
// phase follow its space group and its command lines (VARY, FIX, FIX_,
// SAME, DLIM, MDLI), and new parameters are numbered from the highest code.
#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "codes/codes.hpp"
#include "codes/refinement_code.hpp"
#include "codes/site_constraints.hpp"
#include "formats/structure_files_common.hpp"
#include "magnetic/magnetic_operators.hpp"
#include "math/fixed_format.hpp"
#include "math/math_general.hpp"
#include "math/norms.hpp"
#include "math/string_numbers.hpp"
#include "math/string_utilities.hpp"
#include "math/number_words.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/orbits.hpp"

namespace Korvel {

namespace {

// Turns the symmetry of a phase and the words of its name and command lines into refinement codes,
// a code being ten times a parameter number plus a multiplier, with one sign for both.
// SYMMETRY_CONSTRAINTS finds the highest number in use and lends it by reference to one
// Phase_Constraints per phase, so new numbers run on from phase to phase. The text lines are first
// gathered into a Phase_Commands record, which the cell and atom steps then apply, VARY before
// FIX. The codes left by that go to the symmetry routines together with the same counter.
constexpr int Max_List = 48;   // labels of one list, occurrences in one line

// The tolerance of the symmetry searches while the constraints are made,
// back to its default on every way out.
struct Scoped_Tolerance {
    Scoped_Tolerance() { LTCX_Math_General::Set_Epsg(LTCX_Crystallographic_Symmetry::Site_Tolerance); }
    ~Scoped_Tolerance() { LTCX_Math_General::Set_Epsg_Default(); }
    // A copied guard would restore the default tolerance when the copy ended, while the first
    // guard was still in force.
    Scoped_Tolerance(const Scoped_Tolerance&) = delete;
    Scoped_Tolerance& operator=(const Scoped_Tolerance&) = delete;
};

// Positions of `key` in `line`, each search from `step` after the last hit.
std::vector<std::size_t> Occurrences(const std::string& line, const std::string& key, std::size_t step,
                                     bool& cut) {
    std::vector<std::size_t> at;
    cut = false;
    for (std::size_t p = line.find(key); p != std::string::npos; p = line.find(key, p + step)) {
        // Tested before the hit is stored, so exactly 48 hits leave cut false and the 49th sets
        // it.
        if (int(at.size()) == Max_List) {
            cut = true;
            break;
        }
        at.push_back(p);
    }
    return at;
}

bool Read_Real(const std::string& text, std::size_t from, float& v) {
    // Callers pass a start just behind a keyword, which may lie past the end: "VARY xyz" has 8
    // characters and xyz at 5, so 5 + 4 = 9. substr would throw there; false lets the caller fall
    // back to a multiplier of 1.
    if (from >= text.size()) return false;
    std::istringstream in(text.substr(from));
    return LTCX_Number_Words::Read_Next(in, v);
}

// The first "b" standing as a word of its own ("VARY xyz b", not "xyz_Nb1").
std::size_t Word_B(const std::string& s) {
    // A blank or an end of the string must stand on both sides. In "VARY xyz b" the hit is at 9,
    // after a blank and at the end of the text; in "xyz_Nb1" the b has N before it and is passed
    // over.
    for (std::size_t p = s.find('b'); p != std::string::npos; p = s.find('b', p + 1)) {
        const bool left = p == 0 || s[p - 1] == ' ';
        const bool right = p + 1 >= s.size() || s[p + 1] == ' ';
        if (left && right) return p;
    }
    return std::string::npos;
}

// Targets that hold for the whole phase. The m_ values are the multipliers written behind the
// words and count only when their flag is set; the cell takes none, since Cells marks it with a
// plain 1.
struct Targets {
    bool xyz = false, moment = false, b = false, cell = false;
    float m_xyz = 0.0f, m_moment = 0.0f, m_b = 0.0f;
};

// Labels named one by one, as in x_Fe1. Lists 1 to 3 have the same index as the coordinate slots
// of an atom, and Atoms relies on this when it uses one k for both. Has compares whole labels,
// with case.
struct Label_Lists {
    std::array<std::vector<std::string>, 5> list;   // xyz_, x_, y_, z_, b_
    bool Has(int k, const std::string& label) const {
        const auto& l = list[std::size_t(k)];
        return std::find(l.begin(), l.end(), label) != l.end();
    }
};

// What the text lines of one phase ask for, added up over all of them. same and same_number run in
// parallel: entry i of one belongs to entry i of the other, so they must grow together.
struct Phase_Commands {
    Targets vary, fix;
    Label_Lists vary_lists, fix_lists;
    std::vector<std::string> fix_species;          // FIX_ words, 4 characters
    std::vector<std::pair<std::string, std::string>> same;  // species, value
    std::vector<int> same_number;
};

std::string Cut(std::string s, std::size_t n) { return s.size() > n ? s.substr(0, n) : s; }

// Works on one phase, numbered from 1, and keeps references to the job and the shared counter, so
// both must outlive it. Phase_Name_Line and Command_Lines fill c_ and must run before Cells and
// Atoms, which read it.
class Phase_Constraints {
public:
    Phase_Constraints(Job_State& job, int p, int& max_code) : job_(job), p_(p), max_(max_code) {}

    void Propagation_Vectors(bool aut);
    void Dlim(const std::string& line, std::size_t step, bool magnetic);
    void Phase_Name_Line();
    void Command_Lines();
    void Cells();
    void Atoms();

private:
    Job_State& job_;
    int p_;
    int& max_;
    Phase_Commands c_;

    void Warn(const std::string& text) { WRITE_MESSAGE(job_, text); }
    void Labels(const std::string& line, Label_Lists& lists);
    void Targets_Of(const std::string& line, Targets& t, bool vary);
    bool Words(const std::string& text, std::size_t max_words, std::vector<std::string>& words);
    float& Code(int atom, int k) { return job_.atoms.code[Atom_Tables::Index(atom, k)]; }
    float& Value(int atom, int k) { return job_.atoms.value[Atom_Tables::Index(atom, k)]; }
    // Marks a code as free with a bare multiplier and no parameter number. A code that is already
    // set stays as it is, so the first of several requests wins.
    void Free(float& code, float m) {
        if (std::fabs(code) < 0.001f) code = m;
    }
    // Takes the next number at once, unlike Free: with the counter at 12 a zero code becomes 131,
    // parameter 13 with multiplier 1. A code already set uses up no number.
    void New_Code(float& code) {
        if (std::fabs(code) < 0.001f) code = 10.0f * float(++max_) + 1.0f;
    }
};

// Adds -k for each vector k when the sign flag is "Y", doubling the list. The second half carries
// the opposite codes, so a shift of the parameter moves k and -k in opposite directions. This is
// done with or without automatic codes; aut decides just whether bare multipliers get numbers.
void Phase_Constraints::Propagation_Vectors(bool aut) {
    auto& ph = job_.phase.phase[std::size_t(p_ - 1)];
    auto& kv = job_.crystal.phase[std::size_t(p_ - 1)].Kvec;
    auto& kc = job_.codes.Kvec[std::size_t(p_ - 1)];
    const std::size_t n = std::size_t(std::max(ph.Nvk, 0));
    if (ph.Nvk_Sign != "Y" || n < 1) return;
    // The three tables are grown before the loop takes a reference into them, as a resize may move
    // their storage.
    kv.resize(2 * n);
    kc.code.resize(2 * n);
    kc.number.resize(2 * n);
    for (std::size_t t = 0; t < n; ++t)
        for (int i = 0; i < 3; ++i) {
            float& c = kc.code[t][std::size_t(i)];
            // A size below 10 means that no parameter number is present yet. With the counter at
            // 12, a code of 1 becomes 131 and -1 becomes -131; the mirrored vector then gets -131
            // and 131.
            if (aut && int(c / 10.0f) == 0 && std::fabs(c) > 0.0001f)
                c = (c < 0 ? -1.0f : 1.0f) * (std::fabs(c) + 10.0f * float(++max_));
            kv[n + t][i] = -kv[t][i];
            kc.code[n + t][std::size_t(i)] = -c;
        }
    ph.Nvk = int(2 * n);
}

// Reads a pattern number and a limit behind each keyword in the line and stores the limit for this
// phase. The name line and the command lines both come through here.
void Phase_Constraints::Dlim(const std::string& line, std::size_t step, bool magnetic) {
    const std::string key = magnetic ? "MDLI" : "DLIM";
    bool cut = false;
    for (std::size_t at : Occurrences(line, key, step, cut)) {
        int n = 0;
        float d = 0.0f;
        bool ok = false;
        // Five characters are the keyword and one separator: "DLIM 2 0.9" is read from "2 0.9",
        // giving n = 2 and d = 0.9. With nothing behind the keyword ok stays false and the warning
        // below is written.
        if (at + 5 < line.size()) {
            std::istringstream in(line.substr(at + 5));
            ok = LTCX_Number_Words::Read_Next(in, n, d);
        }
        WRITE_MESSAGE(job_, std::string(magnetic ? " Values of n_pat and mag_dlim: " : " Values of n_pat and dlim: ") +
                                LTCX_Format::Fmt_I(n, 3) + LTCX_Format::Fmt_F(d, 8, 3));
        // A pattern number outside the job would be stored past the table.
        if (ok && n >= 1 && n <= std::min(job_.dims.NumPATT, job_.npatt)) {
            auto& table = magnetic ? job_.codes.Mag_Dlim : job_.codes.Dlim;
            // The phase runs fastest in this table: phase 2 in pattern 3 is entry 1 + 2 * NPHT.
            table[std::size_t(p_ - 1) + NPHT * std::size_t(n - 1)] = d;
        } else {
            Warn(magnetic ? " => W A R N I N G: Mag_Dlim not applied!" : " => W A R N I N G: Dlim not applied!");
        }
    }
    if (cut) Warn(" => W A R N I N G: more than 48 " + key + " in a line of phase " + std::to_string(p_));
}

void Phase_Constraints::Phase_Name_Line() {
    const std::string& line = job_.phase.phase[std::size_t(p_ - 1)].Name;
    const std::size_t iv = line.find("VARY"), ifx = line.find("FIX");
    if (iv != std::string::npos) {
        // The VARY part ends where FIX begins, so in "VARY xyz FIX b" the b is not taken as a
        // parameter to vary.
        const std::string text = ifx == std::string::npos ? line.substr(iv) : ifx > iv ? line.substr(iv, ifx - iv) : "";
        auto global = [&](const std::string& key, std::size_t at, bool& flag, float* m) {
            if (at == std::string::npos) return;
            flag = true;
            // The number is looked for one character behind the key: "xyz 0.5" gives 0.5, while
            // "xyz" with no readable number gives 1. The cell passes a null pointer and is just
            // flagged.
            if (m && !Read_Real(text, at + key.size() + 1, *m)) *m = 1.0f;
        };
        global("xyz", text.find("xyz"), c_.vary.xyz, &c_.vary.m_xyz);
        global("mxmymz", text.find("mxmymz"), c_.vary.moment, &c_.vary.m_moment);
        global("b", Word_B(text), c_.vary.b, &c_.vary.m_b);
        global("cell", text.find("cell"), c_.vary.cell, nullptr);
    }
    if (ifx != std::string::npos) {
        const std::string text = line.substr(ifx);
        c_.fix.xyz = c_.fix.xyz || text.find("xyz") != std::string::npos;
        c_.fix.moment = c_.fix.moment || text.find("mxmymz") != std::string::npos;
        c_.fix.b = c_.fix.b || Word_B(text) != std::string::npos;
        c_.fix.cell = c_.fix.cell || text.find("cell") != std::string::npos;
    }
}

void Phase_Constraints::Labels(const std::string& line, Label_Lists& lists) {
    // The blank in " z_" keeps the end of "xyz_" from being read as a z list. The order of the
    // keys must match the indices used with Label_Lists::Has.
    static const char* keys[5] = {"xyz_", "x_", "y_", " z_", "b_"};
    for (int k = 0; k < 5; ++k) {
        const std::string key = keys[k];
        bool cut = false;
        for (std::size_t at : Occurrences(line, key, 1, cut)) {
            const std::size_t from = at + key.size();
            // A label ends at the next blank; for the last one in the line find gives npos, which
            // makes substr take the rest. The label is then held to 6 characters.
            const std::size_t end = line.find(' ', from);
            const std::string label = Cut(line.substr(from, end == std::string::npos ? end : end - from), 6);
            auto& l = lists.list[std::size_t(k)];
            // The lists grow over several command lines of a phase, so they can fill up here even
            // when no single line has more than 48 hits.
            if (int(l.size()) == Max_List) {
                cut = true;
                break;
            }
            l.push_back(label);
        }
        if (cut)
            Warn(" => W A R N I N G: more than 48 labels for " + key + " in phase " + std::to_string(p_) +
                 ", the rest ignored");
    }
}

void Phase_Constraints::Targets_Of(const std::string& line, Targets& t, bool vary) {
    // A key followed by '_' starts a label, as in "xyz_Fe1", and must not free the coordinates of
    // the whole phase; Labels deals with it.
    auto first = [&](const std::string& key) {
        const std::size_t at = line.find(key);
        if (at == std::string::npos) return at;
        const std::size_t after = at + key.size();
        return after < line.size() && line[after] == '_' ? std::string::npos : at;
    };
    if (std::size_t at = first("xyz"); at != std::string::npos) {
        t.xyz = true;
        if (vary && !Read_Real(line, at + 4, t.m_xyz)) t.m_xyz = 1.0f;
    }
    if (vary)
        if (std::size_t at = first("mxmymz"); at != std::string::npos) {
            t.moment = true;
            if (!Read_Real(line, at + 6, t.m_moment)) t.m_moment = 1.0f;
        }
    if (std::size_t at = Word_B(line); at != std::string::npos) {
        t.b = true;
        if (vary && !Read_Real(line, at + 2, t.m_b)) t.m_b = 1.0f;
    }
    if (first("cell") != std::string::npos) t.cell = true;
}

// Splits text into at most max_words words. An error from the splitter is reported as a warning,
// and the words counted up to then are still handed on.
bool Phase_Constraints::Words(const std::string& text, std::size_t max_words, std::vector<std::string>& words) {
    std::vector<std::string> w(max_words);
    int n = 0;
    // The error state is shared by the string utilities. It is cleared before the call so that an
    // old error is not reported here, and again after the warning so that this one does not reach
    // later code.
    LTCX_String_Utilities::Init_Err_String();
    LTCX_String_Utilities::GetWord(text, w, n);
    if (LTCX_String_Utilities::ERR_String) {
        Warn(" => W A R N I N G: command line of phase " + std::to_string(p_) + ": " +
             std::string(LTCX_Text::Trimmed(LTCX_String_Utilities::ERR_String_Mess)));
        LTCX_String_Utilities::Init_Err_String();
    }
    w.resize(std::size_t(std::clamp(n, 0, int(max_words))));
    words = std::move(w);
    return true;
}

namespace {
// The words of a command line after its keyword, however many blanks
// follow it ("SAME O -0.8" as well as "SAME     O -0.8").
std::string After_Keyword(const std::string& line) {
    std::string_view rest;
    LTCX_Structure_Files::Detail::First_Word(line, &rest);
    return std::string(rest);
}
}  // namespace

void Phase_Constraints::Command_Lines() {
    auto& lines = job_.phase.phase[std::size_t(p_ - 1)].Command_Lines;
    for (std::string& stored : lines) {
        const std::size_t first = stored.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        // Keywords are compared on a copy without leading blanks, so indented lines work too. Four
        // characters are enough to tell "FIX_", which names species, from "FIX ", which names
        // targets and labels.
        const std::string line = stored.substr(first);
        const std::string head = line.substr(0, 4);
        if (head == "DLIM") Dlim(line, 5, false);
        else if (head == "MDLI") Dlim(line, 5, true);
        else if (head == "VARY") {
            Targets_Of(line, c_.vary, true);
            Labels(line, c_.vary_lists);
        } else if (head == "FIX_") {
            std::vector<std::string> w;
            Words(After_Keyword(line), 10, w);
            for (auto& s : w) c_.fix_species.push_back(Cut(s, 4));
        } else if (head == "SAME") {
            std::vector<std::string> w;
            Words(After_Keyword(line), 20, w);
            // Words are taken in pairs of species and value, and an odd word at the end is
            // dropped. Each pair draws its own number: with the counter at 12, "SAME O -0.8 Fe
            // 0.5" gives O parameter 13 and Fe parameter 14.
            for (std::size_t i = 0; i + 1 < w.size(); i += 2) {
                c_.same.push_back({Cut(w[i], 12), Cut(w[i + 1], 12)});
                c_.same_number.push_back(++max_);
            }
            // A minus sign asks Atoms to set the value. It is blanked in the stored line while
            // c_.same keeps it for this run, so a later reading of that line finds a positive
            // value and leaves Biso alone.
            std::replace(stored.begin(), stored.end(), '-', ' ');
        } else if (head == "FIX ") {
            Targets_Of(line, c_.fix, false);
            Labels(line, c_.fix_lists);
        }
    }
}

// Slots 6 to 11 hold the six cell codes of a pattern. VARY marks the zero ones with 1 and FIX then
// clears them, so FIX wins. The constraints come last and run even without either word, tying the
// codes by symmetry and numbering bare ones from the shared counter.
void Phase_Constraints::Cells() {
    for (int n = 1; n <= std::min(job_.dims.NumPATT, job_.npatt); ++n) {
        for (int k = 6; k <= 11; ++k) {
            float& c = job_.phase_params.code[Phase_Params::Index(p_, k, n)];
            if (c_.vary.cell && std::fabs(c) < 0.001f) c = 1.0f;
            if (c_.fix.cell) c = 0.0f;
        }
        CELL_CONSTRAINTS(job_, p_, n, &max_);
    }
}

void Phase_Constraints::Atoms() {
    const int jbt = job_.stfac.phase[std::size_t(p_ - 1)].Jbt;
    if (!(jbt == 0 || std::abs(jbt) == 6 || std::abs(jbt) == 10)) return;
    auto& crys = job_.crystal.phase[std::size_t(p_ - 1)];
    const auto& g = crys.SpG;
    if (!g.Lattice_Type.empty() && g.Lattice_Type != "Z") LTCX_Crystallographic_Symmetry::Latsym(g.Lattice_Type);
    int off = 0;
    for (int q = 1; q < p_; ++q) off += std::max(job_.phase.phase[std::size_t(q - 1)].Nat, 0);
    // Atoms of all phases lie in one table, those of this phase behind the ones before it. The
    // inner max keeps the upper bound from going below 0, since clamp needs its bounds in order.
    const int nat = std::clamp(job_.phase.phase[std::size_t(p_ - 1)].Nat, 0, std::max(NATS - off, 0));
    auto& N_t = job_.atoms.N_t;
    for (int a = off + 1; a <= off + nat; ++a) {
        int& nt = N_t[std::size_t(a - 1)];
        const std::string& label = job_.atoms.Label[std::size_t(a - 1)];
        const std::string species = Cut(job_.atoms.Species[std::size_t(a - 1)], 4);
        // Betas from Biso.
        if (nt == -2 || nt == -3 || nt == -5) {
            nt = -nt;
            std::array<float, 6> b{}, bc{};
            BISO_TO_BETAS(job_, p_, Value(a, 4), Code(a, 4), b, bc);
            for (int k = 0; k < 6; ++k) Value(a, 13 + k) = b[std::size_t(k)], Code(a, 13 + k) = bc[std::size_t(k)];
            Value(a, 4) = 0.0f;
            Code(a, 4) = 0.0f;
        }
        const bool betas = nt == 2 || nt == 3 || nt == 5;
        // vary-b.
        if (c_.vary.b || c_.vary_lists.Has(4, label)) {
            if (betas)
                for (int k = 13; k <= 18; ++k) New_Code(Code(a, k));
            else
                New_Code(Code(a, 4));
        }
        // An earlier atom on the same site: its position and codes.
        bool shared = false;
        // Looks back within the phase for the nearest earlier atom of the same type with all three
        // coordinates within 0.001. They are compared as written, so 0 and 1 count as different
        // sites. That atom has already been through this loop, so its codes are ready to copy.
        for (int q = a - 1; q > off && !shared; --q) {
            if (N_t[std::size_t(q - 1)] != nt) continue;
            if (std::fabs(Value(q, 1) - Value(a, 1)) > 0.001f || std::fabs(Value(q, 2) - Value(a, 2)) > 0.001f ||
                std::fabs(Value(q, 3) - Value(a, 3)) > 0.001f)
                continue;
            for (int k = 1; k <= 3; ++k) Value(a, k) = Value(q, k), Code(a, k) = Code(q, k);
            if (nt == 0) Code(a, 4) = Code(q, 4);
            else
                for (int k = 13; k <= 18; ++k) Code(a, k) = Code(q, k);
            shared = true;
        }
        // The copied codes stand: the label lists, FIX and SAME steps below and the symmetry
        // routines are not applied to this atom a second time.
        if (shared) continue;
        // The site and its stabiliser.
        const LTCX_Math::Vec3<float> x{Value(a, 1), Value(a, 2), Value(a, 3)};
        // Found once per site and passed to the position and beta constraints, which need the same
        // stabiliser.
        const Site_Stabilizer st = Find_Stabilizer(x, g);
        // VARY lists and global targets.
        if (c_.vary_lists.Has(0, label))
            for (int k = 1; k <= 3; ++k) Free(Code(a, k), 1.0f);
        for (int k = 1; k <= 3; ++k)
            if (c_.vary_lists.Has(k, label)) Free(Code(a, k), 1.0f);
        if (c_.vary.xyz)
            for (int k = 1; k <= 3; ++k) Free(Code(a, k), c_.vary.m_xyz);
        if (c_.vary.moment && (nt == 1 || nt == 3))
            for (int k = 6; k <= 8; ++k) Free(Code(a, k), c_.vary.m_moment);
        // FIX_ species.
        if (std::find(c_.fix_species.begin(), c_.fix_species.end(), species) != c_.fix_species.end())
            for (int k = 1; k <= NAT_P; ++k) Code(a, k) = 0.0f;
        // Species named on a SAME line share one Biso parameter.
        for (std::size_t i = 0; i < c_.same.size(); ++i) {
            if (Cut(c_.same[i].first, 4) != species) continue;
            float v = 0.0f;
            if (Read_Real(c_.same[i].second, 0, v) && v < 0.0f) Value(a, 4) = std::fabs(v);
            Code(a, 4) = 10.0f * float(c_.same_number[i]) + 1.0f;
            break;
        }
        // FIX lists and global targets.
        if (c_.fix_lists.Has(0, label))
            for (int k = 1; k <= 3; ++k) Code(a, k) = 0.0f;
        for (int k = 1; k <= 3; ++k)
            if (c_.fix_lists.Has(k, label)) Code(a, k) = 0.0f;
        if (c_.fix_lists.Has(4, label)) {
            if (betas || nt == -5)
                for (int k = 13; k <= 18; ++k) Code(a, k) = 0.0f;
            else
                Code(a, 4) = 0.0f;
        }
        if (c_.fix.xyz)
            for (int k = 1; k <= 3; ++k) Code(a, k) = 0.0f;
        if (c_.fix.moment)
            for (int k = 6; k <= 8; ++k) Code(a, k) = 0.0f;
        if (c_.fix.b) {
            Code(a, 4) = 0.0f;
            if (betas)
                for (int k = 13; k <= 18; ++k) Code(a, k) = 0.0f;
        }
        // Position codes after the site.
        std::array<float, 3> pc{Code(a, 1), Code(a, 2), Code(a, 3)};
        // Runs after VARY and FIX, so the site symmetry has the last word on the codes and works
        // from what those steps left free or zero.
        Get_atompos_ctr(x, g, max_, pc, &st);
        for (int k = 0; k < 3; ++k) Code(a, 1 + k) = pc[std::size_t(k)];
        // Betas after the site.
        if (betas) {
            std::array<float, 6> b{}, bc{};
            for (int k = 0; k < 6; ++k) b[std::size_t(k)] = Value(a, 13 + k), bc[std::size_t(k)] = Code(a, 13 + k);
            get_atombet_ctr(x, b, g, max_, bc, &st);
            // Values are written back as well as codes, since the routine is given both to adjust.
            for (int k = 0; k < 6; ++k) Value(a, 13 + k) = b[std::size_t(k)], Code(a, 13 + k) = bc[std::size_t(k)];
        }
        // Moments after the magnetic site.
        if ((nt == 1 || nt == 3) && crys.Magnetic_Symmetry_Text && jbt != -10) {
            LTCX_Math::Vec3<float> m{Value(a, 6), Value(a, 7), Value(a, 8)}, mc{Code(a, 6), Code(a, 7), Code(a, 8)};
            // Works on copies, so the atom keeps its moment and codes when the routine returns
            // false.
            if (LTCX_Magnetic_Symmetry::Get_Moment_Constraints(LTCX_Math_General::Modulo_Lat(x), m, crys.MGp, max_, mc))
                for (int k = 0; k < 3; ++k) Value(a, 6 + k) = m[k], Code(a, 6 + k) = mc[k];
        }
    }
}

}  // namespace

// Hands the highest parameter number back in work and also keeps it in the job. The counter must
// be read from the existing codes before the first phase, or new parameters would reuse numbers
// already taken.
void SYMMETRY_CONSTRAINTS(Job_State& job, int& work) {
    int max_code = 0;
    GET_CODE_MAX(job, max_code);
    const Scoped_Tolerance tolerance;
    const bool aut = job.kvc.Aut != 0;
    for (int p = 1; p <= std::clamp(job.kvc.Nph, 0, NPHT); ++p) {
        Phase_Constraints phase(job, p, max_code);
        phase.Propagation_Vectors(aut);
        phase.Dlim(job.phase.phase[std::size_t(p - 1)].Name, 5, false);
        // Without automatic codes the run of a phase ends here: the -k vectors and a DLIM in the
        // phase name still take effect, but the command lines are not read.
        if (!aut) continue;
        phase.Phase_Name_Line();
        phase.Command_Lines();
        phase.Cells();
        phase.Atoms();
    }
    job.codes.Maximum_Lcode = max_code;
    work = max_code;
}

}  // namespace Korvel
