#pragma once

#include <cstdlib>

// A broken invariant ends the run at once, so that the fuzzer keeps the input that broke it.
inline void check(bool condition)
{
    if (!condition)
        std::abort();
}
