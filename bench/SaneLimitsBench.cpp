// What a helper's news costs the source manager, measured by hand, never a test:
//   sane_limits_bench names [DEVICES]   naming DEVICES devices (8000) of one model, and as many of
//                                       models that share their first 28 bytes, each twice
//   sane_limits_bench picture [MB]      the peak memory of turning a colour scan of MB megabytes
//                                       (1024) into its DIB, against the picture's size, and what
//                                       a 1-pixel frame with lines of 2^31-1 bytes takes
//   sane_limits_bench wide [MB]         the same for a colour scan of MB megabytes (1024) one row
//                                       high, sent in pieces of 64 KiB
//   sane_limits_bench devices           reading a device listing that fills the message limit
//                                       (about 987,000 devices of one-byte names)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "SaneChannel.h"
#include "SaneDib.h"
#include "SaneSources.h"
#include "TwainMemory.h"

using namespace vantorel;

namespace {

// The process's peak resident memory (VmHWM), or its current one (VmRSS), in bytes.
long long Memory(const char *field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::atoll(line.c_str() + std::strlen(field) + 1) * 1024;
    return 0;
}

double Seconds(void (*run)(std::vector<TSaneDevice> &), std::vector<TSaneDevice> &devices)
{
    const auto start = std::chrono::steady_clock::now();
    run(devices);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Names(int count)
{
    std::vector<TSaneDevice> same(count, TSaneDevice{"dev", "", "Scanner", "", ""}), shared;
    for (int i = 0; i < count; ++i)
        for (int twice = 0; twice < 2; ++twice)
            shared.push_back({"dev", "", std::string(28, 's') + std::to_string(100000 + i) + "......", "", ""});
    std::printf("naming %d devices of one model: %.3f s\n", count, Seconds(MakeProductNames, same));
    std::printf("naming %zu devices of %d models with one 28-byte stem: %.3f s\n", shared.size(), count,
                Seconds(MakeProductNames, shared));
}

// Turns a colour scan of width x lines, sent in pieces of 64 KiB, into its DIB and prints the peak
// memory that took.
void Scan(const char *what, SANE_Int width, SANE_Int lines)
{
    const long long before = Memory("VmRSS:");
    TSaneDibBuilder builder;
    builder.BeginFrame({SANE_FRAME_RGB, 1, 3 * width, width, lines, 8});
    std::vector<SANE_Byte> piece(64 * 1024, 0x5A);
    for (long long left = 3LL * width * lines; left > 0; left -= static_cast<long long>(piece.size()))
        builder.Add(piece.data(), std::min<std::size_t>(piece.size(), static_cast<std::size_t>(left)));
    SANE_Status status;
    TW_HANDLE dib = builder.Finish(300, status);
    const double size = static_cast<double>(GlobalSize(dib));
    std::printf("%s of %.0f MB: peak %.0f MB above the start, %.2f times the picture\n", what, size / 1048576,
                static_cast<double>(Memory("VmHWM:") - before) / 1048576,
                static_cast<double>(Memory("VmHWM:") - before) / size);
    GlobalFree(dib);
}

void Picture(long long megabytes)
{
    const SANE_Int width = 8192;
    Scan("picture", width, static_cast<SANE_Int>(megabytes * 1024 * 1024 / (3 * width)));
    TSaneDibBuilder wide;
    const SANE_Status status = wide.BeginFrame({SANE_FRAME_GRAY, 1, 0x7FFFFFFF, 1, 1, 8});
    std::printf("a 1-pixel frame with lines of 2^31-1 bytes: status %d, resident %.0f MB\n", status,
                static_cast<double>(Memory("VmRSS:")) / 1048576);
}

void Devices()
{
    // Each device: four texts of which only the name has a byte.
    const std::int32_t count = static_cast<std::int32_t>((MaxSaneMessage - 1 - 8) / 17);
    TSaneMessage reply(TSaneCall::Devices);
    reply.Put(std::int32_t{SANE_STATUS_GOOD}).Put(count);
    for (std::int32_t i = 0; i < count; ++i)
        reply.Put(std::string(1, 'a')).Put(std::string()).Put(std::string()).Put(std::string());
    std::int32_t status = 0, told = 0;
    reply.Get(status);
    const long long before = Memory("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    const std::vector<TSaneDevice> devices = ReadDeviceList(reply, told);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("a listing of %d devices (%zu bytes): %zu taken and named in %.3f s, peak %.0f MB above the start\n",
                told, reply.Size(), devices.size(), seconds, static_cast<double>(Memory("VmHWM:") - before) / 1048576);
}

} // namespace

int main(int argc, char **argv)
{
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "names")
        Names(argc > 2 ? std::atoi(argv[2]) : 8000);
    else if (what == "picture")
        Picture(argc > 2 ? std::atoll(argv[2]) : 1024);
    else if (what == "wide")
        Scan("one row", static_cast<SANE_Int>((argc > 2 ? std::atoll(argv[2]) : 1024) * 1024 * 1024 / 3), 1);
    else if (what == "devices")
        Devices();
    else
        std::fprintf(stderr, "usage: %s names [DEVICES] | picture [MB] | wide [MB] | devices\n", argv[0]);
    return 0;
}
