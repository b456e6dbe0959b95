// Reading what the context current on this thread offers, through a window
// system's function lookup.
#pragma once

#include "context/EntryPoints.hpp"
#include "context/WindowSystem.hpp"

namespace kivo::detail {

// A lookup of OpenGL functions by name (null when there is none); it must also
// find glGetString, glGetIntegerv and glGetStringi.
using FunctionLookup = ProcAddress (*)(const char* name);

// The version and extension names of the context current on this thread; an
// empty result (version 0, no extensions) when glGetString cannot be found.
ContextFeatures ReadCurrentFeatures(FunctionLookup lookUp);

} // namespace kivo::detail
