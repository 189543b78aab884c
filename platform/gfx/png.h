// PNG bytes of a drawn picture (premultiplied ARGB32, as cairo's image
// surfaces hold it), appended to `out`. Rows are written unfiltered and
// deflated at zlib's fastest level: a chart or a window is mostly flat areas
// and thin lines, whose repeats deflate finds as they stand, so that neither
// the writer nor the reader spends time on a filter. A picture without any
// transparent pixel is written as RGB; `opaque` says so up front (the pixels'
// alpha bytes are then not looked at). Every pixel reads back as drawn.
// False when the encoder fails.
#pragma once

#include <cstdint>
#include <vector>

namespace gfx {

bool EncodePng(const unsigned char* data, int width, int height, int stride, bool opaque,
               std::vector<std::uint8_t>& out);

}  // namespace gfx
