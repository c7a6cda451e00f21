// Arbitrary bytes as the store stand-in's settings file (the file that
// QUILLFEN_STORE_SETTINGS names: "key=value" lines of credentials, persona,
// outcomes, boards and achievements), read as the program reads it before
// the store starts. No hub is reached: the credentials are read without
// starting the store. Seeds: orvex_sample_data --fuzz-seeds.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  static std::string path;
  if (path.empty()) {
    char name[] = "/tmp/orvex_store_settings_fuzz_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return 0;
    close(fd);
    path = name;
    std::atexit([] { std::remove(path.c_str()); });
    setenv("QUILLFEN_STORE_SETTINGS", path.c_str(), 1);
    unsetenv("QUILLFEN_INSTANCE");
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  PlatStore_ResetAll();
  char id[64], secret[128];
  PlatStore_ReadCredentials(id, sizeof id, secret, sizeof secret);
  char presence[64];
  PlatStore_RichPresence("status", presence, sizeof presence);
  PlatStore_ResetAll();
  return 0;
}
