/*
 * Adds one console command that turns typed text into a sound in the world. The handler reads
 * three numbers, takes the rest of the line as the name, finds the definition by that name's hash
 * and passes it to Sound_Play.
 */
#include "audio/voices/sound_test_commands.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/console.h"
#include "app/console_registry.h"
#include "audio/voices/sound_voice.h"
#include "foundation/text/name_hash.h"

namespace {
// "Corvane.Test.PlaySound <x> <y> <z> <definition name>": the definition
// played once at the point, as a sound of the world without an owner.
bool PlaySoundCommand(const char* value, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Plays a sound at a point: Corvane.Test.PlaySound <x> <y> <z> <name>");
    return true;
  }
  float p[3] = {};
  const char* at = noArgument || !value ? "" : value;
  bool ok = true;
  // strtof leaves end equal to at when it reads no number, so a missing coordinate fails here, as
  // do "inf" and "nan". After "1 2 3 door" the pointer rests on " door".
  for (float& f : p) {
    char* end = nullptr;
    f = std::strtof(at, &end);
    ok = ok && end != at && std::isfinite(f);
    at = end;
  }
  while (*at == ' ') ++at;
  if (!ok || !*at) {
    Console_PrintfNarrow("Corvane.Test.PlaySound: give a point's x, y and z and the sound's name");
    return false;
  }
  SoundDef* def = SoundDef_Find(NameHash_Compute(at));
  if (!def) {
    Console_PrintfNarrow("Corvane.Test.PlaySound: no sound \"%s\"", at);
    return false;
  }
  const Vec3 where{p[0], p[1], p[2]};
  // The null handle makes the voice give its slot back by itself when it ends.
  Sound_Play(def, nullptr, &where, 1.0f, kSoundOwnerNone);
  Console_PrintfNarrow("Corvane.Test.PlaySound: \"%s\" at (%.2f %.2f %.2f)", at, double(p[0]), double(p[1]),
                       double(p[2]));
  return true;
}
}  // namespace

void Sound_RegisterTestCommands() {
  // A repeated call stops here, before a second command object is allocated.
  if (Console_FindCommand(u"Corvane.Test.PlaySound")) return;
  Console_RegisterNewCommand(u"Corvane.Test.PlaySound",
                             ConsoleCommand_InitStringArg(new ConsoleCommand, u"Corvane.Test.PlaySound",
                                                          &PlaySoundCommand));
}
