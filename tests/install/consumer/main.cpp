// Links against the installed library and touches each public header.
#include <kivo/Drawing.hpp>
#include <kivo/GL.hpp>
#include <kivo/KIVO.hpp>
#include <kivo/Numerics.hpp>
#include <kivo/Window.hpp>

#include <cstdio>

int main() {
    // Every entry point starts null, and MissingEntryPoint comes from the library.
    const kivo::MissingEntryPoint missing("GL::UseProgram", "glUseProgram");
    std::puts(missing.what());
    return kivo::GL::glUseProgram == nullptr && kivo::GL::TEXTURE_2D == 0x0DE1 ? 0 : 1;
}
