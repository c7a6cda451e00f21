// In-game state 12: every way out of a running level that is not a normal
// return to the front end. The enter action prints the reason's name and
// stops any loading; the frame waits at least one second and until the
// loader has stopped, then returns to the front end or, when the level goes
// on to the next one, enters the level transition (top mode 2).
#pragma once
#include <cstdint>

// The name of a leave (disconnect) reason code; "" for a code without one.
// The codes are shared with the network layer's disconnect reasons.
const char* DisconnectReason_NameOf(int32_t reason);
// The name of the current `leaveReason`.
const char* DisconnectReason_Name();
void Leave_Enter();
void Leave_Update();
// Back to the start values (tests).
void Leave_Reset();
