# Writes OUTPUT: a C++ source holding the bytes of the PNG file INPUT and
# registering them as bitmap ID of the module it is linked into.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}.tmp
"// Generated from ${SOURCE} by EmbedBitmap.cmake; edit the picture instead.
#include \"platform/ui/bitmap_resource.h\"

namespace {
const unsigned char bitmapBytes_${SYMBOL}[] = {${bytes} 0x00};
const platform::ui::BitmapResourceRegistration bitmapRegistration_${SYMBOL}{
    ${ID}, bitmapBytes_${SYMBOL}, sizeof(bitmapBytes_${SYMBOL}) - 1, \"${SOURCE}\"};
}  // namespace
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
