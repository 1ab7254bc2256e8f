#include "state/work_arrays.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <type_traits>

#include "formats/text_case.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/number_words.hpp"
#include "state/fatal.hpp"
#include "state/job_state.hpp"
#include "state/limits.hpp"
#include "state/messages.hpp"
#include "state/run_state.hpp"

namespace Korvel {

using LTCX_Format::Fmt_I;
using LTCX_Text::Trimmed;

// ---- packing -------------------------------------------------------------------------

std::int64_t Pack_IREFS(const Reflection_Identity& r) {
    return std::int64_t(r.l + 128) | (std::int64_t(r.k + 128) << 8) | (std::int64_t(r.h + 128) << 16) |
           (std::int64_t(r.code & 7) << 24) | (std::int64_t(r.phase) << 27);
}

Reflection_Identity Unpack_IREFS(std::int64_t v) {
    const std::int64_t a = v < 0 ? -v : v;
    return {int((a >> 16) % 256) - 128, int((a >> 8) % 256) - 128, int(a % 256) - 128, int((a >> 24) % 8),
            int(a >> 27)};
}

// ---- the table -------------------------------------------------------------------------

const std::array<Work_Array_Row, 54>& Work_Array_Table() {
    using E = Extent_Rule;
    static const std::array<Work_Array_Row, 54> rows{{
        {1, "NAMPAR", "NAMPAR", E::P, 20},
        {2, "ILI", "ILI", E::P, 4},
        {3, "NUMPAR", "NUMPAR", E::P, 4},
        {4, "JPOUT", "JPOUT", E::P, 4},
        {5, "IANA", "IANA", E::P, 4},
        {6, "SHF", "SHF", E::P, 4},
        {7, "VLIM1", "VLM1", E::P, 4},
        {8, "VLIM2", "VLM2", E::P, 4},
        {9, "VL_Ch", "VL_ch", E::P, 1},
        {10, "DERIV", "DERIV", E::P, 4},
        {11, "VX", "VX", E::P, 4},
        {12, "DVX", "DVX", E::P, 4},
        {13, "VALX", "VALX", E::P0, 4},
        {14, "SVALX", "SVALX", E::P0, 4},
        {15, "RJAC", "RJAC", E::PxP, 4},
        {16, "TANN", "TANN", E::O, 4},
        {17, "TANN2", "TANN2", E::O, 4},
        {18, "HSS", "HSS", E::O, 4},
        {19, "DERSTO", "DERSTO", E::OxP, 4},
        {20, "SOLUC", "SOLUC", E::Px10, 4},
        {21, "SPEC_REF", "spec_ref", E::RxT, 1},
        {22, "IREFS", "IREFS", E::RxT, 4},
        {23, "extraSXinfo", "extraSXinfo", E::RxT, 60},
        {24, "WGHT", "WGHT", E::T, 25},
        {25, "MLT", "MLT", E::RxT, 4},
        {26, "ICOD", "ICOD", E::RxT, 4},
        {27, "IHKL", "IHKL", E::RxT, 4},
        {28, "Code_ph", "code_ph", E::RxS, 1},
        {29, "FF", "FF", E::RxT, 4},
        {30, "FHASEN", "PHASEN", E::RxT, 4},
        {31, "HALFL", "HALFL", E::RxT, 4},
        {32, "HALFG", "HALFG", E::RxT, 4},
        {33, "GAM", "GAM", E::RxT, 4},
        {34, "GGI", "GGI", E::RxT, 4},
        {35, "CCI", "CCI", E::RxT, 4},
        {36, "ALFI", "ALFI", E::RxT, 4},
        {37, "Aux_Arr", "Aux_Arr", E::Fx4R, 4},
        {38, "BETI", "BETI", E::RxT, 4},
        {39, "SL_I", "SL_I", E::RxT, 4},
        {40, "DL_I", "DL_I", E::RxT, 4},
        {41, "ASFA", "ASFA", E::RxT, 4},
        {42, "BSFA", "BSFA", E::RxT, 4},
        {43, "FOBS", "FOBS", E::RxT, 4},
        {44, "SIGM", "SIGM", E::RxT, 4},
        {45, "CORR", "CORR", E::RxT, 4},
        {46, "REFS", "REFS", E::Rx6xT, 4},
        {47, "Mhv", "Mhv", E::Fx3RxT, 4},
        {48, "TXV", "TXV", E::NxT, 4},
        {49, "Y", "Y", E::NxT, 4},
        {50, "VAR", "VAR", E::NxMax2T, 4},
        {51, "YC", "YC", E::NxT, 4},
        {52, "BK", "BK", E::NxT, 4},
        {53, "KR", "KR", E::NxT, 8},
        {54, "IWW", "IWW", E::NxT, 4},
    }};
    return rows;
}

std::array<std::int64_t, 3> Work_Array_Extents(const Work_Array_Row& row, const Run_Dimensions& d,
                                               int pattern_slots) {
    auto pos = [](int v) { return std::int64_t(v < 0 ? 0 : v); };
    const std::int64_t P = pos(d.MaxPARAM), O = pos(d.MaxOVERL), R = pos(d.MaxREFLX), N = pos(d.MaxPOINT),
                       T = pos(d.NumPATT), S = pos(pattern_slots);
    using E = Extent_Rule;
    switch (row.rule) {
        case E::P: return {P, 1, 1};
        case E::P0: return {P + 1, 1, 1};
        case E::PxP: return {P, P, 1};
        case E::O: return {O, 1, 1};
        case E::OxP: return {O, P, 1};
        case E::Px10: return {P, NSOL, 1};
        case E::RxT: return {R, T, 1};
        case E::T: return {T, 1, 1};
        case E::RxS: return {R, S, 1};
        case E::Fx4R: return {4, R, 1};
        case E::Rx6xT: return {R, 6, T};
        case E::Fx3RxT: return {3, R, T};
        case E::NxT: return {N, T, 1};
        case E::NxMax2T: return {N, T > 2 ? T : 2, 1};
    }
    return {0, 1, 1};
}

namespace {

bool Product(std::array<std::int64_t, 3> e, std::int64_t factor, std::int64_t& out) {
    std::int64_t p = factor;
    for (std::int64_t x : e)
        if (__builtin_mul_overflow(p, x, &p)) return false;
    out = p;
    return true;
}

}  // namespace

bool Work_Array_Counted_Bytes(const Work_Array_Row& row, const Run_Dimensions& d, int pattern_slots,
                              std::int64_t& bytes) {
    auto e = Work_Array_Extents(row, d, pattern_slots);
    if (row.rule == Extent_Rule::P0) e[0] -= 1;  // VALX and SVALX count MaxPARAM elements, not MaxPARAM + 1
    return Product(e, row.counted_bytes, bytes);
}

// ---- allocating and releasing by table row --------------------------------------------

namespace {

// Allocates one array with the given extents; false when the size cannot be
// represented or the memory is refused.
template <class T>
bool Allocate(Work_Array<T>& a, const std::array<std::int64_t, 3>& e) {
    std::int64_t n = 0, bytes = 0;
    if (!Product(e, 1, n) || __builtin_mul_overflow(n, std::int64_t(sizeof(T)), &bytes)) return false;
    if (std::uint64_t(n) > a.data.max_size()) return false;
    const std::array<std::size_t, 3> extent{std::size_t(e[0]), std::size_t(e[1]), std::size_t(e[2])};
    // An array that keeps its extents keeps its memory: filled as a new one
    // would be, it cannot be told from it, and a job read again (the
    // sequential mode, the fuzz targets) does not pay for the allocation.
    if (a.allocated && a.extent == extent && a.data.size() == std::size_t(n)) {
        if constexpr (std::is_arithmetic_v<T>) {
            if (n > 0) std::memset(static_cast<void*>(a.data.data()), 0, std::size_t(n) * sizeof(T));
        } else {
            std::fill(a.data.begin(), a.data.end(), T{});
        }
        return true;
    }
    a.Release();
    try {
        a.data.assign(std::size_t(n), T{});
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    a.extent = extent;
    a.allocated = true;
    return true;
}

// The memory of row `number` no longer counted; the array itself is kept
// for Allocate_Row, which reuses it when its extents stay.
void Uncount_Row(Job_State& job, int number) {
    job.run.ARRAY_MEMORY -= job.work.counted[std::size_t(number - 1)];
    job.work.counted[std::size_t(number - 1)] = 0;
}

void Release_Row(Job_State& job, int number) {
    Visit_Work_Array(number, [](auto& a) { a.Release(); }, job.work);
    job.run.ARRAY_MEMORY -= job.work.counted[std::size_t(number - 1)];
    job.work.counted[std::size_t(number - 1)] = 0;
}

// Allocates table row `row`, or stops the run with `report_name`.
void Allocate_Row(Job_State& job, const Work_Array_Row& row, const std::array<std::int64_t, 3>& extents,
                  std::int64_t counted, std::string_view report_name) {
    const bool fits = counted >= 0 && job.run.ARRAY_MEMORY <= job.run.ARRAY_MEMORY_LIMIT - counted;
    bool ok = false;
    if (fits) Visit_Work_Array(row.number, [&](auto& a) { ok = Allocate(a, extents); }, job.work);
    if (!ok) {
        Visit_Work_Array(row.number, [](auto& a) { a.Release(); }, job.work);
        ALLOCATION_ERROR(job, report_name);
    }
    job.work.counted[std::size_t(row.number - 1)] = counted;
    job.run.ARRAY_MEMORY += counted;
}

}  // namespace

void ALLOCATE_WORK_ARRAYS(Job_State& job) {
    // The per-pattern fixed tables have npatt slots.
    Check_Limit(job, "patterns", job.dims.NumPATT, job.npatt);
    // Arrays whose extents change are freed first, so that the old and the
    // new arrays are never held together; the others are reused.
    for (const Work_Array_Row& row : Work_Array_Table()) {
        const auto e = Work_Array_Extents(row, job.dims, job.npatt);
        const std::array<std::size_t, 3> extent{std::size_t(e[0]), std::size_t(e[1]), std::size_t(e[2])};
        Visit_Work_Array(row.number, [&](auto& a) { if (a.extent != extent) a.Release(); }, job.work);
    }
    for (const Work_Array_Row& row : Work_Array_Table()) {
        Uncount_Row(job, row.number);
        std::int64_t counted = -1;
        if (!Work_Array_Counted_Bytes(row, job.dims, job.npatt, counted)) counted = -1;
        Allocate_Row(job, row, Work_Array_Extents(row, job.dims, job.npatt), counted, row.name);
        if (row.number == 24)
            for (Weight_Record& w : job.work.refl.WGHT.data) w = Weight_Record{};
        // Aux_Arr and every other array are zero from the allocation.
    }
}

void ALLOCATE_Y_SIMANNEAL(Job_State& job) {
    const Work_Array_Row& row = Work_Array_Table()[48];  // Y
    Release_Row(job, row.number);
    // As many columns as VAR: a job with more than two patterns keeps them all.
    const std::int64_t N = job.dims.MaxPOINT < 0 ? 0 : job.dims.MaxPOINT;
    const std::int64_t T = job.dims.NumPATT > 2 ? job.dims.NumPATT : 2;
    std::int64_t counted = -1;
    if (__builtin_mul_overflow(4 * N, T, &counted)) counted = -1;
    Allocate_Row(job, row, {N, T, 1}, counted, "Y_SimAnneal");
}

void DEALLOCATE_WORK_ARRAYS(Job_State& job) {
    // WGHT is released last.
    for (const Work_Array_Row& row : Work_Array_Table())
        if (row.number != 24) Release_Row(job, row.number);
    Release_Row(job, 24);
}

void ALLOCATION_ERROR(Job_State& job, std::string_view name) {
    const std::string first = " => Error allocating " + std::string(Trimmed(name));
    WRITE_MESSAGE(job, first);
    WRITE_MESSAGE(job, "    Already allocated memory: " + Fmt_I(job.run.ARRAY_MEMORY, 10) + " bytes");
    // The sizes come from the dimension file: it is named, with them.
    if (!job.run.DIMENSION_FILE.empty())
        WRITE_MESSAGE(job, "    The work arrays are sized by " + job.run.DIMENSION_FILE + ": MaxPOINT = " +
                               std::to_string(job.dims.MaxPOINT) + ", MaxREFLX = " + std::to_string(job.dims.MaxREFLX) +
                               ", MaxPARAM = " + std::to_string(job.dims.MaxPARAM) +
                               ", MaxOVERL = " + std::to_string(job.dims.MaxOVERL));
    WRITE_MESSAGE(job, "    Deallocation of memory and stop proceeds");
    DEALLOCATE_WORK_ARRAYS(job);
    job.run.stop_text = first;
    throw Run_Stop(first);
}

// ---- the dimension file ----------------------------------------------------------------

namespace {

void Standard_Dimensions(Run_Dimensions& d) {
    d.MaxPOINT = Run_Dimensions::Standard_MaxPOINT;
    d.MaxREFLX = Run_Dimensions::Standard_MaxREFLX;
    d.MaxPARAM = Run_Dimensions::Standard_MaxPARAM;
    d.MaxOVERL = Run_Dimensions::Standard_MaxOVERL;
}

// One integer read in free format from the text: leading blanks skipped, the
// first item (up to a blank, a comma or a slash) taken.
bool Read_Integer(std::string_view text, int& value) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != ',' && text[j] != '/') ++j;
    return LTCX_Number_Words::Read_Integer(text.substr(i, j - i), value);
}

std::string Folder_With_Separator(std::string folder, const std::string& os_name) {
    const std::string_view t = Trimmed(folder);
    const char last = t.empty() ? ' ' : t.back();
    folder = std::string(t);
    if (os_name == "WIN") {
        if (last != '\\') folder += '\\';
    } else if (os_name == "LIN" || os_name == "SOL" || os_name == "MAC") {
        if (last != '/') folder += '/';
    }
    return folder;
}

}  // namespace

void READ_DIMENSIONS(Job_State& job) {
    Run_Dimensions& d = job.dims;
    job.run.DIMENSION_FILE.clear();
    job.run.DIMENSION_LINE = {};
    const char* env = std::getenv("KORVEL");
    const std::string suite =
        env == nullptr || Trimmed(env).empty() ? std::string() : Folder_With_Separator(env, job.shell.OS_NAME) + "korvel.dim";
    job.run.DIMENSION_PLACES =
        LTCX_Files::Whole_Path("korvel.dim") + (suite.empty() ? std::string() : " or " + LTCX_Files::Whole_Path(suite));
    // The current folder's first. It is the job's, which other users may
    // share: a file there that another can have written is passed over (and
    // said so), as if absent. Anything but a plain text file of a dimension
    // file's size, here or in the KORVEL folder, is refused naming it.
    using LTCX_Files::Settings_Verdict;
    LTCX_Files::Settings_Check found = LTCX_Files::Read_Settings_File("korvel.dim", true, "The dimension file");
    std::string path = "korvel.dim";
    if (found.verdict == Settings_Verdict::passed_over) WRITE_MESSAGE(job, " => " + found.message);
    if (found.verdict == Settings_Verdict::passed_over || found.verdict == Settings_Verdict::absent) {
        if (suite.empty()) {
            Standard_Dimensions(d);
            return;
        }
        path = suite;
        found = LTCX_Files::Read_Settings_File(LTCX_Files::To_Path(path), false, "The dimension file");
        if (found.verdict == Settings_Verdict::absent) {
            Standard_Dimensions(d);
            return;
        }
    }
    if (found.verdict == Settings_Verdict::refused) STOP_WARNING(job, " => " + found.message, true);
    if (found.verdict == Settings_Verdict::unopened) {
        WRITE_MESSAGE(job, "=>       WARNING: error opening file korvel.dim");
        WRITE_MESSAGE(job, "                  Standard dimensions are adopted");
        WRITE_MESSAGE(job, " => " + found.message);
        Standard_Dimensions(d);
        return;
    }
    // Named as where the run's limits came from: the one of the current
    // folder (the job's, which another user may share) as such.
    const std::string named = path == "korvel.dim" ? "./korvel.dim" : path;
    job.run.DIMENSION_FILE = named;
    std::istringstream in(std::move(found.text));
    struct Dimension { int* value; const char* name; const char* warning; const char* standard_line; int standard; };
    const Dimension dims[4] = {
        {&d.MaxPOINT, "MaxPOINT", "=>       WARNING: error reading MaxPOINT in file korvel.dim",
         "                  Standard value MaxPOINT = 70000 adopted", Run_Dimensions::Standard_MaxPOINT},
        {&d.MaxREFLX, "MaxREFLX", "=>       WARNING: error reading MaxREFLX  in file korvel.dim",
         "                  Standard value MaxREFLX = 20000 adopted", Run_Dimensions::Standard_MaxREFLX},
        {&d.MaxPARAM, "MaxPARAM", "=>       WARNING: error reading MaxPARAM  in file korvel.dim",
         "                  Standard value MaxPARAM = 500 adopted", Run_Dimensions::Standard_MaxPARAM},
        {&d.MaxOVERL, "MaxOVERL", "=>       WARNING: error reading MaxOVERL  in file korvel.dim",
         "                  Standard value MaxOVERL = 2024 adopted", Run_Dimensions::Standard_MaxOVERL},
    };
    // The values are taken by line position; a line that names another of
    // the four (a line repeated or left out above it) would give every
    // later dimension its neighbour's value, and a dimension below 1 or one
    // the run cannot hold would fail far from this file: both are refused
    // here, at their line.
    const auto refuse = [&](int line_number, const std::string& what) {
        STOP_WARNING(job, " => " + what + " (" + named + ", line " + std::to_string(line_number) + ")", true);
    };
    std::string line;
    int line_number = 0;
    int given[4] = {0, 0, 0, 0};   // the line of each value read from the file
    for (std::size_t k = 0; k < 4; ++k) {
        const Dimension& dim = dims[k];
        bool ok = false;
        int value = 0;
        if (LTCX_Lines::Get_Line(in, line)) {
            ++line_number;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.size() > 80) line.resize(80);  // only 80 columns are read
            const std::size_t eq = line.find('='), bang = line.find('!');
            const std::size_t i = eq == std::string::npos ? 0 : eq + 1;  // 1-based position of "="
            const std::size_t j = bang == std::string::npos ? 0 : bang + 1;
            if (eq != std::string::npos) {
                const std::string_view name = LTCX_Text::Stripped(std::string_view(line).substr(0, eq));
                for (const Dimension& other : dims)
                    if (&other != &dim && LTCX_Formats_Text::Equal_No_Case(name, other.name))
                        refuse(line_number, "korvel.dim gives " + std::string(other.name) + " on the line of " +
                                                dim.name + ": the dimensions are read in the order MaxPOINT, "
                                                "MaxREFLX, MaxPARAM, MaxOVERL, one a line");
            }
            if (j > i + 1) ok = Read_Integer(std::string_view(line).substr(i, j - 1 - i), value);
        }
        if (ok) {
            if (value < 1)
                refuse(line_number, std::string(dim.name) + " = " + std::to_string(value) +
                                        " in korvel.dim: a dimension must be at least 1");
            *dim.value = value;
            given[k] = line_number;
            job.run.DIMENSION_LINE[k] = line_number;
        } else {
            WRITE_MESSAGE(job, dim.warning);
            WRITE_MESSAGE(job, dim.standard_line);
            *dim.value = dim.standard;
        }
    }
    // What the run's work arrays take with these dimensions, against what
    // it may allocate (the memory its other arrays hold left aside): the
    // dimension named is the one whose arrays alone take the most.
    std::int64_t held = job.run.ARRAY_MEMORY;
    for (const std::int64_t c : job.work.counted) held -= c;
    const std::int64_t room = job.run.ARRAY_MEMORY_LIMIT - std::max<std::int64_t>(held, 0);
    const auto need = [&](const Run_Dimensions& t, std::int64_t& total) {
        total = 0;
        for (const Work_Array_Row& row : Work_Array_Table()) {
            std::int64_t bytes = 0;
            if (!Work_Array_Counted_Bytes(row, t, job.npatt, bytes) || __builtin_add_overflow(total, bytes, &total))
                return false;
        }
        return total <= room;
    };
    std::int64_t total = 0;
    if (need(d, total)) return;
    std::size_t worst = 4;
    std::int64_t worst_total = -1;
    for (std::size_t k = 0; k < 4; ++k) {
        if (given[k] == 0) continue;
        Run_Dimensions alone = d;
        alone.MaxPOINT = alone.MaxREFLX = alone.MaxPARAM = alone.MaxOVERL = 1;
        int* const field[4] = {&alone.MaxPOINT, &alone.MaxREFLX, &alone.MaxPARAM, &alone.MaxOVERL};
        *field[k] = *dims[k].value;
        std::int64_t t = 0;
        const bool fits = need(alone, t);
        const std::int64_t weight = fits ? t : INT64_MAX;
        if (weight > worst_total) worst_total = weight, worst = k;
    }
    const std::string sizes = "MaxPOINT = " + std::to_string(d.MaxPOINT) + ", MaxREFLX = " +
                              std::to_string(d.MaxREFLX) + ", MaxPARAM = " + std::to_string(d.MaxPARAM) +
                              ", MaxOVERL = " + std::to_string(d.MaxOVERL);
    // How much, and whose limit it meets (a control group's, the memory
    // available now), so the user knows what to change.
    // What is asked rounded up, what is left down: never a figure that seems to fit.
    const auto megabytes = [](std::int64_t bytes, bool up) {
        return std::to_string(bytes / 1'000'000 + (up && bytes % 1'000'000 != 0)) + " MB";
    };
    std::int64_t asked = 0;
    for (const Work_Array_Row& row : Work_Array_Table()) {
        std::int64_t bytes = 0;
        if (!Work_Array_Counted_Bytes(row, d, job.npatt, bytes) || __builtin_add_overflow(asked, bytes, &asked)) {
            asked = -1;
            break;
        }
    }
    const LTCX_Threads::Memory_Room& limit = job.run.ARRAY_MEMORY_ROOM;
    const std::string whose = job.run.ARRAY_MEMORY_LIMIT == limit.bytes && !limit.limit.empty() ? ": " + limit.limit : "";
    const std::string text = "The dimensions of korvel.dim (" + sizes +
                             ") need more memory for the work arrays than the run can allocate (" +
                             (asked >= 0 ? megabytes(asked, true) : std::string("more than can be counted")) + " where " +
                             megabytes(std::max<std::int64_t>(room, 0), false) + " are left" + whose + ")";
    if (worst < 4) refuse(given[worst], text + ": " + dims[worst].name + " is too large");
    // Only standard values came from elsewhere: still the file's doing.
    refuse(line_number, text);
}

std::string Dimension_Source(const Job_State& job, Dimension_Line which) {
    static constexpr const char* names[4] = {"MaxPOINT", "MaxREFLX", "MaxPARAM", "MaxOVERL"};
    const int k = int(which) - 1;
    const int values[4] = {job.dims.MaxPOINT, job.dims.MaxREFLX, job.dims.MaxPARAM, job.dims.MaxOVERL};
    const std::string head = " => " + std::string(names[k]) + " = " + std::to_string(values[k]);
    const std::string line = std::to_string(k + 1);
    if (!job.run.DIMENSION_FILE.empty()) {
        const std::string file = LTCX_Files::Whole_Path(job.run.DIMENSION_FILE);
        if (job.run.DIMENSION_LINE[std::size_t(k)] > 0)
            return head + " is set on line " + std::to_string(job.run.DIMENSION_LINE[std::size_t(k)]) + " of " + file +
                   ": a larger value there lets the run through";
        return head + " is the standard value, line " + line + " of " + file +
               " giving none: a larger value on that line lets the run through";
    }
    static constexpr int standard[4] = {Run_Dimensions::Standard_MaxPOINT, Run_Dimensions::Standard_MaxREFLX,
                                        Run_Dimensions::Standard_MaxPARAM, Run_Dimensions::Standard_MaxOVERL};
    const std::string places = job.run.DIMENSION_PLACES.empty() ? std::string("korvel.dim") : job.run.DIMENSION_PLACES;
    return head + (values[k] == standard[k] ? " is the standard value" : "") + " (no dimension file read from " + places +
           "): a korvel.dim there with a larger " + names[k] + " on its line " + line + " lets the run through";
}

void WRITE_DIMENSION_SOURCE(Job_State& job, Dimension_Line which) { WRITE_MESSAGE(job, Dimension_Source(job, which)); }

Param_Arrays& Param_Arrays_Of(Job_State& job) { return job.work.param; }
const Param_Arrays& Param_Arrays_Of(const Job_State& job) { return job.work.param; }

}  // namespace Korvel
