// The clock's fixed frame step as a value (clock.h sets it), for the few
// that behave differently in a repeatable run.
#pragma once

// Seconds per frame of a fixed-step run; 0 while real time is measured.
float Time_GetFixedStep();
