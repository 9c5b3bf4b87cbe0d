// Word building of the own text recognition (part of GCRFunctions): a
// classified chain is turned into its text (BuildWord, BuildText): its
// lines, the case or digit form of each character, the dots and strokes
// beside it as punctuation or umlauts, the word gaps as blanks, and the
// plausibility tests that reject what is no text (IsImplausible, IsNoise).
// FixTextCase applies the rules of fonts 2 and 3 to a finished text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rasterctl/recognition/character_candidates.h"

// The lines, characters, marks and word gaps of a classified chain (its
// members' ranked lists in Upright; the chosen characters are written into
// their first entries); Marks are the page's unchained candidates of class
// 2 and 3, sorted as the candidates. False when the chain was rejected;
// a chain whose characters are no plausible text is Doubtful (rejected
// unless it joins a line).
bool BuildWord(TKette& Chain, std::vector<TGCRTop*>& Marks, const TTextRecognitionParams& Params);

// Builds the characters and word gaps of a chain anew after it took in
// other chains (its marks stay), from its members' lists as they were
// classified. False when it was rejected.
bool RebuildWord(TKette& Chain, const TTextRecognitionParams& Params);

// The text of a built chain (Windows-1252 bytes).
std::string BuildText(const TKette& Chain);
// The characters of a built chain's members (0 for a member read as a
// pair or left out), with the look-alikes of old-style figures in its
// numbers put as their figures: in a word of figures, look-alikes and
// separators ("." "," "/" "-" ":"), a run of look-alikes between figures
// or separators reads as figures ("2o25", "13.og.", "i.iii,so").
void FiguresOfNumbers(const TKette& Chain, std::vector<uint8_t>& Chars);

// The plausibility test of a chain's characters (its words separated by
// blanks); Text takes the changed characters (digits for their look-alikes
// in words of mostly digits, every O as 0). True when it is no text. With
// Output the single characters "D", "L", "T", "n" and "r" are rejected too.
bool IsImplausible(std::string& Text, bool Output);
// Whether a short chain is noise rather than text.
bool IsNoise(const TKette& Chain);
// The rules of fonts 2 (0 and O by their neighbours) and 3 (I after the
// first character is l), and K and L after a small letter, word by word
// (the first character of a word is its first letter or digit).
std::string FixTextCase(const std::string& Text, const TTextRecognitionParams& Params);
