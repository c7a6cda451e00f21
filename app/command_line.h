// The command line: split once at start-up, kept for the life of the
// process, and queried by name from any subsystem.
//
//   CmdLine_Parse("-winsize=1280,720 -novid");
//   int32_t wh[2];
//   if (CmdLine_GetIntValues("-winsize", 0, wh) == 2) { ... }
//   char lang[32];
//   if (CmdLine_GetStringValue("-language", lang)) { ... }
//
// Names are matched without case; a name without a "+", "-" or "/" prefix
// also matches tokens that carry one of those prefixes. "+connect_" tokens
// are handed to the lobby join (when installed) and removed.
#pragma once
#include <cstdint>

#include "foundation/text/format_args.h"

// Splits `text` into tokens (quote rule: white space inside double quotes
// belongs to the token; a token that begins and ends with a quote loses
// them). False on an unmatched quote, after a message box.
bool CmdLine_Parse(const char* text);
// Takes tokens that are already split (argv without the program name).
bool CmdLine_ParseArgs(int count, const char* const* tokens);
void CmdLine_Free();

bool CmdLine_HasOption(const char* name, uint32_t* tokenIndex, uint32_t* valueOffset);
// Reads up to two integers from the option's value ("name=1,2").
uint32_t CmdLine_GetIntValues(const char* name, int32_t ignored, int32_t* values);
// Copies the value (at most 31 characters) into a 32-character buffer;
// returns the length + 1, or 0 when absent or without a value.
uint32_t CmdLine_GetStringValue(const char* name, char* buffer);

uint32_t CmdLine_TokenCount();
const char* CmdLine_Token(uint32_t index);  // null when out of range
// Whether the last query's name had been queried before.
bool CmdLine_LastQueryKnown();
uint32_t CmdLine_QueriedCount();

// Receiver of "+connect_" tokens (the network's lobby join). Without one,
// the tokens are kept and can be read with CmdLine_ConnectToken.
using CmdLineConnectHandler = void (*)(const char* token);
void CmdLine_SetConnectHandler(CmdLineConnectHandler handler);
uint32_t CmdLine_ConnectTokenCount();
const char* CmdLine_ConnectToken(uint32_t index);

// The engine's debug print: formats into at most 299 characters and stays
// silent while the last queried option was already known. The text goes
// nowhere but the last-message record read by tests.
void Debug_VPrint(const char* format, FormatArgList& values);
template <class... T>
inline void Debug_Print(const char* format, const T&... values) {
  const FormatArg store[] = {FormatArg(0), FormatArg(values)...};
  FormatArgList list{store + 1, uint32_t(sizeof...(T)), 0};
  Debug_VPrint(format, list);
}
const char* Debug_LastMessage();
// Whether the last message printed ended with a newline (a message cut to
// 299 characters always does).
bool Debug_LastEndedWithNewline();
void Debug_ClearLastMessage();
