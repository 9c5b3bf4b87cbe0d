// The page layout of the own text recognition: the text blocks (columns)
// of a page and the order in which they are read. The chains of a page are
// cut along the white gutters between columns and the white bands between
// lines (the cut with the widest gutter first, recursively), in the frame
// of the page's text rows so that a turned page is cut like a straight one.
// Each chain gets the number of its block in reading order: the columns
// from left to right, within a column from the top. Chains of different
// blocks are never merged into one line, and the texts come out block by
// block.
#pragma once

#include <cstdint>

#include "rasterctl/recognition/character_candidates.h"

// Sets Block of every chain (0, 1, ...: the reading order of its block).
void NumberTextBlocks(TKetten& Chains);
