// The server library KelFdtDtmComponent: the channel components a DTM hands
// to the frame through IDtmChannel.
//   ChannelDictionary     lists channel objects under their identifiers and
//                         answers IFdtChannelCollection over them (1-based
//                         index or identifier; insertion order).
//   GenricFdtDtmChannel   one channel: answers IFdtChannel by asking the DTM
//                         object (IGenericDtm::GetChannelData/SetChannelData)
//                         with its identifier and the FF H1 protocol
//                         identifier; the parameter path is passed as the
//                         first text.
// A channel holds the DTM object's IGenericDtm until the dictionary that
// lists it is cleared (the DTM clears it when it is prepared for release).
// Objects live in the apartment that created them; they take no lock.
#include <string>
#include <utility>
#include <vector>

#include "CoreLib/FieldbusLib/ChannelComponents.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/variant.h"
#include "xmldocs/common/ServerModule.h"

namespace {

constexpr wchar_t kFfH1ProtocolId[] = L"036D1691-387B-11D4-86E1-00E0987270B9";

constexpr CLSID CLSID_ChannelDictionary{0x3E0C5B20, 0x7A21, 0x4D6B, {0x9C, 0x11, 0x52, 0x4F, 0x60, 0x1A, 0x7B, 0x10}};
constexpr CLSID CLSID_GenricFdtDtmChannel{
    0x3E0C5B21, 0x7A21, 0x4D6B, {0x9C, 0x11, 0x52, 0x4F, 0x60, 0x1A, 0x7B, 0x11}};

// IDispatch without type information (shared by both classes).
#define CHANNELS_NO_TYPE_INFO                                                                          \
  HRESULT GetTypeInfoCount(UINT* count) override {                                                   \
    if (count) *count = 0;                                                                           \
    return S_OK;                                                                                     \
  }                                                                                                  \
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }                        \
  HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; } \
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

class ChannelDictionary : public com::ComObject<FieldbusLib::IChannelDictionary, IFdtChannelCollection> {
 public:
  ChannelDictionary() { xmldocs::ServerObjectCreated(); }
  ~ChannelDictionary() override { xmldocs::ServerObjectDestroyed(); }

  CHANNELS_NO_TYPE_INFO

  HRESULT Add(BSTR channelId, IFdtChannel* channel) override {
    if (channel == nullptr) return E_POINTER;
    std::wstring id = com::BstrToWString(channelId);
    for (auto& entry : channels_) {
      if (entry.first == id) {
        entry.second = channel;
        return S_OK;
      }
    }
    channels_.emplace_back(std::move(id), com::ComPtr<IFdtChannel>(channel));
    return S_OK;
  }
  HRESULT Remove(BSTR channelId) override {
    const std::wstring id = com::BstrToWString(channelId);
    return std::erase_if(channels_, [&](const auto& entry) { return entry.first == id; }) ? S_OK : S_FALSE;
  }
  HRESULT Clear() override {
    // Released outside the list: a channel's release may reach back here.
    auto released = std::move(channels_);
    channels_.clear();
    return S_OK;
  }

  HRESULT get_Count(LONG* count) override {
    if (count == nullptr) return E_POINTER;
    *count = static_cast<LONG>(channels_.size());
    return S_OK;
  }
  HRESULT get_Item(VARIANT index, IFdtChannel** channel) override {
    if (channel == nullptr) return E_POINTER;
    *channel = nullptr;
    if (index.vt == VT_BSTR) {
      const std::wstring id = com::BstrToWString(index.bstrVal);
      for (const auto& entry : channels_) {
        if (entry.first == id) return Hand(entry.second, channel);
      }
      return E_INVALIDARG;
    }
    com::Variant position(index);
    if (FAILED(position.ChangeType(VT_I4))) return E_INVALIDARG;
    const LONG n = position.raw().lVal;
    if (n < 1 || n > static_cast<LONG>(channels_.size())) return E_INVALIDARG;
    return Hand(channels_[static_cast<size_t>(n - 1)].second, channel);
  }
  HRESULT get__NewEnum(IUnknown** enumerator) override {
    if (enumerator) *enumerator = nullptr;
    return E_NOTIMPL;
  }

 private:
  static HRESULT Hand(const com::ComPtr<IFdtChannel>& source, IFdtChannel** out) {
    *out = source.get();
    (*out)->AddRef();
    return S_OK;
  }

  std::vector<std::pair<std::wstring, com::ComPtr<IFdtChannel>>> channels_;
};

class GenricFdtDtmChannel : public com::ComObject<FieldbusLib::IGenericChannel, IFdtChannel> {
 public:
  GenricFdtDtmChannel() { xmldocs::ServerObjectCreated(); }
  ~GenricFdtDtmChannel() override { xmldocs::ServerObjectDestroyed(); }

  CHANNELS_NO_TYPE_INFO

  HRESULT Initialize(BSTR channelId, IUnknown* genericDtm) override {
    if (genericDtm == nullptr) return E_POINTER;
    com::ComPtr<IGenericDtm> dtm;
    HRESULT hr = com::ComPtr<IUnknown>(genericDtm).As(&dtm);
    if (FAILED(hr)) return hr;
    id_ = com::Bstr(com::BstrToWString(channelId));
    dtm_ = dtm;
    return S_OK;
  }

  HRESULT GetChannelParameters(BSTR parameterPath, BSTR* parameters) override {
    if (parameters == nullptr) return E_POINTER;
    *parameters = nullptr;
    if (!dtm_) return E_UNEXPECTED;
    com::Bstr protocol(kFfH1ProtocolId);
    return dtm_->GetChannelData(parameterPath, id_.get(), protocol.get(), parameters);
  }

  HRESULT SetChannelParameters(BSTR parameterPath, BSTR parameters, VARIANT_BOOL* result) override {
    if (result == nullptr) return E_POINTER;
    *result = VARIANT_FALSE;
    if (!dtm_) return E_UNEXPECTED;
    com::Bstr protocol(kFfH1ProtocolId);
    return dtm_->SetChannelData(parameterPath, id_.get(), protocol.get(), parameters, result);
  }

 private:
  com::Bstr id_;
  com::ComPtr<IGenericDtm> dtm_;
};

}  // namespace

XMLDOCS_REGISTER_CLASS(ChannelDictionary, L"ChannelDictionary", CLSID_ChannelDictionary)
XMLDOCS_REGISTER_CLASS(GenricFdtDtmChannel, L"GenricFdtDtmChannel", CLSID_GenricFdtDtmChannel)
XMLDOCS_DEFINE_SERVER(L"KelFdtDtmComponent")
