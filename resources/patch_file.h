// Patch files: the whole file name + ".ovxpatch", an ordinary chunk file
// read instead of the file it patches; its "PTCH" chunks replay byte ranges
// [offset, offset + length) of the patched file's decoded chunk stream at
// that point (whole chunks, forwards or backwards). Resource_ProcessSlot
// (resource_load.h) opens the patch file beside the file it processes.
#pragma once
#include <cstdint>

constexpr char kPatchFileSuffix[] = ".ovxpatch";
constexpr uint32_t kPatchFileSuffixLength = sizeof kPatchFileSuffix - 1;

// Whether the name ends with ".ovxpatch" (without case).
bool PatchFile_IsPatchName(const char* name);
// The name of the file a patch file patches (the name itself otherwise),
// cut to outSize - 1 characters.
void PatchFile_PatchedName(const char* name, char* out, uint32_t outSize);
// The patch file's name of `name` into out; false when it does not fit.
bool PatchFile_NameFor(const char* name, char* out, uint32_t outSize);
