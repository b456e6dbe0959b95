// The library is compiled with hidden visibility: what its public headers
// declare between KIVO_DETAIL_EXPORT_BEGIN and KIVO_DETAIL_EXPORT_END is what
// libkivo.so exports, and nothing of src/ is. Outside the library's own build
// the markers change nothing.
#pragma once

#if defined(__GNUC__) && !defined(_WIN32)
#define KIVO_DETAIL_EXPORT_BEGIN _Pragma("GCC visibility push(default)")
#define KIVO_DETAIL_EXPORT_END _Pragma("GCC visibility pop")
#else
#define KIVO_DETAIL_EXPORT_BEGIN
#define KIVO_DETAIL_EXPORT_END
#endif
