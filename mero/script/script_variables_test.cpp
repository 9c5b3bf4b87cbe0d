/*
 * Checks the script variables: scalars of number and string kind, arrays of both kinds, and the
 * scope that owns variables by name. Values go in as a number or a text and come out as the other,
 * so most tests pin a conversion: the separator, the number of decimals and how much of a text is
 * read as a number. The array tests follow two rows, values and labels, whose lengths may differ,
 * and show which calls grow, pad or cut each. The scope test fixes which of two equally named
 * variables is found.
 */
#include "mero/script/script_variables.h"

#include <gtest/gtest.h>

#include "mero/script/script_test_support.h"

namespace {

class ScriptVariablesTest : public script_test::ScriptTest {};

TEST_F(ScriptVariablesTest, NumbersBecomeTextWithTheOptionsSeparator) {
  CNumberVariable number(QStringLiteral("Zahl"), 2);
  // The 2 given to the constructor is the number of decimals, so 3.14159 is shortened to two
  // places.
  number.SetNumber(3.14159);
  EXPECT_EQ(number.GetText(), QStringLiteral("3,14"));
  // The number is not set again, so the second text shows that the separator is looked up when the
  // text is asked for, not when the number is stored.
  g_Options.SetDezimaltrennzeichen(QStringLiteral("."));
  EXPECT_EQ(number.GetText(), QStringLiteral("3.14"));
}

TEST_F(ScriptVariablesTest, TextsBecomeNumbersWithOrWithoutCommaRepair) {
  CNumberVariable number(QStringLiteral("n"), 2);
  // A number variable takes the comma as a decimal point, so "3,5" is 3.5.
  number.SetText(QStringLiteral("3,5"));
  EXPECT_DOUBLE_EQ(number.GetNumber(), 3.5);
  // Leading blanks are skipped and the longest numeric start counts: -2.5e1 is -25, and "xyz" is
  // ignored. A text with no numeric start gives 0.
  number.SetText(QStringLiteral("  -2.5e1xyz"));
  EXPECT_DOUBLE_EQ(number.GetNumber(), -25);
  number.SetText(QStringLiteral("abc"));
  EXPECT_DOUBLE_EQ(number.GetNumber(), 0);

  CStringVariable text(QStringLiteral("s"));
  // A string variable keeps its text unrepaired, so reading the number stops at the comma and
  // gives 3.
  text.SetText(QStringLiteral("3,5"));
  EXPECT_DOUBLE_EQ(text.GetNumber(), 3);
  // A string variable has no decimals setting here; a number is stored with six places and the
  // comma.
  text.SetNumber(2.5);
  EXPECT_EQ(text.GetText(), QStringLiteral("2,500000"));
  EXPECT_EQ(text.GetTypeName(), QStringLiteral("string"));
  EXPECT_EQ(number.GetTypeName(), QStringLiteral("int"));
  EXPECT_EQ(CScriptVariable().GetTypeName(), QStringLiteral("Abstrakt"));
}

TEST_F(ScriptVariablesTest, IndexedVariablesIgnoreTheScalarOperations) {
  CNumberArrayVariable numbers(QStringLiteral("a"));
  CStringArrayVariable texts(QStringLiteral("b"));
  // The casts give the braced list one element type, so the same scalar calls run on both array
  // kinds through their common base.
  for (CScriptVariable* variable :
       {static_cast<CScriptVariable*>(&numbers), static_cast<CScriptVariable*>(&texts)}) {
    variable->SetNumber(4);
    variable->SetText(QStringLiteral("x"));
    EXPECT_EQ(variable->GetText(), QString());
    EXPECT_DOUBLE_EQ(variable->GetNumber(), 0);
  }
  // Still 0 after the writes above: a scalar write must not create an element.
  EXPECT_EQ(numbers.GetCount(), 0);
  EXPECT_EQ(texts.GetCount(), 0);
  EXPECT_EQ(numbers.GetTypeName(), QStringLiteral("int"));
  EXPECT_EQ(texts.GetTypeName(), QStringLiteral("string"));
  EXPECT_EQ(CArrayVariable().GetTypeName(), QStringLiteral("Abstrakt"));
}

TEST_F(ScriptVariablesTest, NumberArraysGrowAndFindLabels) {
  CNumberArrayVariable numbers(QStringLiteral("a"));
  numbers.SetDecimals(2);
  // Writing index 5 of an empty array makes six values; the new ones at 0 to 4 hold 0.
  numbers.SetNumberAt(5, 1);
  EXPECT_EQ(numbers.GetCount(), 6);
  EXPECT_DOUBLE_EQ(numbers.GetNumberAt(4), 0);
  EXPECT_DOUBLE_EQ(numbers.GetNumberAt(5), 1);
  EXPECT_EQ(numbers.GetLabelAt(3), QString());
  // Reading outside the row, behind its end or at a negative index, gives 0 and adds nothing: the
  // count is still 6 further down.
  EXPECT_DOUBLE_EQ(numbers.GetNumberAt(6), 0);
  EXPECT_DOUBLE_EQ(numbers.GetNumberAt(-7), 0);

  numbers.SetNumberAt(CArrayVariable::kCurrentIndex, 9);  // the current index, 0
  EXPECT_DOUBLE_EQ(numbers.GetNumberAt(0), 9);
  numbers.SetNumberAt(-2, 4);  // outside the row: ignored
  EXPECT_EQ(numbers.GetCount(), 6);
  numbers.SetNumberAt(CArrayVariable::kMaxElements, 1);  // no gigabytes for one write
  EXPECT_EQ(numbers.GetCount(), 6);

  CNumberArrayVariable labelled;
  labelled.SetDecimals(2);
  labelled.SetNumberOf(QStringLiteral("x"), 1);
  labelled.SetNumberOf(QStringLiteral("x"), 2);  // found: overwritten
  // A write by index behind the labelled element adds a value without a label, so the label at 1
  // reads as empty.
  labelled.SetNumberAt(1, 3);
  EXPECT_EQ(labelled.GetCount(), 2);
  EXPECT_EQ(labelled.GetLabelAt(0), QStringLiteral("x"));
  EXPECT_EQ(labelled.GetLabelAt(1), QString());
  EXPECT_DOUBLE_EQ(labelled.GetNumberOf(QStringLiteral("x")), 2);
  EXPECT_DOUBLE_EQ(labelled.GetNumberOf(QStringLiteral("X")), 0);  // with case
  // An unknown label reads as the number 0, formatted with the two decimals set above.
  EXPECT_EQ(labelled.GetTextOf(QStringLiteral("none")), QStringLiteral("0,00"));
}

TEST_F(ScriptVariablesTest, AppendingALabelPadsOrCutsTheLabelsToTheValues) {
  CNumberArrayVariable numbers;
  numbers.SetNumberOf(QStringLiteral("a"), 1);
  numbers.SetNumberOf(QStringLiteral("b"), 2);
  // Now there are four values but only two labels, "a" and "b". The next new label belongs to the
  // value at 4, so empty labels must fill 2 and 3 first, or "c" would name the wrong value.
  numbers.SetNumberAt(3, 3);
  numbers.SetNumberOf(QStringLiteral("c"), 4);  // appended at 4, labels padded
  EXPECT_EQ(numbers.GetLabelAt(2), QString());
  EXPECT_EQ(numbers.GetLabelAt(4), QStringLiteral("c"));
  EXPECT_DOUBLE_EQ(numbers.GetNumberOf(QStringLiteral("c")), 4);

  // The labels outlive the values. "b" is still found at index 1, so writing it brings the count
  // to 2, not 1.
  numbers.Clear();
  numbers.SetNumberOf(QStringLiteral("b"), 5);  // still labelled: the values grow to it
  EXPECT_EQ(numbers.GetCount(), 2);
  numbers.Clear();
  // "z" is unknown and the row is empty, so it becomes element 0 and the old labels behind it must
  // go. Otherwise "b" would still be found at 1.
  numbers.SetNumberOf(QStringLiteral("z"), 6);  // new: the labels are cut to one
  EXPECT_EQ(numbers.GetLabelAt(0), QStringLiteral("z"));
  EXPECT_EQ(numbers.GetLabelAt(1), QString());
}

TEST_F(ScriptVariablesTest, ClearKeepsTheLabels) {
  CNumberArrayVariable numbers;
  numbers.SetNumberOf(QStringLiteral("first"), 7);
  numbers.Clear();
  EXPECT_EQ(numbers.GetCount(), 0);
  EXPECT_EQ(numbers.GetLabelAt(0), QStringLiteral("first"));
  // The label is found but has no value behind it, which reads as 0.
  EXPECT_DOUBLE_EQ(numbers.GetNumberOf(QStringLiteral("first")), 0);
}

TEST_F(ScriptVariablesTest, SetTextOfReadsANewElementAsItStands) {
  CNumberArrayVariable numbers;
  // The first write creates the element and reads the text without comma repair, giving 3. The
  // second finds the label and repairs the comma, giving 3.5.
  numbers.SetTextOf(QStringLiteral("a"), QStringLiteral("3,5"));
  EXPECT_DOUBLE_EQ(numbers.GetNumberOf(QStringLiteral("a")), 3);
  numbers.SetTextOf(QStringLiteral("a"), QStringLiteral("3,5"));
  EXPECT_DOUBLE_EQ(numbers.GetNumberOf(QStringLiteral("a")), 3.5);
  // A write by index repairs the comma even when the element is new.
  numbers.SetTextAt(4, QStringLiteral("1,25"));
  EXPECT_DOUBLE_EQ(numbers.GetNumberAt(4), 1.25);
}

TEST_F(ScriptVariablesTest, CopyToCopiesSettingsAndValuesButNotLabels) {
  CNumberArrayVariable source(QStringLiteral("src"));
  source.SetDecimals(3);
  source.SetNumberOf(QStringLiteral("a"), 1);
  source.SetNumberAt(1, 2);
  CNumberArrayVariable target(QStringLiteral("dst"));
  target.SetNumberOf(QStringLiteral("t"), 10);
  target.SetNumberAt(3, 30);
  // The result is the number of values copied: the source's two, not the target's four.
  EXPECT_EQ(source.CopyTo(target), 2);
  EXPECT_EQ(target.GetName(), QStringLiteral("src"));
  EXPECT_EQ(target.GetDecimals(), 3);
  EXPECT_EQ(target.GetCount(), 4);  // further values stay
  EXPECT_DOUBLE_EQ(target.GetNumberAt(0), 1);
  EXPECT_DOUBLE_EQ(target.GetNumberAt(3), 30);
  // The source calls its element 0 "a"; the target keeps its own label.
  EXPECT_EQ(target.GetLabelAt(0), QStringLiteral("t"));
  // Starting at -1, outside the expected result, proves that GetRange sets both. No range was set
  // on either array, so 0 to 100 is the default.
  double lower = -1;
  double upper = -1;
  target.GetRange(lower, upper);
  EXPECT_DOUBLE_EQ(lower, 0);
  EXPECT_DOUBLE_EQ(upper, 100);
}

TEST_F(ScriptVariablesTest, StringArrays) {
  CStringArrayVariable texts;
  // The array grows to three texts; the number is stored as text with six decimals, as in the
  // scalar string variable.
  texts.SetNumberAt(2, 1.5);
  EXPECT_EQ(texts.GetCount(), 3);
  EXPECT_EQ(texts.GetTextAt(2), QStringLiteral("1,500000"));
  EXPECT_DOUBLE_EQ(texts.GetNumberAt(2), 1);  // as it stands
  EXPECT_EQ(texts.GetTextAt(0), QString());
  EXPECT_EQ(texts.GetTextAt(9), QString());
  texts.SetTextOf(QStringLiteral("a"), QStringLiteral("x"));  // no labels here
  EXPECT_EQ(texts.GetCount(), 3);
  texts.Clear();
  EXPECT_EQ(texts.GetCount(), 0);
}

TEST_F(ScriptVariablesTest, TheScopeFindsTheNewestVariableOfAName) {
  CScriptScope scope;
  // AddVariable takes over the variable and returns a reference to it, so the value can be set in
  // the same statement.
  scope.AddVariable(std::make_unique<CNumberVariable>(QStringLiteral("Zahl"), 2)).SetNumber(1);
  scope.AddVariable(std::make_unique<CNumberVariable>(QStringLiteral("Zahl"), 2)).SetNumber(2);
  ASSERT_NE(scope.FindVariable(QStringLiteral("Zahl")), nullptr);
  EXPECT_DOUBLE_EQ(scope.FindVariable(QStringLiteral("Zahl"))->GetNumber(), 2);
  EXPECT_EQ(scope.FindVariable(QStringLiteral("ZAHL")), nullptr);
  // The older variable is hidden, not replaced; both stay in the scope.
  EXPECT_EQ(scope.GetVariables().size(), 2u);
}

}  // namespace
