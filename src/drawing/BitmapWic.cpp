// PNG input and output of Bitmap on Windows, through the system's own codec:
// the Windows Imaging Component (WIC). The input checks are the same as on
// Linux (the chunk walk and the size limits run before WIC sees the bytes), and
// a file decodes to the same layout: 32-bit blue, green, red, alpha when it has
// alpha (an alpha channel or a tRNS chunk), 24-bit blue, green, red otherwise.
#include <wincodec.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "drawing/BitmapSize.hpp"
#include "drawing/PixelConversion.hpp"
#include "drawing/PngStructure.hpp"
#include "kivo/Drawing.hpp"

namespace kivo {
namespace {

[[noreturn]] void Fail(const char* operation, const std::string& source, const std::string& what) {
    throw std::runtime_error(std::string(operation) + ": " + source + ": " + what);
}

std::string HresultText(const char* step, HRESULT result) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    return std::string("the Windows Imaging Component refused it (") + step + ", HRESULT " + code +
           ")";
}

// A COM interface pointer that is released when it goes.
template <typename Interface>
class Com {
public:
    Com() = default;
    ~Com() {
        if (p_ != nullptr) {
            p_->Release();
        }
    }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;

    Interface** Out() noexcept { return &p_; }
    Interface* operator->() const noexcept { return p_; }
    Interface* get() const noexcept { return p_; }

private:
    Interface* p_ = nullptr;
};

// COM on this thread for the scope (WIC's objects are COM objects). A thread
// whose COM runs in another apartment model already has COM: that is fine.
class ComScope {
public:
    ComScope() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(result_)) {
            CoUninitialize();
        }
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT result_;
};

// Runs one WIC step; a failure becomes the operation's error.
struct Steps {
    const char* operation;
    const std::string& source;

    void operator()(const char* step, HRESULT result) const {
        if (FAILED(result)) {
            Fail(operation, source, HresultText(step, result));
        }
    }
};

void MakeFactory(Com<IWICImagingFactory>& factory, const Steps& check) {
    check("CoCreateInstance",
          CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                           IID_IWICImagingFactory, reinterpret_cast<void**>(factory.Out())));
}

std::uint32_t BigEndian32(const std::uint8_t* at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) |
           (std::uint32_t{at[2]} << 8) | std::uint32_t{at[3]};
}

// What the IHDR chunk and the chunks before the image data say. `bytes` have
// passed the chunk walk, so every chunk is whole and IHDR comes first.
struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool alpha = false; // an alpha channel (colour types 4 and 6) or a tRNS chunk
};

Header ReadHeader(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t kIhdrData = 8 + 8; // signature, IHDR length and type
    constexpr std::size_t kColourType = kIhdrData + 9;
    Header header;
    if (bytes.size() <= kColourType) {
        return header;
    }
    header.width = BigEndian32(&bytes[kIhdrData]);
    header.height = BigEndian32(&bytes[kIhdrData + 4]);
    header.alpha = (bytes[kColourType] & 4) != 0;
    for (std::size_t at = 8; !header.alpha && at + 8 <= bytes.size();) {
        const std::uint32_t length = BigEndian32(&bytes[at]);
        const char* type = reinterpret_cast<const char*>(&bytes[at + 4]);
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) {
            break; // tRNS comes before the image data
        }
        header.alpha = std::memcmp(type, "tRNS", 4) == 0;
        at += std::size_t{12} + length;
    }
    return header;
}

Bitmap DecodeBytes(std::span<const std::uint8_t> bytes, const char* operation,
                   const std::string& source, const BitmapLimits& limits) {
    if (bytes.empty()) {
        Fail(operation, source, "no data");
    }
    if (const std::string problem = detail::PngStructureProblem(bytes); !problem.empty()) {
        Fail(operation, source, problem);
    }
    // The size is checked from the header, before WIC allocates anything.
    const Header header = ReadHeader(bytes);
    const PixelFormat format =
        header.alpha ? PixelFormat::Format32bppArgb : PixelFormat::Format24bppRgb;
    if (const std::string problem =
            detail::SizeLimitProblem(header.width, header.height, format, limits);
        !problem.empty()) {
        Fail(operation, source, problem);
    }
    const Steps check{operation, source};
    const ComScope com;
    Com<IWICImagingFactory> factory;
    MakeFactory(factory, check);
    Com<IWICStream> stream;
    check("CreateStream", factory->CreateStream(stream.Out()));
    check("InitializeFromMemory", stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()),
                                                               static_cast<DWORD>(bytes.size())));
    Com<IWICBitmapDecoder> decoder;
    check("CreateDecoder", factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, decoder.Out()));
    check("Initialize", decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand));
    Com<IWICBitmapFrameDecode> frame;
    check("GetFrame", decoder->GetFrame(0, frame.Out()));
    UINT width = 0;
    UINT height = 0;
    check("GetSize", frame->GetSize(&width, &height));
    if (width != header.width || height != header.height) {
        Fail(operation, source, "the decoder's size differs from the IHDR chunk's");
    }
    // Every source layout converts to 8-bit BGRA; alpha is then dropped where
    // the file has none.
    Com<IWICBitmapSource> converted;
    check("WICConvertBitmapSource",
          WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.get(), converted.Out()));
    const UINT stride = width * 4;
    std::vector<std::uint8_t> bgra(std::size_t{stride} * height);
    check("CopyPixels",
          converted->CopyPixels(nullptr, stride, static_cast<UINT>(bgra.size()), bgra.data()));
    Bitmap bitmap(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), format,
                  limits);
    const BitmapData data =
        bitmap.LockBits({0, 0, bitmap.Width(), bitmap.Height()}, ImageLockMode::WriteOnly, format);
    detail::ConvertPixels(bgra.data(), stride, PixelFormat::Format32bppArgb,
                          static_cast<std::uint8_t*>(data.Scan0), data.Stride, format,
                          bitmap.Width(), bitmap.Height());
    bitmap.UnlockBits(data);
    return bitmap;
}

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path, const char* operation) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Fail(operation, path.string(), "cannot open the file");
    }
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    if (in.bad()) {
        Fail(operation, path.string(), "cannot read the file");
    }
    return bytes;
}

} // namespace

Bitmap Bitmap::FromFile(const std::filesystem::path& path, const BitmapLimits& limits) {
    static constexpr const char* operation = "Bitmap::FromFile()";
    return DecodeBytes(ReadWholeFile(path, operation), operation, path.string(), limits);
}

Bitmap Bitmap::FromMemory(std::span<const std::uint8_t> bytes, const BitmapLimits& limits) {
    return DecodeBytes(bytes, "Bitmap::FromMemory()", "PNG data in memory", limits);
}

void Bitmap::Save(const std::filesystem::path& path) const {
    if (!pixels_) {
        throw std::logic_error("Bitmap::Save(): the bitmap holds no pixels (it was moved from)");
    }
    // Written as 8-bit BGR or non-premultiplied BGRA, as on Linux; other
    // formats are converted to the nearest of the two first.
    const bool alpha = format_ == kivo::PixelFormat::Format32bppArgb ||
                       format_ == kivo::PixelFormat::Format32bppPArgb;
    const kivo::PixelFormat written =
        alpha ? kivo::PixelFormat::Format32bppArgb : kivo::PixelFormat::Format24bppRgb;
    const std::uint8_t* rows = pixels_.get();
    std::int32_t stride = stride_;
    std::unique_ptr<std::uint8_t[]> converted;
    if (written != format_) {
        stride = static_cast<std::int32_t>(detail::StrideFor(width_, written));
        converted = std::make_unique_for_overwrite<std::uint8_t[]>(
            static_cast<std::size_t>(stride) * static_cast<std::size_t>(height_));
        detail::ConvertPixels(pixels_.get(), stride_, format_, converted.get(), stride, written,
                              width_, height_);
        rows = converted.get();
    }

    const std::string source = path.string();
    const Steps check{"Bitmap::Save()", source};
    const ComScope com;
    Com<IWICImagingFactory> factory;
    MakeFactory(factory, check);
    Com<IWICStream> stream;
    check("CreateStream", factory->CreateStream(stream.Out()));
    check("InitializeFromFilename", stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE));
    Com<IWICBitmapEncoder> encoder;
    check("CreateEncoder", factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Out()));
    check("Initialize", encoder->Initialize(stream.get(), WICBitmapEncoderNoCache));
    Com<IWICBitmapFrameEncode> frame;
    check("CreateNewFrame", encoder->CreateNewFrame(frame.Out(), nullptr));
    check("Initialize", frame->Initialize(nullptr));
    check("SetSize", frame->SetSize(static_cast<UINT>(width_), static_cast<UINT>(height_)));
    WICPixelFormatGUID pixelFormat =
        alpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
    check("SetPixelFormat", frame->SetPixelFormat(&pixelFormat));
    if (pixelFormat != (alpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR)) {
        Fail("Bitmap::Save()", source, "the PNG encoder does not take the bitmap's layout");
    }
    check("WritePixels", frame->WritePixels(static_cast<UINT>(height_), static_cast<UINT>(stride),
                                            static_cast<UINT>(stride) * static_cast<UINT>(height_),
                                            const_cast<BYTE*>(rows)));
    check("Commit", frame->Commit());
    check("Commit", encoder->Commit());
}

} // namespace kivo
