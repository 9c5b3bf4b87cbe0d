// Coded strips of files found sound, remembered across processes: a page
// whose strip decoded without fault once is not decoded again to be copied
// into a document while its file stays as it was.
//
// A strip is named by its file's stamp (device, inode, size, change time
// to the nanosecond) and its place and size in the file, with the width
// and rows it was checked for. A file cannot be written without a new
// change time, so an unchanged stamp means unchanged bytes. Only strips of
// files whose change time lies well before the check began are kept: file
// times come from a coarse clock, and a write just after the stamp was
// taken could otherwise leave the same stamp. A strip is also named by its
// bytes (StripSumOf), so that the same strip in another file (a page copied
// into a file of its own, also one written just now) is known as well:
// what was checked is what is copied. The stamps are kept in
// "sound-g4-strips" in the user's cache folder ($XDG_CACHE_HOME/mero), at
// most kSoundStripsKept of them (the oldest half dropped when it is full);
// a missing, unreadable or damaged list only costs a check again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct TStripStamp {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  uint64_t FileSize = 0;
  int64_t ChangeSeconds = 0;
  int64_t ChangeNanoseconds = 0;
  uint64_t Offset = 0;
  uint64_t Bytes = 0;
  uint64_t Shape = 0;  // width << 32 | rows
};

inline constexpr int kSoundStripsKept = 4096;

// The stamp of the strip of the open file Fd; false when the file cannot
// be asked. Taken before the strip is read.
bool StripStampOf(int Fd, uint64_t Offset, uint64_t Bytes, int Width, int Rows, TStripStamp& Stamp);

// The time to take before the strip is read and checked: a stamp is kept
// only when its change time lies 20 ms (two seconds for whole-second file
// times) before it.
int64_t SoundStripCheckBegins();

// Whether a stamp taken before a check that began at CheckBegan would be
// kept: its change time lies far enough before.
bool IsSettledStamp(const TStripStamp& Stamp, int64_t CheckBegan);

// The stamp of a strip by its bytes, for the same strip in any file: a
// keyed 64-bit hash of the bytes (SipHash-1-3 with a key of this user's,
// made once in a folder of the cache that only this user may enter, so
// that no one else can make two strips of one hash), with the size, width
// and rows. Its Device is kSumDevice, which no file's stamp has. False
// when there is no key.
inline constexpr uint64_t kSumDevice = ~uint64_t{0};
bool StripSumOf(const uint8_t* Data, size_t Size, int Width, int Rows, TStripStamp& Sum);

// Whether the strip was found sound before and its file is unchanged (or,
// for a stamp by its bytes, the same bytes were found sound).
bool IsKnownSoundStrip(const TStripStamp& Stamp);

// Keeps the strip, found sound by a check that began at CheckBegan
// (SoundStripCheckBegins), when its change time lies far enough before.
// False when it was not kept.
bool RememberSoundStrip(const TStripStamp& Stamp, int64_t CheckBegan);

// The file of the kept stamps, and the file of the key of the stamps by
// bytes ("sound-g4-key/key" beside it).
std::string SoundStripsFile();
std::string SoundStripsKeyFile();

// Forgets what this process read of the file (the next question reads it
// again), for tests that change it.
void ForgetLoadedSoundStrips();
