// The game pointer's image through the quad renderer. The pointer's image
// record keeps its texture as an opaque handle (the shell cannot name the
// renderer's texture table): the handle is the address of one of 2048 cells
// that stand for the table's indices, so it turns back into its index.
//
//   image.texture = TextureHandle_FromIndex(TextureStreaming_FindSlot(hash));
//   Pointer_Draw();   // queues a quad with that texture index
#pragma once
#include <cstdint>

// Null for an index outside 0..2047.
const void* TextureHandle_FromIndex(int32_t index);
// -1 for null or an address that is not one of the cells.
int32_t TextureHandle_ToIndex(const void* handle);
// Puts the renderer's pointer services in place (start-up).
void PointerQuads_Install();
