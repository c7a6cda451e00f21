// The chunk handlers of metadata tags ("META": the tag table and its index)
// and choice rules ("CPAN": one rule each). The dispatcher passes them only
// chunks whose version has 1 in its low 16 bits.
#pragma once

#include "resources/chunk_dispatcher.h"

// "META": clears the tag table, reads it and rebuilds the metadata index.
bool MetadataChunk_Load(const ChunkHeader& header, ChunkReader* stream);
// "CPAN": loads one choice rule into the rule table and the rule index; a
// rule whose id is taken is ignored (the first one stays).
bool ChoiceRuleChunk_Load(const ChunkHeader& header, ChunkReader* stream);
// Installs both handlers with the dispatcher.
void TagChunks_Install();
