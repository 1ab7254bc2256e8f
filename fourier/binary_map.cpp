// Writer and reader of the binary map file, and the program's step that
// writes it.
#include "fourier/binary_map.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>

#include "crystal/atom_list_io.hpp"
#include "crystal/atoms_in_cell.hpp"
#include "fourier/fourier_job.hpp"
#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "messages_console/messages_console.hpp"
#include "symmetry/binary_record.hpp"

namespace Fourier {

namespace {

// Stores a synthesis as one run of bytes: names and cell, symmetry, atoms, parameters, densities,
// then the merged atoms and peaks if there are any. Write_Binary_Map makes the header and the
// merged list from the job and hands them to Write_Binary_Map_Stream; Read_Binary_Map takes the
// same fields back in the same order. The file has no tags or offsets between fields, so a field
// added, moved or widened on one side must change on the other too. The Put_ and Get_ helpers fix
// the width and the low-byte-first order of what they handle, whatever the machine.
void Put_U32(std::ostream& out, std::uint32_t v) {
    const char b[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char((v >> 24) & 0xff)};
    out.write(b, 4);
}
// Negative values wrap to their two's complement pattern, -1 to four bytes ff, and Get_Int turns
// them back.
void Put_Int(std::ostream& out, int v) { Put_U32(out, std::uint32_t(v)); }
// The bit pattern is stored, not a rounded text, so the value returns exactly: 1.0f is 3f800000
// and is written as 00 00 80 3f.
void Put_Real(std::ostream& out, float v) { Put_U32(out, std::bit_cast<std::uint32_t>(v)); }
// Exactly n bytes go out whatever the length of s; the reader depends on that to find the next
// field.
void Put_Text(std::ostream& out, std::string_view s, std::size_t n) {
    const std::string t = LTCX_Text::Fixed_Text(s, n);
    out.write(t.data(), std::streamsize(n));
}

bool Get_U32(std::istream& in, std::uint32_t& v) {
    // Unsigned, so that a byte of 80 hex or more does not spread its sign over the higher bits
    // when widened.
    unsigned char b[4];
    if (!in.read(reinterpret_cast<char*>(b), 4)) return false;
    v = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    return true;
}
bool Get_Int(std::istream& in, int& v) {
    std::uint32_t u;
    if (!Get_U32(in, u)) return false;
    v = int(u);
    return true;
}
bool Get_Real(std::istream& in, float& v) {
    std::uint32_t u;
    if (!Get_U32(in, u)) return false;
    v = std::bit_cast<float>(u);
    return true;
}
// Takes all n bytes even when the text is shorter, then strips the padding. After a short read s
// is left untrimmed and must not be used.
bool Get_Text(std::istream& in, std::string& s, std::size_t n) {
    s.assign(n, ' ');
    if (!in.read(s.data(), std::streamsize(n))) return false;
    s = std::string(LTCX_Text::Trimmed(s));
    return true;
}

// Bytes left from the stream's position, -1 when it cannot tell.
long long Bytes_Left(std::istream& in) {
    const std::streampos here = in.tellg();
    if (here < 0) return -1;
    in.seekg(0, std::ios::end);
    const std::streampos end = in.tellg();
    // The position is restored before the result is judged, so the caller goes on reading where it
    // was.
    in.seekg(here);
    return end < 0 ? -1 : (long long)(end - here);
}

}  // namespace

bool Write_Binary_Map_Stream(std::ostream& out, const Binary_Map_Header& h, std::span<const float> rho,
                             const LTCX_Atom_Lists::Atom_List_Type* merged) {
    Put_Text(out, h.title, 80);
    Put_Text(out, h.release, 5);
    LTCX_Crystal_Metrics::Write_Bin_Crystal_Cell(h.cell, out);
    if (!LTCX_Crystallographic_Symmetry::Write_Bin_SpaceGroup(h.spg, out)) return false;
    LTCX_Atom_Lists::Write_Bin_Atom_List(h.atoms, out);
    for (const std::string* name : {&h.input_name, &h.binary_name, &h.refl_name, &h.atom_name}) Put_Text(out, *name, 150);
    for (int c : h.columns) Put_Int(out, c);
    Put_Int(out, h.list_state);
    for (float v : {h.dmin, h.dmax, h.angle_limit, h.f000, h.scale}) Put_Real(out, v);
    Put_Int(out, h.kind);
    for (float v : {h.smin, h.smax, h.sigma_factor}) Put_Real(out, v);
    Put_Int(out, h.npeaks);
    for (int n : h.ngrid) Put_Int(out, n);
    Put_Real(out, h.rho_min);
    Put_Real(out, h.rho_max);
    for (const auto& l : h.limits) {
        Put_Real(out, l[0]);
        Put_Real(out, l[1]);
    }
    for (float s : h.steps) Put_Real(out, s);
    Put_Real(out, h.average);
    Put_Real(out, h.sigma);
    // On a little-endian machine the floats in memory already have the file's layout, so one block
    // write gives the same bytes as Put_Real for each value.
    if constexpr (std::endian::native == std::endian::little) {
        out.write(reinterpret_cast<const char*>(rho.data()), std::streamsize(rho.size() * sizeof(float)));
    } else {
        for (float v : rho) Put_Real(out, v);
    }
    if (h.npeaks > 0 && merged) LTCX_Atom_Lists::Write_Bin_Atom_List(*merged, out);
    // Stream error bits stay set, so this one test at the end also catches a write that failed
    // much earlier.
    return bool(out);
}

// Clears its outputs first, so nothing from an earlier map survives. On failure message names the
// section that could not be read, and h may be filled up to that point; on success message is left
// as it was.
bool Read_Binary_Map(std::istream& in, Binary_Map_Header& h, std::vector<float>& rho,
                     LTCX_Atom_Lists::Atom_List_Type& merged, std::string& message) {
    h = Binary_Map_Header{};
    rho.clear();
    merged = LTCX_Atom_Lists::Atom_List_Type{};
    auto fail = [&](std::string_view what) {
        message = "Reading the binary map: " + std::string(what);
        return false;
    };
    bool ok = Get_Text(in, h.title, 80) && Get_Text(in, h.release, 5);
    if (!ok) return fail("title");
    LTCX_Crystal_Metrics::Read_Bin_Crystal_Cell(h.cell, in, ok);
    if (!ok) return fail("cell record");
    LTCX_Crystallographic_Symmetry::Read_Bin_SpaceGroup(h.spg, in, ok);
    if (!ok) return fail("space-group record");
    LTCX_Atom_Lists::Read_Bin_Atom_List(h.atoms, in, ok);
    if (!ok) return fail("atom record");
    for (std::string* name : {&h.input_name, &h.binary_name, &h.refl_name, &h.atom_name})
        if (!Get_Text(in, *name, 150)) return fail("file names");
    // Once ok is false the remaining reads are skipped, and the single test after the block
    // reports them all.
    for (int& c : h.columns) ok = ok && Get_Int(in, c);
    ok = ok && Get_Int(in, h.list_state);
    for (float* v : {&h.dmin, &h.dmax, &h.angle_limit, &h.f000, &h.scale}) ok = ok && Get_Real(in, *v);
    ok = ok && Get_Int(in, h.kind);
    for (float* v : {&h.smin, &h.smax, &h.sigma_factor}) ok = ok && Get_Real(in, *v);
    ok = ok && Get_Int(in, h.npeaks);
    for (int& n : h.ngrid) ok = ok && Get_Int(in, n);
    ok = ok && Get_Real(in, h.rho_min) && Get_Real(in, h.rho_max);
    for (auto& l : h.limits) ok = ok && Get_Real(in, l[0]) && Get_Real(in, l[1]);
    for (float& s : h.steps) ok = ok && Get_Real(in, s);
    ok = ok && Get_Real(in, h.average) && Get_Real(in, h.sigma);
    if (!ok) return fail("map description");
    if (h.npeaks < 0) return fail("negative number of peaks");
    long long points = 1;
    for (int n : h.ngrid) {
        // Refusing zero and negative counts also keeps points at 1 or more, so the division below
        // is defined.
        if (n <= 0) return fail("grid counts not positive");
        // Tested before the product so that three large counts cannot overflow it.
        if (n > (1LL << 40) / points) return fail("grid larger than any map");
        points *= n;
    }
    const long long left = Bytes_Left(in);
    // Four bytes a point: a 128^3 grid needs 8,388,608. Testing before the resize stops a damaged
    // header from claiming memory for data the file does not hold. An unknown length, -1, passes
    // here, and the read itself finds any shortage.
    if (left >= 0 && left < 4 * points) return fail("densities cut short");
    try {
        rho.resize(std::size_t(points));
    } catch (const std::exception&) {
        return fail("no memory for the densities");
    }
    if constexpr (std::endian::native == std::endian::little) {
        if (!in.read(reinterpret_cast<char*>(rho.data()), std::streamsize(points * 4))) return fail("densities");
    } else {
        for (float& v : rho)
            if (!Get_Real(in, v)) return fail("densities");
    }
    // The same condition as in the writer; without peaks the file ends with the densities.
    if (h.npeaks > 0) {
        LTCX_Atom_Lists::Read_Bin_Atom_List(merged, in, ok);
        if (!ok) return fail("atoms-and-peaks record");
    }
    return true;
}

Binary_Map_Header Binary_Map_Header_Of(const Fourier_Job_Type& job) {
    Binary_Map_Header h;
    h.title = job.title;
    h.release = job.release;
    h.cell = job.cell;
    h.spg = job.spg;
    h.atoms = job.atoms;
    // Named as from the map's own folder, where the job's files lie and
    // where Jorren reads them: the 150 characters of each field then hold
    // the name whole, wherever the run was started.
    auto named = [&job](const std::string& name) { return LTCX_Files::As_Named_In_Job(job.binary_name, name); };
    h.input_name = named(job.input_name);
    h.binary_name = named(job.binary_name);
    h.refl_name = named(job.refl_name);
    h.atom_name = named(job.atom_name);
    h.columns = job.columns.Array();
    h.list_state = job.list_state;
    h.dmin = job.dmin;
    h.dmax = job.dmax;
    h.angle_limit = job.angle_limit;
    h.f000 = job.f000;
    h.scale = job.scale;
    h.kind = job.kind;
    h.smin = job.smin;
    h.smax = job.smax;
    h.sigma_factor = job.sigma_factor;
    h.npeaks = job.npeaks;
    h.ngrid = job.ngrid;
    h.rho_min = job.rho_min;
    h.rho_max = job.rho_max;
    h.limits = job.limits;
    h.steps = job.steps;
    h.average = job.rho_mean;
    h.sigma = job.rho_sigma;
    return h;
}

// The atoms and peaks merged: x, y, z and site occupancy of each peak.
LTCX_Atom_Lists::Atom_List_Type Atoms_And_Peaks(const Fourier_Job_Type& job) {
    // Four values a peak in one flat list, so peak i starts at 4*i. The merge is given job.npeaks
    // as the count, so pks must hold that many.
    std::vector<float> peaks;
    peaks.reserve(job.pks.size() * 4);
    for (const auto& p : job.pks) peaks.insert(peaks.end(), {p[0], p[1], p[2], p[3]});
    LTCX_Atom_Lists::Atom_List_Type merged;
    LTCX_Atom_Lists::Merge_Equivalent_Atoms(job.cell, job.atoms, job.npeaks, peaks, job.spg, merged);
    return merged;
}

void Write_Binary_Map(Fourier_Job_Type& job) {
    // A directive may name the map anywhere (FILE BIN /elsewhere/x): a file
    // outside the directive file's folder is said, and one it replaces kept.
    const LTCX_Files::Outside_Write outside = LTCX_Files::Before_Writing_Outside(job.input_name, job.binary_name);
    if (!outside.note.empty()) Step_Warning(job, outside.note), *LTCX_Messages_Console::Console().out << outside.note << '\n';
    if (!outside.kept) return Output_Error(job, "Keeping the file the Binary File replaces: " + outside.error);
    LTCX_Files::Output_File file(LTCX_Files::To_Path(job.binary_name));
    const bool opened = bool(file);
    if (opened) {
        // Turns stream exceptions off, so a failed write shows as a state that the test below can
        // read.
        file.Stream().exceptions(std::ios::goodbit);
        const LTCX_Atom_Lists::Atom_List_Type merged = job.npeaks > 0 ? Atoms_And_Peaks(job) : LTCX_Atom_Lists::Atom_List_Type{};
        const bool streamed = Write_Binary_Map_Stream(file.Stream(), Binary_Map_Header_Of(job), job.rho, &merged);
        // A write the disk refused: the commit, which never puts a failed
        // file in place, finds the system's reason (a full disk).
        if ((streamed || !file.Stream().good()) && file.Commit()) return;
    }
    Output_Error(job, std::string(opened ? "Writing" : "Opening") + " the Binary File: " + file.Path_And_Reason());
}

}  // namespace Fourier
