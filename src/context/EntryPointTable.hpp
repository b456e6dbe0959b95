// Writing the process-wide entry-point table of GL.
#pragma once

namespace kivo::detail {

// Nulls every field of the table (GL::Shutdown),
// under the same lock as GL::GetProcAddress.
void NullEntryPointTable() noexcept;

} // namespace kivo::detail
