// Matrix operations of KIVO with arbitrary floats and array lengths: each call
// either returns or raises one of the described errors, never touches memory
// outside the arrays (ASan), and never reaches undefined behaviour (UBSan).
//
// Input: byte 0 picks the operation, bytes 1..2 the lengths of two arrays (0..31
// elements, 31 meaning a null array), the rest fills scalars and arrays.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "kivo/KIVO.hpp"

using kivo::KIVO;

namespace {

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    float Next() {
        float f = 0;
        if (size >= sizeof f) {
            std::memcpy(&f, data, sizeof f);
            data += sizeof f;
            size -= sizeof f;
        }
        return f;
    }
};

// An array of `length` floats (exactly, so ASan sees any access past it), or
// null for length 31.
struct Array {
    std::vector<float> storage;
    bool null = false;
    Array(unsigned length, Input& in) : storage(length), null(length == 31) {
        for (float& f : storage)
            f = in.Next();
    }
    std::span<float> span() { return null ? std::span<float>{} : std::span<float>(storage); }
};

void Run(unsigned op, Array& a, Array& b, Input& in) {
    const float x = in.Next(), y = in.Next(), z = in.Next();
    switch (op % 24) {
    case 0:
        KIVO::Identity(a.span());
        break;
    case 1:
        KIVO::Multiply(a.span(), b.span(), a.span());
        break;
    case 2:
        KIVO::Multiply(a.span(), b.span(), b.span());
        break;
    case 3:
        KIVO::Multiply(a.span(), a.span());
        break;
    case 4:
        KIVO::Translate(x, y, z, a.span());
        break;
    case 5:
        KIVO::Scale(x, y, z, a.span());
        break;
    case 6:
        KIVO::RotateX(x, a.span());
        break;
    case 7:
        KIVO::RotateY(x, a.span());
        break;
    case 8:
        KIVO::RotateZ(x, a.span());
        break;
    case 9:
        KIVO::LookAt(x, y, z, in.Next(), in.Next(), in.Next(), in.Next(), in.Next(), in.Next(),
                     a.span());
        break;
    case 10:
        KIVO::Ortho(x, y, z, in.Next(), in.Next(), in.Next(), a.span());
        break;
    case 11:
        KIVO::Perspective(x, y, z, in.Next(), a.span());
        break;
    case 12:
        KIVO::Perspective(x, y, z, in.Next());
        break;
    case 13:
        KIVO::CreateMatrix4x4(a.span());
        break;
    case 14:
        KIVO::Inverse(a.span(), b.span());
        break;
    case 15:
        KIVO::Inverse(a.span(), a.span());
        break;
    case 16:
        KIVO::Inverse(a.span());
        break;
    case 17:
        KIVO::Identity();
        break;
    case 18:
        KIVO::LookAt(x, y, z, x, y, z, 0, 1, 0);
        break;
    case 19:
        KIVO::Ortho(x, x, y, y, z, z);
        break;
    case 20:
        KIVO::RotateX(x);
        KIVO::RotateY(y);
        KIVO::RotateZ(z);
        break;
    case 21:
        KIVO::Scale(x, y, z);
        KIVO::Translate(x, y, z);
        break;
    case 22: {
        kivo::Matrix4x4 m{x, y, z, x, y, z, x, y, z, x, y, z, x, y, z, x}, r;
        kivo::Matrix4x4::Invert(m, r);
        break;
    }
    default:
        kivo::Matrix4x4::CreatePerspectiveFieldOfView(x, y, z, in.Next());
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    Input in{data + 3, size - 3};
    Array a(data[1] % 32, in), b(data[2] % 32, in);
    try {
        Run(data[0], a, b, in);
    } catch (const std::out_of_range&) {
        // a short array or a refused perspective argument
    } catch (const std::invalid_argument&) {
        // a null array
    }
    return 0;
}
