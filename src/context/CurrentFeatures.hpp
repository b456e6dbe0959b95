// Reading what the context current on this thread offers, through a window
// system's function lookup.
#pragma once

#include "context/WindowSystem.hpp"
#include "gl/ContextFeatures.hpp"

namespace kivo::detail {

// A lookup of OpenGL functions by name (null when there is none); it must also
// find glGetString, glGetIntegerv and glGetStringi.
using FunctionLookup = ProcAddress (*)(const char* name);

// The version, profile and extension names of the context current on this
// thread; an empty result (version 0, no extensions) when glGetString or
// glGetIntegerv cannot be found.
ContextFeatures ReadCurrentFeatures(FunctionLookup lookUp);

// What the context `current` (the one current on this thread) offers, read with
// `lookUp` and kept per thread: read again only when another context is current,
// or when a context was deleted since (a new one may reuse its address).
const ContextFeatures& CurrentContextFeatures(const void* current, FunctionLookup lookUp);

// A context was deleted: no thread answers from what it read before.
void NoteContextDeleted() noexcept;

} // namespace kivo::detail
