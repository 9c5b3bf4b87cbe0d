// The start-up of the raster configuration: the three folders of the raster
// components, the configuration file "zev.cfg" with the read-me command, the
// loading and saving of the options record (raster_settings.h) into the
// engine context, the digitiser's option blocks and the list of recent
// files.
#pragma once

#include <cstdint>
#include <string>

#include "rasterctl/core/engine_context.h"

// Start-up: InitFolders, then the file name and read-me command, then
// LoadSettings. library_folder is the folder of the running library (empty:
// found from this code's own address).
void InitFolders(TRasterEngine& engine, const std::string& library_folder = {});
void LoadSettings(TRasterEngine& engine);
void StartRasterConfiguration(TRasterEngine& engine, const std::string& library_folder = {});

// Writes the record to ConfigFileName (temporary file, then rename). False
// with the reason in *error when that fails; the old file stays.
bool SaveSettings(TRasterEngine& engine, std::string* error = nullptr);

// The digitiser's option blocks are copied in before loading and back out
// afterwards, and taken into the record when it is saved; the digitiser
// registers where its blocks live.
void SetDigitizerBlocks(TRasterEngine& engine, uint8_t* block_a, uint8_t* block_b);

const std::string& GetLibraryFolder(const TRasterEngine& engine);
const std::string& GetAppDataFolder(const TRasterEngine& engine);
const std::string& GetConfigFolder(const TRasterEngine& engine);
const std::string& GetConfigFileName(const TRasterEngine& engine);
const std::string& GetReadmeCommand(const TRasterEngine& engine);
// The user's application-data folder as the platform gives it.
std::string GetShellAppDataFolder();

// Updates RecentFileList (at most 4, newest first; names compared without
// regard to case).
void AddRecentFile(TRasterEngine& engine, const std::string& file_name, bool add);
