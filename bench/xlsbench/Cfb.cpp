// xlsbench cfb FILE: lists every stream of a compound file (path, size, CRC-32).
// xlsbench cfbspeed write FILE MB | read FILE: writes or reads one large stream, with timing.

#include "XlsBench.h"

#include "xls/cfb/CompoundFile.h"

#include <array>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace xls::cfb;

namespace {

// Continues a checksum over one more block. The value returned for one block goes in as crc for
// the next, starting from 0, and the result equals a single pass over the joined data, which lets
// listStorage read a stream piece by piece.
std::uint32_t crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t n)
{
    // Built once, on the first call. Entry i is byte i pushed through eight shift steps: 128
    // shifts down to 1 in seven steps, and the eighth gives 0xEDB88320.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // The closing inversion of the previous call is undone here, which is what makes chaining
    // blocks work.
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// UTF-8 of an element name; control characters and backslashes are escaped so that
// every stream stays on one line.
std::string printable(const std::u16string& name)
{
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        std::uint32_t c = name[i];
        // A surrogate pair becomes one code point, and ++i uses up its second half: D83D DE00
        // gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A half without its partner falls through to
        // the three-byte branch.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (name[++i] - 0xDC00);
        // The backslash is doubled so that an escape such as \x05 can't be confused with a name
        // that holds those four characters.
        if (c < 0x20 || c == 0x7F || c == '\\') {
            char buf[8];
            std::snprintf(buf, sizeof buf, c == '\\' ? "\\\\" : "\\x%02X", static_cast<unsigned>(c));
            out += buf;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Walks the tree depth first. The prefix is empty or ends in a slash. The first error ends the
// whole walk, with the lines already printed left standing.
int listStorage(Storage& storage, const std::string& prefix)
{
    std::vector<Element> elements;
    int r = storage.elements(elements);
    if (r != CfbOk)
        return r;
    std::vector<std::uint8_t> buffer(1 << 16);
    for (const Element& e : elements) {
        std::string path = prefix + printable(e.name);
        // A storage prints no line itself, so an empty one doesn't show in the listing.
        if (e.type == ElementType::Storage) {
            Storage sub;
            r = storage.openStorage(e.name, sub);
            if (r == CfbOk)
                r = listStorage(sub, path + "/");
        } else {
            Stream stream;
            r = storage.openStream(e.name, stream);
            std::uint32_t crc = 0;
            std::uint64_t total = 0;
            // got starts at 1 only to enter the loop; a successful read of 0 bytes marks the end.
            // An empty stream is thus listed with size 0 and checksum 00000000.
            for (std::size_t got = 1; r == CfbOk && got > 0;) {
                r = stream.read(buffer.data(), buffer.size(), &got);
                crc = crc32(crc, buffer.data(), got);
                total += got;
            }
            if (r == CfbOk)
                std::printf("%s\t%" PRIu64 "\t%08" PRIx32 "\n", path.c_str(), total, crc);
        }
        if (r != CfbOk)
            return r;
    }
    return CfbOk;
}

int runCfb(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: xlsbench cfb FILE\n");
        return 2;
    }
    Storage root;
    int r = openFile(argv[1], root);
    if (r == CfbOk)
        r = listStorage(root, "");
    if (r != CfbOk) {
        // Pushes out the streams listed so far before the error code goes to the unbuffered
        // standard error.
        std::fflush(stdout);
        std::fprintf(stderr, "%d\n", r);
        return 1;
    }
    return 0;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The high-water mark of the whole process, which doesn't fall when memory is freed. Linux reports
// it in kilobytes.
long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int fail(const char* what, int r)
{
    std::fprintf(stderr, "%s: %d (%s)\n", what, r, cfbResultText(r));
    return 1;
}

// The read mode opens the stream "Big" that the write mode creates, so a file for reading is
// normally made by a write run first.
int runSpeed(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "write" && argc == 4) || (mode == "read" && argc == 3))) {
        std::fprintf(stderr, "usage: xlsbench cfbspeed write FILE MB | read FILE\n");
        return 2;
    }
    constexpr std::size_t chunk = 1 << 20;
    if (mode == "write") {
        // The argument counts units of 2^20 bytes, while the printed rates divide by 1e6: an
        // argument of 100 is 104.8576 MB in the output.
        std::uint64_t bytes = std::strtoull(argv[3], nullptr, 10) << 20;
        std::vector<std::uint8_t> data(chunk);
        for (std::size_t i = 0; i < chunk; ++i)
            data[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
        auto start = std::chrono::steady_clock::now();
        Storage root;
        Stream stream;
        int r = createFile(argv[2], root);
        if (r == CfbOk)
            r = root.createStream(u"Big", stream);
        for (std::uint64_t done = 0; r == CfbOk && done < bytes; done += chunk)
            r = stream.write(data.data(),
                             static_cast<std::size_t>(std::min<std::uint64_t>(chunk, bytes - done)));
        // Releasing comes before the first time is taken, so its cost counts as writing and not as
        // commit.
        stream.release();
        double written = seconds(start);
        if (r == CfbOk)
            r = root.commit();
        if (r != CfbOk)
            return fail("write", r);
        double total = seconds(start);
        std::printf("write\t%.0f MB/s\t(%.0f MB/s with commit and fsync)\tpeak %ld KB\n",
                    bytes / 1e6 / written, bytes / 1e6 / total, peakKilobytes());
        return 0;
    }
    auto start = std::chrono::steady_clock::now();
    Storage root;
    Stream stream;
    int r = openFile(argv[2], root);
    if (r == CfbOk)
        r = root.openStream(u"Big", stream);
    if (r != CfbOk)
        return fail("read", r);
    double opening = seconds(start);
    // The caller's buffer is allocated and touched outside the clock.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(stream.size()), 1);
    // The clock restarts after the buffer is ready; the time spent opening is added back below.
    start = std::chrono::steady_clock::now();
    std::size_t got = 0;
    r = stream.read(data.data(), data.size(), &got);
    // The stream is read in a single call, so fewer bytes than its size is reported as truncation.
    if (r != CfbOk || got != data.size())
        return fail("read", r != CfbOk ? r : CfbTruncated);
    // Taken before the checksum is computed in the printf arguments, which keeps that work out of
    // the rate.
    double total = opening + seconds(start);
    std::printf("read\t%.0f MB/s\tpeak %ld KB\tcrc %08" PRIx32 "\n", got / 1e6 / total, peakKilobytes(),
                crc32(0, data.data(), got));
    return 0;
}

// Runs before main. registerCommand returns true, so the && goes on to the second registration.
const bool registered = registerCommand({"cfb", "FILE", runCfb}) &&
                        registerCommand({"cfbspeed", "write FILE MB | read FILE", runSpeed});

} // namespace
