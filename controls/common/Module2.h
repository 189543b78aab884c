// The control library's module of shared chart procedures: the conversion of
// a rendered chart's image bytes into a picture.
#pragma once

#include <memory>

#include "controls/common/ControlResources.h"
#include "controls/common/RuntimeVariant.h"

namespace DtmControls::Module2 {

// The picture in a one-dimensional byte array (read from its lower bound,
// upper bound - lower bound + 1 bytes). Nothing, without a message or a log
// line, for anything else: no array, more than one dimension, no elements,
// bytes that are no picture.
std::shared_ptr<const StdPicture> PictureFromBytes(const Variant& bytes);

// Image bytes as the array a chart's render hands over (lower bound 0).
Variant BytesToArray(const std::vector<std::uint8_t>& bytes);

}  // namespace DtmControls::Module2
