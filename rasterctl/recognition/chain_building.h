// Chain building of the own text recognition (part of GCRFunctions): the
// candidates of a page are linked into chains (text lines and words) with
// their reading direction (BuildChains), and chains that continue each
// other on one line are merged after the classification (MergeChains).
// Turning a chain into its text is word_building.h.
#pragma once

#include <cstdint>

#include "rasterctl/core/raster_progress.h"
#include "rasterctl/recognition/character_candidates.h"

// Sorts the candidates by YMin, largest first, keeping the order of equal
// ones.
void SortCandidates(TGCRTopList& Candidates);

// Links the candidates (sorted by SortCandidates) into Chains. 1, or
// kRasterCancelled when Progress asked to stop.
int32_t BuildChains(TGCRTopList& Candidates, TKetten& Chains, const TTextRecognitionParams& Params,
                    const TRasterProgress& Progress);

// Merges the chains that continue each other on one line.
void MergeChains(TKetten& Chains, const TTextRecognitionParams& Params);
