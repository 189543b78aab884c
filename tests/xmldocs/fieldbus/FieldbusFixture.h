// Helpers of the FieldbusVarnP tests on top of the document libraries' fixture.
#pragma once

#include <string>
#include <vector>

#include "platform/com/safearray.h"
#include "tests/xmldocs/common/XmlDocsFixture.h"

namespace fieldbus_test {

// The namespace declarations of the FF H1 communication templates.
inline const std::wstring kCommNs =
    L"xmlns=\"x-schema:FdtFFH1CommunicationSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" "
    L"xmlns:fftypes=\"x-schema:FdtFFDataTypesSchema.xml\" xmlns:fms=\"x-schema:FdtFFFmsSchema.xml\"";

class FieldbusFixture : public xmldocs_test::XmlDocsFixture {
 protected:
  // Creates the class, parses the text into it (asserting S_OK) and returns its interface I.
  template <class I>
  com::ComPtr<I> Load(const wchar_t* progId, const std::wstring& text, bool withSchemas = true) {
    object_ = Create(progId, withSchemas);
    EXPECT_EQ(Parse(object_, text), S_OK);
    return As<I>(object_);
  }
  template <class I>
  com::ComPtr<I> LoadTemplate(const wchar_t* progId, const std::string& file) {
    return Load<I>(progId, xmldocs_test::DataFile(file));
  }
  // The built text of the last loaded object without its XML declaration and line ends.
  std::wstring Built() {
    std::wstring text = Build(object_);
    if (text.rfind(L"<?xml", 0) == 0) text.erase(0, text.find(L"?>") + 2);
    std::wstring compact;
    for (wchar_t c : text) {
      if (c != L'\n' && c != L'\r') compact.push_back(c);
    }
    return compact;
  }

  static com::SafeArray Bytes(const std::vector<BYTE>& bytes) {
    com::SafeArray array(SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size())));
    for (LONG i = 0; i < static_cast<LONG>(bytes.size()); ++i) {
      BYTE b = bytes[static_cast<size_t>(i)];
      SafeArrayPutElement(array.get(), &i, &b);
    }
    return array;
  }
  static std::vector<BYTE> ToVector(SAFEARRAY* array) {
    std::vector<BYTE> bytes;
    if (!array) return bytes;
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
      BYTE b = 0;
      SafeArrayGetElement(array, &i, &b);
      bytes.push_back(b);
    }
    return bytes;
  }

  com::ComPtr<IXmlObject> object_;
};

}  // namespace fieldbus_test
