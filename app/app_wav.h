// -wav=FILE: what the audio device's mastering voice played during the run
// is written at the close to FILE as a 16-bit PCM RIFF/WAVE file at the
// mastering rate and channel count (whole, then renamed over any old file).
// The name is made absolute before the working folder changes; an empty
// name or a folder that does not exist stops the run before it starts.
//
// A -fixedstep run drives the device by hand: after each frame the quanta
// its step covers are rendered (800 frames at 48 kHz for 1/60 s, the part
// of a quantum left over carried to the next frame), so its sound repeats
// exactly.
#pragma once

// Reads the option (true when absent or good; false after its complaint).
bool AppWav_ReadOption();
// The absolute file name, or null without -wav.
const char* AppWav_Path();
// A fixed step of `seconds` makes the device manual (0: free-running).
void AppWav_SetFixedStep(float seconds);
// After each frame of a fixed-step run: renders the frame's quanta.
void AppWav_EndFrame();
// A fixed-step run's frame that stands for `seconds` (a movie's frame):
// renders that much sound. Nothing in a free-running run.
void AppWav_RenderSeconds(float seconds);
// At the close: writes the file when asked; a file that cannot be written
// fails the run (exit code 1 unless an earlier failure set one).
void AppWav_WriteIfAsked();
