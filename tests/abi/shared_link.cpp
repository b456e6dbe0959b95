// Linked against libkivo.so with a call of every generated command
// (CallEveryCommand.cpp): the link fails when the shared library does not
// export one. Never run.
#include "kivo/Numerics.hpp"

// A rotation by a large angle reads the digits of 2/pi, which the program
// holds itself: the library does not export them.
kivo::Matrix4x4 LargeRotation(float radians) {
    return kivo::Matrix4x4::CreateRotationZ(radians * 1.0e6f);
}

int main() {
    return 0;
}
