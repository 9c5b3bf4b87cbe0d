// Why a save failed, said in German for the user: what stands under the
// file's name instead of a file it may replace (another user's file, a
// pipe, a folder), a full disk, a folder that may not be written into;
// otherwise the writer's own reason.
#pragma once

#include <string>

// The reason for the failed save of file_name; error_number is the errno
// of the step that failed (0 when unknown), writer_reason the writer's
// text, used when nothing more particular is found.
std::string WriteFailureText(const std::string& file_name, int error_number,
                             const std::string& writer_reason = {});
