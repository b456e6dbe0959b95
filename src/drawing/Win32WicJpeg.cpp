// The JPEG library calls on Windows: the system's own codec, the Windows
// Imaging Component. The decoder reads the file's bytes where they are (a
// stream over memory) and its frame is copied straight into the caller's
// rows; the encoder writes into a stream in memory that is then written to
// the file. Grey is expanded to blue, green, red here and CMYK samples are
// given back as the file stores them, so that the conversions that follow
// are the same as on Linux.
#include <wincodec.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>
#include <vector>

#include "drawing/JpegCodec.hpp"
#include "drawing/JpegMarkers.hpp"
#include "drawing/Win32Com.hpp"

namespace kivo::detail {
namespace {

// "what failed (HRESULT 0x88982F50)".
std::string Failure(const char* what, HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    return std::string(what) + " (HRESULT " + code + ")";
}

// The imaging factory, or the reason there is none. `apartment` must be usable.
std::string MakeFactory(ComRef<IWICImagingFactory>& factory, const ComApartment& apartment,
                        const char* codec) {
    if (!apartment.Usable()) {
        return Failure((std::string("COM could not be initialised for the ") + codec).c_str(),
                       apartment.Result());
    }
    const HRESULT hr =
        CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                         IID_IWICImagingFactory, reinterpret_cast<void**>(factory.Out()));
    if (FAILED(hr)) {
        return Failure(
            (std::string("the Windows Imaging Component is not available for the ") + codec)
                .c_str(),
            hr);
    }
    return {};
}

// Grey samples at the start of each of `height` rows (`pitch` apart) spread
// in place to blue, green, red: from the row's end backwards, so that no
// sample is overwritten before it is read.
void ExpandGrey(std::uint8_t* rows, std::size_t pitch, std::uint32_t width,
                std::uint32_t height) noexcept {
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = rows + pitch * y;
        for (std::uint32_t x = width; x-- > 0;) {
            const std::uint8_t g = row[x];
            std::uint8_t* const bgr = row + std::size_t{3} * x;
            bgr[0] = g;
            bgr[1] = g;
            bgr[2] = g;
        }
    }
}

// Rows handed to the encoder per call when they are converted first.
constexpr std::uint32_t kStripRows = 16;

// JPEG's luma of blue, green, red (the fixed-point weights libjpeg uses).
constexpr std::uint8_t Luma(const std::uint8_t* bgr) noexcept {
    return static_cast<std::uint8_t>(
        (7471u * bgr[0] + 38470u * bgr[1] + 19595u * bgr[2] + 32768u) >> 16);
}

// The encoder option for `s` (WICJpegYCrCbSubsamplingOption).
BYTE SubsamplingOption(JpegSubsampling s) noexcept {
    switch (s) {
    case JpegSubsampling::Yuv444:
        return WICJpegYCrCbSubsampling444;
    case JpegSubsampling::Yuv422:
        return WICJpegYCrCbSubsampling422;
    case JpegSubsampling::Yuv420:
    case JpegSubsampling::Gray:
        break;
    }
    return WICJpegYCrCbSubsampling420;
}

std::string WriteOption(IPropertyBag2* bag, const wchar_t* name, VARIANT& value) {
    PROPBAG2 option{};
    option.pstrName = const_cast<LPOLESTR>(name);
    const HRESULT hr = bag->Write(1, &option, &value);
    return FAILED(hr) ? Failure("the JPEG encoder refused an option", hr) : std::string();
}

// Encodes the rows into `stream` (a whole JPEG file when it succeeds).
std::string Encode(IWICImagingFactory* factory, IStream* stream, const std::uint8_t* pixels,
                   std::size_t pitch, std::uint32_t width, std::uint32_t height,
                   std::size_t bytesPerPixel, const JpegOptions& options) {
    ComRef<IWICBitmapEncoder> encoder;
    HRESULT hr = factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, encoder.Out());
    if (FAILED(hr)) {
        return Failure("the Windows Imaging Component has no JPEG encoder", hr);
    }
    hr = encoder->Initialize(stream, WICBitmapEncoderNoCache);
    if (FAILED(hr)) {
        return Failure("the JPEG encoder could not start", hr);
    }
    ComRef<IWICBitmapFrameEncode> frame;
    ComRef<IPropertyBag2> bag;
    hr = encoder->CreateNewFrame(frame.Out(), bag.Out());
    if (FAILED(hr)) {
        return Failure("the JPEG encoder could not start a frame", hr);
    }
    const bool grey = options.subsampling == JpegSubsampling::Gray;
    VARIANT value{};
    value.vt = VT_R4;
    value.fltVal = static_cast<float>(options.quality) / 100.0f;
    if (std::string problem = WriteOption(bag.get(), L"ImageQuality", value); !problem.empty()) {
        return problem;
    }
    if (!grey) {
        value = VARIANT{};
        value.vt = VT_UI1;
        value.bVal = SubsamplingOption(options.subsampling);
        if (std::string problem = WriteOption(bag.get(), L"JpegYCrCbSubsampling", value);
            !problem.empty()) {
            return problem;
        }
    }
    hr = frame->Initialize(bag.get());
    if (SUCCEEDED(hr)) {
        hr = frame->SetSize(width, height);
    }
    const WICPixelFormatGUID wanted =
        grey ? GUID_WICPixelFormat8bppGray : GUID_WICPixelFormat24bppBGR;
    WICPixelFormatGUID format = wanted;
    if (SUCCEEDED(hr)) {
        hr = frame->SetPixelFormat(&format);
    }
    if (FAILED(hr)) {
        return Failure("the JPEG encoder refused the frame", hr);
    }
    if (format != wanted) {
        return "the JPEG encoder does not take 8-bit " +
               std::string(grey ? "grey" : "blue, green, red") + " pixels";
    }
    // Rows as they are when they are 24-bit; otherwise strips converted first.
    const std::size_t outBpp = grey ? 1 : 3;
    const bool direct = !grey && bytesPerPixel == 3;
    std::vector<std::uint8_t> strip(direct ? 0 : outBpp * width * kStripRows);
    for (std::uint32_t y = 0; y < height && SUCCEEDED(hr);) {
        const std::uint32_t rows = std::min(kStripRows, height - y);
        const std::uint8_t* src = pixels + pitch * y;
        BYTE* data = const_cast<BYTE*>(src);
        std::size_t stride = pitch;
        if (!direct) {
            stride = outBpp * width;
            for (std::uint32_t r = 0; r < rows; ++r) {
                const std::uint8_t* s = src + pitch * r;
                std::uint8_t* d = strip.data() + stride * r;
                for (std::uint32_t x = 0; x < width; ++x, s += bytesPerPixel, d += outBpp) {
                    if (grey) {
                        d[0] = Luma(s);
                    } else {
                        d[0] = s[0];
                        d[1] = s[1];
                        d[2] = s[2];
                    }
                }
            }
            data = strip.data();
        }
        hr = frame->WritePixels(rows, static_cast<UINT>(stride),
                                static_cast<UINT>(stride * (rows - 1) + outBpp * width), data);
        y += rows;
    }
    if (FAILED(hr)) {
        return Failure("the JPEG encoder stopped while compressing the rows", hr);
    }
    hr = frame->Commit();
    if (SUCCEEDED(hr)) {
        hr = encoder->Commit();
    }
    return FAILED(hr) ? Failure("the JPEG encoder could not finish the file", hr) : std::string();
}

} // namespace

std::string DecompressJpeg(std::span<const std::uint8_t> bytes, std::uint8_t* out,
                           std::size_t pitch, std::uint32_t width, std::uint32_t height,
                           JpegSamples samples) {
    const std::size_t rowBytes = std::size_t{samples == JpegSamples::Cmyk ? 4u : 3u} * width;
    const std::uint64_t outBytes = std::uint64_t{pitch} * (height - 1) + rowBytes;
    if (bytes.size() > std::numeric_limits<DWORD>::max() ||
        outBytes > std::numeric_limits<UINT>::max()) {
        return "the JPEG data or its pixels are too large for the Windows Imaging Component";
    }
    JpegInfo info;
    if (std::string problem = ReadJpegInfo(bytes, info); !problem.empty()) {
        return problem;
    }
    const ComApartment apartment;
    ComRef<IWICImagingFactory> factory;
    if (std::string problem = MakeFactory(factory, apartment, "JPEG decoder"); !problem.empty()) {
        return problem;
    }
    ComRef<IWICStream> stream;
    HRESULT hr = factory->CreateStream(stream.Out());
    if (SUCCEEDED(hr)) {
        // The stream only reads: the decoder never writes into the caller's bytes.
        hr = stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()),
                                          static_cast<DWORD>(bytes.size()));
    }
    if (FAILED(hr)) {
        return Failure("the JPEG data could not be opened as a stream", hr);
    }
    // The format is known from the content already: the JPEG decoder itself,
    // never one the system would pick by probing.
    ComRef<IWICBitmapDecoder> decoder;
    hr = factory->CreateDecoder(GUID_ContainerFormatJpeg, nullptr, decoder.Out());
    if (FAILED(hr)) {
        return Failure("the Windows Imaging Component has no JPEG decoder", hr);
    }
    hr = decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand);
    ComRef<IWICBitmapFrameDecode> frame;
    if (SUCCEEDED(hr)) {
        hr = decoder->GetFrame(0, frame.Out());
    }
    if (FAILED(hr)) {
        return Failure("the JPEG decoder stopped: the image data is not valid", hr);
    }
    UINT frameWidth = 0;
    UINT frameHeight = 0;
    WICPixelFormatGUID format{};
    hr = frame->GetSize(&frameWidth, &frameHeight);
    if (SUCCEEDED(hr)) {
        hr = frame->GetPixelFormat(&format);
    }
    if (FAILED(hr)) {
        return Failure("the JPEG decoder stopped: the image data is not valid", hr);
    }
    if (frameWidth != width || frameHeight != height) {
        return "the JPEG decoder reports " + std::to_string(frameWidth) + "x" +
               std::to_string(frameHeight) + " pixels where the frame header says " +
               std::to_string(width) + "x" + std::to_string(height);
    }
    const auto outSize = static_cast<UINT>(outBytes);
    const auto stride = static_cast<UINT>(pitch);
    if (samples == JpegSamples::Cmyk) {
        // The codec gives ink amounts (Adobe's inverted samples already turned
        // back); the caller reads them as stored.
        if (format != GUID_WICPixelFormat32bppCMYK) {
            return "the JPEG decoder does not give this file's CMYK samples";
        }
        hr = frame->CopyPixels(nullptr, stride, outSize, out);
        if (SUCCEEDED(hr) && info.adobe) {
            for (std::uint32_t y = 0; y < height; ++y) {
                std::uint8_t* row = out + pitch * y;
                for (std::size_t i = 0; i < rowBytes; ++i) {
                    row[i] = static_cast<std::uint8_t>(row[i] ^ 0xFF);
                }
            }
        }
    } else if (format == GUID_WICPixelFormat24bppBGR) {
        hr = frame->CopyPixels(nullptr, stride, outSize, out);
    } else if (format == GUID_WICPixelFormat8bppGray) {
        hr = frame->CopyPixels(nullptr, stride, static_cast<UINT>(pitch * (height - 1) + width),
                               out);
        if (SUCCEEDED(hr)) {
            ExpandGrey(out, pitch, width, height);
        }
    } else {
        // Any other layout the codec chooses is converted by the codec.
        ComRef<IWICFormatConverter> converter;
        hr = factory->CreateFormatConverter(converter.Out());
        if (SUCCEEDED(hr)) {
            hr = converter->Initialize(frame.get(), GUID_WICPixelFormat24bppBGR,
                                       WICBitmapDitherTypeNone, nullptr, 0.0,
                                       WICBitmapPaletteTypeCustom);
        }
        if (SUCCEEDED(hr)) {
            hr = converter->CopyPixels(nullptr, stride, outSize, out);
        }
    }
    return FAILED(hr) ? Failure("the JPEG decoder stopped while reading the pixels", hr)
                      : std::string();
}

std::string CompressJpeg(const std::uint8_t* pixels, std::size_t pitch, std::uint32_t width,
                         std::uint32_t height, std::size_t bytesPerPixel,
                         const JpegOptions& options, ReplacingFile& out) {
    if (pitch * height > std::numeric_limits<UINT>::max()) {
        return "the image is too large for the Windows Imaging Component";
    }
    const ComApartment apartment;
    ComRef<IWICImagingFactory> factory;
    if (std::string problem = MakeFactory(factory, apartment, "JPEG encoder"); !problem.empty()) {
        return problem;
    }
    ComRef<IStream> stream;
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.Out());
    if (FAILED(hr)) {
        throw std::bad_alloc();
    }
    if (std::string problem = Encode(factory.get(), stream.get(), pixels, pitch, width, height,
                                     bytesPerPixel, options);
        !problem.empty()) {
        return problem;
    }
    HGLOBAL memory = nullptr;
    STATSTG stat{};
    hr = GetHGlobalFromStream(stream.get(), &memory);
    if (SUCCEEDED(hr)) {
        hr = stream->Stat(&stat, STATFLAG_NONAME);
    }
    if (FAILED(hr)) {
        return Failure("the JPEG encoder's output could not be read", hr);
    }
    const void* jpeg = GlobalLock(memory);
    if (jpeg == nullptr && stat.cbSize.QuadPart != 0) {
        return "the JPEG encoder's output could not be read";
    }
    try {
        out.Write(jpeg, static_cast<std::size_t>(stat.cbSize.QuadPart));
    } catch (...) {
        GlobalUnlock(memory);
        throw;
    }
    GlobalUnlock(memory);
    return {};
}

} // namespace kivo::detail
