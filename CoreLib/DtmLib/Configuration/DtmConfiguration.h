// The root of a configuration tree: loads DtmConfiguration.xml, builds one
// definition object per element through the element class table, and answers
// the questions asked of the whole file (section XML, element XML, use case of
// an FDT function id).
//
// Ownership: shared (std::shared_ptr) between the DTM object and the
// configuration helper that reads it, so releasing the helper's definitions
// never pulls the tree from under the DTM object. The tree is written only by
// LoadConfiguration, before the object is shared; afterwards it is only read
// (the DTM instances of a process share one tree per file: SharedConfigurations.h).
// The lookups that touch the DOM (node text) run under one lock, since the DTM
// object answers them on whichever thread calls its in-house interface and a
// DOM document is used by one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "CoreLib/DtmLib/Configuration/ConfigurationElementDefinition.h"
#include "platform/com/bstr.h"
#include "platform/win/sync.h"

namespace DtmLib {

// A number no earlier call in this process has given: the stamps by which a
// holder of definitions tells that the object it took them from has let go of
// them since.
std::uint64_t NewDefinitionStamp();

class DtmConfiguration : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  DtmConfiguration();
  ~DtmConfiguration() override;

  // Loads the file and builds the tree. S_OK on success; E_FAIL (logged with
  // the parser's reason) when the file cannot be read or parsed, or when the
  // tree cannot be built - in every failure the tree stays empty.
  virtual HRESULT LoadConfiguration(const std::wstring& path);
  // The trace lines a successful load writes, for a configuration shared by
  // another instance (SharedConfigurations.h).
  static void TraceLoad();
  // Called by derived readers after a successful load; empty here.
  virtual void Initialize();
  // Enters the element class table of the configuration file.
  virtual void InitializeElementMap();

  // The node of the root's child of that name; E_FAIL when absent.
  HRESULT GetSectionNode(const std::wstring& sectionName, XmlNode* node) const;
  // The section's XML text as a new BSTR; E_FAIL (out untouched) when absent.
  HRESULT GetSectionXml(const wchar_t* sectionName, BSTR* xml) const;
  // The node of the section's child of that name (the last of that name); E_FAIL when absent.
  HRESULT GetSectionElementNode(const std::wstring& sectionName, const std::wstring& elementName,
                                XmlNode* node) const;
  HRESULT GetSectionElementXml(const wchar_t* sectionName, const wchar_t* elementName, BSTR* xml) const;
  // The name of the first use case (document order) whose id equals the function id; empty when none.
  std::wstring GetUseCaseNameByID(const std::wstring& functionId) const;
  // Performs no lookup; always E_FAIL.
  HRESULT GetMenuItem(const std::wstring& functionId) const;

  const std::wstring& GetPath() const { return path_; }
  // The document of the last load (empty before a successful load).
  const xml::Document& GetDocument() const { return document_; }
  ElementClassTable& GetClassTable() { return table_; }
  // Changes whenever the tree is dropped (a reload or a failed load), so a
  // holder of its definitions can tell they are gone (see NewDefinitionStamp).
  std::uint64_t GetTreeStamp() const { return treeStamp_.load(std::memory_order_acquire); }

 protected:
  // Enters (or replaces) one row of the class table.
  void AddElementClass(const std::wstring& tag, const DynamicClass* cls) { table_[tag] = cls; }

 private:
  void ClearTree();

  mutable platform::win::CriticalSection lock_;
  ElementClassTable table_;
  std::wstring path_;
  xml::Document document_;
  bool loaded_ = false;
  std::atomic<std::uint64_t> treeStamp_{NewDefinitionStamp()};
};

using DtmConfigurationPtr = std::shared_ptr<DtmConfiguration>;

}  // namespace DtmLib
