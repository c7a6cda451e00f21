// What a level load refused, said when the load is over: the chunk
// dispatcher reports each refused chunk once per tag and file as it goes;
// when the level's files are loaded, one line gives the counts per tag of
// the whole load, by the file each refused chunk came from.
//
//   LevelLoadReport_Begin();   // the load list is built
//   ...                        // the loader runs
//   LevelLoadReport_End();     // "Level Envs/Farm.pc: chunks refused: Envs/Farm.pc "mhdr" 2"
#pragma once

void LevelLoadReport_Begin();
// Prints the line (nothing when no chunk was refused) once per Begin.
void LevelLoadReport_End();
// After the load: true when the level's own file could not be loaded (it
// could not be opened, or it is no resource file), said in one line naming
// it; the level then does not start with nothing loaded.
bool LevelLoadReport_LevelFileFailed();
