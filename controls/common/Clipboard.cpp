#include "controls/common/Clipboard.h"

#include <mutex>
#include <optional>

namespace controls::clipboard {
namespace {

struct ClipboardStore {
  std::mutex lock;
  std::optional<std::wstring> text;
  std::uint64_t sequence = 0;
};

ClipboardStore& ClipboardStoreInstance() {
  static ClipboardStore store;
  return store;
}

}  // namespace

void Clear() {
  ClipboardStore& store = ClipboardStoreInstance();
  std::lock_guard<std::mutex> guard(store.lock);
  store.text.reset();
  ++store.sequence;
}

void SetText(const std::wstring& text) {
  ClipboardStore& store = ClipboardStoreInstance();
  std::lock_guard<std::mutex> guard(store.lock);
  store.text = text;
  ++store.sequence;
}

std::wstring GetText() {
  ClipboardStore& store = ClipboardStoreInstance();
  std::lock_guard<std::mutex> guard(store.lock);
  return store.text.value_or(std::wstring());
}

bool HasText() {
  ClipboardStore& store = ClipboardStoreInstance();
  std::lock_guard<std::mutex> guard(store.lock);
  return store.text.has_value();
}

std::uint64_t SequenceNumber() {
  ClipboardStore& store = ClipboardStoreInstance();
  std::lock_guard<std::mutex> guard(store.lock);
  return store.sequence;
}

}  // namespace controls::clipboard
