/*
 * Defines the shared cell size and font state, all zero at start-up.
 */
#include "screen/font_state.h"

CellSize g_cellSize;
FontState g_fontState;
