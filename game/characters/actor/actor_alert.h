// The AI value of an alert state: the body's blueprint names, for each
// alert state 0..3, an entry of the blueprint class "AI" whose float
// 0x2666301A (default 2.0) is the state's value. The threat indicators take
// it as the detection threshold of an actor; vehicles read it for their
// body definition index as the start value of their knowledge.
//
//   float threshold = Actor_GetAlertStateAIValue(actor);
//   float start = AIAlert_StateValue(VehicleBody_Blueprint(b), index);
#pragma once
#include <cstdint>

struct Actor;
struct AttribSet;

// 0 when the blueprint, the state's key or the "AI" entry is missing, and
// for states outside 0..3.
float AIAlert_StateValue(const AttribSet* blueprint, int32_t state);
// The actor's blueprint and its alert state.
float Actor_GetAlertStateAIValue(const Actor* actor);
// The actor's alert state 0..3, as its AI brain last set it (0 until it
// reports one; -1 without an actor).
int32_t Actor_GetAlertState(const Actor* actor);
