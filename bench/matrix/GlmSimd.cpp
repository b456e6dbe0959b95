// GLM with its SIMD paths (see Glm.cpp).
#define KIVO_BENCH_GLM_SIMD
#include "Glm.cpp"
