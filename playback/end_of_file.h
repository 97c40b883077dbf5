// What meeting the end of the file does, for the line pump and the
// read-ahead alike.
#pragma once

#include "platform/platform.h"

// Back to the first line of the file being played, if one is open.
void RewindFile();
// The end of the file (or a read error, which counts as the end): "RePlay"
// is enabled and, in endless repeat, the file starts again.
void MeetEndOfFile(HWND window);
// Whether the player's reader stands where --to ends the file (g_player's
// stops): the line pump and the read-ahead meet the end there.
bool PlayerAtStop();
// Reads the player's next line into buffer (kLineBufferSize bytes) as
// ReadTextLine does, counting it in g_player.linesRead; -1 where --to ends
// the file (a line read past that end is dropped).
int ReadPlayerLine(char* buffer);
