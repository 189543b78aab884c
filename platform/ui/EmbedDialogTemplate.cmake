# Writes OUTPUT: a C++ source holding the bytes of INPUT and registering them
# as the dialog templates of the module it is linked into.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}.tmp
"// Generated from ${SOURCE} by EmbedDialogTemplate.cmake; edit the template file instead.
#include \"platform/ui/dialog_template.h\"

namespace {
const unsigned char dialogTemplateText_${SYMBOL}[] = {${bytes} 0x00};
const platform::ui::DialogTemplateRegistration dialogTemplateRegistration_${SYMBOL}{
    dialogTemplateText_${SYMBOL}, sizeof(dialogTemplateText_${SYMBOL}) - 1, \"${SOURCE}\"};
}  // namespace
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
