#include "platform/store.h"

#include <cstdio>
#include <string>

namespace {
struct StoreStandIn {
  bool up = false;
  bool signedIn = false;
  std::string persona;
  bool hasApps = false;
  std::string language;
  uint32_t error = 0;
  uint32_t processed = 0;
};
StoreStandIn g_store;
}  // namespace

bool PlatStore_IsUp() { return g_store.up; }
void PlatStore_ProcessData() {
  if (g_store.up) g_store.processed++;
}
uint32_t PlatStore_GetError() {
  uint32_t e = g_store.error;
  g_store.error = 0;
  return e;
}
bool PlatStore_SignedIn() { return g_store.up && g_store.signedIn; }
bool PlatStore_PersonaName(char* out, uint32_t size) {
  if (!out || size == 0) return false;
  out[0] = 0;
  if (!PlatStore_SignedIn()) return false;
  std::snprintf(out, size, "%s", g_store.persona.c_str());
  return true;
}
const char* PlatStore_CurrentGameLanguage() {
  return g_store.up && g_store.hasApps ? g_store.language.c_str() : nullptr;
}

void PlatStore_SetUp(bool up) { g_store.up = up; }
void PlatStore_SetSignedIn(bool signedIn, const char* personaName) {
  g_store.signedIn = signedIn;
  g_store.persona = personaName ? personaName : "";
}
void PlatStore_SetGameLanguage(const char* language) {
  g_store.hasApps = language != nullptr;
  g_store.language = language ? language : "";
}
void PlatStore_SetError(uint32_t code) { g_store.error = code; }
uint32_t PlatStore_ProcessDataCount() { return g_store.processed; }
void PlatStore_ResetAll() { g_store = StoreStandIn(); }
