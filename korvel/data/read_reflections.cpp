// The reflection list of a phase read from a reflection file: the block of
// the phase, its header (ATZ, propagation vectors), one reflection a line,
// each set up like a generated one.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <vector>

#include "crystal/reflections.hpp"
#include "cycle/cycle.hpp"
#include "data/data.hpp"
#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "state/data_tables.hpp"
#include "state/fatal.hpp"
#include "state/free_numbers.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/phase_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Lines::Data_Lines;

using LTCX_Format::Fmt_I;
using LTCX_Text::Trimmed;

namespace {

constexpr int Hkl_Channel = 15;

// Reports the text first and then throws Run_Stop with the same text, so no caller goes on past
// it. A stop in the middle of a list leaves READ_REFLECTIONS before it stores the count in NREF.
[[noreturn]] void Stop(Job_State& job, const std::string& text) {
    STOP_WARNING(job, text, true);
    throw Run_Stop(text);
}

// The fields of a line, parted by blanks, tabs and commas; the readers
// below take the numbers they need from the front and check each one.
struct Tokens {
    // These are views into the line given to Split, not copies. They hold only while that string
    // is unchanged, so a reader must be done with them before the next Get refills the line.
    std::vector<std::string_view> items;
};
Tokens Split(std::string_view line) {
    Tokens t;
    std::size_t p = 0;
    // A run of separators counts as one: "1, 0  2" gives three fields and "1,,2" gives two, so a
    // field cannot be left empty. A line of separators alone gives no items and counts as blank.
    while (p < line.size()) {
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t' || line[p] == ',')) ++p;
        if (p >= line.size()) break;
        std::size_t e = p;
        while (e < line.size() && line[e] != ' ' && line[e] != '\t' && line[e] != ',') ++e;
        t.items.push_back(line.substr(p, e - p));
        p = e;
    }
    return t;
}

bool Real_Token(std::string_view s, float& v) { return LTCX_Lines::List_Value(s, v); }
bool Int_Token(std::string_view s, int& v) { return LTCX_Number_Words::Read_Integer(s, v); }


}  // namespace

void READ_REFLECTIONS(Job_State& job, int n, int max_reflections, int k) {
    (void)max_reflections;
    Phase_Entry& ph = job.phase.phase[std::size_t(k - 1)];
    const Phase_Pattern_Entry& pp = job.phase.In_Pattern(k, n);
    const Phase_Crystal_Entry& cr = job.crystal.phase[std::size_t(k - 1)];
    const int jbt = job.stfac.phase[std::size_t(k - 1)].Jbt;
    // The sign is dropped for the column layout only. The tests for extra header lines use irf
    // itself, so -1 shares layout 1 but skips no such line.
    const int irf = pp.Irf, layout = std::abs(irf);
    const bool magnetic = std::abs(jbt) == 1 || std::abs(jbt) == 10;
    std::ostream& out = job.run.files.Out(7);

    Reflection_Limits lim = Setup_Limits(job, k, n);
    lim.matching_tails = std::abs(jbt) == 2;
    out << "\n => Given Laue symmetry " << LTCX_Text::Fixed_Text(cr.SpG.Laue_Class, 5) << " Indices are read from file\n";

    const std::string name(Trimmed(pp.HKL_Check_File));
    // Declared outside the branch because src points to it until the last reflection is read.
    std::ifstream named;
    std::istream* src = nullptr;
    std::string file_name;
    if (!name.empty()) {
        named.open(LTCX_Files::To_Path(name));
        if (!named) Stop(job, " => Error opening the file " + name);
        src = &named;
        file_name = name;
    } else {
        // Cleared first, so that an error left by an earlier step is not taken for a failure of
        // this opening.
        job.run.RUN_ERROR = false;
        OPEN_RUN_FILE(job, 6, n, k);
        if (job.run.RUN_ERROR) Stop(job, job.run.RUN_ERROR_TEXT);
        src = &job.run.files.In(Hkl_Channel);
        Run_Channel* c = job.run.files.Find(Hkl_Channel);
        file_name = c ? c->Name() : std::string("reflection file");
    }
    int line_number = 0;
    Data_Lines in(*src, file_name, &line_number);
    std::string line;
    if (!name.empty()) {
        // Looks for the block whose number after "Phase No.:" equals HKL_Check_Phase; at + 10
        // steps over the ten characters of that label. Blocks with another or an unreadable number
        // are passed over, and running out of lines stops the run.
        for (;;) {
            if (!in.Get(line)) Stop(job, " Error reading the phase number in file:" + name);
            const std::size_t at = line.find("Phase No.:");
            if (at == std::string::npos) continue;
            int number = 0;
            if (Read_Free(std::string_view(line).substr(at + 10), std::span<int>(&number, 1)) &&
                number == ph.HKL_Check_Phase)
                break;
        }
        in.Get(line);
        out << " => Reflections file name: " << name << '\n';
    } else {
        in.Get(line);
        in.Get(line);
    }
    if (!line.empty() && line[0] == '!') in.Get(line);
    // The line held here is used up whether or not it has "ATZ:", since the next Get replaces it.
    // ph.ATZ keeps its former value when no number can be read.
    if (const std::size_t at = line.find("ATZ:"); at != std::string::npos) {
        float atz = 0.0f;
        if (Read_Free(std::string_view(line).substr(at + 4), std::span<float>(&atz, 1))) ph.ATZ = atz;
    }
    const int nvk = ph.Nvk;
    if (nvk > 0) {
        in.Get(line);
        // The count is read from columns 32 to 34. Starting at -1, it cannot match a positive nvk
        // by accident.
        int count = -1;
        std::string error;
        if (!LTCX_Format::Read_Formatted(line, "(31x,i3)", error, count) || count != nvk) {
            WRITE_MESSAGE(job, " => Header: " + LTCX_Text::Fixed_Text(line, 132));
            Stop(job, " Wrong number of k-vectors!! ");
        }
        if (magnetic && irf == 1) in.Get(line);
        for (int j = 1; j <= nvk; ++j) {
            in.Get(line);
            float v[4] = {0, 0, 0, 0};
            // The four numbers are the vector's number and its three components. They serve only
            // for comparison: a difference of 1.0e-4 or more in a component gives a warning, and
            // the vectors in cr.Kvec stay the ones used below.
            if (!Read_Free(line, std::span<float>(v, 4))) continue;
            if (std::size_t(j - 1) < cr.Kvec.size()) {
                const auto& kv = cr.Kvec[std::size_t(j - 1)];
                if (std::fabs(kv[0] - v[1]) >= 1.0e-4f || std::fabs(kv[1] - v[2]) >= 1.0e-4f || std::fabs(kv[2] - v[3]) >= 1.0e-4f)
                    WRITE_MESSAGE_VALUES(job, " Warning! difference between read and supplied K-vectors:", std::isfinite(v[0]) ? int(std::clamp(v[0], -1.0e9f, 1.0e9f)) : 0, 0.0f, 1);
            }
        }
    }
    if (magnetic && irf == 1) in.Get(line);

    // The fields of a line: h k l [v] m, then phi (Irf 1 with Sol 1), F
    // (Irf 2) or A B (Irf 3); Irf -2 and -3 read as 2 and 3.
    const int extra = layout == 1 ? (ph.Sol == 1 ? 1 : 0) : layout == 2 ? 1 : layout == 3 ? 2 : 0;
    // The least number of fields. With no vectors and layout 2 it is 3 + 0 + 1 + 1 = 5 (h k l m
    // F); with vectors and layout 3 it is 3 + 1 + 1 + 2 = 7. Further fields on a line are ignored.
    const std::size_t fields = std::size_t(3 + (nvk > 0 ? 1 : 0) + 1 + extra);
    int nref0 = 0;
    // Reflections of phase k follow those of phases 1 to k-1 in the same pattern, so the counts of
    // those phases must be set already.
    for (int j = 1; j < k; ++j) nref0 += job.data.NREF(j, n);
    int nref = nref0;
    while (in.Get(line)) {
        const Tokens t = Split(line);
        float probe = 0.0f;
        const auto reflection = [&](std::string_view l) {
            const Tokens u = Split(l);
            return !u.items.empty() && Real_Token(u.items[0], probe);
        };
        // A blank line with reflections after it, before any text that ends
        // the block, would drop them unseen: it is refused at its line.
        if (t.items.empty()) {
            if (LTCX_Lines::Data_Follow(in.Stream(), reflection, [&](std::string_view l) {
                    return !Split(l).items.empty() && !reflection(l);
                }))
                Stop(job, " => Blank line among the reflections" + in.Where() + ", with reflections after it");
            break;
        }
        if (!Real_Token(t.items[0], probe)) break;   // text ends the block
        // The size test comes first because the loops below index t.items without a check; ok then
        // stops them at the first bad field.
        bool ok = t.items.size() >= fields;
        int ints[5] = {0, 0, 0, 0, 1};
        const std::size_t nints = nvk > 0 ? 5 : 4;
        for (std::size_t f = 0; ok && f < nints; ++f) ok = Int_Token(t.items[f], ints[f]);
        float values[2] = {0.0f, 0.0f};
        for (int f = 0; ok && f < extra; ++f) ok = Real_Token(t.items[nints + std::size_t(f)], values[f]);
        if (!ok) Stop(job, " => Unreadable reflection line" + in.Where());
        const int h = ints[0], kk = ints[1], l = ints[2];
        if (h < -128 || h > 127 || kk < -128 || kk > 127 || l < -128 || l > 127)
            Stop(job, " => Reflection indices outside -128..127" + in.Where());
        Reflection_Candidate c;
        c.hkl = {h, kk, l};
        c.vector = nvk > 0 ? ints[3] : 0;
        c.mult = nvk > 0 ? ints[4] : ints[3];
        c.g = {float(h), float(kk), float(l)};
        // Moves g from the integer indices to the satellite position: 1 0 0 with vector 0.5 0 0
        // gives 1.5 0 0, while hkl stays 1 0 0. This must precede Hs_R, which takes s from g.
        if (c.vector > 0 && std::size_t(c.vector - 1) < cr.Kvec.size())
            for (int a = 0; a < 3; ++a) c.g[std::size_t(a)] += cr.Kvec[std::size_t(c.vector - 1)][std::size_t(a)];
        c.s = LTCX_Reflections_Utilities::Hs_R(LTCX_Math::Vec3<float>{c.g[0], c.g[1], c.g[2]}, cr.Cell);
        c.value = {values[0], values[1]};
        c.ihkl = c.vector;
        Setup_Reflection(job, k, n, lim, c, nref);
    }
    // Taken from how far nref moved, not from the lines read.
    const int count = nref - nref0;
    job.data.NREF(k, n) = count;
    out << "\n => The Number of Reflections read for phase " << Fmt_I(k, 3) << " and pattern# " << Fmt_I(n, 3)
        << " is: " << Fmt_I(count, 6) << '\n';
    // Only the run channel needs closing here; the named stream closes itself when the function
    // returns.
    if (name.empty()) CLOSE_RUN_FILE(job, Hkl_Channel);
    SORT_REFLECTIONS(job, n, job.dims.MaxREFLX, k);
}

}  // namespace Korvel
