// How failures of GL::Init with ContextOptions describe what was asked and what
// the driver offers, the same on every window system.
#pragma once

#include <string>

#include "kivo/GL.hpp"

namespace kivo::detail {

// "OpenGL 3.3 core context with debug output"; "OpenGL compatibility context"
// when no version is asked.
std::string DescribeContext(const ContextOptions& options);

// The highest version of each profile for which `canCreate` makes a context
// (tried from 4.6 down), as "OpenGL 4.5 core and OpenGL 4.5 compatibility", or
// "no OpenGL context".
template <typename CanCreate>
std::string OfferedVersions(CanCreate canCreate);

std::string VersionName(int version); // "OpenGL 4.5" for 45

template <typename CanCreate>
std::string OfferedVersions(CanCreate canCreate) {
    constexpr int kVersions[] = {46, 45, 44, 43, 42, 41, 40, 33, 32, 31,
                                 30, 21, 20, 15, 14, 13, 12, 11, 10};
    std::string text;
    for (const Profile profile : {Profile::Core, Profile::Compatibility}) {
        for (const int version : kVersions) {
            if (profile == Profile::Core && version < 32) {
                break;
            }
            ContextOptions probe;
            probe.major = version / 10;
            probe.minor = version % 10;
            probe.profile = profile;
            if (canCreate(probe)) {
                text += (text.empty() ? "" : " and ") + VersionName(version) +
                        (profile == Profile::Core ? " core" : " compatibility");
                break;
            }
        }
    }
    return text.empty() ? "no OpenGL context" : text;
}

} // namespace kivo::detail
