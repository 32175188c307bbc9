// A byte copy that may be handed nothing: an empty view or buffer often has a null pointer,
// which memcpy never accepts, not even for 0 bytes.
#pragma once
#include <cstddef>
#include <cstring>

inline void CopyBytes(void* to, const void* from, size_t n) {
  if (n != 0) std::memcpy(to, from, n);
}
