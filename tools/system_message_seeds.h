// Seeds of the system messages' fuzz target: a client's bundles, welcome,
// kick, achievement, preset, attractor rows, contact-effect snapshots and
// decal impacts, each behind the target's 5-byte head {mode, type (u16),
// sender (0: the host), this machine hosts (odd)}.
#pragma once
#include <cstdint>
#include <vector>

std::vector<std::vector<uint8_t>> SystemMessageWriter_FuzzSeeds();
