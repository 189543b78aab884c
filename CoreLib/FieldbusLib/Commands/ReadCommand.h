// The plain FMS read: builds a read request for the definition's object index
// and sub-index from "ReadRequest.xml", and cuts each reply parameter's value
// out of the answer's bytes (by position, length and bit mask) with the
// device-to-host converter of its FF type.
#pragma once

#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include "CoreLib/FieldbusLib/Commands/FieldbusCommand.h"

namespace FieldbusLib {

class FieldbusDataSource;

class ReadCommand : public FieldbusCommand {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  // Fills the request text; 0 on success. Nothing is built (and nothing may be
  // sent) when the request document cannot be completed.
  DtmLib::StatusCode Build() override;
  // Fills the values from the answer; 0 on success. A failure leaves the
  // values converted before it.
  DtmLib::StatusCode Parse(BSTR response) override;

  // A copy of the value under the name; an empty value (entered) when none.
  com::Variant GetValue(const std::wstring& name);

 protected:
  // The answer's value bytes: 0 and the bytes, or the failure status.
  DtmLib::StatusCode ReadAnswerBytes(BSTR response, std::vector<BYTE>& bytes);

 private:
  // The data source as the fieldbus source it is; null without one or for
  // another kind. The answer for the source's dynamic type is remembered, so
  // a command used again does not repeat the dynamic cast.
  FieldbusDataSource* GetFieldbusDataSource();

  // Parse's conversions for a source of another kind (the reply looked up
  // as it goes); `slice` is room for each parameter's bytes.
  DtmLib::StatusCode ParseParameters(BSTR response, const std::vector<BYTE>& bytes, std::vector<BYTE>& slice);

  const std::type_info* _sourceType = nullptr;  // the dynamic type last cast
  bool _sourceIsFieldbus = false;               // whether it is a fieldbus source

  // What the request text was last built from by the prepared template: the
  // template's stamp, the reference, index and sub-index, and the text's
  // BSTR. A command used again for the same values sends that text again.
  struct BuiltRequest {
    std::uint64_t stamp = 0;
    std::wstring reference;
    LONG index = 0;
    LONG subIndex = 0;
    BSTR text = nullptr;
  };
  BuiltRequest _built;
};

}  // namespace FieldbusLib
