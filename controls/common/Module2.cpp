/*
 * Converts between image bytes held in a variant's SAFEARRAY and a decoded picture.
 * PictureFromBytes answers null for unsuitable input, while BytesToArray raises when no array can
 * be created.
 */
#include "controls/common/Module2.h"

#include <algorithm>
#include <span>

#include "platform/com/safearray.h"

namespace DtmControls::Module2 {

std::shared_ptr<const StdPicture> PictureFromBytes(const Variant& bytes) {
  const VARIANT& raw = bytes.raw();
  // (A by-reference argument reaches here as the value it refers to.)
  SAFEARRAY* array = raw.vt == (VT_ARRAY | VT_UI1) ? raw.parray : nullptr;
  if (array == nullptr || SafeArrayGetDim(array) != 1) return nullptr;
  LONG lower = 0, upper = -1;
  if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper))) return nullptr;
  if (upper < lower) return nullptr;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(array, &data)) || data == nullptr) return nullptr;
  // Decoded where they lie: the array is held (locked) while it is read.
  const auto* first = static_cast<const std::uint8_t*>(data);
  // Bounds are inclusive: 0 and 9 give 10 bytes. Subtracting as size_t keeps a negative lower
  // bound correct, so -1 and 1 give 3.
  std::shared_ptr<const StdPicture> picture = DecodePngPicture(
      std::span<const std::uint8_t>(first, static_cast<std::size_t>(upper) - static_cast<std::size_t>(lower) + 1));
  SafeArrayUnaccessData(array);
  return picture;
}

Variant BytesToArray(const std::vector<std::uint8_t>& bytes) {
  SAFEARRAYBOUND bound{static_cast<ULONG>(bytes.size()), 0};
  SAFEARRAY* array = SafeArrayCreate(VT_UI1, 1, &bound);
  if (array == nullptr) throw RuntimeError(kErrOutOfMemory);
  void* data = nullptr;
  // An empty vector skips the copy and yields an array without elements, for which
  // PictureFromBytes answers null.
  if (!bytes.empty() && SUCCEEDED(SafeArrayAccessData(array, &data))) {
    std::copy(bytes.begin(), bytes.end(), static_cast<std::uint8_t*>(data));
    SafeArrayUnaccessData(array);
  }
  com::Variant value;
  // From here the variant owns the array and frees it when cleared.
  value.get()->vt = VT_ARRAY | VT_UI1;
  value.get()->parray = array;
  return Variant(std::move(value));
}

}  // namespace DtmControls::Module2
