/*
 * Holds the one process-wide set of options, built on first use.
 */
#include "rasterctl/editor/digitiser_file_options.h"

TDigitizerFileOptions& DigitizerFileOptions() {
  static TDigitizerFileOptions options;
  return options;
}
