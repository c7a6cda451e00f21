// Processing resource files with their companions:
// - the patch file: the whole file name + ".ovxpatch", an ordinary chunk
//   file read instead of the file it patches; its "PTCH" chunks replay byte
//   ranges [offset, offset + length) of the patched file's decoded chunk
//   stream at that point (whole chunks, forwards or backwards);
// - shared files "Misc\Shared.ovx" and "Misc\SharedPatch.ovx": a "SOVX"
//   chunk processes the one chunk at its offset in one of them (flags bit 0
//   selects the patch one);
// - language companions: a "FNFO" chunk with flags bit 0 loads the file
//   name with the text after its last "." replaced by the two-letter code of
//   the current language (Town.pc -> Town.en), nested in the current file.
//
//   Resource_SetLanguage(0);
//   Resource_OpenSharedFiles();               // once at start-up
//   bool ok = Resource_LoadFile("Envs\\Town.pc");
//   Resource_CloseSharedFiles();              // at shutdown
//
// Nesting is bounded: a file processed inside more than
// kResourceMaxFileNesting others (companions, resource links) is refused
// with a console message, so loops in the data end and every slot they took
// is given back.
#pragma once
#include <cstdint>

// Files processed inside other files before a nested load is refused. Each
// level may hold two slots (the file and its patch file) of the twelve.
constexpr uint32_t kResourceMaxFileNesting = 4;

// Processes one resource file synchronously: open (no digest), process with
// its patch file, close. False for a null path, a file that cannot be opened
// or is not a resource file, a load nested too deeply, and a file in which a
// chunk handler read past its chunk or the stream broke.
bool Resource_LoadFile(const char* path);
// Processes the file open in `slot` with its patch file; the caller closes
// the slot. Same results as Resource_LoadFile.
bool Resource_ProcessSlot(int32_t slot);

// The asynchronous loader marks its own loads as direct loads as well: the
// begin-file and end-file hooks run only while the direct-load depth is 0.
void Resource_EnterDirectLoad();
void Resource_LeaveDirectLoad();

// The abort flag: set by the game to cancel a load; the outermost file and
// every nested one stop after the current chunk. Cleared when the outermost
// file starts and when it ends. Safe from any thread.
void Resource_SetAbort(bool abort);
bool Resource_AbortRequested();

// Shared-file slots (-1 when absent). Open/Close manage both files.
void Resource_SetSharedSlots(int32_t sharedSlot, int32_t sharedPatchSlot);
int32_t Resource_SharedSlot(bool patch);
// Opens and probes "Misc\Shared.ovx" and "Misc\SharedPatch.ovx" where they
// exist; answers how many were opened.
int32_t Resource_OpenSharedFiles();
void Resource_CloseSharedFiles();

// Current language index (0..31) and the two-letter codes ("en", "fr", ...).
void Resource_SetLanguage(uint32_t index);
uint32_t Resource_Language();
const char* Resource_LanguageCode(uint32_t index);

// Builds the language companion's name of `fileName` into out: a patch
// name first loses ".ovxpatch", then the text after the last "." becomes
// the current language's code. False when the name has no extension or the
// result does not fit.
bool Resource_CompanionName(const char* fileName, char* out, uint32_t outSize);
