// The library is compiled with hidden visibility: what its public headers
// declare between KIVO_DETAIL_EXPORT_BEGIN and KIVO_DETAIL_EXPORT_END is what
// libkivo.so exports, and nothing of src/ is. Outside the library's own build
// the markers change nothing.
//
// KIVO_DETAIL_LOCAL marks a constant that inline functions of the public
// headers read (a table of digits): every library and program that uses it
// keeps its own hidden copy, which cannot differ from another since it is
// never written. So it is no exported symbol of libkivo.so, and no unique
// symbol that would keep a user's plugin from being unloaded.
#pragma once

#if defined(__GNUC__) && !defined(_WIN32)
#define KIVO_DETAIL_EXPORT_BEGIN _Pragma("GCC visibility push(default)")
#define KIVO_DETAIL_EXPORT_END _Pragma("GCC visibility pop")
#define KIVO_DETAIL_LOCAL __attribute__((visibility("hidden")))
#else
#define KIVO_DETAIL_EXPORT_BEGIN
#define KIVO_DETAIL_EXPORT_END
#define KIVO_DETAIL_LOCAL
#endif
