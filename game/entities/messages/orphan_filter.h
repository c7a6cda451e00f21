// The game's share of the entity framework's orphan handling: the message
// types dropped quietly when their target GUID has no receiver, installed
// as the delivery's orphan filter (Delivery_SetGameHooks).
#pragma once

struct NetMessage;

// True when the orphan is consumed here: activation, collision switches,
// the bodies' damage and hit messages and the other listed types always;
// 178 only for a real target (not 999) that has no runtime object.
bool Game_IsOrphanMessageAccepted(NetMessage* message);
