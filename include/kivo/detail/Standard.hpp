// kivo's headers need C++20: said first, before the errors of a lower standard.
#pragma once

#if __cplusplus < 202002L
// clang-format off
#error "kivo needs C++20 or later: compile with -std=c++20 or a later standard (pkg-config --variable=cxxstd kivo)"
// clang-format on
#endif
