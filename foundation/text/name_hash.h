// The engine's 32-bit name hash: h = h * 31 + c over the bytes of a name,
// each byte taken as a signed 8-bit value, "A"-"Z" lower-cased and "\"
// counted as "/". Registries, attribute keys, pages, moves and message kinds
// are keyed by it; 0 is the hash of the empty name and means "absent".
#pragma once
#include <cstdint>

using NameHash = uint32_t;

NameHash NameHash_Compute(const char* text);
// Continues `hash` over `text`: Continue(Compute(a), b) == Compute(a + b).
NameHash NameHash_Continue(NameHash hash, const char* text);
// Hash of the text before its last "." (the whole text when it has none).
NameHash NameHash_ComputeNoExtension(const char* text);
