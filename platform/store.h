// Store-platform stand-in: the few calls the shell makes of the store's
// client library each frame and at start-up. The platform is down until a
// test (or the network layer, once built) brings it up; its user is not
// signed in, and it has no application interface, until a test says so.
//
//   if (PlatStore_IsUp()) { PlatStore_ProcessData(); if (PlatStore_GetError()) ...; }
#pragma once
#include <cstdint>

bool PlatStore_IsUp();
// Runs the platform's callbacks (here: counts the calls).
void PlatStore_ProcessData();
// The pending error code (0 none); fetching it drops it.
uint32_t PlatStore_GetError();
bool PlatStore_SignedIn();
// The signed-in user's persona name (UTF-8), cut to fit; false when not
// signed in or the platform is down.
bool PlatStore_PersonaName(char* out, uint32_t size);
// The current game language of the application interface, or null when
// that interface is not available.
const char* PlatStore_CurrentGameLanguage();

// ---- control (tests) -------------------------------------------------------------

void PlatStore_SetUp(bool up);
void PlatStore_SetSignedIn(bool signedIn, const char* personaName);
// Null: no application interface.
void PlatStore_SetGameLanguage(const char* language);
void PlatStore_SetError(uint32_t code);
uint32_t PlatStore_ProcessDataCount();
// Down, not signed in, no application interface, no error, counts cleared.
void PlatStore_ResetAll();
