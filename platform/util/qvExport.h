// The library is built with hidden symbols: what its API offers is marked
// QV_EXPORT, everything else stays inside the shared library. The linker's
// version script (cmake/qvParsers.map) then keeps local whatever QV_EXPORT
// name is no part of the API.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define QV_EXPORT __attribute__((visibility("default")))
#else
#define QV_EXPORT
#endif
