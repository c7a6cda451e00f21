/*
 * Hands the counter's base to Stream_DestroyBase, which leaves it failed.
 */
#include "foundation/streams/counting_stream.h"

CountingStream::~CountingStream() { Stream_DestroyBase(this); }
