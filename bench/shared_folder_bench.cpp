// The roads of a run in a shared folder, each beside its peer in the same
// process: keeping a control file as .old (the user's own copied, another
// user's by a second name, against the byte copy through a link it replaced
// and std::filesystem::copy_file), taking and releasing the
// job lock (against a bare open, flock, unlink), the memory a run may take
// (against sysinfo), and ASCII case of file text (against the C library's
// toupper).
#include <benchmark/benchmark.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include "math/ascii.hpp"
#include "math/files.hpp"
#include "math/tests/process_scratch.hpp"
#include "math/threads.hpp"

namespace {

namespace fs = std::filesystem;

// A control file of `bytes` bytes in the scratch folder.
fs::path Control_File(std::int64_t bytes) {
    const fs::path p = LTCX_Testing::Scratch_Path("job_" + std::to_string(bytes) + ".kvc");
    if (!fs::exists(p)) {
        std::ofstream out(p, std::ios::binary);
        const std::string line(79, 'x');
        for (std::int64_t n = 0; n < bytes; n += 80) out << line << '\n';
    }
    return p;
}

void BM_Keep_Previous(benchmark::State& state) {
    const fs::path p = Control_File(state.range(0));
    std::string error;
    for (auto _ : state)
        if (!LTCX_Files::Keep_Previous(p, error)) state.SkipWithError(error.c_str());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Keep_Previous)->Arg(64 << 10)->Arg(64 << 20);

// Another user's file (where the benchmark may make one: as root) kept by a
// second name, whatever its size.
void BM_Keep_Previous_Of_Another_User(benchmark::State& state) {
    if (::geteuid() != 0) {
        state.SkipWithError("needs another user's file (run as root)");
        return;
    }
    const fs::path p = LTCX_Testing::Scratch_Path("other_" + std::to_string(state.range(0)) + ".kvc");
    fs::copy_file(Control_File(state.range(0)), p, fs::copy_options::overwrite_existing);
    if (::chown(p.c_str(), 61002, 61002) != 0) state.SkipWithError("chown");
    std::string error;
    for (auto _ : state)
        if (!LTCX_Files::Keep_Previous(p, error)) state.SkipWithError(error.c_str());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Keep_Previous_Of_Another_User)->Arg(64 << 10)->Arg(64 << 20);

// The road it replaced: the file copied whole through an Output_File.
void BM_Copy_Safely_Peer(benchmark::State& state) {
    const fs::path p = Control_File(state.range(0));
    std::string error;
    for (auto _ : state)
        if (!LTCX_Files::Copy_Safely(p, LTCX_Files::Backup_Name(p), error)) state.SkipWithError(error.c_str());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Copy_Safely_Peer)->Arg(64 << 10)->Arg(64 << 20);

void BM_Std_Copy_File_Peer(benchmark::State& state) {
    const fs::path p = Control_File(state.range(0));
    for (auto _ : state) fs::copy_file(p, LTCX_Files::Backup_Name(p), fs::copy_options::overwrite_existing);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Std_Copy_File_Peer)->Arg(64 << 10)->Arg(64 << 20);

void BM_Job_Lock(benchmark::State& state) {
    const fs::path p = Control_File(1024);
    for (auto _ : state) {
        LTCX_Files::Job_Lock lock(p);
        if (!lock.Held()) state.SkipWithError(lock.Error().c_str());
    }
}
BENCHMARK(BM_Job_Lock);

void BM_Bare_Flock_Peer(benchmark::State& state) {
    const fs::path p = LTCX_Testing::Scratch_Path("bare.lock");
    for (auto _ : state) {
        const int fd = ::open(p.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
        ::flock(fd, LOCK_EX | LOCK_NB);
        ::unlink(p.c_str());
        ::close(fd);
    }
}
BENCHMARK(BM_Bare_Flock_Peer);

void BM_Usable_Memory(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(LTCX_Threads::Usable_Memory());
}
BENCHMARK(BM_Usable_Memory);

void BM_Sysinfo_Peer(benchmark::State& state) {
    for (auto _ : state) {
        struct sysinfo info {};
        ::sysinfo(&info);
        benchmark::DoNotOptimize(info.freeram);
    }
}
BENCHMARK(BM_Sysinfo_Peer);

std::string Keyword_Text() {
    std::string t;
    while (t.size() < (1 << 20)) t += "Title  Rutile TiO2 Reflist Size_LG 99999 Jobtype Neutrons spgr P 42/m n m\n";
    return t;
}

void BM_Ascii_Upper(benchmark::State& state) {
    const std::string text = Keyword_Text();
    for (auto _ : state) {
        std::string t = text;
        LTCX_Ascii::To_Upper(t);
        benchmark::DoNotOptimize(t.data());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
}
BENCHMARK(BM_Ascii_Upper);

void BM_C_Toupper_Peer(benchmark::State& state) {
    const std::string text = Keyword_Text();
    for (auto _ : state) {
        std::string t = text;
        for (char& c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
        benchmark::DoNotOptimize(t.data());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
}
BENCHMARK(BM_C_Toupper_Peer);

}  // namespace
