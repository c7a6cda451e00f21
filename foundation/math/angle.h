// Angles in radians, arcs {start, end} on the circle and the angle between
// two 2-D vectors.
#pragma once

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.2831855f;

// The angle in [0, 2pi): the remainder of division by 2pi, plus 2pi when
// negative, minus 2pi when it reaches 2pi.
float Angle_Normalize(float angle);
// The angle in [-pi, pi): the same remainder of division by 2pi, shifted by
// pi on both sides.
float Angle_WrapSigned(float angle);
// True when the angle lies on the arc from start to end (all three
// normalised; an arc whose start is not below its end wraps through 0, and
// equal ends are the full circle).
bool Angle_InRange(float angle, float start, float end);
// The same test under the name the rule and collision code use.
inline bool Angle_InArc(float angle, float start, float end) { return Angle_InRange(angle, start, end); }
// As Angle_InRange, and *fraction (optional) = how far the angle lies along
// the arc: (angle - start) / (end - start), the arc unwrapped past 2pi when
// it wraps through 0 (so equal ends give (angle - start) / 2pi).
bool Angle_InRangeFraction(float angle, float start, float end, float* fraction);
// The angle from a to b in [0, 2pi): acos of the normalised dot product,
// taken as 2pi - that when a.x b.y > a.y b.x. 0 when either vector is zero.
// Screen code measures from (0, -1), the up direction with y growing down.
float Vec2_AngleTo(float ax, float ay, float bx, float by);
