// Fuzzes the type-library text reader (LoadTypeLib) with arbitrary bytes. A
// library that loads has its records exercised (create, fill every field,
// copy, arrays of them, clear) and its interfaces' names looked up, so that the
// layouts the reader computed are used the way the system uses them.
#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/com/dispatch.h"
#include "platform/com/recordinfo.h"
#include "platform/com/safearray.h"
#include "platform/log.h"

namespace {

// Names declared in the text (the second word of "record" and "interface" lines).
std::vector<std::string> DeclaredNames(const std::string& text, const char* keyword) {
  std::vector<std::string> names;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string first, second;
    if (words >> first >> second && first == keyword) names.push_back(second);
  }
  return names;
}

void ExerciseRecord(IRecordInfo* info) {
  ULONG size = 0;
  if (FAILED(info->GetSize(&size))) return;
  void* record = info->RecordCreate();
  void* copy = info->RecordCreate();
  if (record == nullptr || copy == nullptr) {
    info->RecordDestroy(record);
    info->RecordDestroy(copy);
    return;
  }
  ULONG count = 0;
  info->GetFieldNames(&count, nullptr);
  std::vector<BSTR> names(count, nullptr);
  if (count > 0 && SUCCEEDED(info->GetFieldNames(&count, names.data()))) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(L"12");
    for (ULONG i = 0; i < count; ++i) {
      info->PutField(record, names[i], &value);
      VARIANT back;
      VariantInit(&back);
      if (SUCCEEDED(info->GetField(record, names[i], &back))) info->PutField(copy, names[i], &back);
      VariantClear(&back);
      VARTYPE vt = VT_EMPTY;
      ULONG offset = 0, elements = 0;
      info->GetFieldLayout(names[i], &vt, &offset, &elements);
      SysFreeString(names[i]);
    }
    VariantClear(&value);
  }
  info->RecordCopy(record, copy);
  SAFEARRAYBOUND bound{2, 0};
  if (SAFEARRAY* array = SafeArrayCreateEx(VT_RECORD, 1, &bound, info)) {
    LONG index = 1;
    SafeArrayPutElement(array, &index, record);
    SAFEARRAY* duplicate = nullptr;
    if (SUCCEEDED(SafeArrayCopy(array, &duplicate))) SafeArrayDestroy(duplicate);
    SafeArrayDestroy(array);
  }
  info->RecordClear(copy);
  info->RecordDestroy(record);
  info->RecordDestroy(copy);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SilenceLogging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::InputFile file;
  const std::wstring path = file.Write("input.tlb", data, size).wstring();
  com::ComPtr<ITypeLib> library;
  if (FAILED(LoadTypeLib(path.c_str(), library.Out()))) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const std::string& name : DeclaredNames(text, "record")) {
    com::ComPtr<IRecordInfo> info;
    if (SUCCEEDED(library->GetRecordInfoByName(platform::Widen(name).c_str(), info.Out()))) ExerciseRecord(info.get());
  }
  for (const std::string& name : DeclaredNames(text, "interface")) {
    // Interfaces are found by identifier; the reader's names go through GetIDsOfNames.
    const std::wstring wide = platform::Widen(name);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string keyword, declared, guidText;
      if (!(words >> keyword >> declared >> guidText) || keyword != "interface" || declared != name) continue;
      auto guid = com::ParseGuid(platform::Widen(guidText));
      com::ComPtr<ITypeInfo> info;
      if (!guid || FAILED(library->GetTypeInfoOfGuid(*guid, info.Out()))) continue;
      const wchar_t* names[] = {L"Go", L"a", wide.c_str()};
      DISPID ids[3];
      info->GetIDsOfNames(names, 3, ids);
    }
  }
  return 0;
}
