/*
 * Keeps the move kinds in the base world's map and deletes them itself, because the base's Clear
 * is run only after each stored pointer has been freed and set to null.
 */
#include "ai/actors/brains/ai_move_library.h"

#include "ai/actors/movement/ai_move_kinds.h"
#include "ai/behaviour/nodes/bt_send_command_def.h"

namespace {
void DeleteKind(uint32_t /*key*/, void** value, void* /*context*/) {
  delete static_cast<BTCommandType*>(*value);
  *value = nullptr;
}
}  // namespace

// Once this body ends the base destructor can no longer reach this override, so the kinds have to
// be deleted here.
AIMoveLibrary::~AIMoveLibrary() { AIMoveLibrary::Clear(); }

void AIMoveLibrary::Reset() { Register(); }

void AIMoveLibrary::Clear() {
  AvlMap_ForEachAll(&objects, &DeleteKind, nullptr);
  AIWorld::Clear();
}

void AIMoveLibrary::Register() { AIMoveLibrary_Register(this); }

bool AIMoveLibrary_Insert(AIMoveLibrary* library, uint32_t moveHash, BTCommandType* kind) {
  return library && kind && moveHash != 0 && AvlMap_Insert(&library->objects, moveHash, kind) != nullptr;
}

BTCommandType* MoveLibrary_Find(AIWorld* library, uint32_t moveHash) {
  return static_cast<BTCommandType*>(AIWorld_FindById(library, moveHash));
}
