/*
 * Derives the name of a file's language variant and loads it from within the file that asks for
 * it. The current language is one atomic index shared by the setter and the loads. The derived
 * name is compared with the file's own, which ends the nesting once the language file itself is
 * being read.
 */
#include "resources/language_companion.h"

#include <atomic>
#include <cstring>

#include "foundation/text/text_format.h"
#include "foundation/text/text_util.h"
#include "resources/dispatch_internal.h"
#include "resources/patch_file.h"
#include "resources/res_file.h"
#include "resources/resource_load.h"

namespace {

constexpr uint32_t kCompanionNameBuffer = kResFileNameSize + kPatchFileSuffixLength + 8;

const char* const kLanguageCodes[32] = {
    "en", "fr", "ge", "it", "sp", "ru", "am", "jp", "du", "po", "da", "fi", "no", "cz", "pl", "zh",
    "ct", "ko", "xx", "xx", "xx", "xx", "xx", "xx", "xx", "xx", "xx", "l4", "l3", "l2", "l1", "l0",
};

std::atomic<uint32_t> g_language{0};

}  // namespace

// Indices wrap into 0..31, so 33 selects entry 1 and the lookup in kLanguageCodes stays in range.
void Resource_SetLanguage(uint32_t index) { g_language.store(index & 31); }

uint32_t Resource_Language() { return g_language.load(); }

const char* Resource_LanguageCode(uint32_t index) { return kLanguageCodes[index & 31]; }

bool Resource_CompanionName(const char* fileName, char* out, uint32_t outSize) {
  if (!fileName || !out || outSize == 0) return false;
  char base[kCompanionNameBuffer];
  PatchFile_PatchedName(fileName, base, sizeof base);
  // The extension is the text after the last "." of the file's own name,
  // not of a folder above it.
  char* dot = strrchr(base, '.');
  const char* slash = strrchr(base, '\\');
  const char* fwd = strrchr(base, '/');
  if (fwd > slash) slash = fwd;
  if (!dot || (slash && dot < slash)) return false;
  // Keeps the dot: "Town.pc" becomes "Town." and then "Town.en", which takes 8 bytes with its
  // terminator. A smaller outSize gives false, not a cut name.
  dot[1] = 0;
  const char* code = Resource_LanguageCode(Resource_Language());
  if (strlen(base) + strlen(code) + 1 > outSize) return false;
  String_Format(out, "%s%s", outSize, 1, base, code);
  return true;
}

void LanguageCompanion_Load(const ChunkHeader& h, ChunkReader* stream) {
  if ((h.Flags() & 1) == 0) return;
  const int32_t slot = stream->GetFileIndex();
  if (slot < 0) return;
  const char* name = ResFile_Name(slot);
  char companion[kCompanionNameBuffer];
  if (!Resource_CompanionName(name, companion, sizeof companion)) return;
  // Compared with the patched file's name: a patch of a companion names the
  // companion itself, which must not load again.
  char base[kCompanionNameBuffer];
  PatchFile_PatchedName(name, base, sizeof base);
  // With "en" current, "Town.en" yields "Town.en" again; without this test a flagged companion
  // would keep loading itself.
  if (String_EqualNoCase(companion, base)) return;
  Resource_LoadFile(companion);
}
