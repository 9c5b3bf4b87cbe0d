// The entry factory's class table: which type words make an entry, and of
// which class. The XML readers of the container entries create their
// children by type word through CreateEntryByType; a word makes an entry
// only when it stands in this table (exactly, case-sensitively) and its
// class is built into the program.
#pragma once

#include <QString>

#include <vector>

class CTreeEntry;

struct CEntryFactoryRow {
  const char* typeWord;
  const char* className;
};

// The table in the order the words are compared.
const std::vector<CEntryFactoryRow>& EntryFactoryTable();
// The class name of a type word of the table; empty for any other word.
QString EntryFactoryClassName(const QString& typeWord);
// A new entry of the word's class (no parent, document or note), or null
// for a word outside the table or one whose class is not in the program.
CTreeEntry* CreateEntryFromTable(const QString& typeWord);

// Registers the entry classes of this folder (project, document directory,
// folder, and the document file below them) and the name inputs for
// creation by class name and by type word. Run once at
// start-up, before anything is read.
void RegisterProjectClasses();
