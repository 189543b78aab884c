// The document-object contract of the XML document libraries: every document
// class implements these three in-house dual interfaces of GenericDtm.tlb. The
// DTM creates a document class asking for IXmlObject, initialises it, lets it
// parse text and takes the resulting text with Build. Each interface's own
// method is at slot 7.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"

struct IGenericDtm;

// Stores the logger and creates a fresh, empty document.
struct IXmlObject : IDispatch {
  static constexpr GUID kIID{0x57302d10, 0x6f6d, 0x4a80, {0x90, 0x78, 0x22, 0x70, 0xde, 0x6b, 0x52, 0x3c}};
  using BaseInterface = IDispatch;

  // dtmLog: the DTM object, used as the logger (its Error/Debug methods).
  // schemaCollection: the XML schema collection the document validates against
  // (may be null).
  virtual HRESULT Init(IGenericDtm* dtmLog, IUnknown* schemaCollection) = 0;  // 7
};

// Loads XML text into the document and sets its query properties.
struct IXmlParser : IDispatch {
  static constexpr GUID kIID{0x019a5996, 0xfe2a, 0x4158, {0x85, 0x9e, 0x57, 0xcd, 0x6e, 0x36, 0xe2, 0x2e}};
  using BaseInterface = IDispatch;

  virtual HRESULT Parse(BSTR xmlData) = 0;  // 7
};

// The document's XML text.
struct IXmlBuilder : IDispatch {
  static constexpr GUID kIID{0x7efdb855, 0x3928, 0x4a04, {0xb6, 0x6a, 0xb8, 0xe1, 0x8b, 0x5b, 0x1e, 0x61}};
  using BaseInterface = IDispatch;

  virtual HRESULT Build(BSTR* xml) = 0;  // 7
};
