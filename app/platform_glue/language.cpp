// The game language: the 32 language names, their text-table codes, the
// choice at start-up and the platform menu's text table.
#include "app/command_line.h"
#include "app/platform_glue/platform_glue.h"
#include "foundation/text/text_format.h"
#include "foundation/text/text_util.h"
#include "platform/store.h"

namespace {
// A language number is its index here. Nine entries share the name "unused" and lookups stop at
// the first match, so "-language unused" selects 18, never 19 to 26.
const char* const kLanguageNames[kLanguageCount] = {
    "english", "french", "german", "italian", "spanish", "russian", "american", "japanese",
    "dutch", "portuguese", "danish", "finnish", "norwegian", "czech", "polish", "chinese (simplified)",
    "chinese (traditional)", "korean", "unused", "unused", "unused", "unused", "unused", "unused",
    "unused", "unused", "unused", "language4", "language3", "language2", "language1", "language0",
};
// Parallel to the first 18 names: index 2 is "german" and "ge".
const char* const kLanguageCodes[18] = {"en", "fr", "ge", "it", "sp", "ru", "am", "jp", "du",
                                        "po", "da", "fi", "no", "cz", "pl", "zh", "ct", "ko"};
// The store's languages are compared with the first 18 names.
constexpr uint32_t kLanguageStoreCount = 18;
// All codes have two letters, so the built path takes 39 characters and its terminator.
constexpr uint32_t kLanguageMenuPath = 64;

uint32_t g_currentLanguage = 0;
}  // namespace

// Past the table the result is an empty string, so callers need no null test.
const char* Language_Name(uint32_t language) { return language < kLanguageCount ? kLanguageNames[language] : ""; }
// Languages 18 to 31 have a name but no code and share "xx".
const char* Language_Code(uint32_t language) { return language < 18 ? kLanguageCodes[language] : "xx"; }

uint32_t Platform_SelectLanguage() {
  uint32_t chosen = 0;
  bool found = false;
  char value[32];
  // The command line is matched against all 32 names; a value that matches none falls through to
  // the store.
  if (CmdLine_GetStringValue("-language", value)) {
    // An empty value would select the first empty entry; the table has none.
    for (uint32_t i = 0; i < kLanguageCount && !found; ++i) {
      if (String_EqualNoCase(kLanguageNames[i], value) && (value[0] || !kLanguageNames[i][0])) {
        chosen = i;
        found = true;
      }
    }
  }
  if (!found) {
    if (const char* store = PlatStore_CurrentGameLanguage()) {
      for (uint32_t i = 0; i < kLanguageStoreCount && !found; ++i) {
        if (String_EqualNoCase(kLanguageNames[i], store)) {
          chosen = i;
          found = true;
        }
      }
    }
  }
  g_currentLanguage = chosen;
  return chosen;
}

uint32_t Platform_CurrentLanguage() { return g_currentLanguage; }
// An index out of range becomes 0 instead of the nearest valid one: 31 is kept, 32 gives 0.
void Platform_SetCurrentLanguage(uint32_t language) { g_currentLanguage = language < kLanguageCount ? language : 0; }

// The path is built from the language current at this moment, so the choice must be made before
// this call; a later change leaves the queued path as it is.
void Platform_QueueMenuText() {
  char path[kLanguageMenuPath];
  String_Format(path, "Text\\%s_%s.ovx", sizeof path, 1, "Menu\\Platform\\Platform_Menu",
                Language_Code(g_currentLanguage));
  PlatformServices_Get().StartupLoadList_Append(path);
}
