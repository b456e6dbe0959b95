// kivo::KIVO: what a shader renderer needs beside the OpenGL calls.
#pragma once

namespace kivo {

class KIVO {
public:
    KIVO() = default;
};

} // namespace kivo
