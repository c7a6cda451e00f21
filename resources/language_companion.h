// Language companions: a "FNFO" chunk with flags bit 0 loads the file name
// with the text after its last "." replaced by the two-letter code of the
// current language (Town.pc -> Town.en), nested in the current file.
#pragma once
#include <cstdint>

// Current language index (0..31) and the two-letter codes ("en", "fr", ...).
void Resource_SetLanguage(uint32_t index);
uint32_t Resource_Language();
const char* Resource_LanguageCode(uint32_t index);

// Builds the language companion's name of `fileName` into out: a patch
// name first loses ".ovxpatch", then the text after the last "." becomes
// the current language's code. False when the name has no extension or the
// result does not fit.
bool Resource_CompanionName(const char* fileName, char* out, uint32_t outSize);
