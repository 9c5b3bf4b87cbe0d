/*
 * Runs a table of characters through the strict and the loose small-letter map, pinning both where
 * they differ and where they agree.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "rasterctl/recognition/character_classifier.h"

namespace {

TEST(CharacterForms, SmallFormsStrictAndLoose) {
  struct TCase {
    uint8_t In, Strict, Loose;
  } cases[] = {
      {'(', kNoForm, 'c'}, {')', kNoForm, ')'}, {'8', kNoForm, '8'}, {'B', kNoForm, 'B'},
      {'[', kNoForm, '['}, {']', kNoForm, ']'}, {'J', 'i', 'J'},     {'Q', 'a', 'Q'},
      {'C', 'c', 'c'},     {'/', 'i', 'i'},     {'I', 'i', 'i'},     {'l', 'i', 'i'},
      {'0', 'o', 'o'},     {'D', 'o', 'o'},     {'2', 'z', 'z'},     {'5', 's', 's'},
      {'U', 'u', 'u'},     {'W', 'w', 'w'},     {223, 'n', 'n'},     {'e', 'e', 'e'},
      {'A', 'A', 'A'},
  };
  for (const TCase& c : cases) {
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch; the streamed uint8_t
    // prints as a character, not as a number.
    EXPECT_EQ(ToSmallForm(c.In), c.Strict) << c.In;
    EXPECT_EQ(ToSmallFormLoose(c.In), c.Loose) << c.In;
  }
}

}  // namespace
