// Arbitrary bytes as the user's display settings file ("Quillfen/
// Settings_DAZ.ini" in the user folder): read by the settings reader's
// queries over every section, group and enumeration kind, then by the
// game's own read of the display settings (NUL bytes, cut lines and
// refused files named, the damaged file kept aside). The user folder is a
// temporary one of this process. Seeds: orvex_sample_data --fuzz-seeds.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/console.h"
#include "app/settings/display_settings.h"
#include "app/settings/settings_reader.h"

namespace {
std::string g_file;
std::string g_root;

bool MakeFolders() {
  char name[] = "/tmp/orvex_settings_file_fuzz_XXXXXX";
  if (!mkdtemp(name)) return false;
  g_root = name;
  const std::string folder = g_root + "/LocalAppData/Quillfen";
  if (std::system(("mkdir -p '" + folder + "'").c_str()) != 0) return false;
  g_file = folder + "/Settings_DAZ.ini";
  setenv("QUILLFEN_USER_ROOT", g_root.c_str(), 1);
  unsetenv("QUILLFEN_INSTANCE");
  std::atexit([] { std::system(("rm -rf '" + g_root + "'").c_str()); });
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kSettingsMaxFileBytes + 16) return 0;
  static const bool ready = [] {
    Console_Init();
    return MakeFolders();
  }();
  if (!ready) return 0;
  FILE* f = std::fopen(g_file.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  SettingsReader r;
  SettingsReader_Construct(&r, "Quillfen/Settings_DAZ.ini");
  static const char* const kSections[] = {"Display Settings", "XAudio", "Enumerations", "Quality", "A"};
  static const char* const kKeys[] = {"Resolution_Width", "Brightness", "Fullscreen", "Disabled", "Level", "x"};
  char value[kSettingsMaxValue + 1];
  for (const char* section : kSections) {
    SettingsReader_SelectRoot(&r);
    if (!SettingsReader_SelectSection(&r, section)) continue;
    for (const char* key : kKeys) {
      int32_t i = 0;
      float v = 0.0f;
      uint8_t b = 0;
      SettingsReader_GetInt(&r, key, &i);
      SettingsReader_GetFloat(&r, key, &v);
      SettingsReader_GetBool(&r, key, &b);
      SettingsReader_GetValue(&r, key, value);
    }
    // One level down: a group's first child of the same name.
    SettingsReader_SelectSection(&r, section);
  }
  if (r.loaded && r.nulCount > 0 && r.firstNulLine == 0) __builtin_trap();
  SettingsReader_Destroy(&r);
  DisplaySettings_ResetDefaults();
  DisplaySettings_Read();
  return 0;
}
