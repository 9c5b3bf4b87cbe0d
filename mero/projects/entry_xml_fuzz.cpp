// Fuzz entry of the XML readers of entries: the input is taken as an XML
// document whose root element is an entry in its XML form (its class by
// its "TypeOf" attribute, as the container entries create their children).
// Whatever it holds, the entry reads without a crash, and its XML form
// settles: once read back, it writes the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <QString>

#include <tinyxml.h>

#include "mero/framework/entry_class.h"
#include "mero/framework/tree_entry.h"
#include "mero/projects/entry_factory.h"
#include "platform/win/fuzz_test_support.h"

namespace {

// The entry's XML form under the element name, as text.
std::string Written(CTreeEntry& entry, const QString& name) {
  TiXmlDocument xml;
  test_support::FuzzCheck(entry.WriteXml(&xml, name));
  TiXmlPrinter printer;
  xml.Accept(&printer);
  return printer.CStr();
}

// A new entry of the root element's class read from it; null when the
// element names no class.
std::unique_ptr<CTreeEntry> ReadEntry(const TiXmlElement& element) {
  const char* type = element.Attribute("TypeOf");
  std::unique_ptr<CTreeEntry> entry{CreateEntryByType(QString::fromUtf8(type ? type : ""))};
  if (entry) entry->ReadXml(&element);
  return entry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  [[maybe_unused]] static const bool registered = (RegisterProjectClasses(), true);
  const std::string text(reinterpret_cast<const char*>(data), size);
  TiXmlDocument xml;
  xml.Parse(text.c_str());
  const TiXmlElement* root = xml.FirstChildElement();
  if (xml.Error() || !root) return 0;
  std::unique_ptr<CTreeEntry> entry = ReadEntry(*root);
  if (!entry) return 0;
  const QString name = QString::fromUtf8(root->Value());
  // The first form written may differ from what the input held (control
  // characters are written as blanks, and the XML parser drops blanks at
  // the ends of a text); the form read back from it writes the same again.
  std::string written = Written(*entry, name);
  for (int round = 0; round < 2; ++round) {
    TiXmlDocument again;
    again.Parse(written.c_str());
    test_support::FuzzCheck(!again.Error() && again.FirstChildElement());
    std::unique_ptr<CTreeEntry> reread = ReadEntry(*again.FirstChildElement());
    test_support::FuzzCheck(reread != nullptr);
    const std::string rewritten = Written(*reread, name);
    if (round == 1) test_support::FuzzCheck(rewritten == written);
    written = rewritten;
  }
  return 0;
}
