// The network's trace of packed payloads through the router's batch.
#pragma once

// Registers "Network.TracePackedPayload" (once).
void NetPackedTrace_RegisterConsole();
