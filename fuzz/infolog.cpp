// GL::GetShaderInfoLog against a fake driver that reports arbitrary log lengths
// and written counts and writes arbitrary bytes (never more than the buffer
// size it is given). The result must be the decoded prefix of what the driver
// wrote, ending before its first zero byte, and never longer than that.
//
// Input layout: 4 bytes log length, 4 bytes written count, 1 byte flags
// (bit 0: leave the length unset), then the bytes the driver writes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "kivo/GL.hpp"

namespace {

struct Driver {
    std::int32_t length = 0;
    std::int32_t written = 0;
    bool leaveLengthUnset = false;
    std::string_view bytes;
    std::size_t copied = 0; // bytes the fake wrote into the buffer
    bool logCalled = false;
} gDriver;

void FakeShaderiv(std::uint32_t, std::uint32_t pname, std::int32_t* params) {
    if (pname == kivo::GL::INFO_LOG_LENGTH && !gDriver.leaveLengthUnset) {
        *params = gDriver.length;
    }
}

void FakeInfoLog(std::uint32_t, std::int32_t bufSize, std::int32_t* length, char* log) {
    gDriver.logCalled = true;
    if (bufSize < 0) {
        std::abort(); // the library must never pass a negative size
    }
    gDriver.copied = std::min(gDriver.bytes.size(), static_cast<std::size_t>(bufSize));
    std::memcpy(log, gDriver.bytes.data(), gDriver.copied);
    *length = gDriver.written;
}

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 9) {
        return 0;
    }
    gDriver = {};
    std::memcpy(&gDriver.length, data, 4);
    std::memcpy(&gDriver.written, data + 4, 4);
    gDriver.leaveLengthUnset = (data[8] & 1) != 0;
    gDriver.bytes = std::string_view(reinterpret_cast<const char*>(data + 9), size - 9);
    kivo::GL::glGetShaderiv = &FakeShaderiv;
    kivo::GL::glGetShaderInfoLog = &FakeInfoLog;

    const std::string log = kivo::GL::GetShaderInfoLog(1);

    if (gDriver.leaveLengthUnset || gDriver.length <= 0) {
        Check(!gDriver.logCalled && log.empty());
        return 0;
    }
    Check(gDriver.logCalled);
    // A prefix of what was written, cut at the written count and the first zero.
    const std::size_t limit =
        std::min<std::size_t>(gDriver.copied, gDriver.written < 0 ? 0 : gDriver.written);
    Check(log.size() <= limit);
    for (std::size_t i = 0; i < log.size(); ++i) {
        const auto wrote = static_cast<unsigned char>(gDriver.bytes[i]);
        Check(wrote != 0);
        Check(log[i] == (wrote < 0x80 ? static_cast<char>(wrote) : '?'));
    }
    if (log.size() < limit) {
        Check(gDriver.bytes[log.size()] == '\0');
    }
    return 0;
}
