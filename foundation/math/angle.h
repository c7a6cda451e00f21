// Angles in radians and arcs {start, end} on the circle.
#pragma once

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.2831855f;

// The angle in [0, 2pi): the remainder of division by 2pi, plus 2pi when
// negative, minus 2pi when it reaches 2pi.
float Angle_Normalize(float angle);
// True when the angle lies on the arc from start to end (all three
// normalised; an arc whose start is not below its end wraps through 0, and
// equal ends are the full circle).
bool Angle_InRange(float angle, float start, float end);
// The same test under the name the rule and collision code use.
inline bool Angle_InArc(float angle, float start, float end) { return Angle_InRange(angle, start, end); }
