// What the tests of the form layouts share (the benchmark uses it too):
// the recording canvas, an entry that answers fields as a report's owner
// would, an element whose drawing fails, the stored bytes of an entry and
// an entry read back from them.
#pragma once

#include "mero/framework/recording_canvas_test_support.h"
#include "mero/framework/tree_entry.h"
#include "mero/layouts/layout_requests.h"
#include "mero/services/options.h"
#include "mero/services/stored_version.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/qstring_test_support.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>

#include <tinyxml.h>

#include <memory>
#include <vector>

// An entry that answers the fields of its map (as a report's owner does
// with its own fields) and records the names it was asked for.
class CFieldOwnerEntry : public CTreeEntry {
 public:
  QMap<QString, QString> fields;
  mutable QStringList asked;
  QString GetFieldValue(const QString& name) const override {
    asked << name;
    return fields.value(name);
  }
};

// An entry of a layout's list whose drawing fails with a framework
// exception (a damaged element).
class CFailingElement : public CTreeEntry {
 public:
  BOOL HandleRequest(CTreeRequest* request) override {
    if (RequestAs<CLayoutDrawRequest>(request))
      throw CException(QStringLiteral("Das Element kann nicht gezeichnet werden."));
    return CTreeEntry::HandleRequest(request);
  }
};

// The stored bytes of an entry in a file archive, and a new entry of the
// class read back from them (null when loading refuses them).
inline QByteArray StoreLayoutEntry(CTreeEntry& entry) {
  return entry.StoredBytes(QStringLiteral("test.qrf"));
}

template <class T>
std::unique_ptr<T> LoadLayoutEntry(const QByteArray& bytes) {
  auto entry = std::make_unique<T>();
  try {
    CArchive ar = CArchive::ForLoading(bytes, QStringLiteral("test.qrf"));
    entry->Serialize(ar);
  } catch (const CException&) {
    return nullptr;
  }
  return entry;
}

// A new child of class T at the end of the parent's list (the way a
// stored form is read, not the new-child command).
template <class T, class Parent>
T* AppendLayoutChild(Parent& parent, int list) {
  auto* child = new T;
  child->AddChild(parent.ListRef(list), &parent, FALSE);
  return child;
}

// The options' decimal separator for the life of the object.
class CScopedDecimalSeparator {
 public:
  explicit CScopedDecimalSeparator(const QString& separator)
      : m_previous(g_Options.GetDezimaltrennzeichen()) {
    g_Options.SetDezimaltrennzeichen(separator);
  }
  ~CScopedDecimalSeparator() { g_Options.SetDezimaltrennzeichen(m_previous); }
  CScopedDecimalSeparator(const CScopedDecimalSeparator&) = delete;
  CScopedDecimalSeparator& operator=(const CScopedDecimalSeparator&) = delete;

 private:
  QString m_previous;
};

// The start-up switch "NOUPDATE" for the life of the object.
class CScopedNoUpdate {
 public:
  CScopedNoUpdate() : m_previous(NOUPDATE) { NOUPDATE = TRUE; }
  ~CScopedNoUpdate() { NOUPDATE = m_previous; }
  CScopedNoUpdate(const CScopedNoUpdate&) = delete;
  CScopedNoUpdate& operator=(const CScopedNoUpdate&) = delete;

 private:
  BOOL m_previous;
};

// The XML element of an entry under the name, as text.
inline QString XmlOf(CTreeEntry& entry, const char* name = "Berichtelement") {
  TiXmlDocument xml;
  entry.WriteXml(&xml, QString::fromUtf8(name));
  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  xml.Accept(&printer);
  return QString::fromUtf8(printer.CStr());
}

// An entry of class T read from the XML text (its root element).
template <class T>
std::unique_ptr<T> FromXml(const QString& text) {
  TiXmlDocument xml;
  xml.Parse(text.toUtf8().constData());
  auto entry = std::make_unique<T>();
  if (!entry->ReadXml(xml.FirstChildElement())) return nullptr;
  return entry;
}
