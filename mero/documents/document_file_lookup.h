// The file of a document as it is named on disk. The names of documents
// are kept as they were written on Windows ("Bild0001.TIF" for the file
// "Bild0001.tif"), where they matched whatever their case; here the file
// is found without regard to the case of its name. The names of a folder
// are listed once and kept while the folder stays unchanged (its
// modification time), so that finding the files of a folder's documents
// one after the other lists the folder once.
#pragma once

#include <QString>

// The path itself when it names something on disk, else the entry of its
// folder whose name differs from the path's last part only in case (the
// first in byte order when several do); the path unchanged when none does.
QString FindDocumentFile(const QString& path);

// Forgets the kept folder listings.
void ForgetDocumentFolderListings();
