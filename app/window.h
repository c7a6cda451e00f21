// The program's one window over the headless window stand-in: creation,
// the message pump with its window procedure, the event hooks (display-mode
// toggle, close, end of session) and the cursor recentring of the main loop.
#pragma once
#include <cstdint>

// Creates the window (entry 0 of the window table). Width and height come
// from "-winsize" when given, else 1280 x 720 here.
bool Window_Create(bool fullscreen);
// Drains the message queue; stops at a quit message (returns 0 then, else 1).
int32_t Window_PumpMessages();
void Window_DestroyAll();
void Cursor_RecentreOnFocus();

// Id of the stand-in window, 0 when none.
uint32_t Window_Handle();
bool Window_IsFullscreen();
bool Window_CloseRequested();

using WindowHookFn = void (*)();
void Window_SetHooks(WindowHookFn toggleDisplayMode, WindowHookFn close, WindowHookFn endSession);
void Window_OnToggleDisplayMode();
// Sets the close-requested flag, then calls the quit hook.
void Window_OnClose();
void Window_OnEndSession();
