/*
 * Turns what a SANE helper reports into what the TWAIN side shows: a device list read from a reply
 * message, each device given a short unique product name, scan mode names sorted into pixel kinds,
 * and SANE statuses made into text and TWAIN condition codes. It also keeps the default source's
 * device name as the first line of a file under the user's configuration folder. ReadDeviceList
 * names its devices through MakeProductNames, which cuts texts with CutText. The three file
 * functions share DefaultSourceFile for the path.
 */
#include "SaneSources.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unordered_map>
#include <unordered_set>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vantorel {

namespace {

// Each byte goes through unsigned char, so bytes above 127 never reach tolower as negative values;
// multi-byte UTF-8 characters pass through unchanged.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool Has(const std::string &text, const char *part) { return text.find(part) != std::string::npos; }

} // namespace

std::string CutText(const std::string &text, std::size_t max)
{
    // Past this test text[max] exists, and it is the first byte that would be dropped.
    if (text.size() <= max)
        return text;
    std::size_t end = max;
    // Step back over continuation bytes to the start of the character that would be split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    // For "hé" (an h, then é as two bytes) cut to 2, text[2] is a continuation byte, so end steps
    // back to 1 and the result is "h" rather than half a character.
    return text.substr(0, end);
}

void MakeProductNames(std::vector<TSaneDevice> &devices)
{
    // Linear in the devices: a name " (n)" is its stem (the base cut to leave room for the
    // suffix) and n, and each stem of a digit count remembers the first number not yet known to
    // be taken.
    std::unordered_set<std::string> taken;
    // Keyed by digit count and stem, as in "1:Scanner", because one-digit and two-digit numbers
    // cut the base to different stems and need separate counters.
    std::unordered_map<std::string, int> next;
    for (TSaneDevice &device : devices) {
        const std::string base = CutText(device.Model.empty() ? device.Name : device.Model, MaxIdentityText);
        std::string name = base;
        // Three devices of model "Scanner" get "Scanner", "Scanner (2)" and "Scanner (3)"; the
        // third starts from the counter's 3 and does not test 2 again. The loop also steps past a
        // name an earlier device holds literally, such as a model called "Scanner (2)".
        for (int n = 2; taken.count(name);) {
            const std::size_t digits = std::to_string(n).size();
            // One digit leaves 28 bytes for the stem: " (", the digit and ")" take 4, so the name
            // stays within 32.
            const std::string stem = CutText(base, MaxIdentityText - digits - 3);
            int &first = next[std::to_string(digits) + ':' + stem];
            n = std::max(n, first);
            // After "Scanner (9)" the counter holds 10, so the next duplicate gets n = 10. Its two
            // digits fail this test, and the next pass uses "2:Scanner" with a 27-byte stem,
            // giving "Scanner (10)".
            if (std::to_string(n).size() != digits)
                continue; // every number of these digits is taken: on to the next stem
            name = stem + " (" + std::to_string(n) + ")";
            first = ++n;
        }
        device.ProductName = name;
        taken.insert(name);
    }
}

std::vector<TSaneDevice> ReadDeviceList(TSaneMessage &reply, std::int32_t &told)
{
    std::vector<TSaneDevice> devices;
    told = 0;
    if (!reply.Get(told))
        return devices;
    // A negative count reads nothing. A count above MaxSaneDevices stops the loop at that many
    // devices, while told keeps the larger claim.
    for (std::int32_t i = 0; i < told && devices.size() < MaxSaneDevices; ++i) {
        TSaneDevice device;
        // A device missing any of its four strings ends the list: it is dropped, and so is
        // everything after it, while earlier devices stay.
        if (!reply.Get(device.Name) || !reply.Get(device.Vendor) || !reply.Get(device.Model) || !reply.Get(device.Type))
            break;
        devices.push_back(std::move(device));
    }
    MakeProductNames(devices);
    return devices;
}

TModeKind ModeKindOf(const std::string &mode)
{
    const std::string m = Lower(mode);
    // Colour is tested first, so "Color Lineart" and "Color Halftone" give None, not BlackWhite.
    if (Has(m, "color") || Has(m, "colour"))
        return Has(m, "lineart") || Has(m, "halftone") ? TModeKind::None : TModeKind::Color;
    if (Has(m, "gray") || Has(m, "grey"))
        return TModeKind::Gray;
    if (Has(m, "lineart") || Has(m, "binary") || Has(m, "halftone") || Has(m, "black") || Has(m, "mono"))
        return TModeKind::BlackWhite;
    return TModeKind::None;
}

std::string SaneStatusText(SANE_Status status)
{
    static const char *const texts[] = {"Success",
                                        "Operation not supported",
                                        "Operation was canceled",
                                        "Device busy",
                                        "Invalid argument",
                                        "End of file reached",
                                        "Document feeder jammed",
                                        "Document feeder out of documents",
                                        "Scanner cover is open",
                                        "Error during device I/O",
                                        "Out of memory",
                                        "Access to resource has been denied"};
    const auto index = static_cast<std::size_t>(status);
    // The table follows the order of SANE's status values; a status past its end, such as 12,
    // gives "Unknown SANE status code 12".
    return index < std::size(texts) ? texts[index] : "Unknown SANE status code " + std::to_string(index);
}

TW_UINT16 ConditionOfSaneStatus(SANE_Status status)
{
    switch (status) {
    case SANE_STATUS_GOOD:
        return TWCC_SUCCESS;
    case SANE_STATUS_NO_MEM:
        return TWCC_LOWMEMORY;
    case SANE_STATUS_DEVICE_BUSY:
        return TWCC_MAXCONNECTIONS;
    default:
        return TWCC_BUMMER;
    }
}

std::string DefaultSourceFile()
{
    std::string base;
    const char *config = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute XDG_CONFIG_HOME counts; a relative or empty value falls back to HOME.
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char *home = std::getenv("HOME");
        if (!home || home[0] != '/')
            return {};
        base = std::string(home) + "/.config";
    }
    return base + "/vantorel/twainsource";
}

std::string ReadDefaultSource()
{
    const std::string file = DefaultSourceFile();
    if (file.empty())
        return {};
    // A missing file leaves getline failing and name empty; only the first line is read, without
    // its newline.
    std::ifstream in(file);
    std::string name;
    std::getline(in, name);
    return name;
}

std::string WriteDefaultSource(const std::string &deviceName)
{
    const std::string file = DefaultSourceFile();
    if (file.empty())
        return "no folder for the choice";
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    std::error_code ec;
    // A failure here is not returned directly; the open below then fails, and its reason is
    // returned.
    std::filesystem::create_directories(folder, ec);
    // Written whole, flushed and moved into place, its folder flushed: a power cut leaves the
    // old choice or the new one, never an empty file.
    const std::string temporary = file + ".new" + std::to_string(::getpid());
    const std::string text = deviceName + '\n';
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool written = fd >= 0;
    for (std::size_t done = 0; written && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // An interrupted write is retried; a write of zero bytes or any other error ends the loop
        // as a failure.
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += written ? static_cast<std::size_t>(n) : 0;
    }
    written = written && ::fsync(fd) == 0;
    if (fd >= 0)
        written = ::close(fd) == 0 && written;
    if (!written || std::rename(temporary.c_str(), file.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        // The reason is captured first, because remove may change errno.
        std::remove(temporary.c_str());
        return reason;
    }
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

} // namespace vantorel
