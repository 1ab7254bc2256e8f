// Our kernels side by side with gemmi's C++ (its headers, called in this
// very process, so that no language boundary is charged to either side) and
// with a plain std::from_chars loop. Built only when gemmi's headers are
// found. Each row alternates our call and the peer's, 15 runs each of about
// 20 ms, and prints the medians and their ratio; the values both sides
// return are compared in the same run.
//
//   peers_gemmi_bench                every row
//   peers_gemmi_bench --rows GROUP   the rows of one group: nb | format | sg | text | cif
//   peers_gemmi_bench --gbench       the reflection-file readings and those of
//                                    lines of varying widths as Google
//                                    Benchmarks (their own flags after)
#include <gemmi/neighbor.hpp>
// Debian's gemmi ships no stb_sprintf: its writers' number texts then go
// through snprintf, as gemmi's own build offers for this.
#define USE_STD_SNPRINTF 1
#include <gemmi/sprintf.hpp>
#include <gemmi/small.hpp>
#if LTCX_HAVE_GEMMI_CIF
// gemmi's CIF parser (PEGTL's headers); its writers' number texts through
// std::snprintf (USE_STD_SNPRINTF above), which no row here calls.
#include <gemmi/cif.hpp>
#include <gemmi/smcif.hpp>
#endif
#include <gemmi/symmetry.hpp>
#include <gemmi/unitcell.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench_inputs.hpp"
#include "peer_timing.hpp"
#include "crystal/cell.hpp"
#include "crystal/distances.hpp"
#include "formats/cif_reader.hpp"
#include "formats/structure_records.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/free_format.hpp"
#include "math/number_text.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/symmetry_tables.hpp"

namespace {

using namespace Peer_Timing;

// ------------------------------------------------------- neighbour search
// 100 random atoms in P 1, a = 20, b = 21, c = 22 A, every pair within
// 3.5 A. gemmi: a NeighborSearch made and populated, then the neighbours
// of every site (its cell lists over the cell and its images).
void Neighbour_Row() {
    LTCX_Crystal_Metrics::Cell_Type cell;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({20, 21, 22}, {90, 90, 90}, cell);
    LTCX_Crystallographic_Symmetry::Space_Group_Type g;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 1", g);
    const auto atoms = Bench_Inputs::Random_Atoms(100, 14);
    const float cutoff = 3.5f, closest = 0.001f;

    gemmi::SmallStructure small;
    small.cell.set(20, 21, 22, 90, 90, 90);
    small.spacegroup_hm = "P 1";
    for (const auto& a : atoms.Atom) {
        gemmi::SmallStructure::Site s;
        s.label = a.Label;
        s.type_symbol = "O";
        s.element = gemmi::El::O;
        s.fract = gemmi::Fractional(a.X[0], a.X[1], a.X[2]);
        small.sites.push_back(s);
    }
    small.setup_cell_images();

    std::vector<int> peer_count(small.sites.size());
    const auto peer = [&] {
        gemmi::NeighborSearch ns(small, cutoff);
        ns.populate();
        for (std::size_t k = 0; k < small.sites.size(); ++k)
            peer_count[k] = int(ns.find_site_neighbors(small.sites[k], closest, cutoff).size());
    };
    const auto ours = [&] { LTCX_Distances_Angles::Calc_Distances_Angles(cutoff, 0.0f, cell, g, atoms); };

    peer();
    ours();
    const auto& ct = LTCX_Distances_Angles::Coord_Tables;
    int differ = 0, total = 0;
    for (int i = 1; i <= atoms.N_Atoms; ++i) {
        total += ct.Count(i);
        if (ct.Count(i) != peer_count[std::size_t(i - 1)]) ++differ;
    }
    Print("Calc_Distances_Angles, 100 atoms P 1, 3.5 A", Compare(ours, peer), 1.0, "us", 1e6);
    std::printf("    neighbours: %d in all, %d atoms whose count differs from gemmi's\n", total, differ);
}

// ------------------------------------------------------- formatted reading
// The plain reader a peer would write: each line taken with getline, words
// split on blanks, numbers by std::from_chars, comment lines skipped.
struct Atom_Values {
    std::string label, species;
    float f[5];
    int c[4];
};

bool Plain_Line(const std::string& line, Atom_Values& v) {
    if (line.empty() || line[0] == '!') return false;
    const char* p = line.data();
    const char* const end = p + line.size();
    const char *b, *e;
    const auto word = [&] {
        while (p < end && *p == ' ') ++p;
        b = p;
        while (p < end && *p != ' ') ++p;
        e = p;
    };
    word();
    v.label.assign(b, e);
    word();
    v.species.assign(b, e);
    for (float& x : v.f) {
        word();
        std::from_chars(b, e, x);
    }
    for (int& x : v.c) {
        word();
        std::from_chars(b, e, x);
    }
    return true;
}

void Format_Rows() {
    const int lines = 100000;
    const std::string text = Bench_Inputs::Atom_Line_File(lines);
    constexpr const char* model = "6afffffiiii";
    std::string line, fmt, err;
    Atom_Values o, p;
    double sink = 0;

    // Every number read both ways, compared bit for bit.
    {
        std::istringstream ours_in(text), peer_in(text);
        LTCX_String_Utilities::Init_FindFMT();
        std::string peer_line;
        long long compared = 0, differ = 0;
        while (LTCX_String_Utilities::FindFMT(&ours_in, line, model, fmt) == 0) {
            LTCX_Format::Read_Formatted(line, fmt, err, o.label, o.species, o.f[0], o.f[1], o.f[2], o.f[3], o.f[4],
                                        o.c[0], o.c[1], o.c[2], o.c[3]);
            while (std::getline(peer_in, peer_line) && !Plain_Line(peer_line, p)) {
            }
            for (int k = 0; k < 5; ++k) differ += std::memcmp(&o.f[k], &p.f[k], sizeof(float)) != 0;
            for (int k = 0; k < 4; ++k) differ += o.c[k] != p.c[k];
            differ += LTCX_Text::Trimmed(o.label) != p.label || LTCX_Text::Trimmed(o.species) != p.species;
            compared += 10;
        }
        std::printf("    values read: %lld compared with from_chars, %lld differ\n", compared, differ);
    }

    const auto ours = [&] {
        std::istringstream in(text);
        LTCX_String_Utilities::Init_FindFMT();
        while (LTCX_String_Utilities::FindFMT(&in, line, model, fmt) == 0)
            LTCX_Format::Read_Formatted(line, fmt, err, o.label, o.species, o.f[0], o.f[1], o.f[2], o.f[3], o.f[4],
                                        o.c[0], o.c[1], o.c[2], o.c[3]);
        sink += o.f[1];
    };
    const auto ours_check_only = [&] {
        std::istringstream in(text);
        LTCX_String_Utilities::Init_FindFMT();
        while (LTCX_String_Utilities::FindFMT(&in, line, model, fmt) == 0) {
        }
        sink += double(fmt.size());
    };
    const auto peer = [&] {
        std::istringstream in(text);
        while (std::getline(in, line))
            if (Plain_Line(line, p)) sink += p.f[1];
    };
    Print("FindFMT + Read_Formatted, per line", Compare(ours, peer), 1.5, "us", 1e6 / lines);
    Print("FindFMT alone, per line", Compare(ours_check_only, peer), 0.0, "us", 1e6 / lines);
    if (sink == 0.12345) std::puts("");
}

// --------------------------------------------------- a reflection file
// cctbx's reflections of a P 2_1/c structure to 0.6 A in the layout
// (3i4,2f8.2,i4) (tools/make_bench_reflections.py): read by columns with
// Read_Formatted, and as free-format lines with FindFMT and Read_Formatted;
// the peers read the same lines with getline and std::from_chars, by
// columns and by blank-separated words.
struct Reflection_Values {
    int h = 0, k = 0, l = 0, code = 0;
    float i = 0, s = 0;
};

std::string Read_Text(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    std::string text;
    if (!f) return text;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    return text;
}

// Columns [from, from + width) of the line, leading blanks skipped.
template <class Number>
void Column(const std::string& line, std::size_t from, std::size_t width, Number& v) {
    const std::size_t end = std::min(line.size(), from + width);
    const char* b = line.data() + std::min(from, end);
    const char* e = line.data() + end;
    while (b < e && *b == ' ') ++b;
    std::from_chars(b, e, v);
}

void Plain_Columns(const std::string& line, Reflection_Values& v) {
    Column(line, 0, 4, v.h);
    Column(line, 4, 4, v.k);
    Column(line, 8, 4, v.l);
    Column(line, 12, 8, v.i);
    Column(line, 20, 8, v.s);
    Column(line, 28, 4, v.code);
}

bool Plain_Words(const std::string& line, Reflection_Values& v) {
    Bench_Inputs::From_Chars_Words word(line);
    if (const char* first = word.Skip(); first == word.end || *first == '!') return false;
    word(v.h);
    word(v.k);
    word(v.l);
    word(v.i);
    word(v.s);
    word(v.code);
    return true;
}

bool Same(const Reflection_Values& a, const Reflection_Values& b) {
    return a.h == b.h && a.k == b.k && a.l == b.l && a.code == b.code &&
           std::memcmp(&a.i, &b.i, sizeof(float)) == 0 && std::memcmp(&a.s, &b.s, sizeof(float)) == 0;
}

// The four readings of the file: ours and the peers', by columns and as
// free format.
enum class Reading { Ours_Columns, Peer_Columns, Ours_Free, Peer_Free };

// One pass of a reading over the text; `check`, when given, receives every
// reflection read.
template <class Check>
long Read_Reflections(const std::string& text, Reading kind, Check&& check) {
    std::istringstream in(text);
    std::string line, fmt, err;
    Reflection_Values v;
    long n = 0;
    if (kind == Reading::Ours_Free) {
        LTCX_String_Utilities::Init_FindFMT();
        while (LTCX_String_Utilities::FindFMT(&in, line, "IIIFFI", fmt) == 0) {
            LTCX_Format::Read_Formatted(line, fmt, err, v.h, v.k, v.l, v.i, v.s, v.code);
            check(v), ++n;
        }
        return n;
    }
    while (std::getline(in, line)) {
        if (kind == Reading::Ours_Columns)
            LTCX_Format::Read_Formatted(line, "(3i4,2f8.2,i4)", err, v.h, v.k, v.l, v.i, v.s, v.code);
        else if (kind == Reading::Peer_Columns)
            Plain_Columns(line, v);
        else if (!Plain_Words(line, v))
            continue;
        check(v), ++n;
    }
    return n;
}

// The reflections of one reading that differ from those of another (or
// that only one of them read).
long Differences(const std::string& text, Reading one, Reading other) {
    std::vector<Reflection_Values> a, b;
    Read_Reflections(text, one, [&](const Reflection_Values& v) { a.push_back(v); });
    Read_Reflections(text, other, [&](const Reflection_Values& v) { b.push_back(v); });
    long differ = long(std::max(a.size(), b.size()) - std::min(a.size(), b.size()));
    for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k) differ += !Same(a[k], b[k]);
    return differ;
}

const std::string& Reflection_Text() {
    static const std::string text = Read_Text(LTCX_BENCH_DATA_DIR "/reflections.hkl");
    return text;
}

void Reflection_Rows() {
    const std::string& text = Reflection_Text();
    if (text.empty()) {
        std::printf("    %s/reflections.hkl could not be read\n", LTCX_BENCH_DATA_DIR);
        return;
    }
    const long lines = long(std::count(text.begin(), text.end(), '\n'));
    std::printf("    %ld reflections: by columns %ld differ from from_chars, as free format %ld\n", lines,
                Differences(text, Reading::Ours_Columns, Reading::Peer_Columns),
                Differences(text, Reading::Ours_Free, Reading::Peer_Free));
    double sink = 0;
    const auto pass = [&](Reading kind) {
        return [&, kind] { Read_Reflections(text, kind, [&](const Reflection_Values& v) { sink += v.i; }); };
    };
    Print("Read_Formatted (3i4,2f8.2,i4), per reflection",
          Compare(pass(Reading::Ours_Columns), pass(Reading::Peer_Columns)), 1.2, "us", 1e6 / double(lines));
    Print("FindFMT IIIFFI + Read_Formatted, per reflection",
          Compare(pass(Reading::Ours_Free), pass(Reading::Peer_Free)), 1.2, "us", 1e6 / double(lines));
    if (sink == 0.12345) std::puts("");
}

// The same four readings as Google Benchmarks (peers_gemmi_bench --gbench),
// one pass over the file an iteration; each gives the reflections that
// differ from its peer's reading.
void BM_Reflections(benchmark::State& state, Reading kind) {
    const std::string& text = Reflection_Text();
    // The peer of each reading.
    const Reading other = kind == Reading::Ours_Columns   ? Reading::Peer_Columns
                          : kind == Reading::Peer_Columns ? Reading::Ours_Columns
                          : kind == Reading::Ours_Free    ? Reading::Peer_Free
                                                          : Reading::Ours_Free;
    const long differ = Differences(text, kind, other);
    double sink = 0;
    long lines = 0;
    for (auto _ : state) lines = Read_Reflections(text, kind, [&](const Reflection_Values& v) { sink += v.i; });
    benchmark::DoNotOptimize(sink);
    state.counters["differ"] = double(differ);
    state.SetItemsProcessed(state.iterations() * lines);
}

void Register_Reading_Benchmarks() {
    const std::pair<const char*, Reading> rows[] = {{"Read_Formatted_Columns", Reading::Ours_Columns},
                                                    {"From_Chars_Columns", Reading::Peer_Columns},
                                                    {"FindFMT_Read_Formatted", Reading::Ours_Free},
                                                    {"From_Chars_Words", Reading::Peer_Free}};
    for (const auto& [name, kind] : rows)
        benchmark::RegisterBenchmark(name, BM_Reflections, kind)->Unit(benchmark::kMicrosecond);
}

// ------------------------------------------------ lines of varying widths
// A hand-edited block (Bench_Inputs::Varying_Width_File): 20,000 distinct
// lines of one integer and five reals, 1 to 3 blanks before each field, so
// that hardly two lines share their layout. Ours: FindFMT IFFFFF and
// Read_Formatted with the format it built for each line; the peer: getline
// and std::from_chars over the blank-separated words.
struct Varying_Values {
    int n = 0;
    float x[5] = {};
};

const std::string& Varying_Text() {
    static const std::string text = Bench_Inputs::Varying_Width_File(20000);
    return text;
}

template <class Take>
long Read_Varying(const std::string& text, bool ours, Take&& take) {
    Varying_Values v;
    if (ours)
        return Bench_Inputs::Read_Free_Format_Lines(text, "IFFFFF", [&] { take(v); }, v.n, v.x[0], v.x[1], v.x[2],
                                                    v.x[3], v.x[4]);
    std::istringstream in(text);
    std::string line;
    long n = 0;
    while (std::getline(in, line)) {
        Bench_Inputs::From_Chars_Words word(line);
        word(v.n);
        for (float& x : v.x) word(x);
        take(v), ++n;
    }
    return n;
}

// The lines whose values differ between the two readings (or that only one
// of them read), compared bit for bit.
long Varying_Differences(const std::string& text) {
    std::vector<Varying_Values> a, b;
    Read_Varying(text, true, [&](const Varying_Values& v) { a.push_back(v); });
    Read_Varying(text, false, [&](const Varying_Values& v) { b.push_back(v); });
    long differ = long(std::max(a.size(), b.size()) - std::min(a.size(), b.size()));
    for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k)
        differ += a[k].n != b[k].n || std::memcmp(a[k].x, b[k].x, sizeof a[k].x) != 0;
    return differ;
}

void Varying_Rows() {
    const std::string& text = Varying_Text();
    const long lines = long(std::count(text.begin(), text.end(), '\n'));
    std::printf("    %ld lines of varying widths: %ld differ from from_chars\n", lines, Varying_Differences(text));
    double sink = 0;
    const auto pass = [&](bool ours) {
        return [&, ours] { Read_Varying(text, ours, [&](const Varying_Values& v) { sink += v.x[0]; }); };
    };
    const auto check_only = [&] {
        std::istringstream in(text);
        std::string line, fmt;
        LTCX_String_Utilities::Init_FindFMT();
        while (LTCX_String_Utilities::FindFMT(&in, line, "IFFFFF", fmt) == 0) {
        }
        sink += double(fmt.size());
    };
    Print("FindFMT IFFFFF + Read_Formatted, varying, per line", Compare(pass(true), pass(false)), 1.5, "us",
          1e6 / double(lines));
    Print("FindFMT IFFFFF alone, varying, per line", Compare(check_only, pass(false)), 0.0, "us",
          1e6 / double(lines));
    if (sink == 0.12345) std::puts("");
}

void BM_Varying(benchmark::State& state, bool ours) {
    const std::string& text = Varying_Text();
    const long differ = Varying_Differences(text);
    double sink = 0;
    long lines = 0;
    for (auto _ : state) lines = Read_Varying(text, ours, [&](const Varying_Values& v) { sink += v.x[0]; });
    benchmark::DoNotOptimize(sink);
    state.counters["differ"] = double(differ);
    state.SetItemsProcessed(state.iterations() * lines);
}

void Register_Varying_Benchmarks() {
    benchmark::RegisterBenchmark("FindFMT_Read_Formatted_Varying", BM_Varying, true)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("From_Chars_Words_Varying", BM_Varying, false)->Unit(benchmark::kMicrosecond);
}

// ---------------------------------------------------- a CIF's structure
// CIFs of 1,000 to 50,000 atoms in F m -3 m, P 6/m m m and R -3 m
// (Bench_Inputs::Symmetric_CIF), read from the file's text: ours, its lines
// and Read_CIF_Structure (the cell, the group, the atoms with their
// multiplicities, every atom on a place of its own); gemmi, its CIF
// document, the small structure of the block and each site's multiplicity
// (its images within 0.01 A: is_special_position over the cell's images),
// gemmi's own question. Ours is Site_Tolerance (0.001 of a cell on every
// coordinate): in these cells of 180 to 800 A that is 0.2 to 0.8 A, so a site
// between the two tolerances would differ by rule, not by fault;
// Symmetric_CIF draws no such site. The multiplicities of both compared: the
// count that differ is printed.
void CIF_Rows() {
#if LTCX_HAVE_GEMMI_CIF
    for (const char* group : {"F m -3 m", "P 6/m m m", "R -3 m"})
        for (const int n : {1000, 5000, 20000, 50000}) {
            const std::string text = Bench_Inputs::Symmetric_CIF(group, n);
            LTCX_Structure_Files::File_Lines_Type file;
            LTCX_Crystal_Metrics::Cell_Type cell;
            LTCX_Crystallographic_Symmetry::Space_Group_Type spg;
            LTCX_Atom_Lists::Atom_List_Type atoms;
            std::vector<int> theirs;
            const auto ours = [&] {
                LTCX_Structure_Files::Get_Text_Lines(text, file, "symmetric.cif");
                LTCX_Structure_Files::Read_CIF_Structure(file, cell, spg, atoms);
            };
            const auto peer = [&] {
                const gemmi::cif::Document doc = gemmi::cif::read_string(text);
                gemmi::SmallStructure small = gemmi::make_small_structure_from_block(doc.sole_block());
                small.setup_cell_images();
                const int order = int(small.cell.images.size()) + 1;
                theirs.clear();
                for (const auto& site : small.sites)
                    theirs.push_back(order / (1 + small.cell.is_special_position(site.fract, 0.01)));
            };
            const Row_Result r = Compare(ours, peer);
            int differ = atoms.N_Atoms == int(theirs.size()) ? 0 : n;
            for (std::size_t k = 0; k < theirs.size() && k < atoms.Atom.size(); ++k)
                differ += atoms.Atom[k].Mult != theirs[k];
            char name[96];
            std::snprintf(name, sizeof name, "CIF read, %s, %d atoms, per atom", group, n);
            Print(name, r, 1.0, "us", 1e6 / n);
            if (differ != 0 || LTCX_Structure_Files::ERR_Files)
                std::printf("    %d multiplicities differ%s\n", differ,
                            LTCX_Structure_Files::ERR_Files ? ", and ours reported an error" : "");
        }
#else
    std::printf("CIF rows: gemmi's CIF parser needs PEGTL's headers (tao-pegtl-dev), not found\n");
#endif
}

// ------------------------------------------------------------ space groups
// Every setting of our table, by its Hall symbol and by its H-M symbol.
// Ours: the whole group record (operators, centring, classes). gemmi: the
// operator group of the Hall symbol; for an H-M symbol its table entry and
// operator group. An H-M spelling gemmi does not know is looked up by the
// name gemmi gives the same setting or, for a setting outside its table,
// built from the Hall symbol: both sides do the same settings.
void Space_Group_Rows() {
    using namespace LTCX_Crystallographic_Symmetry;
    LTCX_Symmetry_Tables::Set_Spgr_Info();
    std::vector<std::string> halls, hms;
    for (const auto& r : LTCX_Symmetry_Tables::Spgr_Info) {
        halls.emplace_back(LTCX_Text::Trimmed(r.Hall_Symbol));
        hms.emplace_back(LTCX_Text::Trimmed(r.HM_Symbol));
    }
    struct Peer_Call {
        std::string text;
        bool by_name;
    };
    std::vector<Peer_Call> peer_hm;
    int renamed = 0, from_hall = 0, order_differs = 0;
    Space_Group_Type g;
    for (std::size_t k = 0; k < hms.size(); ++k) {
        const gemmi::GroupOps ops = gemmi::symops_from_hall(halls[k].c_str());
        Set_SpaceGroup(halls[k], g, {}, std::nullopt, "HAL");
        if (int(ops.order()) != g.Multiplicity) ++order_differs;
        if (gemmi::find_spacegroup_by_name(hms[k])) {
            peer_hm.push_back({hms[k], true});
        } else if (const gemmi::SpaceGroup* sg = gemmi::find_spacegroup_by_ops(ops)) {
            peer_hm.push_back({sg->xhm(), true});
            ++renamed;
        } else {
            peer_hm.push_back({halls[k], false});
            ++from_hall;
        }
    }
    std::size_t sink = 0;
    const double n = double(halls.size());
    Print("Set_SpaceGroup by Hall, per setting",
          Compare([&] { for (const auto& s : halls) Set_SpaceGroup(s, g, {}, std::nullopt, "HAL"); },
                  [&] { for (const auto& s : halls) sink += gemmi::symops_from_hall(s.c_str()).sym_ops.size(); }),
          0.0, "us", 1e6 / n);
    Print("Set_SpaceGroup by H-M, per setting",
          Compare([&] { for (const auto& s : hms) Set_SpaceGroup(s, g); },
                  [&] {
                      for (const auto& c : peer_hm)
                          sink += c.by_name ? gemmi::find_spacegroup_by_name(c.text)->operations().sym_ops.size()
                                            : gemmi::symops_from_hall(c.text.c_str()).sym_ops.size();
                  }),
          0.0, "us", 1e6 / n);
    std::printf("    %zu settings; gemmi: %d by its own name, %d by Hall; %d group orders differ\n", halls.size(),
                renamed, from_hall, order_differs);
    if (sink == 1) std::puts("");
}

}  // namespace

// Numbers of a written list and U_ij of a CIF: our fields that keep five
// figures of every value (Fmt_F_Figures, F14.4) beside gemmi's fixed
// writer (to_str_prec<4>, which writes 0.0002 for 1.8E-4), and our U_ij ->
// betas -> U_ij of an atom beside gemmi's change of frame of an ADP tensor
// (SMat33::transformed_by, U_cart -> U* and back).
void Text_Rows() {
    constexpr double row[10] = {1234.5678, 0.5, 1.8e-4, 3.0e-7, 2998.91431, -2.5e-6, 1.23456789e7, 0.0123456, 1.0e-20, 42.0};
    std::size_t ours_size = 0, peer_size = 0;
    Print("Fmt_F_Figures F14.4, per value", Compare([&] {
              for (double x : row) ours_size += LTCX_Format::Fmt_F_Figures(x, 14, 4).size();
          }, [&] {
              for (double x : row) peer_size += gemmi::to_str_prec<4>(x).size();
          }), 0.0, "ns", 1e9 / 10);
    benchmark::DoNotOptimize(ours_size + peer_size);

    LTCX_Crystal_Metrics::Cell_Type c;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({6.1f, 7.3f, 8.2f}, {78.3f, 85.1f, 101.7f}, c);
    LTCX_Crystal_Metrics::Six u{0.011f, 0.023f, 0.017f, 0.002f, -0.003f, 0.001f};
    gemmi::UnitCell gc(6.1, 7.3, 8.2, 78.3, 85.1, 101.7);
    gemmi::SMat33<double> ucart{0.011, 0.023, 0.017, 0.002, -0.003, 0.001};
    const gemmi::Mat33 to_frac = gc.frac.mat, to_cart = gc.orth.mat;
    Print("Convert_U_Betas + Convert_Betas_U, per atom", Compare([&] {
              const auto b = LTCX_Crystal_Metrics::Convert_U_Betas(u, c);
              u = LTCX_Crystal_Metrics::Convert_Betas_U(b, c);
              benchmark::DoNotOptimize(u.data());
          }, [&] {
              const auto star = ucart.transformed_by(to_frac);
              ucart = star.transformed_by(to_cart);
              benchmark::DoNotOptimize(&ucart);
          }), 0.0, "ns", 1e9);
}

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--gbench") == 0) {
        Register_Reading_Benchmarks();
        Register_Varying_Benchmarks();
        return Run_Google_Benchmarks(argc, argv);
    }
    const std::string only = argc == 3 && std::strcmp(argv[1], "--rows") == 0 ? argv[2] : "";
    if (argc != 1 && only != "nb" && only != "format" && only != "sg" && only != "text" && only != "cif") {
        std::fputs("usage: peers_gemmi_bench [--rows nb|format|sg|text|cif]\n", stderr);
        return 2;
    }
    std::printf("%-48s %10s %10s    %7s\n", "row (medians of 15 alternating runs)", "ours", "peer", "ratio");
    Print_Load("before");
    if (only.empty() || only == "nb") Neighbour_Row();
    if (only.empty() || only == "format") Format_Rows();
    if (only.empty() || only == "format") Reflection_Rows();
    if (only.empty() || only == "format") Varying_Rows();
    if (only.empty() || only == "sg") Space_Group_Rows();
    if (only.empty() || only == "text") Text_Rows();
    if (only.empty() || only == "cif") CIF_Rows();
    Print_Load("after");
    return 0;
}
