#pragma once

#include <cstdlib>

// A broken promise is a crash, so libFuzzer keeps the input that caused it.
inline void check(bool ok)
{
    if (!ok)
        std::abort();
}
