// What a level load refused, said when the load is over: the chunk
// dispatcher reports each refused chunk once per tag and file as it goes;
// when the level's files are loaded, one line gives the counts per tag of
// the whole load.
//
//   LevelLoadReport_Begin();   // the load list is built
//   ...                        // the loader runs
//   LevelLoadReport_End();     // "Level Envs/Farm.pc: chunks refused: "mhdr" 2"
#pragma once

void LevelLoadReport_Begin();
// Prints the line (nothing when no chunk was refused) once per Begin.
void LevelLoadReport_End();
